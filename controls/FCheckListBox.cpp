/*
 * Draws a list with a check mark beside each item and toggles it by a left click in the box or by
 * the space bar. Both inputs go through SetChecked, which stores the flag in the item's TCheck,
 * repaints and then fires OnCheck. Painting reads the flag back, turns it into a mark with
 * CheckMarkLook and draws it in the same BoxRect that the mouse test uses.
 */
#include "controls/FCheckListBox.h"

#include <algorithm>

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TCheck)
VCL_IMPLEMENT_CLASS(TFCheckListBox)

VCL_PUBLISHED(TFCheckListBox) {
  Prop("BarColor", &TFCheckListBox::BarColor, &TFCheckListBox::SetBarColor, "TColor");
  Prop("BoxSize", &TFCheckListBox::BoxSize, &TFCheckListBox::SetBoxSize);
  Prop("CheckStyle", &TFCheckListBox::CheckStyle, &TFCheckListBox::SetCheckStyle);
  Prop("OnCheck", &TFCheckListBox::OnCheck);
}

// Red belongs to the picture, not to the flag: the ticked box and the up arrow are red whether
// they stand for checked or unchecked. Styles 2 and 4 swap the pictures of 1 and 3, and other
// values give no mark.
TCheckMarkLook CheckMarkLook(int checkStyle, bool checked) {
  switch (checkStyle) {
    case 1:
      return checked ? TCheckMarkLook{TCheckMark::TickedBox, true}
                     : TCheckMarkLook{TCheckMark::EmptyBox, false};
    case 2:
      return checked ? TCheckMarkLook{TCheckMark::EmptyBox, false}
                     : TCheckMarkLook{TCheckMark::TickedBox, true};
    case 3:
      return checked ? TCheckMarkLook{TCheckMark::UpArrow, true}
                     : TCheckMarkLook{TCheckMark::DownArrow, false};
    case 4:
      return checked ? TCheckMarkLook{TCheckMark::DownArrow, false}
                     : TCheckMarkLook{TCheckMark::UpArrow, true};
    default:
      return {};
  }
}

TFCheckListBox::TFCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  Style = lbOwnerDrawFixed;
  ItemHeight = 24;
  Font()->SetName("宋体");
  Font()->SetSize(11);
  items_->OwnsObjects = true;
}

void TFCheckListBox::SetBarColor(TColor value) {
  barColor_ = value;
  Invalidate();
}

void TFCheckListBox::SetBoxSize(int value) {
  // ItemHeight can shrink later, so BoxSize limits the stored value again when it is read.
  boxSize_ = std::clamp(value, 0, ItemHeight);
  Invalidate();
}

void TFCheckListBox::SetCheckStyle(int value) {
  checkStyle_ = value;
  Invalidate();
}

TCheck* TFCheckListBox::CheckOf(int index) {
  TObject* object = Items()->Objects(index);  // raises EListError outside the items
  // A null object or one of another class fails the cast and is replaced by a new TCheck.
  if (auto* check = dynamic_cast<TCheck*>(object)) return check;
  auto* check = new TCheck;
  Items()->SetObjects(index, check);
  return check;
}

bool TFCheckListBox::GetChecked(int index) { return CheckOf(index)->Checked; }

void TFCheckListBox::SetChecked(int index, bool value) {
  CheckOf(index)->Checked = value;
  Invalidate();
  if (OnCheck) OnCheck(this, index);
}

TRect TFCheckListBox::BoxRect(int index) const {
  TRect item = ItemRect(index);
  int size = BoxSize();
  // An 18 pixel box in a 24 pixel item starts 3 pixels down and spans 4 to 22 from the left, clear
  // of the text that DrawItem starts at 26.
  int top = item.Top + (item.Height() - size) / 2;
  return Rect(item.Left + 4, top, item.Left + size + 4, top + size);
}

void TFCheckListBox::DrawMark(TCanvas& c, const TRect& box, bool checked, bool selected) {
  TCheckMarkLook look = CheckMarkLook(checkStyle_, checked);
  if (look.Mark == TCheckMark::None || box.Width() <= 2) return;
  TColor color = look.Red ? clRed : selected ? clHighlightText : clBlack;
  // The marks of the symbol font, drawn to the box's size.
  TRect r = box;
  InflateRect(r, -2, -2);
  int w = r.Width(), h = r.Height();
  c.Pen()->SetColor(color);
  c.Pen()->SetWidth(1);
  c.Brush()->SetStyle(bsClear);
  switch (look.Mark) {
    case TCheckMark::TickedBox:
    case TCheckMark::EmptyBox:
      c.Rectangle(r);
      if (look.Mark == TCheckMark::TickedBox) {
        // For an 18 pixel box w and h are 14, so the tick runs from (2, 7) over (5, 10) to (11, 2)
        // with a pen 2 wide.
        c.Pen()->SetWidth(std::max(2, w / 8));
        c.Polyline({Point(r.Left + w / 5, r.Top + h / 2), Point(r.Left + w * 2 / 5, r.Top + h * 3 / 4),
                    Point(r.Left + w * 4 / 5, r.Top + h / 5)});
        c.Pen()->SetWidth(1);
      }
      break;
    case TCheckMark::UpArrow:
    case TCheckMark::DownArrow: {
      bool up = look.Mark == TCheckMark::UpArrow;
      int mid = r.Left + w / 2, shaft = std::max(1, w / 6);
      // One outline serves both arrows. With h at 14 the up arrow has its tip at 0, head base at 7
      // and tail at 13; the down arrow has them at 13, 6 and 0.
      int headTop = up ? r.Top : r.Bottom - 1, headBase = up ? r.Top + h / 2 : r.Bottom - 1 - h / 2;
      int tail = up ? r.Bottom - 1 : r.Top;
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(color);
      c.Polygon({Point(mid, headTop), Point(r.Right - 1, headBase), Point(mid + shaft, headBase),
                 Point(mid + shaft, tail), Point(mid - shaft, tail), Point(mid - shaft, headBase),
                 Point(r.Left, headBase)});
      break;
    }
    case TCheckMark::None:
      break;
  }
}

void TFCheckListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  TCanvas& c = *Canvas();
  bool selected = state.Contains(odSelected);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(selected ? barColor_ : Color());
  c.FillRect(rect);
  int textLeft = rect.Left + 8;
  if (checkStyle_ > 0) {
    DrawMark(c, BoxRect(index), GetChecked(index), selected);
    textLeft = rect.Left + BoxSize() + 8;
  }
  c.Font()->Assign(Font());
  if (selected) c.Font()->SetColor(clHighlightText);
  c.Brush()->SetStyle(bsClear);
  // The font height is negative for a point size, so the sum is the free space: -15 in a 24 pixel
  // item leaves 9 and puts the text 4 pixels down.
  c.TextOut(textLeft, rect.Top + (ItemHeight + Font()->Height()) / 2, Items()->Get(index));
}

void TFCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomListBox::MouseDown(button, shift, x, y);
  // The inherited call may have run a handler that freed the list.
  if (button != mbLeft || !ControlExists(this)) return;
  int index = ItemAtPos({x, y}, true);
  if (index >= 0 && BoxRect(index).Contains({x, y})) SetChecked(index, !GetChecked(index));
}

void TFCheckListBox::DefaultChar(char ch) {
  if (ch == ' ' && ItemIndex() >= 0)
    SetChecked(ItemIndex(), !GetChecked(ItemIndex()));
  else
    TCustomListBox::DefaultChar(ch);
}

}  // namespace dizo
