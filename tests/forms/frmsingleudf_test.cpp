// The single-table window's user-defined fields against the in-process
// server: the computed-field rules read from the rule tables, their
// sources resolved to head fields, values computed by the server, the
// tracked source fields, a copied document's values, the labels of the
// user-defined page and the key values of the current head record.
#include <gtest/gtest.h>

#include "controls/LabelledEdits.h"
#include "kernel/UDFFields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Keys.h"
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
  SingleUDFTest() {
    world.env.host->Messages["E000032"] = "E000032 %s";
    // The validator's queries answer every row, as the host's do.
    world.env.host->Validator->Handlers["QueryData"] = [this](std::vector<Variant>& args) {
      args[4] = world.env.services->QueryData(VarToStr(args[0]), VarToStr(args[1]), args[3]);
      return Variant(VarIsArray(args[4]) && args[4].ElementCount() > 0);
    };
  }
  // The parameters of the validator's calls of Name for the table and check code.
  std::vector<Variant> ValidatorCalls(const char* name, const char* table, const char* code) const {
    std::vector<Variant> out;
    for (const auto& call : world.env.host->Validator->Calls)
      if (call.Name == name && VarToStr(call.Args[0]) == table && VarToStr(call.Args[1]) == code)
        out.push_back(call.Args[3]);
    return out;
  }

  // Without: the user-defined edits the window leaves out.
  TWindow Open(std::initializer_list<const char*> without = {}) {
    TWindow w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    for (const char* name : without) delete w->FindComponent(name);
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
  head->Cancel();
  // A query opens the head with new fields: they are tracked again, and the
  // document type still numbers.
  w->OpenWithCondition(head, "BOMTA.TA001='EC01'", "");
  ASSERT_FALSE(head->IsEmpty());
  head->Edit();
  head->FieldByName("TA005")->SetAsString("a");
  head->FieldByName("TA006")->SetAsString("b");
  EXPECT_EQ(head->FieldByName("UDF51")->AsString(), "2");
  head->Cancel();
  NewHead(*w, "x", "y");
  head->FieldByName("TA001")->SetAsString("EC01");
  EXPECT_FALSE(head->FieldByName("TA002")->AsString().empty());
  head->Cancel();
  // A query the server refuses leaves the window working, and closing it
  // gives the fields their own handlers back.
  EXPECT_ANY_THROW(w->OpenWithCondition(head, "NOSUCH=1", ""));
  w.reset();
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

TEST_F(SingleUDFTest, UserDefinedFieldsAreBoundAndLabelled) {
  // No labels on the server: the fields with an edit count from 1 (the test
  // window has no edUDF03; edUDF02 is left out here).
  world.env.db->Exec("DELETE FROM ADMMD", {});
  {
    TWindow w = Open({"edUDF02"});
    TDataSet* head = w->Dm()->cdsMain;
    struct Case {
      const char *field, *label;
    } cases[] = {
        {"UDF01", "自定义项1"}, {"UDF04", "自定义项2"}, {"UDF05", "自定义项3"}, {"UDF51", "自定义项11"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field);
      EXPECT_EQ(head->FieldByName(c.field)->DisplayLabel(), c.label);
      EXPECT_FALSE(head->FieldByName(c.field)->Visible);
      auto* edit = As<TMzBtnDBEdit>(w->FindComponent(AnsiString("ed") + c.field));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->Caption(), c.label);
      EXPECT_EQ(edit->DataField(), c.field);
      EXPECT_EQ(edit->DataSource(), w->Dm()->dsMain);
    }
    // Fields without an edit keep their own label and stay in the grids.
    EXPECT_TRUE(head->FieldByName("UDF02")->Visible);
    EXPECT_TRUE(head->FieldByName("UDF03")->Visible);
    // The combo of a field is bound but lies off-screen.
    auto* combo = As<TMzDBComboBox>(w->FindComponent("cboUDF01"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->DataField(), "UDF01");
    EXPECT_EQ(combo->DataSource(), w->Dm()->dsMain);
    EXPECT_EQ(combo->Left(), -1000);
    EXPECT_EQ(combo->Caption(), "自定义项1");
  }
}

TEST_F(SingleUDFTest, ServerLabelsByTheInterfaceCodePage) {
  struct Case {
    const char *codePage, *label;
  } cases[] = {{"936", "客户订单"}, {"437", "Order"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    world.WriteClientIni(c.codePage);
    world.env.host->Validator->Calls.clear();
    TWindow w = Open();
    EXPECT_EQ(w->Dm()->cdsMain->FieldByName("UDF01")->DisplayLabel(), c.label);
    // All labels come from one query of the table's rows, not from a check.
    EXPECT_TRUE(ValidatorCalls("CheckValue", "ADMMD", "03").empty());
    const std::vector<Variant> queries = ValidatorCalls("QueryData", "ADMMD", "03");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(VarToStr(queries[0][0]), "BOMTA");
  }
}

TEST_F(SingleUDFTest, HintsOfTheUserDefinedEdits) {
  // The demo's form document: edUDF01 a lookup on the items, edUDF02 the
  // common phrases; edUDF04 has no setting.
  TWindow w = Open();
  w->Show();
  auto edit = [&](const char* name) { return As<TMzBtnDBEdit>(w->FindComponent(name)); };
  EXPECT_EQ(edit("edUDF01")->Hint(), "[F2]" + edit("edUDF01")->Caption() + "查询");
  EXPECT_EQ(edit("edUDF02")->Hint(), "[F2]常用语查询");
  EXPECT_EQ(edit("edUDF04")->Hint(), "[F2]常用语查询");
  // Embedded (open mode 10): no hints.
  TWindow embedded(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
  embedded->SetProgramFile(kPluginFile);
  embedded->Broker->WorkManager = OleObject(world.env.host);
  ASSERT_TRUE(embedded->Initialize(VarArrayOf({"admin", "01", "DEMO", Integer(0), AnsiString("9.0")})));
  embedded->OpenMode = 10;
  embedded->Show();
  EXPECT_EQ(As<TMzBtnDBEdit>(embedded->FindComponent("edUDF02"))->Hint(), "");
}

TEST_F(SingleUDFTest, F2OnAUserDefinedEditOpensItsLookupOrThePhrases) {
  world.env.db->Exec(
      "INSERT INTO F2LINK (COMPANY, LK001, LK002, LK003, LK004, LK005) VALUES ('01', '1', 'INVI02', 'MB001', "
      "'INVMB', '01')",
      {});
  world.env.host->F2Window->Handlers["F2GetData"] = [](std::vector<Variant>&) {
    return VarArrayOf({VarArrayOf({"PH-5001", "虚设件01"}), VarArrayOf({"PH-5002", "x"})});
  };
  world.env.host->F2Window->Handlers["GetPhrase2"] = [](std::vector<Variant>& args) {
    args[3] = Variant(AnsiString("客户要求"));
    return Variant(Integer(0));
  };
  TWindow w = Open();
  TDataSet* head = w->Dm()->cdsMain;
  NewHead(*w, "abc", "de");
  head->FieldByName("TA001")->SetAsString("EC01");
  Word key = VK_F2;
  w->OpenF2Window(key, As<TWinControl>(w->FindComponent("edUDF01")));
  // The first row's values joined.
  EXPECT_EQ(head->FieldByName("UDF01")->AsString(), "PH-5001,虚设件01");
  const auto* call = world.env.host->F2Window->Last("F2GetData");
  ASSERT_NE(call, nullptr);
  const Variant& args = call->Args[0];
  EXPECT_EQ(VarToStr(args[0]), "INVMB");
  EXPECT_EQ(VarToStr(args[1]), "01");
  // The condition fields' values in order, the rest of the ten empty.
  const Variant& params = args[2];
  ASSERT_EQ(params.ElementCount(), 10);
  EXPECT_EQ(VarToStr(params[0]), "EC01");
  EXPECT_EQ(VarToStr(params[1]), head->FieldByName("TA002")->AsString());
  EXPECT_EQ(VarToStr(params[2]), "");
  EXPECT_EQ(VarToStr(args[11]), "MB001,MB002");
  EXPECT_EQ(VarToStr(args[12]), "MB001");
  EXPECT_EQ(VarToStr(args[13]), "UDF01");
  // Written past read-only (the program's own lookup call).
  head->FieldByName("UDF01")->Clear();
  head->FieldByName("UDF01")->ReadOnly = true;
  EXPECT_TRUE(w->UDFLookup(w->FindComponent("edUDF01"), head->FieldByName("UDF01")));
  EXPECT_EQ(head->FieldByName("UDF01")->AsString(), "PH-5001,虚设件01");
  EXPECT_TRUE(head->FieldByName("UDF01")->ReadOnly);
  head->FieldByName("UDF01")->ReadOnly = false;
  // "Custom": the common phrases.
  w->OpenF2Window(key, As<TWinControl>(w->FindComponent("edUDF02")));
  EXPECT_EQ(head->FieldByName("UDF02")->AsString(), "客户要求");
  // A lookup the server does not know opens nothing.
  world.env.db->Exec("DELETE FROM F2LINK", {});
  const size_t calls = world.env.host->F2Window->Calls.size();
  w->OpenF2Window(key, As<TWinControl>(w->FindComponent("edUDF01")));
  EXPECT_EQ(world.env.host->F2Window->Calls.size(), calls);
}

}  // namespace
}  // namespace dizo::test
