// Scrolling containers: a window whose children may reach beyond its client
// area, scrolled by two scroll bars. Scrolling moves the children, as the
// platform does, so a child's Left and Top are always where it is shown.
// With AutoScroll the ranges follow the children's extent.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/ScrollBars.h"

namespace vcl {

class TScrollingWinControl;

class TControlScrollBar {
 public:
  TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);
  TScrollBarKind Kind() const { return bar_.Kind(); }
  // The offset of the content in pixels, 0..Range less the visible part.
  int Position() const { return bar_.Position(); }
  void SetPosition(int position);
  // The content's extent in pixels (with AutoScroll it follows the children).
  int Range() const { return range_; }
  void SetRange(int range);
  // The step of a line scroll.
  int Increment = 8;
  // Whether the bar may be shown at all.
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Shown now: allowed and the range exceeds the visible part.
  bool IsScrollBarVisible() const { return bar_.Visible; }
  TStdScrollBar& Bar() { return bar_; }
  const TStdScrollBar& Bar() const { return bar_; }

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* control_;
  TStdScrollBar bar_;
  int range_ = 0;
  bool visible_ = true;
};

class TScrollingWinControl : public TWinControl {
  VCL_CLASS(TScrollingWinControl, TWinControl)
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  TControlScrollBar* HorzScrollBar() { return &hbar_; }
  TControlScrollBar* VertScrollBar() { return &vbar_; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  // Scrolls so that the child (at any depth) is in the client area.
  void ScrollInView(TControl* control);
  // Moves the children by dx, dy pixels (the content moves, the bars do not).
  void ScrollBy(int dx, int dy);
  TRect ClientRect() const override;
  TRect HorzScrollBarRect() const;
  TRect VertScrollBarRect() const;
  void Invalidate() override;
  void PaintWindow(TCanvas& canvas) override;
  std::vector<TRect> FrameRects() const override;
  void PaintFrame(TCanvas& canvas) override;
  void ChildBoundsChanged(TControl* child) override;

 protected:
  void AlignControls(TRect& rect) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  VCL_MESSAGE(TScrollingWinControl, WM_HSCROLL, WMHScroll)
  VCL_MESSAGE(TScrollingWinControl, WM_VSCROLL, WMVScroll)
  VCL_MESSAGE(TScrollingWinControl, CM_FOCUSCHANGED, CMFocusChanged)
  VCL_MESSAGE(TScrollingWinControl, WM_MOUSEWHEEL, WMMouseWheel)

 private:
  friend class TControlScrollBar;
  int Border() const { return borderStyle_ == bsSingle ? 2 : 0; }
  // Works out the ranges (AutoScroll) and which bars show.
  void UpdateScrollBars();
  void ScrollTo(TControlScrollBar& bar, int position);
  TControlScrollBar hbar_;
  TControlScrollBar vbar_;
  bool autoScroll_ = true;
  TBorderStyle borderStyle_ = bsNone;
  bool scrolling_ = false;
  TStdScrollBar* tracking_ = nullptr;
};

class TScrollBox : public TScrollingWinControl {
  VCL_CLASS(TScrollBox, TScrollingWinControl)
  explicit TScrollBox(TComponent* AOwner);
};

}  // namespace vcl
