// TQBEForm: the query-by-example dialog of the document windows. The user
// fills a condition grid (page 1) or adds condition lines for the head and
// the body on the advanced pages (pages 2 and 3) and picks sort fields; the
// dialog turns them into a WHERE text (with a counting sub-query when the
// body is filtered too) and an ORDER BY list, offers the number of head
// records a query may fetch, and keeps the user's saved query schemes.
#pragma once

#include <memory>
#include <vector>

#include "dialogs/QueryConditions.h"
#include "forms/MzForm.h"
#include "forms/QueryDialog.h"
#include "platform/db/DBTypes.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
class TBitBtn;
class TCheckBox;
class TCheckListBox;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TDBCheckBox;
class TField;
class THintWindow;
class TImageList;
class TLabel;
class TListBox;
class TListItem;
class TListView;
class TMemo;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRadioGroup;
class TSpeedButton;
class TTabSheet;
class TToolBar;
class TToolButton;
class TwwDBComboBox;
class TComboBox;
}  // namespace vcl

namespace dizo {

class TfrmRadical;
class TMzComboBox;
class TStringAlignGrid;

// What the grid page knows of a head field it offers.
struct TRecordInfo {
  AnsiString Label;  // trimmed display label; the grid finds the field by it
  AnsiString EditMask;
  std::vector<AnsiString> PickList;  // "shown<TAB>stored" lines
  AnsiString QualifiedName;          // the SQL expression of the condition
  vcl::TFieldType DataType = vcl::ftString;
  bool IsCheckBox = false;
  TMaskKind MaskKind = mkNone;  // what EditMask is for
};

// The field descriptors by field name, each with its label.
class TRecordInfoList {
 public:
  struct TEntry {
    AnsiString Name;
    std::unique_ptr<TRecordInfo> Info;
  };
  void Clear() { entries_.clear(); }
  void Add(const AnsiString& Name, std::unique_ptr<TRecordInfo> Info);
  int Count() const { return int(entries_.size()); }
  const TEntry& operator[](int i) const { return entries_[size_t(i)]; }
  // The descriptor whose label equals Label ignoring case, or nullptr.
  const TRecordInfo* FindByLabel(const AnsiString& Label) const;

 private:
  std::vector<TEntry> entries_;
};

// How a field's value is entered, told by the data module's handlers.
enum TFieldEntryKind { fekPlain, fekDate, fekYearMonth, fekYear };

class TQBEForm : public TMzForm, public IQueryDialog {
  VCL_CLASS(TQBEForm, TMzForm)
  explicit TQBEForm(vcl::TComponent* AOwner);
  ~TQBEForm() override;

  // --- Components.
  vcl::TPageControl* PageControl1 = nullptr;
  vcl::TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet30 = nullptr;
  TStringAlignGrid* sg1 = nullptr;
  vcl::TComboBox *cboField = nullptr, *CbOperator = nullptr;
  vcl::TwwDBComboBox* cboValue = nullptr;
  vcl::TDBCheckBox* ckbValue = nullptr;
  vcl::TRadioGroup* rgLogic = nullptr;
  vcl::TBitBtn *BbAssign = nullptr, *BBClear = nullptr;
  vcl::TMemo* Memo1 = nullptr;
  vcl::TCheckBox* chkBody = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TListBox* ListBox1 = nullptr;
  vcl::TCheckListBox* ListBox2 = nullptr;
  vcl::TSpeedButton *sbAddSort = nullptr, *sbDelSort = nullptr;
  vcl::TComboBox *cboField2 = nullptr, *CbOperator2 = nullptr;
  vcl::TwwDBComboBox* cboValue2 = nullptr;
  vcl::TDBCheckBox* ckbValue2 = nullptr;
  vcl::TRadioGroup* rgLogic2 = nullptr;
  vcl::TBitBtn *BbAssign2 = nullptr, *BBClear2 = nullptr;
  vcl::TMemo* Memo2 = nullptr;
  vcl::TPanel* Panel2 = nullptr;
  TMzComboBox* cbTopRow = nullptr;
  vcl::TPanel* pnlCondition = nullptr;
  vcl::TLabel* lblCondition = nullptr;
  vcl::TToolBar* tbCondition = nullptr;
  vcl::TToolButton *btnInsert = nullptr, *btnOpen = nullptr, *btnDelete = nullptr, *ToolButton1 = nullptr;
  vcl::TPopupMenu* pmViewStyle = nullptr;
  vcl::TMenuItem *miLargeIcon = nullptr, *miSmallIcon = nullptr, *miList = nullptr, *miReport = nullptr;
  vcl::TListView* lstCondition = nullptr;
  vcl::TImageList *ilLarge = nullptr, *ilSmall = nullptr;
  vcl::TPanel* Panel1 = nullptr;
  vcl::TBitBtn *BBOK = nullptr, *BBCancel = nullptr;
  vcl::TMemo* moMsgLNG = nullptr;
  vcl::TClientDataSet *cdsTemp = nullptr, *cdsTemp2 = nullptr;
  vcl::TDataSource *dsTemp = nullptr, *dsTemp2 = nullptr;

  // --- Results of the last DoCondition.
  AnsiString LastWhere;          // without the body sub-query
  AnsiString LastWhereWithBody;  // with it

  // --- IQueryDialog.
  void Prepare(vcl::TDataSet* DataSet, const AnsiString& TableName, const AnsiString& KeyFields,
               const AnsiString& SelectList, bool HideTopRows) override;
  void PrepareBody(vcl::TDataSet* DataSet, const AnsiString& BodyTable, const AnsiString& BodyKeyFields,
                   const AnsiString& BodySelectList, const AnsiString& BodyJoins) override;
  void SetTopRows(int N) override;
  int GetTopRows() override;
  bool Execute(AnsiString& Where, AnsiString& OrderBy) override;
  void GetCondition(AnsiString& Where, AnsiString& OrderBy) override;
  void GetWhereText(AnsiString& Where) override;
  AnsiString LastOrderBy() const override { return lastOrderBy_; }
  bool ApplyScheme(int Page, const AnsiString& Text) override;
  vcl::TComponent* Component() override { return this; }

  // --- Field lists.
  void FillFieldLists();
  void FillBodyFieldLists();
  void FillFieldInfo();
  const TRecordInfoList& RecordInfos() const { return recordInfos_; }
  const std::vector<AnsiString>& HeadFieldNames() const { return headFieldNames_; }
  const std::vector<AnsiString>& BodyFieldNames() const { return bodyFieldNames_; }
  TFieldEntryKind FieldEntryKind(const vcl::TField* Field) const;
  // The entry of a combo or sort list: the label padded to the interface's
  // width, a TAB and the expression.
  AnsiString FieldEntry(const AnsiString& Label, const AnsiString& Expression) const;
  // The grid page's type class of a field type: 0 numeric, 1 string, -1 none.
  static int FieldTypeClass(vcl::TFieldType Type);

  // --- Conditions.
  void DoCondition(TObject* Sender);
  // OK: DoCondition; a condition it refuses keeps the dialog open.
  void BBOKClick(TObject* Sender);
  AnsiString BuildGridCondition();
  // The grid's data rows as the condition builder reads them.
  std::vector<TConditionRow> GridRows() const;

  // --- The condition grid.
  // Whether a row may be appended below the current one.
  bool NextRowIndex() const;
  // Deletes the data rows without a field (one row stays, emptied and
  // counted when it has no field either); the number removed.
  int RemoveEmptyRows();
  void PrefillKeyRows();
  // Fills the row's value cell editor from the field chosen in its field cell.
  void PrepareGridRow(int Row);
  void ClearBlankValues();
  void sg1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void sg1KeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void sg1KeyPress(TObject* Sender, char& Key);
  void sg1MouseWheel(TObject* Sender, vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos,
                     bool& Handled);
  // Checks the value typed into a value cell when it is left; false refuses.
  bool CheckGridValue(int ACol, int ARow);
  void sg1ValidateEdit(TObject* Sender, int ACol, int ARow, bool& Result);
  void sg1ComboBoxClick(TObject* Sender);
  void sg1MouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void sg1BeforeEdit(TObject* Sender, int ACol, int ARow);
  void sg1AfterEdit(TObject* Sender, int ACol, int ARow);
  void sg1CalcCellColors(TObject* Sender, int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState,
                         vcl::TFont* AFont, vcl::TBrush* ABrush);

  // --- The advanced pages.
  void BbAssignClick(TObject* Sender);
  void BbAssign2Click(TObject* Sender);
  void BBClearClick(TObject* Sender);
  void BBClear2Click(TObject* Sender);
  void cboFieldChange(TObject* Sender);
  void cboField2Change(TObject* Sender);
  void PrepareValueEditor();
  void PrepareBodyValueEditor();
  void ForFloatKeyPress(TObject* Sender, char& Key);
  // A date editor left with nothing typed into its mask clears the value.
  void DateFieldDBComboDlgExit(TObject* Sender);
  void chkBodyClick(TObject* Sender);
  void AddSortFields(TObject* Sender);
  void DeleteSortField(TObject* Sender);
  // Moves the sort field at From to To (To past the end moves it last).
  void MoveSortField(int From, int To);
  void ListBox2DragOver(TObject* Sender, TObject* Source, int X, int Y, vcl::TDragState State, bool& Accept);
  void ListBox2DragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void ListMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void PageMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // The hint of a cut-off sort-list item is shown, with its text.
  bool ListHintShown(AnsiString* Text = nullptr) const;
  void FitDropDownWidths();
  // Draws a field entry with its TAB expanded to the interface's tab stops.
  void FieldComboDrawItem(vcl::TWinControl* Control, int Index, vcl::TRect Rect, vcl::TOwnerDrawState State);
  void cbTopRowKeyPress(TObject* Sender, char& Key);

  // --- Edition 5.0's first page: a key-filter row per head key field (at
  // most KeyFilterRows), each a label, an operator and a value editor bound
  // to the field "K<row>" of cdsTemp.
  static constexpr int KeyFilterRows = 8;
  vcl::TLabel* lblKeyField[KeyFilterRows] = {};
  vcl::TComboBox* cboKeyFilter[KeyFilterRows] = {};
  vcl::TwwDBComboBox* edKeyValue[KeyFilterRows] = {};
  vcl::TLabel* Label2 = nullptr;
  void DefineKeyFilterPage();
  // One row per key field the head dataset has, in key order; the rest hidden.
  void FillKeyFilterRows();
  // The key filters' WHERE text; EQueryCondition naming a numeric key
  // whose value is not a number.
  AnsiString BuildKeyFilterWhere();
  // The key fields the rows stand for, in row order.
  const std::vector<AnsiString>& KeyFilterFields() const { return keyFilterFields_; }
  void KeyFilterPageKeyPress(TObject* Sender, char& Key);

  // --- Saved query schemes.
  void LoadSchemes();
  bool SaveScheme(const AnsiString& Name, bool Replace);
  // The packed state of the active page.
  AnsiString PackScheme();
  void btnInsertClick(TObject* Sender);
  void btnOpenClick(TObject* Sender);
  void btnDeleteClick(TObject* Sender);
  void ToolButton1Click(TObject* Sender);
  void ViewStyleClick(TObject* Sender);
  void lstConditionEditing(TObject* Sender, vcl::TListItem* Item, bool& AllowEdit);
  void lstConditionEdited(TObject* Sender, vcl::TListItem* Item, AnsiString& S);

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, vcl::TCloseAction& Action);
  void PageControl1Change(TObject* Sender);
  void Define();

  // The message line i of moMsgLNG ("" when there is none).
  AnsiString MsgLine(int i) const;
  // The owner document window, or nullptr.
  TfrmRadical* Window() const;
  bool BodyPrepared() const { return bodyPrepared_; }
  bool TextsConverted() const { return textsConverted_; }

 private:
  void DefineGridPage();
  void DefineAdvancedPage();
  void DefineBodyPage();
  void DefineSchemePanel();
  void DefineBars();
  TConditionContext GridContext() const;
  // The advanced line of page 2 (body false) or 3 (body true).
  void AssignLine(bool Body);
  void PrepareEditor(bool Body);
  // Prepares a value editor (and its check box, when it has one) for field:
  // masks and text handlers of the field's kind, numeric typing, the pick
  // list of a custom edit.
  void PrepareEditorFor(vcl::TField* Field, vcl::TDataSet* Data, vcl::TwwDBComboBox* Value,
                        vcl::TDBCheckBox* Check, vcl::TField* Qbe);
  void ShowBodyPage(bool Show);
  void ResetBodyFilter();
  AnsiString PackageText(const AnsiString& Key, const AnsiString& Default);
  AnsiString UIText(const AnsiString& Text) const;
  AnsiString RevertUI(const AnsiString& Text) const;
  AnsiString DataText(const AnsiString& Text) const;
  AnsiString RevertData(const AnsiString& Text) const;
  void ShowError(const AnsiString& Text);
  void ApplyGridScheme(const AnsiString& Text);
  void ApplyAdvancedScheme(const AnsiString& Text);
  // The key of a scheme [name, user, program], the name in the database's
  // encoding: with wide strings as the delete call takes it, and with plain
  // strings as the rename call takes it and the local scheme dataset's index
  // holds it.
  Variant SchemeKey(const AnsiString& Name) const;
  Variant PlainSchemeKey(const AnsiString& Name) const;
  void SchemesChanged();
  void SetupSchemeColumns();
  void HideListHint();

  vcl::TDataSet* dataSet_ = nullptr;
  AnsiString tableName_, keyFields_, selectList_;
  vcl::TDataSet* bodyDataSet_ = nullptr;
  AnsiString bodyTable_, bodyKeyFields_, bodySelectList_, bodyJoins_;
  bool bodyPrepared_ = false;
  bool textsConverted_ = false;
  bool topBarHidden_ = false;
  bool activatedOnce_ = false;
  bool resetBodyOnActivate_ = false;
  std::vector<AnsiString> headFieldNames_, bodyFieldNames_;
  TRecordInfoList recordInfos_;
  AnsiString lastOrderBy_;
  bool numericEntry_ = false;
  AnsiString currentFieldLabel_;
  std::unique_ptr<vcl::THintWindow> listHint_;
  std::vector<AnsiString> keyFilterFields_;
};

// Makes the query dialog of a window: created owned by Owner.
IQueryDialog* NewQBEDialog(vcl::TComponent* Owner);

}  // namespace dizo
