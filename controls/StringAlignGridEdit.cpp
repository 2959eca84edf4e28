// The edit life cycle of the string align grid (start, cancel, done, cell
// left, with their events and private messages), the next cell after Enter
// and Tab, cell hints, fixed-cell clicks and the last column's width.
#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/vcl/Forms.h"

namespace dizo {

using vcl::TMessage;
using vcl::TRect;

vcl::TInplaceEdit* TStringAlignGrid::CreateEditor() { return new TNewInplaceEdit(this); }

// Null until the base grid has made its editor, so callers test the result before using it.
TNewInplaceEdit* TStringAlignGrid::Editor() const { return dynamic_cast<TNewInplaceEdit*>(editor_); }

// Check-box cells get no mask, since their text is one of the two fixed values that ToggleCheckBox
// writes.
vcl::AnsiString TStringAlignGrid::GetEditMask(int ACol, int ARow) {
  return IsCheckBoxCell(ACol, ARow) ? AnsiString() : GetCellEditMask(ACol, ARow);
}

void TStringAlignGrid::DoComboBoxClick() {
  if (OnComboBoxClick) OnComboBoxClick(this);
}
void TStringAlignGrid::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

// Serves both to return to a refused cell and to move on after Enter. Through ShowEdit it sets
// keepFocus_, which tells the callers further up that an edit was opened again.
void TStringAlignGrid::GoToCell(int ACol, int ARow) {
  FocusCell(ACol, ARow);
  ShowEdit();
}

void TStringAlignGrid::ShowEdit() {
  ShowEditor();
  keepFocus_ = true;
}

// Clears keepFocus_ first, so that a true value after the call means a handler has reopened an
// edit. Cancelling only sends Esc as a character; the editor's KeyPress restores the text and
// posts WM_EDITCANCELLED.
void TStringAlignGrid::HideEdit(bool Cancel) {
  keepFocus_ = false;
  if (!EditorVisible()) return;
  if (Cancel) {
    editor_->Perform(vcl::WM_CHAR, 27);
    return;
  }
  // Taken before the editor closes, so that the message below names the cell that was being
  // edited.
  int col = Col(), row = Row();
  // While the focus leaves, the editor goes without handing it to the grid.
  bool leaving = focusLeaving_ || !editor_->Focused();
  if (leaving) {
    UpdateText();
    editorMode_ = false;
    editCell_ = {-1, -1};
    editor_->Hide();
  } else {
    HideEditor();
  }
  // The record goes before the message is sent. Otherwise a handler that opens another cell would
  // make CanEditShow find the old one still recorded and announce its leaving a second time.
  if (TNewInplaceEdit* e = Editor()) e->ForgetCell();
  // Performed, not posted: validation has finished when HideEdit returns, and FocusLeaves reads
  // its outcome from keepFocus_ at once.
  Perform(WM_CELLLEFT, vcl::WPARAM(col), vcl::LPARAM(row));
}

// Besides answering whether the editor may show, this detects a change of cell. With (2,3)
// recorded and (2,4) current, it posts WM_CELLLEFT for (2,3), drops the record, and then starts an
// edit for (2,4).
bool TStringAlignGrid::CanEditShow() {
  if (Options().Contains(vcl::goAlwaysShowEditor)) editorMode_ = true;
  bool can = vcl::TStringGrid::CanEditShow();
  TNewInplaceEdit* e = Editor();
  if (e != nullptr && e->HasRecordedCell() && (e->EditCol != Col() || e->EditRow != Row())) {
    // Posted, so that validation, which may jump back to the old cell, runs after the current move
    // and not in the middle of it.
    vcl::PostMessage(Handle(), WM_CELLLEFT, vcl::WPARAM(e->EditCol), vcl::LPARAM(e->EditRow));
    e->EditStarted = false;
    e->ForgetCell();
  }
  // At design time the per-cell editable setting is not consulted; the base answer alone counts.
  if (!ComponentState().Contains(vcl::csDesigning)) can = can && GetCellEditable(Col(), Row());
  if (can) {
    // Announces each start once although the question is asked repeatedly. While no editor exists,
    // startedBeforeEditor_ remembers the announcement, and UpdateContents later turns it into
    // EditStarted.
    if (e == nullptr ? !startedBeforeEditor_ : !e->EditStarted) {
      // The editor is made after the first answer: it takes the start then.
      if (e != nullptr) e->EditStarted = true;
      startedBeforeEditor_ = e == nullptr;
      Perform(WM_EDITSTARTS, vcl::WPARAM(Col()), vcl::LPARAM(Row()));
      // Read after WM_EDITSTARTS, so that a text which an OnBeforeEdit handler puts into the cell
      // is the one Esc restores.
      if (e != nullptr) e->RevertText = GridCellText(this, Col(), Row());
    }
    vcl::PostMessage(Handle(), WM_EDITIDLE, 0, 0);
  } else {
    if (e != nullptr) e->ForgetCell();
    editorMode_ = false;
  }
  return can;
}

// The editor asks this before it accepts typing, so a read-only cell refuses changes even while
// its editor is open.
bool TStringAlignGrid::CanEditModify() {
  return vcl::TStringGrid::CanEditModify() && GetCellEditable(Col(), Row());
}

void TStringAlignGrid::WMEditStarts(TMessage& m) {
  int col = int(m.WParam), row = int(m.LParam);
  if (col >= 0 && row >= 0 && OnBeforeEdit) OnBeforeEdit(this, col, row);
  keepFocus_ = true;
}

// The message was posted, so the editor may have moved to another cell by now. The record is
// dropped only if it still names the cancelled cell.
void TStringAlignGrid::WMEditCancelled(TMessage& m) {
  keepFocus_ = false;
  int col = int(m.WParam), row = int(m.LParam);
  if (TNewInplaceEdit* e = Editor()) {
    e->EditStarted = false;
    // The cancelled cell is not validated when it is left.
    if (e->EditCol == col && e->EditRow == row) e->ForgetCell();
  }
  if (col >= 0 && row >= 0 && OnCancelEdit) OnCancelEdit(this, col, row);
}

// Ends an edit on Enter in a fixed order: store the text, validate, report, then go to the next
// cell. A refused value returns to the same cell and skips the rest.
void TStringAlignGrid::WMEditDone(TMessage& m) {
  keepFocus_ = false;
  TNewInplaceEdit* e = Editor();
  if (e != nullptr) e->EditStarted = false;
  int col = int(m.WParam), row = int(m.LParam);
  if (col < 0 || row < 0) return;
  // The text is stored before OnValidateEdit, so the handler can read the new value from the cell.
  // An unchanged text is not written again.
  if (e != nullptr && e->Visible() && e->Text() != GridCellText(this, col, row)) {
    SetEditText(col, row, e->Text());
    e->Modified = false;
  }
  bool result = true;
  if (OnValidateEdit) OnValidateEdit(this, col, row, result);
  if (!result) {
    GoToCell(col, row);
    return;
  }
  if (OnAfterEdit) OnAfterEdit(this, col, row);
  // keepFocus_ was cleared on entry. If it is set now, a handler has opened an edit itself, and
  // the automatic step must not move away from it.
  if (!AutoEditNextCell || keepFocus_) return;
  int c = Col(), r = Row();
  NextEditableCell(c, r);
  // No next cell: AfterLastCellEdit stopped at the end or passed the focus on to another control.
  if (c == -1) return;
  // This cell has just been validated. Without forgetting it, GoToCell would lead CanEditShow to
  // post WM_CELLLEFT and validate it again.
  if (e != nullptr) e->ForgetCell();
  GoToCell(c, r);
}

// Handles a cell left without Enter. It arrives directly from HideEdit or posted from CanEditShow,
// and it validates the text stored in the cell without looking at the editor.
void TStringAlignGrid::WMCellLeft(TMessage& m) {
  keepFocus_ = false;
  int col = int(m.WParam), row = int(m.LParam);
  if (col < 0 || row < 0) return;
  bool result = true;
  if (OnValidateEdit) OnValidateEdit(this, col, row, result);
  if (!result) {
    GoToCell(col, row);
    return;
  }
  if (OnAfterEdit) OnAfterEdit(this, col, row);
}

void TStringAlignGrid::WMEditReopen(TMessage& m) {
  // WParam 1: the focus comes back after a refused value.
  if (m.WParam == 1 && CanFocus() && !Focused()) SetFocus();
  ShowEditor();
  if (TNewInplaceEdit* e = Editor()) {
    // A negative length means that no selection was saved. Otherwise the start is set before the
    // length, because in the VCL setting the start collapses the selection.
    if (savedSelLength_ < 0) {
      e->SelectAll();
    } else {
      e->SetSelStart(savedSelStart_);
      e->SetSelLength(savedSelLength_);
    }
  }
}

void TStringAlignGrid::WMEditIdle(TMessage&) {}

// --- Focus

void TStringAlignGrid::FocusLeaves() {
  // Makes HideEdit close the editor without handing the focus to the grid, which would pull it
  // back from the control it is going to.
  focusLeaving_ = true;
  // Clears the flag on each way out, including an exception thrown by an event handler.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{focusLeaving_};
  if (EditorMode()) {
    // Remembered for DoEnter and WMEditReopen. The selection has to be read here, before HideEdit
    // closes the editor.
    openAtExit_ = true;
    if (TNewInplaceEdit* e = Editor()) {
      savedSelStart_ = e->SelStart();
      savedSelLength_ = e->SelLength();
    }
    HideEdit(false);
  }
  if (keepFocus_) {
    // The cell's value was refused: the focus stays in the grid.
    vcl::PostMessage(Handle(), WM_EDITREOPEN, 1, 0);
    return;
  }
  editorMode_ = false;
}

// While MovingFocus holds, the edit is left alone. After a refused value the inherited exit is
// skipped too, as the focus is about to come back.
void TStringAlignGrid::DoExit() {
  if (MovingFocus()) return vcl::TStringGrid::DoExit();
  FocusLeaves();
  if (keepFocus_) return;
  vcl::TStringGrid::DoExit();
}

void TStringAlignGrid::DoEnter() {
  vcl::TStringGrid::DoEnter();
  // The editor comes back by itself only under goAlwaysShowEditor. WParam 0 leaves out the
  // SetFocus step, since the grid is just receiving the focus.
  if (openAtExit_ && Options().Contains(vcl::goAlwaysShowEditor))
    vcl::PostMessage(Handle(), WM_EDITREOPEN, 0, 0);
}

// --- Next cell

T_nextcell TStringAlignGrid::Reversed(T_nextcell d) {
  // Both halves of a direction flip, the step and the wrap: nc_rightdown goes right and wraps
  // down, so its reverse nc_leftup goes left and wraps up.
  switch (d) {
    case nc_rightdown:
      return nc_leftup;
    case nc_leftup:
      return nc_rightdown;
    case nc_downright:
      return nc_upleft;
    case nc_upleft:
      return nc_downright;
    case nc_leftdown:
      return nc_rightup;
    case nc_rightup:
      return nc_leftdown;
    case nc_downleft:
      return nc_upright;
    case nc_upright:
      return nc_downleft;
  }
  return d;
}

// Takes one step. With 5 columns, 4 rows and one fixed line each way, nc_rightdown leads from
// (4,1) to (1,2), while from (4,3) it runs past the end and AfterLast decides. A column of -1
// reports that there is no next cell; true is returned only when a line was inserted.
bool TStringAlignGrid::NextCell(T_nextcell Direction, T_lastcell AfterLast, int& ACol, int& ARow) {
  const int fc = FixedCols(), fr = FixedRows();
  bool past = false;
  // Steps within the row first. Only a wrap to resetCol changes the row, so only then can the step
  // run past the grid. stepRow does the same with the roles exchanged.
  auto stepCol = [&](int dc, int resetCol, int dr) {
    ACol += dc;
    if (ACol >= ColCount() || ACol < fc) {
      ACol = resetCol;
      ARow += dr;
      past = ARow >= RowCount() || ARow < fr;
    }
  };
  auto stepRow = [&](int dr, int resetRow, int dc) {
    ARow += dr;
    if (ARow >= RowCount() || ARow < fr) {
      ARow = resetRow;
      ACol += dc;
      past = ACol >= ColCount() || ACol < fc;
    }
  };
  switch (Direction) {
    case nc_rightdown:
      stepCol(1, fc, 1);
      break;
    case nc_downright:
      stepRow(1, fr, 1);
      break;
    case nc_leftdown:
      stepCol(-1, ColCount() - 1, 1);
      break;
    case nc_downleft:
      stepRow(1, fr, -1);
      break;
    case nc_leftup:
      stepCol(-1, ColCount() - 1, -1);
      break;
    case nc_upleft:
      stepRow(-1, RowCount() - 1, -1);
      break;
    case nc_rightup:
      stepCol(1, fc, -1);
      break;
    case nc_upright:
      stepRow(-1, RowCount() - 1, 1);
      break;
  }
  if (!past) return false;
  // The answer for lc_stop and lc_exit; the other two cases overwrite it with a real cell.
  ACol = ARow = -1;
  switch (AfterLast) {
    case lc_stop:
      return false;
    case lc_exit:
      if (vcl::TCustomForm* form = vcl::GetParentForm(this)) form->SelectNext(this, true, true);
      return false;
    case lc_first:
      // Starts again at the corner from which the direction sweeps the whole grid, leaving out the
      // fixed cells.
      switch (Direction) {
        case nc_rightdown:
        case nc_downright:
          ACol = fc, ARow = fr;
          break;
        case nc_leftdown:
        case nc_downleft:
          ACol = ColCount() - 1, ARow = fr;
          break;
        case nc_leftup:
        case nc_upleft:
          ACol = ColCount() - 1, ARow = RowCount() - 1;
          break;
        case nc_rightup:
        case nc_upright:
          ACol = fc, ARow = RowCount() - 1;
          break;
      }
      return false;
    case lc_newcolrow:
      // The new line goes in at the edge that was crossed. With 4 rows, nc_rightdown inserts row
      // 4, the count becomes 5, and the cell is in row 5 - 1 = 4.
      switch (Direction) {
        case nc_rightdown:
          InsertRow(RowCount());
          ACol = fc, ARow = RowCount() - 1;
          break;
        case nc_downright:
          InsertColumn(ColCount());
          ACol = ColCount() - 1, ARow = fr;
          break;
        case nc_leftdown:
          InsertRow(RowCount());
          ACol = ColCount() - 1, ARow = RowCount() - 1;
          break;
        case nc_downleft:
          InsertColumn(fc);
          ACol = fc, ARow = fr;
          break;
        case nc_leftup:
          InsertRow(fr);
          ACol = ColCount() - 1, ARow = fr;
          break;
        case nc_upleft:
          InsertColumn(fc);
          ACol = fc, ARow = RowCount() - 1;
          break;
        case nc_rightup:
          InsertRow(fr);
          ACol = fc, ARow = fr;
          break;
        case nc_upright:
          InsertColumn(ColCount());
          ACol = ColCount() - 1, ARow = RowCount() - 1;
          break;
      }
      // Tells the callers to accept this cell as it is. If they kept searching for an editable
      // cell or a tab stop, each round could insert another line.
      return true;
  }
  return false;
}

// Steps until a cell is editable, a line was added, or the end is reported. Returning to the start
// also ends the search, which would otherwise circle forever under lc_first when no cell is
// editable.
void TStringAlignGrid::NextEditableCell(int& ACol, int& ARow) {
  const int startCol = ACol, startRow = ARow;
  for (;;) {
    if (NextCell(enterDirection_.value_or(NextCellEdit), AfterLastCellEdit, ACol, ARow)) return;
    if (ACol == -1 || (ACol == startCol && ARow == startRow) || GetCellEditable(ACol, ARow)) return;
  }
}

// --- Keys and mouse

void TStringAlignGrid::KeyDown(vcl::Word& key, vcl::TShiftState shift) {
  bool shifted = shift.Contains(vcl::ssShift), ctrl = shift.Contains(vcl::ssCtrl);
  if (key == vcl::VK_RETURN && AutoEditNextCell && !EditMultiline) {
    // This branch never reaches the inherited KeyDown, so the event is fired here. A handler that
    // sets the key to 0 suppresses the step.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key == 0) return;
    // Read by NextEditableCell while WM_EDITDONE is handled. It is reset afterwards, also on an
    // exception, so that a later step does not inherit the Shift direction.
    enterDirection_ = shifted ? Reversed(NextCellEdit) : NextCellEdit;
    try {
      Perform(WM_EDITDONE, vcl::WPARAM(Col()), vcl::LPARAM(Row()));
    } catch (...) {
      enterDirection_.reset();
      throw;
    }
    enterDirection_.reset();
    key = 0;
    return;
  }
  // Tab passes over columns whose TabStops is off. It stops at an inserted line or after a full
  // round, and stays in the current cell when NextCell reports none.
  if (key == vcl::VK_TAB && !shift.Contains(vcl::ssAlt) && Options().Contains(vcl::goTabs) && !ctrl) {
    T_nextcell dir = shifted ? Reversed(NextCellTab) : NextCellTab;
    int c = Col(), r = Row();
    for (;;) {
      bool added = NextCell(dir, AfterLastCellTab, c, r);
      if (c == -1) {
        c = Col(), r = Row();
        break;
      }
      if (added || TabStops(c) || (c == Col() && r == Row())) break;
    }
    FocusCell(c, r);
    key = 0;
    return;
  }
  if (key == vcl::VK_INSERT && shifted) {
    Perform(vcl::WM_PASTE);
    key = 0;
    return;
  }
  if (key == vcl::VK_INSERT && ctrl) {
    Perform(vcl::WM_COPY);
    key = 0;
    return;
  }
  if (key == vcl::VK_DELETE && shifted) {
    Perform(vcl::WM_CUT);
    key = 0;
    return;
  }
  vcl::TStringGrid::KeyDown(key, shift);
}

void TStringAlignGrid::KeyPress(char& key) {
  // The inherited handling of Enter would switch the editor on or off; with EditMultiline the key
  // belongs to the text.
  if (key == '\r' && EditMultiline) return;
  vcl::TStringGrid::KeyPress(key);
}

void TStringAlignGrid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  // Taken before the inherited call, which may scroll the grid and put another cell under the same
  // point. The fixed corner fires neither click event.
  vcl::TGridCoord cell = MouseCoord(x, y);
  vcl::TStringGrid::MouseDown(button, shift, x, y);
  if (button != vcl::mbLeft || cell.X < 0) return;
  if (cell.X < FixedCols() && cell.Y >= FixedRows() && OnFixedRowClick) OnFixedRowClick(this, cell.Y);
  if (cell.Y < FixedRows() && cell.X >= FixedCols() && OnFixedColClick) OnFixedColClick(this, cell.X);
}

void TStringAlignGrid::MouseMove(vcl::TShiftState shift, int x, int y) {
  vcl::TStringGrid::MouseMove(shift, x, y);
  if (!ShowCellHints) return;
  vcl::TGridCoord cell = MouseCoord(x, y);
  if (cell.X != lastHintCell_.X || cell.Y != lastHintCell_.Y) {
    // Another cell: its own hint is asked for anew.
    lastHintCell_ = cell;
    vcl::Application->CancelHint();
  }
}

void TStringAlignGrid::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  vcl::TStringGrid::MouseUp(button, shift, x, y);
  // Done after the inherited call, which completes a column resize made by dragging.
  AdjustLastCol();
}

// Tying CursorRect to the cell makes the application ask again once the pointer leaves it. A
// handler changes the text through its own parameter, because HintStr is overwritten afterwards.
// Result 0 shows the hint, 1 suppresses it.
void TStringAlignGrid::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<vcl::THintInfo*>(m.LParam);
  if (!ShowCellHints || info == nullptr || info->HintControl != this)
    return InheritedMessage(StaticClass(), m);
  vcl::TGridCoord cell = MouseCoord(info->CursorPos.x, info->CursorPos.y);
  if (cell.X < 0) return InheritedMessage(StaticClass(), m);
  lastHintCell_ = cell;
  TRect r = CellRect(cell.X, cell.Y);
  info->CursorRect = r;
  info->HintPos = ClientToScreen(vcl::Point(r.Left, r.Top));
  AnsiString text = GetCellHint(cell.X, cell.Y);
  bool canShow = true;
  if (OnShowHintCell) OnShowHintCell(this, cell.X, cell.Y, text, canShow, *info);
  info->HintStr = text;
  m.Result = canShow && !text.empty() ? 0 : 1;
}

void TStringAlignGrid::CMFontChanged(TMessage& m) {
  InheritedMessage(StaticClass(), m);
  // The editor shows the current cell's effective font.
  if (editor_ != nullptr) editor_->SetFont(GetFontForCell(Col(), Row()));
}

// --- Sizes

void TStringAlignGrid::AdjustLastCol() {
  // The last column takes what the others and the grid lines leave. With a client width of 300,
  // other columns of 80 and 60, and 1-pixel lines on 3 columns, it gets 300 - 140 - 3 = 157. If
  // nothing is left, the width stays as it is.
  if (!autoAdjustLastCol_ || ColCount() < 1) return;
  int others = 0;
  for (int c = 0; c < ColCount() - 1; ++c) others += ColWidths(c);
  bool lines = Options().Contains(vcl::goVertLine) || Options().Contains(vcl::goFixedVertLine);
  int width = ClientWidth() - others - (lines ? ColCount() * GridLineWidth() : 0);
  if (width > 0 && width != ColWidths(ColCount() - 1)) SetColWidths(ColCount() - 1, width);
}

void TStringAlignGrid::ColWidthsChanged() {
  vcl::TStringGrid::ColWidthsChanged();
  if (OnColWidthsChanged) OnColWidthsChanged(this);
}

void TStringAlignGrid::RowHeightsChanged() {
  vcl::TStringGrid::RowHeightsChanged();
  if (OnRowHeightsChanged) OnRowHeightsChanged(this);
}

void TStringAlignGrid::TopLeftChanged() {
  vcl::TStringGrid::TopLeftChanged();
  // Checked first because asking for Handle would create the window.
  if (HandleAllocated()) vcl::PostMessage(Handle(), WM_EDITIDLE, 0, 0);
}

void TStringAlignGrid::Resize() {
  vcl::TStringGrid::Resize();
  AdjustLastCol();
}

}  // namespace dizo
