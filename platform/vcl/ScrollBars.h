// The standard scroll bars of a window: the bars that a control which
// scrolls draws along its right and bottom edges. Each keeps its range, page
// and position as SCROLLINFO does, answers which part the mouse is on, gives
// the position a WM_HSCROLL/WM_VSCROLL scroll code asks for, and turns a
// press, drag and release on it into those messages.
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

namespace vcl {

class TControl;

// The lines one notch of the mouse wheel scrolls.
constexpr int WheelScrollLines = 3;
// Turns a WM_MOUSEWHEEL into the control's WM_VSCROLL line scrolls (up for
// a turn away from the person).
void ScrollByWheel(TControl* control, WPARAM wParam);

enum TScrollBarKind { sbHorizontal, sbVertical };

// The width of a vertical bar and the height of a horizontal one.
constexpr int ScrollBarSize = 16;

class TStdScrollBar {
 public:
  explicit TStdScrollBar(TScrollBarKind kind) : kind_(kind) {}
  TScrollBarKind Kind() const { return kind_; }
  bool Visible = false;

  // Positions min..max (inclusive), page of them seen at once; the position
  // is clamped into the new range.
  void SetRange(int min, int max, int page);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Page() const { return page_; }
  int Position() const { return position_; }
  // The last position the bar can take: the page ends at Max.
  int MaxPosition() const;
  // Clamped to Min..MaxPosition; true when the position changed.
  bool SetPosition(int position);
  // True when there is something to scroll (the range exceeds the page).
  bool Scrollable() const { return MaxPosition() > min_; }

  // The position that the WParam of a WM_HSCROLL/WM_VSCROLL asks for: a
  // line moves by line, a page by the page; SB_THUMBTRACK and
  // SB_THUMBPOSITION go to the position the message carries, or, for the
  // bar's own drag, to its full tracked position (a message carries only 16
  // bits, too few for a long list).
  int PositionFor(WPARAM wParam, int line = 1) const;
  // Moves to PositionFor(wParam, line); true when the position changed.
  bool Scroll(WPARAM wParam, int line = 1) { return SetPosition(PositionFor(wParam, line)); }
  int TrackPosition() const { return trackPos_; }
  void SetTrackPosition(int position);

  // The parts of the bar in rect: the arrows at both ends, the thumb
  // between them, the track around the thumb.
  TRect ThumbRect(const TRect& bar) const;
  // The scroll code a press at p gives (SB_LINEUP, SB_LINEDOWN on the
  // arrows, SB_PAGEUP, SB_PAGEDOWN on the track, SB_THUMBTRACK on the
  // thumb), or -1 outside the bar.
  int HitTest(const TRect& bar, TPoint p) const;
  void Paint(TCanvas& canvas, const TRect& bar, bool enabled) const;

  // The mouse on the bar: a press on an arrow or on the track sends one
  // scroll message to the control; a press on the thumb starts a drag that
  // sends SB_THUMBTRACK on each move, SB_THUMBPOSITION and SB_ENDSCROLL on the
  // release. Each returns true when it handled the mouse.
  bool MouseDown(TControl* control, const TRect& bar, TPoint p);
  bool MouseMove(TControl* control, const TRect& bar, TPoint p);
  bool MouseUp(TControl* control, const TRect& bar, TPoint p);
  bool Dragging() const { return dragging_; }

 private:
  UINT Message() const { return kind_ == sbVertical ? WM_VSCROLL : WM_HSCROLL; }
  void Send(TControl* control, Word code, int position) const;
  int Along(TPoint p) const { return kind_ == sbVertical ? p.y : p.x; }
  int PositionAt(const TRect& bar, int thumbStart) const;

  TScrollBarKind kind_;
  int min_ = 0, max_ = 0, page_ = 1, position_ = 0;
  int trackPos_ = 0;
  bool dragging_ = false;
  int grab_ = 0;  // where on the thumb the drag started
};

}  // namespace vcl
