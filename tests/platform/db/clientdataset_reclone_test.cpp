// A clone cloned again from the same source against a clone made afresh at
// the same moment: the same rows in the same order, the same current row,
// the same ends, whatever the source did in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"

using namespace vcl;

namespace {

struct Lines {
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);

  Lines() {
    TFieldDefs& h = head->FieldDefs();
    h.Add("DocNo", ftString, 10);
    TFieldDefs& b = h.Add("Lines", ftDataSet)->ChildDefs();
    b.Add("LineNo", ftString, 4);
    b.Add("Qty", ftInteger);
    head->CreateDataSet();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    for (const char* doc : {"H1", "H2"}) {
      head->Append();
      head->FieldByName("DocNo")->SetAsString(doc);
      head->Post();
      for (const char* no : {"0001", "0002", "0003"}) AddLine(no, 1);
    }
    head->First();
  }
  void AddLine(const char* no, int qty) const {
    body->Append();
    body->FieldByName("LineNo")->SetAsString(no);
    body->FieldByName("Qty")->SetAsInteger(qty);
    body->Post();
  }
};

// What a cursor shows: its ends and current row first (a scan moves it),
// then every row.
std::string Shows(TClientDataSet& ds) {
  std::string text = std::to_string(ds.RecordCount()) + " at " + std::to_string(ds.RecNo()) +
                     (ds.Bof() ? " bof" : "") + (ds.Eof() ? " eof" : "") + " [" +
                     (ds.IsEmpty() ? std::string("-") : ds.FieldByName("LineNo")->AsString()) + "]";
  for (ds.First(); !ds.Eof(); ds.Next())
    text += " " + ds.FieldByName("LineNo")->AsString() + "=" + ds.FieldByName("Qty")->AsString();
  return text;
}

}  // namespace

TEST(ClientDataSetReclone, ShowsWhatAFreshCloneShows) {
  struct TCase {
    const char* change;
    std::function<void(Lines&)> apply;
  };
  const std::vector<TCase> cases = {
      {"nothing", [](Lines&) {}},
      {"line appended", [](Lines& l) { l.AddLine("0004", 4); }},
      {"line edited",
       [](Lines& l) {
         l.body->First();
         l.body->Edit();
         l.body->FieldByName("Qty")->SetAsInteger(9);
         l.body->Post();
       }},
      {"line deleted",
       [](Lines& l) {
         l.body->First();
         l.body->Delete();
       }},
      {"source moved", [](Lines& l) { l.body->Last(); }},
      {"master moved", [](Lines& l) { l.head->Last(); }},
      {"master moved back, middle line", [](Lines& l) {
         l.head->First();
         l.body->First();
         l.body->Next();
       }},
      {"all lines deleted",
       [](Lines& l) {
         while (!l.body->IsEmpty()) l.body->Delete();
       }},
      {"a line after emptying", [](Lines& l) { l.AddLine("0007", 7); }},
  };
  Lines l;
  TClientDataSet reused(nullptr);
  reused.CloneCursor(l.body, false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply(l);
    for (bool reset : {false, true}) {
      reused.CloneCursor(l.body, reset);
      TClientDataSet fresh(nullptr);
      fresh.CloneCursor(l.body, reset);
      EXPECT_EQ(Shows(reused), Shows(fresh)) << (reset ? "reset" : "kept");
      // A clone follows the rows posted through its source afterwards.
      l.AddLine("0099", 99);
      EXPECT_EQ(Shows(reused), Shows(fresh)) << "after a post";
      l.body->Last();
      l.body->Delete();
    }
  }
}

TEST(ClientDataSetReclone, AnOrderOrFilterOfTheCloneIsDroppedAsAnOpenDropsIt) {
  Lines l;
  TClientDataSet reused(nullptr);
  reused.CloneCursor(l.body, false);
  reused.SetIndexFieldNames("Qty;LineNo");
  reused.SetFilter("Qty > 5");
  reused.SetFiltered(true);
  l.AddLine("0000", 8);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "source's settings" : "no settings");
    reused.CloneCursor(l.body, false, keep);
    TClientDataSet fresh(nullptr);
    fresh.CloneCursor(l.body, false, keep);
    EXPECT_EQ(reused.IndexFieldNames(), fresh.IndexFieldNames());
    EXPECT_EQ(reused.Filtered(), fresh.Filtered());
    EXPECT_EQ(Shows(reused), Shows(fresh));
  }
}
