// The host's lookup windows speak the interface's language: English texts
// for code page 437, the built-in Chinese otherwise.
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "standins/razorodesk/LookupForms.h"

namespace razorodesk {
namespace {

using namespace vcl;

TEST(LookupTexts, TheWindowsTextsFollowTheLanguageSet) {
  const struct {
    const char *text, *english;
  } cases[] = {{"确定", "OK"},
               {"取消", "Cancel"},
               {"查找:", "Search:"},
               {"星期三", "Wednesday"},
               {"PU-3001", "PU-3001"}};
  for (bool english : {false, true}) {
    SetHostWindowsEnglish(english);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(HostWindowText(c.text), english ? c.english : c.text);
    }
  }
  // A window made while English is set shows English.
  TScriptedModalDriver driver;
  AnsiString caption, ok;
  driver.Answer([&](TCustomForm& form) {
    caption = form.Caption();
    ok = static_cast<TButton*>(form.FindComponent("btnOK"))->Caption();
    form.SetModalResult(mrCancel);
  });
  EXPECT_TRUE(ChooseLookupRows(HostWindowText("开窗查询"), {{"EC01", "一般变更单"}}, false, "").empty());
  EXPECT_EQ(caption, "Lookup");
  EXPECT_EQ(ok, "OK");
  SetHostWindowsEnglish(false);
}

}  // namespace
}  // namespace razorodesk
