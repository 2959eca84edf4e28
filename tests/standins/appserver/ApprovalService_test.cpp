// The workflow's approval service over a real loopback socket: the take-up
// of queued jobs, the opinion request and page, the pictures, signing from
// the page, the request limits, and CallWebService's loopback rule.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/VariantStream.h"
#include "standins/appserver/ApprovalService.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/DemoWorkflow.h"
#include "standins/appserver/HostServices.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using vcl::VarArrayOf;
using vcl::VarToStr;

// Tests drive the take-up in two ways: they call the static TakeUp on db themselves, which gives
// exact counts, or they call Start and poll the tables while the service works in the background.
class ApprovalServiceTest : public ::testing::Test {
 protected:
  // Picks up to two EC03 documents whose TA011 is neither '1' nor 'S', so a later change to '1' is
  // the take-up's doing. Ordering by TA002 keeps the choice repeatable. The members are already
  // initialised when this body runs, so db is open.
  ApprovalServiceTest() {
    auto rows = db->Query(
        "SELECT TA001, TA002 FROM BOMTA WHERE TA001='EC03' AND TA011 NOT IN ('1','S') AND COMPANY=? ORDER BY "
        "TA002 "
        "LIMIT 2",
        {kDemoCompany});
    for (const auto& r : rows) documents.emplace_back(VarToStr(r[0]), VarToStr(r[1]));
  }
  // Queues a job for a document as INSERTXQJOB leaves it, with two pictures.
  void Queue(const std::pair<std::string, std::string>& doc) {
    // Both pictures are 10 bytes long and are stored end to end, so the "10;10" below gives bytes
    // 0 to 9 to the first page and 10 to 19 to the second. Changing a picture means changing its
    // length there too.
    const std::string pictures = "GIF89a-one" + std::string("\xff\xd8jpeg-two", 10);
    std::vector<Variant> bytes;
    // Going through unsigned char keeps 0xff as 255; a signed char would turn it into -1.
    for (unsigned char c : pictures) bytes.emplace_back(int(c));
    // The fixed queue time in XQ005 lies well in the past, so the job counts as old and is taken
    // up even if its document is unmarked. A test that needs a fresh job overwrites XQ005
    // afterwards.
    db->Exec(
        "INSERT OR REPLACE INTO XQJOBQUE (COMPANY, CREATOR, CREATE_DATE, FLAG, XQ001, XQ002, XQ003, XQ004, "
        "XQ005, XQ006, XQ007) VALUES (?, 'admin', '20240301 08:00:00', 1, ?, ?, ?, 'S', '20240301 08:00:00', "
        "'', ?)",
        {kDemoCompany, kDemoCompany, kProgramId, doc.first + "||" + doc.second,
         vcl::SerializeVariant(VarArrayOf({VarArrayOf(bytes), "10;10"}))});
  }
  // Reads the first row without a check, so the document must exist.
  std::string Status(const std::pair<std::string, std::string>& doc) {
    return VarToStr(db->Query("SELECT TA011 FROM BOMTA WHERE TA001=? AND TA002=? AND COMPANY=?",
                              {doc.first, doc.second, kDemoCompany})[0][0]);
  }
  // Callers index the result by position: 0 is XA003, the step number, 1 is XA009, the state text,
  // 2 is XA010 and 3 is XA012. Sorting by XA003 puts the first step in row 0.
  Rows Records(const std::pair<std::string, std::string>& doc) {
    return db->Query("SELECT XA003, XA009, XA010, XA012 FROM XQAPPROVE WHERE XA002=? ORDER BY XA003",
                     {doc.first + "||" + doc.second});
  }
  // The opinion page's address through CallWebService, as the plug-in asks.
  std::string OpinionUrl(const std::pair<std::string, std::string>& doc) {
    // The sheet number joins both document keys behind "QD-": type EC03 with number 123 gives
    // QD-EC03-123.
    const std::string sheet = "QD-" + doc.first + "-" + doc.second;
    const std::string request =
        "<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>127.0.0.1</SenderIP>"
        "</LogOnInfo><RequestContent><ContentText><Form><TargetFormID>" +
        std::string(kDemoSignOffForm) + "</TargetFormID><TargetSheetNo>" + sheet +
        "</TargetSheetNo></Form></ContentText></RequestContent></Request>";
    const std::string answer = VarToStr(host.GetCounter(
        "CallWebService",
        VarArrayOf({service.ServiceUrl(kDemoDatabase, kDemoCompany), "QUENDA", request, "N"})));
    auto doc2 = vcl::CoDOMDocument::Create();
    // The declaration put in front tells the parser to read the answer's bytes as GB2312. An
    // answer without a URL node makes the helper return an empty string, which the caller's check
    // of the address then reports.
    EXPECT_TRUE(doc2->loadXML("<?xml version=\"1.0\" encoding=\"GB2312\"?>" + answer)) << answer;
    auto node = doc2->selectSingleNode("//Response/ResponseContent/ContentText/URL");
    return node ? node->text() : "";
  }
  // Presses a sign button of the page: its hidden fields and the action.
  HttpResponse Sign(const std::string& pageUrl, const std::string& action, bool withToken = true) {
    const std::string page = HttpCall("GET", pageUrl, "", "").body;
    const std::string base = pageUrl.substr(0, pageUrl.find("/opinion?"));
    // The page address's query string doubles as the form body: ".../opinion?form=a&sheet=b"
    // becomes a POST to ".../sign" with "form=a&sheet=b", followed by the token and the action.
    std::string fields = pageUrl.substr(pageUrl.find('?') + 1);
    const std::string marker = "name=\"token\" value=\"";
    // The token is cut out of the page just fetched. A page without the marker sends no token, the
    // same as passing withToken as false.
    if (const size_t at = page.find(marker); withToken && at != std::string::npos)
      fields += "&token=" +
                page.substr(at + marker.size(), page.find('"', at + marker.size()) - at - marker.size());
    return HttpCall("POST", base + "/sign", "application/x-www-form-urlencoded",
                    fields + "&action=" + action);
  }
  std::string Base() { return "http://127.0.0.1:" + std::to_string(service.Port()); }

  // The declaration order matters: the service needs the directory of demo, db is opened from
  // demo, and host refers to *db. Destruction runs in reverse, so demo goes last. Port 0 asks for
  // a free port, which Base() reads back.
  testing::DemoDatabase demo;
  ApprovalService service{demo.storage().Dir(), 0};
  std::unique_ptr<Database> db = demo.Open();
  HostServices host{*db, {"admin", kDemoCompany, kDemoDatabase}};
  std::vector<std::pair<std::string, std::string>> documents;
};

// A job just queued waits for the window's mark of its document, so that
// the mark cannot overwrite the workflow's state.
TEST_F(ApprovalServiceTest, AJobJustQueuedWaitsForTheDocumentsMark) {
  ASSERT_FALSE(documents.empty());
  Queue(documents[0]);
  const std::string keys = documents[0].first + "||" + documents[0].second;
  // Replaces the old time from Queue with the present one, since only a recent job waits for the
  // mark.
  db->Exec("UPDATE XQJOBQUE SET XQ005=? WHERE XQ003=?",
           {vcl::FormatDateTime("yyyymmdd hh:nn:ss", vcl::Now()), keys});
  db->Exec("UPDATE BOMTA SET TA011='0' WHERE TA001=? AND TA002=?", {documents[0].first, documents[0].second});
  EXPECT_EQ(ApprovalService::TakeUp(*db), 0);
  EXPECT_EQ(Status(documents[0]), "0");
  db->Exec("UPDATE BOMTA SET TA011='S' WHERE TA001=? AND TA002=?", {documents[0].first, documents[0].second});
  // The earlier call left the job in the queue, so setting the mark is enough for this call to
  // find it.
  EXPECT_EQ(ApprovalService::TakeUp(*db), 1);
  EXPECT_EQ(Status(documents[0]), "1");
  // Left unmarked, an older job is taken up all the same.
  Queue(documents[1]);
  EXPECT_EQ(ApprovalService::TakeUp(*db), 1);
  EXPECT_EQ(Status(documents[1]), "1");
}

TEST_F(ApprovalServiceTest, TheTakeUpMakesTheSheetAndTheFirstPendingStep) {
  ASSERT_EQ(documents.size(), 2u);
  const std::string otherBefore = Status(documents[1]);
  Queue(documents[0]);
  EXPECT_EQ(ApprovalService::TakeUp(*db), 1);
  EXPECT_EQ(ApprovalService::TakeUp(*db), 0);  // once only
  EXPECT_EQ(Status(documents[0]), "1");
  EXPECT_EQ(Status(documents[1]), otherBefore);  // untouched
  auto job = db->Query("SELECT XQ004 FROM XQJOBQUE WHERE XQ003=?",
                       {documents[0].first + "||" + documents[0].second});
  // The job's row is kept, with XQ004 changed from the 'S' that Queue wrote to '1'.
  EXPECT_EQ(VarToStr(job[0][0]), "1");
  auto sheet = db->Query("SELECT ME001, ME007 FROM XQSME WHERE ME002=? AND ME003=?",
                         {documents[0].first, documents[0].second});
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(VarToStr(sheet[0][0]), kProgramId);
  EXPECT_NE(VarToStr(sheet[0][1]).find("<TargetFormID>" + std::string(kDemoSignOffForm)), std::string::npos);
  Rows records = Records(documents[0]);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][0].AsInteger(), 1);
  EXPECT_EQ(VarToStr(records[0][1]), "签核中");
  EXPECT_FALSE(VarToStr(records[0][2]).empty());
}

TEST_F(ApprovalServiceTest, QueuedJobsAreTakenUpWithinASecondAndSignedFromThePage) {
  ASSERT_EQ(documents.size(), 2u);
  service.Start();
  Queue(documents[0]);
  Queue(documents[1]);
  // Polls up to 20 times with 50 ms pauses, about one second in all, and stops early once both
  // documents stand at "1". The asserts below report a timeout.
  for (int i = 0; i < 20 && (Status(documents[0]) != "1" || Status(documents[1]) != "1"); ++i)
    usleep(50 * 1000);
  ASSERT_EQ(Status(documents[0]), "1");
  ASSERT_EQ(Status(documents[1]), "1");

  const std::string url = OpinionUrl(documents[0]);
  ASSERT_EQ(url.rfind(Base() + "/quenda/DEMO/01/opinion?", 0), 0u) << url;
  HttpResponse page = HttpCall("GET", url, "", "");
  ASSERT_EQ(page.status, 200);
  // Database text compares equal to these literals as they stand, but the page is UTF-8, so a
  // literal must be converted before it is searched for there.
  EXPECT_NE(page.body.find(vcl::AnsiToUtf8("签核中")), std::string::npos);
  EXPECT_NE(page.body.find("value=\"approve\""), std::string::npos);
  EXPECT_NE(page.body.find("value=\"return\""), std::string::npos);
  // The job's pictures, in order of their pages.
  for (const auto& [pageNo, expected] : std::vector<std::pair<int, std::string>>{
           {0, "GIF89a-one"}, {1, std::string("\xff\xd8jpeg-two", 10)}}) {
    EXPECT_NE(page.body.find("page=" + std::to_string(pageNo) + "\""), std::string::npos);
    // Keeps the opinion address's query, which names the document, and swaps the last path part.
    // Pages count from 0, and the expected content type matches each picture's leading bytes.
    const std::string pictureUrl = url.substr(0, url.find("/opinion?")) + "/picture?" +
                                   url.substr(url.find('?') + 1) + "&page=" + std::to_string(pageNo);
    HttpResponse picture = HttpCall("GET", pictureUrl, "", "");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, expected);
    EXPECT_EQ(picture.contentType, pageNo == 0 ? "image/gif" : "image/jpeg");
  }

  // The document's sign-off fields, read from the document itself.
  const auto reason = db->Query("SELECT TA005 FROM BOMTA WHERE TA001=? AND TA002=?",
                                {documents[0].first, documents[0].second});
  EXPECT_NE(page.body.find(vcl::AnsiToUtf8("变更原因")), std::string::npos);
  EXPECT_NE(page.body.find(vcl::AnsiToUtf8(VarToStr(reason[0][0]))), std::string::npos);
  // Without the page's token nothing is signed.
  EXPECT_EQ(Sign(url, "approve", false).status, 403);
  // The count is checked as well as the 403, because a request that was refused but still signed
  // would have added a second record.
  ASSERT_EQ(Records(documents[0]).size(), 1u);
  // Approving the first pass moves to the second; approving the last one
  // sets "3".
  HttpResponse signed1 = Sign(url, "approve");
  // HttpCall hands back the redirect itself instead of following it.
  EXPECT_EQ(signed1.status, 303);
  EXPECT_EQ(Status(documents[0]), "1");
  ASSERT_EQ(Records(documents[0]).size(), 2u);
  EXPECT_EQ(VarToStr(Records(documents[0])[0][1]), "同意");
  EXPECT_EQ(VarToStr(Records(documents[0])[0][3]), VarToStr(Records(documents[0])[0][2]));
  Sign(url, "approve");
  EXPECT_EQ(Status(documents[0]), "3");
  EXPECT_EQ(HttpCall("GET", url, "", "").body.find("value=\"approve\""),
            std::string::npos);  // nothing pending
  // A return sets "2".
  const std::string url2 = OpinionUrl(documents[1]);
  // One return settles the document at once, whereas approval took two passes.
  Sign(url2, "return");
  EXPECT_EQ(Status(documents[1]), "2");
  EXPECT_EQ(VarToStr(Records(documents[1])[0][1]), "退回");
  service.Stop();
}

TEST_F(ApprovalServiceTest, WhatTheServiceRefuses) {
  service.StartServing();
  const std::string service1 = service.ServiceUrl(kDemoDatabase, kDemoCompany);
  // Each row breaks one rule. The oversized body is one byte over kMaxBody, the smallest that must
  // be refused. The encoded slashes keep the climbing path inside the segment where the database
  // name belongs.
  const struct {
    std::string method, url, contentType, body;
    int status;
  } cases[] = {
      {"GET", service1, "", "", 405},
      {"POST", service1, "text/xml", std::string(HttpServer::kMaxBody + 1, 'x'), 413},
      {"POST", service1, "text/xml",
       "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Request>&e;</Request>", 400},
      {"GET", Base() + "/quenda/NO_SUCH/01/opinion?form=a&sheet=b", "", "", 404},
      {"GET", Base() + "/quenda/..%2F..%2Fetc/01/opinion", "", "", 404},
      {"GET", Base() + "/quenda/DEMO/01/opinion?form=x&sheet=y", "", "", 404},
      {"POST", Base() + "/quenda/DEMO/01/sign", "application/x-www-form-urlencoded",
       "form=x&sheet=y&action=approve", 404},
      {"GET", Base() + "/elsewhere", "", "", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.url.substr(0, 80));
    EXPECT_EQ(HttpCall(c.method, c.url, c.contentType, c.body).status, c.status);
  }
}

TEST_F(ApprovalServiceTest, ATricklingClientDoesNotHoldTheService) {
  service.StartServing();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(service.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // One byte every 400 ms for 6 seconds: never a whole request.
  std::thread trickle([fd] {
    for (int i = 0; i < 15; ++i) {
      // MSG_NOSIGNAL makes a send on a connection the service has closed return an error, which
      // ends the loop; otherwise SIGPIPE could end the whole test process.
      if (send(fd, "G", 1, MSG_NOSIGNAL) != 1) break;
      usleep(400 * 1000);
    }
  });
  // Gives the first byte time to arrive, so the request below meets a service already busy with
  // the trickler.
  usleep(100 * 1000);
  // The service gives the trickler up and answers the next request in time.
  HttpResponse r = HttpCall("GET", Base() + "/elsewhere", "", "", 4000);
  EXPECT_EQ(r.status, 404);
  // Joining before close keeps the thread from sending on a descriptor that is closed or reused.
  trickle.join();
  close(fd);
}

TEST_F(ApprovalServiceTest, CallWebServiceCallsOnlyAServiceOnThisMachine) {
  const struct {
    const char* host;
    bool loopback;
  } hosts[] = {
      {"127.0.0.1", true},  {"127.1.2.3", true},   {"localhost", true},  {"LOCALHOST", true},
      {"[::1]", true},      {"10.0.0.1", false},   {"192.0.2.7", false}, {"127.0.0.1.example.com", false},
      {"128.0.0.1", false}, {"example.com", false}};
  for (const auto& h : hosts) EXPECT_EQ(IsLoopbackHost(h.host), h.loopback) << h.host;
  EXPECT_EQ(UrlHost("http://127.0.0.1:80/x"), "127.0.0.1");
  // A user part or a scheme other than http yields an empty host, not the host that follows it.
  EXPECT_EQ(UrlHost("http://user@127.0.0.1/x"), "");
  EXPECT_EQ(UrlHost("https://127.0.0.1/x"), "");
  for (const std::string address : {"http://192.0.2.7/quenda/ApproveService", "https://127.0.0.1/quenda",
                                    "http://evil@127.0.0.1/quenda", "ftp://127.0.0.1/"}) {
    SCOPED_TRACE(address);
    // The same address goes into the company's row and into the call, so a mismatch between them
    // cannot be the cause of the refusal.
    db->Exec("UPDATE MZTMB SET MB008=?, MB009='QUENDA' WHERE MB001=?", {address, kDemoCompany});
    try {
      host.GetCounter("CallWebService", VarArrayOf({address, "QUENDA", "<Request/>", "N"}));
      ADD_FAILURE() << "called";
    } catch (const vcl::EDatabaseError& e) {
      // The text is checked because a failed connection raises the same exception type, as the
      // last case shows; the type alone would not prove that the address rule refused the call.
      EXPECT_NE(std::string(e.Message).find("not an http address on this machine"), std::string::npos)
          << e.Message;
    }
  }
  // A loopback address where nothing listens: a clear error, no answer.
  service.Stop();
  // This address passes the loopback rule, so the error expected here comes from the connection
  // attempt.
  db->Exec("UPDATE MZTMB SET MB008=? WHERE MB001=?", {"http://127.0.0.1:1/quenda", kDemoCompany});
  EXPECT_THROW(host.GetCounter("CallWebService",
                               VarArrayOf({"http://127.0.0.1:1/quenda", "QUENDA", "<Request/>", "N"})),
               vcl::EDatabaseError);
}

}  // namespace
}  // namespace appserver
