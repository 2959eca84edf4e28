/*
 * Paints the records of a dataset as grid rows and carries edits, keys and clicks back to it.
 * TGridDataLink turns dataset events into calls on the grid, which either rebuilds its columns or
 * just follows the current record. Movement runs both ways: a cell move goes through SelectCell to
 * the dataset, and the dataset's position comes back through SyncRow, with the syncing_ flag
 * keeping one from setting off the other. Rows other than the current one are read by moving a raw
 * cursor that raises no events. TDBGrid puts a column collection on top, either generated from the
 * fields or customized, and feeds it into the same layout through BuildColumns.
 */
#include "platform/vcl/DBGrids.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"

namespace vcl {

VCL_IMPLEMENT_ENUM(TDBGridOption, "dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator",
                   "dgColumnResize", "dgColLines", "dgRowLines", "dgTabs", "dgRowSelect",
                   "dgAlwaysShowSelection", "dgConfirmDelete", "dgCancelOnExit", "dgWordWrap",
                   "dgMultiSelect")

VCL_IMPLEMENT_CLASS(TCustomDBGrid)
VCL_IMPLEMENT_CLASS(TColumnTitle)
VCL_IMPLEMENT_CLASS(TDBGridColumn)
VCL_IMPLEMENT_CLASS(TDBGridColumns)
VCL_IMPLEMENT_CLASS(TDBGrid)

VCL_PUBLISHED(TCustomDBGrid) {
  Prop(
      "DataSource", [](TCustomDBGrid& g) { return g.DataSource(); },
      [](TCustomDBGrid& g, TDataSource* s) { g.SetDataSource(s); });
  Prop("Options", &TCustomDBGrid::Options, &TCustomDBGrid::SetOptions, "TDBGridOptions");
  Prop("ReadOnly", &TCustomDBGrid::ReadOnly, &TCustomDBGrid::SetReadOnly);
  Prop("TitleColor", &TCustomDBGrid::TitleColor, "TColor");
  // Assigning copies into the grid's own font object, so the OnChange handler set in the
  // constructor stays attached.
  Prop(
      "TitleFont", [](TCustomDBGrid& g) { return g.TitleFont(); },
      [](TCustomDBGrid& g, TFont* f) { g.TitleFont()->Assign(f); });
  Prop("OnColEnter", &TCustomDBGrid::OnColEnter);
  Prop("OnColExit", &TCustomDBGrid::OnColExit);
}

VCL_PUBLISHED(TColumnTitle) {
  Prop("Caption", &TColumnTitle::Caption);
  Prop("Alignment", &TColumnTitle::Alignment);
  Prop("Color", &TColumnTitle::Color, "TColor");
}

VCL_PUBLISHED(TDBGridColumn) {
  Prop("FieldName", &TDBGridColumn::FieldName, &TDBGridColumn::SetFieldName);
  Prop("Width", &TDBGridColumn::Width, &TDBGridColumn::SetWidth);
  Prop("Title", &TDBGridColumn::Title);
  Prop("Alignment", &TDBGridColumn::Alignment, &TDBGridColumn::SetAlignment);
  Prop("Color", &TDBGridColumn::Color, &TDBGridColumn::SetColor, "TColor");
  Prop("ReadOnly", &TDBGridColumn::ReadOnly, &TDBGridColumn::SetReadOnly);
  Prop("Visible", &TDBGridColumn::Visible, &TDBGridColumn::SetVisible);
}

VCL_PUBLISHED(TDBGrid) {
  Prop("Columns", &TDBGrid::Columns);
  Prop("OnDrawColumnCell", &TDBGrid::OnDrawColumnCell);
  Prop("OnCellClick", &TDBGrid::OnCellClick);
  Prop("OnTitleClick", &TDBGrid::OnTitleClick);
}

namespace {

// The dataset's raw cursor, which moves without events: the grid reads the
// rows it paints through it.
struct DataSetCursor : TDataSet {
  using TDataSet::ReadViewRow;
  using TDataSet::SetViewIndex;
  using TDataSet::ViewCount;
  using TDataSet::ViewIndex;
};
// Naming a protected member through DataSetCursor passes the access check, yet the pointer's type
// belongs to TDataSet. These four can therefore be applied to a plain TDataSet pointer, without a
// cast and without a DataSetCursor object.
constexpr int (TDataSet::*viewIndexOf)() = &DataSetCursor::ViewIndex;
constexpr int (TDataSet::*viewCountOf)() = &DataSetCursor::ViewCount;
constexpr void (TDataSet::*setViewIndexOf)(int) = &DataSetCursor::SetViewIndex;
constexpr bool (TDataSet::*readViewRowOf)(int, const std::function<void()>&) = &DataSetCursor::ReadViewRow;

UINT AlignFlag(TAlignment a) { return a == taRightJustify ? DT_RIGHT : a == taCenter ? DT_CENTER : DT_LEFT; }

}  // namespace

// ---------------------------------------------------------------------------
// TGridDataLink

void TGridDataLink::ActiveChanged() { grid_->LayoutChanged(); }
void TGridDataLink::LayoutChanged() { grid_->LayoutChanged(); }
void TGridDataLink::DataSetChanged() { grid_->DataChanged(); }
// The distance is ignored. SyncRow works out the row from the dataset's present index, so a missed
// or combined scroll cannot leave the grid off by some rows.
void TGridDataLink::DataSetScrolled(int) {
  grid_->SyncRow();
  grid_->Invalidate();
}
// The syncing_ test matters while SetEditText writes a field: refreshing the editor then would
// replace the text in the middle of typing. Modified protects text that has not reached the field
// yet.
void TGridDataLink::RecordChanged(TField*) {
  grid_->Invalidate();
  // The editor shows the field's new text, unless it is the one writing it.
  if (grid_->EditorMode() && !grid_->syncing_ && grid_->InplaceEditor() != nullptr &&
      !grid_->InplaceEditor()->Modified)
    grid_->InplaceEditor()->UpdateContents();
}
// Brings pending editor text into its field, by the same UpdateText call that SelectCell and
// TabMove make before they leave a record.
void TGridDataLink::UpdateData() { grid_->UpdateText(); }

// ---------------------------------------------------------------------------
// TCustomDBGrid

TCustomDBGrid::TCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      link_(std::make_unique<TGridDataLink>(this)),
      titleFont_(std::make_unique<TFont>()) {
  // Column widths are measured in the grid's font, not in this one, so a repaint is enough and no
  // new layout is needed.
  titleFont_->OnChange = TNotifyEvent::Function([this](TObject*) { Invalidate(); });
  SetDefaultRowHeight(18);
  ApplyGridOptions();
  // A virtual call made here reaches only this class's BuildColumns, which is why TDBGrid lays out
  // again at the end of its own constructor.
  LayoutChanged();
}

// The link's events call straight into the grid, so it is detached while the grid's members still
// exist.
TCustomDBGrid::~TCustomDBGrid() { link_->SetDataSource(nullptr); }

void TCustomDBGrid::SetDataSource(TDataSource* value) {
  SetControlDataSource(this, *link_, value);
  LayoutChanged();
}

void TCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomGrid::Notification(component, operation);
  // The new layout drops the TField pointers held in columns_, which must not outlive the
  // connection to their dataset.
  if (ReleaseRemovedDataSource(link_.get(), component, operation)) {
    LayoutChanged();
  }
}

void TCustomDBGrid::SetOptions(TDBGridOptions value) {
  dbOptions_ = value;
  ApplyGridOptions();
  LayoutChanged();
}

void TCustomDBGrid::SetReadOnly(bool value) {
  // The editor is closed before readOnly_ is set, because CanEditModify refuses every change once
  // the flag is true.
  if (value && EditorMode()) HideEditor();
  const bool changed = readOnly_ != value;
  readOnly_ = value;
  if (changed) ReadOnlyChanged();
}

// Translates the data grid's options into those of the base grid, replacing the whole inherited
// set. Some have no counterpart and are read where they apply: dgConfirmDelete in ConfirmDelete,
// dgMultiSelect in CellHighlighted.
void TCustomDBGrid::ApplyGridOptions() {
  TGridOptions o{goFixedVertLine, goFixedHorzLine};
  if (dbOptions_.Contains(dgColLines)) o.Include(goVertLine);
  if (dbOptions_.Contains(dgRowLines)) o.Include(goHorzLine);
  if (dbOptions_.Contains(dgColumnResize)) o.Include(goColSizing);
  if (dbOptions_.Contains(dgEditing)) o.Include(goEditing);
  if (dbOptions_.Contains(dgAlwaysShowEditor)) o.Include(goAlwaysShowEditor);
  if (dbOptions_.Contains(dgTabs)) o.Include(goTabs);
  if (dbOptions_.Contains(dgRowSelect)) o.Include(goRowSelect);
  TCustomGrid::SetOptions(o);
}

// The index counts data columns, without the indicator. Null comes back both for an index out of
// range and for a column whose name matches no field, so callers have to test the result.
TField* TCustomDBGrid::Fields(int index) const {
  return index >= 0 && index < int(columns_.size()) ? columns_[size_t(index)].field : nullptr;
}

AnsiString TCustomDBGrid::ColumnTitle(int index) const {
  if (index < 0 || index >= int(columns_.size())) return {};
  const TColumnInfo& c = columns_[size_t(index)];
  // liveTitle points at the caption inside the column object, so a caption changed later shows
  // without a new layout. When it is present but empty, the copy in title is skipped as well, and
  // the field's label or the bare field name is used.
  if (c.liveTitle != nullptr && !c.liveTitle->empty()) return *c.liveTitle;
  if (c.liveTitle == nullptr && !c.title.empty()) return c.title;
  return c.field != nullptr ? c.field->DisplayLabel() : c.fieldName;
}

// One column for each visible field, in field order. Nested dataset fields are left out. TDBGrid
// replaces this method but calls it to find the fields for its generated columns.
void TCustomDBGrid::BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns) {
  if (ds == nullptr) return;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields().Fields(i);
    if (!f->Visible || f->DataType() == ftDataSet) continue;
    TColumnInfo c;
    c.fieldName = f->FieldName;
    c.field = f;
    c.alignment = TAlignment(f->Alignment);
    columns.push_back(c);
  }
}

// Runs f with syncing_ set, which makes SelectCell accept a move without moving the dataset. The
// former value is restored, also after an exception, so an inner call does not end the outer one's
// protection.
void TCustomDBGrid::Syncing(const std::function<void()>& f) {
  bool was = syncing_;
  syncing_ = true;
  try {
    f();
  } catch (...) {
    syncing_ = was;
    throw;
  }
  syncing_ = was;
}

int TCustomDBGrid::CharWidth() {
  // Measured in the grid's font as it is now (the canvas takes it only while
  // painting).
  Canvas()->Font()->Assign(Font());
  // Averages ten digits and rounds up: 63 pixels give (63 + 9) / 10 = 7. The minimum of 1 keeps
  // computed widths from collapsing.
  return std::max(1, (Canvas()->TextWidth("0000000000") + 9) / 10);
}

// Rebuilds the whole layout: columns first, then row and column counts, fixed cells and widths,
// and last the current cell. Columns are collected in a local vector, so if BuildColumns throws,
// columns_ still holds the former set.
void TCustomDBGrid::LayoutChanged() {
  // Building the columns may touch what reports a layout change again.
  if (building_) return;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  std::vector<TColumnInfo> columns;
  building_ = true;
  try {
    BuildColumns(ds, columns);
  } catch (...) {
    building_ = false;
    throw;
  }
  building_ = false;
  columns_ = std::move(columns);
  // Remembers what this layout was made from. DataChanged compares against it to decide whether a
  // full rebuild can be skipped.
  builtFrom_ = CurrentLayoutSource();
  int ind = IndicatorOffset(), title = TitleOffset();
  Syncing([&] {
    HideEditor();
    // At least one data column remains even without fields: with an indicator (ind = 1) and no
    // columns the count is 2.
    SetColCount(std::max(ind + int(columns_.size()), ind + 1));
    // An empty or closed dataset still gets one blank row below the titles. DrawCell recognizes it
    // by comparing with the real record count.
    SetRowCount(title + std::max(1, RecordCount()));
    // Capped so that at least one column is left that is not fixed.
    TCustomGrid::SetFixedCols(std::min(ind + FixedDataCols(), ColCount() - 1));
    TCustomGrid::SetFixedRows(title);
    if (ind != 0) SetColWidths(0, 11);
    const int charWidth = CharWidth();
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TColumnInfo& c = columns_[i];
      // A width set on the column wins. Otherwise the field's display width is used: 10 characters
      // of 7 pixels give 10 * 7 + 4 = 74. A column without a field counts as 10 characters.
      int width = c.width > 0 ? c.width : (c.field != nullptr ? c.field->DisplayWidth() : 10) * charWidth + 4;
      SetColWidths(ind + int(i), width);
    }
  });
  SyncRow();
  // Takes the column as it stands after the rebuild, so that the next CurrentCellChanged does not
  // compare with a column of the old layout.
  lastCol_ = Col();
  Invalidate();
  LayoutDone();
}

// The field properties the layout depends on. A property that comes to influence columns or widths
// has to be added here, or DataChanged will not notice that it changed.
TCustomDBGrid::TFieldLayout TCustomDBGrid::TFieldLayout::Of(TField* f) {
  return {f, f->Visible, f->DisplayWidth(), f->Alignment, f->DataType(), f->DisplayLabel()};
}

// The font is part of the comparison because CharWidth measures the default column widths in it.
TCustomDBGrid::TLayoutHead TCustomDBGrid::CurrentLayoutHead() const {
  return {link_->Active() ? link_->DataSet() : nullptr, Font()->Name(), Font()->Height(), Font()->Style()};
}

TCustomDBGrid::TLayoutSource TCustomDBGrid::CurrentLayoutSource() const {
  TLayoutSource source{CurrentLayoutHead(), {}};
  if (source.head.dataSet == nullptr) return source;
  const TFields& fields = source.head.dataSet->Fields();
  source.fields.reserve(size_t(fields.Count()));
  for (int i = 0; i < fields.Count(); ++i) source.fields.push_back(TFieldLayout::Of(fields.Fields(i)));
  return source;
}

// Compares the present state with builtFrom_ without building a second list: first dataset and
// font, then the number of fields, then field by field up to the first difference.
bool TCustomDBGrid::LayoutSourceChanged() const {
  const TLayoutHead head = CurrentLayoutHead();
  if (!(head == builtFrom_.head)) return true;
  if (head.dataSet == nullptr) return !builtFrom_.fields.empty();
  const TFields& fields = head.dataSet->Fields();
  if (size_t(fields.Count()) != builtFrom_.fields.size()) return true;
  for (int i = 0; i < fields.Count(); ++i)
    if (!(TFieldLayout::Of(fields.Fields(i)) == builtFrom_.fields[size_t(i)])) return true;
  return false;
}

void TCustomDBGrid::DataChanged() {
  // Building columns may itself make the dataset report a change, and that must not start another
  // pass over the half-made layout.
  if (building_) return;
  if (LayoutSourceChanged()) return LayoutChanged();
  // The same columns: only the rows and the cells' contents change.
  Syncing([&] { HideEditor(); });
  SyncRow();
  lastCol_ = Col();
  Invalidate();
  LayoutDone();
}

// Position of the current record among the rows in view, counted from 0, or -1 without an active
// dataset.
int TCustomDBGrid::RecordIndex() const {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  return ds != nullptr ? (ds->*viewIndexOf)() : -1;
}

int TCustomDBGrid::RecordCount() const {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  return ds != nullptr ? (ds->*viewCountOf)() : 0;
}

// Moves the grid's current row to the dataset's current record, adjusting the row count first so
// that the target row exists. With one title row, record index 4 lands on row 5. An index of -1 is
// treated as 0, and the result is held within the last row.
void TCustomDBGrid::SyncRow() {
  if (!link_->Active()) return;
  int rows = TitleOffset() + std::max(1, RecordCount());
  Syncing([&] {
    if (rows != RowCount()) SetRowCount(rows);
    int index = std::max(0, RecordIndex());
    int row = std::min(TitleOffset() + index, RowCount() - 1);
    // This move ends up in SelectCell, where syncing_ keeps it from moving the dataset a second
    // time.
    if (row != Row()) MoveCurrent(Col(), row, true, true);
  });
}

// Runs action once, with the dataset reading the record behind gridRow where there is one. Title
// rows and the blank row have no record, so action runs there without any repositioning. The
// cursor is put back afterwards, so action may read fields but must not move the dataset itself.
void TCustomDBGrid::WithRecordAt(int gridRow, const std::function<void()>& action) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  int index = gridRow - TitleOffset();
  int current = RecordIndex();
  if (ds == nullptr || index < 0 || index >= (ds->*viewCountOf)() || index == current) {
    // The current record (also one being edited) reads as it is.
    action();
    return;
  }
  if (ds->State() != dsBrowse) {
    // While a record is edited the other rows are read where they lie.
    if (!(ds->*readViewRowOf)(index, action)) action();
    return;
  }
  (ds->*setViewIndexOf)(index);
  try {
    action();
  } catch (...) {
    (ds->*setViewIndexOf)(current);
    throw;
  }
  (ds->*setViewIndexOf)(current);
}

TField* TCustomDBGrid::SelectedField() const { return Fields(GridColumnToData(Col())); }

// Selects the first column that shows the field. A null field, or one that no column shows, leaves
// the selection as it is.
void TCustomDBGrid::SetSelectedField(TField* field) {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].field == field && field != nullptr) return SetSelectedIndex(int(i));
}

int TCustomDBGrid::SelectedIndex() const { return GridColumnToData(Col()); }

void TCustomDBGrid::SetSelectedIndex(int index) {
  // Unlike Fields, which answers null, selecting a column that does not exist raises an exception.
  if (index < 0 || index >= int(columns_.size()))
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {index}));
  SetCol(DataColumnToGrid(index));
}

// --- Selection of records

void TCustomDBGrid::SelectRecord() {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return;
  // The check first keeps each record in the list only once.
  if (!IsSelectedRecord()) selectedList_.push_back(ds->GetBookmark());
  Invalidate();
}

void TCustomDBGrid::UnselectRecord() {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active()) return;
  TBookmark b = ds->GetBookmark();
  // Bookmarks are compared by the dataset, not by their contents, as only it can tell whether two
  // of them mean the same record.
  std::erase_if(selectedList_, [&](const TBookmark& s) { return ds->CompareBookmarks(s, b) == 0; });
  Invalidate();
}

// Answers for the record the dataset stands on now. While painting it must run inside
// WithRecordAt, otherwise each row would show the state of the current record.
bool TCustomDBGrid::IsSelectedRecord() {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return false;
  TBookmark b = ds->GetBookmark();
  return std::any_of(selectedList_.begin(), selectedList_.end(),
                     [&](const TBookmark& s) { return ds->CompareBookmarks(s, b) == 0; });
}

void TCustomDBGrid::UnselectAll() {
  selectedList_.clear();
  Invalidate();
}

// --- Moving

bool TCustomDBGrid::SelectCell(int ACol, int ARow) {
  // The grid is following the dataset here, so the move is accepted with no further action and no
  // OnColExit.
  if (syncing_) return true;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr) return ARow == Row();
  int target = ARow - TitleOffset();
  int current = RecordIndex();
  if (target != current && current >= 0) {
    // The text being edited goes into its field before the record moves.
    UpdateText();
    // The distance is relative to the current record: from index 2 to index 4 it is MoveBy(2).
    Syncing([&] { ds->MoveBy(target - current); });
    // The dataset decides where it went; the grid's row follows it.
    if (RecordIndex() != target) {
      // The move can end elsewhere, for instance when posting changes the record's place. SyncRow
      // has then already set the right row, and returning false stops the grid from going to the
      // cell first asked for.
      SyncRow();
      return false;
    }
  }
  // The column being left still reads as the selected one.
  if (ACol != Col() && OnColExit) OnColExit(this);
  // An OnColExit handler may have destroyed the grid, in which case the move must not go on.
  return ControlExists(this);
}

void TCustomDBGrid::CurrentCellChanged() {
  if (Col() != lastCol_) {
    // Stored before the event, so a handler that changes the column again compares with the right
    // one. A move that changes only the row raises no OnColEnter.
    lastCol_ = Col();
    if (OnColEnter) OnColEnter(this);
  }
}

// Moves one cell on or back. Past the end of a row it continues on the neighbouring record:
// forward in its first column, backward in its last.
void TCustomDBGrid::TabMove(bool forward) {
  int first = TCustomGrid::FixedCols();
  int col = Col() + (forward ? 1 : -1);
  TDataSet* ds = DataSet();
  if (col >= first && col < ColCount()) return SetCol(col);
  if (ds == nullptr || !ds->Active()) return;
  UpdateText();
  if (forward) {
    ds->Next();
    // Eof after Next means there was no further record. Tab then appends one if keys may insert
    // and the dataset can be modified; otherwise the cell stays where it is.
    if (ds->Eof()) {
      if (!CanInsertByKey() || !ds->CanModify()) return;
      ds->Append();
    }
    SetCol(first);
  } else {
    ds->Prior();
    // Already in the first cell of the first record, so there is nowhere to go back to. Without
    // this the selection would jump to the end of the same row.
    if (ds->Bof() && RecordIndex() == 0 && Col() == first) return;
    SetCol(ColCount() - 1);
  }
}

// --- Editing

bool TCustomDBGrid::CanEditShow() { return SelectedField() != nullptr && TCustomGrid::CanEditShow(); }

// The refusals come first because Edit changes the dataset's state: a key pressed in a read-only
// cell leaves the dataset browsing. The answer is taken from the link afterwards, since asking for
// edit mode does not guarantee getting it.
bool TCustomDBGrid::CanEditModify() {
  TField* f = SelectedField();
  if (f == nullptr || f->ReadOnly || readOnly_ || !dbOptions_.Contains(dgEditing)) return false;
  int data = SelectedIndex();
  if (data >= 0 && data < int(columns_.size()) && columns_[size_t(data)].readOnly) return false;
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active() || !ds->CanModify()) return false;
  link_->Edit();
  return link_->Editing();
}

AnsiString TCustomDBGrid::GetEditText(int ACol, int ARow) {
  TField* f = Fields(GridColumnToData(ACol));
  AnsiString text;
  // The editor may be asking about a row other than the current one, so the field is read with
  // that row's record in place.
  if (f != nullptr) WithRecordAt(ARow, [&] { text = f->Text(); });
  return text;
}

void TCustomDBGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  TField* f = Fields(GridColumnToData(ACol));
  // Only the current record can be written. Text meant for another row is dropped rather than
  // stored in the wrong record.
  if (f == nullptr || ARow - TitleOffset() != RecordIndex()) return;
  TDataSet* ds = f->DataSet();
  if (ds->State() != dsEdit && ds->State() != dsInsert) {
    // Unchanged text does not put a browsing dataset into edit mode, so merely opening and closing
    // the editor modifies nothing.
    if (f->Text() == Value) return;
    if (!CanEditModify()) return;
  }
  // Writing the field comes back as RecordChanged, which leaves the editor alone while syncing_ is
  // set.
  Syncing([&] { f->SetText(Value); });
}

AnsiString TCustomDBGrid::GetEditMask(int ACol, int) {
  TField* f = Fields(GridColumnToData(ACol));
  return f != nullptr ? f->EditMask : AnsiString();
}

bool TCustomDBGrid::ConfirmDelete() {
  if (!dbOptions_.Contains(dgConfirmDelete)) return true;
  return MessageDlg("Delete record?", mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) == mrOk;
}

// Handles the keys that act on records and leaves the rest to the base grid. Each branch tests its
// conditions, lets OnKeyDown have the key through handled, and only then acts. Setting key to 0
// marks it as used.
void TCustomDBGrid::KeyDown(Word& key, TShiftState shift) {
  TDataSet* ds = DataSet();
  bool active = ds != nullptr && ds->Active();
  // The control's own OnKeyDown sees the key first and may consume it.
  auto handled = [&] {
    // Calls past TCustomGrid, so the grid's own navigation does not also react to a key that a
    // branch below is about to handle.
    TCustomControl::KeyDown(key, shift);
    return key == 0;
  };
  if (active) {
    if (key == VK_INSERT && shift.Empty() && CanInsertByKey() && ds->CanModify()) {
      if (handled()) return;
      ds->Insert();
      key = 0;
      return;
    }
    if (key == VK_DELETE && shift.Contains(ssCtrl) && CanDeleteByKey() && ds->CanModify() && !ds->IsEmpty()) {
      if (handled()) return;
      // The key counts as used even when the person answers Cancel.
      if (ConfirmDelete()) ds->Delete();
      key = 0;
      return;
    }
    // True only on the last row: with one title row and five records RowCount is 6, and the last
    // record gives 4 + 1 >= 5. On other rows Down is ordinary movement.
    if (key == VK_DOWN && shift.Empty() && RecordIndex() + TitleOffset() >= RowCount() - 1 &&
        CanInsertByKey() && ds->CanModify()) {
      if (handled()) return;
      key = 0;
      // A new line nobody typed into stays the last; a line being edited is
      // posted before the next one is appended.
      if (EditorMode()) HideEditor();
      if (ds->State() == dsInsert && !ds->Modified()) return;
      if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Post();
      ds->Append();
      return;
    }
    // With the editor open, Escape goes to the base grid instead. Only without an editor does it
    // cancel the changes to the whole record.
    if (key == VK_ESCAPE && (ds->State() == dsEdit || ds->State() == dsInsert) && !EditorMode()) {
      if (handled()) return;
      ds->Cancel();
      key = 0;
      return;
    }
    if (key == VK_TAB && dbOptions_.Contains(dgTabs) && !shift.Contains(ssCtrl)) {
      if (handled()) return;
      TabMove(!shift.Contains(ssShift));
      key = 0;
      return;
    }
  }
  TCustomGrid::KeyDown(key, shift);
}

void TCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  pressed_ = {-1, -1};
  if (button == mbLeft) {
    TGridCoord cell = MouseCoord(x, y);
    // A press on a title's sizing edge sizes the column: no title click.
    bool sizing = false;
    // The last three pixels of a title belong to sizing: with a right edge at 100, a press from x
    // = 97 on starts no title click.
    if (cell.Y >= 0 && cell.Y < TitleOffset() && TCustomGrid::Options().Contains(goColSizing))
      sizing = x >= CellRect(cell.X, cell.Y).Right - 3;
    if (!sizing) pressed_ = cell;
  }
  TCustomGrid::MouseDown(button, shift, x, y);
}

void TCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGridCoord pressed = pressed_;
  // Cleared before the inherited call, which may run handlers, while the local copy serves the
  // tests below.
  pressed_ = {-1, -1};
  TCustomGrid::MouseUp(button, shift, x, y);
  // A handler run by the inherited call may have freed the grid, so no member is touched before
  // this test.
  if (!ControlExists(this) || button != mbLeft) return;
  TGridCoord cell = MouseCoord(x, y);
  int data = GridColumnToData(cell.X);
  // Excludes the indicator and the placeholder column that remains when there are no fields.
  if (cell.X < 0 || data < 0 || data >= FieldCount()) return;
  if (cell.Y >= 0 && cell.Y < TitleOffset()) {
    // A title click needs press and release on the same cell. For data it is enough that both lie
    // below the titles, and the event reports the selected column, not the one under the pointer.
    if (pressed == cell) TitleClick(data);
  } else if (cell.Y >= TitleOffset() && pressed.Y >= TitleOffset()) {
    CellClick(SelectedIndex());
  }
}

// --- Drawing

bool TCustomDBGrid::CellHighlighted(int row, TGridDrawState state, bool dataRow) {
  // IsSelectedRecord reads the dataset's current record, so DrawCell calls this inside
  // WithRecordAt. Testing dataRow before it keeps the blank row from being marked along with a
  // selected record.
  return state.Contains(gdSelected) || (row == Row() && dbOptions_.Contains(dgRowSelect)) ||
         (dbOptions_.Contains(dgMultiSelect) && dataRow && IsSelectedRecord());
}

void TCustomDBGrid::DrawTitleCell(int dataCol, const TRect& rect, TGridDrawState) {
  TCanvas& c = *Canvas();
  c.Font()->Assign(titleFont_.get());
  c.Brush()->SetColor(TitleColor);
  c.FillRect(rect);
  const AnsiString title = ColumnTitle(dataCol);
  TRect text = TitleTextRect(rect, [&] { return c.TextWidth(title); });
  // A clear brush lets the text go over the fill just painted. It is set back to solid because
  // later fills use the same canvas.
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, title, -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER);
  c.Brush()->SetStyle(bsSolid);
}

// Fills with the brush the caller has chosen, so highlight and column colours must be set before
// this call.
void TCustomDBGrid::DefaultDrawDataCell(int dataCol, const TRect& rect) {
  TCanvas& c = *Canvas();
  c.FillRect(rect);
  TField* f = Fields(dataCol);
  if (f == nullptr || RecordCount() == 0) return;
  TAlignment align =
      dataCol < int(columns_.size()) ? columns_[size_t(dataCol)].alignment : TAlignment(f->Alignment);
  TRect text = Rect(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom);
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, f->DisplayText(), -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | AlignFlag(align));
  c.Brush()->SetStyle(bsSolid);
}

void TCustomDBGrid::DrawDataCell(int dataCol, const TRect& rect, TGridDrawState, bool dataRow, bool) {
  if (!dataRow) {
    Canvas()->FillRect(rect);
    return;
  }
  DefaultDrawDataCell(dataCol, rect);
}

// Paints one cell as title, indicator or data. Titles and indicator need no record; only the data
// part is run through WithRecordAt.
void TCustomDBGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  TCanvas& c = *Canvas();
  int data = GridColumnToData(ACol);
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  c.Brush()->SetStyle(bsSolid);
  if (ARow < TitleOffset()) {
    if (data >= 0) {
      DrawTitleCell(data, ARect, AState);
    } else {
      c.Brush()->SetColor(TitleColor);
      c.FillRect(ARect);
    }
    return;
  }
  if (data < 0) {
    // The indicator: a mark at the current record.
    c.Brush()->SetColor(FixedColor);
    c.FillRect(ARect);
    if (ds != nullptr && ARow == Row()) {
      int cy = (ARect.Top + ARect.Bottom) / 2, cx = ARect.Left + 3;
      c.Brush()->SetColor(clBlack);
      TPen& pen = *c.Pen();
      if (pen.Style() == psSolid && pen.Width() == 1 && pen.Color() == clBlack && pen.Mode() == pmCopy) {
        // The triangle and its outline in the same colour: the rows they
        // cover, one pixel fewer each row away from the point.
        for (int dy = -4; dy <= 4; ++dy) c.FillRect(Rect(cx, cy + dy, cx + 5 - std::abs(dy), cy + dy + 1));
      } else {
        c.Polygon({Point(cx, cy - 4), Point(cx + 4, cy), Point(cx, cy + 4)});
      }
    }
    return;
  }
  bool dataRow = ds != nullptr && ARow - TitleOffset() < (ds->*viewCountOf)();
  // Everything that reads fields, including an OnDrawColumnCell handler, runs while the dataset
  // stands on this row's record.
  WithRecordAt(ARow, [&] {
    bool highlight = CellHighlighted(ARow, AState, dataRow);
    // Assigned anew for each cell, since the one before may have left the highlight's text colour
    // in the canvas font.
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(highlight ? clHighlight : Color());
    if (highlight) c.Font()->SetColor(clHighlightText);
    DrawDataCell(data, ARect, AState, dataRow, highlight);
  });
}

// ---------------------------------------------------------------------------
// TColumnTitle, TDBGridColumn, TDBGridColumns

TColumnTitle::TColumnTitle() = default;

// Writes the members directly and reports nothing; TDBGridColumn::Assign announces the change once
// for the whole column.
void TColumnTitle::Assign(const TPersistent* source) {
  const auto* t = dynamic_cast<const TColumnTitle*>(source);
  if (t == nullptr) return TPersistent::Assign(source);
  Caption = t->Caption;
  Alignment = t->Alignment;
  Color = t->Color;
}

TDBGridColumn::TDBGridColumn(TCollection* collection)
    : TCollectionItem(collection), title_(std::make_unique<TColumnTitle>()) {}

TDBGridColumn::~TDBGridColumn() = default;

TDBGrid* TDBGridColumn::Grid() const {
  auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
  return columns != nullptr ? columns->Grid() : nullptr;
}

// Looked up by name at each call, so the column holds no field pointer that could go stale when
// the dataset is closed or replaced.
TField* TDBGridColumn::Field() const {
  TDBGrid* grid = Grid();
  TDataSet* ds = grid != nullptr ? grid->DataSet() : nullptr;
  return ds != nullptr && ds->Active() && !fieldName_.empty() ? ds->FindField(fieldName_) : nullptr;
}

void TDBGridColumn::SetFieldName(const AnsiString& value) {
  fieldName_ = value;
  Changed(false);
}

// Zero is allowed and means the width follows the field's display width, as computed in
// LayoutChanged.
void TDBGridColumn::SetWidth(int value) {
  if (value < 0) throw EInvalidGridOperation(Format("Invalid column width %d", {value}));
  width_ = value;
  Changed(false);
}

TAlignment TDBGridColumn::Alignment() const {
  // Until an alignment is set explicitly, the column follows its field; setting one, even to the
  // same value, ends that.
  if (alignmentSet_) return alignment_;
  TField* f = Field();
  return f != nullptr ? TAlignment(f->Alignment) : taLeftJustify;
}

void TDBGridColumn::SetAlignment(TAlignment value) {
  alignment_ = value;
  alignmentSet_ = true;
  Changed(false);
}

void TDBGridColumn::SetColor(TColor value) {
  color_ = value;
  Changed(false);
}

void TDBGridColumn::SetReadOnly(bool value) {
  readOnly_ = value;
  Changed(false);
}

void TDBGridColumn::SetVisible(bool value) {
  visible_ = value;
  // Passes true because the set of shown columns changes, not just this one item.
  Changed(true);
}

AnsiString TDBGridColumn::DisplayName() const { return fieldName_.empty() ? ClassName() : fieldName_; }

void TDBGridColumn::Assign(const TPersistent* source) {
  const auto* c = dynamic_cast<const TDBGridColumn*>(source);
  if (c == nullptr) return TCollectionItem::Assign(source);
  fieldName_ = c->fieldName_;
  width_ = c->width_;
  title_->Assign(c->title_.get());
  alignment_ = c->alignment_;
  // Copied along with the value, so a column that followed its field's alignment goes on doing so
  // after the copy.
  alignmentSet_ = c->alignmentSet_;
  color_ = c->color_;
  readOnly_ = c->readOnly_;
  visible_ = c->visible_;
  Changed(false);
}

TDBGridColumns::TDBGridColumns(TDBGrid* grid)
    : TCollection(TDBGridColumn::StaticClass(), grid), grid_(grid) {}

// Returning to csDefault empties the collection, and the layout that follows generates the columns
// from the fields again. With filling_ set, Notify and Update ignore the clearing. Changing to
// csCustomized keeps the present columns.
void TDBGridColumns::SetState(TDBGridColumnsState value) {
  if (value == state_) return;
  state_ = value;
  if (value == csDefault) {
    filling_ = true;
    Clear();
    filling_ = false;
  }
  grid_->LayoutChanged();
}

void TDBGridColumns::Notify(TCollectionItem*, TCollectionNotification action) {
  // A column added by the program customizes the set.
  if (!filling_ && action == cnAdded && state_ == csDefault) {
    state_ = csCustomized;
    filling_ = true;
    // The generated columns go; the program's column is the first of its own.
    for (int i = Count() - 2; i >= 0; --i) Delete(i);
    filling_ = false;
  }
}

void TDBGridColumns::Update(TCollectionItem*) {
  if (!filling_) {
    // Changing a generated column makes the set customized. Were it still csDefault, the layout
    // below would generate the columns afresh and lose the change.
    if (state_ == csDefault && Count() > 0) state_ = csCustomized;
    grid_->LayoutChanged();
  }
}

// ---------------------------------------------------------------------------
// TDBGrid

TDBGrid::TDBGrid(TComponent* AOwner)
    : TCustomDBGrid(AOwner), columns_(std::make_unique<TDBGridColumns>(this)) {
  LayoutChanged();
}

TDBGrid::~TDBGrid() {
  // These are bare pointers to columns owned by the collection, so they are dropped before it
  // goes.
  shown_.clear();
  // The columns go before the grid's data link; nothing reports back.
  columns_->filling_ = true;
  columns_.reset();
}

// shown_ runs parallel to the base class's column list and leaves out hidden columns, so a data
// column number is not an index into Columns.
TDBGridColumn* TDBGrid::ColumnOf(int dataCol) const {
  return dataCol >= 0 && dataCol < int(shown_.size()) ? shown_[size_t(dataCol)] : nullptr;
}

void TDBGrid::BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns) {
  shown_.clear();
  if (!columns_) return;  // still constructing
  if (columns_->State() == csDefault) {
    // Adding and clearing columns calls Notify and Update. Without this flag the first generated
    // column would turn the set into a customized one.
    columns_->filling_ = true;
    try {
      columns_->Clear();
      std::vector<TColumnInfo> fields;
      TCustomDBGrid::BuildColumns(ds, fields);
      for (const TColumnInfo& f : fields) columns_->Add()->SetFieldName(f.fieldName);
    } catch (...) {
      columns_->filling_ = false;
      throw;
    }
    columns_->filling_ = false;
  }
  for (int i = 0; i < columns_->Count(); ++i) {
    TDBGridColumn* col = columns_->Items(i);
    if (!col->Visible()) continue;
    TColumnInfo c;
    c.fieldName = col->FieldName();
    // A name the dataset does not have gives a null field. The column still takes its place, with
    // its title but without contents.
    c.field = ds != nullptr && !c.fieldName.empty() ? ds->FindField(c.fieldName) : nullptr;
    c.width = col->Width();
    c.title = col->Title()->Caption;
    // Points into the column object, so it holds only as long as the column does; changes to the
    // collection lead to a new layout that renews it.
    c.liveTitle = &col->Title()->Caption;
    c.alignment = col->Alignment();
    c.readOnly = col->ReadOnly();
    columns.push_back(c);
    shown_.push_back(col);
  }
}

bool TDBGrid::CanEditModify() {
  TDBGridColumn* col = ColumnOf(SelectedIndex());
  // Asks the column object itself, before the base class can put the dataset into edit mode.
  if (col != nullptr && col->ReadOnly()) return false;
  return TCustomDBGrid::CanEditModify();
}

bool TDBGrid::ConfirmDelete() { return TCustomDBGrid::ConfirmDelete(); }

void TDBGrid::DrawTitleCell(int dataCol, const TRect& rect, TGridDrawState state) {
  TDBGridColumn* col = ColumnOf(dataCol);
  if (col == nullptr) return TCustomDBGrid::DrawTitleCell(dataCol, rect, state);
  TCanvas& c = *Canvas();
  c.Font()->Assign(TitleFont());
  c.Brush()->SetColor(col->Title()->Color);
  c.FillRect(rect);
  const AnsiString title = ColumnTitle(dataCol);
  TRect text = TitleTextRect(rect, [&] { return c.TextWidth(title); });
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, title, -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | AlignFlag(col->Title()->Alignment));
  c.Brush()->SetStyle(bsSolid);
}

void TDBGrid::DefaultDrawColumnCell(const TRect& Rect, int DataCol, TDBGridColumn*, TGridDrawState) {
  DefaultDrawDataCell(DataCol, Rect);
}

void TDBGrid::DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                           bool highlight) {
  TDBGridColumn* col = ColumnOf(dataCol);
  TCanvas& c = *Canvas();
  // The highlight has precedence over the column's colour, and clWindow counts as no colour of its
  // own, leaving the grid's in the brush.
  if (col != nullptr && !highlight && col->Color() != clWindow) c.Brush()->SetColor(col->Color());
  if (!dataRow) {
    c.FillRect(rect);
    return;
  }
  // The event comes after the default drawing, so a handler paints over it. With DefaultDrawing
  // off the cell is not even filled, and the handler has to do that as well.
  if (DefaultDrawing) DefaultDrawColumnCell(rect, dataCol, col, state);
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, col, state);
}

void TDBGrid::TitleClick(int dataCol) {
  if (OnTitleClick) OnTitleClick(ColumnOf(dataCol));
}

void TDBGrid::CellClick(int dataCol) {
  if (OnCellClick) OnCellClick(ColumnOf(dataCol));
}

}  // namespace vcl
