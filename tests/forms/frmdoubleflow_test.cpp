// The master-detail window's workflow sign-off: the routines by tables (the
// settings row found, the kinds each status and confirm value send, the
// picture files, the sign-off information answer, the opinion request and
// its answer), then the window over the in-process server with the real
// transaction manager behind the client object: the flow settings, the
// commands per status, a queued document, a missing field list, a send
// that queues its job and locks the document, the document's pictures,
// the sign-off information and the opinion page, and the approved
// document's commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/SignOffDialogs.h"
#include "kernel/knlProps.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/VariantStream.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"
#include "standins/appserver/ApprovalService.h"
#include "standins/appserver/DemoWorkflow.h"
#include "tests/forms/FlowWindowSteps.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {

using namespace vcl;

// --- Routines

TEST(FlowRoutines, StatusClasses) {
  // Status values are matched whole and by case. "s" is not "S", and "02" is neither "0" nor "2",
  // so both fall into the class Nothing together with the empty status.
  const std::pair<const char*, TFlowStatusClass> cases[] = {
      {"0", TFlowStatusClass::Open},         {"2", TFlowStatusClass::Open},
      {"3", TFlowStatusClass::Open},         {"1", TFlowStatusClass::UnderSignOff},
      {"4", TFlowStatusClass::UnderSignOff}, {"5", TFlowStatusClass::UnderSignOff},
      {"6", TFlowStatusClass::UnderSignOff}, {"S", TFlowStatusClass::UnderSignOff},
      {"N", TFlowStatusClass::Nothing},      {"", TFlowStatusClass::Nothing},
      {"s", TFlowStatusClass::Nothing},      {"02", TFlowStatusClass::Nothing},
      {"7", TFlowStatusClass::Nothing}};
  for (const auto& [status, cls] : cases) EXPECT_EQ(FlowStatusClassOf(status), cls) << status;
}

// The last argument chooses between two rules of precedence for the same two lists. With {"****",
// "EC03"} and EC03, the program settings answer row 1, the type's own, while the workflow tables
// answer row 0, the "****" row.
TEST(FlowRoutines, TheSettingsRowOfADocumentTypeInBothModes) {
  const struct {
    std::vector<const char*> Types;
    const char* DocType;
    bool Tables;
    // The expected index in the list, or -1 where neither the type nor a usable "****" row is
    // there.
    int Row;
  } cases[] = {
      // The program settings: the type's own row, else "****".
      {{"****", "EC03"}, "EC03", false, 1},
      {{"****", "EC03"}, "EC01", false, 0},
      {{"EC01", "EC03"}, "EC02", false, -1},
      // The workflow tables: "****" wins over the type's own row.
      {{"****", "EC03"}, "EC03", true, 0},
      {{"EC03", "****"}, "EC03", true, 1},
      {{"EC03"}, "EC03", true, 0},
      {{"EC01"}, "EC03", true, -1},
      // Names are compared exactly, in any order of the list.
      {{"ec03", "EC03 "}, "EC03", false, -1},
      {{"EC09", "EC01", "EC03"}, "EC03", false, 2},
      {{}, "EC03", false, -1},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (const char* t : c.Types) list.Add(t);
    // The mode is part of the failure text because the same document type occurs under both.
    EXPECT_EQ(FindFlowSettingsRow(list, c.DocType, c.Tables), c.Row) << c.DocType << " " << c.Tables;
  }
}

// A settings row of nine values from a text with "|" for character 3.
AnsiString Row(const char* Text) { return StringReplace(Text, "|", AnsiString(1, char(3)), {rfReplaceAll}); }

// Each kind reads its own place of the nine values: kind 3 the first, kind 2 the seventh, kind 1
// the eighth and kind 0 the ninth. The first value may be "Y", "y" or "C". The status and the
// confirm value must fit the kind as well, so {2, "N||||||Y|N|N"} sends with "3" and "Y" but not
// with "2" and "Y".
TEST(FlowRoutines, TheKindsASettingsRowSendsByStatusAndConfirmValue) {
  const struct {
    Byte Kind;
    const char* Settings;
    const char* Status;
    const char* Confirm;
    bool Sent;
  } cases[] = {
      {3, "Y||||||N|N|N", "0", "N", true},
      {3, "C||||||N|N|N", "2", "N", true},
      {3, "y||||||N|N|N", "N", "N", true},
      {3, "N||||||Y|Y|Y", "0", "N", false},
      {3, "Y||||||N|N|N", "3", "N", false},
      {3, "Y||||||N|N|N", "0", "Y", false},
      {3, "Y||||||N|N|N", "", "N", false},   // an empty status occurs nowhere
      {3, "Y||||||N|N|N", "02", "N", true},  // a part of "02N"
      {3, "Y||||||N|N|N", "S", "N", false},
      {2, "N||||||Y|N|N", "3", "Y", true},
      {2, "N||||||Y|N|N", "2", "Y", false},
      {2, "N||||||Y|N|N", "0", "N", false},
      {1, "N||||||N|Y|N", "2", "N", true},
      {1, "N||||||N|Y|N", "3", "N", false},
      {0, "N||||||N|N|Y", "0", "V", true},
      {0, "N||||||N|N|Y", "2", "V", false},
      {0, "N||||||N|N|Y", "N", "N", false},
      {3, "Y", "0", "N", true},  // a short row: the missing values are empty
      {2, "Y", "3", "Y", false},
      {4, "Y||||||Y|Y|Y", "0", "N", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FlowKindAllowed(c.Kind, Row(c.Settings), c.Status, c.Confirm), c.Sent)
        << int(c.Kind) << " " << c.Settings << " " << c.Status << " " << c.Confirm;
  // The action codes run against the kinds: here each code is 3 less the kind, so kind 3 gives "0"
  // and kind 0 gives "3". Mixing up the two numberings would turn a confirmation into another
  // action.
  const std::pair<Byte, const char*> codes[] = {{3, "0"}, {2, "1"}, {1, "2"}, {0, "3"}};
  for (const auto& [kind, code] : codes) EXPECT_EQ(FlowActionCode(kind), code);
}

// The stem becomes part of a file name, so the keys must not bring in a path. "||" turns into "-",
// "*" into a blank, and separators, colons, quotes and control characters into "_". Dots may stay:
// without a slash, "EC03-.._.._etc" is one plain name in the same folder.
TEST(FlowRoutines, PictureStemsCannotNameAnotherFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"EC03||20240100005", "EC03-20240100005"},
      {"EC03||A*B", "EC03-A B"},
      {"EC03||..||x", "EC03-..-x"},
      {"EC03||../../etc", "EC03-.._.._etc"},
      {"EC\\03||C:x", "EC_03-C_x"},
      {"a?b\"c<d>e|f", "a_b_c_d_e_f"},
      {"tab\there", "tab_here"},
      {"", ""},
  };
  for (const auto& [keys, stem] : cases) EXPECT_EQ(FlowPictureStem(keys), stem) << keys;
  // A GB character stays whole; one whose second byte is "\" does not.
  EXPECT_EQ(FlowPictureStem("EC03||\xD5\xC5"), "EC03-\xD5\xC5");
  // The two bytes 81 and 5C form one character whose second byte looks like a path separator. The
  // pair is replaced as a unit by one "_", so neither a lone lead byte nor a backslash is left in
  // the name.
  EXPECT_EQ(FlowPictureStem("EC03||\x81\\x"), "EC03-_x");
}

// A picture file is the stem, "_", a page number in digits and the extension, whose case does not
// matter. The names that come close must be passed over: letters or nothing for the page, a longer
// stem, a further suffix, or something before the stem. Pages sort as numbers, so 10 comes after
// 2, where a sort by text would put it first.
TEST(FlowRoutines, PictureFilesAreMatchedExactlyAndOrderedByPage) {
  // The process id keeps test runs at the same time out of each other's folder. Removing the
  // folder first clears what an aborted run with the same id may have left.
  const std::string dir = GetTempPath() + "flow-pictures-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"EC03-1_10.GIF", "EC03-1_2.gif", "EC03-1_1.GIF", "EC03-1_x.GIF", "EC03-1_.GIF",
                           "EC03-12_1.GIF", "EC03-1_1.JPG", "EC03-1_3.GIF.bak", "xEC03-1_4.GIF"})
    WriteFileAtomic(dir + "/" + name, "p");
  // A folder whose name fits the pattern is no picture, so page 5 must be absent from the result
  // below.
  std::filesystem::create_directories(dir + "/EC03-1_5.GIF");
  std::vector<AnsiString> names;
  for (const AnsiString& f : FlowPictureFiles(dir, "EC03-1", ".GIF")) names.push_back(ExtractFileName(f));
  EXPECT_EQ(names, (std::vector<AnsiString>{"EC03-1_1.GIF", "EC03-1_2.gif", "EC03-1_10.GIF"}));
  names.clear();
  for (const AnsiString& f : FlowPictureFiles(dir, "EC03-1", ".JPG")) names.push_back(ExtractFileName(f));
  EXPECT_EQ(names, std::vector<AnsiString>{"EC03-1_1.JPG"});
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(FlowPictureFiles(dir + "/missing", "EC03-1", ".GIF").empty());
  std::filesystem::remove_all(dir);
}

// Taking an element returns its content and cuts it out of the text passed in, so repeated calls
// walk through a list. The order of the calls matters: taking B first carries its inner A away,
// and the next A found is therefore "3" and not "2".
TEST(FlowRoutines, ElementsAreTakenOutOfTheirText) {
  AnsiString text = "<A>1</A><B><A>2</A></B><A>3</A>";
  EXPECT_EQ(TakeXmlElement(text, "A"), "1");
  EXPECT_EQ(text, "<B><A>2</A></B><A>3</A>");
  EXPECT_EQ(TakeXmlElement(text, "B"), "<A>2</A>");
  EXPECT_EQ(TakeXmlElement(text, "A"), "3");
  EXPECT_EQ(text, "");
  // Without an end tag nothing is taken and the text stays as it was. A loop that repeats until
  // the text is used up would therefore not end on such input.
  AnsiString open = "<A>no end";
  EXPECT_EQ(TakeXmlElement(open, "A"), "");
  EXPECT_EQ(open, "<A>no end");
  // The element's name must match as a whole: "AB" does not count as an "A".
  AnsiString other = "<AB>x</AB>";
  EXPECT_EQ(TakeXmlElement(other, "A"), "");
}

// Two passes: the first with one record, the second with two parallel
// branches, the first of them holding two records.
const char* const kApproveAnswer =
    "<RetVal><RetInfo><ErrNum>0</ErrNum><ErrDis></ErrDis></RetInfo><ApproveInfo><PassNoInfoList>"
    "<PassNoInfo><PassNo>1</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>主管</"
    "FlowRole>"
    "<RecTime>2024-02-01 09:30:00</RecTime><ApproveTime>2024-02-01 15:30:00</ApproveTime>"
    "<ApproveRet>同意</ApproveRet><RecPersonId>zhangwm</RecPersonId><RecPersonName>张伟明</RecPersonName>"
    "<ApprovePersonId>zhangwm</ApprovePersonId><ApprovePersonName>张伟明</ApprovePersonName>"
    "</BranchInfo></BranchInfoList></PassNoInfo>"
    "<PassNoInfo>  </PassNoInfo>"
    "<PassNoInfo><PassNo>2</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>经理</"
    "FlowRole>"
    "<RecTime>t1</RecTime><ApproveTime>a1</ApproveTime><ApproveRet>同意</ApproveRet>"
    "<RecPersonId>chenjy</RecPersonId><RecPersonName>陈静怡</RecPersonName><ApprovePersonId>chenjy"
    "</ApprovePersonId><ApprovePersonName>陈静怡</ApprovePersonName>"
    "<RecTime>t2</RecTime><ApproveTime></ApproveTime><ApproveRet>签核中</ApproveRet>"
    "<RecPersonId>liujg</RecPersonId><RecPersonName>刘建国</RecPersonName><ApprovePersonId></ApprovePersonId>"
    "<ApprovePersonName></ApprovePersonName></BranchInfo>"
    "<BranchInfo><BranchNo>2</BranchNo><FlowRole>品管</FlowRole><RecTime>t3</RecTime><ApproveTime></"
    "ApproveTime>"
    "<ApproveRet>签核中</ApproveRet><RecPersonId>zhaoyt</RecPersonId><RecPersonName>赵雅婷</RecPersonName>"
    "<ApprovePersonId></ApprovePersonId><ApprovePersonName></ApprovePersonName></BranchInfo>"
    "</BranchInfoList></PassNoInfo></PassNoInfoList></ApproveInfo></RetVal>";

// Each record becomes one row of ten texts: pass, branch, role, time received, time signed,
// result, then id and name of the receiver and of the signer. The pass, branch and role stand once
// in the answer and are repeated for each record of the branch, so the second pass yields three
// rows. The blank pass element between the two yields none.
TEST(FlowRoutines, TheSignOffStepsOfAnAnswer) {
  const TApproveInfo info = SplitApproveInfo(kApproveAnswer);
  EXPECT_EQ(info.ErrNum, "0");
  using R = std::vector<AnsiString>;
  const std::vector<R> expected = {
      R{"1", "1", "主管", "2024-02-01 09:30:00", "2024-02-01 15:30:00", "同意", "zhangwm", "张伟明",
        "zhangwm", "张伟明"},
      R{"2", "1", "经理", "t1", "a1", "同意", "chenjy", "陈静怡", "chenjy", "陈静怡"},
      R{"2", "1", "经理", "t2", "", "签核中", "liujg", "刘建国", "", ""},
      R{"2", "2", "品管", "t3", "", "签核中", "zhaoyt", "赵雅婷", "", ""}};
  EXPECT_EQ(info.Rows, expected);

  // An answer with an error number other than "0" keeps its number and text for the message and
  // has no rows.
  const TApproveInfo error = SplitApproveInfo(
      "<RetVal><RetInfo><ErrNum>7</ErrNum><ErrDis>表单不存在</ErrDis></RetInfo><ApproveInfo><PassNoInfoList>"
      "<PassNoInfo><PassNo>1</PassNo></PassNoInfo></PassNoInfoList></ApproveInfo></RetVal>");
  EXPECT_EQ(error.ErrNum, "7");
  EXPECT_EQ(error.ErrDis, "表单不存在");
  EXPECT_TRUE(error.Rows.empty());
  // No answer at all is no "0"; an unclosed element ends the reading.
  EXPECT_EQ(SplitApproveInfo("").ErrNum, "");
  // Neither the pass number nor its pass element is closed here. The error number, read from the
  // intact part before them, remains "0", and the damaged pass adds no row.
  const TApproveInfo cut = SplitApproveInfo(
      "<RetVal><RetInfo><ErrNum>0</ErrNum></RetInfo><ApproveInfo><PassNoInfoList><PassNoInfo><PassNo>1"
      "</PassNoInfoList></ApproveInfo></RetVal>");
  EXPECT_EQ(cut.ErrNum, "0");
  EXPECT_TRUE(cut.Rows.empty());
}

// The six arguments land in fixed places of the request: sender address, receiver address, site
// name, logon id, form and sheet number. The system id is not an argument but a constant of the
// request.
TEST(FlowRoutines, TheOpinionRequestEscapesItsValues) {
  EXPECT_EQ(
      ApproveOpinionRequest("127.0.0.1", "localhost", "示范站点", "admin", "DIZO27F", "QD-EC03-1"),
      "<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>127.0.0.1</SenderIP>"
      "<ReceiverIP>localhost</ReceiverIP><XqSiteName>示范站点</XqSiteName><XqLogonID>admin</XqLogonID>"
      "<SystemID>Vavudo</SystemID></LogOnInfo><RequestContent><ContentText><Form>"
      "<TargetFormID>DIZO27F</TargetFormID><TargetSheetNo>QD-EC03-1</TargetSheetNo></Form></ContentText>"
      "</RequestContent></Request>");
  // Markup inside a value must arrive as text. If the user's "</XqLogonID>" were copied as it is,
  // it would end the element early and add another one to the request.
  const AnsiString hostile = ApproveOpinionRequest("a", "b", "S&<x>", "u</XqLogonID><X>", "F", "S");
  EXPECT_NE(hostile.find("<XqSiteName>S&amp;&lt;x&gt;</XqSiteName>"), AnsiString::npos) << hostile;
  EXPECT_NE(hostile.find("<XqLogonID>u&lt;/XqLogonID&gt;&lt;X&gt;</XqLogonID>"), AnsiString::npos) << hostile;
}

TEST(FlowRoutines, OnlyWebAddressesOfAnOpinionAnswerAreOpened) {
  // The address is put in without escaping, so the cases have to write "&amp;" themselves to get
  // "&" back.
  const auto answer = [](const char* url) {
    return AnsiString("<Response><ResponseContent><ContentText><URL>") + url +
           "</URL></ContentText></ResponseContent></Response>";
  };
  const std::pair<AnsiString, const char*> cases[] = {
      {answer("http://127.0.0.1:8080/quenda/DEMO/01/opinion?form=F&amp;sheet=S"),
       "http://127.0.0.1:8080/quenda/DEMO/01/opinion?form=F&sheet=S"},
      {answer(" HTTPS://example.test/p "), "HTTPS://example.test/p"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + answer("http://localhost/x"), "http://localhost/x"},
      {answer("file:///tmp/opinion.html"), ""},
      {answer("javascript:alert(1)"), ""},
      {answer("C:\\Windows\\system32\\calc.exe"), ""},
      {answer("http://"), ""},
      {"<Response><ResponseContent/></Response>", ""},
  };
  for (const auto& [text, url] : cases) EXPECT_EQ(ApproveOpinionUrl(text), url) << text;
  // Text that is not well-formed raises an exception, unlike a well-formed answer without an
  // address, which gives an empty text.
  EXPECT_THROW(ApproveOpinionUrl("<Response><URL>"), Exception);
}

// --- The window

// The master-detail test window with the change order's sign-off status
// field, a transaction request of its own and the steps it took.
class TFlowWindow : public TfrmDoubleTest {
  VCL_CLASS(TFlowWindow, TfrmDoubleTest)
  explicit TFlowWindow(TComponent* AOwner) : TfrmDoubleTest(AOwner) {}

  // The calls of the two overridden checks, in order. The tests read from it how far a send got
  // before it stopped.
  std::vector<AnsiString> Steps;
  // The answer of CanChangeConfirm; false plays a program window that refuses the change.
  bool AllowChange = true;
  bool BadRequest = false;  // a request the transaction manager cannot read

  // The base class sets its defaults first, so the status field named here is the one that stands.
  void InitDefaults() override {
    TfrmDoubleTest::InitDefaults();
    SetFlowField("TA011");
  }
  // The call is recorded before the answer is given, so a refused check shows up in Steps too.
  bool CanChangeConfirm(Byte Kind) override {
    Steps.push_back("CanChangeConfirm " + IntToStr(Kind));
    return AllowChange;
  }
  // The transaction manager's request for the current document (its date
  // as the confirm date).
  bool PrepareConfirm(Byte Kind, bool AskDate, Variant& TxnParams, Variant& Request) override {
    // " ask" marks a call that wants the user to be asked for the confirm date, as the menu
    // command does.
    Steps.push_back("PrepareConfirm " + IntToStr(Kind) + (AskDate ? " ask" : ""));
    TDataSet* head = TestDm()->cdsMain;
    TxnParams = VarArrayOf({"Quorvane.TxnManager", Broker->ProgramID});
    // The values come from the head as the window loaded it, not from the database. FLAG is the
    // record's change count: when the stored row has moved on meanwhile, the transaction manager
    // sees the difference and refuses the check.
    const Variant detail =
        VarArrayOf({"", "N", Kind == 3 ? "DO" : "UNDO", head->FieldByName("TA001")->AsString(),
                    head->FieldByName("TA002")->AsString(), head->FieldByName("FLAG")->AsInteger(), "",
                    head->FieldByName("TA003")->AsString(), Broker->ProgramID});
    Request = VarArrayOf({"TXN" + Broker->ProgramID, Broker->CompanyID, "S", Broker->UserID, "", detail,
                          "936", "936", "936", false});
    // One element in place of ten, which the transaction manager rejects with a plain error text
    // and not with a coded "E" answer.
    if (BadRequest) Request = VarArrayOf({"TXN" + Broker->ProgramID});
    return true;
  }
};

// A host manager whose report program writes the pictures of a document:
// Pages files of the stem of its print parameters, each "page N".
class TPictureHost : public TFakeHostManager {
 public:
  // How many pages a run writes; the files are numbered from 1.
  int Pages = 2;
  // The options of each run in the order of the calls, for the tests to look into afterwards.
  std::vector<Variant> Options;
  TPictureHost() {
    // Takes the place of the host's ExecWork. The third argument holds the options, and their
    // third element the print parameters: the picture format at 1 and the path at 2. The handler
    // captures nothing and reaches the counters through the object it is called on.
    Publish({{{"ExecWork", DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
                 auto& host = static_cast<TPictureHost&>(self);
                 const Variant options(args[2]);
                 host.Options.push_back(options);
                 const Variant params = options[2];
                 // The path is the folder and stem without page or extension, so with two pages it
                 // becomes "..._2.GIF" and then "..._1.GIF".
                 const AnsiString path = VarToStr(params[2]);
                 const AnsiString ext = params[1].AsInteger() == 1 ? ".JPG" : ".GIF";
                 // Written last page first: the window orders them by page.
                 for (int page = host.Pages; page >= 1; --page)
                   WriteFileAtomic(path + "_" + IntToStr(page) + ext, "page " + IntToStr(page));
                 return Variant(Integer(0));
               }}}});
  }
};

using TFlowWindowPtr = std::unique_ptr<TFlowWindow, TFlowWindowDeleter>;

// The fixture puts itself between the window and its surroundings at two places: the job call is
// recorded and passed on, and the two sign-off dialogs are answered by functions. The rest, such
// as the database and the transaction check, runs for real in process, so tests can look at stored
// rows after a send.
class FlowWindowTest : public ::testing::Test {
 protected:
  TFormsWorld world;
  // A reference into world, which therefore has to be declared before it.
  TScriptedModalDriver& driver = world.env.driver;
  std::vector<Variant> jobs;  // the INSERTXQJOB parameters
  // One entry for each time the window asks for the sign-off information to be shown.
  std::vector<Variant> shownRows;
  // The urgency and the next person, as the send dialog would return them. They come back as
  // elements 9 and 10 of the job.
  Variant sendAnswer = VarArrayOf({2, "zhangwm"});
  // False plays a user who cancels the send dialog.
  bool sendOk = true;

  void SetUp() override {
    SetResourceFolder(FORMS_RESOURCES_DIR);
    // Each message text is its own number, so the tests compare numbers and do not depend on the
    // wording.
    for (const char* m : {"E200130", "E200132", "E200128", "E200129", "E000004"})
      world.env.host->Messages[m] = AnsiString(m) + " %s";
    world.env.host->Messages["I200007"] = "I200007";
    // The parameters are kept and the call then goes on to the real service. The queue row is thus
    // really written, which the tests of the locked document rely on.
    world.env.counter["INSERTXQJOB"] = [this](const Variant& params) {
      jobs.push_back(params);
      return world.env.services->GetCounter("INSERTXQJOB", params);
    };
    // Both functions capture this fixture, so they must not stay registered longer than it lives.
    RegisterSignOffDialogs(
        [this](TMzForm*, Variant& result) {
          // The result is filled in only for a confirmed dialog; after a cancel the window's
          // variable stays untouched.
          if (sendOk) result = sendAnswer;
          return sendOk;
        },
        [this](const Variant& rows) { shownRows.push_back(rows); });
  }
  // Empty functions replace the ones that point into this fixture, which is destroyed next.
  void TearDown() override { RegisterSignOffDialogs({}, {}); }

  // The program file and the work manager are set before Initialize, which needs them. Pictures
  // are switched off after it, so that a value loaded during the start cannot switch them on
  // again; tests that want pictures set "Y" themselves. A failed Initialize is noted with EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  TFlowWindowPtr Open(const char* Number = kOpenOrder) {
    TFlowWindowPtr w(static_cast<TFlowWindow*>(CreateForm(TFlowWindow::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    w->CreateGifBeforeSend = "N";
    OpenOrder(*w, Number);
    return w;
  }
  void OpenOrder(TFlowWindow& w, const char* Number) { OpenFlowOrder(w, Number); }
  // Sets head values without saving them.
  void SetHead(TFlowWindow& w, const char* Status, const char* Confirm) { SetFlowHead(w, Status, Confirm); }
  std::vector<AnsiString> Messages() const { return MessageTexts(driver); }
  AnsiString Scalar(const std::string& sql) { return world.env.Scalar(sql); }
  // The status as stored in the database. FlowStatus of the window tells what the user sees, and
  // the two are checked separately.
  std::string Status(const char* Number) {
    return Scalar(std::string("SELECT TA011 FROM BOMTA WHERE TA001='EC03' AND TA002='") + Number + "'");
  }
  // A window whose type confirms through sign-off by Setting ("Y" or "C"),
  // with a new document of that type numbered Number, not yet saved.
  TFlowWindowPtr EnterNewOrder(const char* Setting, const char* Number) {
    // The setting has to be stored before Open, since the window reads its flow settings while it
    // opens.
    world.env.db->Exec("UPDATE ADMMQ SET MQ003=? WHERE MQ001='DIZO27' AND MQ002='EC03'",
                       {std::string(Setting)});
    TFlowWindowPtr w = Open();
    w->IsKeepOnAdd = false;
    // The caller must test for null: it means that the new document could not be entered.
    if (!EnterFlowOrder(*w, Number)) return nullptr;
    // Whatever was queued up to here is dropped, so the tests count the jobs of the save alone.
    jobs.clear();
    return w;
  }
  // The window's job (14 or 16 elements) of the last INSERTXQJOB call, read
  // back from the broker's shape: [company, program, keys, user, [user,
  // company, program, element 1, element 2, element 0, elements 3 to 11,
  // the table and field descriptions], "N", "", Null, Null, "", "936",
  // (picture, sizes,) procedure].
  std::vector<Variant> LastJob() const {
    // Stays empty when no job was sent, so callers check the size before they index it.
    std::vector<Variant> out;
    if (jobs.empty()) return out;
    // The call's first parameter is the whole job array. All indexes below start from the array's
    // own lower bound, which need not be 0.
    const Variant inner = jobs.back()[jobs.back().LowBound(1)];
    const int base = inner.LowBound(1);
    const Variant job = inner[base + 4];
    const int j = job.LowBound(1);
    // The broker moved the window's element 0 behind elements 1 and 2. Taking places 5, 3 and 4
    // restores the order form, condition, field values.
    out = {job[j + 5], job[j + 3], job[j + 4]};
    for (int i = 6; i <= 14; ++i) out.push_back(job[j + i]);
    // Fourteen elements mean a job with pictures; without them the picture and its sizes are left
    // out and there are twelve. The result then has 3 + 9 + 2 + 2 = 16 elements in place of 14,
    // and the table and field descriptions move from 12 and 13 to 14 and 15.
    if (inner.ElementCount() == 14) {
      out.push_back(inner[base + 11]);
      out.push_back(inner[base + 12]);
    }
    out.push_back(job[j + 15]);
    out.push_back(job[j + 16]);
    return out;
  }
};

// The two sources fill the same pair of lists, in which a type and its settings share one index.
// Changing the system value alone does not refill them, so LoadFlowSettings is called after it.
TEST_F(FlowWindowTest, TheFlowSettingsComeFromTheProgramSettingsOrTheWorkflowTables) {
  TFlowWindowPtr w = Open();
  EXPECT_TRUE(w->btnQuenda->Visible());
  ASSERT_EQ(w->FlowDocTypes->Count(), 1);
  EXPECT_EQ(w->FlowDocTypes->Strings(0), "EC03");
  EXPECT_EQ(w->FlowSettings->Strings(0), Row("Y|Y|||||N|N|N"));

  w->Broker->SetSysValue("SYS174", "Y");
  w->LoadFlowSettings();
  ASSERT_EQ(w->FlowDocTypes->Count(), 2);
  EXPECT_EQ(w->FlowDocTypes->Strings(0), "****");
  EXPECT_EQ(w->FlowSettings->Strings(0), Row("N||||||N|N|N"));
  EXPECT_EQ(w->FlowDocTypes->Strings(1), "EC03");
  EXPECT_EQ(w->FlowSettings->Strings(1), Row("Y||||||N|N|N"));
  // Both "Y": the "****" row decides, and it does not send.
  EXPECT_FALSE(w->CanSendToFlow(3));
  // The lists stay as loaded, but with this switch off the type's own row wins over "****" again.
  // Row 1 starts with "Y", so kind 3 may be sent.
  w->Broker->SetSysValue("SYS060", "N");
  EXPECT_TRUE(w->CanSendToFlow(3));
  // CanSendToFlow also leaves the way of sending behind: the first value of the row it used.
  EXPECT_EQ(w->FlowAutoSend, "Y");
}

// The button needs the workflow switched on and a status field. It further needs either the
// address and the site of the service or SYS174 at "Y", which makes both unnecessary, as the
// fourth case shows.
TEST_F(FlowWindowTest, TheButtonNeedsTheWorkflowAndAStatusField) {
  TFlowWindowPtr w = Open();
  const struct {
    const char *Sys060, *Sys174, *Ip, *Site, *Field;
    bool Visible;
  } cases[] = {{"Y", "N", "127.0.0.1", "site", "TA011", true},  {"Y", "N", "", "site", "TA011", false},
               {"Y", "N", "127.0.0.1", "", "TA011", false},     {"Y", "Y", "", "", "TA011", true},
               {"N", "Y", "127.0.0.1", "site", "TA011", false}, {"Y", "Y", "127.0.0.1", "site", "", false}};
  for (const auto& c : cases) {
    w->Broker->SetSysValue("SYS060", c.Sys060);
    w->Broker->SetSysValue("SYS174", c.Sys174);
    w->Broker->QuendaIP = c.Ip;
    w->Broker->QuendaSite = c.Site;
    w->SetFlowField(c.Field);
    EXPECT_EQ(w->FlowButtonVisible(), c.Visible) << c.Sys060 << c.Sys174 << c.Ip << c.Site << c.Field;
  }
}

// The demo row for EC03 ends in three "N", so at first just kind 3 can be sent, however well
// status and confirm value fit the others.
TEST_F(FlowWindowTest, CanSendToFlowByTheSettingsStatusAndConfirmValue) {
  TFlowWindowPtr w = Open();
  const struct {
    const char* Status;
    const char* Confirm;
    Byte Kind;
    bool Sent;
  } cases[] = {{"0", "N", 3, true},  {"N", "N", 3, true},  {"2", "N", 3, true}, {"3", "N", 3, false},
               {"1", "N", 3, false}, {"S", "N", 3, false}, {"", "N", 3, false}, {"0", "Y", 3, false},
               {"3", "Y", 2, false}, {"0", "N", 1, false}, {"0", "V", 0, false}};
  for (const auto& c : cases) {
    SetHead(*w, c.Status, c.Confirm);
    EXPECT_EQ(w->CanSendToFlow(c.Kind), c.Sent) << c.Status << c.Confirm << int(c.Kind);
  }
  // A type without its own row takes the "****" row.
  w->FlowDocTypes->Clear();
  // The two lists run in parallel; clearing one without the other would pair types with foreign
  // settings.
  w->FlowSettings->Clear();
  w->FlowDocTypes->Add("****");
  w->FlowSettings->Add(Row("C||||||Y|Y|Y"));
  SetHead(*w, "0", "N");
  EXPECT_TRUE(w->CanSendToFlow(3));
  EXPECT_EQ(w->FlowAutoSend, "C");
  EXPECT_TRUE(w->CanSendToFlow(1));
  // The question about kind 1 empties the value that the question about kind 3 had set, so it must
  // be read right after the call it belongs to.
  EXPECT_EQ(w->FlowAutoSend, "");
  SetHead(*w, "3", "Y");
  EXPECT_TRUE(w->CanSendToFlow(2));
  // No row for the type, or no settings at all.
  w->FlowDocTypes->Clear();
  // The settings list still holds a row that would allow kind 2. Without a matching type it must
  // not be used.
  w->FlowDocTypes->Add("EC01");
  EXPECT_FALSE(w->CanSendToFlow(2));
  w->FlowDocTypes->Clear();
  w->FlowSettings->Clear();
  EXPECT_FALSE(w->CanSendToFlow(2));
}

// Three groups show here: not yet sent ("0", "2") can be edited and sent but not confirmed
// directly, under sign-off ("1", "S", "5") can just be viewed, and approved ("3") can be edited
// and viewed but not sent again. "N" and the unknown "X" are treated as documents outside the
// workflow.
TEST_F(FlowWindowTest, TheCommandsFollowTheStatus) {
  TFlowWindowPtr w = Open();
  const struct {
    const char* Status;
    bool Edit, Confirm, GoConfirm, View;
  } cases[] = {{"0", true, false, true, true},   {"2", true, false, true, true},
               {"3", true, true, false, true},   {"1", false, false, false, true},
               {"S", false, false, false, true}, {"5", false, false, false, true},
               {"N", true, true, false, false},  {"X", true, true, false, false}};
  for (const auto& c : cases) {
    // A case before this one may have switched the command off, and the update takes commands away
    // without giving this one back. Each case therefore starts with it enabled.
    w->miGoConfirm->SetEnabled(true);
    SetHead(*w, c.Status, "N");
    EXPECT_EQ(w->btnEdit->Enabled(), c.Edit) << c.Status;
    EXPECT_EQ(w->miEdit->Enabled(), c.Edit) << c.Status;
    EXPECT_EQ(w->btnDelete->Enabled(), c.Edit) << c.Status;
    // Confirming directly is off while it goes through sign-off.
    if (!c.Confirm) { EXPECT_FALSE(w->btnConfirm->Enabled()) << c.Status; }
    // The button may be off for reasons that have nothing to do with sign-off, so where confirming
    // is allowed the test asks just that menu and button agree.
    EXPECT_EQ(w->miConfirm->Enabled(), w->btnConfirm->Enabled()) << c.Status;
    EXPECT_EQ(w->miGoConfirm->Enabled(), c.GoConfirm) << c.Status;
    EXPECT_EQ(w->miViewQuenda->Enabled(), c.View) << c.Status;
    if (!c.View || !c.Edit) { EXPECT_FALSE(w->miGoUnConfirm->Enabled()) << c.Status; }
  }
}

TEST_F(FlowWindowTest, AQueuedDocumentIsRefusedBeforeItsCheck) {
  TFlowWindowPtr w = Open();
  // Puts a waiting job for this document straight into the queue. XQ003 holds the document's keys
  // joined by "||", the form in which the window looks for them.
  world.env.db->Exec(
      "INSERT INTO XQJOBQUE (COMPANY, CREATOR, CREATE_DATE, FLAG, XQ001, XQ002, XQ003, XQ004, XQ005, XQ006, "
      "XQ007) VALUES ('01', 'admin', '20240301 08:00:00', 1, '01', 'DIZO27', ?, 'S', '', '', '')",
      {std::string("EC03||") + kOpenOrder});
  EXPECT_TRUE(w->IsJobQueued());
  w->SendToFlow(1, 3, 1);
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"E200130"});
  // Not even CanChangeConfirm was called, so the queue is looked at first.
  EXPECT_TRUE(w->Steps.empty());
  EXPECT_TRUE(jobs.empty());
}

TEST_F(FlowWindowTest, NoFieldListIsReportedOnlyWhenAsked) {
  TFlowWindowPtr w = Open();
  // Without the workflow switch nothing is checked before the field list,
  // which the program has for EC03 only.
  w->Broker->SetSysValue("SYS060", "N");
  // The stored document changes its type behind the window's back and is then opened again under
  // the new one.
  world.env.db->Exec("UPDATE BOMTA SET TA001='EC09' WHERE TA001='EC03' AND TA002=?",
                     {std::string(kOpenOrder)});
  w->OpenWithCondition(w->TestDm()->cdsMain, AnsiString("TA001='EC09' AND TA002='") + kOpenOrder + "'", "");
  w->SendToFlow(1, 3, 1);
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"E200132"});
  // The window's own check came before the search for the field list, and PrepareConfirm was not
  // reached.
  EXPECT_EQ(w->Steps, std::vector<AnsiString>{"CanChangeConfirm 3"});
  driver.Records.clear();
  // With 0 as the last argument the same failure ends the send without a message.
  w->SendToFlow(1, 3, 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(jobs.empty());
}

// Follows one send from the menu to the database. The window asks its own check, prepares the
// request and queues the job; then the queue row, the stored document and the window must all show
// "S".
TEST_F(FlowWindowTest, ASendQueuesTheJobAndLocksTheDocument) {
  // The stored status is set before the window opens. The document starts with "N", for which the
  // send command is switched off.
  world.env.db->Exec("UPDATE BOMTA SET TA011='0' WHERE TA001='EC03' AND TA002=?", {std::string(kOpenOrder)});
  TFlowWindowPtr w = Open();
  w->miGoConfirm->SetEnabled(true);
  w->UpdateActions();
  ASSERT_TRUE(w->miGoConfirm->Enabled());
  w->miGoConfirm->Click();
  EXPECT_EQ(w->Steps, (std::vector<AnsiString>{"CanChangeConfirm 3", "PrepareConfirm 3 ask"}));
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"I200007"});
  ASSERT_EQ(jobs.size(), 1u);
  const std::vector<Variant> job = LastJob();
  ASSERT_EQ(job.size(), 14u);
  EXPECT_EQ(VarToStr(job[0]), appserver::kDemoSignOffForm);
  EXPECT_EQ(VarToStr(job[1]), AnsiString("BOMTA.TA001 = 'EC03' and BOMTA.TA002 = '") + kOpenOrder + "'");
  // Every field of the list: name, kind and value, the body's of its
  // current line.
  const AnsiString item = w->TestDm()->cdsBody1->FieldByName("TB104")->AsString();
  // Each field is written as name, kind and value, ended by ";". The two head fields come first,
  // then the field of the body line the window stands on.
  EXPECT_EQ(VarToStr(job[2]), "TA005,C,品质改善;TA009,C,20240109;TB104,C," + item + ";");
  EXPECT_EQ(VarToStr(job[3]), "0");
  EXPECT_EQ(VarToStr(job[5]), "0");
  // The same joined keys that the queue row is found by below.
  EXPECT_EQ(VarToStr(job[6]), AnsiString("EC03||") + kOpenOrder);
  EXPECT_EQ(VarToStr(job[7]), "Quorvane.TxnManager");
  // This and the next value are the answer of the send dialog, sendAnswer.
  EXPECT_EQ(VarToStr(job[9]), "2");
  EXPECT_EQ(VarToStr(job[10]), "zhangwm");
  EXPECT_EQ(VarToStr(job[12]), "BOMTA;TA001,TA002||BOMTB;TB001,TB002,TB003");
  EXPECT_EQ(VarToStr(job[13]), "M;TA005,C,变更原因||M;TA009,C,单据日期||D;TB104,C,主件品号");
  // The window's answer: the fields with their values.
  ASSERT_TRUE(VarIsArray(w->ResultValue));
  EXPECT_EQ(w->ResultValue.ElementCount(), 3);

  EXPECT_EQ(Scalar(std::string("SELECT XQ004 FROM XQJOBQUE WHERE XQ003='EC03||") + kOpenOrder + "'"), "S");
  EXPECT_EQ(Status(kOpenOrder), "S");
  EXPECT_EQ(w->FlowStatus(), "S");
  // Once the job waits, nothing that changes the document may be offered, neither as a button nor
  // as a menu item. Viewing the sign-off stays possible.
  for (TControl* c : std::initializer_list<TControl*>{w->btnEdit, w->btnDelete, w->btnConfirm,
                                                      w->btnUnConfirm, w->btnInvalid})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  for (TMenuItem* m : {w->miEdit, w->miDelete, w->miConfirm, w->miUnConfirm, w->miInvalid, w->miGoConfirm,
                       w->miGoUnConfirm, w->miGoInvalid})
    EXPECT_FALSE(m->Enabled()) << m->Name();
  EXPECT_TRUE(w->miViewQuenda->Enabled());
  // Sending again finds the job queued.
  driver.Records.clear();
  w->SendToFlow(1, 3, 1);
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"E200130"});
}

// A new document whose type confirms through sign-off goes as soon as it is
// saved: with "Y" at normal urgency from its sender, with "C" through the
// send dialog.
TEST_F(FlowWindowTest, ANewDocumentIsSentForSignOffAsSoonAsItIsSaved) {
  // Two numbers, because the first document remains in the database when the second is entered.
  // The dialog would answer "2" and "zhangwm", so "1" and "admin" in the first case prove that it
  // was not used.
  const struct {
    const char *Setting, *Number, *Urgency, *Person;
  } cases[] = {{"Y", "20240301031", "1", "admin"}, {"C", "20240301032", "2", "zhangwm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    TFlowWindowPtr w = EnterNewOrder(c.Setting, c.Number);
    ASSERT_NE(w, nullptr);
    // No send command is called here; the save itself starts it.
    ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
    ASSERT_EQ(jobs.size(), 1u) << ::testing::PrintToString(Messages());
    const std::vector<Variant> job = LastJob();
    EXPECT_EQ(VarToStr(job[6]), AnsiString("EC03||") + c.Number);
    EXPECT_EQ(VarToStr(job[9]), c.Urgency);
    EXPECT_EQ(VarToStr(job[10]), c.Person);
    EXPECT_EQ(Status(c.Number), "S");
  }
}

// A new document entered under another document's number is numbered anew
// by the server: it is the one sent and marked, the other stays as it was.
TEST_F(FlowWindowTest, ANewDocumentTheServerNumberedAnewIsTheOneSent) {
  // The document is entered under a number that is already taken, which makes a mistake visible: a
  // send that used the typed number would mark the existing document.
  TFlowWindowPtr w = EnterNewOrder("Y", kOpenOrder);
  ASSERT_NE(w, nullptr);
  // With these two the server assigns the number while saving, so the keys known before the save
  // are no longer right after it.
  w->TestDm()->AutoKeyField = "TA002";
  w->TestDm()->AutoKeyFlag = true;
  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  ASSERT_NE(w->SavedNumber, AnsiString(kOpenOrder));
  ASSERT_EQ(jobs.size(), 1u) << ::testing::PrintToString(Messages());
  EXPECT_EQ(VarToStr(LastJob()[6]), "EC03||" + w->SavedNumber);
  EXPECT_EQ(Status(w->SavedNumber.c_str()), "S");
  EXPECT_EQ(Status(kOpenOrder), "N");
  // The window's head must carry the new number as well, or its next action would address the
  // other document.
  EXPECT_EQ(w->TestDm()->cdsMain->FieldByName("TA002")->AsString(), w->SavedNumber);
}

// Four ways for a send to end early, one after the other on the same window. None of them may
// leave a job, and each needs the messages of the one before cleared.
TEST_F(FlowWindowTest, ACancelledSendDialogOrARefusedCheckSendsNothing) {
  TFlowWindowPtr w = Open();
  sendOk = false;
  w->SendToFlow(1, 3, 1);
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(Status(kOpenOrder), "N");
  // The transaction manager refuses a document changed meanwhile: its "E"
  // message, and nothing is sent.
  sendOk = true;
  // Raises the stored change count by one while the window keeps the old one, as if somebody else
  // had saved the document.
  world.env.db->Exec("UPDATE BOMTA SET FLAG=FLAG+1 WHERE TA001='EC03' AND TA002=?",
                     {std::string(kOpenOrder)});
  driver.Records.clear();
  // The refusal is shown first and then ends the send with a silent exception, so that the calling
  // code does not run on.
  EXPECT_THROW(w->SendToFlow(1, 3, 1), EAbort);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].substr(0, 7), "E200129");
  EXPECT_TRUE(jobs.empty());
  // A check that cannot run (no coded answer): its text, nothing sent.
  world.env.db->Exec("UPDATE BOMTA SET FLAG=FLAG-1 WHERE TA001='EC03' AND TA002=?",
                     {std::string(kOpenOrder)});
  w->BadRequest = true;
  driver.Records.clear();
  // The malformed request is caught at the check, so this send stops before a job is made as well.
  EXPECT_THROW(w->SendToFlow(1, 3, 1), EAbort);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("ten elements"), AnsiString::npos) << Messages()[0];
  EXPECT_TRUE(jobs.empty());
  w->BadRequest = false;
  // A program window's refusal ends it silently.
  w->AllowChange = false;
  driver.Records.clear();
  w->SendToFlow(1, 3, 1);
  EXPECT_TRUE(Messages().empty());
}

// Checks the whole path of the pictures: old ones removed, new ones written by the report program,
// read in page order into one block of bytes, and deleted after the send.
TEST_F(FlowWindowTest, TheDocumentsPicturesGoWithTheJobInPageOrder) {
  auto host = std::make_shared<TPictureHost>();
  TFlowWindowPtr w = Open();
  // The manager is exchanged after Open, so the options recorded by this host come from the send
  // and not from the start of the window.
  w->Broker->WorkManager = OleObject(host);
  w->CreateGifBeforeSend = "Y";
  const AnsiString folder = IncludeTrailingBackslash(w->ClientFolder) + "c_temp\\01\\";
  ForceDirectories(folder);
  // Another document's picture and an old one of this document.
  WriteFileAtomic(folder + "EC03-202401000051_1.GIF", "other");
  // A page 7 left from an earlier run would be sent as a third page if it were not removed before
  // the report runs.
  WriteFileAtomic(folder + AnsiString("EC03-") + kOpenOrder + "_7.GIF", "old");
  w->SendToFlow(1, 3, 1);
  ASSERT_EQ(host->Options.size(), 1u);
  const Variant params = host->Options[0][2];
  // 11 marks a run that makes pictures; the next test counts such runs by the same value.
  EXPECT_EQ(host->Options[0][0].AsInteger(), 11);
  // 2 asks for GIF files and 1 for JPG.
  EXPECT_EQ(params[1].AsInteger(), 2);
  EXPECT_EQ(VarToStr(params[2]), folder + "EC03-" + kOpenOrder);
  EXPECT_EQ(params[3].AsInteger(), 96);
  EXPECT_EQ(VarToStr(params[0][1]), kOpenOrder);
  const std::vector<Variant> job = LastJob();
  ASSERT_EQ(job.size(), 16u);
  AnsiString bytes;
  // The block is a variant array of single bytes. Page 1 comes first although the host wrote it
  // last.
  for (int i = job[12].LowBound(1); i <= job[12].HighBound(1); ++i) bytes += char(job[12][i].AsInteger());
  EXPECT_EQ(bytes, "page 1page 2");
  // The length of each page, needed to cut the joined bytes apart again: "page 1" and "page 2"
  // have six each.
  EXPECT_EQ(VarToStr(job[13]), "6;6");
  EXPECT_EQ(VarToStr(job[14]), "BOMTA;TA001,TA002||BOMTB;TB001,TB002,TB003");
  EXPECT_EQ(VarToStr(job[15]).substr(0, 8), "M;TA005,");
  // The pictures of this document are gone after the send, while the other document's file below
  // is still there with its content.
  EXPECT_TRUE(FlowPictureFiles(folder, AnsiString("EC03-") + kOpenOrder, ".GIF").empty());
  EXPECT_EQ(ReadFileBytes(folder + "EC03-202401000051_1.GIF"), "other");
  EXPECT_EQ(Status(kOpenOrder), "S");

  // A site whose name holds "§" takes JPG pictures.
  world.env.db->Exec("DELETE FROM XQJOBQUE");
  // With the queue emptied and the status back at "0", the document can be sent a second time.
  // Otherwise it would be refused as queued.
  world.env.db->Exec("UPDATE BOMTA SET TA011='0' WHERE TA001='EC03' AND TA002=?", {std::string(kOpenOrder)});
  OpenOrder(*w, kOpenOrder);
  w->Broker->QuendaSite = "site" + vcl::WideToAnsi(u"§");
  w->SendToFlow(1, 3, 1);
  ASSERT_EQ(host->Options.size(), 2u);
  EXPECT_EQ(host->Options[1][2][1].AsInteger(), 1);
  EXPECT_EQ(LastJob().size(), 16u);
}

TEST_F(FlowWindowTest, APictureFailingTwiceIsLoggedAndShownAndNothingIsSent) {
  TFlowWindowPtr w = Open();
  w->CreateGifBeforeSend = "Y";
  // The test host's report program writes nothing.
  EXPECT_THROW(w->SendToFlow(1, 3, 1), EAbort);
  int pictureRuns = 0;
  // Counts the picture runs among the calls the host recorded; calls with other options do not
  // matter.
  for (const auto& call : world.env.host->WorkCalls)
    if (VarIsArray(call[2]) && call[2][0].AsInteger() == 11) ++pictureRuns;
  // One repetition after the first failure, then the window gives up.
  EXPECT_EQ(pictureRuns, 2);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "送签生成图片失败，请检查相关设置，\r并把log文件发给研发相关人员进行分析！");
  // The user sees a general message, while the cause goes into the program's log together with the
  // date.
  const std::string log = world.env.Log("DIZO27");
  EXPECT_NE(log.find(FormatDateTime("yyyy-mm-dd", Now())), std::string::npos) << log;
  EXPECT_NE(log.find("wrote no picture"), std::string::npos) << log;
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(Status(kOpenOrder), "N");
}

TEST_F(FlowWindowTest, TheSignOffInformationOfADocument) {
  TFlowWindowPtr w = Open(kSignedOrder);
  ASSERT_EQ(w->FlowStatus(), "1");
  w->miViewQuendaClick(nullptr);
  ASSERT_EQ(shownRows.size(), 1u) << ::testing::PrintToString(Messages());
  const Variant rows = shownRows[0];
  // The number of rows is compared with the stored sign-off records, not with a fixed figure, so
  // more demo data does not break the test. Both sides are text because the query returns text.
  EXPECT_EQ(std::to_string(rows.ElementCount()),
            Scalar(std::string("SELECT COUNT(*) FROM XQAPPROVE WHERE XA002='EC03||") + kSignedOrder + "'"));
  const Variant first = rows[rows.LowBound(1)];
  EXPECT_EQ(first.ElementCount(), 10);
  EXPECT_EQ(VarToStr(first[first.LowBound(1)]), "1");
  // Nothing to show for a document not sent or on its way.
  for (const char* status : {"0", "S", "N"}) {
    driver.Records.clear();
    SetHead(*w, status, "N");
    w->miViewQuendaClick(nullptr);
    ASSERT_EQ(Messages(), std::vector<AnsiString>{"表单未送签或在传送中，无签核信息 !"}) << status;
    EXPECT_EQ(driver.Records[0].Type, mtError);
  }
  // Still the one display from the start, so none of the three refused cases opened the dialog.
  EXPECT_EQ(shownRows.size(), 1u);
}

TEST_F(FlowWindowTest, AnErrorNumberOfTheAnswerIsShown) {
  TFlowWindowPtr w = Open();
  // A value set beforehand, to prove that a failed answer empties the variable and does not leave
  // old rows in it.
  Variant rows = 5;
  EXPECT_FALSE(w->ParseApproveInfo(
      "<RetVal><RetInfo><ErrNum>7</ErrNum><ErrDis>no sheet</ErrDis></RetInfo><ApproveInfo/></RetVal>", rows));
  EXPECT_TRUE(rows.IsEmpty());
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"取签核信息失败 !\n\r错误代号: 7\n\r错误消息: no sheet"});
  EXPECT_TRUE(w->ParseApproveInfo(kApproveAnswer, rows));
  // The four records of the answer: one of the first pass and three of the second.
  EXPECT_EQ(rows.ElementCount(), 4);
}

TEST_F(FlowWindowTest, TheOpinionPageOpensOnlyOnThisMachinesService) {
  // Port 0 lets the system pick a free one, which is read back with Port() for the comparison
  // below.
  appserver::ApprovalService service(world.env.demo.storage().Dir(), 0);
  service.StartServing();
  std::vector<TShellCall> opened;
  // The hook catches the call that would start a browser and keeps its parameters. It holds a
  // reference to a local list, so the previous hook must be back in place before the test ends.
  TShellExecuteHook previous = SetShellExecuteHook([&](const TShellCall& call) {
    opened.push_back(call);
    return true;
  });
  TFlowWindowPtr w = Open(kSignedOrder);
  // With the workflow tables in use, the same menu command opens the opinion page instead of the
  // dialog with the steps.
  w->Broker->SetSysValue("SYS174", "Y");
  w->miViewQuendaClick(nullptr);
  ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(Messages());
  EXPECT_EQ(opened[0].Verb, "open");
  const AnsiString url = opened[0].File;
  // rfind with position 0 looks at the beginning of the text alone, so the result 0 means that the
  // address starts with this prefix.
  EXPECT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(service.Port()) + "/quenda/DEMO/01/opinion?", 0),
            0u)
      << url;
  // The address is really fetched, which shows that it leads to a page about this document and is
  // not just well formed.
  const appserver::HttpResponse page = appserver::HttpCall("GET", url, "", "");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(std::string("QD-EC03-") + kSignedOrder), std::string::npos);

  // An address of another machine is refused by the server, nothing opened.
  world.env.db->Exec("UPDATE MZTMB SET MB008='http://10.1.2.3/quenda/ApproveService' WHERE MB001='01'");
  // The exception is caught by hand because its text is checked as well; reaching the line after
  // the click is the failure.
  try {
    w->miViewQuendaClick(nullptr);
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_NE(AnsiString(e.Message).find("not an http address on this machine"), AnsiString::npos)
        << e.Message;
  }
  EXPECT_EQ(opened.size(), 1u);
  SetShellExecuteHook(previous);
  service.Stop();
}

// The same command goes two ways by the confirm value of an approved document: "N" confirms it
// with kind 3, "Y" takes the confirmation back with kind 2.
TEST_F(FlowWindowTest, AnApprovedDocumentIsConfirmedOrReopenedByRight) {
  TFlowWindowPtr w = Open();
  SetHead(*w, "3", "N");
  w->mConfirmErpClick(nullptr);
  SetHead(*w, "3", "Y");
  w->mConfirmErpClick(nullptr);
  EXPECT_EQ(w->Calls, (std::vector<AnsiString>{"ChangeConfirm 3", "ChangeConfirm 2"}));
  // Without the right or the host's permission nothing happens.
  w->Calls.clear();
  // The head still holds "3" and "Y" here, so this right is the one the undo asks for. Confirming
  // is tried next, with the host's permission bit removed.
  w->CanUnconfirm = false;
  w->mConfirmErpClick(nullptr);
  SetHead(*w, "3", "N");
  w->Permissions &= ~pmConfirm;
  w->mConfirmErpClick(nullptr);
  EXPECT_TRUE(w->Calls.empty());
  // Reopening writes "0" and saves it.
  w->TestDm()->cdsMain->CancelUpdates();
  world.env.db->Exec("UPDATE BOMTA SET TA011='3' WHERE TA001='EC03' AND TA002=?", {std::string(kOpenOrder)});
  OpenOrder(*w, kOpenOrder);
  // Reopening stores its result at once, so the status is read from the database and not from the
  // window.
  w->mUpdateConfirmClick(nullptr);
  EXPECT_EQ(Status(kOpenOrder), "0");
  world.env.db->Exec("UPDATE BOMTA SET TA011='3' WHERE TA001='EC03' AND TA002=?", {std::string(kOpenOrder)});
  OpenOrder(*w, kOpenOrder);
  w->CanSignOff = false;
  w->mUpdateConfirmClick(nullptr);
  // Without the right to sign off the stored status remains "3".
  EXPECT_EQ(Status(kOpenOrder), "3");
}

// Belongs to VCL_CLASS in the class above, which gives CreateForm the class reference it creates
// the window from.
VCL_IMPLEMENT_CLASS(TFlowWindow)

}  // namespace dizo::test
