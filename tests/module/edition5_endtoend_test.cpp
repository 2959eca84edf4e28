// Edition 5.0's change-order program end to end: the host opens the real
// 5.0 plug-in against the application server on the demo data, pictures
// its window and closes it.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

TEST_F(Dizo27EndToEnd, EditionFiveOpensTheChangeOrderWindowOnTheDemoData) {
  WriteClientIni("CHS");
  auto host = Host("5.0");
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  host->Send("rows DIZO27C cdsMain");
  ASSERT_TRUE(host->WaitFor("event rows cdsMain")) << HostLog();
  const std::string shot = std::string(TEST_BINARY_DIR) + "/edition5-window-CHS.png";
  host->Send("screenshot " + shot + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << "no message: " << line;
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}

}  // namespace
}  // namespace dizo::test
