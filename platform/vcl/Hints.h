// The hint record of CM_HINTSHOW: before a control's hint shows, the
// control receives CM_HINTSHOW with LParam pointing at a THintInfo and may
// change the text, its position and the rectangle within which the pointer
// may move without the hint being asked for again; a non-zero Result keeps
// the hint from showing.
#pragma once

#include "platform/vcl/Controls.h"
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

namespace vcl {

// A hint shown by code: a frameless window that stays on top without taking
// the activation, with its caption drawn on its colour in its font (a list
// shows its cut-off item this way). ActivateHint places and shows it,
// moved back within the desktop; ReleaseHandle takes it away.
class THintWindow : public TCustomControl {
  VCL_CLASS(THintWindow, TCustomControl)
  explicit THintWindow(TComponent* AOwner);
  // The window rectangle (at 0, 0) that the hint needs, lines broken at
  // maxWidth.
  virtual TRect CalcHintRect(int maxWidth, const AnsiString& hint);
  // rect in screen coordinates.
  virtual void ActivateHint(TRect rect, const AnsiString& hint);
  void ReleaseHandle();
  // Shown by ActivateHint and not yet released.
  bool Active() const { return Visible(); }
  void CreateParams(TCreateParams& params) override;

 protected:
  void Paint() override;
};

}  // namespace vcl
