// The two detail windows of the change-order main window: the component-line
// window and the loss-line window, created together at the end of the main
// window's initialisation, linked to each other, and the answers the main
// window gives its data module on their behalf (IDizo27Owner).
#pragma once

#include "module/frmDIZO27HF.h"
#include "module/frmDizo27FF.h"

namespace dizo {

struct TDizo27Details {
  TfrmDizo27FF* Foot = nullptr;  // nullptr when its creation failed
  TfrmDIZO27HF* Hand = nullptr;

  // Creates both windows owned by Owner (a window that cannot be created
  // stays nullptr) and links them.
  void Create(TfrmBase* Owner);
  // Forgets a window that is being freed.
  void Forget(vcl::TComponent* Window);

  // IDizo27Owner's detail members.
  bool SyncDetailKeys();
  void SetLossButtonEnabled(bool Enabled);
  void RedrawFootColumn(const AnsiString& FieldName);
  void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence);
  // btnFoot: shows the component-line window modally (nothing without one).
  void ShowFoot();
};

}  // namespace dizo
