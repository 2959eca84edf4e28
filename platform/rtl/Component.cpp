/*
 * Keeps components in a tree in which each owner lists, names apart and finally deletes what it
 * owns, and carries the news of insertions and removals down that tree. InsertComponent and
 * RemoveComponent join a list change to a Notification call, while free notification links tie two
 * components whatever their owners. Each owner also counts the children such news can concern, so
 * that Notification can return early. Insert, Remove and Link therefore take Hearing before they
 * change a list and call CountInOwner after it; a new change to components_ or freeNotifies_ has
 * to do the same.
 */
#include "platform/rtl/Component.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {
bool SameName(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}
// Each list holds a component at most once: the last occurrence is the one
// (components go mostly in the reverse order of their making).
void Erase(std::vector<TComponent*>& v, TComponent* c) {
  for (size_t i = v.size(); i-- > 0;)
    if (v[i] == c) {
      v.erase(v.begin() + std::ptrdiff_t(i));
      return;
    }
}
}  // namespace

bool IsValidIdent(const AnsiString& name) {
  if (name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

VCL_IMPLEMENT_CLASS(TComponent)

TComponent::TComponent(TComponent* AOwner) {
  // The name is still empty here, so the duplicate check cannot fail. Listeners are told of an
  // object whose derived constructors have not run yet.
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::TComponent(TComponent* AOwner, bool notifiedOfSiblings)
    : notifiedOfSiblings_(notifiedOfSiblings) {
  // The flag is set before this call because Insert reads it to count the component.
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everyone who watches this component, then forget them.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    // Unlinking before the call shortens the list, so the loop moves on even when an override of
    // Notification does not call the inherited one.
    Link(other, false);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[size_t(index)];
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  auto& v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameName(c->name_, name)) return c;
  return nullptr;
}

void TComponent::SetName(const AnsiString& name) {
  // The comparison is exact, so a change of case alone ("edit1" to "Edit1") goes on; FindComponent
  // then finds this very component, which the test below allows.
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("''" + name + "'' is not a valid component name");
  if (owner_ != nullptr && !name.empty()) {
    TComponent* other = owner_->FindComponent(name);
    if (other != nullptr && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  name_ = name;
}

void TComponent::InsertComponent(TComponent* component) {
  // Leaving the old owner first keeps a component in one list at most, and lets it rejoin the same
  // owner without meeting its own name.
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  if (!component->name_.empty() && FindComponent(component->name_) != nullptr)
    throw EComponentError("A component named " + component->name_ + " already exists");
  Insert(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // Listeners are told while the component is still in the list and its owner still set.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* component) {
  const THearing before = Hearing();
  components_.push_back(component);
  component->owner_ = this;
  if (component->HearsInsertions()) ++insertionListeners_;
  if (component->HearsRemovals()) ++removalListeners_;
  CountInOwner(before);
}

void TComponent::Remove(TComponent* component) {
  const THearing before = Hearing();
  const size_t count = components_.size();
  Erase(components_, component);
  component->owner_ = nullptr;
  // An unchanged size means the component was not listed here, hence not counted, so the counts
  // must stay.
  if (components_.size() == count) return;
  if (component->HearsInsertions()) --insertionListeners_;
  if (component->HearsRemovals()) --removalListeners_;
  CountInOwner(before);
}

// Adds or takes one only where an answer changed: a first child makes a component that ignored
// siblings hear insertions, so its owner's count rises by 1.
void TComponent::CountInOwner(THearing before) {
  if (owner_ == nullptr) return;
  if (before.Insertions != HearsInsertions()) owner_->insertionListeners_ += before.Insertions ? -1 : 1;
  if (before.Removals != HearsRemovals()) owner_->removalListeners_ += before.Removals ? -1 : 1;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Remove clears owner_, so the destructor does not call RemoveComponent and the remaining
    // siblings get no notice from this owner. It also takes c off the list before the delete.
    Remove(c);
    delete c;
  }
}

void TComponent::SetComponentState(TComponentStateItem item, bool on) {
  if (on)
    state_.Include(item);
  else
    state_.Exclude(item);
}

void TComponent::FreeNotification(TComponent* other) {
  if (other == nullptr || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) Link(other, true);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  // The links go both ways: without this side's there is none.
  if (freeNotifies_.empty()) return;
  Link(other, false);
}

void TComponent::Link(TComponent* other, bool on) {
  // Either end may start or stop hearing removals, so both are noted. Unlinking reads back(), so
  // callers first make sure freeNotifies_ is not empty.
  const THearing mine = Hearing(), others = other->Hearing();
  if (on) {
    freeNotifies_.push_back(other);
    other->freeNotifies_.push_back(this);
  } else {
    // The last link is the one a destructor ends.
    if (freeNotifies_.back() == other)
      freeNotifies_.pop_back();
    else
      Erase(freeNotifies_, other);
    Erase(other->freeNotifies_, this);
  }
  CountInOwner(mine);
  other->CountInOwner(others);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

// As on the platform: a removal ends a free notification, and every owned
// component hears of it too, so a sibling that refers to it can let it go.
void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  if (operation == opInsert && insertionListeners_ == 0) return;
  if (operation == opRemove && removalListeners_ == 0) return;
  for (size_t i = components_.size(); i-- > 0;) {
    // A listener may remove components during the call: if the list shrinks from 5 to 2, the stale
    // indexes are passed over until i is 1.
    if (i >= components_.size()) continue;
    TComponent* c = components_[i];
    // What TComponent's own Notification would do there is nothing: it
    // drops a link to a removed component and tells its own components.
    if (!c->HearsInsertions() && (operation == opInsert || c->freeNotifies_.empty())) continue;
    c->Notification(component, operation);
  }
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

}  // namespace vcl
