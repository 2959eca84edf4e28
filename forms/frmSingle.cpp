/*
 * Runs a window over one head dataset, shown on entry pages and in a browse grid. Define creates
 * and wires the controls, FormCreate places buttons and pictures, and the show handlers open the
 * host's rows and then run the command its open mode names. The query dialog and the saved schemes
 * meet in OpenQuery, which reaches the base class through OpenWithCondition. SaveRecord posts the
 * head, hands an insert's keys to the body and sends the changes through the data module;
 * CloseOnCancel then decides whether the window closes.
 */
#include "forms/frmSingle.h"

#include <algorithm>

#include "datamodules/dmSingle.h"
#include "forms/OptionsDialog.h"
#include "forms/SingleImages.h"
#include "kernel/ColorComponents.h"
#include "kernel/UDFFields.h"
#include "kernel/knlDates.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmSingle)
VCL_FORM_DEFINITION(TfrmSingle, Define)
VCL_PUBLISHED(TfrmSingle) {
  // Handlers published by name. Define assigns its events from the member pointers themselves, so
  // its wiring does not depend on these texts.
  Method("FormCreate", &TfrmSingle::FormCreate);
  Method("FormDestroy", &TfrmSingle::FormDestroy);
  Method("FormShow", &TfrmSingle::FormShow);
  Method("FormClose", &TfrmSingle::FormClose);
  Method("FormKeyDown", &TfrmSingle::FormKeyDown);
  Method("FormKeyPress", &TfrmSingle::FormKeyPress);
  Method("FormResize", &TfrmSingle::FormResize);
  Method("pgHeadChange", &TfrmSingle::pgHeadChange);
  Method("pgHeadChanging", &TfrmSingle::pgHeadChanging);
  Method("btnOKClick", &TfrmSingle::btnOKClick);
  Method("btnCancelClick", &TfrmSingle::btnCancelClick);
  Method("gdHeadDblClick", &TfrmSingle::gdHeadDblClick);
  Method("gdHeadTitleButtonClick", &TfrmSingle::gdHeadTitleButtonClick);
}

namespace {

// The owner frees the control, as VCL components do, so callers keep plain pointers. Owner and
// parent differ: the window owns the grid gdHead, while the page tbsBrowse displays it.
template <class T>
T* MakeControl(TComponent* owner, TWinControl* parent, const char* name) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  return c;
}

#if EDITION != 50
// A shortCut of 0 leaves the item without a key, and a null parent leaves it in no menu; the owner
// frees it either way.
TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption,
                    TShortCut shortCut = 0) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  if (shortCut != 0) item->SetShortCut(shortCut);
  if (parent != nullptr) parent->Add(item);
  return item;
}
#endif

// The saved query schemes (edition 5.0 keeps none).
TClientDataSet* SchemeDataSet(TdmBase* dm) {
#if EDITION != 50
  return dm != nullptr ? dm->cdsSaveCondition : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace

// Tokens count from 1. Blank ones are dropped after trimming, so "A, ,B" gives A and B; order and
// duplicates stay as they are in the text.
std::vector<AnsiString> FieldNames(const AnsiString& List) {
  std::vector<AnsiString> names;
  for (int i = 1, n = TokenCount(List, ","); i <= n; ++i) {
    const AnsiString name = Trim(GetToken(List, ",", i));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Dataset names match whatever their case, and several entries for one dataset are joined in list
// order. With entries for cdsMain holding A,B and later C, the result is A, B, C; a dataset that
// is not listed gives an empty vector.
std::vector<AnsiString> RequiredFieldsOf(const AnsiString& List, const AnsiString& DataSet) {
  std::vector<AnsiString> fields;
  for (const TFieldListEntry& entry : ParseFieldList(List))
    if (SameText(entry.DataSet, DataSet))
      fields.insert(fields.end(), entry.Fields.begin(), entry.Fields.end());
  return fields;
}

TfrmSingle::TfrmSingle(TComponent* AOwner) : TfrmBase(AOwner) {}

TfrmSingle::~TfrmSingle() = default;

// The order matters: the pages must exist before the grid that sits on tbsBrowse, and
// DefineCommands comes after the button and menu handlers set here, because it extends btnPrint
// with a drop-down.
void TfrmSingle::Define() {
  OnCreate = TNotifyEvent(this, &TfrmSingle::FormCreate);
  OnDestroy = TNotifyEvent(this, &TfrmSingle::FormDestroy);
  OnShow = TNotifyEvent(this, &TfrmSingle::FormShow);
  OnClose = TCloseEvent(this, &TfrmSingle::FormClose);
  OnKeyDown = TKeyEvent(this, &TfrmSingle::FormKeyDown);
  OnKeyPress = TKeyPressEvent(this, &TfrmSingle::FormKeyPress);
  OnResize = TNotifyEvent(this, &TfrmSingle::FormResize);

  // Tool bar: save and cancel; query drops down the saved schemes.
  mnCondition = new TPopupMenu(this);
  mnCondition->SetName("mnCondition");
  btnOK = MakeControl<TToolButton>(this, ToolBar1, "btnOK");
  btnOK->SetHint("保存");
  btnOK->OnClick = TNotifyEvent(this, &TfrmSingle::btnOKClick);
  btnCancel = MakeControl<TToolButton>(this, ToolBar1, "btnCancel");
  btnCancel->SetHint("取消");
  btnCancel->OnClick = TNotifyEvent(this, &TfrmSingle::btnCancelClick);
  // A starting state: LoadConditionMenu sets style and menu again from whether the user has
  // schemes.
  btnQuery->Style = tbsDropDown;
  btnQuery->DropdownMenu = mnCondition;
  btnPrint->OnClick = TNotifyEvent(this, &TfrmSingle::miPrintClick);

  // The head: an optional panel above the pages; the pages; the browse grid.
  pnlHead = MakeControl<TPanel>(this, this, "pnlHead");
  pnlHead->SetAlign(alTop);
  pnlHead->SetHeight(41);
  pnlHead->SetVisible(false);
  pgHead = MakeControl<TExtPageControl>(this, this, "pgHead");
  pgHead->SetAlign(alClient);
  pgHead->TabWidth = 80;
  pgHead->OnChange = TNotifyEvent(this, &TfrmSingle::pgHeadChange);
  pgHead->OnChanging = TTabChangingEvent(this, &TfrmSingle::pgHeadChanging);
  // A page joins pgHead at the end, so the calls below fix the first order of the tabs; in the
  // editions other than 5.0 FormCreate moves the last ones again.
  auto page = [this](const char* name, const char* caption) {
    auto* sheet = new TTabSheet(this);
    sheet->SetName(name);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pgHead);
    return sheet;
  };
  tbsHead1 = page("tbsHead1", "详细字段");
#if EDITION != 50
  tbsUDF = page("tbsUDF", "自定义信息");
#endif
  tbsBrowse = page("tbsBrowse", "信息浏览");
#if EDITION != 50
  DefineUDFControls();
#endif
  gdHead = MakeControl<TFDBGrid>(this, tbsBrowse, "gdHead");
  gdHead->SetAlign(alClient);
  gdHead->SetReadOnly(true);
  // A TColor holds its bytes as blue, green, red: 0x00ECFFFB is RGB(251, 255, 236).
  gdHead->SetColor(0x00ECFFFB);
  gdHead->TitleButtons = true;
  // Multiple selection is included here but taken out again by InitDefaults.
  gdHead->SetOptions(TDBGridOptions(gdHead->Options()).Include(dgMultiSelect));
  gdHead->OnDblClick = TNotifyEvent(this, &TfrmSingle::gdHeadDblClick);
  gdHead->OnKeyDown = TKeyEvent(this, &TfrmSingle::gdHeadKeyDown);
  gdHead->OnColEnter = TNotifyEvent(this, &TfrmSingle::gdHeadColEnter);
  gdHead->OnTitleButtonClick = TwwTitleButtonClickEvent(this, &TfrmSingle::gdHeadTitleButtonClick);
  gdHead->OnCalcTitleImage = TwwCalcTitleImageEvent(this, &TfrmSingle::gdHeadCalcTitleImage);
  gdHead->OnCalcTitleAttributes = TwwCalcTitleAttributesEvent(this, &TfrmSingle::gdHeadCalcTitleAttributes);
  gdHead->OnCalcCellColors = TwwCalcCellColorsEvent(this, &TfrmSingle::gdHeadCalcCellColors);
  // Document links work in both editions: Ctrl arms them, the mouse shows
  // and follows them.
  gdHead->OnMouseMove = TMouseMoveEvent(this, &TfrmSingle::gdHeadMouseMove);
  gdHead->OnKeyUp = TKeyEvent(this, &TfrmSingle::gdHeadKeyUp);
  gdHead->OnMouseDown = TMouseEvent(this, &TfrmSingle::gdHeadMouseDown);

  DefineCommands();

  popOpenF2Window = new TPopupMenu(this);
  popOpenF2Window->SetName("popOpenF2Window");
  pmMultiSelect = new TPopupMenu(this);
  pmMultiSelect->SetName("pmMultiSelect");
#if EDITION != 50
  pmColorCondition = new TPopupMenu(this);
  pmColorCondition->SetName("pmColorCondition");
#endif
  imgSingle = new TImageList(this);
  imgSingle->SetName("imgSingle");
  // These pictures are a separate list: the grid's titles use it directly, and FormCreate also
  // appends copies to the tool bar's list.
  AddSingleToolImages(imgSingle);
}

#if EDITION != 50
// The print menu, the data menu's print, preview, save and cancel; export,
// batch and tools.
void TfrmSingle::DefineCommands() {
  // Print drops down direct print, preview and the voucher formats.
  popPrint = new TPopupMenu(this);
  popPrint->SetName("popPrint");
  miDirectPrint = MakeItem(this, popPrint->Items(), "miDirectPrint", "直接打印");
  miPriewPrint = MakeItem(this, popPrint->Items(), "miPriewPrint", "打印预览");
  miVoucherFormatsPrint = MakeItem(this, popPrint->Items(), "miVoucherFormatsPrint", "凭证格式");
  miDirectPrint->OnClick = TNotifyEvent(this, &TfrmSingle::miPrintClick);
  miPriewPrint->OnClick = TNotifyEvent(this, &TfrmSingle::miPreviewClick);
  btnPrint->Style = tbsDropDown;
  btnPrint->DropdownMenu = popPrint;
  TMenuItem* data = miData;
  miPreview = MakeItem(this, data, "miPreview", "预览(&B)");
  miPrint = MakeItem(this, data, "miPrint", "打印(&T)");
  miVoucherFormats = MakeItem(this, data, "miVoucherFormats", "凭证格式");
  // The menu items and the tool bar buttons share their handlers, so F12, the menu and the button
  // all end in SaveRecord.
  miOK = MakeItem(this, data, "miOK", "确定", ShortCut(VK_F12, {}));
  miCancel = MakeItem(this, data, "miCancel", "取消");
  miPreview->OnClick = TNotifyEvent(this, &TfrmSingle::miPreviewClick);
  miPrint->OnClick = TNotifyEvent(this, &TfrmSingle::miPrintClick);
  miOK->OnClick = TNotifyEvent(this, &TfrmSingle::btnOKClick);
  // Opening the data menu or the print drop-down fills the format items.
  data->OnClick = TNotifyEvent(this, &TfrmSingle::miDataClick);
  popPrint->OnPopup = TNotifyEvent(this, &TfrmSingle::popPrintPopup);
  miCancel->OnClick = TNotifyEvent(this, &TfrmSingle::btnCancelClick);
  // Ctrl+P and Ctrl+N move to the previous and next record, so Ctrl+P is not free for a print
  // command.
  miPrior->SetShortCut(ShortCut('P', {ssCtrl}));
  miNext->SetShortCut(ShortCut('N', {ssCtrl}));
  TMenuItem* bar = MainMenu->Items();
  mnExport = MakeItem(this, bar, "mnExport", "汇出(&E)");
  miTable2Excel = MakeItem(this, mnExport, "miTable2Excel", "资料转Excel(含格式)", ShortCut(VK_F1, {ssCtrl}));
  miTable2Excel2 =
      MakeItem(this, mnExport, "miTable2Excel2", "资料转Excel(不含格式)", ShortCut(VK_F2, {ssCtrl}));
  miTable2Excel->OnClick = TNotifyEvent(this, &TfrmSingle::miTable2ExcelClick);
  miTable2Excel2->OnClick = TNotifyEvent(this, &TfrmSingle::miTable2Excel2Click);
  mnBatch = MakeItem(this, bar, "mnBatch", "整批处理(&P)");
  mnBatch->OnClick = TNotifyEvent(this, &TfrmSingle::mnBatchClick);
  miBBPrint = MakeItem(this, mnBatch, "miBBPrint", "整批打印");
  miBBSelectAll = MakeItem(this, mnBatch, "miBBSelectAll", "全选");
  miBBUnSelectAll = MakeItem(this, mnBatch, "miBBUnSelectAll", "全不选");
  miBBPrint->OnClick = TNotifyEvent(this, &TfrmSingle::miBBPrintClick);
  miBBSelectAll->OnClick = TNotifyEvent(this, &TfrmSingle::miBBSelectAllClick);
  miBBUnSelectAll->OnClick = TNotifyEvent(this, &TfrmSingle::miBBUnSelectAllClick);
  mnTools = MakeItem(this, bar, "mnTools", "工具(&T)");
  miCacl = MakeItem(this, mnTools, "miCacl", "计算器");
  miOptions = MakeItem(this, mnTools, "miOptions", "选项(&O)");
  miCacl->OnClick = TNotifyEvent(this, &TfrmSingle::miCaclClick);
  miOptions->OnClick = TNotifyEvent(this, &TfrmSingle::miOptionsClick);
  // The exit menu stays last.
  bar->Remove(miExit);
  bar->Add(miExit);
}
#endif

#if EDITION != 50
void TfrmSingle::FormCreate(TObject* Sender) {
  // InitSysParams clears and fills this list without a null check, so it has to exist before the
  // base level's start-up begins. FormDestroy frees it.
  PageLastControls = new TStringList();
  // The program's own head pages come between the first page and the
  // user-defined and browse pages, which stay last.
  tbsUDF->SetPageIndex(pgHead->PageCount() - 1);
  // Moved after tbsUDF so that it ends up behind it. With the pages Head1, UDF, Browse and an
  // added P, the first move gives Head1, Browse, P, UDF and this one gives Head1, P, UDF, Browse.
  tbsBrowse->SetPageIndex(pgHead->PageCount() - 1);
  // Both new buttons get the same left edge; their final places come from PlaceToolButtons and
  // ArrangeToolButtons.
  const int left = ToolButton6->Left() + ToolButton6->Width();
  ColorButton = MakeControl<TToolButton>(this, ToolBar1, "ColorButton");
  ColorButton->Style = tbsDropDown;
  ColorButton->DropdownMenu = pmColorCondition;
  ColorButton->SetHint("颜色筛选");
  ColorButton->SetBounds(left, 0, 25, 25);
  ColorButton->OnClick = TNotifyEvent(this, &TfrmSingle::ColorButtonClick);
  CalcButton = MakeControl<TToolButton>(this, ToolBar1, "CalcButton");
  CalcButton->SetHint("计算器");
  CalcButton->SetBounds(left, 0, 25, 25);
  // Needs both run-time buttons to be children of the tool bar already, since it sorts them in
  // behind ToolButton6.
  PlaceToolButtons();
  CalcButton->OnClick = TNotifyEvent(this, &TfrmSingle::miCaclClick);
  if (auto* dm = As<TdmBase>(DataModule)) gdHead->SetDataSource(dm->dsMain);
  gdHead->SetTitleImageList(imgSingle);
  TfrmBase::FormCreate(Sender);
  // The base level loads the tool bar's pictures: this level's follow them.
  const int oldCount = ImageList1->Count();
  TBitmap picture;
  for (int i = 0; i < imgSingle->Count(); ++i) {
    imgSingle->GetBitmap(i, &picture);
    ImageList1->AddMasked(&picture, clFuchsia);
  }
  // The picture constants count within imgSingle, so they are shifted by the number of pictures
  // that were there before the loop. If ImageList1 held 30, picture 2 of imgSingle is now number
  // 32. Counting after the loop would point past the end.
  CalcButton->ImageIndex = oldCount + CalculatorImage;
  ColorButton->ImageIndex = oldCount + ColorFilterImage;
  btnOK->ImageIndex = oldCount + SaveImage;
  btnCancel->ImageIndex = oldCount + CancelImage;
  ArrangeToolButtons(ToolBar1);
}

#endif

// Save and cancel follow delete, the run-time buttons ToolButton6: the tool
// bar lays its buttons out in the order of its controls.
void TfrmSingle::PlaceToolButtons() {
  // The four buttons that get a new place. The loop skips them where it meets them and inserts
  // them behind their anchors instead, so none is listed twice. Delete, X, ToolButton6, btnOK,
  // btnCancel becomes Delete, btnOK, btnCancel, X, ToolButton6, followed by the colour and
  // calculator buttons.
  TControl* added[] = {btnOK, btnCancel, ColorButton, CalcButton};
  std::vector<TControl*> order;
  for (int i = 0; i < ToolBar1->ControlCount(); ++i) {
    TControl* c = ToolBar1->Controls(i);
    if (std::find(std::begin(added), std::end(added), c) != std::end(added)) continue;
    order.push_back(c);
    if (c == btnDelete) order.insert(order.end(), {btnOK, btnCancel});
    if (c == ToolButton6) order.insert(order.end(), {ColorButton, CalcButton});
  }
  // The order is collected completely before this loop because BringToFront changes the list being
  // read. Bringing the controls forward one after another leaves them in exactly the collected
  // order; a button that does not exist is null and is passed over.
  for (TControl* c : order)
    if (c != nullptr) c->BringToFront();
}

void TfrmSingle::FormDestroy(TObject* Sender) {
  TfrmRadical::FormDestroy(Sender);
  delete PageLastControls;
  // Cleared after the delete, like ColorComponents below, so that a null test elsewhere does not
  // meet a dangling pointer.
  PageLastControls = nullptr;
  ReleaseTrackedUDFRules();
  delete ColorComponents;
  ColorComponents = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up

void TfrmSingle::InitDefaults() {
  TfrmBase::InitDefaults();
  AttachmentsEnabled = false;
  // Takes back the dgMultiSelect that Define put in, so the grid starts with single selection.
  gdHead->SetOptions(TDBGridOptions(gdHead->Options()).Exclude(dgMultiSelect));
}

#if EDITION != 50
void TfrmSingle::InitSysParams() {
  TfrmBase::InitSysParams();
  // The first page is made active before the focus controls are collected from the pages.
  pgHead->SetActivePage(tbsHead1);
  PageLastControls->Clear();
  LastEntryControl = nullptr;
  // The loop below keeps the first 16 entries of the list: with 18 collected, it deletes number 17
  // and then number 16, counting from 0.
  CollectPageFocusControls(pgHead, *PageLastControls, LastEntryControl);
  while (PageLastControls->Count() > 16) PageLastControls->Delete(PageLastControls->Count() - 1);
  if (DataModule != nullptr) {
    // UDFRules is a plain pointer that is overwritten below, so the rules of an earlier run are
    // released first.
    ReleaseTrackedUDFRules();
    try {
      // release() passes ownership from the smart pointer to UDFRules, so from here
      // ReleaseTrackedUDFRules has to be called for it, as FormDestroy does. Broker must be set by
      // now.
      UDFRules = LoadTrackedUDFRules(UpperCase(Broker->ProgramID), "Z01").release();
    } catch (const Exception& e) {
      // Without its rules the window computes nothing; it still opens.
      WriteAlertLog("Class SingleUDF", e.Message);
    }
    // Runs after a failed load as well, so the user-defined fields are set up even when there are
    // no new rules.
    SetupUDFFields();
  }
}

void TfrmSingle::InitControls() {
  TfrmBase::InitControls();
  // The dialog is created once and kept if this runs again, but it is prepared anew each time. A
  // data module of another type gets neither the dialog nor the currency formats.
  if (auto* dm = As<TdmSingle>(DataModule)) {
    AddComboFieldsToRequired();
    if (QueryDialog == nullptr) QueryDialog = CreateQueryDialog(this);
    PrepareQueryDialog();
    tbsUDF->SetTabVisible(false);
    dm->ApplyHomeCurrencyFormats();
  }
  IsColorManage = GetUserSetting("InputSettings003", "IsColorManage", false);
  FastInputEnabled = GetUserSetting("InputSettings004", "FastInputEnabled", true);
  // The query command follows whether a dialog exists now.
  UpdateActions();
}

#endif

// Called from InitControls and again from AfterFormShow, by which time the host's condition may
// have been opened. Without a dialog or a data module it does nothing.
void TfrmSingle::PrepareQueryDialog() {
  auto* dm = As<TdmBase>(DataModule);
  if (QueryDialog == nullptr || dm == nullptr) return;
  QueryDialog->Prepare(dm->cdsMain, dm->MainTable, dm->MainKeyFields, MainSelectColumns(dm->MainSelect),
                       SqlType != 0);
}

void TfrmSingle::LoadRequiredFields() {
  TfrmBase::LoadRequiredFields();
  ApplyFormDocToGrid(gdHead);
}

// Makes the window's combo boxes required unless both the system and the interface code page are
// 936. A box counts when it is enabled, visible, writable and bound to dsMain, and its field
// exists, is writable and is not required already.
void TfrmSingle::AddComboFieldsToRequired() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  if (GetSystemCodePage() == "936" && GetUICodePage() == "936") return;
  const std::vector<AnsiString> required = RequiredFieldsOf(RequiredFields(), dm->cdsMain->Name());
  auto listed = [&required](const AnsiString& name) {
    for (const AnsiString& r : required)
      if (SameText(r, name)) return true;
    return false;
  };
  AnsiString list;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = As<TwwDBComboBox>(Components(i));
    if (combo == nullptr || !combo->Enabled() || combo->ReadOnly || !combo->Visible()) continue;
    // The name test looks for "cboUDF" at any position, so those boxes are never made required
    // here.
    if (Pos("cboUDF", combo->Name()) > 0 || combo->DataSource() != dm->dsMain) continue;
    TField* field = dm->cdsMain->FindField(combo->DataField());
    if (field == nullptr || field->ReadOnly || listed(field->FieldName)) continue;
    if (!list.empty()) list += ",";
    list += field->FieldName;
  }
  // The entry has the form dataset:fields, so fields A and B are added as "cdsMain:A,B". An empty
  // list adds nothing.
  if (!list.empty()) AddRequiredFields("cdsMain:" + list);
}

// The head's required fields and key fields in their colours.
void TfrmSingle::MarkFieldColors() {
  // The required fields are coloured first and the keys second, so a field that is both is given
  // the key colour last.
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  AnsiString required;
  for (const AnsiString& name : RequiredFieldsOf(RequiredFields(), dm->cdsMain->Name()))
    required += name + ",";
  SetColorByFields(this, required, ",", RequiredFieldColor);
  SetColorByFields(this, dm->MainKeyFields, ",", KeyFieldColor);
  gdHead->Invalidate();
}

#if EDITION != 50
void TfrmSingle::FormShow(TObject* Sender) {
  // AfterFormShow sets this flag when it opens the host's condition; clearing it first keeps an
  // earlier show from triggering the second row colour refresh below.
  HostConditionOpened = false;
  // The colour rules, their menu and dialog at the first show; the button
  // shows with a colour dialog.
  if (IsColorManage) LoadColorRules();
  // The button needs three things: colour management switched on, a visible query button, and a
  // colour dialog, which is why LoadColorRules comes first.
  ColorButton->SetVisible(IsColorManage && btnQuery->Visible() && ColorFilterDialog != nullptr);
  ArrangeToolButtons(ToolBar1);
  try {
    TfrmRadical::FormShow(Sender);
  } catch (...) {
    // An import that raised closes the window all the same.
    if (CloseAfterShow) Close();
    throw;
  }
  if (IsColorManage && ColorComponents != nullptr) {
    ColorComponents->SaveControls();
    if (auto* dm = As<TdmSingle>(DataModule)) dm->RefreshRowColor();
  }
  LoadConditionMenu();
  if (HostConditionOpened) {
    if (auto* dm = As<TdmSingle>(DataModule)) dm->RefreshRowColor();
  }
  // The built-in texts go through the interface conversion; a package's
  // texts are in the interface's code page already.
  ColorButton->SetHint(GetLangMessage("TfrmSingle", "sColorFilter", "颜色筛选"));
  CalcButton->SetHint(GetLangMessage("TfrmSingle", "sCalculator", "计算器"));
  if (CloseAfterShow) Close();
  LoadLinkColumns();
}

// Opens the host's rows, then runs the host's command. The order matters: an edit or print command
// needs the rows opened first, and an error while opening them leaves the method before any
// command runs.
void TfrmSingle::AfterFormShow() {
  TfrmBase::AfterFormShow();
  if (DataModule != nullptr) {
    auto* dm = As<TdmBase>(DataModule);
    // In mode 11 the host's text is not a query condition: it is kept and handed to ImportData at
    // the end.
    if (dm != nullptr && !HostCondition.empty() && OpenMode != 11) {
      HostConditionOpened = true;
      try {
        OpenWithCondition(dm->cdsMain, HostCondition, "");
      } catch (const Exception& e) {
        WriteAlertLog(HostConditionLogName, e.Message);
        // Cleared before the error goes on, so that another show does not try the failed condition
        // again.
        HostCondition.clear();
        throw;
      }
    }
    PrepareQueryDialog();
  }
  AfterHostCondition();
  // Copied and cleared after AfterHostCondition, which can still read the member. The copy serves
  // the import, while the empty member keeps a later show from opening the same rows.
  const AnsiString condition = HostCondition;
  HostCondition.clear();
  RunOpenMode();
  if (OpenMode != 10) SetupUDFHints();
  if (OpenMode == 11) ImportData(condition);
}

#endif

void TfrmSingle::FormClose(TObject* Sender, TCloseAction& Action) {
  TfrmBase::FormClose(Sender, Action);
  // Set after the base handler so that it overrides its choice: closing this window frees it.
  Action = caFree;
  // Modes 7 and 8, the two that start with values from the host, report 1; the other modes report
  // 2.
  ResultCode = OpenMode == 7 || OpenMode == 8 ? 1 : 2;
}

void TfrmSingle::FormResize(TObject* Sender) {
  TfrmRadical::FormResize(Sender);
  // Panel 1 takes the width the fixed panels leave: a window 1000 wide with 300 fixed gives it
  // 700. The null test covers a resize while there is no status bar.
  if (Status != nullptr && Status->PanelCount() > 1) Status->Panels(1).Width = Width() - StatusFixedWidth;
}

// ---------------------------------------------------------------------------
// Commands

void TfrmSingle::AddWithValues(const Variant& Values) {
  // Despite its name the flag also acts on a save: SaveRecord closes the window after a successful
  // one. It and the preset values are set before AddRecord, so they are in place when the new
  // record starts.
  CloseOnCancel = true;
  if (auto* dm = As<TdmSingle>(DataModule)) dm->PresetValues = Values;
  AddRecord(true);
}

void TfrmSingle::EditWithValues(const Variant& Values) {
  // The same order as for adding: the flag and the values come first, then the edit that relies on
  // them.
  CloseOnCancel = true;
  if (auto* dm = As<TdmSingle>(DataModule)) dm->PresetValues = Values;
  EditRecord();
}

#if EDITION != 50
bool TfrmSingle::AddRecord(bool Prepare) {
  auto* dm = As<TdmSingle>(DataModule);
  if (dm == nullptr) return false;
  // Prepare is true for a fresh start and drops the values kept from the last document. SaveRecord
  // passes false when it goes on to the next document, so they survive.
  if (Prepare) dm->ClearKeptValues();
  // The page is switched before the focus is set, because a control on a hidden page cannot take
  // it.
  pgHead->SetActivePage(tbsHead1);
  const bool result = TfrmBase::AddRecord(Prepare);
  if (KeyCombo != nullptr && KeyCombo->CanFocus()) KeyCombo->SetFocus();
  return result;
}

bool TfrmSingle::EditRecord() {
  if (DataModule == nullptr) return false;
  // Editing from the browse page always moves to the first page. From another page the user stays
  // there unless IsFocusPageOne is set.
  if (IsFocusPageOne || pgHead->ActivePage() == tbsBrowse) pgHead->SetActivePage(tbsHead1);
  if (IsColorManage) ClearColorMarks();
  const bool result = TfrmBase::EditRecord();
  if (FirstEdit != nullptr && FirstEdit->CanFocus()) FirstEdit->SetFocus();
  return result;
}

#endif

bool TfrmSingle::DeleteRecord(bool Ask) {
  if (DataModule == nullptr) return false;
  // The key text of the document's attachments, before it is gone.
  const AnsiString key = AttachmentKey("||");
  const bool result = TfrmBase::DeleteRecord(Ask);
  if (result) {
    // Done after the delete has succeeded, so a refused or cancelled delete keeps the attachments.
    // The key was read beforehand because the current record is a different one by now.
    RemoveAttachments(key);
    if (auto* dm = As<TdmBase>(DataModule)) RecordChanged(dm->cdsMain);
  }
  return result;
}

// The result tells that the command was handled, not that rows were found: it is true as well when
// the dialog is cancelled or there is none.
bool TfrmSingle::QueryRecords() {
  if (DataModule == nullptr) return false;
#if EDITION != 50
  // A top-rows setting that is no number raises before the dialog opens.
  const int topRows = StrToInt(Broker->GetSysValue("SYS151"));
  if (QueryDialog == nullptr) return true;
  QueryDialog->SetTopRows(topRows);
#else
  // The dialog keeps the top rows the person chose last.
  if (QueryDialog == nullptr) return true;
#endif
  AnsiString condition, order;
  if (QueryDialog->Execute(condition, order))
    OpenQuery(condition, order);
  else
    ShowBrowsePage();
  return true;
}

// The common end of the query dialog and the saved schemes. Success and failure both finish on the
// browse page, but the edit state goes to browse only when the rows were opened. QueryDialog must
// exist when SqlType is 0.
void TfrmSingle::OpenQuery(const AnsiString& Condition, const AnsiString& Order) {
  auto* dm = As<TdmBase>(DataModule);
  try {
    // Lives inside the try block, so it is destroyed before the handler shows the error dialog.
    THourglass hourglass;
    // With SqlType 0 the row limit is sent to the server in a call of its own, before the rows are
    // opened; PrepareQueryDialog tells the dialog which of the two cases applies.
    if (SqlType == 0) OleObject(dm->AppServer).Invoke("SetTopRow", {Integer(QueryDialog->GetTopRows())});
    AnsiString adjusted;
    AdjustCondition(Condition, adjusted);
    OpenWithCondition(dm->cdsMain, adjusted, Order);
    SetEditState(0);
  } catch (const Exception& e) {
    ShowErrorDialog(ConvertToUI(e.Message));
    // The browse page follows whatever the answer.
    Broker->MsgBox("W", "000001", {}, false);
  }
  ShowBrowsePage();
}

// The command the host's open mode asks for, when the user's rights allow it.
void TfrmSingle::RunOpenMode() {
  // Modes 1 and 7 both add and 3 and 8 both edit; 7 and 8 also pass the host's values and make the
  // window close after a save. Other modes, 11 among them, do nothing here.
  switch (OpenMode) {
    case 1:
      if (CheckCommandRight(TDocCommand::Add)) AddRecord(true);
      break;
    case 3:
      if (CheckCommandRight(TDocCommand::Edit)) EditRecord();
      break;
    case 5:
      if (CheckCommandRight(TDocCommand::Print)) {
        // PrintRecord is shared with the preview, so the flag is reset to print directly.
        PrintPreview = false;
        PrintRecord();
      }
      break;
    case 7:
      if (CheckCommandRight(TDocCommand::Add)) AddWithValues(HostValues);
      break;
    case 8:
      if (CheckCommandRight(TDocCommand::Edit)) EditWithValues(HostValues);
      break;
    default:
      break;
  }
}

void TfrmSingle::ShowBrowsePage() {
  // The page has to be active first, otherwise the grid is hidden and CanFocus fails.
  pgHead->SetActivePage(tbsBrowse);
  if (gdHead->CanFocus()) gdHead->SetFocus();
}

void TfrmSingle::LoadConditionMenu() {
  // The old items have to go before new ones are made: the names mnu0, mnu1 and so on repeat with
  // each load, and the VCL refuses two components of the same name under one owner.
  mnCondition->Items()->Clear();
  schemeNames_.clear();
  auto* dm = As<TdmBase>(DataModule);
  TClientDataSet* schemes = SchemeDataSet(dm);
  bool any = false;
  if (schemes != nullptr && !dm->AppServer.IsEmpty()) {
    try {
      // The server is asked to load this user's schemes for this program, with both values
      // converted to code page 936. The close and open that follow fetch what it loaded.
      OleObject(dm->AppServer)
          .Invoke("LoadTable", {VarFromCodePage(VarArrayOf({Broker->UserID, Broker->ProgramID}), 936)});
      schemes->Close();
      schemes->Open();
      int n = 0;
      for (schemes->First(); !schemes->Eof(); schemes->Next(), ++n) {
        auto* item = new TMenuItem(this);
        item->SetName("mnu" + IntToStr(n));
        const AnsiString name = schemes->FieldByName("NCONDITION")->AsString();
        item->SetCaption(VarToStr(ConvertFromDB(Variant(name))));
        // The tag is the item's index in schemeNames_, which grows in step with the menu. The
        // caption is converted for display, while the list keeps the name as stored, since
        // ConditionMenuClick searches with it.
        item->Tag = n;
        item->OnClick = TNotifyEvent(this, &TfrmSingle::ConditionMenuClick);
        mnCondition->Items()->Add(item);
        schemeNames_.push_back(name);
        any = true;
      }
    } catch (const Exception& e) {
      // The window works without its saved schemes; the failure is kept.
      WriteAlertLog(Broker->ProgramID.empty() ? AnsiString("DIZO27C") : Broker->ProgramID,
                    "LoadConditionMenu: " + e.Message);
    }
  }
  // Without schemes the button becomes a plain one. If loading failed halfway, the items added
  // before the failure stay usable.
  btnQuery->Style = any ? tbsDropDown : tbsButton;
  btnQuery->DropdownMenu = any ? mnCondition : nullptr;
}

void TfrmSingle::ConditionMenuClick(TObject* Sender) {
  auto* item = As<TMenuItem>(Sender);
  auto* dm = As<TdmBase>(DataModule);
  if (item == nullptr || dm == nullptr || QueryDialog == nullptr) return;
  // Keeps a tag outside the list from being used as an index.
  if (item->Tag < 0 || size_t(item->Tag) >= schemeNames_.size()) return;
  TClientDataSet* schemes = SchemeDataSet(dm);
  if (schemes == nullptr) return;
  // The name alone does not identify a scheme, so user and program are part of the search. A
  // scheme that is no longer found ends the command quietly.
  if (!schemes->Locate("NCONDITION;CREATOR;PROGRAMME",
                       VarArrayOf({schemeNames_[item->Tag], Broker->UserID, Broker->ProgramID}), {}))
    return;
  // A setting that is no number raises here, before the dialog is changed.
  const int topRows = StrToInt(Broker->GetSysValue("SYS151"));
  QueryDialog->SetTopRows(topRows);
  // The dialog is filled but not shown: the scheme's page and text go in, and GetCondition reads
  // the finished condition and order back out.
  QueryDialog->ApplyScheme(schemes->FieldByName("ActivePage")->AsInteger(),
                           schemes->FieldByName("VCONDITION")->AsString());
  AnsiString condition, order;
  QueryDialog->GetCondition(condition, order);
  OpenQuery(condition, order);
}

bool TfrmSingle::SaveRecord() {
  auto* dm = As<TdmSingle>(DataModule);
  if (dm == nullptr) return false;
  TClientDataSet* head = dm->cdsMain;
  bool result = false;
  // Read before the post, which takes the dataset out of dsInsert; the key hand-over and the start
  // of the next document depend on it.
  const bool inserting = head->State() == dsInsert;
  try {
    if (head->State() == dsEdit || head->State() == dsInsert) head->Post();
    // Has to follow the head's post, when its keys are final, and precede SaveChanges, so that
    // body and head go out with matching keys.
    if (inserting) dm->SyncBodyKeys();
    result = dm->SaveChanges(head);
  } catch (const EAbort&) {
    // An abort goes on to the caller without the save message below; other exceptions become a
    // failed result and do get that message.
    SaveFailed = true;
    throw;
  } catch (const Exception&) {
    result = false;
  }
  if (result) {
    if (CloseOnCancel) {
      SetEditState(0);
      Close();
    } else if ((EDITION == 50 || IsKeepOnAdd) && inserting) {
      // Edition 5.0 always starts the next document after an insert.
      AddRecord(false);
    } else {
      SetEditState(0);
    }
  } else {
    Broker->MsgBox("E", "000008", {});
    // The head may have been posted before the failure, so it is put back into edit mode for the
    // user to correct. A closed or empty dataset, or one still editing, is left as it is.
    if (head->Active() && head->State() == dsBrowse && !head->IsEmpty()) head->Edit();
  }
  SaveFailed = !result;
  return result;
}

void TfrmSingle::ApplyCustomDefaults(bool Body) {
  if (!Body) GetFormDoc()->ApplyComboDefaults(this);
}

bool TfrmSingle::CancelEdit(bool Ask) {
  const bool result = TfrmBase::CancelEdit(Ask);
  // "1=1" holds for every row, so the remembered condition no longer restricts anything. It is
  // reset only when the cancel went through, while the row colours are refreshed in both cases.
  if (result) LastCondition = "1=1";
  if (auto* dm = As<TdmSingle>(DataModule)) dm->RefreshRowColor();
  return result;
}

void TfrmSingle::OpenWithCondition(TDataSet* DataSet, const AnsiString& Condition, const AnsiString& Order) {
  auto* dm = As<TdmSingle>(DataModule);
  const bool head = dm != nullptr && DataSet == dm->cdsMain;
  try {
    TfrmBase::OpenWithCondition(DataSet, Condition, Order);
  } catch (...) {
    // A failed open may have changed the fields too, so the tracking is renewed before the error
    // goes on. Datasets other than the head skip this.
    if (head) TrackUDFSources(UDFRules);
    throw;
  }
  if (!head) return;
  // The computed fields' sources may be new fields now.
  TrackUDFSources(UDFRules);
  const AnsiString fields = dm->cdsMain->IndexFieldNames();
  // The head's sort order is remembered when there is one; with no index fields the former order
  // stays.
  if (!fields.empty()) dm->HeadOrder = fields;
}

bool TfrmSingle::CheckRequired(TDataSet* DataSet) {
  auto* dm = As<TdmBase>(DataModule);
  // The keys are checked separately only for the head, while it is being edited, and when the data
  // module names key fields. Otherwise the full list is checked at once.
  if (dm != nullptr && DataSet == dm->cdsMain && EditState() != esBrowse &&
      !Trim(dm->MainKeyFields).empty()) {
    // The head's keys first, with the same message and focus as the list.
    const AnsiString list = RequiredFields();
    // The base check reads the window's list, so the list is swapped for the keys alone, for
    // example "cdsMain:K1,K2". It must be put back on both ways out, by return and by exception,
    // or later checks would see just the keys.
    SetRequiredFields(DataSet->Name() + ":" + dm->MainKeyFields);
    bool keysFilled = false;
    try {
      keysFilled = TfrmBase::CheckRequired(DataSet);
    } catch (...) {
      SetRequiredFields(list);
      throw;
    }
    SetRequiredFields(list);
    // A missing key ends the check here, so the user gets one message, about the key, before the
    // other fields are looked at.
    if (!keysFilled) return false;
  }
  return TfrmBase::CheckRequired(DataSet);
}

TField* TfrmSingle::FindFieldByTable(const AnsiString& Table, const AnsiString& Field) {
  auto* dm = As<TdmBase>(DataModule);
  // The head is the one table known here: another table name gives null, as does a field the head
  // does not have.
  if (dm == nullptr || !SameText(Table, Broker->GetServerValue("M11_TABLE"))) return nullptr;
  return dm->cdsMain->FindField(Field);
}

// The document date as YYYYMMDD: the server numbers by it whatever the
// window's date layout is.
void TfrmSingle::NextDocNo(AnsiString& Number) {
  auto* dm = As<TdmBase>(DataModule);
  AnsiString date;
  try {
    TField* field =
        dm != nullptr && !dm->DocDateField.empty() ? dm->cdsMain->FindField(dm->DocDateField) : nullptr;
    if (field == nullptr) {
      // Without a date field the number is based on today: 5 March 2024 is sent as "20240305".
      date = FormatDateTime("yyyymmdd", Date());
    } else if (field->DataType() == ftDate || field->DataType() == ftDateTime) {
      date = FormatDateTime("yyyymmdd", field->AsDateTime());
    } else {
      // A text field is taken as it stands, without conversion, so it has to pass the validity
      // test below in its stored form.
      date = Trim(field->AsString());
    }
    // A document without a valid date gets no number.
    if (date.empty() || !IsValidDBDate(date))
      Number.clear();
    else
      Broker->QueryMaxSeq(dm->cdsMain, dm->MainTable, dm->MainKeyFields, date, Number);
  } catch (const Exception&) {
    // Errors are folded into the empty number, so a failed request, an invalid date and the answer
    // "unKnow" share the message below. Abort then raises, which means a caller that gets control
    // back has a number.
    Number.clear();
  }
  if (Number.empty() || SameText(Number, "unKnow")) {
    Number.clear();
    Broker->MsgBox("E", "000033", {});
    Abort();
  }
}

// ---------------------------------------------------------------------------
// Menu commands

void TfrmSingle::btnOKClick(TObject* Sender) { SaveRecord(); }

// True asks for the user's confirmation before the changes are dropped.
void TfrmSingle::btnCancelClick(TObject* Sender) { CancelEdit(true); }

// The options dialog; on OK the window's input flags and the data module's
// number display take its values (the dialog wrote them to the server).
void TfrmSingle::miOptionsClick(TObject*) {
  // Seeded with the window's three flags. The number display options are not passed in; they are
  // read from the structure after the dialog returns OK.
  TOptionValues v;
  v.IsFocusPageOne = IsFocusPageOne;
  v.IsKeepOnAdd = IsKeepOnAdd;
  v.IsColorManage = IsColorManage;
  if (!RunOptionsDialog(this, v)) return;
  IsKeepOnAdd = v.IsKeepOnAdd;
  IsFocusPageOne = v.IsFocusPageOne;
  // Switching colours off acts at once: marks cleared, button hidden. Switching them on does not
  // change this open window, whose rules are loaded in FormShow.
  if (IsColorManage && !v.IsColorManage) {
    ClearColorMarks();
    IsColorManage = false;
    if (ColorButton != nullptr) ColorButton->SetVisible(false);
  }
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  dm->QuantityZeroPadding = v.QuantityFieldAutoZero;
  dm->QuantityThousands = v.QuantityFieldThousand;
  dm->MoneyZeroPadding = v.MoneyFieldAutoZero;
  dm->MoneyThousands = v.MoneyFieldThousand;
  // The grids repaint with the new display.
  for (int i = 0; i < dm->ComponentCount(); ++i)
    if (auto* source = As<TDataSource>(dm->Components(i))) {
      TDataSet* ds = source->DataSet();
      // Detaching and attaching the same dataset makes the bound controls read their values again,
      // now with the new formats. The dataset itself stays open at its record.
      source->SetDataSet(nullptr);
      source->SetDataSet(ds);
    }
}

// The head list into a new workbook with typed cells, or into an .xls file.
void TfrmSingle::miTable2ExcelClick(TObject*) {
  // Exports from the data module's head, with the grid passed along; without a TdmSingle the
  // command does nothing.
  if (auto* dm = As<TdmSingle>(DataModule)) dm->ExportToExcel(dm->cdsMain, gdHead, true);
}
void TfrmSingle::miTable2Excel2Click(TObject*) {
#if EDITION == 50
  // Edition 5.0's second export is the tab-separated text file.
  if (auto* dm = As<TdmSingle>(DataModule)) dm->ExportToExcelAsText(dm->cdsMain, gdHead);
#else
  if (auto* dm = As<TdmSingle>(DataModule)) dm->ExportToXlsFile(dm->cdsMain, gdHead);
#endif
}

}  // namespace dizo
