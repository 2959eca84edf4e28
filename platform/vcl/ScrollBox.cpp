/*
 * Scrolls a container by moving its child controls. Scroll messages, the wheel, focus changes and
 * SetPosition lead to ScrollTo, which clamps the new position in the bar and passes the difference
 * to ScrollBy. UpdateScrollBars derives the ranges, decides which bars show and pulls the content
 * back when a range shrinks; it runs after layout, size and child changes and before a position is
 * used. The scrolling_ flag keeps it from running while the children are being moved, since their
 * places and the bar positions disagree until the last one is done.
 */
#include "platform/vcl/ScrollBox.h"

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TScrollingWinControl)
VCL_IMPLEMENT_CLASS(TScrollBox)

VCL_PUBLISHED(TScrollingWinControl) {
  Prop("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll);
  Prop("BorderStyle", &TScrollingWinControl::BorderStyle, &TScrollingWinControl::SetBorderStyle);
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : control_(control), bar_(kind) {}

void TControlScrollBar::SetPosition(int position) { control_->ScrollTo(*this, position); }

// AutoScroll is switched off because UpdateScrollBars would otherwise replace this range with the
// children's extent. The range is stored first, since SetAutoScroll runs that update.
void TControlScrollBar::SetRange(int range) {
  range_ = std::max(0, range);
  control_->SetAutoScroll(false);
}

// This is permission only; UpdateScrollBars decides whether the bar is shown.
void TControlScrollBar::SetVisible(bool v) {
  visible_ = v;
  control_->UpdateScrollBars();
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner), hbar_(this, sbHorizontal), vbar_(this, sbVertical) {
  ControlStyle.Include(csAcceptsControls);
}

TScrollingWinControl::~TScrollingWinControl() = default;

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetBorderStyle(bsSingle);
}

void TScrollingWinControl::SetAutoScroll(bool v) {
  autoScroll_ = v;
  UpdateScrollBars();
}

void TScrollingWinControl::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  UpdateScrollBars();
  Realign();
}

TRect TScrollingWinControl::ClientRect() const {
  int b = Border();
  TRect r = Rect(b, b, std::max(b, Width() - b), std::max(b, Height() - b));
  if (vbar_.bar_.Visible) r.Right = std::max(r.Left, r.Right - ScrollBarSize);
  if (hbar_.bar_.Visible) r.Bottom = std::max(r.Top, r.Bottom - ScrollBarSize);
  return r;
}

TRect TScrollingWinControl::VertScrollBarRect() const {
  if (!vbar_.bar_.Visible) return {};
  int b = Border();
  return Rect(Width() - b - ScrollBarSize, b, Width() - b,
              Height() - b - (hbar_.bar_.Visible ? ScrollBarSize : 0));
}

TRect TScrollingWinControl::HorzScrollBarRect() const {
  if (!hbar_.bar_.Visible) return {};
  int b = Border();
  return Rect(b, Height() - b - ScrollBarSize, Width() - b - (vbar_.bar_.Visible ? ScrollBarSize : 0),
              Height() - b);
}

void TScrollingWinControl::UpdateScrollBars() {
  if (scrolling_) return;
  int b = Border();
  if (autoScroll_) {
    // The content reaches to the farthest child, counted from the unscrolled origin.
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Visible()) continue;
      // Adding the scroll position undoes the shift of the child. With a border of 2 and position
      // 30, a child 100 wide at Left -28 reaches to 100.
      right = std::max(right, c->Left() + c->Width() + hbar_.Position() - b);
      bottom = std::max(bottom, c->Top() + c->Height() + vbar_.Position() - b);
    }
    hbar_.range_ = right;
    vbar_.range_ = bottom;
  }
  bool wasH = hbar_.bar_.Visible, wasV = vbar_.bar_.Visible;
  int fullWidth = std::max(0, Width() - 2 * b), fullHeight = std::max(0, Height() - 2 * b);
  bool h = false, v = false;
  // One bar takes room from the other, so a second pass is needed. In a 100 by 100 area with
  // content 95 wide and 120 high, the first pass shows the vertical bar alone; the second finds 95
  // greater than 84 and shows both.
  for (int pass = 0; pass < 2; ++pass) {
    h = hbar_.visible_ && hbar_.range_ > fullWidth - (v ? ScrollBarSize : 0);
    v = vbar_.visible_ && vbar_.range_ > fullHeight - (h ? ScrollBarSize : 0);
  }
  hbar_.bar_.Visible = h;
  vbar_.bar_.Visible = v;
  TRect client = ClientRect();
  int oldH = hbar_.Position(), oldV = vbar_.Position();
  // The bar's maximum is inclusive, hence the minus one. A range of 300 with 100 visible becomes
  // 0..299 with page 100, whose last position is 200.
  hbar_.bar_.SetRange(0, std::max(0, hbar_.range_ - 1), std::max(1, client.Width()));
  vbar_.bar_.SetRange(0, std::max(0, vbar_.range_ - 1), std::max(1, client.Height()));
  // A bar that is not shown goes back to 0, even if its content is larger than the window because
  // SetVisible(false) hid it.
  if (!h) hbar_.bar_.SetPosition(0);
  if (!v) vbar_.bar_.SetPosition(0);
  // A range that shrank below the position pulls the content back.
  if (hbar_.Position() != oldH || vbar_.Position() != oldV) {
    scrolling_ = true;
    // The children move against the change: a position that falls from 50 to 20 shifts them by
    // +30.
    int dx = oldH - hbar_.Position(), dy = oldV - vbar_.Position();
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    scrolling_ = false;
  }
  if (h != wasH || v != wasV) Changed();
}

// Moves the children without touching the bar positions, so ScrollTo sets the bar first. The flag
// is restored on an exception too; left set, it would stop all later range updates.
void TScrollingWinControl::ScrollBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  scrolling_ = true;
  try {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
  } catch (...) {
    scrolling_ = false;
    throw;
  }
  scrolling_ = false;
  // The inherited Invalidate is called directly, since the override here would run
  // UpdateScrollBars again.
  TWinControl::Invalidate();
}

// The ranges are refreshed before the clamp, and the distance is taken from the position really
// reached. From 20, a request for 500 with a last position of 200 moves the children by -180.
void TScrollingWinControl::ScrollTo(TControlScrollBar& bar, int position) {
  UpdateScrollBars();
  int old = bar.Position();
  bar.bar_.SetPosition(position);
  int delta = old - bar.Position();
  if (delta == 0) return;
  if (bar.Kind() == sbHorizontal)
    ScrollBy(delta, 0);
  else
    ScrollBy(0, delta);
}

void TScrollingWinControl::ScrollInView(TControl* control) {
  if (control == nullptr || !ContainsControl(control) || control == this) return;
  UpdateScrollBars();
  // The control's rectangle in this window's coordinates.
  TRect r = control->BoundsRect();
  // Each parent between the control and this window adds its own offset, so a deeply nested
  // control is placed correctly.
  for (TWinControl* p = control->Parent(); p != nullptr && p != this; p = p->Parent())
    OffsetRect(r, p->Left(), p->Top());
  TRect client = ClientRect();
  // Gives the smallest scroll that shows the span. For a view 0..100, a span 80..130 needs 30. A
  // span 20..200 does not fit, so min picks 20 and its start is lined up with the view instead of
  // its end.
  auto need = [](int start, int end, int lo, int hi) {
    if (end > hi) return std::min(end - hi, start - lo);
    if (start < lo) return start - lo;
    return 0;
  };
  int dx = need(r.Left, r.Right, client.Left, client.Right);
  int dy = need(r.Top, r.Bottom, client.Top, client.Bottom);
  if (dx != 0) ScrollTo(hbar_, hbar_.Position() + dx);
  if (dy != 0) ScrollTo(vbar_, vbar_.Position() + dy);
}

void TScrollingWinControl::CMFocusChanged(TMessage& m) {
  // The pointer comes in a message, so ControlExists is asked before the control is used.
  auto* control = reinterpret_cast<TControl*>(m.LParam);
  if (autoScroll_ && control != nullptr && ControlExists(control)) ScrollInView(control);
}

// The update comes first so that a page scroll uses the current client width; ScrollTo then clamps
// the result.
void TScrollingWinControl::WMHScroll(TMessage& m) {
  UpdateScrollBars();
  ScrollTo(hbar_, hbar_.bar_.PositionFor(m.WParam, hbar_.Increment));
}

void TScrollingWinControl::WMMouseWheel(TMessage& m) {
  ScrollByWheel(this, m.WParam);
  m.Result = 1;
}

void TScrollingWinControl::WMVScroll(TMessage& m) {
  UpdateScrollBars();
  ScrollTo(vbar_, vbar_.bar_.PositionFor(m.WParam, vbar_.Increment));
}

void TScrollingWinControl::AlignControls(TRect& rect) {
  // The inherited layout places the children first, as their final bounds decide the ranges.
  TWinControl::AlignControls(rect);
  UpdateScrollBars();
}

void TScrollingWinControl::Resize() {
  UpdateScrollBars();
  TWinControl::Resize();
}

void TScrollingWinControl::ChildBoundsChanged(TControl*) { UpdateScrollBars(); }

void TScrollingWinControl::Invalidate() {
  // A child moved or resized: the ranges follow it.
  UpdateScrollBars();
  TWinControl::Invalidate();
}

// The vertical bar is asked first, then the horizontal one. tracking_ is set just for a thumb
// drag; an arrow or track press has already sent its messages and leaves it null. The inherited
// handler runs in either case.
void TScrollingWinControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    UpdateScrollBars();
    if (vbar_.bar_.MouseDown(this, VertScrollBarRect(), {x, y}))
      tracking_ = vbar_.bar_.Dragging() ? &vbar_.bar_ : nullptr;
    else if (hbar_.bar_.MouseDown(this, HorzScrollBarRect(), {x, y}))
      tracking_ = hbar_.bar_.Dragging() ? &hbar_.bar_ : nullptr;
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TScrollingWinControl::MouseMove(TShiftState shift, int x, int y) {
  if (tracking_ == &vbar_.bar_) vbar_.bar_.MouseMove(this, VertScrollBarRect(), {x, y});
  if (tracking_ == &hbar_.bar_) hbar_.bar_.MouseMove(this, HorzScrollBarRect(), {x, y});
  TWinControl::MouseMove(shift, x, y);
}

void TScrollingWinControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (tracking_ == &vbar_.bar_) vbar_.bar_.MouseUp(this, VertScrollBarRect(), {x, y});
  if (tracking_ == &hbar_.bar_) hbar_.bar_.MouseUp(this, HorzScrollBarRect(), {x, y});
  tracking_ = nullptr;
  TWinControl::MouseUp(button, shift, x, y);
}

void TScrollingWinControl::PaintWindow(TCanvas& canvas) { PaintFrame(canvas); }

std::vector<TRect> TScrollingWinControl::FrameRects() const {
  std::vector<TRect> rects;
  int b = Border(), w = Width(), h = Height();
  if (b > 0) {
    rects.push_back(Rect(0, 0, w, b));
    rects.push_back(Rect(0, h - b, w, h));
    rects.push_back(Rect(0, 0, b, h));
    rects.push_back(Rect(w - b, 0, w, h));
  }
  TRect v = VertScrollBarRect(), hr = HorzScrollBarRect();
  // The rectangle is stretched down to the border so that it also covers the corner between the
  // two bars, which PaintFrame fills.
  if (v.Width() > 0) rects.push_back(Rect(v.Left, v.Top, v.Right, h - b));
  if (hr.Width() > 0) rects.push_back(hr);
  return rects;
}

void TScrollingWinControl::PaintFrame(TCanvas& c) {
  bool enabled = Enabled();
  if (vbar_.bar_.Visible) vbar_.bar_.Paint(c, VertScrollBarRect(), enabled);
  if (hbar_.bar_.Visible) hbar_.bar_.Paint(c, HorzScrollBarRect(), enabled);
  if (vbar_.bar_.Visible && hbar_.bar_.Visible) {
    TRect v = VertScrollBarRect();
    FillBackground(c, Rect(v.Left, v.Bottom, v.Right, v.Bottom + ScrollBarSize), clBtnFace);
  }
  if (borderStyle_ == bsSingle) {
    TRect r = Rect(0, 0, Width(), Height());
    DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT);
  }
}

}  // namespace vcl
