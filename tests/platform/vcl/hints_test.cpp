// Hint timing: the application's hint pause delays Qt's tool tips and its
// hint-hide pause is how long they stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/Peer.h"

namespace {

using namespace vcl;

TEST(Hints, PausesReachQtsToolTips) {
  const int pause = Application->HintPause, hide = Application->HintHidePause;
  Application->HintPause = 100;
  Application->HintHidePause = 500000;
  TForm* form = CreateForm<TForm>(nullptr);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetHint("hint");
  form->HandleNeeded();
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
  Application->HintPause = 250;
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 250);
  ASSERT_NE(button->Peer(), nullptr);
  EXPECT_EQ(button->Peer()->Widget()->toolTipDuration(), 500000);
  form->Free();
  Application->HintPause = pause;
  Application->HintHidePause = hide;
}

}  // namespace
