// TComponent: named objects in an ownership tree. An owner frees what it
// owns; names are unique per owner (without regard to case); a component can
// ask to be told when another one is freed (FreeNotification), so that it can
// clear its reference.
#pragma once

#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"

namespace vcl {

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  VCL_CLASS(TComponent, TPersistent)
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const AnsiString& Name() const { return name_; }
  // Raises EComponentError for a name that is not an identifier or that
  // another component of the same owner already has.
  virtual void SetName(const AnsiString& name);

  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const;
  int ComponentIndex() const;
  TComponent* FindComponent(const AnsiString& name) const;

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees the owned components, last first.
  void DestroyComponents();

  TComponentState ComponentState() const { return state_; }
  void SetComponentState(TComponentStateItem item, bool on);

  // Asks to be told (Notification with opRemove) when other is freed.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);
  // Whether a free notification links this component with another.
  bool HasFreeNotifications() const { return !freeNotifies_.empty(); }

  intptr_t Tag = 0;

  // Sets csLoading, runs while loading, clears it and calls Loaded.
  virtual void Loaded();

 protected:
  // Told of components inserted into and removed from this owner, and of the
  // components this one asked to watch being freed.
  virtual void Notification(TComponent* component, TOperation operation);
  // Marks the component and its owned components as being destroyed.
  virtual void Destroying();
  // For a class whose Notification does only what TComponent's does
  // (notifiedOfSiblings false): its owner then tells it only what can
  // concern it (a removal while it watches components, or anything while it
  // owns components itself).
  TComponent(TComponent* AOwner, bool notifiedOfSiblings);

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  // Whether an insertion into the owner, and a removal from it, can concern
  // this component.
  bool HearsInsertions() const { return notifiedOfSiblings_ || !components_.empty(); }
  bool HearsRemovals() const { return HearsInsertions() || !freeNotifies_.empty(); }
  struct THearing {
    bool Insertions, Removals;
  };
  THearing Hearing() const { return {HearsInsertions(), HearsRemovals()}; }
  // Keeps the owner's counts of such components when this one changes.
  void CountInOwner(THearing before);
  // Links this and other both ways for free notifications (on) or unlinks
  // them, keeping both owners' counts.
  void Link(TComponent* other, bool on);

  bool notifiedOfSiblings_ = true;
  // How many owned components an insertion, and a removal, can concern:
  // with none, it tells no one (a dataset's fields, made one by one or
  // freed when it closes).
  int insertionListeners_ = 0;
  int removalListeners_ = 0;

  TComponent* owner_ = nullptr;
  AnsiString name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_;
};

// Checks a component name: a letter or "_", then letters, digits or "_".
bool IsValidIdent(const AnsiString& name);

}  // namespace vcl
