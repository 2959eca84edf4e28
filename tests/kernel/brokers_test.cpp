// The broker: server settings, the program master record, the system
// information, service binding and the wrappers of the validator, counter
// and lookup window, against a fake host manager.
#include "kernel/Brokers.h"

#include <gtest/gtest.h>

#include "tests/kernel/ConfigFixture.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;
using test::TFakeHostManager;
using test::TFakeOwner;

class BrokersTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // Beeps are counted instead of sounded. The hook captures this, so TearDown has to remove it
    // before the fixture is destroyed; otherwise a later beep would write to a dead object.
    SetBeepHook([this](UINT) { ++beeps; });
    broker = test::NewFakeHostBroker(&owner, host);
  }
  void TearDown() override {
    SetBeepHook(nullptr);
    ConfigFixture::TearDown();
  }
  // The program master record the validator answers for ADMMB 06.
  void AnswerProgramMaster(Variant record) {
    // CheckValue delivers the record through its fifth argument and reports success by its return
    // value, so the fake has to supply both. The record is captured by value and outlives the
    // caller's variable.
    host->Validator->Handlers["CheckValue"] = [record](std::vector<Variant>& args) {
      args[4] = record;
      return Variant(true);
    };
  }

  int beeps = 0;
  TFakeOwner owner;  // frees the broker
  std::shared_ptr<TFakeHostManager> host = std::make_shared<TFakeHostManager>();
  TBrokers* broker = nullptr;
};

TEST(BrokersMaxRecord, SettingIsCappedAndBadValuesGiveTheDesignedPacketSize) {
  struct Case {
    const char* setting;
    int edition9, edition5;
  };
  // The cap is 40 for edition 90 and 20 for edition 50, so "120" gives 40 and 20, and "30" gives
  // 30 and 20. Values that are not positive numbers give 20 in both, blanks around a number are
  // ignored, and a small value such as "1" is kept as it is.
  for (const Case& c : {Case{"25", 25, 20}, Case{"120", 40, 20}, Case{"40", 40, 20}, Case{"41", 40, 20},
                        Case{"30", 30, 20}, Case{"20", 20, 20}, Case{"1", 1, 1}, Case{"x", 20, 20},
                        Case{"", 20, 20}, Case{"0", 20, 20}, Case{"-5", 20, 20}, Case{" 12 ", 12, 12}}) {
    EXPECT_EQ(MaxRecordFromSetting(c.setting, 90), c.edition9) << c.setting;
    EXPECT_EQ(MaxRecordFromSetting(c.setting, 50), c.edition5) << c.setting;
  }
}

TEST_F(BrokersTest, ServerSettingsAndSystemValuesByNameWithoutCase) {
  broker->SetServerSettings("MAX_RECORD=25\r\nBaseLimited=Y\r\nUSER_GROUP=G1");
  EXPECT_EQ(broker->MaxRecord(), 25);
  EXPECT_EQ(broker->GetServerValue("baselimited"), "Y");
  broker->SetServerValue("MAX_RECORD", "");
  EXPECT_EQ(broker->GetServerValue("MAX_RECORD"), "");
  // An emptied setting counts as no setting, so MaxRecord falls back from 25 to the default packet
  // size.
  EXPECT_EQ(broker->MaxRecord(), kDefaultPacketRecords);
  // Values read once are read again after every change of the settings.
  EXPECT_EQ(broker->GetServerValue("USER_GROUP"), "G1");
  // The name was read just before and is now written in another case. A remembered value stored
  // under the old spelling would still answer G1 on the next line.
  broker->SetServerValue("user_group", "G2");
  EXPECT_EQ(broker->GetServerValue("USER_GROUP"), "G2");
  // Reading the name before it exists is deliberate: if the broker remembered the empty answer,
  // the read after the write below would still return it.
  EXPECT_EQ(broker->GetServerValue("NEW_ONE"), "");
  broker->SetServerValue("New_One", "n");
  EXPECT_EQ(broker->GetServerValue("NEW_ONE"), "n");
  // Setting the text replaces the whole list and merges nothing, so the earlier baselimited entry
  // is gone afterwards.
  broker->SetServerSettings("USER_GROUP=G3");
  EXPECT_EQ(broker->GetServerValue("USER_GROUP"), "G3");
  EXPECT_EQ(broker->GetServerValue("baselimited"), "");

  broker->SetSysValue("SYS068", "3");
  EXPECT_EQ(broker->GetSysValue("sys068"), "3");
  EXPECT_EQ(broker->GetSysValue(""), "");
  broker->SetSysValue("", "x");
  // Only SYS068 is stored. Writing under an empty name neither raises nor adds an entry.
  EXPECT_EQ(broker->Count(), 1);
  broker->SetSysValue("sys068", "");
  EXPECT_EQ(broker->GetSysValue("SYS068"), "");
}

TEST_F(BrokersTest, ConnectServicesFetchesEachServiceOnceAndLoadsTheProgramMaster) {
  // The columns by position: 0 name, 1 attribute, 2 and 3 joined with ";" as the confirm target, 4
  // database, 5 site, 6 address, 7 the confirm flag and 8 the letter for the empty body rule,
  // where "E" becomes 2.
  AnswerProgramMaster(
      VarArrayOf({"工程变更单", " QDIZO27 ", "TxMgr", "TXPRG", "QDB", "QSite§", "10.0.0.1", "Y", "E"}));
  EXPECT_TRUE(broker->ConnectServices());
  EXPECT_EQ(host->ServiceRequests, 3);
  EXPECT_TRUE(broker->Validator.HasObject());
  EXPECT_TRUE(broker->F2Window.HasObject());
  EXPECT_TRUE(broker->Counter.HasObject());
  EXPECT_EQ(broker->ProgramName(), "工程变更单");
  // The attribute is handed on with its surrounding blanks, so a caller that compares it has to
  // allow for them.
  EXPECT_EQ(broker->GetProgramAttr(), " QDIZO27 ");
  EXPECT_EQ(broker->GetConfirmTarget(), "TxMgr;TXPRG");
  EXPECT_EQ(broker->QuendaDataBase, "QDB");
  EXPECT_EQ(broker->QuendaSite, "QSite§");
  EXPECT_EQ(broker->QuendaIP, "10.0.0.1");
  EXPECT_TRUE(broker->NeedConfirm);
  EXPECT_EQ(broker->EmptyBodyRule, 2);
  // The record was asked for with the program id and database.
  const auto* call = host->Validator->Last("CheckValue");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Args[0].AsString(), "ADMMB");
  EXPECT_EQ(call->Args[1].AsString(), "06");
  EXPECT_EQ(call->Args[2].AsString(), "DEMO");
  // The key values travel as an array in the fourth argument, with the program id first and the
  // database second.
  EXPECT_EQ(call->Args[3][0].AsString(), "DIZO27");
  EXPECT_EQ(call->Args[3][1].AsString(), "DEMO");
  // The validator knows the window's product id before the check.
  EXPECT_EQ(host->Validator->Properties["ProductID"].AsInteger(), owner.ProductID);
  // A second binding fetches nothing again.
  EXPECT_TRUE(broker->ConnectServices());
  // Still three requests after two bindings: services that are already bound are kept.
  EXPECT_EQ(host->ServiceRequests, 3);
  EXPECT_EQ(beeps, 0);
}

TEST_F(BrokersTest, ProgramMasterRulesAndEnglishName) {
  struct Case {
    std::vector<Variant> record;
    AnsiString codePage;
    AnsiString name;
    bool confirm;
    int rule;
  };
  // Builds a full nine-column record in which only the confirm flag and the rule letter, columns 7
  // and 8, differ between cases.
  auto nine = [](const char* confirm, const char* rule) {
    return std::vector<Variant>{"Name", "", "", "", "", "", "", confirm, rule};
  };
  std::vector<Variant> ten = nine("N", "W");
  ten.push_back("Change orders");
  // Letter case counts: "Y" turns confirmation on but "y" does not, and "E" gives rule 2 where "e"
  // gives 0. "W" gives 1 and "Z" gives 3. The English name is the tenth column; it is used with
  // code page 437 only, and a nine-column record falls back to the first column.
  std::vector<Case> cases = {
      {nine("Y", "E"), "936", "Name", true, 2},
      {nine("y", "e"), "936", "Name", false, 0},
      {nine("N", "W"), "936", "Name", false, 1},
      {nine("N", "Z"), "437", "Name", false, 3},
      {ten, "437", "Change orders", false, 1},
      {ten, "936", "Name", false, 1},
      // A short record stores what it has; the rest reads as empty.
      {{"Short"}, "437", "Short", false, 0},
  };
  for (const Case& c : cases) {
    // A new broker for every case, so a flag or rule set by one record cannot leak into the check
    // of the next, which matters most for the one-column record.
    TBrokers b(&owner);
    b.WorkManager = OleObject(host);
    owner.InterfaceCodePage = c.codePage;
    AnswerProgramMaster(VarArrayOf(c.record));
    ASSERT_TRUE(b.ConnectServices());
    EXPECT_EQ(b.ProgramName(), c.name) << c.record.size() << " " << c.codePage;
    EXPECT_EQ(b.NeedConfirm, c.confirm) << c.record[0].AsString();
    EXPECT_EQ(b.EmptyBodyRule, c.rule) << c.record.size();
  }
  EXPECT_EQ(beeps, 0);
}

TEST_F(BrokersTest, ProgramMasterNotFoundOrNotAnArrayKeepsTheDefaults) {
  // A real name is loaded first. Without it, the empty names checked below could simply be the
  // initial state instead of proof that a failed load clears the old record.
  AnswerProgramMaster(VarArrayOf({"Old"}));
  ASSERT_TRUE(broker->ConnectServices());
  ASSERT_EQ(broker->ProgramName(), "Old");
  for (Variant answer : {Variant(), Null(), Variant("text"), VarArrayCreate({0, -1}, varVariant)}) {
    AnswerProgramMaster(answer);
    broker->LoadProgramInfo();
    EXPECT_EQ(broker->ProgramName(), "") << VarTypeAsText(answer.Type());
  }
  // Here the validator itself reports that there is no such record, while the answers above
  // claimed success but delivered something that is not a filled array. Both end with an empty
  // name.
  host->Validator->Handlers["CheckValue"] = [](std::vector<Variant>&) { return Variant(false); };
  broker->LoadProgramInfo();
  EXPECT_EQ(broker->ProgramName(), "");
}

TEST_F(BrokersTest, ConnectServicesWithoutHostIsFalseSilentlyAndAFailureBeepsThreeTimes) {
  // This broker never gets a host manager. That counts as an ordinary state and not as a failure,
  // hence false without a beep.
  TBrokers lonely(&owner);
  EXPECT_FALSE(lonely.ConnectServices());
  EXPECT_EQ(beeps, 0);
  // A host manager that has no counter: the services fetched so far stay.
  class TNoCounter : public TFakeHostManager {
   public:
    // Publishing Com_Counter again with a getter that throws makes only this service fail, while
    // the validator and the lookup window still come from the base class.
    TNoCounter() { Publish({AutoProperty("Com_Counter", &TNoCounter::Fail)}); }
    Variant Fail() { throw EOleException("no counter"); }
  };
  auto host2 = std::make_shared<TNoCounter>();
  lonely.WorkManager = OleObject(host2);
  EXPECT_FALSE(lonely.ConnectServices());
  EXPECT_EQ(beeps, 3);
  EXPECT_TRUE(lonely.Validator.HasObject());
  EXPECT_TRUE(lonely.F2Window.HasObject());
  EXPECT_FALSE(lonely.Counter.HasObject());
}

TEST_F(BrokersTest, LoadSysInfoStoresColumnsOfNamesAndValues) {
  EXPECT_FALSE(broker->LoadSysInfo());  // no counter yet
  ASSERT_TRUE(broker->ConnectServices());
  // Stored beforehand so that the empty value delivered for SYS003 has something to remove.
  broker->SetSysValue("SYS003", "RMB");
  host->Counter->Handlers["GetSysInfo"] = [](std::vector<Variant>& args) {
    // Two rows by four columns: row 0 holds the names and row 1 the values, so a pair shares its
    // column index. PutElement takes the row first.
    Variant a = VarArrayCreate({0, 1, 0, 3}, varVariant);
    const char* names[] = {"SYS001", "", "SYS003", "sys068"};
    const char* values[] = {"1", "lost", "", "2"};
    for (int c = 0; c < 4; ++c) {
      a.PutElement({0, c}, names[c]);
      a.PutElement({1, c}, values[c]);
    }
    return a;
  };
  EXPECT_TRUE(broker->LoadSysInfo());
  EXPECT_EQ(host->Counter->Last("GetSysInfo")->Args[0].AsString(), "C01");
  EXPECT_EQ(broker->GetSysValue("sys001"), "1");
  EXPECT_EQ(broker->GetSysValue("SYS003"), "");  // an empty value removes the name
  EXPECT_EQ(broker->GetSysValue("SYS068"), "2");
  // Of the four columns, SYS001 and SYS068 remain: SYS003 was removed by its empty value and
  // "lost" had no name to be stored under.
  EXPECT_EQ(broker->Count(), 2);  // the column without a name was skipped

  host->Counter->Handlers["GetSysInfo"] = [](std::vector<Variant>&) { return Variant(); };
  // An empty answer is reported as false, a wrong shape raises EOleError and a failing call raises
  // EOleException, so a caller can tell the three apart.
  EXPECT_FALSE(broker->LoadSysInfo());
  // An answer of the wrong shape is a clear fault, not a guess.
  host->Counter->Handlers["GetSysInfo"] = [](std::vector<Variant>&) { return VarArrayOf({"SYS001", "1"}); };
  EXPECT_THROW(broker->LoadSysInfo(), EOleError);
  host->Counter->Handlers["GetSysInfo"] = [](std::vector<Variant>&) -> Variant { throw Exception("down"); };
  EXPECT_THROW(broker->LoadSysInfo(), EOleException);
}

TEST_F(BrokersTest, QueryMaxSeqSendsTheCommaTerminatedKeysAndAnEmptyLastElement) {
  // QueryMaxSeq accepts these local types, so it asks no more of a data set than FieldByName and
  // no more of a field than AsString().
  struct TFakeField {
    AnsiString Value;
    AnsiString AsString() const { return Value; }
  };
  struct TFakeDataSet {
    std::map<AnsiString, TFakeField> Fields;
    const TFakeField* FieldByName(const AnsiString& name) const {
      auto it = Fields.find(name);
      if (it == Fields.end()) throw EDatabaseError("Field '" + name + "' not found");
      return &it->second;
    }
  } ds{{{"TA001", {"ECO1"}}, {"TA002", {"20240101"}}}};

  AnsiString number = "x";
  broker->QueryMaxSeq(&ds, "BOMTA", "TA001,TA002,", "20240101", number);
  EXPECT_EQ(number, "unKnow");  // no validator yet
  ASSERT_TRUE(broker->ConnectServices());
  broker->SetServerValue("BaseLimited", "N");
  host->Validator->Handlers["QueryMaxSeq"] = [](std::vector<Variant>& args) {
    // The number comes back through the seventh argument. The return value only says whether it
    // may be used.
    args[6] = "0007";
    return Variant(true);
  };
  struct Case {
    const char* keys;
    std::vector<AnsiString> values;
  };
  // A key counts only when a comma follows it. "TA001,TA002," yields both values, "TA001,TA002"
  // only ECO1, and "TA001" none. The validator is still called with the shorter list and its
  // number is taken, so a forgotten last comma raises no error here.
  for (const Case& c : {Case{"TA001,TA002,", {"ECO1", "20240101"}}, Case{"TA001,TA002", {"ECO1"}},
                        Case{"TA001", {}}, Case{"", {}}}) {
    number.clear();
    broker->QueryMaxSeq(&ds, "BOMTA", c.keys, "20240101", number);
    EXPECT_EQ(number, "0007") << c.keys;
    const auto* call = host->Validator->Last("QueryMaxSeq");
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->Args.size(), 7u);
    const Variant& keys = call->Args[2];
    // The array has one element more than there are values, so its high bound equals the number of
    // values: 2 for two keys, 0 for none. The extra last element stays unassigned.
    ASSERT_EQ(keys.HighBound(1), int(c.values.size())) << c.keys;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(keys[int(i)].AsString(), c.values[i]);
    EXPECT_TRUE(keys[int(c.values.size())].IsEmpty());
    EXPECT_EQ(call->Args[0].AsString(), "BOMTA");
    EXPECT_EQ(call->Args[1].AsString(), c.keys);
    EXPECT_EQ(call->Args[3].AsString(), "20240101");
    EXPECT_EQ(call->Args[4].AsString(), "DIZO27");
    EXPECT_EQ(call->Args[5].AsString(), "DEMO");
  }
  // The server setting is also handed to the validator as a property, not only as part of an
  // argument list.
  EXPECT_EQ(host->Validator->Properties["BaseLimited"].AsString(), "N");
  // A missing field, a refusal or a failure of the call: "unKnow".
  broker->QueryMaxSeq(&ds, "BOMTA", "TA009,", "", number);
  EXPECT_EQ(number, "unKnow");
  // The fake fills in a number and then refuses. The caller must get "unKnow" and not "0008", so
  // the return value decides before the argument is used.
  host->Validator->Handlers["QueryMaxSeq"] = [](std::vector<Variant>& args) {
    args[6] = "0008";
    return Variant(false);
  };
  broker->QueryMaxSeq(&ds, "BOMTA", "TA001,", "", number);
  EXPECT_EQ(number, "unKnow");
  host->Validator->Handlers["QueryMaxSeq"] = [](std::vector<Variant>&) -> Variant { throw Exception("x"); };
  // Reset because the previous case already left "unKnow" behind, which would make the check after
  // the failing call pass without proving anything.
  number = "1";
  broker->QueryMaxSeq(&ds, "BOMTA", "TA001,", "", number);
  EXPECT_EQ(number, "unKnow");
}

TEST_F(BrokersTest, ValidatorFailuresAreFalseAndContextErrorsAreLoggedNotRaised) {
  Variant result;
  // No service is bound yet, and the wrappers answer false instead of raising. A caller therefore
  // cannot tell an unbound validator from a failed check by the result alone.
  EXPECT_FALSE(broker->CheckValue("INVMB", "01", VarArrayOf({"A"}), result));
  EXPECT_FALSE(broker->QueryData("INVMB", "01", VarArrayOf({"A"}), result));
  ASSERT_TRUE(broker->ConnectServices());
  host->Validator->Handlers["QueryData"] = [](std::vector<Variant>& args) {
    args[4] = VarArrayOf({"row"});
    // The service answers with the integer 1 and not a boolean, and this counts as success.
    return Variant(1);
  };
  EXPECT_TRUE(broker->QueryData("INVMB", "01", VarArrayOf({"A"}), result));
  EXPECT_EQ(result[0].AsString(), "row");
  host->Validator->Handlers["CheckValue"] = [](std::vector<Variant>&) -> Variant { throw Exception("bad"); };
  EXPECT_FALSE(broker->CheckValue("INVMB", "01", Variant(), result));
  // A validator without the ProductID and BaseLimited properties still
  // checks; both failures are logged.
  LogToSandbox();
  // This service publishes CheckValue and nothing else, so setting either property fails before
  // the check is made. The check must go ahead all the same, leaving one log entry for each
  // property.
  auto bare = std::make_shared<test::TFakeService>(std::initializer_list<const char*>{"CheckValue"});
  bare->Handlers["CheckValue"] = [](std::vector<Variant>&) { return Variant(true); };
  broker->Validator = OleObject(bare);
  EXPECT_TRUE(broker->CheckValue("INVMB", "01", Variant(), result));
  const std::string log = AlertLogText(BrokerLogName);
  EXPECT_NE(log.find("Validator ProductID: "), std::string::npos) << log;
  EXPECT_NE(log.find("Validator BaseLimited: "), std::string::npos) << log;
}

TEST_F(BrokersTest, CallCounterPassesNameParamsAndLogin) {
  // A starting value other than empty, so that the check after the call shows that CallCounter
  // clears the result even when no counter is bound.
  Variant result = 1;
  broker->CallCounter("SimpleSql", VarArrayOf({"select 1"}), result);
  EXPECT_TRUE(result.IsEmpty());
  ASSERT_TRUE(broker->ConnectServices());
  host->Counter->Handlers["GETCOUNTER"] = [](std::vector<Variant>&) { return Variant(42); };
  broker->CallCounter("SimpleSql", VarArrayOf({"select 1"}), result);
  EXPECT_EQ(result.AsInteger(), 42);
  const auto* call = host->Counter->Last("GETCOUNTER");
  EXPECT_EQ(call->Args[0].AsString(), "SimpleSql");
  EXPECT_EQ(call->Args[1][0].AsString(), "select 1");
  // The third argument is the login, here with just two elements: company and database.
  EXPECT_EQ(call->Args[2][0].AsString(), "C01");
  EXPECT_EQ(call->Args[2][1].AsString(), "DEMO");
  host->Counter->Handlers["GETCOUNTER"] = [](std::vector<Variant>&) -> Variant { throw Exception("sql"); };
  // Unlike the validator wrappers, which turn a failure into false, CallCounter lets the exception
  // through to its caller.
  EXPECT_THROW(broker->CallCounter("SimpleSql", Variant(), result), EOleException);
}

TEST_F(BrokersTest, F2GetDataSendsNineteenElements) {
  Variant result = 1;
  broker->F2GetData("INVMH", "01", Variant(), "", false, true, "", 0, "", "", "", result);
  EXPECT_TRUE(result.IsEmpty());
  ASSERT_TRUE(broker->ConnectServices());
  broker->SetServerValue("BaseLimited", "Y");
  // The owner's rights drive elements 15 and 16 of the parameter array. With 35 and 32 both are
  // true; with only 34, further down, element 15 is false and element 16 stays true.
  owner.Rights = {35, 32};
  host->F2Window->Handlers["F2GetData"] = [](std::vector<Variant>&) {
    return VarArrayOf({VarArrayOf({"A"})});
  };
  broker->F2GetData("INVMH", "01", VarArrayOf({"K"}), "cur", false, true, "unused", 0, "t1", "t2", "t3",
                    result);
  EXPECT_EQ(result[0][0].AsString(), "A");
  const Variant& a = host->F2Window->Last("F2GetData")->Args[0];
  ASSERT_EQ(a.LowBound(1), 0);
  ASSERT_EQ(a.HighBound(1), 18);
  EXPECT_EQ(a[0].AsString(), "INVMH");
  EXPECT_EQ(a[1].AsString(), "01");
  EXPECT_EQ(a[2][0].AsString(), "K");
  // The type is checked as well as the value, since an integer 0 would also read as false.
  EXPECT_EQ(a[3].Type(), varBoolean);
  EXPECT_FALSE(a[3].AsBoolean());
  EXPECT_EQ(a[4].AsString(), "cur");
  EXPECT_EQ(a[5].AsString(), "C01");
  EXPECT_EQ(a[6].AsString(), "DEMO");
  // The call passed 0 as its window handle, so the broker put in the owner's. The second call
  // passes 99, which is kept.
  EXPECT_EQ(a[7].AsInteger(), 4711);  // the owner's window
  EXPECT_EQ(a[8].AsInteger(), 1);
  EXPECT_TRUE(a[9].AsBoolean());
  EXPECT_EQ(a[10].AsInteger(), 7);  // the host's product id
  EXPECT_EQ(a[11].AsString(), "t1");
  EXPECT_EQ(a[12].AsString(), "t2");
  EXPECT_EQ(a[13].AsString(), "t3");
  EXPECT_EQ(a[14].AsString(), "Y");
  EXPECT_TRUE(a[15].AsBoolean());
  EXPECT_TRUE(a[16].AsBoolean());
  EXPECT_EQ(a[17].Type(), varDispatch);
  EXPECT_EQ(a[18].AsString(), "U01");
  // A window handle of its own, no rights, a host without a product id.
  owner.Rights = {34};
  host->FailProduct = true;
  broker->F2GetData("INVMH", "01", Variant(), "", true, false, "", 99, "", "", "", result);
  const Variant& b = host->F2Window->Last("F2GetData")->Args[0];
  EXPECT_EQ(b[7].AsInteger(), 99);
  // When the host cannot give its product id, the broker carries on with 3 in place of 7 and the
  // lookup is still made.
  EXPECT_EQ(b[10].AsInteger(), 3);
  EXPECT_FALSE(b[15].AsBoolean());
  EXPECT_TRUE(b[16].AsBoolean());
}

TEST_F(BrokersTest, F2GetDataHandshakeCapturesOrHandsBack) {
  ASSERT_TRUE(broker->ConnectServices());
  broker->SetServerValue("BaseLimited", "Y");
  // With handshake 1 the parameters are stored on the owner and the lookup window is not called.
  // The caller's result stays as it was, which is why it starts as "keep".
  owner.Handshake = 1;
  Variant result = "keep";
  broker->F2GetData("INVMH", "01", Variant(), "cur", false, true, "", 0, "", "t2", "t3", result);
  EXPECT_TRUE(host->F2Window->Calls.empty());
  const Variant& p = owner.LookupParams;
  // The captured array is shorter than the one for the window, 14 elements against 19, and laid
  // out differently: the database is at index 5 here and at index 6 there. The two index sets
  // cannot be exchanged.
  ASSERT_EQ(p.HighBound(1), 13);
  EXPECT_EQ(p[3].AsInteger(), 1);
  EXPECT_EQ(p[4].AsString(), "cur");
  EXPECT_EQ(p[5].AsString(), "DEMO");
  EXPECT_EQ(p[6].AsInteger(), 7);
  EXPECT_EQ(p[8].AsString(), "");  // Text1 empty: three empty texts
  EXPECT_EQ(p[10].AsString(), "Y");
  EXPECT_EQ(p[13].AsString(), "9");
  EXPECT_EQ(result.AsString(), "keep");
  // With handshake 2 the owner already holds the answer, so the broker returns LookupReturn and
  // again leaves the window alone.
  owner.Handshake = 2;
  owner.LookupReturn = VarArrayOf({"picked"});
  broker->F2GetData("INVMH", "01", Variant(), "", false, true, "", 0, "", "", "", result);
  EXPECT_EQ(result[0].AsString(), "picked");
  EXPECT_TRUE(host->F2Window->Calls.empty());
}

TEST_F(BrokersTest, LookupWindowTexts) {
  // Before the services are bound, the three text functions answer with an empty string, so a
  // caller needs no check of its own.
  EXPECT_EQ(broker->ShowInputDay(true, "x"), "");
  EXPECT_EQ(broker->GetPhrase("x"), "");
  EXPECT_EQ(broker->GetCalcValue("1+1"), "");
  ASSERT_TRUE(broker->ConnectServices());
  host->F2Window->Handlers["ShowInputDay"] = [](std::vector<Variant>&) { return Variant("113/01/02"); };
  EXPECT_EQ(broker->ShowInputDay(true, "113/01/01"), "113/01/02");
  // ShowInputDay packs its parameters into a single array argument, with the flag at index 0 and
  // the database at index 2.
  const Variant& day = host->F2Window->Last("ShowInputDay")->Args[0];
  EXPECT_TRUE(day[0].AsBoolean());
  EXPECT_EQ(day[2].AsString(), "DEMO");

  host->F2Window->Handlers["GetPhrase2"] = [](std::vector<Variant>& args) {
    // The phrase comes back through the fourth argument, which goes in holding the caller's text.
    // The return value is only a status: 0 accepts the changed text.
    args[3] = args[3].AsString() + " phrase";
    return Variant(0);
  };
  EXPECT_EQ(broker->GetPhrase("my"), "my phrase");
  host->F2Window->Handlers["GetPhrase2"] = [](std::vector<Variant>& args) {
    args[3] = "changed";
    // A negative status discards the text even though the argument was changed, so "changed" must
    // not show up in the result.
    return Variant(-1);
  };
  EXPECT_EQ(broker->GetPhrase("my"), "");

  Variant chars;
  broker->ShowCharacters(2, false, "", "", Variant(), 0, chars);
  // The method name is matched as a string at run time, so the spelling "ShowCharaters" is part of
  // the interface and differs from the broker's own ShowCharacters.
  const auto* c = host->F2Window->Last("ShowCharaters");
  EXPECT_EQ(c->Args[0].AsString(), "U01");
  EXPECT_EQ(c->Args[1].AsString(), "C01");
  EXPECT_EQ(c->Args[2].AsInteger(), 2);
  // The window handle is sent as text here, while F2GetData sends it as an integer.
  EXPECT_EQ(c->Args[4].AsString(), "4711");

  host->F2Window->Handlers["GetCalcValue"] = [](std::vector<Variant>&) { return Variant(2); };
  EXPECT_EQ(broker->GetCalcValue("1+1"), "2");
}

// A failed calculation returns an empty string and shows a dialog. The dialog carries the broker's
// own hint, not the text "old" of the exception, and ends with a blank like the start errors of
// ExecWork.
TEST_F(BrokersTest, GetCalcValueFailureShowsE000032WithTheConvertedHint) {
  ASSERT_TRUE(broker->ConnectServices());
  host->Messages["E000032"] = "%s";
  host->F2Window->Handlers["GetCalcValue"] = [](std::vector<Variant>&) -> Variant { throw Exception("old"); };
  TScriptedModalDriver driver;
  EXPECT_EQ(broker->GetCalcValue("1+1"), "");
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Text, "[请更新Tesquin.dll] ");
}

}  // namespace
}  // namespace dizo
