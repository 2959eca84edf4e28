// What a TCanvas draws with: a painter lent by a widget's paint event, or a
// painter opened on demand on a bitmap's image.
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/vcl/Graphics.h"

namespace vcl {

struct TBitmapImage {
  QImage image;
};

struct TCanvasDevice {
  QPainter* external = nullptr;  // lent for one paint
  QImage* image = nullptr;       // a bitmap's pixels
  std::unique_ptr<QPainter> own;

  QPainter* Painter() {
    if (external != nullptr) return external;
    if (image == nullptr || image->isNull()) return nullptr;
    if (!own) own = std::make_unique<QPainter>(image);
    return own.get();
  }
  void End() { own.reset(); }
};

}  // namespace vcl
