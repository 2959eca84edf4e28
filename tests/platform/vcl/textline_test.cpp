// One line of text drawn from its kept layout: pixel for pixel what Qt's
// own single-line drawing draws, for texts, fonts, alignments and cells of
// every kind a grid draws, and the same rectangle reported; what it does
// not draw plainly is left to Qt.
#include "platform/vcl/qt/TextLine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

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
              for (const QRect& cell : cells) {
                const int flags = h | v | Qt::TextSingleLine;
                QRect qtUsed, keptUsed;
                bool kept = false;
                const QImage want = Drawn(font, cell, flags, text, false, &qtUsed);
                const QImage got = Drawn(font, cell, flags, text, true, &keptUsed, &kept);
                ASSERT_TRUE(kept) << text.toStdString();
                ASSERT_EQ(got, want) << face << " " << pixels << " bold " << bold << " '" << text.toStdString()
                                     << "' align " << flags << " in " << cell.width() << "x" << cell.height();
                ASSERT_EQ(keptUsed, qtUsed) << text.toStdString() << " align " << flags;
              }
      }
    }
}

// Drawn twice, from the kept layout the second time: the same again.
TEST(TextLine, ASecondDrawingFromTheKeptLayoutIsTheSame) {
  EnsureApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  const QRect cell(4, 4, 100, 20);
  QRect used;
  const QImage first = Drawn(font, cell, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("42.00"), true, &used);
  const QImage second = Drawn(font, cell, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("42.00"), true, &used);
  EXPECT_EQ(first, second);
  // Another font, another layout.
  font.setPixelSize(16);
  EXPECT_NE(Drawn(font, cell, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("42.00"), true, &used), first);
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
