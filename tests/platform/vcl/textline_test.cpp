// One line of text drawn from its kept layout: pixel for pixel what Qt's
// own single-line drawing draws, for texts, fonts, alignments and cells of
// every kind a grid draws, and the same rectangle reported; what it does
// not draw plainly is left to Qt.
#include "platform/vcl/qt/TextLine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/rtl/CodePage.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/qt/QtText.h"

namespace vcl::qt {
namespace {

QImage Drawn(const QFont& font, const QRect& cell, int flags, const QString& text, bool kept, QRect* used,
             bool* drawn = nullptr) {
  QImage image(160, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setClipRect(cell);
  bool done = false;
  if (kept) done = DrawTextLine(p, cell, flags, text, used);
  if (!done) p.drawText(cell, flags, text, used);
  if (drawn != nullptr) *drawn = done;
  return image;
}

TEST(TextLine, DrawsWhatQtDrawsPixelForPixel) {
  EnsureApplication();
  const QString texts[] = {QStringLiteral("P-1"),
                           QStringLiteral("1,234.50"),
                           QStringLiteral("  lead and trail  "),
                           QString::fromUtf8("工程变更子单身档"),
                           QString::fromUtf8("混合 Mixed 文字 123"),
                           QStringLiteral("A text far too long for the narrow cell it is drawn in"),
                           QStringLiteral("two\nlines\rand\ttab"),
                           QString()};
  const int aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  const int valigns[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  const QRect cells[] = {QRect(2, 3, 120, 18), QRect(5, 1, 37, 13), QRect(0, 0, 160, 40), QRect(7, 9, 1, 1)};
  for (const char* face : {"DejaVu Sans", "SimSun", "MS Sans Serif"})
    for (int pixels : {9, 12, 13, 17}) {
      QFont font(QString::fromLatin1(face));
      font.setPixelSize(pixels);
      for (bool bold : {false, true}) {
        font.setBold(bold);
        for (const QString& text : texts)
          for (int h : aligns)
            for (int v : valigns)
              for (const QRect& cell : cells)
                for (int mnemonic : {0, int(Qt::TextShowMnemonic)}) {
                  const int flags = h | v | Qt::TextSingleLine | mnemonic;
                  QRect qtUsed, keptUsed;
                  bool kept = false;
                  const QImage want = Drawn(font, cell, flags, text, false, &qtUsed);
                  const QImage got = Drawn(font, cell, flags, text, true, &keptUsed, &kept);
                  ASSERT_TRUE(kept) << text.toStdString();
                  ASSERT_EQ(got, want) << face << " " << pixels << " bold " << bold << " '"
                                       << text.toStdString() << "' align " << flags << " in " << cell.width()
                                       << "x" << cell.height();
                  ASSERT_EQ(keptUsed, qtUsed) << text.toStdString() << " align " << flags;
                }
      }
    }
}

// A text drawn from its baseline's start (what TextOut draws): what Qt's
// drawing from that point draws, pixel for pixel, over one colour and over
// several, at whole and fractional places, twice (the second from the kept
// pixels); control characters, right-to-left text and decorated fonts left
// to Qt with nothing drawn.
TEST(TextLine, DrawnFromTheBaselineAsQtDrawsIt) {
  EnsureApplication();
  EnableTextStamps(true);
  const QString texts[] = {QStringLiteral("P-1"), QStringLiteral("1,234.50"), QStringLiteral(" lead and trail "),
                           QString::fromUtf8("工程变更子单身档"), QString::fromUtf8("混合 Mixed 文字 123"),
                           QStringLiteral("Wyf|jg")};
  const QPointF places[] = {QPointF(3, 14), QPointF(0, 9), QPointF(-4, 30), QPointF(150, 20), QPointF(2.5, 17.25)};
  auto drawn = [](const QFont& font, const QPointF& at, const QString& text, bool kept, bool mixed) {
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    if (mixed) p.fillRect(QRect(0, 0, 160, 12), QColor(200, 220, 255));
    p.setFont(font);
    p.setPen(QColor(128, 0, 0));
    if (!kept || !DrawTextAt(p, at, text)) p.drawText(at, text);
    return image;
  };
  const long before = TextStampCopies();
  for (const char* face : {"DejaVu Sans", "SimSun"})
    for (int pixels : {9, 12, 17}) {
      QFont font(QString::fromLatin1(face));
      font.setPixelSize(pixels);
      for (int style = 0; style < 3; ++style) {
        font.setBold(style == 1);
        font.setItalic(style == 2);
        for (const QString& text : texts)
          for (const QPointF& at : places)
            for (bool mixed : {false, true}) {
              const QImage want = drawn(font, at, text, false, mixed);
              for (int round = 0; round < 2; ++round)
                ASSERT_EQ(drawn(font, at, text, true, mixed), want)
                    << face << " " << pixels << " style " << style << " '" << text.toStdString() << "' at "
                    << at.x() << "," << at.y() << (mixed ? " over two colours" : "") << " round " << round;
            }
      }
    }
  EXPECT_GT(TextStampCopies(), before) << "second drawings copy kept pixels";
  QFont underlined(QStringLiteral("DejaVu Sans"));
  underlined.setPixelSize(12);
  underlined.setUnderline(true);
  QFont plain(QStringLiteral("DejaVu Sans"));
  plain.setPixelSize(12);
  const struct {
    const char* what;
    QFont font;
    QString text;
  } left[] = {{"a line break", plain, QStringLiteral("a\nb")},
              {"a tab", plain, QStringLiteral("a\tb")},
              {"length variants", plain, QStringLiteral("long") + QChar(0x9c) + QStringLiteral("short")},
              {"right to left", plain, QString::fromUtf8("שלום")},
              {"underlined font", underlined, QStringLiteral("link")}};
  for (const auto& c : left) {
    SCOPED_TRACE(c.what);
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(c.font);
    EXPECT_FALSE(DrawTextAt(p, QPointF(2, 15), c.text));
    p.end();
    QImage blank(120, 30, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(image, blank) << "nothing drawn";
  }
}

// Drawn plainly and as within a clip of its rectangle (the painter saved,
// the clip set, restored after), with no clip of its own or a wider one,
// glyphs reaching out of the rectangle (slanted and bold faces, narrow and
// low cells) or not, kept pixels on and off, twice: what Qt draws, the
// painter's clip as it was.
TEST(TextLine, DrawsWhatQtDrawsWithAndWithoutAClipOfTheRectangle) {
  EnsureApplication();
  const QString texts[] = {QStringLiteral("P-1"), QStringLiteral("fjWy|"), QString::fromUtf8("工程变更 Wf"),
                           QStringLiteral("A text far too long for the cell")};
  const QRect cells[] = {QRect(2, 3, 120, 18), QRect(5, 1, 37, 13), QRect(10, 12, 40, 7), QRect(7, 9, 3, 20)};
  const QRect outer[] = {QRect(), QRect(1, 1, 150, 35)};
  for (int look = 0; look < 8; ++look)  // plain, italic, bold, both; without and within a clip
    for (bool stamps : {false, true})
      for (const QString& text : texts)
        for (const QRect& cell : cells)
          for (const QRect& clip : outer)
            for (int flags : {int(Qt::AlignLeft | Qt::AlignVCenter), int(Qt::AlignRight | Qt::AlignBottom),
                              int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip)}) {
              QFont font(QStringLiteral("DejaVu Sans"));
              font.setPixelSize(14);
              font.setItalic(look % 2 != 0);
              font.setBold(look % 4 >= 2);
              const bool clipped = look >= 4;
              EnableTextStamps(stamps);
              auto draw = [&](bool kept) {
                QImage image(160, 40, QImage::Format_RGB32);
                image.fill(QColor(255, 255, 225));
                QPainter p(&image);
                p.setFont(font);
                p.setPen(QColor(0, 0, 128));
                if (!clip.isNull()) p.setClipRect(clip);
                QRect used;
                if (kept) {
                  EXPECT_TRUE(DrawTextLine(p, cell, flags | Qt::TextSingleLine, text, &used, clipped));
                } else {
                  p.save();
                  if (clipped) p.setClipRect(cell, Qt::IntersectClip);
                  p.drawText(cell, flags | Qt::TextSingleLine, text, &used);
                  p.restore();
                }
                EXPECT_EQ(p.hasClipping(), !clip.isNull());
                return std::make_pair(image, used);
              };
              const auto want = draw(false);
              for (int time = 0; time < 2; ++time) {
                const auto got = draw(true);
                ASSERT_EQ(got.first, want.first)
                    << "look " << look << " stamps " << stamps << " '" << text.toStdString() << "' in "
                    << cell.width() << "x" << cell.height() << " flags " << flags << " time " << time;
                EXPECT_EQ(got.second, want.second);
              }
            }
  EnableTextStamps(true);
}

// Drawn twice, from the kept layout the second time: the same again.
TEST(TextLine, ASecondDrawingFromTheKeptLayoutIsTheSame) {
  EnsureApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const QRect cell(4, 4, 100, 20);
  QRect used;
  const QImage first =
      Drawn(font, cell, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("42.00"), true, &used);
  const QImage second =
      Drawn(font, cell, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("42.00"), true, &used);
  EXPECT_EQ(first, second);
  // Another font, another layout.
  font.setPixelSize(16);
  EXPECT_NE(Drawn(font, cell, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("42.00"), true, &used),
            first);
}

// Lines of more fonts than are kept by number, drawn twice over: each in
// its own font, as Qt draws it (a font forgotten and met again is never
// taken for another).
TEST(TextLine, ManyFontsEachDrawnInItsOwn) {
  EnsureApplication();
  const QRect cell(0, 0, 160, 40);
  for (int round = 0; round < 2; ++round)
    for (int size = 6; size < 300; size += round == 0 ? 1 : 37) {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(size % 30 + 6);
      font.setBold(size % 2 != 0);
      font.setLetterSpacing(QFont::AbsoluteSpacing, size / 30);
      QRect used;
      const QImage want =
          Drawn(font, cell, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ab1"), false, &used);
      ASSERT_EQ(Drawn(font, cell, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ab1"), true, &used), want)
          << "round " << round << " size " << size;
    }
}

TEST(TextLine, WhatIsNotPlainIsLeftToQt) {
  EnsureApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const QRect cell(0, 0, 100, 20);
  struct Case {
    const char* what;
    int flags;
    QString text;
    bool underline;
  };
  const Case cases[] = {
      {"mnemonic", Qt::TextShowMnemonic, QStringLiteral("&File"), false},
      {"tabs expanded", Qt::TextExpandTabs, QStringLiteral("a\tb"), false},
      {"wrapped", Qt::TextWordWrap, QStringLiteral("a b"), false},
      {"justified", Qt::AlignJustify, QStringLiteral("a b"), false},
      {"right to left", 0, QString::fromUtf8("שלום"), false},
      {"length variants", 0, QStringLiteral("long") + QChar(0x9c) + QStringLiteral("short"), false},
      {"underlined font", 0, QStringLiteral("link"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont f = font;
    f.setUnderline(c.underline);
    p.setFont(f);
    QRect used;
    EXPECT_FALSE(DrawTextLine(p, cell, c.flags | Qt::TextSingleLine, c.text, &used));
    p.end();
    QImage blank(120, 30, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(image, blank) << "nothing drawn";
  }
}

}  // namespace
}  // namespace vcl::qt

namespace vcl::qt {
namespace {

// A cell as a grid paints it: its background, then its text clipped to it.
struct TCellCase {
  QRect cell;
  QColor ground;
  QColor pen;
  int flags;
  QString text;
};

void PaintCell(QPainter& p, const QFont& font, const TCellCase& c) {
  p.fillRect(c.cell, c.ground);
  p.save();
  p.setFont(font);
  p.setPen(c.pen);
  p.setClipRect(c.cell, Qt::IntersectClip);
  QRect used;
  if (!DrawTextLine(p, c.cell, c.flags | Qt::TextSingleLine, c.text, &used))
    p.drawText(c.cell, c.flags | Qt::TextSingleLine, c.text, &used);
  p.restore();
}

// Every cell on an image of the format, the painter set up by prepare.
// A region given is the one the painter may paint in at all, as a widget's
// paint region is (its opaque children left out).
template <class Prepare>
QImage PaintedCells(QImage::Format format, const QFont& font, const std::vector<TCellCase>& cells,
                    Prepare prepare, const QRegion& system = QRegion()) {
  QImage image(200, 60, format);
  image.fill(QColor(90, 30, 160));
  image.paintEngine()->setSystemClip(system);
  {
    QPainter p(&image);
    prepare(p);
    for (const TCellCase& c : cells) PaintCell(p, font, c);
  }
  image.paintEngine()->setSystemClip(QRegion());
  return image;
}

std::vector<TCellCase> Cells() {
  const QString texts[] = {QStringLiteral("P-1"), QStringLiteral("1,234.50"),
                           QString::fromUtf8("工程变更子单身档"), QString::fromUtf8("混合 Mixed 文字 123"),
                           QStringLiteral("A text far too long for the narrow cell it is drawn in")};
  const QRect rects[] = {QRect(2, 3, 120, 18), QRect(5, 30, 37, 13), QRect(130, 2, 60, 50)};
  const QColor grounds[] = {Qt::white, QColor(0xCE, 0xF9, 0xE7), QColor(10, 36, 106)};
  const QColor pens[] = {Qt::black, Qt::white};
  const int aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
                        Qt::AlignRight | Qt::AlignBottom};
  // Each text in six cells, every background, pen and alignment among them.
  std::vector<TCellCase> cells;
  int n = 0;
  for (const QString& text : texts)
    for (const QRect& r : rects)
      for (int k = 0; k < 2; ++k, ++n)
        cells.push_back({r, grounds[n % 3], pens[(n / 3) % 2], aligns[(n + k) % 3], text});
  return cells;
}

// Lines copied from kept pixels are the pixels Qt draws: on both image
// formats a window is painted in, under clips of every kind, translated by
// whole pixels or not; and a kept line is copied only where it falls again
// the same way.
TEST(TextLine, KeptPixelsAreWhatQtDrawsPixelForPixel) {
  EnsureApplication();
  struct Setup {
    const char* what;
    void (*prepare)(QPainter&);
    bool copies;  // lines are copied the second time
    QRegion system;
  };
  // A hole through the cells of one place: those are drawn by their glyphs.
  const QRegion holes = QRegion(0, 0, 200, 60) - QRegion(30, 36, 12, 20);
  const Setup setups[] = {
      {"plain", [](QPainter&) {}, true, {}},
      {"translated by whole pixels", [](QPainter& p) { p.translate(3, -2); }, true, {}},
      {"translated by part of a pixel", [](QPainter& p) { p.translate(0.5, 0.25); }, false, {}},
      {"clipped to a region of several rectangles in every cell",
       [](QPainter& p) {
         p.setClipRegion(QRegion(0, 0, 200, 60) - QRegion(20, 0, 3, 60) - QRegion(150, 0, 3, 60));
       },
       false,
       {}},
      {"clipped to one rectangle", [](QPainter& p) { p.setClipRect(QRect(10, 5, 150, 40)); }, true, {}},
      {"scaled", [](QPainter& p) { p.scale(1.5, 1.5); }, false, {}},
      {"half transparent", [](QPainter& p) { p.setOpacity(0.5); }, false, {}},
      {"in a region of several rectangles", [](QPainter&) {}, true, holes},
      {"translated in a region of several rectangles", [](QPainter& p) { p.translate(-1, 2); }, true, holes},
  };
  const std::vector<TCellCase> cells = Cells();
  for (const char* face : {"DejaVu Sans", "SimSun"})
    for (bool bold : {false, true})
      for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const Setup& setup : setups) {
          SCOPED_TRACE(::testing::Message()
                       << face << " bold " << bold << " format " << int(format) << " " << setup.what);
          QFont font(QString::fromLatin1(face));
          font.setPixelSize(12);
          font.setBold(bold);
          EnableTextStamps(false);
          const QImage want = PaintedCells(format, font, cells, setup.prepare, setup.system);
          EnableTextStamps(true);
          const QImage first = PaintedCells(format, font, cells, setup.prepare, setup.system);
          const long before = TextStampCopies();
          const QImage second = PaintedCells(format, font, cells, setup.prepare, setup.system);
          const long copied = TextStampCopies() - before;
          ASSERT_EQ(first, want);
          ASSERT_EQ(second, want);
          if (setup.copies) {
            EXPECT_GT(copied, long(cells.size()) / 2);
          } else {
            EXPECT_EQ(copied, 0);
          }
        }
}

// A kept line is not copied onto another background, under another pen or
// at another place in its cell; a background that is not of one colour
// gets the glyphs drawn.
TEST(TextLine, KeptPixelsFollowBackgroundPenAndPlace) {
  EnsureApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const QString text = QStringLiteral("Kept 42");
  const TCellCase base{QRect(4, 4, 100, 20), Qt::white, Qt::black, Qt::AlignLeft | Qt::AlignVCenter, text};
  struct Change {
    const char* what;
    TCellCase cell;
    bool striped;
  };
  TCellCase ground = base, pen = base, place = base, moved = base;
  ground.ground = QColor(0xF2, 0xDC, 0xB7);
  pen.pen = Qt::red;
  place.flags = Qt::AlignRight | Qt::AlignVCenter;
  moved.cell = QRect(40, 30, 100, 20);
  const Change changes[] = {{"the same again", base, false},
                            {"another background", ground, false},
                            {"another pen", pen, false},
                            {"another alignment", place, false},
                            {"another place of the image", moved, false},
                            {"striped background", base, true}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    auto paint = [&](bool keptFirst) {
      QImage image(160, 60, QImage::Format_RGB32);
      image.fill(Qt::gray);
      QPainter p(&image);
      if (keptFirst) PaintCell(p, font, base);  // keeps the base line's pixels
      image.fill(Qt::gray);
      p.fillRect(c.cell.cell, c.cell.ground);
      if (c.striped) p.fillRect(QRect(c.cell.cell.left() + 20, c.cell.cell.top(), 1, 20), Qt::blue);
      p.save();
      p.setFont(font);
      p.setPen(c.cell.pen);
      p.setClipRect(c.cell.cell);
      QRect used;
      EXPECT_TRUE(DrawTextLine(p, c.cell.cell, c.cell.flags | Qt::TextSingleLine, c.cell.text, &used));
      p.restore();
      return image;
    };
    EnableTextStamps(false);
    const QImage want = paint(false);
    EnableTextStamps(true);
    EXPECT_EQ(paint(true), want);
  }
}

// A line over a background of several colours (a cell's text beside its
// bevel) is kept with the pixels it was drawn over, and copied only where
// it falls on the very same pixels again.
TEST(TextLine, KeptPixelsOverTheSameMixedBackground) {
  EnsureApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const QRect cell(4, 4, 100, 17);
  struct Ground {
    const char* what;
    int stripeAt;  // from the cell's left
    QColor stripe;
  };
  const Ground grounds[] = {{"an edge through the text", 20, Qt::blue},
                            {"the same edge again", 20, Qt::blue},
                            {"the edge moved a pixel", 21, Qt::blue},
                            {"the edge of another colour", 21, Qt::darkGray},
                            {"an edge along the bottom", -1, Qt::darkGray}};
  auto paint = [&](const Ground& g, bool kept) {
    EnableTextStamps(kept);
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    if (g.stripeAt >= 0)
      p.fillRect(QRect(cell.left() + g.stripeAt, cell.top(), 1, cell.height()), g.stripe);
    else
      p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), g.stripe);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setClipRect(cell);
    EXPECT_TRUE(DrawTextLine(p, cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QStringLiteral("Beside 17"), nullptr));
    p.end();
    EnableTextStamps(true);
    return image;
  };
  for (const Ground& g : grounds) {
    SCOPED_TRACE(g.what);
    const QImage want = paint(g, false);
    const long before = TextStampCopies();
    EXPECT_EQ(paint(g, true), want);
    const long first = TextStampCopies();
    EXPECT_EQ(paint(g, true), want);
    EXPECT_GT(TextStampCopies(), first) << "drawn again on the same pixels: copied";
    if (g.what == grounds[1].what) {
      EXPECT_GT(first, before) << "the same edge as before: copied at once";
    }
  }
}

class TCellsWidget : public QWidget {
 public:
  using QWidget::QWidget;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    for (const TCellCase& c : cells) PaintCell(p, font, c);
  }
  std::vector<TCellCase> cells = Cells();
};

// A widget's paint (through the window's shared painter, offset to the
// child's place) copies kept lines as exactly.
TEST(TextLine, KeptPixelsInAChildWidgetsPaint) {
  EnsureApplication();
  QWidget window;
  window.resize(240, 90);
  auto* child = new TCellsWidget(&window);
  child->setGeometry(13, 7, 200, 60);
  child->setAttribute(Qt::WA_OpaquePaintEvent);
  auto render = [&] {
    QImage image(240, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    window.render(&image);
    return image;
  };
  // With an opaque child over some of the cells: lines kept while it shows
  // are copied while it is hidden, and the other way round.
  auto* cover = new QWidget(child);
  cover->setGeometry(100, 22, 30, 14);
  cover->setAttribute(Qt::WA_OpaquePaintEvent);
  cover->setAutoFillBackground(true);
  for (bool covered : {true, false, true}) {
    SCOPED_TRACE(covered ? "covered" : "whole");
    cover->setVisible(covered);
    EnableTextStamps(false);
    const QImage want = render();
    EnableTextStamps(true);
    EXPECT_EQ(render(), want);
    const long before = TextStampCopies();
    EXPECT_EQ(render(), want);
    EXPECT_GT(TextStampCopies() - before, 20);
  }
}

}  // namespace
}  // namespace vcl::qt

namespace vcl::qt {
namespace {

// The Qt font of a platform font, made again or taken from the fonts made
// before: the same, whatever was asked in between.
TEST(QtFont, KeptFontsAreTheFontsAskedFor) {
  EnsureApplication();
  struct Case {
    const char* name;
    int height;
    TFontStyles style;
    TFontPitch pitch;
  };
  const Case cases[] = {
      {"MS Sans Serif", -11, {}, fpDefault},
      {"MS Sans Serif", -12, {}, fpDefault},
      {"MS Sans Serif", -11, {fsBold}, fpDefault},
      {"MS Sans Serif", -11, {fsItalic, fsUnderline}, fpDefault},
      {"MS Sans Serif", -11, {fsStrikeOut}, fpFixed},
      {"SimSun", -11, {}, fpDefault},
      {"SimSun", 15, {fsBold}, fpDefault},
      {"Tahoma", -11, {}, fpFixed},
      {"Arial", -9, {}, fpDefault},
      {"Courier New", -13, {fsBold, fsItalic}, fpFixed},
  };
  for (int round = 0; round < 3; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " " << c.height << " round " << round);
      TFont font;
      font.SetName(c.name);
      font.SetHeight(c.height);
      font.SetStyle(c.style);
      font.SetPitch(c.pitch);
      const QFont f = ToQFont(font);
      EXPECT_EQ(f.family(), QString::fromLatin1(c.name));
      EXPECT_EQ(f.pixelSize(), std::abs(c.height));
      EXPECT_EQ(f.bold(), c.style.Contains(fsBold));
      EXPECT_EQ(f.italic(), c.style.Contains(fsItalic));
      EXPECT_EQ(f.underline(), c.style.Contains(fsUnderline));
      EXPECT_EQ(f.strikeOut(), c.style.Contains(fsStrikeOut));
      EXPECT_EQ(f.fixedPitch(), c.pitch == fpFixed);
    }
}

// A font's name is read in the process code page of the moment: a kept
// font made under another code page is not handed out.
TEST(QtFont, AKeptFontFollowsTheProcessCodePage) {
  EnsureApplication();
  const UINT before = GetACP();
  TFont font;
  font.SetName("宋体");  // GB bytes
  font.SetHeight(-12);
  ASSERT_NE(ToQString(font.Name(), 936), ToQString(font.Name(), 950));
  for (UINT codePage : {936u, 950u, 936u}) {
    SetACP(codePage);
    EXPECT_EQ(ToQFont(font).family(), ToQString(font.Name(), codePage)) << codePage;
  }
  SetACP(before);
}

// Texts converted for Qt: what the code page's conversion to UTF-16 gives,
// for plain, double-byte, unmappable and cut-off texts in every supported
// code page; an unsupported one raises as the conversion does.
TEST(QtText, TextsAreWhatTheCodePageConversionGives) {
  const AnsiString texts[] = {"",
                              "P-1",
                              "1,234.50",
                              "\xB9\xA4\xB3\xCC\xB1\xE4\xB8\xFC",
                              "\xA4\x75\xB5\x7B mixed",
                              "\x80\xFF\x81",
                              "cut \xB9",
                              "\xE5\xB7\xA5\xE7\xA8\x8B \xF0\x9F\x98\x80 \xC3",
                              std::string("nul\0in", 6)};
  for (UINT codePage : {UINT(0), UINT(936), UINT(950), UINT(437), CP_UTF8})
    for (const AnsiString& text : texts) {
      const WideString wide = AnsiToWide(text, codePage);
      EXPECT_EQ(ToQString(text, codePage), QString::fromUtf16(wide.data(), qsizetype(wide.size())))
          << codePage << " '" << text << "'";
    }
  EXPECT_THROW(ToQString("abc", 12345), EConvertError);
  EXPECT_THROW(ToQString("", 12345), EConvertError);
}

}  // namespace
}  // namespace vcl::qt
