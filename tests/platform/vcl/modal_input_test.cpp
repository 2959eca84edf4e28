// A person's mouse click on a window after a message box has closed, under
// Xvfb without a window manager: the click comes from the X server (an X
// client of its own sends it to the form's window), so whatever the modal
// loop leaves behind (a window still counted as modal, a disabled window, a
// grab) would swallow it as it swallows a real click.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/XClient.h"
#include "tests/platform/vcl/XvfbChild.h"

namespace vcl {
namespace {

using xtest::XClient;

// <chrono> does not compile with the program's execution character set.
long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Runs the loop until done() or the time is up.
bool LoopUntil(const std::function<bool()>& done, int timeoutMs) {
  for (long long end = NowMs() + timeoutMs; NowMs() < end;) {
    Application->ProcessMessages();
    if (done()) return true;
    usleep(10 * 1000);
  }
  return done();
}

// Clicks the OK button of the message box that is up, from inside its loop.
class TCloserForm : public TForm {
  VCL_CLASS(TCloserForm, TForm)
  explicit TCloserForm(TComponent* owner) : TForm(owner) {}

 protected:
  VCL_MESSAGE(TCloserForm, WM_USER + 1, WMCloseMessageBox)
};
VCL_IMPLEMENT_CLASS(TCloserForm)
void TCloserForm::WMCloseMessageBox(TMessage&) {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* m = As<TMessageForm>(Screen->Forms(i)); m != nullptr && m->Visible())
      if (auto* ok = As<TButton>(m->FindComponent("OK"))) {
        PostMessage(ok->Handle(), WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
        PostMessage(ok->Handle(), WM_LBUTTONUP, 0, MakeLParam(5, 5));
      }
}

TEST(ModalInput, ChildClicksTheListOfAWindowUnderXvfb) {
  const char* mode = std::getenv("ZARADA_MODAL_INPUT_CHILD");
  if (mode == nullptr) GTEST_SKIP() << "run under Xvfb by ClickAfterAMessageBoxReachesTheList";
  XClient x;
  ASSERT_TRUE(x.Connected());
  auto* f = CreateForm<TForm>(nullptr);
  f->SetCaption(std::string("ClickTarget-") + mode);
  f->SetBounds(0, 0, 320, 240);
  auto* list = new TListBox(f);
  list->SetParent(f);
  list->SetBounds(0, 0, 320, 240);
  for (const char* item : {"first", "second", "third", "fourth"}) list->Items()->Add(item);
  f->Show();
  xcb_window_t window = 0;
  ASSERT_TRUE(LoopUntil([&] { return (window = x.FindWindow(f->Caption())) != 0; }, 5000));
  LoopUntil([] { return false; }, 300);  // the window is mapped and painted

  if (std::string(mode) == "after-message") {
    // The message box of the real loop, closed from inside the loop by a
    // click on its OK button, as a person would close it.
    auto* closer = CreateForm<TCloserForm>(nullptr);
    PostMessage(closer->Handle(), WM_USER + 1, 0, 0);
    EXPECT_EQ(MessageDlg("The server cannot be reached", mtError, {mbOK}, 0), mrOk);
    closer->Free();
  }
  ASSERT_EQ(list->ItemIndex(), -1);
  const int row = list->ItemRect(2).Top + 3;
  x.Click(window, 20, row);
  EXPECT_TRUE(LoopUntil([&] { return list->ItemIndex() == 2; }, 3000)) << "the click did not reach the list";
  f->Free();
}

TEST(ModalInput, ClickAfterAMessageBoxReachesTheList) {
  if (std::getenv("ZARADA_MODAL_INPUT_CHILD") != nullptr) GTEST_SKIP() << "already the child";
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // Without a message box first, the click shows that the X side works.
  for (const char* mode : {"plain", "after-message"}) {
    SCOPED_TRACE(mode);
    xtest::RunThisTestUnderXvfb(std::string("ZARADA_MODAL_INPUT_CHILD=") + mode,
                                "ModalInput.ChildClicksTheListOfAWindowUnderXvfb");
  }
}

}  // namespace
}  // namespace vcl
