#include "platform/vcl/qt/SolidFill.h"

#include <QImage>
#include <QPaintEngine>
#include <QRegion>
#include <algorithm>
#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vcl/qt/RasterTarget.h"

namespace vcl::qt {

namespace {

std::atomic<bool> directOn{true};
std::atomic<long> directFills{0};

// The target image and the painter's shift to it, where a fill can be
// written directly; nullptr otherwise.
QImage* PlainTarget(QPainter& p, const QColor& color, QPoint& shift) {
  if (color.alpha() != 255 || p.hasClipping() || p.opacity() != 1.0) return nullptr;
  const QPainter::CompositionMode mode = p.compositionMode();
  if (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source) return nullptr;
  QImage* image = RasterImageOf(p, shift);
  if (image == nullptr) return nullptr;
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied &&
      format != QImage::Format_ARGB32)
    return nullptr;
  return image;
}

// One row of pixels, sixteen bytes a store (the pixel loop is what a large
// fill costs).
void FillRow(quint32* row, int count, quint32 pixel) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(int(pixel));
  for (; i + 16 <= count; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 4), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 8), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 12), four);
  }
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), four);
#endif
  for (; i < count; ++i) row[i] = pixel;
}

void Fill(QImage& image, const QRect& area, quint32 pixel) {
  // The painter writes through the buffer it was given: no detach here.
  uchar* bits = const_cast<uchar*>(image.constBits());
  const qsizetype stride = image.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y)
    FillRow(reinterpret_cast<quint32*>(bits + y * stride) + area.left(), area.width(), pixel);
}

}  // namespace

void EnableDirectFills(bool on) { directOn.store(on, std::memory_order_relaxed); }
long DirectFills() { return directFills.load(std::memory_order_relaxed); }

void FillSolid(QPainter& p, const QRect& r, const QColor& color) {
  QPoint shift;
  QImage* image = nullptr;
  if (r.width() > 0 && r.height() > 0 && directOn.load(std::memory_order_relaxed))
    image = PlainTarget(p, color, shift);
  const QRegion system = image != nullptr ? p.paintEngine()->systemClip() : QRegion();
  if (image == nullptr || system.rectCount() > 32) return p.fillRect(r, color);
  const QRect area = r.translated(shift) & image->rect();
  const quint32 pixel = color.rgba();
  if (system.isEmpty()) {
    if (!area.isEmpty()) Fill(*image, area, pixel);
  } else {
    for (const QRect& part : system)
      if (const QRect a = area & part; !a.isEmpty()) Fill(*image, a, pixel);
  }
  directFills.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace vcl::qt
