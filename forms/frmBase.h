// TfrmBase: the document window with commands. It adds the tool bar, the
// main menu and the status bar to the root form, owns the edit state
// (browse, edit, insert) and the generic flows of add, query, edit, delete,
// print, save, cancel and close with their questions, enables each command
// from the rights and the host's permission bits, keeps the required-field
// list and checks it before posting, keeps the last query condition, shows
// the record counter, and offers the system-field manager, grid-layout
// saving, the special-character picker and the document view.
//
// The rights part: it turns the rights set into the command and field-group
// flags, follows the record-level rights of the current head record,
// switches the field groups and the system field groups off by rights and
// by SYS024, applies the control-enable list after every command update,
// and checks a command against its flag and the host's permission bit.
#pragma once

#include <memory>

#include "forms/QueryDialog.h"
#include "forms/Rights.h"
#include "forms/frmRadical.h"
#include "kernel/MT_Doc.h"

namespace vcl {
class TStatusBar;
class TToolBar;
class TToolButton;
class TImageList;
class TMainMenu;
class TMenuItem;
class TCustomClientDataSet;
}  // namespace vcl

namespace dizo {

// The edit states of a document window.
enum TEditState : Byte { esBrowse = 0, esEdit = 1, esInsert = 2 };

// What the command enabling at this level sees of the window: the head
// dataset's state and the flags; the result of EnabledCommands.
struct TCommandSituation {
  bool Editing = false;  // the head dataset is in edit or insert state
  bool HasRows = false;  // the head dataset is not both at its beginning and its end
  bool HeadEmpty = true;
  bool HasDocumentFields = false;
};
struct TEnabledCommands {
  bool Add = false, Query = false, Edit = false, Delete = false, Print = false, Navigate = false,
       Exit = false, ViewItem = false;
  friend bool operator==(const TEnabledCommands&, const TEnabledCommands&) = default;
};
// The enabling table: each command by the situation, its flag and the
// host's permission bit (through CommandAllowed).
TEnabledCommands EnabledCommands(const TCommandSituation& Situation, const TCommandFlags& Flags,
                                 Word Permissions);

// The state text of panel 0 (Kind 1 browse, 2 edit, 3 insert): the English
// words unless the interface code page is "936" or "950"; empty for
// another kind.
AnsiString StateText(int Kind, const AnsiString& InterfaceCodePage);
// Edition 5.0's state text: the English words for the language type "ENG",
// the Chinese ones otherwise.
AnsiString StateTextByLanguage(int Kind, const AnsiString& LangType);
// The record counter of panel 3: "RecNo/Total" for a positive record
// number, else the total alone.
AnsiString RecordCounterText(int RecNo, int Total);
// The ","-separated names, trimmed, blanks dropped, each once in the order
// of first appearance.
AnsiString MergeFieldList(const AnsiString& List);
// The required-field list rebuilt from List (see SetRequiredFields);
// entries of one dataset merge when their names match ignoring case, or
// exactly with ExactDataSetNames (edition 5.0).
AnsiString BuildRequiredFields(const AnsiString& List, bool ExactDataSetNames = false);
// "Table.Field", or Field alone when Table is blank.
AnsiString QualifyField(const AnsiString& Table, const AnsiString& Field);
// The Boolean of a per-user setting: the node Key under the document
// element of the XML answer, when it is an element, is True exactly when its
// text is "True"; Default for a blank answer or any failure.
bool UserSettingFromXml(const AnsiString& Xml, const AnsiString& Key, bool Default);
// The document extensions the desktop's opener may open ("." included,
// any case); anything else is never handed to it.
bool IsViewableDocument(const AnsiString& FileName);

class TfrmBase : public TfrmRadical, public TCommandFlags {
  VCL_CLASS(TfrmBase, TfrmRadical)
  explicit TfrmBase(vcl::TComponent* AOwner);
  ~TfrmBase() override;

  // --- Components (created by the definition, owned by the form).
  // Panels: 0 state, 1 free text, 2 "单据笔数", 3 counter, 4 connection.
  vcl::TStatusBar* Status = nullptr;
  vcl::TToolBar* ToolBar1 = nullptr;
  vcl::TImageList* ImageList1 = nullptr;
  vcl::TToolButton *btnAdd = nullptr, *btnQuery = nullptr, *btnEdit = nullptr, *btnDelete = nullptr,
                   *btnPrint = nullptr, *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr,
                   *btnLast = nullptr, *btnReFresh = nullptr;
  // Separators between the button groups (after query, after print, after
  // last).
  vcl::TToolButton *ToolButton4 = nullptr, *ToolButton6 = nullptr, *ToolButton11 = nullptr;
  vcl::TMainMenu* MainMenu = nullptr;
  // "资料(&D)" with its items, "功能(&F)" with its items, "退出(&X)".
  vcl::TMenuItem* miData = nullptr;
  vcl::TMenuItem *miAdd = nullptr, *miQuery = nullptr, *miEdit = nullptr, *miDelete = nullptr,
                 *miViewItem = nullptr, *N1 = nullptr, *miFirst = nullptr, *miPrior = nullptr,
                 *miNext = nullptr, *miLast = nullptr, *N2 = nullptr, *NG = nullptr;
  vcl::TMenuItem* miFunction = nullptr;
  vcl::TMenuItem *miToolBar = nullptr, *miManager = nullptr, *mnSearch = nullptr;
  vcl::TMenuItem* miExit = nullptr;

  // --- Fields (the command flags come from TCommandFlags).
  // Field lists set by program windows in InitDefaults: the two groups the
  // rights control and the two system groups SYS024 switches off.
  AnsiString FieldGroup1, FieldGroup2, SysFieldGroup1, SysFieldGroup2;
  // "dataset:field,field;..." that must not be blank before posting; set
  // through SetRequiredFields and AddRequiredFields.
  const AnsiString& RequiredFields() const { return requiredFields_; }
  // "dataset:field;..." of the fields that open the character picker (F11);
  // the first entry names the item field whose document F10 shows.
  AnsiString DocumentFields;
  bool SaveFailed = false;     // the last save failed
  bool CloseOnCancel = false;  // cancelling also clears ResultValue and closes the head
  bool IsFocusPageOne = true, IsKeepOnAdd = true;
  AnsiString LastCondition, LastOrder;
  // Owned by the window (its component); freed on close.
  IQueryDialog* QueryDialog = nullptr;

  // --- Virtual operations, in their order.
  // A new head record; Prepare is for the layers above (they set up their
  // pages first).
  virtual bool AddRecord(bool Prepare);
  virtual bool EditRecord();
  virtual bool DeleteRecord(bool Ask);
  virtual bool QueryRecords() { return true; }
  virtual bool PrintRecord() { return true; }
  // Saving belongs to the single-table and master-detail windows; here it
  // raises an abstract error.
  virtual bool SaveRecord();
  virtual bool CancelEdit(bool Ask);
  virtual bool CloseForm();
  virtual bool ViewDocument();
  // Recomputes the command flags from the rights, then UpdateActions.
  virtual void ApplyRights();
  virtual void Requery();
  virtual bool KeepEditOnFailure() { return false; }
  // In edit or insert state the required-field check (E 000003, the field
  // focused); in browse True.
  virtual bool CheckRequired(vcl::TDataSet* DataSet);
  // The same check against List, a list as SetRequiredFields builds it,
  // instead of the window's own.
  bool CheckRequiredIn(vcl::TDataSet* DataSet, const AnsiString& List);
  // Kind 1 browse, 2 edit, 3 insert: the state text, then UpdateActions.
  virtual void ShowState(int Kind);
  // The head record became current: its record-level rights, ApplyRights,
  // the record counter.
  void RecordChanged(vcl::TDataSet* DataSet) override;
  virtual void SaveGridLayouts();
  virtual void LoadGridLayouts();
  virtual void MarkFieldColors() {}
  virtual void AdjustCondition(const AnsiString& Condition, AnsiString& Result) { Result = Condition; }
  virtual bool OpenColorData(const AnsiString& Condition, const AnsiString& Order);
  virtual bool OpenColorDataByKeys();
  virtual void ColorDataOpened() {}

  // --- Dynamic operation.
  // For the head dataset: LastCondition, LastOrder and the colour data
  // first; then the dataset is reopened through the kernel.
  virtual void OpenWithCondition(vcl::TDataSet* DataSet, const AnsiString& Condition,
                                 const AnsiString& Order);

  // --- Overrides of the root.
  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF3Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF4Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF11Window(vcl::Word& Key, TWinControl* Control) override;
  // Browsing shows no field: Base "0000"; the root's rule while a document
  // is edited or inserted.
  void GetHelpContext(const AnsiString& Base, AnsiString& Context) override;
  void AfterFormShow() override;
  // Edition 5.0: the inherited levels, then this level's dictionary.
  void ApplyLevelDictionary() override;
  void InitControls() override;
  void InitSysParams() override;
  void InitDefaults() override;
  void LoadRequiredFields() override;
  void UpdateActions() override;

  // --- Interfaces.
  int EditState() const override { return editState_; }
  void SetEditState(int State);
  void SetRequiredFields(const AnsiString& List);
  void AddRequiredFields(const AnsiString& List);
  bool GetUserSetting(const AnsiString& Section, const AnsiString& Key, bool Default);
  // Fetched once (an empty document when the server has none or it does
  // not parse) and kept for the window's life.
  TMT_Doc* GetFormDoc();
  void ApplyFormDocToGrid(vcl::TComponent* Grid);
  // Clears the field of a date combo left blank (the detail levels attach
  // it to their grids' date combo boxes).
  void DateComboExit(TObject* Sender);
  void CharacterPicker(TWinControl* Control, const AnsiString& List, bool AllowReadOnly);
  // The data modules' hook before a post: CheckRequired, aborting silently
  // when it fails.
  void CheckRequiredFields(vcl::TDataSet* DataSet) override;

  // Whether the command's flag and the host's permission bit allow it.
  bool CommandAllowed(TDocCommand Command) const;
  // CommandAllowed; a refused command shows E 000032 with the "no right"
  // text. Every command operation asks it first.
  bool CheckCommandRight(TDocCommand Command);
  // "ReadOnly" or "Disabled" for the fields of the list and the controls
  // that show them (bound to the entry's dataset through their data source).
  void SetFieldsAccess(const AnsiString& List, const AnsiString& Mode);

  // --- Navigation of the head dataset.
  void GoFirst();
  void GoPrior();
  void GoNext();
  void GoLast();

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, vcl::TCloseAction& Action);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void miAddClick(TObject* Sender);
  void miQueryClick(TObject* Sender);
  void miEditClick(TObject* Sender);
  void miDeleteClick(TObject* Sender);
  void miViewItemClick(TObject* Sender);
  void miFirstClick(TObject* Sender);
  void miPriorClick(TObject* Sender);
  void miNextClick(TObject* Sender);
  void miLastClick(TObject* Sender);
  void NGClick(TObject* Sender);
  void miFunctionClick(TObject* Sender);
  void miToolBarClick(TObject* Sender);
  void miManagerClick(TObject* Sender);
  void mnSearchClick(TObject* Sender);
  void miExitClick(TObject* Sender);

  void Define();

 protected:
  // The control-enable list on the form's components.
  void ApplyControlEnableList();
  // The head dataset (nullptr without a head data module).
  vcl::TCustomClientDataSet* HeadDataSet() const;
  // The head dataset's situation for the enabling table.
  TCommandSituation CurrentSituation() const;

 private:
  int editState_ = esBrowse;
  AnsiString requiredFields_;
  std::unique_ptr<TMT_Doc> formDoc_;
  // Undoes a delete the server refused: the record back, the change log
  // empty again.
  void UndoFailedDelete(vcl::TCustomClientDataSet* Head, int ChangesBefore);
  // Focuses Field's control, making the tab sheets on its way active.
  // Focuses the field's control, bringing its tab sheets forward unless
  // ShowPages is false.
  AnsiString LayoutFolder() const;
  void FocusFieldControl(vcl::TDataSet* DataSet, vcl::TField* Field, bool ShowPages = true);
};

}  // namespace dizo
