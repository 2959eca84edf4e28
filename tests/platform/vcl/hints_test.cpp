// Hint timing: the application's hint pause delays Qt's tool tips and its
// hint-hide pause is how long they stay.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/Peer.h"
#include "platform/vcl/qt/QtText.h"

namespace {

using namespace vcl;

// The two pauses arrive by different routes: HintPause is read back from the application style as
// the wake-up delay, HintHidePause from the button's own widget as its tip duration.
TEST(Hints, PausesReachQtsToolTips) {
  // Application is shared by every test in the process, so the old pauses are kept here and put
  // back at the end.
  const int pause = Application->HintPause, hide = Application->HintHidePause;
  Application->HintPause = 100;
  Application->HintHidePause = 500000;
  TForm* form = CreateForm<TForm>(nullptr);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetHint("hint");
  form->HandleNeeded();
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
  // Set once the widgets already exist: the style has to answer with the new pause without the
  // form being touched again.
  Application->HintPause = 250;
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 250);
  ASSERT_NE(button->Peer(), nullptr);
  EXPECT_EQ(button->Peer()->Widget()->toolTipDuration(), 500000);
  form->Free();
  Application->HintPause = pause;
  Application->HintHidePause = hide;
}

// A control's tip and cursor follow its hint, its ShowHint and its cursor
// through every change, synced again or not.
TEST(Hints, TipAndCursorFollowTheControl) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* button = new TButton(form);
  button->SetParent(form);
  form->HandleNeeded();
  ASSERT_NE(button->Peer(), nullptr);
  // Taken once and used through all the steps, so it holds only as long as no step makes the
  // button a new peer.
  QWidget* widget = button->Peer()->Widget();
  // One change to the button and what its widget must show afterwards. The steps build on each
  // other: "a hand" still expects the tip set by "another hint".
  struct Step {
    const char* what;
    std::function<void()> apply;
    const char* tip;
    Qt::CursorShape cursor;
  };
  // The part of a hint before the bar is the tip, so "first|long" shows "first". Turning hints off
  // empties the tip but keeps the text, which "hints on" brings back.
  const Step steps[] = {
      {"created", [] {}, "", Qt::ArrowCursor},
      {"a hint", [&] { button->SetHint("first|long"); }, "first", Qt::ArrowCursor},
      {"moved", [&] { button->SetLeft(button->Left() + 5); }, "first", Qt::ArrowCursor},
      {"another hint", [&] { button->SetHint("second"); }, "second", Qt::ArrowCursor},
      {"hints off",
       [&] {
         // ParentShowHint goes first, so that the button's own ShowHint is what decides.
         button->SetParentShowHint(false);
         button->SetShowHint(false);
       },
       "", Qt::ArrowCursor},
      {"hints on", [&] { button->SetShowHint(true); }, "second", Qt::ArrowCursor},
      {"a hand", [&] { button->SetCursor(crHandPoint); }, "second", Qt::PointingHandCursor},
      {"moved again", [&] { button->SetTop(button->Top() + 5); }, "second", Qt::PointingHandCursor},
      {"an I-beam", [&] { button->SetCursor(crIBeam); }, "second", Qt::IBeamCursor},
      {"the arrow", [&] { button->SetCursor(crDefault); }, "second", Qt::ArrowCursor},
      {"no hint", [&] { button->SetHint(""); }, "", Qt::ArrowCursor},
      {"hints off for the application",
       [&] {
         // The button again takes ShowHint from above, where the application now says no.
         // Application->ShowHint is a plain assignment on another object, so the button is moved
         // by a pixel before its tip is read.
         button->SetHint("third");
         button->SetShowHint(false);
         button->SetParentShowHint(true);
         Application->ShowHint = false;
         button->SetLeft(button->Left() + 1);
       },
       "", Qt::ArrowCursor},
      {"and on again",
       [&] {
         // This also leaves the shared Application as later tests expect it.
         Application->ShowHint = true;
         button->SetLeft(button->Left() + 1);
       },
       "third", Qt::ArrowCursor},
      {"a wait", [&] { button->SetCursor(crHourGlass); }, "third", Qt::WaitCursor},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.apply();
    EXPECT_EQ(widget->toolTip().toStdString(), s.tip);
    // Set even for the plain arrow: without this attribute Qt would show the cursor of the parent
    // widget.
    EXPECT_TRUE(widget->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(widget->cursor().shape(), s.cursor);
  }
  // The same hint bytes read in the code page of another font charset.
  const char gb[] = "\xD6\xD0\xCE\xC4";
  button->SetHint(gb);
  // GB2312 must read the bytes as code page 936, and Big5 below as 950. The hint itself is not set
  // again between the two.
  button->Font()->SetCharset(GB2312_CHARSET);
  button->SetLeft(button->Left() + 1);
  EXPECT_EQ(widget->toolTip(), qt::ToQString(gb, 936));
  button->Font()->SetCharset(CHINESEBIG5_CHARSET);
  button->SetLeft(button->Left() + 1);
  EXPECT_EQ(widget->toolTip(), qt::ToQString(gb, 950));
  // Guards the two checks above: if both code pages gave the same text, they could not tell the
  // charsets apart.
  EXPECT_NE(qt::ToQString(gb, 936), qt::ToQString(gb, 950));
  form->Free();
}

}  // namespace
