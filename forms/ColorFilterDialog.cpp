/*
 * Holds one factory in a function-local static, built on first use, so registration works in any
 * order of static initialisation; creation forwards to it.
 */
#include "forms/ColorFilterDialog.h"

namespace dizo {

namespace {
TColorFilterDialogFactory& Factory() {
  static TColorFilterDialogFactory factory;
  return factory;
}
}  // namespace

void RegisterColorFilterDialogFactory(TColorFilterDialogFactory F) { Factory() = std::move(F); }

IColorFilterDialog* CreateColorFilterDialog(vcl::TComponent* Owner, const TColorConditions* Conditions) {
  return Factory() ? Factory()(Owner, Conditions) : nullptr;
}

}  // namespace dizo
