// The change-order data module: its four record levels from the server,
// the defaults of new records, the cascade deletions and the loss-line
// book-keeping, and its display helpers.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/module/Dizo27Fixture.h"

namespace dizo::test {
namespace {

// --- Display and comparison helpers ----------------------------------------

TEST(Dizo27Helpers, QuantityPatternsByDecimalsAndSettings) {
  struct Case {
    int decimals;
    bool thousands, zeros;
    const char* pattern;
  };
  for (const Case& c :
       {Case{3, true, true, "#,##0.000"}, Case{3, false, false, "###0.###"}, Case{2, true, false, "#,##0.##"},
        Case{0, true, true, "#,##0"}, Case{0, false, false, "###0"}})
    EXPECT_EQ(QuantityPattern(c.decimals, c.thousands, c.zeros), c.pattern) << c.decimals;
  EXPECT_EQ(FormatFloat(QuantityPattern(3, true, true), 1234.5), "1,234.500");
  EXPECT_EQ(FormatFloat(QuantityPattern(3, false, false), 1234.5), "1234.5");
}

TEST(Dizo27Helpers, PercentTextShowsFractionsAndLeavesOtherTextAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.05", "5.00%"}, {"0", "0.00%"}, {"1", "100.00%"}, {"-0.125", "-12.50%"}, {"", ""}, {"n/a", "n/a"}};
  for (auto [stored, shown] : cases) EXPECT_EQ(PercentText(stored), shown) << stored;
}

// The texts of a row made once read as the element readings they replace
// read: counted from the low bound (ElementText) or by the array's index
// (the bill's and the loss steps' rows), in any order and more than once.
TEST(Dizo27Helpers, RowTextsReadAsTheElementsThemselves) {
  Variant fromOne = VarArrayCreate({1, 5}, varVariant);
  const Variant values[] = {Variant("A-01"), Variant(0.125), Null(), Variant(12), Variant(1e-7)};
  for (int i = 0; i < 5; ++i) fromOne.PutElement({i + 1}, values[i]);
  const Variant rows[] = {VarArrayOf({"10", 2.5, Null(), "", 1.0 / 3, true}),
                          fromOne,
                          VarArrayOf({}),
                          Variant("plain"),
                          Variant(7.5),
                          Variant()};
  auto absolute = [](const Variant& row, int k) -> AnsiString {
    if (!row.IsArray() || k < row.LowBound(1) || k > row.HighBound(1)) return "";
    return VarToStr(row[k]);
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Variant& row = rows[r];
    dizo27::TRowTexts counted(row, dizo27::TRowTexts::FromLowBound);
    dizo27::TRowTexts indexed(row, dizo27::TRowTexts::Absolute);
    for (int pass = 0; pass < 2; ++pass)
      for (int k : {3, 0, 1, 6, 2, 5, 4, 3, 7, 0}) {
        EXPECT_EQ(counted[k], dizo27::ElementText(row, k)) << r << " " << k;
        EXPECT_EQ(indexed[k], absolute(row, k)) << r << " " << k;
      }
  }
  dizo27::TRowTexts texts(fromOne, dizo27::TRowTexts::FromLowBound);
  EXPECT_EQ(texts[0], "A-01");
  EXPECT_EQ(texts[1], FloatToStr(0.125));
  EXPECT_EQ(texts[2], "");
  const Variant word("plain");
  dizo27::TRowTexts plain(word, dizo27::TRowTexts::FromLowBound);
  EXPECT_EQ(plain[0], "plain");
  EXPECT_EQ(plain[1], "");
}

TEST(Dizo27Helpers, NegativeTestsPlainAndWithinTolerance) {
  EXPECT_TRUE(BelowZero(-1e-12, false));
  EXPECT_FALSE(BelowZero(-1e-12, true));
  EXPECT_TRUE(BelowZero(-0.001, true));
  EXPECT_FALSE(BelowZero(0, true));
  EXPECT_FALSE(BelowZero(5, false));
  // Within the tolerance the value is judged by its text read back.
  auto throughText = [](double value) {
    double read = 0;
    if (!TryStrToFloat(FloatToStr(value), read)) read = value;
    return read < 0 && std::fabs(read) > 1e-10;
  };
  const double values[] = {0.0,
                           -0.0,
                           1e-300,
                           1e-12,
                           0.5,
                           5,
                           1e300,
                           -1e-11,
                           -1e-10,
                           -1.00000000000001e-10,
                           -2e-10,
                           -0.001,
                           -7,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min()};
  for (double value : values) EXPECT_EQ(BelowZero(value, true), throughText(value)) << value;
}

TEST(Dizo27Helpers, VersionsAreWholeNumbersUpTo9999) {
  int v = -1;
  const std::pair<const char*, int> good[] = {{"0001", 1}, {"9999", 9999}, {" 12 ", 12}, {"0", 0}};
  for (auto [text, value] : good) {
    ASSERT_TRUE(ReadVersion(text, v)) << text;
    EXPECT_EQ(v, value);
  }
  for (const char* bad : {"", "abc", "1.5", "-3", "10000", "12345678901", "1e3"})
    EXPECT_FALSE(ReadVersion(bad, v)) << bad;
}

// A filter read in place is the filter of exactly the keys LossLineFilter
// makes it of: every pair's text against every pair, and texts a little off.
TEST(Dizo27Helpers, LossLineFiltersAreRecognisedInPlace) {
  const std::pair<const char*, const char*> keys[] = {{"0001", "0010"}, {"0001", ""},     {"", ""},
                                                      {"0'1", ""},      {"0'1", "0''"},   {"'", "'"},
                                                      {"0001", "0001"}, {"0010", "0001"}, {"0001 ", "0010"}};
  std::vector<AnsiString> texts;
  for (auto [line, sequence] : keys) texts.push_back(LossLineFilter(line, sequence));
  for (const AnsiString& text : std::vector<AnsiString>(texts)) {
    texts.push_back(text + " ");
    texts.push_back(text.substr(0, text.size() - 1));
    texts.push_back(LowerCase(text));
    texts.push_back(" " + text);
  }
  texts.push_back("TL003='0'1' AND TL004=''");
  texts.push_back("TL003='0001' AND TL004='0010' AND TL004='0010'");
  texts.push_back("");
  for (auto [line, sequence] : keys)
    for (const AnsiString& text : texts)
      EXPECT_EQ(IsLossLineFilter(text, line, sequence), text == LossLineFilter(line, sequence))
          << "[" << text << "] [" << line << "] [" << sequence << "]";
}

TEST(Dizo27Helpers, LossLineFilterQuotesBothKeys) {
  EXPECT_EQ(LossLineFilter("0001", "0010"), "TL003='0001' AND TL004='0010'");
  EXPECT_EQ(LossLineFilter("0'1", ""), "TL003='0''1' AND TL004=''");
}

// --- Record levels ----------------------------------------------------------

// Until it connects, the module's connection names the application server
// as the module does and the local address; connecting puts in the address
// of the client configuration and reaches the server under that name.
TEST(Dizo27Connection, TheModuleNamesItsServerAndTheLocalAddressUntilItConnects) {
  TDizo27Window window;
  TdmDizo27* module = CreateDataModule<TdmDizo27>(&window);
  EXPECT_EQ(module->MIDAS->ServerName(), "RavUN52T.Class1");
  EXPECT_EQ(module->MIDAS->Address(), "127.0.0.1");
  EXPECT_FALSE(module->MIDAS->Connected());
}

TEST_F(Dizo27Fixture, TheServerIsReachedUnderTheModulesNameForIt) {
  EXPECT_EQ(dm->MIDAS->ServerName(), "RavUN52T.Class1");
  EXPECT_TRUE(dm->MIDAS->Connected());
  EXPECT_TRUE(dm->cdsMain->Active());
}

// Every client dataset of the module checks entered texts against the
// fields' edit masks.
TEST_F(Dizo27Fixture, EveryClientDatasetValidatesEnteredTextsWithTheMask) {
  for (const char* name :
       {"cdsMain", "cdsMainColor", "cdsBody1", "cdsBodyColor", "cdsFoot", "cdsHand", "cdsSaveCondition"}) {
    SCOPED_TRACE(name);
    auto* ds = dynamic_cast<vcl::TwwClientDataSet*>(dm->FindComponent(name));
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(ds->ValidateWithMask);
  }
}

TEST_F(Dizo27Fixture, FourLevelsOpenWithEveryFieldAndTheServersWorkColumns) {
  ASSERT_TRUE(dm->cdsMain->Active());
  ASSERT_TRUE(dm->cdsBody1->Active() && dm->cdsFoot->Active() && dm->cdsHand->Active());
  EXPECT_EQ(dm->cdsBody1->DataSetField(), H("qryBody"));
  EXPECT_EQ(dm->cdsFoot->DataSetField(), B("qryFoot"));
  EXPECT_EQ(dm->cdsHand->DataSetField(), H("qryHand"));
  // Sizes, labels, widths and flags of a field of each kind.
  struct Expect {
    TDataSet* ds;
    const char* name;
    TFieldType type;
    int size;
    const char* label;
    int width;
    bool visible, readOnly;
  };
  for (const Expect& e :
       {Expect{dm->cdsMain, "TA002", ftString, 11, "变更单号", 11, true, false},
        Expect{dm->cdsMain, "TA012", ftFloat, 0, "传送次数", 0, true, true},
        Expect{dm->cdsMain, "TA001C1", ftString, 1, "编码方式", 0, false, false},
        Expect{dm->cdsBody1, "TB004C3", ftString, 1, "属性", 12, true, true},
        Expect{dm->cdsBody1, "OLDTB104", ftString, 20, "上一次输入的品号", 0, false, false},
        Expect{dm->cdsFoot, "TCC02", ftMemo, 0, "插件位置", 10, true, false},
        Expect{dm->cdsFoot, "TC132", ftFloat, 0, "原固定损耗", 10, false, true},
        Expect{dm->cdsFoot, "LASTTC004", ftString, 4, "上一次输入的BOM序号", 0, false, false},
        Expect{dm->cdsHand, "TL106C", ftString, 10, "原损耗率", 10, true, true}}) {
    TField* f = e.ds->FindField(e.name);
    ASSERT_NE(f, nullptr) << e.name;
    EXPECT_EQ(f->DataType(), e.type) << e.name;
    if (e.size > 0) {
      EXPECT_EQ(f->Size(), e.size) << e.name;
    }
    EXPECT_EQ(f->DisplayLabel(), e.label) << e.name;
    if (e.width > 0) {
      EXPECT_EQ(f->DisplayWidth(), e.width) << e.name;
    }
    EXPECT_EQ(f->Visible, e.visible) << e.name;
    EXPECT_EQ(f->ReadOnly, e.readOnly) << e.name;
  }
  EXPECT_EQ(L("TL105C")->Alignment, taRightJustify);
  for (TDataSet* ds : {static_cast<TDataSet*>(dm->cdsMain), static_cast<TDataSet*>(dm->cdsBody1),
                       static_cast<TDataSet*>(dm->cdsFoot), static_cast<TDataSet*>(dm->cdsHand)})
    for (const char* name : {"COMPANY", "CREATE_DATE", "FLAG", "UDF01", "UDF12", "UDF51", "UDF62"}) {
      ASSERT_NE(ds->FindField(name), nullptr) << ds->Name() << "." << name;
      EXPECT_FALSE(ds->FindField(name)->Visible) << ds->Name() << "." << name;
    }
  AnsiString kind, params;
  ASSERT_TRUE(dm->cdsFoot->FindControlType("TC015", kind, params));
  EXPECT_EQ(kind, "CheckBox");
  EXPECT_EQ(params, "Y;N");
  ASSERT_TRUE(dm->cdsBody1->FindControlType("TB104", kind, params));
  EXPECT_EQ(params, "cboTB104G");

  // The looked-up texts and the work columns come filled from the server.
  EditDocument("EC01", "20240116001");
  dm->cdsMain->Cancel();
  EXPECT_EQ(H("TA001C")->AsString(), Scalar("SELECT MQ002 FROM CMSMQ WHERE MQ001='EC01'"));
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 3);
  EXPECT_EQ(B("OLDTB104")->AsString(), B("TB104")->AsString());
  EXPECT_EQ(B("TB004C1")->AsString(),
            Scalar("SELECT MB002 FROM INVMB WHERE MB001=?", {B("TB004")->AsString()}));
  ASSERT_FALSE(dm->cdsFoot->IsEmpty());
  EXPECT_EQ(F("LASTTC004")->AsString(), F("TC004")->AsString());
  EXPECT_EQ(F("LASTTC005")->AsString(), F("TC005")->AsString());
  EXPECT_EQ(F("TC011C")->AsString(),
            Scalar("SELECT MW002 FROM CMSMW WHERE MW001=?", {F("TC011")->AsString()}));
  EXPECT_EQ(F("TC010")->DisplayText(), "2.00%");
}

TEST_F(Dizo27Fixture, NewHeadGetsTodayFromTheCurrentPeriodOn) {
  NewDocument();
  const AnsiString today = dm->Today.size() == 8 ? dm->Today : FormatDateTime("yyyymmdd", Date());
  EXPECT_EQ(H("TA009")->AsString(), today);
  EXPECT_EQ(H("TA003")->AsString(), today);  // the document date's rule copies it
  for (auto [name, value] :
       {std::pair{"TA004", "0"}, {"TA007", "N"}, {"TA008", "0"}, {"TA011", "N"}, {"TA012", "0"}})
    EXPECT_EQ(H(name)->AsString(), value) << name;
  dm->cdsMain->Cancel();

  // A period that has not begun yet: no document date.
  broker->SetSysValue("sys011", "209912");
  NewDocument();
  EXPECT_TRUE(H("TA009")->AsString().empty());
  EXPECT_EQ(H("TA007")->AsString(), "N");
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Fixture, NewBodyLineDefaultsTakeTheHeadsConfirmCodeOfThatMoment) {
  EditDocument("EC01", "20240116001");
  SetFieldText(H("TA007"), "U", false);
  NewBodyLine();
  EXPECT_EQ(B("TB007")->AsString(), "0001");
  EXPECT_EQ(B("TB008")->AsFloat(), 1.0);
  EXPECT_EQ(B("TB019")->AsString(), "4");
  EXPECT_EQ(B("TB012")->AsString(), "U");
  EXPECT_EQ(B("TB003")->AsString(), "0004");
  EXPECT_EQ(B("TB001")->AsString(), "EC01");
}

// --- Cascades ---------------------------------------------------------------

// The view set from one component line to another, and back, shows each
// time that line's loss lines only; an edit pending when it moves is kept.
TEST_F(Dizo27Fixture, TheLossLineViewFollowsEachLineItIsSetFor) {
  EditDocument("EC01", "20240116001");
  const std::pair<const char*, const char*> lines[] = {{"0001", "0010"}, {"0002", "0010"}, {"0001", "0010"},
                                                       {"0003", "0010"}, {"0003", "0099"}, {"0001", "0010"}};
  std::map<std::pair<std::string, std::string>, int> expected;
  for (auto [line, sequence] : lines) expected[{line, sequence}] = LossCount(line, sequence);
  ASSERT_EQ((expected[{"0001", "0010"}]), 2);
  ASSERT_EQ((expected[{"0003", "0099"}]), 0);
  for (auto [line, sequence] : lines) {
    dm->FilterLossLines(line, sequence);
    int n = 0;
    for (dm->cdsHand->First(); !dm->cdsHand->Eof(); dm->cdsHand->Next(), ++n) {
      EXPECT_EQ(L("TL003")->AsString(), line);
      EXPECT_EQ(L("TL004")->AsString(), sequence);
    }
    EXPECT_EQ(n, (expected[{line, sequence}])) << line << "/" << sequence;
    EXPECT_EQ(dm->cdsHand->RecordCount(), n) << line << "/" << sequence;
  }
  dm->FilterLossLines("0001", "0010");
  dm->cdsHand->Edit();
  SetFieldText(L("TL010"), "kept", false);
  dm->FilterLossLines("0002", "0010");
  dm->FilterLossLines("0001", "0010");
  int kept = 0;
  for (dm->cdsHand->First(); !dm->cdsHand->Eof(); dm->cdsHand->Next())
    kept += L("TL010")->AsString() == "kept";
  EXPECT_EQ(kept, 1);
}

TEST_F(Dizo27Fixture, DeletingABodyLineRemovesTheLossLinesOfAllItsComponentLines) {
  EditDocument("EC01", "20240116001");
  ASSERT_EQ(LossCount("0001"), 2);
  ASSERT_EQ(LossCount("0002"), 2);
  // Another line's view in force: the deletion sets its own.
  dm->FilterLossLines("0003", "0010");
  ASSERT_TRUE(dm->cdsBody1->Locate("TB003", "0001", {}));
  dm->cdsBody1->Delete();
  EXPECT_EQ(LossCount("0001"), 0);
  EXPECT_EQ(LossCount("0002"), 2);
  EXPECT_EQ(LossCount("0003"), 2);
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 2);
}

TEST_F(Dizo27Fixture, DeletingAComponentLineRemovesOnlyItsOwnLossLines) {
  EditDocument("EC01", "20240116001");
  ASSERT_TRUE(dm->cdsBody1->Locate("TB003", "0002", {}));
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0020", {}));
  dm->cdsFoot->Delete();  // a line without loss lines
  EXPECT_EQ(LossCount("0002"), 2);
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  dm->cdsFoot->Delete();
  EXPECT_EQ(LossCount("0002"), 0);
  EXPECT_EQ(LossCount("0001"), 2);
  EXPECT_EQ(LossCount("0003"), 2);
  EXPECT_EQ(dm->cdsFoot->RecordCount(), 1);
}

TEST_F(Dizo27Fixture, PostingAComponentLineCarriesItsComponentIntoItsLossLines) {
  EditDocument("EC01", "20240116001");
  ASSERT_TRUE(dm->cdsBody1->Locate("TB003", "0001", {}));
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  // One of the two loss lines existed before the change.
  dm->FilterLossLines("0001", "0010");
  dm->cdsHand->Edit();
  SetFieldText(L("TL104"), "0010", false);
  dm->cdsHand->Post();

  const AnsiString other =
      Scalar("SELECT MB001 FROM INVMB WHERE MB001 LIKE 'PU-%' AND MB001<>? ORDER BY MB001 LIMIT 1",
             {F("TC005")->AsString()});
  driver.AnswerWith(mrOk);  // C 200048: the line has loss lines
  dm->cdsFoot->Edit();
  F("TC005")->SetText(other);
  dm->cdsFoot->Post();
  dm->FilterLossLines("0001", "0010");
  for (dm->cdsHand->First(); !dm->cdsHand->Eof(); dm->cdsHand->Next()) {
    EXPECT_EQ(L("TL009")->AsString(), other);
    EXPECT_EQ(L("TL024")->AsString(), "N");
  }

  // Cleared: the loss line from the bill is marked deleted, the new one not.
  driver.AnswerWith(mrOk);
  dm->cdsFoot->Edit();
  F("TC005")->SetText("");
  dm->cdsFoot->Post();
  dm->FilterLossLines("0001", "0010");
  ASSERT_EQ(dm->cdsHand->RecordCount(), 2);
  for (dm->cdsHand->First(); !dm->cdsHand->Eof(); dm->cdsHand->Next()) {
    EXPECT_EQ(L("TL009")->AsString(), "");
    EXPECT_EQ(L("TL024")->AsString(), L("TL104")->AsString().empty() ? "N" : "Y") << L("TL005")->AsString();
  }
  EXPECT_EQ(Messages(), (TLog{"C200048", "C200048"}));
}

// A loss line added in this change goes along with its component line like
// the ones from the bill: a post that changes nothing keeps it as added, a
// new component and a cleared one reach it too.
TEST_F(Dizo27Fixture, PostingAComponentLineKeepsItsAddedLossLinesInStep) {
  EditDocument("EC01", "20240116001");
  ASSERT_TRUE(dm->cdsBody1->Locate("TB003", "0001", {}));
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  const AnsiString component = F("TC005")->AsString();
  ASSERT_FALSE(component.empty());
  dm->FilterLossLines("0001", "0010");
  ASSERT_EQ(dm->cdsHand->RecordCount(), 2);
  dm->cdsHand->Append();
  for (auto [name, value] : {std::pair{"TL001", "EC01"},
                             {"TL002", "20240116001"},
                             {"TL003", "0001"},
                             {"TL004", "0010"},
                             {"TL005", "987654"},
                             {"TL010", "added"},
                             {"TL024", "N"}})
    SetFieldText(L(name), value, false);
  SetFieldText(L("TL009"), component, false);
  dm->cdsHand->Post();
  auto added = [this]() -> bool {
    dm->FilterLossLines("0001", "0010");
    return dm->cdsHand->Locate("TL010", "added", {});
  };
  ASSERT_TRUE(added());
  ASSERT_EQ(dm->cdsHand->UpdateStatus(), usInserted);

  // Posted again as it is: every line keeps its values, the added one stays added.
  dm->cdsFoot->Edit();
  dm->cdsFoot->Post();
  dm->FilterLossLines("0001", "0010");
  ASSERT_EQ(dm->cdsHand->RecordCount(), 3);
  for (dm->cdsHand->First(); !dm->cdsHand->Eof(); dm->cdsHand->Next()) {
    EXPECT_EQ(L("TL009")->AsString(), component);
    EXPECT_EQ(L("TL024")->AsString(), "N");
  }
  ASSERT_TRUE(added());
  EXPECT_EQ(dm->cdsHand->UpdateStatus(), usInserted);
  EXPECT_EQ(L("TL005")->AsFloat(), 987654);

  const AnsiString other = Scalar(
      "SELECT MB001 FROM INVMB WHERE MB001 LIKE 'PU-%' AND MB001<>? ORDER BY MB001 LIMIT 1", {component});
  driver.AnswerWith(mrOk);  // C 200048
  dm->cdsFoot->Edit();
  F("TC005")->SetText(other);
  dm->cdsFoot->Post();
  ASSERT_TRUE(added());
  EXPECT_EQ(L("TL009")->AsString(), other);
  EXPECT_EQ(dm->cdsHand->UpdateStatus(), usInserted);

  // Cleared: the added line, not from the bill, is not marked deleted.
  driver.AnswerWith(mrOk);
  dm->cdsFoot->Edit();
  F("TC005")->SetText("");
  dm->cdsFoot->Post();
  ASSERT_TRUE(added());
  EXPECT_EQ(L("TL009")->AsString(), "");
  EXPECT_EQ(L("TL024")->AsString(), "N");
}

// Narrowed again to the same component line, the view is at its first line,
// browsing, whatever it was doing (a line being typed is posted first).
TEST_F(Dizo27Fixture, FilteringTheLossLinesAgainStartsAtTheirFirstLine) {
  EditDocument("EC01", "20240116001");
  ASSERT_TRUE(dm->cdsBody1->Locate("TB003", "0001", {}));
  dm->FilterLossLines("0001", "0010");
  ASSERT_EQ(dm->cdsHand->RecordCount(), 2);
  const AnsiString first = L("TL005")->AsString();
  TDataSet* hand = dm->cdsHand;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"at the first line", [] {}},
      {"on the second line", [hand] { hand->Next(); }},
      {"past the last line",
       [hand] {
         hand->Last();
         hand->Next();
       }},
      {"typing into the second line",
       [this, hand] {
         hand->Next();
         hand->Edit();
         SetFieldText(L("TL010"), "typed", false);
       }},
  };
  for (const auto& [name, move] : cases) {
    hand->First();
    move();
    dm->FilterLossLines("0001", "0010");
    EXPECT_EQ(hand->State(), dsBrowse) << name;
    EXPECT_TRUE(hand->Bof()) << name;
    EXPECT_FALSE(hand->Eof()) << name;
    EXPECT_EQ(L("TL005")->AsString(), first) << name;
    EXPECT_EQ(hand->RecordCount(), 2) << name;
  }
  int typed = 0;
  for (hand->First(); !hand->Eof(); hand->Next()) typed += L("TL010")->AsString() == "typed";
  EXPECT_EQ(typed, 1);

  // In the order of the thresholds, the first line posted with the largest
  // one moves to the end: the view starts again at the new first line.
  dm->cdsHand->SetIndexFieldNames("TL005");
  hand->First();
  const AnsiString second = [&] {
    hand->Next();
    const AnsiString t = L("TL005")->AsString();
    hand->First();
    return t;
  }();
  hand->Edit();
  SetFieldText(L("TL005"), "999999", false);
  hand->Post();
  ASSERT_EQ(L("TL005")->AsFloat(), 999999);
  dm->FilterLossLines("0001", "0010");
  EXPECT_TRUE(hand->Bof());
  EXPECT_EQ(hand->RecNo(), 1);
  EXPECT_EQ(L("TL005")->AsString(), second);
  dm->cdsHand->SetIndexFieldNames("");
}

TEST_F(Dizo27Fixture, LossButtonFollowsQuantityBasedLoss) {
  EditDocument("EC01", "20240116001");
  ASSERT_TRUE(dm->cdsBody1->Locate("TB003", "0001", {}));
  for (dm->cdsFoot->First(); !dm->cdsFoot->Eof(); dm->cdsFoot->Next()) {
    const bool byQuantity = F("TC033")->AsString() == "Y";
    EXPECT_EQ(dm->LossButtonEnabled, byQuantity) << F("TC004")->AsString();
    ASSERT_FALSE(window->LossButton.empty());
    EXPECT_EQ(window->LossButton.back(), byQuantity);
  }
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0020", {}));
  dm->cdsFoot->Edit();
  F("TC033")->SetText("Y");
  EXPECT_TRUE(dm->LossButtonEnabled);
  F("TC033")->SetText("N");
  EXPECT_FALSE(dm->LossButtonEnabled);
}

TEST_F(Dizo27Fixture, ReKeyingWritesTheHeadKeysIntoComponentAndLossLines) {
  NewDocument();
  H("TA001")->SetText("EC02");
  H("TA002")->SetText("T0001");
  NewBodyLine();
  EXPECT_EQ(B("TB001")->AsString(), AnsiString(BodyKeyPlaceholder).substr(0, 4));
  dm->cdsBody1->Post();
  dm->cdsFoot->Append();
  SetFieldText(F("TC001"), B("TB001")->AsString(), false);
  SetFieldText(F("TC002"), B("TB002")->AsString(), false);
  SetFieldText(F("TC003"), B("TB003")->AsString(), false);
  dm->cdsFoot->Post();
  dm->cdsHand->Append();
  for (auto [loss, foot] : {std::pair{"TL001", "TC001"}, {"TL002", "TC002"}, {"TL003", "TC003"}})
    SetFieldText(L(loss), F(foot)->AsString(), false);
  dm->cdsHand->Post();
  dm->SyncBodyKeys();
  EXPECT_EQ(window->DetailSyncs, 1);
  EXPECT_EQ(B("TB001")->AsString(), "EC02");
  EXPECT_EQ(F("TC001")->AsString(), "EC02");
  EXPECT_EQ(F("TC002")->AsString(), "T0001");
  dm->cdsHand->SetFiltered(false);
  dm->cdsHand->First();
  EXPECT_EQ(L("TL001")->AsString(), "EC02");
  EXPECT_EQ(L("TL002")->AsString(), "T0001");
}

TEST_F(Dizo27Fixture, QuantityAndPercentCopiesOfTheBeforeValuesDisplay) {
  EditDocument("EC01", "20240116001");
  dm->cdsHand->SetFiltered(false);
  dm->cdsHand->Edit();
  SetFieldText(L("TL105C"), "1234.5", false);
  SetFieldText(L("TL106C"), "0.05", false);
  dm->QuantityThousands = dm->QuantityZeroPadding = true;
  EXPECT_EQ(L("TL105C")->DisplayText(), "1,234.500");
  dm->QuantityThousands = dm->QuantityZeroPadding = false;
  EXPECT_EQ(L("TL105C")->DisplayText(), "1234.5");
  EXPECT_EQ(L("TL106C")->DisplayText(), "5.00%");
  SetFieldText(L("TL105C"), "abc", false);
  SetFieldText(L("TL106C"), "x", false);
  EXPECT_EQ(L("TL105C")->DisplayText(), "0");
  EXPECT_EQ(L("TL106C")->DisplayText(), "x");
  dm->QuantityZeroPadding = true;
  EXPECT_EQ(L("TL105C")->DisplayText(), "0.000");
  dm->QuantityZeroPadding = false;
  SetFieldText(L("TL107C"), "", false);
  EXPECT_EQ(L("TL107C")->DisplayText(), "");
}

// Without the system's quantity decimals (-1) the field's decimal group
// gives them, and a field in no group shows its text; any other count below
// zero shows the number without decimals.
TEST_F(Dizo27Fixture, BeforeValueQuantitiesWithoutTheSystemsDecimals) {
  struct Case {
    const char* sys068;
    const char* shown105;  // TL105C, in decimal group 2
    const char* shown107;  // TL107C, in no group
  };
  const Case cases[] = {{"-1", "1,234.50", "1234.5"}, {"-2", "1,235", "1,235"}};
  for (const Case& c : cases) {
    broker->SetSysValue("sys068", c.sys068);
    // The system's decimals are read once per module: a module of its own.
    std::unique_ptr<TdmDizo27> module(CreateDataModule<TdmDizo27>(window.get()));
    module->Broker = broker;
    ASSERT_TRUE(module->ConnectServer());
    module->SetDecimalGroup(2, "cdsHand:TL105C");
    module->QuantityThousands = module->QuantityZeroPadding = true;
    ASSERT_FALSE(module->cdsHand->IsEmpty());
    module->cdsMain->Edit();
    module->cdsHand->Edit();
    SetFieldText(module->Hand("TL105C"), "1234.5", false);
    SetFieldText(module->Hand("TL107C"), "1234.5", false);
    EXPECT_EQ(module->Hand("TL105C")->DisplayText(), c.shown105) << c.sys068;
    EXPECT_EQ(module->Hand("TL107C")->DisplayText(), c.shown107) << c.sys068;
    module->cdsMain->Cancel();
  }
}

}  // namespace
}  // namespace dizo::test
