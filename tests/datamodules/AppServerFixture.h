// The data-module integration tests against the real application server in
// process: the address 127.0.0.1 makes the connection load the test's
// automation library through the registry, and that library asks this test
// program for the objects (DmTestMakeServer). Each test gets its own copy of
// the demo database and a server proxy that forwards every call to the
// application server's RemoteDataModule (and LookupServer) over it. The
// proxy counts the calls and stages the faults a test needs (a server date
// that cannot be read).
//
// A test program includes this header once (it defines DmTestMakeServer).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "datamodules/dmDouble.h"
#include "kernel/Brokers.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataPacket.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServices.h"
#include "standins/appserver/LookupServer.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/ServerClasses.h"
#include "tests/kernel/FakeHost.h"
#include "tests/standins/appserver/DemoDatabase.h"
#include "tests/standins/appserver/HostValidator.h"

namespace dizo::test {

// What the proxied servers saw, and the faults a test stages.
struct TProxyState {
  const appserver::Storage* Storage = nullptr;
  std::map<AnsiString, int> Calls;  // method name -> calls
  std::set<AnsiString> Failing;     // methods that raise EOleError
  // Answers a test alters: method name -> the altered answer from the real one.
  std::map<AnsiString, std::function<vcl::Variant(const vcl::Variant&)>> Altered;
  std::vector<AnsiString> Login;  // the last Connect's array
  int LookupServers = 0;
  int Count(const AnsiString& method) const {
    auto it = Calls.find(method);
    return it != Calls.end() ? it->second : 0;
  }
};
inline TProxyState* gProxy = nullptr;

// Forwards each published method to the real module.
class TServerProxy : public vcl::TAutoObject {
 public:
  TServerProxy(std::shared_ptr<vcl::IAutoDispatch> target, std::initializer_list<const char*> methods)
      : target_(std::move(target)) {
    for (const char* m : methods) {
      AnsiString name = m;
      Publish({{{name, vcl::DISPATCH_METHOD, [name](vcl::TAutoObject& self, std::vector<vcl::Variant>& args) {
                   ++gProxy->Calls[name];
                   if (name == "Connect" && !args.empty() && args[0].IsArray()) {
                     gProxy->Login.clear();
                     for (int i = args[0].LowBound(1); i <= args[0].HighBound(1); ++i)
                       gProxy->Login.push_back(vcl::VarToStr(args[0].GetElement({i})));
                   }
                   if (gProxy->Failing.count(name)) throw vcl::EOleError(name + ": staged failure");
                   vcl::Variant answer =
                       static_cast<TServerProxy&>(self).target_->Invoke(name, vcl::DISPATCH_METHOD, args);
                   auto altered = gProxy->Altered.find(name);
                   return altered != gProxy->Altered.end() ? altered->second(answer) : answer;
                 }}}});
    }
  }

 private:
  std::shared_ptr<vcl::IAutoDispatch> target_;
};

// An alteration of AS_ApplyUpdates' answer: every reconcile error carries
// Code (the server reports 0 for a refused row).
inline std::function<vcl::Variant(const vcl::Variant&)> WithErrorCode(int Code) {
  return [Code](const vcl::Variant& real) {
    std::vector<vcl::TUpdateError> errors = vcl::DecodeErrors(real);
    if (errors.empty()) return real;
    for (vcl::TUpdateError& e : errors) e.Code = Code;
    return vcl::EncodeErrors(errors);
  };
}

inline vcl::IDispatchPtr MakeProxiedServer(const AnsiString& name) {
  if (gProxy == nullptr || gProxy->Storage == nullptr) return nullptr;
  if (vcl::SameText(name, appserver::kRemoteDataModuleProgID))
    return std::make_shared<TServerProxy>(
        std::make_shared<appserver::RemoteDataModule>(*gProxy->Storage),
        std::initializer_list<const char*>{
            "Connect", "SvrData", "WhatIs", "GetRecCount", "GetBaseLimitedRecs", "GetFormat", "SetIsSeq",
            "SetTopRow", "LoadTable", "InsertConTable", "DeleteConTable", "ChangeConName", "AS_GetRecords",
            "AS_ApplyUpdates", "AS_DataRequest", "AS_GetParams", "AS_GetProviderNames"});
  if (vcl::SameText(name, appserver::kLookupServerProgID)) {
    ++gProxy->LookupServers;
    return std::make_shared<TServerProxy>(
        std::make_shared<appserver::LookupServer>(appserver::SessionContext{*gProxy->Storage, {}, true}),
        std::initializer_list<const char*>{"Connect", "AS_GetRecords", "AS_ApplyUpdates", "AS_DataRequest",
                                           "AS_GetParams", "AS_GetProviderNames"});
  }
  // The transaction manager of a test program that links it in.
  if (vcl::SameText(name, "Quorvane.TxnManager"))
    return appserver::CreateServerObject(name, appserver::SessionContext{*gProxy->Storage, {}, true});
  return nullptr;
}

}  // namespace dizo::test

// Called by the in-process server library.
extern "C" __attribute__((visibility("default"))) int DmTestMakeServer(const char* progId,
                                                                       vcl::IDispatchPtr* result) {
  *result = dizo::test::MakeProxiedServer(progId);
  return *result ? 1 : 0;
}

namespace dizo::test {

namespace fs = std::filesystem;

// The folders, registry, client INI file and demo database of one test;
// the host's validator answers from the demo database through the host's
// service functions, as the real host does.
class AppServerEnvironment {
 public:
  AppServerEnvironment() {
    gProxy = &proxy;
    proxy.Storage = &demo.storage();
    std::string pattern = vcl::GetTempPath() + "dizo-dm2-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw vcl::EInOutError("no temporary folder");
    root = pattern;
    setenv("DRIVES_ROOT", (root / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
    WriteRegistry(true);
    WriteClientIni("127.0.0.1", 211);
    db = demo.Open();
    services =
        std::make_unique<appserver::HostServices>(*db, appserver::SessionIdentity{"admin", "01", "DEMO"});
    AnswerAsTheHost(*host->Validator, [this]() -> appserver::HostServices& { return *services; });
    // The counter's named functions: a test's own answer first, else the host's.
    host->Counter->Handlers["GETCOUNTER"] = [this](std::vector<vcl::Variant>& args) {
      const AnsiString name = vcl::VarToStr(args[0]);
      auto it = counter.find(name);
      if (it != counter.end()) return it->second(args[1]);
      return services->GetCounter(name, args[1]);
    };
  }
  ~AppServerEnvironment() {
    services.reset();
    db.reset();
    gProxy = nullptr;
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void WriteRegistry(bool withLookupServer) {
    std::string text = std::string(
                           "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                           "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n\r\n[HKEY_CLASSES_ROOT\\RAVUN52T.Class1]\r\n"
                           "\"InprocServer32\"=\"") +
                       DM_INPROCESS_LIBRARY + "\"\r\n";
    if (withLookupServer)
      text += std::string("\r\n[HKEY_CLASSES_ROOT\\Helvorab.Class1]\r\n\"InprocServer32\"=\"") +
              DM_INPROCESS_LIBRARY + "\"\r\n";
#ifdef QUORVANE_CLIENT_LIBRARY
    // The transaction manager's client, which forwards to the server class
    // of this library.
    text += std::string("\r\n[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n\"InprocServer32\"=\"") +
            QUORVANE_CLIENT_LIBRARY +
            "\"\r\n\r\n[HKEY_CLASSES_ROOT\\Quorvane.TxnManager]\r\n\"InprocServer32\"=\"" +
            DM_INPROCESS_LIBRARY + "\"\r\n";
#endif
#ifdef EXCEL_SERVER_LIBRARY
    text += std::string("\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\"") +
            EXCEL_SERVER_LIBRARY + "\"\r\n";
#endif
    vcl::WriteFileAtomic((root / "registry.reg").string(), text);
  }
  void WriteClientIni(const std::string& address, int port) {
    vcl::ForceDirectories("C:\\Erp");
    vcl::WriteFileAtomic("C:\\Erp\\ZaradaC.ini", "[Server Information]\r\nComputerName=" + address +
                                                     "\r\nServerPort=" + std::to_string(port) + "\r\n");
  }
  // The text of every log file whose name holds name.
  std::string Log(const std::string& name) {
    std::string all;
    std::error_code ec;
    for (auto& entry : fs::recursive_directory_iterator(root / "drives", ec))
      if (entry.is_regular_file() && entry.path().filename().string().find(name) != std::string::npos)
        all += vcl::ReadFileBytes(entry.path().string());
    return all;
  }
  // One column of the first row the query gives, as text ("" for none).
  std::string Scalar(const std::string& sql) {
    auto rows = db->Query(sql);
    return rows.empty() || rows[0].empty() ? std::string() : vcl::VarToStr(rows[0][0]);
  }
  // The rows the query gives: columns joined by ",", rows by "|".
  std::string Query(const std::string& sql) {
    std::string out;
    for (const auto& row : db->Query(sql)) {
      if (!out.empty()) out += "|";
      for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + vcl::VarToStr(row[i]);
    }
    return out;
  }
  // The login of the demo's administrator, for a broker.
  void Login(TBrokers* broker) {
    broker->WorkManager = vcl::OleObject(host);
    broker->Validator = vcl::OleObject(host->Validator);
    broker->F2Window = vcl::OleObject(host->F2Window);
    broker->Counter = vcl::OleObject(host->Counter);
    broker->ProgramID = appserver::kProgramId;
    broker->UserID = "admin";
    broker->CompanyID = appserver::kDemoCompany;
    broker->UserGroup = "G01";
    broker->DataBase = appserver::kDemoDatabase;
  }

  // Answers of named counter functions by name (the parameters in).
  std::map<AnsiString, std::function<vcl::Variant(const vcl::Variant&)>> counter;
  TProxyState proxy;
  appserver::testing::DemoDatabase demo;
  std::unique_ptr<appserver::Database> db;
  std::unique_ptr<appserver::HostServices> services;
  fs::path root;
  vcl::TScriptedModalDriver driver;
  std::shared_ptr<TFakeHostManager> host = std::make_shared<TFakeHostManager>();
};

// The document window as the data modules see it: every answer is a field
// the test sets, every call is recorded.
class TDocOwner : public TFakeOwner, public IDocumentOwner {
 public:
  int State = 0;
  AnsiString CodePage = "936";
  bool HostCondition = false, ManagesColors = false, Selected = false, HeadBrowse = false,
       BodyVisible = false;
  bool HeadSorting = true, BodySorting = true;
  AnsiString SavedNumber, Carried;
  TUDFFields* HeadUDF = nullptr;
  std::map<int, AnsiString> Status;
  std::vector<AnsiString> Errors, ErrorCaptions, ColorKeys;
  int Resets = 0, Reopens = 0, Titles = 0, CustomDefaults = 0, BodyCustomDefaults = 0, Layouts = 0;
  std::function<void(vcl::TDataSet*)> Required;  // the required-field check
  AnsiString ColorKeyFields = "TA001;TA002";

  AnsiString ConvertToUI(const AnsiString& Text) override { return Text; }
  AnsiString ConvertToDB(const AnsiString& Text) override { return Text; }
  AnsiString GetLangMessage(const AnsiString&, const AnsiString&, const AnsiString& Default) override {
    return Default;
  }
  void CheckRequiredFields(vcl::TDataSet* DataSet) override {
    if (Required) Required(DataSet);
  }
  int EditState() const override { return State; }
  AnsiString InterfaceCodePage() const override { return CodePage; }
  bool HasHostCondition() const override { return HostCondition; }
  void ApplyCustomDefaults(bool Body) override { ++(Body ? BodyCustomDefaults : CustomDefaults); }
  TUDFFields* UDFDefinitions(const AnsiString& Table, const AnsiString&) override {
    return Table == "Z01" ? HeadUDF : nullptr;
  }
  bool ManagesRowColors() const override { return ManagesColors; }
  void ReopenColorData(bool) override { ++Reopens; }
  void ResetRowColors() override { ++Resets; }
  void ApplyRowColors(vcl::TDataSet* Colors) override {
    vcl::Variant v = Colors->FieldValues(ColorKeyFields);
    ColorKeys.push_back(vcl::VarToStr(v.GetElement({0})) + "-" + vcl::VarToStr(v.GetElement({1})));
  }
  bool HeadRowSelected() override { return Selected; }
  void HeadGridLayoutChanged() override { ++Layouts; }
  bool AllowsHeadSorting() const override { return HeadSorting; }
  bool AllowsBodySorting() const override { return BodySorting; }
  AnsiString SavedDocumentNumber() const override { return SavedNumber; }
  void SetStatusText(int Index, const AnsiString& Text) override { Status[Index] = Text; }
  bool HeadBrowseTabShown() const override { return HeadBrowse; }
  bool BodyPageVisible() const override { return BodyVisible; }
  AnsiString CarriedBodyFields() const override { return Carried; }
  void BuildTitleLine() override { ++Titles; }
  void ShowErrorDialog(const AnsiString& Text) override { Errors.push_back(Text); }
  void ShowErrorBox(const AnsiString& Text, const AnsiString& Caption) override {
    Errors.push_back(Text);
    ErrorCaptions.push_back(Caption);
  }
};

// Persistent fields like a module's form definition declares them: one per
// column of the provider's layout, the dataset fields included.
inline void DeclareFields(vcl::TCustomClientDataSet* Target, vcl::TCustomRemoteServer* Server,
                          const AnsiString& Provider) {
  vcl::TClientDataSet layout(nullptr);
  layout.SetRemoteServer(Server);
  layout.ProviderName = Provider;
  layout.PacketRecords = 0;
  layout.Open();
  for (vcl::TField* f : layout.Fields()) {
    auto* field =
        static_cast<vcl::TField*>(vcl::DefaultFieldClass(f->DataType())->NewInstance(Target->Owner()));
    field->FieldName = f->FieldName;
    if (f->Size() > 0) field->SetSize(f->Size());
    field->SetDataSet(Target);
  }
  layout.Close();
}

// The change order's module as the tests use it: the head with persistent
// fields, the body nested in it, the component lines in the body and the
// loss lines in the head.
class TdmDoc : public TdmDouble {
  VCL_CLASS(TdmDoc, TdmDouble)
  using TdmDouble::TdmDouble;
  vcl::TwwClientDataSet *cdsFoot = nullptr, *cdsHand = nullptr;
  int RejectCalls = 0;
  bool Reject = false;

  void Define() {
    cdsMain->ProviderName = "pvdMain";
    cdsFoot = new vcl::TwwClientDataSet(this);
    cdsFoot->SetName("cdsFoot");
    cdsHand = new vcl::TwwClientDataSet(this);
    cdsHand->SetName("cdsHand");
  }
  bool RejectBodyRecord() override {
    ++RejectCalls;
    return Reject;
  }
  bool DeclareHeadFields = true;  // as the module's form definition does
  bool OpenData() override {
    if (DeclareHeadFields && cdsMain->FieldCount() == 0) DeclareFields(cdsMain, MIDAS, "pvdMain");
    BodyDataSetFieldName = "qryBody";
    if (DeclareHeadFields && cdsHand->DataSetField() == nullptr)
      cdsHand->SetDataSetField(static_cast<vcl::TDataSetField*>(cdsMain->FieldByName("qryHand")));
    if (!TdmDouble::OpenData()) return false;
    cdsFoot->SetDataSetField(static_cast<vcl::TDataSetField*>(cdsBody1->FieldByName("qryFoot")));
    cdsFoot->Open();
    return true;
  }
};
VCL_IMPLEMENT_CLASS(TdmDoc)
VCL_DEFINITION(TdmDoc, Define)

// A connected change-order module over the demo database.
class DocModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = std::make_unique<TDocOwner>();
    dm = vcl::CreateDataModule<TdmDoc>(owner.get());
    broker = new TBrokers(owner.get());
    env.Login(broker);
    dm->Broker = broker;
  }
  void TearDown() override { owner.reset(); }
  void Connect() {
    ASSERT_TRUE(dm->ConnectServer());
    ASSERT_TRUE(dm->cdsMain->Active());
    ASSERT_TRUE(dm->cdsBody1->Active());
  }
  // Adds change orders EC09 0001.. with one body line each, so that the
  // head has Count documents more than the demo's twenty.
  void AddHeads(int Count) {
    for (int i = 1; i <= Count; ++i) {
      const std::string no = ZeroPad(4, i);
      env.db->Exec(
          "INSERT INTO BOMTA (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TA001, TA002, TA003, TA007) "
          "VALUES ('01', 'admin', 'G01', '20240301', 1, 'EC09', ?, '20240301', 'N')",
          {vcl::Variant(AnsiString(no))});
    }
  }
  AnsiString F(vcl::TDataSet* ds, const char* name) { return ds->FieldByName(name)->AsString(); }

  AppServerEnvironment env;
  std::unique_ptr<TDocOwner> owner;
  TdmDoc* dm = nullptr;
  TBrokers* broker = nullptr;
};

}  // namespace dizo::test
