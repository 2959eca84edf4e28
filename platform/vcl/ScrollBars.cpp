/*
 * Turns mouse presses and drags on a drawn bar into scroll messages, and scroll messages into
 * positions. A press goes through HitTest and Send to the control; the control's handler is
 * expected to call PositionFor or Scroll, because the arrow, track and thumb handlers here leave
 * position_ alone. A drag keeps its state in dragging_, grab_ and trackPos_ from MouseDown to
 * MouseUp. ThumbRect maps a position to pixels and PositionAt maps pixels back, so both must use
 * the same arrow and track sizes.
 */
#include "platform/vcl/ScrollBars.h"

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Controls.h"

namespace vcl {

namespace {
constexpr int MinThumb = 8;
}

// The limits are stored before the clamp because MaxPosition reads them. With SetRange(0, 99, 10)
// the last position is 90, so an old position of 95 becomes 90.
void TStdScrollBar::SetRange(int min, int max, int page) {
  min_ = min;
  max_ = std::max(min, max);
  page_ = std::max(1, page);
  position_ = std::clamp(position_, min_, MaxPosition());
  trackPos_ = position_;
}

int TStdScrollBar::MaxPosition() const { return std::max(min_, max_ - page_ + 1); }

// trackPos_ follows even when the position stays the same, so the early return must come after it.
bool TStdScrollBar::SetPosition(int position) {
  position = std::clamp(position, min_, MaxPosition());
  trackPos_ = position;
  if (position == position_) return false;
  position_ = position;
  return true;
}

void TStdScrollBar::SetTrackPosition(int position) { trackPos_ = std::clamp(position, min_, MaxPosition()); }

// Line and page results are not clamped here; SetPosition does that. SB_ENDSCROLL falls to the
// default and asks for the current position, so it moves nothing.
int TStdScrollBar::PositionFor(WPARAM wParam, int line) const {
  switch (LoWord(wParam)) {
    case SB_LINEUP:
      return position_ - line;
    case SB_LINEDOWN:
      return position_ + line;
    case SB_PAGEUP:
      return position_ - page_;
    case SB_PAGEDOWN:
      return position_ + page_;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      Word carried = HiWord(wParam);
      return carried == Word(std::clamp(trackPos_, 0, 0xFFFF)) ? trackPos_ : int(carried);
    }
    case SB_TOP:
      return min_;
    case SB_BOTTOM:
      return MaxPosition();
    default:
      return position_;
  }
}

TRect TStdScrollBar::ThumbRect(const TRect& bar) const {
  bool v = kind_ == sbVertical;
  int start = v ? bar.Top : bar.Left;
  int length = v ? bar.Height() : bar.Width();
  int arrow = std::min(ScrollBarSize, length / 2);
  int track = length - 2 * arrow;
  if (!Scrollable() || track < MinThumb) return {};
  long long span = (long long)(max_ - min_) + 1;
  int thumb = std::clamp(int((long long)track * page_ / span), MinThumb, track);
  int travel = track - thumb;
  int range = MaxPosition() - min_;
  int shown = dragging_ ? trackPos_ : position_;
  int offset = range > 0 ? int((long long)travel * (shown - min_) / range) : 0;
  int a = start + arrow + offset;
  return v ? Rect(bar.Left, a, bar.Right, a + thumb) : Rect(a, bar.Top, a + thumb, bar.Bottom);
}

int TStdScrollBar::HitTest(const TRect& bar, TPoint p) const {
  if (!bar.Contains(p)) return -1;
  bool v = kind_ == sbVertical;
  int start = v ? bar.Top : bar.Left;
  int length = v ? bar.Height() : bar.Width();
  int arrow = std::min(ScrollBarSize, length / 2);
  int at = Along(p);
  if (at < start + arrow) return SB_LINEUP;
  if (at >= start + length - arrow) return SB_LINEDOWN;
  TRect thumb = ThumbRect(bar);
  if (thumb.Width() == 0) return -1;
  int thumbStart = v ? thumb.Top : thumb.Left;
  int thumbEnd = v ? thumb.Bottom : thumb.Right;
  if (at < thumbStart) return SB_PAGEUP;
  if (at >= thumbEnd) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

// Inverse of ThumbRect, rounded to the nearest position by adding half the travel. On the bar of
// that example a thumb start of 61 gives offset 45 and position 45.
int TStdScrollBar::PositionAt(const TRect& bar, int thumbStart) const {
  bool v = kind_ == sbVertical;
  int start = v ? bar.Top : bar.Left;
  int length = v ? bar.Height() : bar.Width();
  int arrow = std::min(ScrollBarSize, length / 2);
  TRect thumb = ThumbRect(bar);
  int travel = length - 2 * arrow - (v ? thumb.Height() : thumb.Width());
  if (travel <= 0) return min_;
  int range = MaxPosition() - min_;
  long long offset = std::clamp(thumbStart - start - arrow, 0, travel);
  return min_ + int((offset * range + travel / 2) / travel);
}

void TStdScrollBar::Paint(TCanvas& c, const TRect& bar, bool enabled) const {
  if (bar.Width() <= 0 || bar.Height() <= 0) return;
  bool v = kind_ == sbVertical;
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(cl3DLight);
  c.FillRect(bar);
  int length = v ? bar.Height() : bar.Width();
  int arrow = std::min(ScrollBarSize, length / 2);
  UINT inactive = enabled && Scrollable() ? 0 : DFCS_INACTIVE;
  TRect first = v ? Rect(bar.Left, bar.Top, bar.Right, bar.Top + arrow)
                  : Rect(bar.Left, bar.Top, bar.Left + arrow, bar.Bottom);
  TRect last = v ? Rect(bar.Left, bar.Bottom - arrow, bar.Right, bar.Bottom)
                 : Rect(bar.Right - arrow, bar.Top, bar.Right, bar.Bottom);
  DrawFrameControl(&c, first, DFC_SCROLL, (v ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(&c, last, DFC_SCROLL, (v ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  TRect thumb = ThumbRect(bar);
  if (enabled && thumb.Width() > 0) DrawFrameControl(&c, thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

// The position is clamped rather than cut to 16 bits: 70000 travels as 65535, not as 4464.
void TStdScrollBar::Send(TControl* control, Word code, int position) const {
  control->Perform(Message(), WPARAM(DWORD(code) | (DWORD(Word(std::clamp(position, 0, 0xFFFF))) << 16)), 0);
}

// The high word is signed. A delta of 240 is two notches and sends six line scrolls; a delta
// smaller than 120 counts as a whole notch.
void ScrollByWheel(TControl* control, WPARAM wParam) {
  int delta = SmallInt(HiWord(wParam));
  int notches = delta / 120;
  if (notches == 0 && delta != 0) notches = delta > 0 ? 1 : -1;
  Word code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
  // A scroll handler may destroy the control, so its existence is checked before each message.
  for (int i = 0; i < std::abs(notches) * WheelScrollLines && ControlExists(control); ++i)
    control->Perform(WM_VSCROLL, code, 0);
  if (ControlExists(control)) control->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
}

bool TStdScrollBar::MouseDown(TControl* control, const TRect& bar, TPoint p) {
  if (!Visible) return false;
  int code = HitTest(bar, p);
  // A press between the arrows of a bar without a thumb is still reported as handled, so it does
  // not reach the content underneath.
  if (code < 0) return bar.Contains(p);
  if (code == SB_THUMBTRACK) {
    TRect thumb = ThumbRect(bar);
    dragging_ = true;
    // The distance from the thumb's start to the mouse is kept, so the thumb does not jump to the
    // pointer on the first move.
    grab_ = Along(p) - (kind_ == sbVertical ? thumb.Top : thumb.Left);
    trackPos_ = position_;
    return true;
  }
  Send(control, Word(code), position_);
  Send(control, SB_ENDSCROLL, position_);
  return true;
}

bool TStdScrollBar::MouseMove(TControl* control, const TRect& bar, TPoint p) {
  if (!dragging_) return false;
  int pos = PositionAt(bar, Along(p) - grab_);
  if (pos != trackPos_) {
    trackPos_ = pos;
    Send(control, SB_THUMBTRACK, pos);
  }
  return true;
}

bool TStdScrollBar::MouseUp(TControl* control, const TRect& bar, TPoint p) {
  if (!dragging_) return false;
  int pos = PositionAt(bar, Along(p) - grab_);
  trackPos_ = pos;
  // The drag ends before the messages go out, so their handlers see Dragging() as false and
  // ThumbRect uses position_ again.
  dragging_ = false;
  Send(control, SB_THUMBPOSITION, pos);
  Send(control, SB_ENDSCROLL, position_);
  return true;
}

}  // namespace vcl
