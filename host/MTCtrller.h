// TDLLMTCtrller: the library's controller. It owns the program's main form,
// created from frmRadicalClass, replaces the form's show, hide, close and
// destroy events by its own (which chain to the displaced handlers and
// notify the host), and copies the form's result back for the host.
#pragma once

#include "host/Controller.h"
#include "kernel/HostedForm.h"
#include "platform/rtl/Events.h"

namespace vcl {
class TCustomForm;
}

namespace dizo {

// The class GetController instantiates (TDLLMTCtrller, set at load) and the
// class of the program's main form (set by the program's module; a form
// class that also derives from THostedForm).
extern vcl::TClass DLLControllerClass;
extern vcl::TClass frmRadicalClass;

// The dependency version the host must report.
constexpr vcl::Integer kDependencyVersion = 8000;

// The form's permission word after the host's rights: every one of the eight
// low rights bits that is zero ($01 add, $02 delete, $04 query, $08 edit,
// $10 print, $20 confirm, $40 unconfirm, $80 invalidate) removes its
// permission; a set bit adds none and the ninth permission stays.
Word NarrowPermissions(Word permissions, std::int32_t rights);
// The form's open mode for the host's mode: 1-5, 7 and 8 as they are, 10 ->
// 9, 12 -> 10, 13 -> 11 (edition 5.0: 12 and 13 -> 0), any other 0.
Byte OpenModeFromHost(std::int32_t mode, int edition);
// True for the host modes whose Param is kept as the form's HostValues.
bool ModeTakesHostValues(std::int32_t mode);

// The full path of this library's file (of the program that holds the
// controller when it is linked in).
AnsiString LibraryFileName();

class TDLLMTCtrller : public TDLLBaseController {
  VCL_CLASS(TDLLMTCtrller, TDLLBaseController)
  TDLLMTCtrller() = default;
  ~TDLLMTCtrller() override;

  vcl::WideString GetFormText() override;
  std::int32_t GetVisible() override;
  void SetVisible(std::uint16_t Value) override;
  std::intptr_t GetHandle() override;
  std::int32_t Open(const vcl::Variant& Params) override;
  std::int32_t SetParams(const vcl::Variant& Params) override;
  std::int32_t SetMode(std::int32_t Mode, std::int32_t Rights, const vcl::Variant& Param) override;
  void ShowModal(vcl::Variant& Result) override;
  void CloseForm(bool NoClose) override;
  std::int32_t GetInfo(vcl::Variant& Info) override;
  bool IsClosed() override;
  void FormShow(vcl::TObject* Sender) override;
  void FormHide(vcl::TObject* Sender) override;
  void FormDestroy(vcl::TObject* Sender) override;
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action) override;

  // The main form, or nullptr.
  vcl::TCustomForm* Form() const { return FForm; }

 private:
  void CheckDependencyVersion();
  void HookForm();

  vcl::TCustomForm* FForm = nullptr;
  THostedForm* FHosted = nullptr;  // the same object as FForm
  vcl::TNotifyEvent FOldOnShow;
  vcl::TNotifyEvent FOldOnHide;
  vcl::TNotifyEvent FOldOnDestroy;
  vcl::TCloseEvent FOldOnClose;
};

}  // namespace dizo
