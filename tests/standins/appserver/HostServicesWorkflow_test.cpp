// The workflow's answers of the counter: approval information of a document
// (GetXqApprove) and the approval opinion page (CallWebService, through the
// company's approval service on loopback).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/ApprovalService.h"
#include "standins/appserver/DemoWorkflow.h"
#include "standins/appserver/HostServices.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using testing::DemoDatabase;
using vcl::VarArrayOf;
using vcl::VarToStr;

// The members are built in the order they are declared, and the later ones need the earlier ones:
// the service works in the demo's folder, the database is opened from the demo, and the host works
// on that open database. Destruction runs the other way round, so the host goes before the
// database and the database before the demo folder.
class WorkflowTest : public ::testing::Test {
 protected:
  DemoDatabase demo;
  // The company's approval service on a free loopback port (no take-up:
  // the demo's sheets stay as they are).
  ApprovalService service{demo.storage().Dir(), 0};
  // The bool only carries the call: the comma operator runs StartServing during member
  // initialization and then yields true. The service is thus running before any test body starts.
  bool serving = (service.StartServing(), true);
  std::unique_ptr<Database> db = demo.Open();
  HostServices host{*db, {"admin", "01", "DEMO"}};
  // Asked from the service itself, because port 0 above leaves the choice of the port to the
  // system.
  const std::string serviceUrl = service.ServiceUrl(kDemoDatabase, "01");

  // Takes the plug-in's route through GetCounter and returns the raw answer, so a test can look at
  // the text as well as at the parsed document. The defaults are a form and code page that are
  // accepted, so a test can vary the condition alone.
  std::string Approve(const std::string& condition, const std::string& form = kDemoSignOffForm,
                      const std::string& codePage = "936") {
    return VarToStr(host.GetCounter("GetXqApprove", VarArrayOf({"admin", form, condition, codePage})));
  }
  // A text that doesn't parse is recorded as a failure together with the text, but the test goes
  // on with the document as it is.
  static vcl::IXMLDOMDocumentPtr Load(const std::string& text) {
    auto doc = vcl::CoDOMDocument::Create();
    EXPECT_TRUE(doc->loadXML(text)) << text;
    return doc;
  }
  // The marker keeps an absent element apart from an empty one. A comparison with "" therefore
  // also proves that the element is there.
  static std::string Text(const vcl::IXMLDOMDocumentPtr& doc, const char* xpath) {
    auto node = doc->selectSingleNode(xpath);
    return node ? node->text() : "<missing>";
  }
  static int Count(const vcl::IXMLDOMDocumentPtr& doc, const char* xpath) {
    return doc->selectNodes(xpath)->length();
  }
  // Reads the first column of the first row, so the query must return at least one row. The COUNT
  // queries used here do so even when nothing matches.
  int Scalar(const std::string& sql, const std::vector<Variant>& params = {}) {
    return db->Query(sql, params)[0][0].AsInteger();
  }
  // A change order under sign-off and its key condition as the plug-in builds it.
  std::pair<std::string, std::string> SignedDocument() {
    // The ORDER BY makes the choice repeatable: calls within one test give the same order as long
    // as its data isn't changed.
    auto rows = db->Query("SELECT TA001, TA002 FROM BOMTA WHERE TA011='1' ORDER BY TA001, TA002 LIMIT 1");
    EXPECT_FALSE(rows.empty());
    return {VarToStr(rows[0][0]), VarToStr(rows[0][1])};
  }
  // QuotedStr puts the value in single quotes and doubles any quote inside it, so EC01 becomes
  // 'EC01' and A'B becomes 'A''B'.
  static std::string Condition(const std::string& type, const std::string& no) {
    return "BOMTA.TA001 = " + vcl::QuotedStr(type) + " and BOMTA.TA002 = " + vcl::QuotedStr(no);
  }
  // Adds one approval record for the document whose keys are joined as type||number. Branch and
  // record number are fixed at 1, so records added to the same document need different passes to
  // stay apart.
  void AddRecord(const std::string& keys, int pass, const std::string& recName, const std::string& ret) {
    // The values are bound in column order, which puts the result (XA009) before the recipient's
    // name (XA011), the reverse of the order of this method's arguments.
    db->Exec(
        "INSERT INTO XQAPPROVE (COMPANY, XA001, XA002, XA003, XA004, XA005, XA006, XA007, XA008, XA009, "
        "XA010, "
        "XA011, XA012, XA013) VALUES ('01', ?, ?, ?, 1, 1, '审核', '2024-03-01 08:00:00', '', ?, 'u1', ?, "
        "'', '')",
        {kDemoSignOffForm, keys, pass, ret, recName});
  }
  // The three arguments go into the XML as they are, without escaping, so callers pass text that
  // is valid there. The blank in the closing SystemID tag is legal XML and the service has to
  // accept it.
  std::string Request(const std::string& method, const std::string& form, const std::string& sheet) {
    return "<Request><RequestMethod>" + method +
           "</RequestMethod><LogOnInfo><SenderIP>127.0.0.1</SenderIP><ReceiverIP>localhost</ReceiverIP>"
           "<XqSiteName>示范站点</XqSiteName><XqLogonID>admin</XqLogonID><SystemID>Vavudo</SystemID >"
           "</LogOnInfo><RequestContent><ContentText><Form><TargetFormID>" +
           form + "</TargetFormID><TargetSheetNo>" + sheet +
           "</TargetSheetNo></Form></ContentText></RequestContent></Request>";
  }
  // An empty address means the fixture's own service. Another address is passed on unchanged,
  // which lets a test ask for a service that isn't the company's.
  std::string CallWebService(const std::string& request, const std::string& address = "") {
    return VarToStr(host.GetCounter(
        "CallWebService", VarArrayOf({address.empty() ? serviceUrl : address, "QUENDA", request, "N"})));
  }
};

// The other tests rely on this agreement of the demo data: an order under sign-off has approval
// records and one sheet, and no record belongs to any other order.
TEST_F(WorkflowTest, DemoDocumentsUnderSignOffHaveRecordsAndSheets) {
  const int signing = Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA011 IN ('1','4','5','6')");
  EXPECT_GT(signing, 0);
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT XA002) FROM XQAPPROVE"), signing);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM XQSME"), signing);
  // The LEFT JOIN keeps records whose order doesn't exist and shows them with a NULL TA001. Zero
  // rows, together with the equal counts above, mean that records and signing orders match in both
  // directions.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM XQAPPROVE X LEFT JOIN BOMTA A ON X.XA002=A.TA001||'||'||A.TA002 "
                   "WHERE A.TA001 IS NULL OR A.TA011 NOT IN ('1','4','5','6')"),
            0);
  auto company = db->Query("SELECT MB008, MB009, MB010, MB011 FROM MZTMB WHERE MB001='01'");
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(VarToStr(company[0][c]).empty()) << "MB0" << (8 + c);
}

// The expected numbers are read from XQAPPROVE with the same keys and not written down, so the
// test follows the demo data when it changes.
TEST_F(WorkflowTest, ApprovalInformationOfADocumentUnderSignOff) {
  auto [type, no] = SignedDocument();
  const std::string keys = type + "||" + no;
  auto doc = Load(Approve(Condition(type, no)));
  EXPECT_EQ(Text(doc, "/RetVal/RetInfo/ErrNum"), "0");
  EXPECT_EQ(Text(doc, "/RetVal/RetInfo/ErrDis"), "");
  const int records = Scalar("SELECT COUNT(*) FROM XQAPPROVE WHERE XA002=?", {keys});
  // With a single record the first and the last pass would be the same, and the checks on a signed
  // and a waiting pass at the end would contradict each other.
  ASSERT_GT(records, 1);
  const char* list = "/RetVal/ApproveInfo/PassNoInfoList/PassNoInfo/BranchInfoList/BranchInfo";
  EXPECT_EQ(Count(doc, (std::string(list) + "/RecPersonId").c_str()), records);
  // Records are grouped twice: those with the same XA003 share a pass, and within it those with
  // the same XA004 share a branch. The counts of distinct values give the number of groups.
  EXPECT_EQ(Count(doc, "//PassNoInfo"),
            Scalar("SELECT COUNT(DISTINCT XA003) FROM XQAPPROVE WHERE XA002=?", {keys}));
  EXPECT_EQ(
      Count(doc, "//BranchInfo"),
      Scalar("SELECT COUNT(*) FROM (SELECT DISTINCT XA003, XA004 FROM XQAPPROVE WHERE XA002=?)", {keys}));
  // Every branch carries its number and role before its records' seven values.
  auto branches = doc->selectNodes(list);
  for (int b = 0; b < branches->length(); ++b) {
    auto branch = branches->item(b);
    EXPECT_EQ(branch->firstChild()->nodeName(), "BranchNo");
    EXPECT_EQ(branch->firstChild()->nextSibling()->nodeName(), "FlowRole");
    // The records have no element of their own; their seven values follow each other directly
    // under the branch. A branch with two records thus has 2 + 7 * 2 = 16 children.
    EXPECT_EQ(branch->childNodes()->length(), 2 + 7 * branch->selectNodes("RecPersonId")->length());
  }
  // The records are the table's, pass by pass: the last pass waits, the first is signed.
  auto first = db->Query(
      "SELECT XA003, XA011, XA013, XA009 FROM XQAPPROVE WHERE XA002=? ORDER BY XA003, XA004, XA005 LIMIT 1",
      {keys});
  // XPath counts from 1, so [1] is the first pass, matching the first row of the ordered query.
  EXPECT_EQ(Text(doc, "//PassNoInfo[1]/PassNo"), VarToStr(first[0][0]));
  EXPECT_EQ(Text(doc, "//PassNoInfo[1]//RecPersonName"), VarToStr(first[0][1]));
  EXPECT_EQ(Text(doc, "//PassNoInfo[1]//ApprovePersonName"), VarToStr(first[0][2]));
  EXPECT_EQ(Text(doc, "//PassNoInfo[1]//ApproveRet"), VarToStr(first[0][3]));
  EXPECT_FALSE(Text(doc, "//PassNoInfo[1]//ApproveTime").empty());
  // The element has to be present and empty, because Text would answer "<missing>" if it were left
  // out.
  EXPECT_EQ(Text(doc, "//PassNoInfo[last()]//ApproveTime"), "");
}

// The grouping by pass and branch is given up for this edition: records that share a pass number
// come out as separate passes that repeat the number.
TEST_F(WorkflowTest, AnEdition50HostGetsEachRecordInAPassOfItsOwn) {
  auto [type, no] = SignedDocument();
  const std::string keys = type + "||" + no;
  // Must come before the request, since the edition decides how the answer is laid out.
  host.SetEdition("5.0");
  auto doc = Load(Approve(Condition(type, no)));
  EXPECT_EQ(Text(doc, "/RetVal/RetInfo/ErrNum"), "0");
  auto records = db->Query(
      "SELECT XA003, XA004, XA006, XA010 FROM XQAPPROVE WHERE XA002=? ORDER BY XA003, XA004, XA005", {keys});
  ASSERT_GT(records.size(), 1u);
  // That edition reads the first branch of a pass and its first record.
  auto passes = doc->selectNodes("/RetVal/ApproveInfo/PassNoInfoList/PassNoInfo");
  // Compared with the number of records, not with the distinct pass numbers as in the test above.
  // The order of the passes must follow the query too, because record p is compared with pass p.
  ASSERT_EQ(passes->length(), int(records.size()));
  for (int p = 0; p < passes->length(); ++p) {
    SCOPED_TRACE(p);
    auto pass = passes->item(p);
    EXPECT_EQ(pass->selectNodes("BranchInfoList/BranchInfo")->length(), 1);
    // The leading dot keeps the search inside this pass; a plain // would start at the top of the
    // document.
    EXPECT_EQ(pass->selectNodes(".//RecPersonId")->length(), 1);
    // Text works on documents, so the pass is written out and loaded again as a document of its
    // own. The // paths below then find the values of this pass and not those of the first one.
    EXPECT_EQ(Text(Load(pass->xml()), "/PassNoInfo/PassNo"), VarToStr(records[p][0]));
    EXPECT_EQ(Text(Load(pass->xml()), "//BranchNo"), VarToStr(records[p][1]));
    EXPECT_EQ(Text(Load(pass->xml()), "//FlowRole"), VarToStr(records[p][2]));
    EXPECT_EQ(Text(Load(pass->xml()), "//RecPersonId"), VarToStr(records[p][3]));
  }
}

// The table prefix may be left out, the keys may come in either order, upper and lower case are
// mixed, and blanks, tabs or a line break may stand around the parts. All forms must find the same
// records.
TEST_F(WorkflowTest, KeyConditionsAsThePlugInWritesThem) {
  auto [type, no] = SignedDocument();
  const int records = Scalar("SELECT COUNT(*) FROM XQAPPROVE WHERE XA002=?", {type + "||" + no});
  const std::string t = vcl::QuotedStr(type), n = vcl::QuotedStr(no);
  for (const std::string& condition :
       {Condition(type, no), "TA001=" + t + " and TA002=" + n,
        "  bomta.ta002 =" + n + "  AND TA001= " + t + " ", "TA001=" + t + "\r\n and\tTA002=" + n}) {
    auto doc = Load(Approve(condition));
    EXPECT_EQ(Text(doc, "//ErrNum"), "0") << condition;
    EXPECT_EQ(Count(doc, "//RecPersonId"), records) << condition;
  }
}

// An order that isn't under sign-off is no error: the number stays 0 and the list element is there
// without children.
TEST_F(WorkflowTest, DocumentWithoutRecordsAnswersAnEmptyList) {
  auto rows = db->Query("SELECT TA001, TA002 FROM BOMTA WHERE TA011='N' LIMIT 1");
  ASSERT_FALSE(rows.empty());
  const std::string answer = Approve(Condition(VarToStr(rows[0][0]), VarToStr(rows[0][1])));
  auto doc = Load(answer);
  EXPECT_EQ(Text(doc, "/RetVal/RetInfo/ErrNum"), "0");
  // An assertion and not an expectation, because the next line uses the selected node, which would
  // be null if the list were missing.
  ASSERT_EQ(Count(doc, "/RetVal/ApproveInfo/PassNoInfoList"), 1);
  EXPECT_FALSE(doc->selectSingleNode("/RetVal/ApproveInfo/PassNoInfoList")->hasChildNodes());
}

// A refusal is an answer document with an error number and a text. Nothing here catches
// exceptions, so a condition that made the call throw would fail the test as well.
TEST_F(WorkflowTest, BadKeyConditionsAndRequestsAnswerAnErrorNumber) {
  auto [type, no] = SignedDocument();
  const std::string t = vcl::QuotedStr(type), n = vcl::QuotedStr(no);
  // Rows that give just a condition keep a form and code page that work, so the condition alone
  // causes the refusal. The rows with a different form or code page do the reverse and keep a good
  // condition.
  struct Case {
    std::string condition, form = kDemoSignOffForm, codePage = "936";
  } cases[] = {
      {""},
      {"   "},
      {"1=1"},
      {"TA001=" + t},                                         // one key missing
      {"TA001=" + t + " and TA001=" + t},                     // a key twice
      {"TA001=" + t + " and TA002=" + n + " and TA003='x'"},  // not a key column
      {"TA001=" + t + " and TA002=" + n + " or 1=1"},
      {"TA001=" + t + " or TA002=" + n},
      {"TA001=" + t + " and TA002=" + n + "; DELETE FROM BOMTA"},
      {"TA001=" + t + " and TA002=" + n + " --"},
      {"TA001=" + t + " and TA002='" + no},  // unterminated literal
      {"TA001=" + t + " and TA002=" + no},   // unquoted value
      {"TA001=" + t + " and TA002 LIKE '%'"},
      {"TA001=" + t + " and TA002=" + n + "||'x'"},
      {"BOMTB.TA001=" + t + " and BOMTB.TA002=" + n},  // another table
      {"TA001=" + t + " and TA002=(SELECT MAX(TA002) FROM BOMTA)"},
      {"TA001=" + t + " and TA002='' or ''=''"},
      {"TA001='EC01' and TA002='NO-SUCH'"},  // no such document
      {"TA001='" + type + "'' OR ''1''=''1' and TA002=" + n},
      {Condition(type, no), "NOFORM"},
      {Condition(type, no), "' OR 1=1 --"},
      {Condition(type, no), kDemoSignOffForm, "950"},
      {std::string(5000, 'A')},
  };
  for (const auto& c : cases) {
    auto doc = Load(Approve(c.condition, c.form, c.codePage));
    EXPECT_NE(Text(doc, "/RetVal/RetInfo/ErrNum"), "0") << c.condition << " / " << c.form;
    EXPECT_NE(Text(doc, "/RetVal/RetInfo/ErrDis"), "") << c.condition;
    EXPECT_EQ(Count(doc, "//PassNoInfo"), 0) << c.condition;
  }
  // One of the conditions carries a DELETE on this table; the full number of rows shows that it
  // was not run.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA"), 20);
}

TEST_F(WorkflowTest, ValuesWithQuotesAndMarkupSurviveBothWays) {
  // A typed document number holding a quote; a recipient name that looks like markup.
  db->Exec("INSERT INTO BOMTA (COMPANY, TA001, TA002, TA011) VALUES ('01', 'EC02', 'A''B<1>', '4')");
  // The name holds the very tag the records are counted by and a ready-made entity. It must come
  // back letter for letter, so the ampersand of &amp; has to be escaped once more and may not be
  // taken as markup.
  const std::string hostile = "<RecPersonId>x&amp;\"'";
  // Here the key holds a single quote, since it is bound as a parameter. The condition below
  // writes the same value with the quote doubled, as an SQL literal needs it.
  AddRecord("EC02||A'B<1>", 1, hostile, "同意");
  AddRecord("EC02||A'B<1>", 2, "王五", "签核中");
  const std::string answer = Approve("TA001='EC02' and TA002='A''B<1>'");
  auto doc = Load(answer);
  EXPECT_EQ(Text(doc, "//ErrNum"), "0");
  EXPECT_EQ(Text(doc, "//PassNoInfo[1]//RecPersonName"), hostile);
  EXPECT_EQ(Text(doc, "//PassNoInfo[2]//RecPersonName"), "王五");
  // The plug-in counts the records by their opening tag in the raw text.
  size_t tags = 0;
  // Works on the raw answer, not on the parsed one. If the first recipient's name went out
  // unescaped, its tag would be counted too and the result would be 3.
  for (size_t p = answer.find("<RecPersonId>"); p != std::string::npos;
       p = answer.find("<RecPersonId>", p + 1))
    ++tags;
  EXPECT_EQ(tags, 2u);
}

// Goes the plug-in's whole way: take form id and sheet number from a stored sheet, ask for the
// opinion page, read its address from the answer and fetch that page over HTTP.
TEST_F(WorkflowTest, OpinionPageOfASheet) {
  auto sheet = db->Query("SELECT ME002, ME003, ME007 FROM XQSME ORDER BY ME002, ME003 LIMIT 1");
  ASSERT_FALSE(sheet.empty());
  const std::string keys = VarToStr(sheet[0][0]) + "||" + VarToStr(sheet[0][1]);
  // Pass 99 sets this record apart from the demo's own, so the query for the names further down
  // can leave it out with XA003<99.
  AddRecord(keys, 99, "<script>alert(1)</script>&", "退回");
  auto form = Load(VarToStr(sheet[0][2]));
  // ME007 holds the XML stored with the sheet, and the ids the service knows the sheet by are read
  // from there.
  const std::string formId = Text(form, "//Response/ResponseContent/ContentText/Form/TargetFormID");
  const std::string sheetNo = Text(form, "//Response/ResponseContent/ContentText/Form/TargetSheetNo");

  // The plug-in puts a declaration before the answer and reads the address by XPath.
  auto answer = Load("<?xml version=\"1.0\" encoding=\"GB2312\"?>" +
                     CallWebService(Request("GetApproveOpinion", formId, sheetNo)));
  const std::string url = Text(answer, "//Response/ResponseContent/ContentText/URL");
  // rfind with position 0 can match only at the start, so this tests a prefix: the page must lie
  // on the running service's own port.
  ASSERT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(service.Port()) + "/", 0), 0u) << url;
  const HttpResponse page = HttpCall("GET", url, "", "");
  ASSERT_EQ(page.status, 200) << page.body;
  const std::string html = page.body;
  // Counted after AddRecord, so the added record is included and must have its row on the page.
  const int records = Scalar("SELECT COUNT(*) FROM XQAPPROVE WHERE XA002=?", {keys});
  size_t rows = 0;
  for (size_t p = html.find("<tr>"); p != std::string::npos; p = html.find("<tr>", p + 1)) ++rows;
  EXPECT_EQ(rows, static_cast<size_t>(records + 1));  // the header row and one row per record
  auto names = db->Query("SELECT XA011 FROM XQAPPROVE WHERE XA002=? AND XA003<99", {keys});
  // The page is UTF-8 while the database values are in the ANSI code page, so a name is converted
  // before it is searched for.
  for (const auto& n : names) EXPECT_NE(html.find(vcl::AnsiToUtf8(VarToStr(n[0]))), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // The name must still be readable on the page in escaped form; dropping it would satisfy the
  // check above but not this one.
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;"), std::string::npos);
}

// Unlike the approval information, which reports errors inside its answer, this call raises
// EDatabaseError, and the message must say what was wrong.
TEST_F(WorkflowTest, WebServiceRefusesWhatItDoesNotServe) {
  auto sheet = db->Query("SELECT ME007 FROM XQSME LIMIT 1");
  auto form = Load(VarToStr(sheet[0][0]));
  // A form id and sheet number that exist, so a row that uses them is refused for its method or
  // address and not for its sheet.
  const std::string formId = Text(form, "//TargetFormID"), sheetNo = Text(form, "//TargetSheetNo");
  // An empty address selects the fixture's service. The row with a document type declaration
  // expects the same fault as broken XML, so a request that brings its own entities is turned away
  // before they matter.
  struct Case {
    std::string request, address, fault;
  } cases[] = {
      {Request("GetApproveInfo", formId, sheetNo), "", "request method 'GetApproveInfo'"},
      {Request("", formId, sheetNo), "", "request method ''"},
      {"<Request><RequestMethod>GetApproveOpinion</RequestMethod>", "", "not well-formed"},
      {"not xml at all", "", "not well-formed"},
      {"", "", "not well-formed"},
      {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Request>&e;</Request>", "",
       "not well-formed"},
      {"<Answer><RequestMethod>GetApproveOpinion</RequestMethod></Answer>", "", "root element"},
      {Request("GetApproveOpinion", "", ""), "", "names no TargetFormID"},
      {Request("GetApproveOpinion", formId, "QD-NONE"), "", "no sheet 'QD-NONE'"},
      {Request("GetApproveOpinion", formId, sheetNo), "http://elsewhere/service",
       "not the company's workflow"},
  };
  for (const auto& c : cases) {
    try {
      c.address.empty() ? CallWebService(c.request) : CallWebService(c.request, c.address);
      // Reached when nothing was thrown. An exception of another type isn't caught below and fails
      // the test too.
      ADD_FAILURE() << "accepted: " << c.request;
    } catch (const vcl::EDatabaseError& e) {
      EXPECT_NE(std::string(e.Message).find(c.fault), std::string::npos) << e.Message;
    }
  }
}

}  // namespace
}  // namespace appserver
