// The tree view: building the tree, absolute order, expanding, selection and
// OnChange, keys, mouse, scrolling and drawing.
#include "platform/vcl/TreeView.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

struct TreeForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TTreeView* tree = new TTreeView(form);
  std::vector<std::string> changes;
  TTreeNode* a;
  TTreeNode* a1;
  TTreeNode* a2;
  TTreeNode* b;
  TTreeNode* b1;

  TreeForm() {
    form->SetBounds(0, 0, 300, 300);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 200);
    TTreeNodes* n = tree->Items();
    a = n->Add(nullptr, "A");
    b = n->Add(a, "B");  // a sibling of A
    a1 = n->AddChild(a, "A1");
    a2 = n->AddChild(a, "A2");
    b1 = n->AddChildObject(b, "B1", this);
    tree->OnChange = TTVChangedEvent::Function(
        [this](TObject*, TTreeNode* node) { changes.push_back(node != nullptr ? node->Text() : "nil"); });
    form->Show();
    tree->SetFocus();
  }
  ~TreeForm() { form->Free(); }
  std::string Order() {
    std::string s;
    for (int i = 0; i < tree->Items()->Count(); ++i) s += tree->Items()->Item(i)->Text() + " ";
    return s;
  }
};

TEST(TreeView, NodesKeepTheirPlaceTextDataAndParents) {
  TreeForm f;
  TTreeNodes* n = f.tree->Items();
  EXPECT_EQ(n->Count(), 5);
  EXPECT_EQ(f.Order(), "A A1 A2 B B1 ");
  EXPECT_EQ(f.a->Count(), 2);
  EXPECT_EQ(f.a2->Parent(), f.a);
  EXPECT_EQ(f.a->Parent(), nullptr);
  EXPECT_EQ(f.b1->Data(), &f);
  EXPECT_EQ(f.b1->Level(), 1);
  EXPECT_EQ(f.b1->AbsoluteIndex(), 4);
  EXPECT_EQ(f.a2->Index(), 1);
  EXPECT_EQ(f.a->Item(1), f.a2);
  EXPECT_EQ(f.a1->GetNextSibling(), f.a2);
  EXPECT_EQ(f.a2->GetNext(), f.b);
  EXPECT_TRUE(f.b1->HasAsParent(f.b));
  EXPECT_THROW(f.a->Item(2), EListError);
  EXPECT_THROW(n->Item(5), EListError);
  n->Insert(f.b, "AB");
  n->AddFirst(f.a1, "A0");
  EXPECT_EQ(f.Order(), "A A0 A1 A2 AB B B1 ");
  // Deleting a node takes its children with it.
  f.b->Delete();
  EXPECT_EQ(f.Order(), "A A0 A1 A2 AB ");
  EXPECT_EQ(n->Count(), 5);
  f.a->DeleteChildren();
  EXPECT_EQ(f.Order(), "A AB ");
  EXPECT_FALSE(f.a->HasChildren());
  n->Clear();
  EXPECT_EQ(n->Count(), 0);
  EXPECT_EQ(n->GetFirstNode(), nullptr);
}

TEST(TreeView, SelectionFiresChangeAndFollowsCollapseAndDelete) {
  TreeForm f;
  f.tree->SetSelected(f.a2);  // opens its parent to show it
  EXPECT_TRUE(f.a->Expanded());
  EXPECT_TRUE(f.a2->Selected());
  f.tree->SetSelected(f.a2);  // the same node: no change
  EXPECT_EQ(f.changes, (std::vector<std::string>{"A2"}));
  // Collapsing hides the selection: it moves to the collapsed node.
  f.a->Collapse(false);
  EXPECT_EQ(f.tree->Selected(), f.a);
  // Deleting the selected node selects its next sibling, else the previous, else the parent.
  f.tree->SetSelected(f.b1);
  f.b1->Delete();
  EXPECT_EQ(f.tree->Selected(), f.b);
  f.b->Delete();
  EXPECT_EQ(f.tree->Selected(), f.a);
  EXPECT_EQ(f.changes, (std::vector<std::string>{"A2", "A", "B1", "B", "A"}));
  // OnChanging may refuse.
  f.tree->OnChanging = TTVChangingEvent::Function([](TObject*, TTreeNode*, bool& allow) { allow = false; });
  f.tree->SetSelected(f.a1);
  EXPECT_EQ(f.tree->Selected(), f.a);
}

TEST(TreeView, HandlersThatDeleteNodesLeaveTheTreeSound) {
  TreeForm f;
  // Refusing by deleting the node asked for.
  f.tree->OnChanging = TTVChangingEvent::Function([&](TObject*, TTreeNode* node, bool&) {
    if (node == f.a2) node->Delete();
  });
  f.tree->SetSelected(f.a2);
  EXPECT_EQ(f.tree->Items()->Count(), 4);
  EXPECT_EQ(f.tree->Selected(), nullptr);
  // Expanding everything while a handler deletes what it expands.
  f.tree->OnChanging = nullptr;
  f.tree->OnExpanded = TTVExpandedEvent::Function([](TObject*, TTreeNode* node) { node->DeleteChildren(); });
  f.tree->FullExpand();
  EXPECT_EQ(f.Order(), "A B ");
  // Collapsing the parent of the selection while the change deletes the parent.
  TTreeNode* c = f.tree->Items()->AddChild(f.b, "C");
  f.tree->OnExpanded = nullptr;
  f.tree->SetSelected(c);
  f.tree->OnChange = TTVChangedEvent::Function([&](TObject*, TTreeNode* node) {
    if (node == f.b) node->Delete();
  });
  f.b->Collapse(false);
  EXPECT_EQ(f.Order(), "A ");
  EXPECT_EQ(f.tree->Selected(), f.a);
}

TEST(TreeView, KeysWalkTheShownNodesAndOpenAndClose) {
  TreeForm f;
  struct Step {
    Word key;
    const char* selected;
    bool aExpanded;
  };
  const Step steps[] = {
      {VK_DOWN, "A", false},  {VK_DOWN, "B", false},  {VK_UP, "A", false},   {VK_RIGHT, "A", true},
      {VK_RIGHT, "A1", true}, {VK_DOWN, "A2", true},  {VK_LEFT, "A", true},  {VK_LEFT, "A", false},
      {VK_END, "B", false},   {VK_RIGHT, "B", false}, {VK_HOME, "A", false}, {VK_UP, "A", false},
  };
  for (const Step& s : steps) {
    SendKey(f.form, s.key);
    ASSERT_NE(f.tree->Selected(), nullptr);
    EXPECT_EQ(f.tree->Selected()->Text(), s.selected) << s.key;
    EXPECT_EQ(f.a->Expanded(), s.aExpanded) << s.key;
  }
  EXPECT_TRUE(f.b->Expanded());  // Right on B opened it
}

TEST(TreeView, MouseSelectsTogglesButtonsAndDoubleClickOpens) {
  TreeForm f;
  TRect rowB = f.b->DisplayRect(true);
  f.tree->ClickAt(rowB.Left + 3, rowB.Top + 3);
  EXPECT_EQ(f.tree->Selected(), f.b);
  TRect rowA = f.a->DisplayRect(true);
  f.tree->ClickAt(rowA.Left - f.tree->Indent / 2 - 2, (rowA.Top + rowA.Bottom) / 2);  // the button
  EXPECT_TRUE(f.a->Expanded());
  EXPECT_EQ(f.tree->Selected(), f.b);  // the button does not select
  EXPECT_EQ(f.tree->GetNodeAt(20, f.a2->DisplayRect(false).Top + 2), f.a2);
  int dbl = 0;
  f.tree->OnDblClick = TNotifyEvent::Function([&](TObject*) { ++dbl; });
  rowB = f.b->DisplayRect(true);
  f.tree->Perform(WM_LBUTTONDBLCLK, 0, MakeLParam(Word(rowB.Left + 3), Word(rowB.Top + 3)));
  EXPECT_EQ(dbl, 1);
  EXPECT_TRUE(f.b->Expanded());
}

TEST(TreeView, ManyNodesScrollAndDraw) {
  TreeForm f;
  for (int i = 0; i < 40; ++i) f.tree->Items()->AddChild(f.b, "row" + std::to_string(i));
  EXPECT_FALSE(f.tree->VertScrollBar().Visible);
  f.b->Expand(false);
  ASSERT_TRUE(f.tree->VertScrollBar().Visible);
  f.tree->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(f.tree->TopItem(), f.b);
  f.tree->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  // 43 rows shown (A, B, B1 and 40 more); A1 and A2 are hidden but counted.
  EXPECT_EQ(f.tree->TopItem()->AbsoluteIndex(), 2 + 43 - f.tree->VisibleRowCount());
  SendKey(f.form, VK_HOME);
  EXPECT_EQ(f.tree->TopItem(), f.a);

  f.tree->SetSelected(f.b);
  Application->ProcessMessages();
  auto shot = f.form->GetFormImage();
  int menu = shot->Height() - f.form->ClientHeight();
  TRect text = f.b->DisplayRect(true);
  TColor px = shot->Canvas()->Pixels(f.tree->Left() + text.Right - 2, f.tree->Top() + menu + text.Top + 2);
  EXPECT_EQ(ColorToRGB(px), ColorToRGB(clHighlight));
  TRect bar = f.tree->VertScrollBarRect();
  TColor barPx = shot->Canvas()->Pixels(f.tree->Left() + bar.Left + 8, f.tree->Top() + menu + bar.Top + 8);
  EXPECT_NE(ColorToRGB(barPx), ColorToRGB(clWindow));
}

}  // namespace
}  // namespace vcl
