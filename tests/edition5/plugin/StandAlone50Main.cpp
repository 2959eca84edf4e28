// DIZO27C.exe of edition 5.0: the edition 5.0 test window as a program of
// its own (".exe": not inside the host; the digits: the program id). The
// window logs in through the host manager "RazoroDesk.Manager" and shows
// itself.
//
//   DIZO27C.exe [--screenshot FILE]
//
// With --screenshot the window's picture is written once it is shown and
// the program ends. Standard output says "opened CAPTION" (UTF-8) or
// "start failed"; the exit status is 0 when the window opened, 1 when not.
#include <QApplication>
#include <cstdio>
#include <string>

#include "dialogs/DialogRegistration.h"
#include "platform/rtl/CodePage.h"
#include "tests/edition5/plugin/frmSingle50Test.h"

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  new QApplication(argc, argv);  // lives for the process
  dizo::RegisterDocumentDialogs();
  dizo::test::TfrmSingle50Test* window = nullptr;
  vcl::Application->CreateForm(window);
  if (window->StartFailed) {
    std::printf("start failed\n");
    window->Free();
    return 1;
  }
  window->Show();
  std::printf("opened %s\n", vcl::AnsiToUtf8(window->Caption(), 936).c_str());
  std::fflush(stdout);
  if (!screenshot.empty()) {
    vcl::Application->ProcessMessages();
    window->GetFormImage()->SaveToFile(screenshot);
    window->Free();
    return 0;
  }
  vcl::Application->Run();
  return 0;
}
