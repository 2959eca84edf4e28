/*
 * Holds the registered dialog in a function-local static, built on first use, so registration can
 * run during static initialisation.
 */
#include "forms/OptionsDialog.h"

namespace dizo {

namespace {
TOptionsDialog& Dialog() {
  static TOptionsDialog dialog;
  return dialog;
}
}  // namespace

void RegisterOptionsDialog(TOptionsDialog D) { Dialog() = std::move(D); }

bool RunOptionsDialog(vcl::TComponent* Owner, TOptionValues& Values) {
  return Dialog() ? Dialog()(Owner, Values) : false;
}

}  // namespace dizo
