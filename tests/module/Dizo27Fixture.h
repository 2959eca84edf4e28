// The change-order data module against the real application server in
// process: the address 127.0.0.1 loads the server library through the
// registry file, over a fresh copy of the demo database; the host's
// validator, counter and system information answer from the same database
// through the host's service functions. The owner window records what the
// data module asks of it, and a log collects, in order, every field change
// of the watched datasets and every coded message shown.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "datamodules/DocumentOwner.h"
#include "kernel/knlProps.h"
#include "module/dmDizo27.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServices.h"
#include "tests/kernel/FakeHost.h"
#include "tests/standins/appserver/DemoDatabase.h"
#include "tests/standins/appserver/HostValidator.h"

namespace dizo::test {

using namespace vcl;
namespace fs = std::filesystem;

using TLog = std::vector<AnsiString>;

// The main window as the data module sees it.
class TDizo27Window : public TFakeOwner, public IDocumentOwner, public IDizo27Owner {
 public:
  int State = 0;
  TBrokers* Broker = nullptr;
  TdmDizo27* Dm = nullptr;
  TLog* Log = nullptr;
  bool ConfirmAfterSave = false, PrintAfterSave = false;
  std::vector<bool> LossButton;
  std::vector<std::pair<AnsiString, AnsiString>> Loaded;
  std::vector<AnsiString> Focused, Redrawn;
  int DetailSyncs = 0;

  int EditState() const override { return State; }
  AnsiString ConvertToUI(const AnsiString& Text) override { return Text; }
  AnsiString ConvertToDB(const AnsiString& Text) override { return Text; }
  AnsiString GetLangMessage(const AnsiString&, const AnsiString&, const AnsiString& Default) override {
    return Default;
  }
  // The number the host's counter gives for the head's type and date.
  void NextDocNo(AnsiString& Number) override {
    Broker->QueryMaxSeq(Dm->cdsMain, "BOMTA", "TA001,TA002,", Dm->cdsMain->FieldByName("TA009")->AsString(),
                        Number);
    if (Number == "unKnow") Number.clear();
    if (Log != nullptr) Log->push_back("#NextDocNo");
  }
  void FocusHeadField(const AnsiString& FieldName) override { Focused.push_back(FieldName); }
  void SetConfirmAfterSave(bool On) override { ConfirmAfterSave = On; }
  void SetPrintAfterSave(bool On) override { PrintAfterSave = On; }
  bool SyncDetailKeys() override {
    ++DetailSyncs;
    return false;
  }
  void SetLossButtonEnabled(bool Enabled) override { LossButton.push_back(Enabled); }
  void RedrawFootColumn(const AnsiString& FieldName) override {
    Redrawn.push_back(FieldName);
    if (Log != nullptr) Log->push_back("#Redraw " + FieldName);
  }
  void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) override {
    Loaded.push_back({Item, Sequence});
  }
};

// Records each coded message (kind and number, "?W000004") as it is shown.
class TRuleDriver : public TScriptedModalDriver {
 public:
  TRuleDriver(TFakeHostManager& Host, TLog& Log) : host_(Host), log_(Log) {}
  void Run(TCustomForm& form) override {
    log_.push_back("?" + (host_.Asked.empty() ? AnsiString() : host_.Asked.back()));
    TScriptedModalDriver::Run(form);
  }

 private:
  TFakeHostManager& host_;
  TLog& log_;
};

// The server library keeps the data folder it was loaded with, so the tests
// of one program share one copy of the demo database; none of them saves.
inline appserver::testing::DemoDatabase& SharedDemo() {
  static appserver::testing::DemoDatabase demo;
  return demo;
}

class Dizo27Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = GetTempPath() + "dizo-dz-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    setenv("DRIVES_ROOT", (root / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
    setenv("ZARADA_APPSERVER_DATA", demo.storage().Dir().c_str(), 1);
    std::string reg =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
        "\\\\Erp\\\\\"\r\n\r\n";
    for (const char* progId : {"RAVUN52T.Class1", "Helvorab.Class1", "Quorvane.TxnManager"})
      reg += std::string("[HKEY_CLASSES_ROOT\\") + progId + "]\r\n\"InprocServer32\"=\"" + APPSERVER_MODULE +
             "\"\r\n\r\n";
#ifdef EXCEL_SERVER_LIBRARY
    reg += std::string("[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\"") +
           EXCEL_SERVER_LIBRARY + "\"\r\n\r\n";
#endif
#ifdef QUORVANE_CLIENT_LIBRARY
    reg += std::string("[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n\"InprocServer32\"=\"") + QUORVANE_CLIENT_LIBRARY +
           "\"\r\n\r\n";
#endif
    WriteFileAtomic((root / "registry.reg").string(), reg);
    ForceDirectories("C:\\Erp");
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini",
                    "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");

    db = demo.Open();
    services = std::make_unique<appserver::HostServices>(
        *db, appserver::SessionIdentity{"admin", appserver::kDemoCompany, appserver::kDemoDatabase});
    AnswerAsTheHost(
        *host->Validator, [this]() -> appserver::HostServices& { return *services; },
        [this](const AnsiString& check) { ++checks[check]; });
    host->Counter->Handlers["GETCOUNTER"] = [this](std::vector<Variant>& args) {
      return services->GetCounter(VarToStr(args[0]), args[1]);
    };
    host->Counter->Handlers["GetSysInfo"] = [this](std::vector<Variant>&) { return services->GetSysInfo(); };

    window = std::make_unique<TDizo27Window>();
    window->Log = &log;
    dm = CreateDataModule<TdmDizo27>(window.get());
    broker = new TBrokers(window.get());
    broker->WorkManager = OleObject(host);
    broker->Validator = OleObject(host->Validator);
    broker->F2Window = OleObject(host->F2Window);
    broker->Counter = OleObject(host->Counter);
    broker->ProgramID = appserver::kProgramId;
    broker->UserID = "admin";
    broker->CompanyID = appserver::kDemoCompany;
    broker->UserGroup = "G01";
    broker->DataBase = appserver::kDemoDatabase;
    ASSERT_TRUE(broker->LoadSysInfo());
    window->Broker = broker;
    window->Dm = dm;
    dm->Broker = broker;
    dm->DateType = StrToIntDef(broker->GetSysValue("SYS001"), 1);
    dm->DateSeparator = broker->GetSysValue("SYS002");
    ASSERT_TRUE(dm->ConnectServer());
    driver.DefaultResult = mrCancel;
  }

  void TearDown() override {
    window.reset();
    services.reset();
    db.reset();
    unsetenv("ZARADA_APPSERVER_DATA");
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Every field change of DataSet goes into the log as "NAME=value".
  void Watch(TDataSet* DataSet) {
    for (TField* f : DataSet->Fields()) {
      TFieldNotifyEvent previous = f->OnChange;
      f->OnChange = TFieldNotifyEvent::Function([this, previous](TField* Sender) {
        log.push_back(Sender->FieldName + "=" + (Sender->IsNull() ? AnsiString() : Sender->AsString()));
        if (previous) previous(Sender);
      });
    }
  }
  // The position of an entry in the log, -1 when it is not there.
  int At(const AnsiString& Entry) const {
    auto it = std::find(log.begin(), log.end(), Entry);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
  }
  // The coded messages in the log, in order.
  TLog Messages() const {
    TLog out;
    for (const AnsiString& e : log)
      if (!e.empty() && e[0] == '?') out.push_back(e.substr(1));
    return out;
  }
  // The log entries of one field, in order.
  TLog Changes(const AnsiString& Name) const {
    TLog out;
    for (const AnsiString& e : log)
      if (e.compare(0, Name.size() + 1, Name + "=") == 0) out.push_back(e.substr(Name.size() + 1));
    return out;
  }

  // Rows of the demo database.
  appserver::Rows Query(const std::string& sql, std::vector<Variant> params = {}) {
    return db->Query(sql, params);
  }
  std::string Scalar(const std::string& sql, std::vector<Variant> params = {}) {
    auto rows = Query(sql, std::move(params));
    return rows.empty() || rows[0].empty() ? std::string() : VarToStr(rows[0][0]);
  }

  // Opens the head of a stored document for editing.
  void EditDocument(const AnsiString& Type, const AnsiString& Number) {
    dm->FetchAllRecords(dm->cdsMain);
    ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({Type, Number}), {})) << Type << "-" << Number;
    window->State = 1;
    dm->cdsMain->Edit();
  }
  // A new document of a type with the given numbering, head in insert state.
  void NewDocument() {
    window->State = 2;
    dm->cdsMain->Append();
  }
  // A body line of the document being edited, in edit state.
  void EditLine(const AnsiString& Line) {
    ASSERT_TRUE(dm->cdsBody1->Locate("TB003", Line, {})) << Line;
    dm->cdsBody1->Edit();
  }
  // A new body line of the document being edited.
  void NewBodyLine() { dm->cdsBody1->Append(); }

  TField* H(const char* name) { return dm->cdsMain->FieldByName(name); }
  TField* B(const char* name) { return dm->cdsBody1->FieldByName(name); }
  TField* F(const char* name) { return dm->cdsFoot->FieldByName(name); }
  TField* L(const char* name) { return dm->cdsHand->FieldByName(name); }
  // The number of loss lines of the document for a body line (and sequence).
  int LossCount(const AnsiString& Line, const AnsiString& Sequence = "*") {
    dm->cdsHand->SetFiltered(false);
    int n = 0;
    dm->cdsHand->First();
    while (!dm->cdsHand->Eof()) {
      if (L("TL003")->AsString() == Line && (Sequence == "*" || L("TL004")->AsString() == Sequence)) ++n;
      dm->cdsHand->Next();
    }
    return n;
  }

  appserver::testing::DemoDatabase& demo = SharedDemo();
  std::unique_ptr<appserver::Database> db;
  std::unique_ptr<appserver::HostServices> services;
  fs::path root;
  TLog log;
  std::shared_ptr<TFakeHostManager> host = std::make_shared<TFakeHostManager>();
  TRuleDriver driver{*host, log};
  std::unique_ptr<TDizo27Window> window;
  TdmDizo27* dm = nullptr;
  TBrokers* broker = nullptr;
  std::map<AnsiString, int> checks;  // validator checks asked, "CMSMQ 01"
};

}  // namespace dizo::test
