// The check list: item flags made on first use, OnCheck on every store, the
// box rectangle, mouse and space toggles, the mark styles and the drawing.
#include "controls/FCheckListBox.h"

#include <gtest/gtest.h>

#include "platform/rtl/TypInfo.h"
#include "tests/controls/ControlShot.h"

namespace dizo {
namespace {

using namespace vcl;
using test::ControlShot;
using test::CountColor;

// Builds a form with a four-item check list and, in each test that needs one, works the list
// through its setters, mouse clicks or keys. The OnCheck handler appends the item's index to
// `checks`, so that vector is a log of stores in order, which tests compare as a whole. Flags and
// log carry over from step to step within a test, so reordering steps changes the later
// expectations. Drawing is judged by counting pixels of a colour inside rectangles the control
// itself reports.
struct List {
  TForm* form = CreateForm<TForm>(nullptr);
  TFCheckListBox* list = new TFCheckListBox(form);
  std::vector<int> checks;
  List() {
    form->SetBounds(0, 0, 300, 220);
    list->SetParent(form);
    list->SetBounds(10, 10, 200, 150);
    for (const char* s : {"物料", "品号", "单位", "版本"}) list->Items()->Add(s);
    list->OnCheck = TCheckEvent::Function([this](TObject*, int index) { checks.push_back(index); });
  }
  ~List() { form->Free(); }
};

TEST(FCheckListBox, DefaultsAndPublishedProperties) {
  List l;
  EXPECT_EQ(l.list->ItemHeight, 24);
  EXPECT_EQ(l.list->BoxSize(), 18);
  EXPECT_EQ(l.list->CheckStyle(), 1);
  EXPECT_EQ(l.list->BarColor(), clActiveCaption);
  EXPECT_EQ(l.list->Font()->Name(), "宋体");
  EXPECT_EQ(l.list->Font()->Size(), 11);
  EXPECT_EQ(l.list->Style, lbOwnerDrawFixed);
  // Written by property name and read back through the getter, so this fails if the name is not
  // published or reaches other storage.
  SetOrdProp(l.list, "CheckStyle", 3);
  EXPECT_EQ(l.list->CheckStyle(), 3);
  SetOrdProp(l.list, "BarColor", clYellow);
  EXPECT_EQ(l.list->BarColor(), clYellow);
  // The box is never higher than an item.
  l.list->SetBoxSize(40);
  EXPECT_EQ(l.list->BoxSize(), 24);
  l.list->SetBoxSize(12);
  EXPECT_EQ(l.list->BoxSize(), 12);
}

TEST(FCheckListBox, FlagsStartUncheckedAndEveryStoreFiresOnCheck) {
  List l;
  // This read is what creates the TCheck looked for on the next line, so it has to come first.
  EXPECT_FALSE(l.list->GetChecked(2)) << "first asked: unchecked";
  EXPECT_NE(dynamic_cast<TCheck*>(l.list->Items()->Objects(2)), nullptr) << "its TCheck was made";
  EXPECT_EQ(l.list->Items()->Objects(1), nullptr) << "other items have none yet";
  l.list->SetChecked(1, true);
  EXPECT_TRUE(l.list->GetChecked(1));
  l.list->SetChecked(1, true);
  l.list->SetChecked(3, false);
  // The log holds stores only: the GetChecked calls on items 2 and 1 left no entry.
  EXPECT_EQ(l.checks, (std::vector<int>{1, 1, 3})) << "also when the flag did not change";
  // Flags move with their items.
  l.list->Items()->Delete(0);
  // The former item 1, checked above, is now item 0.
  EXPECT_TRUE(l.list->GetChecked(0));
  EXPECT_THROW(l.list->GetChecked(10), EStringListError);
  EXPECT_THROW(l.list->SetChecked(-1, true), EStringListError);
}

TEST(FCheckListBox, BoxRectangleAndToggles) {
  List l;
  l.form->Show();
  // SendKey goes to the form, so the list needs the focus for the keys further down to reach it.
  l.list->SetFocus();
  TRect item = l.list->ItemRect(1);
  TRect box = l.list->BoxRect(1);
  EXPECT_EQ(box.Left, item.Left + 4);
  EXPECT_EQ(box.Right, item.Left + 18 + 4);
  // An 18-pixel box in a 24-pixel item leaves 3 pixels above and below.
  EXPECT_EQ(box.Top, item.Top + (24 - 18) / 2);
  EXPECT_EQ(box.Height(), 18);
  // A press in the box toggles; one beside it only selects.
  l.list->ClickAt(box.Left + 5, box.Top + 5);
  EXPECT_TRUE(l.list->GetChecked(1));
  EXPECT_EQ(l.list->ItemIndex(), 1);
  l.list->ClickAt(box.Right + 30, box.Top + 5);
  EXPECT_TRUE(l.list->GetChecked(1));
  EXPECT_EQ(l.checks, std::vector<int>{1});
  // The space bar toggles the current item.
  SendKey(l.form, VK_DOWN);
  SendKey(l.form, VK_SPACE);
  EXPECT_TRUE(l.list->GetChecked(2));
  SendKey(l.form, VK_SPACE);
  EXPECT_FALSE(l.list->GetChecked(2));
  EXPECT_EQ(l.checks, (std::vector<int>{1, 2, 2}));
}

TEST(FCheckListBox, MarkStyles) {
  struct Case {
    int style;
    bool checked;
    TCheckMark mark;
    bool red;
  };
  // Styles 2 and 4 swap the marks of 1 and 3. Red follows the mark, not the flag: ticked boxes and
  // up arrows are red even where the item is unchecked. Styles 0 and 5 give no mark.
  const Case cases[] = {
      {1, true, TCheckMark::TickedBox, true},  {1, false, TCheckMark::EmptyBox, false},
      {2, true, TCheckMark::EmptyBox, false},  {2, false, TCheckMark::TickedBox, true},
      {3, true, TCheckMark::UpArrow, true},    {3, false, TCheckMark::DownArrow, false},
      {4, true, TCheckMark::DownArrow, false}, {4, false, TCheckMark::UpArrow, true},
      {0, true, TCheckMark::None, false},      {5, false, TCheckMark::None, false},
  };
  for (const Case& c : cases) {
    TCheckMarkLook look = CheckMarkLook(c.style, c.checked);
    EXPECT_EQ(look.Mark, c.mark) << c.style << c.checked;
    // Without a mark the colour has no meaning, so the table's `false` there is not compared.
    if (look.Mark != TCheckMark::None) {
      EXPECT_EQ(look.Red, c.red) << c.style << c.checked;
    }
  }
}

TEST(FCheckListBox, DrawsMarksBarAndText) {
  List l;
  l.list->SetChecked(0, true);
  // One shot now covers three states: item 0 checked, item 1 plain, item 2 unchecked under the
  // bar.
  l.list->SetItemIndex(2);
  l.list->SetBarColor(clNavy);
  auto shot = ControlShot(l.form, l.list, "fchecklistbox_style1");
  TPoint o = {0, 0};
  auto inBox = [&](int i) {
    TRect b = l.list->BoxRect(i);
    OffsetRect(b, o.x, o.y);
    return b;
  };
  EXPECT_GT(CountColor(*shot, inBox(0), clRed), 20) << "checked: red ticked box";
  EXPECT_EQ(CountColor(*shot, inBox(1), clRed), 0);
  EXPECT_GT(CountColor(*shot, inBox(1), clBlack), 20) << "unchecked: black box";
  EXPECT_GT(CountColor(*shot, l.list->ItemRect(2), clNavy), 200) << "the bar";
  EXPECT_GT(CountColor(*shot, inBox(2), clHighlightText), 20)
      << "a black mark on the bar in the highlight text colour";
  // Text after the box.
  TRect text = l.list->ItemRect(1);
  // Starting 4 pixels past the box keeps its outline from counting as text ink.
  text.Left = l.list->BoxRect(1).Right + 4;
  EXPECT_GT(test::Ink(*shot, text, clWindow), 10);

  l.list->SetCheckStyle(3);
  l.list->SetItemIndex(-1);
  auto arrows = ControlShot(l.form, l.list, "fchecklistbox_style3");
  EXPECT_GT(CountColor(*arrows, inBox(0), clRed), 20) << "checked: red up arrow";
  EXPECT_GT(CountColor(*arrows, inBox(1), clBlack), 20) << "unchecked: black down arrow";
  // Style 0: no box, the text from 8 pixels.
  l.list->SetCheckStyle(0);
  auto plain = ControlShot(l.form, l.list, "fchecklistbox_style0");
  // Item 0 is still checked, so a mark drawn here would show red.
  EXPECT_EQ(CountColor(*plain, inBox(0), clRed), 0);
}

}  // namespace
}  // namespace dizo
