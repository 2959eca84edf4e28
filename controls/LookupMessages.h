// The lookup messages that controls send to their owner form: the form opens
// its F2, F3, F4 or F11 lookup window for the control named in LParam (the
// control's address; WParam 0).
#pragma once

#include "platform/vcl/Controls.h"

namespace dizo {

constexpr vcl::UINT WM_OPENF2WINDOW = vcl::WM_USER + 10;
constexpr vcl::UINT WM_OPENF3WINDOW = vcl::WM_USER + 11;
constexpr vcl::UINT WM_OPENF4WINDOW = vcl::WM_USER + 12;
constexpr vcl::UINT WM_OPENF11WINDOW = vcl::WM_USER + 13;

// The window the lookup messages of the control go to: its owner when that
// is a windowed control (the form), else the form the control is on;
// nullptr when there is neither.
vcl::TWinControl* LookupMessageTarget(const vcl::TControl* control);

// Sends msg (WParam 0, LParam the control) to the control's target; false
// when there is none.
bool SendLookupMessage(vcl::TWinControl* control, vcl::UINT msg = WM_OPENF2WINDOW);

}  // namespace dizo
