/*
 * Holds one factory in a function-local static, built on first use; a later registration replaces
 * the earlier one.
 */
#include "forms/QueryDialog.h"

namespace dizo {

namespace {
TQueryDialogFactory& Factory() {
  static TQueryDialogFactory factory;
  return factory;
}
}  // namespace

void RegisterQueryDialogFactory(TQueryDialogFactory F) { Factory() = std::move(F); }

IQueryDialog* CreateQueryDialog(vcl::TComponent* Owner) { return Factory() ? Factory()(Owner) : nullptr; }

}  // namespace dizo
