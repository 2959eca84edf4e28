// The head and body field rules of the change order, checked through the
// host's validator over the demo data: which fields change, which coded
// messages appear, and in which order.
#include "tests/module/Dizo27Fixture.h"

namespace dizo::test {
namespace {

// --- Document type ---------------------------------------------------------

TEST_F(Dizo27Fixture, AutoNumberedTypeFillsNameNumberAndSwitchesInOrder) {
  // Watch starts after NewDocument, so the defaults a new document receives stay out of the log,
  // and the order checks below concern just what setting the type causes.
  NewDocument();
  Watch(dm->cdsMain);
  H("TA001")->SetText("EC03");
  EXPECT_EQ(H("TA001C")->AsString(), Scalar("SELECT MQ002 FROM CMSMQ WHERE MQ001='EC03'"));
  EXPECT_EQ(H("TA001C1")->AsString(), "2");
  EXPECT_TRUE(dm->AutoKeyFlag);
  // The number is the counter's for the type and the document date.
  const AnsiString number = H("TA002")->AsString();
  // Eleven characters split into year and month plus five more: with a document date in March 2024
  // the number starts with 202403. The length is asserted first because the prefix comparison
  // means nothing on an empty or short number.
  ASSERT_EQ(number.size(), 11u);
  EXPECT_EQ(number.substr(0, 6), H("TA009")->AsString().substr(0, 6));
  // The drawn number is still free in the table: setting the type reserves no row, it just fills
  // the field.
  EXPECT_TRUE(Scalar("SELECT TA002 FROM BOMTA WHERE TA001='EC03' AND TA002=?", {number}).empty());
  EXPECT_EQ(window->Focused, (TLog{"TA009"}));
  EXPECT_TRUE(window->ConfirmAfterSave);
  EXPECT_TRUE(window->PrintAfterSave);
  // The program has sign-off settings: the status is "0".
  EXPECT_EQ(H("TA011")->AsString(), "0");
  // The expected sequence is status, name cleared, number cleared, new name. Clearing before
  // filling means that a type change never shows the old name or number beside the new type.
  EXPECT_LT(At("TA011=0"), At("TA001C="));
  EXPECT_LT(At("TA001C="), At("TA002="));
  EXPECT_LT(At("TA002="), At("TA001C=" + H("TA001C")->AsString()));
  // The numbering kind must be in place before the counter is asked, and the number can be stored
  // only after the #NextDocNo entry.
  EXPECT_LT(At("TA001C1=2"), At("#NextDocNo"));
  EXPECT_LT(At("#NextDocNo"), At("TA002=" + number));
  EXPECT_TRUE(Messages().empty());
}

// The counterpart of the counter case: the number stays empty, the focus is not moved on to the
// date, and a typed number is stored as it stands.
TEST_F(Dizo27Fixture, HandNumberedTypeLeavesTheNumberToTheUser) {
  NewDocument();
  H("TA001")->SetText("EC02");
  EXPECT_FALSE(dm->AutoKeyFlag);
  EXPECT_TRUE(H("TA002")->AsString().empty());
  EXPECT_TRUE(window->Focused.empty());
  EXPECT_FALSE(window->ConfirmAfterSave);
  H("TA002")->SetText("T0001");
  EXPECT_EQ(H("TA002")->AsString(), "T0001");
}

// A valid type is set first so that there is something to lose; each refusal must then leave the
// earlier type, number, name and status as they were.
TEST_F(Dizo27Fixture, RefusedTypeKeepsNumberNameAndStatus) {
  NewDocument();
  H("TA001")->SetText("EC03");
  const AnsiString number = H("TA002")->AsString(), name = H("TA001C")->AsString();
  log.clear();
  Watch(dm->cdsMain);
  // A work-order type is not a change-order type.
  for (const char* type : {"WO01", "ZZ99"}) {
    EXPECT_THROW(H("TA001")->SetText(type), EAbort) << type;
    EXPECT_EQ(H("TA001")->AsString(), "EC03");
    EXPECT_EQ(H("TA002")->AsString(), number);
    EXPECT_EQ(H("TA001C")->AsString(), name);
    EXPECT_EQ(H("TA011")->AsString(), "0");
  }
  // The whole log is compared, not just the messages. Two refusals give exactly two entries, so no
  // watched field was cleared and put back along the way. In the raw log a message is its code
  // behind a question mark.
  EXPECT_EQ(log, (TLog{"?E100007", "?E100007"}));
}

TEST_F(Dizo27Fixture, EmptyTypeClearsWithoutAsking) {
  NewDocument();
  H("TA001")->SetText("EC03");
  // Both flags are asserted to be on first; otherwise finding them off after the clearing would
  // prove nothing.
  ASSERT_TRUE(window->ConfirmAfterSave);
  ASSERT_TRUE(window->PrintAfterSave);
  H("TA001")->SetText("");
  EXPECT_FALSE(window->ConfirmAfterSave);
  EXPECT_FALSE(window->PrintAfterSave);
  // Without a type the status falls back to "N", although the same program gave "0" while EC03 was
  // set.
  EXPECT_EQ(H("TA011")->AsString(), "N");
  EXPECT_TRUE(H("TA001C")->AsString().empty());
  EXPECT_TRUE(H("TA002")->AsString().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Dizo27Fixture, NumberAlreadyUsedForTheTypeIsRefused) {
  NewDocument();
  H("TA001")->SetText("EC02");
  H("TA002")->SetText("T0001");
  // M0004 is taken under EC02 while T0001 was accepted just before. The refusal leaves the
  // accepted number in the field.
  EXPECT_THROW(H("TA002")->SetText("M0004"), EAbort);
  EXPECT_EQ(H("TA002")->AsString(), "T0001");
  EXPECT_EQ(Messages(), (TLog{"E000002"}));
}

// --- Document date -----------------------------------------------------------

TEST_F(Dizo27Fixture, DocumentDateBeforeThePeriodIsRefusedAndNotCopied) {
  NewDocument();
  H("TA001")->SetText("EC02");
  // Typed with slashes, the date is stored as eight digits and copied to TA003. This is the
  // boundary value: the first day itself passes, and the day before it, tried next, does not.
  H("TA009")->SetText("2024/01/01");  // the first day of the period "202401"
  EXPECT_EQ(H("TA009")->AsString(), "20240101");
  EXPECT_EQ(H("TA003")->AsString(), "20240101");
  EXPECT_THROW(H("TA009")->SetText("2023/12/31"), EAbort);
  EXPECT_EQ(H("TA009")->AsString(), "20240101");
  // The copy to TA003 must follow the check; copied earlier, it would hold 20231231 here while
  // TA009 kept 20240101.
  EXPECT_EQ(H("TA003")->AsString(), "20240101");
  EXPECT_EQ(Messages(), (TLog{"E100013"}));
}

TEST_F(Dizo27Fixture, ImpossibleDocumentDatesAreRefusedByTheDateCheck) {
  NewDocument();
  H("TA001")->SetText("EC02");
  // A leap day is accepted, which makes 2024/02/30 the nearest impossible date. It also gives both
  // date fields a known value that every refusal must keep.
  H("TA009")->SetText("2024/02/29");
  for (const char* bad : {"2024/02/30", "2023/13/01", "abc"}) {
    log.clear();
    EXPECT_THROW(H("TA009")->SetText(bad), EAbort) << bad;
    // Exactly one message, whatever its code. 2023/13/01 would also lie before the period, so this
    // shows that a failed date check ends the checking.
    EXPECT_EQ(Messages().size(), 1u) << bad;
    EXPECT_EQ(H("TA009")->AsString(), "20240229");
    EXPECT_EQ(H("TA003")->AsString(), "20240229");
  }
}

// A number built from the date has to follow it while the document is unsaved. Once stored, the
// number is the document's key and stays, though TA003 still follows the date.
TEST_F(Dizo27Fixture, DocumentDateRenumbersOnlyANewDocument) {
  NewDocument();
  H("TA001")->SetText("EC01");  // numbered by the full date
  H("TA009")->SetText("2024/03/15");
  EXPECT_EQ(H("TA002")->AsString().substr(0, 8), "20240315");
  // Drops the unsaved document so that the stored one can be opened for editing.
  dm->cdsMain->Cancel();

  EditDocument("EC01", "20240116001");
  H("TA009")->SetText("2024/03/15");
  EXPECT_EQ(H("TA002")->AsString(), "20240116001");
  EXPECT_EQ(H("TA003")->AsString(), "20240315");
}

// --- Main item ---------------------------------------------------------------

// A bill of materials whose item is in no unconfirmed change order.
AnsiString FreeBomItem(Dizo27Fixture& f, appserver::Database& db, int version) {
  // A bill qualifies with the wanted version and a batch above zero, since a zero batch is
  // refused. The NOT IN part skips items that an unconfirmed change order (TA007 'N') holds, which
  // would be refused too. Sorting before LIMIT 1 makes the choice repeatable. With no match the
  // result is empty, so callers assert on it.
  auto rows = db.Query(
      "SELECT MC001 FROM BOMMC WHERE MC008=? AND MC004>0 AND MC001 NOT IN (SELECT B.TB104 FROM BOMTB B JOIN "
      "BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 WHERE A.TA007='N') ORDER BY MC001 LIMIT 1",
      {version});
  return rows.empty() ? AnsiString() : VarToStr(rows[0][0]);
}

TEST_F(Dizo27Fixture, MainItemFillsTheLineFromItsBillInOrder) {
  const AnsiString item = FreeBomItem(*this, *db, 7);
  ASSERT_FALSE(item.empty());
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  // The line must own component lines beforehand, or the zero count after the change would show no
  // deletion.
  ASSERT_GT(dm->cdsFoot->RecordCount(), 0);
  Watch(dm->cdsBody1);
  B("TB104")->SetText(item);
  // The bill's version 7 becomes the version before the change, padded to four digits, and 7 + 1 =
  // 8 becomes the new one.
  EXPECT_EQ(B("TB107")->AsString(), "0007");
  EXPECT_EQ(B("TB007")->AsString(), "0008");
  EXPECT_EQ(B("TB004")->AsString(), item);
  EXPECT_EQ(B("OLDTB104")->AsString(), item);
  EXPECT_EQ(B("TB009")->AsString(), "WO01");
  EXPECT_EQ(B("TB009C")->AsString(), Scalar("SELECT MQ002 FROM CMSMQ WHERE MQ001='WO01'"));
  EXPECT_EQ(B("TB004C1")->AsString(), Scalar("SELECT MB002 FROM INVMB WHERE MB001=?", {item}));
  EXPECT_EQ(B("TB004C3")->AsString(), Scalar("SELECT MB025 FROM INVMB WHERE MB001=?", {item}));
  EXPECT_EQ(B("TB004C4")->AsString(), Scalar("SELECT MB004 FROM INVMB WHERE MB001=?", {item}));
  EXPECT_EQ(B("TB013")->AsString(), "Y");
  // The old component lines and their loss lines are gone.
  EXPECT_EQ(dm->cdsFoot->RecordCount(), 0);
  EXPECT_EQ(LossCount("0001"), 0);
  EXPECT_EQ(LossCount("0002"), 2);
  // The values before the change first, the kept copy, the new values, the
  // looked-up texts, the remembered item last.
  EXPECT_LT(At("TB105=" + B("TB105")->AsString()), At("TB107=0007"));
  EXPECT_LT(At("TB107=0007"), At("TB004=" + item));
  EXPECT_LT(At("TB004=" + item), At("TB007=0008"));
  EXPECT_LT(At("TB007=0008"), At("TB009C=" + B("TB009C")->AsString()));
  EXPECT_LT(At("TB113=Y"), At("TB004C1=" + B("TB004C1")->AsString()));
  // The item itself is stored once its rule has accepted it.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "OLDTB104=" + item);
  EXPECT_EQ(log.back(), "TB104=" + item);
  EXPECT_TRUE(Messages().empty());

  // The new version must stay above the one before.
  B("TB007")->SetText("9");
  EXPECT_EQ(B("TB007")->AsString(), "0009");
  // Equal is not enough: 7 against the earlier version 0007 is refused, while 9 passed and 9999,
  // the largest four-digit version, passes next.
  EXPECT_THROW(B("TB007")->SetText("7"), EAbort);
  EXPECT_EQ(B("TB007")->AsString(), "0009");
  B("TB007")->SetText("9999");
  EXPECT_EQ(B("TB007")->AsString(), "9999");
  EXPECT_EQ(Messages(), (TLog{"E100103"}));
}

// The checks must all come before the first change to the line. If the component lines were
// deleted first, a refusal would leave the old item without them.
TEST_F(Dizo27Fixture, RefusedMainItemsKeepTheLineAndItsComponentLines) {
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  const AnsiString before = B("TB104")->AsString();
  const AnsiString version = B("TB107")->AsString();
  const int components = dm->cdsFoot->RecordCount();
  const AnsiString noBill = Scalar("SELECT MB001 FROM INVMB WHERE MB001 LIKE 'PU-%' ORDER BY MB001 LIMIT 1");
  struct Case {
    AnsiString item;
    const char* message;
  };
  const Case cases[] = {
      {"FG-1023", "E100100"},  // another line of this document has it
      {"FG-1001", "E100102"},  // in another unconfirmed change order
      {noBill, "E000001"},     // no bill of materials
      {"NO-SUCH", "E000001"},  // no item at all
  };
  // The cases can share one line because a refusal changes nothing, so every case starts from the
  // same state.
  for (const Case& c : cases) {
    log.clear();
    EXPECT_THROW(B("TB104")->SetText(c.item), EAbort) << c.item;
    EXPECT_EQ(Messages(), (TLog{c.message})) << c.item;
    EXPECT_EQ(B("TB104")->AsString(), before);
    EXPECT_EQ(B("TB107")->AsString(), version);
    EXPECT_EQ(dm->cdsFoot->RecordCount(), components) << c.item;
    EXPECT_EQ(LossCount("0001"), 2) << c.item;
  }
}

TEST_F(Dizo27Fixture, BillsThatCannotGiveANewVersionOrWhoseValuesAreRefusedChangeNothing) {
  // Three different versions are asked for, so the three items are surely distinct and each can be
  // spoiled in its own way.
  const AnsiString nine = FreeBomItem(*this, *db, 7);
  const AnsiString text = FreeBomItem(*this, *db, 4);
  const AnsiString zeroBatch = FreeBomItem(*this, *db, 2);
  ASSERT_FALSE(nine.empty() || text.empty() || zeroBatch.empty());
  // Version 9999 leaves no room, as the next would be 10000 with five digits. The text 4a is no
  // number and is reported with the same code as a missing bill. The zero batch breaks the
  // above-zero rule.
  db->Exec("UPDATE BOMMC SET MC008=9999 WHERE MC001=?", {nine});
  db->Exec("UPDATE BOMMC SET MC008='4a' WHERE MC001=?", {text});
  db->Exec("UPDATE BOMMC SET MC004=0 WHERE MC001=?", {zeroBatch});
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  const int components = dm->cdsFoot->RecordCount();
  const AnsiString version = B("TB107")->AsString(), next = B("TB007")->AsString();
  const double batch = B("TB108")->AsFloat();
  const std::pair<AnsiString, const char*> cases[] = {
      {nine, "E100103"}, {text, "E000001"}, {zeroBatch, "E100006"}};
  for (auto [item, message] : cases) {
    log.clear();
    EXPECT_THROW(B("TB104")->SetText(item), EAbort) << item;
    EXPECT_EQ(Messages(), (TLog{message})) << item;
    EXPECT_EQ(B("TB104")->AsString(), "FG-1022");
    EXPECT_EQ(B("TB107")->AsString(), version) << item;
    EXPECT_EQ(B("TB007")->AsString(), next) << item;
    EXPECT_EQ(B("TB108")->AsFloat(), batch) << item;
    EXPECT_EQ(B("OLDTB104")->AsString(), "FG-1022");
    EXPECT_EQ(dm->cdsFoot->RecordCount(), components) << item;
  }
  // Makes the bills usable again. The checks in the loop are EXPECTs, which do not leave the test,
  // so these lines are reached after a failed case as well.
  db->Exec("UPDATE BOMMC SET MC008=7 WHERE MC001=?", {nine});
  db->Exec("UPDATE BOMMC SET MC008=4 WHERE MC001=?", {text});
  db->Exec("UPDATE BOMMC SET MC004=1 WHERE MC001=?", {zeroBatch});
}

TEST_F(Dizo27Fixture, ClearingTheMainItemResetsTheLineWithoutAMessage) {
  EditDocument("EC01", "20240116001");
  EditLine("0002");
  ASSERT_GT(dm->cdsFoot->RecordCount(), 0);
  // The hook writes deletions into the same log as the field changes, which makes their order
  // comparable.
  dm->cdsFoot->AfterDelete =
      TDataSetNotifyEvent::Function([this](TDataSet*) { log.push_back("#FootDeleted"); });
  Watch(dm->cdsBody1);
  B("TB104")->SetText("");
  // The component lines go before the line is cleared.
  ASSERT_NE(At("#FootDeleted"), -1);
  EXPECT_LT(At("#FootDeleted"), At("TB004C1="));
  EXPECT_LT(At("TB004C1="), At("TB004="));
  dm->cdsFoot->AfterDelete = nullptr;
  EXPECT_TRUE(B("TB007")->AsString().empty());
  EXPECT_TRUE(B("TB107")->AsString().empty());
  // The batch goes back to 1 and not to zero, a value its own rule refuses.
  EXPECT_EQ(B("TB008")->AsFloat(), 1.0);
  EXPECT_EQ(B("TB108")->AsFloat(), 1.0);
  EXPECT_EQ(B("TB019")->AsString(), "4");
  EXPECT_EQ(B("TB119")->AsString(), "4");
  EXPECT_EQ(B("TB020")->AsString(), "N");
  EXPECT_EQ(B("TB120")->AsString(), "N");
  EXPECT_TRUE(B("TB004")->AsString().empty());
  EXPECT_TRUE(B("TB009C")->AsString().empty());
  EXPECT_TRUE(B("TB004C1")->AsString().empty());
  // Clearing leaves the remembered item alone: it still names FG-1023, the item before the
  // clearing.
  EXPECT_EQ(B("OLDTB104")->AsString(), "FG-1023");
  EXPECT_EQ(dm->cdsFoot->RecordCount(), 0);
  EXPECT_EQ(LossCount("0002"), 0);
  EXPECT_TRUE(Messages().empty());
}

// --- Version, batch, work-order type, attribute -------------------------------

TEST_F(Dizo27Fixture, TypedVersionsArePaddedAndChecked) {
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  // Fixes the floor for the comparisons: 3, 12 and 9999 lie above 1, while a typed 1 only equals
  // it and is refused further down.
  B("TB107")->SetValue("0001");  // the version before the change
  const std::pair<const char*, const char*> typed[] = {{"3", "0003"}, {"0012", "0012"}, {"9999", "9999"}};
  for (auto [text, stored] : typed) {
    B("TB007")->SetText(text);
    EXPECT_EQ(B("TB007")->AsString(), stored) << text;
  }
  // A text that is no whole number is the conversion error, without a coded
  // message; a whole number that is no version is refused with E 200801.
  const std::pair<const char*, bool> bad[] = {
      {"abc", false}, {"1.5", false}, {"7a", false}, {"-2", true}, {"10000", true}};
  // The exception type tells the two paths apart: EAbort is the silent one, raised once the coded
  // message has been told, while EConvertError carries its own text. Either way the last accepted
  // 9999 stays.
  for (auto [text, coded] : bad) {
    log.clear();
    if (coded) {
      EXPECT_THROW(B("TB007")->SetText(text), EAbort) << text;
      EXPECT_EQ(Messages(), (TLog{"E200801"})) << text;
    } else {
      EXPECT_THROW(B("TB007")->SetText(text), EConvertError) << text;
      EXPECT_TRUE(Messages().empty()) << text;
    }
    EXPECT_EQ(B("TB007")->AsString(), "9999") << text;
  }
  log.clear();
  EXPECT_THROW(B("TB007")->SetText("1"), EAbort);
  EXPECT_EQ(Messages(), (TLog{"E100103"}));
  // Empty text stores the first version, which is not above 0001.
  log.clear();
  EXPECT_THROW(B("TB007")->SetText(""), EAbort);
  EXPECT_EQ(Messages(), (TLog{"E100103"}));
}

TEST_F(Dizo27Fixture, BatchAndBaseQuantityMustBeAboveZero) {
  // A template with a placeholder is installed so that the label passed as argument shows up in
  // the text that is compared below.
  host->Messages["E100006"] = "%s > 0";
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  for (TField* f : {B("TB008"), F("TC009")}) {
    // TC009 belongs to the component lines, a separate dataset that must be put into edit mode
    // before its field can be set.
    if (f == F("TC009")) dm->cdsFoot->Edit();
    for (const char* bad : {"0", "-1"}) {
      log.clear();
      EXPECT_THROW(f->SetText(bad), EAbort) << f->FieldName << " " << bad;
      EXPECT_EQ(Messages(), (TLog{"E100006"}));
      // The field's label is the message's argument.
      EXPECT_EQ(Trim(driver.Records.back().Text), f->DisplayLabel() + " > 0");
      EXPECT_EQ(f->AsFloat(), 1.0);
    }
    f->SetText("2.5");
    EXPECT_EQ(f->AsFloat(), 2.5);
  }
}

TEST_F(Dizo27Fixture, WorkOrderTypeNamesAndRefusals) {
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  B("TB009")->SetText("WO02");
  EXPECT_EQ(B("TB009C")->AsString(), Scalar("SELECT MQ002 FROM CMSMQ WHERE MQ001='WO02'"));
  // The same code as for a work-order type in the document's head: each field accepts only its own
  // kind of type. The name fetched for WO02 is not affected.
  EXPECT_THROW(B("TB009")->SetText("EC01"), EAbort);  // a change-order type
  EXPECT_EQ(B("TB009")->AsString(), "WO02");
  EXPECT_EQ(Messages(), (TLog{"E100007"}));
  B("TB009")->SetText("");
  EXPECT_TRUE(B("TB009C")->AsString().empty());
}

TEST_F(Dizo27Fixture, SubComponentRelationIsEditableOnlyForConfiguredItems) {
  EditDocument("EC01", "20240116001");
  EditLine("0001");
  EXPECT_TRUE(B("TB019")->ReadOnly);
  // The item's looked-up property is set directly, without changing the item. The value "C" must
  // unlock TB019 at once, not just at the next move between lines.
  SetFieldText(B("TB004C3"), "C", false);
  EXPECT_FALSE(B("TB019")->ReadOnly);
  dm->cdsBody1->Next();
  // The lock follows the current line: the neighbour has no "C" and locks the field again, and
  // going back unlocks it.
  EXPECT_TRUE(B("TB019")->ReadOnly);
  dm->cdsBody1->Prior();
  EXPECT_FALSE(B("TB019")->ReadOnly);
}

}  // namespace
}  // namespace dizo::test
