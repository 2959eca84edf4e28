// The controller interface shared with the host program: the library's one
// export, GetController, hands out a TDLLBaseController, which the host
// drives through its 18 virtual operations in the slot order below and two
// of its fields (FHost, FOnNotify), which it writes directly.
//
// Binary interface. The host is built against this declaration, so the
// operations are bound by their position and the fields by their offset.
// Results are 32-bit, SetVisible takes a 16-bit boolean (non-zero is true),
// IsClosed answers an 8-bit boolean, GetVisible answers 0 or -1 (all bits).
// This platform (x86-64, Itanium C++ ABI, libstdc++) lays the class out as
// follows; the static assertions below hold it there:
//
//   offset  width  field
//        0      8  vtable pointer: TObject's destructor pair and ClassType,
//                  then the 18 operations, slot 0 (GetFormText) to slot 17
//        8      4  FReserved (neither read nor written by the library)
//       16     48  FHost      the host manager (a Variant holding its automation object)
//       64      4  FResultCode
//       72     48  FResult    the form's result value
//      120     56  FOnNotify  the notification event (method pointer)
//   size 176
//
// Notification codes through FOnNotify, with the controller as Sender:
// $100 opened, $110 shown, $120 hidden, $130 destroyed, $140 closing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/Events.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using TDLLNotifyEvent = vcl::TEvent<void(std::int32_t Code, vcl::TObject* Sender)>;

constexpr std::int32_t ncOpened = 0x100, ncShown = 0x110, ncHidden = 0x120, ncDestroyed = 0x130,
                       ncClosing = 0x140;

class TDLLBaseController : public vcl::TObject {
  VCL_CLASS(TDLLBaseController, vcl::TObject)
  TDLLBaseController() = default;
  ~TDLLBaseController() override;

  // Slot 0: the main form's version stamp; empty without a form.
  virtual vcl::WideString GetFormText() = 0;
  // Slot 1: -1 when the form is visible, else 0.
  virtual std::int32_t GetVisible() = 0;
  // Slot 2: shows (non-zero) or hides the form; showing restores a
  // minimised form and brings it to the top.
  virtual void SetVisible(std::uint16_t Value) = 0;
  // Slot 3: the form's window handle (created when needed); 0 without a form.
  virtual std::intptr_t GetHandle() = 0;
  // Slot 4: creates the form and initialises it with the login parameters;
  // 0 on success, -1 when initialisation reports failure; faults raise.
  virtual std::int32_t Open(const vcl::Variant& Params) = 0;
  // Slot 5: the host's condition; 0, or -1 without a form or on any fault.
  virtual std::int32_t SetParams(const vcl::Variant& Params) = 0;
  // Slot 6: permission bits and open mode; 0, or -1 without a form.
  virtual std::int32_t SetMode(std::int32_t Mode, std::int32_t Rights, const vcl::Variant& Param) = 0;
  // Slot 7: shows the form modally, returns its result value, then closes it.
  virtual void ShowModal(vcl::Variant& Result) = 0;
  // Slot 8: runs the form's close handling (unless NoClose), then frees it.
  virtual void CloseForm(bool NoClose) = 0;
  // Slot 9: [user id, company id, program id, program name]; 0, or -1
  // without a form.
  virtual std::int32_t GetInfo(vcl::Variant& Info) = 0;
  // Slot 10: true when no form is held.
  virtual bool IsClosed() = 0;
  // Slots 11 to 15: notify the host ($100, $110, $120, $130, $140).
  virtual void AfterOpen();
  virtual void FormShow(vcl::TObject* Sender);
  virtual void FormHide(vcl::TObject* Sender);
  virtual void FormDestroy(vcl::TObject* Sender);
  virtual void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  // Slot 16: calls FOnNotify with Code and this controller.
  virtual void Notify(std::int32_t Code, vcl::TObject* Sender);
  // Slot 17: nothing.
  virtual void Reserved();

  std::uint32_t FReserved = 0;
  vcl::OleVariant FHost;
  std::int32_t FResultCode = 0;
  vcl::OleVariant FResult;
  TDLLNotifyEvent FOnNotify;

 private:
  static void CheckLayout();
};

// The layout above (offsetof on a class with virtual members is what this
// compiler gives for the Itanium ABI; the check is for this platform only).
#if defined(__x86_64__) && defined(__GLIBCXX__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline void TDLLBaseController::CheckLayout() {
  static_assert(offsetof(TDLLBaseController, FReserved) == 8);
  static_assert(offsetof(TDLLBaseController, FHost) == 16);
  static_assert(offsetof(TDLLBaseController, FResultCode) == 64);
  static_assert(offsetof(TDLLBaseController, FResult) == 72);
  static_assert(offsetof(TDLLBaseController, FOnNotify) == 120);
  static_assert(sizeof(TDLLBaseController) == 176);
  static_assert(sizeof(bool) == 1 && sizeof(std::intptr_t) == 8);
}
#pragma GCC diagnostic pop
#endif

}  // namespace dizo

// The library's export: a new controller, owned by the caller. Raises when
// no controller class is registered.
extern "C" dizo::TDLLBaseController* GetController();
using TGetControllerFunc = dizo::TDLLBaseController* (*)();
