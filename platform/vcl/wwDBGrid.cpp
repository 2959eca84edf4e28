#include "platform/vcl/wwDBGrid.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/db/wwClientDataSet.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwDBGrid)

namespace {

// The dataset's raw cursor, which moves without events: the grid reads the
// rows it paints through it.
struct DataSetCursor : TDataSet {
  using TDataSet::SetViewIndex;
  using TDataSet::ViewCount;
  using TDataSet::ViewIndex;
};
constexpr int (TDataSet::*viewIndexOf)() = &DataSetCursor::ViewIndex;
constexpr int (TDataSet::*viewCountOf)() = &DataSetCursor::ViewCount;
constexpr void (TDataSet::*setViewIndexOf)(int) = &DataSetCursor::SetViewIndex;

std::vector<AnsiString> SplitTabs(const AnsiString& line) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  while (true) {
    size_t end = line.find('\t', start);
    parts.push_back(line.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TwwGridDataLink

void TwwGridDataLink::ActiveChanged() { grid_->LayoutChanged(); }
void TwwGridDataLink::LayoutChanged() { grid_->LayoutChanged(); }
void TwwGridDataLink::DataSetChanged() { grid_->LayoutChanged(); }
void TwwGridDataLink::DataSetScrolled(int) {
  grid_->SyncRow();
  grid_->Invalidate();
}
void TwwGridDataLink::RecordChanged(TField*) {
  grid_->Invalidate();
  // The editor shows the field's new text, unless it is the one writing it.
  if (grid_->EditorMode() && !grid_->syncing_ && grid_->InplaceEditor() != nullptr &&
      !grid_->InplaceEditor()->Modified)
    grid_->InplaceEditor()->UpdateContents();
}
void TwwGridDataLink::UpdateData() { grid_->UpdateText(); }

// ---------------------------------------------------------------------------
// TwwDBGrid

TwwDBGrid::TwwDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      link_(std::make_unique<TwwGridDataLink>(this)),
      selected_(std::make_unique<TStringList>()) {
  selected_->OnChange = TNotifyEvent::Function([this](TObject* s) { SelectedChanged(s); });
  SetDefaultRowHeight(18);
  ApplyGridOptions();
  LayoutChanged();
}

TwwDBGrid::~TwwDBGrid() { link_->SetDataSource(nullptr); }

void TwwDBGrid::SetDataSource(TDataSource* value) {
  if (value != nullptr) value->FreeNotification(this);
  link_->SetDataSource(value);
  LayoutChanged();
}

void TwwDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomGrid::Notification(component, operation);
  if (operation == opRemove && link_ && component == link_->DataSource()) {
    link_->SetDataSource(nullptr);
    LayoutChanged();
  }
}

void TwwDBGrid::SetOptions(TwwDBGridOptions value) {
  wwOptions_ = value;
  ApplyGridOptions();
  LayoutChanged();
}

void TwwDBGrid::SetFixedCols(int value) {
  if (value < 0) throw EInvalidGridOperation(Format("Invalid fixed column count %d", {value}));
  userFixedCols_ = value;
  LayoutChanged();
}

void TwwDBGrid::ApplyGridOptions() {
  TGridOptions o{goFixedVertLine, goFixedHorzLine};
  if (wwOptions_.Contains(dgColLines)) o.Include(goVertLine);
  if (wwOptions_.Contains(dgRowLines)) o.Include(goHorzLine);
  if (wwOptions_.Contains(dgColumnResize)) o.Include(goColSizing);
  if (wwOptions_.Contains(dgEditing)) o.Include(goEditing);
  if (wwOptions_.Contains(dgAlwaysShowEditor)) o.Include(goAlwaysShowEditor);
  if (wwOptions_.Contains(dgTabs)) o.Include(goTabs);
  if (wwOptions_.Contains(dgRowSelect)) o.Include(goRowSelect);
  TCustomGrid::SetOptions(o);
}

void TwwDBGrid::SelectedChanged(TObject*) { LayoutChanged(); }

TField* TwwDBGrid::Fields(int index) const {
  return index >= 0 && index < int(columns_.size()) ? columns_[size_t(index)].field : nullptr;
}

AnsiString TwwDBGrid::ColumnTitle(int index) const {
  if (index < 0 || index >= int(columns_.size())) return {};
  const Column& c = columns_[size_t(index)];
  if (!c.title.empty()) return c.title;
  return c.field != nullptr ? c.field->DisplayLabel() : c.fieldName;
}

void TwwDBGrid::LayoutChanged() {
  columns_.clear();
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (selected_->Count() > 0) {
    for (int i = 0; i < selected_->Count(); ++i) {
      auto parts = SplitTabs(selected_->Get(i));
      Column c;
      c.fieldName = Trim(parts[0]);
      if (c.fieldName.empty()) continue;
      if (parts.size() > 1) c.width = StrToIntDef(Trim(parts[1]), 0);
      if (parts.size() > 2) c.title = parts[2];
      c.field = ds != nullptr ? ds->FindField(c.fieldName) : nullptr;
      columns_.push_back(c);
    }
  } else if (ds != nullptr) {
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField* f = ds->Fields().Fields(i);
      if (!f->Visible || f->DataType() == ftDataSet) continue;
      columns_.push_back(Column{f->FieldName, 0, {}, f});
    }
  }
  int ind = indicatorOffset(), title = TitleOffset();
  int records = ds != nullptr ? std::max(1, (ds->*viewCountOf)()) : 1;
  syncing_ = true;
  try {
    HideEditor();
    SetColCount(std::max(ind + int(columns_.size()), ind + 1));
    SetRowCount(title + records);
    TCustomGrid::SetFixedCols(std::min(ind + userFixedCols_, ColCount() - 1));
    TCustomGrid::SetFixedRows(title);
    SetColWidths(0, ind != 0 ? 11 : ColWidths(0));
    int charWidth = std::max(1, Canvas()->TextWidth("0"));
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& c = columns_[i];
      int chars = c.width > 0 ? c.width : (c.field != nullptr ? c.field->DisplayWidth() : 10);
      SetColWidths(ind + int(i), chars * charWidth + 4);
    }
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
  SyncRow();
  Invalidate();
}

int TwwDBGrid::RecordIndex() const {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  return ds != nullptr ? (ds->*viewIndexOf)() : -1;
}

void TwwDBGrid::SyncRow() {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr) return;
  int rows = TitleOffset() + std::max(1, (ds->*viewCountOf)());
  syncing_ = true;
  try {
    if (rows != RowCount()) SetRowCount(rows);
    int index = std::max(0, RecordIndex());
    int row = std::min(TitleOffset() + index, RowCount() - 1);
    if (row != Row()) MoveCurrent(Col(), row, true, true);
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

void TwwDBGrid::WithRecordAt(int gridRow, const std::function<void()>& action) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  int index = gridRow - TitleOffset();
  int current = RecordIndex();
  if (ds == nullptr || index < 0 || index >= (ds->*viewCountOf)() || index == current ||
      ds->State() != dsBrowse) {
    // The current record (and a record being edited) reads as it is.
    action();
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

bool TwwDBGrid::CheckBoxValues(TField* field, AnsiString& checkedValue, AnsiString& uncheckedValue) const {
  if (field == nullptr) return false;
  auto* ds = As<TwwClientDataSet>(field->DataSet());
  if (ds == nullptr) return false;
  AnsiString kind, params;
  if (!ds->FindControlType(field->FieldName, kind, params) || !SameText(kind, "CheckBox")) return false;
  // The parameters are "Checked;Unchecked".
  const auto split = params.find(';');
  checkedValue = params.empty() ? AnsiString("True") : params.substr(0, split);
  uncheckedValue = split == AnsiString::npos ? AnsiString("False") : params.substr(split + 1);
  return true;
}

TField* TwwDBGrid::SelectedField() const { return Fields(GridColumnToData(Col())); }

void TwwDBGrid::SetSelectedField(TField* field) {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].field == field) return SetSelectedIndex(int(i));
}

int TwwDBGrid::SelectedIndex() const { return GridColumnToData(Col()); }

void TwwDBGrid::SetSelectedIndex(int index) {
  if (index < 0 || index >= int(columns_.size()))
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {index}));
  SetCol(DataColumnToGrid(index));
}

// --- Selection of records

void TwwDBGrid::SelectRecord() {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return;
  if (!IsSelectedRecord()) selectedList_.push_back(ds->GetBookmark());
  Invalidate();
}

void TwwDBGrid::UnselectRecord() {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active()) return;
  TBookmark b = ds->GetBookmark();
  std::erase_if(selectedList_, [&](const TBookmark& s) { return ds->CompareBookmarks(s, b) == 0; });
  Invalidate();
}

bool TwwDBGrid::IsSelectedRecord() {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active() || ds->IsEmpty()) return false;
  TBookmark b = ds->GetBookmark();
  return std::any_of(selectedList_.begin(), selectedList_.end(),
                     [&](const TBookmark& s) { return ds->CompareBookmarks(s, b) == 0; });
}

void TwwDBGrid::UnselectAll() {
  selectedList_.clear();
  Invalidate();
}

// --- Moving

bool TwwDBGrid::SelectCell(int ACol, int ARow) {
  if (syncing_) return true;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr) return ARow == Row();
  int target = ARow - TitleOffset();
  int current = RecordIndex();
  if (target != current && current >= 0) {
    // The text being edited goes into its field before the record moves.
    UpdateText();
    syncing_ = true;
    try {
      ds->MoveBy(target - current);
    } catch (...) {
      syncing_ = false;
      throw;
    }
    syncing_ = false;
    // The dataset decides where it went; the grid's row follows it.
    if (RecordIndex() != target) {
      SyncRow();
      return false;
    }
  }
  (void)ACol;
  return true;
}

void TwwDBGrid::CurrentCellChanged() {
  if (Col() != lastCol_) {
    if (lastCol_ >= 0 && OnColExit) OnColExit(this);
    lastCol_ = Col();
    if (OnColEnter) OnColEnter(this);
  }
}

void TwwDBGrid::TabMove(bool forward) {
  int first = TCustomGrid::FixedCols();
  int col = Col() + (forward ? 1 : -1);
  TDataSet* ds = DataSet();
  if (col >= first && col < ColCount()) return SetCol(col);
  if (ds == nullptr || !ds->Active()) return;
  UpdateText();
  if (forward) {
    ds->Next();
    if (ds->Eof()) {
      if (!KeyOptions.Contains(dgAllowInsert) || !ds->CanModify()) return;
      ds->Append();
    }
    SetCol(first);
  } else {
    ds->Prior();
    if (ds->Bof() && RecordIndex() == 0 && Col() == first) return;
    SetCol(ColCount() - 1);
  }
}

// --- Editing

bool TwwDBGrid::CanEditShow() {
  AnsiString on, off;
  if (CheckBoxValues(SelectedField(), on, off)) return false;
  return SelectedField() != nullptr && TCustomGrid::CanEditShow();
}

bool TwwDBGrid::CanEditModify() {
  TField* f = SelectedField();
  if (f == nullptr || f->ReadOnly || !wwOptions_.Contains(dgEditing)) return false;
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active() || !ds->CanModify()) return false;
  link_->Edit();
  return link_->Editing();
}

AnsiString TwwDBGrid::GetEditText(int ACol, int ARow) {
  TField* f = Fields(GridColumnToData(ACol));
  AnsiString text;
  if (f != nullptr) WithRecordAt(ARow, [&] { text = f->Text(); });
  return text;
}

void TwwDBGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  TField* f = Fields(GridColumnToData(ACol));
  if (f == nullptr || ARow - TitleOffset() != RecordIndex()) return;
  TDataSet* ds = f->DataSet();
  if (ds->State() != dsEdit && ds->State() != dsInsert) {
    if (f->Text() == Value) return;
    if (!CanEditModify()) return;
  }
  syncing_ = true;
  try {
    f->SetText(Value);
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

AnsiString TwwDBGrid::GetEditMask(int ACol, int) {
  TField* f = Fields(GridColumnToData(ACol));
  return f != nullptr ? f->EditMask : AnsiString();
}

void TwwDBGrid::ToggleCheckBox() {
  TField* f = SelectedField();
  AnsiString on, off;
  if (!CheckBoxValues(f, on, off) || !CanEditModify()) return;
  f->SetAsString(DBValueMatches(on, f->AsString()) ? DBFirstValue(off) : DBFirstValue(on));
  Invalidate();
}

void TwwDBGrid::KeyDown(Word& key, TShiftState shift) {
  TDataSet* ds = DataSet();
  bool active = ds != nullptr && ds->Active();
  if (active) {
    if (key == VK_INSERT && shift.Empty() && KeyOptions.Contains(dgAllowInsert) && ds->CanModify()) {
      TCustomControl::KeyDown(key, shift);
      if (key == 0) return;
      ds->Insert();
      key = 0;
      return;
    }
    if (key == VK_DELETE && shift.Contains(ssCtrl) && KeyOptions.Contains(dgAllowDelete) && ds->CanModify() &&
        !ds->IsEmpty()) {
      TCustomControl::KeyDown(key, shift);
      if (key == 0) return;
      ds->Delete();
      key = 0;
      return;
    }
    if (key == VK_DOWN && shift.Empty() && ds->State() == dsBrowse &&
        RecordIndex() + TitleOffset() >= RowCount() - 1 && KeyOptions.Contains(dgAllowInsert) &&
        ds->CanModify()) {
      TCustomControl::KeyDown(key, shift);
      if (key == 0) return;
      ds->Append();
      key = 0;
      return;
    }
    if (key == VK_ESCAPE && (ds->State() == dsEdit || ds->State() == dsInsert) && !EditorMode()) {
      TCustomControl::KeyDown(key, shift);
      if (key == 0) return;
      ds->Cancel();
      key = 0;
      return;
    }
    if (key == VK_TAB && wwOptions_.Contains(dgTabs) && !shift.Contains(ssCtrl)) {
      TCustomControl::KeyDown(key, shift);
      if (key == 0) return;
      TabMove(!shift.Contains(ssShift));
      key = 0;
      return;
    }
  }
  TCustomGrid::KeyDown(key, shift);
}

void TwwDBGrid::KeyPress(char& key) {
  if (key == 13 && KeyOptions.Contains(dgEnterToTab)) {
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    // Enter acts as Tab: the text goes into its field and the next column comes.
    bool editing = EditorMode();
    TabMove(true);
    if (editing && !TCustomGrid::Options().Contains(goAlwaysShowEditor)) HideEditor();
    key = 0;
    return;
  }
  if (key == ' ') {
    AnsiString on, off;
    if (CheckBoxValues(SelectedField(), on, off)) {
      TCustomControl::KeyPress(key);
      if (key == 0) return;
      ToggleCheckBox();
      key = 0;
      return;
    }
  }
  TCustomGrid::KeyPress(key);
}

void TwwDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGridCoord cell = MouseCoord(x, y);
  TCustomGrid::MouseDown(button, shift, x, y);
  if (!ControlExists(this) || button != mbLeft) return;
  AnsiString on, off;
  if (cell.X == Col() && cell.Y == Row() && CheckBoxValues(SelectedField(), on, off)) ToggleCheckBox();
}

// --- Drawing

void TwwDBGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  TCanvas& c = *Canvas();
  int data = GridColumnToData(ACol);
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  TRect text = Rect(ARect.Left + 2, ARect.Top, ARect.Right - 2, ARect.Bottom);
  if (ARow < TitleOffset()) {
    c.Brush()->SetColor(TitleColor);
    c.FillRect(ARect);
    if (data >= 0)
      DrawText(&c, ColumnTitle(data), -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER);
    return;
  }
  if (data < 0) {
    // The indicator: a mark at the current record.
    c.Brush()->SetColor(FixedColor);
    c.FillRect(ARect);
    if (ds != nullptr && ARow == Row()) {
      int cy = (ARect.Top + ARect.Bottom) / 2, cx = ARect.Left + 3;
      c.Brush()->SetColor(clBlack);
      c.Polygon({Point(cx, cy - 4), Point(cx + 4, cy), Point(cx, cy + 4)});
    }
    return;
  }
  TField* f = Fields(data);
  bool dataRow = ds != nullptr && ARow - TitleOffset() < (ds->*viewCountOf)();
  WithRecordAt(ARow, [&] {
    bool highlight = AState.Contains(gdSelected) || (ARow == Row() && wwOptions_.Contains(dgRowSelect)) ||
                     (wwOptions_.Contains(dgMultiSelect) && dataRow && IsSelectedRecord());
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(highlight ? clHighlight : Color());
    if (highlight) c.Font()->SetColor(clHighlightText);
    if (OnCalcCellColors && dataRow) OnCalcCellColors(this, f, AState, highlight, c.Font(), c.Brush());
    c.FillRect(ARect);
    if (!dataRow || f == nullptr) return;
    AnsiString on, off;
    if (CheckBoxValues(f, on, off)) {
      TRect box = Bounds((ARect.Left + ARect.Right) / 2 - 6, (ARect.Top + ARect.Bottom) / 2 - 6, 13, 13);
      DrawFrameControl(&c, box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (DBValueMatches(on, f->AsString()) ? DFCS_CHECKED : 0));
    } else {
      UINT align = f->Alignment == taRightJustify ? DT_RIGHT : f->Alignment == taCenter ? DT_CENTER : DT_LEFT;
      c.Brush()->SetStyle(bsClear);
      DrawText(&c, f->DisplayText(), -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
      c.Brush()->SetStyle(bsSolid);
    }
    if (OnDrawDataCell) OnDrawDataCell(this, ARect, f, AState);
  });
}

}  // namespace vcl
