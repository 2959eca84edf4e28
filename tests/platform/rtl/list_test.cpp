/*
 * Exercises TList, a list of untyped pointers, through editing, index errors, sorting and change
 * notifications. The items are addresses into one static array holding 0 to 7, so the contents of
 * a list can be compared as a vector of ints. Within a test the expected states build on one
 * another, so moving or dropping a call changes what the later checks should see.
 */
#include "platform/rtl/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

int values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
void* P(int i) { return &values[i]; }
int V(void* p) { return *static_cast<int*>(p); }

std::vector<int> Contents(const TList& list) {
  std::vector<int> v;
  // No element of values is negative, so -1 in the result can only mean a nil item.
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.Items(i) ? V(list.Items(i)) : -1);
  return v;
}

// Records the notifications of a list.
class TLoggedList : public TList {
 public:
  std::vector<std::string> log;

 protected:
  void Notify(void* item, TListNotification action) override {
    // The action itself is the index, so the enumerators must have the values 0, 1 and 2 in this
    // order. V dereferences the item, so a notification for nil would crash here instead of
    // failing a check.
    static const char* names[] = {"added", "extracted", "deleted"};
    log.push_back(std::string(names[action]) + " " + std::to_string(V(item)));
  }
};

TEST(List, EditingOperations) {
  TList list;
  EXPECT_EQ(list.Add(P(1)), 0);
  EXPECT_EQ(list.Add(P(2)), 1);
  list.Insert(0, P(0));
  list.Insert(3, P(3));
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.IndexOf(P(2)), 2);
  EXPECT_EQ(list.IndexOf(P(7)), -1);
  EXPECT_EQ(list.First(), P(0));
  EXPECT_EQ(list.Last(), P(3));
  list.Exchange(0, 3);
  EXPECT_EQ(Contents(list), (std::vector<int>{3, 1, 2, 0}));
  // The target index counts after the item has been taken out: {3,1,2,0} becomes {1,2,0}, and
  // putting 3 at index 2 gives {1,2,3,0}.
  list.Move(0, 2);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3, 0}));
  list.Move(3, 0);
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.Remove(P(1)), 1);
  EXPECT_EQ(list.Remove(P(1)), -1);
  list.Delete(0);
  EXPECT_EQ(Contents(list), (std::vector<int>{2, 3}));
  list.SetItems(1, P(5));
  EXPECT_EQ(list[1], P(5));
  // Growing the count fills the new places with nil, which Pack then removes.
  list.SetCount(4);
  EXPECT_EQ(Contents(list), (std::vector<int>{2, 5, -1, -1}));
  list.Pack();
  EXPECT_EQ(Contents(list), (std::vector<int>{2, 5}));
  EXPECT_EQ(list.Extract(P(2)), P(2));
  EXPECT_EQ(list.Extract(P(2)), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, IndexesOutOfBoundsRaise) {
  TList list;
  list.Add(P(0));
  list.Add(P(1));
  struct Row {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // The rows share one list of two items. Insert accepts index 2, the end, so 3 is its first bad
  // index; a capacity of 1 is refused because it is below the count.
  const Row rows[] = {
      {"Items(-1)", [&] { list.Items(-1); }, "List index out of bounds (-1)"},
      {"Items(2)", [&] { list.Items(2); }, "List index out of bounds (2)"},
      {"Delete(2)", [&] { list.Delete(2); }, "List index out of bounds (2)"},
      {"Insert(3)", [&] { list.Insert(3, P(3)); }, "List index out of bounds (3)"},
      {"SetItems(5)", [&] { list.SetItems(5, P(3)); }, "List index out of bounds (5)"},
      {"Exchange(0,2)", [&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
      {"Move(-1,0)", [&] { list.Move(-1, 0); }, "List index out of bounds (-1)"},
      {"Move(0,2)", [&] { list.Move(0, 2); }, "List index out of bounds (2)"},
      {"SetCount(-1)", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
      {"SetCapacity(1)", [&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
      {"SetCapacity(huge)", [&] { list.SetCapacity(MaxListSize + 1); },
       "List capacity out of bounds (134217728)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    try {
      r.call();
      ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, r.message);
    }
    // A call that raises must leave the list as it was, and the following rows depend on that too.
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 1}));
  }
  TList empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
}

TEST(List, SortIsStableAndSurvivesBadComparisons) {
  TList list;
  for (int i : {5, 3, 7, 1, 3, 0}) list.Add(P(i));
  void* firstThree = list.Items(1);
  list.Sort([](void* a, void* b) { return V(a) - V(b); });
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 3, 3, 5, 7}));
  EXPECT_EQ(list.Items(2), firstThree);
  // By parity only: equal keys keep their order.
  list.Sort([](void* a, void* b) { return V(a) % 2 - V(b) % 2; });
  // Zero is the only even value and already comes first, so sorting by parity has nothing to move.
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 3, 3, 5, 7}));

  // A comparison that is no order at all must not take the sort outside the list.
  TList many;
  for (int i = 0; i < 200; ++i) many.Add(P(i % 8));
  many.Sort([](void*, void*) { return -1; });
  EXPECT_EQ(many.Count(), 200);
  many.Sort(nullptr);
  EXPECT_EQ(many.Count(), 200);
}

TEST(List, Notifications) {
  TLoggedList list;
  list.Add(P(1));
  list.Insert(0, P(2));
  list.Add(nullptr);  // nil items are not reported
  // Replacing an item reports the old one as deleted and then the new one as added.
  list.SetItems(0, P(3));
  list.Extract(P(1));
  list.Delete(0);
  list.Add(P(4));
  // The list holds nil and 4 at this point, and only 4 is reported.
  list.Clear();
  EXPECT_EQ(list.log, (std::vector<std::string>{"added 1", "added 2", "deleted 2", "added 3", "extracted 1",
                                                "deleted 3", "added 4", "deleted 4"}));
}

}  // namespace
