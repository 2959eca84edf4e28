// The image a painter draws on, where drawing can be written to its pixels
// directly (solid fills, kept text pixels).
#pragma once

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPoint>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace vcl::qt {

// The raster image p paints on and the whole-pixel shift from p's
// coordinates to it; nullptr for another engine or device, a device pixel
// ratio other than 1, or a transform beyond a translation by whole pixels.
inline QImage* RasterImageOf(QPainter& p, QPoint& shift) {
  QPaintEngine* engine = p.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->devicePixelRatio() != 1.0) return nullptr;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
    return nullptr;
  shift = QPoint(int(t.dx()), int(t.dy()));
  return image;
}

// The one pixel value every pixel of the area of a 32-bit image holds (an
// opaque one), or false.
inline bool Uniform(const QImage& image, const QRect& area, quint32& ground) {
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  const quint32* first = reinterpret_cast<const quint32*>(bits + area.top() * stride) + area.left();
  ground = first[0];
  if (qAlpha(ground) != 255) return false;
  // The first row pixel by pixel, the others as the same bytes as it.
  for (int x = 0; x < area.width(); ++x)
    if (first[x] != ground) return false;
  const std::size_t bytes = std::size_t(area.width()) * sizeof(quint32);
  const uchar* row = reinterpret_cast<const uchar*>(first);
  for (int y = area.top() + 1; y <= area.bottom(); ++y)
    if (std::memcmp(row += stride, first, bytes) != 0) return false;
  return true;
}

// Writes the pixels of kept (an image of the area's size and the target's
// format, 32 bits a pixel) into the area of the image a painter draws on,
// as they are; the area lies within the painter's clip and the region it
// paints.
inline void CopyPixels(const QImage& target, const QRect& area, const QImage& kept) {
  // The painter writes through the buffer it was given: no detach here.
  uchar* to = const_cast<uchar*>(target.constBits()) + area.top() * target.bytesPerLine() +
              qsizetype(area.left()) * 4;
  const qsizetype stride = target.bytesPerLine();
  const uchar* from = kept.constBits();
  const qsizetype keptStride = kept.bytesPerLine();
  const std::size_t bytes = std::size_t(area.width()) * sizeof(quint32);
  for (int y = 0; y < area.height(); ++y, to += stride, from += keptStride) std::memcpy(to, from, bytes);
}

}  // namespace vcl::qt
