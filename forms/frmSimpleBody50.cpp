// Edition 5.0's single-grid detail window: the components keep the look the
// form defines, DetailClone is a plain dataset holding a copy of the detail's
// rows that follows each post and delete while the master is edited, and the
// browse rows alternate their colours.
#if EDITION == 50

#include "forms/frmSimpleBody.h"
#include "forms/frmSingle.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"

namespace dizo {

using namespace vcl;

void TfrmSimpleBody::FormCreate(TObject* Sender) {
  // The base form's flags without its component pass: IME names and fonts
  // stay as the form defines them, whatever the code page.
  Converted = false;
  TranslateOnShow = true;
  if (ImageList1 != nullptr && ImageList1->ResourceLoad(HInstance, "frmBaseTools", clFuchsia)) {
    TImageList own(nullptr);
    if (ImageList1->Count() == 10 && own.ResourceLoad(HInstance, "frmSimpleBodyTools", clFuchsia))
      for (int i = 0; i < own.Count(); ++i) {
        TBitmap picture;
        own.GetBitmap(i, &picture);
        ImageList1->AddMasked(&picture, clFuchsia);
      }
  }
  if (ToolBar1 != nullptr) ArrangeToolButtons(ToolBar1);
  TfrmBase* owner = OwnerWindow();
  if (owner != nullptr) {
    Rights = owner->Rights;
    Permissions = owner->Permissions;
    Broker = owner->Broker;
  }
  if (DetailClone == nullptr) {
    DetailClone = new TClientDataSet(this);
    DetailClone->SetName("DetailClone");
  }
  // The owner's converter, not its program file.
  if (owner != nullptr) MzConverter = owner->MzConverter;
  ConvertForm();
  if (Broker != nullptr) SetCaption(Broker->ProgramName() + "[" + Broker->GetSysValue("VAD002") + "]");
  InitSysParams();
  InitDefaults();
  InitControls();
  ApplyRights();
}

void TfrmSimpleBody::DetailChanged() {
  if (!RefreshClone()) throw Exception("simple body clone error!!");
}

void TfrmSimpleBody::DBGridCalcCellColors(TObject* Sender, TField* Field, TGridDrawState State,
                                          bool Highlight, TFont* AFont, TBrush* ABrush) {
  if (DataModule == nullptr || DBGrid->DataSource() == nullptr || DBGrid->DataSource()->DataSet() == nullptr)
    return;
  if (State == TGridDrawState{gdFixed}) return;
  TDataSet* rows = DBGrid->DataSource()->DataSet();
  ABrush->SetColor(AlternateRowColor(rows->Active() ? rows->RecNo() : 0));
  AFont->SetColor(clBlack);
}

}  // namespace dizo

#endif
