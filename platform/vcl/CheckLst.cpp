/*
 * Keeps a check state and an enabled flag beside each list item and draws a check box before its
 * text. The states live in a vector parallel to the items; a change notice from the items runs
 * Resync, which rebuilds that vector by matching texts. Mouse clicks and the space bar go through
 * ToggleItem, which fires OnClickCheck, while SetState changes a state without the event.
 */
#include "platform/vcl/CheckLst.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCheckListBox)

VCL_PUBLISHED(TCheckListBox) {
  Prop("AllowGrayed", &TCheckListBox::AllowGrayed);
  Prop("OnClickCheck", &TCheckListBox::OnClickCheck);
}

namespace {
constexpr int kCheckSize = 13;
}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  // The list box's own handler runs first, then the states follow.
  listChanged_ = items_->OnChange;
  items_->OnChange = TNotifyEvent(this, &TCheckListBox::Resync);
}

// The inherited items_ outlives states_, so a change notice during base destruction would
// otherwise reach Resync in an object already partly destroyed.
TCheckListBox::~TCheckListBox() { items_->OnChange = nullptr; }

void TCheckListBox::Resync(TObject* sender) {
  if (listChanged_) listChanged_(sender);
  std::vector<ItemState> next;
  next.reserve(size_t(items_->Count()));
  size_t from = 0;
  for (int i = 0; i < items_->Count(); ++i) {
    const AnsiString& s = items_->Get(i);
    ItemState st{s, cbUnchecked, true};
    // The search starts after the last match, so equal texts keep their own states in order. When
    // A, B, C becomes A, X, B, C, the new X finds no match and starts unchecked, and B still
    // matches old entry 1.
    for (size_t k = from; k < states_.size(); ++k)
      if (states_[k].Text == s) {
        st = states_[k];
        from = k + 1;
        break;
      }
    next.push_back(st);
  }
  states_ = std::move(next);
}

void TCheckListBox::CheckIndex(int index) const {
  if (index < 0 || index >= int(states_.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TCheckBoxState TCheckListBox::State(int index) const {
  CheckIndex(index);
  return states_[size_t(index)].State;
}

void TCheckListBox::SetState(int index, TCheckBoxState state) {
  CheckIndex(index);
  if (state == cbGrayed && !AllowGrayed) state = cbUnchecked;
  states_[size_t(index)].State = state;
  Invalidate();
}

bool TCheckListBox::ItemEnabled(int index) const {
  CheckIndex(index);
  return states_[size_t(index)].Enabled;
}

void TCheckListBox::SetItemEnabled(int index, bool v) {
  CheckIndex(index);
  states_[size_t(index)].Enabled = v;
  Invalidate();
}

TRect TCheckListBox::CheckRect(int index) const {
  TRect r = ItemRect(index);
  if (r.Height() == 0) return r;
  int y = r.Top + (r.Height() - kCheckSize) / 2;
  return Bounds(r.Left + 2, y, kCheckSize, kCheckSize);
}

void TCheckListBox::ToggleItem(int index) {
  CheckIndex(index);
  ItemState& st = states_[size_t(index)];
  if (!st.Enabled || !Enabled()) return;
  switch (st.State) {
    case cbUnchecked:
      st.State = cbChecked;
      break;
    case cbChecked:
      st.State = AllowGrayed ? cbGrayed : cbUnchecked;
      break;
    case cbGrayed:
      st.State = cbUnchecked;
      break;
  }
  Invalidate();
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The index is taken before the inherited handler runs, in case that changes the list or
  // destroys the control; hence the checks before ToggleItem. With the row's left at 0 the box
  // spans 2 to 15, and an x below 17 toggles.
  int index = button == mbLeft ? ItemAtPos({x, y}, true) : -1;
  TCustomListBox::MouseDown(button, shift, x, y);
  if (index >= 0 && ControlExists(this) && index < int(states_.size()) && x < CheckRect(index).Right + 2)
    ToggleItem(index);
}

void TCheckListBox::DefaultChar(char ch) {
  if (ch == ' ' && ItemIndex() >= 0) ToggleItem(ItemIndex());
}

void TCheckListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  TCanvas& c = *Canvas();
  TRect check = CheckRect(index);
  FillBackground(c, Rect(rect.Left, rect.Top, check.Right + 4, rect.Bottom), Color());
  const ItemState& st = states_[size_t(index)];
  UINT flags = DFCS_BUTTONCHECK | (st.State != cbUnchecked ? DFCS_CHECKED : 0) |
               (st.State == cbGrayed || !st.Enabled || !Enabled() ? DFCS_INACTIVE : 0);
  DrawFrameControl(&c, check, DFC_BUTTON, flags);
  rect.Left = check.Right + 4;
  if (!st.Enabled) state.Include(odDisabled);
  TCustomListBox::DrawItem(index, rect, state);
}

}  // namespace vcl
