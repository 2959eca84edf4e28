/*
 * Keeps an ordered list that owns its items, and keeps that list and each item's link back to it
 * in step. Items join through InsertItem, whether from Add, SetCollection or their own
 * constructor, and leave through RemoveItem when someone else takes them or through Delete when
 * they are to be freed. Notify announces a single item coming or going, while Update reports the
 * outcome and is held back as long as updateCount_ is above zero. Clear and Assign use that count
 * to fold many steps into one report.
 */
#include "platform/rtl/Collection.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {
[[noreturn]] void OutOfBounds(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

VCL_IMPLEMENT_CLASS(TCollectionItem)

TCollectionItem::TCollectionItem(TCollection* collection) {
  if (collection != nullptr) collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (collection_ != nullptr) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (value == collection_) return;
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (value != nullptr) value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return int(i);
  return -1;
}

void TCollectionItem::SetIndex(int value) {
  int current = Index();
  if (current < 0 || current == value) return;
  auto& items = collection_->items_;
  if (value < 0 || value >= int(items.size())) OutOfBounds(value);
  // Taken out first and then put back, so value is the final position: in A, B, C, D, moving B
  // from 1 to 3 leaves A, C, D, and inserting at 3 gives A, C, D, B.
  std::unique_ptr<TCollectionItem> self = std::move(items[size_t(current)]);
  items.erase(items.begin() + current);
  items.insert(items.begin() + value, std::move(self));
  Changed(true);
}

AnsiString TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const AnsiString&) { Changed(false); }

void TCollectionItem::Changed(bool allItems) {
  // Inside an update bracket nothing is recorded about which item changed; the last EndUpdate
  // reports everything with nullptr.
  if (collection_ != nullptr && collection_->updateCount_ == 0)
    collection_->Update(allItems ? nullptr : this);
}

VCL_IMPLEMENT_CLASS(TCollection)

TCollection::TCollection(TClass itemClass, TPersistent* owner) : itemClass_(itemClass), owner_(owner) {
  if (itemClass == nullptr || !itemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidOperation("Invalid collection item class " +
                            (itemClass ? itemClass->ClassName() : AnsiString("nil")));
  if (itemClass->IsAbstract())
    throw EInvalidOperation("Cannot create an instance of abstract class " + itemClass->ClassName());
}

TCollection::~TCollection() {
  updateCount_ = 1;  // no reports while going
  while (!items_.empty()) {
    std::unique_ptr<TCollectionItem> item = std::move(items_.back());
    items_.pop_back();
    item->collection_ = nullptr;
  }
}

void TCollection::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) OutOfBounds(index);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.emplace_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  // Place, link and ID are set by now, so a Notify override can use Index and ID. The ID of a
  // refused item is not given out again.
  try {
    Notify(item, cnAdded);
  } catch (...) {
    // Not added after all: the list gives the item back to its caller, which
    // frees it (Add) or is the item's failing constructor.
    items_.back().release();
    items_.pop_back();
    item->collection_ = nullptr;
    throw;
  }
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  // Announced while the item is still listed, so Index still answers for it.
  Notify(item, cnExtracting);
  it->release();  // the caller (or the item's own destructor) has it now
  items_.erase(it);
  item->collection_ = nullptr;
  Changed();
}

TCollectionItem* TCollection::Add() {
  std::unique_ptr<TObject> made(itemClass_->NewInstance());
  auto* item = dynamic_cast<TCollectionItem*>(made.get());
  if (item == nullptr) throw EInvalidOperation("Invalid collection item class " + itemClass_->ClassName());
  // Owned here until the collection has it: a failed insertion frees it.
  if (item->collection_ != this) InsertItem(item);
  made.release();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) OutOfBounds(index);
  TCollectionItem* item = Add();
  // Add has put the item last: with three items before, Insert(1) moves it from 3 to 1, while for
  // Insert(3) the base SetIndex finds it in place and returns.
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  CheckIndex(index);
  TCollectionItem* item = items_[size_t(index)].get();
  // Comes before any change, so an exception from Notify leaves the item listed and owned.
  Notify(item, cnDeleting);
  std::unique_ptr<TCollectionItem> owned = std::move(items_[size_t(index)]);
  items_.erase(items_.begin() + index);
  // The link is cut before the item is freed, so a Changed call from its destructor reports
  // nothing.
  item->collection_ = nullptr;
  owned.reset();
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  try {
    while (!items_.empty()) Delete(Count() - 1);
  } catch (...) {
    // The count must come down on failure too, or later changes would stay unreported.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].get();
}

void TCollection::SetItems(int index, const TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::FindItemID(int id) const {
  // A scan is needed because SetIndex can put the IDs out of order.
  for (const auto& item : items_)
    if (item->id_ == id) return item.get();
  return nullptr;
}

void TCollection::EndUpdate() {
  if (updateCount_ == 0) return;
  // Brackets nest: Assign raises the count to 1 and Clear inside it to 2, so Clear's end reports
  // nothing and Assign's end does.
  if (--updateCount_ == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCollection*>(source);
  if (other == nullptr) {
    inherited::Assign(source);
    return;
  }
  if (other == this) return;  // clearing first would lose the items
  BeginUpdate();
  try {
    Clear();
    // The copies take new IDs from this collection's counter: after IDs 0 to 2, the first copy
    // gets 3.
    for (const auto& item : other->items_) Add()->Assign(item.get());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

}  // namespace vcl
