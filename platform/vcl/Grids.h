// Grids: TCustomGrid (cells in columns and rows with fixed titles, the
// current cell, the selection, scrolling, sizes, moving and the in-place
// editor), TDrawGrid (drawn by OnDrawCell) and TStringGrid (a text and an
// object per cell). TInplaceEdit is the editor that a grid places over the
// current cell; descendants subclass it through CreateEditor.
//
// The grid keeps its state itself and paints through its Canvas; scrolling
// is TopRow and LeftCol, the first non-fixed row and column in view.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/vcl/MaskEdit.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

class TCustomGrid;

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
VCL_DECLARE_ENUM(TGridOption)
using TGridOptions = Set<TGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateItem>;

struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TDrawCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = TEvent<void(TObject* Sender, int ACol, int ARow, AnsiString& Value)>;
using TSetEditEvent = TEvent<void(TObject* Sender, int ACol, int ARow, const AnsiString& Value)>;
using TMovedEvent = TEvent<void(TObject* Sender, int FromIndex, int ToIndex)>;

// The editor over the grid's current cell: a masked edit, so that a cell
// with an edit mask (GetEditMask) is typed into position by position as in
// TMaskEdit. Its Text is the cell's edit text in stored form (GetEditText);
// it goes back through SetEditText; a changed text is validated against the
// mask first (ValidateEdit). Navigation keys (Up, Down, Page keys,
// Tab with goTabs, Ctrl+Home/End) go to the grid; Left and Right at the
// ends of the text too.
class TInplaceEdit : public TCustomMaskEdit {
  VCL_CLASS(TInplaceEdit, TCustomMaskEdit)
  explicit TInplaceEdit(TComponent* AOwner);
  TCustomGrid* Grid() const { return grid_; }

  // Places the editor over the rectangle (grid client coordinates) and shows it.
  void Move(const TRect& loc);
  // Reads text and mask of the grid's current cell.
  virtual void UpdateContents();
  UINT DlgCode() const override;
  // Enter breaks the line (an unmasked text) and the arrow and page keys
  // stay in the editor; the text is drawn in lines from the top.
  bool Multiline = false;

 protected:
  friend class TCustomGrid;
  void SetGrid(TCustomGrid* grid) { grid_ = grid; }
  // Called after Move placed the editor.
  virtual void BoundsChanged() {}
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void DefaultChar(char ch) override;
  void Paint() override;

  TCustomGrid* grid_ = nullptr;
  AnsiString original_;  // the text when the editor came to the cell (Esc restores it)
};

enum TEditStyle { esSimple, esEllipsis, esPickList };
VCL_DECLARE_ENUM(TEditStyle)

class TInplaceEditList;

// The drop-down list of a pick-list editor. It floats over the editor's
// form (a child of the form, above the other controls) and never takes the
// focus: the editor keeps it, and a click in the list picks an item. A
// Floating list has no parent at all: a tool window on top of every form,
// shown without taking the activation and placed in screen coordinates, so
// it can pass the form's edges.
class TGridPopupList : public TCustomListBox {
  VCL_CLASS(TGridPopupList, TCustomListBox)
  explicit TGridPopupList(TComponent* AOwner);
  TInplaceEditList* Editor() const { return editor_; }
  bool Floating() const { return floating_; }
  void SetFloating(bool value);

 protected:
  friend class TInplaceEditList;
  void CreateParams(TCreateParams& params) override;
  bool floating_ = false;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  TInplaceEditList* editor_ = nullptr;
};

using TOnGetPickListItems = TEvent<void(int ACol, int ARow, TStrings* Items)>;

// An in-place editor with a button at its right edge: an ellipsis button
// (esEllipsis, fires OnEditButtonClick; so does Ctrl+Enter) or a drop-down
// pick list (esPickList: the button, Alt+Down or Alt+Up drop the list
// down; Enter takes the chosen item, Esc closes it; while it shows, the
// arrow and page keys move in it). Descendants choose the style per cell
// in UpdateContents and fill the list in DoGetPickListItems (by default
// OnGetPickListItems).
class TInplaceEditList : public TInplaceEdit {
  VCL_CLASS(TInplaceEditList, TInplaceEdit)
  explicit TInplaceEditList(TComponent* AOwner);
  ~TInplaceEditList() override;

  TEditStyle EditStyle() const { return style_; }
  void SetEditStyle(TEditStyle value);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);
  // Items the list shows at most before it scrolls.
  int DropDownRows = 7;
  // The pick list (created hidden at its first use).
  TCustomListBox* PickList();
  // The list that drops down: the pick list in esPickList, else nullptr.
  TCustomListBox* ActiveList();
  bool ListVisible() const { return listVisible_; }
  // The button's rectangle in client coordinates (empty in esSimple).
  TRect ButtonRect() const;
  bool Pressed() const { return pressed_; }
  virtual void DropDown();
  // Hides the list; with Accept its chosen item becomes the text (when the
  // grid lets the cell be modified).
  virtual void CloseUp(bool Accept);
  UINT DlgCode() const override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

  TNotifyEvent OnEditButtonClick;
  TOnGetPickListItems OnGetPickListItems;

 protected:
  virtual void DoEditButtonClick();
  virtual void DoGetPickListItems();
  // Makes the pick list at its first use (a TGridPopupList by default).
  virtual TGridPopupList* CreatePickList();
  // The drop-down keys; true when the key was consumed.
  virtual bool DoDropDownKeys(Word& key, TShiftState shift);
  void UpdateContents() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void Paint() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TEditStyle style_ = esSimple;
  char eatChar_ = 0;  // the character of a drop-down key that was consumed
  int buttonWidth_ = 16;
  TGridPopupList* pickList_ = nullptr;
  bool listVisible_ = false;
  bool pressed_ = false;   // the button looks pressed
  bool tracking_ = false;  // the left button went down on the ellipsis button
};

class TCustomGrid : public TCustomControl {
  VCL_CLASS(TCustomGrid, TCustomControl)
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  // --- Size. A negative count, or fixed columns (rows) not below the count,
  // raise EInvalidGridOperation.
  int ColCount() const { return colCount_; }
  void SetColCount(int value);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int value);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int value);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int value);

  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int value);
  int ColWidths(int index) const;
  void SetColWidths(int index, int value);
  int RowHeights(int index) const;
  void SetRowHeights(int index, int value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int value);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions value);
  TColor FixedColor = clBtnFace;
  bool DefaultDrawing = true;
  TBorderStyle BorderStyle = bsSingle;

  // --- The current cell and the selection. Setting Col or Row asks
  // SelectCell first; a refused cell keeps the old one.
  int Col() const { return cur_.X; }
  void SetCol(int value);
  int Row() const { return cur_.Y; }
  void SetRow(int value);
  // Moves the current cell (SelectCell decides); true when it moved there.
  bool FocusCell(int ACol, int ARow, bool moveAnchor = true);
  TGridRect Selection() const;
  void SetSelection(const TGridRect& value);

  // --- Scrolling: the first non-fixed column and row in view.
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int value);
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int value);
  // Non-fixed columns and rows that fit wholly in the client area (at least 1).
  int VisibleColCount() const;
  int VisibleRowCount() const;

  // --- Geometry
  // The cell's rectangle in client coordinates (empty when not in view).
  TRect CellRect(int ACol, int ARow) const;
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  // The cell at the point; (-1, -1) outside every cell.
  TGridCoord MouseCoord(int X, int Y) const;

  // --- Structure: moving, deleting and inserting columns and rows move
  // their sizes with them (and a string grid's texts).
  void MoveColumn(int FromIndex, int ToIndex);
  void MoveRow(int FromIndex, int ToIndex);
  virtual void DeleteColumn(int ACol);
  virtual void DeleteRow(int ARow);
  // A new empty row (column) at the index; the ones from there move on.
  void InsertRow(int ARow);
  void InsertColumn(int ACol);

  // Tab (with goTabs) stops only in columns whose tab stop is on (the default).
  bool TabStops(int ACol) const;
  void SetTabStops(int ACol, bool value);

  // --- Editor
  bool EditorMode() const;
  void SetEditorMode(bool value);
  void ShowEditor();
  // Writes the editor's text back (after validating its mask) and hides it.
  void HideEditor();
  // Validates the editor's text and writes it into its cell (SetEditText);
  // raises EDBEditError when it does not fit the mask, keeping the editor.
  void UpdateText();
  TInplaceEdit* InplaceEditor() const { return editor_; }
  // The focus is moving between the grid and its editor (not leaving them).
  bool MovingFocus() const { return movingFocus_; }

  void InvalidateCell(int ACol, int ARow);
  void InvalidateRow(int ARow);
  void InvalidateCol(int ACol);
  void InvalidateGrid() { Invalidate(); }
  UINT DlgCode() const override;

  // The platform's overridable behaviour (public so that editors and the
  // data grids can reach them).
  virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState);
  virtual bool SelectCell(int ACol, int ARow);
  virtual bool CanEditShow();
  virtual bool CanEditModify();
  virtual bool CanEditAcceptKey(char key);
  virtual AnsiString GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const AnsiString& Value);
  virtual AnsiString GetEditMask(int ACol, int ARow);
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  virtual TInplaceEdit* CreateEditor();
  // The focus rectangle of the current cell (empty: none); the cell's by default.
  virtual TRect FocusRect(int ACol, int ARow, const TRect& cellRect) { return cellRect; }
  virtual void SizeChanged(int OldColCount, int OldRowCount) {}
  virtual void ColumnMoved(int FromIndex, int ToIndex) {}
  virtual void RowMoved(int FromIndex, int ToIndex) {}
  virtual void TopLeftChanged() {}
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  // After Col or Row changed (the editor follows).
  virtual void CurrentCellChanged() {}
  void DoEnter() override;
  void DoExit() override;
  void Paint() override;
  // Whether the paint of these rows and columns fills every pixel of the
  // client area with an opaque colour (so that nothing under it shows).
  bool TilesClient(TCanvas& c, const std::vector<int>& rows, const std::vector<int>& cols) const;
  // Whether what the grid draws after its paint (a data grid's blank rows)
  // fills every pixel of area, below the last row, with an opaque colour.
  virtual bool CoversBelowRows(const TRect&) { return false; }
  void Resize() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Moves the current cell; the anchor follows unless extending a range.
  void MoveCurrent(int ACol, int ARow, bool moveAnchor, bool show);
  // Brings the current cell into view.
  void ClampInView();
  void UpdateEdit();
  // The editor shown while goAlwaysShowEditor asks for it and the grid has the focus.
  void UpdateEditorPosition();
  TRect BorderlessClient() const;
  // Texts of a string grid move with its rows and columns.
  virtual void MoveCells(bool isColumn, int FromIndex, int ToIndex) {}
  virtual void ClearCells(bool isColumn, int index) {}

  TGridCoord cur_{1, 1};
  TGridCoord anchor_{1, 1};
  TGridCoord topLeft_{1, 1};
  TInplaceEdit* editor_ = nullptr;
  bool editorMode_ = false;
  // The cell the editor shows; (-1, -1) while hidden.
  TGridCoord editCell_{-1, -1};

 private:
  int SizeOf(const std::vector<int>& sizes, int index, int def) const;
  int FixedWidth() const;
  int FixedHeight() const;
  // How many non-fixed columns/rows from first fit in extent.
  int FitCount(bool cols, int first) const;
  void Resized(int oldCols, int oldRows);
  // The grid or its editor has the focus (or the grid is on no form).
  bool IsActiveControl() const;
  friend class TInplaceEdit;
  bool movingFocus_ = false;  // the focus moves between grid and editor

  int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
  std::vector<int> colWidths_, rowHeights_;  // empty: all default
  std::vector<bool> tabStops_;               // by column; missing: on
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  bool inSelect_ = false;
  // Mouse moving and sizing.
  enum class Drag { None, Select, ColSize, RowSize, ColMove, RowMove } drag_ = Drag::None;
  int dragIndex_ = 0, dragStart_ = 0, dragOrigSize_ = 0;
};

// A grid whose cells are drawn by OnDrawCell.
class TDrawGrid : public TCustomGrid {
  VCL_CLASS(TDrawGrid, TCustomGrid)
  explicit TDrawGrid(TComponent* AOwner);

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TGetEditEvent OnGetEditMask;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  AnsiString GetEditMask(int ACol, int ARow) override;

 protected:
  void TopLeftChanged() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
};

class TStringGrid;

// One column or row of a string grid as a string list (Cols, Rows).
class TStringGridStrings : public TStrings {
  VCL_CLASS(TStringGridStrings, TStrings)
  TStringGridStrings(TStringGrid* grid, bool isColumn, int index);
  int Count() const override;
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  // Insert and Delete are not possible on a grid line (EInvalidGridOperation); Add
  // fills the first empty place; Clear empties the line.
  void Insert(int index, const AnsiString& s) override;
  int Add(const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  TStringGrid* grid_;
  bool isColumn_;
  int index_;
};

class TStringGrid : public TDrawGrid {
  VCL_CLASS(TStringGrid, TDrawGrid)
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  // Cells outside the grid read empty; writing one raises EInvalidGridOperation.
  AnsiString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& value);
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* value);
  // The column's or row's cells as a string list (owned by the grid).
  TStrings* Cols(int index);
  TStrings* Rows(int index);

  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;

 protected:
  void MoveCells(bool isColumn, int FromIndex, int ToIndex) override;
  void ClearCells(bool isColumn, int index) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  struct Cell {
    AnsiString text;
    TObject* object = nullptr;
  };
  void CheckCell(int ACol, int ARow) const;
  std::map<std::pair<int, int>, Cell> cells_;  // (col, row); absent cells are empty
  std::map<std::pair<bool, int>, std::unique_ptr<TStringGridStrings>> lines_;
};

}  // namespace vcl
