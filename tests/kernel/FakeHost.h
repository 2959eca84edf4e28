// A small fake of the workstation host for the broker and controller tests:
// the host manager (messages by kind and number, product id, dependency
// version, its three service objects) and the validator, lookup window and
// counter, each recording the arguments it was called with. And a fake
// owner window for the broker, and a broker bound to both.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/BrokerOwner.h"
#include "kernel/Brokers.h"
#include "platform/automation/Automation.h"
#include "platform/vcl/Forms.h"

namespace dizo::test {

using namespace vcl;

// A service object: every named call is answered by the handler set for it
// and recorded with its arguments (references read through).
class TFakeService : public TAutoObject {
 public:
  using THandler = std::function<Variant(std::vector<Variant>& args)>;
  struct TCall {
    AnsiString Name;
    std::vector<Variant> Args;
  };
  std::vector<TCall> Calls;
  // Off: the calls are answered but not kept (a benchmark has no use for them).
  bool Recording = true;
  std::map<AnsiString, Variant> Properties;  // written by property puts
  std::map<AnsiString, THandler> Handlers;

  explicit TFakeService(std::initializer_list<const char*> methods,
                        std::initializer_list<const char*> props = {}) {
    for (const char* m : methods) {
      AnsiString name = m;
      Publish({{{name, DISPATCH_METHOD, [name](TAutoObject& self, std::vector<Variant>& args) {
                   return static_cast<TFakeService&>(self).Call(name, args);
                 }}}});
    }
    for (const char* p : props) {
      AnsiString name = p;
      Publish({{{name, DISPATCH_PROPERTYPUT, [name](TAutoObject& self, std::vector<Variant>& args) {
                   auto& s = static_cast<TFakeService&>(self);
                   s.Properties[name] = args.back();
                   return Variant();
                 }}}});
    }
  }
  Variant Call(const AnsiString& name, std::vector<Variant>& args) {
    if (Recording) {
      TCall call{name, {}};
      call.Args.reserve(args.size());
      for (const Variant& a : args) call.Args.push_back(Variant(a));
      Calls.push_back(std::move(call));
    }
    auto it = Handlers.find(name);
    return it != Handlers.end() ? it->second(args) : Variant();
  }
  const TCall* Last(const AnsiString& name) const {
    for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
      if (it->Name == name) return &*it;
    return nullptr;
  }
};

// The host manager.
class TFakeHostManager : public TAutoObject {
 public:
  std::map<std::string, AnsiString> Messages;  // "E000032" -> text
  std::vector<AnsiString> Asked;               // kinds and numbers asked, "E000032"
  std::vector<Variant> HelpCalls;              // the commands of CallHelp
  Variant Dependency = 8000;
  Integer Product = 7;
  bool FailProduct = false;
  std::shared_ptr<TFakeService> Validator = std::make_shared<TFakeService>(
      std::initializer_list<const char*>{"CheckValue", "QueryData", "QueryMaxSeq"},
      std::initializer_list<const char*>{"ProductID", "BaseLimited"});
  std::shared_ptr<TFakeService> F2Window = std::make_shared<TFakeService>(std::initializer_list<const char*>{
      "F2GetData", "ShowInputDay", "GetPhrase2", "ShowCharaters", "GetCalcValue"});
  std::shared_ptr<TFakeService> Counter =
      std::make_shared<TFakeService>(std::initializer_list<const char*>{"GETCOUNTER", "GetSysInfo"});
  int ServiceRequests = 0;
  // Each ExecWork call's arguments (login, condition, options, mode),
  // references read through; answered with 0.
  std::vector<std::vector<Variant>> WorkCalls;

  TFakeHostManager() {
    Publish({{{"ExecWork", DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
                 std::vector<Variant> copy;
                 for (const Variant& a : args) copy.push_back(Variant(a));
                 static_cast<TFakeHostManager&>(self).WorkCalls.push_back(copy);
                 return Variant(Integer(0));
               }}}});
    Publish({AutoMethod("GetMessage", &TFakeHostManager::GetMessage),
             AutoProperty("DependencyVersion", &TFakeHostManager::GetDependency),
             AutoProperty("ProductID", &TFakeHostManager::GetProduct),
             AutoProperty("Com_Validator", &TFakeHostManager::GetValidator),
             AutoProperty("Com_F2Window", &TFakeHostManager::GetF2Window),
             AutoProperty("Com_Counter", &TFakeHostManager::GetCounter)});
    Publish({AutoMethod("CallHelp", &TFakeHostManager::CallHelp)});
    // The edition 5.0 manager's conversions: values come back as given and
    // are counted.
    for (const char* name : {"GBtoBig5", "BIG5toGB"})
      Publish({{{name, DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
                   ++static_cast<TFakeHostManager&>(self).Conversions;
                   return args.empty() ? Variant() : Variant(args[0]);
                 }}}});
  }
  int Conversions = 0;
  AnsiString GetMessage(const AnsiString& kind, const AnsiString& id) {
    Asked.push_back(kind + id);
    auto it = Messages.find(kind + id);
    return it != Messages.end() ? it->second : AnsiString();
  }
  void CallHelp(const Variant& command) { HelpCalls.push_back(command); }
  Variant GetDependency() {
    if (Dependency.IsEmpty()) throw EOleException("no dependency version");
    return Dependency;
  }
  Integer GetProduct() {
    if (FailProduct) throw EOleException("no product");
    return Product;
  }
  Variant GetValidator() {
    ++ServiceRequests;
    return Variant(IDispatchPtr(Validator));
  }
  Variant GetF2Window() {
    ++ServiceRequests;
    return Variant(IDispatchPtr(F2Window));
  }
  Variant GetCounter() {
    ++ServiceRequests;
    return Variant(IDispatchPtr(Counter));
  }
};

// What the owner window answers; tests set the fields.
class TFakeOwnerState : public IBrokerOwner {
 public:
  Integer ProductID = 5;
  std::vector<int> Rights;
  HWND Window = 4711;
  AnsiString Caption = "Owner";
  AnsiString InterfaceCodePage = "936", SystemCodePage = "936";
  int InterfaceMode = 0;
  int AfterMessages = 0;
  Byte Handshake = 0;
  Variant LookupParams, LookupReturn;
  std::vector<std::pair<int, AnsiString>> Conversions;

  Integer OwnerProductID() const override { return ProductID; }
  bool OwnerHasRight(int element) const override {
    for (int r : Rights)
      if (r == element) return true;
    return false;
  }
  HWND OwnerHandle() override { return Window; }
  AnsiString OwnerCaption() const override { return Caption; }
  AnsiString OwnerInterfaceCodePage() const override { return InterfaceCodePage; }
  AnsiString OwnerSystemCodePage() const override { return SystemCodePage; }
  int OwnerInterfaceMode() const override { return InterfaceMode; }
  // Marks the conversion instead of converting, so that tests see where it ran.
  AnsiString OwnerConvert(int mode, const AnsiString& text) override {
    Conversions.push_back({mode, text});
    return "<" + std::to_string(mode) + ":" + text + ">";
  }
  AnsiString OwnerConvertToUI(const AnsiString& text) override { return "[" + text + "]"; }
  void AfterMessage() override { ++AfterMessages; }
  Byte OwnerLookupHandshake() const override { return Handshake; }
  void OwnerSetLookupParams(const Variant& params) override { LookupParams = params; }
  Variant OwnerLookupReturn() const override { return LookupReturn; }
};

// A component owner that answers as the window.
class TFakeOwner : public TComponent, public TFakeOwnerState {
 public:
  TFakeOwner() : TComponent(nullptr) {}
};

// A broker freed by owner that works through host, for user U01 of company
// C01 on database DEMO in program DIZO27.
inline TBrokers* NewFakeHostBroker(TComponent* owner, const std::shared_ptr<TFakeHostManager>& host) {
  auto* broker = new TBrokers(owner);
  broker->WorkManager = OleObject(host);
  broker->ProgramID = "DIZO27";
  broker->UserID = "U01";
  broker->CompanyID = "C01";
  broker->DataBase = "DEMO";
  return broker;
}

}  // namespace dizo::test
