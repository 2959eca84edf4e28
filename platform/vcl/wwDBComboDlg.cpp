/*
 * Places a speed button inside a data-aware edit and leads both its click and two key combinations
 * to the one overridable ButtonClick. Changes of bounds, button width or visibility end in
 * LayoutButton, which works the button's place out afresh from the client rectangle.
 */
#include "platform/vcl/wwDBComboDlg.h"

#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwDBComboDlg)

VCL_PUBLISHED(TwwDBComboDlg) {
  Prop("ShowButton", &TwwDBComboDlg::ShowButton, &TwwDBComboDlg::SetShowButton);
  Prop("ButtonWidth", &TwwDBComboDlg::ButtonWidth, &TwwDBComboDlg::SetButtonWidth);
  Prop("OnCustomDlg", &TwwDBComboDlg::OnCustomDlg);
}

TwwDBComboDlg::TwwDBComboDlg(TComponent* AOwner) : TDBEdit(AOwner) {
  button_ = new TSpeedButton(this);
  button_->SetParent(this);
  button_->SetCaption("...");
  button_->OnClick = TNotifyEvent::Function([this](TObject*) { ButtonClick(); });
  // Comes after the button is made, so that this call lays it out too.
  SetBounds(Left(), Top(), 121, 21);
}

void TwwDBComboDlg::SetShowButton(bool value) {
  showButton_ = value;
  LayoutButton();
}

void TwwDBComboDlg::SetButtonWidth(int value) {
  // Negative widths become 0, which LayoutButton reads as automatic.
  buttonWidth_ = value < 0 ? 0 : value;
  LayoutButton();
}

void TwwDBComboDlg::SetBounds(int left, int top, int width, int height) {
  TDBEdit::SetBounds(left, top, width, height);
  LayoutButton();
}

void TwwDBComboDlg::SetEnabled(bool v) {
  TDBEdit::SetEnabled(v);
  if (button_ != nullptr) button_->SetEnabled(v);
}

void TwwDBComboDlg::LayoutButton() {
  if (button_ == nullptr) return;
  TRect c = ClientRect();
  int border = BorderStyle == bsSingle ? 2 : 0;
  int h = c.Height() - 2 * border;
  // With a client area of 121 by 21 and a single border, h is 17, so an automatic button is 17
  // wide and starts at 121 - 2 - 17 = 102.
  int w = buttonWidth_ > 0 ? buttonWidth_ : h;
  if (w > c.Width() - 2 * border) w = c.Width() - 2 * border;
  if (w < 0) w = 0;
  button_->SetBounds(c.Right - border - w, c.Top + border, w, h < 0 ? 0 : h);
  button_->SetVisible(showButton_);
}

void TwwDBComboDlg::ButtonClick() {
  if (!Enabled()) return;
  if (CanFocus() && !Focused()) SetFocus();
  if (OnCustomDlg) OnCustomDlg(this);
}

void TwwDBComboDlg::KeyDown(Word& key, TShiftState shift) {
  bool opens = (key == VK_DOWN && shift.Contains(ssAlt)) || (key == VK_RETURN && shift.Contains(ssCtrl));
  // With the button hidden, both combinations go to the inherited edit like other keys.
  if (opens && showButton_) {
    key = 0;
    ButtonClick();
    return;
  }
  TDBEdit::KeyDown(key, shift);
}

}  // namespace vcl
