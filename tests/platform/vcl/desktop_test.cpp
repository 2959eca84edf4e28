// The desktop window, bringing a form to the foreground, and the
// executable's name a test sets.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace {

using namespace vcl;

// Checks window calls and application state that exist once per process: the desktop's handle, the
// active form and the executable's name.
TEST(Desktop, TheDesktopWindowIsOneHandleOfNoControl) {
  const HWND desktop = GetDesktopWindow();
  EXPECT_NE(desktop, 0);
  EXPECT_EQ(GetDesktopWindow(), desktop);
  EXPECT_EQ(FindControl(desktop), nullptr);
  EXPECT_NE(Application->Handle(), desktop);
}

TEST(Desktop, SetForegroundWindowActivatesAShownForm) {
  TForm* first = CreateForm<TForm>(nullptr);
  TForm* second = CreateForm<TForm>(nullptr);
  first->Show();
  second->Show();
  // The form shown last is active, so activating first is a real change.
  ASSERT_EQ(Screen->ActiveForm(), second);
  EXPECT_TRUE(SetForegroundWindow(first->Handle()));
  EXPECT_EQ(Screen->ActiveForm(), first);
  EXPECT_FALSE(SetForegroundWindow(GetDesktopWindow()));
  EXPECT_FALSE(SetForegroundWindow(0));
  second->Free();
  first->Free();
}

TEST(Desktop, ATestMaySetTheExecutablesName) {
  const AnsiString real = Application->ExeName();
  EXPECT_FALSE(real.empty());
  Application->SetExeName("/opt/zarada/DIZO27C.exe");
  EXPECT_EQ(Application->ExeName(), "/opt/zarada/DIZO27C.exe");
  // An empty name brings the real one back, which also keeps the replacement from reaching later
  // tests, as Application is shared.
  Application->SetExeName("");
  EXPECT_EQ(Application->ExeName(), real);
}

}  // namespace
