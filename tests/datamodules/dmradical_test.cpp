// The root data module against an application server in process (the
// address 127.0.0.1 loads the server library through the registry) and over
// a loopback socket: connection, login, settings, opening, stamping, the
// change-flag pass, saving in one update and reading back; the system
// columns, the code-page text handlers and key conditions.
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "kernel/knlStrings.h"
#include "platform/db/provider/ProviderHost.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/SocketServer.h"
#include "tests/datamodules/DataModuleFixture.h"

namespace dizo::test {

// What the test's servers do and saw.
struct TServerState {
  vcl::Integer ConnectAnswer = 0;
  std::vector<AnsiString> Login;
  std::atomic<int> Connects{0}, SvrDataCalls{0}, ApplyCalls{0}, TodayCalls{0}, LookupServers{0};
  bool FailToday = false;
  bool Accepted = false;
  std::shared_ptr<vcl::TProviderHost> Host;
};
TServerState* gServer = nullptr;

// The application server: Connect, SvrData, WhatIs and the provider calls,
// which serve nothing before an accepted Connect.
class TTestAppServer : public vcl::TAutoObject {
 public:
  TTestAppServer() {
    Publish({vcl::AutoMethod("Connect", &TTestAppServer::Connect),
             vcl::AutoMethod("SvrData", &TTestAppServer::SvrData),
             vcl::AutoMethod("WhatIs", &TTestAppServer::WhatIs)});
    for (const char* name : {"AS_GetRecords", "AS_ApplyUpdates", "AS_DataRequest", "AS_GetParams"}) {
      AnsiString method = name;
      Publish({{{method, vcl::DISPATCH_METHOD, [method](vcl::TAutoObject&, std::vector<vcl::Variant>& args) {
                   if (!gServer->Accepted) throw vcl::EOleError("No accepted session");
                   if (method == "AS_ApplyUpdates") ++gServer->ApplyCalls;
                   return std::static_pointer_cast<vcl::IAutoDispatch>(gServer->Host)
                       ->Invoke(method, vcl::DISPATCH_METHOD, args);
                 }}}});
    }
  }
  vcl::Integer Connect(const vcl::Variant& login) {
    ++gServer->Connects;
    gServer->Login.clear();
    for (int i = login.LowBound(1); i <= login.HighBound(1); ++i)
      gServer->Login.push_back(vcl::VarToStr(login.GetElement({i})));
    gServer->Accepted = gServer->ConnectAnswer == 0;
    return gServer->ConnectAnswer;
  }
  AnsiString SvrData() {
    if (!gServer->Accepted) throw vcl::EOleError("No accepted session");
    ++gServer->SvrDataCalls;
    return "M11_TABLE=ECOTA\r\nM11_KEY=TA001,TA002\r\nUSER_GROUP=G1\r\nMAX_RECORD=30\r\nBaseLimited=N";
  }
  vcl::Variant WhatIs(const AnsiString& what) {
    ++gServer->TodayCalls;
    if (gServer->FailToday) throw vcl::EOleError("clock unavailable");
    return what == "TODAY" ? vcl::Variant("20240315") : vcl::Variant();
  }
};

class TTestLookupServer : public vcl::TAutoObject {
 public:
  TTestLookupServer() {
    ++gServer->LookupServers;
    Publish({vcl::AutoMethod("WhatIs", &TTestLookupServer::WhatIs)});
  }
  AnsiString WhatIs(const AnsiString&) { return "lookup"; }
};

vcl::IDispatchPtr MakeServer(const AnsiString& name) {
  if (vcl::SameText(name, AppServerClassName)) return std::make_shared<TTestAppServer>();
  if (vcl::SameText(name, LookupServerClassName)) return std::make_shared<TTestLookupServer>();
  return nullptr;
}

}  // namespace dizo::test

// Called by the in-process server library.
extern "C" __attribute__((visibility("default"))) int DmTestMakeServer(const char* progId,
                                                                       vcl::IDispatchPtr* result) {
  *result = dizo::test::MakeServer(progId);
  return *result ? 1 : 0;
}

namespace dizo::test {
namespace {

// A change order's head, body lines and loss lines (nested in the head).
class TdmDoc : public TdmTest {
  VCL_CLASS(TdmDoc, TdmTest)
  using TdmTest::TdmTest;
  TwwClientDataSet *cdsMain = nullptr, *cdsBody1 = nullptr, *cdsHand = nullptr;
  bool RequireTB004 = false;

  void Define() {
    cdsMain = new TwwClientDataSet(this);
    cdsMain->SetName("cdsMain");
    cdsMain->ProviderName = "pvdMain";
    cdsMain->SetRemoteServer(MIDAS);
    cdsBody1 = new TwwClientDataSet(this);
    cdsBody1->SetName("cdsBody1");
    cdsHand = new TwwClientDataSet(this);
    cdsHand->SetName("cdsHand");
    cdsMain->BeforePost = Bind(this, &TdmDoc::RecordBeforePost);
    cdsBody1->BeforePost = Bind(this, &TdmDoc::RecordBeforePost);
    cdsHand->BeforePost = Bind(this, &TdmDoc::RecordBeforePost);
  }
  void RecordBeforePost(TDataSet* DataSet) {
    if (RequireTB004 && DataSet == cdsBody1 && cdsBody1->FieldByName("TB004")->AsString().empty())
      throw EDatabaseError("TB004 is required");
    StampSystemFields(DataSet);
  }
  bool OpenData() override {
    cdsMain->Open();
    cdsBody1->SetDataSetField(static_cast<TDataSetField*>(cdsMain->FieldByName("qryBody")));
    return true;
  }
  // The loss lines stay for OpenOtherDataSets.
  void OpenOtherDataSets() override {
    if (cdsHand->DataSetField() == nullptr)
      cdsHand->SetDataSetField(static_cast<TDataSetField*>(cdsMain->FieldByName("qryHand")));
    TdmTest::OpenOtherDataSets();
  }
};
VCL_IMPLEMENT_CLASS(TdmDoc)
VCL_DEFINITION(TdmDoc, Define)

namespace fs = std::filesystem;

class DmRadicalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gServer = &state;
    std::string pattern = GetTempPath() + "dizo-dm-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    setenv("DRIVES_ROOT", (root / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
    WriteFileAtomic(
        (root / "registry.reg").string(),
        std::string("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                    "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n\r\n[HKEY_CLASSES_ROOT\\RAVUN52T.Class1]\r\n"
                    "\"InprocServer32\"=\"") +
            DM_INPROCESS_LIBRARY + "\"\r\n\r\n[HKEY_CLASSES_ROOT\\Helvorab.Class1]\r\n\"InprocServer32\"=\"" +
            DM_INPROCESS_LIBRARY + "\"\r\n");
    WriteClientIni("127.0.0.1", 211);

    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const char* system =
        "COMPANY TEXT, CREATOR TEXT, USR_GROUP TEXT, CREATE_DATE TEXT, MODIFIER TEXT, "
        "MODI_DATE TEXT, FLAG INTEGER";
    Exec(std::string("CREATE TABLE ECOTA (TA001 TEXT, TA002 TEXT, TA003 TEXT, ") + system +
         ", PRIMARY KEY (TA001, TA002))");
    Exec(std::string("CREATE TABLE ECOTB (TB001 TEXT, TB002 TEXT, TB003 TEXT, TB004 TEXT, ") + system +
         ", PRIMARY KEY (TB001, TB002, TB003))");
    Exec(
        "CREATE TABLE ECOTL (TL001 TEXT, TL002 TEXT, TL003 TEXT, TL004 TEXT, TL005 TEXT, FLAG INTEGER, "
        "PRIMARY KEY (TL001, TL002, TL003, TL004))");
    Exec("INSERT INTO ECOTA VALUES ('A01', '0001', 'first', 'C01', 'DS', 'G1', '20240101', '', '', 1)");
    Exec("INSERT INTO ECOTB VALUES ('A01', '0001', '0001', 'P1', 'C01', 'DS', 'G1', '20240101', '', '', 3)");
    Exec("INSERT INTO ECOTB VALUES ('A01', '0001', '0002', 'P2', 'C01', 'DS', 'G1', '20240101', '', '', 7)");
    Exec("INSERT INTO ECOTL VALUES ('A01', '0001', '0001', '1', 'x', 0)");
    Exec("INSERT INTO ECOTL VALUES ('A01', '0001', '0002', '1', 'y', 998)");
    state.Host = std::make_shared<TProviderHost>(db);
    TProviderDef def;
    def.Name = "pvdMain";
    def.Root.SelectSQL = "SELECT * FROM ECOTA ORDER BY TA001, TA002";
    def.Root.TableName = "ECOTA";
    def.Root.KeyFields = {"TA001", "TA002"};
    def.Root.Details.push_back({"SELECT * FROM ECOTB WHERE TB001 = ? AND TB002 = ? ORDER BY TB003",
                                "ECOTB",
                                {"TB001", "TB002", "TB003"},
                                "qryBody",
                                {"TA001", "TA002"},
                                {}});
    def.Root.Details.push_back({"SELECT * FROM ECOTL WHERE TL001 = ? AND TL002 = ? ORDER BY TL003, TL004",
                                "ECOTL",
                                {"TL001", "TL002", "TL003", "TL004"},
                                "qryHand",
                                {"TA001", "TA002"},
                                {}});
    state.Host->AddProvider(std::move(def));

    owner = std::make_unique<TDmOwner>();
    owner->Mark = false;
    dm = CreateDataModule<TdmDoc>(owner.get());
    broker = new TBrokers(owner.get());
    broker->WorkManager = OleObject(host);
    broker->ProgramID = "DIZO27";
    broker->UserID = "DS";
    broker->CompanyID = "C01";
    broker->UserGroup = "G1";
    broker->DataBase = "DEMO";
    dm->Broker = broker;
  }
  void TearDown() override {
    owner.reset();
    state.Host.reset();
    sqlite3_close(db);
    gServer = nullptr;
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void WriteClientIni(const std::string& host, int port) {
    ForceDirectories("C:\\Erp");
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini", "[Server Information]\r\nComputerName=" + host +
                                                "\r\nServerPort=" + std::to_string(port) + "\r\n");
  }
  void Exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  std::string Query(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "error";
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!out.empty()) out += "|";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        out += (i ? "," : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
      }
    }
    sqlite3_finalize(st);
    return out;
  }
  std::string Log(const char* name) {
    std::string all;
    std::error_code ec;
    for (auto& entry : fs::recursive_directory_iterator(root / "drives", ec))
      if (entry.is_regular_file() && entry.path().filename().string().find(name) != std::string::npos)
        all += ReadFileBytes(entry.path().string());
    return all;
  }
  AnsiString F(TDataSet* ds, const char* name) { return ds->FieldByName(name)->AsString(); }

  TServerState state;
  fs::path root;
  sqlite3* db = nullptr;
  TScriptedModalDriver driver;
  std::shared_ptr<TFakeHostManager> host = std::make_shared<TFakeHostManager>();
  std::unique_ptr<TDmOwner> owner;
  TdmDoc* dm = nullptr;
  TBrokers* broker = nullptr;
};

TEST_F(DmRadicalTest, InProcessConnectHandsOverTheLoginStoresSettingsAndOpensEveryLevel) {
  broker->NeedConfirm = true;
  ASSERT_TRUE(dm->ConnectServer());
  EXPECT_TRUE(dm->IsLocalServer());
  EXPECT_EQ(dm->ConnectResult, 0);
  ASSERT_EQ(state.Login.size(), 6u);
  EXPECT_EQ(state.Login[0], "DIZO27");
  EXPECT_EQ(state.Login[1], "DS");
  EXPECT_EQ(state.Login[2], "C01");
  EXPECT_EQ(state.Login[3], "DEMO");
  EXPECT_TRUE(StrToBool(state.Login[4]));  // the connect flag, set on creation
  EXPECT_TRUE(StrToBool(state.Login[5]));  // the confirmation flag
  EXPECT_EQ(broker->GetServerValue("M11_TABLE"), "ECOTA");
  EXPECT_EQ(broker->MaxRecord(), 30);
  EXPECT_EQ(state.LookupServers.load(), 1);
  EXPECT_TRUE(dm->scLookUpData->Connected());
  EXPECT_EQ(dm->scLookUpData->Address(), "127.0.0.1");
  EXPECT_TRUE(dm->cdsMain->Active());
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 2);
  EXPECT_TRUE(dm->cdsHand->Active());
  EXPECT_EQ(dm->cdsHand->RecordCount(), 2);
  EXPECT_EQ(dm->MIDAS->ObjectBroker(), nullptr);
}

TEST_F(DmRadicalTest, ARefusedLoginOpensNothingAndIsLogged) {
  state.ConnectAnswer = 3;
  EXPECT_FALSE(dm->ConnectServer());
  EXPECT_EQ(dm->ConnectResult, 3);
  EXPECT_EQ(state.SvrDataCalls.load(), 0);
  EXPECT_EQ(state.LookupServers.load(), 0);
  EXPECT_FALSE(dm->cdsMain->Active());
  EXPECT_FALSE(dm->cdsHand->Active());
  EXPECT_EQ(broker->GetServerValue("M11_TABLE"), "");
  std::string log = Log(ConnectLogName);
  EXPECT_NE(log.find("user DS"), std::string::npos) << log;
  EXPECT_NE(log.find("result 3"), std::string::npos) << log;
}

TEST_F(DmRadicalTest, OverTheSocketAtTheConfiguredPort) {
  appserver::ServerOptions options;
  options.port = 0;
  appserver::SocketServer server([](const AnsiString& name) { return MakeServer(name); }, options,
                                 [](const std::string&) {});
  server.Start();
  WriteClientIni("localhost", server.Port());
  ASSERT_TRUE(dm->ConnectServer());
  EXPECT_FALSE(dm->IsLocalServer());
  EXPECT_EQ(dm->MIDAS->Port(), server.Port());
  EXPECT_EQ(dm->scLookUpData->Address(), "localhost");
  EXPECT_EQ(dm->scLookUpData->Port(), server.Port());
  EXPECT_EQ(state.LookupServers.load(), 1);
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 2);
  dm->MIDAS->Close();
  dm->scLookUpData->Close();
  server.Stop();
}

TEST_F(DmRadicalTest, NoServerConfiguredFailsWithThePlatformsError) {
  WriteFileAtomic((root / "registry.reg").string(),
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n");
  EXPECT_THROW(dm->ConnectServer(), Exception);
  EXPECT_EQ(dm->MIDAS->Port(), 211);
  EXPECT_EQ(dm->MIDAS->Address(), "");
}

TEST_F(DmRadicalTest, InsertEditStampSaveInOneUpdateAndReadBack) {
  ASSERT_TRUE(dm->ConnectServer());
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  EXPECT_TRUE(dm->Today.empty());

  // A new document: the first stamp fetches the server date.
  head->Append();
  head->FieldByName("TA001")->SetAsString("A01");
  head->FieldByName("TA002")->SetAsString("0002");
  head->Post();
  EXPECT_EQ(dm->Today, "20240315");
  EXPECT_EQ(F(head, "FLAG"), "-1");
  EXPECT_EQ(F(head, "COMPANY"), "C01");
  EXPECT_EQ(F(head, "CREATOR"), "DS");
  EXPECT_EQ(F(head, "USR_GROUP"), "G1");
  EXPECT_EQ(F(head, "CREATE_DATE"), "20240315");
  body->Append();
  body->FieldByName("TB001")->SetAsString("A01");
  body->FieldByName("TB002")->SetAsString("0002");
  body->FieldByName("TB003")->SetAsString("0001");
  body->FieldByName("TB004")->SetAsString("P9");
  body->Post();
  EXPECT_EQ(F(body, "FLAG"), "-1");

  ASSERT_TRUE(dm->SaveChanges(head));
  EXPECT_EQ(state.ApplyCalls.load(), 1);
  EXPECT_EQ(head->ChangeCount(), 0);
  EXPECT_EQ(F(head, "FLAG"), "1");
  EXPECT_EQ(Query("SELECT FLAG, CREATOR, CREATE_DATE FROM ECOTA WHERE TA002 = '0002'"), "1,DS,20240315");
  EXPECT_EQ(Query("SELECT FLAG FROM ECOTB WHERE TB002 = '0002'"), "1");

  // Two edits before one save count once.
  head->Edit();
  head->FieldByName("TA003")->SetAsString("second");
  head->Post();
  EXPECT_EQ(F(head, "FLAG"), "-2");
  EXPECT_EQ(F(head, "MODIFIER"), "DS");
  EXPECT_EQ(F(head, "MODI_DATE"), "20240315");
  head->Edit();
  head->FieldByName("TA003")->SetAsString("third");
  head->Post();
  EXPECT_EQ(F(head, "FLAG"), "-2");
  ASSERT_TRUE(dm->SaveChanges(head));
  EXPECT_EQ(state.ApplyCalls.load(), 2);

  head->Close();
  head->Open();
  ASSERT_TRUE(head->Locate("TA001;TA002", VarArrayOf({"A01", "0002"}), {}));
  EXPECT_EQ(F(head, "TA003"), "third");
  EXPECT_EQ(F(head, "FLAG"), "2");
  EXPECT_EQ(Query("SELECT FLAG, MODIFIER FROM ECOTA WHERE TA002 = '0002'"), "2,DS");
}

TEST_F(DmRadicalTest, TheFlagCountsModuloAThousand) {
  struct Case {
    const char* stored;
    const char* stamped;
  };
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("FLAG", ftInteger, 0);
  ds.FieldDefs().Add("MODIFIER", ftString, 10);
  ds.CreateDataSet();
  dm->Today = "20240315";
  for (const Case& c :
       {Case{"0", "-1"}, Case{"5", "-6"}, Case{"998", "-999"}, Case{"999", "0"}, Case{"-4", "-4"}}) {
    ds.Append();
    ds.FieldByName("FLAG")->SetAsString(c.stored);
    ds.Post();
    ds.Edit();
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
  ASSERT_TRUE(dm->ConnectServer());
  auto* body = dm->cdsBody1;
  auto* hand = dm->cdsHand;
  dm->Today = "20240315";
  body->Last();
  body->Edit();
  body->FieldByName("TB004")->SetAsString("P2b");
  body->Post();
  EXPECT_EQ(F(body, "FLAG"), "-8");
  // The loss line of the second body line is edited, then the filter shows the first one only.
  ASSERT_TRUE(hand->Locate("TL003", "0002", {}));
  hand->Edit();
  hand->FieldByName("TL005")->SetAsString("z");
  hand->Post();
  EXPECT_EQ(F(hand, "FLAG"), "-999");
  hand->SetFilter("TL003 = '0001'");
  hand->SetFiltered(true);
  EXPECT_EQ(hand->RecordCount(), 1);

  int afterScrolls = 0;
  body->AfterScroll = TDataSetNotifyEvent::Function([&](TDataSet*) { ++afterScrolls; });
  SettleChangeFlags(dm->cdsMain, true);
  EXPECT_EQ(afterScrolls, 0);  // suspended during the pass
  EXPECT_EQ(body->RecNo(), 1);
  EXPECT_EQ(F(body, "FLAG"), "3");
  body->Next();
  EXPECT_EQ(F(body, "FLAG"), "8");
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(Query("SELECT TB003, FLAG FROM ECOTB ORDER BY TB003"), "0001,3|0002,8");
  EXPECT_EQ(Query("SELECT TL003, FLAG, TL005 FROM ECOTL ORDER BY TL003"), "0001,0,x|0002,999,z");
  EXPECT_TRUE(hand->Filtered());
  EXPECT_EQ(hand->RecordCount(), 1);
  EXPECT_EQ(state.ApplyCalls.load(), 1);
}

TEST_F(DmRadicalTest, RequiredChecksRunBeforeThePassAndASaveFailureIsLogged) {
  ASSERT_TRUE(dm->ConnectServer());
  dm->RequireTB004 = true;
  dm->Today = "20240315";
  auto* body = dm->cdsBody1;
  body->Append();
  body->FieldByName("TB001")->SetAsString("A01");
  body->FieldByName("TB002")->SetAsString("0001");
  body->FieldByName("TB003")->SetAsString("0003");
  EXPECT_THROW(dm->SaveChanges(dm->cdsMain), EDatabaseError);
  EXPECT_EQ(state.ApplyCalls.load(), 0);
  EXPECT_EQ(body->State(), dsInsert);
  EXPECT_NE(Log(SaveLogName).find("TB004 is required"), std::string::npos);
  body->FieldByName("TB004")->SetAsString("P3");
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(Query("SELECT FLAG FROM ECOTB WHERE TB003 = '0003'"), "1");
}

TEST_F(DmRadicalTest, ServerDateFallsBackToTheLocalDateWithALogLine) {
  ASSERT_TRUE(dm->ConnectServer());
  dm->FetchServerDate();
  EXPECT_EQ(dm->Today, "20240315");
  state.FailToday = true;
  dm->FetchServerDate();
  EXPECT_EQ(dm->Today, AnsiString(FormatDateTime("yyyymmdd", vcl::Date())));
  EXPECT_NE(Log(ServerDateLogName).find("clock unavailable"), std::string::npos);
  // Without a server the date stays.
  dm->AppServer = Variant();
  dm->Today = "19990101";
  dm->FetchServerDate();
  EXPECT_EQ(dm->Today, "19990101");
}

TEST_F(DmRadicalTest, AStampWithoutAServerDateUsesTheLocalDateAndLogsIt) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("CREATE_DATE", ftString, 8);
  ds.FieldDefs().Add("FLAG", ftInteger, 0);
  ds.CreateDataSet();
  ds.Append();
  dm->StampSystemFields(&ds);
  const AnsiString today = FormatDateTime("yyyymmdd", vcl::Date());
  EXPECT_EQ(ds.FieldByName("CREATE_DATE")->AsString(), today);
  EXPECT_NE(Log(ServerDateLogName).find("local date " + today), std::string::npos);
  ds.Cancel();
}

TEST_F(DmRadicalTest, ALookupServerThatCannotBeCreatedReachesTheCaller) {
  WriteFileAtomic(
      (root / "registry.reg").string(),
      std::string("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                  "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n\r\n[HKEY_CLASSES_ROOT\\RAVUN52T.Class1]\r\n"
                  "\"InprocServer32\"=\"") +
          DM_INPROCESS_LIBRARY + "\"\r\n");
  EXPECT_THROW(dm->ConnectServer(), EOleError);
  EXPECT_FALSE(dm->cdsMain->Active());
}

// Pieces that need no server.
class DmRadicalUnitTest : public DataModuleFixture {};

TEST_F(DmRadicalUnitTest, SystemColumnNamesLabelsAndVisibility) {
  for (const char* name : {"COMPANY", "creator", "Usr_Group", "CREATE_DATE", "modifier", "MODI_DATE", "flag"})
    EXPECT_TRUE(IsSystemFieldName(name)) << name;
  for (const char* name : {"", "FLAGS", "TA001", "COMPANY "}) EXPECT_FALSE(IsSystemFieldName(name)) << name;

  TClientDataSet ds(nullptr);
  for (const char* name : {"TA001", "COMPANY", "CREATE_DATE", "FLAG"}) ds.FieldDefs().Add(name, ftString, 17);
  ds.CreateDataSet();
  owner->Texts["TdmRadical.sFlag"] = "Flag";
  dm->SetupSystemFields(&ds);
  EXPECT_EQ(ds.FieldByName("COMPANY")->DisplayLabel(), "公司编号");
  EXPECT_EQ(ds.FieldByName("FLAG")->DisplayLabel(), "Flag");
  EXPECT_EQ(ds.FieldByName("TA001")->DisplayLabel(), "TA001");
  dm->DateType = 1;
  dm->DateSeparator = "/";
  ds.Append();
  ds.FieldByName("CREATE_DATE")->SetAsString("20240315093005123");
  EXPECT_EQ(ds.FieldByName("CREATE_DATE")->DisplayText(), "2024/03/15 09:30:05:123");

  dm->SetSystemFieldsVisible(&ds, false);
  EXPECT_FALSE(ds.FieldByName("FLAG")->Visible);
  EXPECT_FALSE(ds.FieldByName("FLAG")->ReadOnly);
  EXPECT_TRUE(ds.FieldByName("TA001")->Visible);
  dm->SetSystemFieldsVisible(&ds, true);
  EXPECT_TRUE(ds.FieldByName("COMPANY")->Visible);
  EXPECT_TRUE(ds.FieldByName("COMPANY")->ReadOnly);
  dm->SetSystemFieldsVisible(nullptr, true);
}

TEST_F(DmRadicalUnitTest, ConversionHandlersKeepTheModulesOwnHandlers) {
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
  text->SetText("abc");
  EXPECT_EQ(text->AsString(), "db(abc)");
  EXPECT_EQ(text->DisplayText(), "ui(db(abc))");
}

TEST_F(DmRadicalUnitTest, KeyConditionsQuoteByTypeAndUseTheStoredValue) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("TA001", ftString, 4);
  ds.FieldDefs().Add("TA002", ftString, 11);
  ds.FieldDefs().Add("TA009", ftInteger, 0);
  ds.FieldDefs().Add("TA010", ftFloat, 0);
  ds.FieldDefs().Add("TA011", ftString, 10);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("TA001")->SetAsString("A01");
  ds.FieldByName("TA002")->SetAsString("O'Neil");
  ds.FieldByName("TA009")->SetAsInteger(42);
  ds.FieldByName("TA010")->SetAsFloat(2.5);
  // A display handler never reaches the condition.
  ds.FieldByName("TA001")->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DOGetText);
  struct Case {
    const char* keys;
    const char* alias;
    const char* targets;
    const char* condition;
  };
  const Case cases[] = {
      {"TA001,TA002", "A", "", "A.TA001='A01' and A.TA002='O''Neil'"},
      {"TA001,TA002", "", "", "TA001='A01' and TA002='O''Neil'"},
      {"TA001,TA009,TA010", "A", "", "A.TA001='A01' and A.TA009=42 and A.TA010=2.5"},
      {"X.TA001,NOSUCH,TA009", "A", "MA001,B.MB002", "A.MA001='A01' and B.MB002=42"},
      {"TA011", "", "", "TA011 IS NULL"},
      {"", "A", "", ""},
  };
  for (const Case& c : cases) {
    AnsiString condition = "old";
    dm->BuildKeyCondition(&ds, c.keys, condition, c.alias, c.targets);
    EXPECT_EQ(condition, c.condition) << c.keys;
  }
}

}  // namespace
}  // namespace dizo::test
