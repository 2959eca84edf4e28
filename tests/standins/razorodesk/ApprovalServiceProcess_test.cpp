// appserver with the approval service, as a process: the address it writes
// into the company's settings, the take-up of a job queued in its database
// within a second, the opinion page over HTTP, and a bad port refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/DemoWorkflow.h"
#include "standins/appserver/Http.h"
#include "standins/appserver/Storage.h"
#include "tests/standins/razorodesk/Processes.h"

namespace {

using namespace e2e;
using vcl::VarToStr;

// Runs the server executable as a child process on a demo database in a temporary folder and
// judges it from outside, through its ports, its database, its HTTP answers and its exit status.
// Start launches the child and returns at once, so a test has to poll before it relies on the
// server. TearDown stops a child that is still held and expects a clean exit; a test that has
// already taken the exit status must therefore drop server_ first.
class ApprovalServiceProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("approval-" + std::to_string(getpid()));
    // The name holds only the process id, so an earlier test or run may have left the same folder;
    // the demo data must start from nothing.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (server_) {
      server_->Signal(SIGTERM);
      EXPECT_EQ(server_->Wait(), 0) << Log();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Log() { return ReadFile((dir_ / "appserver.log").string()); }
  // The port is passed as text so that a test can hand over values that are not numbers.
  void Start(const std::string& workflowPort) {
    port_ = FreePort();
    server_ = std::make_unique<Child>(
        std::vector<std::string>{APPSERVER_EXE, "--data", (dir_ / "data").string(), "--init-demo", "--port",
                                 std::to_string(port_), "--listen", "127.0.0.1", "--workflow-port",
                                 workflowPort},
        (dir_ / "appserver.log").string());
  }
  std::filesystem::path dir_;
  int port_ = 0;
  std::unique_ptr<Child> server_;
};

TEST_F(ApprovalServiceProcess, TakesUpAQueuedJobAndServesItsPage) {
  const int workflow = FreePort();
  Start(std::to_string(workflow));
  // Polls both ports for up to 500 rounds of 20 ms, about ten seconds, and stops early once both
  // listen.
  for (int i = 0; i < 500 && !(Listening(port_) && Listening(workflow)); ++i) usleep(20 * 1000);
  ASSERT_TRUE(Listening(workflow)) << Log();
  appserver::Storage storage(dir_ / "data");
  auto db = storage.Open(appserver::kDemoDatabase);
  const std::string service =
      "http://127.0.0.1:" + std::to_string(workflow) + "/quenda/DEMO/01/ApproveService";
  auto settings = db->Query("SELECT MB008, MB011 FROM MZTMB WHERE MB001='01'");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(VarToStr(settings[0][0]), service);
  EXPECT_EQ(VarToStr(settings[0][1]), "127.0.0.1");

  // A document whose TA011 is already '1' or 'S' would not do: the '1' awaited below must come
  // from the queued job.
  auto doc = db->Query("SELECT TA002 FROM BOMTA WHERE TA001='EC03' AND TA011 NOT IN ('1','S') LIMIT 1");
  ASSERT_FALSE(doc.empty());
  const std::string no = VarToStr(doc[0][0]);
  db->Exec(
      "INSERT OR REPLACE INTO XQJOBQUE (COMPANY, CREATOR, CREATE_DATE, FLAG, XQ001, XQ002, XQ003, XQ004, "
      "XQ005, "
      "XQ006, XQ007) VALUES ('01', 'admin', '20240301 08:00:00', 1, '01', ?, ?, 'S', '20240301 08:00:00', "
      "'', '')",
      {appserver::kProgramId, "EC03||" + no});
  // At most 30 rounds of 50 ms, so about 1.5 seconds of sleep bound the take-up.
  std::string status;
  for (int i = 0; i < 30 && status != "1"; ++i) {
    usleep(50 * 1000);
    status = VarToStr(db->Query("SELECT TA011 FROM BOMTA WHERE TA001='EC03' AND TA002=?", {no})[0][0]);
  }
  ASSERT_EQ(status, "1") << Log();

  const std::string request =
      "<Request><RequestMethod>GetApproveOpinion</RequestMethod><RequestContent><ContentText><Form>"
      "<TargetFormID>" +
      std::string(appserver::kDemoSignOffForm) + "</TargetFormID><TargetSheetNo>QD-EC03-" + no +
      "</TargetSheetNo></Form></ContentText></RequestContent></Request>";
  appserver::HttpResponse answer = appserver::HttpCall("POST", service, "text/xml", request);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const size_t at = answer.body.find("<URL>"), end = answer.body.find("</URL>");
  ASSERT_NE(at, std::string::npos) << answer.body;
  std::string url = answer.body.substr(at + 5, end - at - 5);
  // The address comes out of XML text, where an ampersand is escaped: "a=1&amp;b=2" must become
  // "a=1&b=2" before it is requested.
  url = vcl::StringReplace(url, "&amp;", "&", {vcl::rfReplaceAll});
  appserver::HttpResponse page = appserver::HttpCall("GET", url, "", "");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("QD-EC03-" + no), std::string::npos);
  EXPECT_NE(page.body.find("value=\"approve\""), std::string::npos);
}

TEST_F(ApprovalServiceProcess, ABadWorkflowPortIsRefused) {
  // Not a number, above the highest TCP port 65535, and negative.
  for (const char* bad : {"x", "70000", "-1"}) {
    SCOPED_TRACE(bad);
    Start(bad);
    EXPECT_EQ(server_->Wait(), 2);
    // The child has ended with status 2; were it still held, TearDown would signal it and expect
    // 0.
    server_.reset();
  }
}

}  // namespace
