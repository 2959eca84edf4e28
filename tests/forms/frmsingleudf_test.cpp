// The single-table window's user-defined fields against the in-process
// server: the computed-field rules read from the rule tables, their
// sources resolved to head fields, values computed by the server, the
// tracked source fields, a copied document's values, the labels of the
// user-defined page and the key values of the current head record.
#include <gtest/gtest.h>

#include "kernel/UDFFields.h"
#include "platform/rtl/SysUtils.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmSingleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

struct TDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TWindow = std::unique_ptr<TfrmSingleTest, TDeleter>;

std::vector<AnsiString> RuleTargets(const TUDFFields& rules) {
  std::vector<AnsiString> out;
  for (int i = 0; i < rules.Count(); ++i) out.push_back(rules.GetItem(i)->FieldName);
  return out;
}

class SingleUDFTest : public ::testing::Test {
 protected:
  SingleUDFTest() { world.env.host->Messages["E000032"] = "E000032 %s"; }

  TWindow Open() {
    TWindow w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(VarArrayOf({"admin", "01", "DEMO", Integer(0), AnsiString("9.0")})));
    return w;
  }
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> out;
    for (const auto& r : world.env.driver.Records)
      if (r.IsMessage) out.push_back(r.Text);
    return out;
  }
  // Records the QueryUDFData calls and answers them from the server.
  void RecordComputations() {
    world.env.counter["QueryUDFData"] = [this](const Variant& params) {
      Computations.push_back(params);
      return world.env.services->GetCounter("QueryUDFData", params);
    };
  }
  // A new head record with its reason and remark.
  void NewHead(TfrmSingleTest& w, const AnsiString& reason, const AnsiString& remark) {
    TDataSet* head = w.Dm()->cdsMain;
    head->Append();
    head->FieldByName("TA005")->SetAsString(reason);
    head->FieldByName("TA006")->SetAsString(remark);
  }

  TFormsWorld world;
  std::vector<Variant> Computations;
};

TEST_F(SingleUDFTest, RuleListsByFilterAndRuleSet) {
  TWindow w = Open();
  struct Case {
    const char *set, *filter;
    std::vector<AnsiString> targets;
  } cases[] = {
      {"Z01", "Y", {"UDF02", "UDF51"}},  // rules with sources, in rule and line order
      {"Z01", "N", {"UDF03"}},           // rules without sources
      {"Z01", "", {"UDF02", "UDF51", "UDF03"}},
      {"Z01", "A", {"UDF02", "UDF51", "UDF03"}},  // any other filter: all
      {"Z02", "", {"UDF05"}},
      {"Z9'", "", {}},  // a quote in a value stays inside its literal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + "/" + c.filter);
    std::unique_ptr<TUDFFields> rules = w->GetUDFFieldList("DIZO27", c.set, c.filter);
    EXPECT_EQ(RuleTargets(*rules), c.targets);
  }
  // Sources are resolved to the head's fields.
  std::unique_ptr<TUDFFields> rules = w->GetUDFFieldList("DIZO27", "Z01", "Y");
  ASSERT_EQ(rules->Count(), 2);
  TUDFRelatedFields* sources = rules->GetItem(1)->RelatedFields();
  ASSERT_EQ(sources->Count(), 2);
  EXPECT_EQ(sources->GetItem(0)->Field, w->Dm()->cdsMain->FindField("TA005"));
  EXPECT_EQ(sources->GetItem(1)->Field, w->Dm()->cdsMain->FindField("TA006"));
  EXPECT_EQ(rules->GetItem(0)->RelatedFields()->GetItem(0)->Field, w->Dm()->cdsMain->FindField("UDF01"));
}

TEST_F(SingleUDFTest, SourceEntriesResolveToHeadFieldsOfTheHeadTable) {
  TWindow w = Open();
  TDataSet* head = w->Dm()->cdsMain;
  struct Case {
    const char* entry;
    const char* field;  // nullptr: none
  } cases[] = {
      {"BOMTA.UDF01]", "UDF01"}, {"BOMTA.TA005]", "TA005"}, {"BOMTA.TA005X", "TA005"},  // any last character
      {"BOMTB.UDF01]", nullptr}, {"bomta.UDF01]", nullptr}, {"BOMTA.UDF01", nullptr},   // "UDF0" is no field
      {"BOMTA.", nullptr},       {"UDF01]", nullptr},       {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(w->FindUDFSourceField(c.entry), c.field != nullptr ? head->FindField(c.field) : nullptr);
  }
}

TEST_F(SingleUDFTest, ComputedValuesComeFromTheServerWithTheSourcesInOrder) {
  RecordComputations();
  TWindow w = Open();
  NewHead(*w, "ab'c", "de");
  Computations.clear();
  std::unique_ptr<TUDFFields> rules = w->GetUDFFieldList("DIZO27", "Z01", "");
  Variant value;
  // Both sources from the head: LENGTH of each.
  w->ComputeUDFValue(rules->GetItem(1), nullptr, value);
  EXPECT_EQ(VarToStr(value), "6");
  ASSERT_EQ(Computations.size(), 1u);
  const Variant& sent = Computations[0];
  EXPECT_EQ(VarToStr(sent[0]), rules->GetItem(1)->Expression);
  EXPECT_EQ(VarToStr(sent[1]), "");
  EXPECT_EQ(VarToStr(sent[2]), w->Broker->DataBase);
  EXPECT_EQ(VarToStr(sent[3]), "N");
  EXPECT_EQ(VarToStr(sent[4][0]), "ab'c");
  EXPECT_EQ(VarToStr(sent[4][1]), "de");
  // A source without a field takes the value list's entry of its name;
  // without a list it is empty.
  rules->GetItem(1)->RelatedFields()->GetItem(1)->Field = nullptr;
  TStringList values;
  values.SetValues("BOMTA.TA006]", "12345");
  w->ComputeUDFValue(rules->GetItem(1), &values, value);
  EXPECT_EQ(VarToStr(value), "9");
  w->ComputeUDFValue(rules->GetItem(1), nullptr, value);
  EXPECT_EQ(VarToStr(value), "4");
  // An answer without rows gives an empty value.
  world.env.counter["QueryUDFData"] = [](const Variant&) { return Variant(); };
  w->ComputeUDFValue(rules->GetItem(1), nullptr, value);
  EXPECT_EQ(VarToStr(value), "");
}

TEST_F(SingleUDFTest, ATrackedSourceRecomputesItsRulesAndKeepsItsOwnHandler) {
  TWindow w = Open();
  ASSERT_NE(w->UDFRules, nullptr);
  EXPECT_EQ(RuleTargets(*w->UDFRules), (std::vector<AnsiString>{"UDF02", "UDF51"}));
  TDataSet* head = w->Dm()->cdsMain;
  NewHead(*w, "abc", "de");
  EXPECT_EQ(head->FieldByName("UDF51")->AsString(), "5");
  head->FieldByName("TA006")->SetAsString("defg");
  EXPECT_EQ(head->FieldByName("UDF51")->AsString(), "7");
  // The document type's own change handler still runs (it numbers the
  // document), chained before the recomputation.
  head->FieldByName("TA001")->SetAsString("EC01");
  const AnsiString number = head->FieldByName("TA002")->AsString();
  EXPECT_FALSE(number.empty());
  // The rule of UDF02 reads the item's name of UDF01.
  head->FieldByName("UDF01")->SetAsString("PH-5001");
  EXPECT_EQ(head->FieldByName("UDF02")->AsString(), "虚设件01");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(SingleUDFTest, FailingRulesOfOneChangeShowOneMessage) {
  TWindow w = Open();
  TDataSet* head = w->Dm()->cdsMain;
  NewHead(*w, "abc", "de");
  // A second rule on the same source, and a server that refuses both.
  TUDFField* extra = w->UDFRules->Add();
  extra->FieldName = "UDF03";
  extra->Expression = "SELECT 1";
  TUDFRelatedField* source = extra->RelatedFields()->Add();
  source->FieldName = "BOMTA.TA005]";
  source->Field = head->FieldByName("TA005");
  world.env.counter["QueryUDFData"] = [](const Variant&) -> Variant { throw EDatabaseError("refused"); };
  head->FieldByName("TA005")->SetAsString("xyz");
  std::vector<AnsiString> shown = Messages();
  ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
  EXPECT_NE(shown[0].find("E000032"), AnsiString::npos) << shown[0];
  EXPECT_NE(shown[0].find("自定义栏位(" + head->FieldByName("UDF51")->DisplayLabel() + ")赋值错误"),
            AnsiString::npos)
      << shown[0];
  // The next change reports again.
  head->FieldByName("TA005")->SetAsString("xy");
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(SingleUDFTest, ACopiedDocumentsValuesUseTheCopyMapping) {
  // Only this test's rule in the set: the demo's own copy rule goes.
  world.env.db->Exec("DELETE FROM ADMTK WHERE TK003='F01'", {});
  // A rule set whose source is a value of the copy's source document.
  world.env.db->Exec(
      "INSERT INTO ADMTK (COMPANY, TK001, TK002, TK003, TK004, TK005) VALUES ('01', 'DZ09', 'DIZO27', 'F01', "
      "9, "
      "'Y')",
      {});
  world.env.db->Exec(
      "INSERT INTO ADMTL (COMPANY, TL001, TL002, TL006, TL012, TL013, TL014) VALUES ('01', 'DZ09', '0001', "
      "'UDF03', 'other.BOMTATA002]', 'SELECT ''copy of '' || ''[other.BOMTATA002]''', 'Y')",
      {});
  world.env.db->Exec(
      "INSERT INTO ADMTL (COMPANY, TL001, TL002, TL006, TL012, TL013, TL014) VALUES ('01', 'DZ09', '0002', "
      "'UDF99', '', 'SELECT 1', 'Y')",
      {});
  std::vector<AnsiString> mappingQueries;
  world.env.counter["SimpleSql"] = [&](const Variant& params) -> Variant {
    const AnsiString sql = VarToStr(params[0]);
    if (sql.find("ADMTJ") == AnsiString::npos) return world.env.services->GetCounter("SimpleSql", params);
    mappingQueries.push_back(sql);
    return VarArrayOf({VarArrayOf({"BOMTA", "TA001"}), VarArrayOf({"BOMTA", "TA002]"})});
  };
  RecordComputations();
  TWindow w = Open();
  TDataSet* head = w->Dm()->cdsMain;
  NewHead(*w, "abc", "de");
  Computations.clear();
  w->ComputeCopiedUDFValues("F01", "DIZO27", head, VarArrayOf({"EC01", "2024'001"}));
  ASSERT_EQ(mappingQueries.size(), 1u);
  EXPECT_NE(mappingQueries[0].find("'F01'"), AnsiString::npos);
  EXPECT_NE(mappingQueries[0].find("'DIZO27'"), AnsiString::npos);
  // UDF99 is no head field: only UDF03 is computed, with the second value.
  ASSERT_EQ(Computations.size(), 1u);
  EXPECT_EQ(VarToStr(Computations[0][4][0]), "2024'001");
  EXPECT_EQ(head->FieldByName("UDF03")->AsString(), "copy of 2024'001");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(SingleUDFTest, KeyValuesAreTextsWithQuotesDoubled) {
  TWindow w = Open();
  TDataSet* head = w->Dm()->cdsMain;
  NewHead(*w, "abc", "de");
  head->FieldByName("TA001")->SetAsString("EC01");
  head->FieldByName("TA002")->SetAsString("20'24");
  Variant keys = w->GetKeyValues();
  ASSERT_TRUE(VarIsArray(keys));
  ASSERT_EQ(keys.ElementCount(), 2);
  EXPECT_EQ(VarToStr(keys[0]), "EC01");
  EXPECT_EQ(VarToStr(keys[1]), "20''24");
}

}  // namespace
}  // namespace dizo::test
