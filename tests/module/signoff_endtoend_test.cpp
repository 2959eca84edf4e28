// Workflow sign-off end to end: razorodesk with the change-order program and
// appserver with its approval service (--workflow-port), as processes on
// loopback. The administrator sends a change order (confirm date and send
// dialog accepted): it is queued and marked, taken up, shows its first pass,
// is approved over HTTP and then confirmed from the window. A document the
// workflow has taken up shows its passes in the information dialog and is
// approved over HTTP; with the workflow tables
// (SYS174 "Y") the opinion page's address reaches the desktop's opener and
// serves the document's records, and a service address of another machine
// is refused.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "standins/appserver/Http.h"
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

// The demo change orders of type EC03: one the workflow has taken up, and
// an unconfirmed one.
constexpr const char* kSignedOrder = "20240100020";
constexpr const char* kOpenOrder = "20240100005";

class SignOffEndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    workflowPort_ = e2e::FreePort();
    // The transaction manager's client object, which the sending checks
    // the document with.
    const std::string registry =
        std::string("\r\n[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n\"InprocServer32\"=\"") +
        QUORVANE_CLIENT_LIBRARY + "\"\r\n";
    StartWorkplace("signoff-e2e", registry, {"--workflow-port", std::to_string(workflowPort_)});
    LinkClientFiles();
    for (int i = 0; i < 500 && !e2e::Listening(workflowPort_); ++i) usleep(20 * 1000);
    ASSERT_TRUE(e2e::Listening(workflowPort_)) << ServerLog();
    // The desktop's opener of the host: it notes what it was asked to open.
    fs::create_directories(dir_ / "bin");
    const fs::path opener = dir_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_ / "opened.txt").string()
                          << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
  }
  std::unique_ptr<e2e::Child> FlowHost(const char* Number = kSignedOrder) {
    auto env = HostEnvironment();
    const char* path = getenv("PATH");
    env.insert(env.end(),
               {"ANSI_CODEPAGE=" + codePage_, "TMPDIR=" + dir_.string(),
                "PATH=" + (dir_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    auto host =
        std::make_unique<e2e::Child>(HostArguments(PLUGINS_DIR), (dir_ / "razorodesk.log").string(), env);
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send(std::string("open DIZO27C 2 TA001='EC03' AND TA002='") + Number + "'");
    EXPECT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
    return host;
  }
  // Runs statements on the server's database (committed).
  void Exec(const std::string& sql) {
    const std::string command =
        "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.executescript(sys.argv[2]); "
        "c.commit()\" '" +
        (dir_ / "data" / "DEMO.db").string() + "' \"" + sql + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << sql;
  }
  std::string Status(const char* Number = kSignedOrder, const char* Field = "TA011") {
    std::string s =
        Query(std::string("SELECT ") + Field + " FROM BOMTA WHERE TA001='EC03' AND TA002='" + Number + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string Opened() const { return e2e::ReadFile((dir_ / "opened.txt").string()); }
  std::string Base() const {
    return "http://127.0.0.1:" + std::to_string(workflowPort_) + "/quenda/DEMO/01/";
  }
  // Signs the sheet's pending step as its page's button does.
  int Sign(const std::string& action, const char* Number = kSignedOrder) {
    const std::string sheet = std::string("QD-EC03-") + Number;
    appserver::HttpResponse page =
        appserver::HttpCall("GET", Base() + "opinion?form=DIZO27F&sheet=" + sheet, "", "");
    std::smatch token;
    const std::regex pattern("name=\"token\" value=\"([^\"]+)\"");
    if (page.status != 200 || !std::regex_search(page.body, token, pattern)) return -1;
    return appserver::HttpCall(
               "POST", Base() + "sign", "application/x-www-form-urlencoded",
               "form=DIZO27F&sheet=" + sheet + "&token=" + token[1].str() + "&action=" + action)
        .status;
  }
  // Pictures the next modal window into TEST_BINARY_DIR/name.png and
  // accepts it.
  std::string AcceptNext(e2e::Child& host, const std::string& name, const std::string& clicks = "") {
    const std::string shot = std::string(TEST_BINARY_DIR) + "/" + name + ".png";
    std::filesystem::remove(shot);
    host.Send("modal-shot " + shot + " ok" + (clicks.empty() ? "" : " " + clicks));
    return shot;
  }
  int workflowPort_ = 0;
};

TEST_F(SignOffEndToEnd, AdminSendsAChangeOrderThatIsTakenUpApprovedAndConfirmed) {
  Exec(std::string("UPDATE BOMTA SET TA011='0' WHERE TA001='EC03' AND TA002='") + kOpenOrder + "'");
  WriteClientIni("CHS");
  auto host = FlowHost(kOpenOrder);
  // The confirm date, then the send dialog, both accepted.
  const std::string date = AcceptNext(*host, "signoff-send-date", "edDate01");
  const std::string send = AcceptNext(*host, "signoff-send-dialog");
  host->Send("click DIZO27C miGoConfirm");
  ASSERT_TRUE(host->WaitFor("event modal-shot " + date, 30000)) << HostLog();
  ASSERT_TRUE(host->WaitFor("event modal-shot " + send))
      << ::testing::PrintToString(host->Lines) << HostLog();
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miGoConfirm", 30000)) << HostLog();
  // Queued and marked; the workflow takes it up within a second.
  const std::string keys = std::string("EC03||") + kOpenOrder;
  EXPECT_EQ(Query("SELECT XQ002 FROM XQJOBQUE WHERE XQ003='" + keys + "'"), "DIZO27\n");
  const std::string marked = Status(kOpenOrder);
  EXPECT_TRUE(marked == "S" || marked == "1") << marked;
  std::string status;
  // (Polled for longer: the machine may be busy.)
  for (int i = 0; i < 150 && status != "1"; ++i, usleep(100 * 1000)) status = Status(kOpenOrder);
  ASSERT_EQ(status, "1") << ServerLog();
  // The document's pictures came with the job and show on the sheet's page.
  EXPECT_NE(Query("SELECT LENGTH(CAST(XQ007 AS BLOB)) > 1000 FROM XQJOBQUE WHERE XQ003='" + keys + "'"),
            "0\n");

  // Reopened, the window shows the first pass waiting for its signer.
  host->Send("click DIZO27C btnReFresh");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnReFresh")) << HostLog();
  const std::string shot = std::string(TEST_BINARY_DIR) + "/signoff-sent-info.png";
  std::filesystem::remove(shot);
  host->Send("modal-shot " + shot);
  host->Send("click DIZO27C miViewQuenda");
  ASSERT_TRUE(host->WaitFor("event modal-shot " + shot)) << HostLog();
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miViewQuenda")) << HostLog();

  // Both passes approved over HTTP: "3".
  EXPECT_EQ(Sign("approve", kOpenOrder), 303);
  EXPECT_EQ(Status(kOpenOrder), "1");
  EXPECT_EQ(Sign("approve", kOpenOrder), 303);
  EXPECT_EQ(Status(kOpenOrder), "3");

  // The approved document is confirmed from the window.
  host->Send("click DIZO27C btnReFresh");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnReFresh")) << HostLog();
  host->Send("click DIZO27C mConfirmErp");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C mConfirmErp", 30000)) << HostLog();
  EXPECT_EQ(Status(kOpenOrder, "TA007"), "Y") << HostLog();
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
}

TEST_F(SignOffEndToEnd, TheInformationDialogListsThePassesAndApprovingTheLastGivesThree) {
  for (const char* language : {"CHS", "CHT", "ENG"}) {
    SCOPED_TRACE(language);
    WriteClientIni(language);
    auto host = FlowHost();
    host->Send("rows DIZO27C cdsMain");
    ASSERT_TRUE(host->WaitFor("event rows cdsMain 1")) << HostLog();
    const std::string shot = std::string(TEST_BINARY_DIR) + "/signoff-info-" + language + ".png";
    std::filesystem::remove(shot);
    host->Send("modal-shot " + shot);
    host->Send("click DIZO27C miViewQuenda");
    ASSERT_TRUE(host->WaitFor("event modal-shot " + shot)) << HostLog();
    ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miViewQuenda")) << HostLog();
    EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG");
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  }
  ASSERT_EQ(Status(), "1");
  // The last pass is the pending one: approving it approves the document.
  // The page's button answers with the page again (303 See Other).
  EXPECT_EQ(Sign("approve"), 303);
  EXPECT_EQ(Status(), "3");
  // Nothing is pending any more: a return changes nothing.
  Sign("return");
  EXPECT_EQ(Status(), "3");
}

TEST_F(SignOffEndToEnd, TheOpinionPageReachesTheOpenerOnlyFromThisMachinesService) {
  Exec("UPDATE ADMSP SET SP003='Y' WHERE SP001='SYS174'");
  WriteClientIni("CHS");
  auto host = FlowHost();
  host->Send("click DIZO27C miViewQuenda");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C miViewQuenda")) << HostLog();
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i, usleep(50 * 1000)) opened = Opened();
  ASSERT_EQ(opened.rfind(Base() + "opinion?", 0), 0u) << opened << HostLog();
  opened.pop_back();  // the line break
  appserver::HttpResponse page = appserver::HttpCall("GET", opened, "", "");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(std::string("QD-EC03-") + kSignedOrder), std::string::npos);
  // The records of its passes, the last one pending (UTF-8).
  EXPECT_NE(page.body.find(reinterpret_cast<const char*>(u8"签核中")), std::string::npos);

  // Another machine's address: the server refuses it, nothing is opened.
  Exec("UPDATE MZTMB SET MB008='http://10.1.2.3/quenda/ApproveService' WHERE MB001='01'");
  host->Send("click DIZO27C miViewQuenda");
  bool refused = false;
  for (int i = 0; i < 20 && !refused; ++i) {
    host->WaitFor("event ", 1000);
    for (const std::string& line : host->Lines)
      refused = refused || line.find("not an http address on this machine") != std::string::npos;
  }
  EXPECT_TRUE(refused) << HostLog();
  usleep(300 * 1000);
  EXPECT_EQ(Opened(), opened + "\n");
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
}

}  // namespace
}  // namespace dizo::test
