// Edition 5.0's sign-off end to end: razorodesk with the 5.0 plug-in and
// appserver as processes on loopback, the workflow switched on (SYS060) and
// its address and site set in the test's database copy. A change order is
// sent for sign-off from the window (the confirm date and the send dialog
// accepted, the transaction manager checking it): the job is queued
// without picture and the document is marked "S" at once; the passes the
// workflow records show in the sign-off information dialog also while it
// is marked "S".
#include <filesystem>

#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

// The demo change orders of type EC03: an unconfirmed one and one the
// workflow has taken up, with its passes.
constexpr const char* kOpenOrder = "20240100005";
constexpr const char* kSignedOrder = "20240100020";

class SignOff50EndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    // The transaction manager's client object, which the sending checks
    // the document with, and the language-conversion object of a Big5
    // interface.
    StartWorkplace("signoff50-e2e",
                   std::string("\r\n[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n\"InprocServer32\"=\"") +
                       QUORVANE_CLIENT_LIBRARY +
                       "\"\r\n\r\n[HKEY_CLASSES_ROOT\\Pemrot.Class1]\r\n\"InprocServer32\"=\"" +
                       PEMROT_LIBRARY + "\"\r\n");
    LinkClientFiles();
    // The workflow on, with its address and site for the program.
    ExecSql(
        "UPDATE ADMSP SET SP003='Y' WHERE SP001='SYS060'; "
        "UPDATE ADMMB SET MB007='QuendaDemo', MB008='127.0.0.1' WHERE MB001='DIZO27'; "
        "UPDATE BOMTA SET TA011='0' WHERE TA001='EC03' AND TA002='" +
        std::string(kOpenOrder) + "'");
  }
  std::string Status(const char* Number, const char* Field = "TA011") const {
    return QueryLine(std::string("SELECT ") + Field + " FROM BOMTA WHERE TA001='EC03' AND TA002='" + Number +
                     "'");
  }
  std::unique_ptr<e2e::Child> Open(const char* Number) {
    // A workstation's screen of 1600 by 900 pixels, on which the status
    // window widens to all its columns.
    std::ofstream(dir_ / "screen.json") << "{\"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": "
                                           "1600, \"height\": 900, \"logicalDpi\": 96}]}";
    auto host = Host("5.0", {"QT_QPA_PLATFORM=offscreen:configfile=" + (dir_ / "screen.json").string()});
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send(std::string("open DIZO27C 2 TA001='EC03' AND TA002='") + Number + "'");
    EXPECT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
    return host;
  }
  // The next modal window pictured into TEST_BINARY_DIR/name.png and, with
  // Accept, accepted.
  std::string ShotNext(e2e::Child& host, const std::string& name, bool Accept,
                       const std::string& clicks = "") {
    const std::string shot = std::string(TEST_BINARY_DIR) + "/" + name + ".png";
    std::filesystem::remove(shot);
    host.Send("modal-shot " + shot + (Accept ? " ok" : "") + (clicks.empty() ? "" : " " + clicks));
    return shot;
  }
  // Whether a message of that text was answered.
  static bool Shown(const e2e::Child& host, const std::string& text) {
    for (const std::string& line : host.Lines)
      if (line.rfind("dialog ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SignOff50EndToEnd, AChangeOrderIsSentMarkedAndItsSignOffInformationShown) {
  WriteClientIni("CHS");
  const std::string keys = std::string("EC03||") + kOpenOrder;
  ASSERT_EQ(QueryLine("SELECT COUNT(*) FROM XQJOBQUE WHERE XQ003='" + keys + "'"), "0");
  auto host = Open(kOpenOrder);
  const std::string before = std::string(TEST_BINARY_DIR) + "/edition5-signoff-before-CHS.png";
  host->Send("screenshot " + before + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  // The confirm date, then the send dialog with its person; both accepted.
  const std::string date = ShotNext(*host, "edition5-signoff-date-CHS", true, "edDate01");
  const std::string send = ShotNext(*host, "edition5-signoff-send-CHS", true);
  host->Send("modal-set ed02 admin");
  host->Send("click DIZO27C miGoConfirm");
  ASSERT_TRUE(host->WaitFor("event modal-shot " + date, 30000))
      << ::testing::PrintToString(host->Lines) << HostLog();
  ASSERT_TRUE(host->WaitFor("event modal-shot " + send, 30000))
      << ::testing::PrintToString(host->Lines) << HostLog();
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miGoConfirm", 30000)) << HostLog();
  EXPECT_TRUE(Shown(*host, reinterpret_cast<const char*>(u8"处理成功!")))
      << ::testing::PrintToString(host->Lines);
  // Queued (the twelve values, no picture) and marked "S" in the database.
  EXPECT_EQ(
      QueryLine(
          "SELECT XQ002 || '|' || XQ004 || '|' || LENGTH(IFNULL(XQ007,'')) FROM XQJOBQUE WHERE XQ003='" +
          keys + "'"),
      "DIZO27|S|0");
  EXPECT_EQ(Status(kOpenOrder), "S") << HostLog();
  EXPECT_EQ(Status(kOpenOrder, "TA007"), "N") << "sent, not confirmed";
  const std::string sent = std::string(TEST_BINARY_DIR) + "/edition5-signoff-sent-CHS.png";
  host->Send("screenshot " + sent + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();

  // The workflow records its passes; the window asks for them although the
  // document is marked "S".
  ExecSql(
      "INSERT INTO XQAPPROVE (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG, XA001, "
      "XA002, "
      "XA003, XA004, XA005, XA006, XA007, XA008, XA009, XA010, XA011, XA012, XA013) SELECT COMPANY, CREATOR, "
      "USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG, XA001, '" +
      keys +
      "', XA003, XA004, XA005, XA006, XA007, XA008, XA009, XA010, XA011, XA012, XA013 FROM XQAPPROVE WHERE "
      "XA002='EC03||" +
      kSignedOrder + "'");
  ASSERT_NE(QueryLine("SELECT COUNT(*) FROM XQAPPROVE WHERE XA002='" + keys + "'"), "0");
  const std::string info = ShotNext(*host, "edition5-signoff-info-CHS", false);
  host->Send("click DIZO27C miViewQuenda");
  ASSERT_TRUE(host->WaitFor("event modal-shot " + info, 30000)) << HostLog();
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miViewQuenda")) << HostLog();
  EXPECT_EQ(e2e::ReadFile(info).substr(1, 3), "PNG");

  CloseAndQuit(*host);
}

// A new change order of a type whose settings send confirming for sign-off
// goes at once when it is saved: the confirm date asked, no send dialog.
TEST_F(SignOff50EndToEnd, ANewChangeOrderIsSentWhenItIsSavedInBothChineseInterfaces) {
  // The success message in each interface's own characters.
  const struct {
    const char *Language, *Success;
  } cases[] = {{"CHS", reinterpret_cast<const char*>(u8"处理成功!")},
               {"CHT", reinterpret_cast<const char*>(u8"處理成功!")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    WriteClientIni(c.Language);
    const std::string before = QueryLine("SELECT COUNT(*) FROM XQJOBQUE");
    auto host = Host("5.0");
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C 1");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
    const std::string language = c.Language;
    const std::string date = ShotNext(*host, "edition5-signoff-new-date-" + language, true, "edDate01");
    const std::string queued = ShotNext(*host, "edition5-signoff-new-queued-" + language, true);
    for (const auto& [command, answer] :
         std::vector<std::pair<std::string, std::string>>{{"focus DIZO27C edTA001", "event focus"},
                                                          {"type DIZO27C EC03", "event typed"},
                                                          {"key DIZO27C Tab", "event key"}}) {
      host->Send(command);
      ASSERT_TRUE(host->WaitFor(answer, 30000)) << command << "\n"
                                                << ::testing::PrintToString(host->Lines) << HostLog();
    }
    // Saved, then sent: the confirm date asked, the job queued.
    host->Send("key DIZO27C F12");
    ASSERT_TRUE(host->WaitFor("event modal-shot " + date, 30000))
        << ::testing::PrintToString(host->Lines) << HostLog();
    ASSERT_TRUE(host->WaitFor("event modal-shot " + queued, 30000)) << ::testing::PrintToString(host->Lines);
    ASSERT_TRUE(host->WaitFor("event key DIZO27C F12", 30000))
        << ::testing::PrintToString(host->Lines) << HostLog();
    const std::string number =
        QueryLine("SELECT TA002 FROM BOMTA WHERE TA001='EC03' ORDER BY CREATE_DATE DESC, TA002 DESC LIMIT 1");
    EXPECT_EQ(std::stoi(QueryLine("SELECT COUNT(*) FROM XQJOBQUE")), std::stoi(before) + 1);
    EXPECT_EQ(QueryLine("SELECT XQ004 FROM XQJOBQUE WHERE XQ003='EC03||" + number + "'"), "S");
    EXPECT_EQ(Status(number.c_str()), "S") << ::testing::PrintToString(host->Lines) << HostLog();
    EXPECT_TRUE(Shown(*host, c.Success)) << ::testing::PrintToString(host->Lines);
    const std::string sent = std::string(TEST_BINARY_DIR) + "/edition5-signoff-new-sent-" + language + ".png";
    host->Send("screenshot " + sent + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
    CloseAndQuit(*host);
  }
}

// The information of a document the workflow has taken up, in the Big5
// interface as well.
TEST_F(SignOff50EndToEnd, TheSignOffInformationOfATakenUpChangeOrderInBothChineseInterfaces) {
  for (const char* language : {"CHS", "CHT"}) {
    SCOPED_TRACE(language);
    WriteClientIni(language);
    auto host = Open(kSignedOrder);
    host->Send("rows DIZO27C cdsMain");
    ASSERT_TRUE(host->WaitFor("event rows cdsMain 1")) << HostLog();
    const std::string info = ShotNext(*host, std::string("edition5-signoff-taken-") + language, false);
    host->Send("click DIZO27C miViewQuenda");
    ASSERT_TRUE(host->WaitFor("event modal-shot " + info, 30000)) << HostLog();
    ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miViewQuenda")) << HostLog();
    EXPECT_EQ(e2e::ReadFile(info).substr(1, 3), "PNG");
    CloseAndQuit(*host);
  }
}

}  // namespace
}  // namespace dizo::test
