// The broker's program start, report printing, program names and workflow
// notices, against a fake host manager that answers ExecWork.
#include <gtest/gtest.h>

#include "kernel/Brokers.h"
#include "tests/kernel/ConfigFixture.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;
using test::TFakeHostManager;
using test::TFakeOwner;

// The host manager with ExecWork: each call is recorded with its arguments
// (references read through) and answered by ExecWorkAnswer.
class TStartHost : public TFakeHostManager {
 public:
  std::vector<std::vector<Variant>> ExecCalls;
  std::vector<bool> ExecByRef;  // which arguments of the last call were references
  // The default answer 0 lets a test that only looks at the sent arguments run without a dialog,
  // since ExecWork shows errors for negative codes such as -5 but not for 0.
  std::function<Variant(std::vector<Variant>&)> ExecWorkAnswer = [](std::vector<Variant>&) {
    return Variant(0);
  };
  bool FailMessages = false;

  // Both handlers cast self to TStartHost. That holds because this constructor publishes them on
  // the object itself. Their state is read at call time, so a test may change ExecWorkAnswer or
  // FailMessages after the broker is set up.
  TStartHost() {
    Publish({{{"ExecWork", DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
                 auto& host = static_cast<TStartHost&>(self);
                 // Cleared on every call while ExecCalls keeps growing, so ExecByRef describes
                 // only the latest call.
                 host.ExecByRef.clear();
                 std::vector<Variant> copy;
                 for (const Variant& a : args) {
                   host.ExecByRef.push_back(a.IsByRef());
                   copy.push_back(Variant(a));
                 }
                 // The copy is stored before the answer runs. A handler that writes args[4]
                 // therefore does not change the record, and a test can still check that the
                 // result argument arrived unassigned.
                 host.ExecCalls.push_back(copy);
                 // The answer gets the live arguments, not the copy, because a write to args[4]
                 // has to travel back through the reference into the caller's result.
                 return host.ExecWorkAnswer(args);
               }}}});
    Publish({{{"GetMessage", DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
                 auto& host = static_cast<TStartHost&>(self);
                 if (host.FailMessages) throw Exception("message catalogue unavailable");
                 return Variant(host.GetMessage(args[0].AsString(), args[1].AsString()));
               }}}});
  }
};

class BrokersProgramStartTest : public test::ConfigFixture {
 protected:
  // The counter is assigned directly, so these tests can reach it without ConnectServices. E000032
  // is set to a bare "%s", which makes the dialog text equal to the argument the broker built and
  // lets the tests compare it literally.
  void SetUp() override {
    ConfigFixture::SetUp();
    broker = test::NewFakeHostBroker(&owner, host);
    broker->Counter = OleObject(host->Counter);
    host->Messages["E000032"] = "%s";
    host->Messages["I200007"] = "queued";
    host->Messages["E200128"] = "job exists";
    host->Messages["E200129"] = "job failed";
  }
  // The counter answers SimpleSQL with rows and records the parameters.
  void AnswerProgramRows(Variant rows) {
    // This replaces the whole GETCOUNTER handler, as AnswerJob does, so the last of the two
    // helpers called wins and they cannot be combined in one test. A counter name other than
    // SimpleSQL gets an unassigned answer.
    host->Counter->Handlers["GETCOUNTER"] = [rows](std::vector<Variant>& args) {
      return args[0].AsString() == "SimpleSQL" ? rows : Variant();
    };
  }
  // The counter answers INSERTXQJOB with answer.
  void AnswerJob(Variant answer) {
    host->Counter->Handlers["GETCOUNTER"] = [answer](std::vector<Variant>& args) {
      return args[0].AsString() == "INSERTXQJOB" ? answer : Variant();
    };
  }
  static Variant Rows(const char* name, const char* english) {
    // One row with four columns, in the order of the SELECT on ADMMB: MB002 is the name at index 0
    // and MB011 the English name at index 1.
    return VarArrayOf({VarArrayOf({name, english, "", ""})});
  }
  // A sign-off data array of count elements: "D0", "D1", ...
  static Variant SignOffData(int count) {
    std::vector<Variant> v;
    // Each value carries its own index, so an element that ends up in the wrong place can be
    // recognised. SignOffData(14) runs from "D0" to "D13".
    for (int i = 0; i < count; ++i) v.push_back("D" + std::to_string(i));
    return VarArrayOf(v);
  }

  TFakeOwner owner;  // frees the broker
  std::shared_ptr<TStartHost> host = std::make_shared<TStartHost>();
  // A plain pointer that the tests must not delete, because owner frees the broker. Members are
  // destroyed in reverse order, so owner goes last, after the fixture has dropped its own
  // reference to host.
  TBrokers* broker = nullptr;
};

// The value -1 has two sources. Returned by a host it means a missing program document and brings
// up a dialog; here, with no host to ask, the same code comes back without one even though errors
// were asked for.
TEST_F(BrokersProgramStartTest, ExecWorkWithoutHostManagerIsMinusOneAndSilent) {
  for (const Variant& none : {Unassigned(), Null()}) {
    broker->WorkManager = none;
    TScriptedModalDriver driver;
    Variant result = "untouched";
    EXPECT_EQ(broker->ExecWork("INVI02", "cond", Unassigned(), result, true), -1);
    EXPECT_TRUE(driver.Records.empty());
    EXPECT_TRUE(host->ExecCalls.empty());
  }
}

TEST_F(BrokersProgramStartTest, ExecWorkPassesLoginConditionOptionsAndModeByReferenceAndTakesTheResult) {
  // The handler writes the fifth argument, the one that carries the result, and returns the code
  // separately, so the test can follow both ways back to the caller.
  host->ExecWorkAnswer = [](std::vector<Variant>& args) {
    args[4] = VarArrayOf({"picked", 3});
    return Variant(1);
  };
  Variant result = "stale";
  TScriptedModalDriver driver;
  EXPECT_EQ(broker->ExecWork("INVI02", "MB001='X'", Unassigned(), result, true), 1);
  ASSERT_EQ(host->ExecCalls.size(), 1u);
  const std::vector<Variant>& a = host->ExecCalls[0];
  ASSERT_EQ(a.size(), 5u);
  // ExecWork sends its five arguments by reference, whereas ExecWorkEx sends only the first, third
  // and fifth that way.
  for (bool byRef : host->ExecByRef) EXPECT_TRUE(byRef);
  // The broker builds the login itself from user, company, program id and window handle, four
  // elements with high bound 3. ExecWorkEx instead forwards the login its caller hands in.
  ASSERT_EQ(VarArrayHighBound(a[0], 1), 3);
  EXPECT_EQ(a[0][0].AsString(), "U01");
  EXPECT_EQ(a[0][1].AsString(), "C01");
  EXPECT_EQ(a[0][2].AsString(), "INVI02");
  EXPECT_EQ(a[0][3].AsInteger(), 4711);
  EXPECT_EQ(a[1].AsString(), "MB001='X'");
  // Empty options become [0, 4, Unassigned].
  ASSERT_EQ(VarArrayHighBound(a[2], 1), 2);
  EXPECT_EQ(a[2][0].AsInteger(), 0);
  EXPECT_EQ(a[2][1].AsInteger(), 4);
  EXPECT_TRUE(a[2][2].IsEmpty());
  EXPECT_EQ(a[3].AsInteger(), 2);
  // The result starts unassigned and the host's write reaches the caller.
  EXPECT_TRUE(a[4].IsEmpty());
  EXPECT_EQ(result[0].AsString(), "picked");
  EXPECT_TRUE(driver.Records.empty());

  // Given options pass as they are; a Null options value is replaced too.
  broker->ExecWork("INVI02", "", VarArrayOf({0, 0, Unassigned()}), result, true);
  // The 0 at index 1 is the proof that the given options went through: had the broker put in its
  // default, a 4 would stand here, as it does after the Null call below.
  EXPECT_EQ(host->ExecCalls.back()[2][1].AsInteger(), 0);
  broker->ExecWork("INVI02", "", Null(), result, true);
  EXPECT_EQ(host->ExecCalls.back()[2][1].AsInteger(), 4);
}

// The broker asks the counter for the name belonging to INVI02 and puts it into the text for the
// code. A dialog needs both a negative code and showError; the code itself is returned either way.
TEST_F(BrokersProgramStartTest, StartErrorsShowE000032WithTheProgramsNameOnlyWhenAsked) {
  AnswerProgramRows(Rows("库存查询", "Stock query"));
  struct Case {
    int code;
    bool showError;
    const char* shown;  // nullptr: nothing shown
  };
  // Code -9 has no text of its own, so the argument shrinks to a single blank, yet the dialog
  // still appears. Codes 0 and 7 are not negative and stay silent although showError is true, and
  // -5 stays silent when showError is false.
  const Case cases[] = {
      {-1, true, "[库存查询]作业程序文档不存在! "},
      {-2, true, "[库存查询]作业程序文档装入失败! "},
      {-3, true, "[库存查询]作业程序启动时无法录入公用元件! "},
      {-4, true, "[库存查询]作业程序启动时取作业权限错误! "},
      {-5, true, "[库存查询]作业程序无运行作业权限! "},
      {-6, true, "[库存查询]作业程序起始化错误! "},
      {-7, true, "[库存查询]作业程序发生不可预知的错误! "},
      {-9, true, " "},
      {-5, false, nullptr},
      {0, true, nullptr},
      {7, true, nullptr},
  };
  for (const Case& c : cases) {
    // Capturing c by reference works because cases outlives the loop and the next pass installs a
    // new handler before the broker is called again.
    host->ExecWorkAnswer = [&c](std::vector<Variant>&) { return Variant(c.code); };
    // The host is shared by all the cases, so the message ids of the previous pass have to go
    // before the count of one is checked. The driver needs no such step, being new in every pass.
    host->Asked.clear();
    TScriptedModalDriver driver;
    Variant result;
    EXPECT_EQ(broker->ExecWork("INVI02", "", Unassigned(), result, c.showError), c.code) << c.code;
    if (c.shown == nullptr) {
      EXPECT_TRUE(driver.Records.empty()) << c.code;
      EXPECT_TRUE(host->Asked.empty()) << c.code;
      continue;
    }
    ASSERT_EQ(driver.Records.size(), 1u) << c.code;
    EXPECT_EQ(driver.Records[0].Text, c.shown) << c.code;
    EXPECT_EQ(driver.Records[0].Type, mtError) << c.code;
    ASSERT_EQ(host->Asked.size(), 1u);
    EXPECT_EQ(host->Asked[0], "E000032");
  }
}

// The text is converted while it still holds its "%s", and the name is converted separately and
// put in afterwards. With mode 2 the name becomes "<2:库存查询>" and lands inside
// "<2:[%s]作业程序无运行作业权限!>", which gives the nested marks expected below.
TEST_F(BrokersProgramStartTest, StartErrorTextAndProgramNameAreConvertedForTheInterface) {
  AnswerProgramRows(Rows("库存查询", "Stock query"));
  host->ExecWorkAnswer = [](std::vector<Variant>&) { return Variant(-5); };
  owner.InterfaceMode = 2;
  TScriptedModalDriver driver;
  Variant result;
  EXPECT_EQ(broker->ExecWork("INVI02", "", Unassigned(), result, true), -5);
  ASSERT_EQ(driver.Records.size(), 1u);
  // The fake owner marks each conversion: the built-in text and the name are
  // converted on their own, then the host's message text.
  const AnsiString argument = "<2:[<2:库存查询>]作业程序无运行作业权限!>";
  // A search instead of an equality check, because converting the host's message text adds further
  // marks around this argument.
  EXPECT_NE(driver.Records[0].Text.find(argument), AnsiString::npos) << driver.Records[0].Text;
  ASSERT_GE(owner.Conversions.size(), 2u);
  // The recorded text ends at the exclamation mark. The blank that follows it in the dialogs of
  // the previous test is not part of what gets converted.
  EXPECT_EQ(owner.Conversions[0].second, "[%s]作业程序无运行作业权限!");
  EXPECT_EQ(owner.Conversions[1].second, "库存查询");
}

TEST_F(BrokersProgramStartTest, GetProgramNameAsksTheProgramMasterWithAQuotedId) {
  AnswerProgramRows(Rows("工程变更单", "Change order"));
  EXPECT_EQ(broker->GetProgramName("DIZO27"), "工程变更单");
  const auto* call = host->Counter->Last("GETCOUNTER");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Args[0].AsString(), "SimpleSQL");
  const Variant& p = call->Args[1];
  // The SimpleSQL parameters are four elements: the statement, its column list, the database and a
  // flag "N".
  ASSERT_EQ(VarArrayHighBound(p, 1), 3);
  EXPECT_EQ(p[0].AsString(), "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='DIZO27'");
  EXPECT_EQ(p[1].AsString(), "MB002,MB011,MB012,MB013");
  EXPECT_EQ(p[2].AsString(), "DEMO");
  EXPECT_EQ(p[3].AsString(), "N");

  // A quote in the id stays inside the literal.
  broker->GetProgramName("X' OR '1'='1");
  // Quotes are doubled before the id goes into the statement. The four in X' OR '1'='1 become
  // eight and the statement's own quote closes the literal; undoubled, the literal would end right
  // after X and the rest would be read as SQL.
  EXPECT_EQ(host->Counter->Last("GETCOUNTER")->Args[1][0].AsString(),
            "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='X'' OR ''1''=''1'");

  owner.InterfaceCodePage = "437";
  // The rows are the same as before; only the interface code page changed. With 437 the name comes
  // from the second column instead of the first.
  EXPECT_EQ(broker->GetProgramName("DIZO27"), "Change order");
}

TEST_F(BrokersProgramStartTest, GetProgramNameKeepsTheIdWhenNothingIsFoundAndRejectsMalformedRows) {
  // Four ways for the counter to say that nothing was found: unassigned, Null, an empty string and
  // an array with bounds 0 to -1, which has no rows. In each case the id itself is the answer, so
  // a caller has something to display.
  for (const Variant& none : {Unassigned(), Null(), Variant(""), VarArrayCreate({0, -1}, varVariant)}) {
    AnswerProgramRows(none);
    EXPECT_EQ(broker->GetProgramName("NOPROG"), "NOPROG");
  }
  // With no counter bound the id is returned too, without an exception. The counter is bound again
  // afterwards because the cases below need its answers.
  broker->Counter.Clear();
  EXPECT_EQ(broker->GetProgramName("NOPROG"), "NOPROG");
  broker->Counter = OleObject(host->Counter);

  AnswerProgramRows(VarArrayOf({"not a row"}));
  // A row that is not an array raises instead of falling back to the id, so a malformed answer is
  // not mistaken for a program that does not exist.
  EXPECT_THROW(broker->GetProgramName("DIZO27"), EOleError);
  // A row with the name alone: enough outside interface 437, which reads
  // the English name and keeps the id without it.
  AnswerProgramRows(VarArrayOf({VarArrayOf({"only the name"})}));
  EXPECT_EQ(broker->GetProgramName("DIZO27"), "only the name");
  owner.InterfaceCodePage = "437";
  EXPECT_EQ(broker->GetProgramName("DIZO27"), "DIZO27");
  AnswerProgramRows(VarArrayOf({VarArrayOf({"name", "English name"})}));
  EXPECT_EQ(broker->GetProgramName("DIZO27"), "English name");
  owner.InterfaceCodePage = "936";

  host->Counter->Handlers["GETCOUNTER"] = [](std::vector<Variant>&) -> Variant { throw Exception("sql"); };
  // A failing query is not treated like an empty answer: the exception thrown in the counter
  // reaches the caller as EOleException.
  EXPECT_THROW(broker->GetProgramName("DIZO27"), EOleException);
}

TEST_F(BrokersProgramStartTest, ExecWorkExSendsThePrintShape) {
  Variant login = VarArrayOf({"U01", "C01", "REPORT"});
  broker->ExecWorkEx(login, VarArrayOf({"p1", "p2"}));
  ASSERT_EQ(host->ExecCalls.size(), 1u);
  const std::vector<Variant>& a = host->ExecCalls[0];
  ASSERT_EQ(a.size(), 5u);
  // The by-reference pattern is part of the call's shape: login, options and result are
  // references, while the empty condition and the mode are passed by value.
  EXPECT_EQ((std::vector<bool>{true, false, true, false, true}), host->ExecByRef);
  EXPECT_EQ(a[0][2].AsString(), "REPORT");
  EXPECT_TRUE(a[1].IsEmpty());
  // The options array here is [6, 0, parameters], with the caller's parameters nested as its third
  // element, so "p2" is found at a[2][2][1].
  EXPECT_EQ(a[2][0].AsInteger(), 6);
  EXPECT_EQ(a[2][1].AsInteger(), 0);
  EXPECT_EQ(a[2][2][1].AsString(), "p2");
  EXPECT_EQ(a[3].AsInteger(), 0);
  EXPECT_TRUE(a[4].IsEmpty());

  host->ExecWorkAnswer = [](std::vector<Variant>&) -> Variant { throw Exception("no report program"); };
  EXPECT_THROW(broker->ExecWorkEx(login, Unassigned()), EOleException);
}

TEST(WorkflowJobParams, JobArrayAndCallParametersByLengthAndEdition) {
  auto data = [](int count) {
    std::vector<Variant> v;
    for (int i = 0; i < count; ++i) v.push_back("D" + std::to_string(i));
    return VarArrayOf(v);
  };
  struct Case {
    int count, edition;
    const char* site;
    std::vector<const char*> jobTail;  // job elements 15 and 16
    std::vector<const char*> extra;    // the parameters after "936"
  };
  // With edition 90 and 14 values, D12 and D13 end the job array. With 16 values D14 and D15 take
  // that place, and D12 and D13 move into the call parameters ahead of the procedure name. A site
  // containing "§" selects SP8 instead of SP7. Edition 50 uses D0 to D11 only: it drops D12 and
  // D13 and adds no procedure.
  const Case cases[] = {
      {14, 90, "SITE", {"D12", "D13"}, {"SP7"}},
      {14, 90, "SITE§2", {"D12", "D13"}, {"SP8"}},
      {16, 90, "SITE", {"D14", "D15"}, {"D12", "D13", "SP7"}},
      {12, 50, "SITE§", {}, {}},
      {14, 50, "SITE", {}, {}},
  };
  for (const Case& c : cases) {
    const Variant outer = WorkflowJobParams(data(c.count), "U01", "C01", "DIZO27", c.site, c.edition);
    ASSERT_EQ(VarArrayHighBound(outer, 1), 0);
    const Variant p = outer[0];
    // Eleven parameters, 0 to 10, are fixed and the extras follow them. With 14 values in edition
    // 90 the high bound is 11, with 16 values it is 13, and in edition 50 it stays at 10.
    ASSERT_EQ(VarArrayHighBound(p, 1), 10 + int(c.extra.size())) << c.count << " " << c.edition;
    EXPECT_EQ(p[0].AsString(), "C01");
    EXPECT_EQ(p[1].AsString(), "DIZO27");
    EXPECT_EQ(p[2].AsString(), "D6");
    EXPECT_EQ(p[3].AsString(), "U01");
    EXPECT_EQ(p[5].AsString(), "N");
    EXPECT_EQ(p[6].AsString(), "");
    // Elements 7 and 8 must be Null, while 6 and 9 are empty strings. The two are different
    // variant types, so neither can replace the other.
    EXPECT_TRUE(p[7].IsNull());
    EXPECT_TRUE(p[8].IsNull());
    EXPECT_EQ(p[9].AsString(), "");
    EXPECT_EQ(p[10].AsString(), "936");
    for (std::size_t i = 0; i < c.extra.size(); ++i) EXPECT_EQ(p[11 + int(i)].AsString(), c.extra[i]);

    const Variant job = p[4];
    ASSERT_EQ(VarArrayHighBound(job, 1), 14 + int(c.jobTail.size()));
    const char* head[] = {"U01", "C01", "DIZO27", "D1", "D2", "D0"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(job[i].AsString(), head[i]);
    // After the head, which takes D1, D2 and D0 in that order, the values continue shifted by
    // three: job[6] is D3 and job[14] is D11. D6 appears twice, here at job[9] and as parameter 2.
    for (int i = 6; i <= 14; ++i) EXPECT_EQ(job[i].AsString(), "D" + std::to_string(i - 3));
    for (std::size_t i = 0; i < c.jobTail.size(); ++i) EXPECT_EQ(job[15 + int(i)].AsString(), c.jobTail[i]);
  }
}

TEST(WorkflowJobParams, OtherShapesRaiseInsteadOfQueueingMissingValues) {
  auto data = [](int count) { return VarArrayCreate({0, count - 1}, varVariant); };
  for (int count : {0, 11, 13, 15, 17})
    EXPECT_THROW(WorkflowJobParams(data(count), "U", "C", "P", "", 90), EVariantError) << count;
  // Edition 50 accepts 12 and 14 values above and reads up to D11, so 11 values are one too few.
  EXPECT_THROW(WorkflowJobParams(data(11), "U", "C", "P", "", 50), EVariantError);
  // Fourteen elements are not enough by themselves: the bounds must start at 0 and the array must
  // have one dimension. A plain string is refused in the same way.
  EXPECT_THROW(WorkflowJobParams(VarArrayCreate({1, 14}, varVariant), "U", "C", "P", "", 90), EVariantError);
  EXPECT_THROW(WorkflowJobParams(VarArrayCreate({0, 13, 0, 1}, varVariant), "U", "C", "P", "", 90),
               EVariantError);
  EXPECT_THROW(WorkflowJobParams("D0", "U", "C", "P", "", 90), EVariantError);
}

TEST_F(BrokersProgramStartTest, SendNoticeShowsTheCountersAnswerAndReportsWhetherTheJobWasQueued) {
  broker->QuendaSite = "SITE§";
  struct Case {
    Variant answer;
    bool queued;
    const char* asked;  // nullptr: no message
  };
  // Only an integer 0 means queued. The string "0" and 0.5 are listed because a loose conversion
  // to integer could turn both into 0 and report a job that was not queued. Answers outside 0 to 2
  // bring up no message.
  const Case cases[] = {
      {Variant(0), true, "I200007"},  {Variant(1), false, "E200128"}, {Variant(2), false, "E200129"},
      {Variant(3), false, nullptr},   {Variant(-1), false, nullptr},  {Unassigned(), false, nullptr},
      {Variant("0"), false, nullptr}, {Variant(0.5), false, nullptr},
  };
  for (const Case& c : cases) {
    AnswerJob(c.answer);
    host->Asked.clear();
    TScriptedModalDriver driver;
    EXPECT_EQ(broker->SendNotice(1, SignOffData(14)), c.queued) << VarToStr(c.answer);
    if (c.asked == nullptr) {
      EXPECT_TRUE(driver.Records.empty());
      EXPECT_TRUE(host->Asked.empty());
    } else {
      ASSERT_EQ(host->Asked.size(), 1u);
      EXPECT_EQ(host->Asked[0], c.asked);
      EXPECT_EQ(driver.Records.size(), 1u);
    }
  }
  // The call went to INSERTXQJOB with the procedure of the site.
  const auto* call = host->Counter->Last("GETCOUNTER");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Args[0].AsString(), "INSERTXQJOB");
  // Args[1] is the outer one-element array, [0] the call parameters and [11] the procedure, which
  // is SP8 because the site contains "§". Within the same parameters [4] is the job array, whose
  // third element is the program id.
  EXPECT_EQ(call->Args[1][0][11].AsString(), "SP8");
  EXPECT_EQ(call->Args[1][0][4][2].AsString(), "DIZO27");
}

TEST_F(BrokersProgramStartTest, SendNoticeNeverRaises) {
  // A Data array of another length: no call, no message.
  AnswerJob(Variant(0));
  TScriptedModalDriver driver;
  EXPECT_FALSE(broker->SendNotice(1, SignOffData(15)));
  // WorkflowJobParams raises for 15 values, whereas SendNotice answers false. The absence of a
  // counter call shows that the data is checked before anything is sent.
  EXPECT_EQ(host->Counter->Last("GETCOUNTER"), nullptr);
  EXPECT_FALSE(broker->SendNotice(1, Unassigned()));
  // Another kind.
  EXPECT_FALSE(broker->SendNotice(3, SignOffData(14)));
  EXPECT_EQ(host->Counter->Last("GETCOUNTER"), nullptr);
  // The counter fails.
  host->Counter->Handlers["GETCOUNTER"] = [](std::vector<Variant>&) -> Variant { throw Exception("down"); };
  EXPECT_FALSE(broker->SendNotice(1, SignOffData(16)));
  // No counter at all.
  broker->Counter.Clear();
  EXPECT_FALSE(broker->SendNotice(1, SignOffData(14)));
  // One driver covers the whole test, so this single check rules out a dialog on every failing
  // path above.
  EXPECT_TRUE(driver.Records.empty());
}

TEST_F(BrokersProgramStartTest, AQueuedJobStaysQueuedWhenItsMessageCannotBeShown) {
  LogToSandbox();
  AnswerJob(Variant(0));
  // GetMessage now throws, so the failure comes after the counter has answered. The return value
  // must still follow the counter: true for 0 and false for 1.
  host->FailMessages = true;
  TScriptedModalDriver driver;
  EXPECT_TRUE(broker->SendNotice(1, SignOffData(14)));
  AnswerJob(Variant(1));
  EXPECT_FALSE(broker->SendNotice(1, SignOffData(14)));
  EXPECT_TRUE(driver.Records.empty());
  // Each message that could not be shown is in the broker's log.
  const std::string log = AlertLogText(BrokerLogName);
  std::size_t lines = 0;
  for (std::size_t at = log.find("message catalogue unavailable"); at != std::string::npos;
       at = log.find("message catalogue unavailable", at + 1))
    ++lines;
  // Two log entries are expected, one for the notice I200007 after answer 0 and one for E200128
  // after answer 1.
  EXPECT_EQ(lines, 2u) << log;
}

}  // namespace
}  // namespace dizo
