// The copy dialog as the master-detail window sees it: step one asks for the
// source document's keys and calls the window's loading step, step two takes
// the new document's keys. It lives in dialogs/ and registers itself at load;
// without it the copy command does nothing.
#pragma once

#include <functional>

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace vcl {
class TDataSet;
class TDataSource;
}  // namespace vcl

namespace dizo {

class TfrmDouble;

// Shows the dialog for the ","-separated KeyFields of DataSet; true on OK,
// with Result1 to Result3 set to what the loading step produced (head
// values, row extras, body rows); false and the results untouched otherwise.
using TCopyDialog =
    std::function<bool(TfrmDouble* Window, vcl::TDataSet* DataSet, vcl::TDataSource* DataSource,
                       const vcl::AnsiString& KeyFields, vcl::Variant& Result1, vcl::Variant& Result2,
                       vcl::Variant& Result3, bool AllowBlank)>;

// Registers the dialog; an empty function unregisters.
void RegisterCopyDialog(TCopyDialog Dialog);
// Shows the registered dialog; false without one.
bool RunCopyDialog(TfrmDouble* Window, vcl::TDataSet* DataSet, vcl::TDataSource* DataSource,
                   const vcl::AnsiString& KeyFields, vcl::Variant& Result1, vcl::Variant& Result2,
                   vcl::Variant& Result3, bool AllowBlank);

}  // namespace dizo
