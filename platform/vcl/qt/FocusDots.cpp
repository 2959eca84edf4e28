#include "platform/vcl/qt/FocusDots.h"

#include <QImage>
#include <QPaintEngine>
#include <QRegion>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/vcl/qt/RasterTarget.h"

namespace vcl::qt {

// Draws the outline as the canvas draws a focus rectangle.
void DrawFocusOutline(QPainter& p, const QRect& r) {
  p.save();
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
  p.restore();
}

namespace {

// The places, from the rectangle's corner, of the pixels the outline of a
// rectangle of a size inverts, found by drawing it once on black; plain is
// false where it does anything else to a pixel.
struct TDots {
  bool plain = true;
  std::vector<QPoint> at;
};

// The dots found, by size; the mutex is held while they are used.
std::mutex dotsMutex;
std::map<std::pair<int, int>, TDots> knownDots;

const TDots& DotsOf(const QSize& size) {
  auto& known = knownDots;
  const std::pair<int, int> key(size.width(), size.height());
  if (auto it = known.find(key); it != known.end()) return it->second;
  if (known.size() >= 256) known.clear();
  QImage black(size, QImage::Format_RGB32);
  black.fill(0xff000000u);
  {
    QPainter p(&black);
    DrawFocusOutline(p, QRect(QPoint(0, 0), size));
  }
  TDots dots;
  for (int y = 0; y < size.height() && dots.plain; ++y) {
    const auto* row = reinterpret_cast<const quint32*>(black.constScanLine(y));
    for (int x = 0; x < size.width(); ++x)
      if (row[x] == 0xffffffffu)
        dots.at.emplace_back(x, y);
      else if (row[x] != 0xff000000u)
        dots.plain = false;
  }
  return known[key] = std::move(dots);
}

}  // namespace

bool InvertFocusDots(QPainter& p, const QRect& r) {
  if (r.width() <= 0 || r.height() <= 0 || r.width() > 4096 || r.height() > 4096) return false;
  if (p.hasClipping() || p.opacity() != 1.0) return false;
  QPoint shift;
  QImage* image = RasterImageOf(p, shift);
  if (image == nullptr) return false;
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  const QRegion system = p.paintEngine()->systemClip();
  if (system.rectCount() > 32) return false;
  std::lock_guard<std::mutex> lock(dotsMutex);
  const TDots& dots = DotsOf(r.size());
  if (!dots.plain) return false;
  const QPoint origin = r.topLeft() + shift;
  const QRect bounds = image->rect();
  // Qt's outline begins its dots again where the image or the region's
  // bounds cut a side: only a rectangle within both is inverted here.
  const QRect placed(origin, r.size());
  if (!bounds.contains(placed) || (!system.isEmpty() && !system.boundingRect().contains(placed)))
    return false;
  // Within one rectangle every dot is inside; within several, each is
  // looked for in them.
  const bool whole = system.rectCount() <= 1;
  auto inside = [&](const QPoint& at) {
    if (whole) return true;
    for (const QRect& part : system)
      if (part.contains(at)) return true;
    return false;
  };
  // Qt inverts opaque pixels as such; any other is left to it.
  uchar* bits = const_cast<uchar*>(image->constBits());  // the painter's own buffer: no detach
  const qsizetype stride = image->bytesPerLine();
  auto pixel = [&](const QPoint& at) -> quint32& {
    return reinterpret_cast<quint32*>(bits + at.y() * stride)[at.x()];
  };
  if (format == QImage::Format_ARGB32_Premultiplied)
    for (const QPoint& d : dots.at)
      if (const QPoint at = origin + d; inside(at) && qAlpha(pixel(at)) != 255) return false;
  for (const QPoint& d : dots.at)
    if (const QPoint at = origin + d; inside(at)) pixel(at) ^= 0x00ffffffu;
  return true;
}

}  // namespace vcl::qt
