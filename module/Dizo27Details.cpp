#include "module/Dizo27Details.h"

#include "module/frmDIZO27HF.h"
#include "module/frmDizo27FF.h"

namespace dizo {

namespace {

// A form of the class owned by Owner; nullptr when its creation raised (the
// window has shown its reason, as a grid without rows does).
vcl::TCustomForm* CreateOwned(vcl::TClass FormClass, vcl::TComponent* Owner) {
  try {
    return vcl::CreateForm(FormClass, Owner);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

vcl::TCustomForm* CreateDizo27FF(vcl::TComponent* Owner) {
  return CreateOwned(TfrmDizo27FF::StaticClass(), Owner);
}

vcl::TCustomForm* CreateDIZO27HF(vcl::TComponent* Owner) {
  return CreateOwned(TfrmDIZO27HF::StaticClass(), Owner);
}

}  // namespace dizo
