// Edition 5.0's change-order module over the application server in process
// and the demo data, the host answering as a 5.0 host: three levels and the
// edition's field lists; the main item, version, work-order type, BOM
// sequence (with the insert positions), component, default-selection and
// duplicate rules; feature and option items in place of configured ones;
// a saved document read back with its insert position.
#include "module/Dizo27Rules.h"
#include "standins/appserver/DemoFeatureItems.h"
#include "tests/module/Dizo27Fixture.h"

namespace dizo::test {
namespace {

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

class Dizo27Module50 : public Dizo27Fixture {
 protected:
  // The demo's feature and option items, once into the shared demo copy.
  static void SetUpTestSuite() {
    auto db = SharedDemo().Open();
    if (db->Query("SELECT 1 FROM INVMB WHERE MB001=?", {Variant(appserver::kDemoFeatureItem)}).empty())
      appserver::SeedDemoFeatureItems(*db);
  }
  void SetUp() override {
    Dizo27Fixture::SetUp();
    if (HasFatalFailure()) return;
    services->SetEdition("5.0");
  }
  // A new component line keyed to its body line, as the window keys it.
  void NewComponent() {
    dm->cdsFoot->Append();
    for (auto [foot, body] : {std::pair{"TC001", "TB001"}, {"TC002", "TB002"}, {"TC003", "TB003"}})
      SetFieldText(F(foot), B(body)->AsString(), false);
  }
  // The change order of a demo feature or option item, its line 0001 in edit state.
  void EditFeatureOrder(const char* Number) {
    EditDocument("EC01", Number);
    if (HasFatalFailure()) return;
    EditLine("0001");
  }
  // A document of the demo whose first line's main item is purchased-made
  // ("M"), that line in edit state.
  void EditMadeItemOrder() {
    EditDocument("EC01", "20240116001");
    if (HasFatalFailure()) return;
    EditLine("0001");
  }
  // A message's code as the driver saw it ("E100112").
  bool Asked(const AnsiString& Code) const {
    const TLog m = Messages();
    return std::find(m.begin(), m.end(), Code) != m.end();
  }
};

TEST(Attributes50, ConfigurableKindsByEdition) {
  struct Case {
    const char* attribute;
    bool in90, in50;
  } cases[] = {{"C", true, false}, {"F", false, true}, {"O", false, true}, {"P", false, false},
               {"M", false, false}, {"", false, false}, {"f", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(dizo27::IsConfigurableAttribute(c.attribute, 90), c.in90) << c.attribute;
    EXPECT_EQ(dizo27::IsConfigurableAttribute(c.attribute, 50), c.in50) << c.attribute;
  }
}

// The connection is defined as in edition 9.0: the server's class as the
// module names it and the local address until connecting.
TEST(Dizo27Connection50, TheModuleNamesItsServerAndTheLocalAddressUntilItConnects) {
  TDizo27Window window;
  TdmDizo27* module = CreateDataModule<TdmDizo27>(&window);
  EXPECT_EQ(module->MIDAS->ServerName(), "RavUN52T.Class1");
  EXPECT_EQ(module->MIDAS->Address(), "127.0.0.1");
  EXPECT_FALSE(module->MIDAS->Connected());
}

TEST_F(Dizo27Module50, ThreeLevelsWithTheEditionsFieldLists) {
  EXPECT_FALSE(dm->cdsHand->Active()) << "no loss lines in this edition";
  EXPECT_EQ(dm->cdsHand->FieldCount(), 0);
  EXPECT_EQ(dm->cdsMain->FindField("qryHand"), nullptr);
  for (const char* absent : {"TB019", "TB013", "TB020", "TB119", "TB120", "TB004C6", "TB113", "OLDTB104"})
    EXPECT_EQ(dm->cdsBody1->FindField(absent), nullptr) << absent;
  for (const char* absent : {"TC034", "TCC01", "TCC02", "TC032", "TC033", "TC038", "TC132", "LASTTC004", "LASTTC005",
                             "UDF01", "UDF51"})
    EXPECT_EQ(dm->cdsFoot->FindField(absent), nullptr) << absent;
  // The body's fields in their order, the system columns in between.
  const char* order[] = {"TB003", "TB104", "TB004C1", "TB004C2", "TB004C4", "TB004C5", "TB005", "TB006",
                         "TB004C3", "TB007", "TB008", "TB009", "TB009C", "TB010", "TB011", "COMPANY"};
  for (int i = 0; i < int(std::size(order)); ++i) EXPECT_EQ(dm->cdsBody1->Fields()[i]->FieldName, order[i]) << i;
  EXPECT_EQ(F("TC015")->DisplayLabel(), "可选特性设置");
  EXPECT_EQ(F("TC015")->DisplayWidth(), 1);
  EXPECT_EQ(F("TC115")->DisplayLabel(), "原可选特性设置");
  EXPECT_TRUE(F("TC021")->Visible);
  EXPECT_EQ(F("TC025")->DisplayWidth(), 30);
  EXPECT_FALSE(F("TC017")->Visible);
  EXPECT_EQ(F("TC017")->Size(), 255);
  EXPECT_EQ(F("TC117")->DisplayLabel(), "原插件位置");
  EXPECT_EQ(dm->cdsBody1->FieldByName("CREATE_DATE")->Size(), 8);
  EXPECT_FALSE(bool(dm->cdsBody1->BeforeDelete));
  EXPECT_FALSE(bool(dm->cdsFoot->AfterPost));
  EXPECT_FALSE(bool(F("TC005C3")->OnValidate));
  EXPECT_FALSE(bool(B("TB007")->OnSetText));
}

TEST_F(Dizo27Module50, UnderAFeatureOrOptionItemANewComponentHasNoSelectionAndALockedCost) {
  for (const char* number : {"20240301001", "20240302001"}) {
    EditFeatureOrder(number);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(B("TB004C3")->AsString() == "F" || B("TB004C3")->AsString() == "O") << number;
    dm->cdsBody1->Post();
    NewComponent();
    F("TC005")->SetText("PU-3010");
    EXPECT_EQ(F("TC015")->AsString(), "N") << number;
    EXPECT_EQ(F("TC016")->AsString(), "N") << number;
    EXPECT_FALSE(F("TC015")->ReadOnly) << number;
    EXPECT_TRUE(F("TC016")->ReadOnly) << number;
    // Ticking the selection unlocks the cost without changing it; clearing
    // it sets the cost to N and locks it again.
    F("TC015")->SetAsString("Y");
    EXPECT_FALSE(F("TC016")->ReadOnly);
    EXPECT_EQ(F("TC016")->AsString(), "N");
    F("TC016")->SetAsString("Y");
    F("TC015")->SetAsString("N");
    EXPECT_EQ(F("TC016")->AsString(), "N");
    EXPECT_TRUE(F("TC016")->ReadOnly);
    dm->cdsFoot->Cancel();
    dm->cdsMain->Cancel();
  }
}

TEST_F(Dizo27Module50, UnderAnotherItemTheSelectionIsLockedAndTheCostIsYes) {
  EditMadeItemOrder();
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  NewComponent();
  F("TC005")->SetText("PU-3010");
  EXPECT_EQ(F("TC015")->AsString(), "N");
  EXPECT_EQ(F("TC016")->AsString(), "Y");
  EXPECT_TRUE(F("TC015")->ReadOnly);
  EXPECT_FALSE(F("TC016")->ReadOnly);
  // A selection typed anyway changes nothing here.
  F("TC015")->ReadOnly = false;
  F("TC015")->SetAsString("N");
  EXPECT_EQ(F("TC016")->AsString(), "Y");
  dm->cdsFoot->Cancel();
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, TheComponentScrollLocksByTheMainItemsKind) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  dm->cdsFoot->First();
  ASSERT_FALSE(dm->cdsFoot->IsEmpty());
  ASSERT_EQ(F("TC015")->AsString(), "Y");
  EXPECT_FALSE(F("TC015")->ReadOnly);
  EXPECT_FALSE(F("TC016")->ReadOnly);
  dm->cdsMain->Cancel();
  EditMadeItemOrder();
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  dm->cdsFoot->Last();
  dm->cdsFoot->First();
  EXPECT_TRUE(F("TC015")->ReadOnly) << "attribute " << B("TB004C3")->AsString().c_str();
  EXPECT_FALSE(F("TC016")->ReadOnly);
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, AFeatureOrOptionComponentUnderAFeatureOrOptionItemIsRefused) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  NewComponent();
  EXPECT_THROW(F("TC005")->SetText(appserver::kDemoOptionItem), EAbort);
  EXPECT_TRUE(Asked("E100116"));
  EXPECT_EQ(F("TC005")->AsString(), "") << "nothing written";
  EXPECT_EQ(F("TC005C1")->AsString(), "");
  dm->cdsFoot->Cancel();
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, TheVersionIsStoredAsTypedAndComparedInFourDigits) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(B("TB107")->AsString(), "0002");
  struct Case {
    const char* typed;
    const char* message;  // "" when accepted, "convert" for the conversion error
  } cases[] = {{"3", ""},
               {"0003", ""},
               {"2", "E100103"},
               {"0002", "E100103"},
               {"0001", "E100103"},
               {"-1", "E100103"},
               {"x3", "convert"},
               {"3.5", "convert"},
               // An empty version is not compared with the one before.
               {"", ""}};
  for (const Case& c : cases) {
    log.clear();
    B("TB007")->SetAsString("0005");
    log.clear();
    if (*c.message == '\0') {
      EXPECT_NO_THROW(B("TB007")->SetAsString(c.typed)) << c.typed;
      EXPECT_EQ(B("TB007")->AsString(), c.typed) << "stored as typed";
    } else if (std::string(c.message) == "convert") {
      EXPECT_THROW(B("TB007")->SetAsString(c.typed), EConvertError) << c.typed;
      EXPECT_FALSE(Asked("E200801")) << c.typed;
      EXPECT_EQ(B("TB007")->AsString(), "0005") << c.typed;
    } else {
      EXPECT_THROW(B("TB007")->SetAsString(c.typed), EAbort) << c.typed;
      EXPECT_TRUE(Asked(c.message)) << c.typed;
      EXPECT_EQ(B("TB007")->AsString(), "0005") << c.typed;
    }
  }
  // Against TB107 "0003" the entry 3 is refused.
  B("TB107")->SetAsString("0003");
  EXPECT_THROW(B("TB007")->SetAsString("3"), EAbort);
  // Without a version before any entry stands.
  B("TB107")->SetAsString("");
  EXPECT_NO_THROW(B("TB007")->SetAsString("abc"));
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, AMainItemReplacedKeepsItsComponentLinesAndReadsTheBill) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  const int lines = dm->cdsFoot->RecordCount();
  ASSERT_GT(lines, 0);
  // A made item with a bill that no open change order names.
  const std::string free = Scalar(
      "SELECT MC001 FROM BOMMC WHERE MC001 LIKE 'FG-%' AND MC001 NOT IN (SELECT B.TB104 FROM BOMTB B JOIN BOMTA A "
      "ON A.TA001=B.TB001 AND A.TA002=B.TB002 WHERE A.TA007='N') ORDER BY MC001 LIMIT 1");
  ASSERT_FALSE(free.empty());
  log.clear();
  B("TB104")->SetText(AnsiString(free));
  EXPECT_EQ(B("TB004")->AsString(), free);
  EXPECT_EQ(B("TB004C1")->AsString(), Scalar("SELECT MB002 FROM INVMB WHERE MB001=?", {Variant(AnsiString(free))}));
  const std::string version = Scalar("SELECT MC008 FROM BOMMC WHERE MC001=?", {Variant(AnsiString(free))});
  EXPECT_EQ(B("TB107")->AsString(), ZeroPad(4, StrToInt(version)));
  EXPECT_EQ(B("TB007")->AsString(), ZeroPad(4, StrToInt(version) + 1));
  EXPECT_EQ(B("TB105")->AsString(), Scalar("SELECT MC002 FROM BOMMC WHERE MC001=?", {Variant(AnsiString(free))}));
  EXPECT_EQ(dm->cdsFoot->RecordCount(), lines) << "the component lines stay";
  EXPECT_TRUE(Messages().empty());
  // An empty item changes nothing.
  B("TB104")->SetAsString("");
  EXPECT_EQ(B("TB004")->AsString(), free);
  // An item with no bill, and one in another open change order.
  EXPECT_THROW(B("TB104")->SetText("PU-3001"), EAbort);
  EXPECT_TRUE(Asked("E000001"));
  const std::string other = Scalar(
      "SELECT B.TB104 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 "
      "WHERE A.TA007='N' AND B.TB002<>'20240301001' LIMIT 1");
  ASSERT_FALSE(other.empty());
  log.clear();
  EXPECT_THROW(B("TB104")->SetText(AnsiString(other)), EAbort);
  EXPECT_TRUE(Asked("E100102"));
  EXPECT_EQ(B("TB004")->AsString(), free) << "a refused item writes nothing";
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, AWorkOrderTypeClearsItsNameFirst) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  B("TB009")->SetAsString("WO01");
  ASSERT_FALSE(B("TB009C")->AsString().empty());
  EXPECT_THROW(B("TB009")->SetAsString("ZZ99"), EAbort);
  EXPECT_TRUE(Asked("E100007"));
  EXPECT_EQ(B("TB009C")->AsString(), "") << "a refused type leaves no name";
  B("TB009")->SetAsString("");
  EXPECT_EQ(B("TB009C")->AsString(), "");
  dm->cdsMain->Cancel();
}

// The server's 5.0 answer of a bill line: the fifteen values both editions
// read, then the five insert positions MD017 to MD021.
TEST_F(Dizo27Module50, TheHostsBillLineAnswerCarriesTheInsertPositionsIn50) {
  const Variant params = VarArrayOf({appserver::kDemoFeatureItem, "0020"});
  auto answer50 = services->CheckValue("BOMMD", "02", params);
  ASSERT_TRUE(answer50.has_value());
  ASSERT_EQ(answer50->HighBound(1) - answer50->LowBound(1) + 1, 20);
  auto at = [](const Variant& row, int k) { return VarToStr(row.GetElement({row.LowBound(1) + k})); };
  EXPECT_EQ(at(*answer50, 1), "PU-3003");
  EXPECT_EQ(at(*answer50, 15), "1");
  EXPECT_EQ(at(*answer50, 17), "R201-R208");
  EXPECT_EQ(at(*answer50, 18), "C21");
  EXPECT_EQ(at(*answer50, 19), "U2");
  services->SetEdition("9.0");
  auto answer90 = services->CheckValue("BOMMD", "02", params);
  ASSERT_TRUE(answer90.has_value());
  EXPECT_NE(at(*answer90, 17), "R201-R208") << "9.0 reads other columns there";
  EXPECT_EQ(at(*answer90, 1), "PU-3003");
  EXPECT_THROW(services->SetEdition("7.0"), EOleError);
}

TEST_F(Dizo27Module50, ABillSequenceFillsTheFiveInsertPositions) {
  // The host answers a bill line whose insert positions are A to E.
  auto real = host->Validator->Handlers["CheckValue"];
  host->Validator->Handlers["CheckValue"] = [real](std::vector<Variant>& args) {
    Variant found = real(args);
    if (VarToStr(args[0]) == "BOMMD" && found.AsBoolean() && args.size() > 4) {
      Variant row = args[4];
      const char* letters[] = {"A", "B", "C", "D", "E"};
      for (int i = 0; i < 5; ++i) row.PutElement({row.LowBound(1) + 15 + i}, Variant(letters[i]));
      args[4] = row;
    }
    return found;
  };
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  NewComponent();
  F("TC004")->SetText("0020");
  const char* letters[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(F(("TC02" + IntToStr(i + 1)).c_str())->AsString(), letters[i]) << i;
    EXPECT_EQ(F(("TC12" + IntToStr(i + 1)).c_str())->AsString(), letters[i]) << i;
  }
  EXPECT_EQ(F("TC005")->AsString(), "PU-3003");
  EXPECT_EQ(F("TC104")->AsString(), "0020");
  EXPECT_EQ(F("TC016")->AsString(), "N");
  // A sequence the bill does not have asks W 000004; Yes blanks the line
  // and its insert positions.
  driver.DefaultResult = mrOk;
  F("TC004")->SetText("0990");
  EXPECT_TRUE(Asked("W000004"));
  EXPECT_EQ(F("TC005")->AsString(), "");
  EXPECT_EQ(F("TC011")->AsString(), "****");
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(F(("TC02" + IntToStr(i)).c_str())->AsString(), "") << i;
    EXPECT_EQ(F(("TC12" + IntToStr(i)).c_str())->AsString(), "") << i;
  }
  // No refuses the unknown sequence and keeps the line.
  driver.DefaultResult = mrCancel;
  F("TC004")->SetText("0020");
  EXPECT_THROW(F("TC004")->SetText("0991"), EAbort);
  EXPECT_EQ(F("TC004")->AsString(), "0020");
  EXPECT_EQ(F("TC023")->AsString(), "C");
  dm->cdsFoot->Cancel();
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, AComponentTwiceWithTheSameProcessAndDateIsRefused) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  dm->cdsFoot->First();
  const AnsiString item = F("TC005")->AsString(), process = F("TC011")->AsString(),
                   date = F("TC013")->AsString();
  NewComponent();
  SetFieldTextQuiet(F("TC004"), "0777", false);
  F("TC005")->SetText(item);
  F("TC011")->SetAsString(process);
  SetFieldText(F("TC013"), date, false);
  log.clear();
  EXPECT_THROW(dm->cdsFoot->Post(), EAbort);
  EXPECT_TRUE(Asked("E100112"));
  // Another date posts: no bill check beyond the lines of the body line.
  SetFieldText(F("TC013"), "20240101", false);
  EXPECT_NO_THROW(dm->cdsFoot->Post());
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, AnItemInAnotherOpenChangeOrderLineIsRefusedByTheLineCheck) {
  // The main item of another line of an unconfirmed order (BOMTB "02").
  EditFeatureOrder("20240302001");
  ASSERT_FALSE(HasFatalFailure());
  NewBodyLine();
  log.clear();
  EXPECT_THROW(B("TB104")->SetText(appserver::kDemoFeatureItem), EAbort);
  EXPECT_TRUE(Asked("E100102"));
  dm->cdsBody1->Cancel();
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, ANewBodyLineGetsOnlyItsBatchAndConfirmation) {
  EditFeatureOrder("20240301001");
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  NewBodyLine();
  EXPECT_EQ(B("TB008")->AsFloat(), 1.0);
  EXPECT_EQ(B("TB012")->AsString(), H("TA007")->AsString());
  EXPECT_EQ(B("TB007")->AsString(), "") << "no version default";
  EXPECT_EQ(B("TB003")->AsString(), "0002");
  dm->cdsBody1->Cancel();
  dm->cdsMain->Cancel();
}

TEST_F(Dizo27Module50, ASavedDocumentComesBackWithItsInsertPosition) {
  EditFeatureOrder("20240302001");
  ASSERT_FALSE(HasFatalFailure());
  dm->cdsBody1->Post();
  dm->cdsFoot->First();
  dm->cdsFoot->Edit();
  F("TC017")->SetAsString("R9-R12 C7");
  dm->cdsFoot->Post();
  dm->cdsMain->Post();
  ASSERT_TRUE(dm->SaveChanges(dm->cdsMain));
  EXPECT_EQ(Scalar("SELECT TC017 FROM BOMTC WHERE TC001='EC01' AND TC002='20240302001' AND TC003='0001' "
                   "AND TC004='0010'"),
            "R9-R12 C7");
  dm->cdsMain->Close();
  ASSERT_TRUE(dm->OpenData());
  dm->FetchAllRecords(dm->cdsMain);
  ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({"EC01", "20240302001"}), {}));
  dm->cdsFoot->First();
  EXPECT_EQ(F("TC017")->AsString(), "R9-R12 C7");
  EXPECT_EQ(F("TC117")->AsString(), "R101-R108");
}

}  // namespace
}  // namespace dizo::test
