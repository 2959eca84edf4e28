/*
 * Keeps a tree of text nodes and shows the ones whose ancestors are all expanded as equal-height
 * rows, with one selection and a vertical scroll bar counted in rows. Nodes are owned by their
 * parent's child vector under a hidden root, and TTreeNodes does the inserting and deleting and
 * tells the view through Changed. The view keeps no row list: ShownNodes rebuilds it whenever
 * painting, hit testing, keys or scrolling need it. Event handlers run in the middle of selecting,
 * expanding and collapsing and may delete nodes, so several steps ask Alive before they touch a
 * node again.
 */
#include "platform/vcl/TreeView.h"

#include <algorithm>
#include <unordered_set>

namespace vcl {

VCL_IMPLEMENT_CLASS(TTreeNode)
VCL_IMPLEMENT_CLASS(TTreeNodes)
VCL_IMPLEMENT_CLASS(TCustomTreeView)
VCL_IMPLEMENT_CLASS(TTreeView)

VCL_PUBLISHED(TCustomTreeView) {
  Prop("ShowButtons", &TCustomTreeView::ShowButtons);
  Prop("ShowLines", &TCustomTreeView::ShowLines);
  Prop("ShowRoot", &TCustomTreeView::ShowRoot);
  Prop("ReadOnly", &TCustomTreeView::ReadOnly);
  Prop("HideSelection", &TCustomTreeView::HideSelection);
  Prop("Indent", &TCustomTreeView::Indent);
  Prop("BorderStyle", &TCustomTreeView::BorderStyle);
  Prop("OnChange", &TCustomTreeView::OnChange);
  Prop("OnChanging", &TCustomTreeView::OnChanging);
  Prop("OnExpanded", &TCustomTreeView::OnExpanded);
  Prop("OnCollapsed", &TCustomTreeView::OnCollapsed);
}

namespace {
[[noreturn]] void IndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
// The nodes that exist: an event handler may delete nodes while the view
// is working with them.
std::unordered_set<const TTreeNode*>& LiveNodes() {
  static std::unordered_set<const TTreeNode*> nodes;
  return nodes;
}
// Looks the address up without reading the node, so it can be asked about a pointer whose node may
// already have been freed. The set is shared by the nodes of every tree and is filled and emptied
// by the node's constructor and destructor.
bool Alive(const TTreeNode* node) { return node != nullptr && LiveNodes().count(node) > 0; }
int SubtreeSize(const TTreeNode* node) {
  int n = 1;
  for (int i = 0; i < node->Count(); ++i) n += SubtreeSize(node->Item(i));
  return n;
}
}  // namespace

// ---------------------------------------------------------------------------
// Nodes

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) { LiveNodes().insert(this); }
TTreeNode::~TTreeNode() { LiveNodes().erase(this); }

TCustomTreeView* TTreeNode::TreeView() const { return owner_ != nullptr ? owner_->Owner() : nullptr; }

// A new text changes neither the number of rows nor their height, so a repaint is enough and the
// scroll bar is left as it is.
void TTreeNode::SetText(const AnsiString& text) {
  text_ = text;
  if (TCustomTreeView* tv = TreeView()) tv->Invalidate();
}

// Hides the root from callers, so walks up through Parent() end at a top-level node. Code that
// needs the siblings of a top-level node has to use parent_, which does point to the root.
TTreeNode* TTreeNode::Parent() const {
  if (parent_ == nullptr || (owner_ != nullptr && parent_ == owner_->root_.get())) return nullptr;
  return parent_;
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return children_[size_t(index)].get();
}

// Searches the parent's children one by one, so GetNextSibling and GetPrevSibling cost a search
// too. The root has no parent and gives -1.
int TTreeNode::Index() const {
  if (parent_ == nullptr) return -1;
  auto& v = parent_->children_;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return int(i);
  return -1;
}

// Walks the tree from the first node, so the cost grows with the position. The root is never met
// on the walk and gives -1.
int TTreeNode::AbsoluteIndex() const {
  int n = 0;
  for (TTreeNode* p = owner_ != nullptr ? owner_->GetFirstNode() : nullptr; p != nullptr;
       p = p->GetNext(), ++n)
    if (p == this) return n;
  return -1;
}

int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent()) ++level;
  return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  int i = Index();
  if (i < 0 || i + 1 >= int(parent_->children_.size())) return nullptr;
  return parent_->children_[size_t(i + 1)].get();
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  int i = Index();
  return i > 0 ? parent_->children_[size_t(i - 1)].get() : nullptr;
}

// Preorder step: the first child, else the next sibling of the nearest node on the way up that has
// one. With A holding A1 and A2, followed by B, the order is A, A1, A2, B: from A2 the climb
// reaches A, whose next sibling is B.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n != nullptr; n = n->Parent())
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// Strict: a node doesn't count as its own parent. NodeCollapsed relies on this to leave the
// selection alone when the collapsing node is itself selected.
bool TTreeNode::HasAsParent(const TTreeNode* node) const {
  for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent())
    if (p == node) return true;
  return false;
}

void TTreeNode::SetExpanded(bool v) {
  if (v == expanded_) return;
  TCustomTreeView* tv = TreeView();
  if (!v && tv != nullptr) {
    // Done while the node still counts as expanded. It may move the selection here and so run
    // OnChanging and OnChange handlers.
    tv->NodeCollapsed(this);
    if (!Alive(this)) return;  // the change of selection deleted it
  }
  expanded_ = v;
  if (tv == nullptr) return;
  // The flag and the scroll bar are up to date before the handlers below run, so a handler sees
  // the new state.
  tv->NodesChanged();
  if (v && tv->OnExpanded) tv->OnExpanded(tv, this);
  if (!v && tv->OnCollapsed) tv->OnCollapsed(tv, this);
}

void TTreeNode::Expand(bool recurse) {
  if (HasChildren()) SetExpanded(true);
  // By index: an OnExpanded handler may delete nodes.
  if (recurse && Alive(this))
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Expand(true);
}

// Works from the deepest level up, so a hidden selection climbs one expanded level at a time. With
// A, B and C nested, both A and B expanded and C selected, the selection goes to B and then to A,
// with an OnChange for each.
void TTreeNode::Collapse(bool recurse) {
  if (recurse)
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Collapse(true);
  if (Alive(this)) SetExpanded(false);
}

bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent())
    if (!p->expanded_) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  // The parents are opened first because RowOf finds only shown nodes and would give -1 for a
  // hidden one.
  for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent()) p->SetExpanded(true);
  TCustomTreeView* tv = TreeView();
  if (tv == nullptr) return;
  // Scrolls no further than needed. With top 5 and 10 visible rows, row 17 lies past the last full
  // row, 14, and the position becomes 17 - 10 + 1 = 8, which puts it on the bottom row.
  int row = tv->RowOf(this), top = tv->vbar_.Position(), rows = tv->VisibleRowCount();
  if (row < top)
    tv->vbar_.SetPosition(row);
  else if (row >= top + rows)
    tv->vbar_.SetPosition(row - rows + 1);
  tv->Invalidate();
}

bool TTreeNode::Selected() const {
  TCustomTreeView* tv = TreeView();
  return tv != nullptr && tv->Selected() == this;
}

void TTreeNode::SetSelected(bool v) {
  TCustomTreeView* tv = TreeView();
  if (tv == nullptr) return;
  if (v)
    tv->SetSelected(this);
  else if (tv->Selected() == this)
    tv->SetSelected(nullptr);
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  TCustomTreeView* tv = TreeView();
  if (tv == nullptr || !IsVisible()) return {};
  TRect rows = tv->RowsRect();
  int h = tv->RowHeight();
  // A node scrolled out of view still gets a rectangle, outside the rows' area. With a border of
  // 2, a row height of 17 and position 5, row 3 starts at 2 - 2 * 17 = -32.
  int y = rows.Top + (tv->RowOf(this) - tv->vbar_.Position()) * h;
  if (!textOnly) return Rect(rows.Left, y, rows.Right, y + h);
  TCanvas measure;
  measure.Font()->Assign(tv->Font());
  int x = tv->LevelX(this);
  return Rect(x, y, x + measure.TextWidth(text_) + 4, y + h);
}

void TTreeNode::Delete() {
  if (owner_ != nullptr) owner_->Delete(this);
}

// Each child goes through TTreeNodes::Delete, last one first, so the selection is moved for each.
// With the last of three children selected, it passes to the second, the first and then this node,
// firing OnChange three times.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) children_.back()->Delete();
}

// ---------------------------------------------------------------------------
// The node list

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner), root_(std::make_unique<TTreeNode>(this)) {
  root_->expanded_ = true;
}

TTreeNodes::~TTreeNodes() = default;

// Steps through the tree from the first node on each call, so a loop over all indexes takes
// quadratic time. GetFirstNode with GetNext visits the same order in one pass.
TTreeNode* TTreeNodes::Item(int index) const {
  if (index < 0 || index >= count_) IndexError(index);
  TTreeNode* n = GetFirstNode();
  for (int i = 0; i < index; ++i) n = n->GetNext();
  return n;
}

TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, int index, const AnsiString& text, void* data) {
  if (parent == nullptr) parent = root_.get();
  // Checked before anything is changed, so a failed insert leaves both trees as they were. The add
  // and insert methods pass a sibling's parent_ here, so a sibling from another tree is caught as
  // well.
  if (parent->owner_ != this) throw EInvalidOperation("Tree node belongs to another tree");
  auto node = std::make_unique<TTreeNode>(this);
  node->parent_ = parent;
  node->text_ = text;
  node->data_ = data;
  TTreeNode* raw = node.get();
  // The index must lie within 0..Count of the parent, as the callers here see to. The vector takes
  // ownership, and the pointer returned stays valid only until the node is deleted.
  parent->children_.insert(parent->children_.begin() + index, std::move(node));
  ++count_;
  Changed();
  return raw;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text) {
  return AddObject(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& text, void* data) {
  TTreeNode* parent = sibling != nullptr ? sibling->parent_ : root_.get();
  return InsertNode(parent, parent->Count(), text, data);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const AnsiString& text) {
  return InsertNode(sibling != nullptr ? sibling->parent_ : root_.get(), 0, text, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) {
  return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& text, void* data) {
  TTreeNode* p = parent != nullptr ? parent : root_.get();
  return InsertNode(p, p->Count(), text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const AnsiString& text) {
  if (sibling == nullptr) return Add(nullptr, text);
  // The new node takes the sibling's index, and the sibling and those after it move down by one.
  return InsertNode(sibling->parent_, sibling->Index(), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (node == nullptr || node->owner_ != this || node == root_.get() || node->parent_ == nullptr) return;
  // Must come before the node is unlinked, since the new selection is chosen from its siblings and
  // parent. The index is read only afterwards, because an OnChange handler may have added or
  // removed siblings.
  if (owner_ != nullptr) owner_->NodeRemoving(node);
  TTreeNode* parent = node->parent_;
  int index = node->Index();
  // count_ covers every level, so the whole subtree is taken off: a node with two childless
  // children lowers it by 3.
  count_ -= SubtreeSize(node);
  // Moved out first so that the node is destroyed only once the parent's list no longer holds it.
  std::unique_ptr<TTreeNode> gone = std::move(parent->children_[size_t(index)]);
  parent->children_.erase(parent->children_.begin() + index);
  // A node without children doesn't stay expanded; otherwise a child added later would show at
  // once.
  if (parent != root_.get() && parent->children_.empty()) parent->expanded_ = false;
  gone.reset();
  Changed();
}

void TTreeNodes::Clear() {
  // Dropped before the nodes are freed, so that it doesn't point to a freed one. Unlike Delete,
  // this doesn't fire OnChange.
  if (owner_ != nullptr) owner_->selected_ = nullptr;
  root_->children_.clear();
  count_ = 0;
  Changed();
}

void TTreeNodes::EndUpdate() {
  // Updates nest: only the call that brings the count back to 0 refreshes the view, and an
  // EndUpdate without a BeginUpdate does nothing. Until then the scroll bar keeps the range it
  // had.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TTreeNodes::Changed() {
  if (owner_ != nullptr && updateCount_ == 0) owner_->NodesChanged();
}

// ---------------------------------------------------------------------------
// The view

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner), items_(std::make_unique<TTreeNodes>(this)) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
  ControlStyle.Include(csDoubleClicks);
}

TCustomTreeView::~TCustomTreeView() {
  selected_ = nullptr;
  // With no owner, TreeView() gives nullptr and the list no longer calls back into a view that is
  // being destroyed.
  items_->owner_ = nullptr;
  items_.reset();
}

TTreeView::TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}

// Asks OnChanging first, which may refuse, then selects, scrolls the node into view and fires
// OnChange. Selecting the current node again does nothing. The node is tested twice with Alive
// because OnChanging, and OnExpanded when MakeVisible opens a parent, can each delete it.
void TCustomTreeView::Select(TTreeNode* node) {
  if (node == selected_) return;
  if (OnChanging) {
    bool allow = true;
    OnChanging(this, node, allow);
    if (!allow || (node != nullptr && !Alive(node))) return;
  }
  selected_ = node;
  if (node != nullptr) node->MakeVisible();
  if (node != nullptr && !Alive(node)) return;
  Invalidate();
  if (OnChange) OnChange(this, node);
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
  if (node != nullptr && node->owner_ != items_.get()) return;
  Select(node);
}

// Acts when the node or anything below it is selected; the substitute is looked for beside the
// removed node, not beside the selected one. selected_ is set directly, so OnChanging can't
// refuse. When nothing is left to select, selected_ becomes nullptr without an OnChange.
void TCustomTreeView::NodeRemoving(TTreeNode* node) {
  if (selected_ == nullptr || (selected_ != node && !selected_->HasAsParent(node))) return;
  // As the platform's tree does: the next sibling, else the previous one,
  // else the parent takes the selection.
  TTreeNode* next = node->GetNextSibling();
  if (next == nullptr) next = node->GetPrevSibling();
  if (next == nullptr) next = node->Parent();
  selected_ = nullptr;
  if (next != nullptr) {
    selected_ = next;
    if (OnChange) OnChange(this, next);
  }
}

void TCustomTreeView::NodeCollapsed(TTreeNode* node) {
  // A selection hidden by the collapse moves to the collapsing node.
  if (selected_ != nullptr && selected_->HasAsParent(node)) Select(node);
}

void TCustomTreeView::FullExpand() {
  auto& top = items_->root_->children_;
  for (size_t i = 0; i < top.size(); ++i) top[i]->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  auto& top = items_->root_->children_;
  for (size_t i = 0; i < top.size(); ++i) top[i]->Collapse(true);
}

std::vector<TTreeNode*> TCustomTreeView::ShownNodes() const {
  std::vector<TTreeNode*> shown;
  std::vector<TTreeNode*> stack;
  auto& top = items_->root_->children_;
  // Children are pushed in reverse so that the first one is popped first, which gives the rows top
  // to bottom. A collapsed node is listed but its children aren't pushed.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    TTreeNode* n = stack.back();
    stack.pop_back();
    shown.push_back(n);
    if (n->expanded_)
      for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
  }
  return shown;
}

int TCustomTreeView::RowOf(const TTreeNode* node) const {
  auto shown = ShownNodes();
  auto it = std::find(shown.begin(), shown.end(), node);
  return it == shown.end() ? -1 : int(it - shown.begin());
}

int TCustomTreeView::RowHeight() const {
  TCanvas measure;
  measure.Font()->Assign(Font());
  // At least 1, since heights are divided by it.
  return std::max(1, measure.TextHeight("Wg") + 4);
}

TRect TCustomTreeView::RowsRect() const {
  int b = Border();
  TRect r = Rect(b, b, std::max(b, Width() - b), std::max(b, Height() - b));
  if (vbar_.Visible) r.Right = std::max(r.Left, r.Right - ScrollBarSize);
  return r;
}

TRect TCustomTreeView::VertScrollBarRect() const {
  if (!vbar_.Visible) return {};
  int b = Border();
  return Rect(Width() - b - ScrollBarSize, b, Width() - b, Height() - b);
}

// Counts whole rows only, but at least one: 93 pixels with rows of 17 give 5, and the 8 pixels
// left over aren't counted.
int TCustomTreeView::VisibleRowCount() const { return std::max(1, RowsRect().Height() / RowHeight()); }

int TCustomTreeView::LevelX(const TTreeNode* node) const {
  // The left edge of a node's text box. With a border of 2, Indent 19 and ShowRoot, a top-level
  // node starts at 2 + 19 + 2 = 23 and its child at 42. Without ShowRoot the top level has no
  // column for lines and buttons.
  return Border() + (node->Level() + (ShowRoot ? 1 : 0)) * Indent + 2;
}

void TCustomTreeView::UpdateScrollBar() {
  int rows = int(ShownNodes().size());
  int b = Border();
  vbar_.Visible = rows * RowHeight() > std::max(0, Height() - 2 * b);
  vbar_.SetRange(0, std::max(0, rows - 1), VisibleRowCount());
  // When all rows fit, the view goes back to the first one; otherwise rows above an old position
  // would stay hidden with no bar to reach them.
  if (!vbar_.Visible) vbar_.SetPosition(0);
}

void TCustomTreeView::NodesChanged() {
  if (items_ == nullptr) return;
  UpdateScrollBar();
  Invalidate();
}

void TCustomTreeView::Resize() {
  UpdateScrollBar();
  TCustomControl::Resize();
}

TTreeNode* TCustomTreeView::TopItem() const {
  auto shown = ShownNodes();
  int top = vbar_.Position();
  return top < int(shown.size()) ? shown[size_t(top)] : nullptr;
}

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) const {
  TRect rows = RowsRect();
  if (!rows.Contains({x, y})) return nullptr;
  auto shown = ShownNodes();
  // With position 5, the rows' area starting at 2 and a row height of 17, y = 40 gives 5 + 38 / 17
  // = 7. A point below the last row gives nullptr.
  int row = vbar_.Position() + (y - rows.Top) / RowHeight();
  return row < int(shown.size()) ? shown[size_t(row)] : nullptr;
}

void TCustomTreeView::WMMouseWheel(TMessage& m) {
  ScrollByWheel(this, m.WParam);
  m.Result = 1;
}

void TCustomTreeView::WMVScroll(TMessage& m) {
  if (vbar_.Scroll(m.WParam, 1)) Invalidate();
}

void TCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The second press of a double click is left out here, because DblClick does the opening and
  // closing.
  if (button == mbLeft && !shift.Contains(ssDouble)) {
    if (vbar_.MouseDown(this, VertScrollBarRect(), {x, y})) {
      // Set only if the press started a drag. Until the button goes up, moves are passed on to the
      // bar, even when the pointer has left it.
      tracking_ = vbar_.Dragging();
      return TCustomControl::MouseDown(button, shift, x, y);
    }
    if (TTreeNode* node = GetNodeAt(x, y)) {
      int textX = LevelX(node);
      // The whole indent column left of the text takes the click, not just the drawn box. For a
      // top-level text at 23 with Indent 19 that is x from 2 to 20.
      bool onButton = ShowButtons && node->HasChildren() && x >= textX - 2 - Indent && x < textX - 2 &&
                      (node->Level() > 0 || ShowRoot);
      if (onButton)
        node->SetExpanded(!node->Expanded());
      else
        Select(node);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomTreeView::MouseMove(TShiftState shift, int x, int y) {
  if (tracking_) vbar_.MouseMove(this, VertScrollBarRect(), {x, y});
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomTreeView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (tracking_) vbar_.MouseUp(this, VertScrollBarRect(), {x, y});
  tracking_ = false;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomTreeView::DblClick() {
  // Runs first and may call a handler that destroys the control, hence the ControlExists test
  // before any member is read.
  TCustomControl::DblClick();
  // A double click opens or closes the selected node, as the platform's tree does.
  if (ControlExists(this) && selected_ != nullptr && selected_->HasChildren())
    selected_->SetExpanded(!selected_->Expanded());
}

void TCustomTreeView::DefaultKeyDown(Word key, TShiftState) {
  auto shown = ShownNodes();
  if (shown.empty()) return;
  int row = selected_ != nullptr ? RowOf(selected_) : -1;
  int last = int(shown.size()) - 1;
  // Clamps to the shown rows, so the keys stop at the ends. With nothing selected row is -1, and
  // Down goes to row 0.
  auto go = [&](int r) { Select(shown[size_t(std::clamp(r, 0, last))]); };
  switch (key) {
    case VK_UP:
      return go(row < 0 ? 0 : row - 1);
    case VK_DOWN:
      return go(row + 1);
    case VK_HOME:
      return go(0);
    case VK_END:
      return go(last);
    case VK_PRIOR:
      return go(row - VisibleRowCount() + 1);
    case VK_NEXT:
      // A page keeps one row in common: with 5 visible rows, Page Down from row 2 goes to row 6.
      return go(row + VisibleRowCount() - 1);
    case VK_LEFT:
      if (selected_ == nullptr) return go(0);
      // Left closes an open node first and goes to the parent only from a closed one; Right
      // likewise opens first and then enters the first child.
      if (selected_->Expanded())
        selected_->SetExpanded(false);
      else if (selected_->Parent() != nullptr)
        Select(selected_->Parent());
      return;
    case VK_RIGHT:
      if (selected_ == nullptr) return go(0);
      if (!selected_->HasChildren()) return;
      if (!selected_->Expanded())
        selected_->SetExpanded(true);
      else
        Select(selected_->GetFirstChild());
      return;
    default:
      return;
  }
}

void TCustomTreeView::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Color());
  TRect rows = RowsRect();
  auto shown = ShownNodes();
  int h = RowHeight();
  bool focused = Focused();
  c.Pen()->SetColor(clGray);
  c.Pen()->SetWidth(1);
  // Starts at the scroll position and goes on while a row's top is inside the area, so the last
  // row may be drawn only in part.
  for (int i = vbar_.Position(), y = rows.Top; i < int(shown.size()) && y < rows.Bottom; ++i, y += h) {
    TTreeNode* n = shown[size_t(i)];
    int textX = LevelX(n);
    int cx = textX - 2 - Indent / 2, cy = y + h / 2;
    bool hasButton = n->Level() > 0 || ShowRoot;
    if (ShowLines && hasButton) {
      // The line comes from the top of the row if something above connects to it, and goes on to
      // the bottom only if a sibling follows. The very first top-level node therefore starts at
      // its middle.
      c.MoveTo(cx, n->GetPrevSibling() != nullptr || n->Parent() != nullptr ? y : cy);
      c.LineTo(cx, n->GetNextSibling() != nullptr ? y + h : cy);
      c.MoveTo(cx, cy);
      c.LineTo(textX - 2, cy);
      // The lines of the ancestors that have siblings below.
      int ax = cx;
      for (TTreeNode* p = n->Parent(); p != nullptr; p = p->Parent()) {
        // Each ancestor's column lies one Indent further left.
        ax -= Indent;
        if (p->GetNextSibling() != nullptr && (p->Level() > 0 || ShowRoot)) {
          c.MoveTo(ax, y);
          c.LineTo(ax, y + h);
        }
      }
    }
    if (ShowButtons && hasButton && n->HasChildren()) {
      // Nine pixels each way, so that cx and cy are the middle of the box and the plus sign sits
      // centred.
      TRect box = Rect(cx - 4, cy - 4, cx + 5, cy + 5);
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(clWindow);
      c.FillRect(box);
      c.Brush()->SetColor(clGray);
      c.FrameRect(box);
      c.Pen()->SetColor(clWindowText);
      c.MoveTo(cx - 2, cy);
      c.LineTo(cx + 3, cy);
      if (!n->Expanded()) {
        c.MoveTo(cx, cy - 2);
        c.LineTo(cx, cy + 3);
      }
      // Back to gray for the connecting lines of the rows that follow.
      c.Pen()->SetColor(clGray);
    }
    // Assigned anew for each row, because the selected row changes the font's color below.
    c.Font()->Assign(Font());
    TRect text = Rect(textX, y, std::min(rows.Right, textX + c.TextWidth(n->Text()) + 4), y + h);
    if (n == selected_ && (focused || !HideSelection)) {
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(focused ? clHighlight : clBtnFace);
      c.FillRect(text);
      c.Font()->SetColor(focused ? clHighlightText : clWindowText);
    }
    // Keeps the text from painting a background of its own over the highlight.
    c.Brush()->SetStyle(bsClear);
    TRect tr = Rect(text.Left + 2, text.Top, text.Right, text.Bottom);
    DrawText(&c, n->Text(), -1, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (n == selected_ && focused) c.DrawFocusRect(text);
  }
  if (vbar_.Visible) vbar_.Paint(c, VertScrollBarRect(), Enabled());
  // The edge is drawn last, over whatever part of the last row reaches into the border.
  if (BorderStyle == bsSingle) DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT);
}

}  // namespace vcl
