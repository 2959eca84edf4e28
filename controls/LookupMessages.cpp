/*
 * Picks the window that answers a control's lookup request and sends the message there at once;
 * the call returns only after that window has handled it.
 */
#include "controls/LookupMessages.h"

#include "platform/vcl/Forms.h"

namespace dizo {

using namespace vcl;

TWinControl* LookupMessageTarget(const TControl* control) {
  if (control == nullptr) return nullptr;
  if (auto* owner = dynamic_cast<TWinControl*>(control->Owner())) return owner;
  return GetParentForm(control);
}

bool SendLookupMessage(TWinControl* control, UINT msg) {
  TWinControl* target = LookupMessageTarget(control);
  if (target == nullptr) return false;
  SendMessage(target->Handle(), msg, 0, reinterpret_cast<LPARAM>(control));
  return true;
}

}  // namespace dizo
