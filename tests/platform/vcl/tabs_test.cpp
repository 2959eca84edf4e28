// The tab set: the tab index and the change it asks for, clicks on tabs,
// scrolling through tabs that do not fit, and what it draws.
#include "platform/vcl/Tabs.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

// A form with a three-tab set whose events write to log in the order they fire. The tabs are added
// before the handlers are attached, so log starts empty. The handlers capture this object, and the
// form is freed in the destructor.
struct TabForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TTabSet* tabs = new TTabSet(form);
  std::vector<std::string> log;
  // Copied into OnChange's ok argument; false refuses the change.
  bool allow = true;

  TabForm() {
    form->SetBounds(0, 0, 400, 200);
    tabs->SetParent(form);
    tabs->SetBounds(0, 100, 300, 21);
    for (const char* t : {"Head", "Lines", "Notes"}) tabs->Tabs()->Add(t);
    tabs->OnChange = TTabChangeEvent::Function([this](TObject*, int tab, bool& ok) {
      log.push_back("change " + std::to_string(tab));
      ok = allow;
    });
    tabs->OnClick = TNotifyEvent::Function([this](TObject*) { log.push_back("click"); });
    form->Show();
  }
  ~TabForm() { form->Free(); }
};

TEST(TabSet, TabIndexAsksOnChangeThenClicks) {
  TabForm f;
  EXPECT_EQ(f.tabs->TabIndex(), -1);
  f.tabs->SetTabIndex(1);
  f.tabs->SetTabIndex(1);  // no change: nothing fires
  EXPECT_EQ(f.log, (std::vector<std::string>{"change 1", "click"}));
  f.allow = false;
  f.tabs->SetTabIndex(2);
  // The refused change leaves the old index in place.
  EXPECT_EQ(f.tabs->TabIndex(), 1);
  f.allow = true;
  // With three tabs the indexes run from 0 to 2, and -1 stands for no selection, so -2 and 3 are
  // the nearest values out of range.
  for (int bad : {-2, 3, 50}) EXPECT_THROW(f.tabs->SetTabIndex(bad), EInvalidOperation) << bad;
  EXPECT_EQ(f.tabs->TabIndex(), 1);
  // From 1 the two steps forward go to 2 and then 0; the step back goes from 0 to 2.
  f.tabs->SelectNext(true);
  f.tabs->SelectNext(true);  // wraps
  EXPECT_EQ(f.tabs->TabIndex(), 0);
  f.tabs->SelectNext(false);
  EXPECT_EQ(f.tabs->TabIndex(), 2);
  // Removing the selected last tab selects the new last one.
  f.tabs->Tabs()->Delete(2);
  EXPECT_EQ(f.tabs->TabIndex(), 1);
  f.tabs->Tabs()->Clear();
  EXPECT_EQ(f.tabs->TabIndex(), -1);
}

TEST(TabSet, ClickingATabSelectsItOnce) {
  TabForm f;
  TRect r = f.tabs->ItemRect(2);
  ASSERT_GT(r.Width(), 0);
  EXPECT_GT(r.Left, f.tabs->ItemRect(1).Left);
  f.tabs->ClickAt(r.Left + r.Width() / 2, 5);
  EXPECT_EQ(f.tabs->TabIndex(), 2);
  EXPECT_EQ(f.log, (std::vector<std::string>{"change 2", "click"}));
  // Three pixels from the right edge of the 300-pixel set no tab is hit, so ItemAtPos gives -1 and
  // the click keeps the selection.
  f.tabs->ClickAt(f.tabs->Width() - 3, 5);  // beyond the tabs
  EXPECT_EQ(f.tabs->TabIndex(), 2);
  EXPECT_EQ(f.tabs->ItemAtPos({f.tabs->Width() - 3, 5}), -1);
}

TEST(TabSet, TabsThatDoNotFitScrollWithTheArrows) {
  TabForm f;
  EXPECT_FALSE(f.tabs->ScrollersShown());
  // With the three from TabForm this makes 23 tabs, so 22 is the last index. A tab out of view has
  // a rectangle of zero width.
  for (int i = 0; i < 20; ++i) f.tabs->Tabs()->Add("Extra tab " + std::to_string(i));
  ASSERT_TRUE(f.tabs->ScrollersShown());
  EXPECT_EQ(f.tabs->ItemRect(22).Width(), 0);  // out of view
  TRect right = f.tabs->ScrollRightRect();
  f.tabs->ClickAt(right.Left + 4, 4);
  EXPECT_EQ(f.tabs->FirstIndex(), 1);
  TRect left = f.tabs->ScrollLeftRect();
  f.tabs->ClickAt(left.Left + 4, 4);
  f.tabs->ClickAt(left.Left + 4, 4);  // already at the first
  EXPECT_EQ(f.tabs->FirstIndex(), 0);
  // Selecting a tab out of view scrolls it in.
  f.tabs->SetTabIndex(22);
  EXPECT_GT(f.tabs->ItemRect(22).Width(), 0);
  // Right may equal left.Left but not pass it: the tab scrolled in must end where the left arrow
  // begins, not run under it.
  EXPECT_LT(f.tabs->ItemRect(22).Right, left.Left + 1);
  EXPECT_GT(f.tabs->FirstIndex(), 0);
  EXPECT_TRUE(f.log.back() == "click");
}

TEST(TabSet, DrawsTheSelectedTabInItsColour) {
  TabForm f;
  f.tabs->SelectedColor = clYellow;
  f.tabs->SetTabIndex(1);
  Application->ProcessMessages();
  auto shot = f.form->GetFormImage();
  // The image is taller than the client area by what lies above it, so pixel() adds that
  // difference to turn positions in the tab set into positions in the image.
  int menu = shot->Height() - f.form->ClientHeight();
  auto pixel = [&](int x, int y) {
    return ColorToRGB(shot->Canvas()->Pixels(f.tabs->Left() + x, f.tabs->Top() + menu + y));
  };
  TRect sel = f.tabs->ItemRect(1), other = f.tabs->ItemRect(0);
  EXPECT_EQ(pixel(sel.Left + 8, sel.Top + 3), ColorToRGB(clYellow));
  EXPECT_EQ(pixel(other.Left + 8, other.Top + 3), ColorToRGB(clWindow));
  // Counts pixels in the selected tab that are not its fill colour. Six pixels are left out at
  // each side so that the tab's edges are not taken for the caption.
  int ink = 0;
  for (int y = sel.Top; y < sel.Bottom; ++y)
    for (int x = sel.Left + 6; x < sel.Right - 6; ++x) ink += pixel(x, y) != ColorToRGB(clYellow);
  EXPECT_GT(ink, 10) << "caption";
}

}  // namespace
}  // namespace vcl
