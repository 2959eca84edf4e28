// The scroll box: ranges that follow the children, scroll messages and the
// drawn bars moving the children, focus and ScrollInView bringing a child
// into view, and the frame staying above the children.
#include "platform/vcl/ScrollBox.h"

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

struct BoxForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TScrollBox* box = new TScrollBox(form);
  TEdit* top = new TEdit(form);
  TEdit* far = new TEdit(form);

  BoxForm() {
    form->SetBounds(0, 0, 400, 300);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 100);
    top->SetParent(box);
    top->SetBounds(10, 10, 80, 21);
    far->SetParent(box);
    far->SetBounds(10, 150, 80, 25);
    form->Show();
  }
  ~BoxForm() { form->Free(); }
};

TEST(ScrollBox, RangesFollowTheChildren) {
  BoxForm f;
  TControlScrollBar* v = f.box->VertScrollBar();
  TControlScrollBar* h = f.box->HorzScrollBar();
  EXPECT_TRUE(v->IsScrollBarVisible());
  EXPECT_FALSE(h->IsScrollBarVisible());
  EXPECT_EQ(v->Range(), 150 + 25 - 2);  // from the client origin inside the border
  EXPECT_EQ(f.box->ClientRect(), Rect(2, 2, 200 - 2 - ScrollBarSize, 98));
  // A child beyond the right edge brings the horizontal bar.
  f.far->SetLeft(250);
  EXPECT_TRUE(h->IsScrollBarVisible());
  EXPECT_EQ(h->Range(), 250 + 80 - 2);
  // A bar that is not allowed never shows.
  h->SetVisible(false);
  EXPECT_FALSE(h->IsScrollBarVisible());
  h->SetVisible(true);
  f.far->SetBounds(10, 10, 20, 20);
  EXPECT_FALSE(v->IsScrollBarVisible());
  EXPECT_FALSE(h->IsScrollBarVisible());
}

TEST(ScrollBox, ScrollMessagesMoveTheChildren) {
  BoxForm f;
  TControlScrollBar* v = f.box->VertScrollBar();
  int client = f.box->ClientRect().Height();
  struct Case {
    WPARAM wParam;
    int position;
  };
  const Case cases[] = {
      {SB_LINEDOWN, 8},
      {SB_LINEDOWN, 16},
      {SB_LINEUP, 8},
      {SB_BOTTOM, 173 - client},
      {SB_PAGEDOWN, 173 - client},
      {SB_TOP, 0},
      {WPARAM(SB_THUMBPOSITION) | (WPARAM(30) << 16), 30},
      {SB_PAGEUP, 0},
  };
  for (const Case& c : cases) {
    f.box->Perform(WM_VSCROLL, c.wParam, 0);
    EXPECT_EQ(v->Position(), c.position) << LoWord(c.wParam);
    EXPECT_EQ(f.top->Top(), 10 - c.position);
    EXPECT_EQ(f.far->Top(), 150 - c.position);
  }
  v->SetPosition(1000);  // clamped to the end
  EXPECT_EQ(f.far->Top() + f.far->Height(), f.box->ClientRect().Bottom);
  // The range stays what it was while scrolled.
  EXPECT_EQ(v->Range(), 173);
  // Shrinking the content pulls it back into view.
  f.far->SetHeight(5);
  EXPECT_EQ(f.far->Top() + f.far->Height(), f.box->ClientRect().Bottom);
  f.far->SetParent(nullptr);
  f.far->SetParent(f.form);
  f.box->Invalidate();
  EXPECT_EQ(v->Position(), 0);
  EXPECT_EQ(f.top->Top(), 10);
}

TEST(ScrollBox, TheDrawnBarScrolls) {
  BoxForm f;
  TRect bar = f.box->VertScrollBarRect();
  f.box->ClickAt(bar.Left + 8, bar.Bottom - 4);  // the down arrow
  EXPECT_EQ(f.box->VertScrollBar()->Position(), 8);
  f.box->ClickAt(bar.Left + 8, bar.Top + 4);  // the up arrow
  EXPECT_EQ(f.box->VertScrollBar()->Position(), 0);
  TRect thumb = f.box->VertScrollBar()->Bar().ThumbRect(bar);
  int mid = (thumb.Top + thumb.Bottom) / 2;
  f.box->Perform(WM_LBUTTONDOWN, 0, MakeLParam(Word(bar.Left + 8), Word(mid)));
  f.box->Perform(WM_MOUSEMOVE, 0, MakeLParam(Word(bar.Left + 8), Word(bar.Bottom + 20)));
  f.box->Perform(WM_LBUTTONUP, 0, MakeLParam(Word(bar.Left + 8), Word(bar.Bottom + 20)));
  EXPECT_EQ(f.far->Top() + f.far->Height(), f.box->ClientRect().Bottom);
}

TEST(ScrollBox, FocusAndScrollInViewBringAChildIntoView) {
  BoxForm f;
  f.far->SetFocus();
  EXPECT_EQ(f.far->Top() + f.far->Height(), f.box->ClientRect().Bottom);
  f.top->SetFocus();
  EXPECT_EQ(f.top->Top(), f.box->ClientRect().Top);
  // A control inside a panel inside the box.
  auto* panel = new TPanel(f.form);
  panel->SetParent(f.box);
  panel->SetBounds(120, 300, 60, 60);
  auto* inner = new TEdit(f.form);
  inner->SetParent(panel);
  inner->SetBounds(5, 30, 40, 21);
  f.box->ScrollInView(inner);
  int innerBottom = panel->Top() + inner->Top() + inner->Height();
  EXPECT_EQ(innerBottom, f.box->ClientRect().Bottom);
  f.box->ScrollInView(f.form);  // not a child: nothing happens
  EXPECT_EQ(panel->Top() + inner->Top() + inner->Height(), innerBottom);
}

TEST(ScrollBox, FrameStaysAboveTheChildren) {
  BoxForm f;
  auto* panel = new TPanel(f.form);
  panel->SetParent(f.box);
  panel->SetBounds(0, 0, 400, 60);  // under the bar and over the border
  panel->BevelOuter = bvNone;
  panel->SetColor(clRed);
  Application->ProcessMessages();
  auto shot = f.form->GetFormImage();
  int menu = shot->Height() - f.form->ClientHeight();
  auto pixel = [&](int x, int y) {
    return ColorToRGB(shot->Canvas()->Pixels(f.box->Left() + x, f.box->Top() + menu + y));
  };
  EXPECT_EQ(pixel(100, 40), ColorToRGB(clRed));
  TRect bar = f.box->VertScrollBarRect();
  EXPECT_NE(pixel(bar.Left + 3, bar.Top + 30), ColorToRGB(clRed)) << "bar over the panel";
  EXPECT_NE(pixel(0, 30), ColorToRGB(clRed)) << "border over the panel";
}

}  // namespace
}  // namespace vcl
