/*
 * The edit adds nothing to its base; the button just starts out flat.
 */
#include "platform/vcl/wwDBEdit.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwDBEdit)
VCL_IMPLEMENT_CLASS(TwwIButton)

TwwDBEdit::TwwDBEdit(TComponent* AOwner) : TDBEdit(AOwner) {}

TwwIButton::TwwIButton(TComponent* AOwner) : TSpeedButton(AOwner) { SetFlat(true); }

}  // namespace vcl
