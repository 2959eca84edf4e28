#include "platform/vcl/qt/KeptMenuItems.h"

#include <QColorSpace>
#include <QPaintEngine>
#include <QRegion>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/vcl/qt/RasterTarget.h"

namespace vcl::qt {

namespace {

std::atomic<bool> keptOn{true};
std::atomic<long> keptCopies{0};

// An item's drawing and everything it depends on.
struct TKeptItem {
  const QStyle* style = nullptr;
  QSize size;
  QSize areaSize;
  QPoint at;  // the item's rectangle in the kept area
  QRect menuRect;
  QString text;
  QStyle::State state;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  qint64 palette = 0;
  qint64 icon = 0;
  QFont font, painterFont;
  int type = 0, checkType = 0, maxIconWidth = 0, reservedShortcutWidth = 0;
  bool checked = false;
  quint32 ground = 0;  // the background pixel, as stored in the format
  QImage::Format format = QImage::Format_Invalid;
  QPainter::RenderHints hints;
  QColorSpace space;
  int device = 0;  // the painter's device type
  QImage image;

  bool Same(const TKeptItem& o) const {
    return style == o.style && size == o.size && areaSize == o.areaSize && at == o.at && ground == o.ground &&
           state == o.state && palette == o.palette && icon == o.icon && type == o.type &&
           checkType == o.checkType && checked == o.checked && maxIconWidth == o.maxIconWidth &&
           reservedShortcutWidth == o.reservedShortcutWidth && direction == o.direction &&
           format == o.format && hints == o.hints && device == o.device && menuRect == o.menuRect &&
           text == o.text && space == o.space && font == o.font && painterFont == o.painterFont;
  }
};

class TKeptItems {
 public:
  // Copies a kept drawing of the item into the area of the target; false
  // where there is none.
  bool Copy(const QImage& target, const QRect& area, const TKeptItem& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TKeptItem& kept : items_)
      if (kept.Same(key)) {
        CopyPixels(target, area, kept.image);
        return true;
      }
    return false;
  }
  void Keep(TKeptItem&& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.size() >= kMax) items_.pop_front();
    items_.push_back(std::move(item));
  }

 private:
  static constexpr std::size_t kMax = 64;
  std::mutex mutex_;
  std::deque<TKeptItem> items_;
};

TKeptItems& KeptItems() {
  static TKeptItems items;
  return items;
}

// The area of the target image (device pixels) the painter's clip of one
// rectangle confines a drawing to, or false where the drawing cannot be
// kept: a raster image of 32 bits as the target, a translation by whole
// pixels, plain painting, the area wholly within the region being painted.
bool ClipArea(QPainter& p, const QImage*& target, QRect& area, QPoint& shift) {
  if (!p.hasClipping() || p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  target = RasterImageOf(p, shift);
  if (target == nullptr) return false;
  const QImage::Format format = target->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  const QRegion clip = p.clipRegion();
  if (clip.rectCount() != 1) return false;
  area = clip.boundingRect().translated(shift) & target->rect();
  const QRegion system = p.paintEngine()->systemClip();
  if (!system.isEmpty()) {
    area &= system.boundingRect();
    if (system.rectCount() > 1 && !(QRegion(area) - system).isEmpty()) return false;
  }
  return !area.isEmpty();
}

}  // namespace

void EnableKeptMenuItems(bool on) { keptOn.store(on, std::memory_order_relaxed); }
long KeptMenuItemCopies() { return keptCopies.load(std::memory_order_relaxed); }

void DrawMenuBarItem(QPainter& p, const QStyle* style, const QStyleOptionMenuItem& option,
                     const std::function<void()>& draw) {
  const QImage* target = nullptr;
  QRect area;
  QPoint shift;
  quint32 ground = 0;
  if (!keptOn.load(std::memory_order_relaxed) || !ClipArea(p, target, area, shift) ||
      !Uniform(*target, area, ground))
    return draw();
  TKeptItem key;
  key.style = style;
  key.size = option.rect.size();
  key.at = option.rect.topLeft() + shift - area.topLeft();
  key.menuRect = option.menuRect;
  key.text = option.text;
  key.state = option.state;
  key.direction = option.direction;
  key.palette = option.palette.cacheKey();
  key.icon = option.icon.cacheKey();
  key.font = option.font;
  key.painterFont = p.font();
  key.type = int(option.menuItemType);
  key.checkType = int(option.checkType);
  key.checked = option.checked;
  key.maxIconWidth = option.maxIconWidth;
  key.reservedShortcutWidth = option.reservedShortcutWidth;
  key.ground = ground;
  key.format = target->format();
  key.hints = p.renderHints();
  key.space = target->colorSpace();
  key.device = p.device() != nullptr ? p.device()->devType() : 0;
  key.areaSize = area.size();
  if (KeptItems().Copy(*target, area, key)) {
    keptCopies.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  draw();
  key.image = target->copy(area);
  KeptItems().Keep(std::move(key));
}

}  // namespace vcl::qt
