/*
 * Keeps the look and editing settings of a string grid's cells and finds the ones that apply to a
 * given cell. Settings are stored sparsely by cell, column or row, with separate column and row
 * stores for fixed cells. To resolve one, Lookup asks the cell, then its column, then its row, and
 * a grid-wide value answers when none of them has one. Props and CellProps create an entry on
 * demand, while lookups and clears only use entries that exist. Hints have their own store,
 * outside this chain. The free functions pass cell texts in and out and set up a cell's, column's
 * or row's control.
 */
#include "controls/StringAlignGrid.h"
#include "platform/rtl/SysUtils.h"

#include "controls/ControlBitmaps.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

VCL_IMPLEMENT_CLASS(TStringAlignGrid)

VCL_PUBLISHED(TStringAlignGrid) {
  // A property listed with a setter goes through it, so a change to Alignment, for example, also
  // repaints the grid. One listed with a single member has no setter here, so code that needs to
  // react to a change must add one.
  Prop("EditMask", &TStringAlignGrid::EditMask, &TStringAlignGrid::SetEditMask);
  Prop("Alignment", &TStringAlignGrid::Alignment, &TStringAlignGrid::SetAlignment);
  Prop("Wordwrap", &TStringAlignGrid::Wordwrap, &TStringAlignGrid::SetWordwrap);
  Prop("Editable", &TStringAlignGrid::Editable, &TStringAlignGrid::SetEditable);
  Prop("FixedColor", &TStringAlignGrid::FixedColor, &TStringAlignGrid::SetFixedColor, "TColor");
  Prop("SelectedCellColor", &TStringAlignGrid::SelectedCellColor, &TStringAlignGrid::SetSelectedCellColor,
       "TColor");
  Prop("SelectedFontColor", &TStringAlignGrid::SelectedFontColor, &TStringAlignGrid::SetSelectedFontColor,
       "TColor");
  Prop("ShowCellHints", &TStringAlignGrid::ShowCellHints);
  Prop("OnShowHintCell", &TStringAlignGrid::OnShowHintCell);
  Prop("OnAfterEdit", &TStringAlignGrid::OnAfterEdit);
  Prop("OnCancelEdit", &TStringAlignGrid::OnCancelEdit);
  Prop("OnBeforeEdit", &TStringAlignGrid::OnBeforeEdit);
  Prop("OnValidateEdit", &TStringAlignGrid::OnValidateEdit);
  Prop("SelectEditText", &TStringAlignGrid::SelectEditText);
  Prop("EditMultiline", &TStringAlignGrid::EditMultiline);
  Prop("ImeMode", &TStringAlignGrid::ImeMode);
  Prop("ImeName", &TStringAlignGrid::ImeName);
  Prop("AutoEditNextCell", &TStringAlignGrid::AutoEditNextCell);
  Prop("NextCellEdit", &TStringAlignGrid::NextCellEdit);
  Prop("NextCellTab", &TStringAlignGrid::NextCellTab);
  Prop("AfterLastCellEdit", &TStringAlignGrid::AfterLastCellEdit);
  Prop("AfterLastCellTab", &TStringAlignGrid::AfterLastCellTab);
  Prop("DrawSelection", &TStringAlignGrid::DrawSelection, &TStringAlignGrid::SetDrawSelection);
  Prop("OnCompareRow", &TStringAlignGrid::OnCompareRow);
  Prop("OnCompareCol", &TStringAlignGrid::OnCompareCol);
  Prop("OnColWidthsChanged", &TStringAlignGrid::OnColWidthsChanged);
  Prop("OnRowHeightsChanged", &TStringAlignGrid::OnRowHeightsChanged);
  Prop("AutoAdjustLastCol", &TStringAlignGrid::AutoAdjustLastCol, &TStringAlignGrid::SetAutoAdjustLastCol);
  Prop("OnFixedColClick", &TStringAlignGrid::OnFixedColClick);
  Prop("OnFixedRowClick", &TStringAlignGrid::OnFixedRowClick);
  Prop("RedrawWhileScroll", &TStringAlignGrid::RedrawWhileScroll);
  Prop("GridLineColor", &TStringAlignGrid::GridLineColor, &TStringAlignGrid::SetGridLineColor, "TColor");
  Prop("GridLineWidth", &TStringAlignGrid::GridLineWidth, &TStringAlignGrid::SetGridLineWidth);
  Prop("OnEditButtonClick", &TStringAlignGrid::OnEditButtonClick);
  Prop("OnComboBoxClick", &TStringAlignGrid::OnComboBoxClick);
  Prop("OnCalcCellColors", &TStringAlignGrid::OnCalcCellColors);
}

TStringAlignGrid::TStringAlignGrid(vcl::TComponent* AOwner)
    : vcl::TStringGrid(AOwner), fixedFont_(this), fixedBrush_(this), brush_(this) {
  InitGrid();
}

TStringAlignGrid::~TStringAlignGrid() = default;

// Puts the stores, default colours, comparers and check pictures in their starting state. The
// constructor calls it last, when the font and brush members it fills already exist.
void TStringAlignGrid::InitGrid() {
  // An opaque control promises to paint its whole client area, so the VCL need not paint what lies
  // behind it.
  ControlStyle.Include(vcl::csOpaque);
  cellProps_.Clear();
  colProps_.Clear();
  rowProps_.Clear();
  fixedColProps_.Clear();
  fixedRowProps_.Clear();
  hints_.Clear();
  // The base colour and fixedBrush_ must hold the same value; SetFixedColor changes them together
  // for the same reason.
  vcl::TStringGrid::FixedColor = vcl::clBtnFace;
  fixedBrush_.SetColor(vcl::clBtnFace);
  // Copies the grid's font as it is now; GetFontForCell hands out this copy for fixed cells that
  // have no font of their own.
  fixedFont_.Assign(Font());
  // Kind 0 stands for no special control. GetControlInfoForCell falls back to this object, so its
  // callers always get a pointer they can read.
  defaultControlInfo_.SetKind(0);
  // The names cross over: comparing by a column means comparing the rows within it, and comparing
  // by a row means comparing its columns. Both are published events, so a handler assigned later
  // replaces these defaults.
  OnCompareCol = TCompareFunction(this, &TStringAlignGrid::CompareRowsInCol);
  OnCompareRow = TCompareFunction(this, &TStringAlignGrid::CompareColsInRow);
  // Sort is a callable member that forwards to SortGrid; it captures this grid and must not be
  // called after the grid is gone.
  Sort = [this](int index, int from, int to, bool byColumn, bool ascending) {
    SortGrid(index, from, to, byColumn, ascending);
  };
  LoadControlBitmap(&checkPicture_, "CHECK");
  LoadControlBitmap(&uncheckPicture_, "UNCHECK");
}

// ---------------------------------------------------------------------------
// Grid-wide settings

void TStringAlignGrid::SetAlignment(TMyAlign value) {
  // The default value may be stored here as well; GetCellAlignment then answers left.
  alignment_ = value;
  Invalidate();
}
void TStringAlignGrid::SetWordwrap(T_Wordwrap value) {
  wordwrap_ = value;
  Invalidate();
}
void TStringAlignGrid::SetEditMask(const AnsiString& value) {
  editMask_ = value;
  Invalidate();
}
void TStringAlignGrid::SetFixedColor(TColor value) {
  // The base class holds one copy of the colour and fixedBrush_ the other, which GetBrushForCell
  // returns for fixed cells; changing only one would let them drift apart.
  vcl::TStringGrid::FixedColor = value;
  fixedBrush_.SetColor(value);
  Invalidate();
}
void TStringAlignGrid::SetSelectedCellColor(TColor value) {
  selectedCellColor_ = value;
  Invalidate();
}
void TStringAlignGrid::SetSelectedFontColor(TColor value) {
  selectedFontColor_ = value;
  Invalidate();
}
void TStringAlignGrid::SetGridLineColor(TColor value) {
  gridLineColor_ = value;
  Invalidate();
}
void TStringAlignGrid::SetDrawSelection(bool value) {
  drawSelection_ = value;
  Invalidate();
}
void TStringAlignGrid::SetAutoAdjustLastCol(bool value) {
  // Stored first, so that AdjustLastCol already sees the new setting.
  autoAdjustLastCol_ = value;
  AdjustLastCol();
}

void TStringAlignGrid::SetGridLineWidth(int value) {
  // Grid lines take up room between the columns, so a new width changes the space left for the
  // last column and it has to be fitted again.
  vcl::TStringGrid::SetGridLineWidth(value);
  AdjustLastCol();
}

vcl::TBrush* TStringAlignGrid::GridBrush() {
  // The brush follows the grid's colour lazily: it is compared on each request, so no change
  // handler is needed. Code that reads brush_ directly could see an old colour.
  if (brush_.Color() != Color()) brush_.SetColor(Color());
  return &brush_;
}

// ---------------------------------------------------------------------------
// Lookups

TCellProperties* TStringAlignGrid::CellEntry(int Col, int Row) const {
  // Two steps, column first and then row. Null means that nothing was ever stored for the column
  // or the cell; nothing is created here. The pointer still belongs to the store, and
  // ClearCellField changes the entry through it.
  const TPropList* rows = cellProps_.Get(Col);
  return rows == nullptr ? nullptr : rows->Get(Row);
}

const AnsiString* TStringAlignGrid::CellHintEntry(int Col, int Row) const {
  const THintList* rows = hints_.Get(Col);
  return rows == nullptr ? nullptr : rows->Get(Row);
}

// Fixed cells never take values from the ordinary column store. With row 0 fixed, a setting for
// column 2 leaves the heading at (2, 0) alone, and only the fixed column store reaches it. With
// fixedToo false the column level gives a fixed cell nothing.
const TCellProperties* TStringAlignGrid::ColLevel(int ACol, int ARow, bool fixedToo) const {
  if (IsFixedCell(ACol, ARow)) return fixedToo ? fixedColProps_.Get(ACol) : nullptr;
  return colProps_.Get(ACol);
}

// The row counterpart of ColLevel, with the same split between fixed and ordinary cells.
const TCellProperties* TStringAlignGrid::RowLevel(int ACol, int ARow, bool fixedToo) const {
  if (IsFixedCell(ACol, ARow)) return fixedToo ? fixedRowProps_.Get(ARow) : nullptr;
  return rowProps_.Get(ARow);
}

// The first level (cell, column, row) whose entry gives a value.
template <class F>
auto TStringAlignGrid::Lookup(int ACol, int ARow, bool fixedToo, F pick) const {
  // The cast gives all three list elements one type, which the braced list needs. The pick
  // function returns an optional, and the test asks whether it holds a value, not what the value
  // is: a held false or a held zero colour ends the search. If the cell is silent, the column says
  // right and the row says centred, the answer is right.
  for (const TCellProperties* p : {static_cast<const TCellProperties*>(CellEntry(ACol, ARow)),
                                   ColLevel(ACol, ARow, fixedToo), RowLevel(ACol, ARow, fixedToo)})
    if (p != nullptr)
      if (auto v = pick(*p)) return v;
  // An empty optional of the type pick returns. The null pointer appears only inside decltype,
  // which is never evaluated.
  return decltype(pick(*static_cast<const TCellProperties*>(nullptr))){};
}

// An entry may exist for another setting, such as a font, and still hold the default alignment; it
// then counts as silent and the search goes on.
TMyAlign TStringAlignGrid::GetCellAlignment(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, true, [](const TCellProperties& p) {
    return p.Alignment != alDefault ? std::optional(p.Alignment) : std::nullopt;
  });
  if (v) return *v;
  return alignment_ == alDefault ? alLeft : alignment_;
}

T_Wordwrap TStringAlignGrid::GetCellWordwrap(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, true, [](const TCellProperties& p) {
    return p.Wordwrap != ww_default ? std::optional(p.Wordwrap) : std::nullopt;
  });
  if (v) return *v;
  return wordwrap_ == ww_default ? ww_none : wordwrap_;
}

// Editable has three states: 0 is not set, 2 is editable, any other value is not editable. A cell
// marked not editable therefore stays so even when its column or the whole grid is editable.
bool TStringAlignGrid::GetCellEditable(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, true, [](const TCellProperties& p) {
    return p.Editable != 0 ? std::optional(p.Editable == 2) : std::nullopt;
  });
  return v ? *v : editable_;
}

// The font stays owned by the entry or the grid. A pointer from a cell entry dies with
// ClearCellFont, so ask again rather than keep it.
vcl::TFont* TStringAlignGrid::GetFontForCell(int ACol, int ARow) {
  auto v = Lookup(ACol, ARow, true, [](const TCellProperties& p) {
    return p.Font ? std::optional<vcl::TFont*>(p.Font.get()) : std::nullopt;
  });
  if (v) return *v;
  return IsFixedCell(ACol, ARow) ? static_cast<vcl::TFont*>(&fixedFont_) : Font();
}

// Same order and ownership as GetFontForCell; ordinary cells without a brush end at GridBrush,
// which follows the grid's colour.
vcl::TBrush* TStringAlignGrid::GetBrushForCell(int ACol, int ARow) {
  auto v = Lookup(ACol, ARow, true, [](const TCellProperties& p) {
    return p.Brush ? std::optional<vcl::TBrush*>(p.Brush.get()) : std::nullopt;
  });
  if (v) return *v;
  return IsFixedCell(ACol, ARow) ? static_cast<vcl::TBrush*>(&fixedBrush_) : GridBrush();
}

// Passes false for fixedToo, so a fixed cell can get a selection colour only from its own entry or
// from the grid-wide value.
TColor TStringAlignGrid::GetCellSelectedColor(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, false, [](const TCellProperties& p) {
    return p.SelectedBrush ? std::optional(p.SelectedBrush->Color()) : std::nullopt;
  });
  return v ? *v : selectedCellColor_;
}

TColor TStringAlignGrid::GetCellSelectedFontColor(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, false, [](const TCellProperties& p) {
    return p.SelectedFont ? std::optional(p.SelectedFont->Color()) : std::nullopt;
  });
  return v ? *v : selectedFontColor_;
}

// An empty mask counts as not set, so storing an empty mask for a cell does not switch off its
// column's mask; the column's mask applies again.
AnsiString TStringAlignGrid::GetCellEditMask(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, false, [](const TCellProperties& p) {
    return !p.EditMask.empty() ? std::optional(p.EditMask) : std::nullopt;
  });
  return v ? *v : editMask_;
}

// A control of kind 0 is passed over like a missing one, so a cell entry whose kind was never
// chosen does not hide its column's control. The result is never null.
const TControlInfo* TStringAlignGrid::GetControlInfoForCell(int ACol, int ARow) const {
  auto v = Lookup(ACol, ARow, false, [](const TCellProperties& p) {
    return p.ControlInfo && p.ControlInfo->Kind() != 0
               ? std::optional<const TControlInfo*>(p.ControlInfo.get())
               : std::nullopt;
  });
  return v ? *v : &defaultControlInfo_;
}

AnsiString TStringAlignGrid::GetCellHint(int ACol, int ARow) const {
  // An entry wins even when its text is empty, so a cell can suppress the grid's general hint;
  // only a cell without an entry shows that one.
  if (const AnsiString* hint = CellHintEntry(ACol, ARow)) return *hint;
  return Hint();
}

// Null unless the control that applies to the cell, possibly set on its column or row, is of kind
// 3.
TGridStrings* TStringAlignGrid::GetCellPickList(int ACol, int ARow) const {
  const TControlInfo* info = GetControlInfoForCell(ACol, ARow);
  return info->Kind() == 3 ? info->PickList() : nullptr;
}

// ---------------------------------------------------------------------------
// Setters and clears

TCellProperties& TStringAlignGrid::Props(TPropList& list, int index) {
  // Ensure creates a missing entry, so merely asking through here leaves one behind. Code that
  // only wants to look should use the list's Get instead.
  if (index < 0) throw vcl::EInvalidGridOperation(vcl::Format("Grid index %d out of range", {index}));
  return list.Ensure(index, [this] { return std::make_unique<TCellProperties>(this); });
}

TCellProperties& TStringAlignGrid::CellProps(int Col, int Row) {
  // Both indexes are checked before anything is created. Left to Props, a negative row would be
  // caught only after an empty list had been made for the column.
  if (Col < 0 || Row < 0)
    throw vcl::EInvalidGridOperation(vcl::Format("Grid cell (%d, %d) out of range", {Col, Row}));
  return Props(cellProps_.Ensure(Col, [] { return std::make_unique<TPropList>(); }), Row);
}

// Storing the default value has the same effect on lookups as ClearCellAlignment, but creates the
// entry if there was none.
void TStringAlignGrid::SetCellAlignment(int Col, int Row, TMyAlign Value) {
  CellProps(Col, Row).Alignment = Value;
  Invalidate();
}
void TStringAlignGrid::SetColAlignment(int Col, TMyAlign Value) {
  Props(colProps_, Col).Alignment = Value;
  Invalidate();
}
// Reaches only the fixed cells of the column; SetColAlignment reaches only the others.
void TStringAlignGrid::SetFixedColAlignment(int Col, TMyAlign Value) {
  Props(fixedColProps_, Col).Alignment = Value;
  Invalidate();
}
void TStringAlignGrid::SetRowAlignment(int Row, TMyAlign Value) {
  Props(rowProps_, Row).Alignment = Value;
  Invalidate();
}
void TStringAlignGrid::SetFixedRowAlignment(int Row, TMyAlign Value) {
  Props(fixedRowProps_, Row).Alignment = Value;
  Invalidate();
}
void TStringAlignGrid::SetCellWordwrap(int Col, int Row, T_Wordwrap Value) {
  CellProps(Col, Row).Wordwrap = Value;
  Invalidate();
}
void TStringAlignGrid::SetColWordwrap(int Col, T_Wordwrap Value) {
  Props(colProps_, Col).Wordwrap = Value;
  Invalidate();
}
void TStringAlignGrid::SetRowWordwrap(int Row, T_Wordwrap Value) {
  Props(rowProps_, Row).Wordwrap = Value;
  Invalidate();
}
void TStringAlignGrid::SetCellEditable(int Col, int Row, bool Value) {
  // Stored as a state rather than a plain bool, because 0 is kept for not set.
  CellProps(Col, Row).Editable = EditableOf(Value);
  Invalidate();
}
void TStringAlignGrid::SetColEditable(int Col, bool Value) {
  Props(colProps_, Col).Editable = EditableOf(Value);
  Invalidate();
}
void TStringAlignGrid::SetRowEditable(int Row, bool Value) {
  Props(rowProps_, Row).Editable = EditableOf(Value);
  Invalidate();
}

// This and the following font and brush getters are meant for changing a setting: they create the
// entry and throw on a negative index. CellFont and GetFontForCell read without creating anything.
TMyFont* TStringAlignGrid::GetCellFont(int Col, int Row) {
  auto& p = CellProps(Col, Row);
  return p.MakeFont(p.Font);
}
TMyFont* TStringAlignGrid::GetColFont(int Col) {
  auto& p = Props(colProps_, Col);
  return p.MakeFont(p.Font);
}
TMyFont* TStringAlignGrid::GetFixedColFont(int Col) {
  auto& p = Props(fixedColProps_, Col);
  return p.MakeFont(p.Font);
}
TMyFont* TStringAlignGrid::GetRowFont(int Row) {
  auto& p = Props(rowProps_, Row);
  return p.MakeFont(p.Font);
}
TMyFont* TStringAlignGrid::GetFixedRowFont(int Row) {
  auto& p = Props(fixedRowProps_, Row);
  return p.MakeFont(p.Font);
}
TMyFont* TStringAlignGrid::GetCellSelectedFont(int Col, int Row) {
  auto& p = CellProps(Col, Row);
  return p.MakeFont(p.SelectedFont);
}
TMyBrush* TStringAlignGrid::GetCellBrush(int Col, int Row) {
  auto& p = CellProps(Col, Row);
  return p.MakeBrush(p.Brush);
}
TMyBrush* TStringAlignGrid::GetColBrush(int Col) {
  auto& p = Props(colProps_, Col);
  return p.MakeBrush(p.Brush);
}
TMyBrush* TStringAlignGrid::GetFixedColBrush(int Col) {
  auto& p = Props(fixedColProps_, Col);
  return p.MakeBrush(p.Brush);
}
TMyBrush* TStringAlignGrid::GetRowBrush(int Row) {
  auto& p = Props(rowProps_, Row);
  return p.MakeBrush(p.Brush);
}
TMyBrush* TStringAlignGrid::GetFixedRowBrush(int Row) {
  auto& p = Props(fixedRowProps_, Row);
  return p.MakeBrush(p.Brush);
}

namespace {
// Puts a new brush in place of the old one, so a pointer to the earlier selected brush is invalid
// afterwards. Lookups use only its colour.
void SelectedColorOf(TCellProperties& p, TColor value) {
  p.SelectedBrush = std::make_unique<TMyBrush>(p.Grid);
  p.SelectedBrush->SetColor(value);
}
}  // namespace

void TStringAlignGrid::SetCellSelectedColor(int Col, int Row, TColor Value) {
  SelectedColorOf(CellProps(Col, Row), Value);
  Invalidate();
}
void TStringAlignGrid::SetColSelectedColor(int Col, TColor Value) {
  SelectedColorOf(Props(colProps_, Col), Value);
  Invalidate();
}
void TStringAlignGrid::SetRowSelectedColor(int Row, TColor Value) {
  SelectedColorOf(Props(rowProps_, Row), Value);
  Invalidate();
}

void TStringAlignGrid::SetCellEditMask(int Col, int Row, const AnsiString& Mask) {
  // Checked before CellProps, so a refused mask neither creates an entry nor changes the one that
  // is there. A mask of 255 characters is accepted, one of 256 throws.
  if (Mask.size() > 255)
    throw vcl::EInvalidOperation(vcl::Format("Edit mask of %d characters is too long", {int(Mask.size())}));
  CellProps(Col, Row).EditMask = Mask;
  Invalidate();
}

TControlInfo* TStringAlignGrid::GetCellControlInfo(int Col, int Row) {
  return CellProps(Col, Row).MakeControlInfo();
}
TControlInfo* TStringAlignGrid::GetColControlInfo(int Col) { return Props(colProps_, Col).MakeControlInfo(); }
TControlInfo* TStringAlignGrid::GetRowControlInfo(int Row) { return Props(rowProps_, Row).MakeControlInfo(); }

void TStringAlignGrid::SetCellHint(int Col, int Row, AnsiString Text) {
  // Hints do not pass through CellProps, so the range check is made here too.
  if (Col < 0 || Row < 0)
    throw vcl::EInvalidGridOperation(vcl::Format("Grid cell (%d, %d) out of range", {Col, Row}));
  // Makes the column's list on first use and then puts the text in under the row.
  hints_.Ensure(Col, [] { return std::make_unique<THintList>(); })
      .Put(Row, std::make_unique<AnsiString>(std::move(Text)));
  hasHints_ = true;
}

void TStringAlignGrid::SetConvertedHint(int col, int row, const AnsiString& hint) {
  // An empty hint is written only over an existing one. Creating an entry for it would make
  // GetCellHint return the empty text where the grid's general hint should show.
  if (CellHintEntry(col, row) != nullptr || !hint.empty()) SetCellHint(col, row, hint);
}

void TStringAlignGrid::ClearCellField(int Col, int Row, void (*clear)(TCellProperties&)) {
  // Works only on an entry that exists, so clearing an untouched cell creates nothing and a
  // negative index does not throw here. The entry itself stays, with one field back to not set,
  // and the column, row or grid value applies again.
  if (TCellProperties* p = CellEntry(Col, Row)) clear(*p);
  Invalidate();
}

void TStringAlignGrid::ClearCellAlignment(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.Alignment = alDefault; });
}
void TStringAlignGrid::ClearCellWordwrap(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.Wordwrap = ww_default; });
}
void TStringAlignGrid::ClearCellEditable(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.Editable = 0; });
}
void TStringAlignGrid::ClearCellFont(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.Font.reset(); });
}
void TStringAlignGrid::ClearCellBrush(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.Brush.reset(); });
}
// Drops the whole brush, since an absent brush is what GetCellSelectedColor takes as not set.
void TStringAlignGrid::ClearCellSelectedColor(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.SelectedBrush.reset(); });
}
void TStringAlignGrid::ClearCellSelectedFont(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.SelectedFont.reset(); });
}
void TStringAlignGrid::ClearCellEditMask(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.EditMask.clear(); });
}
void TStringAlignGrid::ClearCellControlInfo(int Col, int Row) {
  ClearCellField(Col, Row, [](TCellProperties& p) { p.ControlInfo.reset(); });
}

// Resets the cell's own settings one by one; its text and its hint are kept, and so are the
// settings of its column and row.
void TStringAlignGrid::ClearCellSettings(int Col, int Row) {
  ClearCellAlignment(Col, Row);
  ClearCellWordwrap(Col, Row);
  ClearCellEditable(Col, Row);
  ClearCellFont(Col, Row);
  ClearCellBrush(Col, Row);
  ClearCellSelectedColor(Col, Row);
  ClearCellSelectedFont(Col, Row);
  ClearCellEditMask(Col, Row);
  ClearCellControlInfo(Col, Row);
}

// ---------------------------------------------------------------------------
// Cell texts

void GetGridCellText(TStringAlignGrid* Grid, int ACol, int ARow, AnsiString& Text) {
  // Fixed cells return the stored text as it is. A cell of kind 2 reads as one of its two values
  // only: with Y for checked and N for unchecked, a stored Y gives Y, while an empty text or any
  // other gives N. The stored text is not changed.
  Text = Grid->Cells(ACol, ARow);
  if (Grid->IsFixedCell(ACol, ARow)) return;
  const TControlInfo* info = Grid->GetControlInfoForCell(ACol, ARow);
  if (info->Kind() == 2) Text = Text == info->CheckedValue() ? info->CheckedValue() : info->UncheckedValue();
}

AnsiString GridCellText(TStringAlignGrid* Grid, int ACol, int ARow) {
  AnsiString text;
  GetGridCellText(Grid, ACol, ARow, text);
  return text;
}

void SetGridCellText(TStringAlignGrid* Grid, int ACol, int ARow, const AnsiString& Text) {
  // Writes the text as given, without matching it to the two values of a check cell; that happens
  // on reading.
  Grid->SetCells(ACol, ARow, Text);
}

void SetGridCellControl(TStringAlignGrid* Grid, int Col, int Row, bool DropDown, const AnsiString& Text,
                        Byte Kind) {
  // A negative index selects the level: (2, 5) is one cell, (2, -1) all of column 2, (-1, 5) all
  // of row 5, and (-1, -1) nothing, which returns without a change.
  TControlInfo* info = nullptr;
  if (Col >= 0 && Row >= 0)
    info = Grid->GetCellControlInfo(Col, Row);
  else if (Col >= 0)
    info = Grid->GetColControlInfo(Col);
  else if (Row >= 0)
    info = Grid->GetRowControlInfo(Row);
  if (info == nullptr) return;
  // The kind is set for every value, even one the switch does not know. Kind 0 makes lookups pass
  // this level over.
  info->SetKind(Kind);
  switch (Kind) {
    case 1:
    case 4:
      info->SetValueText(Text);
      break;
    case 2: {
      // Split at the first semicolon: Y;N gives Y for checked and N for unchecked, and Y;N;X gives
      // N;X for unchecked. Without a semicolon both values become empty.
      auto semi = Text.find(';');
      info->SetCheckedValue(semi == AnsiString::npos ? AnsiString() : Text.substr(0, semi));
      info->SetUncheckedValue(semi == AnsiString::npos ? AnsiString() : Text.substr(semi + 1));
      break;
    }
    case 3:
      info->SetPickListText(Text);
      // DropDown matters only for this kind; the others ignore it.
      info->PickList()->ListOnly = DropDown;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// IStringAlignGridTexts

AnsiString TStringAlignGrid::CellText(int col, int row) { return GridCellText(this, col, row); }
void TStringAlignGrid::SetCellText(int col, int row, const AnsiString& text) {
  SetGridCellText(this, col, row, text);
}
AnsiString TStringAlignGrid::CellHint(int col, int row) {
  // Returns only the cell's own hint. Unlike GetCellHint it does not fall back to the grid's hint,
  // so an empty result can mean either no entry or an empty one.
  const AnsiString* hint = CellHintEntry(col, row);
  return hint != nullptr ? *hint : AnsiString();
}

namespace {
// Null when there is no entry or the entry has no font, so callers can tell a font set at this
// level from an inherited one.
vcl::TFont* FontOf(TCellProperties* p) { return p != nullptr ? p->Font.get() : nullptr; }
// An entry often exists without a control, so both are tested before the list is asked for.
vcl::TStrings* ItemsOf(TCellProperties* p) {
  return p != nullptr && p->ControlInfo ? p->ControlInfo->PickList() : nullptr;
}
}  // namespace

// These accessors look at exactly one level and never search the others; for the value that
// actually applies to a cell use GetFontForCell or GetCellPickList.
vcl::TFont* TStringAlignGrid::CellFont(int col, int row) { return FontOf(CellEntry(col, row)); }
vcl::TStrings* TStringAlignGrid::CellItems(int col, int row) { return ItemsOf(CellEntry(col, row)); }
vcl::TFont* TStringAlignGrid::ColFont(int col) { return FontOf(colProps_.Get(col)); }
vcl::TFont* TStringAlignGrid::FixedColFont(int col) { return FontOf(fixedColProps_.Get(col)); }
vcl::TStrings* TStringAlignGrid::ColItems(int col) { return ItemsOf(colProps_.Get(col)); }
vcl::TFont* TStringAlignGrid::RowFont(int row) { return FontOf(rowProps_.Get(row)); }
vcl::TFont* TStringAlignGrid::FixedRowFont(int row) { return FontOf(fixedRowProps_.Get(row)); }
vcl::TStrings* TStringAlignGrid::RowItems(int row) { return ItemsOf(rowProps_.Get(row)); }

}  // namespace dizo
