// TMzRadioButton and TMzCheckBox: a radio button and a check box that paint
// their captions again with their own font after the standard painting, so
// that the caption shows in the control's character set. Only radio buttons
// of this class on the same parent form a group.
#pragma once

#include "platform/vcl/StdCtrls.h"

namespace dizo {

using vcl::AnsiString;

// The width the standard painting gives the box or circle before the
// caption, by the font's point size.
int CaptionGlyphWidth(int fontSize);

class TMzRadioButton : public vcl::TButtonControl {
  VCL_CLASS(TMzRadioButton, vcl::TButtonControl)
  explicit TMzRadioButton(vcl::TComponent* AOwner);

  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment value);
  bool Checked() const { return checked_; }
  // On a change: a tab stop exactly when checked; checking unchecks the
  // other TMzRadioButtons of the parent and fires a click (not while loading).
  void SetChecked(bool value);
  // The mouse (or space bar) checks the button.
  void Click() override;
  void PaintWindow(vcl::TCanvas& canvas) override;
  // Where the caption is painted again.
  vcl::TRect CaptionRect() const;

 protected:
  void DefaultChar(char ch) override;
  VCL_MESSAGE(TMzRadioButton, vcl::CM_DIALOGCHAR, CMDialogChar)
  VCL_MESSAGE(TMzRadioButton, vcl::CM_ENABLEDCHANGED, CMEnabledChanged)

 private:
  vcl::TAlignment alignment_ = vcl::taRightJustify;
  bool checked_ = false;
};

class TMzCheckBox : public vcl::TCheckBox {
  VCL_CLASS(TMzCheckBox, vcl::TCheckBox)
  explicit TMzCheckBox(vcl::TComponent* AOwner);
  void PaintWindow(vcl::TCanvas& canvas) override;
  // The caption's rectangle and whether it is drawn right-aligned in it
  // (left justify) and vertically centred.
  struct TCaptionPlace {
    vcl::TRect Text;   // where the caption is drawn
    vcl::TRect Erase;  // what is filled with the colour first
    bool RightAligned = false;
    bool Centred = true;
  };
  TCaptionPlace CaptionPlace() const;
};

}  // namespace dizo
