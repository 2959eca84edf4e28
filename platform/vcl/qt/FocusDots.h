// The dotted focus rectangle, inverted into a raster image's pixels. Qt's
// dashed outline costs a stroker's work at every drawing; the pixels it
// inverts depend on the rectangle's size only, so they are found once per
// size and inverted directly.
#pragma once

#include <QPainter>
#include <QRect>

namespace vcl::qt {

// Inverts the pixels a dotted white outline of r (its right and bottom
// edges inside r) drawn in xor inverts, as Qt's drawing of it does; false,
// with nothing drawn, where the painter does not paint plainly on a 32-bit
// raster image of opaque pixels (a clip of its own, a transform beyond a
// translation by whole pixels, a region of many rectangles) or r reaches
// out of the image or the region's bounds.
bool InvertFocusDots(QPainter& p, const QRect& r);
// Qt's drawing of that outline, the painter's state kept.
void DrawFocusOutline(QPainter& p, const QRect& r);

}  // namespace vcl::qt
