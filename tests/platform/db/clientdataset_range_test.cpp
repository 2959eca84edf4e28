// A detail dataset limited by MasterSource and MasterFields shows the rows
// whose leading order fields equal the master's current values, follows the
// master's moves, and fills those fields on insert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

struct MasterDetail {
  TClientDataSet master{nullptr};
  TClientDataSet detail{nullptr};
  TDataSource source{nullptr};

  MasterDetail() {
    master.FieldDefs().Add("Doc", ftString, 10);
    master.FieldDefs().Add("Co", ftString, 4);
    master.CreateDataSet();
    for (const char* d : {"A1", "B2", "C3", "D4"}) AddMaster(d, "01");
    AddMaster("A1", "02");
    detail.FieldDefs().Add("Doc", ftString, 10);
    detail.FieldDefs().Add("Co", ftString, 4);
    detail.FieldDefs().Add("Line", ftInteger);
    detail.CreateDataSet();
    struct {
      const char* doc;
      const char* co;
      int line;
    } rows[] = {{"B2", "01", 2}, {"A1", "01", 1}, {"A1", "02", 7}, {"B2", "01", 1},
                {"A1", "01", 3}, {"D4", "01", 1}, {"A1", "01", 2}};
    for (auto& r : rows) AddDetail(r.doc, r.co, r.line);
    source.SetDataSet(&master);
    detail.SetIndexFieldNames("Doc;Co;Line");
    detail.SetMasterFields("Doc;Co");
    detail.SetMasterSource(&source);
    master.First();
  }
  void AddMaster(const char* doc, const char* co) {
    master.Append();
    master.FieldByName("Doc")->SetAsString(doc);
    master.FieldByName("Co")->SetAsString(co);
    master.Post();
  }
  void AddDetail(const char* doc, const char* co, int line) {
    detail.Append();
    detail.FieldByName("Doc")->SetAsString(doc);
    detail.FieldByName("Co")->SetAsString(co);
    detail.FieldByName("Line")->SetAsInteger(line);
    detail.Post();
  }
  // The detail's rows as "doc/co/line".
  std::vector<std::string> Range() {
    std::vector<std::string> out;
    for (detail.First(); !detail.Eof(); detail.Next())
      out.push_back(detail.FieldByName("Doc")->AsString() + "/" + detail.FieldByName("Co")->AsString() + "/" +
                    detail.FieldByName("Line")->AsString());
    return out;
  }
};

using Rows = std::vector<std::string>;

TEST(ClientDataSetRange, FollowsTheMasterAsItScrolls) {
  MasterDetail md;
  const Rows expected[] = {
      {"A1/01/1", "A1/01/2", "A1/01/3"}, {"B2/01/1", "B2/01/2"}, {}, {"D4/01/1"}, {"A1/02/7"}};
  for (const Rows& want : expected) {
    SCOPED_TRACE(md.master.FieldByName("Doc")->AsString() + md.master.FieldByName("Co")->AsString());
    EXPECT_EQ(md.Range(), want);
    EXPECT_EQ(md.detail.RecordCount(), int(want.size()));
    md.master.Next();
  }
  // Moving back and by Locate follows too; the detail starts on the range's first row.
  md.master.First();
  md.master.Locate("Doc", Variant(AnsiString("B2")), {});
  EXPECT_EQ(md.detail.FieldByName("Line")->AsInteger(), 1);
  EXPECT_EQ(md.detail.RecordCount(), 2);
  EXPECT_TRUE(md.detail.Bof());
}

TEST(ClientDataSetRange, FewerMasterFieldsGiveAWiderRangeAndNoMasterShowsAll) {
  MasterDetail md;
  md.detail.SetMasterFields("Doc");
  md.master.Last();  // A1 of company 02
  EXPECT_EQ(md.Range(), (Rows{"A1/01/1", "A1/01/2", "A1/01/3", "A1/02/7"}));
  md.detail.SetMasterSource(nullptr);
  EXPECT_EQ(md.detail.RecordCount(), 7);
}

TEST(ClientDataSetRange, InsertTakesTheMasterValuesAndStaysInTheRange) {
  MasterDetail md;
  md.master.Next();  // B2
  md.detail.Append();
  EXPECT_EQ(md.detail.FieldByName("Doc")->AsString(), "B2");
  EXPECT_EQ(md.detail.FieldByName("Co")->AsString(), "01");
  md.detail.FieldByName("Line")->SetAsInteger(5);
  md.detail.Post();
  EXPECT_EQ(md.Range(), (Rows{"B2/01/1", "B2/01/2", "B2/01/5"}));
  // A row edited out of the range leaves it.
  md.detail.First();
  md.detail.Edit();
  md.detail.FieldByName("Doc")->SetAsString("C3");
  md.detail.Post();
  EXPECT_EQ(md.Range(), (Rows{"B2/01/2", "B2/01/5"}));
  md.master.Next();  // C3
  EXPECT_EQ(md.Range(), (Rows{"C3/01/1"}));
  // An insert pending when the master moves is cancelled.
  md.detail.Insert();
  md.master.Prior();
  EXPECT_EQ(md.detail.State(), dsBrowse);
  EXPECT_EQ(md.Range(), (Rows{"B2/01/2", "B2/01/5"}));
}

TEST(ClientDataSetRange, AMasterClosedOrEmptiedGivesAnEmptyRange) {
  MasterDetail md;
  Variant rows = md.master.Data();
  md.master.Close();
  EXPECT_TRUE(md.detail.IsEmpty());
  EXPECT_TRUE(md.detail.Eof());
  md.master.SetData(rows);  // opens it again
  md.master.First();
  EXPECT_EQ(md.detail.RecordCount(), 3);
  md.master.EmptyDataSet();
  EXPECT_TRUE(md.detail.IsEmpty());
}

TEST(ClientDataSetRange, AMissingOrSurplusFieldRaisesAndKeepsTheRange) {
  MasterDetail md;
  EXPECT_THROW(md.detail.SetMasterFields("Doc;Nothing"), EDatabaseError);
  EXPECT_EQ(md.detail.MasterFields(), "Doc;Co");
  EXPECT_EQ(md.detail.RecordCount(), 3);
  // The range needs as many leading order fields as it has master fields.
  EXPECT_THROW(md.detail.SetIndexFieldNames("Doc"), EDatabaseError);
  EXPECT_EQ(md.detail.IndexFieldNames(), "Doc;Co;Line");
  md.detail.SetMasterFields("Doc");
  md.detail.SetIndexFieldNames("Doc");
  EXPECT_THROW(md.detail.SetMasterFields("Doc;Co"), EDatabaseError);
  EXPECT_EQ(md.detail.MasterFields(), "Doc");
  EXPECT_EQ(md.detail.RecordCount(), 4);  // A1 of both companies
}

}  // namespace
