// TCollection and TCollectionItem: an owned, ordered list of items of one
// class. Items are made by the collection's item class (its virtual
// constructor) and freed by the collection; each has a lasting ID and a
// settable Index. Changes are reported through Update, once per
// BeginUpdate/EndUpdate bracket.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Object.h"

namespace vcl {

class TCollection;

class TCollectionItem : public TPersistent {
  VCL_CLASS(TCollectionItem, TPersistent)
  // With a collection, the collection owns the new item. Subclasses keep the
  // default argument, so that the item class can construct them.
  explicit TCollectionItem(TCollection* collection = nullptr);
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  // Moves the item to another collection, which takes it over; with nullptr
  // the caller owns the item afterwards.
  void SetCollection(TCollection* value);
  // Unique within the collection and never reused there.
  int ID() const { return id_; }
  // The position in the collection, -1 outside one.
  int Index() const;
  // Raises EListError for a position out of range.
  virtual void SetIndex(int value);
  // The class name unless a subclass names its items.
  virtual AnsiString DisplayName() const;
  virtual void SetDisplayName(const AnsiString& value);

 protected:
  // Reports a change of this item (or of all items) to the collection.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
  VCL_CLASS(TCollection, TPersistent)
  // itemClass must be a concrete TCollectionItem class (else EInvalidOperation);
  // owner is what Owner reports (the component or persistent that holds the collection).
  explicit TCollection(TClass itemClass, TPersistent* owner = nullptr);
  ~TCollection() override;

  TClass ItemClass() const { return itemClass_; }
  TPersistent* Owner() const { return owner_; }

  TCollectionItem* Add();
  // A new item at index (0..Count); EListError otherwise.
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  int Count() const { return int(items_.size()); }
  TCollectionItem* Items(int index) const;
  // Copies value into the item at index (Assign).
  void SetItems(int index, const TCollectionItem* value);
  TCollectionItem* FindItemID(int id) const;

  void BeginUpdate() { ++updateCount_; }
  // The last EndUpdate reports one change of everything; an unmatched one is ignored.
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // From another collection: the items are replaced by new ones, each
  // assigned from its counterpart.
  void Assign(const TPersistent* source) override;

 protected:
  // Called after changes while no update is in progress; item is nullptr
  // when more than one item (or the order) changed.
  virtual void Update(TCollectionItem* item);
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  // Gives up the item without freeing it.
  void RemoveItem(TCollectionItem* item);
  void CheckIndex(int index) const;

  TClass itemClass_;
  TPersistent* owner_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
};

}  // namespace vcl
