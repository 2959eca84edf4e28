// The standard scroll bars: range, page and position, the scroll codes, the
// parts under the mouse and a drag of the thumb; and the list box and memo
// that scroll with them.
#include "platform/vcl/ScrollBars.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/ScrollBox.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TreeView.h"

namespace vcl {
namespace {

WPARAM Thumb(Word code, int pos) { return WPARAM(code) | (WPARAM(Word(pos)) << 16); }

TEST(StdScrollBar, ScrollCodesMoveWithinTheRange) {
  TStdScrollBar bar(sbVertical);
  bar.SetRange(0, 99, 10);
  EXPECT_EQ(bar.MaxPosition(), 90);
  struct Case {
    WPARAM wParam;
    int line;
    int position;
  };
  const Case cases[] = {
      {SB_LINEDOWN, 1, 1},
      {SB_LINEDOWN, 5, 6},
      {SB_PAGEDOWN, 1, 16},
      {SB_PAGEUP, 1, 6},
      {SB_LINEUP, 10, 0},
      {SB_BOTTOM, 1, 90},
      {SB_PAGEDOWN, 1, 90},
      {SB_TOP, 1, 0},
      {Thumb(SB_THUMBTRACK, 42), 1, 42},
      {Thumb(SB_THUMBPOSITION, 500), 1, 90},
      {SB_ENDSCROLL, 1, 90},
  };
  for (const Case& c : cases) {
    bar.Scroll(c.wParam, c.line);
    EXPECT_EQ(bar.Position(), c.position) << LoWord(c.wParam);
  }
  // A smaller range pulls the position in; a page larger than the range leaves nothing to scroll.
  bar.SetRange(0, 49, 10);
  EXPECT_EQ(bar.Position(), 40);
  bar.SetRange(0, 5, 10);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_FALSE(bar.Scrollable());
  EXPECT_FALSE(bar.SetPosition(3));
}

TEST(StdScrollBar, PartsUnderTheMouseAndALongDrag) {
  TStdScrollBar bar(sbVertical);
  bar.Visible = true;
  bar.SetRange(0, 199999, 10);  // more positions than a message's 16 bits hold
  TRect r = Rect(0, 0, ScrollBarSize, 200);
  EXPECT_EQ(bar.HitTest(r, {8, 5}), int(SB_LINEUP));
  EXPECT_EQ(bar.HitTest(r, {8, 195}), int(SB_LINEDOWN));
  TRect thumb = bar.ThumbRect(r);
  EXPECT_EQ(thumb.Top, ScrollBarSize);
  EXPECT_EQ(bar.HitTest(r, {8, thumb.Top + 2}), int(SB_THUMBTRACK));
  EXPECT_EQ(bar.HitTest(r, {8, 100}), int(SB_PAGEDOWN));
  EXPECT_EQ(bar.HitTest(r, {20, 100}), -1);

  // The bar's own drag reaches positions past 65535 through its tracked position.
  struct Recorder : TControl {
    explicit Recorder(TStdScrollBar* b) : TControl(nullptr), bar(b) {}
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_VSCROLL) {
        codes.push_back(LoWord(m.WParam));
        bar->Scroll(m.WParam);
      }
    }
    TStdScrollBar* bar;
    std::vector<int> codes;
  } control(&bar);
  int mid = (thumb.Top + thumb.Bottom) / 2;
  ASSERT_TRUE(bar.MouseDown(&control, r, {8, mid}));
  EXPECT_TRUE(bar.Dragging());
  bar.MouseMove(&control, r, {8, 120});
  EXPECT_GT(bar.Position(), 65535);
  bar.MouseUp(&control, r, {8, 400});
  EXPECT_EQ(bar.Position(), bar.MaxPosition());
  EXPECT_EQ(control.codes, (std::vector<int>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  // A message from elsewhere carries its own position.
  bar.Scroll(Thumb(SB_THUMBPOSITION, 300));
  EXPECT_EQ(bar.Position(), 300);
  // An arrow press sends the line code and the end of scrolling.
  control.codes.clear();
  bar.MouseDown(&control, r, {8, 195});
  EXPECT_EQ(control.codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(bar.Position(), 301);
}

struct ScrollForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TListBox* list = new TListBox(form);
  TMemo* memo = new TMemo(form);
  ScrollForm() {
    form->SetBounds(0, 0, 400, 300);
    list->SetParent(form);
    list->SetBounds(10, 10, 120, 100);
    for (int i = 0; i < 50; ++i) list->Items()->Add("line " + std::to_string(i));
    memo->SetParent(form);
    memo->SetBounds(150, 10, 200, 100);
    memo->ScrollBars = ssBoth;
    memo->WordWrap = false;
    for (int i = 0; i < 30; ++i)
      memo->Lines()->Add("memo line " + std::to_string(i) + " with a rather long tail");
    form->Show();
  }
  ~ScrollForm() { form->Free(); }
};

TEST(ListBoxScroll, TheBarFollowsTopIndexAndScrollsIt) {
  ScrollForm f;
  TStdScrollBar& bar = f.list->VertScrollBar();
  ASSERT_TRUE(bar.Visible);
  TRect vr = f.list->VertScrollBarRect();
  EXPECT_EQ(f.list->ItemRect(0).Right, vr.Left);  // rows end at the bar
  f.list->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  f.list->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  int page = bar.Page();
  EXPECT_EQ(f.list->TopIndex(), 1 + page);
  f.list->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(f.list->TopIndex(), 50 - page);
  f.list->Perform(WM_VSCROLL, Thumb(SB_THUMBPOSITION, 3), 0);
  EXPECT_EQ(f.list->TopIndex(), 3);
  // A press on the bar scrolls and selects nothing; one on a row selects it.
  f.list->ClickAt(vr.Left + 8, vr.Bottom - 4);
  EXPECT_EQ(f.list->TopIndex(), 4);
  EXPECT_EQ(f.list->ItemIndex(), -1);
  EXPECT_EQ(f.list->ItemAtPos({vr.Left + 3, 20}, true), -1);
  f.list->ClickAt(10, 5);
  EXPECT_EQ(f.list->ItemIndex(), 4);
  // Keys move the rows and the bar follows.
  f.list->SetFocus();
  SendKey(f.form, VK_END);
  EXPECT_EQ(f.list->ItemIndex(), 49);
  EXPECT_EQ(f.list->VertScrollBar().Position(), f.list->TopIndex());
  // Few items: no bar, rows take the whole width.
  f.list->Items()->Clear();
  f.list->Items()->Add("one");
  EXPECT_FALSE(f.list->VertScrollBar().Visible);
  EXPECT_EQ(f.list->ItemRect(0).Right, f.list->Width() - 2);
}

TEST(MemoScroll, LinesAndSidewaysScrollByMessagesKeysAndBars) {
  ScrollForm f;
  TMemo* m = f.memo;
  int rows = m->VisibleLineCount();
  ASSERT_TRUE(m->VertScrollBar().Visible);
  ASSERT_TRUE(m->HorzScrollBar().Scrollable());
  struct Case {
    WPARAM wParam;
    int top;
  };
  for (const Case& c : {Case{SB_LINEDOWN, 1}, Case{SB_PAGEDOWN, 1 + rows}, Case{SB_BOTTOM, 30 - rows},
                        Case{SB_LINEUP, 29 - rows}, Case{SB_TOP, 0}}) {
    m->Perform(WM_VSCROLL, c.wParam, 0);
    EXPECT_EQ(m->TopLine(), c.top) << LoWord(c.wParam);
  }
  m->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(m->HorzOffset(), 8);
  m->Perform(WM_HSCROLL, SB_TOP, 0);
  // The caret going down past the last shown line scrolls it into view.
  m->SetFocus();
  m->SetSelStart(0);
  for (int i = 0; i < rows + 2; ++i) SendKey(f.form, VK_DOWN);
  EXPECT_EQ(m->TopLine(), 3);
  // The drawn down arrow.
  TRect vr = m->VertScrollBarRect();
  m->ClickAt(vr.Left + 8, vr.Bottom - 4);
  EXPECT_EQ(m->TopLine(), 4);

  // Wrapped lines count as the lines they are shown on; nothing scrolls sideways.
  m->WordWrap = true;
  m->Lines()->Clear();
  AnsiString longLine;
  for (int i = 0; i < 40; ++i) longLine += "word ";
  m->Lines()->Add(longLine);
  EXPECT_GT(m->VertScrollBar().Max(), 2);
  EXPECT_FALSE(m->HorzScrollBar().Scrollable());
}

TEST(MemoScroll, ScrolledTextIsDrawnFromTheTopLine) {
  ScrollForm f;
  auto rowImage = [&] {
    Application->ProcessMessages();
    auto shot = f.form->GetFormImage();
    int menu = shot->Height() - f.form->ClientHeight();
    std::vector<TColor> px;
    for (int y = 6; y < 6 + f.memo->LineHeight(); ++y)
      for (int x = 6; x < 120; ++x)
        px.push_back(shot->Canvas()->Pixels(f.memo->Left() + x, f.memo->Top() + menu + y));
    return px;
  };
  auto first = rowImage();
  f.memo->Perform(WM_VSCROLL, Thumb(SB_THUMBPOSITION, 7), 0);
  auto scrolled = rowImage();
  EXPECT_NE(first, scrolled);
  f.memo->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(rowImage(), first);
}

WPARAM Wheel(int delta) { return WPARAM(DWORD(Word(SmallInt(delta))) << 16); }

TEST(MouseWheel, ScrollsThreeLinesANotchAndPassesUpFromControlsThatDoNotScroll) {
  ScrollForm f;
  auto* view = new TListView(f.form);
  view->SetParent(f.form);
  view->SetBounds(10, 120, 150, 100);
  view->Columns()->Add()->SetWidth(100);
  for (int i = 0; i < 40; ++i) view->Items()->Add()->SetCaption(std::to_string(i));
  auto* tree = new TTreeView(f.form);
  tree->SetParent(f.form);
  tree->SetBounds(170, 120, 100, 100);
  for (int i = 0; i < 40; ++i) tree->Items()->Add(nullptr, std::to_string(i));
  struct Case {
    TWinControl* control;
    std::function<int()> top;
  };
  const Case cases[] = {
      {f.list, [&] { return f.list->TopIndex(); }},
      {f.memo, [&] { return f.memo->TopLine(); }},
      {view, [&] { return view->TopItem()->Index(); }},
      {tree, [&] { return tree->TopItem()->AbsoluteIndex(); }},
  };
  for (const Case& c : cases) {
    c.control->Perform(WM_MOUSEWHEEL, Wheel(-240), 0);  // two notches towards the person
    EXPECT_EQ(c.top(), 6) << c.control->ClassName();
    c.control->Perform(WM_MOUSEWHEEL, Wheel(120), 0);
    EXPECT_EQ(c.top(), 3) << c.control->ClassName();
    c.control->Perform(WM_MOUSEWHEEL, Wheel(30), 0);  // a fine wheel's part of a notch counts as one
    EXPECT_EQ(c.top(), 0) << c.control->ClassName();
  }
  // An edit does not scroll: the scroll box around it does.
  auto* box = new TScrollBox(f.form);
  box->SetParent(f.form);
  box->SetBounds(280, 120, 100, 100);
  auto* edit = new TEdit(f.form);
  edit->SetParent(box);
  edit->SetBounds(0, 300, 80, 21);
  edit->Perform(WM_MOUSEWHEEL, Wheel(-120), 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 3 * box->VertScrollBar()->Increment);
  EXPECT_EQ(edit->Top(), 300 - 3 * box->VertScrollBar()->Increment);
}

}  // namespace
}  // namespace vcl
