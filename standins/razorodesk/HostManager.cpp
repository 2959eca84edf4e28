/*
 * Puts the host before a running program as automation objects and answers the calls that come
 * back. The manager's constructor builds the service objects on the shell and publishes the
 * members by name; its getters then hand out those same instances at each read. Session, settings
 * and program start are reached through the shell, while printing, pictures and help go through
 * callbacks that the host can replace. The edition found in the settings at construction decides
 * whether the extra members of 5.0 are published.
 */
#include "standins/razorodesk/HostManager.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Messages.h"
#include "standins/comservers/pemrot/ChineseConversion.h"
#include "standins/razorodesk/Arguments.h"
#include "standins/razorodesk/HostForms.h"

namespace razorodesk {

using namespace vcl;

// ---------------------------------------------------------------------------

TVarManager::TVarManager() {
  Publish({AutoMethod("GetVar", &TVarManager::GetVar), AutoMethod("SetVar", &TVarManager::SetVar)});
}
// Looks the name up in capitals, as SetVar stores it, so "Rate" and "RATE" are one variable. A
// name never set gives an empty Variant and adds no entry to the map.
Variant TVarManager::GetVar(const AnsiString& name) {
  auto it = values_.find(UpperCase(name));
  return it != values_.end() ? it->second : Variant();
}
void TVarManager::SetVar(const AnsiString& name, const Variant& value) { values_[UpperCase(name)] = value; }

// Shares ownership of the lookup window, so the window lives on while a program still holds this
// object. The call is passed on with its argument list as received.
TInputDate::TInputDate(std::shared_ptr<TLookupWindow> window) : window_(std::move(window)) {
  Publish({{{"ShowInputDay", DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
               auto& me = static_cast<TInputDate&>(self);
               return me.window_->Invoke("ShowInputDay", DISPATCH_METHOD, args);
             }}}});
}

TPhrase::TPhrase(std::shared_ptr<TLookupWindow> window) : window_(std::move(window)) {
  Publish({{{"GetPhrase2", DISPATCH_METHOD, [](TAutoObject& self, std::vector<Variant>& args) {
               auto& me = static_cast<TPhrase&>(self);
               return me.window_->Invoke("GetPhrase2", DISPATCH_METHOD, args);
             }}}});
}

// ---------------------------------------------------------------------------

TReportRun::TReportRun() { Publish({AutoMethod("Quit", &TReportRun::Quit)}); }

// ---------------------------------------------------------------------------

THostManager::THostManager(IHostShell& shell)
    : shell_(shell),
      validator_(std::make_shared<TValidator>(shell)),
      f2window_(std::make_shared<TLookupWindow>(shell)),
      counter_(std::make_shared<TCounter>(shell)) {
  using M = THostManager;
  // The host's help window unless the host shows help its own way.
  HelpViewer = [](const AnsiString& program, const AnsiString& context) { ShowHelpWindow(program, context); };
  Publish({AutoProperty("DependencyVersion", &M::DependencyVersion), AutoProperty("ProductID", &M::ProductID),
           AutoProperty("Com_Validator", &M::Validator), AutoProperty("Com_F2Window", &M::F2Window),
           AutoProperty("Com_Counter", &M::Counter), AutoMethod("GetMessage", &M::GetMessage),
           AutoMethod("ExecWork", &M::ExecWork), AutoMethod("CallHelp", &M::CallHelp),
           AutoMethod("Connect", &M::Connect), AutoMethod("RepaintWindow", &M::RepaintWindow)});
  // With another edition these three pointers stay null and their names are not published. Both
  // wrappers get the window that Com_F2Window also hands out.
  if (shell_.Settings().Edition == "5.0") {
    varManager_ = std::make_shared<TVarManager>();
    inputDate_ = std::make_shared<TInputDate>(f2window_);
    phrase_ = std::make_shared<TPhrase>(f2window_);
    Publish({AutoProperty("Com_VarManager", &M::VarManager), AutoProperty("Com_InputDate", &M::InputDate),
             AutoProperty("Com_Phrase", &M::Phrase), AutoMethod("GBtoBig5", &M::GBtoBig5),
             AutoMethod("BIG5toGB", &M::BIG5toGB)});
  }
}

Integer THostManager::ProductID() const { return shell_.Settings().ProductID(); }
Variant THostManager::Validator() { return Variant(IDispatchPtr(validator_)); }
Variant THostManager::F2Window() { return Variant(IDispatchPtr(f2window_)); }
Variant THostManager::Counter() { return Variant(IDispatchPtr(counter_)); }
Variant THostManager::VarManager() { return Variant(IDispatchPtr(varManager_)); }
Variant THostManager::InputDate() { return Variant(IDispatchPtr(inputDate_)); }
Variant THostManager::Phrase() { return Variant(IDispatchPtr(phrase_)); }

AnsiString THostManager::GetMessage(const AnsiString& kind, const AnsiString& number) {
  // The catalogue's text as it is kept (GB): the program converts it for
  // its interface (a Big5 text converted again came out garbled).
  return VarToStr(shell_.Server().Services().Invoke("GetMessage", {kind, number}));
}

// The kind in the options is tested first: 6 prints, 11 paints pictures, and anything else, a
// missing kind included, starts the program. The program id is element 2 of the login, trimmed and
// put in capitals, so " dizo27c" becomes "DIZO27C". Mode is not read, and result is set in the
// printing and picture branches alone.
Integer THostManager::ExecWork(Variant& login, Variant& condition, Variant& options, Variant& mode,
                               Variant& result) {
  const AnsiString program = UpperCase(Trim(VarToStr(Element(login, 2))));
  Variant kind = Element(options, 0);
  if (!kind.IsEmpty() && !kind.IsNull() && kind.AsInteger() == 6) {
    // Printing: [6, 0, [Preview, Keys]].
    if (!ReportPrinter) return kStartNoFile;
    Variant print = Element(options, 2);
    // A preview flag that is empty or null counts as false.
    Variant preview = Element(print, 0);
    LastReport = ReportPrinter(program, Element(print, 1),
                               !preview.IsEmpty() && !preview.IsNull() && preview.AsBoolean());
    result = Variant(LastReport);
    return 0;
  }
  if (!kind.IsEmpty() && !kind.IsNull() && kind.AsInteger() == 11) {
    // Pictures: [11, 0, [Keys, kind, folder + stem, resolution, format]].
    if (!PicturePrinter) return kStartNoFile;
    // The pictures are finished when this returns, so the object answered below has no work left
    // and its Quit just sets a flag. If the printer raises, LastPictures and result keep their
    // former values.
    LastPictures = PicturePrinter(program, Element(options, 2));
    result = Variant(IDispatchPtr(std::make_shared<TReportRun>()));
    return 0;
  }
  // An empty id matters just here; the two branches above hand it on to their callbacks.
  if (program.empty()) return kStartNoFile;
  return shell_.StartProgram(program, condition);
}

// Takes either an array [program, context] or a single value, which is then the program with an
// empty context.
void THostManager::CallHelp(const Variant& command) {
  AnsiString program, context;
  if (command.IsArray()) {
    program = VarToStr(Element(command, 0));
    context = VarToStr(Element(command, 1));
  } else {
    program = VarToStr(command);
  }
  // The host may have cleared the callback, and calling an empty std::function would throw.
  if (HelpViewer) HelpViewer(program, context);
}

bool THostManager::Connect() { return shell_.Server().LoggedIn(); }

// The handle travels as a number and is read with 64 bits, so that a pointer-sized one is not cut.
void THostManager::RepaintWindow(const Variant& handle) { UpdateWindow(HWND(handle.AsInt64())); }

Variant THostManager::GBtoBig5(const Variant& value) { return hanconv::GBToBig5Value(value, "GBtoBig5"); }

Variant THostManager::BIG5toGB(const Variant& value) { return hanconv::Big5ToGBValue(value, "BIG5toGB"); }

}  // namespace razorodesk
