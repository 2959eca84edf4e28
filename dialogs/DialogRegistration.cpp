#include "dialogs/DialogRegistration.h"

#include "dialogs/ExportDialogs.h"
#include "dialogs/MzQBE.h"
#include "dialogs/MzSearch.h"
#include "dialogs/frmFArray.h"
#include "forms/Lookups.h"
#include "forms/QuickSearch.h"

namespace dizo {

void RegisterDocumentDialogs() {
  RegisterValueArrayDialog(&ShowArrayDialog);
  RegisterQuickSearch(&ShowQuickSearch);
  RegisterQueryDialogFactory(&NewQBEDialog);
  RegisterExportComponents();
}

}  // namespace dizo
