#include <gtest/gtest.h>

#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

std::vector<std::string>* gFreed = nullptr;

class TProbe : public TComponent {
  VCL_CLASS(TProbe, TComponent)
  using TComponent::TComponent;
  ~TProbe() override {
    if (gFreed) gFreed->push_back(Name());
  }
  TComponent* watched = nullptr;
  void Watch(TComponent* c) {
    watched = c;
    FreeNotification(c);
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    inherited::Notification(c, op);
    if (op == opRemove && c == watched) watched = nullptr;
  }
};
VCL_IMPLEMENT_CLASS(TProbe)

TEST(Component, OwnerFreesOwnedLastFirst) {
  std::vector<std::string> freed;
  gFreed = &freed;
  {
    TProbe owner(nullptr);
    owner.SetName("Owner");
    auto* a = new TProbe(&owner);
    a->SetName("A");
    auto* b = new TProbe(&owner);
    b->SetName("B");
    auto* c = new TProbe(a);
    c->SetName("C");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(owner.FindComponent("b"), b);
    EXPECT_EQ(owner.FindComponent("C"), nullptr);  // not owned directly
    EXPECT_THROW(owner.Components(2), EListError);
  }
  gFreed = nullptr;
  // A destructor body runs before the owned components are freed, last first.
  EXPECT_EQ(freed, (std::vector<std::string>{"Owner", "B", "A", "C"}));
}

TEST(Component, NamesAreIdentifiersUniquePerOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  a->SetName("edtCode");
  auto* b = new TComponent(&owner);
  EXPECT_THROW(b->SetName("EDTCODE"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  b->SetName("_x1");
  EXPECT_EQ(b->Name(), "_x1");
  a->SetName("edtCode");  // same name again is fine
  TComponent other(nullptr);
  auto* c = new TComponent(&other);
  c->SetName("edtCode");  // another owner
  EXPECT_EQ(other.FindComponent("edtcode"), c);
}

TEST(Component, FreeNotificationClearsReferences) {
  TProbe watcher(nullptr);
  auto* target = new TProbe(nullptr);
  watcher.Watch(target);
  delete target;
  EXPECT_EQ(watcher.watched, nullptr);

  // A sibling owned by the same owner hears of the removal as well.
  TComponent owner(nullptr);
  auto* w = new TProbe(&owner);
  auto* t = new TComponent(&owner);
  w->watched = t;
  delete t;
  EXPECT_EQ(w->watched, nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);

  // The watched one outliving the watcher leaves no dangling link.
  auto* t2 = new TProbe(nullptr);
  {
    TProbe w2(nullptr);
    w2.Watch(t2);
  }
  delete t2;  // must not touch the freed watcher
}

// A component of a class that takes no notice of its siblings (as fields
// do) is told of an owner's comings and goings only where that can concern
// it: of a removal while it watches a component, of both while it owns some
// itself. Others are told.
class TQuiet : public TComponent {
  VCL_CLASS(TQuiet, TComponent)
  // Made loud, it counts what an ordinary component is told.
  explicit TQuiet(TComponent* owner, bool loud = false) : TComponent(owner, loud) {}
  int told = 0;

 protected:
  // Counts what reaches it (a class really quiet would not override this).
  void Notification(TComponent* c, TOperation op) override {
    ++told;
    inherited::Notification(c, op);
  }
};
VCL_IMPLEMENT_CLASS(TQuiet)

TEST(Component, QuietComponentsAreToldOnlyWhatCanConcernThem) {
  TComponent owner(nullptr);
  auto* plain = new TQuiet(&owner);
  auto* watching = new TQuiet(&owner);
  auto* owning = new TQuiet(&owner);
  auto* listener = new TProbe(&owner);
  auto* watched = new TComponent(&owner);
  watching->FreeNotification(watched);
  auto* inner = new TProbe(owning);
  inner->watched = watched;
  for (TQuiet* q : {plain, watching, owning}) q->told = 0;
  listener->watched = watched;

  auto* added = new TComponent(&owner);  // an insertion
  EXPECT_EQ(plain->told, 0);
  EXPECT_EQ(watching->told, 0) << "an insertion concerns no link";
  EXPECT_EQ(owning->told, 1);
  delete watched;  // a removal (and the watched one freed)
  EXPECT_EQ(plain->told, 0);
  EXPECT_GE(watching->told, 1);
  EXPECT_EQ(owning->told, 2);
  EXPECT_EQ(listener->watched, nullptr) << "an ordinary sibling is told";
  EXPECT_EQ(inner->watched, nullptr) << "a quiet component's own components are told";
  delete added;
}

// An owner counts the components an insertion can concern: a quiet one
// counts while it owns components, whichever way it gains or loses them.
TEST(Component, InsertionsReachQuietComponentsOnlyWhileTheyOwnSome) {
  TComponent owner(nullptr), elsewhere(nullptr);
  auto* a = new TQuiet(&owner);
  auto* b = new TQuiet(&owner);
  new TQuiet(&owner);
  EXPECT_EQ(a->told + b->told, 0);

  auto* inner = new TQuiet(a, true);  // a owns a component now
  a->told = 0;
  new TQuiet(&owner);
  EXPECT_EQ(a->told, 1);
  EXPECT_EQ(inner->told, 1) << "told through its quiet owner";
  EXPECT_EQ(b->told, 0);

  elsewhere.InsertComponent(inner);  // and none again
  a->told = 0;
  new TQuiet(&owner);
  EXPECT_EQ(a->told, 0);

  b->InsertComponent(inner);  // b gains one the other way
  b->told = inner->told = 0;
  new TQuiet(&owner);
  EXPECT_EQ(b->told, 1);
  EXPECT_EQ(inner->told, 1);
  delete inner;  // b's own removal reaches b; b owns none again
  b->told = 0;
  new TQuiet(&owner);
  EXPECT_EQ(b->told, 0);

  // An ordinary component hears every insertion, also among quiet ones.
  auto* loud = new TQuiet(&owner, true);
  loud->told = 0;
  new TQuiet(&owner);
  EXPECT_EQ(loud->told, 1);
  delete loud;
  auto* last = new TQuiet(&owner);
  EXPECT_EQ(a->told + b->told + last->told, 0);
  EXPECT_EQ(owner.ComponentCount(), 9);
}

// An owner counts the components a removal can concern too: a quiet one
// counts while it watches a component or owns some, however it starts or
// stops; with none counted, a removal reaches no one.
TEST(Component, RemovalsReachQuietComponentsOnlyWhileTheyWatchOrOwn) {
  TComponent owner(nullptr), elsewhere(nullptr);
  auto* a = new TQuiet(&owner);
  auto* b = new TQuiet(&owner);
  auto* outside = new TComponent(&elsewhere);
  auto told = [&] { return a->told + b->told; };
  auto removeOne = [&] { delete new TQuiet(&owner); };
  removeOne();
  EXPECT_EQ(told(), 0);

  a->FreeNotification(outside);  // a watches one
  removeOne();
  EXPECT_EQ(a->told, 1);
  EXPECT_EQ(b->told, 0);
  outside->FreeNotification(a);  // the same link asked for from the other side
  a->RemoveFreeNotification(outside);
  a->told = 0;
  removeOne();
  EXPECT_EQ(told(), 0) << "the link ended";

  b->FreeNotification(outside);
  delete outside;  // the watched one freed
  b->told = 0;
  removeOne();
  EXPECT_EQ(told(), 0) << "the watched one gone";

  auto* watched = new TComponent(&owner);  // a sibling watched, then freed
  a->FreeNotification(watched);
  a->told = 0;
  delete watched;
  EXPECT_GE(a->told, 1);
  a->told = 0;
  removeOne();
  EXPECT_EQ(told(), 0);

  auto* far = new TComponent(nullptr);  // a watching one moves between owners
  b->FreeNotification(far);
  elsewhere.InsertComponent(b);
  a->told = b->told = 0;
  removeOne();
  EXPECT_EQ(told(), 0) << "moved away";
  owner.InsertComponent(b);
  b->told = 0;
  removeOne();
  EXPECT_EQ(b->told, 1) << "moved back";
  delete b;  // freed while watching: the owner counts it no more
  delete far;
  a->told = 0;
  removeOne();
  EXPECT_EQ(a->told, 0);

  auto* inner = new TQuiet(a, true);  // one that owns some hears the insertion and the removal
  a->told = 0;
  removeOne();
  EXPECT_EQ(a->told, 2);
  delete inner;
  a->told = 0;
  removeOne();
  EXPECT_EQ(a->told, 0);
  // An ordinary component hears every insertion and removal.
  auto* loud = new TQuiet(&owner, true);
  loud->told = 0;
  removeOne();
  EXPECT_EQ(loud->told, 2);
}

TEST(Component, DestroyingStateAndVirtualConstructor) {
  TComponent owner(nullptr);
  TComponent* made = static_cast<TComponent*>(TProbe::StaticClass()->NewInstance(&owner));
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_FALSE(made->ComponentState().Contains(csDestroying));
  made->SetComponentState(csLoading, true);
  made->Loaded();
  EXPECT_FALSE(made->ComponentState().Contains(csLoading));
}
}  // namespace
