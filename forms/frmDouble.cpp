/*
 * Builds and runs a document window that shows one head record with its body lines, adding the
 * body's share to TfrmSingle: the head is read from cdsMain, the lines from cdsBody1. Define
 * creates and wires the controls, FormCreate fills in lists, pictures and stamps, InitSysParams
 * loads the body's field rules, and FormDestroy releases what was allocated. Many overrides run
 * the inherited step first and then bring the body grid, the confirm lock and the menus into line.
 * pgHeadChange switches between the browse layout and head above body using the height kept in
 * HeadPageHeight, so commands that may change page or data call it afterwards. EDITION 50 leaves
 * the splitter, the body exports and the batch confirmation uncreated, and code shared by both
 * editions has to allow for that.
 */
#include "forms/frmDouble.h"

#include <optional>

#include "controls/FDBGrid.h"
#include "datamodules/dmDouble.h"
#include "forms/DoubleImages.h"
#include "forms/MessageSummary.h"
#include "forms/QueryDialog.h"
#include "kernel/ColorComponents.h"
#include "kernel/UDFFields.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlLog.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysInit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/wwDBComboBox.h"

#include <algorithm>

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmDouble)
VCL_FORM_DEFINITION(TfrmDouble, Define)
VCL_PUBLISHED(TfrmDouble) {
  // Handlers are registered by their text name, so renaming a method means changing the string and
  // the pointer together. The table is the same for both editions, including handlers whose menu
  // items edition 5.0 doesn't create.
  Method("FormCreate", &TfrmDouble::FormCreate);
  Method("FormDestroy", &TfrmDouble::FormDestroy);
  Method("FormShow", &TfrmDouble::FormShow);
  Method("FormKeyDown", &TfrmDouble::FormKeyDown);
  Method("FormKeyPress", &TfrmDouble::FormKeyPress);
  Method("btnReFreshClick", &TfrmDouble::btnReFreshClick);
  Method("btnAttachClick", &TfrmDouble::btnAttachClick);
  Method("btnQuendaClick", &TfrmDouble::btnQuendaClick);
  Method("miGoConfirmClick", &TfrmDouble::miGoConfirmClick);
  Method("miGoUnConfirmClick", &TfrmDouble::miGoUnConfirmClick);
  Method("miGoInvalidClick", &TfrmDouble::miGoInvalidClick);
  Method("miViewQuendaClick", &TfrmDouble::miViewQuendaClick);
  Method("mConfirmErpClick", &TfrmDouble::mConfirmErpClick);
  Method("mUpdateConfirmClick", &TfrmDouble::mUpdateConfirmClick);
  Method("mnuCopyClick", &TfrmDouble::mnuCopyClick);
  Method("miBodyToExcelClick", &TfrmDouble::miBodyToExcelClick);
  Method("MzPagerClick", &TfrmDouble::MzPagerClick);
  Method("miBodyToExcel2Click", &TfrmDouble::miBodyToExcel2Click);
  Method("miBBSelectAllClick", &TfrmDouble::miBBSelectAllClick);
  Method("miOpenF2WindowClick", &TfrmDouble::miOpenF2WindowClick);
  Method("miOpenF3WindowClick", &TfrmDouble::miOpenF3WindowClick);
  Method("miOpenF4WindowClick", &TfrmDouble::miOpenF4WindowClick);
  Method("gdHeadDblClick", &TfrmDouble::gdHeadDblClick);
  Method("gdBody1TitleButtonClick", &TfrmDouble::gdBody1TitleButtonClick);
  Method("gdBody1Exit", &TfrmDouble::gdBody1Exit);
  Method("gdBody1Enter", &TfrmDouble::gdBody1Enter);
  Method("gdBody1DblClick", &TfrmDouble::gdBody1DblClick);
  Method("gdBody1KeyDown", &TfrmDouble::gdBody1KeyDown);
  Method("gdBody1KeyUp", &TfrmDouble::gdBody1KeyUp);
  Method("gdBody1MouseMove", &TfrmDouble::gdBody1MouseMove);
  Method("gdBody1MouseDown", &TfrmDouble::gdBody1MouseDown);
  Method("gdBody1MouseUp", &TfrmDouble::gdBody1MouseUp);
  Method("gdBody1CalcCellColors", &TfrmDouble::gdBody1CalcCellColors);
  Method("gdBody1CalcTitleAttributes", &TfrmDouble::gdBody1CalcTitleAttributes);
  Method("gdBody1CalcTitleImage", &TfrmDouble::gdBody1CalcTitleImage);
  Method("pnlHeadResize", &TfrmDouble::pnlHeadResize);
  Method("pgHeadResize", &TfrmDouble::pgHeadResize);
  Method("pgBodyEnter", &TfrmDouble::pgBodyEnter);
  Method("AttachClick", &TfrmDouble::AttachClick);
  Method("BodyCustomDlg", &TfrmDouble::BodyCustomDlg);
  Method("btnConfirmClick", &TfrmDouble::btnConfirmClick);
  Method("btnUnConfirmClick", &TfrmDouble::btnUnConfirmClick);
  Method("btnInvalidClick", &TfrmDouble::btnInvalidClick);
  Method("miBBConfirmClick", &TfrmDouble::miBBConfirmClick);
  Method("miBBCancelConfirmClick", &TfrmDouble::miBBCancelConfirmClick);
}

namespace {

// An inserted row counts as editing too, so callers don't put a row into edit that already accepts
// input.
bool IsEditing(const TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

// The owner frees the component, so the pointers kept in the form's fields must not be deleted by
// hand.
template <class T>
T* Make(TComponent* owner, const char* name) {
  auto* c = new T(owner);
  c->SetName(name);
  return c;
}

// An image of -1 means no picture, a null parent leaves the item unattached, and a caption of "-"
// makes a separator line.
TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption,
                    int image = -1) {
  auto* item = Make<TMenuItem>(owner, name);
  item->SetCaption(caption);
  item->ImageIndex = image;
  if (parent != nullptr) parent->Add(item);
  return item;
}

// Define passes -1 as the image because the list doesn't hold this level's pictures yet;
// FormCreate sets the real indexes.
TToolButton* MakeButton(TComponent* owner, TToolBar* bar, const char* name, const char* hint, int image) {
  auto* b = Make<TToolButton>(owner, name);
  b->SetParent(bar);
  b->SetHint(hint);
  b->ImageIndex = image;
  return b;
}

}  // namespace

// --- Free routines

bool IsInsideControl(const TControl* Control, const TControl* Container) {
  // The walk starts at the parent, so a control is not inside itself and a null control gives
  // false. OpenF2Window therefore tests for the grid separately.
  for (const TControl* c = Control != nullptr ? Control->Parent() : nullptr; c != nullptr; c = c->Parent())
    if (c == Container) return true;
  return false;
}

// The case of the name doesn't matter: "udf01" matches. A name shorter than three characters gives
// a shorter piece and can't match.
bool HasUDFPrefix(const AnsiString& FieldName) { return UpperCase(FieldName.substr(0, 3)) == "UDF"; }

// The comparison is exact: null, unassigned, blank text, a lower-case "y" or a letter with a
// trailing space all leave the document unlocked.
bool IsConfirmLockValue(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) return false;
  const AnsiString v = VarToStr(Value);
  return v == "Y" || v == "U" || v == "V";
}

// Reads text of the form yyyymmdd and returns 0 for anything that isn't a real date. "20240315" is
// cut into 2024, 03 and 15; "2024-3-5" fails the digit test, and "20240230" passes it but is
// refused by TryEncodeDate.
double StoredDateValue(const AnsiString& Text) {
  const AnsiString t = Trim(Text);
  if (t.size() != 8) return 0;
  // Each character is checked before StrToInt sees it, since a sign or a letter would otherwise
  // raise or be read as part of a number.
  for (char c : t)
    if (c < '0' || c > '9') return 0;
  TDateTime date = 0;
  if (!TryEncodeDate(Word(StrToInt(t.substr(0, 4))), Word(StrToInt(t.substr(4, 2))),
                     Word(StrToInt(t.substr(6, 2))), date))
    return 0;
  return date;
}

// Case matters, and any other text, the empty one included, gives 0, the value InitControls also
// uses for edition 5.0.
Byte EmptyBodyRuleOf(const AnsiString& Attribute) {
  if (Attribute == "W") return 1;
  if (Attribute == "E") return 2;
  if (Attribute == "Z") return 3;
  return 0;
}

// --- Creation

TfrmDouble::TfrmDouble(TComponent* AOwner) : TfrmSingle(AOwner) {}

// FormDestroy sets both pointers to null after releasing them, so these deletes only have work to
// do if the rules still exist at this point.
TfrmDouble::~TfrmDouble() {
  delete BodyUDFFields;
  delete BodyColorRules;
}

// Items are hung under ToolBar1, miFunction, mnExport, mnBatch and popOpenF2Window, so the
// inherited window must have created those before this runs. Within the method a control has to be
// made before it is used as a parent or drop-down menu.
void TfrmDouble::Define() {
  OnCreate = TNotifyEvent(this, &TfrmDouble::FormCreate);
  OnDestroy = TNotifyEvent(this, &TfrmDouble::FormDestroy);
  OnShow = TNotifyEvent(this, &TfrmDouble::FormShow);
  OnKeyDown = TKeyEvent(this, &TfrmDouble::FormKeyDown);
  OnKeyPress = TKeyPressEvent(this, &TfrmDouble::FormKeyPress);

  Status->Panels(0).Text = "浏览";
  // Wide enough for the English state words as well.
  Status->Panels(0).Width = 56;
  Status->Panels(1).Width = 280;
#if EDITION != 50
  Status->Panels(2).Text = "单据笔数";
  Status->Panels(2).Width = 60;
  Status->Panels(3).Text = "0/0";
  Status->Panels(3).Width = 50;
  Status->Panels(4).Width = 60;
#endif

  // Tool bar: confirmation, sign-off and attachments.
  btnConfirm = MakeButton(this, ToolBar1, "btnConfirm", "审核", -1);
  btnUnConfirm = MakeButton(this, ToolBar1, "btnUnConfirm", "撤销审核", -1);
  btnInvalid = MakeButton(this, ToolBar1, "btnInvalid", "作废", -1);
  DropDownPopupMenu = Make<TPopupMenu>(this, "DropDownPopupMenu");
  // Edition 5.0 pages the document's key condition; 9.0 hands a summary to
  // the message centre.
  MzPager = MakeItem(this, DropDownPopupMenu->Items(), "MzPager", EDITION == 50 ? "Mz Pager" : "消息中心");
  MzPager->OnClick = TNotifyEvent(this, &TfrmDouble::MzPagerClick);
  Attach = MakeItem(this, DropDownPopupMenu->Items(), "Attach", "附件");
  Attach->SetVisible(false);
  Attach->OnClick = TNotifyEvent(this, &TfrmDouble::AttachClick);
  mnuCopy = MakeItem(this, DropDownPopupMenu->Items(), "mnuCopy", "复制单据");
  mnuCopy->OnClick = TNotifyEvent(this, &TfrmDouble::mnuCopyClick);
  btnFlow = MakeButton(this, ToolBar1, "btnFlow", "", -1);
  btnFlow->Style = tbsDropDown;
  btnFlow->DropdownMenu = DropDownPopupMenu;
  btnAttach = MakeButton(this, ToolBar1, "btnAttach", "附件", -1);
  btnAttach->OnClick = TNotifyEvent(this, &TfrmDouble::btnAttachClick);
  btnSepQuenda = MakeButton(this, ToolBar1, "btnSepQuenda", "", -1);
  btnSepQuenda->Style = tbsSeparator;
  btnSepQuenda->SetWidth(8);
  popQuenda = Make<TPopupMenu>(this, "popQuenda");
  miGoConfirm = MakeItem(this, popQuenda->Items(), "miGoConfirm", "送签-审核");
  miGoUnConfirm = MakeItem(this, popQuenda->Items(), "miGoUnConfirm", "送签-取消审核");
  miGoInvalid = MakeItem(this, popQuenda->Items(), "miGoInvalid", "送签-作废");
  miSeprator = MakeItem(this, popQuenda->Items(), "miSeprator", "-");
  miViewQuenda = MakeItem(this, popQuenda->Items(), "miViewQuenda", "查看Quenda签核状况");
#if EDITION != 50
  miSeprator2 = MakeItem(this, popQuenda->Items(), "miSeprator2", "-");
  mConfirmErp = MakeItem(this, popQuenda->Items(), "mConfirmErp", "审核'已核准'单据");
  mUpdateConfirm = MakeItem(this, popQuenda->Items(), "mUpdateConfirm", "修改'已核准'单据");
#endif
  btnQuenda = MakeButton(this, ToolBar1, "btnQuenda", "", -1);
  btnQuenda->Style = tbsDropDown;
  btnQuenda->DropdownMenu = popQuenda;
  btnQuenda->OnClick = TNotifyEvent(this, &TfrmDouble::btnQuendaClick);
  miGoConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::miGoConfirmClick);
  miGoUnConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::miGoUnConfirmClick);
  miGoInvalid->OnClick = TNotifyEvent(this, &TfrmDouble::miGoInvalidClick);
  miViewQuenda->OnClick = TNotifyEvent(this, &TfrmDouble::miViewQuendaClick);
#if EDITION != 50
  mConfirmErp->OnClick = TNotifyEvent(this, &TfrmDouble::mConfirmErpClick);
  mUpdateConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::mUpdateConfirmClick);
#endif
  btnReFresh->OnClick = TNotifyEvent(this, &TfrmDouble::btnReFreshClick);

  // Menus.
  N2Confirm = MakeItem(this, miFunction, "N2Confirm", "-");
  miConfirm = MakeItem(this, miFunction, "miConfirm", "单据审核");
  miUnConfirm = MakeItem(this, miFunction, "miUnConfirm", "撤销审核");
  miInvalid = MakeItem(this, miFunction, "miInvalid", "单据作废");
#if EDITION != 50
  // Edition 5.0 has no body exports and no batch confirmation.
  miBodyToExcel = MakeItem(this, mnExport, "miBodyToExcel", "单身资料转Excel（含格式）");
  miBodyToExcel->SetShortCut(ShortCut(VK_F3, TShiftState{ssCtrl}));
  miBodyToExcel->SetVisible(false);
  miBodyToExcel->OnClick = TNotifyEvent(this, &TfrmDouble::miBodyToExcelClick);
  miBodyToExcel2 = MakeItem(this, mnExport, "miBodyToExcel2", "单身资料转Excel（不含格式）");
  miBodyToExcel2->SetShortCut(ShortCut(VK_F4, TShiftState{ssCtrl}));
  miBodyToExcel2->SetVisible(false);
  miBodyToExcel2->OnClick = TNotifyEvent(this, &TfrmDouble::miBodyToExcel2Click);
  miBBConfirm = MakeItem(this, mnBatch, "miBBConfirm", "整批审核");
  miBBCancelConfirm = MakeItem(this, mnBatch, "miBBCancelConfirm", "整批撤销审核");
#endif
  miBBSelectAll->OnClick = TNotifyEvent(this, &TfrmDouble::miBBSelectAllClick);
  miOpenF2Window = MakeItem(this, popOpenF2Window->Items(), "miOpenF2Window", "F2");
  miOpenF2Window->OnClick = TNotifyEvent(this, &TfrmDouble::miOpenF2WindowClick);
  miOpenF3Window = MakeItem(this, popOpenF2Window->Items(), "miOpenF3Window", "F3");
  miOpenF3Window->OnClick = TNotifyEvent(this, &TfrmDouble::miOpenF3WindowClick);
  miOpenF4Window = MakeItem(this, popOpenF2Window->Items(), "miOpenF4Window", "F4");
  miOpenF4Window->OnClick = TNotifyEvent(this, &TfrmDouble::miOpenF4WindowClick);

  // The confirm stamp on the first head page.
  ImgConfirm = Make<TImage>(this, "ImgConfirm");
  ImgConfirm->SetParent(tbsHead1);
  ImgConfirm->SetBounds(0, 0, 49, 48);
  ImgConfirm->Transparent = true;

  // The head pages on top (program windows give them their height), below
  // them the splitter, the body pages with their grid, and the hidden foot
  // panel.
  pgHead->SetAlign(alTop);
  pgHead->SetHeight(DefaultHeadPageHeight);
  pnlFoot = Make<TPanel>(this, "pnlFoot");
  pnlFoot->SetParent(this);
  pnlFoot->SetAlign(alBottom);
  pnlFoot->SetHeight(25);
  pnlFoot->SetVisible(false);
#if EDITION != 50
  // Edition 5.0 has no splitter: the head pages change height by keys.
  sprBody = Make<TSplitter>(this, "sprBody");
  sprBody->SetParent(this);
  sprBody->SetAlign(alTop);
  sprBody->SetHeight(1);
  sprBody->SetCursor(crVSplit);
#endif
  pgBody = Make<TPageControl>(this, "pgBody");
  pgBody->SetParent(this);
  pgBody->SetAlign(alClient);
  pgBody->TabHeight = 20;
  pgBody->TabWidth = 80;
  pgBody->SetTabStop(false);
  pgBody->OnEnter = TNotifyEvent(this, &TfrmDouble::pgBodyEnter);
  tbsBody1 = Make<TTabSheet>(this, "tbsBody1");
  tbsBody1->SetPageControl(pgBody);
  tbsBody1->SetTabVisible(false);
  pgBody->SetActivePage(tbsBody1);
  gdBody1 = Make<TFDBGrid>(this, "gdBody1");
  gdBody1->SetParent(tbsBody1);
  gdBody1->SetAlign(alClient);
  // The indicator is the one fixed column: a fixed data column could not be
  // entered, and the body's first field must be.
  gdBody1->SetFixedCols(0);
  gdBody1->SetColor(TColor(15532027));
  // Inserting by key is off at first. AddRecord and EditRecord include dgAllowInsert once editing
  // has really begun, and CancelEdit takes it out again.
  gdBody1->KeyOptions = TwwDBGridKeyOptions{dgEnterToTab};
  gdBody1->SetOptions(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                                     dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit,
                                     dgWordWrap});
  gdBody1->TitleButtons = true;
  gdBody1->SetTitleImageList(imgSingle);
  gdBody1->OnTitleButtonClick = TwwTitleButtonClickEvent(this, &TfrmDouble::gdBody1TitleButtonClick);
  gdBody1->OnCalcCellColors = TwwCalcCellColorsEvent(this, &TfrmDouble::gdBody1CalcCellColors);
  gdBody1->OnCalcTitleAttributes = TwwCalcTitleAttributesEvent(this, &TfrmDouble::gdBody1CalcTitleAttributes);
  gdBody1->OnCalcTitleImage = TwwCalcTitleImageEvent(this, &TfrmDouble::gdBody1CalcTitleImage);
  gdBody1->OnEnter = TNotifyEvent(this, &TfrmDouble::gdBody1Enter);
  gdBody1->OnKeyDown = TKeyEvent(this, &TfrmDouble::gdBody1KeyDown);
#if EDITION == 50
  // A double click follows a link; there are no link columns to arm.
  gdBody1->OnDblClick = TNotifyEvent(this, &TfrmDouble::gdBody1DblClick);
#else
  gdBody1->OnExit = TNotifyEvent(this, &TfrmDouble::gdBody1Exit);
  gdBody1->OnKeyUp = TKeyEvent(this, &TfrmDouble::gdBody1KeyUp);
  gdBody1->OnMouseMove = TMouseMoveEvent(this, &TfrmDouble::gdBody1MouseMove);
  gdBody1->OnMouseDown = TMouseEvent(this, &TfrmDouble::gdBody1MouseDown);
  gdBody1->OnMouseUp = TMouseEvent(this, &TfrmDouble::gdBody1MouseUp);
  pgHead->OnResize = TNotifyEvent(this, &TfrmDouble::pgHeadResize);
#endif
  gdHead->OnDblClick = TNotifyEvent(this, &TfrmDouble::gdHeadDblClick);
  pnlHead->OnResize = TNotifyEvent(this, &TfrmDouble::pnlHeadResize);
  DefineConfirmCommands();
}

// The two lists are created before the inherited step so that an override called from within it
// already finds them.
void TfrmDouble::FormCreate(TObject* Sender) {
  AutoConfirm = 2;
  FlowDocTypes = new TStringList();
  FlowSettings = new TStringList();
  TfrmSingle::FormCreate(Sender);
  // Until this is set, pgHeadChange stops after its inherited step, because it takes a height of 0
  // to mean that the layout isn't ready.
  HeadPageHeight = pgHead->Height();
  // The tool bar's own pictures, after the lower levels'.
  ToolImageBase = AddDoubleToolImages(ImageList1);
  const std::pair<TToolButton*, int> buttons[] = {{btnConfirm, ConfirmImage}, {btnUnConfirm, UnConfirmImage},
                                                  {btnInvalid, InvalidImage}, {btnFlow, FlowImage},
                                                  {btnAttach, AttachImage},   {btnQuenda, QuendaImage}};
  for (const auto& [button, image] : buttons) button->ImageIndex = ToolImageBase + image;
  miConfirm->ImageIndex = ToolImageBase + ConfirmImage;
  miUnConfirm->ImageIndex = ToolImageBase + UnConfirmImage;
  miInvalid->ImageIndex = ToolImageBase + InvalidImage;
  // Edition 5.0 stamps in Chinese whatever the interface's code page.
  const bool english = EDITION != 50 && GetUICodePage() == "437";
  StampConfirmed = LoadStamp(english ? "CONFIRM_ENG" : "CONFIRM");
  StampInvalid = LoadStamp(english ? "INVALID_ENG" : "INVALID");
  StampNotApproved = LoadStamp(english ? "NOGOOD_ENG" : "NOGOOD");
  BodyUDFPending = false;
  UDFPrefix = "F01";
}

// The result is never null. The caller owns it, and FormDestroy deletes the three stamps; a failed
// load gives an empty bitmap, which ShowStamp treats as no stamp.
TBitmap* TfrmDouble::LoadStamp(const AnsiString& Name) {
  auto* bitmap = new TBitmap();
  try {
    bitmap->LoadFromResourceName(HInstance, Name);
  } catch (const Exception&) {
    // A missing stamp leaves its picture empty; the window works without it.
  }
  return bitmap;
}

void TfrmDouble::FormDestroy(TObject* Sender) {
  TfrmSingle::FormDestroy(Sender);
  ReleaseTrackedBodyRules();
  // The loop goes over the addresses of the fields, so each one can be set to null as its bitmap
  // is deleted.
  for (TBitmap** stamp : {&StampConfirmed, &StampInvalid, &StampNotApproved}) {
    delete *stamp;
    *stamp = nullptr;
  }
  delete FlowDocTypes;
  FlowDocTypes = nullptr;
  delete FlowSettings;
  FlowSettings = nullptr;
  delete BodyColorRules;
  BodyColorRules = nullptr;
}

// The cast is unchecked: DataModule has to be a TdmDouble or null. Null is a normal answer, so
// test it unless the caller has already done so.
TdmDouble* TfrmDouble::Dm() const { return static_cast<TdmDouble*>(DataModule); }

void TfrmDouble::InitSysParams() {
  TfrmSingle::InitSysParams();
  // Edition 5.0 has no user-defined body fields.
  if (DataModule == nullptr || EDITION == 50) return;
  // The body's rules by the name "Z01D", their sources tracked as the head's
  // are.
  ReleaseTrackedBodyRules();
  try {
    // release() hands the collection to the form, which frees it in ReleaseTrackedBodyRules or in
    // the destructor.
    BodyUDFFields = LoadTrackedUDFRules(UpperCase(Broker->ProgramID), "Z01D").release();
  } catch (const Exception& e) {
    // Without its rules the body computes nothing; the window still opens.
    WriteAlertLog("Class SingleUDF", e.Message);
  }
  // A failed or empty load ends with an empty collection rather than null, so past the early
  // return above BodyUDFFields can be used without a test.
  if (BodyUDFFields == nullptr) BodyUDFFields = new TUDFFields();
}

bool TfrmDouble::IsHeadRuleSource(const TField* Field) const {
  return UDFRules != nullptr && UDFRules->FindSource(Field) != nullptr;
}

// Undoes the tracking of the body's rules: for each source field of each rule it restores the
// OnChange handler saved when the tracker was attached, then deletes the collection. It must run
// before the rules are deleted, because the saved handlers live in them.
void TfrmDouble::ReleaseTrackedBodyRules() {
  if (BodyUDFFields == nullptr) return;
  TDataSet* body = Dm() != nullptr ? Dm()->cdsBody1 : nullptr;
  const TFieldNotifyEvent tracker = UDFTracker();
  // A rule may still hold a pointer to a field that has left both datasets, so membership is
  // established before the field's own members are read.
  for (int i = 0; i < BodyUDFFields->Count(); ++i) {
    TUDFRelatedFields* sources = BodyUDFFields->GetItem(i)->RelatedFields();
    for (int s = 0; s < sources->Count(); ++s) {
      TField* field = sources->GetItem(s)->Field;
      // Only the current fields of the head and the body; those that the
      // head's rules track get their handlers back from those.
      const bool current =
          IsHeadField(field) || (body != nullptr && field != nullptr && body->Fields().IndexOf(field) >= 0);
      // Only a field that still carries the tracker is restored, so a handler assigned later is
      // kept. For a field listed by two rules, the first puts the saved handler back and the
      // second then no longer finds the tracker, unless the saved handler was the tracker itself.
      if (current && field->OnChange == tracker && !IsHeadRuleSource(field))
        field->OnChange = sources->GetItem(s)->OldOnChange;
    }
  }
  delete BodyUDFFields;
  BodyUDFFields = nullptr;
}

void TfrmDouble::InitDefaults() {
  TfrmSingle::InitDefaults();
  AttachmentsEnabled = true;
  FlowAutoSend = "N";
  BodySortEnabled = true;
  BatchRunning = false;
  if (Dm() != nullptr) Dm()->SetMultiSelectVisible(true);
}

// The first steps work without a data module; everything below the null test needs it or the
// broker.
void TfrmDouble::InitControls() {
  TfrmSingle::InitControls();
  ExactRequery = EDITION != 50;
  CollectBodyTitles();
  PlaceConfirmStamp();
  PrepareQueryBody();
  if (DataModule == nullptr) return;
  // The keys are loaded before the picture is chosen, the same order btnAttachClick and
  // RefreshAfterQuery keep.
  LoadAttachmentKeys();
  ShowAttachmentImage();
  btnQuenda->SetVisible(FlowButtonVisible());
  // The separator follows the button, so a hidden button leaves no gap in the tool bar.
  btnSepQuenda->SetVisible(btnQuenda->Visible());
  LoadFlowSettings();
  // Edition 5.0 has no empty-body rule.
  EmptyBodyRule = EDITION == 50 ? 0 : Broker->EmptyBodyRule;
}

// Tells the query dialog which table, keys, select and join belong to the body. It runs from
// InitControls and again from AfterHostCondition, and does nothing while the dialog or the data
// module is absent. D11_TABLE is the broker's value for the body's table, as M11_TABLE is for the
// head's.
void TfrmDouble::PrepareQueryBody() {
  if (QueryDialog == nullptr || Dm() == nullptr) return;
  QueryDialog->PrepareBody(Dm()->cdsBody1, Broker->GetServerValue("D11_TABLE"), Dm()->BodyKeyFields,
                           Dm()->DetailSelect, Dm()->DetailJoin);
}

// Gives each user-defined body field a label, from the server if it has one and otherwise a
// numbered default, and hides the field.
void TfrmDouble::SetupUDFFields() {
  TfrmSingle::SetupUDFFields();
  if (Dm() == nullptr || EDITION == 50) return;
  const AnsiString bodyTable = Broker->GetServerValue("D11_TABLE");
  std::optional<AnsiString> unlabelled;  // the package's text, read once
  int counter = 1;
  for (int i = 1; i <= 100; ++i) {
    // The format pads to two digits but doesn't cut: 1 gives UDF01 and 100 gives UDF100. Numbers
    // without a field are skipped.
    TField* field = Dm()->cdsBody1->FindField(Format("UDF%.2d", {i}));
    if (field == nullptr) continue;
    Variant answer;
    if (Broker->CheckValue("ADMMD", "02", VarArrayOf({bodyTable, field->FieldName}), answer) &&
        VarIsArray(answer) && answer.ElementCount() > 0) {
      // LowBound is asked for because a variant array need not start at 0; the label is the first
      // element whatever the base.
      field->SetDisplayLabel(VarToStr(answer[answer.LowBound(1)]));
    } else {
      if (!unlabelled) unlabelled = GetLangMessage("TfrmDouble", "sDefItem", "自定义项%d");
      field->SetDisplayLabel(Format(*unlabelled, {counter}));
      // Counts only the fields without a label of their own. If UDF01 has a server label and UDF02
      // and UDF03 have none, those two are numbered 1 and 2.
      ++counter;
    }
    field->Visible = false;
  }
}

void TfrmDouble::LoadRequiredFields() {
  TfrmSingle::LoadRequiredFields();
  if (EDITION == 50) return;
  ApplyFormDocToGrid(gdBody1);
  // The form document writes a true flag as '-1', so the query picks the grid's nodes that are
  // marked as required.
  const AnsiString ids = GetFormDoc()->ListIds("gdBody1/*[Required='-1']");
  // The body's fields are appended as a further group after a semicolon, written as dataset name,
  // colon and field list. CheckBodyKeys and AddComboFieldsToRequired build the same form.
  if (!ids.empty()) SetRequiredFields(RequiredFields() + ";cdsBody1:" + ids);
  // The height is taken again now that the form document has been applied, because pgHeadChange
  // goes back to this value on leaving the browse page.
  HeadPageHeight = pgHead->Height();
}

void TfrmDouble::FormShow(TObject* Sender) {
  TfrmSingle::FormShow(Sender);
  PrepareBodyCombos();
  UpdateConfirmState();
  UpdateFlowActions();
  // Edition 5.0 has no user-defined body fields and no link columns.
  if (EDITION == 50) return;
  if (OpenMode != 10) CreateBodyUDFEditors();
  LoadLinkColumns();
}

// Keeps the stamp 5 pixels from the panel's right edge: a panel 600 wide and a stamp 49 wide give
// a left of 546. The position is computed, not anchored, so pnlHeadResize calls this on each
// resize. With the panel hidden the stamp stays where it was.
void TfrmDouble::PlaceConfirmStamp() {
  if (!pnlHead->Visible()) return;
  ImgConfirm->SetParent(pnlHead);
  ImgConfirm->SetBounds(pnlHead->Width() - ImgConfirm->Width() - 5, 5, ImgConfirm->Width(),
                        ImgConfirm->Height());
}

// A null or empty bitmap clears the picture. AddRecord passes null so that a new document doesn't
// keep the stamp of the one shown before.
void TfrmDouble::ShowStamp(TBitmap* Stamp) {
  if (Stamp != nullptr && !Stamp->Empty())
    ImgConfirm->Picture()->Assign(Stamp);
  else
    ImgConfirm->Picture()->Bitmap()->SetSize(0, 0);
  ImgConfirm->Invalidate();
}

// --- Program window settings

void TfrmDouble::SetConfirmField(const AnsiString& Name) {
  if (Name == ConfirmField) return;
  ConfirmField = Name;
}

void TfrmDouble::SetFlowField(const AnsiString& Name) { FlowField = Name; }

// Null covers several cases: no data module, no confirm field set, a closed head or a name the
// head doesn't have. IsConfirmLocked reads all of them as not locked.
TField* TfrmDouble::GetConfirmField() const {
  if (Dm() == nullptr || ConfirmField.empty() || !Dm()->cdsMain->Active()) return nullptr;
  return Dm()->cdsMain->FindField(ConfirmField);
}

TField* TfrmDouble::GetFlowField() const {
  if (Dm() == nullptr || FlowField.empty() || !Dm()->cdsMain->Active()) return nullptr;
  return Dm()->cdsMain->FindField(FlowField);
}

// EditRecord, DeleteRecord and UpdateActions all rely on this one test, so the buttons and the
// commands agree on what is locked.
bool TfrmDouble::IsConfirmLocked() {
  TField* confirm = GetConfirmField();
  return confirm != nullptr && IsConfirmLockValue(confirm->Value());
}

// True means the document may be changed. With no closing check, no closing date or no date field
// there is nothing to compare, and the answer is true. An empty or unreadable document date counts
// as 0 and is refused.
bool TfrmDouble::IsAfterClosingDate() {
  if (!ClosingCheck || !(ClosingDate > 0) || Dm() == nullptr) return true;
  TField* field = Dm()->DocDateField.empty() ? nullptr : Dm()->cdsMain->FindField(Dm()->DocDateField);
  if (field == nullptr) return true;
  double date = 0;
  if (!field->IsNull()) {
    if (field->DataType() == ftDate || field->DataType() == ftDateTime)
      date = field->AsDateTime();
    else
      date = StoredDateValue(field->AsString());
  }
  // The comparison is strict: with a closing date of 31 March 2024, a stored "20240331" is refused
  // and "20240401" is allowed.
  return date > ClosingDate;
}

// --- Head and body pages

void TfrmDouble::SetStatusText(int Index, const AnsiString& Text) {
  // A missing status bar or an index out of range is ignored, so callers need not know how many
  // panels there are.
  if (Status == nullptr || Index < 0 || Index >= Status->PanelCount()) return;
  // Edition 5.0 shows no record counts: its third panel is the connection's.
  if (EDITION == 50 && Index >= 2) return;
  Status->Panels(Index).Text = Text;
  Status->Invalidate();
}

// The button and the menu item are switched together so that they can't disagree.
void TfrmDouble::SetOKEnabled(bool Enabled) {
  btnOK->SetEnabled(Enabled);
  miOK->SetEnabled(Enabled);
}

bool TfrmDouble::HeadBrowseTabShown() const { return pgHead->ActivePage() == tbsBrowse; }

bool TfrmDouble::BodyPageVisible() const { return pgBody->Visible(); }

void TfrmDouble::pgHeadChange(TObject* Sender) {
  TfrmSingle::pgHeadChange(Sender);
  // The page can change before FormCreate has measured the head or while there is no data module;
  // then only the inherited step applies.
  if (HeadPageHeight == 0 || Dm() == nullptr) return;
  if (EDITION == 50) {
    // No splitter and no record counts.
    const bool browse = pgHead->ActivePage() == tbsBrowse;
    pgHead->SetAlign(browse ? alClient : alTop);
    // The height is set only after the alignment is alTop again, since under alClient the page
    // control fills the window and keeps no height of its own.
    if (!browse) pgHead->SetHeight(HeadPageHeight);
    pgBody->SetVisible(!browse);
    return;
  }
  if (pgHead->ActivePage() == tbsBrowse) {
    // The splitter and the body are hidden before the head takes the client area, so they no
    // longer claim any of it.
    sprBody->SetVisible(false);
    pgBody->SetVisible(false);
    pgHead->SetAlign(alClient);
    SetStatusText(2, GetLangMessage("TfrmDouble", "sHeadRecCount", "单头笔数"));
    const int n = Dm()->cdsMain->RecNo();
    const AnsiString total = IntToStr(Dm()->ServerRecCount);
    // The total comes from ServerRecCount, not from the rows held locally. Row 3 of 120 shows
    // "3/120"; without a current row only "120" is shown.
    SetStatusText(3, n > 0 ? IntToStr(n) + "/" + total : total);
  } else {
    pgHead->SetAlign(alTop);
    pgHead->SetHeight(HeadPageHeight);
    sprBody->SetVisible(true);
    // Controls aligned to the top are stacked by their Top value. Moving the splitter to the
    // head's lower edge, 230 for a head at 30 with height 200, keeps it from reappearing above the
    // head.
    sprBody->SetTop(pgHead->Top() + pgHead->Height());
    pgBody->SetVisible(true);
    SetStatusText(2, GetLangMessage("TfrmDouble", "sBodyRecCount", "单身笔数"));
    TDataSet* body = Dm()->cdsBody1;
    // A closed body is counted as row 0 of 0, because RecNo and RecordCount are meaningful only
    // while it is open.
    const int n = body->Active() ? body->RecNo() : 0, count = body->Active() ? body->RecordCount() : 0;
    SetStatusText(3, ConvertToUI(RecordCountText(n, count)));
  }
}

// This doesn't leave the browse page: pgHeadChange lays the window out for whichever head page is
// active. If that is the browse page the grid is hidden, and the CanFocus test avoids the
// exception SetFocus raises on a control that can't take the focus.
void TfrmDouble::ShowBodyPage() {
  pgBody->SetActivePage(tbsBody1);
  pgHeadChange(pgHead);
  if (gdBody1->CanFocus()) gdBody1->SetFocus();
}

void TfrmDouble::pnlHeadResize(TObject*) { PlaceConfirmStamp(); }

// The browse page is left out because the head is stretched over the window there, and remembering
// that height would leave no room for the body afterwards.
void TfrmDouble::pgHeadResize(TObject*) {
  if (OpenMode == 10 && pgHead->ActivePage() != tbsBrowse) HeadPageHeight = pgHead->Height();
}

// The inherited step may have moved to another head page, so the layout is brought into line with
// it.
void TfrmDouble::gdHeadDblClick(TObject* Sender) {
  TfrmSingle::gdHeadDblClick(Sender);
  pgHeadChange(pgHead);
}

// The selection is made in the head's list, so the browse layout is set here directly, without the
// record counts pgHeadChange would show. sprBody is null in edition 5.0.
void TfrmDouble::miBBSelectAllClick(TObject* Sender) {
  TfrmSingle::miBBSelectAllClick(Sender);
  pgHead->SetActivePage(tbsBrowse);
  pgHead->SetAlign(alClient);
  if (sprBody != nullptr) sprBody->SetVisible(false);
  pgBody->SetVisible(false);
}

// --- Commands

void TfrmDouble::btnReFreshClick(TObject*) { Requery(); }

void TfrmDouble::ShowAttachmentImage() {
  // Both pictures are offsets from ToolImageBase, so this needs the base that FormCreate sets.
  btnAttach->ImageIndex = ToolImageBase + (HasAttachments() ? AttachedImage : AttachImage);
}

void TfrmDouble::mnuCopyClick(TObject*) { CopyDocument(); }

// The keys and the picture are refreshed after the attachments have been shown, since the user may
// have added or removed some. This happens even when attachments are disabled.
void TfrmDouble::btnAttachClick(TObject*) {
  if (AttachmentsEnabled) ShowAttachments();
  LoadAttachmentKeys();
  ShowAttachmentImage();
}

// The heads with their body lines into a new workbook with typed cells, or
// into an .xls file.
void TfrmDouble::miBodyToExcelClick(TObject*) {
  if (TdmDouble* dm = Dm()) dm->ExportHeadBodyToExcel(dm->cdsMain, dm->cdsBody1, true, gdBody1);
}

void TfrmDouble::miBodyToExcel2Click(TObject*) {
  if (TdmDouble* dm = Dm()) dm->ExportHeadBodyToXls(dm->cdsMain, dm->cdsBody1, gdBody1);
}

// Nothing is sent unless BuildKeyWhere can form a condition for the current document. In the newer
// edition that condition serves only as this test, and the message is built from the key fields
// instead.
void TfrmDouble::MzPagerClick(TObject*) {
  TdmDouble* dm = Dm();
  AnsiString where;
  if (dm == nullptr || Broker == nullptr || !dm->BuildKeyWhere(where)) return;
  if (EDITION == 50) {
    // The pager's notice carries the document's key condition.
    Broker->SendNotice(2, VarArrayOf({where}));
    return;
  }
  std::vector<TSummaryKey> keys;
  // Tokens are numbered from 1, and Trim allows blanks after the commas: "A, B" yields the fields
  // A and B. A key name the head doesn't have is left out of the summary.
  for (int n = 1; n <= KeyCount(dm->MainKeyFields); ++n)
    if (TField* f = dm->cdsMain->FindField(Trim(GetToken(dm->MainKeyFields, ",", n))))
      keys.push_back({f->FieldName, f->DisplayLabel(), f->Text()});
  SendMessageSummary(Handle(), BuildMessageSummary(Broker->GetProgramName(Broker->ProgramID),
                                                   Broker->CompanyID, Broker->ProgramID, keys));
  SetWindowState(wsMinimized);
}

// The control the menu was opened on travels as a pointer in LPARAM. SendMessage returns only
// after the message has been handled, so the pointer need not outlive the call. The F3 and F4
// handlers work the same way with their own messages.
void TfrmDouble::miOpenF2WindowClick(TObject*) {
  SendMessage(Handle(), WM_OPENF2WINDOW, 0, LPARAM(popOpenF2Window->PopupComponent));
}
void TfrmDouble::miOpenF3WindowClick(TObject*) {
  SendMessage(Handle(), WM_OPENF3WINDOW, 0, LPARAM(popOpenF2Window->PopupComponent));
}
void TfrmDouble::miOpenF4WindowClick(TObject*) {
  SendMessage(Handle(), WM_OPENF4WINDOW, 0, LPARAM(popOpenF2Window->PopupComponent));
}

// Turns CloneBody's false into an exception, so AddRecord and EditRecord can't carry on after a
// failure. Both have checked the data module before calling; this method doesn't.
void TfrmDouble::CloneBodyOrRaise() {
  if (!Dm()->CloneBody()) throw Exception(CloneBodyErrorText);
}

bool TfrmDouble::AddRecord(bool Prepare) {
  if (Dm() == nullptr) return false;
  // Kept values are dropped before the inherited step starts the new record, and only when the
  // caller asks for preparation.
  if (Prepare) Dm()->ClearKeptValues();
  const bool result = TfrmSingle::AddRecord(Prepare);
  pgHeadChange(pgHead);
  TDataSet* body = Dm()->cdsBody1;
  // The body is opened whether or not the add succeeded, as the layout now on screen may show its
  // grid.
  if (!body->Active()) body->Open();
  if (result) {
    ShowStamp(nullptr);
    gdBody1->KeyOptions.Include(dgAllowInsert);
    Dm()->PrepareBodyEdit();
    ApplyRights();
    pgHead->SetHeight(HeadPageHeight);
    // An index already in use is left alone; the default order is restored only when none is set.
    if (Dm()->cdsBody1->IndexName().empty()) Dm()->RestoreBodyIndex();
  }
  CloneBodyOrRaise();
  return result;
}

// A document in a closed period shows a message and raises through Abort, so the caller's
// remaining steps don't run. A locked document returns false without reaching the inherited edit.
// Only a true result opens the body grid for input.
bool TfrmDouble::EditRecord() {
  if (Dm() == nullptr) return false;
  if (!IsAfterClosingDate()) {
    Broker->MsgBox("E", "000009", {""});
    Abort();
  }
  const bool result = IsConfirmLocked() ? false : TfrmSingle::EditRecord();
  pgHeadChange(pgHead);
  if (result) {
    gdBody1->KeyOptions.Include(dgAllowInsert);
    Dm()->PrepareBodyEdit();
    ApplyRights();
    auto* body = Dm()->cdsBody1;
    // Edition 5.0 restores the default order whatever the index field names.
    if (body->IndexName().empty() && (EDITION == 50 || body->IndexFieldNames().empty())) Dm()->RestoreBodyIndex();
    CloneBodyOrRaise();
    if (body->Active() && !body->IsEmpty()) {
      // First and the jump back make the dataset scroll once and end on the same line, while the
      // disabled controls keep the grid from painting the moves. If the bookmark is no longer
      // valid, the body stays on its first line.
      TBookmark mark = body->GetBookmark();
      body->DisableControls();
      body->First();
      if (body->BookmarkValid(mark)) body->GotoBookmark(mark);
      body->EnableControls();
      body->FreeBookmark(mark);
    }
  }
  return result;
}

// Refuses in the same order as EditRecord: the closing date raises, the confirm lock returns
// false. A failure in the inherited delete is reported and also returned as false.
bool TfrmDouble::DeleteRecord(bool Ask) {
  if (Dm() == nullptr) return false;
  if (!IsAfterClosingDate()) {
    Broker->MsgBox("E", "000009", {""});
    Abort();
  }
  // A confirmed, unconfirm-pending or invalid document is refused as its
  // edit is: nothing is deleted.
  if (IsConfirmLocked()) return false;
  bool result = false;
  try {
    result = TfrmSingle::DeleteRecord(Ask);
    if (result) SetEditState(0);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    Broker->MsgBox("E", "000007", {""});
    result = false;
  }
  // Reached after a failed delete as well, because the general handler swallows the error, so the
  // commands are set again in both cases.
  ApplyRights();
  if (result && EDITION != 50) btnAttach->ImageIndex = ToolImageBase + AttachImage;
  return result;
}

// Needs a data module and an open head, which the callers check. ReopenBody is false when only the
// head needs to be refreshed; then the body and the attachment keys are left as they are.
void TfrmDouble::RefreshAfterQuery(bool ReopenBody) {
  TDataSet* head = Dm()->cdsMain;
  if (ReopenBody) {
    Dm()->cdsBody1->Close();
    Dm()->cdsBody1->Open();
  }
  // The head may already stand on its first row, where First alone causes no movement. Going on
  // one row and back makes it scroll and ends on the first row again; with a single row it simply
  // stays there.
  head->First();
  head->Next();
  head->Prior();
  if (!ReopenBody) return;
  LoadAttachmentKeys();
  ShowAttachmentImage();
}

bool TfrmDouble::QueryRecords() {
  const bool result = TfrmSingle::QueryRecords();
  pgHeadChange(pgHead);
  // A cancelled query leaves the body and the position untouched.
  if (result && Dm() != nullptr && Dm()->cdsMain->Active()) RefreshAfterQuery(true);
  return result;
}

void TfrmDouble::ConditionMenuClick(TObject* Sender) {
  TfrmSingle::ConditionMenuClick(Sender);
  pgHeadChange(pgHead);
  // The inherited handler returns no result, so an open head is the only condition here, unlike in
  // QueryRecords.
  if (Dm() != nullptr && Dm()->cdsMain->Active()) RefreshAfterQuery(true);
}

void TfrmDouble::ApplyColorFilter() {
  TfrmSingle::ApplyColorFilter();
  pgHeadChange(pgHead);
  // The body is not reopened after a colour filter; only the head is moved to its first row.
  if (Dm() != nullptr && Dm()->cdsMain->Active()) RefreshAfterQuery(false);
}

bool TfrmDouble::CancelEdit(bool Ask) {
  const bool result = TfrmSingle::CancelEdit(Ask);
  if (CloseOnCancel) {
    // The result is cleared before closing so that whoever opened the window doesn't receive a
    // value left from earlier.
    ResultValue = Unassigned();
    Close();
  }
  if (result) {
    // Reverses what AddRecord and EditRecord allowed, so the grid can't add or delete lines by key
    // once editing has ended.
    gdBody1->KeyOptions.Exclude(dgAllowInsert);
    gdBody1->KeyOptions.Exclude(dgAllowDelete);
  }
  ApplyRights();
  return result;
}

void TfrmDouble::ApplyRights() { TfrmSingle::ApplyRights(); }

// Kind 1 makes the body read-only, any other value makes it editable. The null test lets the state
// be shown before the grid has been created.
void TfrmDouble::ShowState(int Kind) {
  TfrmSingle::ShowState(Kind);
  if (gdBody1 == nullptr) return;
  gdBody1->SetReadOnly(Kind == 1);
  pnlFoot->SetEnabled(Kind != 1);
  // Disabling the panel blocks input to its children but doesn't draw them as disabled, so its
  // buttons are switched one by one.
  for (int i = 0; i < pnlFoot->ControlCount(); ++i) {
    TControl* c = pnlFoot->Controls(i);
    if (Is<TBitBtn>(c) || Is<TSpeedButton>(c)) c->SetEnabled(Kind != 1);
  }
}

// The inherited step decides first. The lock then only takes edit and delete away and never
// enables them, so a right the inherited level refused stays refused.
void TfrmDouble::UpdateActions() {
  TfrmSingle::UpdateActions();
  if (Dm() == nullptr || gdBody1 == nullptr) return;
  if (IsConfirmLocked()) {
    btnEdit->SetEnabled(false);
    miEdit->SetEnabled(false);
    btnDelete->SetEnabled(false);
    miDelete->SetEnabled(false);
  }
  // Visible and enabled both follow the first-record command.
  mnuCopy->SetVisible(btnFirst->Enabled());
  mnuCopy->SetEnabled(btnFirst->Enabled());
  UpdateConfirmState();
  // Attachments are available when the last-record command is, and also in edit state 1, where
  // that command may be disabled.
  btnAttach->SetEnabled(AttachmentsEnabled && (miLast->Enabled() || EditState() == 1));
  ShowAttachmentImage();
  if (miBodyToExcel != nullptr) miBodyToExcel->SetEnabled(miTable2Excel->Enabled());
  if (miBodyToExcel2 != nullptr) miBodyToExcel2->SetEnabled(miTable2Excel->Enabled());
  UpdateFlowActions();
}

// Works in two passes: what the user's rights and the state permit, then whether rows are
// selected. miBBPrint enters with the value the inherited step gave it.
void TfrmDouble::UpdateBatchActions() {
  TfrmSingle::UpdateBatchActions();
  // Edition 5.0 has no batch confirmation.
  if (Dm() == nullptr || gdBody1 == nullptr || miBBConfirm == nullptr) return;
  const bool browse = EditState() == 0 && !ConfirmField.empty();
  miBBConfirm->SetEnabled(CanConfirm && browse);
  miBBCancelConfirm->SetEnabled(CanUnconfirm && browse);
  // This has to be computed before the selection test below. With nothing selected yet, the right
  // to confirm alone keeps "select all" enabled; taken afterwards it would be false, and no first
  // selection could be made from the menu.
  const bool any = miBBConfirm->Enabled() || miBBCancelConfirm->Enabled() || miBBPrint->Enabled();
  miBBSelectAll->SetEnabled(any);
  miBBUnSelectAll->SetEnabled(any);
  Dm()->SetMultiSelectVisible(any);
  const bool selected = !gdHead->SelectedList().empty();
  // With no row selected, the batch commands end up disabled even where the rights allow them.
  for (TMenuItem* item : {miBBConfirm, miBBCancelConfirm, miBBPrint})
    item->SetEnabled(item->Enabled() && selected);
}

// --- Checks

AnsiString TfrmDouble::BodyOwnKeyFields() {
  const AnsiString bodyKeys = Dm()->BodyKeyFields;
  const int skip = KeyCount(Dm()->MainKeyFields);
  AnsiString out;
  for (int i = skip + 1, n = TokenCount(bodyKeys, ","); i <= n; ++i) {
    const AnsiString name = Trim(GetToken(bodyKeys, ",", i));
    if (!name.empty()) out += (out.empty() ? "" : ",") + name;
  }
  return out;
}

// For the body, the line's own keys are checked before the inherited required fields. The grid
// gets the focus first, so that the field selected on a failure is where the user can type.
bool TfrmDouble::CheckRequired(TDataSet* DataSet) {
  if (Dm() != nullptr && DataSet == Dm()->cdsBody1) {
    if (gdBody1->CanFocus()) gdBody1->SetFocus();
    if (!CheckBodyKeys(DataSet)) return false;
  }
  return TfrmSingle::CheckRequired(DataSet);
}

// Returns true when nothing is missing or the window is only browsing. Otherwise it names the
// first empty key in a message, selects that column and returns false, which stops CheckRequired.
bool TfrmDouble::CheckBodyKeys(TDataSet* Body) {
  if (EditState() == esBrowse) return true;
  TField* field = nullptr;
  // The list carries the dataset's name in front, as in "cdsBody1:C,D", the form the required
  // fields are kept in.
  if (!FindEmptyRequiredField(Body, Body->Name() + ":" + BodyOwnKeyFields(), field)) return true;
  Broker->MsgBox("E", "000003", {field->DisplayLabel()}, false);
  gdBody1->SetSelectedField(field);
  return false;
}

// The head's answer takes precedence. The body is searched only for its own table, and the result
// can still be null.
TField* TfrmDouble::FindFieldByTable(const AnsiString& Table, const AnsiString& Field) {
  TField* f = TfrmSingle::FindFieldByTable(Table, Field);
  if (f == nullptr && Dm() != nullptr && Table == Broker->GetServerValue("D11_TABLE"))
    f = Dm()->cdsBody1->FindField(Field);
  return f;
}

// Resolves a reference of the form table, dot, field, closing character: "ABC.UDF01]" gives the
// table "ABC" and the field "UDF01". Text without a dot, or with nothing after it, gives null.
TField* TfrmDouble::FindUDFSourceField(const AnsiString& Text) {
  if (Dm() == nullptr) return nullptr;
  const auto dot = Text.find('.');
  if (dot == AnsiString::npos) return nullptr;
  const AnsiString table = Text.substr(0, dot);
  const AnsiString name = Text.substr(dot + 1);
  if (name.empty()) return nullptr;
  // The name ends in one closing character.
  const AnsiString fieldName = name.substr(0, name.size() - 1);
  TField* f = nullptr;
  if (table == Broker->GetServerValue("M11_TABLE")) f = Dm()->cdsMain->FindField(fieldName);
  // If both broker values named the same table, this second lookup would replace the first, and
  // the body's answer would be returned.
  if (table == Broker->GetServerValue("D11_TABLE")) f = Dm()->cdsBody1->FindField(fieldName);
  return f;
}

// Adds the fields behind the body grid's combo boxes to the required ones, unless both the system
// and the interface use code page 936. Combos that are disabled, outside a grid or bound to
// another dataset are passed over, as are fields that are read-only or hidden.
void TfrmDouble::AddComboFieldsToRequired() {
  TfrmSingle::AddComboFieldsToRequired();
  if (Dm() == nullptr) return;
  if (GetSystemCodePage() == "936" && GetUICodePage() == "936") return;
  AnsiString list;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = As<TwwDBComboBox>(Components(i));
    if (combo == nullptr || !combo->Enabled() || !InGrid(combo)) continue;
    if (combo->DataSource() == nullptr || combo->DataSource()->DataSet() != Dm()->cdsBody1) continue;
    TField* f = Dm()->cdsBody1->FindField(combo->DataField());
    if (f == nullptr || f->ReadOnly || !f->Visible) continue;
    // Names are compared without regard to case, so a field listed in another spelling isn't added
    // a second time.
    const std::vector<AnsiString> required = RequiredFieldsOf(RequiredFields(), "cdsBody1");
    if (std::find_if(required.begin(), required.end(),
                     [f](const AnsiString& n) { return SameText(n, f->FieldName); }) != required.end())
      continue;
    list += f->FieldName + ",";
  }
  if (!list.empty()) {
    // Each name was added with a comma behind it, so the last comma goes: "A,B," becomes
    // "cdsBody1:A,B".
    list.pop_back();
    AddRequiredFields("cdsBody1:" + list);
  }
}

// --- Colours

void TfrmDouble::CreateColorComponents(const AnsiString& Rules) {
  TfrmSingle::CreateColorComponents(Rules);
  if (EDITION == 50) return;  // no colour rules for the body
  // The pointer is cleared before the new rules are built, so an exception can't leave it pointing
  // at the deleted ones.
  delete BodyColorRules;
  BodyColorRules = nullptr;
  try {
    BodyColorRules = TColorComponents::CreateFromXml(this, "body", Rules).release();
  } catch (const Exception&) {
    BodyColorRules = nullptr;
  }
}

// The body's colours come as a dataset nested in a field of the head's colour data. When that
// field is absent the method returns and leaves cdsBodyColor as it is.
void TfrmDouble::ColorDataOpened() {
  if (!IsColorManage || Dm() == nullptr) return;
  try {
    TDataSet* headColor = Dm()->cdsMainColor;
    if (headColor == nullptr || headColor->FindField("qryBodyColor") == nullptr) return;
    // The dataset is closed before it is tied to its parent field and opened again afterwards, so
    // it reads its rows from the head data just opened.
    Dm()->cdsBodyColor->Close();
    Dm()->cdsBodyColor->SetDataSetField(static_cast<TDataSetField*>(headColor->FieldByName("qryBodyColor")));
    Dm()->cdsBodyColor->Open();
  } catch (const Exception&) {
    // Without the body's colours the grid is drawn plain.
  }
}

// The body's part of the query dialog is prepared again with the select and join that hold after
// the inherited step.
void TfrmDouble::AfterHostCondition() {
  TfrmSingle::AfterHostCondition();
  PrepareQueryBody();
}

// --- Lookups

void TfrmDouble::OpenF2Window(Word& Key, TWinControl* Control) {
  // Adds the body grid's part to the inherited lookup. The focus may be on the grid itself or on
  // an editor inside it, and both count; for any other control the inherited step is the whole
  // work.
  TfrmSingle::OpenF2Window(Key, Control);
  if (Dm() == nullptr || Control == nullptr) return;
  if (Control != gdBody1 && !IsInsideControl(Control, gdBody1)) return;
  TDataSet* body = Dm()->cdsBody1;
  // The line is put into edit before a lookup is opened, so that a chosen value can be written to
  // it.
  if (!IsEditing(body)) body->Edit();
  // A user-defined body field: its lookup or the common phrases, as the
  // form document's node of the field under the grid's name says.
  TField* selected = gdBody1->SelectedField();
  // The selected field must belong to the body as well as carry the prefix, since UDFLookup is
  // given the body grid's name to find its node.
  if (selected != nullptr && selected->DataSet() == body && HasUDFPrefix(selected->FieldName))
    UDFLookup(nullptr, selected, "gdBody1");
}

void TfrmDouble::BodyCustomDlg(TObject* Sender) {
  LookupHandshake = 0;
  // The key is passed by reference, so a local variable is needed. It is F2 only while the head is
  // being edited and 0 otherwise. A sender that isn't a windowed control arrives as null, and
  // OpenF2Window then stops after its inherited step.
  Word key = Dm() != nullptr && IsEditing(Dm()->cdsMain) ? Word(VK_F2) : Word(0);
  OpenF2Window(key, As<TWinControl>(Sender));
}

}  // namespace dizo
