// TfrmSingle: the document window of one head table. A page control shows
// the head record's fields on the program's head pages, a page of
// user-defined fields and a browse page with the head grid; the window adds
// save and cancel, query by example with the user's saved schemes, printing,
// batch selection, the calculator and the page keys, runs the host's open
// mode after the first show and numbers new documents through the host's
// validator. The master-detail window builds on it.
#pragma once

#include <memory>
#include <vector>

#include "controls/ExtPageControl.h"
#include "controls/FDBGrid.h"
#include "forms/QueryDialog.h"
#include "forms/SingleImages.h"
#include "forms/frmBase.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

namespace dizo {

class TUDFField;
class TUDFFields;
class TColorComponents;
class IColorFilterDialog;
class TColorConditions;

// The colours of the head's required fields and key fields.
inline constexpr vcl::TColor RequiredFieldColor = 0x00AFFFFF;  // RGB (255, 255, 175)
inline constexpr vcl::TColor KeyFieldColor = 0x00C8C800;       // RGB (0, 200, 200)
// The daily log of a host condition that cannot be opened.
inline constexpr const char* HostConditionLogName = "Class BaseCF-476";
// The daily log of an attachment clean-up that failed after a delete.
inline constexpr const char* AttachmentLogName = "Class SingleAttach";
// The colour of link cells: RGB (0, 0, 255).
inline constexpr vcl::TColor LinkColor = 0x00FF0000;
// The attachment viewer the window shows a document's attachments in.
inline constexpr const char* AttachmentViewerProgID = "Wenbrot.Class1";
// The width of the status bar's other panels: panel 1 takes the rest.
#if EDITION == 50
inline constexpr int StatusFixedWidth = 170;
#else
inline constexpr int StatusFixedWidth = 290;
#endif

// The background of a browse row by its record number, as edition 5.0
// alternates them: even rows above 0 light green, all others pale cyan.
inline constexpr vcl::TColor EvenRowColor = 0x00E7F9CE;
inline constexpr vcl::TColor OddRowColor = 0x00ECFFFB;
constexpr vcl::TColor AlternateRowColor(int RecNo) {
  return RecNo > 0 && RecNo % 2 == 0 ? EvenRowColor : OddRowColor;
}

// The daily log of the XML import's counts.
inline constexpr const char* ImportLogName = "ImportData";

// An import read whole: the field lists and per document its head values
// and its body lines, each value in the order of its field list.
struct TImportDocument {
  AnsiString Element;                          // the document element's name
  std::vector<AnsiString> Head;                // one value per head field
  std::vector<std::vector<AnsiString>> Lines;  // one value per body field
};
struct TImportData {
  std::vector<AnsiString> HeadFields, BodyFields;
  std::vector<TImportDocument> Documents;
};
// Reads an import text ("//dataimport" with "headfields" and "bodyfields",
// "|"-separated; each element child one document with "head/row" and the
// children of "body"). Raises an Exception naming what is missing: the
// element "dataimport", a document's "head/row", an attribute of a row; or
// naming a system column in a field list. A malformed text raises the
// parser's error.
TImportData ReadImportData(const AnsiString& Text);

// The names of a ","-separated field list, trimmed, blanks dropped.
std::vector<AnsiString> FieldNames(const AnsiString& List);
// The fields of DataSet's entry of a required-field list ("dataset:f,g;..."),
// the dataset's name compared without regard to case.
std::vector<AnsiString> RequiredFieldsOf(const AnsiString& List, const AnsiString& DataSet);

// One link definition (a row of ADMMR): MR003 the discriminator field,
// MR004 and MR005 the source fields, MR006 the target program, MR007 and
// MR008 the target fields, MR009 the separator, MR010 the discriminator's
// value.
struct TLinkDefinition {
  AnsiString Discriminator, SourceA, SourceB, Program, TargetX, TargetY, Separator, Value;
};
// The row a link follows: with a discriminator field on the first row, the
// first row whose value (trimmed) equals that field's text in DataSet (rows
// without a value never); else the first row. -1 for none.
int ChooseLinkRow(const std::vector<TLinkDefinition>& Rows, vcl::TDataSet* DataSet);
// The target program's condition for the source texts a and b, every value
// a quoted literal; empty when the values leave nothing to look for.
AnsiString LinkCondition(const TLinkDefinition& Link, const AnsiString& A, const AnsiString& B, int SqlType);
// Whether a WARRANT row's report program entry (one name or a ","-list)
// names the report program, whole names compared without regard to case.
bool NamesReportProgram(const AnsiString& Entry, const AnsiString& ReportProgram);
// One value of the linked-data text: as it is, or in double quotes (inner
// ones doubled) when it holds "," or ";" or a double quote.
AnsiString LinkedDataValue(const AnsiString& Value);

// The hourglass cursor for a scope (the query and the colour filter).
struct THourglass {
  vcl::TCursor saved = vcl::Screen->Cursor();
  THourglass() { vcl::Screen->SetCursor(vcl::crHourGlass); }
  ~THourglass() { vcl::Screen->SetCursor(saved); }
};

class TfrmSingle : public TfrmBase, public IQueryDialogOwner {
  VCL_CLASS(TfrmSingle, TfrmBase)
  explicit TfrmSingle(vcl::TComponent* AOwner);
  ~TfrmSingle() override;

  // --- Components of the definition (btnQuery and btnPrint are the base's,
  // made drop-down buttons here).
  vcl::TToolButton* btnOK = nullptr;
  vcl::TToolButton* btnCancel = nullptr;
  vcl::TPopupMenu* mnCondition = nullptr;
  vcl::TPopupMenu* popPrint = nullptr;
  vcl::TMenuItem* miDirectPrint = nullptr;
  vcl::TMenuItem* miPriewPrint = nullptr;
  vcl::TMenuItem* miVoucherFormatsPrint = nullptr;
  vcl::TPanel* pnlHead = nullptr;
  TExtPageControl* pgHead = nullptr;
  vcl::TTabSheet* tbsHead1 = nullptr;
  vcl::TTabSheet* tbsUDF = nullptr;
  vcl::TTabSheet* tbsBrowse = nullptr;
  TFDBGrid* gdHead = nullptr;
  vcl::TMenuItem* miPreview = nullptr;
  vcl::TMenuItem* miPrint = nullptr;
  vcl::TMenuItem* miVoucherFormats = nullptr;
  vcl::TMenuItem* miOK = nullptr;
  vcl::TMenuItem* miCancel = nullptr;
  vcl::TMenuItem* mnExport = nullptr;
  vcl::TMenuItem* miTable2Excel = nullptr;
  vcl::TMenuItem* miTable2Excel2 = nullptr;
  vcl::TMenuItem* mnBatch = nullptr;
  vcl::TMenuItem* miBBPrint = nullptr;
  vcl::TMenuItem* miBBSelectAll = nullptr;
  vcl::TMenuItem* miBBUnSelectAll = nullptr;
  vcl::TMenuItem* mnTools = nullptr;
  vcl::TMenuItem* miCacl = nullptr;
  vcl::TMenuItem* miOptions = nullptr;
  vcl::TPopupMenu* popOpenF2Window = nullptr;
  vcl::TPopupMenu* pmMultiSelect = nullptr;
  vcl::TPopupMenu* pmColorCondition = nullptr;
  vcl::TImageList* imgSingle = nullptr;

  // --- Fields.
  // Per head page the name of its control with the highest tab order.
  vcl::TStringList* PageLastControls = nullptr;
  vcl::TWinControl* LastEntryControl = nullptr;  // that control on the last head page
  vcl::TTabSheet* PreviousPage = nullptr;        // active before the last page change
  vcl::TWinControl* KeyCombo = nullptr;          // focused after add (set by the program window)
  vcl::TWinControl* FirstEdit = nullptr;         // focused after edit (set by the program window)
  vcl::TToolButton* ColorButton = nullptr;       // made at run time
  vcl::TToolButton* CalcButton = nullptr;        // made at run time
  bool HostConditionOpened = false;
  bool CloseAfterShow = false;
  bool IsColorManage = false;
  // The print command previews instead of printing (only while the preview
  // command runs).
  bool PrintPreview = false;
  // The head field whose value keys the default voucher format; empty: the
  // first head key field.
  AnsiString VoucherKeyField;

  // --- Attachments and document links (frmSingleAttach.cpp).
  bool AttachmentsEnabled = false;  // the master-detail window turns them on
  // The key texts of this program's documents that have attachments, sorted.
  std::unique_ptr<vcl::TStringList> AttachmentKeys = std::make_unique<vcl::TStringList>();
  AnsiString LastAttachmentKey;  // the key text last shown in the viewer
  // The number the server gave the last saved document.
  AnsiString SavedNumber;
  // The link columns of the grids, separated by character 3; a Ctrl+click
  // follows a link while LinkArmed; LinkHintShown while the head grid
  // shows the link hint.
  AnsiString LinkColumns;
  bool LinkArmed = false;
  bool LinkHintShown = false;

  // --- Virtual operations introduced here, in their order.
  virtual void pgHeadChange(TObject* Sender);
  virtual vcl::TField* FindFieldByTable(const AnsiString& Table, const AnsiString& Field);
  virtual void ShowAttachments();
  virtual bool HasAttachments();
  virtual void LoadAttachmentKeys();
  virtual void AddComboFieldsToRequired();
  virtual void UpdateBatchActions();
  // The value of a computed user-defined field: the rule's expression
  // evaluated by the server with its sources' values, a source without a
  // field taking Values' entry of its name (Values may be nullptr). Empty
  // when the server answers no row.
  virtual void ComputeUDFValue(TUDFField* Rule, vcl::TStrings* Values, Variant& Value);
  // A tracked source field changed: the rules it feeds are computed again.
  virtual void UDFFieldChanged(vcl::TField* Field);
  // The head field of a rule's source entry "table.name]" (the last
  // character dropped); nullptr for another table than the head's.
  virtual vcl::TField* FindUDFSourceField(const AnsiString& SourceName);
  // The browse list reopened with the selected colour conditions within
  // the last query's condition.
  virtual void ApplyColorFilter();
  virtual void ColorMenuClick(TObject* Sender);
  virtual void AfterHostCondition() {}
  // Runs the command of OpenMode (add, edit, print, add or edit with values).
  void RunOpenMode();
  virtual void AddWithValues(const Variant& Values);
  virtual void EditWithValues(const Variant& Values);
  virtual void FollowLink(vcl::TComponent* Grid, vcl::TDataSet* DataSet);
  virtual void ConditionMenuClick(TObject* Sender);
  virtual void GetFlowSetting(const AnsiString& ProgramID, const AnsiString& DocType, Variant& Result);
  virtual void GetFlowOptions(const AnsiString& ProgramID, const AnsiString& DocType, Variant& Result);
  virtual void GetLinkedData(const AnsiString& ProgramID, const AnsiString& OwnTable, Variant& Result,
                             const AnsiString& Condition, const AnsiString& TargetProgram,
                             const AnsiString& TargetTable);
  virtual void GetVoucherKey(AnsiString& Key);
  virtual void FillVoucherFormats(vcl::TMenuItem* Menu, bool Reload);
  // Open mode 11: one new document per element of the import text's
  // "dataimport" element, each saved in turn; the window closes afterwards
  // (also after an error). Empty text imports nothing. The text is read
  // whole first: a missing attribute or "head/row" and a system column in
  // the field lists stop the import before its first document. A document
  // whose save fails is cancelled and the next one follows. The saved and
  // failed counts are logged and become ResultValue [saved, failed].
  virtual void ImportData(const AnsiString& Text);
  // --- Dynamic operations.
  // The window's colour rules from the program's colour-management
  // document; a document that does not parse leaves the window without.
  virtual void CreateColorComponents(const AnsiString& Document);
  // The next document number from the host's validator for the document
  // date; a failure shows E 000033 and aborts silently.
  virtual void NextDocNo(AnsiString& Number);

  // --- Overrides of the document commands.
  void InitDefaults() override;
  void InitSysParams() override;
  // Edition 5.0: the inherited levels, then this level's dictionary.
  void ApplyLevelDictionary() override;
  void InitControls() override;
  void LoadRequiredFields() override;
  void MarkFieldColors() override;
  void AfterFormShow() override;
  bool AddRecord(bool Prepare) override;
  bool EditRecord() override;
  bool DeleteRecord(bool Ask) override;
  bool QueryRecords() override;
  bool SaveRecord() override;
  bool CancelEdit(bool Ask) override;
  bool CheckRequired(vcl::TDataSet* DataSet) override;
  void ShowState(int Kind) override;
  void UpdateActions() override;
  void OpenWithCondition(vcl::TDataSet* DataSet, const AnsiString& Condition,
                         const AnsiString& Order) override;

  // --- The head grid as the data module sees it: the current row's
  // selection, and its columns made again after the fields changed.
  bool HeadRowSelected() override;
  void HeadGridLayoutChanged() override;
  // A new head record: the customisation document's defaults for the head
  // controls (the body's belong to the master-detail window).
  void ApplyCustomDefaults(bool Body) override;

  AnsiString SavedDocumentNumber() const override { return SavedNumber; }

  // --- Attachments and links (frmSingleAttach.cpp).
  // The current head's key text: its key values in the key order joined
  // with Separator; while inserting with automatic numbering the numbered
  // key gives SavedNumber.
  AnsiString AttachmentKey(const AnsiString& Separator);
  // Appends the program's link columns (ADMMR) not yet in LinkColumns;
  // LinkArmed off.
  void LoadLinkColumns();
  // Whether the field's name is one of the link columns (whole names,
  // without regard to case).
  bool IsLinkColumn(const AnsiString& FieldName) const;
  // A link column's cell shows, while browsing, that a Ctrl+click follows
  // it: link colour, underlined; any other cell is drawn without a style.
  void MarkLinkCell(const vcl::TField* Field, vcl::TFont* Font) const;
  // Removes the attachments of a deleted document's key text on the server
  // (a failure is logged) and from AttachmentKeys.
  void RemoveAttachments(const AnsiString& Key);
  // Key up and the left button on the head grid end (or follow) an armed link.
  void gdHeadKeyUp(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void gdHeadMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);

  // --- Printing and voucher formats (frmSinglePrint.cpp).
  // The menu "资料(&D)" and the print drop-down fill their format items.
  void miDataClick(TObject* Sender);
  void popPrintPopup(TObject* Sender);
  // A format item: asks W 100079 and makes it the workstation's default
  // for the voucher key, or forgets it.
  void VoucherFormatClick(TObject* Sender);
  // The names of the report program's voucher formats (WARRANT), by name.
  std::vector<AnsiString> ReadVoucherFormats();

  // The calculator on a control: its value in, the result written back.
  void CalculatorInput(vcl::TWinControl* Control);
  // The saved-scheme menu from the server's schemes of the user (also after
  // the query dialog saved or deleted one).
  void LoadConditionMenu() override;
  // The head pages' enabling by the page rights (Editing: not browse).
  void ApplyPageRights(bool Editing);
  // The query dialog (nullptr without a registered factory).
  IQueryDialog* Query() const { return QueryDialog; }

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, vcl::TCloseAction& Action);
  void FormKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormResize(TObject* Sender);
  void pgHeadChanging(TObject* Sender, bool& AllowChange);
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void miCaclClick(TObject* Sender);
  void miOptionsClick(TObject* Sender);
  void miTable2ExcelClick(TObject* Sender);
  void miTable2Excel2Click(TObject* Sender);
  void mnBatchClick(TObject* Sender);
  void miBBPrintClick(TObject* Sender);
  void miBBSelectAllClick(TObject* Sender);
  void miBBUnSelectAllClick(TObject* Sender);
  void miPreviewClick(TObject* Sender);
  void miPrintClick(TObject* Sender);
  void ColorButtonClick(TObject* Sender);
  void gdHeadDblClick(TObject* Sender);
  void gdHeadKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void gdHeadColEnter(TObject* Sender);
  void gdHeadTitleButtonClick(TObject* Sender, const AnsiString& FieldName);
  void gdHeadCalcTitleImage(TObject* Sender, vcl::TField* Field, vcl::TwwTitleImageAttributes& Attributes);
  void gdHeadCalcTitleAttributes(TObject* Sender, const AnsiString& FieldName, vcl::TFont* Font,
                                 vcl::TBrush* Brush, vcl::TAlignment& Alignment);

  // --- User-defined fields and colour conditions (frmSingleUDF.cpp,
  // frmSingleColor.cpp).
  TUDFFields* UDFRules = nullptr;                   // owned; the tracked rules of "Z01"
  TColorComponents* ColorComponents = nullptr;      // owned
  IColorFilterDialog* ColorFilterDialog = nullptr;  // a component of the window

  // Binds the user-defined edits and combos to their head fields and labels
  // them from the server's field labels.
  void SetupUDFFields() override;
  // The hints of the user-defined edits: their lookup, or the phrases.
  virtual void SetupUDFHints();
  // The lookup of a user-defined field (F2): the form document's node of
  // Component, or, for a body field, its field node NodeName, decides
  // between the server's lookup and the common phrases; the answer is
  // written into Field. True when a lookup ran.
  virtual bool UDFLookup(vcl::TComponent* Component, vcl::TField* Field, const AnsiString& NodeName = "");
  // The computed-field rules of a program's rule set in their order, from
  // the server: Filter "Y" only rules with sources, "N" only rules without,
  // any other value all; sources resolved by FindUDFSourceField.
  std::unique_ptr<TUDFFields> GetUDFFieldList(const AnsiString& ProgramID, const AnsiString& RuleSet,
                                              const AnsiString& Filter);
  // The rules with sources, each resolved source field's change handler
  // stored with it and replaced by UDFFieldChanged.
  std::unique_ptr<TUDFFields> LoadTrackedUDFRules(const AnsiString& ProgramID, const AnsiString& RuleSet);
  // A copied document's computed values: the server's copy mapping of the
  // rule set names the entries "other.<table><field>" of Values' elements;
  // every rule whose target DataSet has is computed and written into it.
  void ComputeCopiedUDFValues(const AnsiString& RuleSet, const AnsiString& ProgramID, vcl::TDataSet* DataSet,
                              const Variant& Values);
  // The current head record's key values as texts, single quotes doubled.
  Variant GetKeyValues();
  // The colour menu from the head grid's conditions.
  void BuildColorMenu();
  // The colour rules at the first show (with colour management on).
  void LoadColorRules();
  // Computes Rule with Values and writes the result into Target, read-only
  // lifted; a failure is shown once per change (Reported) as E 000032 with
  // the target's label.
  void WriteUDFValue(TUDFField* Rule, vcl::TField* Target, vcl::TStrings* Values, bool& Reported);
  // The first failure to write a computed value (Reported) shows E 000032
  // with the package's text, or with the built-in one.
  void ReportUDFError(vcl::TField* Target, bool BuiltInText, bool& Reported);
  // The change handler that tracks the sources of computed fields.
  vcl::TFieldNotifyEvent UDFTracker();
  // Gives the tracked source fields their own change handlers back.
  void ReleaseTrackedUDFRules();
  // Resolves the rules' sources again and puts the tracker on their fields
  // (after the head opened with new fields); idempotent.
  void TrackUDFSources(TUDFFields* Rules);
  // Whether Field is one of the head dataset's current fields.
  bool IsHeadField(const vcl::TField* Field) const;
  void ColorMenuDrawItem(TObject* Sender, vcl::TCanvas* ACanvas, vcl::TRect ARect, bool Selected);
  void ColorMenuMeasureItem(TObject* Sender, vcl::TCanvas* ACanvas, int& Width, int& Height);
  void gdHeadCalcCellColors(TObject* Sender, vcl::TField* Field, vcl::TGridDrawState State, bool Highlight,
                            vcl::TFont* Font, vcl::TBrush* Brush);
  void gdHeadMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // The head grid's colour conditions (nullptr without a rule for it).
  TColorConditions* HeadColorConditions() const;
  // The filter's condition: the selected conditions within LastCondition,
  // the database placeholder filled.
  AnsiString ColorFilterCondition();
  // The message of the current head record's row colour ("msg=...;").
  AnsiString HeadColorHint();
  // The head controls get back their own look (errors ignored).
  void ClearColorMarks();
  // Row colours as the data module asks for them.
  bool ManagesRowColors() const override;
  void ReopenColorData(bool ByCurrentKeys) override;
  void ResetRowColors() override;
  void ApplyRowColors(vcl::TDataSet* ColorDataSet) override;
  // The user-defined edits and combos of the page tbsUDF.
  void DefineUDFControls();
  // F2 on a user-defined edit opens its lookup after the inherited F2.
  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;

  void Define();

 protected:
  // The query's opening steps after the dialog or a scheme gave a condition.
  void OpenQuery(const AnsiString& Condition, const AnsiString& Order);
  // The browse page active, the head grid focused when it can be.
  void ShowBrowsePage();
  // Prepares the query dialog with the head (InitControls, AfterFormShow).
  void PrepareQueryDialog();
  // The next (previous) head page, as Ctrl+Tab (Ctrl+Shift+Tab) moves:
  // wrapping over the shown tabs, and never to the browse page while a
  // document is edited.
  void StepPage(bool Forward);
  // Makes Page active as a person's click does (changing and change events).
  void ChangePage(vcl::TTabSheet* Page);
  // Toggles the head grid's selection of the current row.
  void ToggleSelection();
  // Orders the tool bar's buttons: save and cancel after delete, the
  // run-time buttons after ToolButton6.
  void PlaceToolButtons();
  // The edition's commands of the definition: the print menu, the data
  // menu's items and the menus of the menu bar.
  void DefineCommands();
#if EDITION == 50
  // The head dataset back on its default order (a title click's sort gone).
  void ClearHeadSort();
#endif

 private:
  std::vector<AnsiString> schemeNames_;  // the saved schemes' names as stored, by item Tag
};

}  // namespace dizo
