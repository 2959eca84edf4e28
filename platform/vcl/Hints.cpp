/*
 * Asks a control for its hint through CM_HINTSHOW, hides a hint that is up, and implements the
 * popup window that code can show as a hint by itself. For that window, CalcHintRect measures the
 * text at 0, 0, the caller moves the rectangle to its place on the screen, and ActivateHint shows
 * it. CalcHintRect and Paint use the same margins and break flags, so the drawn text fits the
 * measured size.
 */
#include "platform/vcl/Hints.h"

#include <algorithm>

#include <QApplication>
#include <QToolTip>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace vcl {

bool GetControlHint(TControl* control, TPoint cursorPos, THintInfo& info) {
  info.HintControl = control;
  info.CursorPos = cursorPos;
  // The default place is 20 pixels below the pointer; it is set before the message goes out, so
  // the control can still change it.
  info.HintPos = control->ClientToScreen(Point(cursorPos.x, cursorPos.y + 20));
  info.CursorRect = control->ClientRect();
  info.HintStr = GetShortHint(control->Hint());
  LRESULT refused = control->Perform(CM_HINTSHOW, 0, LPARAM(&info));
  // The text is tested after the message, so a control without a hint can supply one in its
  // handler.
  return refused == 0 && !info.HintStr.empty();
}

void CancelHint() {
  if (QApplication::instance() != nullptr) QToolTip::hideText();
}

void TApplication::CancelHint() { vcl::CancelHint(); }

}  // namespace vcl

namespace vcl {

VCL_IMPLEMENT_CLASS(THintWindow)

namespace {
// Between the frame and the text.
constexpr int HintMarginX = 3, HintMarginY = 1;
}  // namespace

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisibleFlag(false);
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_POPUP;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = 0;
}

TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint) {
  TCanvas measure;
  measure.Font()->Assign(Font());
  TRect r = Rect(0, 0, std::max(1, maxWidth), 0);
  DrawText(&measure, hint, -1, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // Each side takes the one-pixel frame and the margin: text 50 wide needs 50 + 2 * (1 + 3) = 58.
  r.Right += 2 * (1 + HintMarginX);
  r.Bottom += 2 * (1 + HintMarginY);
  return r;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& hint) {
  SetCaption(hint);
  int width = rect.Width(), height = rect.Height();
  if (Screen != nullptr) {
    // The outer max wins: a hint wider than the screen starts at 0 and runs off the right side.
    rect.Left = std::max(0, std::min(rect.Left, Screen->Width() - width));
    rect.Top = std::max(0, std::min(rect.Top, Screen->Height() - height));
  }
  if (Parent() != nullptr) SetParent(nullptr);
  SetBounds(rect.Left, rect.Top, width, height);
  SetVisible(true);
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  SetVisible(false);
  if (HandleAllocated()) DestroyHandle();
}

void THintWindow::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Color());
  c.Brush()->SetColor(clWindowFrame);
  c.FrameRect(r);
  c.Font()->Assign(Font());
  c.Brush()->SetStyle(bsClear);
  TRect text = Rect(r.Left + 1 + HintMarginX, r.Top + 1 + HintMarginY, r.Right - 1 - HintMarginX,
                    r.Bottom - 1 - HintMarginY);
  DrawText(&c, Caption(), -1, text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace vcl
