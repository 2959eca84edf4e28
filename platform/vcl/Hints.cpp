#include "platform/vcl/Hints.h"

#include <QToolTip>

#include "platform/vcl/Controls.h"

namespace vcl {

bool GetControlHint(TControl* control, TPoint cursorPos, THintInfo& info) {
  info.HintControl = control;
  info.CursorPos = cursorPos;
  info.HintPos = control->ClientToScreen(Point(cursorPos.x, cursorPos.y + 20));
  info.CursorRect = control->ClientRect();
  info.HintStr = GetShortHint(control->Hint());
  LRESULT refused = control->Perform(CM_HINTSHOW, 0, LPARAM(&info));
  return refused == 0 && !info.HintStr.empty();
}

void CancelHint() { QToolTip::hideText(); }

}  // namespace vcl
