#include "platform/vcl/qt/TextLine.h"

#include <QColorSpace>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QTextLayout>
#include <QTextOption>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/vcl/qt/RasterTarget.h"

namespace vcl::qt {

namespace {

// The pixels of a line drawn once over a background of one colour: the
// area it was drawn into (background and glyphs) and what they depend on.
struct TStamp {
  QImage image;
  QPointF at;  // the line's position in the area
  QRgb pen = 0;
  quint32 ground = 0;  // the background pixel, as stored in the format
  QImage before;       // the area's pixels before, where they were not of one colour
  QImage::Format format = QImage::Format_Invalid;
  QPainter::RenderHints hints;
  QColorSpace space;
  int device = 0;  // the painter's device type
};

// A text laid out on one line in a font, and the measures the drawing
// places it by.
struct TLaidLine {
  QTextLayout layout;
  qreal width = 0;    // the natural width, trailing spaces as they are
  qreal height = 0;   // ascent and descent
  qreal ascent = 0;
  qreal advance = 0;  // the line's horizontal advance
  QRectF ink;         // the glyphs' bounds, from the line's top left
  std::vector<TStamp> stamps;
  TLaidLine(const QString& text, const QFont& font, QPaintDevice* device) : layout(text, font, device) {}
};

std::atomic<bool> stampsOn{true};
std::atomic<long> stampCopies{0};

// The lines, by font and text; emptied when it grows past its bound.
class TLaidLines {
 public:
  template <class Use>
  void With(const QFont& font, QPaintDevice* device, Qt::LayoutDirection direction, const QString& text,
            Use use) {
    std::lock_guard<std::mutex> lock(mutex_);
    TLineKey key{FontNumber(font), device != nullptr ? device->logicalDpiY() : 0, int(direction), text};
    auto it = lines_.find(key);
    if (it == lines_.end()) {
      if (lines_.size() >= kMax) Clear();
      it = lines_.emplace(std::move(key), Lay(text, font, device, direction)).first;
    }
    use(*it->second);
  }

  // Keeps a stamp of the line, within the bound of kept pixels.
  void Keep(TLaidLine& line, TStamp&& stamp) {
    const std::size_t bytes = std::size_t(stamp.image.sizeInBytes() + stamp.before.sizeInBytes());
    if (bytes > kMaxStampBytes / 8) return;
    if (stampBytes_ + bytes > kMaxStampBytes) {
      for (auto& entry : lines_) entry.second->stamps.clear();
      stampBytes_ = 0;
    }
    if (line.stamps.size() >= kStampsPerLine) {
      stampBytes_ -=
          std::size_t(line.stamps.front().image.sizeInBytes() + line.stamps.front().before.sizeInBytes());
      line.stamps.erase(line.stamps.begin());
    }
    stampBytes_ += bytes;
    line.stamps.push_back(std::move(stamp));
  }

 private:
  void Clear() {
    lines_.clear();
    stampBytes_ = 0;
  }

  // The number of the font's key (QFont::key spells the whole font out,
  // which costs more than the rest of a kept drawing): the last fonts'
  // numbers are kept, and each key has one number.
  unsigned FontNumber(const QFont& font) {
    for (auto& known : fonts_)
      if (known.first == font && known.first.resolveMask() == font.resolveMask()) return known.second;
    if (fonts_.size() >= 8) fonts_.erase(fonts_.begin());
    // Numbers are never given twice: a key forgotten gets a new one.
    if (fontNumbers_.size() >= 256) fontNumbers_.clear();
    const unsigned number = fontNumbers_.emplace(font.key(), nextFont_).first->second;
    if (number == nextFont_) ++nextFont_;
    fonts_.emplace_back(font, number);
    return number;
  }

  static std::unique_ptr<TLaidLine> Lay(const QString& text, const QFont& font, QPaintDevice* device,
                                        Qt::LayoutDirection direction) {
    auto line = std::make_unique<TLaidLine>(text, font, device);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    line->layout.setTextOption(option);
    line->layout.setCacheEnabled(true);
    line->layout.beginLayout();
    QTextLine l = line->layout.createLine();
    l.setLineWidth(0x01000000);
    l.setPosition(QPointF(0, 0));
    line->layout.endLayout();
    line->width = l.naturalTextWidth();
    line->height = l.ascent() + l.descent();
    line->ascent = l.ascent();
    line->advance = l.horizontalAdvance();
    for (const QGlyphRun& run : line->layout.glyphRuns()) line->ink |= run.boundingRect();
    return line;
  }

  static constexpr std::size_t kMax = 4096;
  static constexpr std::size_t kStampsPerLine = 8;
  static constexpr std::size_t kMaxStampBytes = std::size_t(16) << 20;
  std::mutex mutex_;
  // A line's key: the font's number, the device's resolution, the
  // direction and the text.
  struct TLineKey {
    unsigned font;
    int dpi;
    int direction;
    QString text;
    bool operator==(const TLineKey&) const = default;
  };
  struct TLineKeyHash {
    std::size_t operator()(const TLineKey& k) const noexcept {
      return qHashMulti(0, k.font, k.dpi, k.direction, k.text);
    }
  };
  std::unordered_map<TLineKey, std::unique_ptr<TLaidLine>, TLineKeyHash> lines_;
  std::vector<std::pair<QFont, unsigned>> fonts_;
  std::unordered_map<QString, unsigned> fontNumbers_;
  unsigned nextFont_ = 0;
  std::size_t stampBytes_ = 0;
};

TLaidLines& LaidLines() {
  static TLaidLines lines;
  return lines;
}

// Whether the glyphs of the font lie within their bounds (a pixel around
// them included): a slanted face made from an upright one leans out of the
// upright glyphs' bounds.
bool InkWithinBounds(const QFont& font) { return font.style() == QFont::StyleNormal; }

// The area of the target image (device pixels) the painter's drawing of
// glyphs within ink (the painter's coordinates), within clipTo where it is
// given, can reach, or false where the drawing cannot be stamped: a raster
// image as the target, a translation by whole pixels, no clip or a
// rectangular one (within the region a widget paints, which leaves its
// opaque children out).
bool StampArea(QPainter& p, const QRectF& ink, const QRect* clipTo, const QImage*& target, QRect& area,
               QPoint& shift) {
  target = RasterImageOf(p, shift);
  if (target == nullptr) return false;
  const QImage::Format format = target->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  if (p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
      p.pen().brush().style() != Qt::SolidPattern || p.pen().color().alpha() != 255)
    return false;
  // The glyphs' pixels lie within their bounds and a pixel around them.
  area = target->rect() & ink.translated(shift).toAlignedRect().adjusted(-1, -1, 1, 1);
  if (clipTo != nullptr) area &= clipTo->translated(shift);
  if (p.hasClipping()) {
    const QRegion clip = p.clipRegion();
    if (clip.rectCount() > 1) return false;
    area &= clip.boundingRect().translated(shift);
  }
  const QRegion system = p.paintEngine()->systemClip();
  if (system.rectCount() == 1) {
    area &= system.boundingRect();
  } else if (system.rectCount() > 1) {
    area &= system.boundingRect();
    // Within one of the region's rectangles (most lines) it lies within
    // the region; otherwise the region is asked.
    bool within = false;
    for (const QRect& part : system)
      if (part.contains(area)) {
        within = true;
        break;
      }
    if (!within && !(QRegion(area) - system).isEmpty()) return false;
  }
  return true;
}

// Whether the area of the image holds the pixels of before.
bool SameArea(const QImage& image, const QRect& area, const QImage& before) {
  if (before.size() != area.size()) return false;
  const qsizetype stride = image.bytesPerLine(), beforeStride = before.bytesPerLine();
  const uchar* at = image.constBits() + area.top() * stride + qsizetype(area.left()) * 4;
  const uchar* was = before.constBits();
  const std::size_t bytes = std::size_t(area.width()) * sizeof(quint32);
  for (int y = 0; y < area.height(); ++y, at += stride, was += beforeStride)
    if (std::memcmp(at, was, bytes) != 0) return false;
  return true;
}

// Draws the line at pos. Where it falls within no clip or a rectangular
// one, the pixels Qt drew there are kept and copied the next time the same
// line falls at the same place of such an area on the same background (of
// one colour, or the same pixels: a cell's text beside its bevel): each
// pixel Qt draws depends on that pixel before only, and drawing the glyphs
// is, per pixel, what costs most in a grid's paint. A slanted face Qt makes
// leans out of the glyphs' bounds and is drawn every time. Where clipTo is
// given, the line is drawn within a clip of it, and the kept pixels are of
// the part within it: they are copied with no clip set.
void DrawLine(QPainter& p, TLaidLine& line, const QPointF& pos, const QRect* clipTo,
              const TSolidRect* ground = nullptr) {
  // The glyphs drawn, within a clip of clipTo where there is one.
  auto draw = [&] {
    if (clipTo != nullptr) {
      p.save();
      p.setClipRect(*clipTo, Qt::IntersectClip);
    }
    line.layout.lineAt(0).draw(&p, pos);
    if (clipTo != nullptr) p.restore();
  };
  const QImage* target = nullptr;
  QRect area;
  QPoint shift;
  if (!stampsOn.load(std::memory_order_relaxed) || !InkWithinBounds(p.font()) ||
      !StampArea(p, line.ink.translated(pos), clipTo, target, area, shift))
    return draw();
  // Nothing of the line can show.
  if (area.isEmpty()) return;
  // An area within the fill just drawn holds its colour: its pixels need
  // not be read to know.
  quint32 pixel = 0;
  bool uniform = false;
  if (ground != nullptr && ground->rect.translated(shift).contains(area)) {
    pixel = ground->color.rgba();
    uniform = reinterpret_cast<const quint32*>(target->constScanLine(area.top()))[area.left()] == pixel;
  }
  if (!uniform) uniform = Uniform(*target, area, pixel);
  TStamp key;
  key.at = pos + QPointF(shift) - QPointF(area.topLeft());
  key.pen = p.pen().color().rgba();
  key.ground = uniform ? pixel : 0;
  key.format = target->format();
  key.hints = p.renderHints();
  key.space = target->colorSpace();
  // Qt chooses the glyphs' form by the kind of device painted on.
  key.device = p.device() != nullptr ? p.device()->devType() : 0;
  for (const TStamp& s : line.stamps)
    if (s.image.size() == area.size() && s.at == key.at && s.pen == key.pen && s.ground == key.ground &&
        s.format == key.format && s.hints == key.hints && s.device == key.device && s.space == key.space &&
        s.before.isNull() == uniform && (uniform || SameArea(*target, area, s.before))) {
      CopyPixels(*target, area, s.image);
      stampCopies.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  if (!uniform) key.before = target->copy(area);
  draw();
  key.image = target->copy(area);
  LaidLines().Keep(line, std::move(key));
}

}  // namespace

void EnableTextStamps(bool on) { stampsOn.store(on, std::memory_order_relaxed); }
long TextStampCopies() { return stampCopies.load(std::memory_order_relaxed); }

bool DrawTextAt(QPainter& p, const QPointF& at, const QString& text) {
  const QFont& font = p.font();
  const Qt::LayoutDirection direction = p.layoutDirection();
  if (font.underline() || font.strikeOut() || font.overline() || direction == Qt::RightToLeft ||
      text.isRightToLeft())
    return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c == u'\x9c') return false;
  // Qt draws nothing of an empty text.
  if (text.isEmpty()) return true;
  LaidLines().With(font, p.device(), direction, text,
                   [&](TLaidLine& line) { DrawLine(p, line, QPointF(at.x(), at.y() - line.ascent), nullptr); });
  return true;
}

bool DrawTextLine(QPainter& p, const QRect& r, int flags, const QString& text, QRect* used, bool clipped,
                  const TSolidRect* ground) {
  // A mnemonic shown changes nothing of a text without an ampersand.
  if ((flags & Qt::TextShowMnemonic) && !text.contains(u'&')) flags &= ~Qt::TextShowMnemonic;
  if (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextExpandTabs | Qt::TextWordWrap |
               Qt::TextWrapAnywhere | Qt::TextJustificationForced | Qt::AlignJustify |
               Qt::TextLongestVariant | Qt::TextForceRightToLeft))
    return false;
  const QFont& font = p.font();
  const Qt::LayoutDirection direction = p.layoutDirection();
  if (font.underline() || font.strikeOut() || font.overline() || direction == Qt::RightToLeft ||
      text.isRightToLeft())
    return false;
  // What a single line shows of line breaks and tabs.
  QString shown = text;
  bool breaks = false;
  for (QChar c : text) {
    if (c == u'\x9c') return false;  // a text of length variants
    breaks = breaks || c == u'\r' || c == u'\n' || c == u'\t';
  }
  if (breaks)
    for (QChar& c : shown)
      if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  qreal width = 0, height = 0, advance = 0;
  auto place = [&](qreal w, qreal h) {
    width = w;
    height = h;
  };
  auto offsets = [&] {
    qreal x = 0, y = 0;
    if (flags & Qt::AlignBottom)
      y = r.height() - height;
    else if (flags & Qt::AlignVCenter)
      y = (r.height() - height) / 2;
    if (flags & Qt::AlignRight)
      x = r.width() - width;
    else if (flags & Qt::AlignHCenter)
      x = (r.width() - width) / 2;
    return QPointF(x, y);
  };
  // Qt draws nothing of an empty text and says nothing of where.
  if (shown.isEmpty()) return true;
  LaidLines().With(font, p.device(), direction, shown, [&](TLaidLine& line) {
    place(line.width, line.height);
    advance = line.advance;
    const QPointF at = offsets();
    if (used != nullptr) *used = QRectF(QPointF(r.topLeft()) + at, QSizeF(width, height)).toAlignedRect();
    qreal x = 0;
    if (flags & Qt::AlignRight)
      x = r.width() - advance;
    else if (flags & Qt::AlignHCenter)
      x = (r.width() - advance) / 2;
    const QPointF pos(r.x() + x, r.y() + at.y());
    // Qt clips to r a line whose box reaches out of it; a clip of r leaves
    // out nothing of glyphs that lie within it, a pixel around them included.
    const bool clip =
        (clipped || (!(flags & Qt::TextDontClip) &&
                     !QRectF(r).contains(QRectF(QPointF(r.topLeft()) + at, QSizeF(width, height))))) &&
        !(InkWithinBounds(font) && QRectF(r).contains(line.ink.translated(pos).adjusted(-1, -1, 1, 1)));
    DrawLine(p, line, pos, clip ? &r : nullptr, ground);
  });
  return true;
}

}  // namespace vcl::qt
