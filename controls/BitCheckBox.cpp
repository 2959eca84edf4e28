/*
 * Draws and operates a check box whose three states each have their own bitmap, optionally with a
 * second image for the disabled look. Mouse clicks and the space key go through Click, an
 * accelerator key through CMDialogChar, and both change the state by Toggle. Setters and change
 * messages only invalidate the control; Paint then works out the layout afresh from the current
 * state, caption, font and size. The bitmap and its image count are both indexed by state, so they
 * have to be kept in step.
 */
#include "controls/BitCheckBox.h"

#include <algorithm>
#include <cctype>

#include "controls/ControlBitmaps.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TBitCheckBox)

VCL_PUBLISHED(TBitCheckBox) {
  Prop("Caption", &TBitCheckBox::Caption, &TBitCheckBox::SetCaption, "TCaption");
  Prop("Alignment", &TBitCheckBox::Alignment, &TBitCheckBox::SetAlignment, "TLeftRight");
  Prop("AllowGrayed", &TBitCheckBox::AllowGrayed);
  Prop("State", &TBitCheckBox::State, &TBitCheckBox::SetState);
  Prop("Checked", &TBitCheckBox::Checked, &TBitCheckBox::SetChecked);
  Prop(
      "CheckedGlyph", [](TBitCheckBox& b) { return b.CheckedGlyph(); },
      [](TBitCheckBox& b, TBitmap* g) { b.SetCheckedGlyph(g); });
  Prop(
      "GrayedGlyph", [](TBitCheckBox& b) { return b.GrayedGlyph(); },
      [](TBitCheckBox& b, TBitmap* g) { b.SetGrayedGlyph(g); });
  Prop(
      "UncheckedGlyph", [](TBitCheckBox& b) { return b.UncheckedGlyph(); },
      [](TBitCheckBox& b, TBitmap* g) { b.SetUncheckedGlyph(g); });
  Prop("CheckedNumGlyphs", &TBitCheckBox::CheckedNumGlyphs, &TBitCheckBox::SetCheckedNumGlyphs, "TNumGlyphs");
  Prop("GrayedNumGlyphs", &TBitCheckBox::GrayedNumGlyphs, &TBitCheckBox::SetGrayedNumGlyphs, "TNumGlyphs");
  Prop("UncheckedNumGlyphs", &TBitCheckBox::UncheckedNumGlyphs, &TBitCheckBox::SetUncheckedNumGlyphs,
       "TNumGlyphs");
}

namespace {
// Indexed by TCheckBoxState in SetGlyph, so the order has to follow that enumeration.
const char* const kResourceNames[3] = {"UNCHECKED", "CHECKED", "GRAYED"};
}

// Only the first real accelerator counts: "R&&D &Go" skips the doubled ampersand and compares with
// G, ignoring case. An ampersand at the very end marks nothing.
bool IsAccelChar(Word ch, const AnsiString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // "&&" is a plain ampersand
      continue;
    }
    return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(int(ch & 0xFF));
  }
  return false;
}

TBitCheckBox::TBitCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  ControlStyle.Include(csClickEvents);
  for (int i = 0; i < 3; ++i) {
    glyphs_[i] = std::make_unique<TBitmap>();
    SetGlyph(TCheckBoxState(i), nullptr);
    // Set after SetGlyph, which may have derived a count of its own; a new control thus starts
    // with one image per state.
    numGlyphs_[i] = 1;
  }
}

TBitCheckBox::~TBitCheckBox() = default;

void TBitCheckBox::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TBitCheckBox::SetState(TCheckBoxState value) {
  if (value == state_) return;
  state_ = value;
  Invalidate();
}

// A null or empty bitmap brings back the built-in one for that state. When the width is a multiple
// of the height, the image count follows from it: 32 x 16 gives 2, and 48 x 16 gives 3, which
// SetNumGlyphs limits to 2. Otherwise the earlier count stays. A count meant to differ must
// therefore be set after the glyph.
void TBitCheckBox::SetGlyph(TCheckBoxState which, const TBitmap* value) {
  TBitmap* glyph = glyphs_[which].get();
  if (value == nullptr || value->Empty())
    LoadControlBitmap(glyph, kResourceNames[which]);
  else
    glyph->Assign(value);
  if (glyph->Height() > 0 && glyph->Width() % glyph->Height() == 0)
    SetNumGlyphs(which, glyph->Width() / glyph->Height());
  Invalidate();
}

void TBitCheckBox::SetNumGlyphs(TCheckBoxState which, int value) {
  numGlyphs_[which] = std::clamp(value, 1, 2);
  Invalidate();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it grayed is
// skipped, but a grayed state set from code still moves on to checked.
void TBitCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked:
      SetState(AllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
}

void TBitCheckBox::Click() {
  Toggle();
  // Runs after Toggle, so a click handler already sees the new state.
  TCustomControl::Click();
  // The handler may have destroyed this control, so ControlExists has to be tested before any
  // member is used.
  if (ControlExists(this) && Showing() && CanFocus() && !Focused()) SetFocus();
}

void TBitCheckBox::DefaultChar(char ch) {
  if (ch == ' ') Click();
}

void TBitCheckBox::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TBitCheckBox::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

void TBitCheckBox::CMDialogChar(TMessage& m) {
  if (IsAccelChar(Word(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // Taking the focus can fail, for instance when another control's exit handler keeps it; the
    // state then stays as it was, yet the key still counts as handled.
    if (Focused()) Toggle();
    m.Result = 1;
    return;
  }
  InheritedMessage(StaticClass(), m);
}

void TBitCheckBox::CMEnabledChanged(TMessage& m) {
  Invalidate();
  InheritedMessage(StaticClass(), m);
}

void TBitCheckBox::CMTextChanged(TMessage& m) {
  Invalidate();
  InheritedMessage(StaticClass(), m);
}

void TBitCheckBox::CMFontChanged(TMessage& m) {
  Invalidate();
  InheritedMessage(StaticClass(), m);
}

// Image 1 is the disabled look and is used only if the bitmap has two images; otherwise image 0
// serves for both.
int TBitCheckBox::GlyphImageIndex() const { return !Enabled() && numGlyphs_[state_] == 2 ? 1 : 0; }

TRect TBitCheckBox::GlyphRect() const {
  const TBitmap* glyph = glyphs_[state_].get();
  int w = glyph->Width() / numGlyphs_[state_], h = glyph->Height();
  TRect client = ClientRect();
  // taRightJustify puts the caption on the right, hence the glyph at the left edge; the other
  // setting places it flush with the right edge.
  int x = alignment_ == taRightJustify ? 0 : client.Width() - w;
  return Bounds(x, (client.Height() - h) / 2, w, h);
}

TRect TBitCheckBox::CaptionRect() {
  TCanvas& c = *Canvas();
  // Paint relies on this too: it draws with the font set here, and the assignment undoes the gray
  // colour that drawing a disabled caption leaves on the canvas.
  c.Font()->Assign(Font());
  TRect client = ClientRect();
  int imageWidth = glyphs_[state_]->Width() / numGlyphs_[state_];
  AnsiString caption = Caption();
  int textWidth = c.TextWidth(caption);
  // The accelerator's ampersand is not drawn, so its width is taken off.
  if (caption.find('&') != AnsiString::npos) textWidth -= c.TextWidth("&");
  // An empty caption is measured as "0" to keep a normal line height for the focus frame.
  int textHeight = c.TextHeight(caption.empty() ? AnsiString("0") : caption);
  TRect r;
  r.Left = alignment_ == taRightJustify ? imageWidth + 4 : 1;
  r.Right = r.Left + textWidth;
  // In a client height of 17 with text 13 high, Top is 0 and Bottom 16; the limits below keep
  // larger text inside the client area.
  r.Top = (client.Height() - textHeight) / 2 - 2;
  r.Bottom = r.Top + textHeight + 3;
  r.Left = std::max(r.Left, client.Left);
  r.Top = std::max(r.Top, client.Top);
  r.Right = std::min(r.Right, client.Right);
  r.Bottom = std::min(r.Bottom, client.Bottom);
  return r;
}

void TBitCheckBox::Paint() {
  TCanvas& c = *Canvas();
  TRect client = ClientRect();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(client);

  TRect caption = CaptionRect();
  c.Brush()->SetStyle(bsClear);
  UINT flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  if (Enabled()) {
    TRect r = caption;
    DrawText(&c, Caption(), -1, r, flags);
  } else {
    // The highlight copy, one pixel down and right, must be drawn first so that the gray text lies
    // over it and looks engraved.
    if (Ctl3D) {
      TRect r = caption;
      OffsetRect(r, 1, 1);
      c.Font()->SetColor(clBtnHighlight);
      DrawText(&c, Caption(), -1, r, flags);
    }
    TRect r = caption;
    c.Font()->SetColor(clGrayText);
    DrawText(&c, Caption(), -1, r, flags);
  }
  if (Focused()) {
    TRect f = caption;
    if (f.Left > 0) --f.Left;
    if (f.Top > 0) --f.Top;
    ++f.Right;
    if (f.Bottom < Height()) ++f.Bottom;
    c.Brush()->SetStyle(bsSolid);
    c.DrawFocusRect(f);
  }

  TBitmap* glyph = glyphs_[state_].get();
  if (glyph->Empty()) return;
  TRect place = GlyphRect();
  int index = GlyphImageIndex();
  TBitmap image;
  image.SetSize(place.Width(), place.Height());
  // Cuts one image out of the strip: for a 32 x 16 bitmap with two images, index 1 copies from x =
  // 16.
  image.Canvas()->CopyRect(Rect(0, 0, place.Width(), place.Height()), *glyph->Canvas(),
                           Bounds(index * place.Width(), 0, place.Width(), place.Height()));
  // Taken from the whole strip rather than the cut piece, so both images use the same transparent
  // colour.
  image.SetTransparentColor(glyph->TransparentColor());
  image.SetTransparent(true);
  c.Draw(place.Left, place.Top, &image);
}

}  // namespace dizo
