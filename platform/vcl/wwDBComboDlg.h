// The grid package's combo dialog: a data-aware edit with a button at its
// right edge. The button (or Alt+Down, Ctrl+Enter) fires OnCustomDlg, where
// the program opens a dialog of its own and writes the chosen value back.
// The edit also serves as a data grid's in-place control of a field.
#pragma once

#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBCtrls.h"

namespace vcl {

class TwwDBComboDlg : public TDBEdit {
  VCL_CLASS(TwwDBComboDlg, TDBEdit)
  explicit TwwDBComboDlg(TComponent* AOwner);

  // The button (a child of the edit, laid out at its right edge).
  TSpeedButton* Button() const { return button_; }
  bool ShowButton() const { return showButton_; }
  void SetShowButton(bool value);
  // 0: as wide as the edit's client height.
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);

  TNotifyEvent OnCustomDlg;

  // What the button does: OnCustomDlg (nothing when unassigned or when the
  // edit is disabled).
  virtual void ButtonClick();
  void SetBounds(int left, int top, int width, int height) override;
  void SetEnabled(bool v) override;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void LayoutButton();

 private:
  TSpeedButton* button_ = nullptr;
  bool showButton_ = true;
  int buttonWidth_ = 0;
};

}  // namespace vcl
