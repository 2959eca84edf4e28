// Fills with one opaque colour. Qt's fill sets up a brush, its clip and a
// span function for every rectangle, which is most of what a small fill
// (a grid cell, a grid line, a bevel's edge) costs; such a fill on a 32-bit
// raster image is written to the pixels directly.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <span>

namespace vcl::qt {

// Fills r as p.fillRect(r, color) does: the same pixels, written directly
// where the painter paints plainly (a 32-bit raster image as the target, a
// translation by whole pixels, no clip of its own, a system clip of few
// rectangles, an opaque colour laid over); by Qt's fill otherwise.
void FillSolid(QPainter& p, const QRect& r, const QColor& color);

// A rectangle to fill and its colour.
struct TSolidRect {
  QRect rect;
  QColor color;
};
// Fills each rectangle in turn as FillSolid does, finding the painter's
// target once (a bevel's or a frame's sides).
void FillSolids(QPainter& p, std::span<const TSolidRect> fills);

// On by default; off, every fill is Qt's, to compare the two.
void EnableDirectFills(bool on);
// How many fills were written directly so far.
long DirectFills();

}  // namespace vcl::qt
