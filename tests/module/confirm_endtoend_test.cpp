// Confirming change orders end to end: in the host against the application
// server, as processes, with the transaction manager's client registered as
// the workstation has it. A person confirms a change order with its date
// (the bill of materials changes), unconfirms it (the bill is as it was),
// invalidates it (which ends what can be done with it), and confirms three
// selected rows in a batch.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

constexpr const char* kDoc = "20240105001";  // EC01, unconfirmed

class ConfirmEndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    StartWorkplace("confirm-e2e",
                   std::string("\r\n[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n\"InprocServer32\"=\"") +
                       QUORVANE_CLIENT_LIBRARY + "\"\r\n");
    LinkClientFiles();
  }
  // The bill rows of the change order's parent items.
  std::string Bill(const std::string& number) const {
    const std::string items = "(SELECT TB004 FROM BOMTB WHERE TB002='" + number + "')";
    return Query("SELECT * FROM BOMMC WHERE MC001 IN " + items + " ORDER BY 1,2,3") +
           Query("SELECT * FROM BOMMD WHERE MD001 IN " + items + " ORDER BY 1,2,3") +
           Query("SELECT * FROM BOMMQ WHERE MQ001 IN " + items + " ORDER BY 1,2,3,4");
  }
  std::string State(const std::string& number) const {
    return Query(
        "SELECT TA007, TA010, TA003, (SELECT GROUP_CONCAT(TB012, ',') FROM BOMTB WHERE TB002=TA002) "
        "FROM BOMTA WHERE TA002='" +
        number + "'");
  }
  std::string Png(const std::string& name) const {
    return std::string(TEST_BINARY_DIR) + "/" + name + ".png";
  }
  std::unique_ptr<e2e::Child> OpenWindow(const std::string& condition) {
    auto host = Host();
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C 2 " + condition);
    EXPECT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
    return host;
  }
  void Click(e2e::Child& host, const std::string& name) {
    host.Send("click DIZO27C " + name);
    ASSERT_TRUE(host.WaitFor("event clicked DIZO27C " + name)) << host.Lines.back() << HostLog();
  }
  void Finish(e2e::Child& host) {
    host.Send("close DIZO27C");
    ASSERT_TRUE(host.WaitFor("event closed DIZO27C")) << HostLog();
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0) << HostLog();
  }
  // The messages the host answered, in order.
  static std::vector<std::string> Dialogs(const e2e::Child& host) {
    std::vector<std::string> out;
    for (const auto& line : host.Lines)
      if (line.rfind("dialog ", 0) == 0) out.push_back(line);
    return out;
  }
};

std::string Today() {
  char text[16];
  const time_t now = time(nullptr);
  strftime(text, sizeof text, "%Y%m%d", localtime(&now));
  return text;
}

TEST_F(ConfirmEndToEnd, ConfirmWithTheDateUnconfirmAndInvalidate) {
  WriteClientIni("CHS");
  const std::string before = Bill(kDoc);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(State(kDoc), "N||20240105|N\n");
  auto host = OpenWindow(std::string("TA002='") + kDoc + "'");

  // Confirm: the date dialog (today's date, as the system parameter says),
  // accepted.
  host->Send("modal-shot " + Png("confirm-date-CHS") + " ok edDate01");
  Click(*host, "btnConfirm");
  EXPECT_TRUE(host->Saw("event modal-shot " + Png("confirm-date-CHS"))) << HostLog();
  EXPECT_EQ(State(kDoc), "Y|admin|" + Today() + "|Y\n");
  const std::string confirmed = Bill(kDoc);
  EXPECT_NE(confirmed, before);
  // The bill's parent item now carries this change order's version and
  // names it as its last change.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM BOMMC JOIN BOMTB ON MC001=TB004 AND TB002='" + std::string(kDoc) +
                  "' WHERE CAST(MC008 AS INTEGER)=CAST(TB007 AS INTEGER)"),
            "1\n");
  Shot(*host, "confirm-confirmed-CHS");

  // Unconfirm: the bill as it was.
  Click(*host, "btnUnConfirm");
  EXPECT_EQ(State(kDoc), "N||" + Today() + "|N\n");
  EXPECT_EQ(Bill(kDoc), before);
  Shot(*host, "confirm-unconfirmed-CHS");

  // Invalidate after the question, agreed to; the invalid document offers
  // the command no more.
  host->Send("modal-shot " + Png("confirm-invalidate-question-CHS") + " ok");
  Click(*host, "btnInvalid");
  EXPECT_EQ(State(kDoc).substr(0, 2), "V|");
  EXPECT_EQ(State(kDoc).substr(State(kDoc).rfind('|')), "|V\n");
  Shot(*host, "confirm-invalid-CHS");
  host->Send("click DIZO27C miInvalid");
  EXPECT_TRUE(host->WaitFor("event error miInvalid is disabled")) << HostLog();
  EXPECT_EQ(State(kDoc).substr(0, 2), "V|");
  EXPECT_EQ(Bill(kDoc), before);
  // The date dialog (no message text) and the one question: no failure
  // came up.
  const std::vector<std::string> dialogs = Dialogs(*host);
  ASSERT_EQ(dialogs.size(), 2u) << ::testing::PrintToString(dialogs);
  EXPECT_EQ(dialogs[0], reinterpret_cast<const char*>(u8"dialog 工程变更单录入作业[示范]: "));
  for (size_t i = 1; i < dialogs.size(); ++i)
    EXPECT_NE(dialogs[i].find(reinterpret_cast<const char*>(u8"确定要作废(或取消作废)这张单据吗?")),
              std::string::npos)
        << dialogs[i];
  Finish(*host);
}

TEST_F(ConfirmEndToEnd, ABatchOfThreeSelectedRowsIsConfirmed) {
  WriteClientIni("CHS");
  const std::string condition = "TA001='EC01' AND TA007='N' AND TA011='N'";
  ASSERT_EQ(Query("SELECT COUNT(*) FROM BOMTA WHERE " + condition), "3\n");
  const std::string numbers = Query("SELECT TA002 FROM BOMTA WHERE " + condition + " ORDER BY TA002");
  auto host = OpenWindow(condition);
  Click(*host, "miBBSelectAll");
  host->Send("modal-shot " + Png("confirm-batch-summary-CHS"));
  Click(*host, "miBBConfirm");
  EXPECT_TRUE(host->Saw("event modal-shot " + Png("confirm-batch-summary-CHS"))) << HostLog();
  EXPECT_EQ(
      Query("SELECT TA002 FROM BOMTA WHERE TA001='EC01' AND TA007='Y' AND TA010='admin' AND TA002 IN (" +
            [&] {
              std::string list;
              for (size_t at = 0, nl; (nl = numbers.find('\n', at)) != std::string::npos; at = nl + 1)
                list += (list.empty() ? "'" : ",'") + numbers.substr(at, nl - at) + "'";
              return list;
            }() +
            ") ORDER BY TA002"),
      numbers);
  const std::vector<std::string> dialogs = Dialogs(*host);
  ASSERT_EQ(dialogs.size(), 1u) << ::testing::PrintToString(dialogs);
  EXPECT_NE(dialogs[0].find(reinterpret_cast<const char*>(u8"共有3笔资料,成功3笔.异常0笔.失败0笔.")),
            std::string::npos)
      << dialogs[0];
  Shot(*host, "confirm-batch-CHS");
  Finish(*host);
}

// The stamps in the English interface.
TEST_F(ConfirmEndToEnd, TheConfirmedStampInEnglish) {
  WriteClientIni("ENG");
  auto host = OpenWindow(std::string("TA002='") + kDoc + "'");
  host->Send("modal-shot " + Png("confirm-date-ENG") + " ok edDate01");
  Click(*host, "btnConfirm");
  EXPECT_EQ(State(kDoc), "Y|admin|" + Today() + "|Y\n");
  Shot(*host, "confirm-confirmed-ENG");
  Finish(*host);
}

}  // namespace
}  // namespace dizo::test
