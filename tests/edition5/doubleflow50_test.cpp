// Edition 5.0's workflow sign-off in the master-detail window, over the
// application server in process with the real transaction manager behind
// its client object: the button's rule, the settings always from the
// program settings, the type's own row first, the sign-off items tied to
// the direct commands, the twelve-value job without picture, the document
// marked as soon as the broker queued it, the checks made whatever SYS060
// says, and the sign-off information asked for whatever the status, with
// the edition's fixed error text and its reading of the branches.
#include <gtest/gtest.h>

#include "forms/SignOffDialogs.h"
#include "kernel/knlProps.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"
#include "standins/appserver/DemoWorkflow.h"
#include "tests/forms/FlowWindowSteps.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {

using namespace vcl;

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// A settings row of nine values from a text with "|" for character 3.
AnsiString Row(const char* Text) { return StringReplace(Text, "|", AnsiString(1, char(3)), {rfReplaceAll}); }

// --- The reading of the sign-off information

// One pass with a branch of three records, a numbered branch without
// records and a branch without number; a second pass without any branch
// number.
const char* const kBranches =
    "<RetVal><RetInfo><ErrNum>0</ErrNum><ErrDis></ErrDis></RetInfo><ApproveInfo><PassNoInfoList>"
    "<PassNoInfo><PassNo>1</PassNo><BranchInfoList>"
    "<BranchInfo><BranchNo>1</BranchNo><FlowRole>经理</FlowRole>"
    "<RecTime>t1</RecTime><ApproveTime>a1</ApproveTime><ApproveRet>同意</ApproveRet><RecPersonId>p1</"
    "RecPersonId>"
    "<RecPersonName>n1</RecPersonName><ApprovePersonId>p1</ApprovePersonId><ApprovePersonName>n1</"
    "ApprovePersonName>"
    "<RecTime>t2</RecTime><ApproveTime>a2</ApproveTime><ApproveRet>同意</ApproveRet><RecPersonId>p2</"
    "RecPersonId>"
    "<RecPersonName>n2</RecPersonName><ApprovePersonId>p2</ApprovePersonId><ApprovePersonName>n2</"
    "ApprovePersonName>"
    "<RecTime>t3</RecTime><ApproveTime></ApproveTime><ApproveRet>签核中</ApproveRet><RecPersonId>p3</"
    "RecPersonId>"
    "<RecPersonName>n3</RecPersonName><ApprovePersonId></ApprovePersonId><ApprovePersonName></"
    "ApprovePersonName>"
    "</BranchInfo>"
    "<BranchInfo><BranchNo>2</BranchNo><FlowRole>品管</FlowRole></BranchInfo>"
    "<BranchInfo><FlowRole>无号</FlowRole><RecTime>t9</RecTime><RecPersonId>p9</RecPersonId></BranchInfo>"
    "</BranchInfoList></PassNoInfo>"
    "<PassNoInfo><PassNo>2</PassNo><BranchInfoList><BranchInfo><FlowRole>x</FlowRole><RecTime>t8</RecTime>"
    "<RecPersonId>p8</RecPersonId></BranchInfo></BranchInfoList></PassNoInfo>"
    "</PassNoInfoList></ApproveInfo></RetVal>";

TEST(ApproveInfo50, OnlyTheFirstBranchOfAPassIsReadOneRowPerBranchNumber) {
  using R = std::vector<AnsiString>;
  // The branch of three records gives one row; the pass's further branches
  // and the second pass, whose first branch has no number, give none.
  const TApproveInfo info = SplitApproveInfo(kBranches, 50);
  EXPECT_EQ(info.ErrNum, "0");
  EXPECT_EQ(info.Rows, (std::vector<R>{R{"1", "1", "经理", "t1", "a1", "同意", "p1", "n1", "p1", "n1"}}));
  // Edition 9.0 reads every record of every branch.
  const TApproveInfo nine = SplitApproveInfo(kBranches, 90);
  ASSERT_EQ(nine.Rows.size(), 5u);
  EXPECT_EQ(nine.Rows[3][2], "无号");
  EXPECT_EQ(nine.Rows[4][0], "2");

  auto answer = [](const std::string& Passes) {
    return "<RetVal><RetInfo><ErrNum>0</ErrNum></RetInfo><ApproveInfo><PassNoInfoList>" + Passes +
           "</PassNoInfoList></ApproveInfo></RetVal>";
  };
  const struct {
    const char* name;
    std::string passes;
    std::vector<R> rows;
  } cases[] = {
      {"two numbers in one branch: a row each, each with the next values",
       "<PassNoInfo><PassNo>3</PassNo><BranchInfoList><BranchInfo>"
       "<BranchNo>1</BranchNo><FlowRole>r1</FlowRole><RecTime>t1</RecTime><RecPersonId>p1</RecPersonId>"
       "<BranchNo>2</BranchNo><FlowRole>r2</FlowRole><RecTime>t2</RecTime><RecPersonId>p2</RecPersonId>"
       "</BranchInfo></BranchInfoList></PassNoInfo>",
       {R{"3", "1", "r1", "t1", "", "", "p1", "", "", ""},
        R{"3", "2", "r2", "t2", "", "", "p2", "", "", ""}}},
      {"a pass without its number: an empty pass number",
       "<PassNoInfo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>r</FlowRole></BranchInfo>"
       "</BranchInfoList></PassNoInfo>",
       {R{"", "1", "r", "", "", "", "", "", "", ""}}},
      {"one record a pass: every record a row",
       "<PassNoInfo><PassNo>1</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>a</"
       "FlowRole>"
       "<RecPersonId>p1</RecPersonId></BranchInfo></BranchInfoList></PassNoInfo>"
       "<PassNoInfo><PassNo>1</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>a</"
       "FlowRole>"
       "<RecPersonId>p2</RecPersonId></BranchInfo></BranchInfoList></PassNoInfo>",
       {R{"1", "1", "a", "", "", "", "p1", "", "", ""}, R{"1", "1", "a", "", "", "", "p2", "", "", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitApproveInfo(answer(c.passes), 50).Rows, c.rows) << c.name;
}

TEST(ApproveInfo50, AnErrorAnswerHasTheEditionsFixedText) {
  EXPECT_EQ(ApproveErrorText50("5", "x"), "取签核信息失败 !\n\r错误代号 : 5\n\r错误消息 : x");
  const TApproveInfo info = SplitApproveInfo(
      "<RetVal><RetInfo><ErrNum>5</ErrNum><ErrDis>x</ErrDis></RetInfo><ApproveInfo>"
      "<PassNoInfoList><PassNoInfo><PassNo>1</PassNo><BranchInfoList><BranchInfo><BranchNo>1"
      "</BranchNo></BranchInfo></BranchInfoList></PassNoInfo></PassNoInfoList></ApproveInfo>"
      "</RetVal>",
      50);
  EXPECT_EQ(info.ErrNum, "5");
  EXPECT_EQ(info.ErrDis, "x");
  EXPECT_TRUE(info.Rows.empty());
}

TEST(SignOffJob50, TwelveValuesTheLastAnEmptyText) {
  TfrmDouble::TFlowJobParts parts;
  parts.FormID = "DIZO27F";
  parts.KeyWhere = "BOMTA.TA001 = 'EC03'";
  parts.FieldValues = "TA005,C,x;";
  parts.Action = "2";
  parts.KeyText = "EC03||1";
  parts.FieldDescription = "M;TA005,C,reason";  // not sent in this edition
  parts.TxnParams = VarArrayOf({"Quorvane.TxnManager", "DIZO27"});
  // Arrays of any lower bound.
  parts.Choice = VarArrayCreate({1, 2}, varVariant);
  parts.Choice.PutElement({1}, 3);
  parts.Choice.PutElement({2}, "zhangwm");
  const std::vector<Variant> job = SignOffJob50(parts, "DIZO27R", "0");
  ASSERT_EQ(job.size(), 12u);
  const char* const expected[] = {"DIZO27F", "BOMTA.TA001 = 'EC03'", "TA005,C,x;", "2", "DIZO27R", "0",
                                  "EC03||1", "Quorvane.TxnManager",  "DIZO27",     "3", "zhangwm", ""};
  for (size_t i = 0; i < job.size(); ++i) EXPECT_EQ(VarToStr(job[i]), expected[i]) << i;
  EXPECT_FALSE(job[11].IsEmpty() || job[11].IsNull()) << "a text";
}

// --- The window

// The forms tests' master-detail window with the change order's sign-off
// status field and an edition 5.0 transaction request (nine elements).
class TFlowWindow50 : public TfrmDoubleTest {
  VCL_CLASS(TFlowWindow50, TfrmDoubleTest)
  explicit TFlowWindow50(TComponent* AOwner) : TfrmDoubleTest(AOwner) {}

  std::vector<AnsiString> Steps;

  // Edition 5.0 takes the id from its module's file: here the test program.
  void GetProgramID(AnsiString& ID) override { ID = "DIZO27"; }
  void InitDefaults() override {
    TfrmDoubleTest::InitDefaults();
    SetFlowField("TA011");
  }
  bool CanChangeConfirm(Byte Kind) override {
    Steps.push_back("CanChangeConfirm " + IntToStr(Kind));
    return true;
  }
  bool PrepareConfirm(Byte Kind, bool AskDate, Variant& TxnParams, Variant& Request) override {
    Steps.push_back("PrepareConfirm " + IntToStr(Kind) + (AskDate ? " ask" : ""));
    TDataSet* head = TestDm()->cdsMain;
    TxnParams = VarArrayOf({"Quorvane.TxnManager", Broker->ProgramID});
    const Variant detail =
        VarArrayOf({"", "N", Kind == 3 ? "DO" : "UNDO", head->FieldByName("TA001")->AsString(),
                    head->FieldByName("TA002")->AsString(), head->FieldByName("FLAG")->AsInteger(), "",
                    head->FieldByName("TA003")->AsString(), Broker->ProgramID});
    Request = VarArrayOf(
        {"TXN" + Broker->ProgramID, Broker->CompanyID, "S", Broker->UserID, "", detail, "936", "936", "936"});
    return true;
  }
};

using TFlowWindowPtr = std::unique_ptr<TFlowWindow50, TFlowWindowDeleter>;

class FlowWindow50 : public ::testing::Test {
 protected:
  TFormsWorld world;
  TScriptedModalDriver& driver = world.env.driver;
  std::vector<Variant> jobs;  // the INSERTXQJOB parameters
  std::vector<Variant> shownRows;
  // The counter's answer to INSERTXQJOB; -1: the job queue's own.
  int queueAnswer = -1;

  void SetUp() override {
    SetResourceFolder(FORMS_RESOURCES_DIR);
    // As the host's catalogue has them: each text takes one argument.
    for (const char* m : {"E200130", "E200132", "I200007", "E200128", "E200129"})
      world.env.host->Messages[m] = AnsiString(m) + " %s";
    world.env.counter["INSERTXQJOB"] = [this](const Variant& params) {
      jobs.push_back(params);
      if (queueAnswer >= 0) return Variant(Integer(queueAnswer));
      return world.env.services->GetCounter("INSERTXQJOB", params);
    };
    RegisterSignOffDialogs(
        [](TMzForm*, Variant& result) {
          result = VarArrayOf({2, "zhangwm"});
          return true;
        },
        [this](const Variant& rows) { shownRows.push_back(rows); });
    world.env.db->Exec("UPDATE BOMTA SET TA011='0' WHERE TA001='EC03' AND TA002=?",
                       {std::string(kOpenOrder)});
    // The services of an edition 5.0 host answer in the shapes it reads.
    world.env.services->SetEdition("5.0");
  }
  void TearDown() override { RegisterSignOffDialogs({}, {}); }

  TFlowWindowPtr Open(const char* Number = kOpenOrder) {
    TFlowWindowPtr w(static_cast<TFlowWindow50*>(CreateForm(TFlowWindow50::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    // The test host serves the validator, look-ups and counter only.
    w->Broker->ComList = csValidator | csF2Window | csCounter;
    EXPECT_TRUE(w->Initialize(VarArrayOf({"admin", "01", "DEMO", Integer(0), AnsiString("5.0")})));
    // Edition 5.0 makes no picture whatever this says.
    w->CreateGifBeforeSend = "Y";
    OpenOrder(*w, Number);
    // What opening showed is not the sign-off's.
    driver.Records.clear();
    return w;
  }
  void OpenOrder(TFlowWindow50& w, const char* Number) { OpenFlowOrder(w, Number); }
  // Sets head values without saving them.
  void SetHead(TFlowWindow50& w, const char* Status, const char* Confirm) { SetFlowHead(w, Status, Confirm); }
  std::vector<AnsiString> Messages() const { return MessageTexts(driver); }
  std::string Scalar(const std::string& sql) { return world.env.Scalar(sql); }
  std::string Status(const char* Number = kOpenOrder) {
    return Scalar(std::string("SELECT TA011 FROM BOMTA WHERE TA001='EC03' AND TA002='") + Number + "'");
  }
  // The window's job of the last INSERTXQJOB call, read back from the
  // edition 5.0 broker's shape: [company, program, keys, user, [user,
  // company, program, element 1, element 2, element 0, elements 3 to 11],
  // "N", "", Null, Null, "", "936"].
  std::vector<Variant> LastJob(int* Outer = nullptr) const {
    std::vector<Variant> out;
    if (jobs.empty()) return out;
    const Variant inner = jobs.back()[jobs.back().LowBound(1)];
    if (Outer != nullptr) *Outer = inner.ElementCount();
    const Variant job = inner[inner.LowBound(1) + 4];
    const int j = job.LowBound(1);
    if (job.ElementCount() != 15) return out;
    out = {job[j + 5], job[j + 3], job[j + 4]};
    for (int i = 6; i <= 14; ++i) out.push_back(job[j + i]);
    return out;
  }
};

TEST_F(FlowWindow50, TheButtonNeedsAddressSiteStatusFieldAndTheWorkflowSwitch) {
  TFlowWindowPtr w = Open();
  const struct {
    const char *Sys060, *Sys174, *Ip, *Site, *Field;
    bool Visible;
  } cases[] = {
      {"Y", "N", "127.0.0.1", "site", "TA011", true},
      {"Y", "N", "", "site", "TA011", false},
      {"Y", "N", "127.0.0.1", "", "TA011", false},
      {"N", "N", "127.0.0.1", "site", "TA011", false},
      {"Y", "N", "127.0.0.1", "site", "", false},
      // No workflow tables in this edition: SYS174 changes nothing.
      {"Y", "Y", "", "", "TA011", false},
      {"Y", "Y", "127.0.0.1", "site", "TA011", true},
      {"N", "Y", "127.0.0.1", "site", "TA011", false},
  };
  for (const auto& c : cases) {
    w->Broker->SetSysValue("SYS060", c.Sys060);
    w->Broker->SetSysValue("SYS174", c.Sys174);
    w->Broker->QuendaIP = c.Ip;
    w->Broker->QuendaSite = c.Site;
    w->SetFlowField(c.Field);
    EXPECT_EQ(w->FlowButtonVisible(), c.Visible) << c.Sys060 << c.Sys174 << c.Ip << c.Site << c.Field;
  }
}

TEST_F(FlowWindow50, TheSettingsComeFromTheProgramSettingsAndTheTypesOwnRowComesFirst) {
  TFlowWindowPtr w = Open();
  ASSERT_TRUE(w->btnQuenda->Visible());
  w->Broker->SetSysValue("SYS174", "Y");
  w->LoadFlowSettings();
  ASSERT_EQ(w->FlowDocTypes->Count(), 1);
  EXPECT_EQ(w->FlowDocTypes->Strings(0), "EC03");
  EXPECT_EQ(w->FlowSettings->Strings(0), Row("Y|Y|||||N|N|N"));
  // With SYS060 and SYS174 "Y" the type's own row still wins over "****".
  w->FlowDocTypes->Clear();
  w->FlowSettings->Clear();
  w->FlowDocTypes->Add("****");
  w->FlowSettings->Add(Row("N||||||N|N|N"));
  w->FlowDocTypes->Add("EC03");
  w->FlowSettings->Add(Row("C||||||N|N|N"));
  EXPECT_TRUE(w->CanSendToFlow(3));
  EXPECT_EQ(w->FlowAutoSend, "C");
  // A type without its own row takes "****".
  w->FlowDocTypes->Delete(1);
  w->FlowSettings->Delete(1);
  EXPECT_FALSE(w->CanSendToFlow(3));
}

TEST_F(FlowWindow50, TheSignOffItemsAreOfferedWhereTheDirectCommandIs) {
  TFlowWindowPtr w = Open();
  // Confirming, unconfirming and invalidating all go through sign-off.
  w->FlowSettings->Clear();
  w->FlowSettings->Add(Row("Y||||||Y|Y|N"));
  const struct {
    const char* Status;
    const char* Confirm;
    bool Right;  // the user's confirm right
    bool GoConfirm, Confirm_, GoUnConfirm, UnConfirm, GoInvalid, Invalid;
  } cases[] = {
      {"0", "N", true, true, false, false, false, true, false},
      {"2", "N", true, true, false, false, false, true, false},
      // "3" is not sent for confirming: the direct command stays.
      {"3", "N", true, false, true, false, false, false, true},
      {"0", "Y", true, false, false, true, false, false, false},
      {"3", "Y", true, false, false, true, false, false, false},
      // Without the confirm right neither confirm command is offered.
      {"0", "N", false, false, false, false, false, true, false},
      // Under sign-off everything is off; "N" offers nothing to send.
      {"S", "N", true, false, false, false, false, false, false},
      {"N", "N", true, false, true, false, false, false, true},
      // An invalid document offers neither restoring nor sending.
      {"0", "V", true, false, false, false, false, false, false},
      {"N", "V", true, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    w->CanConfirm = c.Right;
    // The items start off: only the direct commands can turn them on.
    for (TMenuItem* m : {w->miGoConfirm, w->miGoUnConfirm, w->miGoInvalid}) m->SetEnabled(false);
    SetHead(*w, c.Status, c.Confirm);
    const std::string at = std::string(c.Status) + c.Confirm + (c.Right ? " right" : " no right");
    EXPECT_EQ(w->miGoConfirm->Enabled(), c.GoConfirm) << at;
    EXPECT_EQ(w->btnConfirm->Enabled(), c.Confirm_) << at;
    EXPECT_EQ(w->miConfirm->Enabled(), w->btnConfirm->Enabled()) << at;
    EXPECT_EQ(w->miGoUnConfirm->Enabled(), c.GoUnConfirm) << at;
    EXPECT_EQ(w->btnUnConfirm->Enabled(), c.UnConfirm) << at;
    EXPECT_EQ(w->miUnConfirm->Enabled(), w->btnUnConfirm->Enabled()) << at;
    EXPECT_EQ(w->miGoInvalid->Enabled(), c.GoInvalid) << at;
    EXPECT_EQ(w->btnInvalid->Enabled(), c.Invalid) << at;
    EXPECT_EQ(w->miInvalid->Enabled(), w->btnInvalid->Enabled()) << at;
    // Nothing presses the command: restoring is never offered.
    EXPECT_FALSE(w->miInvalid->Checked()) << at;
    EXPECT_FALSE(w->btnInvalid->Down()) << at;
  }
  EXPECT_EQ(w->miGoConfirm->Caption(), "送签-审核");
}

TEST_F(FlowWindow50, ASendHandsTwelveValuesWithoutPictureAndMarksTheDocument) {
  TFlowWindowPtr w = Open();
  ASSERT_TRUE(w->miGoConfirm->Enabled());
  w->miGoConfirm->Click();
  EXPECT_EQ(w->Steps, (std::vector<AnsiString>{"CanChangeConfirm 3", "PrepareConfirm 3 ask"}));
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"I200007"});
  ASSERT_EQ(jobs.size(), 1u);
  int outer = 0;
  const std::vector<Variant> job = LastJob(&outer);
  EXPECT_EQ(outer, 11) << "no picture, no procedure name";
  ASSERT_EQ(job.size(), 12u);
  EXPECT_EQ(VarToStr(job[0]), appserver::kDemoSignOffForm);
  EXPECT_EQ(VarToStr(job[1]), AnsiString("BOMTA.TA001 = 'EC03' and BOMTA.TA002 = '") + kOpenOrder + "'");
  const AnsiString item = w->TestDm()->cdsBody1->FieldByName("TB104")->AsString();
  EXPECT_EQ(VarToStr(job[2]), "TA005,C,品质改善;TA009,C,20240109;TB104,C," + item + ";");
  EXPECT_EQ(VarToStr(job[3]), "0");
  EXPECT_EQ(VarToStr(job[5]), "0");
  EXPECT_EQ(VarToStr(job[6]), AnsiString("EC03||") + kOpenOrder);
  EXPECT_EQ(VarToStr(job[7]), "Quorvane.TxnManager");
  EXPECT_EQ(VarToStr(job[8]), "DIZO27");
  EXPECT_EQ(VarToStr(job[9]), "2");
  EXPECT_EQ(VarToStr(job[10]), "zhangwm");
  EXPECT_FALSE(job[11].IsEmpty() || job[11].IsNull()) << "an empty text";
  EXPECT_EQ(VarToStr(job[11]), "");
  // No report program was run for a picture.
  for (const auto& call : world.env.host->WorkCalls)
    EXPECT_FALSE(VarIsArray(call[2]) && call[2][0].AsInteger() == 11);

  EXPECT_EQ(Status(), "S");
  EXPECT_EQ(w->FlowStatus(), "S");
  for (TControl* c : std::initializer_list<TControl*>{w->btnEdit, w->btnDelete, w->btnConfirm,
                                                      w->btnUnConfirm, w->btnInvalid})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  for (TMenuItem* m : {w->miEdit, w->miDelete, w->miConfirm, w->miUnConfirm, w->miInvalid, w->miGoConfirm,
                       w->miGoUnConfirm, w->miGoInvalid})
    EXPECT_FALSE(m->Enabled()) << m->Name();
  EXPECT_TRUE(w->miViewQuenda->Enabled());
  // Sending again: SYS060 "Y" and the job queued refuse it before anything.
  driver.Records.clear();
  w->Steps.clear();
  w->SendToFlow(1, 3, 1);
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"E200130"});
  EXPECT_TRUE(w->Steps.empty());
  EXPECT_EQ(jobs.size(), 1u);
}

// A new document entered under another document's number is numbered anew
// by the server: it is the one sent and marked, the other stays as it was.
TEST_F(FlowWindow50, ANewDocumentTheServerNumberedAnewIsTheOneSent) {
  TFlowWindowPtr w = Open();
  w->IsKeepOnAdd = false;
  ASSERT_TRUE(EnterFlowOrder(*w, kOpenOrder));
  w->TestDm()->AutoKeyField = "TA002";
  w->TestDm()->AutoKeyFlag = true;
  jobs.clear();
  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  ASSERT_NE(w->SavedNumber, AnsiString(kOpenOrder));
  ASSERT_EQ(jobs.size(), 1u) << ::testing::PrintToString(Messages());
  EXPECT_EQ(VarToStr(LastJob()[6]), "EC03||" + w->SavedNumber);
  EXPECT_EQ(Status(w->SavedNumber.c_str()), "S");
  EXPECT_EQ(Status(), "0");
}

TEST_F(FlowWindow50, TheBrokersTrueMarksTheDocumentWithoutAskingTheJobTable) {
  TFlowWindowPtr w = Open();
  // The counter says queued but its table holds no job yet.
  queueAnswer = 0;
  w->SendToFlow(1, 3, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM XQJOBQUE"), "0");
  EXPECT_EQ(Status(), "S");
  // A job the counter did not queue (locked) marks nothing.
  world.env.db->Exec("UPDATE BOMTA SET TA011='0' WHERE TA001='EC03' AND TA002=?", {std::string(kOpenOrder)});
  OpenOrder(*w, kOpenOrder);
  queueAnswer = 1;
  driver.Records.clear();
  w->SendToFlow(1, 3, 1);
  EXPECT_EQ(jobs.size(), 2u);
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"E200128"});
  EXPECT_EQ(Status(), "0");
  EXPECT_EQ(w->FlowStatus(), "0");
}

TEST_F(FlowWindow50, TheSettingsAndTheWorkflowAreAskedWhateverSys060) {
  // SYS060 "N": a queued job is not looked for, but the button is hidden
  // and the settings refuse the send: nothing is checked or sent.
  world.SysOverrides["SYS060"] = "N";
  world.env.db->Exec(
      "INSERT INTO XQJOBQUE (COMPANY, CREATOR, CREATE_DATE, FLAG, XQ001, XQ002, XQ003, XQ004, XQ005, XQ006, "
      "XQ007) VALUES ('01', 'admin', '20240301 08:00:00', 1, '01', 'DIZO27', ?, 'S', '', '', '')",
      {std::string("EC03||") + kOpenOrder});
  TFlowWindowPtr w = Open();
  EXPECT_FALSE(w->btnQuenda->Visible());
  w->SendToFlow(1, 3, 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(w->Steps.empty());
  EXPECT_TRUE(jobs.empty());
  world.env.db->Exec("DELETE FROM XQJOBQUE");
  // SYS060 "Y" without the workflow's address: nothing either.
  world.SysOverrides.clear();
  TFlowWindowPtr v = Open();
  ASSERT_TRUE(v->btnQuenda->Visible());
  v->Broker->QuendaIP.clear();
  v->SendToFlow(1, 3, 1);
  EXPECT_TRUE(v->Steps.empty());
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(Status(), "0");
}

TEST_F(FlowWindow50, NoFieldListIsReportedWhenAsked) {
  // A type with settings that send it but without a sign-off field list.
  TFlowWindowPtr w = Open();
  world.env.db->Exec("UPDATE BOMTA SET TA001='EC09' WHERE TA001='EC03' AND TA002=?",
                     {std::string(kOpenOrder)});
  w->OpenWithCondition(w->TestDm()->cdsMain, AnsiString("TA001='EC09' AND TA002='") + kOpenOrder + "'", "");
  w->FlowDocTypes->Add("EC09");
  w->FlowSettings->Add(Row("Y||||||N|N|N"));
  ASSERT_TRUE(w->CanSendToFlow(3));
  w->SendToFlow(1, 3, 1);
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"E200132"});
  EXPECT_EQ(w->Steps, std::vector<AnsiString>{"CanChangeConfirm 3"});
  driver.Records.clear();
  w->SendToFlow(1, 3, 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(jobs.empty());
}

TEST_F(FlowWindow50, TheInformationIsAskedWhateverTheStatus) {
  TFlowWindowPtr w = Open(kSignedOrder);
  const std::string records =
      Scalar(std::string("SELECT COUNT(*) FROM XQAPPROVE WHERE XA002='EC03||") + kSignedOrder + "'");
  ASSERT_NE(records, "0");
  std::vector<TShellCall> opened;
  TShellExecuteHook previous = SetShellExecuteHook([&](const TShellCall& call) {
    opened.push_back(call);
    return true;
  });
  // Also a document marked "S", "0" or "N", and with SYS174 "Y": no opinion
  // page in this edition.
  w->Broker->SetSysValue("SYS174", "Y");
  for (const char* status : {"1", "S", "0", "N"}) {
    SetHead(*w, status, "N");
    shownRows.clear();
    w->miViewQuendaClick(nullptr);
    ASSERT_EQ(shownRows.size(), 1u) << status << ::testing::PrintToString(Messages());
    // Every approval record is a row of ten values: the services answer an
    // edition 5.0 host with each record in a pass of its own.
    EXPECT_EQ(std::to_string(shownRows[0].ElementCount()), records) << status;
    const Variant first = shownRows[0][shownRows[0].LowBound(1)];
    EXPECT_EQ(first.ElementCount(), 10);
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(opened.empty());
  SetShellExecuteHook(previous);
}

TEST_F(FlowWindow50, AnErrorAnswerIsShownWithTheFixedTextAndGivesNoRows) {
  TFlowWindowPtr w = Open();
  Variant rows = 5;
  EXPECT_FALSE(w->ParseApproveInfo(
      "<RetVal><RetInfo><ErrNum>5</ErrNum><ErrDis>x</ErrDis></RetInfo><ApproveInfo/></RetVal>", rows));
  EXPECT_TRUE(rows.IsEmpty());
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Text, "取签核信息失败 !\n\r错误代号 : 5\n\r错误消息 : x");
  // A pass without any branch number gives no row: nothing to show.
  EXPECT_TRUE(w->ParseApproveInfo(
      "<RetVal><RetInfo><ErrNum>0</ErrNum></RetInfo><ApproveInfo><PassNoInfoList><PassNoInfo><PassNo>1"
      "</PassNo><BranchInfoList><BranchInfo><FlowRole>r</FlowRole><RecPersonId>p</RecPersonId></BranchInfo>"
      "</BranchInfoList></PassNoInfo></PassNoInfoList></ApproveInfo></RetVal>",
      rows));
  EXPECT_FALSE(VarIsArray(rows));
  EXPECT_TRUE(w->ParseApproveInfo(kBranches, rows));
  EXPECT_EQ(rows.ElementCount(), 1);
}

VCL_IMPLEMENT_CLASS(TFlowWindow50)

}  // namespace dizo::test
