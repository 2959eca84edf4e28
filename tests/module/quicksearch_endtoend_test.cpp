// The quick search end to end: in the host against the application server,
// as processes, Ctrl+F on the change-order window's browse grid opens the
// search window "快速定位" over that grid.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

TEST_F(Dizo27EndToEnd, CtrlFOnTheBrowseGridOpensTheQuickSearch) {
  WriteClientIni("CHS");
  auto host = Host();
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 2");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  host->Send("key DIZO27C Ctrl+PgDn");
  ASSERT_TRUE(host->WaitFor("event key DIZO27C")) << host->Lines.back();
  host->Send("focus DIZO27C gdHead");
  ASSERT_TRUE(host->WaitFor("event focus")) << host->Lines.back();

  const std::string shot = std::string(TEST_BINARY_DIR) + "/quicksearch-CHS.png";
  host->Send("modal-shot " + shot);
  host->Send("key DIZO27C Ctrl+F");
  ASSERT_TRUE(host->WaitFor("event modal-shot " + shot)) << HostLog();
  EXPECT_TRUE(host->WaitFor(reinterpret_cast<const char*>(u8"dialog 快速定位: "))) << HostLog();
  EXPECT_TRUE(fs::exists(shot));

  // Off the grid the command does nothing: no second window comes up.
  host->Send("key DIZO27C Ctrl+PgUp");
  host->Send("focus DIZO27C edTA002");
  ASSERT_TRUE(host->WaitFor("event focus DIZO27C edTA002")) << host->Lines.back();
  host->Send("key DIZO27C Ctrl+F");
  host->Send("programs");
  ASSERT_TRUE(host->WaitFor("event program DIZO27C open")) << HostLog();
  int windows = 0;
  for (const auto& line : host->Lines)
    if (line.rfind("dialog ", 0) == 0) ++windows;
  EXPECT_EQ(windows, 1) << HostLog();

  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}

}  // namespace
}  // namespace dizo::test
