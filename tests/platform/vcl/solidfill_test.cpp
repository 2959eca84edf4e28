// Fills of one opaque colour written to the pixels directly: pixel for
// pixel what Qt's own fill draws, on images of every format, through
// translations, clips and the region a widget paints; what cannot be
// written directly is left to Qt.
#include "platform/vcl/qt/SolidFill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <random>
#include <vector>

#include "platform/vcl/qt/FocusDots.h"
#include "platform/vcl/qt/QtText.h"

namespace vcl::qt {
namespace {

struct TFill {
  QRect rect;
  QColor color;
};

const std::vector<TFill>& Fills() {
  static const std::vector<TFill> fills = {
      {QRect(0, 0, 60, 40), QColor(212, 208, 200)},   // the whole image
      {QRect(3, 4, 20, 10), QColor(255, 0, 0)},       // inside
      {QRect(50, 30, 30, 30), QColor(0, 0, 128)},     // over the far corner
      {QRect(-5, -6, 12, 9), QColor(0, 128, 0)},      // over the near corner
      {QRect(10, 2, 1, 35), QColor(192, 192, 192)},   // a column
      {QRect(1, 20, 58, 1), QColor(0, 0, 0)},         // a row
      {QRect(12, 12, 0, 5), QColor(255, 255, 0)},     // empty
      {QRect(30, 15, -6, -4), QColor(255, 0, 255)},   // reversed
      {QRect(70, 50, 5, 5), QColor(0, 255, 255)},     // outside
      {QRect(20, 5, 15, 25), QColor(10, 36, 106, 128)},  // translucent
  };
  return fills;
}

using Prepare = std::function<void(QPainter&)>;

QImage Filled(QImage::Format format, bool direct, const Prepare& prepare, const QRegion& system, long* written) {
  QImage image(60, 40, format);
  image.fill(QColor(255, 255, 255));
  image.paintEngine()->setSystemClip(system);
  QPainter p(&image);
  prepare(p);
  EnableDirectFills(direct);
  const long before = DirectFills();
  for (const TFill& f : Fills()) FillSolid(p, f.rect, f.color);
  if (written != nullptr) *written = DirectFills() - before;
  EnableDirectFills(true);
  p.end();
  image.paintEngine()->setSystemClip(QRegion());
  return image;
}

TEST(SolidFill, FillsWhatQtFillsPixelForPixel) {
  EnsureApplication();
  struct Setup {
    const char* what;
    Prepare prepare;
    QRegion system;
    bool direct;  // written directly at all
  };
  QRegion twoParts = QRegion(QRect(0, 0, 60, 40)) - QRegion(QRect(15, 10, 20, 12));
  const Setup setups[] = {
      {"plain", [](QPainter&) {}, QRegion(), true},
      {"translated", [](QPainter& p) { p.translate(7, -3); }, QRegion(), true},
      {"system clip of one rectangle", [](QPainter&) {}, QRegion(QRect(5, 6, 40, 20)), true},
      {"system clip with a child cut out", [](QPainter& p) { p.translate(2, 3); }, twoParts, true},
      {"painter clip", [](QPainter& p) { p.setClipRect(QRect(4, 4, 30, 20)); }, QRegion(), false},
      {"scaled", [](QPainter& p) { p.scale(2, 2); }, QRegion(), false},
      {"half-pixel translation", [](QPainter& p) { p.translate(0.5, 0); }, QRegion(), false},
      {"xor", [](QPainter& p) { p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }, QRegion(),
       false},
      {"half opacity", [](QPainter& p) { p.setOpacity(0.5); }, QRegion(), false},
  };
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                QImage::Format_ARGB32, QImage::Format_RGB888})
    for (const Setup& s : setups) {
      SCOPED_TRACE(std::string(s.what) + ", format " + std::to_string(int(format)));
      long written = 0;
      const QImage want = Filled(format, false, s.prepare, s.system, nullptr);
      const QImage got = Filled(format, true, s.prepare, s.system, &written);
      EXPECT_EQ(got, want);
      const bool direct = s.direct && format != QImage::Format_RGB888;
      if (direct) {
        EXPECT_GT(written, 0);
      } else {
        EXPECT_EQ(written, 0);
      }
    }
}

// Rows of every width from one pixel to past the widest store, at every
// offset within a store, each written as Qt writes it and nothing beside.
TEST(SolidFill, FillsRowsOfEveryWidthAsQtDoes) {
  EnsureApplication();
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    auto draw = [&](bool direct) {
      QImage image(200, 150, format);
      image.fill(QColor(255, 255, 255));
      QPainter p(&image);
      EnableDirectFills(direct);
      for (int width = 1; width <= 70; ++width)
        FillSolid(p, QRect(1 + width % 9, 2 * width, width, 1 + width % 3),
                  QColor(width * 3, 255 - width * 2, width % 2 == 0 ? 0 : 200));
      FillSolid(p, QRect(-3, 145, 300, 9), QColor(10, 36, 106));  // past both sides
      EnableDirectFills(true);
      return image;
    };
    const long before = DirectFills();
    const QImage want = draw(false);
    const QImage got = draw(true);
    EXPECT_EQ(DirectFills() - before, 71);
    EXPECT_EQ(got, want) << "format " << int(format);
  }
}

// The whole table filled at once, over a translation and a system clip
// with a child cut out: as Qt fills the rectangles one by one, the
// translucent and empty ones among them.
TEST(SolidFill, FillsSeveralAtOnceAsQtFillsThemInTurn) {
  EnsureApplication();
  const QRegion system = QRegion(QRect(0, 0, 60, 40)) - QRegion(QRect(15, 10, 20, 12));
  for (bool direct : {false, true}) {
    auto draw = [&](bool together) {
      QImage image(60, 40, QImage::Format_RGB32);
      image.fill(QColor(255, 255, 255));
      image.paintEngine()->setSystemClip(system);
      QPainter p(&image);
      p.translate(2, 3);
      std::vector<TSolidRect> fills;
      for (const TFill& f : Fills()) fills.push_back({f.rect, f.color});
      EnableDirectFills(direct && together);
      if (together) {
        FillSolids(p, fills);
      } else {
        for (const TFill& f : Fills()) p.fillRect(f.rect, f.color);
      }
      EnableDirectFills(true);
      p.end();
      image.paintEngine()->setSystemClip(QRegion());
      return image;
    };
    const long before = DirectFills();
    EXPECT_EQ(draw(true), draw(false)) << "direct " << direct;
    EXPECT_EQ(DirectFills() - before, direct ? 7 : 0);
  }
}

class TFilledWidget : public QWidget {
 public:
  using QWidget::QWidget;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (const TFill& f : Fills()) FillSolid(p, f.rect, f.color);
  }
};

// A child widget's paint (through the window's painter, offset to the
// child's place, an opaque grandchild left out) fills as exactly.
TEST(SolidFill, FillsAChildWidgetsPaintAsQtDoes) {
  EnsureApplication();
  QWidget window;
  window.resize(90, 70);
  auto* child = new TFilledWidget(&window);
  child->setGeometry(11, 9, 60, 40);
  child->setAttribute(Qt::WA_OpaquePaintEvent);
  auto* cover = new QWidget(child);
  cover->setGeometry(20, 8, 25, 14);
  cover->setAttribute(Qt::WA_OpaquePaintEvent);
  cover->setAutoFillBackground(true);
  for (bool covered : {true, false}) {
    cover->setVisible(covered);
    auto render = [&](bool direct) {
      EnableDirectFills(direct);
      QImage image(90, 70, QImage::Format_RGB32);
      image.fill(Qt::white);
      window.render(&image);
      EnableDirectFills(true);
      return image;
    };
    const long before = DirectFills();
    const QImage want = render(false);
    EXPECT_EQ(DirectFills(), before);
    const QImage got = render(true);
    EXPECT_GT(DirectFills(), before);
    EXPECT_EQ(got, want) << (covered ? "covered" : "uncovered");
  }
}

// The focus rectangle's dots inverted directly: what Qt's dotted outline in
// xor draws, for rectangles of every size up to a grid cell's, at places in
// the image, through a translation and within the region a widget paints,
// over pixels of every colour; one across the image's or the region's
// bounds, a clip of the painter's own or translucent pixels left to Qt.
TEST(FocusDots, InvertWhatQtsDottedOutlineInverts) {
  EnsureApplication();
  std::mt19937 random(7);
  const QRegion regions[] = {QRegion(), QRegion(QRect(0, 0, 30, 40)) + QRegion(QRect(40, 10, 20, 20))};
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (const QRegion& system : regions)
      for (int w = 1; w <= 70; w += 3)
        for (int h = 1; h <= 24; h += 2)
          for (QPoint at : {QPoint(0, 0), QPoint(5, 3), QPoint(-3, -2), QPoint(50, 30)}) {
            QImage ground(60, 40, format);
            for (int y = 0; y < 40; ++y)
              for (int x = 0; x < 60; ++x) ground.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
            auto drawn = [&](bool direct) {
              QImage image = ground.copy();
              image.paintEngine()->setSystemClip(system);
              QPainter p(&image);
              p.translate(2, 1);
              const QRect r(at, QSize(w, h));
              if (!direct || !InvertFocusDots(p, r)) {
                // Left to Qt only where it reaches out of the image or the region.
                const QRect placed = r.translated(2, 1);
                EXPECT_TRUE(!direct || !image.rect().contains(placed) ||
                            (!system.isEmpty() && !system.boundingRect().contains(placed)));
                DrawFocusOutline(p, r);
              }
              p.end();
              image.paintEngine()->setSystemClip(QRegion());
              return image;
            };
            ASSERT_EQ(drawn(true), drawn(false))
                << "format " << format << " region " << system.rectCount() << " " << w << "x" << h << " at "
                << at.x() << "," << at.y();
          }
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setClipRect(QRect(0, 0, 10, 10));
  EXPECT_FALSE(InvertFocusDots(p, QRect(1, 1, 8, 8))) << "a clip of its own";
  p.setClipping(false);
  EXPECT_FALSE(InvertFocusDots(p, QRect(1, 1, 0, 8))) << "no width";
  p.end();
  QImage translucent(20, 20, QImage::Format_ARGB32_Premultiplied);
  translucent.fill(QColor(0, 0, 0, 100));
  const QImage before = translucent.copy();
  QPainter q(&translucent);
  EXPECT_FALSE(InvertFocusDots(q, QRect(1, 1, 8, 8))) << "translucent pixels";
  q.end();
  EXPECT_EQ(translucent, before);
}

}  // namespace
}  // namespace vcl::qt
