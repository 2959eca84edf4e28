#include "module/Dizo27Details.h"

#include "platform/vcl/wwDBEdit.h"

namespace dizo {

void TDizo27Details::Create(TfrmBase* Owner) {
  Foot = CreateDizo27FF(Owner);
  Hand = CreateDIZO27HF(Owner);
  if (Foot != nullptr) Foot->HandWindow = Hand;
  if (Hand != nullptr) Hand->FootWindow = Foot;
}

void TDizo27Details::Forget(vcl::TComponent* Window) {
  if (Window == Foot) {
    Foot = nullptr;
    if (Hand != nullptr) Hand->FootWindow = nullptr;
  }
  if (Window == Hand) {
    Hand = nullptr;
    if (Foot != nullptr) Foot->HandWindow = nullptr;
  }
}

bool TDizo27Details::SyncDetailKeys() {
  if (Foot == nullptr) return false;
  Foot->SyncDetailKeys();
  return true;
}

void TDizo27Details::SetLossButtonEnabled(bool Enabled) {
  if (Foot != nullptr) Foot->btnHand->SetEnabled(Enabled);
}

void TDizo27Details::RedrawFootColumn(const AnsiString& FieldName) {
  if (Foot != nullptr) Foot->RedrawColumn(FieldName);
}

void TDizo27Details::LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) {
  if (Hand != nullptr) Hand->LoadLossLines(Item, Sequence);
}

void TDizo27Details::ShowFoot() {
  if (Foot != nullptr) Foot->ShowModal();
}

}  // namespace dizo
