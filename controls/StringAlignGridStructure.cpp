// Rows and columns inserted, deleted and moved together with their settings
// entries, hints and the editor's recorded cell.
#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"

namespace dizo {

namespace {

// Where index i goes when the line at from moves to to.
int MovedIndex(int i, int from, int to) {
  // Moving 2 to 5 sends 2 to 5 and 3, 4, 5 to 2, 3, 4; moving 5 to 2 sends 5 to 2 and 2, 3, 4 to
  // 3, 4, 5. Indices outside that span stay.
  if (i == from) return to;
  if (from < to && i > from && i <= to) return i - 1;
  if (from > to && i >= to && i < from) return i + 1;
  return i;
}

template <class List>
void ForEachList(TSlotList<List>& lists, int count, bool create, auto f) {
  for (int c = 0; c < std::max(count, lists.Count()); ++c) {
    List* list = lists.Get(c);
    if (list == nullptr && create && c < count)
      list = &lists.Ensure(c, [] { return std::make_unique<List>(); });
    if (list != nullptr) f(*list);
  }
}

}  // namespace

bool TStringAlignGrid::EditorVisible() const { return editor_ != nullptr && editor_->Visible(); }

void TStringAlignGrid::ShiftRecorded(bool isColumn, int FromIndex, int ToIndex) {
  TNewInplaceEdit* edit = Editor();
  if (edit == nullptr) return;
  int& index = isColumn ? edit->EditCol : edit->EditRow;
  if (index >= 0) index = MovedIndex(index, FromIndex, ToIndex);
}

void TStringAlignGrid::MoveLine(bool isColumn, int FromIndex, int ToIndex) {
  // A column is a slot in the cell and hint lists, so one move carries it. A row lies inside every
  // column's list, so each existing list has to be moved separately.
  if (isColumn) {
    colProps_.Move(FromIndex, ToIndex);
    cellProps_.Move(FromIndex, ToIndex);
    hints_.Move(FromIndex, ToIndex);
  } else {
    rowProps_.Move(FromIndex, ToIndex);
    ForEachList(cellProps_, 0, false, [&](TPropList& l) { l.Move(FromIndex, ToIndex); });
    ForEachList(hints_, 0, false, [&](THintList& l) { l.Move(FromIndex, ToIndex); });
  }
  ShiftRecorded(isColumn, FromIndex, ToIndex);
}

void TStringAlignGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // InsertRow, InsertColumn and DeleteRow shift the entries themselves while the flag is set;
  // moving them here as well would shift them twice.
  if (!ownMove_) MoveLine(true, FromIndex, ToIndex);
  vcl::TStringGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringAlignGrid::RowMoved(int FromIndex, int ToIndex) {
  if (!ownMove_) MoveLine(false, FromIndex, ToIndex);
  vcl::TStringGrid::RowMoved(FromIndex, ToIndex);
}

void TStringAlignGrid::InsertRow(int Row) {
  // RowCount itself is allowed and appends: with 1 fixed row and 5 rows, 0 becomes 1 and 9 becomes
  // 5.
  Row = std::clamp(Row, FixedRows(), RowCount());
  bool reshow = EditorVisible() && this->Row() >= Row;
  if (reshow) HideEditor();
  ownMove_ = true;
  try {
    vcl::TStringGrid::InsertRow(Row);
  } catch (...) {
    // Left set, the flag would stop later moves from carrying their entries along.
    ownMove_ = false;
    throw;
  }
  ownMove_ = false;
  rowProps_.InsertAt(Row);
  ForEachList(cellProps_, 0, false, [&](TPropList& l) { l.InsertAt(Row); });
  ForEachList(hints_, 0, false, [&](THintList& l) { l.InsertAt(Row); });
  // The new line counts as the last one moved to Row: with 6 rows after an insertion at 2, a
  // recorded row 2 becomes 3 and 1 stays.
  ShiftRecorded(false, RowCount() - 1, Row);
  if (cur_.Y >= Row) ++cur_.Y;
  if (anchor_.Y >= Row) ++anchor_.Y;
  Invalidate();
  if (reshow) ShowEditor();
}

void TStringAlignGrid::InsertColumn(int Col) {
  Col = std::clamp(Col, FixedCols(), ColCount());
  bool reshow = EditorVisible() && this->Col() >= Col;
  if (reshow) HideEditor();
  ownMove_ = true;
  try {
    vcl::TStringGrid::InsertColumn(Col);
  } catch (...) {
    ownMove_ = false;
    throw;
  }
  ownMove_ = false;
  colProps_.InsertAt(Col);
  cellProps_.InsertAt(Col);
  hints_.InsertAt(Col);
  ShiftRecorded(true, ColCount() - 1, Col);
  if (cur_.X >= Col) ++cur_.X;
  if (anchor_.X >= Col) ++anchor_.X;
  Invalidate();
  if (reshow) ShowEditor();
}

void TStringAlignGrid::DeleteRow(int Row) {
  if (Row < FixedRows() || Row >= RowCount()) return;
  bool reshow = EditorVisible() && this->Row() >= Row;
  if (reshow) HideEditor();
  rowProps_.RemoveAt(Row);
  ForEachList(cellProps_, 0, false, [&](TPropList& l) { l.RemoveAt(Row); });
  ForEachList(hints_, 0, false, [&](THintList& l) { l.RemoveAt(Row); });
  int last = RowCount() - 1;
  ownMove_ = true;
  try {
    // The row is moved to the end, emptied and cut off: deleting row 2 of rows 0 to 4 turns 3 and
    // 4 into 2 and 3 and leaves 4 rows.
    MoveRow(Row, last);
    ClearCells(false, last);
    // The only non-fixed row stays, emptied.
    if (RowCount() - FixedRows() > 1) SetRowCount(RowCount() - 1);
  } catch (...) {
    ownMove_ = false;
    throw;
  }
  ownMove_ = false;
  if (cur_.Y > Row) --cur_.Y;
  if (anchor_.Y > Row) --anchor_.Y;
  // A position on the deleted row keeps its index and so names the following row. If the last of 5
  // rows went, index 4 is cut to 3.
  cur_.Y = std::min(cur_.Y, RowCount() - 1);
  anchor_.Y = std::min(anchor_.Y, RowCount() - 1);
  Invalidate();
  if (reshow) ShowEditor();
}

}  // namespace dizo
