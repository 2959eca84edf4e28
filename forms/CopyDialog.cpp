/*
 * Keeps one dialog function in a function-local static, built on first use so registration can
 * come in any order of static initialisation, and passes the caller's result variables through by
 * reference.
 */
#include "forms/CopyDialog.h"

namespace dizo {

namespace {
TCopyDialog& Registered() {
  static TCopyDialog dialog;
  return dialog;
}
}  // namespace

void RegisterCopyDialog(TCopyDialog Dialog) { Registered() = std::move(Dialog); }

bool RunCopyDialog(TfrmDouble* Window, vcl::TDataSet* DataSet, vcl::TDataSource* DataSource,
                   const vcl::AnsiString& KeyFields, vcl::Variant& Result1, vcl::Variant& Result2,
                   vcl::Variant& Result3, bool AllowBlank) {
  if (!Registered()) return false;
  return Registered()(Window, DataSet, DataSource, KeyFields, Result1, Result2, Result3, AllowBlank);
}

}  // namespace dizo
