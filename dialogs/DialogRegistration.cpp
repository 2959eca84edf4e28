#include "dialogs/DialogRegistration.h"

#include "dialogs/ExportDialogs.h"
#include "dialogs/MzQBE.h"
#include "dialogs/MzSearch.h"
#include "dialogs/frmFArray.h"
#include "dialogs/frmSetXQINFO.h"
#include "dialogs/frmXqInfo.h"
#include "forms/Lookups.h"
#include "forms/QuickSearch.h"
#include "forms/SignOffDialogs.h"

namespace dizo {

void RegisterDocumentDialogs() {
  RegisterValueArrayDialog(&ShowArrayDialog);
  RegisterQuickSearch(&ShowQuickSearch);
  RegisterQueryDialogFactory(&NewQBEDialog);
  RegisterSignOffDialogs(&ShowSetXQINFO, &ShowXqInfo);
  RegisterExportComponents();
}

}  // namespace dizo
