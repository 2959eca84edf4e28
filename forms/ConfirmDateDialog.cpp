/*
 * Keeps one set of dialog functions in a function-local static, built on first use, so
 * registration works in any order of static initialisation, and forwards each operation to it.
 */
#include "forms/ConfirmDateDialog.h"

#include "platform/rtl/Exceptions.h"

namespace dizo {

namespace {
TConfirmDateDialog& Registered() {
  static TConfirmDateDialog dialog;
  return dialog;
}
}  // namespace

void RegisterConfirmDateDialog(TConfirmDateDialog Dialog) { Registered() = std::move(Dialog); }

vcl::TComponent* CreateConfirmDateDialog(vcl::TComponent* Owner) {
  return Registered().Create ? Registered().Create(Owner) : nullptr;
}

void PrepareConfirmDateDialog(vcl::TComponent* Dialog, const vcl::AnsiString& Mode,
                              const vcl::AnsiString& DateText, const vcl::AnsiString& ActionName) {
  // The function is tested too, because calling an empty std::function would raise
  // std::bad_function_call instead of this error.
  if (Dialog == nullptr || !Registered().Prepare) throw vcl::EComponentError("No confirm-date dialog");
  Registered().Prepare(Dialog, Mode, DateText, ActionName);
}

bool ExecuteConfirmDateDialog(vcl::TComponent* Dialog, vcl::AnsiString& Date) {
  if (Dialog == nullptr || !Registered().Execute) return false;
  return Registered().Execute(Dialog, Date);
}

}  // namespace dizo
