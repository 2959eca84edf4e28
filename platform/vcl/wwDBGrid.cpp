/*
 * Extends the data grid with columns read from tab-separated lines, check box cells, title buttons
 * and images, and controls borrowed from the form into the current cell. UpdateCustomEdit decides
 * which control belongs there and saves its parent, bounds, visibility and handlers;
 * RemoveCustomEdit gives them back, and placed_ is set while a control is on loan. Focus moves
 * between grid and control go through FocusMove, whose flag keeps them from counting as entering
 * or leaving the grid. Events on these paths can free the grid or the control, hence the
 * ControlExists tests before going on.
 */
#include "platform/vcl/wwDBGrid.h"

#include <algorithm>

#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/wwDBComboBox.h"

namespace vcl {

VCL_IMPLEMENT_ENUM(TwwDBGridKeyOption, "dgEnterToTab", "dgAllowDelete", "dgAllowInsert")
VCL_IMPLEMENT_ENUM(TwwDBGridMultiSelectOption, "msoAutoUnselect", "msoShiftSelect")
VCL_IMPLEMENT_CLASS(TwwDBGrid)

VCL_PUBLISHED(TwwDBGrid) {
  Prop(
      "Selected", [](TwwDBGrid& g) { return g.Selected(); },
      [](TwwDBGrid& g, TStrings* s) {
        if (s == nullptr)
          g.Selected()->Clear();
        else
          g.Selected()->Assign(s);
      });
  Prop("KeyOptions", &TwwDBGrid::KeyOptions, "TwwDBGridKeyOptions");
  Prop("MultiSelectOptions", &TwwDBGrid::MultiSelectOptions, "TwwDBGridMultiSelectOptions");
  Prop("FixedCols", &TwwDBGrid::FixedCols, &TwwDBGrid::SetFixedCols);
  Prop("TitleButtons", &TwwDBGrid::TitleButtons);
  Prop(
      "TitleImageList", [](TwwDBGrid& g) { return g.TitleImageList(); },
      [](TwwDBGrid& g, TImageList* l) { g.SetTitleImageList(l); });
  Prop("IndicatorButton", &TwwDBGrid::IndicatorButton);
  Prop("OnCalcCellColors", &TwwDBGrid::OnCalcCellColors);
  Prop("OnDrawDataCell", &TwwDBGrid::OnDrawDataCell);
  Prop("OnCalcTitleAttributes", &TwwDBGrid::OnCalcTitleAttributes);
  Prop("OnCalcTitleImage", &TwwDBGrid::OnCalcTitleImage);
  Prop("OnTitleButtonClick", &TwwDBGrid::OnTitleButtonClick);
}

namespace {

// Returns at least one part, so callers may read parts[0]; empty parts are kept, and
// "Name<TAB><TAB>Title" still has its title third.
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
  indicatorButton_ = new TwwIButton(this);
  // Hidden before it gets a parent, so that it does not appear on being inserted.
  indicatorButton_->SetVisible(false);
  indicatorButton_->SetParent(this);
  PlaceIndicatorButton();
}

// Gives a borrowed control back while the grid is still whole; otherwise its handlers would go on
// pointing at a destroyed grid.
TwwDBGrid::~TwwDBGrid() { RemoveCustomEdit(); }

void TwwDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomDBGrid::Notification(component, operation);
  if (operation != opRemove) return;
  // The grid does not own the image list, so the pointer is dropped when the list is freed
  // elsewhere.
  if (component == titleImages_) titleImages_ = nullptr;
  if (component == indicatorButton_) indicatorButton_ = nullptr;
  if (component == placed_) {
    // The control goes with its events: nothing to hand back.
    placed_ = nullptr;
    placedParent_ = nullptr;
  }
  // The former parent may be freed while its control is on loan; RemoveCustomEdit then finds null
  // here and leaves the control without a parent.
  if (component == placedParent_) placedParent_ = nullptr;
}

void TwwDBGrid::SetTitleImageList(TImageList* value) {
  titleImages_ = value;
  // Asks for the notice that lets Notification clear the pointer.
  if (value != nullptr) value->FreeNotification(this);
  Invalidate();
}

void TwwDBGrid::SetFixedCols(int value) {
  if (value < 0) throw EInvalidGridOperation(Format("Invalid fixed column count %d", {value}));
  userFixedCols_ = value;
  LayoutChanged();
}

void TwwDBGrid::SelectedChanged(TObject*) { LayoutChanged(); }

void TwwDBGrid::BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns) {
  // With no lines the base class chooses the columns.
  if (!selected_ || selected_->Count() == 0) return TCustomDBGrid::BuildColumns(ds, columns);
  const int charWidth = CharWidth();
  for (int i = 0; i < selected_->Count(); ++i) {
    auto parts = SplitTabs(selected_->Get(i));
    TColumnInfo c;
    c.fieldName = Trim(parts[0]);
    // A line with a blank name makes no column.
    if (c.fieldName.empty()) continue;
    // The width is in characters.
    int chars = parts.size() > 1 ? StrToIntDef(Trim(parts[1]), 0) : 0;
    // Ten characters of 7 pixels make 10 * 7 + 4 = 74; a missing, unreadable or zero width leaves
    // the column's initial width.
    if (chars > 0) c.width = chars * charWidth + 4;
    if (parts.size() > 2) c.title = parts[2];
    // A name the dataset does not know, or no dataset at all, still makes a column, with a null
    // field; code that uses the field must expect that.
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
  CheckBoxParams(params, checkedValue, uncheckedValue);
  return true;
}

void TwwDBGrid::CheckBoxParams(const AnsiString& params, AnsiString& checkedValue,
                               AnsiString& uncheckedValue) {
  // The parameters are "Checked;Unchecked".
  const auto split = params.find(';');
  // "Y;N" gives "Y" and "N", "Y" alone gives "Y" and "False", and empty parameters give "True" and
  // "False".
  checkedValue = params.empty() ? AnsiString("True") : params.substr(0, split);
  uncheckedValue = split == AnsiString::npos ? AnsiString("False") : params.substr(split + 1);
}

// Check box cells and cells with a control of their own do not open the grid's text editor.
bool TwwDBGrid::CanEditShow() {
  AnsiString on, off;
  if (CheckBoxValues(SelectedField(), on, off) || CustomEditControl(SelectedField()) != nullptr) return false;
  return TCustomDBGrid::CanEditShow();
}

// --- Custom controls in cells

TWinControl* TwwDBGrid::CustomEditControl(TField* field) const {
  if (field == nullptr) return nullptr;
  auto* ds = As<TwwClientDataSet>(field->DataSet());
  AnsiString kind, name;
  if (ds == nullptr || !ds->FindControlType(field->FieldName, kind, name) || !SameText(kind, "CustomEdit"))
    return nullptr;
  return CustomEditNamed(name);
}

TWinControl* TwwDBGrid::CustomEditNamed(const AnsiString& name) const {
  // The name is looked up among the owner's components; a grid without an owner uses its form
  // instead.
  TComponent* root = Owner() != nullptr ? Owner() : GetParentForm(this);
  if (root == nullptr) return nullptr;
  auto* control = As<TWinControl>(root->FindComponent(Trim(name)));
  // A grid naming itself is refused, since it would otherwise be made its own child.
  return control != this ? control : nullptr;
}

// Brings the placed control in line with the current cell and may be called at any time: the same
// target is just moved to the cell, another one replaces it, and where a condition below fails the
// control goes back to its parent.
void TwwDBGrid::UpdateCustomEdit() {
  TWinControl* target = nullptr;
  TDataSet* ds = DataSet();
  // Focus in the placed control counts as focus in the grid; a grid without a form counts as
  // active too.
  bool active = Focused() || (placed_ != nullptr && placed_->Focused()) || GetParentForm(this) == nullptr;
  if (active && ds != nullptr && ds->Active() && !ReadOnly() && Options().Contains(dgEditing))
    target = CustomEditControl(SelectedField());
  TRect cell = target != nullptr ? CellRect(Col(), Row()) : TRect{};
  if (target != nullptr && cell.Right <= cell.Left) target = nullptr;  // not in view
  // The old control goes back first, because there is one set of saved values and the next loan
  // overwrites it.
  if (target != placed_) RemoveCustomEdit();
  if (target == nullptr) return;
  if (placed_ == nullptr) {
    placed_ = target;
    // What has to be restored later is read here, before the handlers, parent and bounds are
    // changed below.
    placedParent_ = target->Parent();
    placedVisible_ = target->Visible();
    placedBounds_ = target->BoundsRect();
    target->FreeNotification(this);
    if (placedParent_ != nullptr) placedParent_->FreeNotification(this);
    savedKeyDown_ = target->OnKeyDown;
    savedExit_ = target->OnExit;
    // The grid's handlers call the saved ones first, so the program's own events still run during
    // the loan.
    target->OnKeyDown = TKeyEvent(this, &TwwDBGrid::CustomEditKeyDown);
    target->OnExit = TNotifyEvent(this, &TwwDBGrid::CustomEditExit);
    target->SetParent(this);
  }
  target->SetBounds(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
  target->SetVisible(true);
}

// Undoes the loan made by UpdateCustomEdit; does nothing when no control is placed.
void TwwDBGrid::RemoveCustomEdit() {
  TWinControl* c = placed_;
  if (c == nullptr) return;
  // Cleared before the control is touched, so that events raised by hiding or moving it find
  // nothing placed and a nested call returns at once.
  placed_ = nullptr;
  // Hands back the control's own handlers, unless the program replaced ours.
  if (c->OnKeyDown == TKeyEvent(this, &TwwDBGrid::CustomEditKeyDown)) c->OnKeyDown = savedKeyDown_;
  if (c->OnExit == TNotifyEvent(this, &TwwDBGrid::CustomEditExit)) c->OnExit = savedExit_;
  savedKeyDown_ = nullptr;
  savedExit_ = nullptr;
  TWinControl* parent = placedParent_;
  placedParent_ = nullptr;
  c->RemoveFreeNotification(this);
  // A control being destroyed gets its handlers back but is no longer shown, moved or given a
  // parent.
  if (c->ComponentState().Contains(csDestroying)) return;
  c->SetVisible(placedVisible_);
  // A parent on its way out does not take the control back: it stays
  // without one until its owner frees it.
  bool parentGoing = parent == nullptr || parent->ComponentState().Contains(csDestroying);
  c->SetParent(parentGoing ? nullptr : parent);
  // Bounds are relative to the parent, so they are restored after it.
  c->SetBounds(placedBounds_.Left, placedBounds_.Top, placedBounds_.Right - placedBounds_.Left,
               placedBounds_.Bottom - placedBounds_.Top);
}

void TwwDBGrid::CustomEditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (savedKeyDown_) savedKeyDown_(Sender, Key, Shift);
  // The program's handler may have used up the key by zeroing it, or caused the control to be
  // taken away.
  if (Key == 0 || placed_ == nullptr) return;
  auto* combo = As<TCustomComboBox>(placed_);
  // While a combo's list is open, the arrows and Escape belong to the list.
  bool dropped = combo != nullptr && combo->DroppedDown();
  bool enterAsTab = Key == VK_RETURN && KeyOptions.Contains(dgEnterToTab);
  if (((Key == VK_UP || Key == VK_DOWN) && !dropped && !Shift.Contains(ssAlt)) || enterAsTab ||
      (Key == VK_ESCAPE && !dropped)) {
    // Back to the grid: the control writes its text into the field as it
    // loses the focus, then the grid moves on.
    Word key = Key;
    // The control must not act on the key as well; the copy taken above drives the grid.
    Key = 0;
    FocusMove(this);
    // Leaving the control runs exit and field events, which may free the grid.
    if (!ControlExists(this)) return;
    // Enter goes on to the next column, the arrows are replayed as the grid's own keys, and Escape
    // ends with the focus back in the grid.
    if (enterAsTab)
      TabMove(true);
    else if (key != VK_ESCAPE)
      KeyDown(key, Shift);
  }
}

void TwwDBGrid::CMDialogKey(TMessage& m) {
  Word key = Word(m.WParam);
  // Claims these keys at the dialog stage, where a form's default or cancel button would otherwise
  // take them from the placed control.
  if (placed_ != nullptr && placed_->Focused() &&
      ((key == VK_RETURN && KeyOptions.Contains(dgEnterToTab)) || key == VK_ESCAPE)) {
    m.Result = 1;
    FocusMove(this);
    if (ControlExists(this) && key == VK_RETURN) TabMove(true);
    return;
  }
  InheritedMessage(TwwDBGrid::StaticClass(), m);
}

void TwwDBGrid::CMChildKey(TMessage& m) {
  // Tab in the placed control moves by grid column instead of to the form's next control.
  // GetKeyState is negative while a key is down, so Ctrl+Tab falls through to the inherited
  // handling.
  if (Word(m.WParam) == VK_TAB && placed_ != nullptr && LPARAM(placed_) == m.LParam && placed_->Focused() &&
      GetKeyState(VK_CONTROL) >= 0) {
    m.Result = 1;
    // Read before the focus moves; with Shift held the move goes backward.
    const bool forward = GetKeyState(VK_SHIFT) >= 0;
    FocusMove(this);
    if (ControlExists(this)) TabMove(forward);
    return;
  }
  InheritedMessage(TwwDBGrid::StaticClass(), m);
}

void TwwDBGrid::CustomEditExit(TObject* Sender) {
  if (savedExit_) savedExit_(Sender);
  // During FocusMove the focus stays between grid and control, so this is no exit of the grid.
  if (focusMove_ || !ControlExists(this)) return;
  // The focus leaves the grid from its placed control: the grid's exit, and
  // the control is taken away once the move is done.
  if (OnExit) OnExit(this);
  // Posted rather than done here, because taking the control away now would change its parent in
  // the middle of its own focus change.
  if (ControlExists(this) && HandleAllocated()) PostMessage(Handle(), CM_CHECKCUSTOMEDIT, 0, 0);
}

// Tests the focus again when the message arrives: if it has come back to the grid or the control
// by then, the control stays.
void TwwDBGrid::CMCheckCustomEdit(TMessage&) {
  if (placed_ != nullptr && !Focused() && !placed_->Focused()) RemoveCustomEdit();
}

// Restores the former flag rather than false, so nested moves keep the outer one in force. The
// flag is reset on an exception too; left set, it would suppress later enter and exit events.
void TwwDBGrid::FocusMove(TWinControl* to) {
  bool was = focusMove_;
  focusMove_ = true;
  try {
    to->SetFocus();
  } catch (...) {
    focusMove_ = was;
    throw;
  }
  focusMove_ = was;
}

void TwwDBGrid::CurrentCellChanged() {
  TCustomDBGrid::CurrentCellChanged();
  UpdateCustomEdit();
}

void TwwDBGrid::ReadOnlyChanged() {
  // Must be read before the update, which may take the control away and clear placed_.
  const bool hadFocus = placed_ != nullptr && placed_->Focused();
  UpdateCustomEdit();
  // The control taken away had the focus: it comes back to the grid.
  if (hadFocus && placed_ == nullptr && CanFocus()) SetFocus();
}

void TwwDBGrid::LayoutDone() {
  // The layout decides the size and presence of the corner cell, so the button is fitted again
  // after each one.
  PlaceIndicatorButton();
  // Columns may have moved under the placed control.
  if (placed_ != nullptr) UpdateCustomEdit();
}

void TwwDBGrid::PlaceIndicatorButton() {
  if (indicatorButton_ == nullptr) return;
  // Without an indicator column or a title row there is no corner cell.
  const bool corner = Options().Contains(dgIndicator) && Options().Contains(dgTitles);
  const TRect cell = corner ? CellRect(0, 0) : TRect{};
  // Without a corner the rectangle is empty, which shrinks the button to no size.
  indicatorButton_->SetBounds(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
}

void TwwDBGrid::TopLeftChanged() {
  TCustomDBGrid::TopLeftChanged();
  // Scrolling shifts the current cell or takes it out of view; the control follows it or is
  // removed.
  UpdateCustomEdit();
}

void TwwDBGrid::DoEnter() {
  // Back from its own placed control the grid never lost the focus: no OnEnter.
  if (!focusMove_) TCustomDBGrid::DoEnter();
  // Entering makes the grid active, so the current cell's control can now be placed.
  UpdateCustomEdit();
}

void TwwDBGrid::DoExit() {
  // Into its own placed control the focus stays within the grid, as the
  // platform treats a control inside another: no OnExit.
  if (focusMove_) return;
  TCustomDBGrid::DoExit();
  // As in CustomEditExit, the check waits until the focus has settled.
  if (placed_ != nullptr && HandleAllocated()) PostMessage(Handle(), CM_CHECKCUSTOMEDIT, 0, 0);
}

void TwwDBGrid::KeyDown(Word& key, TShiftState shift) {
  if (placed_ != nullptr && (key == VK_F2 || (key == VK_DOWN && shift.Contains(ssAlt)))) {
    // The key opens the cell's control (its editing, its drop-down).
    TCustomControl::KeyDown(key, shift);
    // The call above passes by the grid's own key handling; a key zeroed there goes no further.
    if (key == 0) return;
    TWinControl* c = placed_;
    FocusMove(c);
    // Alt+Down is sent on so that the control can act on it, while F2 has done its work once the
    // focus has moved.
    if (ControlExists(c) && key != VK_F2) c->Perform(WM_KEYDOWN, key);
    key = 0;
    return;
  }
  TCustomDBGrid::KeyDown(key, shift);
}

void TwwDBGrid::ToggleCheckBox() {
  TField* f = SelectedField();
  AnsiString on, off;
  // The order matters: CanEditModify is asked just for check box cells, and before the field is
  // written.
  if (!CheckBoxValues(f, on, off) || !CanEditModify()) return;
  // A text not accepted as the checked value switches to checked, so unexpected contents end up in
  // one of the two states after one toggle.
  f->SetAsString(DBValueMatches(on, f->AsString()) ? DBFirstValue(off) : DBFirstValue(on));
  Invalidate();
}

void TwwDBGrid::KeyPress(char& key) {
  // Takes printable characters and backspace (8). The cast to Byte keeps characters above 127 from
  // comparing as negative where char is signed.
  if (placed_ != nullptr && (Byte(key) >= 0x20 || key == 8)) {
    // Typing goes into the cell's control, which takes the focus.
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    // Kept in a local because events during the focus move may clear placed_.
    TWinControl* c = placed_;
    FocusMove(c);
    // The character is passed on just when the control really got the focus, since it may refuse
    // it or be freed on the way.
    if (ControlExists(c) && c->Focused()) c->Perform(WM_CHAR, Byte(key));
    key = 0;
    return;
  }
  if (key == 13 && KeyOptions.Contains(dgEnterToTab)) {
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    // Enter acts as Tab: the text goes into its field and the next column comes.
    bool editing = EditorMode();
    TabMove(true);
    // An editor that was open before the move is closed on the new column, unless the grid is set
    // to show it all the time.
    if (editing && !TCustomGrid::Options().Contains(goAlwaysShowEditor)) HideEditor();
    key = 0;
    return;
  }
  if (key == ' ') {
    AnsiString on, off;
    if (CheckBoxValues(SelectedField(), on, off)) {
      // The inherited step comes first, so a handler that zeroes the key prevents the toggle.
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
  // Taken before the inherited call, which may scroll the grid and put another cell under the same
  // point.
  TGridCoord cell = MouseCoord(x, y);
  TCustomDBGrid::MouseDown(button, shift, x, y);
  if (!ControlExists(this) || button != mbLeft) return;
  TDataSet* ds = DataSet();
  // Title rows are taken off, so a click on a title gives a negative record and selects nothing.
  int record = cell.Y - TitleOffset();
  if (Options().Contains(dgMultiSelect) && ds != nullptr && ds->Active() && cell.X >= 0 && record >= 0 &&
      record == RecordIndex()) {
    if (shift.Contains(ssCtrl)) {
      if (IsSelectedRecord())
        UnselectRecord();
      else
        SelectRecord();
      // Ctrl+click moves the anchor whether it selected or unselected the record; a later
      // Shift+click extends from here.
      multiAnchor_ = record;
    } else if (shift.Contains(ssShift) && MultiSelectOptions.Contains(msoShiftSelect) && multiAnchor_ >= 0) {
      // Every record from the anchor to this one, read in place.
      for (int r = std::min(multiAnchor_, record); r <= std::max(multiAnchor_, record); ++r)
        WithRecordAt(r + TitleOffset(), [&] { SelectRecord(); });
    } else {
      // A plain click selects nothing itself: it clears the selection if the option is set and
      // marks where a Shift range starts.
      if (MultiSelectOptions.Contains(msoAutoUnselect)) UnselectAll();
      multiAnchor_ = record;
    }
  }
  AnsiString on, off;
  // Compares with the current cell after the inherited call, so a click that moves to a check box
  // cell toggles it as well, while one that failed to move there does not.
  if (cell.X == Col() && cell.Y == Row() && CheckBoxValues(SelectedField(), on, off)) ToggleCheckBox();
}

AnsiString TwwDBGrid::ColumnDisplayText(int dataCol) const {
  TField* f = Fields(dataCol);
  if (f == nullptr) return "";
  // Fields shown through a combo give the mapped text, the same that DrawDataCell paints, instead
  // of the stored value.
  if (auto* combo = As<TwwDBCustomComboBox>(CustomEditControl(f))) return combo->DisplayTextOf(f->Text());
  return f->DisplayText();
}

void TwwDBGrid::DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                             bool highlight) {
  TCanvas& c = *Canvas();
  TField* f = Fields(dataCol);
  // The handler gets the canvas's own font and brush, so its changes reach both the fill below and
  // the text after it.
  if (OnCalcCellColors && dataRow) OnCalcCellColors(this, f, state, highlight, c.Font(), c.Brush());
  c.FillRect(rect);
  if (!dataRow || f == nullptr) return;
  // A field without a control type (most of them) is looked up once.
  AnsiString kind, params;
  auto* typed = As<TwwClientDataSet>(f->DataSet());
  if (typed == nullptr || !typed->FindControlType(f->FieldName, kind, params)) {
    DefaultDrawDataCell(dataCol, rect);
    // Called after the default drawing, so the program paints over a finished cell; the path at
    // the end keeps the same order.
    if (OnDrawDataCell) OnDrawDataCell(this, rect, f, state);
    return;
  }
  // The entry found tells the cell's kind: it is not looked up again.
  if (SameText(kind, "CheckBox")) {
    AnsiString on, off;
    CheckBoxParams(params, on, off);
    // Centres a box 13 pixels square: a cell from 100 to 160 across and 20 to 40 down gives 130 -
    // 6 = 124 and 30 - 6 = 24 as its left and top.
    TRect box = Bounds((rect.Left + rect.Right) / 2 - 6, (rect.Top + rect.Bottom) / 2 - 6, 13, 13);
    DrawFrameControl(&c, box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (DBValueMatches(on, f->AsString()) ? DFCS_CHECKED : 0));
  } else if (auto* combo =
                 As<TwwDBCustomComboBox>(SameText(kind, "CustomEdit") ? CustomEditNamed(params) : nullptr)) {
    // A combo's cell shows the display text of the stored value.
    TRect text = Rect(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom);
    // A clear brush lets the text keep the cell's background; it is set back to solid for the
    // drawing that follows.
    c.Brush()->SetStyle(bsClear);
    DrawText(&c, combo->DisplayTextOf(f->Text()), -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    c.Brush()->SetStyle(bsSolid);
  } else {
    DefaultDrawDataCell(dataCol, rect);
  }
  if (OnDrawDataCell) OnDrawDataCell(this, rect, f, state);
}

// --- Titles

void TwwDBGrid::DrawTitleCell(int dataCol, const TRect& rect, TGridDrawState state) {
  TCanvas& c = *Canvas();
  TField* f = Fields(dataCol);
  // Font and brush are set afresh for each title, so what a handler changed for one does not carry
  // over to the next.
  c.Font()->Assign(TitleFont());
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(TitleColor);
  // Titles are centred whatever the field's alignment, unless the handler below changes this.
  TAlignment align = taCenter;
  AnsiString name = f != nullptr ? f->FieldName : AnsiString();
  if (OnCalcTitleAttributes) OnCalcTitleAttributes(this, name, c.Font(), c.Brush(), align);
  c.FillRect(rect);
  TRect inner = rect;
  // BF_ADJUST shrinks inner to the area within the raised edge, and image and text are placed
  // inside that.
  if (TitleButtons) DrawEdge(&c, inner, EDGE_RAISED, BF_RECT | BF_ADJUST);
  TwwTitleImageAttributes image;
  if (OnCalcTitleImage && f != nullptr) OnCalcTitleImage(this, f, image);
  // An index outside the list draws the title without an image.
  const bool imaged = titleImages_ != nullptr && image.ImageIndex >= 0 && image.ImageIndex < titleImages_->Count();
  const AnsiString title = ColumnTitle(dataCol);
  // The width needed covers the title plus, where there is one, the image with its margin and a
  // gap of 2.
  TRect text = TitleTextRect(
      inner, [&] { return c.TextWidth(title) + (imaged ? titleImages_->Width + image.Margin + 2 : 0); });
  if (imaged) {
    // Placed, like the text, in the part of the title it is drawn in.
    const int right = text.Right + 2;
    int w = titleImages_->Width, y = (inner.Top + inner.Bottom - titleImages_->Height) / 2;
    // With a margin of 2 and an image 16 wide, a left image in a title starting at 0 sits at 2 and
    // moves the text to 20; a right one with right at 100 sits at 82 and ends the text at 80.
    int x = image.Alignment == taLeftJustify ? inner.Left + image.Margin
            : image.Alignment == taCenter    ? (inner.Left + right - w) / 2
                                             : right - image.Margin - w;
    titleImages_->Draw(&c, x, y, image.ImageIndex);
    // The text keeps clear of an image at a side.
    if (image.Alignment == taLeftJustify) text.Left = x + w + 2;
    if (image.Alignment == taRightJustify) text.Right = x - 2;
  }
  c.Brush()->SetStyle(bsClear);
  UINT flag = align == taRightJustify ? DT_RIGHT : align == taCenter ? DT_CENTER : DT_LEFT;
  // DT_NOPREFIX shows an ampersand in a title as it is instead of underlining the next letter.
  DrawText(&c, title, -1, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | flag);
  c.Brush()->SetStyle(bsSolid);
  (void)state;
}

void TwwDBGrid::TitleClick(int dataCol) {
  if (!TitleButtons || !OnTitleButtonClick) return;
  TField* f = Fields(dataCol);
  const std::vector<TColumnInfo>& cols = ColumnInfos();
  // A column without a field still reports the name from its column entry; an index outside the
  // columns reports an empty name.
  AnsiString name = f != nullptr                                 ? f->FieldName
                    : dataCol >= 0 && dataCol < int(cols.size()) ? cols[size_t(dataCol)].fieldName
                                                                 : AnsiString();
  OnTitleButtonClick(this, name);
}

}  // namespace vcl
