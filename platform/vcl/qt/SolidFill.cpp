#include "platform/vcl/qt/SolidFill.h"

#include <QImage>
#include <QPaintEngine>
#include <QRegion>
#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/vcl/qt/RasterTarget.h"

namespace vcl::qt {

namespace {

std::atomic<bool> directOn{true};
std::atomic<long> directFills{0};

// The target image and the painter's shift to it, where opaque fills can
// be written directly; nullptr otherwise.
QImage* PlainTarget(QPainter& p, QPoint& shift) {
  if (p.hasClipping() || p.opacity() != 1.0) return nullptr;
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

// The rows of an area, sixteen bytes a store (the pixel loop is what a
// large fill costs).
void FillRows(uchar* bits, qsizetype stride, const QRect& area, quint32 pixel) {
  const int count = area.width();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    quint32* row = reinterpret_cast<quint32*>(bits + y * stride) + area.left();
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
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, thirty-two bytes a store, where the processor has them; the
// row's last stores overlap instead of a tail pixel by pixel.
__attribute__((target("avx2"))) void FillRowsAvx2(uchar* bits, qsizetype stride, const QRect& area,
                                                  quint32 pixel) {
  const int count = area.width();
  const __m256i eight = _mm256_set1_epi32(int(pixel));
  for (int y = area.top(); y <= area.bottom(); ++y) {
    quint32* row = reinterpret_cast<quint32*>(bits + y * stride) + area.left();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), eight);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i + 8), eight);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i + 16), eight);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i + 24), eight);
    }
    for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), eight);
    if (i < count) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + count - 8), eight);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

void Fill(QImage& image, const QRect& area, quint32 pixel) {
  // The painter writes through the buffer it was given: no detach here.
  uchar* bits = const_cast<uchar*>(image.constBits());
  const qsizetype stride = image.bytesPerLine();
  // A column (a grid line, a bevel's side) a pixel a row.
  if (area.width() == 1) {
    uchar* at = bits + area.top() * stride + qsizetype(area.left()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y, at += stride) *reinterpret_cast<quint32*>(at) = pixel;
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (area.width() >= 8 && HasAvx2()) return FillRowsAvx2(bits, stride, area, pixel);
#endif
  FillRows(bits, stride, area, pixel);
}

// The common part of two rectangles, empty (left past right or top past
// bottom) where they do not meet; QRect's own is a call per rectangle.
inline QRect Meet(const QRect& a, const QRect& b) {
  return QRect(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
               QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
}

}  // namespace

void EnableDirectFills(bool on) { directOn.store(on, std::memory_order_relaxed); }
long DirectFills() { return directFills.load(std::memory_order_relaxed); }

void FillSolid(QPainter& p, const QRect& r, const QColor& color) {
  const TSolidRect fill{r, color};
  FillSolids(p, std::span<const TSolidRect>(&fill, 1));
}

void FillSolids(QPainter& p, std::span<const TSolidRect> fills) {
  QPoint shift;
  QImage* image = directOn.load(std::memory_order_relaxed) ? PlainTarget(p, shift) : nullptr;
  // The bands of the region the painter paints, found once for all fills.
  QRect parts[32];
  int partCount = 0;
  QRect bounds;
  if (image != nullptr) {
    const QRegion system = p.paintEngine()->systemClip();
    if (system.rectCount() > 32) {
      image = nullptr;
    } else {
      for (const QRect& part : system) parts[partCount++] = part;
      bounds = image->rect();
    }
  }
  long direct = 0;
  QRgb pixel = 0;
  const QColor* pixelOf = nullptr;  // the colour pixel was made of
  for (const TSolidRect& f : fills) {
    const QRect& r = f.rect;
    // The same bytes are the same colour (QColor's comparison is a call;
    // bytes that differ only make the pixel again).
    if (pixelOf == nullptr || std::memcmp(&f.color, pixelOf, sizeof(QColor)) != 0) {
      pixel = f.color.rgba();
      pixelOf = &f.color;
    }
    if (image == nullptr || r.width() <= 0 || r.height() <= 0 || qAlpha(pixel) != 255) {
      p.fillRect(r, f.color);
      continue;
    }
    const QRect area = Meet(r.translated(shift), bounds);
    ++direct;
    if (area.isEmpty()) continue;
    if (partCount == 0) {
      Fill(*image, area, pixel);
      continue;
    }
    // A region's rectangles lie in bands from the top down.
    for (int k = 0; k < partCount && parts[k].top() <= area.bottom(); ++k)
      if (const QRect a = Meet(area, parts[k]); !a.isEmpty()) Fill(*image, a, pixel);
  }
  if (direct > 0) directFills.fetch_add(direct, std::memory_order_relaxed);
}

}  // namespace vcl::qt
