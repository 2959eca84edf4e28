// Edition 5.0's single-table window: the print, save, cancel and export
// commands without preview, voucher formats, batch, tools or colours; the
// query dialog prepared once; the host's condition always opened; the first
// head page and the default order before adding and editing; Ctrl+Left and
// Ctrl+Right step the pages; the browse rows alternate their colours and
// the head's document links are loaded at every show.
#if EDITION == 50

#include "datamodules/dmSingle.h"
#include "forms/SingleImages.h"
#include "forms/frmSingle.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Keys.h"

namespace dizo {

using namespace vcl;

namespace {

TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption,
                    TShortCut shortCut = 0) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  if (shortCut != 0) item->SetShortCut(shortCut);
  if (parent != nullptr) parent->Add(item);
  return item;
}

bool Editing(const TDataSet* dataSet) {
  return dataSet != nullptr && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

}  // namespace

void TfrmSingle::DefineCommands() {
  TMenuItem* data = miData;
  miPrint = MakeItem(this, data, "miPrint", "打印");
  miOK = MakeItem(this, data, "miOK", "确定", ShortCut(VK_F12, {}));
  miCancel = MakeItem(this, data, "miCancel", "取消");
  miPrint->OnClick = TNotifyEvent(this, &TfrmSingle::miPrintClick);
  miOK->OnClick = TNotifyEvent(this, &TfrmSingle::btnOKClick);
  miCancel->OnClick = TNotifyEvent(this, &TfrmSingle::btnCancelClick);
  miPrior->SetShortCut(ShortCut('P', {ssCtrl}));
  miNext->SetShortCut(ShortCut('N', {ssCtrl}));
  TMenuItem* bar = MainMenu->Items();
  mnExport = MakeItem(this, bar, "mnExport", "汇出(&E)");
  miTable2Excel = MakeItem(this, mnExport, "miTable2Excel", "资料转Excel(含格式)", ShortCut(VK_F1, {ssCtrl}));
  miTable2Excel2 =
      MakeItem(this, mnExport, "miTable2Excel2", "资料转Excel(不含格式)", ShortCut(VK_F2, {ssCtrl}));
  miTable2Excel->OnClick = TNotifyEvent(this, &TfrmSingle::miTable2ExcelClick);
  miTable2Excel2->OnClick = TNotifyEvent(this, &TfrmSingle::miTable2Excel2Click);
  // No batch commands: the items exist, in no menu and disabled, for the
  // windows built on this one to refer to.
  miBBPrint = MakeItem(this, nullptr, "miBBPrint", "整批打印");
  miBBSelectAll = MakeItem(this, nullptr, "miBBSelectAll", "全选");
  miBBUnSelectAll = MakeItem(this, nullptr, "miBBUnSelectAll", "全不选");
  // The exit menu stays last.
  bar->Remove(miExit);
  bar->Add(miExit);
}

void TfrmSingle::FormCreate(TObject* Sender) {
  PageLastControls = new TStringList();
  // The program's own head pages come between the first page and the
  // browse page, which stays last.
  tbsBrowse->SetPageIndex(pgHead->PageCount() - 1);
  if (auto* dm = As<TdmBase>(DataModule)) gdHead->SetDataSource(dm->dsMain);
  gdHead->SetTitleImageList(imgSingle);
  PlaceToolButtons();
  TfrmBase::FormCreate(Sender);
  // The base level loads the tool bar's pictures: save and cancel follow.
  const int oldCount = ImageList1->Count();
  TBitmap picture;
  for (int i = 0; i < imgSingle->Count(); ++i) {
    imgSingle->GetBitmap(i, &picture);
    ImageList1->AddMasked(&picture, clFuchsia);
  }
  btnOK->ImageIndex = oldCount + SaveImage;
  btnCancel->ImageIndex = oldCount + CancelImage;
  ArrangeToolButtons(ToolBar1);
}

void TfrmSingle::InitSysParams() {
  TfrmBase::InitSysParams();
  pgHead->SetActivePage(tbsHead1);
  PageLastControls->Clear();
  LastEntryControl = nullptr;
  CollectPageFocusControls(pgHead, *PageLastControls, LastEntryControl);
  while (PageLastControls->Count() > 16) PageLastControls->Delete(PageLastControls->Count() - 1);
}

void TfrmSingle::InitControls() {
  TfrmBase::InitControls();
  if (auto* dm = As<TdmSingle>(DataModule)) {
    AddComboFieldsToRequired();
    MarkFieldColors();
    // Made and prepared once: no select list of the head.
    if (QueryDialog == nullptr) {
      QueryDialog = CreateQueryDialog(this);
      if (QueryDialog != nullptr)
        QueryDialog->Prepare(dm->cdsMain, dm->MainTable, dm->MainKeyFields, "", SqlType != 0);
    }
  }
  UpdateActions();
}

void TfrmSingle::FormShow(TObject* Sender) {
  HostConditionOpened = false;
  ArrangeToolButtons(ToolBar1);
  TfrmRadical::FormShow(Sender);
  LoadConditionMenu();
  if (CloseAfterShow) Close();
  LoadLinkColumns();
}

void TfrmSingle::AfterFormShow() {
  TfrmBase::AfterFormShow();
  auto* dm = As<TdmBase>(DataModule);
  // The host's condition is opened whatever the open mode.
  if (dm != nullptr && !HostCondition.empty()) {
    HostConditionOpened = true;
    try {
      OpenWithCondition(dm->cdsMain, HostCondition, "");
    } catch (const Exception& e) {
      WriteAlertLog(HostConditionLogName, e.Message);
      HostCondition.clear();
      throw;
    }
  }
  AfterHostCondition();
  HostCondition.clear();
  RunOpenMode();
}

void TfrmSingle::ClearHeadSort() {
  if (auto* dm = As<TdmSingle>(DataModule)) dm->SortMainByField("");
}

bool TfrmSingle::AddRecord(bool Prepare) {
  auto* dm = As<TdmSingle>(DataModule);
  if (dm == nullptr) return false;
  if (Prepare) dm->ClearKeptValues();
  pgHead->SetActivePage(tbsHead1);
  ClearHeadSort();
  const bool result = TfrmBase::AddRecord(Prepare);
  if (KeyCombo != nullptr && KeyCombo->CanFocus()) KeyCombo->SetFocus();
  return result;
}

bool TfrmSingle::EditRecord() {
  if (DataModule == nullptr) return false;
  pgHead->SetActivePage(tbsHead1);
  ClearHeadSort();
  const bool result = TfrmBase::EditRecord();
  if (FirstEdit != nullptr && FirstEdit->CanFocus()) FirstEdit->SetFocus();
  return result;
}

void TfrmSingle::UpdateActions() {
  TfrmBase::UpdateActions();
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || btnOK == nullptr) return;
  TDataSet* head = dm->cdsMain;
  const bool browsing = EditState() == 0;
  const bool hasRecords = head->Active() && head->RecordCount() > 0;
  if (QueryDialog == nullptr) {
    btnQuery->SetEnabled(false);
    miQuery->SetEnabled(false);
  }
  btnPrint->SetEnabled(btnPrint->Enabled() && !ReportProgram.empty() && browsing && hasRecords && CanPrint &&
                       (Permissions & pmPrint) != 0);
  miPrint->SetEnabled(btnPrint->Enabled());
  for (TControl* c : {static_cast<TControl*>(btnOK), static_cast<TControl*>(btnCancel)})
    c->SetEnabled(!browsing);
  miOK->SetEnabled(!browsing);
  miCancel->SetEnabled(!browsing);
  const bool exportable = DataSetHasRows(head) && !Editing(head) && CanPrint;
  miTable2Excel->SetEnabled(exportable);
  miTable2Excel2->SetEnabled(exportable);
  // The browse page's tab stays; changing to it while editing goes back.
  tbsBrowse->SetTabVisible(true);
}

void TfrmSingle::UpdateBatchActions() {
  for (TMenuItem* item : {miBBPrint, miBBSelectAll, miBBUnSelectAll})
    if (item != nullptr) item->SetEnabled(false);
}

void TfrmSingle::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (DataModule != nullptr) {
    const bool ctrl = Shift.Contains(ssCtrl);
    if (ctrl && Key == VK_LEFT) {
      StepPage(false);
      Key = 0;
    } else if (ctrl && Key == VK_RIGHT) {
      StepPage(true);
      Key = 0;
    } else if (Key == VK_RETURN && InGrid(ActiveControl()) && pgHead->ActivePage() == tbsBrowse) {
      pgHead->SetActivePage(tbsHead1);
      pgHeadChange(pgHead);
      Key = 0;
    }
  }
  if (Key != 0) TfrmBase::FormKeyDown(Sender, Key, Shift);
}

void TfrmSingle::gdHeadCalcCellColors(TObject* Sender, TField* Field, TGridDrawState State, bool Highlight,
                                      TFont* Font, TBrush* Brush) {
  if (!Highlight) {
    auto* dm = As<TdmBase>(DataModule);
    const int recNo = dm != nullptr && dm->cdsMain->Active() ? dm->cdsMain->RecNo() : 0;
    Brush->SetColor(AlternateRowColor(recNo));
    Font->SetColor(clBlack);
  }
  MarkLinkCell(Field, Font);
}

}  // namespace dizo

#endif
