// Colour management end to end: in the host against the application server,
// as processes, a user turns colour management on in the options dialog of
// the change-order window; opened again, the window shows the colour
// button, its rows in their conditions' colours and the colour menu, and a
// colour condition filters the browse list.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

// The record count the host tells for the window's head dataset.
int HeadRows(e2e::Child& host) {
  host.Send("rows DIZO27C cdsMain");
  if (!host.WaitFor("event rows cdsMain")) return -2;
  for (auto it = host.Lines.rbegin(); it != host.Lines.rend(); ++it)
    if (it->rfind("event rows cdsMain ", 0) == 0) return std::stoi(it->substr(19));
  return -2;
}

TEST_F(Dizo27EndToEnd, ColourManagementTurnedOnInTheOptionsColoursAndFiltersTheWindow) {
  WriteClientIni("CHS");
  auto host = Host();
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 2");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  // Without colour management there is no colour menu.
  host->Send("menu " + std::string(TEST_BINARY_DIR) + "/colours-none.png DIZO27C pmColorCondition");
  ASSERT_TRUE(host->WaitFor("event error no menu")) << host->Lines.back();
  // The options dialog: colour management checked, OK.
  const std::string options = std::string(TEST_BINARY_DIR) + "/colours-options-CHS.png";
  host->Send("modal-shot " + options + " ok chkColorManage");
  host->Send("click DIZO27C miOptions");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miOptions")) << HostLog();
  EXPECT_TRUE(host->Saw("event modal-shot " + options)) << HostLog();
  EXPECT_EQ(Query("SELECT UD002, UD004 FROM ADMUD WHERE UD001='admin' AND "
                  "UD003='InputSettings003/IsColorManage'"),
            "DIZO27|True\n");
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();

  // Opened again: coloured, with the colour button and its menu.
  host->Send("open DIZO27C 2");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  const int all = HeadRows(*host);
  ASSERT_GT(all, 0) << HostLog();
  // The browse page: every row in its condition's colours.
  host->Send("key DIZO27C Ctrl+PgDn");
  ASSERT_TRUE(host->WaitFor("event key DIZO27C")) << host->Lines.back();
  const std::string window = std::string(TEST_BINARY_DIR) + "/colours-window-CHS.png";
  host->Send("screenshot " + window + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  const std::string menu = std::string(TEST_BINARY_DIR) + "/colours-menu-CHS.png";
  host->Send("menu " + menu + " DIZO27C pmColorCondition");
  ASSERT_TRUE(host->WaitFor("event menu " + menu)) << host->Lines.back() << HostLog();
  // The colour dialog, cancelled: the list stays.
  const std::string dialog = std::string(TEST_BINARY_DIR) + "/colours-dialog-CHS.png";
  host->Send("modal-shot " + dialog);
  host->Send("click DIZO27C ColorButton");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C ColorButton")) << HostLog();
  EXPECT_TRUE(host->Saw("event modal-shot " + dialog)) << HostLog();
  EXPECT_EQ(HeadRows(*host), all);
  // The first condition: the unconfirmed change orders.
  host->Send("click DIZO27C mnuColor0");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C mnuColor0")) << host->Lines.back() << HostLog();
  const std::string unconfirmed = Query("SELECT COUNT(*) FROM BOMTA WHERE COMPANY='01' AND TA007='N'");
  EXPECT_EQ(std::to_string(HeadRows(*host)) + "\n", unconfirmed);
  EXPECT_LT(HeadRows(*host), all);
  const std::string filtered = std::string(TEST_BINARY_DIR) + "/colours-filtered-CHS.png";
  host->Send("screenshot " + filtered + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  // No message came up (only the options and colour dialogs were shown).
  for (const auto& line : host->Lines)
    if (line.rfind("dialog ", 0) == 0) {
      EXPECT_TRUE(line == reinterpret_cast<const char*>(u8"dialog 选项: ") ||
                  line == reinterpret_cast<const char*>(u8"dialog 颜色筛选: "))
          << line;
    }
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}

}  // namespace
}  // namespace dizo::test
