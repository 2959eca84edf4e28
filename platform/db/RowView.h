// TRowView: the rows a cursor shows, in its order. The rows sit in blocks
// of at most 2 * kBlock with each block's first index kept, so inserting or
// erasing a row moves at most one block's pointers, never every row after
// it; an index finds its block by a binary search (or at once when it lies
// in the block used last). The starts of the blocks after a change are
// brought up to date only when an index beyond it is looked for, so rows
// inserted or erased one after another at one place (a run of deletes in a
// long list) cost no walk over the blocks after it each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace vcl {

struct TRowNode;

class TRowView {
 public:
  static constexpr std::size_t kBlock = 512;

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TRowNode*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TRowNode*;

    iterator() = default;
    iterator(const TRowView* view, difference_type index) : view_(view), index_(index) {}
    TRowNode* operator*() const { return (*view_)[std::size_t(index_)]; }
    TRowNode* operator[](difference_type n) const { return (*view_)[std::size_t(index_ + n)]; }
    iterator& operator++() { return ++index_, *this; }
    iterator& operator--() { return --index_, *this; }
    iterator operator++(int) { return {view_, index_++}; }
    iterator operator--(int) { return {view_, index_--}; }
    iterator& operator+=(difference_type n) { return index_ += n, *this; }
    iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) { return a.index_ - b.index_; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.index_ <=> b.index_; }

   private:
    const TRowView* view_ = nullptr;
    difference_type index_ = 0;
  };

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TRowNode* operator[](std::size_t index) const {
    std::size_t b = BlockOf(index);
    return blocks_[b][index - starts_[b]];
  }
  TRowNode* back() const { return blocks_.back().back(); }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, std::ptrdiff_t(size_)}; }

  void clear();
  // Replaces the rows by rows, in their order.
  void assign(const std::vector<TRowNode*>& rows);
  void insert(std::size_t index, TRowNode* row);
  void erase(std::size_t index);
  void push_back(TRowNode* row) { insert(size_, row); }

 private:
  std::size_t BlockOf(std::size_t index) const;
  // The starts of the blocks from fromBlock on are stale; Settle makes
  // them right again.
  void Restart(std::size_t fromBlock) { staleFrom_ = std::min(staleFrom_, fromBlock); }
  void Settle() const;

  std::vector<std::vector<TRowNode*>> blocks_;
  mutable std::vector<std::size_t> starts_;
  mutable std::size_t staleFrom_ = 0;  // starts before this block are right
  std::size_t size_ = 0;
  mutable std::size_t hint_ = 0;
};

}  // namespace vcl
