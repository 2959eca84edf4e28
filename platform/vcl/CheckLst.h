// A list box with a check box before each item.
#pragma once

#include <vector>

#include "platform/vcl/StdCtrls.h"

namespace vcl {

class TCheckListBox : public TCustomListBox {
  VCL_CLASS(TCheckListBox, TCustomListBox)
  explicit TCheckListBox(TComponent* AOwner);
  ~TCheckListBox() override;

  // The check state of an item; an index outside the items raises EListError.
  bool Checked(int index) const { return State(index) == cbChecked; }
  void SetChecked(int index, bool v) { SetState(index, v ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int index) const;
  // cbGrayed needs AllowGrayed.
  void SetState(int index, TCheckBoxState state);
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool v);
  bool AllowGrayed = false;
  // Fires when the person changes an item's state (mouse or space bar).
  TNotifyEvent OnClickCheck;

  // The check box of the item, in client coordinates.
  TRect CheckRect(int index) const;
  // The person toggles the item: unchecked -> checked -> grayed (when
  // allowed) -> unchecked; a disabled item stays.
  void ToggleItem(int index);

 protected:
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultChar(char ch) override;

 private:
  struct ItemState {
    AnsiString Text;
    TCheckBoxState State = cbUnchecked;
    bool Enabled = true;
  };
  void Resync(TObject*);
  void CheckIndex(int index) const;
  // Follows the items' text: states stay with their items when items are
  // inserted or deleted.
  std::vector<ItemState> states_;
  TNotifyEvent listChanged_;
};

}  // namespace vcl
