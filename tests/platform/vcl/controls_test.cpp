// Parent and tab order of windowed controls when a child is freed on its
// own; a memo's lines.
#include "platform/vcl/Controls.h"

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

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

}  // namespace
}  // namespace vcl
