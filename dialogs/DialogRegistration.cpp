#include "dialogs/DialogRegistration.h"

#include "dialogs/ColorQBEForm.h"
#include "dialogs/ExportDialogs.h"
#include "dialogs/MzCopy.h"
#include "dialogs/MzQBE.h"
#include "dialogs/MzSearch.h"
#include "dialogs/frmFArray.h"
#include "dialogs/frmOptions.h"
#include "dialogs/frmSetXQINFO.h"
#include "dialogs/frmXqInfo.h"
#include "forms/ColorFilterDialog.h"
#include "forms/CopyDialog.h"
#include "forms/Lookups.h"
#include "forms/OptionsDialog.h"
#include "forms/QuickSearch.h"
#include "forms/SignOffDialogs.h"

namespace dizo {

void RegisterDocumentDialogs() {
  RegisterValueArrayDialog(&ShowArrayDialog);
  RegisterQuickSearch(&ShowQuickSearch);
#if EDITION != 50
  // Edition 5.0 has no colour filter and no options dialog.
  RegisterColorFilterDialogFactory([](vcl::TComponent* Owner, const TColorConditions* Conditions) {
    return static_cast<IColorFilterDialog*>(CreateColorQBEForm(Owner, Conditions));
  });
  RegisterOptionsDialog(&ShowOptionsDialog);
#endif
  RegisterQueryDialogFactory(&NewQBEDialog);
  RegisterSignOffDialogs(&ShowSetXQINFO, &ShowXqInfo);
  RegisterExportComponents();
  RegisterCopyDialog(&ShowCopyDialog);
}

}  // namespace dizo
