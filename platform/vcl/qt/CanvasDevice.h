// What a TCanvas draws with: a painter lent by a widget's paint event, or a
// painter opened on demand on a bitmap's image.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/qt/SolidFill.h"

namespace vcl {

struct TBitmapImage {
  QImage image;
};

// A fill of the canvas is held back until the painter is next used: a
// fill that covers it wholly with an opaque brush takes its place, so that
// a cell filled and then filled again by its own drawing costs one fill.
struct TCanvasDevice {
  QPainter* external = nullptr;  // lent for one paint
  QImage* image = nullptr;       // a bitmap's pixels
  std::unique_ptr<QPainter> own;
  // A fill's colour and pattern (a QBrush is made only for a pattern).
  struct TPendingFill {
    QRect rect;
    QColor color;
    Qt::BrushStyle style = Qt::SolidPattern;
  };
  std::optional<TPendingFill> pending;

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
  void DrawPendingFill() {
    if (!pending) return;
    const TPendingFill fill = *pending;
    pending.reset();
    QPainter* p = OpenPainter();
    if (p == nullptr) return;
    if (fill.style == Qt::SolidPattern)
      qt::FillSolid(*p, fill.rect, fill.color);
    else
      p->fillRect(fill.rect, QBrush(fill.color, fill.style));
  }
  void End() {
    DrawPendingFill();
    own.reset();
  }
};

}  // namespace vcl
