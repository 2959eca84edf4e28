// TStringAlignGrid: a string grid whose cells, columns and rows carry their
// own alignment, word wrap, edit right, colours, fonts, edit mask, hint and
// cell control (ellipsis button, check box or pick list), stored with the
// form beside the cell texts; it moves to the next cell by rule after Enter
// and Tab, sorts, exchanges rows and columns with their settings and
// exchanges separated text with streams and the clipboard.
//
// Effective settings: the cell's own entry, then its column's (the fixed-
// column entry for a fixed cell), then its row's (likewise), then the
// grid's default. Every reader of cell texts goes through GetGridCellText,
// so that a check-box cell always reads as one of its two values.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "controls/StringAlignGridCells.h"
#include "localisation/CodeConverter.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Hints.h"

namespace dizo {

using vcl::TColor;
using vcl::TObject;

class TNewInplaceEdit;

using TCellEvent = vcl::TEvent<void(TObject* Sender, int ACol, int ARow)>;
using TCellEventBool = vcl::TEvent<void(TObject* Sender, int ACol, int ARow, bool& Result)>;
using TColEvent = vcl::TEvent<void(TObject* Sender, int ACol)>;
using TRowEvent = vcl::TEvent<void(TObject* Sender, int ARow)>;
using TShowHintCellProc = vcl::TEvent<void(TObject* Sender, int ACol, int ARow, AnsiString& HintStr,
                                           bool& CanShow, vcl::THintInfo& HintInfo)>;
// 0 greater, 1 equal, 2 less.
enum t_relation { rel_greater, rel_equal, rel_less };
using TCompareFunction = vcl::TEvent<t_relation(TObject* Sender, int ColRow, int Compare1, int Compare2)>;
using TCalcCellColorsEvent =
    vcl::TEvent<void(TObject* Sender, int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState,
                     vcl::TFont* AFont, vcl::TBrush* ABrush)>;
// The grid's sort: reorders lines FromIndex to ToIndex by line Index.
using TSortProc = std::function<void(int Index, int FromIndex, int ToIndex, bool ByColumn, bool Ascending)>;

// The grid's private messages.
constexpr vcl::UINT WM_EDITCANCELLED = vcl::WM_USER + 2000;
constexpr vcl::UINT WM_EDITDONE = vcl::WM_USER + 2001;
constexpr vcl::UINT WM_CELLLEFT = vcl::WM_USER + 2002;
constexpr vcl::UINT WM_EDITSTARTS = vcl::WM_USER + 2003;
constexpr vcl::UINT WM_EDITREOPEN = vcl::WM_USER + 2004;
constexpr vcl::UINT WM_EDITIDLE = vcl::WM_USER + 2005;

// Adapts the grid to the code-page converter; the grid's own SetCellHint
// keeps an empty hint as an override, which the converter must not create.
class TAlignGridTexts : public IStringAlignGridTexts {
 public:
  void SetCellHint(int col, int row, const AnsiString& hint) final { SetConvertedHint(col, row, hint); }

 protected:
  virtual void SetConvertedHint(int col, int row, const AnsiString& hint) = 0;
};

class TStringAlignGrid : public vcl::TStringGrid, public TAlignGridTexts {
  VCL_CLASS(TStringAlignGrid, vcl::TStringGrid)
  explicit TStringAlignGrid(vcl::TComponent* AOwner);
  ~TStringAlignGrid() override;

  // --- Grid-wide defaults and published settings
  TMyAlign Alignment() const { return alignment_; }
  void SetAlignment(TMyAlign value);
  T_Wordwrap Wordwrap() const { return wordwrap_; }
  void SetWordwrap(T_Wordwrap value);
  bool Editable() const { return editable_; }
  void SetEditable(bool value) { editable_ = value; }
  const AnsiString& EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& value);
  TColor FixedColor() const { return vcl::TStringGrid::FixedColor; }
  void SetFixedColor(TColor value);
  TColor SelectedCellColor() const { return selectedCellColor_; }
  void SetSelectedCellColor(TColor value);
  TColor SelectedFontColor() const { return selectedFontColor_; }
  void SetSelectedFontColor(TColor value);
  TColor GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(TColor value);
  bool DrawSelection() const { return drawSelection_; }
  void SetDrawSelection(bool value);
  bool ShowCellHints = true;
  bool SelectEditText = true;
  bool EditMultiline = false;
  int ImeMode = 0;
  AnsiString ImeName;
  bool AutoEditNextCell = false;
  T_nextcell NextCellEdit = nc_rightdown;
  T_nextcell NextCellTab = nc_rightdown;
  T_lastcell AfterLastCellEdit = lc_newcolrow;
  T_lastcell AfterLastCellTab = lc_first;
  bool AutoAdjustLastCol() const { return autoAdjustLastCol_; }
  void SetAutoAdjustLastCol(bool value);
  // The platform's line width; a change adjusts the last column.
  int GridLineWidth() const { return vcl::TStringGrid::GridLineWidth(); }
  void SetGridLineWidth(int value);
  bool RedrawWhileScroll = false;

  TShowHintCellProc OnShowHintCell;
  TCellEvent OnAfterEdit, OnCancelEdit, OnBeforeEdit;
  TCellEventBool OnValidateEdit;
  TCompareFunction OnCompareRow, OnCompareCol;
  vcl::TNotifyEvent OnColWidthsChanged, OnRowHeightsChanged;
  TColEvent OnFixedColClick;
  TRowEvent OnFixedRowClick;
  vcl::TNotifyEvent OnEditButtonClick, OnComboBoxClick;
  TCalcCellColorsEvent OnCalcCellColors;

  // The grid's brush (its colour is the grid's Color), the fixed cells'
  // font and brush and the control info of cells without one.
  vcl::TBrush* GridBrush();
  TMyFont* FixedFont() { return &fixedFont_; }
  TMyBrush* FixedBrush() { return &fixedBrush_; }
  const TControlInfo* DefaultControlInfo() const { return &defaultControlInfo_; }

  // --- Effective settings of a cell
  bool IsFixedCell(int ACol, int ARow) const { return ACol < FixedCols() || ARow < FixedRows(); }
  TMyAlign GetCellAlignment(int ACol, int ARow) const;
  T_Wordwrap GetCellWordwrap(int ACol, int ARow) const;
  bool GetCellEditable(int ACol, int ARow) const;
  vcl::TFont* GetFontForCell(int ACol, int ARow);
  vcl::TBrush* GetBrushForCell(int ACol, int ARow);
  TColor GetCellColor(int ACol, int ARow) { return GetBrushForCell(ACol, ARow)->Color(); }
  TColor GetCellSelectedColor(int ACol, int ARow) const;
  TColor GetCellSelectedFontColor(int ACol, int ARow) const;
  AnsiString GetCellEditMask(int ACol, int ARow) const;
  const TControlInfo* GetControlInfoForCell(int ACol, int ARow) const;
  AnsiString GetCellHint(int ACol, int ARow) const;
  TGridStrings* GetCellPickList(int ACol, int ARow) const;
  bool IsCheckBoxCell(int ACol, int ARow) const { return GetControlInfoForCell(ACol, ARow)->Kind() == 2; }

  // --- Setters, getters and clears by level
  void SetCellAlignment(int Col, int Row, TMyAlign Value);
  void SetColAlignment(int Col, TMyAlign Value);
  void SetFixedColAlignment(int Col, TMyAlign Value);
  void SetRowAlignment(int Row, TMyAlign Value);
  void SetFixedRowAlignment(int Row, TMyAlign Value);
  void SetCellWordwrap(int Col, int Row, T_Wordwrap Value);
  void SetColWordwrap(int Col, T_Wordwrap Value);
  void SetRowWordwrap(int Row, T_Wordwrap Value);
  void SetCellEditable(int Col, int Row, bool Value);
  void SetColEditable(int Col, bool Value);
  void SetRowEditable(int Row, bool Value);
  TMyFont* GetCellFont(int Col, int Row);
  TMyFont* GetColFont(int Col);
  TMyFont* GetFixedColFont(int Col);
  TMyFont* GetRowFont(int Row);
  TMyFont* GetFixedRowFont(int Row);
  TMyBrush* GetCellBrush(int Col, int Row);
  TMyBrush* GetColBrush(int Col);
  TMyBrush* GetFixedColBrush(int Col);
  TMyBrush* GetRowBrush(int Row);
  TMyBrush* GetFixedRowBrush(int Row);
  void SetCellSelectedColor(int Col, int Row, TColor Value);
  void SetColSelectedColor(int Col, TColor Value);
  void SetRowSelectedColor(int Row, TColor Value);
  TMyFont* GetCellSelectedFont(int Col, int Row);
  // Raises EInvalidOperation for a mask above 255 characters (the stored
  // record holds a short string).
  void SetCellEditMask(int Col, int Row, const AnsiString& Mask);
  TControlInfo* GetCellControlInfo(int Col, int Row);
  TControlInfo* GetColControlInfo(int Col);
  TControlInfo* GetRowControlInfo(int Row);
  // Takes the text by value: the converter's SetCellHint (through its
  // interface) is a different function that creates no empty hints.
  void SetCellHint(int Col, int Row, AnsiString Text);
  void ClearCellAlignment(int Col, int Row);
  void ClearCellWordwrap(int Col, int Row);
  void ClearCellEditable(int Col, int Row);
  void ClearCellFont(int Col, int Row);
  void ClearCellBrush(int Col, int Row);
  void ClearCellSelectedColor(int Col, int Row);
  void ClearCellSelectedFont(int Col, int Row);
  void ClearCellEditMask(int Col, int Row);
  void ClearCellControlInfo(int Col, int Row);
  void ClearCellSettings(int Col, int Row);
  // The entries themselves (nullptr when missing), for readers and tests.
  TCellProperties* CellEntry(int Col, int Row) const;
  TCellProperties* ColEntry(int Col) const { return colProps_.Get(Col); }
  TCellProperties* RowEntry(int Row) const { return rowProps_.Get(Row); }
  TCellProperties* FixedColEntry(int Col) const { return fixedColProps_.Get(Col); }
  TCellProperties* FixedRowEntry(int Row) const { return fixedRowProps_.Get(Row); }
  // The cell's own hint, or nullptr.
  const AnsiString* CellHintEntry(int Col, int Row) const;

  // --- Structure: rows and columns take their settings and hints along.
  void InsertRow(int Row);
  void DeleteRow(int Row) override;
  void InsertColumn(int Col);
  void ExchangeRows(int RowA, int RowB);
  void ExchangeColumns(int ColA, int ColB);

  // --- Sorting (replaceable; SortGrid by default)
  TSortProc Sort;
  void SortGrid(int Index, int FromIndex, int ToIndex, bool ByColumn, bool Ascending);
  t_relation CompareRowsInCol(TObject* Sender, int ColRow, int Compare1, int Compare2);
  t_relation CompareColsInRow(TObject* Sender, int ColRow, int Compare1, int Compare2);

  // --- Text exchange and the clipboard
  vcl::TStream* SaveCellsToStream(vcl::TStream* Stream, char Separator, vcl::TGridRect Block);
  void LoadCellsFromStream(vcl::TStream* Stream, char Separator, vcl::TGridRect Block);
  void CopyToClipboard(char Separator, vcl::TGridRect Block);
  void PasteFromClipboard(char Separator, vcl::TGridRect Block);
  // Fills in a block's open edges as SaveCellsToStream does.
  vcl::TGridRect CompleteBlock(vcl::TGridRect Block) const;

  // --- Editing
  TNewInplaceEdit* Editor() const;
  void HideEdit(bool Cancel);
  void ShowEdit();
  vcl::AnsiString GetEditMask(int ACol, int ARow) override;
  // One step in the direction; past the last line the rule applies
  // (-1, -1 when it stops). True when a row or column was added.
  bool NextCell(T_nextcell Direction, T_lastcell AfterLast, int& ACol, int& ARow);
  // From the cell on by NextCellEdit and AfterLastCellEdit: the next editable
  // cell, the start cell, or (-1, -1).
  void NextEditableCell(int& ACol, int& ARow);
  static T_nextcell Reversed(T_nextcell Direction);
  bool KeepFocus() const { return keepFocus_; }
  // The column widths adjusted so that the last column fills the width.
  void AdjustLastCol();

  // --- Stored properties
  void DefineProperties(vcl::TFiler* Filer) override;
  void Loaded() override;
  bool HasHints() const { return hasHints_; }
  bool HasCellData() const { return cellData_.has_value(); }

  // --- IStringAlignGridTexts
  int GridColCount() const override { return ColCount(); }
  int GridRowCount() const override { return RowCount(); }
  AnsiString CellText(int col, int row) override;
  void SetCellText(int col, int row, const AnsiString& text) override;
  AnsiString CellHint(int col, int row) override;
  vcl::TFont* CellFont(int col, int row) override;
  vcl::TStrings* CellItems(int col, int row) override;
  vcl::TFont* ColFont(int col) override;
  vcl::TFont* FixedColFont(int col) override;
  vcl::TStrings* ColItems(int col) override;
  vcl::TFont* RowFont(int row) override;
  vcl::TFont* FixedRowFont(int row) override;
  vcl::TStrings* RowItems(int row) override;

  // The platform's behaviour, overridden.
  void DrawCell(int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState) override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  void KeyDown(vcl::Word& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

  // Drawing steps.
  virtual void DrawCellButtons(int ACol, int ARow, vcl::TRect& ARect, vcl::TGridDrawState AState);
  virtual void DrawCellBackground(int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState);
  virtual void DrawCellText(int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState);
  virtual void DrawCheckBox(int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState);
  virtual void DrawComboButton(vcl::TRect ARect, bool Enabled);
  virtual void DrawEllipsisButton(vcl::TRect ARect);
  // The current cell's focus rectangle: none on a check box, without the
  // button on a button cell.
  vcl::TRect FocusRect(int ACol, int ARow, const vcl::TRect& cellRect) override;
  // The text a cell shows (masked cells formatted, empty when the format is
  // that of an empty value).
  AnsiString DisplayText(int ACol, int ARow);
  // The cell's check-box picture on a canvas (the editor draws it too).
  void DrawCheckBoxOn(vcl::TCanvas& canvas, int ACol, int ARow, vcl::TRect ARect);
  // The focus leaves the grid or its editor: the edit of the cell ends; a
  // refused validation takes the focus back.
  void FocusLeaves();

 protected:
  friend class TNewInplaceEdit;
  virtual void InitGrid();
  virtual void DoComboBoxClick();
  virtual void DoEditButtonClick();
  virtual void DoCalcCellColors(int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState,
                                vcl::TFont* AFont, vcl::TBrush* ABrush);
  vcl::TInplaceEdit* CreateEditor() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void TopLeftChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void Paint() override;
  void Resize() override;
  void SetConvertedHint(int col, int row, const AnsiString& hint) override;

  VCL_MESSAGE(TStringAlignGrid, WM_EDITCANCELLED, WMEditCancelled)
  VCL_MESSAGE(TStringAlignGrid, WM_EDITDONE, WMEditDone)
  VCL_MESSAGE(TStringAlignGrid, WM_CELLLEFT, WMCellLeft)
  VCL_MESSAGE(TStringAlignGrid, WM_EDITSTARTS, WMEditStarts)
  VCL_MESSAGE(TStringAlignGrid, WM_EDITREOPEN, WMEditReopen)
  VCL_MESSAGE(TStringAlignGrid, WM_EDITIDLE, WMEditIdle)
  VCL_MESSAGE(TStringAlignGrid, vcl::WM_CUT, WMCut)
  VCL_MESSAGE(TStringAlignGrid, vcl::WM_COPY, WMCopy)
  VCL_MESSAGE(TStringAlignGrid, vcl::WM_PASTE, WMPaste)
  VCL_MESSAGE(TStringAlignGrid, vcl::CM_HINTSHOW, CMHintShow)
  VCL_MESSAGE(TStringAlignGrid, vcl::CM_FONTCHANGED, CMFontChanged)

 private:
  // The entry of a level, made when missing.
  TCellProperties& CellProps(int Col, int Row);
  TCellProperties& Props(TPropList& list, int index);
  // The entry that applies at the column and row level of a cell.
  const TCellProperties* ColLevel(int ACol, int ARow, bool fixedToo) const;
  const TCellProperties* RowLevel(int ACol, int ARow, bool fixedToo) const;
  template <class F>
  auto Lookup(int ACol, int ARow, bool fixedToo, F pick) const;
  void ClearCellField(int Col, int Row, void (*clear)(TCellProperties&));
  // Moves every store and the recorded cell as a line moves.
  void MoveLine(bool isColumn, int FromIndex, int ToIndex);
  void ShiftRecorded(bool isColumn, int FromIndex, int ToIndex);
  // Moves to the cell and shows the editor there.
  void GoToCell(int ACol, int ARow);
  void QuickSort(int Index, int Lo, int Hi, bool ByColumn, bool Ascending);
  bool EditorVisible() const;
  void CutToClipboard();
  void ReadCells(vcl::TReader* reader);
  void WriteCells(vcl::TWriter* writer);
  void ReadHints(vcl::TReader* reader);
  void WriteHints(vcl::TWriter* writer);
  void DefineLevelProperties(vcl::TFiler* Filer);
  void DefineOlderProperties(vcl::TFiler* Filer);

  TMyAlign alignment_ = alLeft;
  T_Wordwrap wordwrap_ = ww_none;
  bool editable_ = true;
  AnsiString editMask_;
  TColor selectedCellColor_ = vcl::clActiveCaption;
  TColor selectedFontColor_ = vcl::clWhite;
  TColor gridLineColor_ = TColor(0xC0C0C0);
  bool drawSelection_ = true;
  bool autoAdjustLastCol_ = false;
  bool hasHints_ = false;
  bool ownMove_ = false;  // a structure operation moves the stores itself

  TMyFont fixedFont_;
  TMyBrush fixedBrush_;
  TMyBrush brush_;
  TControlInfo defaultControlInfo_;
  vcl::TBitmap checkPicture_, uncheckPicture_;
  vcl::TBitmap backgroundPicture_;  // empty unless a caller loads one

  // The stores.
  TSlotList<TPropList> cellProps_;  // by column, then row
  TPropList colProps_, rowProps_, fixedColProps_, fixedRowProps_;
  TSlotList<THintList> hints_;  // by column, then row
  // Cell texts read from the form, applied when loading ends.
  std::optional<std::map<std::pair<int, int>, AnsiString>> cellData_;
  bool cellDataPending_ = false;  // read, not applied yet

  // Edit state.
  bool keepFocus_ = false;
  bool openAtExit_ = false;
  int savedSelStart_ = 0, savedSelLength_ = -1;  // -1: all
  vcl::TGridCoord lastHintCell_{-1, -1};
  bool focusLeaving_ = false;
  bool startedBeforeEditor_ = false;          // an edit started before the editor existed
  std::optional<T_nextcell> enterDirection_;  // NextCellEdit as Enter takes it (Shift reverses)
};

// The text of a cell as every reader takes it: a check-box cell reads as its
// checked value when it holds it, else as its unchecked value.
void GetGridCellText(TStringAlignGrid* Grid, int ACol, int ARow, AnsiString& Text);
AnsiString GridCellText(TStringAlignGrid* Grid, int ACol, int ARow);
void SetGridCellText(TStringAlignGrid* Grid, int ACol, int ARow, const AnsiString& Text);
// The cell control of a cell (Col, Row >= 0), a column (Row < 0) or a row
// (Col < 0) in one call: Text is the value text (kinds 1, 4), "checked;
// unchecked" (kind 2) or the pick list's lines (kind 3, ListOnly DropDown).
void SetGridCellControl(TStringAlignGrid* Grid, int Col, int Row, bool DropDown, const AnsiString& Text,
                        Byte Kind);

}  // namespace dizo
