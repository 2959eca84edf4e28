// TBitCheckBox: a three-state check box painted from bitmaps, one per state
// (each may hold a second, disabled picture beside the first).
#pragma once

#include <memory>

#include "platform/vcl/StdCtrls.h"

namespace dizo {

using vcl::AnsiString;

class TBitCheckBox : public vcl::TCustomControl {
  VCL_CLASS(TBitCheckBox, vcl::TCustomControl)
  explicit TBitCheckBox(vcl::TComponent* AOwner);
  ~TBitCheckBox() override;

  // Right justify: picture at the left, caption after it; left justify: the
  // caption at the left, the picture at the right.
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment value);
  bool AllowGrayed = false;
  vcl::TCheckBoxState State() const { return state_; }
  virtual void SetState(vcl::TCheckBoxState value);
  bool Checked() const { return state_ == vcl::cbChecked; }
  void SetChecked(bool value) { SetState(value ? vcl::cbChecked : vcl::cbUnchecked); }

  // An empty (or null) bitmap loads the library's own picture of the state.
  vcl::TBitmap* CheckedGlyph() const { return glyphs_[vcl::cbChecked].get(); }
  vcl::TBitmap* GrayedGlyph() const { return glyphs_[vcl::cbGrayed].get(); }
  vcl::TBitmap* UncheckedGlyph() const { return glyphs_[vcl::cbUnchecked].get(); }
  void SetCheckedGlyph(const vcl::TBitmap* value) { SetGlyph(vcl::cbChecked, value); }
  void SetGrayedGlyph(const vcl::TBitmap* value) { SetGlyph(vcl::cbGrayed, value); }
  void SetUncheckedGlyph(const vcl::TBitmap* value) { SetGlyph(vcl::cbUnchecked, value); }
  // Pictures per bitmap: 1 or 2 (the second is the disabled look); other
  // values are limited to that range.
  int CheckedNumGlyphs() const { return numGlyphs_[vcl::cbChecked]; }
  int GrayedNumGlyphs() const { return numGlyphs_[vcl::cbGrayed]; }
  int UncheckedNumGlyphs() const { return numGlyphs_[vcl::cbUnchecked]; }
  void SetCheckedNumGlyphs(int value) { SetNumGlyphs(vcl::cbChecked, value); }
  void SetGrayedNumGlyphs(int value) { SetNumGlyphs(vcl::cbGrayed, value); }
  void SetUncheckedNumGlyphs(int value) { SetNumGlyphs(vcl::cbUnchecked, value); }

  // Unchecked -> grayed (with AllowGrayed) or checked; checked -> unchecked;
  // grayed -> checked.
  virtual void Toggle();
  // A click toggles, fires OnClick and takes the focus.
  void Click() override;

  // Where Paint puts the caption, and the picture of the current state.
  vcl::TRect CaptionRect();
  vcl::TRect GlyphRect() const;
  // The picture drawn: 0 the enabled one, 1 the disabled one.
  int GlyphImageIndex() const;

 protected:
  void Paint() override;
  void DefaultChar(char ch) override;
  void DoEnter() override;
  void DoExit() override;
  VCL_MESSAGE(TBitCheckBox, vcl::CM_DIALOGCHAR, CMDialogChar)
  VCL_MESSAGE(TBitCheckBox, vcl::CM_ENABLEDCHANGED, CMEnabledChanged)
  VCL_MESSAGE(TBitCheckBox, vcl::CM_TEXTCHANGED, CMTextChanged)
  VCL_MESSAGE(TBitCheckBox, vcl::CM_FONTCHANGED, CMFontChanged)
  vcl::TCheckBoxState state_ = vcl::cbUnchecked;

 private:
  void SetGlyph(vcl::TCheckBoxState which, const vcl::TBitmap* value);
  void SetNumGlyphs(vcl::TCheckBoxState which, int value);
  std::unique_ptr<vcl::TBitmap> glyphs_[3];
  int numGlyphs_[3] = {1, 1, 1};
  vcl::TAlignment alignment_ = vcl::taRightJustify;
};

// True when ch is the accelerator ("&x") of the caption, without regard to case.
bool IsAccelChar(vcl::Word ch, const AnsiString& caption);

}  // namespace dizo
