#include "module/Dizo27Details.h"

#include "kernel/knlLog.h"
#include "module/frmDIZO27HF.h"
#include "module/frmDizo27FF.h"

namespace dizo {

namespace {

// The window of Class with Owner as owner; a creation that raises (its
// message shown where it has one) is logged and gives nullptr, so that the
// main window goes on without the window.
vcl::TCustomForm* CreateDetailForm(vcl::TClass Class, vcl::TComponent* Owner, const char* What) {
  try {
    return vcl::CreateForm(Class, Owner);
  } catch (const std::exception& e) {
    WriteAlertLog("frmDizo27",
                  AnsiString("frmDizo27: the ") + What + " window could not be created: " + e.what());
    return nullptr;
  }
}

}  // namespace

vcl::TCustomForm* CreateDizo27FF(vcl::TComponent* Owner) {
  return CreateDetailForm(TfrmDizo27FF::StaticClass(), Owner, "component-line");
}

vcl::TCustomForm* CreateDIZO27HF(vcl::TComponent* Owner) {
  return CreateDetailForm(TfrmDIZO27HF::StaticClass(), Owner, "loss-line");
}

}  // namespace dizo
