/*
 * Supplies the factories by which the exports get their spreadsheet component and progress window,
 * a new object for the given owner on each call.
 */
#include "dialogs/ExportDialogs.h"

#include "dialogs/OleExcel.h"
#include "dialogs/ShowStatusCF.h"

namespace dizo {

void RegisterExportComponents() {
  RegisterOLEExcelFactory([](vcl::TComponent* Owner) -> IOLEExcel* { return new TOLEExcel(Owner); });
  RegisterStatusWindowFactory([](vcl::TComponent* Owner) -> IStatusWindow* {
    return static_cast<TfrmShowStatus*>(vcl::CreateForm(TfrmShowStatus::StaticClass(), Owner));
  });
}

}  // namespace dizo
