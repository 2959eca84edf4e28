// TFCheckListBox: an owner-drawn list with a check mark per item in one of
// four styles (a ticked or empty box, an up or down arrow), the selected
// item on a coloured bar. Each item's object is a TCheck holding its flag;
// the list owns its items' objects.
#pragma once

#include "platform/vcl/StdCtrls.h"

namespace dizo {

using vcl::AnsiString;

// The check flag of one item (the item's object in the list).
class TCheck : public vcl::TObject {
  VCL_CLASS(TCheck, vcl::TObject)
  bool Checked = false;
};

using TCheckEvent = vcl::TEvent<void(vcl::TObject* Sender, int Index)>;

// The marks a style draws for a checked and an unchecked item.
enum class TCheckMark { None, TickedBox, EmptyBox, UpArrow, DownArrow };
struct TCheckMarkLook {
  TCheckMark Mark = TCheckMark::None;
  bool Red = false;  // red, else black
};
TCheckMarkLook CheckMarkLook(int checkStyle, bool checked);

class TFCheckListBox : public vcl::TCustomListBox {
  VCL_CLASS(TFCheckListBox, vcl::TCustomListBox)
  explicit TFCheckListBox(vcl::TComponent* AOwner);

  vcl::TColor BarColor() const { return barColor_; }
  void SetBarColor(vcl::TColor value);
  // Limited to the item height.
  int BoxSize() const { return std::min(boxSize_, ItemHeight); }
  void SetBoxSize(int value);
  // 0 or below: no mark; 1 to 4: the styles of CheckMarkLook.
  int CheckStyle() const { return checkStyle_; }
  void SetCheckStyle(int value);

  // The item's flag (its TCheck is made, unchecked, when first asked for);
  // an index outside the items raises EStringListError.
  bool GetChecked(int index);
  // Stores the flag, redraws the item and fires OnCheck, also when the flag
  // did not change.
  void SetChecked(int index, bool value);
  TCheckEvent OnCheck;

  // The check box of the item, in client coordinates.
  vcl::TRect BoxRect(int index) const;

 protected:
  void DrawItem(int index, vcl::TRect rect, vcl::TOwnerDrawState state) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void DefaultChar(char ch) override;

 private:
  TCheck* CheckOf(int index);
  void DrawMark(vcl::TCanvas& canvas, const vcl::TRect& box, bool checked, bool selected);
  vcl::TColor barColor_ = vcl::clActiveCaption;
  int boxSize_ = 18;
  int checkStyle_ = 1;
};

}  // namespace dizo
