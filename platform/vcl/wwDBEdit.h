// The grid package's data-aware edit and the small button its edit
// controls carry. The edit is the platform's data-aware edit: the field's
// text, its edit mask, AutoEdit and writing through OnSetText.
#pragma once

#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBCtrls.h"

namespace vcl {

class TwwDBEdit : public TDBEdit {
  VCL_CLASS(TwwDBEdit, TDBEdit)
  explicit TwwDBEdit(TComponent* AOwner);
};

// The button of the package's edit controls (a flat speed button that does
// not take the focus).
class TwwIButton : public TSpeedButton {
  VCL_CLASS(TwwIButton, TSpeedButton)
  explicit TwwIButton(TComponent* AOwner);
};

}  // namespace vcl
