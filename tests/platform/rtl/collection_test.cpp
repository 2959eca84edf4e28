/*
 * Exercises TCollection and TCollectionItem: how items are created, numbered, moved, copied,
 * refused and freed, and what a collection reports meanwhile. TColumn is the usual item and counts
 * destructions in a static, so tests that check freeing reset it first. TColumns turns the Notify
 * and Update hooks into a text log, which tests clear just before the step they examine. The other
 * item classes exist to be uncopyable or impossible to instantiate, and TRefusingColumns throws
 * from its hook to test the rollback.
 */
#include "platform/rtl/Collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

class TColumn : public TCollectionItem {
  VCL_CLASS(TColumn, TCollectionItem)
  explicit TColumn(TCollection* collection = nullptr) : TCollectionItem(collection) {}
  ~TColumn() override { ++destroyed; }

  // An untitled column falls back to the inherited name, which for a plain item is its class name.
  AnsiString DisplayName() const override { return title.empty() ? inherited::DisplayName() : title; }
  void SetDisplayName(const AnsiString& value) override {
    // Stored before the inherited call, because that call reaches TColumns::Update, which logs the
    // title; in the other order the log would show the old one.
    title = value;
    inherited::SetDisplayName(value);
  }
  void Assign(const TPersistent* source) override {
    if (auto* c = dynamic_cast<const TColumn*>(source)) {
      title = c->title;
      width = c->width;
      return;
    }
    // Reached when the source is no TColumn; the inherited version throws EConvertError, which
    // AssignCopiesItems relies on.
    inherited::Assign(source);
  }

  AnsiString title;
  int width = 64;
  static int destroyed;
};
int TColumn::destroyed = 0;
VCL_IMPLEMENT_CLASS(TColumn)

// An item class that cannot copy itself.
class TMark : public TCollectionItem {
  VCL_CLASS(TMark, TCollectionItem)
  explicit TMark(TCollection* collection = nullptr) : TCollectionItem(collection) {}
};
VCL_IMPLEMENT_CLASS(TMark)

class TAbstractItem : public TCollectionItem {
  VCL_CLASS(TAbstractItem, TCollectionItem)
  virtual int Kind() const = 0;
};
VCL_IMPLEMENT_CLASS(TAbstractItem)

// No constructor the item class could call.
class TFixedItem : public TCollectionItem {
  VCL_CLASS(TFixedItem, TCollectionItem)
  TFixedItem(TCollection* collection, int size) : TCollectionItem(collection), size(size) {}
  int size;
};
VCL_IMPLEMENT_CLASS(TFixedItem)

// Records what the collection reports.
class TColumns : public TCollection {
  VCL_CLASS(TColumns, TCollection)
  explicit TColumns(TPersistent* owner = nullptr) : TCollection(TColumn::StaticClass(), owner) {}
  TColumn* Column(int i) const { return static_cast<TColumn*>(Items(i)); }
  TColumn* AddColumn(const AnsiString& title) {
    auto* c = static_cast<TColumn*>(Add());
    // Written straight to the field, so it logs nothing. Add has already reported by now, while
    // the title was still empty.
    c->title = title;
    return c;
  }
  AnsiString Titles() const {
    AnsiString s;
    for (int i = 0; i < Count(); ++i) s += (i ? "," : "") + Column(i)->title;
    return s;
  }

  std::vector<std::string> log;

 protected:
  void Update(TCollectionItem* item) override {
    // A null item means the collection as a whole changed; otherwise a single item did.
    log.push_back(item ? "update " + static_cast<TColumn*>(item)->title : std::string("update all"));
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // Indexed by the action's value, so the order must match the enumerators of
    // TCollectionNotification.
    static const char* names[] = {"added", "extracting", "deleting"};
    // Logs the ID and not the title, since an item being added has no title yet.
    log.push_back(std::string(names[action]) + " " + std::to_string(item->ID()));
  }
};
VCL_IMPLEMENT_CLASS(TColumns)

TEST(Collection, AddInsertDeleteAndIds) {
  TColumn::destroyed = 0;
  {
    TPersistent owner;
    TColumns cols(&owner);
    EXPECT_EQ(cols.Owner(), &owner);
    EXPECT_EQ(cols.ItemClass(), TColumn::StaticClass());
    cols.AddColumn("a");
    cols.AddColumn("b");
    TColumn* c = static_cast<TColumn*>(cols.Insert(0));
    c->title = "c";
    EXPECT_EQ(cols.Titles(), "c,a,b");
    EXPECT_EQ(cols.Count(), 3);
    EXPECT_EQ(c->ID(), 2);
    EXPECT_EQ(c->Index(), 0);
    EXPECT_EQ(c->Collection(), &cols);
    // ID 1 is "b", which the insertion at the front pushed to index 2: IDs stay with the item,
    // indexes do not.
    EXPECT_EQ(cols.FindItemID(1)->Index(), 2);
    EXPECT_EQ(cols.FindItemID(7), nullptr);

    cols.Delete(1);  // "a", ID 0
    EXPECT_EQ(TColumn::destroyed, 1);
    EXPECT_EQ(cols.Titles(), "c,b");
    EXPECT_EQ(cols.FindItemID(0), nullptr);
    // IDs are never reused.
    EXPECT_EQ(cols.AddColumn("d")->ID(), 3);

    // Three items remain (c, b, d), so 3 is the first index past the end.
    for (int bad : {-1, 3}) {
      SCOPED_TRACE(bad);
      try {
        cols.Items(bad);
        FAIL();
      } catch (const EListError& e) {
        EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(bad) + ")");
      }
      EXPECT_THROW(cols.Delete(bad), EListError);
    }
    // Insert accepts an index equal to Count, which appends, so with three items 3 works and 4 is
    // the first refused.
    EXPECT_THROW(cols.Insert(4), EListError);
    EXPECT_EQ(cols.Count(), 3);  // a refused insert leaves nothing behind
    EXPECT_EQ(cols.Insert(3)->Index(), 3);
  }
  // "a" was deleted earlier and four items remained. A total of 5 also shows that the refused
  // Insert made no column and freed it again.
  EXPECT_EQ(TColumn::destroyed, 5);  // the collection frees what it holds
}

TEST(Collection, IndexMoves) {
  struct Row {
    int from, to;
    const char* expected;
  };
  // The target is the item's final index, not a gap in the old order: 1 to 2 takes "b" out and
  // puts it back at index 2, giving a,c,b,d.
  const Row rows[] = {
      {0, 3, "b,c,d,a"}, {3, 0, "d,a,b,c"}, {1, 2, "a,c,b,d"}, {2, 2, "a,b,c,d"}, {2, 1, "a,c,b,d"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + "->" + std::to_string(r.to));
    TColumns cols;
    for (const char* t : {"a", "b", "c", "d"}) cols.AddColumn(t);
    TColumn* moved = cols.Column(r.from);
    int id = moved->ID();
    cols.log.clear();
    moved->SetIndex(r.to);
    EXPECT_EQ(cols.Titles(), r.expected);
    EXPECT_EQ(moved->Index(), r.to);
    EXPECT_EQ(moved->ID(), id);
    // A real move gives one general update and no added or extracting entries; a move to the same
    // place reports nothing.
    EXPECT_EQ(cols.log, r.from == r.to ? std::vector<std::string>{} : std::vector<std::string>{"update all"});
  }
  TColumns cols;
  cols.AddColumn("a");
  // Unlike Insert, SetIndex refuses an index equal to Count, as a move adds no place.
  EXPECT_THROW(cols.Column(0)->SetIndex(1), EListError);
  EXPECT_THROW(cols.Column(0)->SetIndex(-1), EListError);
  EXPECT_EQ(cols.Titles(), "a");
}

TEST(Collection, UpdatesAndNotifications) {
  TColumns cols;
  cols.AddColumn("a");
  EXPECT_EQ(cols.log, (std::vector<std::string>{"added 0", "update all"}));
  cols.log.clear();
  cols.Column(0)->SetDisplayName("A");
  EXPECT_EQ(cols.Column(0)->DisplayName(), "A");
  EXPECT_EQ(cols.log, std::vector<std::string>{"update A"});

  // One report for a bracket, however deep.
  cols.log.clear();
  cols.BeginUpdate();
  cols.BeginUpdate();
  cols.AddColumn("b");
  cols.Column(1)->SetDisplayName("B");
  cols.Delete(0);
  cols.EndUpdate();
  // The inner EndUpdate leaves the count at 1, so updates are still held back, the rename to "B"
  // included. Notify is not held back by the bracket.
  EXPECT_EQ(cols.log, (std::vector<std::string>{"added 1", "deleting 0"}));
  cols.EndUpdate();
  EXPECT_EQ(cols.log.back(), "update all");
  EXPECT_EQ(cols.UpdateCount(), 0);
  cols.EndUpdate();  // unmatched: no effect
  EXPECT_EQ(cols.UpdateCount(), 0);

  cols.log.clear();
  cols.AddColumn("c");
  cols.AddColumn("d");
  cols.log.clear();
  cols.Clear();
  EXPECT_EQ(cols.Count(), 0);
  // Items go last first, so the IDs fall from 3 to 1, and a single update follows them all.
  EXPECT_EQ(cols.log, (std::vector<std::string>{"deleting 3", "deleting 2", "deleting 1", "update all"}));
  EXPECT_EQ(TMark(nullptr).DisplayName(), "TMark");
}

TEST(Collection, ItemsMoveBetweenCollectionsAndLeave) {
  TColumns a, b;
  a.AddColumn("x");
  TColumn* y = a.AddColumn("y");
  y->SetCollection(&b);
  EXPECT_EQ(a.Titles(), "x");
  EXPECT_EQ(b.Titles(), "y");
  EXPECT_EQ(y->Collection(), &b);

  // An item made outside joins on construction; freeing an item takes it out.
  auto* z = new TColumn(&a);
  z->title = "z";
  EXPECT_EQ(a.Titles(), "x,z");
  y->SetCollection(nullptr);
  std::unique_ptr<TColumn> loose(y);  // outside a collection the caller owns it
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(loose->Index(), -1);
  a.log.clear();
  // Frees the item directly instead of through Delete, so the collection logs "extracting" and not
  // "deleting".
  std::unique_ptr<TColumn>(static_cast<TColumn*>(a.Items(0))).reset();
  EXPECT_EQ(a.Titles(), "z");
  EXPECT_EQ(a.log.front(), "extracting 0");
}

TEST(Collection, AssignCopiesItems) {
  TColumns src, dst;
  src.AddColumn("one")->width = 10;
  src.AddColumn("two")->width = 20;
  dst.AddColumn("old");
  dst.log.clear();
  dst.Assign(&src);
  EXPECT_EQ(dst.Titles(), "one,two");
  EXPECT_EQ(dst.Column(1)->width, 20);
  EXPECT_NE(dst.Column(0), src.Column(0));
  // Removing "old" and adding two columns would log several updates; Assign must bracket them into
  // one.
  EXPECT_EQ(std::count(dst.log.begin(), dst.log.end(), "update all"), 1);
  src.Column(0)->width = 99;
  EXPECT_EQ(dst.Column(0)->width, 10);

  dst.Assign(&dst);  // itself: unchanged
  EXPECT_EQ(dst.Titles(), "one,two");

  TCollection marks(TMark::StaticClass());
  marks.Add();
  TColumns cols;
  EXPECT_THROW(cols.Assign(&marks), EConvertError);  // items that cannot be copied
  // The exception must not leave the update bracket open, or the collection would report no
  // further updates.
  EXPECT_EQ(cols.UpdateCount(), 0);
  TPersistent other;
  EXPECT_THROW(cols.Assign(&other), EConvertError);
}

TEST(Collection, ItemClassMustBeConcreteItemClass) {
  // The four refusals: a class that is no item, no class at all, an abstract item, and an item
  // whose constructor needs an extra argument.
  EXPECT_THROW(TCollection(TPersistent::StaticClass()), EInvalidOperation);
  EXPECT_THROW(TCollection(nullptr), EInvalidOperation);
  EXPECT_THROW(TCollection(TAbstractItem::StaticClass()), EInvalidOperation);
  EXPECT_THROW(TCollection(TFixedItem::StaticClass()), EInvalidOperation);
  TCollection plain(TCollectionItem::StaticClass());
  EXPECT_EQ(plain.Add()->DisplayName(), "TCollectionItem");
}

// A collection that refuses an item when it is told of it.
class TRefusingColumns : public TCollection {
  VCL_CLASS(TRefusingColumns, TCollection)
  TRefusingColumns() : TCollection(TColumn::StaticClass(), nullptr) {}
  bool refuse = true;

 protected:
  void Notify(TCollectionItem*, TCollectionNotification action) override {
    // Throws for cnAdded alone, so taking the refused item out again cannot raise a second
    // exception.
    if (refuse && action == cnAdded) throw EInvalidOperation("refused");
  }
};
VCL_IMPLEMENT_CLASS(TRefusingColumns)

TEST(Collection, AnItemRefusedWhileItIsAddedIsFreedAndNotKept) {
  TColumn::destroyed = 0;
  TRefusingColumns cols;
  // Through Add: the collection made the item and frees it.
  EXPECT_THROW(cols.Add(), EInvalidOperation);
  EXPECT_EQ(cols.Count(), 0);
  EXPECT_EQ(TColumn::destroyed, 1);
  EXPECT_THROW(cols.Insert(0), EInvalidOperation);
  EXPECT_EQ(cols.Count(), 0);
  EXPECT_EQ(TColumn::destroyed, 2);
  // Through the item's constructor: the failed construction frees it, and the
  // collection keeps no pointer to it.
  EXPECT_THROW(new TColumn(&cols), EInvalidOperation);
  EXPECT_EQ(cols.Count(), 0);
  // Moved into it: the item stays its mover's.
  TColumn loose;
  // The item lives on the stack, so a collection that freed it or kept a pointer to it would
  // corrupt memory here.
  EXPECT_THROW(loose.SetCollection(&cols), EInvalidOperation);
  EXPECT_EQ(loose.Collection(), nullptr);
  EXPECT_EQ(cols.Count(), 0);
  // The same collection must work normally after the refusals.
  cols.refuse = false;
  EXPECT_NE(cols.Add(), nullptr);
  EXPECT_EQ(cols.Count(), 1);
}

}  // namespace
