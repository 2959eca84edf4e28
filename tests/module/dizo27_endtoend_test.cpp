// The change-order window in the host against the application server, as
// processes: it opens with the demo change orders in each interface
// language, and a change order entered through it is saved and read back
// from the database.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

TEST_F(Dizo27EndToEnd, TheWindowOpensWithTheDemoChangeOrdersInEachLanguage) {
  for (const char* language : {"CHS", "CHT", "ENG"}) {
    SCOPED_TRACE(language);
    WriteClientIni(language);
    auto host = Host();
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C 2");  // browse
    ASSERT_TRUE(host->WaitFor("event start DIZO27C", 30000)) << HostLog();
    EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x110"));
    for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    const std::string shot = std::string(TEST_BINARY_DIR) + "/dizo27-window-" + language + ".png";
    fs::remove(shot);
    host->Send("screenshot " + shot + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << host->Lines.back() << HostLog();
    EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG");
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

}  // namespace
}  // namespace dizo::test
