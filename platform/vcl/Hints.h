// The hint record of CM_HINTSHOW: before a control's hint shows, the
// control receives CM_HINTSHOW with LParam pointing at a THintInfo and may
// change the text, its position and the rectangle within which the pointer
// may move without the hint being asked for again; a non-zero Result keeps
// the hint from showing.
#pragma once

#include "platform/vcl/Graphics.h"

namespace vcl {

class TControl;

struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint CursorPos;  // the pointer, in the control's client coordinates
  TPoint HintPos;    // where the hint shows, in screen coordinates
  TRect CursorRect;  // the area of the hint, in the control's client coordinates
  AnsiString HintStr;
  int HideTimeout = 0;
};

}  // namespace vcl

namespace vcl {

// Asks the control for its hint at the pointer (client coordinates):
// CM_HINTSHOW with the record filled in from the control's hint; true when
// the hint is to show (info then holds its text and place).
bool GetControlHint(TControl* control, TPoint cursorPos, THintInfo& info);
// Hides a shown hint, so that the next pause asks for it anew.
void CancelHint();

}  // namespace vcl
