// The component-line and loss-line rules of the change order, checked
// through the host's validator over the demo data, with the order of their
// side effects and the questions answered by the modal test driver.
#include "tests/module/Dizo27Fixture.h"

namespace dizo::test {
namespace {

class Dizo27Foot : public Dizo27Fixture {
 protected:
  // The first body line of an unconfirmed document (main item FG-1022, whose
  // bill has the sequences 0010 to 0090; the document has 0010 with two loss
  // lines, 0020 and 0030).
  void SetUp() override {
    Dizo27Fixture::SetUp();
    if (HasFatalFailure()) return;
    EditDocument("EC01", "20240116001");
    EditLine("0001");
    dm->cdsBody1->Post();
  }
  // A new component line keyed to its body line, as the window keys it.
  void NewLine() {
    dm->cdsFoot->Append();
    for (auto [foot, body] : {std::pair{"TC001", "TB001"}, {"TC002", "TB002"}, {"TC003", "TB003"}})
      SetFieldText(F(foot), B(body)->AsString(), false);
  }
  void EditComponent(const AnsiString& Sequence) {
    ASSERT_TRUE(dm->cdsFoot->Locate("TC004", Sequence, {})) << Sequence;
    dm->cdsFoot->Edit();
  }
  std::string Bom(const char* column, const char* sequence) {
    return Scalar(std::string("SELECT ") + column + " FROM BOMMD WHERE MD001='FG-1022' AND MD002=?",
                  {sequence});
  }
};

// --- BOM sequence -----------------------------------------------------------

TEST_F(Dizo27Foot, SequenceOfTheBillCopiesItsLineIntoNewAndBeforeColumns) {
  NewLine();
  Watch(dm->cdsFoot);
  F("TC004")->SetText("0040");
  const AnsiString component = Bom("MD003", "0040");
  EXPECT_EQ(F("TC005")->AsString(), component);
  EXPECT_EQ(F("TC105")->AsString(), component);
  EXPECT_EQ(F("TC104")->AsString(), "0040");
  EXPECT_DOUBLE_EQ(F("TC010")->AsFloat(), StrToFloat(Bom("MD008", "0040")));
  EXPECT_DOUBLE_EQ(F("TC110")->AsFloat(), F("TC010")->AsFloat());
  EXPECT_EQ(F("TC011")->AsString(), Bom("MD009", "0040"));
  EXPECT_EQ(F("TC111")->AsString(), Bom("MD009", "0040"));
  EXPECT_EQ(F("TC013")->AsString(), "20230101");
  EXPECT_EQ(F("TC113")->AsString(), "20230101");
  EXPECT_EQ(F("TC033")->AsString(), "Y");
  EXPECT_EQ(F("TC133")->AsString(), "Y");
  EXPECT_EQ(F("TC011C")->AsString(), Scalar("SELECT MW002 FROM CMSMW WHERE MW001=?", {Bom("MD009", "0040")}));
  EXPECT_EQ(F("TC005C1")->AsString(), Scalar("SELECT MB002 FROM INVMB WHERE MB001=?", {component}));
  EXPECT_EQ(F("TC005C4")->AsString(), F("TC006")->AsString());
  EXPECT_EQ(F("LASTTC004")->AsString(), "0040");
  EXPECT_EQ(F("LASTTC005")->AsString(), component);
  EXPECT_TRUE(dm->LossButtonEnabled);
  // No loss lines under the new sequence yet: the loss-line window loads them.
  EXPECT_EQ(window->Loaded, (std::vector<std::pair<AnsiString, AnsiString>>{{"FG-1022", "0040"}}));
  // The component's own rule ran inside: its texts come before the component
  // is stored, the values before the change after the new ones.
  EXPECT_LT(At("TC005C1=" + F("TC005C1")->AsString()), At("TC005=" + component));
  EXPECT_LT(At("TC005=" + component), At("TC008=" + F("TC008")->AsString()));
  EXPECT_LT(At("TC019=1"), At("TC104=0040"));
  EXPECT_LT(At("TC134=0"), At("LASTTC004=0040"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Dizo27Foot, ABillLineWithoutALossRateGetsNone) {
  db->Exec("UPDATE BOMMD SET MD008=NULL WHERE MD001='FG-1022' AND MD002='0050'");
  NewLine();
  F("TC004")->SetText("0050");
  EXPECT_EQ(F("TC010")->AsFloat(), 0.0);
  EXPECT_EQ(F("TC010")->DisplayText(), "0.00%");
  db->Exec("UPDATE BOMMD SET MD008=0.01 WHERE MD001='FG-1022' AND MD002='0050'");
}

TEST_F(Dizo27Foot, SequenceOutsideTheBillAsksBeforeWritingItsDefaults) {
  NewLine();
  F("TC004")->SetText("0040");
  log.clear();
  Watch(dm->cdsFoot);
  // Refused: the line keeps the sequence and everything else.
  EXPECT_THROW(F("TC004")->SetText("0999"), EAbort);
  EXPECT_EQ(log, (TLog{"?W000004"}));
  EXPECT_EQ(F("TC004")->AsString(), "0040");
  EXPECT_EQ(F("TC015")->AsString(), "N");
  EXPECT_EQ(F("TC033")->AsString(), "Y");
  EXPECT_EQ(F("TC005")->AsString(), Bom("MD003", "0040"));

  log.clear();
  driver.AnswerWith(mrOk);
  F("TC004")->SetText("0999");
  EXPECT_EQ(At("?W000004"), 0);
  EXPECT_LT(At("?W000004"), At("TC020=0"));
  EXPECT_LT(At("TC020=0"), At("TC019=1"));
  EXPECT_LT(At("TC019=1"), At("#Redraw TC004"));
  EXPECT_LT(At("#Redraw TC004"), At("TC005="));
  for (auto [name, value] : {std::pair{"TC009", "1"},
                             {"TC011", "****"},
                             {"TCC03", "0"},
                             {"TC033", "N"},
                             {"TC034", "0"},
                             {"TC020", "0"},
                             {"TC015", "N"},
                             {"TC019", "1"},
                             {"TC005", ""},
                             {"TC105", ""},
                             {"TC008", "0"},
                             {"TC010", "0"},
                             {"TC011C", ""}})
    EXPECT_EQ(F(name)->AsString(), value) << name;
  // The cleared component's own rule counts it in the standard cost again
  // under a main item that is not configured.
  EXPECT_EQ(F("TC016")->AsString(), "Y");
  EXPECT_LT(At("TC016=N"), At("TC016=Y"));
  EXPECT_EQ(F("LASTTC004")->AsString(), "0999");
  EXPECT_FALSE(dm->LossButtonEnabled);
}

TEST_F(Dizo27Foot, ChangingTheSequenceDeletesTheLossLinesOfThePreviousOne) {
  EditComponent("0010");
  F("TC004")->SetText("0010");  // the same sequence again: nothing goes
  EXPECT_EQ(LossCount("0001", "0010"), 2);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(window->Loaded.empty());
  // Another sequence brings another component: asked, because the line has
  // loss lines, then the lines of the old sequence go.
  driver.AnswerWith(mrOk);
  F("TC004")->SetText("0040");
  EXPECT_EQ(Messages(), (TLog{"C200048"}));
  EXPECT_EQ(LossCount("0001", "0010"), 0);
  EXPECT_EQ(LossCount("0002"), 2);
  EXPECT_EQ(F("LASTTC004")->AsString(), "0040");
}

TEST_F(Dizo27Foot, ARefusalInsideTheSequenceRuleLeavesTheLineAsItWas) {
  EditComponent("0010");
  std::map<AnsiString, AnsiString> before;
  for (TField* f : dm->cdsFoot->Fields())
    if (!Is<TDataSetField>(f)) before[f->FieldName] = f->AsString();
  // The bill's component at 0040 replaces one that has loss lines: the
  // question is refused inside the component's rule.
  EXPECT_THROW(F("TC004")->SetText("0040"), EAbort);
  EXPECT_EQ(Messages(), (TLog{"C200048"}));
  for (TField* f : dm->cdsFoot->Fields()) {
    if (!Is<TDataSetField>(f)) {
      EXPECT_EQ(f->AsString(), before[f->FieldName]) << f->FieldName;
    }
  }
  EXPECT_EQ(LossCount("0001", "0010"), 2);
  EXPECT_TRUE(window->Loaded.empty());
}

// A bill line whose expiry is not after its start: the expiry's rule refuses
// it after the component's rule has written the component's name, unit and
// locks; the sequence's rule puts every value and lock back.
TEST_F(Dizo27Foot, ARefusalLateInTheBillLineLeavesTheLineAsItWas) {
  struct TBillBack {
    appserver::Database& db;
    std::string expiry;
    ~TBillBack() {
      db.Exec("UPDATE BOMMD SET MD012=? WHERE MD001='FG-1022' AND MD002='0050'",
              {Variant(AnsiString(expiry))});
    }
  } back{*db, Bom("MD012", "0050")};
  db->Exec("UPDATE BOMMD SET MD012='20220101' WHERE MD001='FG-1022' AND MD002='0050'", {});
  ASSERT_NE(Bom("MD003", "0050"), "");
  EditComponent("0020");
  std::map<AnsiString, std::pair<AnsiString, bool>> before;
  for (TField* f : dm->cdsFoot->Fields())
    if (!Is<TDataSetField>(f)) before[f->FieldName] = {f->AsString(), f->ReadOnly};
  log.clear();
  EXPECT_THROW(F("TC004")->SetText("0050"), EAbort);
  EXPECT_EQ(Messages(), (TLog{"E100050"}));
  for (TField* f : dm->cdsFoot->Fields()) {
    if (!Is<TDataSetField>(f)) {
      EXPECT_EQ(f->AsString(), before[f->FieldName].first) << f->FieldName;
      EXPECT_EQ(f->ReadOnly, before[f->FieldName].second) << f->FieldName;
    }
  }
  // The line takes another sequence afterwards as usual.
  F("TC004")->SetText("0040");
  EXPECT_EQ(F("TC005")->AsString(), Bom("MD003", "0040"));
}

// --- Component ----------------------------------------------------------------

TEST_F(Dizo27Foot, RefusedComponentsKeepNameUnitAndAttribute) {
  dm->cdsBody1->Edit();
  SetFieldText(B("TB004C3"), "C", false);  // a configured main item for the last case
  EditComponent("0020");
  const AnsiString name = F("TC005C1")->AsString(), unit = F("TC006")->AsString(),
                   attribute = F("TC005C3")->AsString();
  const std::pair<const char*, const char*> cases[] = {
      {"FG-1022", "E100115"},  // the main item itself
      {"NO-SUCH", "E000001"},  // no such item
      {"FG-1020", "E100116"},  // a configured component under a configured item
  };
  for (auto [item, message] : cases) {
    log.clear();
    EXPECT_THROW(F("TC005")->SetText(item), EAbort) << item;
    EXPECT_EQ(Messages(), (TLog{message})) << item;
    EXPECT_EQ(F("TC005")->AsString(), "OS-4016");
    EXPECT_EQ(F("TC005C1")->AsString(), name);
    EXPECT_EQ(F("TC006")->AsString(), unit);
    EXPECT_EQ(F("TC005C3")->AsString(), attribute);
  }
}

TEST_F(Dizo27Foot, ComponentWithLossLinesAsksBeforeItChanges) {
  EditComponent("0010");
  const AnsiString name = F("TC005C1")->AsString();
  log.clear();
  Watch(dm->cdsFoot);
  EXPECT_THROW(F("TC005")->SetText("PU-3001"), EAbort);
  EXPECT_EQ(log, (TLog{"?C200048"}));
  EXPECT_EQ(F("TC005C1")->AsString(), name);
  driver.AnswerWith(mrOk);
  F("TC005")->SetText("PU-3001");
  EXPECT_EQ(F("TC005C1")->AsString(), Scalar("SELECT MB002 FROM INVMB WHERE MB001='PU-3001'"));
  EXPECT_EQ(F("LASTTC005")->AsString(), "PU-3001");
}

TEST_F(Dizo27Foot, DefaultSelectionAndStandardCostFollowTheMainItemsAttribute) {
  // Not configured: every component counts in the standard cost.
  NewLine();
  F("TC005")->SetText("PU-3001");
  EXPECT_EQ(F("TC015")->AsString(), "N");
  EXPECT_EQ(F("TC016")->AsString(), "Y");
  EXPECT_TRUE(F("TC015")->ReadOnly);
  EXPECT_FALSE(F("TC016")->ReadOnly);
  dm->cdsFoot->Cancel();

  // Configured: the default selection decides.
  dm->cdsBody1->Edit();
  SetFieldText(B("TB004C3"), "C", false);
  NewLine();
  F("TC005")->SetText("PU-3001");
  EXPECT_EQ(F("TC015")->AsString(), "N");
  EXPECT_EQ(F("TC016")->AsString(), "N");
  EXPECT_FALSE(F("TC015")->ReadOnly);
  EXPECT_TRUE(F("TC016")->ReadOnly);
  F("TC015")->SetText("Y");
  EXPECT_EQ(F("TC016")->AsString(), "Y");
  EXPECT_FALSE(F("TC016")->ReadOnly);
  F("TC015")->SetText("N");
  EXPECT_EQ(F("TC016")->AsString(), "N");
  EXPECT_TRUE(F("TC016")->ReadOnly);
}

TEST_F(Dizo27Foot, PhantomAndConfiguredComponentsHaveNoQuantityBasedLoss) {
  NewLine();
  F("TC004")->SetText("0040");  // TC033 "Y" from the bill
  EXPECT_FALSE(F("TC033")->ReadOnly);
  F("TC005")->SetText("PH-5001");
  EXPECT_EQ(F("TC005C3")->AsString(), "Y");
  EXPECT_EQ(F("TC033")->AsString(), "N");
  EXPECT_TRUE(F("TC033")->ReadOnly);
  EXPECT_FALSE(dm->LossButtonEnabled);
  F("TC005")->SetText("PU-3001");
  EXPECT_FALSE(F("TC033")->ReadOnly);
  // The locks follow the line on scrolling.
  dm->cdsFoot->Post();
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0030", {}));  // PH-5004, a phantom
  EXPECT_TRUE(F("TC033")->ReadOnly);
  EXPECT_TRUE(F("TC015")->ReadOnly);
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  EXPECT_FALSE(F("TC033")->ReadOnly);
  EXPECT_TRUE(dm->LossButtonEnabled);
}

// --- Amounts, process, dates --------------------------------------------------

TEST_F(Dizo27Foot, NegativeAmountsAreQuestionedOrRefused) {
  struct Case {
    bool loss;  // a loss line's field
    const char* field;
    const char* text;
    const char* message;
    bool question;
  };
  const Case cases[] = {
      {false, "TC008", "-1", "W100002", true},  {false, "TC010", "-1", "W100002", true},
      {false, "TC020", "-1", "E100012", false}, {false, "TC032", "-0.5", "E100012", false},
      {true, "TL005", "-1", "E100012", false},  {true, "TL006", "-1", "W100002", true},
      {true, "TL007", "-2", "E100012", false},
  };
  EditComponent("0010");
  dm->FilterLossLines("0001", "0010");
  dm->cdsHand->Edit();
  for (const Case& c : cases) {
    TField* f = c.loss ? L(c.field) : F(c.field);
    const double before = f->AsFloat();
    log.clear();
    EXPECT_THROW(f->SetText(c.text), EAbort) << c.field;
    EXPECT_EQ(Messages(), (TLog{c.message})) << c.field;
    EXPECT_EQ(f->AsFloat(), before) << c.field;
    if (c.question) {
      driver.AnswerWith(mrOk);
      f->SetText(c.text);
      EXPECT_LT(f->AsFloat(), 0) << c.field;
    }
  }
  // Within 1e-10 of zero counts as zero where the values are compared as text.
  log.clear();
  F("TC032")->SetAsFloat(-1e-12);
  L("TL007")->SetAsFloat(-1e-12);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Dizo27Foot, ProcessNamesAndUnknownProcesses) {
  EditComponent("0020");
  F("TC011")->SetText("0010");
  EXPECT_EQ(F("TC011C")->AsString(), Scalar("SELECT MW002 FROM CMSMW WHERE MW001='0010'"));
  EXPECT_THROW(F("TC011")->SetText("9999"), EAbort);
  EXPECT_EQ(F("TC011")->AsString(), "0010");
  EXPECT_FALSE(F("TC011C")->AsString().empty());
  driver.AnswerWith(mrOk);
  F("TC011")->SetText("9999");
  EXPECT_EQ(F("TC011")->AsString(), "9999");
  EXPECT_TRUE(F("TC011C")->AsString().empty());
  F("TC011")->SetText("0020");
  F("TC011")->SetText("****");
  EXPECT_TRUE(F("TC011C")->AsString().empty());
  EXPECT_EQ(Messages(), (TLog{"W000004", "W000004"}));
}

TEST_F(Dizo27Foot, ExpiryMustComeAfterTheEffectiveDate) {
  EditComponent("0020");
  for (const char* bad : {"2022/12/31", "2023/01/01"}) {
    log.clear();
    EXPECT_THROW(F("TC014")->SetText(bad), EAbort) << bad;
    EXPECT_EQ(Messages(), (TLog{"E100050"}));
    EXPECT_TRUE(F("TC014")->AsString().empty());
  }
  F("TC014")->SetText("2023/01/02");
  EXPECT_EQ(F("TC014")->AsString(), "20230102");
  F("TC014")->SetText("");
  EXPECT_TRUE(F("TC014")->AsString().empty());
}

// --- Posting ----------------------------------------------------------------------

TEST_F(Dizo27Foot, DuplicateComponentProcessAndDateAreRefusedOnPost) {
  // The same component, process and date as the line at 0010.
  NewLine();
  driver.AnswerWith(mrOk);
  F("TC004")->SetText("0099");
  F("TC005")->SetText(Bom("MD003", "0010"));
  F("TC011")->SetText(Bom("MD009", "0010"));
  SetFieldText(F("TC013"), "20230101", false);
  EXPECT_THROW(dm->cdsFoot->Post(), EAbort);
  EXPECT_EQ(dm->cdsFoot->State(), dsInsert);
  // The same as a line of the bill of materials.
  F("TC005")->SetText(Bom("MD003", "0040"));
  F("TC011")->SetText(Bom("MD009", "0040"));
  EXPECT_THROW(dm->cdsFoot->Post(), EAbort);
  EXPECT_EQ(checks["BOMMD 10"], 1);
  // Neither: posted.
  F("TC011")->SetText("0010");
  dm->cdsFoot->Post();
  EXPECT_EQ(dm->cdsFoot->State(), dsBrowse);
  EXPECT_EQ(Messages(), (TLog{"W000004", "E100112", "E100112"}));
  // A line that keeps its component, process and date is not looked up.
  const int asked = checks["BOMMD 10"];
  EditComponent("0020");
  SetFieldText(F("TC018"), "reason", false);
  dm->cdsFoot->Post();
  EXPECT_EQ(checks["BOMMD 10"], asked);
}

TEST_F(Dizo27Foot, DefaultSelectionCountsAgainstTheSubComponentRelation) {
  struct Case {
    const char* relation;
    int selected;
    const char* message;  // "" accepted
  };
  const Case cases[] = {
      {"1", 0, "E200645"}, {"1", 1, ""}, {"1", 2, "E200645"}, {"2", 0, "E200646"}, {"2", 2, ""},
      {"3", 0, ""},        {"3", 1, ""}, {"3", 2, "E200647"}, {"4", 0, ""},        {"4", 3, ""},
  };
  for (const Case& c : cases) {
    int n = 0;
    for (dm->cdsFoot->First(); !dm->cdsFoot->Eof(); dm->cdsFoot->Next(), ++n) {
      dm->cdsFoot->Edit();
      SetFieldTextQuiet(F("TC015"), n < c.selected ? "Y" : "N", false);
      dm->cdsFoot->Post();
    }
    dm->cdsBody1->Edit();
    SetFieldText(B("TB019"), c.relation, false);
    dm->cdsBody1->Post();
    ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0020", {}));
    log.clear();
    if (*c.message == '\0') {
      EXPECT_NO_THROW(dm->CheckDefaultSelections()) << c.relation << " " << c.selected;
    } else {
      EXPECT_THROW(dm->CheckDefaultSelections(), EAbort) << c.relation << " " << c.selected;
    }
    EXPECT_EQ(Messages(), *c.message ? TLog{c.message} : TLog{}) << c.relation << " " << c.selected;
    EXPECT_EQ(F("TC004")->AsString(), "0020");  // the position is kept
  }
}

// --- Loss lines ---------------------------------------------------------------------

TEST_F(Dizo27Foot, OnlyLossLinesFromTheBillCanBeFlaggedDeleted) {
  dm->FilterLossLines("0001", "0010");
  EXPECT_TRUE(L("TL024")->ReadOnly);  // added by this change
  dm->cdsHand->Edit();
  SetFieldText(L("TL104"), "0010", false);
  L("TL005")->SetText("10");
  EXPECT_FALSE(L("TL024")->ReadOnly);
  dm->cdsHand->Post();
  dm->cdsHand->Next();
  EXPECT_TRUE(L("TL024")->ReadOnly);
  dm->cdsHand->Prior();
  EXPECT_FALSE(L("TL024")->ReadOnly);
}

// Setting the loss-line view's filter again keeps the view it has: rows
// changed, added or deleted since, through the view or through another
// cursor over the same rows, are in it or out of it as a rebuilt view has
// them.
TEST_F(Dizo27Foot, TheLossViewSetAgainShowsTheRowsChangedSince) {
  ASSERT_EQ(LossCount("0001", "0010"), 2);
  const int under0020 = LossCount("0001", "0020"), under0030 = LossCount("0001", "0030");
  dm->FilterLossLines("0001", "0010");
  ASSERT_EQ(dm->cdsHand->RecordCount(), 2);
  TClientDataSet other(nullptr);
  other.CloneCursor(dm->cdsHand, true);
  auto stepOther = [&](const AnsiString& Sequence, const char* Threshold, const char* To) {
    other.First();
    while (!other.Eof() && !(other.FieldByName("TL003")->AsString() == "0001" &&
                             other.FieldByName("TL004")->AsString() == Sequence &&
                             (*Threshold == '\0' || other.FieldByName("TL005")->AsString() == Threshold)))
      other.Next();
    ASSERT_FALSE(other.Eof()) << Sequence;
    other.Edit();
    SetFieldTextQuiet(other.FieldByName("TL004"), To, false);
    other.Post();
  };
  struct Case {
    const char* change;
    std::function<void()> make;
    int shown;  // lines of 0001/0010 the view shows set again
  };
  const Case cases[] = {
      {"a line of the view moved to 0020",
       [&] {
         dm->cdsHand->First();
         dm->cdsHand->Edit();
         SetFieldTextQuiet(L("TL004"), "0020", false);
         dm->cdsHand->Post();
       },
       1},
      {"a line appended under the view",
       [&] {
         dm->cdsHand->Append();
         for (auto [name, value] : {std::pair{"TL001", "EC01"}, {"TL002", "20240116001"}, {"TL003", "0001"}})
           SetFieldText(L(name), value, false);
         SetFieldTextQuiet(L("TL004"), "0010", false);
         L("TL005")->SetText("777");
         dm->cdsHand->Post();
       },
       2},
      {"a line of 0020 moved to 0010 through another cursor", [&] { stepOther("0020", "", "0010"); }, 3},
      {"a line of 0010 moved to 0030 through another cursor", [&] { stepOther("0010", "777", "0030"); }, 2},
      {"a line of the view deleted",
       [&] {
         dm->cdsHand->Last();
         dm->cdsHand->Delete();
       },
       1},
  };
  for (const Case& c : cases) {
    c.make();
    dm->FilterLossLines("0001", "0010");
    EXPECT_EQ(dm->cdsHand->RecordCount(), c.shown) << c.change;
    EXPECT_TRUE(dm->cdsHand->Bof()) << c.change;
    dm->cdsHand->First();
    while (!dm->cdsHand->Eof()) {
      EXPECT_EQ(L("TL003")->AsString() + "/" + L("TL004")->AsString(), "0001/0010") << c.change;
      dm->cdsHand->Next();
    }
  }
  // The lines counted row by row, without the filter, agree.
  EXPECT_EQ(LossCount("0001", "0010"), 1);
  EXPECT_EQ(LossCount("0001", "0030"), under0030 + 1);
  EXPECT_EQ(LossCount("0001", "0020"), under0020);
}

}  // namespace
}  // namespace dizo::test
