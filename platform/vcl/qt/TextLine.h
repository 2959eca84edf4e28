// One line of text drawn from a layout kept by font and text. Grids draw
// the same cell texts again at every paint; laying a text out (shaping it)
// is most of what drawing it costs, so the laid-out line is kept and drawn
// where Qt's own single-line drawing would put it.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>

#include "platform/vcl/qt/SolidFill.h"

namespace vcl::qt {

// Draws text in r as p.drawText(r, flags | Qt::TextSingleLine, text, used)
// draws it (the same pixels, the same rectangle in used), the painter's font
// and pen as they are. False, with nothing drawn, for what that drawing
// does otherwise than plainly (mnemonics in a text with an ampersand, tabs
// to expand, wrapping, justification, right-to-left text, length variants,
// decorated fonts): Qt's own drawing is the way then.
// Clipped, it draws as within a clip of r (the painter saved, the clip
// intersected with r, restored after), clipping only where the glyphs
// reach out of r.
// Ground, where given, is the last fill drawn on the painter (of one
// opaque colour, laid over): what of the line falls within it is known to
// lie on that colour.
bool DrawTextLine(QPainter& p, const QRect& r, int flags, const QString& text, QRect* used,
                  bool clipped = false, const TSolidRect* ground = nullptr);

// Draws text with its baseline from at as p.drawText(at, text) draws it,
// the painter's font and pen as they are; false, with nothing drawn, where
// that drawing does otherwise than plainly (control characters, length
// variants, right-to-left text, decorated fonts).
bool DrawTextAt(QPainter& p, const QPointF& at, const QString& text);

// A line drawn over a background of one colour is kept as pixels and
// copied where it falls again on the same background (on by default); off,
// every line is drawn by its glyphs, to compare the two.
void EnableTextStamps(bool on);
// How many lines were copied from kept pixels so far.
long TextStampCopies();

}  // namespace vcl::qt
