/*
 * Implements two buttons that show a picture beside their caption. Each holds a TButtonGlyph, a
 * strip of one to four equal pictures, and paints through DrawButtonFace, which places picture and
 * caption as one centred block. The picture index stands for the state: 0 normal, 1 disabled, 2
 * pressed, 3 held down. Setters that change the look store the state and call Invalidate, and
 * PaintWindow or Paint works from the stored state. Speed buttons with the same nonzero group
 * index on one parent release each other through SetDown and UpdateGroup.
 */
#include "platform/vcl/Buttons.h"

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TBitBtn)
VCL_IMPLEMENT_CLASS(TSpeedButton)

VCL_IMPLEMENT_ENUM(TBitBtnKind, "bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                   "bkAbort", "bkRetry", "bkIgnore", "bkAll")
VCL_IMPLEMENT_ENUM(TButtonLayout, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")

VCL_PUBLISHED(TBitBtn) {
  Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind);
  Prop(
      "Glyph", [](TBitBtn& b) { return b.Glyph(); }, [](TBitBtn& b, TBitmap* g) { b.SetGlyph(g); });
  // Setting Glyph can change this count, so a value meant to last has to be set after the picture.
  Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs, "TNumGlyphs");
  Prop("Layout", &TBitBtn::Layout);
}

VCL_PUBLISHED(TSpeedButton) {
  Prop("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption, "TCaption");
  Prop(
      "Glyph", [](TSpeedButton& b) { return b.Glyph(); }, [](TSpeedButton& b, TBitmap* g) { b.SetGlyph(g); });
  Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs, "TNumGlyphs");
  Prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat);
  Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex);
  Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown);
  Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp);
  Prop("Layout", &TSpeedButton::Layout);
}

// ---------------------------------------------------------------------------
// Glyphs

TButtonGlyph::TButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {}
TButtonGlyph::~TButtonGlyph() = default;

// A null bitmap is replaced by an empty one, so glyph_ never becomes null and the other methods
// need no check for it.
void TButtonGlyph::SetGlyph(const TBitmap* bitmap) {
  if (bitmap == nullptr) {
    glyph_ = std::make_unique<TBitmap>();
    return;
  }
  glyph_->Assign(bitmap);
  // A strip of square pictures tells how many it holds, as the platform guesses.
  int w = glyph_->Width(), h = glyph_->Height();
  // A 32 by 16 strip gives 2. An 80 by 16 one would give 5, above the limit, and leaves the count
  // as it was.
  if (h > 0 && w > h && w % h == 0 && w / h <= 4) numGlyphs_ = w / h;
}

void TButtonGlyph::SetNumGlyphs(int n) {
  // Refusing 0 also protects the division in Width.
  if (n < 1 || n > 4) throw EInvalidOperation("NumGlyphs must be 1 to 4, not " + std::to_string(n));
  numGlyphs_ = n;
}

// The width of one picture, not of the strip: 64 pixels with 4 pictures give 16.
int TButtonGlyph::Width() const { return glyph_->Empty() ? 0 : glyph_->Width() / numGlyphs_; }
int TButtonGlyph::Height() const { return glyph_->Empty() ? 0 : glyph_->Height(); }

void TButtonGlyph::Draw(TCanvas& canvas, int x, int y, int index) const {
  if (glyph_->Empty()) return;
  // Without a glyph of its own the disabled state draws the first one faded
  // to grey, so that a disabled button is told from an enabled one.
  const bool fade = index == 1 && numGlyphs_ < 2;
  // A state without a picture falls back to the first one. fade has to be worked out before this,
  // while index still tells the disabled state.
  if (index >= numGlyphs_) index = 0;
  int w = Width(), h = Height();
  // The picture is cut out into a bitmap of its own, so fading it leaves the strip unchanged.
  TBitmap part;
  part.SetSize(w, h);
  part.Canvas()->CopyRect(Rect(0, 0, w, h), *glyph_->Canvas(), Bounds(index * w, 0, w, h));
  const TColor transparent = glyph_->TransparentColor();
  if (fade) {
    TCanvas& pixels = *part.Canvas();
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        const TColor c = pixels.Pixels(px, py);
        // Background pixels must keep the exact transparent colour, or they would be drawn as
        // grey.
        if (c == transparent) continue;
        // The weights add up to 100, so grey stays within 0 to 255 and light within 128 to 255.
        // Pure red gives 76 and then 166.
        const int grey = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
        const int light = 128 + grey / 2;
        pixels.SetPixel(px, py, RGB(light, light, light));
      }
  }
  part.SetTransparent(true);
  part.SetTransparentColor(transparent);
  canvas.Draw(x, y, &part);
}

void DrawButtonFace(TCanvas& c, const TRect& r, const TButtonGlyph& glyph, int glyphIndex,
                    const AnsiString& caption, TButtonLayout layout, bool enabled) {
  const int spacing = 4;
  int gw = glyph.Width(), gh = glyph.Height();
  // The hotkey mark is left out of the width because DrawText shows it as an underline, not as a
  // character.
  int tw = caption.empty() ? 0 : c.TextWidth(StripHotkey(caption));
  int th = caption.empty() ? 0 : c.TextHeight("W");
  bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  // The gap counts only when there are both a picture and a text; otherwise the single part would
  // sit off centre.
  int gap = gw > 0 && tw > 0 ? spacing : 0;
  int totalW = horizontal ? gw + gap + tw : std::max(gw, tw);
  int totalH = horizontal ? std::max(gh, th) : gh + gap + th;
  // In 75 pixels, a 16-pixel picture and a 30-pixel text take 50 with the gap: x is 12 and the
  // text starts at 32. The side layouts use x and the stacked ones y; the other direction is
  // centred separately for each part.
  int x = r.Left + (r.Width() - totalW) / 2, y = r.Top + (r.Height() - totalH) / 2;
  TPoint gp, tp;
  switch (layout) {
    case blGlyphLeft:
      gp = {x, r.Top + (r.Height() - gh) / 2};
      tp = {x + gw + gap, r.Top + (r.Height() - th) / 2};
      break;
    case blGlyphRight:
      tp = {x, r.Top + (r.Height() - th) / 2};
      gp = {x + tw + gap, r.Top + (r.Height() - gh) / 2};
      break;
    case blGlyphTop:
      gp = {r.Left + (r.Width() - gw) / 2, y};
      tp = {r.Left + (r.Width() - tw) / 2, y + gh + gap};
      break;
    case blGlyphBottom:
      tp = {r.Left + (r.Width() - tw) / 2, y};
      gp = {r.Left + (r.Width() - gw) / 2, y + th + gap};
      break;
  }
  glyph.Draw(c, gp.x, gp.y, glyphIndex);
  if (!caption.empty()) {
    // A clear brush keeps the text from painting a box over the face.
    c.Brush()->SetStyle(bsClear);
    // The canvas keeps this colour afterwards; TSpeedButton::Paint assigns the font afresh on each
    // paint.
    if (!enabled) c.Font()->SetColor(clGrayText);
    TRect tr = Bounds(tp.x, tp.y, tw, th);
    DrawText(&c, caption, -1, tr, DT_LEFT | DT_SINGLELINE);
  }
}

// ---------------------------------------------------------------------------
// TBitBtn

AnsiString BitBtnCaption(TBitBtnKind kind) {
  // Indexed by the kind, so the entries here and in BitBtnModalResult must keep the order of
  // TBitBtnKind.
  static const char* const captions[] = {"",       "OK",    "Cancel", "&Help",   "&Yes", "&No",
                                         "&Close", "Abort", "&Retry", "&Ignore", "&All"};
  return captions[kind];
}

TModalResult BitBtnModalResult(TBitBtnKind kind) {
  // bkClose has mrNone because TBitBtn::Click closes the form itself.
  static const TModalResult results[] = {mrNone, mrOk,    mrCancel, mrNone,   mrYes, mrNo,
                                         mrNone, mrAbort, mrRetry,  mrIgnore, mrAll};
  return results[kind];
}

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
TBitBtn::~TBitBtn() = default;

void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  // Only an empty caption or the old kind's own text is replaced: "OK" becomes "Cancel", while
  // "Save" stays. The test needs the old kind_, so kind_ is assigned further down.
  if (Caption().empty() || Caption() == BitBtnCaption(kind_)) SetCaption(BitBtnCaption(kind));
  ModalResult = BitBtnModalResult(kind);
  if (kind == bkOK || kind == bkYes) Default = true;
  if (kind == bkCancel || kind == bkNo) Cancel = true;
  kind_ = kind;
  Invalidate();
}

void TBitBtn::SetGlyph(const TBitmap* bitmap) {
  glyph_.SetGlyph(bitmap);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(int n) {
  glyph_.SetNumGlyphs(n);
  Invalidate();
}

void TBitBtn::Click() {
  if (kind_ == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      TButtonControl::Click();
      // A click handler may destroy this button, so its existence is checked before the form is
      // closed.
      if (ControlExists(this)) form->Close();
      return;
    }
  }
  TButton::Click();
}

void TBitBtn::PaintWindow(TCanvas& c) {
  bool focused = Focused();
  TRect r = PaintButtonFrame(c, focused);
  // Disabled wins over pressed when the picture is chosen.
  DrawButtonFace(c, r, glyph_, Enabled() ? (pressed_ ? 2 : 0) : 1, Caption(), Layout, Enabled());
  if (focused) PaintButtonFocus(c, r);
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 23, 22); }
TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(const TBitmap* bitmap) {
  glyph_.SetGlyph(bitmap);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int n) {
  glyph_.SetNumGlyphs(n);
  Invalidate();
}

void TSpeedButton::SetFlat(bool v) {
  flat_ = v;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int v) {
  groupIndex_ = v;
  // Outside a group a button cannot stay down. One that joins a group while down releases the
  // others through UpdateGroup.
  if (groupIndex_ == 0) down_ = false;
  UpdateGroup();
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v) {
  allowAllUp_ = v;
  // The group shares the setting, as the platform keeps it.
  if (Parent() == nullptr || groupIndex_ == 0) return;
  // Writes the field directly: calling the setter on each button would make the group call itself
  // without end.
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        b != nullptr && b != this && b->groupIndex_ == groupIndex_)
      b->allowAllUp_ = v;
}

void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // Without AllowAllUp a button that is down cannot be released here, only by another of its group
  // going down.
  if (down_ && !allowAllUp_) return;
  down_ = v;
  // down_ must be set by now, as UpdateGroup returns at once for a button that is up.
  if (down_) UpdateGroup();
  Invalidate();
}

void TSpeedButton::UpdateGroup() {
  if (!down_ || groupIndex_ == 0 || Parent() == nullptr) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        b != nullptr && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
      // Set directly because SetDown would refuse to release a button when AllowAllUp is off.
      b->down_ = false;
      b->Invalidate();
    }
}

void TSpeedButton::Click() {
  // The state changes before the inherited Click, so code run from there sees the new Down.
  if (groupIndex_ != 0) {
    if (!down_)
      SetDown(true);
    else if (allowAllUp_)
      SetDown(false);
  }
  TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && Enabled()) {
    // pressing_ lasts while the mouse button is held; down_ is the lasting state of a grouped
    // button.
    pressing_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (pressing_) {
    pressing_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  bool sunk = down_ || pressing_;
  FillBackground(c, r, down_ && !pressing_ ? cl3DLight : Color());
  // A flat button shows an edge only while it is sunk.
  if (!flat_ || sunk) DrawEdge(&c, r, sunk ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  InflateRect(r, -2, -2);
  // The one-pixel shift makes the face seem to move with the press.
  if (sunk) OffsetRect(r, 1, 1);
  c.Font()->Assign(Font());
  // Disabled comes before pressed, and pressed before down. Strips with too few pictures fall back
  // in TButtonGlyph::Draw.
  DrawButtonFace(c, r, glyph_, !Enabled() ? 1 : pressing_ ? 2 : down_ ? 3 : 0, Caption(), Layout, Enabled());
}

}  // namespace vcl
