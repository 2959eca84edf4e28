// The tree view: nodes with a text and a data pointer, nested under parents,
// expanded or collapsed; one selected node with OnChange; keys, mouse and a
// vertical scroll bar.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ScrollBars.h"

namespace vcl {

class TCustomTreeView;
class TTreeNodes;

class TTreeNode : public TPersistent {
  VCL_CLASS(TTreeNode, TPersistent)
  explicit TTreeNode(TTreeNodes* owner = nullptr);
  ~TTreeNode() override;
  TTreeNodes* Owner() const { return owner_; }
  TCustomTreeView* TreeView() const;

  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& text);
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  int ImageIndex = -1;
  int SelectedIndex = -1;

  // nullptr for a top-level node.
  TTreeNode* Parent() const;
  int Count() const { return int(children_.size()); }
  // The child at index; EListError outside 0..Count-1.
  TTreeNode* Item(int index) const;
  TTreeNode* operator[](int index) const { return Item(index); }
  bool HasChildren() const { return !children_.empty(); }
  // The position among its siblings.
  int Index() const;
  // The position among all nodes, top to bottom with every node counted.
  int AbsoluteIndex() const;
  // 0 for a top-level node.
  int Level() const;
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in the whole tree (children first), or nullptr.
  TTreeNode* GetNext() const;
  bool HasAsParent(const TTreeNode* node) const;

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool v);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  // All its parents are expanded.
  bool IsVisible() const;
  void MakeVisible();
  bool Selected() const;
  void SetSelected(bool v);
  // The row in the view's client coordinates (textOnly: the text's box).
  TRect DisplayRect(bool textOnly) const;

  // Frees the node with its children.
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  TTreeNodes* owner_;
  TTreeNode* parent_ = nullptr;
  AnsiString text_;
  void* data_ = nullptr;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

class TTreeNodes : public TPersistent {
  VCL_CLASS(TTreeNodes, TPersistent)
  explicit TTreeNodes(TCustomTreeView* owner = nullptr);
  ~TTreeNodes() override;
  TCustomTreeView* Owner() const { return owner_; }
  // Every node, at any level.
  int Count() const { return count_; }
  // The node at the absolute index (top to bottom); EListError outside.
  TTreeNode* Item(int index) const;
  TTreeNode* operator[](int index) const { return Item(index); }
  TTreeNode* GetFirstNode() const { return root_->GetFirstChild(); }

  // A last sibling of sibling (a top-level node for nullptr).
  TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
  TTreeNode* AddObject(TTreeNode* sibling, const AnsiString& text, void* data);
  // A first sibling of sibling.
  TTreeNode* AddFirst(TTreeNode* sibling, const AnsiString& text);
  // A last child of parent (a top-level node for nullptr).
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const AnsiString& text, void* data);
  // A new node before sibling (at the end of the top level for nullptr).
  TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text);
  void Delete(TTreeNode* node);
  void Clear();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InsertNode(TTreeNode* parent, int index, const AnsiString& text, void* data);
  void Changed();
  TCustomTreeView* owner_;
  std::unique_ptr<TTreeNode> root_;  // the hidden parent of the top-level nodes
  int count_ = 0;
  int updateCount_ = 0;
};

using TTVChangedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = TEvent<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandedEvent = TEvent<void(TObject* Sender, TTreeNode* Node)>;

class TCustomTreeView : public TCustomControl {
  VCL_CLASS(TCustomTreeView, TCustomControl)
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;
  TTreeNodes* Items() { return items_.get(); }
  TTreeNode* Selected() const { return selected_; }
  // Selects the node (nullptr: none) and fires OnChange when it changed.
  void SetSelected(TTreeNode* node);
  bool ShowButtons = true;
  bool ShowLines = true;
  bool ShowRoot = true;
  bool ReadOnly = false;
  bool HideSelection = true;
  int Indent = 19;
  TBorderStyle BorderStyle = bsSingle;
  void FullExpand();
  void FullCollapse();

  TTreeNode* TopItem() const;
  // The shown node in the row under the point, or nullptr.
  TTreeNode* GetNodeAt(int x, int y) const;
  int RowHeight() const;
  int VisibleRowCount() const;
  TStdScrollBar& VertScrollBar() { return vbar_; }
  TRect VertScrollBarRect() const;

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnExpanded;
  TTVExpandedEvent OnCollapsed;
  UINT DlgCode() const override { return DLGC_WANTARROWS; }

 protected:
  void Paint() override;
  void Resize() override;
  void DblClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  VCL_MESSAGE(TCustomTreeView, WM_VSCROLL, WMVScroll)
  VCL_MESSAGE(TCustomTreeView, WM_MOUSEWHEEL, WMMouseWheel)

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  int Border() const { return BorderStyle == bsSingle ? 2 : 0; }
  TRect RowsRect() const;
  // The nodes whose parents are all expanded, top to bottom.
  std::vector<TTreeNode*> ShownNodes() const;
  int RowOf(const TTreeNode* node) const;
  int LevelX(const TTreeNode* node) const;
  void NodesChanged();
  void NodeRemoving(TTreeNode* node);
  void NodeCollapsed(TTreeNode* node);
  void UpdateScrollBar();
  void Select(TTreeNode* node);

  std::unique_ptr<TTreeNodes> items_;
  TTreeNode* selected_ = nullptr;
  TStdScrollBar vbar_{sbVertical};
  bool tracking_ = false;
};

class TTreeView : public TCustomTreeView {
  VCL_CLASS(TTreeView, TCustomTreeView)
  explicit TTreeView(TComponent* AOwner);
};

}  // namespace vcl
