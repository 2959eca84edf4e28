#include "platform/vcl/wwDBGrid.h"

#include <algorithm>

#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/DBCtrls.h"

namespace vcl {

VCL_IMPLEMENT_ENUM(TwwDBGridKeyOption, "dgEnterToTab", "dgAllowDelete", "dgAllowInsert")
VCL_IMPLEMENT_CLASS(TwwDBGrid)

namespace {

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

TwwDBGrid::TwwDBGrid(TComponent* AOwner) : TCustomDBGrid(AOwner), selected_(std::make_unique<TStringList>()) {
  selected_->OnChange = TNotifyEvent::Function([this](TObject* s) { SelectedChanged(s); });
  SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs});
}

TwwDBGrid::~TwwDBGrid() = default;

void TwwDBGrid::SetFixedCols(int value) {
  if (value < 0) throw EInvalidGridOperation(Format("Invalid fixed column count %d", {value}));
  userFixedCols_ = value;
  LayoutChanged();
}

void TwwDBGrid::SelectedChanged(TObject*) { LayoutChanged(); }

void TwwDBGrid::BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns) {
  if (!selected_ || selected_->Count() == 0) return TCustomDBGrid::BuildColumns(ds, columns);
  int charWidth = std::max(1, Canvas()->TextWidth("0"));
  for (int i = 0; i < selected_->Count(); ++i) {
    auto parts = SplitTabs(selected_->Get(i));
    TColumnInfo c;
    c.fieldName = Trim(parts[0]);
    if (c.fieldName.empty()) continue;
    // The width is in characters.
    int chars = parts.size() > 1 ? StrToIntDef(Trim(parts[1]), 0) : 0;
    if (chars > 0) c.width = chars * charWidth + 4;
    if (parts.size() > 2) c.title = parts[2];
    c.field = ds != nullptr ? ds->FindField(c.fieldName) : nullptr;
    if (c.field != nullptr) c.alignment = TAlignment(c.field->Alignment);
    columns.push_back(c);
  }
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

bool TwwDBGrid::CanEditShow() {
  AnsiString on, off;
  if (CheckBoxValues(SelectedField(), on, off)) return false;
  return TCustomDBGrid::CanEditShow();
}

void TwwDBGrid::ToggleCheckBox() {
  TField* f = SelectedField();
  AnsiString on, off;
  if (!CheckBoxValues(f, on, off) || !CanEditModify()) return;
  f->SetAsString(DBValueMatches(on, f->AsString()) ? DBFirstValue(off) : DBFirstValue(on));
  Invalidate();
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
  TCustomDBGrid::KeyPress(key);
}

void TwwDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGridCoord cell = MouseCoord(x, y);
  TCustomDBGrid::MouseDown(button, shift, x, y);
  if (!ControlExists(this) || button != mbLeft) return;
  AnsiString on, off;
  if (cell.X == Col() && cell.Y == Row() && CheckBoxValues(SelectedField(), on, off)) ToggleCheckBox();
}

void TwwDBGrid::DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                             bool highlight) {
  TCanvas& c = *Canvas();
  TField* f = Fields(dataCol);
  if (OnCalcCellColors && dataRow) OnCalcCellColors(this, f, state, highlight, c.Font(), c.Brush());
  c.FillRect(rect);
  if (!dataRow || f == nullptr) return;
  AnsiString on, off;
  if (CheckBoxValues(f, on, off)) {
    TRect box = Bounds((rect.Left + rect.Right) / 2 - 6, (rect.Top + rect.Bottom) / 2 - 6, 13, 13);
    DrawFrameControl(&c, box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (DBValueMatches(on, f->AsString()) ? DFCS_CHECKED : 0));
  } else {
    DefaultDrawDataCell(dataCol, rect);
  }
  if (OnDrawDataCell) OnDrawDataCell(this, rect, f, state);
}

}  // namespace vcl
