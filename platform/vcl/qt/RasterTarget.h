// The image a painter draws on, where drawing can be written to its pixels
// directly (solid fills, kept text pixels).
#pragma once

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPoint>
#include <QTransform>
#include <cmath>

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

}  // namespace vcl::qt
