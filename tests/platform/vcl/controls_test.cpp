// Parent and tab order of windowed controls when a child is freed on its
// own; when hidden children get their windows; a memo's lines.
#include "platform/vcl/Controls.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/Peer.h"

namespace vcl {
namespace {

TEST(Controls, FreeingAParentedWindowedControlLeavesItsParentsTabOrder) {
  auto* form = CreateForm<TForm>(nullptr);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* first = new TEdit(form);
  first->SetParent(panel);
  auto* second = new TEdit(form);
  second->SetParent(panel);

  delete first;  // still parented: the panel must forget it completely
  std::vector<TWinControl*> order;
  panel->GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{second}));
  EXPECT_EQ(panel->ControlCount(), 1);
  form->Free();  // walks the panel's children and tab order: no dangling entry
}

// The index of control's widget among its parent's child widgets, in
// stacking order (bottom first); -1 when it has none.
int StackIndex(TWinControl* control) {
  if (control->Peer() == nullptr) return -1;
  QWidget* w = control->Peer()->Widget();
  int i = 0;
  for (QObject* o : w->parentWidget()->children()) {
    if (o == w) return i;
    if (o->isWidgetType()) ++i;
  }
  return -1;
}

// A hidden child gets no window with its parent's: it gets one when it is
// shown, or when its handle is asked for, and its window then sits where it
// would have with its parent's, below the siblings after it in tab order.
TEST(Controls, AHiddenChildGetsItsWindowWhenShownInItsPlace) {
  auto* form = CreateForm<TForm>(nullptr);
  auto* first = new TPanel(form);
  first->SetParent(form);
  auto* hidden = new TPanel(form);
  hidden->SetVisible(false);
  hidden->SetParent(form);
  auto* inner = new TEdit(form);
  inner->SetParent(hidden);
  auto* last = new TPanel(form);
  last->SetParent(form);
  auto* asked = new TEdit(form);
  asked->SetVisible(false);
  asked->SetParent(form);

  form->HandleNeeded();
  EXPECT_TRUE(first->HandleAllocated());
  EXPECT_TRUE(last->HandleAllocated());
  EXPECT_FALSE(hidden->HandleAllocated());
  EXPECT_FALSE(inner->HandleAllocated());
  EXPECT_FALSE(asked->HandleAllocated());

  auto* late = new TEdit(form);  // hidden when it joins a parent with a window
  late->SetVisible(false);
  late->SetParent(form);
  EXPECT_FALSE(late->HandleAllocated());

  hidden->SetVisible(true);
  ASSERT_TRUE(hidden->HandleAllocated());
  EXPECT_TRUE(inner->HandleAllocated());  // shown with its container
  EXPECT_TRUE(hidden->Peer()->Widget()->isVisibleTo(form->Peer()->Widget()));
  EXPECT_LT(StackIndex(first), StackIndex(hidden));
  EXPECT_LT(StackIndex(hidden), StackIndex(last));

  asked->HandleNeeded();  // asked for while hidden: made, and stays hidden
  ASSERT_TRUE(asked->HandleAllocated());
  EXPECT_FALSE(asked->Peer()->Widget()->isVisibleTo(form->Peer()->Widget()));
  EXPECT_LT(StackIndex(last), StackIndex(asked));
  form->Free();
}

// A memo's lines follow its text however it changes: set as a whole,
// typed, or changed line by line.
TEST(Controls, AMemosLinesFollowItsText) {
  TForm* f = CreateForm<TForm>(nullptr);
  auto* memo = new TMemo(f);
  memo->SetParent(f);
  TStrings* lines = memo->Lines();
  EXPECT_EQ(lines->Count(), 0);
  memo->SetText("one\r\ntwo\nthree");
  ASSERT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Strings(2), "three");
  lines->Put(1, "TWO");
  EXPECT_EQ(memo->Text(), "one\r\nTWO\r\nthree");
  EXPECT_EQ(lines->Strings(1), "TWO");
  lines->Add("four");
  lines->Delete(0);
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Strings(0), "TWO");
  EXPECT_EQ(lines->Strings(2), "four");
  memo->SetText("");
  EXPECT_EQ(lines->Count(), 0);
  memo->SetText("solo");
  EXPECT_EQ(lines->Count(), 1);
  EXPECT_EQ(lines->Strings(0), "solo");
  f->Free();
}

// Putting a line the memo already has: the text stays as it was, with no
// change event, when all its breaks are CR LF; a text with other breaks is
// joined again with CR LF (a change), as any put does.
TEST(Controls, PuttingAMemosOwnLineChangesNothingButItsBreaks) {
  struct TCase {
    const char* Text;
    int Line;
    const char* Put;
    const char* After;
    int Changes;
  };
  const TCase cases[] = {
      {"one\r\ntwo\r\nthree", 1, "two", "one\r\ntwo\r\nthree", 0},
      {"one\r\ntwo\r\n", 2, "", "one\r\ntwo\r\n", 0},
      {"one\r\ntwo\r\nthree", 1, "TWO", "one\r\nTWO\r\nthree", 1},
      {"one\ntwo\r\nthree", 1, "two", "one\r\ntwo\r\nthree", 1},
      {"one\rtwo", 0, "one", "one\r\ntwo", 1},
      {"one\r\ntwo\r", 2, "", "one\r\ntwo\r\n", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TForm* f = CreateForm<TForm>(nullptr);
    auto* memo = new TMemo(f);
    memo->SetParent(f);
    memo->SetText(c.Text);
    int changes = 0;
    memo->OnChange = TNotifyEvent::Function([&](TObject*) { ++changes; });
    memo->Lines()->Put(c.Line, c.Put);
    EXPECT_EQ(memo->Text(), c.After);
    EXPECT_EQ(changes, c.Changes);
    f->Free();
  }
}

}  // namespace
}  // namespace vcl
