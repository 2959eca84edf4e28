// A small program for the host's tests, built as DIZO27C.so in a test work
// folder: a controller over a plain form that keeps the slot contract of
// host/Controller.h, checks the host manager's dependency version, sends a
// message-centre summary to the host's main window when it opens, and
// notifies the host as the real controller does.
#include <cstring>

#include "host/Controller.h"
#include "platform/automation/Automation.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace vcl;
using dizo::TDLLBaseController;

// FForm is the state of the whole controller: it is set by Open, cleared when the form is
// destroyed, and null means closed. The other slots check it first, so calls before Open or after
// closing do nothing or return -1.
class TTestController : public TDLLBaseController {
 public:
  TForm* FForm = nullptr;
  AnsiString Condition;
  // Both stay -1 until SetMode is called.
  std::int32_t Mode = -1, Rights = -1;

  ~TTestController() override {
    if (FForm != nullptr) CloseForm(false);
  }
  WideString GetFormText() override { return FForm ? WideString(u"TESTPROGRAM") : WideString(); }
  // Automation writes true as -1, not 1.
  std::int32_t GetVisible() override { return FForm && FForm->Visible() ? -1 : 0; }
  void SetVisible(std::uint16_t value) override {
    if (FForm == nullptr) return;
    if (value != 0) {
      FForm->Show();
      FForm->BringToFront();
    } else {
      FForm->Hide();
    }
  }
  std::intptr_t GetHandle() override { return FForm ? FForm->Handle() : 0; }
  // Both refusals come before the form is created, so an exception leaves the controller closed.
  // The second parameter FAIL returns -1 with the form already open; CloseForm or the destructor
  // then frees it.
  std::int32_t Open(const Variant& params) override {
    OleObject host = FHost;
    if (host.Invoke("DependencyVersion").AsInteger() != 8000) throw Exception("wrong dependency version");
    const AnsiString user = VarToStr(params.GetElement({0}));
    if (user == "boom") throw Exception("the test program refuses user boom");
    FForm = CreateForm<TForm>(nullptr);
    FForm->SetName("TestProgramForm");
    FForm->SetCaption("TESTPROGRAM " + VarToStr(host.Invoke("GetMessage", {"E", "000032"})));
    AfterOpen();
    FForm->OnShow = TNotifyEvent(static_cast<TDLLBaseController*>(this), &TDLLBaseController::FormShow);
    FForm->OnHide = TNotifyEvent(static_cast<TDLLBaseController*>(this), &TDLLBaseController::FormHide);
    FForm->OnDestroy = TNotifyEvent(this, &TTestController::Destroyed);
    FForm->OnClose = TCloseEvent(this, &TTestController::Closing);
    // The message-centre summary, as a document window sends it.
    if (HWND shell = FindWindow("VAD_Zarada_MainMenu", ""); shell != 0) {
      const char* text = "KQNT:TESTPROGRAM$$<p>EC01 : 20240001</p>";
      COPYDATASTRUCT data;
      // The length counts the terminating zero, so the receiver gets a complete C string.
      data.cbData = DWORD(std::strlen(text) + 1);
      data.lpData = text;
      // SendMessage returns only after the window has handled the message, so the data may live on
      // this stack.
      SendMessage(shell, WM_COPYDATA, WPARAM(FForm->Handle()), LPARAM(&data));
    }
    return VarToStr(params.GetElement({1})) == "FAIL" ? -1 : 0;
  }
  std::int32_t SetParams(const Variant& params) override {
    if (!FForm) return -1;
    Condition = VarToStr(params.GetElement({1}));
    return 0;
  }
  std::int32_t SetMode(std::int32_t mode, std::int32_t rights, const Variant&) override {
    if (!FForm) return -1;
    Mode = mode;
    Rights = rights;
    return 0;
  }
  void ShowModal(Variant& result) override {
    if (!FForm) return;
    FForm->ShowModal();
    // The result is a fixed 7, and stays untouched if there is no form.
    result = Variant(Integer(7));
    CloseForm(false);
  }
  // Free does not raise OnClose, so FormClose is called by hand unless noClose is set. The action
  // it may change is not read: the form is freed in either case.
  void CloseForm(bool noClose) override {
    if (FForm == nullptr) return;
    if (!noClose) {
      TCloseAction action = caFree;
      FormClose(FForm, action);
    }
    TForm* form = FForm;
    form->Free();  // OnDestroy clears FForm
    FForm = nullptr;
  }
  std::int32_t GetInfo(Variant& info) override {
    if (!FForm) return -1;
    info = VarArrayOf({"user", "company", "DIZO27C", "test"});
    return 0;
  }
  bool IsClosed() override { return FForm == nullptr; }

  void Closing(TObject* sender, TCloseAction& action) {
    // caFree makes closing the window destroy the form, which leads on to Destroyed.
    action = caFree;
    FormClose(sender, action);
  }
  void Destroyed(TObject* sender) {
    // Set before FormDestroy so that the base class already sees it: after SetMode with 3 the
    // result code is 3, without SetMode it is -1.
    FResultCode = Mode;
    FormDestroy(sender);
    FForm = nullptr;
  }
};

}  // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by name. Each call makes a
// new controller, which the caller has to release.
extern "C" __attribute__((visibility("default"))) dizo::TDLLBaseController* GetController() {
  return new TTestController();
}
