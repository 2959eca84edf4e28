/*
 * Keeps a row of tabs, lets a handler veto a change of tab, and scrolls and paints the row. Clicks
 * and SelectNext both go through SetTabIndex, which asks OnChange, stores the index, scrolls and
 * then fires the click. Layout is not cached: widths are measured from the current font on each
 * call, starting at firstIndex_, and LastFitting gives the exclusive end that hit testing,
 * scrolling and painting share. Edits to the tab list come back through TabsChanged, which pulls
 * both indexes into range.
 */
#include "platform/vcl/Tabs.h"

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TTabSet)

VCL_PUBLISHED(TTabSet) {
  Prop(
      "Tabs", [](TTabSet& c) { return c.Tabs(); }, [](TTabSet& c, TStrings* s) { c.SetTabs(s); });
  Prop("TabIndex", &TTabSet::TabIndex, &TTabSet::SetTabIndex);
  Prop("StartMargin", &TTabSet::StartMargin);
  Prop("EndMargin", &TTabSet::EndMargin);
  Prop("OnChange", &TTabSet::OnChange);
}

namespace {
constexpr int TabHeight = 20;
constexpr int TabSlant = 6;  // the sloped edges of a tab
constexpr int ArrowWidth = 16;
}  // namespace

TTabSet::TTabSet(TComponent* AOwner) : TCustomControl(AOwner), tabs_(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 21);
  // OnClick comes from the change of tab, not from every press.
  ControlStyle = {csCaptureMouse, csDoubleClicks, csOpaque};
  tabs_->OnChange = TNotifyEvent(this, &TTabSet::TabsChanged);
}

// Detaches the handler first, so the list cannot call back into a control that is being destroyed.
TTabSet::~TTabSet() { tabs_->OnChange = nullptr; }

// Refills the control's own list rather than replacing it, so the pointer from Tabs() and the
// change handler stay valid.
void TTabSet::SetTabs(TStrings* tabs) {
  if (tabs == nullptr)
    tabs_->Clear();
  else
    tabs_->Assign(tabs);
}

void TTabSet::TabsChanged(TObject*) {
  // An emptied list gives -1, no selection. This correction bypasses SetTabIndex, so neither
  // OnChange nor the click fires.
  if (tabIndex_ >= tabs_->Count()) tabIndex_ = tabs_->Count() - 1;
  firstIndex_ = std::clamp(firstIndex_, 0, std::max(0, tabs_->Count() - 1));
  Invalidate();
}

void TTabSet::SetTabIndex(int index) {
  if (index == tabIndex_) return;
  if (index < -1 || index >= tabs_->Count())
    throw EInvalidOperation("Tab index out of bounds (" + std::to_string(index) + ")");
  bool allow = true;
  // Runs before tabIndex_ changes, so the handler still reads the old tab from TabIndex and gets
  // the new one as its argument.
  if (OnChange) OnChange(this, index, allow);
  if (!allow) return;
  tabIndex_ = index;
  // Scroll the new tab into view.
  if (index >= 0 && index < firstIndex_) firstIndex_ = index;
  while (index >= 0 && index >= LastFitting() && firstIndex_ < index) ++firstIndex_;
  Invalidate();
  Click();
}

void TTabSet::SelectNext(bool goForward) {
  int n = tabs_->Count();
  if (n == 0) return;
  // Adding n - 1 modulo n steps back without going negative: with 4 tabs, back from 0 gives 3.
  // With nothing selected it starts at the end it would enter from.
  int next = tabIndex_ < 0 ? (goForward ? 0 : n - 1) : (tabIndex_ + (goForward ? 1 : n - 1)) % n;
  SetTabIndex(next);
}

void TTabSet::SetFirstIndex(int index) {
  firstIndex_ = std::clamp(index, 0, std::max(0, tabs_->Count() - 1));
  Invalidate();
}

int TTabSet::TabWidth(int index) {
  TCanvas measure;
  measure.Font()->Assign(Font());
  // The slants and padding add 20 pixels, so a 40 pixel caption makes a 60 pixel tab.
  return measure.TextWidth(tabs_->Get(index)) + 2 * TabSlant + 8;
}

bool TTabSet::ScrollersShown() {
  int x = StartMargin;
  // Sums from tab 0, not firstIndex_, so the arrows stay while the row is scrolled.
  for (int i = 0; i < tabs_->Count(); ++i) x += TabWidth(i);
  return x + EndMargin > Width();
}

TRect TTabSet::ScrollRightRect() const {
  return Rect(Width() - ArrowWidth, 0, Width(), std::min(Height(), TabHeight - 4));
}

TRect TTabSet::ScrollLeftRect() const {
  TRect r = ScrollRightRect();
  OffsetRect(r, -ArrowWidth, 0);
  return r;
}

int TTabSet::LastFitting() {
  // At width 185 with the default margin, tabs may reach x = 180, or 148 when the arrows take
  // their 32 pixels.
  int limit = Width() - EndMargin - (ScrollersShown() ? 2 * ArrowWidth : 0);
  int x = StartMargin, i = firstIndex_;
  for (; i < tabs_->Count(); ++i) {
    x += TabWidth(i);
    if (x > limit) break;
  }
  // Counts the first tab as fitting even when it is too wide, so it can still be shown and
  // clicked. An empty list therefore gives 1, and callers must also check Count.
  return std::max(i, firstIndex_ + 1);
}

TRect TTabSet::ItemRect(int index) {
  if (index < firstIndex_ || index >= tabs_->Count() || index >= LastFitting()) return {};
  int x = StartMargin;
  for (int i = firstIndex_; i < index; ++i) x += TabWidth(i);
  return Rect(x, 0, x + TabWidth(index), std::min(Height(), TabHeight));
}

int TTabSet::ItemAtPos(TPoint p) {
  for (int i = firstIndex_; i < std::min(tabs_->Count(), LastFitting()); ++i)
    if (ItemRect(i).Contains(p)) return i;
  return -1;
}

void TTabSet::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    bool scrollers = ScrollersShown();
    // The arrows are tested before the tabs because an overwide first tab can extend beneath them.
    if (scrollers && ScrollLeftRect().Contains({x, y})) {
      SetFirstIndex(firstIndex_ - 1);
    } else if (scrollers && ScrollRightRect().Contains({x, y})) {
      // Stops scrolling once the last tab fits; at the left end the clamp in SetFirstIndex does
      // this.
      if (LastFitting() < tabs_->Count()) SetFirstIndex(firstIndex_ + 1);
    } else {
      int i = ItemAtPos({x, y});
      if (i >= 0) SetTabIndex(i);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TTabSet::Paint() {
  TCanvas& c = *Canvas();
  FillBackground(c, ClientRect(), BackgroundColor);
  c.Pen()->SetColor(clBtnShadow);
  c.MoveTo(0, 0);
  c.LineTo(Width(), 0);
  int last = std::min(tabs_->Count(), LastFitting());
  for (int i = firstIndex_; i < last; ++i) {
    TRect r = ItemRect(i);
    bool selected = i == tabIndex_;
    // A tab hangs down from the page above it, its sides sloping inwards.
    std::vector<TPoint> shape = {{r.Left, r.Top},
                                 {r.Right - 1, r.Top},
                                 {r.Right - 1 - TabSlant, r.Bottom - 1},
                                 {r.Left + TabSlant, r.Bottom - 1}};
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(selected ? SelectedColor : UnselectedColor);
    c.Pen()->SetColor(clWindowFrame);
    c.Polygon(shape);
    if (selected) {
      // Redraws the top edge in the fill colour, so the selected tab looks joined to the page
      // above.
      c.Pen()->SetColor(c.Brush()->Color());
      c.MoveTo(r.Left + 1, r.Top);
      c.LineTo(r.Right - 1, r.Top);
    }
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsClear);
    TRect text = r;
    DrawText(&c, tabs_->Get(i), -1, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // Drawn last so that the arrows cover an overwide tab.
  if (ScrollersShown()) {
    DrawFrameControl(&c, ScrollLeftRect(), DFC_SCROLL,
                     DFCS_SCROLLLEFT | (firstIndex_ > 0 ? 0 : DFCS_INACTIVE));
    DrawFrameControl(&c, ScrollRightRect(), DFC_SCROLL,
                     DFCS_SCROLLRIGHT | (LastFitting() < tabs_->Count() ? 0 : DFCS_INACTIVE));
  }
}

}  // namespace vcl
