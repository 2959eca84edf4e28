/*
 * Publishes a module's two events as properties, runs its definitions at creation and deletes it
 * through Free.
 */
#include "platform/db/DataModule.h"

#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TDataModule)

VCL_PUBLISHED(TDataModule) {
  Prop("OnCreate", &TDataModule::OnCreate);
  Prop("OnDestroy", &TDataModule::OnDestroy);
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

void TDataModule::AfterConstruction() {
  RunDefinitions(this, TDataModule::StaticClass());
  // An exception from the handler reaches CreateDataModule, which calls Free, so OnDestroy still
  // fires.
  if (OnCreate) OnCreate(this);
}

void TDataModule::Free() {
  if (!destroyFired_) {
    destroyFired_ = true;
    if (OnDestroy) OnDestroy(this);
  }
  Destroying();
  delete this;
}

}  // namespace vcl
