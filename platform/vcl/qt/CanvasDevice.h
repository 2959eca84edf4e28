// What a TCanvas draws with: a painter lent by a widget's paint event, or a
// painter opened on demand on a bitmap's image.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <array>
#include <memory>
#include <span>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/qt/SolidFill.h"

namespace vcl {

struct TBitmapImage {
  QImage image;
};

// Fills of the canvas are held back until the painter is next used, and
// drawn then in their order with one finding of the painter's target: a
// fill that covers one wholly with an opaque brush takes its place, so that
// a cell filled and then filled again by its own drawing costs one fill,
// and a grid's cells and lines, one after another, are written together.
struct TCanvasDevice {
  QPainter* external = nullptr;  // lent for one paint
  QImage* image = nullptr;       // a bitmap's pixels
  std::unique_ptr<QPainter> own;
  // The fills held back (a QBrush is made only for a pattern), all drawn in
  // pendingMode, the painter's composition while they are held.
  static constexpr int kMaxPending = 16;
  std::array<qt::TSolidRect, kMaxPending> pending;
  std::array<Qt::BrushStyle, kMaxPending> pendingStyle{};
  int pendingCount = 0;
  QPainter::CompositionMode pendingMode = QPainter::CompositionMode_SourceOver;

  TCanvasDevice() = default;
  TCanvasDevice(const TCanvasDevice&) = delete;
  TCanvasDevice& operator=(const TCanvasDevice&) = delete;
  ~TCanvasDevice() { DrawPendingFill(); }

  // The painter, everything drawn so far on it.
  QPainter* Painter() {
    DrawPendingFill();
    return OpenPainter();
  }
  QPainter* OpenPainter() {
    if (external != nullptr) return external;
    if (image == nullptr || image->isNull()) return nullptr;
    if (!own) own = std::make_unique<QPainter>(image);
    return own.get();
  }
  // Holds a fill back behind those held, to be drawn in mode (the painter's
  // composition from now until they are drawn); those held in another
  // composition are drawn first.
  void Hold(const QRect& rect, const QColor& color, Qt::BrushStyle style, QPainter::CompositionMode mode) {
    if (pendingCount > 0 && (pendingMode != mode || pendingCount == kMaxPending)) DrawPendingFill();
    pending[std::size_t(pendingCount)] = {rect, color};
    pendingStyle[std::size_t(pendingCount)] = style;
    ++pendingCount;
    pendingMode = mode;
  }
  // Forgets the fills held that lie within covered (painted over opaquely
  // after them, so that nothing of them shows).
  void DropCovered(const QRect& covered) {
    int kept = 0;
    for (int i = 0; i < pendingCount; ++i) {
      const QRect& r = pending[std::size_t(i)].rect;
      if (r.left() >= covered.left() && r.top() >= covered.top() && r.right() <= covered.right() &&
          r.bottom() <= covered.bottom())
        continue;
      if (kept != i) {
        pending[std::size_t(kept)] = pending[std::size_t(i)];
        pendingStyle[std::size_t(kept)] = pendingStyle[std::size_t(i)];
      }
      ++kept;
    }
    pendingCount = kept;
  }
  void DrawPendingFill() {
    if (pendingCount == 0) return;
    const int count = pendingCount;
    pendingCount = 0;
    QPainter* p = OpenPainter();
    if (p == nullptr) return;
    // Runs of solid fills at once; a pattern by Qt's fill.
    int run = 0;
    for (int i = 0; i <= count; ++i) {
      if (i < count && pendingStyle[std::size_t(i)] == Qt::SolidPattern) continue;
      if (i > run)
        qt::FillSolids(*p, std::span<const qt::TSolidRect>(pending.data() + run, std::size_t(i - run)));
      if (i < count) {
        const qt::TSolidRect& f = pending[std::size_t(i)];
        p->fillRect(f.rect, QBrush(f.color, pendingStyle[std::size_t(i)]));
      }
      run = i + 1;
    }
  }
  void End() {
    DrawPendingFill();
    own.reset();
  }
};

}  // namespace vcl
