// The message box's size: a short text on one line, a long one wrapped at
// half the screen's width, every line inside the box (message_wrapped.png).
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

TEST(MessageDlg, ALongTextWrapsAtHalfTheScreensWidth) {
  const AnsiString longText =
      "The application server at a-rather-long-host-name.example.internal:2211 cannot be reached: no answer "
      "within 10 s; check that the server runs and that ServerPort in ZaradaC.ini names its port";
  struct Case {
    AnsiString text;
    bool wraps;
  } cases[] = {{"Saved.", false},
               {"登录失败: 用户名或密码错误", false},
               {longText, true},
               {longText + " " + longText, true}};
  // The dialog is built but never run, so its layout is measured without a modal loop or a click.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TMessageForm* f = CreateMessageDialog(c.text, mtError, {mbOK});
    auto* label = As<TLabel>(f->FindComponent("Message"));
    ASSERT_NE(label, nullptr);
    TCanvas canvas;
    canvas.Font()->Assign(label->Font());
    // One line's height in the label's own font is the yardstick: a wrapped text must be at least
    // two of these high, a text on one line less than two.
    const int lineHeight = canvas.TextHeight("Xg");
    EXPECT_LE(label->Left() + label->Width(), f->ClientWidth());
    auto* ok = As<TButton>(f->FindComponent("OK"));
    // Taking 1 off lets the button touch the text: with Top 10 and Height 20 it may start at 30
    // but not at 29.
    EXPECT_GT(ok->Top(), label->Top() + label->Height() - 1) << "the button stands below the text";
    if (c.wraps) {
      EXPECT_LE(label->Width(), Screen->Width() / 2);
      EXPECT_GE(label->Height(), 2 * lineHeight);
      // The form must hold the whole label, so its bound is looser: less than 120 pixels beyond
      // the half that limits the label.
      EXPECT_LT(f->Width(), Screen->Width() / 2 + 120);
      f->GetFormImage()->SaveToFile(std::string(TEST_BINARY_DIR) + "/message_wrapped.png");
    } else {
      EXPECT_LT(label->Height(), 2 * lineHeight);
    }
    f->Free();
  }
}

}  // namespace
}  // namespace vcl
