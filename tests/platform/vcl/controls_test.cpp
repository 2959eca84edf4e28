// Parent and tab order of windowed controls when a child is freed on its own.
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

}  // namespace
}  // namespace vcl
