// A small document window over the change-order data module that owns the
// component-line and loss-line windows as the program's main window does:
// it makes them after its start and answers its data module's requests for
// them through their interfaces. Used by the tests and the benchmark; a
// program includes this header once (it defines the window's class).
#pragma once

#include <memory>

#include "forms/frmBase.h"
#include "module/Dizo27Details.h"
#include "module/dmDizo27.h"
#include "standins/appserver/DemoData.h"
#include "tests/kernel/FakeHost.h"

namespace dizo::test {

using namespace vcl;

class TfrmDetailOwner : public TfrmBase, public IDizo27Owner {
  VCL_CLASS(TfrmDetailOwner, TfrmBase)
  explicit TfrmDetailOwner(TComponent* AOwner) : TfrmBase(AOwner) {}
  // Made as the main window makes them, after its start.
  TCustomForm* FootWindow = nullptr;
  TCustomForm* HandWindow = nullptr;
  TdmDizo27* Dm() const { return static_cast<TdmDizo27*>(DataModule); }
  void CreateDetails() {
    FootWindow = CreateDizo27FF(this);
    HandWindow = CreateDIZO27HF(this);
    for (TCustomForm* w : {FootWindow, HandWindow})
      if (w != nullptr) w->FreeNotification(this);
  }

  void FormCreate(TObject* Sender) {
    DataModule = CreateDataModule<TdmDizo27>(this);
    TfrmBase::FormCreate(Sender);
  }
  void Define() { OnCreate = TNotifyEvent(this, &TfrmDetailOwner::FormCreate); }

  bool SyncDetailKeys() override {
    auto* w = dynamic_cast<IDizo27FootWindow*>(FootWindow);
    return w != nullptr && w->SyncDetailKeys();
  }
  void SetLossButtonEnabled(bool Enabled) override {
    if (auto* w = dynamic_cast<IDizo27FootWindow*>(FootWindow)) w->SetLossButtonEnabled(Enabled);
  }
  void RedrawFootColumn(const AnsiString& FieldName) override {
    if (auto* w = dynamic_cast<IDizo27FootWindow*>(FootWindow)) w->RedrawFootColumn(FieldName);
  }
  void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) override {
    if (auto* w = dynamic_cast<IDizo27HandWindow*>(HandWindow)) w->LoadLossLines(Item, Sequence);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TfrmBase::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FootWindow) FootWindow = nullptr;
    if (AComponent == HandWindow) HandWindow = nullptr;
  }
};

VCL_IMPLEMENT_CLASS(TfrmDetailOwner)
VCL_FORM_DEFINITION(TfrmDetailOwner, Define)
VCL_PUBLISHED(TfrmDetailOwner) { Method("FormCreate", &TfrmDetailOwner::FormCreate); }

// The broker logged in as the demo's administrator through the fake host.
inline void LogInAsTheDemosAdministrator(TBrokers* Broker, const std::shared_ptr<TFakeHostManager>& Host) {
  Broker->WorkManager = OleObject(Host);
  Broker->Validator = OleObject(Host->Validator);
  Broker->F2Window = OleObject(Host->F2Window);
  Broker->Counter = OleObject(Host->Counter);
  Broker->ProgramID = appserver::kProgramId;
  Broker->UserID = "admin";
  Broker->CompanyID = appserver::kDemoCompany;
  Broker->UserGroup = "G01";
  Broker->DataBase = appserver::kDemoDatabase;
}

}  // namespace dizo::test
