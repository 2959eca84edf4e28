// The root data module against the application server in process (the
// address 127.0.0.1 loads the server library through the registry) and over
// a loopback socket: connection, login, settings, opening, stamping, the
// change-flag pass, saving in one update and reading back; the system
// columns, the code-page text handlers and key conditions. The server is the
// application server's own module over a copy of the demo database; only
// the faults (a server date that cannot be read) are staged.
#include <functional>
#include <stdexcept>

#include "platform/rtl/DateUtils.h"
#include "standins/appserver/SocketServer.h"
#include "tests/datamodules/AppServerFixture.h"
#include "tests/datamodules/DataModuleFixture.h"

namespace dizo::test {
namespace {

// A change order's head, body lines and loss lines (nested in the head).
class TdmRootDoc : public TdmTest {
  VCL_CLASS(TdmRootDoc, TdmTest)
  using TdmTest::TdmTest;
  // The module owns all three datasets through the owner passed in Define, so these plain pointers
  // must not be deleted here and end with the module.
  TwwClientDataSet *cdsMain = nullptr, *cdsBody1 = nullptr, *cdsHand = nullptr;
  // When set, a body line with an empty TB004 is refused in RecordBeforePost. It stands in for a
  // required-field check of a real document module.
  bool RequireTB004 = false;
  // Raised by a body line's BeforePost when set.
  std::function<void()> FailBodyPost;

  // The head alone gets a provider and the remote connection. The body and loss datasets are
  // created unlinked and receive their rows later through dataset fields of the head, so one fetch
  // and one update can carry all three levels.
  void Define() {
    cdsMain = new TwwClientDataSet(this);
    cdsMain->SetName("cdsMain");
    cdsMain->ProviderName = "pvdMain";
    cdsMain->SetRemoteServer(MIDAS);
    cdsBody1 = new TwwClientDataSet(this);
    cdsBody1->SetName("cdsBody1");
    cdsHand = new TwwClientDataSet(this);
    cdsHand->SetName("cdsHand");
    cdsMain->BeforePost = Bind(this, &TdmRootDoc::RecordBeforePost);
    cdsBody1->BeforePost = Bind(this, &TdmRootDoc::RecordBeforePost);
    cdsHand->BeforePost = Bind(this, &TdmRootDoc::RecordBeforePost);
  }
  // The refusals come before the stamp. A record that fails its check therefore leaves here
  // without a new FLAG, date or user, and can be corrected and posted again.
  void RecordBeforePost(TDataSet* DataSet) {
    if (RequireTB004 && DataSet == cdsBody1 && cdsBody1->FieldByName("TB004")->AsString().empty())
      throw EDatabaseError("TB004 is required");
    if (FailBodyPost && DataSet == cdsBody1) FailBodyPost();
    StampSystemFields(DataSet);
  }
  // The head must be open first, because its field qryBody is looked up by name and holds the body
  // rows. The loss lines are left unlinked here on purpose.
  bool OpenData() override {
    cdsMain->Open();
    cdsBody1->SetDataSetField(static_cast<TDataSetField*>(cdsMain->FieldByName("qryBody")));
    return true;
  }
  // The loss lines stay for OpenOtherDataSets.
  void OpenOtherDataSets() override {
    // The link is made once; a later call finds the dataset field already set and leaves it alone.
    if (cdsHand->DataSetField() == nullptr)
      cdsHand->SetDataSetField(static_cast<TDataSetField*>(cdsMain->FieldByName("qryHand")));
    // The inherited step runs after the link, so it finds the loss lines already attached to the
    // head.
    TdmTest::OpenOtherDataSets();
  }
};
VCL_IMPLEMENT_CLASS(TdmRootDoc)
VCL_DEFINITION(TdmRootDoc, Define)

class DmRadicalTest : public ::testing::Test {
 protected:
  // The broker receives its login data before the module is given it, since ConnectServer reads
  // the user and server settings from there. Mark is off so that texts pass through without the
  // ui() and db() markers that the unit tests look for.
  void SetUp() override {
    owner = std::make_unique<TDmOwner>();
    owner->Mark = false;
    dm = CreateDataModule<TdmRootDoc>(owner.get());
    broker = new TBrokers(owner.get());
    env.Login(broker);
    dm->Broker = broker;
  }
  // Module and broker are components of the owner, so this one reset frees both. It runs while env
  // still exists, which lets the connections close against a living environment.
  void TearDown() override { owner.reset(); }
  AnsiString F(TDataSet* ds, const char* name) { return ds->FieldByName(name)->AsString(); }
  // Same eight-digit layout as the module's Today: 15 March 2024 gives 20240315.
  static AnsiString LocalToday() { return FormatDateTime("yyyymmdd", vcl::Date()); }

  // Declared before the owner, and so destroyed after it.
  AppServerEnvironment env;
  std::unique_ptr<TDmOwner> owner;
  TdmRootDoc* dm = nullptr;
  TBrokers* broker = nullptr;
};

TEST_F(DmRadicalTest, InProcessConnectHandsOverTheLoginStoresSettingsAndOpensEveryLevel) {
  // Set before connecting, because the flag travels with the login and comes back below as the
  // sixth value.
  broker->NeedConfirm = true;
  ASSERT_TRUE(dm->ConnectServer());
  EXPECT_TRUE(dm->IsLocalServer());
  EXPECT_EQ(dm->ConnectResult, 0);
  const auto& login = env.proxy.Login;
  ASSERT_EQ(login.size(), 6u);
  EXPECT_EQ(login[0], "DIZO27");
  EXPECT_EQ(login[1], "admin");
  EXPECT_EQ(login[2], "01");
  EXPECT_EQ(login[3], "DEMO");
  EXPECT_TRUE(StrToBool(login[4]));  // the connect flag, set on creation
  EXPECT_TRUE(StrToBool(login[5]));  // the confirmation flag
  // These values are not set by the test. They come from the server during the login and are then
  // read from the broker.
  EXPECT_EQ(broker->GetServerValue("M11_TABLE"), "BOMTA");
  EXPECT_EQ(broker->GetServerValue("USER_GROUP"), "G01");
  EXPECT_EQ(broker->MaxRecord(), 40);
  EXPECT_EQ(env.proxy.LookupServers, 1);
  EXPECT_TRUE(dm->scLookUpData->Connected());
  EXPECT_EQ(dm->scLookUpData->Address(), "127.0.0.1");
  EXPECT_TRUE(dm->cdsMain->Active());
  EXPECT_EQ(dm->cdsMain->RecordCount(), 20);
  // The counts belong to the first head record: one body line with two loss lines. The loss lines
  // are open although OpenData skips them, which shows that ConnectServer also runs
  // OpenOtherDataSets.
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 1);
  EXPECT_TRUE(dm->cdsHand->Active());
  EXPECT_EQ(dm->cdsHand->RecordCount(), 2);
  EXPECT_EQ(dm->MIDAS->ObjectBroker(), nullptr);
}

TEST_F(DmRadicalTest, ARefusedLoginOpensNothingAndIsLogged) {
  // Replaces the user that SetUp logged in with, so the server itself turns the login down. That
  // is an ordinary result, false with ConnectResult 1, and not an exception.
  broker->UserID = "nobody";
  EXPECT_FALSE(dm->ConnectServer());
  EXPECT_EQ(dm->ConnectResult, 1);
  // Neither a data request nor the lookup server may follow a refused login, and the server's
  // settings must not reach the broker.
  EXPECT_EQ(env.proxy.Count("SvrData"), 0);
  EXPECT_EQ(env.proxy.LookupServers, 0);
  EXPECT_FALSE(dm->cdsMain->Active());
  EXPECT_FALSE(dm->cdsHand->Active());
  EXPECT_EQ(broker->GetServerValue("M11_TABLE"), "");
  std::string log = env.Log(ConnectLogName);
  EXPECT_NE(log.find("user nobody"), std::string::npos) << log;
  EXPECT_NE(log.find("result 1"), std::string::npos) << log;
}

TEST_F(DmRadicalTest, OverTheSocketAtTheConfiguredPort) {
  appserver::ServerOptions options;
  // Port 0 lets the system choose a free port, so parallel runs do not collide. The real number is
  // known after Start, which is why the client's ini file is written after that call.
  options.port = 0;
  // The factory wraps the server in the same proxy as the in-process case, so env.proxy also
  // counts calls that arrive over the socket.
  appserver::SocketServer server([](const AnsiString& name) { return MakeProxiedServer(name); }, options,
                                 [](const std::string&) {});
  server.Start();
  env.WriteClientIni("localhost", server.Port());
  ASSERT_TRUE(dm->ConnectServer());
  // The name localhost counts as a remote address here; the in-process test reaches the local path
  // with 127.0.0.1.
  EXPECT_FALSE(dm->IsLocalServer());
  EXPECT_EQ(dm->MIDAS->Port(), server.Port());
  EXPECT_EQ(dm->scLookUpData->Address(), "localhost");
  EXPECT_EQ(dm->scLookUpData->Port(), server.Port());
  EXPECT_EQ(env.proxy.LookupServers, 1);
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 1);
  // Both connections close before the server stops. The server is a local object of this test,
  // while the module lives on until TearDown and would otherwise outlast its peer.
  dm->MIDAS->Close();
  dm->scLookUpData->Close();
  server.Stop();
}

TEST_F(DmRadicalTest, NoServerConfiguredFailsWithThePlatformsError) {
  // The registry now holds an unrelated key alone, so the lookup of a server address finds
  // nothing. The address stays empty and the port keeps 211, the default of the platform's socket
  // connection.
  WriteFileAtomic((env.root / "registry.reg").string(),
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n");
  EXPECT_THROW(dm->ConnectServer(), Exception);
  EXPECT_EQ(dm->MIDAS->Port(), 211);
  EXPECT_EQ(dm->MIDAS->Address(), "");
}

TEST_F(DmRadicalTest, InsertEditStampSaveInOneUpdateAndReadBack) {
  ASSERT_TRUE(dm->ConnectServer());
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  // Connecting and opening do not fetch the date; the first stamp does, and keeps it in Today.
  EXPECT_TRUE(dm->Today.empty());

  // A new document: the first stamp fetches the server date.
  head->Append();
  head->FieldByName("TA001")->SetAsString("EC01");
  head->FieldByName("TA002")->SetAsString("20240301001");
  head->FieldByName("TA003")->SetAsString("20240301");
  head->Post();
  // Posting the head ran RecordBeforePost, whose stamp found Today empty and asked the server
  // once.
  EXPECT_EQ(env.proxy.Count("WhatIs"), 1);
  const AnsiString today = dm->Today;
  EXPECT_EQ(today.size(), 8u);
  // A negative FLAG marks a change that is counted but not yet saved. The new row goes from empty
  // to -1, and the save turns it into 1.
  EXPECT_EQ(F(head, "FLAG"), "-1");
  EXPECT_EQ(F(head, "COMPANY"), "01");
  EXPECT_EQ(F(head, "CREATOR"), "admin");
  EXPECT_EQ(F(head, "USR_GROUP"), "G01");
  EXPECT_EQ(F(head, "CREATE_DATE"), today);
  // The head is posted before its first line is added, because the nested rows belong to the head
  // record. The key fields are filled by hand, as nothing in this module copies them down.
  body->Append();
  body->FieldByName("TB001")->SetAsString("EC01");
  body->FieldByName("TB002")->SetAsString("20240301001");
  body->FieldByName("TB003")->SetAsString("0001");
  body->FieldByName("TB004")->SetAsString("FG-1001");
  body->Post();
  EXPECT_EQ(F(body, "FLAG"), "-1");

  ASSERT_TRUE(dm->SaveChanges(head));
  // Head and body go out in a single call, since the body is nested in the head's data packet.
  EXPECT_EQ(env.proxy.Count("AS_ApplyUpdates"), 1);
  EXPECT_EQ(head->ChangeCount(), 0);
  EXPECT_EQ(F(head, "FLAG"), "1");
  // Query returns columns joined by commas and rows joined by a bar, so both levels can be
  // compared as plain text.
  EXPECT_EQ(env.Query("SELECT FLAG, CREATOR, CREATE_DATE FROM BOMTA WHERE TA002 = '20240301001'"),
            "1,admin," + today);
  EXPECT_EQ(env.Query("SELECT FLAG FROM BOMTB WHERE TB002 = '20240301001'"), "1");

  // Two edits before one save count once.
  head->Edit();
  // FLAG is 1 after the save. This edit makes it -2, the second one finds it negative and leaves
  // it at -2, and the save stores 2. Counting each post would have stored 3.
  head->FieldByName("TA005")->SetAsString("second");
  head->Post();
  EXPECT_EQ(F(head, "FLAG"), "-2");
  EXPECT_EQ(F(head, "MODIFIER"), "admin");
  EXPECT_EQ(F(head, "MODI_DATE"), today);
  head->Edit();
  head->FieldByName("TA005")->SetAsString("third");
  head->Post();
  EXPECT_EQ(F(head, "FLAG"), "-2");
  ASSERT_TRUE(dm->SaveChanges(head));
  EXPECT_EQ(env.proxy.Count("AS_ApplyUpdates"), 2);

  // Reopening fetches the rows again, so the values checked next come from the server and not from
  // the local change log.
  head->Close();
  head->Open();
  ASSERT_TRUE(head->Locate("TA001;TA002", VarArrayOf({"EC01", "20240301001"}), {}));
  EXPECT_EQ(F(head, "TA005"), "third");
  EXPECT_EQ(F(head, "FLAG"), "2");
  EXPECT_EQ(env.Query("SELECT FLAG, MODIFIER FROM BOMTA WHERE TA002 = '20240301001'"), "2,admin");
}

TEST_F(DmRadicalTest, AFailedSaveRetriedAfterAnotherEditCountsEachRowOnce) {
  ASSERT_TRUE(dm->ConnectServer());
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  // A date set beforehand keeps the stamps from asking the server for one.
  dm->Today = "20240315";
  ASSERT_TRUE(head->Locate("TA001;TA002", VarArrayOf({"EC01", "20240105001"}), {}));
  // The stored counters are read, not assumed, so the expectations below are relative to whatever
  // the demo data holds.
  const int headFlag = head->FieldByName("FLAG")->AsInteger();
  const AnsiString line = F(body, "TB003");
  const int lineFlag = body->FieldByName("FLAG")->AsInteger();
  head->Edit();
  head->FieldByName("TA005")->SetAsString("first try");
  head->Post();
  body->Edit();
  body->FieldByName("TB010")->SetAsString("first try");
  body->Post();
  // A new line, too: it stays one insert however often it is edited.
  body->Append();
  body->FieldByName("TB001")->SetAsString("EC01");
  body->FieldByName("TB002")->SetAsString("20240105001");
  body->FieldByName("TB003")->SetAsString("0009");
  body->FieldByName("TB004")->SetAsString("FG-1003");
  body->Post();

  env.proxy.Failing.insert("AS_ApplyUpdates");
  // The settle pass runs before the update is sent. When the call fails, the flags are already
  // positive while the changes are still pending, and this is the state that the retry must cope
  // with.
  EXPECT_THROW(dm->SaveChanges(head), EOleError);
  env.proxy.Failing.clear();
  EXPECT_EQ(head->FieldByName("FLAG")->AsInteger(), headFlag + 1);  // settled, still pending

  // Edits before the retry count nothing more.
  head->Edit();
  // The head now shows headFlag + 1 as a positive number. Counting from it would give -(headFlag +
  // 2) and store one too many, so the stamp must recognise a row whose change was already counted.
  head->FieldByName("TA005")->SetAsString("second try");
  head->Post();
  ASSERT_TRUE(body->Locate("TB003", Variant(line), {}));
  body->Edit();
  body->FieldByName("TB010")->SetAsString("second try");
  body->Post();
  ASSERT_TRUE(body->Locate("TB003", Variant("0009"), {}));
  body->Edit();
  body->FieldByName("TB010")->SetAsString("second try");
  body->Post();
  ASSERT_TRUE(dm->SaveChanges(head));
  EXPECT_EQ(env.Query("SELECT FLAG, TA005 FROM BOMTA WHERE TA001 = 'EC01' AND TA002 = '20240105001'"),
            IntToStr(headFlag + 1) + ",second try");
  EXPECT_EQ(env.Query("SELECT TB003, FLAG, TB010 FROM BOMTB WHERE TB002 = '20240105001' AND TB003 IN ('" +
                      line + "', '0009') ORDER BY TB003"),
            line + "," + IntToStr(lineFlag + 1) + ",second try|0009,1,second try");

  // After a successful save the next edit counts again.
  head->Edit();
  // The save stored headFlag + 1 and emptied the change log, so this edit is a new change and
  // counts on to headFlag + 2, negative until the next save.
  head->FieldByName("TA005")->SetAsString("third");
  head->Post();
  EXPECT_EQ(head->FieldByName("FLAG")->AsInteger(), -(headFlag + 2));
}

TEST_F(DmRadicalTest, TheFlagCountsModuloAThousand) {
  // Each case gives the FLAG as stored and the value that the stamp must leave in the edited row.
  struct Case {
    const char* stored;
    const char* stamped;
  };
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("FLAG", ftInteger, 0);
  ds.FieldDefs().Add("MODIFIER", ftString, 10);
  ds.CreateDataSet();
  dm->Today = "20240315";
  // The new value is the negative of (stored + 1) modulo 1000: 998 gives -999, while 999 gives
  // 1000, which wraps to 0. A value that is already negative, such as -4, was counted before and
  // stays.
  for (const Case& c :
       {Case{"0", "-1"}, Case{"5", "-6"}, Case{"998", "-999"}, Case{"999", "0"}, Case{"-4", "-4"}}) {
    ds.Append();
    ds.FieldByName("FLAG")->SetAsString(c.stored);
    ds.Post();
    // Without the merge the row would still be a pending insert, and the edit below would not be
    // the first change of a stored row.
    ds.MergeChangeLog();  // the stored value
    ds.Edit();
    // Called directly in the edit state, because this dataset has no BeforePost handler that would
    // stamp it.
    dm->StampSystemFields(&ds);
    EXPECT_EQ(ds.FieldByName("FLAG")->AsString(), c.stamped) << c.stored;
    ds.Post();
  }
  // An insert with an empty FLAG stamps -1; browsing stamps nothing.
  ds.Append();
  dm->StampSystemFields(&ds);
  EXPECT_EQ(ds.FieldByName("FLAG")->AsString(), "-1");
  ds.Post();
  dm->StampSystemFields(&ds);
  EXPECT_EQ(ds.FieldByName("FLAG")->AsString(), "-1");
}

TEST_F(DmRadicalTest, TheSettlePassWalksEveryPendingRowAlsoFilteredOnesAndEndsOnTheFirst) {
  // Set in the database before connecting, so that the module loads 998. One edit then reaches
  // -999, the last value before the counter wraps.
  env.db->Exec("UPDATE BOMTL SET FLAG = 998 WHERE TL002 = '20240107001' AND TL003 = '0003' AND TL005 = 0");
  // The demo document is invalid; the server saves only open documents.
  env.db->Exec("UPDATE BOMTA SET TA007 = 'N' WHERE TA002 = '20240107001'");
  ASSERT_TRUE(dm->ConnectServer());
  ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({"EC01", "20240107001"}), {}));
  auto* body = dm->cdsBody1;
  auto* hand = dm->cdsHand;
  dm->Today = "20240315";
  // The third of three body lines. The pass has to leave this position and finish on the first
  // line.
  body->Last();
  body->Edit();
  body->FieldByName("TB010")->SetAsString("changed");
  body->Post();
  EXPECT_EQ(F(body, "FLAG"), "-2");
  // A loss line of the third body line is edited, then the filter shows the first line's only.
  ASSERT_TRUE(hand->Locate("TL003;TL005", VarArrayOf({"0003", 0}), {}));
  // The demo's FLAG of 998 turns into -999 when this line is posted.
  hand->Edit();
  hand->FieldByName("TL010")->SetAsString("z");
  hand->Post();
  EXPECT_EQ(F(hand, "FLAG"), "-999");
  hand->SetFilter("TL003 = '0001'");
  hand->SetFiltered(true);
  EXPECT_EQ(hand->RecordCount(), 2);

  int afterScrolls = 0;
  // Counts scroll events that escape. The pass moves through the records, and a window listening
  // here would otherwise refresh for each step.
  body->AfterScroll = TDataSetNotifyEvent::Function([&](TDataSet*) { ++afterScrolls; });
  SettleChangeFlags(dm->cdsMain, true);
  EXPECT_EQ(afterScrolls, 0);  // suspended during the pass
  EXPECT_EQ(body->RecNo(), 1);
  EXPECT_EQ(F(body, "FLAG"), "1");
  body->Last();
  EXPECT_EQ(F(body, "FLAG"), "2");
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(env.Query("SELECT TB003, FLAG FROM BOMTB WHERE TB002 = '20240107001' ORDER BY TB003"),
            "0001,1|0002,1|0003,2");
  EXPECT_EQ(env.Query("SELECT TL003, FLAG, TL010 FROM BOMTL WHERE TL002 = '20240107001' AND TL003 = '0003' "
                      "ORDER BY TL005"),
            "0003,999,z|0003,1,");
  // The pass had to reach hidden rows, yet the user's filter is on afterwards and still shows two
  // lines.
  EXPECT_TRUE(hand->Filtered());
  EXPECT_EQ(hand->RecordCount(), 2);
  EXPECT_EQ(env.proxy.Count("AS_ApplyUpdates"), 1);
}

TEST_F(DmRadicalTest, RequiredChecksRunBeforeThePassAndASaveFailureIsLogged) {
  ASSERT_TRUE(dm->ConnectServer());
  dm->RequireTB004 = true;
  dm->Today = "20240315";
  auto* body = dm->cdsBody1;
  body->Append();
  body->FieldByName("TB001")->SetAsString("EC01");
  body->FieldByName("TB002")->SetAsString("20240105001");
  body->FieldByName("TB003")->SetAsString("0003");
  // SaveChanges posts the open line itself, and the check in its BeforePost raises. The exception
  // stops the save before an update is sent, and the line stays in insert state with its input.
  EXPECT_THROW(dm->SaveChanges(dm->cdsMain), EDatabaseError);
  EXPECT_EQ(env.proxy.Count("AS_ApplyUpdates"), 0);
  EXPECT_EQ(body->State(), dsInsert);
  EXPECT_NE(env.Log(SaveLogName).find("TB004 is required"), std::string::npos);
  // The same open line is completed and saved, with no need to enter it again.
  body->FieldByName("TB004")->SetAsString("FG-1003");
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(env.Query("SELECT FLAG, TB004 FROM BOMTB WHERE TB002 = '20240105001' AND TB003 = '0003'"),
            "1,FG-1003");
}

// Whatever stops the save reaches the caller; the platform's exceptions,
// the silent abort of a record check among them, leave a line in the save
// log first, other exceptions none.
TEST_F(DmRadicalTest, EveryPlatformExceptionOfTheSaveIsLoggedAndRaisedAgain) {
  ASSERT_TRUE(dm->ConnectServer());
  dm->Today = "20240315";
  // A null logged text means that the log must stay exactly as it was.
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* logged;  // the text of the log line, or nullptr for none
  };
  // Three exceptions of the platform's own family and one from the C++ library. Abort belongs to
  // the first group: it shows no message to the user, but it still has to leave a trace in the
  // log.
  const Case cases[] = {
      {"database error", [] { throw EDatabaseError("line 0003 refused"); }, "line 0003 refused"},
      {"silent abort", [] { Abort(); }, "Operation aborted"},
      {"conversion error", [] { throw EConvertError("not a number"); }, "not a number"},
      {"foreign exception", [] { throw std::runtime_error("outside the platform"); }, nullptr},
  };
  auto* body = dm->cdsBody1;
  for (const Case& c : cases) {
    // Each case starts with a fresh unposted line, because SaveChanges reaches the staged failure
    // by posting it.
    body->Append();
    body->FieldByName("TB001")->SetAsString("EC01");
    body->FieldByName("TB002")->SetAsString("20240105001");
    body->FieldByName("TB003")->SetAsString("0003");
    dm->FailBodyPost = c.fail;
    // The log grows from case to case. Searching just the part after this text keeps an earlier
    // case's line from passing for the present one.
    const std::string before = env.Log(SaveLogName);
    bool raised = false;
    // Catches everything, since the foreign exception does not derive from the platform's class.
    try {
      dm->SaveChanges(dm->cdsMain);
    } catch (...) {
      raised = true;
    }
    EXPECT_TRUE(raised) << c.name;
    const std::string after = env.Log(SaveLogName);
    if (c.logged != nullptr) {
      ASSERT_GT(after.size(), before.size()) << c.name;
      EXPECT_NE(after.substr(before.size()).find(c.logged), std::string::npos) << c.name << ": " << after;
    } else {
      EXPECT_EQ(after, before) << c.name;
    }
    dm->FailBodyPost = nullptr;
    // The refused line is dropped after the hook is cleared, so neither carries over into the next
    // case.
    body->Cancel();
  }
  EXPECT_EQ(env.proxy.Count("AS_ApplyUpdates"), 0);
  // No dataset at all: a platform error, logged, instead of a crash.
  const std::string before = env.Log(SaveLogName);
  EXPECT_THROW(dm->SaveChanges(nullptr), EDatabaseError);
  EXPECT_NE(env.Log(SaveLogName).substr(before.size()).find("No dataset to save"), std::string::npos);
}

TEST_F(DmRadicalTest, ServerDateFallsBackToTheLocalDateWithALogLine) {
  ASSERT_TRUE(dm->ConnectServer());
  dm->FetchServerDate();
  EXPECT_EQ(dm->Today.size(), 8u);
  env.proxy.Failing.insert("WhatIs");
  // An obviously old date shows that the fallback replaces a value that is already there.
  dm->Today = "19990101";
  dm->FetchServerDate();
  EXPECT_EQ(dm->Today, LocalToday());
  EXPECT_NE(env.Log(ServerDateLogName).find("staged failure"), std::string::npos);
  // Without a server the date stays.
  dm->AppServer = Variant();
  // With an empty AppServer there is nobody to ask, so Today is left alone. This differs from a
  // failing call, which falls back to the local date.
  dm->Today = "19990101";
  dm->FetchServerDate();
  EXPECT_EQ(dm->Today, "19990101");
}

TEST_F(DmRadicalTest, AStampWithoutAServerDateUsesTheLocalDateAndLogsIt) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("CREATE_DATE", ftString, 8);
  ds.FieldDefs().Add("FLAG", ftInteger, 0);
  ds.CreateDataSet();
  // ConnectServer was not called and Today is empty, so the stamp has no server to ask and must
  // find a date by itself.
  ds.Append();
  dm->StampSystemFields(&ds);
  const AnsiString today = LocalToday();
  EXPECT_EQ(ds.FieldByName("CREATE_DATE")->AsString(), today);
  EXPECT_NE(env.Log(ServerDateLogName).find("local date " + today), std::string::npos);
  // Drops the unposted record before the dataset goes out of scope.
  ds.Cancel();
}

TEST_F(DmRadicalTest, ALookupServerThatCannotBeCreatedReachesTheCaller) {
  env.WriteRegistry(false);
  // Unlike a refused login, this failure is raised and not returned as false, and it comes before
  // the head is opened.
  EXPECT_THROW(dm->ConnectServer(), EOleError);
  EXPECT_FALSE(dm->cdsMain->Active());
}

// Pieces that need no server.
class DmRadicalUnitTest : public DataModuleFixture {};

TEST_F(DmRadicalUnitTest, SystemColumnNamesLabelsAndVisibility) {
  // Names match without regard to case.
  for (const char* name : {"COMPANY", "creator", "Usr_Group", "CREATE_DATE", "modifier", "MODI_DATE", "flag"})
    EXPECT_TRUE(IsSystemFieldName(name)) << name;
  // The whole name has to match: a longer name, a trailing blank or an empty string is no system
  // column.
  for (const char* name : {"", "FLAGS", "TA001", "COMPANY "}) EXPECT_FALSE(IsSystemFieldName(name)) << name;

  TClientDataSet ds(nullptr);
  // Seventeen characters leave room for a full time stamp: eight for the date, six for the time
  // and three for the milliseconds.
  for (const char* name : {"TA001", "COMPANY", "CREATE_DATE", "FLAG"}) ds.FieldDefs().Add(name, ftString, 17);
  ds.CreateDataSet();
  // The owner supplies a text for FLAG alone, so COMPANY shows the label used when the owner has
  // none, and TA001, no system column, keeps its name.
  owner->Texts["TdmRadical.sFlag"] = "Flag";
  dm->SetupSystemFields(&ds);
  EXPECT_EQ(ds.FieldByName("COMPANY")->DisplayLabel(), "公司编号");
  EXPECT_EQ(ds.FieldByName("FLAG")->DisplayLabel(), "Flag");
  EXPECT_EQ(ds.FieldByName("TA001")->DisplayLabel(), "TA001");
  dm->DateType = 1;
  dm->DateSeparator = "/";
  ds.Append();
  // Splits into 2024, 03, 15, 09, 30, 05 and 123. DateType 1 puts the year first and joins the
  // date parts with the separator set above.
  ds.FieldByName("CREATE_DATE")->SetAsString("20240315093005123");
  EXPECT_EQ(ds.FieldByName("CREATE_DATE")->DisplayText(), "2024/03/15 09:30:05:123");

  // Hiding leaves ReadOnly as it was; showing the columns makes them read-only as well. Ordinary
  // columns such as TA001 are not touched.
  dm->SetSystemFieldsVisible(&ds, false);
  EXPECT_FALSE(ds.FieldByName("FLAG")->Visible);
  EXPECT_FALSE(ds.FieldByName("FLAG")->ReadOnly);
  EXPECT_TRUE(ds.FieldByName("TA001")->Visible);
  dm->SetSystemFieldsVisible(&ds, true);
  EXPECT_TRUE(ds.FieldByName("COMPANY")->Visible);
  EXPECT_TRUE(ds.FieldByName("COMPANY")->ReadOnly);
  // A null dataset is accepted and ignored.
  dm->SetSystemFieldsVisible(nullptr, true);
}

TEST_F(DmRadicalUnitTest, ConversionHandlersKeepTheModulesOwnHandlers) {
  // The fields are created by hand with the module as owner, so that some carry handlers before
  // the conversion is installed.
  auto* ds = new TwwClientDataSet(dm);
  ds->SetName("cdsBody9");
  auto* date = new TStringField(dm);
  date->FieldName = "TB005";
  date->SetDataSet(ds);
  date->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldGetText);
  date->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldSetText);
  auto* text = new TStringField(dm);
  text->FieldName = "TB006";
  text->SetDisplayLabel("品名");
  text->SetDataSet(ds);
  auto* memo = new TMemoField(dm);
  memo->FieldName = "TB007";
  memo->SetDataSet(ds);
  auto* number = new TIntegerField(dm);
  number->FieldName = "TB008";
  number->SetDataSet(ds);

  // Text and memo fields without handlers get the converting pair, a field with its own handlers
  // keeps them, and a number field gets none. Replacing the date handlers would lose the date
  // format. Display labels are converted too.
  InstallDataModuleConversion(dm);
  EXPECT_TRUE(date->OnGetText == Bind<TdmRadical>(dm, &TdmRadical::DateFieldGetText));
  EXPECT_TRUE(date->OnSetText == Bind<TdmRadical>(dm, &TdmRadical::DateFieldSetText));
  EXPECT_TRUE(text->OnGetText == Bind<TdmRadical>(dm, &TdmRadical::DOGetText));
  EXPECT_TRUE(text->OnSetText == Bind<TdmRadical>(dm, &TdmRadical::DOSetText));
  EXPECT_TRUE(memo->OnGetText == Bind<TdmRadical>(dm, &TdmRadical::DOGetText));
  EXPECT_FALSE(number->OnGetText);
  EXPECT_EQ(text->DisplayLabel(), "ui(品名)");

  ds->CreateDataSet();
  ds->Append();
  // Input passes through DOSetText and is stored as db(abc). Showing it passes through DOGetText,
  // which wraps the stored value once more.
  text->SetText("abc");
  EXPECT_EQ(text->AsString(), "db(abc)");
  EXPECT_EQ(text->DisplayText(), "ui(db(abc))");
}

// The conversions follow the data module's owner of the moment: another
// owner form converts its own way, an owner without the interface not at all.
TEST_F(DmRadicalUnitTest, ConversionsFollowTheOwnerOfTheMoment) {
  EXPECT_EQ(dm->ConvertToUI("a"), "ui(a)");
  TDmOwner other;
  other.Mark = false;
  // A bare component, to stand for an owner that does not implement IDataModuleOwner.
  TComponent plain(nullptr);
  // Removing the module releases it without destroying it. Having no owner, it returns texts
  // unconverted.
  owner->RemoveComponent(dm);
  EXPECT_EQ(dm->OwnerForm(), nullptr);
  EXPECT_EQ(dm->ConvertToUI("a"), "a");
  plain.InsertComponent(dm);
  EXPECT_EQ(dm->OwnerForm(), nullptr);
  EXPECT_EQ(dm->ConvertToDB("b"), "b");
  plain.RemoveComponent(dm);
  other.InsertComponent(dm);
  EXPECT_EQ(dm->OwnerForm(), static_cast<IDataModuleOwner*>(&other));
  other.Mark = true;
  EXPECT_EQ(dm->ConvertToDB("b"), "db(b)");
  // The module must go back to the fixture's owner here, because a component destroys what it owns
  // and other ends with this test.
  other.RemoveComponent(dm);
  owner->InsertComponent(dm);
  EXPECT_EQ(dm->OwnerForm(), static_cast<IDataModuleOwner*>(owner.get()));
  EXPECT_EQ(dm->ConvertToUI("a"), "ui(a)");
}

TEST_F(DmRadicalUnitTest, KeyConditionsQuoteByTypeAndUseTheStoredValue) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("TA001", ftString, 4);
  ds.FieldDefs().Add("TA002", ftString, 11);
  ds.FieldDefs().Add("TA009", ftInteger, 0);
  ds.FieldDefs().Add("TA010", ftFloat, 0);
  ds.FieldDefs().Add("TA011", ftString, 10);
  ds.FieldDefs().Add("TA012", ftBytes, 3);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("TA001")->SetAsString("A01");
  // The quote inside the value must be doubled in the condition, as O''Neil.
  ds.FieldByName("TA002")->SetAsString("O'Neil");
  ds.FieldByName("TA009")->SetAsInteger(42);
  ds.FieldByName("TA010")->SetAsFloat(2.5);
  ds.FieldByName("TA012")->SetAsString(AnsiString("'\x01\xFF", 3));
  // A display handler never reaches the condition.
  ds.FieldByName("TA001")->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DOGetText);
  // The key fields to read, the table alias, the column names to use in their place, and the
  // expected text.
  struct Case {
    const char* keys;
    const char* alias;
    const char* targets;
    const char* condition;
  };
  // In the fourth case the prefix X is dropped, and NOSUCH is skipped without using up a target:
  // TA001 pairs with MA001 and TA009 with B.MB002. A target with its own prefix keeps it, the
  // other gets alias A. An empty value becomes IS NULL, and bytes are written in hexadecimal,
  // 2701FF.
  const Case cases[] = {
      {"TA001,TA002", "A", "", "A.TA001='A01' and A.TA002='O''Neil'"},
      {"TA001,TA002", "", "", "TA001='A01' and TA002='O''Neil'"},
      {"TA001,TA009,TA010", "A", "", "A.TA001='A01' and A.TA009=42 and A.TA010=2.5"},
      {"X.TA001,NOSUCH,TA009", "A", "MA001,B.MB002", "A.MA001='A01' and B.MB002=42"},
      {"TA011", "", "", "TA011 IS NULL"},
      {"TA012", "", "", "TA012=X'2701FF'"},
      {"", "A", "", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that the result is replaced, not appended to, and is empty when
    // there are no keys.
    AnsiString condition = "old";
    dm->BuildKeyCondition(&ds, c.keys, condition, c.alias, c.targets);
    EXPECT_EQ(condition, c.condition) << c.keys;
  }
}

}  // namespace
}  // namespace dizo::test
