/*
 * Draws a radio button and a check box whose captions are erased and drawn again in the control's
 * own font. State changes of the radio button go through SetChecked, whether from a click, the
 * space bar or code, and it also switches off its siblings. Painting first works out the caption's
 * rectangle, then fills it, draws the text and adds the focus frame; the box or circle must
 * survive that fill or be drawn once more.
 */
#include "controls/MzRadioButton.h"

#include "controls/BitCheckBox.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TMzRadioButton)
VCL_IMPLEMENT_CLASS(TMzCheckBox)

VCL_PUBLISHED(TMzRadioButton) {
  Prop("Caption", &TMzRadioButton::Caption, &TMzRadioButton::SetCaption, "TCaption");
  Prop("Alignment", &TMzRadioButton::Alignment, &TMzRadioButton::SetAlignment, "TLeftRight");
  Prop("Checked", &TMzRadioButton::Checked, &TMzRadioButton::SetChecked);
}

// The first band that reaches the size wins: 8 gives 17, 9 gives 19. Sizes below 1 or above 80
// give 44.
int CaptionGlyphWidth(int fontSize) {
  struct Band {
    int upTo, width;
  };
  static const Band bands[] = {{8, 17},  {15, 19}, {17, 20}, {23, 21}, {29, 23},
                               {35, 25}, {41, 27}, {43, 29}, {60, 31}, {80, 39}};
  if (fontSize >= 1)
    for (const Band& b : bands)
      if (fontSize <= b.upTo) return b.width;
  return 44;
}

namespace {

void FillWith(TCanvas& c, const TRect& r, TColor color) {
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(color);
  c.FillRect(r);
}

}  // namespace

// ---------------------------------------------------------------------------

TMzRadioButton::TMzRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  SetTabStop(false);
}

void TMzRadioButton::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TMzRadioButton::SetChecked(bool value) {
  if (value == checked_) return;
  // Stored before the siblings are switched off; their own calls stop at the return for false, so
  // they fire no click.
  checked_ = value;
  SetTabStop(value);
  Invalidate();
  if (!value) return;
  if (Parent() != nullptr)
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TMzRadioButton*>(Parent()->Controls(i));
          other != nullptr && other != this)
        other->SetChecked(false);
  // The inherited Click raises the event; the class's own would only come back here and find the
  // state unchanged.
  if (!ComponentState().Contains(csLoading)) TButtonControl::Click();
}

void TMzRadioButton::Click() { SetChecked(true); }

void TMzRadioButton::DefaultChar(char ch) {
  if (ch == ' ') SetChecked(true);
}

void TMzRadioButton::CMDialogChar(TMessage& m) {
  // The accelerator takes the focus here and reports the key as handled; otherwise the message
  // goes on to the base class.
  if (IsAccelChar(Word(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    m.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), m);
}

void TMzRadioButton::CMEnabledChanged(TMessage& m) {
  Invalidate();
  InheritedMessage(StaticClass(), m);
}

TRect TMzRadioButton::CaptionRect() const {
  TRect client = ClientRect();
  int glyph = CaptionGlyphWidth(Font()->Size());
  // Left justify puts the circle at the right: the caption keeps clear of it.
  if (alignment_ == taLeftJustify) return Rect(client.Left, client.Top, client.Right - glyph, client.Bottom);
  return Rect(client.Left + glyph, client.Top, client.Right, client.Bottom);
}

void TMzRadioButton::PaintWindow(TCanvas& c) {
  TRect client = ClientRect();
  FillWith(c, client, Color());
  // A 13 pixel circle, centred: a height of 17 puts it at 2.
  int box = 13, y = (client.Height() - box) / 2;
  int x = alignment_ == taRightJustify ? client.Left : client.Right - box;
  DrawFrameControl(&c, Bounds(x, y, box, box), DFC_BUTTON,
                   DFCS_BUTTONRADIO | (checked_ ? DFCS_CHECKED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
  // The caption, again, in the control's own font.
  TRect text = CaptionRect();
  TRect erase = text;
  // The wider fill still misses the circle: the narrowest glyph width, 17, less 4 is 13, where the
  // circle ends. With left justify the fill stays exact, away from the circle at the right.
  if (alignment_ == taRightJustify)
    erase = Rect(text.Left - 4, text.Top - 4, text.Right + 4, text.Bottom + 4);
  FillWith(c, erase, Color());
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  c.Brush()->SetStyle(bsClear);
  TRect r = text;
  DrawText(&c, Caption(), -1, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    // DT_CALCRECT only measures, writing the size into need, so text stays as it was for the
    // frame.
    TRect need = text;
    DrawText(&c, Caption(), -1, need, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    int top = text.Top + (text.Height() - need.Height()) / 2;
    c.DrawFocusRect(Rect(text.Left - 1, top, std::min(need.Right + 1, text.Right), top + need.Height()));
  }
}

// ---------------------------------------------------------------------------

TMzCheckBox::TMzCheckBox(TComponent* AOwner) : TCheckBox(AOwner) { Alignment = taRightJustify; }

TMzCheckBox::TCaptionPlace TMzCheckBox::CaptionPlace() const {
  TRect client = ClientRect();
  int size = Font()->Size();
  TCaptionPlace place;
  if (Alignment == taRightJustify) {
    int left = client.Left + CaptionGlyphWidth(size);
    place.Text = Rect(left, client.Top, client.Right, client.Bottom);
    // At size 9 the caption is fixed 2 pixels from the top instead of centred.
    if (size == 9) {
      place.Text.Top = 2;
      place.Centred = false;
    }
    place.Erase = Rect(left - 4, place.Text.Top - 4, client.Right + 4, client.Bottom + 4);
    return place;
  }
  // Six pixels are allowed for each unit of the caption's length. In a client area as wide as the
  // control, width 100 and length 5 give w = 70, so the right edge is 100 - 70 = 30 before dr.
  // Height 17 gives h = 0 and, at size 10, a top of 2.
  int w = Width() - 6 * int(Caption().size());
  int h = (Height() - 17) / 2;
  struct Band {
    int from, to, dr, dt;
  };
  // Sizes 1 to 8 are placed as 9 to 11 (the system's table puts them above the control).
  static const Band bands[] = {{1, 11, 0, 2},     {12, 12, 14, 0},    {13, 15, 0, 2},    {16, 17, -10, 1},
                               {18, 23, 0, 0},    {24, 29, -4, -2},   {30, 35, -6, -4},  {36, 41, -8, -6},
                               {42, 43, -10, -8}, {44, 60, -12, -10}, {61, 80, -20, -18}};
  // Used for sizes outside the bands, below 1 or above 80.
  int dr = -25, dt = -23;
  for (const Band& b : bands)
    if (size >= b.from && size <= b.to) {
      dr = b.dr;
      dt = b.dt;
      break;
    }
  int right = client.Right - w + dr, top = client.Top + h + dt;
  place.Text = Rect(client.Left, top, right, client.Bottom);
  place.Erase = Rect(client.Left - 4, top - 4, right + 4, client.Bottom + 4);
  place.RightAligned = true;
  return place;
}

void TMzCheckBox::PaintWindow(TCanvas& c) {
  TCheckBox::PaintWindow(c);
  TCaptionPlace place = CaptionPlace();
  FillWith(c, place.Erase, Color());
  if (Alignment != taRightJustify) {
    // Keep the box the standard painting drew at the right.
    TRect client = ClientRect();
    int box = 13, y = (client.Height() - box) / 2;
    UINT st = DFCS_BUTTONCHECK | (State() != cbUnchecked ? DFCS_CHECKED : 0) |
              (State() == cbGrayed || !Enabled() ? DFCS_INACTIVE : 0);
    DrawFrameControl(&c, Bounds(client.Right - box, y, box, box), DFC_BUTTON, st);
  }
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  c.Brush()->SetStyle(bsClear);
  UINT flags =
      DT_SINGLELINE | (place.RightAligned ? DT_RIGHT : DT_LEFT) | (place.Centred ? DT_VCENTER : DT_TOP);
  TRect r = place.Text;
  DrawText(&c, Caption(), -1, r, flags);
  if (Focused()) {
    TRect need = place.Text;
    DrawText(&c, Caption(), -1, need, DT_SINGLELINE | DT_CALCRECT);
    int top = place.Centred ? place.Text.Top + (place.Text.Height() - need.Height()) / 2 : place.Text.Top;
    int left = place.RightAligned ? place.Text.Right - need.Width() : place.Text.Left;
    c.DrawFocusRect(Rect(left - 1, top, left + need.Width() + 1, top + need.Height()));
  }
}

}  // namespace dizo
