#include "platform/vcl/Hints.h"

#include <QApplication>
#include <QToolTip>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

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

void CancelHint() {
  if (QApplication::instance() != nullptr) QToolTip::hideText();
}

void TApplication::CancelHint() { vcl::CancelHint(); }

}  // namespace vcl
