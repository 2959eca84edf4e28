/*
 * Holds an ordered list of row pointers in blocks. A lookup goes through BlockOf, which tries the
 * last used block and otherwise calls Settle before it searches the starts. Each change calls
 * Restart with the first block whose start may have moved, so starts from there on must not be
 * read until Settle has run.
 */
#include "platform/db/RowView.h"

#include <algorithm>

namespace vcl {

void TRowView::clear() {
  blocks_.clear();
  starts_.clear();
  staleFrom_ = 0;
  size_ = 0;
  hint_ = 0;
}

void TRowView::assign(const std::vector<TRowNode*>& rows) {
  clear();
  for (std::size_t i = 0; i < rows.size(); i += kBlock)
    blocks_.emplace_back(rows.begin() + std::ptrdiff_t(i),
                         rows.begin() + std::ptrdiff_t(std::min(rows.size(), i + kBlock)));
  size_ = rows.size();
  Restart(0);
}

std::size_t TRowView::BlockOf(std::size_t index) const {
  // The block used last, while its start is right (a change after it does
  // not move it).
  if (hint_ < staleFrom_ && hint_ < blocks_.size() && index >= starts_[hint_] &&
      index - starts_[hint_] < blocks_[hint_].size())
    return hint_;
  Settle();
  // The block before the first start beyond index holds it: starts 0, 512 and 1024 with index 600
  // give 2 - 1 = 1.
  hint_ = std::size_t(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
  return hint_;
}

void TRowView::Settle() const {
  starts_.resize(blocks_.size());
  for (std::size_t b = staleFrom_; b < blocks_.size(); ++b)
    starts_[b] = b == 0 ? 0 : starts_[b - 1] + blocks_[b - 1].size();
  staleFrom_ = blocks_.size();
}

void TRowView::insert(std::size_t index, TRowNode* row) {
  if (blocks_.empty()) {
    blocks_.emplace_back(1, row);
    size_ = 1;
    Restart(0);
    return;
  }
  // An append goes straight to the last block, whose start may need settling first.
  std::size_t b = blocks_.size() - 1;
  if (index != size_)
    b = BlockOf(index);
  else if (b >= staleFrom_)
    Settle();
  std::vector<TRowNode*>& block = blocks_[b];
  block.insert(block.begin() + std::ptrdiff_t(index - starts_[b]), row);
  ++size_;
  if (block.size() > 2 * kBlock) {
    // Split in two halves.
    std::vector<TRowNode*> tail(block.begin() + std::ptrdiff_t(kBlock), block.end());
    block.resize(kBlock);
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(b + 1), std::move(tail));
  }
  Restart(b + 1);
}

void TRowView::erase(std::size_t index) {
  std::size_t b = BlockOf(index);
  std::vector<TRowNode*>& block = blocks_[b];
  block.erase(block.begin() + std::ptrdiff_t(index - starts_[b]));
  --size_;
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
    hint_ = 0;
    // The next block has moved into place b, so the start kept there is stale too.
    Restart(b);
  } else {
    Restart(b + 1);
  }
}

}  // namespace vcl
