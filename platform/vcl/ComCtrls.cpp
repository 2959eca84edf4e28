/*
 * Implements tabbed pages, tool bars and status bars, which paint themselves on a canvas. A sheet
 * and its page control point at each other, and page switches end in ChangeTo, which hides the old
 * sheet, shows the new one and fires the events. Painting and mouse hits share TabRect, so what is
 * drawn is what is clicked. A tool bar places its children by their Left, and its buttons read
 * images and caption settings from the bar when they paint.
 */
#include "platform/vcl/ComCtrls.h"

#include <algorithm>

#include "platform/vcl/ImgList.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TTabSheet)
VCL_IMPLEMENT_CLASS(TPageControl)
VCL_IMPLEMENT_CLASS(TToolButton)
VCL_IMPLEMENT_CLASS(TToolBar)
VCL_IMPLEMENT_CLASS(TStatusBar)

VCL_IMPLEMENT_ENUM(TToolButtonStyle, "tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider")

VCL_PUBLISHED(TTabSheet) {
  Prop("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption, "TCaption");
  Prop("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible);
  Prop("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex);
  Prop("ImageIndex", &TTabSheet::ImageIndex, "TImageIndex");
  Prop("OnShow", &TTabSheet::OnShow);
  Prop("OnHide", &TTabSheet::OnHide);
}

VCL_PUBLISHED(TPageControl) {
  Prop("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
  Prop("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex);
  Prop("OwnerDraw", &TPageControl::OwnerDraw);
  Prop("TabWidth", &TPageControl::TabWidth);
  Prop("TabHeight", &TPageControl::TabHeight);
  Prop("OnChanging", &TPageControl::OnChanging);
  Prop("OnChange", &TPageControl::OnChange);
  Prop("OnDrawTab", &TPageControl::OnDrawTab);
}

VCL_PUBLISHED(TToolButton) {
  Prop("Caption", &TToolButton::Caption, &TToolButton::SetCaption, "TCaption");
  Prop("Style", &TToolButton::Style);
  Prop("ImageIndex", &TToolButton::ImageIndex, "TImageIndex");
  Prop("Down", &TToolButton::Down, &TToolButton::SetDown);
  Prop("Grouped", &TToolButton::Grouped);
  Prop("AllowAllUp", &TToolButton::AllowAllUp);
}

VCL_PUBLISHED(TToolBar) {
  Prop("Flat", &TToolBar::Flat);
  Prop("ShowCaptions", &TToolBar::ShowCaptions);
  Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth);
  Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight);
}

VCL_PUBLISHED(TStatusBar) {
  Prop("SimplePanel", &TStatusBar::SimplePanel);
  Prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  Prop("SizeGrip", &TStatusBar::SizeGrip);
}

// ---------------------------------------------------------------------------
// Tab sheets and page controls

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  // The sheet fills the page control's ClientRect, below the tab row. It starts hidden because
  // ChangeTo shows a sheet when it becomes the active page.
  SetAlign(alClient);
  SetVisibleFlag(false);
}

// Unlinking takes the sheet out of pages_ and, if it was active, hands the active place to another
// sheet, so the page control keeps no pointer to a destroyed one.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pc == pageControl_) return;
  if (pageControl_ != nullptr) {
    TPageControl* old = pageControl_;
    auto& v = old->pages_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // The sheet is out of pages_ and no longer active before a successor is chosen. VisibleTabs
    // therefore cannot return it, and ChangeTo finds no old page, so the leaving sheet gets no
    // OnHide, which matters when this runs from its destructor.
    pageControl_ = nullptr;
    if (old->activePage_ == this) {
      old->activePage_ = nullptr;
      auto tabs = old->VisibleTabs();
      if (!tabs.empty()) old->ChangeTo(tabs.front(), false);
    }
    old->Invalidate();
  }
  if (pc != nullptr) {
    pageControl_ = pc;
    pc->pages_.push_back(this);
    SetParent(pc);
    // The first sheet with a visible tab becomes active by itself; sheets added later stay hidden
    // until selected.
    if (pc->activePage_ == nullptr && tabVisible_) pc->ChangeTo(this, false);
    pc->Invalidate();
  }
}

void TTabSheet::SetTabVisible(bool v) {
  // Stored before VisibleTabs is asked, so a sheet being hidden is not picked as its own
  // successor. Hiding the last visible tab leaves no active page, and the next tab made visible
  // then becomes active.
  tabVisible_ = v;
  if (pageControl_ == nullptr) return;
  if (!v && pageControl_->activePage_ == this) {
    auto tabs = pageControl_->VisibleTabs();
    pageControl_->ChangeTo(tabs.empty() ? nullptr : tabs.front(), false);
  } else if (v && pageControl_->activePage_ == nullptr) {
    pageControl_->ChangeTo(this, false);
  }
  pageControl_->Invalidate();
}

// Counts the pages with hidden tabs too, unlike TabIndex. With pages A, B and C and B's tab
// hidden, C has PageIndex 2 and TabIndex 1.
int TTabSheet::PageIndex() const {
  if (pageControl_ == nullptr) return -1;
  auto& v = pageControl_->pages_;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetPageIndex(int index) {
  if (pageControl_ == nullptr) return;
  auto& v = pageControl_->pages_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The clamp uses the size after the removal. With three pages two remain, so an index of 9
  // becomes 2 and puts the sheet last, and a negative index puts it first.
  v.insert(v.begin() + std::clamp(index, 0, int(v.size())), this);
  pageControl_->Invalidate();
}

int TTabSheet::TabIndex() const {
  if (pageControl_ == nullptr || !tabVisible_) return -1;
  auto tabs = pageControl_->VisibleTabs();
  return int(std::find(tabs.begin(), tabs.end(), this) - tabs.begin());
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  ControlStyle.Include(csAcceptsControls);
}

TPageControl::~TPageControl() {
  // Sheets may be destroyed after the page control. With the back pointer cleared, their own
  // destructor returns early from SetPageControl instead of reaching into a dead control.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return pages_[size_t(index)];
}

std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
  std::vector<TTabSheet*> v;
  for (TTabSheet* p : pages_)
    if (p->TabVisible()) v.push_back(p);
  return v;
}

int TPageControl::ActivePageIndex() const { return activePage_ != nullptr ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  // An index out of range selects no page rather than raising an error as Pages does.
  SetActivePage(index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another page control is ignored, which keeps activePage_ either null or one of
  // pages_.
  if (page != nullptr && page->pageControl_ != this) return;
  ChangeTo(page, false);
}

// Returns false only when OnChanging refuses, and it asks before anything has changed. OnChanging
// and OnChange fire for a change by the user alone, while OnHide and OnShow fire for changes from
// code as well. Choosing the page that is already active does nothing and returns true.
bool TPageControl::ChangeTo(TTabSheet* page, bool byUser) {
  if (page == activePage_) return true;
  if (byUser && OnChanging) {
    bool allow = true;
    OnChanging(this, allow);
    if (!allow) return false;
  }
  TTabSheet* old = activePage_;
  // Set before the handlers run, so OnHide and OnShow already see the new page as ActivePage.
  activePage_ = page;
  if (old != nullptr && ControlExists(old)) {
    old->SetVisible(false);
    if (old->OnHide) old->OnHide(old);
  }
  if (page != nullptr) {
    page->SetVisible(true);
    page->BringToFront();
    if (page->OnShow) page->OnShow(page);
  }
  Invalidate();
  if (byUser && OnChange) OnChange(this);
  return true;
}

void TPageControl::SelectNextPage(bool goForward) {
  auto tabs = VisibleTabs();
  if (tabs.empty()) return;
  auto it = std::find(tabs.begin(), tabs.end(), activePage_);
  int i = it == tabs.end() ? 0 : int(it - tabs.begin());
  int n = int(tabs.size());
  // The remainder of a negative number is negative in C++, so n is added before the second one.
  // Going back from tab 0 of 3 gives -1, then 2, the last tab.
  ChangeTo(tabs[size_t(((i + (goForward ? 1 : -1)) % n + n) % n)], true);
}

namespace {
int TabRowHeight(const TPageControl& pc) { return pc.TabHeight > 0 ? pc.TabHeight : 20; }
}  // namespace

// Aligned children are kept off the tab row and the border. With the default row height of 20, a
// base rectangle of 0, 0, 289, 193 becomes 2, 22, 287, 191.
TRect TPageControl::ClientRect() const {
  TRect r = TCustomControl::ClientRect();
  r.Top += TabRowHeight(*this);
  InflateRect(r, -2, -2);
  return r;
}

TRect TPageControl::TabRect(int tabIndex) {
  auto tabs = VisibleTabs();
  if (tabIndex < 0 || tabIndex >= int(tabs.size())) return {};
  int x = 2;
  for (int i = 0; i < int(tabs.size()); ++i) {
    // A TabWidth of 0 makes the width follow the caption, and measuring that needs the canvas.
    // With TabWidth 50, tab 2 runs from 102 to 152.
    int w = TabWidth > 0 ? TabWidth : Canvas()->TextWidth(tabs[size_t(i)]->Caption()) + 12;
    if (i == tabIndex) return Rect(x, 2, x + w, TabRowHeight(*this));
    x += w;
  }
  return {};
}

int TPageControl::IndexOfTabAt(int x, int y) {
  auto tabs = VisibleTabs();
  for (int i = 0; i < int(tabs.size()); ++i)
    if (TabRect(i).Contains({x, y})) return i;
  return -1;
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  int i = IndexOfTabAt(x, y);
  // The page switches before the inherited handling, which therefore runs with the new page
  // active, or with the old one if OnChanging refused.
  if (button == mbLeft && i >= 0) ChangeTo(VisibleTabs()[size_t(i)], true);
  TCustomControl::MouseDown(button, shift, x, y);
}

void TPageControl::Paint() {
  TCanvas& c = *Canvas();
  int th = TabRowHeight(*this);
  FillBackground(c, Rect(0, 0, Width(), Height()), Color());
  TRect body = Rect(0, th, Width(), Height());
  DrawEdge(&c, body, EDGE_RAISED, BF_RECT);
  auto tabs = VisibleTabs();
  for (int i = 0; i < int(tabs.size()); ++i) {
    TRect r = TabRect(i);
    bool active = tabs[size_t(i)] == activePage_;
    // The active tab grows over its neighbours and one pixel into the body, hiding the body's top
    // edge beneath it. A first tab of 2, 2, 52, 20 becomes 0, 0, 54, 21. This is why the body is
    // drawn before the tabs.
    if (active) InflateRect(r, 2, 0), r.Top -= 2, r.Bottom += 1;
    FillBackground(c, r, Color());
    DrawEdge(&c, r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    if (OwnerDraw && OnDrawTab) {
      // The handler gets the index among the visible tabs, not the PageIndex, and the rectangle
      // after the active tab's enlargement.
      OnDrawTab(this, i, r, active);
      continue;
    }
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsClear);
    DrawText(&c, tabs[size_t(i)]->Caption(), -1, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

// ---------------------------------------------------------------------------
// Tool bars

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // The menu is not owned by the button, so the pointer is dropped when the menu goes away.
  if (operation == opRemove && component == DropdownMenu) DropdownMenu = nullptr;
}

void TToolButton::SetDown(bool v) {
  if (v == down_) return;
  down_ = v;
  // Grouped buttons of one parent form a single group, even across separators. The others are
  // released through down_ directly, so SetDown does not call itself.
  if (v && Grouped && Parent() != nullptr)
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* b = As<TToolButton>(Parent()->Controls(i)); b != nullptr && b != this && b->Grouped)
        b->down_ = false;
  Invalidate();
}

void TToolButton::Click() {
  if (Style == tbsSeparator || Style == tbsDivider) return;
  // A grouped button without AllowAllUp stays down when clicked again; other check buttons toggle.
  // This happens before the inherited Click, so code run from there reads the new Down.
  if (Style == tbsCheck) SetDown(Grouped && !AllowAllUp ? true : !down_);
  // The menu opens only when no OnClick is assigned, and it then replaces the inherited click. It
  // appears at the button's lower left corner, in screen coordinates.
  if (Style == tbsDropDown && DropdownMenu != nullptr && !OnClick) {
    TPoint p = ClientToScreen({0, Height()});
    DropdownMenu->PopupComponent = this;
    DropdownMenu->Popup(p.x, p.y);
    return;
  }
  TGraphicControl::Click();
}

void TToolButton::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  if (Style == tbsSeparator || Style == tbsDivider) {
    if (Style == tbsDivider) {
      TRect line = Rect(r.Width() / 2 - 1, 2, r.Width() / 2 + 1, r.Height() - 2);
      DrawEdge(&c, line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  if (down_) DrawEdge(&c, r, BDR_SUNKENOUTER, BF_RECT);
  auto* bar = As<TToolBar>(Parent());
  TImageList* images = bar != nullptr ? bar->Images : nullptr;
  int textTop = 0;
  if (images != nullptr && ImageIndex >= 0 && ImageIndex < images->Count()) {
    // A button that is down shifts its picture right by one pixel. A 16-pixel image in a 23-pixel
    // button sits at 3, or at 4 when down.
    int x = (r.Width() - images->Width) / 2 + (down_ ? 1 : 0);
    int y = bar->ShowCaptions ? 2 : (r.Height() - images->Height) / 2;
    images->Draw(&c, x, y, ImageIndex, Enabled());
    textTop = y + images->Height;
  }
  // The caption is also drawn without ShowCaptions when there is no tool bar or no image list,
  // since the button could otherwise be blank.
  if ((bar == nullptr || bar->ShowCaptions || images == nullptr) && !Caption().empty()) {
    TRect t = Rect(0, textTop, r.Right, r.Bottom);
    c.Brush()->SetStyle(bsClear);
    if (!Enabled()) c.Font()->SetColor(clGrayText);
    DrawText(&c, Caption(), -1, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (Style == tbsDropDown) {
    int cx = r.Right - 5, cy = r.Height() / 2;
    c.Brush()->SetColor(clBtnText);
    c.Pen()->SetColor(clBtnText);
    c.Polygon({{cx - 2, cy - 1}, {cx + 2, cy - 1}, {cx, cy + 1}});
  }
}

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alTop);
  SetBounds(0, 0, 150, 29);
  ControlStyle.Include(csAcceptsControls);
}

void TToolBar::SetButtonWidth(int w) {
  buttonWidth_ = std::max(1, w);
  ArrangeButtons();
}
void TToolBar::SetButtonHeight(int h) {
  buttonHeight_ = std::max(1, h);
  ArrangeButtons();
}

int TToolBar::ButtonCount() const {
  int n = 0;
  for (TControl* c : controls_) n += Is<TToolButton>(c) ? 1 : 0;
  return n;
}

TToolButton* TToolBar::Buttons(int index) const {
  std::vector<TToolButton*> list;
  for (TControl* c : controls_)
    if (auto* b = As<TToolButton>(c)) list.push_back(b);
  // Sorted as ArrangeButtons sorts, so the index follows the order on screen and not the order of
  // creation.
  std::stable_sort(list.begin(), list.end(),
                   [](TToolButton* a, TToolButton* b) { return a->Left() < b->Left(); });
  if (index < 0 || index >= int(list.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return list[size_t(index)];
}

void TToolBar::AlignControls(TRect& rect) {
  // The inherited step places the aligned children first; ArrangeButtons then handles those with
  // alNone.
  TCustomControl::AlignControls(rect);
  ArrangeButtons();
}

void TToolBar::ArrangeButtons() {
  // The buttons keep the order of their Left, as the platform's does.
  std::vector<TControl*> list;
  for (TControl* c : controls_)
    if (c->Visible() && c->Align() == alNone) list.push_back(c);
  std::stable_sort(list.begin(), list.end(), [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
  int x = 0;
  for (TControl* c : list) {
    auto* b = As<TToolButton>(c);
    // With a button width of 23, a button, a separator and a drop-down start at 0, 23 and 31, and
    // the next control at 66. Controls that are not tool buttons keep their own size.
    int w = b != nullptr && (b->Style == tbsSeparator || b->Style == tbsDivider) ? 8
            : b != nullptr ? buttonWidth_ + (b->Style == tbsDropDown ? 12 : 0)
                           : c->Width();
    c->SetBounds(x, 2, w, b != nullptr ? buttonHeight_ : c->Height());
    x += w;
  }
  Invalidate();
}

void TToolBar::Paint() { FillBackground(*Canvas(), ClientRect(), Color()); }

// ---------------------------------------------------------------------------
// Status bars

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alBottom);
  SetBounds(0, 0, 150, 19);
}

// The reference lasts until AddPanel or ClearPanels changes the vector. Writing to a panel does
// not repaint the bar.
TStatusPanel& TStatusBar::Panels(int index) {
  if (index < 0 || index >= PanelCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return panels_[size_t(index)];
}

TStatusPanel& TStatusBar::AddPanel() {
  panels_.emplace_back();
  Invalidate();
  return panels_.back();
}

void TStatusBar::ClearPanels() {
  panels_.clear();
  Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& s) {
  simpleText_ = s;
  Invalidate();
}

void TStatusBar::Paint() {
  TCanvas& c = *Canvas();
  FillBackground(c, ClientRect(), Color());
  c.Brush()->SetStyle(bsClear);
  if (SimplePanel || panels_.empty()) {
    TRect r = Rect(2, 2, Width() - 2, Height());
    DrawEdge(&c, r, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(r, -2, 0);
    DrawText(&c, simpleText_, -1, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  int x = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    const TStatusPanel& p = panels_[i];
    // The last panel stretches to the right edge. In a bar 150 wide, two panels of 50 are drawn in
    // slots of 50 and 100, each ending two pixels short to leave a gap.
    int w = i + 1 == panels_.size() ? std::max(p.Width, Width() - x) : p.Width;
    TRect r = Rect(x, 2, x + w - 2, Height());
    DrawEdge(&c, r, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(r, -2, 0);
    UINT align = p.Alignment == taCenter ? DT_CENTER : p.Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawText(&c, p.Text, -1, r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    x += w;
  }
}

}  // namespace vcl
