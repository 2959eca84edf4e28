/*
 * Connects the dialogs of this directory to the hooks declared in forms/, so that windows there
 * can open them without knowing their classes. Each hook receives a function or a lambda that
 * creates or shows one dialog when called; no dialog is created during registration itself.
 * Edition 5.0 leaves out two of the hooks.
 */
#include "dialogs/DialogRegistration.h"

#include "dialogs/ColorQBEForm.h"
#include "dialogs/ExportDialogs.h"
#include "dialogs/MzConfirmDateForm.h"
#include "dialogs/MzCopy.h"
#include "dialogs/MzQBE.h"
#include "dialogs/MzSearch.h"
#include "dialogs/frmFArray.h"
#include "dialogs/frmOptions.h"
#include "dialogs/frmSetXQINFO.h"
#include "dialogs/frmXqInfo.h"
#include "forms/ColorFilterDialog.h"
#include "forms/ConfirmDateDialog.h"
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
    // The cast fixes the lambda's return type to the interface; the form also derives from
    // TMzForm, so the two pointers need not be equal.
    return static_cast<IColorFilterDialog*>(CreateColorQBEForm(Owner, Conditions));
  });
  RegisterOptionsDialog(&ShowOptionsDialog);
#endif
  RegisterQueryDialogFactory(&NewQBEDialog);
  RegisterSignOffDialogs(&ShowSetXQINFO, &ShowXqInfo);
  RegisterExportComponents();
  RegisterCopyDialog(&ShowCopyDialog);
  // Three steps on one dialog: create it, fill it in, show it. The caller holds it as a plain
  // TComponent, so the later two cast it back: filling in a wrong object throws, while showing one
  // counts as cancelled.
  RegisterConfirmDateDialog({[](vcl::TComponent* Owner) -> vcl::TComponent* {
                               return vcl::CreateForm(TMzConfirmDateForm::StaticClass(), Owner);
                             },
                             [](vcl::TComponent* Dialog, const AnsiString& Mode, const AnsiString& DateText,
                                const AnsiString& Action) {
                               auto* form = vcl::As<TMzConfirmDateForm>(Dialog);
                               if (form == nullptr) throw vcl::EComponentError("No confirm-date dialog");
                               InitConfirmDateForm(form, Mode, DateText, Action);
                             },
                             [](vcl::TComponent* Dialog, AnsiString& Date) {
                               auto* form = vcl::As<TMzConfirmDateForm>(Dialog);
                               if (form == nullptr || form->ShowModal() != vcl::mrOk) return false;
                               // Date is written only after OK; on false the caller's value
                               // stands.
                               Date = form->ConfirmedDate;
                               return true;
                             }});
}

}  // namespace dizo
