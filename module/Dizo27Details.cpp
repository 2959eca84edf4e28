#include "module/Dizo27Details.h"

#include "module/frmDIZO27HF.h"
#include "module/frmDizo27FF.h"

namespace dizo {

// A failed creation raises to the main window, which logs it and goes on
// without the window.
vcl::TCustomForm* CreateDizo27FF(vcl::TComponent* Owner) {
  return vcl::CreateForm(TfrmDizo27FF::StaticClass(), Owner);
}

vcl::TCustomForm* CreateDIZO27HF(vcl::TComponent* Owner) {
  return vcl::CreateForm(TfrmDIZO27HF::StaticClass(), Owner);
}

}  // namespace dizo
