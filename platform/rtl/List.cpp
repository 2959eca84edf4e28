/*
 * Keeps an ordered array of raw pointers in a vector and reports changes of membership through the
 * virtual Notify. Changes to a single item alter the storage first and notify afterwards, so an
 * override sees the list in its new state. Clear and a shrinking SetCount go through Delete and so
 * notify item by item, while Exchange, Move, Sort and Pack stay silent. Nil entries are legal but
 * are not announced.
 */
#include "platform/rtl/List.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TList)

TList::~TList() {
  // Notify is virtual and a subclass is gone by now: free the storage only.
  items_.clear();
}

// Only the first %d is replaced; a message without one is thrown as it stands.
void TList::Error(const AnsiString& message, int data) {
  AnsiString text = message;
  size_t at = text.find("%d");
  if (at != AnsiString::npos) text.replace(at, 2, std::to_string(data));
  throw EListError(text);
}

void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
}

int TList::Add(void* item) {
  items_.push_back(item);
  if (item != nullptr) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  // Unlike CheckIndex this accepts index == Count(), which appends.
  if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
  items_.insert(items_.begin() + index, item);
  if (item != nullptr) Notify(item, lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index);
  void* item = items_[size_t(index)];
  items_.erase(items_.begin() + index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  // Erases here instead of calling Delete, so that an override gets lnExtracted and not lnDeleted.
  items_.erase(items_.begin() + index);
  if (item != nullptr) Notify(item, lnExtracted);
  return item;
}

int TList::IndexOf(void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

// Deleting from the end shifts no other items, and the loop also removes whatever a Notify
// override adds meanwhile.
void TList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
  items_.shrink_to_fit();
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  void* item = items_[size_t(curIndex)];
  // newIndex is the position after the removal: moving 0 to 2 in A B C D leaves B C D, then gives
  // B C A D.
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

void TList::Sort(TListSortCompare compare) {
  if (compare == nullptr || items_.size() < 2) return;
  // A merge sort stays inside the list even when the comparison is not a
  // consistent order; the platform's quick sort does not promise that.
  std::stable_sort(items_.begin(), items_.end(), [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::SetCount(int count) {
  if (count < 0 || count > MaxListSize) Error("List count out of bounds (%d)", count);
  while (Count() > count) Delete(Count() - 1);
  items_.resize(size_t(count), nullptr);
}

void TList::SetCapacity(int capacity) {
  // A capacity below Count() is refused, because it could not hold the present items.
  if (capacity < Count() || capacity > MaxListSize) Error("List capacity out of bounds (%d)", capacity);
  items_.reserve(size_t(capacity));
}

void* TList::Items(int index) const {
  CheckIndex(index);
  return items_[size_t(index)];
}

void TList::SetItems(int index, void* item) {
  CheckIndex(index);
  void* old = items_[size_t(index)];
  // Storing the same pointer again must not announce it as deleted and added.
  if (old == item) return;
  items_[size_t(index)] = item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (item != nullptr) Notify(item, lnAdded);
}

void TList::Notify(void*, TListNotification) {}

}  // namespace vcl
