#include "forms/frmBase.h"

#include <mutex>

#include "controls/LabelledEdits.h"
#include "datamodules/FieldHandlers.h"
#include "datamodules/dmBase.h"
#include "forms/QuickSearch.h"
#include "kernel/GridLayout.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/automation/ComServer.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysInit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/wwDBGrid.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmBase)
VCL_FORM_DEFINITION(TfrmBase, Define)
VCL_PUBLISHED(TfrmBase) {
  Method("FormCreate", &TfrmBase::FormCreate);
  Method("FormClose", &TfrmBase::FormClose);
  Method("FormCloseQuery", &TfrmBase::FormCloseQuery);
  Method("FormKeyDown", &TfrmBase::FormKeyDown);
  Method("miAddClick", &TfrmBase::miAddClick);
  Method("miQueryClick", &TfrmBase::miQueryClick);
  Method("miEditClick", &TfrmBase::miEditClick);
  Method("miDeleteClick", &TfrmBase::miDeleteClick);
  Method("miViewItemClick", &TfrmBase::miViewItemClick);
  Method("miFirstClick", &TfrmBase::miFirstClick);
  Method("miPriorClick", &TfrmBase::miPriorClick);
  Method("miNextClick", &TfrmBase::miNextClick);
  Method("miLastClick", &TfrmBase::miLastClick);
  Method("NGClick", &TfrmBase::NGClick);
  Method("miFunctionClick", &TfrmBase::miFunctionClick);
  Method("miToolBarClick", &TfrmBase::miToolBarClick);
  Method("miManagerClick", &TfrmBase::miManagerClick);
  Method("mnSearchClick", &TfrmBase::mnSearchClick);
  Method("miExitClick", &TfrmBase::miExitClick);
  Method("DateComboExit", &TfrmBase::DateComboExit);
}

namespace {

// The form document's text in the GB code page. The windows of a program
// fetch the same document one after another: the last conversion is kept.
AnsiString FormDocumentText(const WideString& Text) {
  static std::mutex mutex;
  static WideString lastText;
  static AnsiString lastConverted;
  std::lock_guard<std::mutex> lock(mutex);
  if (Text != lastText || lastConverted.empty()) {
    lastConverted = WideToAnsi(Text, 936);
    lastText = Text;
  }
  return lastConverted;
}

// The picture strip of the tool bar, beside the module (its resources).
constexpr const char* kToolPictures = "frmBaseTools";
// The daily log of a failed delete.
constexpr const char* kDeleteLogName = "BaseCF-484";
// The ProgID of the document-management client F10 asks for a document.
constexpr const char* kDocClientProgID = "Korlint.DocClass1";

// The dataset a component shows through its published data source.
TDataSet* BoundDataSet(TComponent* c) {
  if (!IsPublishedProp(c, "DataSource")) return nullptr;
  auto* source = As<TDataSource>(GetObjectProp(c, "DataSource"));
  return source != nullptr ? source->DataSet() : nullptr;
}

// The field a control edits: the selected field of a grid, else its
// DataField in its dataset.
TField* BoundField(TComponent* c) {
  if (auto* grid = As<TCustomDBGrid>(c)) return grid->SelectedField();
  TDataSet* dataSet = BoundDataSet(c);
  if (dataSet == nullptr || !IsPublishedProp(c, "DataField")) return nullptr;
  return dataSet->FindField(GetStrProp(c, "DataField"));
}

bool ReadOnlyProp(TComponent* c) {
  return c != nullptr && IsPublishedProp(c, "ReadOnly") && GetOrdProp(c, "ReadOnly") != 0;
}

void SetBoolPropIfAny(TComponent* c, const char* name, bool value) {
  if (IsPublishedProp(c, name)) SetOrdProp(c, name, value ? 1 : 0);
}

bool Editing(const TDataSet* DataSet) {
  return DataSet != nullptr && (DataSet->State() == dsEdit || DataSet->State() == dsInsert);
}

// Whether cancelling would discard something the user did: changes in the
// log, a typed new record, or an edited record whose data fields other than
// the system columns (stamped on entering edit) differ from the stored ones.
bool HasPendingChanges(TCustomClientDataSet* DataSet) {
  if (!DataSet->Active()) return false;
  if (DataSet->ChangeCount() > 0) return true;
  if (DataSet->State() == dsInsert) return DataSet->Modified();
  if (DataSet->State() != dsEdit || !DataSet->Modified()) return false;
  for (TField* f : DataSet->Fields())
    if (f->FieldKind == fkData && !IsSystemFieldName(f->FieldName) &&
        !VarSameValue(f->Value(), f->OldValue()))
      return true;
  return false;
}

// Runs the change log to the server and returns the failed rows with the
// first failure's reason (the data module's own reconcile handler is left
// out for the call, so that the caller's message is the only one).
int ApplyCollectingReason(TCustomClientDataSet* DataSet, AnsiString& Reason) {
  const TReconcileErrorEvent own = DataSet->OnReconcileError;
  DataSet->OnReconcileError = TReconcileErrorEvent::Function(
      [&Reason](TCustomClientDataSet*, EReconcileError* E, TUpdateKind, TReconcileAction& Action) {
        if (Reason.empty() && E != nullptr) Reason = E->Message;
        Action = raCancel;
      });
  struct Restore {
    TCustomClientDataSet* DataSet;
    TReconcileErrorEvent Handler;
    ~Restore() { DataSet->OnReconcileError = Handler; }
  } restore{DataSet, own};
  return DataSet->ApplyUpdates(0);
}

// The values of the ","-separated key fields of the current record (one
// value, or an array for several), for finding the record again; empty
// without keys.
Variant KeyValues(TDataSet* DataSet, const AnsiString& KeyFields) {
  std::vector<Variant> values;
  for (int n = 1; n <= TokenCount(KeyFields, ","); ++n) {
    TField* field = DataSet->FindField(Trim(GetToken(KeyFields, ",", n)));
    if (field == nullptr) return Variant();
    values.push_back(field->Value());
  }
  if (values.empty()) return Variant();
  return values.size() == 1 ? values[0] : VarArrayOf(values);
}

// The message of an exception for a log line or a message argument.
AnsiString ExceptionText(const std::exception& e) {
  if (auto* ve = dynamic_cast<const Exception*>(&e)) return ve->Message;
  return e.what();
}

}  // namespace

// ---------------------------------------------------------------------------
// Pure functions

TEnabledCommands EnabledCommands(const TCommandSituation& Situation, const TCommandFlags& Flags,
                                 Word Permissions) {
  const bool idle = !Situation.Editing;
  const bool browsing = idle && Situation.HasRows;
  auto allowed = [&](TDocCommand c) { return CommandAllowed(Flags, Permissions, c); };
  TEnabledCommands r;
  r.Add = idle && allowed(TDocCommand::Add);
  r.Query = idle && allowed(TDocCommand::Query);
  r.Edit = browsing && allowed(TDocCommand::Edit);
  r.Delete = browsing && allowed(TDocCommand::Delete);
  r.Print = browsing && allowed(TDocCommand::Print);
  r.Navigate = browsing;
  r.Exit = idle;
  r.ViewItem = !Situation.HeadEmpty && Situation.HasDocumentFields;
  return r;
}

AnsiString StateText(int Kind, const AnsiString& InterfaceCodePage) {
  static const char* const english[] = {"Browse", "Edit", "Insert"};
  static const char* const chinese[] = {"浏览", "更改", "新增"};
  if (Kind < 1 || Kind > 3) return "";
  const bool isChinese = InterfaceCodePage == "936" || InterfaceCodePage == "950";
  return isChinese ? chinese[Kind - 1] : english[Kind - 1];
}

AnsiString StateTextByLanguage(int Kind, const AnsiString& LangType) {
  return StateText(Kind, SameText(Trim(LangType), "ENG") ? "437" : "936");
}

AnsiString RecordCounterText(int RecNo, int Total) {
  return RecNo > 0 ? IntToStr(RecNo) + "/" + IntToStr(Total) : IntToStr(Total);
}

AnsiString MergeFieldList(const AnsiString& List) {
  std::vector<AnsiString> names;
  // The pieces cut off one after the other (an empty one names nothing).
  AnsiString rest = List, piece;
  while (!rest.empty()) {
    CutToken(rest, ",", piece);
    AnsiString name = Trim(piece);
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(std::move(name));
  }
  AnsiString out;
  for (const AnsiString& name : names) {
    if (!out.empty()) out += ',';
    out += name;
  }
  return out;
}

AnsiString BuildRequiredFields(const AnsiString& List, bool ExactDataSetNames) {
  struct Entry {
    AnsiString DataSet, Fields;
  };
  std::vector<Entry> entries;
  // The items cut off one after the other (an empty one has no colon).
  AnsiString rest = List, piece;
  while (!rest.empty()) {
    CutToken(rest, ";", piece);
    const AnsiString item = Trim(piece);
    const size_t colon = item.find(':');
    if (colon == AnsiString::npos) continue;
    const AnsiString dataSet = Trim(std::string_view(item).substr(0, colon));
    const AnsiString fields = Trim(std::string_view(item).substr(colon + 1));
    if (dataSet.empty() || fields.empty()) continue;
    auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return ExactDataSetNames ? e.DataSet == dataSet : UpperCase(e.DataSet) == UpperCase(dataSet);
    });
    AnsiString merged = MergeFieldList(same != entries.end() ? fields + "," + same->Fields : fields);
    if (merged.empty()) continue;
    if (same != entries.end()) entries.erase(same);
    entries.push_back({dataSet, std::move(merged)});
  }
  AnsiString out;
  for (const Entry& e : entries) {
    if (!out.empty()) out += ';';
    out += e.DataSet;
    out += ':';
    out += e.Fields;
  }
  return out;
}

AnsiString QualifyField(const AnsiString& Table, const AnsiString& Field) {
  return Trim(Table).empty() ? Field : Table + "." + Field;
}

bool UserSettingFromXml(const AnsiString& Xml, const AnsiString& Key, bool Default) {
  if (Trim(Xml).empty()) return Default;
  try {
    IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
    if (!doc->loadXML(Xml) || doc->documentElement() == nullptr) return Default;
    IXMLDOMNodePtr node = doc->documentElement()->selectSingleNode(Key);
    if (node == nullptr || node->nodeType() != NODE_ELEMENT) return Default;
    return node->text() == "True";
  } catch (const std::exception&) {
    return Default;
  }
}

bool IsViewableDocument(const AnsiString& FileName) {
  static const char* const allowed[] = {".pdf", ".txt",  ".rtf", ".doc",  ".docx", ".xls", ".xlsx", ".csv",
                                        ".ppt", ".pptx", ".odt", ".ods",  ".odp",  ".jpg", ".jpeg", ".png",
                                        ".gif", ".bmp",  ".tif", ".tiff", ".dwg",  ".dxf"};
  const AnsiString ext = LowerCase(ExtractFileExt(FileName));
  for (const char* a : allowed)
    if (ext == a) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Creation

TfrmBase::TfrmBase(TComponent* AOwner) : TfrmRadical(AOwner) {}
TfrmBase::~TfrmBase() = default;

void TfrmBase::Define() {
  Status = new TStatusBar(this);
  Status->SetName("Status");
  Status->SetParent(this);
  Status->SetAlign(alBottom);
  const struct {
    const char* Text;
    int Width;
#if EDITION == 50
    // State, free text and the connection: no document counter.
  } panels[] = {{"", 70}, {"", 220}, {"", 200}};
#else
  } panels[] = {{"", 70}, {"", 220}, {"单据笔数", 84}, {"0/0", 90}, {"", 200}};
#endif
  for (const auto& p : panels) {
    TStatusPanel& panel = Status->AddPanel();
    panel.Text = p.Text;
    panel.Width = p.Width;
  }

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->Flat = true;
  ToolBar1->SetButtonWidth(25);
  ToolBar1->SetButtonHeight(25);
  ToolBar1->SetHeight(29);
  ToolBar1->Images = ImageList1;
  ToolBar1->SetShowHint(true);
  const TNotifyEvent none;
  struct Button {
    TToolButton** Field;
    const char *Name, *Hint;
    int Image;
    TNotifyEvent OnClick;
  } buttons[] = {
      {&btnAdd, "btnAdd", "新增", 0, TNotifyEvent(this, &TfrmBase::miAddClick)},
      {&btnQuery, "btnQuery", "查询", 1, TNotifyEvent(this, &TfrmBase::miQueryClick)},
      {&btnEdit, "btnEdit", "更改", 2, TNotifyEvent(this, &TfrmBase::miEditClick)},
      {&btnDelete, "btnDelete", "删除", 3, TNotifyEvent(this, &TfrmBase::miDeleteClick)},
      {&ToolButton4, "ToolButton4", nullptr, -1, none},
      {&btnPrint, "btnPrint", "打印", 4, none},
      {&ToolButton6, "ToolButton6", nullptr, -1, none},
      {&btnFirst, "btnFirst", "第一个", 5, TNotifyEvent(this, &TfrmBase::miFirstClick)},
      {&btnPrior, "btnPrior", "上一个", 6, TNotifyEvent(this, &TfrmBase::miPriorClick)},
      {&btnNext, "btnNext", "下一个", 7, TNotifyEvent(this, &TfrmBase::miNextClick)},
      {&btnLast, "btnLast", "最后一个", 8, TNotifyEvent(this, &TfrmBase::miLastClick)},
      {&ToolButton11, "ToolButton11", nullptr, -1, none},
      {&btnReFresh, "btnReFresh", "重取", 9, none},
  };
  int left = 0;
  for (const Button& b : buttons) {
    auto* button = new TToolButton(this);
    button->SetName(b.Name);
    button->SetParent(ToolBar1);
    if (b.Hint == nullptr) {
      button->Style = tbsSeparator;
      button->SetBounds(left, 0, 8, 25);
    } else {
      button->SetHint(b.Hint);
      button->ImageIndex = b.Image;
      button->SetBounds(left, 0, 25, 25);
      button->OnClick = b.OnClick;
    }
    left += button->Width();
    *b.Field = button;
  }

  MainMenu = new TMainMenu(this);
  MainMenu->SetName("MainMenu");
  auto item = [this](TMenuItem* parent, TMenuItem** field, const char* name, const char* caption,
                     TShortCut shortCut, TNotifyEvent onClick) {
    auto* mi = new TMenuItem(this);
    mi->SetName(name);
    mi->SetCaption(caption);
    mi->SetShortCut(shortCut);
    mi->OnClick = onClick;
    (parent != nullptr ? parent : MainMenu->Items())->Add(mi);
    if (field != nullptr) *field = mi;
    return mi;
  };
  const TShiftState ctrl{ssCtrl};
  item(nullptr, &miData, "miData", "资料(&D)", 0, none);
  item(miData, &miAdd, "miAdd", "新增(&A)", ShortCut(VK_F5, {}), TNotifyEvent(this, &TfrmBase::miAddClick));
  item(miData, &miQuery, "miQuery", "查询(&Q)", ShortCut(VK_F6, {}),
       TNotifyEvent(this, &TfrmBase::miQueryClick));
  item(miData, &miEdit, "miEdit", "更改(&E)", ShortCut(VK_F7, {}),
       TNotifyEvent(this, &TfrmBase::miEditClick));
  item(miData, &miDelete, "miDelete", "删除(&D)", ShortCut(VK_F8, {}),
       TNotifyEvent(this, &TfrmBase::miDeleteClick));
  item(miData, &miViewItem, "miViewItem", "查看文档(&V)", ShortCut(VK_F10, {}),
       TNotifyEvent(this, &TfrmBase::miViewItemClick))
      ->SetVisible(false);
  item(miData, &N1, "N1", "-", 0, none);
  item(miData, &miFirst, "miFirst", "第一个(&H)", ShortCut('H', ctrl),
       TNotifyEvent(this, &TfrmBase::miFirstClick));
  item(miData, &miPrior, "miPrior", "上一个(&P)", 0, TNotifyEvent(this, &TfrmBase::miPriorClick));
  item(miData, &miNext, "miNext", "下一个(&N)", 0, TNotifyEvent(this, &TfrmBase::miNextClick));
  item(miData, &miLast, "miLast", "最后一个(&L)", ShortCut('E', ctrl),
       TNotifyEvent(this, &TfrmBase::miLastClick));
  item(miData, &N2, "N2", "-", 0, none);
  item(miData, &NG, "NG", "保存视图(&G)", 0, TNotifyEvent(this, &TfrmBase::NGClick));
  item(nullptr, &miFunction, "miFunction", "功能(&F)", 0, TNotifyEvent(this, &TfrmBase::miFunctionClick));
  item(miFunction, &miToolBar, "miToolBar", "工具栏(&T)", ShortCut('S', ctrl),
       TNotifyEvent(this, &TfrmBase::miToolBarClick))
      ->SetChecked(true);
  item(miFunction, &miManager, "miManager", "系统字段(&M)", ShortCut('M', ctrl),
       TNotifyEvent(this, &TfrmBase::miManagerClick));
  item(miFunction, &mnSearch, "mnSearch", "快速定位(&F)", ShortCut('F', ctrl),
       TNotifyEvent(this, &TfrmBase::mnSearchClick));
  item(nullptr, &miExit, "miExit", "退出(&X)", 0, TNotifyEvent(this, &TfrmBase::miExitClick));
  SetMenu(MainMenu);

  OnCreate = TNotifyEvent(this, &TfrmBase::FormCreate);
  OnClose = TCloseEvent(this, &TfrmBase::FormClose);
  OnCloseQuery = TCloseQueryEvent(this, &TfrmBase::FormCloseQuery);
  OnKeyDown = TKeyEvent(this, &TfrmBase::FormKeyDown);
}

void TfrmBase::FormCreate(TObject* Sender) {
  // The pictures lie beside the module this code is linked into.
  ImageList1->ResourceLoad(HInstance, kToolPictures, clFuchsia);
  TfrmRadical::FormCreate(Sender);
  ApplyRights();
}

void TfrmBase::InitDefaults() {
  TfrmRadical::InitDefaults();
  SaveFailed = false;
}

void TfrmBase::InitSysParams() {
  if (DataModule == nullptr) return;
  TfrmRadical::InitSysParams();
  auto* dm = As<TdmBase>(DataModule);
  if (dm != nullptr) dm->ShowSystemFields(false);
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* source = As<TDataSource>(DataModule->Components(i))) RebindDataSource(source);
  if (dm != nullptr) dm->AfterFormBind();
  ShowState(1);
  if (dm != nullptr) RecordChanged(dm->cdsMain);
  if (DataModule->MIDAS != nullptr) {
    const AnsiString address =
        DataModule->MIDAS->Address().empty() ? DataModule->MIDAS->Host() : DataModule->MIDAS->Address();
    Status->Panels(Status->PanelCount() - 1).Text = address + " - " + IntToStr(DataModule->MIDAS->Port());
  }
}

void TfrmBase::InitControls() {
#if EDITION != 50
  Status->Panels(2).Text = GetLangMessage("TfrmBase", "sDocCount", "单据笔数");
#endif
  if (DataModule != nullptr) {
    TfrmRadical::InitControls();
    const AnsiString* groups[] = {&FieldGroup1, &FieldGroup2};
    for (int group = 1; group <= 2; ++group) {
      switch (FieldGroupAccess(Rights, group)) {
        case TFieldAccess::ReadOnly:
          SetFieldsAccess(*groups[group - 1], "ReadOnly");
          break;
        case TFieldAccess::Disabled:
          SetFieldsAccess(*groups[group - 1], "Disabled");
          break;
        case TFieldAccess::Unchanged:
          break;
      }
    }
    const TSysFieldGroupsOff off = SysFieldGroupsOff(Broker->GetSysValue("SYS024"));
    if (off.Group1) SetFieldsAccess(SysFieldGroup1, "Disabled");
    if (off.Group2) SetFieldsAccess(SysFieldGroup2, "Disabled");
    // A hint whose short part is blank would show its long part as the tip.
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Hint().empty() && Trim(GetShortHint(c->Hint())).empty()) c->SetHint(" " + c->Hint());
    }
#if EDITION == 50
    // No number or input settings; the grid layouts come now, not at the
    // first show.
    LoadGridLayouts();
  }
#else
    if (auto* dm = As<TdmBase>(DataModule)) dm->LoadNumberFieldsSetting();
  }
  IsFocusPageOne = GetUserSetting("InputSettings001", "IsFocusPageOne", true);
  IsKeepOnAdd = GetUserSetting("InputSettings002", "IsKeepOnAdd", true);
#endif
}

void TfrmBase::AfterFormShow() {
  TfrmRadical::AfterFormShow();
#if EDITION == 50
  return;
#endif
  if (OpenMode != 10) LoadRequiredFields();
  LoadGridLayouts();
  MarkFieldColors();
  if (auto* dm = As<TdmBase>(DataModule))
    for (const char* setting : {"M11_TABLE", "D11_TABLE", "H11_TABLE", "F11_TABLE"})
      if (const AnsiString table = Trim(Broker->GetServerValue(setting)); !table.empty())
        dm->LoadNumericFieldDefs(table);
}

void TfrmBase::LoadRequiredFields() {
  TMT_Doc* doc = GetFormDoc();
  doc->ApplyToForm(this);
  // The ids of the required components end in the head field they stand
  // for, whether or not this window has such a control.
  const AnsiString ids = doc->ListIds("Components/*[Required='-1']");
  if (!ids.empty()) SetRequiredFields(requiredFields_ + ";cdsMain:" + ids);
}

// ---------------------------------------------------------------------------
// Rights and commands

void TfrmBase::ApplyRights() {
  ComputeCommandFlags(Rights, *this);
  UpdateActions();
}

void TfrmBase::RecordChanged(TDataSet* DataSet) {
  if (Rights.Contains(31) && DataSet != nullptr) {
    auto text = [DataSet](const char* name) {
      TField* field = DataSet->FindField(name);
      return field != nullptr ? field->AsString() : AnsiString();
    };
    ApplyRecordRights(Rights, RecordOwner(text("CREATOR"), text("USR_GROUP"), Broker->UserID, GroupList),
                      *this);
  }
  ApplyRights();
#if EDITION != 50
  auto* dm = As<TdmBase>(DataModule);
  if (dm != nullptr && DataSet != nullptr && Status != nullptr) {
    const int recNo = DataSet->Active() ? DataSet->RecNo() : 0;
    Status->Panels(3).Text = RecordCounterText(recNo, dm->ServerRecCount);
  }
#endif
}

void TfrmBase::SetFieldsAccess(const AnsiString& List, const AnsiString& Mode) {
  if (DataModule == nullptr) return;
  const bool readOnly = SameText(Mode, "ReadOnly");
  if (!readOnly && !SameText(Mode, "Disabled")) return;
  for (const TFieldListEntry& entry : ParseFieldList(List)) {
    auto* dataSet = As<TDataSet>(DataModule->FindComponent(entry.DataSet));
    if (dataSet == nullptr) continue;
    for (const AnsiString& name : entry.Fields) {
      TField* field = dataSet->FindField(name);
      if (field == nullptr) continue;
      if (readOnly)
        field->ReadOnly = true;
      else
        field->Visible = false;
      for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!IsPublishedProp(c, "DataField") || BoundDataSet(c) != dataSet ||
            !SameText(GetStrProp(c, "DataField"), name))
          continue;
        if (readOnly) {
          SetBoolPropIfAny(c, "ReadOnly", true);
          SetBoolPropIfAny(c, "TabStop", false);
        } else {
          SetStrProp(c, "DataField", "");
          SetBoolPropIfAny(c, "Enabled", false);
        }
        if (IsPublishedProp(c, "Color")) SetOrdProp(c, "Color", Color());
      }
    }
  }
}

TCustomClientDataSet* TfrmBase::HeadDataSet() const {
  auto* dm = As<TdmBase>(DataModule);
  return dm != nullptr ? dm->cdsMain : nullptr;
}

TCommandSituation TfrmBase::CurrentSituation() const {
  TCommandSituation s;
  TCustomClientDataSet* head = HeadDataSet();
  if (head == nullptr || !head->Active()) {
    s.HasDocumentFields = !Trim(DocumentFields).empty();
    return s;
  }
  s.Editing = Editing(head);
  s.HasRows = !(head->Bof() && head->Eof());
  s.HeadEmpty = head->IsEmpty();
  s.HasDocumentFields = !Trim(DocumentFields).empty();
  return s;
}

void TfrmBase::UpdateActions() {
  if (DataModule == nullptr) return;
  const TEnabledCommands on = EnabledCommands(CurrentSituation(), *this, Permissions);
  auto set = [](bool enabled, std::initializer_list<TComponent*> items) {
    for (TComponent* c : items) {
      if (auto* control = As<TControl>(c))
        control->SetEnabled(enabled);
      else if (auto* mi = As<TMenuItem>(c))
        mi->SetEnabled(enabled);
    }
  };
  set(on.Add, {btnAdd, miAdd});
  set(on.Query, {btnQuery, miQuery});
  set(on.Edit, {btnEdit, miEdit});
  set(on.Delete, {btnDelete, miDelete});
  set(on.Print, {btnPrint});
  set(on.Navigate, {btnFirst, btnPrior, btnNext, btnLast, miFirst, miPrior, miNext, miLast});
  set(on.Exit, {miExit});
  miViewItem->SetVisible(on.ViewItem);
  miViewItem->SetEnabled(on.ViewItem);
#if EDITION != 50
  // Edition 5.0 enables or disables no component by name.
  ApplyControlEnableList();
#endif
}

void TfrmBase::ApplyControlEnableList() {
  for (const TControlEnableItem& item : ParseControlEnableList(ControlEnableList))
    if (TComponent* c = FindComponent(item.Name); c != nullptr && IsPublishedProp(c, "Enabled"))
      SetOrdProp(c, "Enabled", item.Enabled ? 1 : 0);
}

bool TfrmBase::CommandAllowed(TDocCommand Command) const {
  return dizo::CommandAllowed(*this, Permissions, Command);
}

bool TfrmBase::CheckCommandRight(TDocCommand Command) {
  if (CommandAllowed(Command)) return true;
  const AnsiString text = GetLangMessage("TfrmBase", "sNoRight", "没有执行此功能的权限");
  Broker->MsgBox("E", "000032", {text}, false);
  return false;
}

// ---------------------------------------------------------------------------
// Edit state

void TfrmBase::SetEditState(int State) {
  editState_ = State;
  ShowState(State + 1);
}

void TfrmBase::ShowState(int Kind) {
#if EDITION == 50
  AnsiString text = StateTextByLanguage(Kind, LangType);
  if (Converted && !SameText(Trim(LangType), "ENG")) text = ConvertForInterface(MzConverter, text);
#else
  AnsiString text = StateText(Kind, GetUICodePage());
  if (Converted && (GetUICodePage() == "936" || GetUICodePage() == "950"))
    text = ConvertForInterface(MzConverter, text);
#endif
  Status->Panels(0).Text = text;
  UpdateActions();
}

void TfrmBase::SetRequiredFields(const AnsiString& List) {
  if (List == requiredFields_) return;
  requiredFields_ = BuildRequiredFields(List, EDITION == 50);
}

void TfrmBase::AddRequiredFields(const AnsiString& List) { SetRequiredFields(requiredFields_ + ";" + List); }

bool TfrmBase::CheckRequired(TDataSet* DataSet) { return CheckRequiredIn(DataSet, requiredFields_); }

bool TfrmBase::CheckRequiredIn(TDataSet* DataSet, const AnsiString& List) {
  if (editState_ == esBrowse || DataSet == nullptr) return true;
  TField* field = nullptr;
  if (!FindEmptyRequiredField(DataSet, List, field)) return true;
  Broker->MsgBox("E", "000003", {field->DisplayLabel()}, false);
  auto* grid = As<TCustomDBGrid>(ActiveControl());
  if (DataSet != HeadDataSet() && grid != nullptr)
    grid->SetSelectedField(field);
  else
    FocusFieldControl(DataSet, field, EDITION != 50);
  return false;
}

void TfrmBase::CheckRequiredFields(TDataSet* DataSet) {
  if (!CheckRequired(DataSet)) Abort();
}

void TfrmBase::FocusFieldControl(TDataSet* DataSet, TField* Field, bool ShowPages) {
  if (DataModule == nullptr) return;
  TDataSource* source = nullptr;
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* s = As<TDataSource>(DataModule->Components(i)); s != nullptr && s->DataSet() == DataSet)
      source = s;
  if (source == nullptr) return;
  TWinControl* control = nullptr;
  const auto& links = source->DataLinks();
  for (auto it = links.rbegin(); it != links.rend() && control == nullptr; ++it) {
    auto* link = dynamic_cast<TFieldDataLink*>(*it);
    if (link == nullptr || !SameText(link->FieldName(), Field->FieldName)) continue;
    auto* c = As<TWinControl>(link->Control);
    if (c != nullptr && c->Visible()) control = c;
  }
  if (control == nullptr) return;
  for (TWinControl* p = control->Parent(); ShowPages && p != nullptr && p != this; p = p->Parent()) {
    auto* sheet = As<TTabSheet>(p);
    if (sheet == nullptr || !sheet->TabVisible() || sheet->PageControl() == nullptr) continue;
    TPageControl* pages = sheet->PageControl();
    if (!pages->Visible() || !pages->Enabled()) break;
    pages->SetActivePage(sheet);
  }
  if (control->CanFocus()) control->SetFocus();
}

// ---------------------------------------------------------------------------
// Commands

bool TfrmBase::AddRecord(bool Prepare) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || !CheckCommandRight(TDocCommand::Add)) return false;
  dm->FetchServerDate();
  OpenWithCondition(dm->cdsMain, "1=2", dm->MainKeyFields);
  SetEditState(esInsert);
  dm->cdsMain->Append();
  SetEditState(esInsert);
  return true;
}

bool TfrmBase::EditRecord() {
  auto* dm = As<TdmBase>(DataModule);
  // Edition 5.0 has no base-data check.
  if (dm == nullptr || !CheckCommandRight(TDocCommand::Edit) || (EDITION != 50 && !dm->CheckAllBaseLimited()))
    return false;
  TCustomClientDataSet* head = dm->cdsMain;
  if (!head->Active() || head->IsEmpty()) return false;
  dm->FetchServerDate();
  SetEditState(esEdit);
  head->Edit();
  SetEditState(esEdit);
  return true;
}

bool TfrmBase::DeleteRecord(bool Ask) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return false;
  TCustomClientDataSet* head = dm->cdsMain;
  bool result = false;
  if (CheckCommandRight(TDocCommand::Delete) && head->Active() && !head->IsEmpty() &&
      (EDITION == 50 || dm->CheckAllBaseLimited()) &&
      (!Ask || Broker->MsgBox("C", "000001", {}, false) == mrOk)) {
    const int changesBefore = head->ChangeCount();
    const Variant keys = KeyValues(head, dm->MainKeyFields);
    try {
      TDataSetEvents saved;
      // Edition 5.0 deletes with the dataset's events running.
      if (EDITION != 50) SuspendDataSetEvents(head, saved);
      try {
        head->Delete();
      } catch (...) {
        if (EDITION != 50) ResumeDataSetEvents(head, saved);
        throw;
      }
      if (EDITION != 50) ResumeDataSetEvents(head, saved);
      AnsiString reason;
      if (ApplyCollectingReason(head, reason) != 0)
        throw EDatabaseError(reason.empty() ? AnsiString("The server refused the delete") : reason);
      result = true;
    } catch (const std::exception& e) {
      UndoFailedDelete(head, changesBefore);
      if (!keys.IsEmpty()) head->Locate(StringReplace(dm->MainKeyFields, ",", ";", {rfReplaceAll}), keys, {});
      WriteAlertLog(kDeleteLogName, ExceptionText(e));
      Broker->MsgBox("E", "000007", {ExceptionText(e)}, false);
    }
  }
  SetEditState(esBrowse);
  return result;
}

void TfrmBase::UndoFailedDelete(TCustomClientDataSet* Head, int ChangesBefore) {
  try {
    while (Head->ChangeCount() > ChangesBefore)
      if (!Head->UndoLastChange(true)) break;
  } catch (const std::exception& e) {
    WriteAlertLog(kDeleteLogName, ExceptionText(e));
  }
}

bool TfrmBase::SaveRecord() { throw Exception("Abstract error"); }

bool TfrmBase::CancelEdit(bool Ask) {
  TCustomClientDataSet* head = HeadDataSet();
  if (head == nullptr) return true;
  const bool pending = HasPendingChanges(head);
  bool confirmed = true;
  if (pending && Ask) {
    if (editState_ == esInsert)
      confirmed = Broker->MsgBox("C", "000004", {}, false) == mrOk;
    else if (editState_ == esEdit)
      confirmed = Broker->MsgBox("C", "000002", {}, false) == mrOk;
  }
  // Declined: the edits stay, also after a failed save.
  if (!confirmed) return false;
  if (head->Active()) {
    head->Cancel();
    head->CancelUpdates();
  }
  SetEditState(esBrowse);
  if (CloseOnCancel) {
    ResultValue = Variant();
    head->Close();
  }
  return true;
}

bool TfrmBase::CloseForm() {
  Close();
  return true;
}

void TfrmBase::FormCloseQuery(TObject* Sender, bool& CanClose) {
  if (DataModule == nullptr || editState_ == esBrowse) return;
  const int answer = Broker->MsgBox("D", editState_ == esEdit ? "000002" : "000001", {}, false);
  switch (answer) {
    case mrYes:
      try {
        CanClose = SaveRecord();
      } catch (const EAbort&) {
        CanClose = false;
      }
      break;
    case mrNo:
      CanClose = CancelEdit(false);
      break;
    default:
      CanClose = false;
      break;
  }
}

void TfrmBase::FormClose(TObject* Sender, TCloseAction& Action) {
  TfrmRadical::FormClose(Sender, Action);
  if (QueryDialog != nullptr) {
    TComponent* dialog = QueryDialog->Component();
    QueryDialog = nullptr;
    if (dialog != nullptr && dialog->Owner() == this)
      delete dialog;  // owned by this window, freed with the close
  }
}

void TfrmBase::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  TfrmRadical::FormKeyDown(Sender, Key, Shift);
  if (Key != VK_ESCAPE || !Shift.Empty()) return;
  Key = 0;
  if (editState_ == esBrowse)
    CloseForm();
  else
    CancelEdit(true);
}

// ---------------------------------------------------------------------------
// Opening

void TfrmBase::OpenWithCondition(TDataSet* DataSet, const AnsiString& Condition, const AnsiString& Order) {
  auto* dataSet = As<TCustomClientDataSet>(DataSet);
  if (dataSet == nullptr) return;
#if EDITION == 50
  // Only the reopen: no colour data and no remembered condition.
  ReopenWithParams(dataSet, Condition, Variant(Order));
  return;
#endif
  if (dataSet == HeadDataSet()) {
    LastCondition = Condition;
    LastOrder = Order;
    OpenColorData(Condition, Order);
  }
  ReopenWithParams(dataSet, Condition, Variant(Order));
  // The reopened head has new fields: the system columns as the manager item says.
  if (auto* dm = As<TdmBase>(DataModule); dm != nullptr && dataSet == dm->cdsMain)
    dm->ShowSystemFields(miManager->Checked());
}

void TfrmBase::Requery() {
  TCustomClientDataSet* head = HeadDataSet();
  if (head == nullptr) return;
  if (QueryDialog == nullptr) {
    OpenWithCondition(head, LastCondition, LastOrder);
    return;
  }
  AnsiString where;
  QueryDialog->GetWhereText(where);
  if (Trim(where).empty()) where.clear();
  OpenWithCondition(head, where, QueryDialog->LastOrderBy());
}

bool TfrmBase::OpenColorData(const AnsiString& Condition, const AnsiString& Order) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || dm->cdsMainColor == nullptr) return false;
  try {
    ReopenWithParams(dm->cdsMainColor, Condition, Variant(Order));
    ColorDataOpened();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TfrmBase::OpenColorDataByKeys() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || dm->cdsMainColor == nullptr) return false;
  try {
    AnsiString condition;
    dm->BuildKeyCondition(dm->cdsMain, dm->MainKeyFields, condition,
                          Trim(Broker->GetServerValue("M11_TABLE")), "");
    LastCondition = condition;
    ReopenWithParams(dm->cdsMainColor, condition, Variant(AnsiString()));
    ColorDataOpened();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Settings and the form-definition document

bool TfrmBase::GetUserSetting(const AnsiString& Section, const AnsiString& Key, bool Default) {
  try {
    Variant answer;
    Broker->CallCounter("GetUserDefine",
                        VarArrayOf({Broker->CompanyID, Broker->UserID, Broker->ProgramID, Section}), answer);
    return UserSettingFromXml(VarIsBlank(answer) ? AnsiString() : VarToStr(answer), Key, Default);
  } catch (const std::exception&) {
    return Default;
  }
}

TMT_Doc* TfrmBase::GetFormDoc() {
  if (formDoc_) return formDoc_.get();
  AnsiString text;
  if (DataModule != nullptr) {
    try {
      OleObject server = DataModule->AppServer;
      const Variant answer = server.Invoke("GetFormat", {Broker->CompanyID, Broker->ProgramID});
      if (!VarIsBlank(answer)) text = FormDocumentText(VarToWideStr(answer));
    } catch (const std::exception&) {
      text.clear();
    }
  }
  if (!Trim(text).empty()) {
    try {
      formDoc_ = TMT_Doc::CreateFromXml(text);
    } catch (const std::exception&) {
      formDoc_.reset();
    }
  }
  if (!formDoc_) formDoc_ = std::make_unique<TMT_Doc>();
  formDoc_->MzConverter = MzConverter;
  return formDoc_.get();
}

void TfrmBase::ApplyFormDocToGrid(TComponent* Grid) {
  if (Grid != nullptr) GetFormDoc()->ApplyToGridFields(Grid, Grid->Name());
}

// The folder of the grid layouts under the grid-view folder: the user's
// own; edition 5.0 keeps every layout in the common folder.
AnsiString TfrmBase::LayoutFolder() const { return EDITION == 50 ? AnsiString() : Broker->UserID; }

void TfrmBase::SaveGridLayouts() {
  if (DataModule == nullptr) return;
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* dataSet = As<TDataSet>(DataModule->Components(i)))
      SaveGridLayout(LayoutFolder(), Broker->ProgramID + "C", dataSet, -1);
}

void TfrmBase::LoadGridLayouts() {
  if (DataModule == nullptr) return;
  // The configuration names one grid view folder for all of them.
  const AnsiString gridFolder = GridViewFolder();
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* dataSet = As<TDataSet>(DataModule->Components(i)))
      LoadGridLayoutFrom(gridFolder, LayoutFolder(), Broker->ProgramID + "C", dataSet, -1, EDITION);
}

// ---------------------------------------------------------------------------
// Lookups, pickers, the document view

namespace {

// Whether a lookup on the control may write: neither the control nor the
// field it edits is read-only.
bool LookupRefused(TWinControl* Control) {
  if (Control == nullptr) return false;
  if (ReadOnlyProp(Control)) return true;
  TField* field = BoundField(Control);
  return field != nullptr && field->ReadOnly;
}

}  // namespace

void TfrmBase::OpenF2Window(Word& Key, TWinControl* Control) {
  if (LookupRefused(Control)) {
    Key = 0;
    Abort();
  }
  TfrmRadical::OpenF2Window(Key, Control);
}

void TfrmBase::OpenF3Window(Word& Key, TWinControl* Control) {
  if (LookupRefused(Control)) {
    Key = 0;
    Abort();
  }
  TfrmRadical::OpenF3Window(Key, Control);
}

void TfrmBase::OpenF4Window(Word& Key, TWinControl* Control) {
  if (LookupRefused(Control)) {
    Key = 0;
    Abort();
  }
  TfrmRadical::OpenF4Window(Key, Control);
}

void TfrmBase::OpenF11Window(Word& Key, TWinControl* Control) {
  TfrmRadical::OpenF11Window(Key, Control);
  CharacterPicker(Control, DocumentFields, false);
  Key = 0;
}

void TfrmBase::GetHelpContext(const AnsiString& Base, AnsiString& Context) {
  if (editState_ == esBrowse)
    Context = Base + "0000";
  else
    TfrmRadical::GetHelpContext(Base, Context);
}

void TfrmBase::CharacterPicker(TWinControl* Control, const AnsiString& List, bool AllowReadOnly) {
  if (OpenMode == 10 || DataModule == nullptr || Trim(List).empty() || Control == nullptr) return;
  if ((Is<TMzBtnDBEdit>(Control) || Is<TMzBtnDBCombo>(Control)) && ReadOnlyProp(Control)) return;
  TDataSet* dataSet = BoundDataSet(Control);
  if (dataSet == nullptr || !dataSet->CanModify()) return;
  TField* field = BoundField(Control);
  if (field == nullptr) return;
  // Lines "dataset=fields" of the list, blanks removed.
  AnsiString text;
  for (char c : List)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c == ':' ? '=' : c;
  TStringList lines;
  for (int n = 1; n <= TokenCount(text, ";"); ++n) lines.Add(GetToken(text, ";", n));
  const AnsiString fields = lines.Values(dataSet->Name());
  if (UpperCase("," + fields + ",").find(UpperCase("," + field->FieldName + ",")) == AnsiString::npos) return;
  if (field->ReadOnly && !AllowReadOnly) return;
  Variant result;
  Broker->ShowCharacters(2, false, "", "", Variant(), 0, result);
  if (!result.IsArray() || result.ElementCount() == 0) return;
  const AnsiString chosen = VarToStr(result.GetElement({result.LowBound(1)}));
  if (chosen.empty() || editState_ == esBrowse) return;
  if (!Editing(dataSet)) dataSet->Edit();
  const bool readOnly = field->ReadOnly;
  field->ReadOnly = false;
  try {
    field->SetAsString(chosen);
  } catch (...) {
    field->ReadOnly = readOnly;
    throw;
  }
  field->ReadOnly = readOnly;
}

bool TfrmBase::ViewDocument() {
  if (DataModule == nullptr) return false;
  const AnsiString entry = Trim(GetToken(DocumentFields, ";", 1));
  const size_t colon = entry.find(':');
  if (colon == AnsiString::npos) return true;
  auto* dataSet = As<TDataSet>(DataModule->FindComponent(Trim(entry.substr(0, colon))));
  TField* field =
      dataSet != nullptr && dataSet->Active() ? dataSet->FindField(Trim(entry.substr(colon + 1))) : nullptr;
  if (field == nullptr) return true;
  Variant answer;
  if (!Broker->CheckValue("INVMB", "12", VarArrayOf({field->AsVariant()}), answer) || !answer.IsArray())
    return true;
  const int low = answer.LowBound(1);
  const AnsiString key = VarToStr(answer.GetElement({low}));
  if (Trim(key).empty()) return true;
  const Variant title = low + 1 <= answer.HighBound(1) ? answer.GetElement({low + 1}) : Variant(AnsiString());
  OleObject client;
  try {
    client = CreateOleObject(kDocClientProgID);
  } catch (const std::exception& e) {
    vcl::MessageDlg(ExceptionText(e), mtError, TMsgDlgButtons{mbOK}, 0);
    return true;
  }
  Variant files;
  const Variant checkedOut =
      client.Invoke("CheckOut", {VarArrayOf({Broker->UserID, "R", key, title, AnsiString()}), VarRef(files)});
  if (checkedOut.AsInteger() < 0 || !files.IsArray() || files.ElementCount() == 0) return true;
  const AnsiString file = VarToStr(files.GetElement({files.LowBound(1)}));
  if (!IsViewableDocument(file)) {
    Broker->MsgBox("E", "000032",
                   {GetLangMessage("TfrmBase", "sNotViewable", "此类文件不能打开：") + ExtractFileName(file)},
                   false);
    return true;
  }
  ShellExecute(Handle(), "open", file, "", "", SW_SHOWNORMAL);
  return true;
}

void TfrmBase::DateComboExit(TObject* Sender) {
  auto* c = As<TControl>(Sender);
  auto* dm = As<TdmBase>(DataModule);
  if (c == nullptr || dm == nullptr) return;
  AnsiString text = c->Text();
  for (char sep : DateSeparator) text.erase(std::remove(text.begin(), text.end(), sep), text.end());
  if (!Trim(text).empty()) return;
  TField* field = BoundField(c);
  if (field == nullptr || field->ReadOnly || field->IsNull() || Trim(field->AsString()).empty()) return;
  TDataSet* dataSet = field->DataSet();
  if (dataSet == nullptr || !dataSet->CanModify()) return;
  AnsiString mask;
  dm->DateFieldEditMask(mask);
  if (field->EditMask != mask) return;
  if (!Editing(dataSet)) dataSet->Edit();
  field->Clear();
}

// ---------------------------------------------------------------------------
// Navigation and menu items

void TfrmBase::GoFirst() {
  if (TCustomClientDataSet* head = HeadDataSet(); head != nullptr && head->Active()) head->First();
}

void TfrmBase::GoPrior() {
  if (TCustomClientDataSet* head = HeadDataSet(); head != nullptr && head->Active() && !head->Bof())
    head->Prior();
}

void TfrmBase::GoNext() {
  TCustomClientDataSet* head = HeadDataSet();
  if (head == nullptr || !head->Active()) return;
  head->Next();
  // At the end of what was fetched, once more: the next packet comes.
  if (head->Eof()) head->Next();
}

void TfrmBase::GoLast() {
  if (TCustomClientDataSet* head = HeadDataSet(); head != nullptr && head->Active()) FetchNextPacket(head);
}

void TfrmBase::miAddClick(TObject*) { AddRecord(true); }
void TfrmBase::miQueryClick(TObject*) {
  if (CheckCommandRight(TDocCommand::Query)) QueryRecords();
}
void TfrmBase::miEditClick(TObject*) { EditRecord(); }
void TfrmBase::miDeleteClick(TObject*) { DeleteRecord(true); }
void TfrmBase::miViewItemClick(TObject*) { ViewDocument(); }
void TfrmBase::miFirstClick(TObject*) { GoFirst(); }
void TfrmBase::miPriorClick(TObject*) { GoPrior(); }
void TfrmBase::miNextClick(TObject*) { GoNext(); }
void TfrmBase::miLastClick(TObject*) { GoLast(); }
void TfrmBase::NGClick(TObject*) { SaveGridLayouts(); }

void TfrmBase::miFunctionClick(TObject*) { mnSearch->SetEnabled(InGrid(ActiveControl())); }

void TfrmBase::miToolBarClick(TObject*) {
  miToolBar->SetChecked(!miToolBar->Checked());
  ToolBar1->SetVisible(miToolBar->Checked());
}

void TfrmBase::miManagerClick(TObject*) {
  miManager->SetChecked(!miManager->Checked());
  if (auto* dm = As<TdmBase>(DataModule)) dm->ShowSystemFields(miManager->Checked());
}

void TfrmBase::mnSearchClick(TObject*) {
  TwwDBGrid* grid = nullptr;
  for (TControl* c = ActiveControl(); c != nullptr && grid == nullptr; c = c->Parent())
    grid = As<TwwDBGrid>(c);
  if (grid == nullptr) return;
  // Scrolling through the search must not fetch the next packets.
  auto* dm = As<TdmBase>(DataModule);
  const bool fetch = dm != nullptr && dm->FetchFlag;
  if (dm != nullptr) dm->FetchFlag = false;
  try {
    RunQuickSearch(*this, *grid);
  } catch (...) {
    if (dm != nullptr) dm->FetchFlag = fetch;
    throw;
  }
  if (dm != nullptr) dm->FetchFlag = fetch;
}

void TfrmBase::miExitClick(TObject*) { Close(); }

}  // namespace dizo
