// TF2Button: the flat lookup button beside an edit that asks the owner form
// to open the lookup window for that edit.
#pragma once

#include "controls/GSpeedButton.h"

namespace dizo {

class TF2Button : public TGSpeedButton {
  VCL_CLASS(TF2Button, TGSpeedButton)
  explicit TF2Button(vcl::TComponent* AOwner);

  // The edit the button serves. Another TF2Button that the button's parent
  // owns may not serve it too: the error dialog is shown and the old control
  // kept.
  vcl::TWinControl* F2Control() const { return f2Control_; }
  void SetF2Control(vcl::TWinControl* value);
  // Square, as high as the control, Gap pixels right of it.
  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool value);
  int Gap() const { return gap_; }
  void SetGap(int value);
  void AlignToControl();

  // The ordinary click, then the control is focused and, when it has the
  // focus, its owner form gets WM_USER+10 for it.
  void Click() override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  vcl::TWinControl* f2Control_ = nullptr;
  bool autoAlign_ = true;
  int gap_ = 2;
};

}  // namespace dizo
