/*
 * Lets a host program drive one document form through the controller's operations. Open creates
 * the form from the registered class, hooks its events and initialises it; the other operations
 * act on the form held and have a fallback for when there is none. FForm and FHosted are two views
 * of the same object and are set and cleared together. A hooked event runs the form's own handler
 * first and then notifies the host. When the form is destroyed its result is copied into the
 * controller, so it can still be read afterwards.
 */
#include "host/MTCtrller.h"

#include <dlfcn.h>

#include "kernel/Brokers.h"
#include "platform/automation/Automation.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TDLLMTCtrller)

TClass DLLControllerClass = TDLLMTCtrller::StaticClass();
// Has to be assigned before the first Open, which raises while it is null.
TClass frmRadicalClass = nullptr;

namespace {
const char kInternalError[] = "Vad DLL Internal Error :\r";
const char kProgramTooOld[] = "This program's version is too old, please update.";
const char kHostTooOld[] = "RazoroDesk version too old,please update.";
const char kHostTooOldWrap[] = "RazoroDesk version too old,please update!";
}  // namespace

// Only takes permissions away. Rights 0x09 keep pmAdd and pmEdit and clear the other six; a later
// call with 0xFF does not bring them back, since the caller stores the narrowed value. Bits
// outside the table pass unchanged.
Word NarrowPermissions(Word permissions, std::int32_t rights) {
  static constexpr struct {
    std::int32_t Right;
    Word Permission;
  } kMap[] = {{0x01, pmAdd},   {0x02, pmDelete},  {0x04, pmQuery},     {0x08, pmEdit},
              {0x10, pmPrint}, {0x20, pmConfirm}, {0x40, pmUnconfirm}, {0x80, pmInvalidate}};
  for (const auto& m : kMap)
    if ((rights & m.Right) == 0) permissions &= Word(~m.Permission);
  return permissions;
}

// Translates the host's numbering into the form's: 1 to 5, 7 and 8 stay, 10 becomes 9, and 12 and
// 13 become 10 and 11 except in edition 50, where they give 0. Other numbers, such as 6, 9 or 11,
// give 0 as well.
Byte OpenModeFromHost(std::int32_t mode, int edition) {
  switch (mode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
      return Byte(mode);
    case 10:
      return 9;
    case 12:
      return edition == 50 ? 0 : 10;
    case 13:
      return edition == 50 ? 0 : 11;
    default:
      return 0;
  }
}

// Expects the host's number, not the translated one: the host's 10 is stored as open mode 9 but is
// tested here as 10.
bool ModeTakesHostValues(std::int32_t mode) { return mode == 7 || mode == 8 || mode == 10; }

// Asks the dynamic loader which file contains GetController, which gives the path of this library
// rather than that of the host program. Empty when the lookup fails.
AnsiString LibraryFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetController), &info) != 0 && info.dli_fname != nullptr)
    return info.dli_fname;
  return {};
}

// The form's events point into this controller, so a form still held has to go first.
TDLLMTCtrller::~TDLLMTCtrller() {
  if (FForm != nullptr) CloseForm(false);
}

WideString TDLLMTCtrller::GetFormText() {
  return FHosted != nullptr ? AnsiToWide(FHosted->VersionStamp) : WideString();
}

std::int32_t TDLLMTCtrller::GetVisible() { return FForm != nullptr && FForm->Visible() ? -1 : 0; }

void TDLLMTCtrller::SetVisible(std::uint16_t Value) {
  if (FForm == nullptr) return;
  if (Value == 0) {
    FForm->Hide();
    return;
  }
  if (FForm->WindowState() == wsMinimized) FForm->SetWindowState(wsNormal);
  FForm->Show();
  FForm->BringToFront();
}

std::intptr_t TDLLMTCtrller::GetHandle() { return FForm != nullptr ? FForm->Handle() : 0; }

// Only a host with exactly the same number passes; a higher one, a lower one and a failing call to
// the host all end in an exception that leaves Open.
void TDLLMTCtrller::CheckDependencyVersion() {
  try {
    const OleObject host = FHost;
    if (host.Invoke("DependencyVersion").AsInteger() > kDependencyVersion) {
      ShowMessage(kProgramTooOld);
      throw Exception(kProgramTooOld);
    }
    if (host.Invoke("DependencyVersion").AsInteger() < kDependencyVersion) {
      ShowMessage(kHostTooOld);
      throw Exception(kHostTooOld);
    }
  } catch (const std::exception& e) {
    ShowMessage(kHostTooOldWrap);
    throw Exception(AnsiString(kHostTooOldWrap) + e.what());
  }
}

std::int32_t TDLLMTCtrller::Open(const Variant& Params) {
  std::int32_t result = -1;
  // A form already held is kept: a second Open skips creation and the version check, and only
  // hooks and initialises again.
  if (FForm == nullptr) {
    if (frmRadicalClass == nullptr)
      throw Exception(AnsiString(kInternalError) + "Not Assign \"frmRadicalClass\" varible");
    TCustomForm* form = CreateForm(frmRadicalClass, nullptr);
    auto* hosted = dynamic_cast<THostedForm*>(form);
    if (hosted == nullptr) {
      // The name is read before Free, because the form is gone when the message is built.
      const AnsiString name = form->ClassName();
      form->Free();
      throw Exception(AnsiString(kInternalError) + "\"frmRadicalClass\" " + name + " is no document form");
    }
    // Held from here on, so if a step below raises, the controller still has the form and its
    // destructor closes it.
    FForm = form;
    FHosted = hosted;
#if EDITION != 50
    FHosted->SetProgramFile(LibraryFileName());
    CheckDependencyVersion();
#endif
    if (FHosted->Broker != nullptr) FHosted->Broker->WorkManager = FHost;
    // The host hears of the opening before Initialize runs, so a result of -1 can still follow the
    // opened notification.
    AfterOpen();
  }
  HookForm();
  if (FHosted->Initialize(Params)) result = 0;
  return result;
}

void TDLLMTCtrller::HookForm() {
  // A hook already in place stays as it is, so that it never saves (and
  // then calls) itself as the displaced handler.
  const TNotifyEvent show(this, &TDLLMTCtrller::FormShow), hide(this, &TDLLMTCtrller::FormHide),
      destroy(this, &TDLLMTCtrller::FormDestroy);
  const TCloseEvent close(this, &TDLLMTCtrller::FormClose);
  // Each event is compared on its own: one that was given another handler since the last Open is
  // hooked again, with that handler saved as the displaced one.
  if (!(FForm->OnShow == show)) {
    FOldOnShow = FForm->OnShow;
    FForm->OnShow = show;
  }
  if (!(FForm->OnHide == hide)) {
    FOldOnHide = FForm->OnHide;
    FForm->OnHide = hide;
  }
  if (!(FForm->OnDestroy == destroy)) {
    FOldOnDestroy = FForm->OnDestroy;
    FForm->OnDestroy = destroy;
  }
  if (!(FForm->OnClose == close)) {
    FOldOnClose = FForm->OnClose;
    FForm->OnClose = close;
  }
}

std::int32_t TDLLMTCtrller::SetParams(const Variant& Params) {
  if (FHosted == nullptr || !VarIsArray(Params) || VarIsNull(Params)) return -1;
  try {
    // The condition is the second element; the first is not read. An array too short raises and
    // gives -1.
    const Variant& condition = Params[1];
    // Outside edition 50 the condition may itself be a pair: ["A=1", x] stores "A=1" as the text
    // and x as the extra value. A plain value sets the text alone.
    if (EDITION != 50 && VarIsArray(condition)) {
      // Both values are read before either is stored.
      AnsiString text = VarToStr(condition[0]);
      Variant extra = condition[1];
      FHosted->HostCondition = std::move(text);
      FHosted->HostConditionExtra = std::move(extra);
    } else {
      FHosted->HostCondition = VarToStr(condition);
    }
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

std::int32_t TDLLMTCtrller::SetMode(std::int32_t Mode, std::int32_t Rights, const Variant& Param) {
  if (FHosted == nullptr) return -1;
  // Narrowed before UpdateActions, so that the actions are refreshed from the new permissions.
  FHosted->Permissions = NarrowPermissions(FHosted->Permissions, Rights);
  FHosted->UpdateActions();
  FHosted->OpenMode = OpenModeFromHost(Mode, EDITION);
  if (ModeTakesHostValues(Mode)) FHosted->HostValues = Param;
  return 0;
}

void TDLLMTCtrller::ShowModal(Variant& Result) {
  if (FForm == nullptr) return;
  FForm->ShowModal();
  // A form that freed itself during the modal loop left its result here.
  Result = FHosted != nullptr ? FHosted->ResultValue : FResult;
  // Returns at once when the form has already freed itself, as FormDestroy has cleared FForm by
  // then.
  CloseForm(false);
}

void TDLLMTCtrller::CloseForm(bool NoClose) {
  // A form already being destroyed must not be freed a second time, for instance when a handler
  // calls back into here.
  if (FForm == nullptr || FForm->ComponentState().Contains(csDestroying)) return;
  if (!NoClose) {
    // Only a starting value for the handlers; what they leave in it is not read, and the form is
    // freed either way.
    TCloseAction action = caHide;
    FormClose(FForm, action);
  }
  // A close handler may have freed the form, in which case FormDestroy has cleared the pointer.
  if (FForm == nullptr) return;
  TCustomForm* form = FForm;
  try {
    form->Free();
  } catch (...) {
    // Cleared on failure too, so that no later call reaches a form whose destruction has begun.
    FForm = nullptr;
    FHosted = nullptr;
    throw;
  }
  FForm = nullptr;
  FHosted = nullptr;
}

std::int32_t TDLLMTCtrller::GetInfo(Variant& Info) {
  if (FHosted == nullptr || FHosted->Broker == nullptr) return -1;
  const TBrokers& broker = *FHosted->Broker;
  Info = VarArrayOf({broker.UserID, broker.CompanyID, broker.ProgramID, broker.ProgramName()});
  return 0;
}

bool TDLLMTCtrller::IsClosed() { return FForm == nullptr; }

// The base version is called by its qualified name; an unqualified call would come back to this
// override.
void TDLLMTCtrller::FormShow(TObject* Sender) {
  if (FOldOnShow) FOldOnShow(Sender);
  TDLLBaseController::FormShow(Sender);
}

void TDLLMTCtrller::FormHide(TObject* Sender) {
  if (FOldOnHide) FOldOnHide(Sender);
  TDLLBaseController::FormHide(Sender);
}

void TDLLMTCtrller::FormDestroy(TObject* Sender) {
  // Guards against a second destroy event: once FHosted is cleared, the result is not copied again
  // and the host is not told twice.
  if (FHosted != nullptr) {
    FResultCode = FHosted->ResultCode;
    FResult = FHosted->ResultValue;
    // Copied first, because the member is cleared before the handler runs.
    TNotifyEvent old = FOldOnDestroy;
    // The displaced handlers belong to the form that goes now.
    FOldOnShow = nullptr;
    FOldOnHide = nullptr;
    FOldOnDestroy = nullptr;
    FOldOnClose = nullptr;
    if (old) old(Sender);
    // FForm is still set at this point, so a host that asks IsClosed during the notification gets
    // false.
    TDLLBaseController::FormDestroy(Sender);
  }
  FForm = nullptr;
  FHosted = nullptr;
}

// The form's own handler can change Action before the host is notified.
void TDLLMTCtrller::FormClose(TObject* Sender, TCloseAction& Action) {
  if (FOldOnClose) FOldOnClose(Sender, Action);
  TDLLBaseController::FormClose(Sender, Action);
}

}  // namespace dizo

extern "C" __attribute__((visibility("default"))) dizo::TDLLBaseController* GetController() {
  using namespace vcl;
  if (dizo::DLLControllerClass == nullptr)
    throw Exception("Vad DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  // This check is what makes the static_cast below valid, as NewInstance creates whatever class is
  // registered.
  if (!dizo::DLLControllerClass->InheritsFrom(dizo::TDLLBaseController::StaticClass()))
    throw Exception("Vad DLL Internal Error :\r\"DLLControllerClass\" is no controller class");
  return static_cast<dizo::TDLLBaseController*>(dizo::DLLControllerClass->NewInstance());
}
