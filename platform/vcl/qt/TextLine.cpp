#include "platform/vcl/qt/TextLine.h"

#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vcl::qt {

namespace {

// A text laid out on one line in a font, and the measures the drawing
// places it by.
struct TLaidLine {
  QTextLayout layout;
  qreal width = 0;    // the natural width, trailing spaces as they are
  qreal height = 0;   // ascent and descent
  qreal advance = 0;  // the line's horizontal advance
  TLaidLine(const QString& text, const QFont& font, QPaintDevice* device) : layout(text, font, device) {}
};

// The lines, by font and text; emptied when it grows past its bound.
class TLaidLines {
 public:
  template <class Use>
  void With(const QFont& font, QPaintDevice* device, Qt::LayoutDirection direction, const QString& text, Use use) {
    QString key = font.key();
    key += QChar(0x1f);
    key += QString::number(device != nullptr ? device->logicalDpiY() : 0);
    key += QChar(u'0' + int(direction));
    key += QChar(0x1f);
    key += text;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lines_.find(key);
    if (it == lines_.end()) {
      if (lines_.size() >= kMax) lines_.clear();
      it = lines_.emplace(std::move(key), Lay(text, font, device, direction)).first;
    }
    use(*it->second);
  }

 private:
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
    line->advance = l.horizontalAdvance();
    return line;
  }

  static constexpr std::size_t kMax = 4096;
  std::mutex mutex_;
  std::unordered_map<QString, std::unique_ptr<TLaidLine>> lines_;
};

TLaidLines& LaidLines() {
  static TLaidLines lines;
  return lines;
}

}  // namespace

bool DrawTextLine(QPainter& p, const QRect& r, int flags, const QString& text, QRect* used) {
  if (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextExpandTabs | Qt::TextWordWrap |
               Qt::TextWrapAnywhere | Qt::TextJustificationForced | Qt::AlignJustify | Qt::TextLongestVariant |
               Qt::TextForceRightToLeft))
    return false;
  const QFont& font = p.font();
  const Qt::LayoutDirection direction = p.layoutDirection();
  if (font.underline() || font.strikeOut() || font.overline() || direction == Qt::RightToLeft ||
      text.isRightToLeft())
    return false;
  // What a single line shows of line breaks and tabs.
  QString shown = text;
  for (QChar& c : shown) {
    if (c == u'\x9c') return false;  // a text of length variants
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  }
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
    const bool clip = !(flags & Qt::TextDontClip) &&
                      !QRectF(r).contains(QRectF(QPointF(r.topLeft()) + at, QSizeF(width, height)));
    if (clip) {
      p.save();
      p.setClipRect(r, Qt::IntersectClip);
    }
    line.layout.lineAt(0).draw(&p, QPointF(r.x() + x, r.y() + at.y()));
    if (clip) p.restore();
  });
  return true;
}

}  // namespace vcl::qt
