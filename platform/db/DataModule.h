// TDataModule: a non-visual container of datasets and connections. Created
// in two phases like a form (CreateDataModule): construct, run the definition
// of each class level ancestor first (VCL_DEFINITION), call Loaded, then fire
// OnCreate. Free fires OnDestroy before the destructors run.
#pragma once

#include "platform/rtl/Definitions.h"
#include "platform/rtl/Events.h"

namespace vcl {

class TDataModule : public TComponent {
  VCL_CLASS(TDataModule, TComponent)
  explicit TDataModule(TComponent* AOwner);

  // The second phase: definitions, Loaded, OnCreate.
  void AfterConstruction();
  // Fires OnDestroy once, then frees the module and what it owns.
  void Free();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 private:
  bool destroyFired_ = false;
};

// Creates a data module in two phases; frees it when a phase fails.
template <class T, class... Args>
T* CreateDataModule(Args&&... args) {
  T* module = new T(std::forward<Args>(args)...);
  try {
    module->AfterConstruction();
  } catch (...) {
    module->Free();
    throw;
  }
  return module;
}

}  // namespace vcl
