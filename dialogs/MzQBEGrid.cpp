// The condition grid of the query-by-example dialog: one row per field
// with an operator, a value and AND/OR, how it grows and shrinks while the
// user fills it, the checks of typed values, and its WHERE text.
#include "controls/StringAlignGrid.h"
#include "datamodules/FieldHandlers.h"
#include "dialogs/MzQBE.h"
#include "forms/frmRadical.h"
#include "kernel/knlDates.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Keys.h"

namespace dizo {

using namespace vcl;

namespace {

// Runs the condition grid, where row 0 is the header and each later row is one condition. Choosing
// a field leads through sg1AfterEdit and FieldChosen to PrepareGridRow, which gives the value cell
// its editor; the key and mouse handlers add or drop rows, and CheckGridValue judges typed values.
// GridContext and GridRows then hand plain copies to the condition builder. Rows find their field
// in recordInfos_ by label, so that list must be filled first. The grid is never cut below two
// rows, so row 1 can be read at any time.
constexpr int kFieldCol = 0, kOperatorCol = 1, kValueCol = 2, kLogicCol = 3;

// Copies a pick list; a cell without one gives an empty vector.
std::vector<AnsiString> Lines(const TStrings* list) {
  std::vector<AnsiString> lines;
  if (list != nullptr)
    for (int i = 0; i < list->Count(); ++i) lines.push_back((*list)[i]);
  return lines;
}

// Anything typed into a masked cell: the text without blanks and the separator.
bool AnythingTyped(const AnsiString& Text, const AnsiString& Separator) {
  for (char c : Text)
    if (c != ' ' && (Separator.empty() || c != Separator[0])) return true;
  return false;
}

// Empty parts are kept: "A,,B" gives three items, and an empty text gives one empty item.
std::vector<AnsiString> CommaItems(const AnsiString& Text) {
  std::vector<AnsiString> items;
  for (size_t start = 0; start <= Text.size();) {
    size_t comma = Text.find(',', start);
    if (comma == AnsiString::npos) comma = Text.size();
    items.push_back(Trim(Text.substr(start, comma - start)));
    start = comma + 1;
  }
  return items;
}

}  // namespace

TConditionContext TQBEForm::GridContext() const {
  TConditionContext context;
  // The operators are read from row 1, which stands for the whole column.
  context.Operators = Lines(sg1->GetCellPickList(kOperatorCol, 1));
  if (TfrmRadical* window = Window()) {
    context.DateLayout = window->DateLayout;
    context.DateSeparator = window->DateSeparator;
  }
  for (int i = 0; i < recordInfos_.Count(); ++i) {
    const TRecordInfo& info = *recordInfos_[i].Info;
    TConditionField f;
    f.Label = info.Label;
    f.QualifiedName = info.QualifiedName;
    // Depends on the type alone, so a numeric field with a pick list is still numeric here,
    // although PrepareGridRow does not treat its cell as number entry.
    f.Numeric = FieldTypeClass(info.DataType) == 0;
    f.Mask = info.MaskKind;
    f.PickList = info.PickList;
    context.Fields.push_back(std::move(f));
  }
  return context;
}

std::vector<TConditionRow> TQBEForm::GridRows() const {
  std::vector<TConditionRow> rows;
  for (int r = 1; r < sg1->RowCount(); ++r)
    rows.push_back({sg1->Cells(kFieldCol, r), sg1->Cells(kOperatorCol, r), GridCellText(sg1, kValueCol, r),
                    sg1->Cells(kLogicCol, r)});
  return rows;
}

// The dizo:: prefix is needed: inside the class the plain name would find this member and not the
// free function that takes two arguments.
AnsiString TQBEForm::BuildGridCondition() { return dizo::BuildGridCondition(GridContext(), GridRows()); }

// ---------------------------------------------------------------------------
// Rows

void TQBEForm::PrepareGridRow(int Row) {
  // A label that matches no field leaves the row's value cell as it is.
  const TRecordInfo* info = recordInfos_.FindByLabel(Trim(sg1->Cells(kFieldCol, Row)));
  if (info == nullptr) return;
  if (info->IsCheckBox) {
    SetGridCellControl(sg1, kValueCol, Row, false, "Y;N", 2);
    // A check box condition starts with a definite value, as "Y" and "N" are its only choices.
    sg1->SetCells(kValueCol, Row, "N");
    return;
  }
  if (FieldTypeClass(info->DataType) == 0 && info->PickList.empty()) {
    // The right alignment is also the mark by which CheckGridValue later knows a number cell, so
    // the two must change together.
    sg1->SetCellAlignment(kValueCol, Row, dizo::alRight);
    return;
  }
  if (!info->EditMask.empty()) sg1->SetCellEditMask(kValueCol, Row, info->EditMask);
  if (!info->PickList.empty()) {
    AnsiString lines;
    for (const AnsiString& l : info->PickList) lines += l + "\r\n";
    SetGridCellControl(sg1, kValueCol, Row, true, lines, 3);
  }
}

// The field of a row was chosen: its value starts again with the field's editor.
static void FieldChosen(TQBEForm* form, TStringAlignGrid* grid, int Row) {
  // The order matters: the old value and settings go first, because PrepareGridRow may write the
  // "N" of a check box, which a later clearing would wipe out.
  grid->SetCells(kValueCol, Row, "");
  grid->ClearCellSettings(kValueCol, Row);
  form->PrepareGridRow(Row);
}

// Fills only empty cells, so it can run at each cell selection without undoing the user's choice.
static void FillRowDefaults(TStringAlignGrid* grid, int Row) {
  if (grid->Cells(kOperatorCol, Row).empty()) {
    const TGridStrings* ops = grid->GetCellPickList(kOperatorCol, Row);
    if (ops != nullptr && ops->Count() > 0) {
      const AnsiString first = (*ops)[0];
      // The part before the TAB is the value, so "=" followed by a TAB and a description gives
      // "=". Without a TAB, find returns npos and the whole line is taken.
      grid->SetCells(kOperatorCol, Row, first.substr(0, first.find('\t')));
    }
  }
  if (grid->Cells(kLogicCol, Row).empty()) grid->SetCells(kLogicCol, Row, "AND");
}

// Despite its name this returns a yes or no: a row may be added only when the last row is current,
// there are fields to choose from and no row lacks its field.
bool TQBEForm::NextRowIndex() const {
  if (sg1->Row() != sg1->RowCount() - 1) return false;
  const TGridStrings* fields = sg1->GetCellPickList(kFieldCol, 1);
  if (fields == nullptr || fields->Count() == 0) return false;
  for (int r = 1; r < sg1->RowCount(); ++r)
    if (Trim(sg1->Cells(kFieldCol, r)).empty()) return false;
  // The first row can lack its defaults, so it is checked for them; later rows received theirs in
  // AppendRow.
  if (sg1->RowCount() == 2) return !sg1->Cells(kOperatorCol, 1).empty() && !sg1->Cells(kLogicCol, 1).empty();
  return true;
}

static void AppendRow(TStringAlignGrid* grid) {
  grid->SetRowCount(grid->RowCount() + 1);
  const int row = grid->RowCount() - 1;
  // The new cells are emptied first, since FillRowDefaults would keep any text it found in them.
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetCells(c, row, "");
  grid->ClearCellSettings(kValueCol, row);
  FillRowDefaults(grid, row);
}

static void EmptyRow(TStringAlignGrid* grid, int Row) {
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetCells(c, Row, "");
  grid->ClearCellSettings(kValueCol, Row);
}

// Drops the rows without a field and returns how many, which callers use to decide whether to
// swallow the key or wheel event. With one filled row followed by two empty ones it deletes row 3,
// then row 2, and returns 2.
int TQBEForm::RemoveEmptyRows() {
  int removed = 0;
  // Going upwards, a deletion moves only rows that were already looked at.
  for (int r = sg1->RowCount() - 1; r >= 1 && sg1->RowCount() > 2; --r) {
    if (!Trim(sg1->Cells(kFieldCol, r)).empty()) continue;
    sg1->DeleteRow(r);
    ++removed;
  }
  // The last condition row is emptied, not deleted, and counts as removed even if it was blank
  // before, so Up and Down do nothing in a blank one-row grid.
  if (sg1->RowCount() == 2 && Trim(sg1->Cells(kFieldCol, 1)).empty()) {
    EmptyRow(sg1, 1);
    ++removed;
  }
  return removed;
}

void TQBEForm::PrefillKeyRows() {
  if (dataSet_ == nullptr) return;
  int row = 0;
  for (const AnsiString& key : CommaItems(keyFields_)) {
    TField* field = dataSet_->FindField(Trim(key));
    // Key fields that are missing or hidden take no row, so the prefilled rows have no gaps.
    if (field == nullptr || !field->Visible) continue;
    row = row == 0 ? 1 : row + 1;
    if (row >= sg1->RowCount()) AppendRow(sg1);
    // The label must be in the cell before FieldChosen, which finds the field by it.
    sg1->SetCells(kFieldCol, row, Trim(field->DisplayLabel()));
    FieldChosen(this, sg1, row);
    FillRowDefaults(sg1, row);
  }
  if (sg1->RowCount() > 1) sg1->FocusCell(kValueCol, 1);
}

void TQBEForm::ClearBlankValues() {
  for (int r = 1; r < sg1->RowCount(); ++r)
    if (Trim(sg1->Cells(kValueCol, r)).empty()) sg1->SetCells(kValueCol, r, "");
}

// ---------------------------------------------------------------------------
// Events

void TQBEForm::sg1SelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) {
  if (ARow < 1) return;
  FillRowDefaults(sg1, ARow);
  const TRecordInfo* info = recordInfos_.FindByLabel(Trim(sg1->Cells(kFieldCol, ARow)));
  // Only the value cell of a numeric field takes nothing but a number.
  numericEntry_ = ACol == kValueCol && info != nullptr && FieldTypeClass(info->DataType) == 0 &&
                  info->PickList.empty() && !info->IsCheckBox;
  if (ACol == kFieldCol) currentFieldLabel_ = sg1->Cells(kFieldCol, ARow);
}

void TQBEForm::sg1BeforeEdit(TObject* Sender, int ACol, int ARow) {
  if (ACol == kFieldCol) currentFieldLabel_ = sg1->Cells(kFieldCol, ARow);
}

void TQBEForm::sg1AfterEdit(TObject* Sender, int ACol, int ARow) {
  if (ACol != kFieldCol || ARow < 1) return;
  // Leaving the field cell with the same field keeps the value already typed; only a real change
  // resets it.
  if (sg1->Cells(kFieldCol, ARow) == currentFieldLabel_) return;
  currentFieldLabel_ = sg1->Cells(kFieldCol, ARow);
  FieldChosen(this, sg1, ARow);
}

void TQBEForm::sg1ValidateEdit(TObject* Sender, int ACol, int ARow, bool& Result) {
  if (ACol == kValueCol) Result = CheckGridValue(ACol, ARow);
}

// Returns false to refuse the edit. Numbers are never refused: text that is not a number is
// emptied and accepted. Only masked dates and year-months can fail, each with its own message.
bool TQBEForm::CheckGridValue(int ACol, int ARow) {
  const AnsiString value = sg1->Cells(ACol, ARow);
  if (sg1->GetCellAlignment(ACol, ARow) == dizo::alRight) {
    double number = 0;
    if (!Trim(value).empty() && !TryStrToFloat(Trim(value), number)) sg1->SetCells(ACol, ARow, "");
    return true;
  }
  const TRecordInfo* info = recordInfos_.FindByLabel(Trim(sg1->Cells(kFieldCol, ARow)));
  if (info == nullptr || info->MaskKind == mkNone) return true;
  TfrmRadical* window = Window();
  const int layout = window != nullptr ? window->DateLayout : 1;
  const AnsiString separator = window != nullptr ? window->DateSeparator : AnsiString("/");
  // An untouched mask counts as no value: with the separator "/", the text "  /  /  " holds
  // nothing but blanks and separators.
  if (!AnythingTyped(value, separator)) return true;
  if (info->MaskKind == mkDate) {
    AnsiString stored;
    DisplayDateToDBDate(value, layout, separator, stored);
    if (stored != "0" && IsValidDBDate(stored)) return true;
    ShowError(MsgLine(6));
    return false;
  }
  AnsiString stored;
  try {
    stored = YearMonthToDB(value, layout, separator);
  } catch (const Exception&) {
    // A failed conversion becomes an empty text, so it goes through the same test as a converted
    // one.
    stored.clear();
  }
  if (IsValidYearMonth(stored)) return true;
  ShowError(MsgLine(7));
  return false;
}

void TQBEForm::sg1KeyPress(TObject* Sender, char& Key) {
  // Setting Key to 0 swallows the character, so digits, the point and Backspace are all that get
  // through.
  if (numericEntry_ && Key != '\b' && Key != '.' && (Key < '0' || Key > '9')) Key = 0;
}

void TQBEForm::sg1KeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (Key == VK_DELETE && Shift.Contains(ssCtrl)) {
    if (sg1->RowCount() > 2)
      sg1->DeleteRow(sg1->Row());
    else
      EmptyRow(sg1, 1);
    Key = 0;
    return;
  }
  if (Key == VK_UP || Key == VK_DOWN) {
    // When rows were dropped the key is used up, because the cursor's row may have moved already.
    if (RemoveEmptyRows() != 0) {
      Key = 0;
      return;
    }
  }
  const bool enterAtEnd = Key == VK_RETURN && sg1->Col() == kLogicCol;
  if (Key == VK_DOWN || enterAtEnd) {
    if (NextRowIndex()) {
      AppendRow(sg1);
      // Down stays in its column of the new row, while Enter at the end of a row starts the new
      // one at the field.
      sg1->FocusCell(enterAtEnd ? kFieldCol : sg1->Col(), sg1->RowCount() - 1);
      Key = 0;
    } else if (enterAtEnd) {
      // If no row may be added, Enter goes back to the first condition; Down is left to the grid.
      sg1->FocusCell(kFieldCol, 1);
      Key = 0;
    }
  }
}

// A pick from the list takes the same path as a finished edit. AfterEdit remembers the new label,
// so a later call for the same cell does not reset the value again.
void TQBEForm::sg1ComboBoxClick(TObject* Sender) { sg1AfterEdit(Sender, sg1->Col(), sg1->Row()); }

void TQBEForm::sg1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  int col = -1, row = -1;
  sg1->MouseToCell(X, Y, col, row);
  // Clicks in the field column or on a row without a field are left out, so a row the user is
  // about to fill is not removed under the mouse.
  if (col > kFieldCol && row >= 1 && !Trim(sg1->Cells(kFieldCol, row)).empty()) RemoveEmptyRows();
}

void TQBEForm::sg1MouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                             bool& Handled) {
  if (RemoveEmptyRows() != 0) Handled = true;
}

void TQBEForm::sg1CalcCellColors(TObject* Sender, int ACol, int ARow, TRect ARect, TGridDrawState AState,
                                 TFont* AFont, TBrush* ABrush) {
  // The header and the selected cell keep the colours the grid gave them.
  if (ARow < 1 || AState.Contains(gdSelected)) return;
  ABrush->SetColor(ARow % 2 == 0 ? TColor(0xE7F9CE) : TColor(0xECFFFB));
  AFont->SetColor(clBlack);
}

}  // namespace dizo
