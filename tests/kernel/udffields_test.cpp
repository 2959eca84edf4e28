/*
 * Checks the list of field definitions, each with an expression and its own collection of source
 * fields. Rows of the form field, expression, source list are split into items, and a resolver
 * supplied by the caller turns each source name into a dataset field or null. The tests go from
 * ownership and copying, through lookup by field, to loading from hand-made rows and from rows the
 * demo server returns. A small head dataset stands in for the real one, so some sources resolve
 * and others stay without a field.
 */
#include "kernel/UDFFields.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServices.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace dizo::test {

using namespace vcl;

// A head dataset with some of the fields that rules name.
struct Head {
  // Declared before the dataset because the dataset's initializer passes its address; as the owner
  // it also frees the dataset.
  TComponent owner{nullptr};
  TClientDataSet* cds = new TClientDataSet(&owner);
  Head() {
    for (const char* f : {"TA001", "TA002", "TA004", "TA005", "UDF01", "UDF02", "UDF03"})
      cds->FieldDefs().Add(f, ftString, 20);
    cds->FieldDefs().Add("UDF51", ftFloat);
    cds->CreateDataSet();
  }
  // Sources are "table.field" and one closing character; only head fields resolve.
  TUDFFields::TFieldResolver Resolver() {
    // The lambda keeps a pointer to this Head, so the Head must outlive each resolver it hands
    // out.
    return [this](const AnsiString& name) -> TField* {
      // Eight characters is the shortest name that can resolve: the six of the prefix, one of the
      // field and the closing one. "BOMTA.UDF01]" has 12, so substr(6, 5) gives "UDF01".
      if (name.rfind("BOMTA.", 0) != 0 || name.size() < 8) return nullptr;
      return cds->FindField(name.substr(6, name.size() - 7));
    };
  }
};

// Each definition has its related collection from the moment it is added, with the definition
// itself as the owner.
TEST(UDFFields, ItemsOwnTheirRelatedFields) {
  TUDFFields defs;
  TUDFField* a = defs.Add();
  ASSERT_NE(a->RelatedFields(), nullptr);
  EXPECT_EQ(a->RelatedFields()->Count(), 0);
  EXPECT_EQ(a->RelatedFields()->Owner(), a);
  a->FieldName = "UDF02";
  TUDFField* b = defs.Add();
  b->FieldName = "UDF03";
  EXPECT_EQ(defs.Count(), 2);
  EXPECT_EQ(defs.GetItem(0), a);
  EXPECT_EQ(defs.GetItem(1)->FieldName, "UDF03");
  // With two items the valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_THROW(defs.GetItem(2), EListError);

  // A copy of a definition copies its related fields into its own collection.
  a->RelatedFields()->Add()->FieldName = "TA005";
  TUDFField* c = defs.Add();
  c->Assign(a);
  EXPECT_EQ(c->FieldName, "UDF02");
  ASSERT_EQ(c->RelatedFields()->Count(), 1);
  EXPECT_NE(c->RelatedFields()->GetItem(0), a->RelatedFields()->GetItem(0));
  EXPECT_EQ(c->RelatedFields()->GetItem(0)->FieldName, "TA005");
  // Deleting the source frees its collection; the copy must still read its own item. The remaining
  // definitions move down one index, but the pointer to the copy stays valid.
  defs.Delete(0);
  EXPECT_EQ(c->RelatedFields()->GetItem(0)->FieldName, "TA005");
}

TEST(UDFFields, FindByFieldGivesTheFirstHolderAndNoneForNoField) {
  Head head;
  TField* ta005 = head.cds->FieldByName("TA005");
  TField* ta004 = head.cds->FieldByName("TA004");
  TUDFRelatedFields related;
  // The item without a field comes first, so a lookup that simply compared pointers would return
  // it when asked for null.
  TUDFRelatedField* unresolved = related.Add();
  unresolved->FieldName = "BOMTB.TB004]";
  TUDFRelatedField* first = related.Add();
  first->Field = ta005;
  TUDFRelatedField* second = related.Add();
  second->Field = ta005;
  EXPECT_EQ(related.FindByField(ta005), first);
  EXPECT_EQ(related.FindByField(ta004), nullptr);
  // An unresolved item holds no field and is not found for none.
  EXPECT_EQ(related.FindByField(nullptr), nullptr);
  EXPECT_EQ(related.GetItem(0), unresolved);
}

TEST(UDFFields, LoadFromRowsSplitsAndResolvesTheSourceList) {
  Head head;
  TUDFFields defs;
  // The list is cut at semicolons, blanks around each part are trimmed and empty parts are
  // dropped, so this text gives three items. The closing bracket stays in the stored name, and a
  // null list gives no items.
  defs.LoadFromRows(VarArrayOf({VarArrayOf({"UDF02", "expr 1", "BOMTA.UDF01];;BOMTB.TB004]; BOMTA.TA005] ;"}),
                                VarArrayOf({"UDF03", "expr 2", Null()})}),
                    head.Resolver());
  ASSERT_EQ(defs.Count(), 2);
  TUDFField* udf02 = defs.GetItem(0);
  EXPECT_EQ(udf02->FieldName, "UDF02");
  EXPECT_EQ(udf02->Expression, "expr 1");
  TUDFRelatedFields* r = udf02->RelatedFields();
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->GetItem(0)->FieldName, "BOMTA.UDF01]");
  EXPECT_EQ(r->GetItem(0)->Field, head.cds->FieldByName("UDF01"));
  EXPECT_EQ(r->GetItem(1)->Field, nullptr);  // not a head field
  EXPECT_EQ(r->GetItem(2)->FieldName, "BOMTA.TA005]");
  EXPECT_EQ(r->GetItem(2)->Field, head.cds->FieldByName("TA005"));
  EXPECT_EQ(defs.GetItem(1)->RelatedFields()->Count(), 0);

  // No answer adds nothing; answers of another shape raise.
  defs.LoadFromRows(Variant());
  defs.LoadFromRows(Null());
  EXPECT_EQ(defs.Count(), 2);
  // Three wrong shapes: a plain value instead of an array of rows, a row with two columns instead
  // of three, and a row that is not an array.
  EXPECT_THROW(defs.LoadFromRows(Variant("UDF01")), EVariantError);
  EXPECT_THROW(defs.LoadFromRows(VarArrayOf({VarArrayOf({"UDF01", "x"})})), EVariantError);
  EXPECT_THROW(defs.LoadFromRows(VarArrayOf({Variant("UDF01")})), EVariantError);
}

// The definitions as the window reads them: valid rules of the program and
// rule set, valid lines, in rule order, through the host's SQL function.
TEST(UDFFields, ReadFromTheDemoServer) {
  appserver::testing::DemoDatabase demo;
  auto db = demo.Open();
  appserver::HostServices services(*db, {"admin", appserver::kDemoCompany, appserver::kDemoDatabase});
  // The column order is the one LoadFromRows expects: field, expression, source list. ORDER BY
  // matters because the results are compared by index below.
  AnsiString sql =
      "SELECT L.TL006, L.TL013, L.TL012 FROM ADMTK K JOIN ADMTL L ON L.TL001 = K.TK001 "
      "WHERE K.TK005 = 'Y' AND L.TL014 = 'Y' AND K.TK002 = '" +
      AnsiString(appserver::kProgramId) + "' AND K.TK003 = 'Z01' ORDER BY K.TK004, L.TL002";
  Variant rows = services.GetCounter("SimpleSql", VarArrayOf({sql}));

  Head head;
  TUDFFields defs;
  defs.LoadFromRows(rows, head.Resolver());
  ASSERT_EQ(defs.Count(), 3);
  // TA006 is absent from the Head dataset, so its source keeps its name but has no field; UDF03
  // has no sources at all.
  struct Expect {
    const char* field;
    std::vector<const char*> sources;
    std::vector<bool> resolved;
  } expected[] = {{"UDF02", {"BOMTA.UDF01]"}, {true}},
                  {"UDF51", {"BOMTA.TA005]", "BOMTA.TA006]"}, {true, false}},
                  {"UDF03", {}, {}}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].field);
    TUDFField* d = defs.GetItem(i);
    EXPECT_EQ(d->FieldName, expected[i].field);
    EXPECT_FALSE(d->Expression.empty());
    // Stops the test on a count mismatch, since the loop below indexes the expected vectors by the
    // same j.
    ASSERT_EQ(d->RelatedFields()->Count(), int(expected[i].sources.size()));
    for (int j = 0; j < d->RelatedFields()->Count(); ++j) {
      EXPECT_EQ(d->RelatedFields()->GetItem(j)->FieldName, expected[i].sources[j]);
      EXPECT_EQ(d->RelatedFields()->GetItem(j)->Field != nullptr, expected[i].resolved[j]);
    }
  }
  // The field that changes finds the definitions it concerns.
  TField* ta005 = head.cds->FieldByName("TA005");
  EXPECT_EQ(defs.GetItem(1)->RelatedFields()->FindByField(ta005),
            defs.GetItem(1)->RelatedFields()->GetItem(0));
  EXPECT_EQ(defs.GetItem(0)->RelatedFields()->FindByField(ta005), nullptr);
}

}  // namespace dizo::test
