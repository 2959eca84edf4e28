/*
 * Lets the user edit one detail dataset in a grid, in a window opened over the document window
 * that owns it. FormCreate borrows the owner's broker, rights and converter; InitSysParams then
 * finds the rows through DBGrid's data source, which must be set by then, and climbs the nested
 * datasets to the master and the top master. TakeOverEvents puts this window's handlers in front
 * of the datasets' own, and these handlers fill keys, check rows and call the saved ones.
 * SetEditMode decides whether the grid accepts typing, and DetailClone gives a second view of the
 * rows for serial numbers and duplicate keys. FormDestroy must give the events back, because the
 * datasets can outlive the window.
 */
#include "forms/frmSimpleBody.h"

#include "datamodules/dmBase.h"
#include "forms/SingleImages.h"
#include "kernel/GridLayout.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmSimpleBody)
VCL_FORM_DEFINITION(TfrmSimpleBody, Define)
VCL_PUBLISHED(TfrmSimpleBody) {
  // The form's events are also bound as pointers in Define, so a renamed handler has to be changed
  // there too.
  Method("FormCreate", &TfrmSimpleBody::FormCreate);
  Method("FormShow", &TfrmSimpleBody::FormShow);
  Method("FormActivate", &TfrmSimpleBody::FormActivate);
  Method("FormCloseQuery", &TfrmSimpleBody::FormCloseQuery);
  Method("FormClose", &TfrmSimpleBody::FormClose);
  Method("FormDestroy", &TfrmSimpleBody::FormDestroy);
  Method("FormKeyDown", &TfrmSimpleBody::FormKeyDown);
  Method("FormKeyPress", &TfrmSimpleBody::FormKeyPress);
  Method("FormResize", &TfrmSimpleBody::FormResize);
  Method("btnRedactClick", &TfrmSimpleBody::btnRedactClick);
  Method("miRedactClick", &TfrmSimpleBody::miRedactClick);
  Method("miOKClick", &TfrmSimpleBody::miOKClick);
  Method("miCancelClick", &TfrmSimpleBody::miCancelClick);
  Method("miFirstClick", &TfrmSimpleBody::miFirstClick);
  Method("miPriorClick", &TfrmSimpleBody::miPriorClick);
  Method("miNextClick", &TfrmSimpleBody::miNextClick);
  Method("miLastClick", &TfrmSimpleBody::miLastClick);
  Method("SimpleBodyCustomDlg", &TfrmSimpleBody::SimpleBodyCustomDlg);
  Method("DBGridCalcCellColors", &TfrmSimpleBody::DBGridCalcCellColors);
  Method("DBGridCalcTitleAttributes", &TfrmSimpleBody::DBGridCalcTitleAttributes);
  Method("DBGridTitleButtonClick", &TfrmSimpleBody::DBGridTitleButtonClick);
  Method("DBGridDblClick", &TfrmSimpleBody::DBGridDblClick);
  Method("DBGridKeyDown", &TfrmSimpleBody::DBGridKeyDown);
  Method("DBGridCalcTitleImage", &TfrmSimpleBody::DBGridCalcTitleImage);
}

namespace {

// The message of a grid that shows no dataset.
constexpr const char* kNoDataSetText = "DBGrid's DataSource or DataSet is nil";

// The names of a ","-separated list, upper-cased, sort directions removed,
// blanks dropped.
std::vector<AnsiString> KeyNames(const AnsiString& List) {
  std::vector<AnsiString> out;
  // The pieces cut off one after the other (an empty one names nothing).
  AnsiString rest = UpperCase(StripSortDirections(List)), piece;
  while (!rest.empty()) {
    // Each pass takes one piece and its comma off the front of rest, which ends the loop. "a, ,B"
    // gives "A" and "B".
    CutToken(rest, ",", piece);
    AnsiString name = Trim(piece);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

// FillKeyFields asks this before writing the pending text, which a numeric or date key could not
// hold.
bool IsTextField(const TField* Field) {
  switch (Field->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
      return true;
    default:
      return false;
  }
}

// A FLAG value as a number, 0 for text that is none.
double FlagValue(TField* Flag) {
  // A missing FLAG field or a null also counts as 0, so StampNewRow treats such a row as not yet
  // stamped.
  if (Flag == nullptr || Flag->IsNull()) return 0;
  double value = 0;
  return TryStrToFloat(Flag->AsString(), value) ? value : 0;
}

// Null is accepted, so UpdateActions need not know which buttons and menu items a window has.
void SetEnabledIf(TControl* Control, bool Enabled) {
  if (Control != nullptr) Control->SetEnabled(Enabled);
}
void SetEnabledIf(TMenuItem* Item, bool Enabled) {
  if (Item != nullptr) Item->SetEnabled(Enabled);
}

}  // namespace

void WidenFieldsToTitles(TDataSet* DataSet) {
  // Widths only grow: a label of 8 bytes on a field 5 wide makes it 8, and a wider field stays.
  // The size is in bytes, not characters. Hidden fields are left out.
  if (DataSet == nullptr) return;
  for (TField* f : DataSet->Fields())
    if (f->Visible && f->DisplayWidth() < int(f->DisplayLabel().size()))
      f->SetDisplayWidth(int(f->DisplayLabel().size()));
}

bool IsEditing(const TDataSet* DataSet) {
  // Null and closed datasets count as not editing, so callers can pass a master that may be
  // absent.
  return DataSet != nullptr && (DataSet->State() == dsEdit || DataSet->State() == dsInsert);
}

// ---------------------------------------------------------------------------
// Definition and creation

TfrmSimpleBody::TfrmSimpleBody(TComponent* AOwner) : TfrmBase(AOwner) {}
TfrmSimpleBody::~TfrmSimpleBody() = default;

void TfrmSimpleBody::Define() {
#if EDITION == 50
  SetClientWidth(411);
  SetClientHeight(256);
#else
  SetClientWidth(389);
  SetClientHeight(222);
#endif
  Font()->SetName("MS Sans Serif");
  OnCreate = TNotifyEvent(this, &TfrmSimpleBody::FormCreate);
  OnShow = TNotifyEvent(this, &TfrmSimpleBody::FormShow);
  OnActivate = TNotifyEvent(this, &TfrmSimpleBody::FormActivate);
  OnCloseQuery = TCloseQueryEvent(this, &TfrmSimpleBody::FormCloseQuery);
  OnClose = TCloseEvent(this, &TfrmSimpleBody::FormClose);
  OnDestroy = TNotifyEvent(this, &TfrmSimpleBody::FormDestroy);
  OnKeyDown = TKeyEvent(this, &TfrmSimpleBody::FormKeyDown);
#if EDITION != 50
  // Edition 5.0 keeps the base form's key press and resize, and its three
  // status panels (no record counter).
  OnKeyPress = TKeyPressEvent(this, &TfrmSimpleBody::FormKeyPress);
  OnResize = TNotifyEvent(this, &TfrmSimpleBody::FormResize);

  // Status: state, free text, the counter's label and the counter.
  if (Status != nullptr) {
    // Replaces the base form's panels. ShowRecordCount writes panel 3 and FormResize stretches
    // panel 1, so the order of this list is tied to both.
    Status->ClearPanels();
    // Panels 0 and 2 hold the English words too.
    const std::pair<const char*, int> panels[] = {
        {"浏览", 56}, {"", 150}, {"单据笔数", 80}, {"0/0", 50}, {"", 60}};
    for (const auto& [text, width] : panels) {
      TStatusPanel& p = Status->AddPanel();
      p.Text = text;
      p.Width = width;
    }
  }
#endif
  // Each base control is tested for null before use.
  for (TControl* hidden : std::initializer_list<TControl*>{btnAdd, btnPrint}) {
    if (hidden != nullptr) hidden->SetVisible(false);
  }
#if EDITION == 50
  if (btnAdd != nullptr) btnAdd->SetEnabled(false);
  if (ImageList1 != nullptr) ImageList1->Tag = 6000;
#endif
  for (TControl* off : std::initializer_list<TControl*>{btnQuery, btnEdit, btnDelete, btnReFresh}) {
    if (off == nullptr) continue;
    off->SetVisible(false);
    // UpdateActions sets Enabled again while the window runs; what lasts from here is that the
    // buttons are hidden.
    off->SetEnabled(false);
  }
  btnRedact = new TToolButton(this);
  btnRedact->SetName("btnRedact");
  if (ToolBar1 != nullptr) btnRedact->SetParent(ToolBar1);
  btnRedact->Tag = 6000;
  btnRedact->SetHint("维护");
  // Index 10 is the first picture FormCreate adds behind the ten of the document window.
  btnRedact->ImageIndex = 10;
  // A check button toggles itself before OnClick is called; btnRedactClick relies on that.
  btnRedact->Style = tbsCheck;
  btnRedact->SetBounds(0, 0, 25, 25);
  btnRedact->OnClick = TNotifyEvent(this, &TfrmSimpleBody::btnRedactClick);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetCaption("");
  DBGrid = new TFDBGrid(this);
  DBGrid->SetName("DBGrid");
  DBGrid->SetParent(Panel1);
  DBGrid->SetAlign(alClient);
  DBGrid->Tag = 6000;
  DBGrid->SetFixedCols(0);
  DBGrid->SetColor(15532027);
  DBGrid->Font()->SetName("宋体");
  DBGrid->Font()->SetHeight(-13);
  DBGrid->TitleFont()->SetName("MS Sans Serif");
  DBGrid->TitleFont()->SetHeight(-11);
  // The grid starts closed for typing. SetEditMode opens it and adds the insert and delete keys to
  // the KeyOptions below.
  DBGrid->SetReadOnly(true);
  DBGrid->KeyOptions = TwwDBGridKeyOptions{dgEnterToTab};
  // The options of the document windows' body grid.
  DBGrid->SetOptions(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                                    dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit,
                                    dgWordWrap});
  DBGrid->OnCalcCellColors = TwwCalcCellColorsEvent(this, &TfrmSimpleBody::DBGridCalcCellColors);
  DBGrid->OnCalcTitleAttributes =
      TwwCalcTitleAttributesEvent(this, &TfrmSimpleBody::DBGridCalcTitleAttributes);
  DBGrid->OnDblClick = TNotifyEvent(this, &TfrmSimpleBody::DBGridDblClick);
  DBGrid->OnKeyDown = TKeyEvent(this, &TfrmSimpleBody::DBGridKeyDown);
#if EDITION == 50
  // Whole rows are selected outside edit mode; titles do not sort.
  DBGrid->SetOptions(TDBGridOptions(DBGrid->Options()).Include(dgRowSelect));
#else
  DBGrid->TitleButtons = true;
  DBGrid->OnTitleButtonClick = TwwTitleButtonClickEvent(this, &TfrmSimpleBody::DBGridTitleButtonClick);
  DBGrid->OnCalcTitleImage = TwwCalcTitleImageEvent(this, &TfrmSimpleBody::DBGridCalcTitleImage);
  SortMapList = new TImageList(this);
  SortMapList->SetName("SortMapList");
  // DBGridCalcTitleImage uses picture 0 for ascending and 1 for descending, so the order of the
  // marks matters.
  AddSortMarks(SortMapList);
  DBGrid->SetTitleImageList(SortMapList);
#endif

  if (MainMenu != nullptr) MainMenu->Tag = 6000;
  for (TMenuItem* item : std::initializer_list<TMenuItem*>{miAdd, miQuery, miEdit, miDelete}) {
    if (item == nullptr) continue;
    item->SetEnabled(false);
    item->SetVisible(false);
  }
  // Leaves F7, set on miRedact below, as the edit key this window defines.
  if (miEdit != nullptr) miEdit->SetShortCut(0);
  if (miManager != nullptr) miManager->SetVisible(false);
  miRedact = new TMenuItem(this);
  miRedact->SetName("miRedact");
  miRedact->SetCaption("维护(&E)");
  miRedact->SetShortCut(vcl::ShortCut(VK_F7, {}));
  miRedact->Tag = 2000;
  miRedact->OnClick = TNotifyEvent(this, &TfrmSimpleBody::miRedactClick);
  // Goes right behind miAdd. If miAdd is not in this menu, IndexOf gives -1 and the item lands at
  // place 0.
  if (miData != nullptr) miData->Insert(miData->IndexOf(miAdd) + 1, miRedact);
  // Navigation moves the detail rows, not the owner's documents.
  const std::pair<TMenuItem*, TToolButton*> moves[] = {
      {miFirst, btnFirst}, {miPrior, btnPrior}, {miNext, btnNext}, {miLast, btnLast}};
  const TNotifyEvent handlers[] = {
      TNotifyEvent(this, &TfrmSimpleBody::miFirstClick), TNotifyEvent(this, &TfrmSimpleBody::miPriorClick),
      TNotifyEvent(this, &TfrmSimpleBody::miNextClick), TNotifyEvent(this, &TfrmSimpleBody::miLastClick)};
  // The two arrays are matched by position: first, prior, next, last. Menu item and button of one
  // pair share a handler.
  for (size_t i = 0; i < std::size(moves); ++i) {
    if (moves[i].first != nullptr) moves[i].first->OnClick = handlers[i];
    if (moves[i].second != nullptr) moves[i].second->OnClick = handlers[i];
  }
}

// Null when the owner is absent or not a TfrmBase; callers test for it.
TfrmBase* TfrmSimpleBody::OwnerWindow() const { return As<TfrmBase>(Owner()); }

// Null for a dataset that is not a client dataset. Index, packet and clone work is then skipped or
// refused by the callers.
TCustomClientDataSet* TfrmSimpleBody::DetailClient() const { return As<TCustomClientDataSet>(DetailDataSet); }

int TfrmSimpleBody::OwnerEditState() const {
  TfrmBase* owner = OwnerWindow();
  return owner != nullptr ? owner->EditState() : 0;
}

bool TfrmSimpleBody::DetailEditing() const { return IsEditing(DetailDataSet); }

const std::vector<AnsiString>& TfrmSimpleBody::MasterKeyNames() const {
  // The split list is kept with the text it came from and made again when MasterKeys differs. The
  // returned reference therefore holds just until the keys change; code that writes fields
  // meanwhile takes a copy.
  if (!masterKeyNames_ || masterKeyNames_->first != MasterKeys)
    masterKeyNames_.emplace(MasterKeys, KeyNames(MasterKeys));
  return masterKeyNames_->second;
}

const std::vector<AnsiString>& TfrmSimpleBody::DetailKeyNames() const {
  // Cached in the same way against DetailKeys; the grid asks for this list for each title it
  // draws.
  if (!detailKeyNames_ || detailKeyNames_->first != DetailKeys)
    detailKeyNames_.emplace(DetailKeys, KeyNames(DetailKeys));
  return detailKeyNames_->second;
}

namespace {

TFieldCache& CacheOf(std::unique_ptr<TFieldCache>& Cache, TDataSet* DataSet, TdmRadical* Module) {
  // The data module's cache of the dataset where it keeps one: the same
  // answers, made once for every window over the dataset.
  if (Module != nullptr && DataSet != nullptr)
    if (TFieldCache* shared = Module->FieldCacheOf(DataSet)) return *shared;
  // The window's own cache is tied to one dataset and made anew when another takes its place, as
  // its fields would belong to the old one.
  if (Cache == nullptr || Cache->DataSet() != DataSet) Cache = std::make_unique<TFieldCache>(DataSet);
  return *Cache;
}

}  // namespace

TFieldCache& TfrmSimpleBody::DetailFields() { return CacheOf(detailFields_, DetailDataSet, DataModule); }
TFieldCache& TfrmSimpleBody::MasterFields() { return CacheOf(masterFields_, MasterDataSet, DataModule); }

bool TfrmSimpleBody::DetailHasRows() const {
  // A closed dataset counts as having no rows; Active is tested before IsEmpty is asked.
  return DetailDataSet != nullptr && DetailDataSet->Active() && !DetailDataSet->IsEmpty();
}

#if EDITION != 50
void TfrmSimpleBody::FormCreate(TObject* Sender) {
  // The base form's component pass only: the document windows' creation
  // chain (broker, stand-alone start) belongs to the owner.
  TMzForm::FormCreate(Sender);
  // The tool bar's pictures, as every document window loads them, and its
  // visible buttons side by side.
  if (ImageList1 != nullptr && ImageList1->ResourceLoad(HInstance, "frmBaseTools", clFuchsia)) {
    // The detail windows' own pictures follow the document window's ten.
    TImageList own(nullptr);
    // With ten pictures loaded, the first one added gets index 10, the one btnRedact shows. With
    // any other count the indexes would shift, so nothing is added.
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
    // Rights and permissions come from the owner, since this window's InitSysParams neither
    // connects to the server nor parses rights. The broker pointer is the owner's own object.
    Rights = owner->Rights;
    Permissions = owner->Permissions;
    Broker = owner->Broker;
  }
  // A clone already made is kept.
  if (DetailClone == nullptr) {
    DetailClone = new TClientDataSet(this);
    DetailClone->SetName("DetailClone");
  }
  // The owner's converter runs over the definition's texts first, so that
  // the texts the set-up takes from the language packages (already in the
  // interface's code page) are not converted a second time.
  if (owner != nullptr) {
    ProgramFile = owner->ProgramFile;
    MzConverter = owner->MzConverter;
  }
  ConvertForm();
  if (Broker != nullptr) SetCaption(Broker->ProgramName() + "[" + Broker->GetSysValue("VAD002") + "]");
  // Initialize is not called on this path; these steps take its place. InitSysParams goes first
  // because it finds the datasets and the data module, and its Abort ends the creation when the
  // grid has no rows to show.
  InitSysParams();
  InitDefaults();
  InitControls();
  ApplyRights();
}
#endif

void TfrmSimpleBody::InitSysParams() {
  TDataSource* source = DBGrid != nullptr ? DBGrid->DataSource() : nullptr;
  if (source == nullptr || source->DataSet() == nullptr) {
    // The window cannot work without its rows: it is not created.
    if (Broker != nullptr) Broker->MsgBox("E", "000032", {AnsiString(kNoDataSetText)}, false);
    Abort();
  }
  DetailSource = source;
  DetailDataSet = source->DataSet();
  // For a nested dataset the master is the dataset holding the nested field. A detail that is not
  // nested has none, and key copying is then skipped.
  MasterDataSet =
      DetailDataSet->DataSetField() != nullptr ? DetailDataSet->DataSetField()->DataSet() : nullptr;
  if (Broker != nullptr) SetCaption(Broker->ProgramName() + "[" + Broker->GetSysValue("VAD002") + "]");
  // Climbs to the outermost dataset: for rows nested in a body nested in a head it ends at the
  // head. Without nesting TopMaster is the detail itself.
  TopMaster = DetailDataSet;
  while (TopMaster->DataSetField() != nullptr && TopMaster->DataSetField()->DataSet() != nullptr)
    TopMaster = TopMaster->DataSetField()->DataSet();
  // Needs DetailDataSet, DetailSource and MasterDataSet, so it follows their assignment.
  TakeOverEvents();
  // When the source's owner is no TdmRadical, DataModule keeps its earlier value.
  if (auto* dm = As<TdmRadical>(source->Owner())) DataModule = dm;
  // Asks each object to report its destruction, so that Notification can clear the pointer before
  // anything here uses it again.
  for (TComponent* watched :
       std::initializer_list<TComponent*>{DetailSource, DetailDataSet, MasterDataSet, TopMaster, DataModule})
    if (watched != nullptr) watched->FreeNotification(this);
  if (Broker != nullptr) {
    DateLayout = StrToIntDef(Broker->GetSysValue("SYS001"), 1);
    DateSeparator = Broker->GetSysValue("SYS002");
  }
  // Gives the clone the detail's structure without rows; RefreshClone fills it when editing
  // starts.
  CreateEmptyCopy(DetailDataSet, DetailClone, this);
}

void TfrmSimpleBody::TakeOverEvents() {
  if (MasterDataSet != nullptr) {
    // Take keeps the handler found on the dataset and sets this window's in its place. The
    // handlers below call the kept one through CallSaved, so the data module's own rules still
    // run.
    masterAfterOpen_.Take(MasterDataSet->AfterOpen, Bind(this, &TfrmSimpleBody::MasterAfterOpen));
    masterNewRecord_.Take(MasterDataSet->OnNewRecord, Bind(this, &TfrmSimpleBody::MasterNewRecord));
  }
  beforePost_.Take(DetailDataSet->BeforePost, Bind(this, &TfrmSimpleBody::DetailBeforePost));
  afterPost_.Take(DetailDataSet->AfterPost, Bind(this, &TfrmSimpleBody::DetailAfterPost));
  afterOpen_.Take(DetailDataSet->AfterOpen, Bind(this, &TfrmSimpleBody::DetailAfterOpen));
#if EDITION != 50
  // Edition 5.0 shows no record counter: the detail's scroll stays its own.
  afterScroll_.Take(DetailDataSet->AfterScroll, Bind(this, &TfrmSimpleBody::DetailAfterScroll));
#endif
  afterDelete_.Take(DetailDataSet->AfterDelete, Bind(this, &TfrmSimpleBody::DetailAfterDelete));
  newRecord_.Take(DetailDataSet->OnNewRecord, Bind(this, &TfrmSimpleBody::DetailNewRecord));
  // Taken on the data source, not on the dataset like the others.
  stateChange_.Take(DetailSource->OnStateChange, Bind(this, &TfrmSimpleBody::DetailStateChange));
}

void TfrmSimpleBody::GiveBackEvents() {
  for (auto* e : {&masterAfterOpen_, &masterNewRecord_, &beforePost_, &afterPost_, &afterOpen_, &afterScroll_,
                  &afterDelete_, &newRecord_})
    e->GiveBack();
  stateChange_.GiveBack();
}

void TfrmSimpleBody::Notification(TComponent* AComponent, TOperation Operation) {
  TfrmBase::Notification(AComponent, Operation);
  // Insertions are passed to the base form and need nothing more here.
  if (Operation != opRemove) return;
  if (AComponent == MasterDataSet) {
    // Drop instead of GiveBack: the dataset is being destroyed, so there is no event left to hand
    // the saved handler back to.
    masterAfterOpen_.Drop();
    masterNewRecord_.Drop();
    MasterDataSet = nullptr;
  }
  if (AComponent == DetailDataSet) {
    for (auto* e : {&beforePost_, &afterPost_, &afterOpen_, &afterScroll_, &afterDelete_, &newRecord_})
      e->Drop();
    DetailDataSet = nullptr;
  }
  if (AComponent == DetailSource) {
    stateChange_.Drop();
    DetailSource = nullptr;
  }
  // Separate tests, not an else chain: without a master the detail is also TopMaster, and both
  // pointers must be cleared in the same call.
  if (AComponent == TopMaster) TopMaster = nullptr;
  if (AComponent == DataModule) DataModule = nullptr;
}

void TfrmSimpleBody::InitDefaults() {
  TfrmBase::InitDefaults();
  if (Broker == nullptr) return;
  // The two key lists are taken as a pair from one source, M11 with H11 or D11 with F11. They must
  // not be mixed, as CopyMasterKeys matches them by position.
  if (!Trim(Broker->GetServerValue("H11_KEY")).empty()) {
    MasterKeys = Broker->GetServerValue("M11_KEY");
    DetailKeys = Broker->GetServerValue("H11_KEY");
  } else {
    MasterKeys = Broker->GetServerValue("D11_KEY");
    DetailKeys = Broker->GetServerValue("F11_KEY");
  }
}

void TfrmSimpleBody::InitControls() { TfrmBase::InitControls(); }

void TfrmSimpleBody::FormDestroy(TObject* Sender) {
  // Done before the base clean-up; a handler left behind on the dataset would point into a
  // destroyed window.
  GiveBackEvents();
  TfrmRadical::FormDestroy(Sender);
  // DetailClone is owned by the window and goes with it.
}

// ---------------------------------------------------------------------------
// The taken-over events

void TfrmSimpleBody::DetailBeforePost(TDataSet* DataSet) {
  // Required fields are checked first, so the saved handler does not see an incomplete row. The
  // window's own refusal comes last, after PrepareDetailPost has had its turn. Abort raises
  // EAbort, which stops the post without a further message.
  if (!CheckRequired(DetailDataSet)) Abort();
  beforePost_.CallSaved(DataSet);
  PrepareDetailPost();
  if (RejectDetailRecord()) Abort();
}

void TfrmSimpleBody::DetailAfterPost(TDataSet* DataSet) {
  afterPost_.CallSaved(DataSet);
  // The change is reported after the saved handler has run, and just while the master itself is
  // being edited or inserted. DetailAfterDelete does the same.
  if (IsEditing(MasterDataSet)) DetailChanged();
}

void TfrmSimpleBody::DetailAfterDelete(TDataSet* DataSet) {
  afterDelete_.CallSaved(DataSet);
  if (IsEditing(MasterDataSet)) DetailChanged();
}

void TfrmSimpleBody::DetailNewRecord(TDataSet* DataSet) {
  // The order matters: stamps and keys first, then FillNullFields for what is still null, and the
  // saved handler last, so the defaults it sets win over the ones made here.
  StampNewRow();
  FillKeyFields();
  FillNullFields(DetailDataSet, DetailFields());
  newRecord_.CallSaved(DataSet);
}

void TfrmSimpleBody::DetailAfterOpen(TDataSet* DataSet) { afterOpen_.CallSaved(DataSet); }

void TfrmSimpleBody::MasterNewRecord(TDataSet* DataSet) {
#if EDITION == 50
  // A new master has no rows yet: neither has the copy.
  if (DetailClone != nullptr && DetailClone->Active()) DetailClone->EmptyDataSet();
#endif
  masterNewRecord_.CallSaved(DataSet);
}

void TfrmSimpleBody::DetailAfterScroll(TDataSet* DataSet) {
  ShowRecordCount();
  afterScroll_.CallSaved(DataSet);
}

void TfrmSimpleBody::MasterAfterOpen(TDataSet* DataSet) {
  auto* detail = DetailClient();
  // In a client dataset a packet size of 0 fetches the structure without rows. It is set only
  // while the detail is closed.
  if (detail != nullptr && !detail->Active()) detail->PacketRecords = 0;
  masterAfterOpen_.CallSaved(DataSet);
  // The saved handler may have opened the detail already; it is opened here just when that did not
  // happen.
  if (DetailDataSet != nullptr && !DetailDataSet->Active()) DetailDataSet->Open();
}

void TfrmSimpleBody::DetailStateChange(TObject* Sender) {
  // Notification can have cleared the dataset while the source still reports a change.
  if (DetailDataSet == nullptr) return;
  switch (DetailDataSet->State()) {
    case dsEdit:
      ShowState(2);
      break;
    case dsInsert:
      ShowState(3);
      break;
    default:
      ShowState(1);
      break;
  }
}

void TfrmSimpleBody::ShowRecordCount() {
  // Panel 3 exists only with at least four panels; edition 5.0 keeps three and leaves here.
  if (Status == nullptr || Status->PanelCount() < 4 || DetailDataSet == nullptr) return;
  const int no = DetailDataSet->Active() ? DetailDataSet->RecNo() : 0;
  const int count = DetailDataSet->Active() ? DetailDataSet->RecordCount() : 0;
  // Row 3 of 12 shows "3/12". A closed or empty dataset, or one without a current row number,
  // shows "0/0".
  const AnsiString text = no > 0 && count > 0 ? IntToStr(no) + "/" + IntToStr(count) : AnsiString("0/0");
  Status->Panels(3).Text = ConvertToUI(text);
  Status->Invalidate();
}

void TfrmSimpleBody::StampNewRow() {
  TFieldCache& fields = DetailFields();
  TField* flag = fields.Find("FLAG");
  // A negative FLAG marks a row already stamped. The last stamp writes "-1", so a second call for
  // the same row changes nothing.
  if (FlagValue(flag) < 0) return;
  // Columns the dataset does not have are passed over, so one list serves tables of different
  // make-up.
  auto stamp = [&fields](const char* name, const AnsiString& value) {
    if (TField* f = fields.Find(name)) SetFieldText(f, value, false);
  };
  if (Broker != nullptr) {
    stamp("COMPANY", Broker->CompanyID);
    stamp("CREATOR", Broker->UserID);
    stamp("USR_GROUP", Broker->UserGroup);
  }
  stamp("CREATE_DATE", DataModule != nullptr ? DataModule->Today : AnsiString());
  stamp("FLAG", "-1");
}

// ---------------------------------------------------------------------------
// Keys of new rows

void TfrmSimpleBody::CopyMasterKeys() {
  if (MasterDataSet == nullptr || DetailDataSet == nullptr) return;
  // Copies: the writes run rules, which may change the key lists.
  const std::vector<AnsiString> masters = MasterKeyNames(), details = DetailKeyNames();
  // Keys are paired by position and the shorter list sets the end. Masters A, B with details X, Y,
  // Z copy A to X and B to Y; Z stays the row's own.
  for (size_t i = 0; i < masters.size() && i < details.size(); ++i) {
    TField* from = MasterFields().Find(masters[i]);
    TField* to = DetailFields().Find(details[i]);
    if (from == nullptr || to == nullptr) continue;
    // A browsed row must be put into edit before a write. A row in edit or insert is already open
    // and goes on as it is.
    if (DetailDataSet->State() == dsBrowse) DetailDataSet->Edit();
    SetFieldText(to, from->AsString(), false);
  }
}

void TfrmSimpleBody::FillKeyFields() {
  if (MasterDataSet == nullptr || DetailDataSet == nullptr) return;
  // A master still being inserted may not have its final key, so text keys get PendingKeyText for
  // now; SyncDetailKeys can later write the master's values over it.
  if (MasterDataSet->State() == dsInsert) {
    const std::vector<AnsiString> details = DetailKeyNames();
    // Leaves out the last key, the row's own: X, Y, Z fills X and Y. Adding to i instead of
    // subtracting from size() keeps an empty list from wrapping round to a huge count.
    for (size_t i = 0; i + 1 < details.size(); ++i) {
      TField* key = DetailFields().Find(details[i]);
      if (key != nullptr && IsTextField(key)) SetFieldText(key, PendingKeyText, false);
    }
  } else {
    CopyMasterKeys();
  }
  // The next number is looked for in the clone, because moving through DetailDataSet would leave
  // the new row. The clone must therefore be current, which StartEdit sees to. An empty answer
  // leaves the field alone.
  if (!Trim(SerialField).empty() && DetailClone != nullptr) {
    if (TField* serial = DetailFields().Find(Trim(SerialField))) {
      AnsiString next;
      NextSerial(DetailClone, serial->FieldName, next);
      if (!next.empty()) SetFieldText(serial, next, false);
    }
  }
  // Tokens count from 1. In "QTY->AMT" the arrow is at 3, so the source is "QTY" and the target
  // starts at 5, "AMT". Entries without an arrow or with an unknown field are skipped.
  for (int i = 1; i <= TokenCount(MasterDetailMap, ","); ++i) {
    const AnsiString pair = Trim(GetToken(MasterDetailMap, ",", i));
    const size_t arrow = pair.find("->");
    if (arrow == AnsiString::npos) continue;
    TField* from = MasterFields().Find(Trim(pair.substr(0, arrow)));
    TField* to = DetailFields().Find(Trim(pair.substr(arrow + 2)));
    // Equal values are not written again, which spares the field's change rules.
    if (from != nullptr && to != nullptr && from->AsString() != to->AsString())
      SetFieldText(to, from->AsString(), false);
  }
}

void TfrmSimpleBody::SyncDetailKeys() {
  if (DetailDataSet == nullptr || !DetailDataSet->Active() || DetailDataSet->IsEmpty()) return;
  auto* client = DetailClient();
  // The order in use may come from a named index or from a field list, so both are kept for
  // restore.
  const AnsiString index = client != nullptr ? client->IndexFieldNames() : AnsiString();
  const AnsiString indexName = client != nullptr ? client->IndexName() : AnsiString();
  TDataEvents events;
  // Keeps the grid from following the walk through the rows; restore undoes it on each way out.
  DetailDataSet->DisableControls();
  SuspendDataEvents(DetailSource, events);
  auto restore = [&] {
    ResumeDataEvents(DetailSource, events);
    if (client != nullptr) {
      // In a client dataset index name and index fields replace each other, so just one is set
      // back, the name if there was one.
      if (!indexName.empty())
        client->SetIndexName(indexName);
      else
        client->SetIndexFieldNames(index);
    }
    DetailDataSet->EnableControls();
  };
  try {
    // The loop rewrites key fields. Under an index on those keys a posted row could move, and rows
    // would be skipped or met twice; CopyMasterKeys writes by key list, so an order by FLAG holds
    // still unless FLAG is itself a key.
    if (client != nullptr) client->SetIndexFieldNames("FLAG");
    DetailDataSet->First();
    while (!DetailDataSet->Eof()) {
      try {
        DetailDataSet->Edit();
        CopyMasterKeys();
        DetailDataSet->Post();
      } catch (const EAbort&) {
        // A refusal by EAbort has had its message where it was raised, so it is passed on without
        // another.
        DetailDataSet->Cancel();
        throw;
      } catch (const Exception& e) {
        // Nothing is saved with pending keys: the save stops, naming the row.
        DetailDataSet->Cancel();
        AnsiString row;
        // Read after Cancel, so the message shows the row's stored keys joined by "-", such as
        // "A01-0003".
        for (const AnsiString& name : DetailKeyNames())
          if (TField* f = DetailDataSet->FindField(name)) row += (row.empty() ? "" : "-") + f->AsString();
        if (Broker != nullptr) Broker->MsgBox("E", "000032", {row + ": " + AnsiString(e.what())}, false);
        // This Abort is raised inside the outer try, so the order and the controls are restored
        // before the caller sees it.
        Abort();
      }
      DetailDataSet->Next();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---------------------------------------------------------------------------
// Edit mode

void TfrmSimpleBody::btnRedactClick(TObject* Sender) {
  // Posting and switching the button can lead back into this handler; the flag turns such a nested
  // click away.
  if (redactBusy_) return;
  redactBusy_ = true;
  try {
    // The click has already toggled the button: undo it first.
    const bool pressed = !btnRedact->Down();
    btnRedact->SetDown(pressed);
    bool failed = false;
    if (pressed && DetailEditing()) {
      try {
        DetailDataSet->Post();
      } catch (...) {
        failed = true;  // stays in edit mode
      }
    }
    if (!failed) {
      btnRedact->SetDown(!pressed);
      SetEditMode(!pressed);
    }
    // The button ends up showing the mode actually reached, which differs from the wish when
    // SetEditMode could not switch.
    btnRedact->SetDown(EditMode);
  } catch (...) {
    // Cleared on the error path too; otherwise the button would ignore later clicks.
    redactBusy_ = false;
    throw;
  }
  redactBusy_ = false;
}

void TfrmSimpleBody::miRedactClick(TObject* Sender) {
  // The button's enabled state speaks for the menu command as well, so F7 has no effect while the
  // button is disabled.
  if (btnRedact != nullptr && !btnRedact->Enabled()) return;
  SetEditMode(!EditMode);
}

void TfrmSimpleBody::SetEditMode(bool On) {
  if (On) {
    // With rows present StartEdit gives true. On an empty detail it appends a row and gives false,
    // but the dataset is then inserting, so DetailEditing makes the result true.
    btnRedact->SetDown(StartEdit() || DetailEditing());
  } else {
    btnRedact->SetDown(false);
    if (DetailEditing()) {
      try {
        // A changed row is saved; one nobody typed into is cancelled, so an untouched new row does
        // not stay behind.
        if (DetailDataSet->Modified())
          DetailDataSet->Post();
        else
          DetailDataSet->Cancel();
      } catch (...) {
        // A refused row keeps the button down, and the code below then keeps the grid open for
        // correcting it.
        btnRedact->SetDown(true);
      }
    }
  }
  // From here on everything follows the button's state, so the grid's ReadOnly, its key options
  // and EditMode cannot disagree.
  const bool pressed = btnRedact->Down();
  DBGrid->SetReadOnly(!pressed);
#if EDITION == 50
  // One cell is selected while editing, the whole row otherwise.
  TDBGridOptions options = DBGrid->Options();
  DBGrid->SetOptions(pressed ? options.Exclude(dgRowSelect) : options.Include(dgRowSelect));
#endif
  if (pressed)
    DBGrid->KeyOptions.Include(dgAllowInsert).Include(dgAllowDelete);
  else
    DBGrid->KeyOptions.Exclude(dgAllowInsert).Exclude(dgAllowDelete);
  EditMode = pressed;
}

bool TfrmSimpleBody::StartEdit() {
  // A dataset already editing or inserting gives false too; SetEditMode then decides by
  // DetailEditing.
  if (DetailDataSet == nullptr || DetailDataSet->State() != dsBrowse) return false;
  // The clone is filled before any row is added, because FillKeyFields takes the next serial
  // number from it during the append.
  if (!RefreshClone()) throw Exception("simple body clone error!!");
  if (!DetailDataSet->IsEmpty()) return true;
  AddRecord(true);
  return false;
}

// ---------------------------------------------------------------------------
// Record commands

bool TfrmSimpleBody::AddRecord(bool Prepare) {
  if (DetailDataSet == nullptr || !DetailDataSet->Active()) return false;
  if (MasterDataSet != nullptr) {
    // A row cannot be tied to a master whose key is empty. The refusal raises EAbort instead of
    // returning false, so the steps that called this stop as well.
    for (const AnsiString& name : MasterKeyNames()) {
      TField* key = MasterDataSet->FindField(name);
      if (key != nullptr && (key->IsNull() || key->AsString().empty())) {
        if (Broker != nullptr) Broker->MsgBox("E", "100063", {}, false);
        Abort();
      }
    }
  }
  // A row already being inserted is used instead of appending a second one. Append runs
  // DetailNewRecord, which fills stamps and keys.
  if (DetailDataSet->State() != dsInsert) DetailDataSet->Append();
  if (DBGrid != nullptr) {
    // Typing starts in the first column; an empty grid has none to select.
    if (DBGrid->FieldCount() > 0) DBGrid->SetSelectedIndex(0);
    if (DBGrid->CanFocus()) DBGrid->SetFocus();
  }
  return true;
}

bool TfrmSimpleBody::EditRecord() { return true; }

bool TfrmSimpleBody::DeleteRecord(bool Ask) {
  if (!DetailHasRows()) return false;
  // It returns nothing, so it can refuse only by raising. It comes before the question, so the
  // user is not asked about a row that may not be deleted.
  RefuseDeletion();
  // Without a broker the question cannot be put, and that counts as no.
  if (Ask && (Broker == nullptr || Broker->MsgBox("C", "000001", {AnsiString()}, false) != mrOk))
    return false;
  try {
    DetailDataSet->Delete();
  } catch (const EAbort&) {
    // EAbort goes on to the caller unchanged; other errors become message 000007 and a false
    // result.
    throw;
  } catch (const Exception&) {
    if (Broker != nullptr) Broker->MsgBox("E", "000007", {AnsiString()}, false);
    return false;
  }
  return true;
}

bool TfrmSimpleBody::SaveRecord() {
  if (!DetailEditing()) return false;
  // Errors from the post, the refusals of DetailBeforePost among them, go through to the caller.
  DetailDataSet->Post();
  return true;
}

bool TfrmSimpleBody::CancelEdit(bool Ask) {
  if (DetailDataSet == nullptr) return false;
  // Selects the question: 000004 for a new row, 000002 for a changed one.
  const bool inserting = DetailDataSet->State() == dsInsert;
  if (!DetailEditing() || !DetailDataSet->Modified()) return false;
  if (Ask && (Broker == nullptr ||
              Broker->MsgBox("C", inserting ? "000004" : "000002", {AnsiString()}, false) != mrOk))
    return false;
  DetailDataSet->Cancel();
  return true;
}

bool TfrmSimpleBody::CheckRequired(TDataSet* DataSet) {
  if (DataSet == DetailDataSet && DetailDataSet != nullptr) {
    // The base form's check over the key list alone, built again only when
    // the keys, the leaving out of the last or the dataset's name changed.
    if (!keyRequired_ || keyRequired_->Keys != DetailKeys || keyRequired_->SkipLast != SkipLastKeyCheck ||
        keyRequired_->DataSetName != DetailDataSet->Name()) {
      std::vector<AnsiString> keys = DetailKeyNames();
      // With SkipLastKeyCheck the last key may stay empty: X, Y, Z is then checked as "X,Y".
      if (SkipLastKeyCheck && !keys.empty()) keys.pop_back();
      AnsiString list;
      for (const AnsiString& k : keys) list += (list.empty() ? "" : ",") + k;
      // The three values the list depends on are stored beside it, so the comparison above notices
      // a change in any of them.
      keyRequired_.emplace(TKeyRequired{
          DetailKeys, SkipLastKeyCheck, DetailDataSet->Name(),
          list.empty() ? AnsiString()
                       : BuildRequiredFields(DetailDataSet->Name() + ":" + list, EDITION == 50)});
    }
    if (!keyRequired_->List.empty() && !CheckRequiredIn(DataSet, keyRequired_->List)) return false;
  }
  // The key check is an addition: the base form's own list is checked afterwards, and for other
  // datasets it is the only check.
  return TfrmBase::CheckRequired(DataSet);
}

void TfrmSimpleBody::UpdateActions() {
  if (DetailDataSet == nullptr || btnRedact == nullptr) return;
  // T: the outermost document is being edited. B: the detail is open and no row is in work. R:
  // there is a row to act on.
  const bool T = IsEditing(TopMaster);
  const bool B = DetailDataSet->Active() && DetailDataSet->State() == dsBrowse;
  const bool R = DetailHasRows();
  // Each command needs its own switch and its own permission bit: 1 add, 2 edit, 4 query, 8
  // delete. Permissions 5 would allow add and query alone.
  const bool add = B && T && CanAdd && (Permissions & 0x01);
  const bool query = B && T && CanQuery && (Permissions & 0x04);
  const bool edit = R && B && T && CanEdit && (Permissions & 0x02);
  const bool del = R && B && T && CanDelete && (Permissions & 0x08);
  SetEnabledIf(btnAdd, add);
  SetEnabledIf(miAdd, add);
  SetEnabledIf(btnQuery, query);
  SetEnabledIf(miQuery, query);
  SetEnabledIf(btnEdit, edit);
  SetEnabledIf(miEdit, edit);
  SetEnabledIf(btnDelete, del);
  SetEnabledIf(miDelete, del);
  // Depends on the top master alone, so edit mode can still be left while a row is being typed.
  SetEnabledIf(btnRedact, T);
  SetEnabledIf(miRedact, T);
  // Leaving by the menu has to wait until the open row is posted or cancelled.
  SetEnabledIf(miExit, B);
}

void TfrmSimpleBody::LoadGridLayouts() {
#if EDITION == 50
  // The base form's layouts (the common folder).
  TfrmBase::LoadGridLayouts();
  return;
#endif
  if (DBGrid == nullptr || DBGrid->DataSource() == nullptr || DBGrid->DataSource()->DataSet() == nullptr ||
      Broker == nullptr)
    return;
  AnsiString program;
  GetProgramID(program);
  // Layouts are loaded for each grid the window owns that shows a dataset, under the user and the
  // program id with "C" added.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* grid = As<TCustomDBGrid>(Components(i)); grid != nullptr && grid->DataSet() != nullptr)
      LoadGridLayout(Broker->UserID, program + "C", grid->DataSet(), -1);
}

void TfrmSimpleBody::GetHelpContext(const AnsiString& Base, AnsiString& Context) {
  Context = Base + "0000";
  if (!Active()) return;
  TWinControl* control = ActiveControl();
  if (control == nullptr) return;
  // A help context set on the control replaces the whole result; Base is not put in front of it.
  if (control->HelpContext != 0) {
    Context = IntToStr(control->HelpContext);
    return;
  }
  // Takes up to three characters from the third on: "MB002" gives "002". Names of two characters
  // or fewer give an empty text.
  auto middle = [](const AnsiString& name) { return name.size() > 2 ? name.substr(2, 3) : AnsiString(); };
  for (TControl* c = control; c != nullptr; c = c->Parent()) {
    // The nearest grid around the control decides. With Base "5" and the field "MB002" the context
    // is "51002"; a grid without a selected field keeps the "0000" form.
    if (auto* grid = As<TCustomDBGrid>(c)) {
      if (TField* field = grid->SelectedField()) Context = Base + "1" + middle(field->FieldName);
      return;
    }
  }
  if (IsPublishedProp(control, "DataField") && IsPublishedProp(control, "DataSource")) {
    auto* source = As<TDataSource>(GetObjectProp(control, "DataSource"));
    if (source != nullptr && source->DataSet() != nullptr && SameText(source->DataSet()->Name(), "cdsMain"))
      Context = Base + "1" + middle(GetStrProp(control, "DataField"));
  }
}

// ---------------------------------------------------------------------------
// Showing, activating, closing

void TfrmSimpleBody::FormShow(TObject* Sender) {
  // Calls the root form's handler directly, passing over any that TfrmBase has.
  TfrmRadical::FormShow(Sender);
  UpdateActions();
  if (DBGrid != nullptr) {
    // Field widths are raised before the columns are fitted, so the fitting already sees the wider
    // values.
    WidenFieldsToTitles(DetailDataSet);
    FitGridColumns(DBGrid);
  }
  ShowRecordCount();
  // Under a document being edited, an empty detail opens straight in edit mode, and StartEdit then
  // appends the first row. Otherwise the window opens for browsing.
  SetEditMode(IsEditing(TopMaster) && DetailDataSet != nullptr && DetailDataSet->Active() &&
              DetailDataSet->IsEmpty());
  // The width ends where it began; the two changes make the window run its resize handling once it
  // is visible.
  SetWidth(Width() + 2);
  SetWidth(Width() - 2);
  AnsiString dateMask;
  if (DataModule != nullptr) DataModule->DateFieldEditMask(dateMask);
  // An empty mask has to end it here: it would equal the mask of each field that has none, and
  // those would be taken for dates.
  if (DetailDataSet == nullptr || dateMask.empty()) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (!Is<TwwDBComboDlg>(c) && !Is<TwwDBComboBox>(c)) continue;
    if (!IsPublishedProp(c, "DataField")) continue;
    TField* field = DetailDataSet->FindField(GetStrProp(c, "DataField"));
    // A field counts as a date when its mask equals the data module's date mask; its combo then
    // gets the date check on leaving.
    if (field != nullptr && field->EditMask == dateMask)
      static_cast<TWinControl*>(c)->OnExit =
          TNotifyEvent(static_cast<TfrmBase*>(this), &TfrmBase::DateComboExit);
  }
}

void TfrmSimpleBody::FormActivate(TObject* Sender) {
  // Read at each activation, since the owner's state can change while this window is in the
  // background.
  SetEditState(OwnerEditState());
  if (TfrmBase* owner = OwnerWindow()) {
    AddRequiredFields(owner->RequiredFields());
#if EDITION != 50
    DocumentFields = owner->DocumentFields;
#endif
  }
}

void TfrmSimpleBody::FormCloseQuery(TObject* Sender, bool& CanClose) {
  CanClose = true;
  if (!DetailEditing()) return;
  // A row nobody typed into is dropped; a refused row keeps the window open.
  try {
    if (DetailDataSet->Modified())
      DetailDataSet->Post();
    else
      DetailDataSet->Cancel();
  } catch (const EAbort&) {
    // DetailBeforePost refuses a row through Abort, which arrives here as EAbort.
    CanClose = false;
  }
}

void TfrmSimpleBody::FormResize(TObject* Sender) {
  TfrmRadical::FormResize(Sender);
  // The free-text panel takes up the change in width: a window 600 wide gives it 390.
  if (Status != nullptr && Status->PanelCount() > 1) Status->Panels(1).Width = Width() - 210;
}

// ---------------------------------------------------------------------------
// Keys

void TfrmSimpleBody::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Lookup keys write into the row, so they are passed on in edit mode alone.
  if (EditMode && OpenLookupKey(Key)) return;
  if (Key == VK_ESCAPE && DataModule != nullptr && DetailDataSet != nullptr) {
    // Handled here: the grid does not cancel the row behind the question.
    Key = 0;
    if (DetailEditing())
      CancelEdit(true);
    else
      CloseForm();
  }
}

void TfrmSimpleBody::FormKeyPress(TObject* Sender, char& Key) {
  if (ActiveControl() != nullptr) TfrmRadical::FormKeyPress(Sender, Key);
}

void TfrmSimpleBody::DBGridKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (Key == VK_DELETE && Shift.Contains(ssCtrl) && !DBGrid->ReadOnly() && DetailHasRows()) {
    // Cleared so that the grid does not run its own deletion, with its own question, after this
    // one.
    Key = 0;
    // The refusal comes before the question, as in DeleteRecord. ReadOnly above stands for edit
    // mode, since SetEditMode sets the two together.
    RefuseDeletion();
    if (Broker != nullptr && Broker->MsgBox("C", "000005", {AnsiString()}, false) == mrOk)
      DetailDataSet->Delete();
    return;
  }
  if (Key == VK_RETURN && !DetailEditing()) {
    // Cleared so the grid does not also move to the next cell. While a row is being edited Enter
    // is left to the grid.
    Key = 0;
    CloseForm();
  }
}

void TfrmSimpleBody::SimpleBodyCustomDlg(TObject* Sender) {
  // The hook is called in both cases; key 0 lets an override see that no row is being edited. A
  // sender that is no window control arrives as null.
  Word key = DetailEditing() ? VK_F2 : 0;
  OpenF2Window(key, As<TWinControl>(Sender));
}

// ---------------------------------------------------------------------------
// Menu commands

void TfrmSimpleBody::miOKClick(TObject* Sender) { SaveRecord(); }
void TfrmSimpleBody::miCancelClick(TObject* Sender) { CancelEdit(true); }
void TfrmSimpleBody::miFirstClick(TObject* Sender) {
  // A move posts a changed row first, as dataset moves do, so DetailBeforePost can refuse it. The
  // same holds for the three commands below.
  if (DetailDataSet != nullptr) DetailDataSet->First();
}
void TfrmSimpleBody::miPriorClick(TObject* Sender) {
  if (DetailDataSet != nullptr) DetailDataSet->Prior();
}
void TfrmSimpleBody::miNextClick(TObject* Sender) {
  if (DetailDataSet != nullptr) DetailDataSet->Next();
}
void TfrmSimpleBody::miLastClick(TObject* Sender) {
  if (DetailDataSet != nullptr) DetailDataSet->Last();
}

// ---------------------------------------------------------------------------
// Grid

void TfrmSimpleBody::DBGridCalcTitleAttributes(TObject* Sender, const AnsiString& AFieldName, TFont* AFont,
                                               TBrush* ABrush, TAlignment& ATitleAlignment) {
  // The list is upper-cased, so the names are compared without regard to case.
  for (const AnsiString& key : DetailKeyNames())
    if (SameText(key, AFieldName)) {
      AFont->SetColor(DetailKeyTitleColor);
      return;
    }
}

void TfrmSimpleBody::DBGridCalcTitleImage(TObject* Sender, TField* Field,
                                          TwwTitleImageAttributes& Attributes) {
  auto* dm = As<TdmBase>(DataModule);
  auto* detail = DetailClient();
  if (dm == nullptr || detail == nullptr || Field == nullptr) return;
  // The sorted column alone gets a mark: picture 0 for ascending, 1 for descending, in the order
  // AddSortMarks stored them.
  if (dm->GetIndexField(detail) == Field) Attributes.ImageIndex = dm->IsIndexAscending(detail) ? 0 : 1;
}

void TfrmSimpleBody::DBGridTitleButtonClick(TObject* Sender, const AnsiString& AFieldName) {
  // No sorting in edit mode, as a new order would move the row being typed.
  if (EditMode) return;
  if (auto* dm = As<TdmBase>(DataModule))
    dm->SortByField(DetailClient(), AFieldName, As<TCustomClientDataSet>(MasterDataSet));
}

void TfrmSimpleBody::DBGridDblClick(TObject* Sender) {
  if (CloseOnDblClick && !DetailEditing()) CloseForm();
}

namespace {

// The master's current record as text: its key values (the whole record
// when it names no keys).
AnsiString MasterRecordText(TDataSet* Master, TFieldCache& Fields, const std::vector<AnsiString>& Keys) {
  // A closed master gives "-" and an open one at least "3|", so the text is not empty and an empty
  // cloneMaster_ can mean that there is no valid clone.
  if (Master == nullptr || !Master->Active()) return "-";
  AnsiString text = IntToStr(Master->RecNo()) + "|";
  for (const AnsiString& key : Keys)
    if (TField* f = Fields.Find(key)) {
      text += f->AsString();
      // Row 3 with the keys A01 and 0007 gives "3|A01", tab, "0007", tab. The tabs keep "A" with
      // "BC" apart from "AB" with "C".
      text += '\t';
    }
  return text;
}

}  // namespace

bool TfrmSimpleBody::RefreshClone() {
  // Cleared first, so a failed refresh is not taken for a valid clone by EnsureClone.
  cloneMaster_.clear();
#if EDITION == 50
  if (!CopyDataSetRecords(DetailDataSet, DetailClone, nullptr)) return false;
  cloneMaster_ = MasterRecordText(MasterDataSet, MasterFields(), MasterKeyNames());
  return true;
#endif
  auto* client = DetailClient();
  // A detail that is not a client dataset has no cursor to clone; the false makes StartEdit raise.
  if (client == nullptr || DetailClone == nullptr || !CloneCursorSafe(client, DetailClone)) return false;
  cloneMaster_ = MasterRecordText(MasterDataSet, MasterFields(), MasterKeyNames());
  return true;
}

bool TfrmSimpleBody::EnsureClone() {
  // The clone is used again while the master stands on the same record with the same keys; just
  // the master is compared, not the detail's rows.
  if (!cloneMaster_.empty() &&
      cloneMaster_ == MasterRecordText(MasterDataSet, MasterFields(), MasterKeyNames()))
    return true;
  return RefreshClone();
}

bool TfrmSimpleBody::DetailKeyExists(TField* Field, const AnsiString& Fields) {
  if (DetailClone == nullptr || Field == nullptr) return false;
  // Answers from the clone, so EnsureClone or StartEdit must have filled it. Searching there
  // leaves the row being typed in place.
  return IsDuplicateKey(DetailClone, Field, Fields);
}

}  // namespace dizo
