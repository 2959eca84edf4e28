// The master-detail level over the application server in process: body
// lines numbered, keyed (placeholders for a new document, re-keyed before
// the save), defaulted and carried, the head put into edit state by line
// changes, record counts in the status bar, body sorting, the body and
// component permission checks, and reconcile errors of body lines reported
// by the body's handler.
#include "kernel/knlDataSets.h"
#include "tests/datamodules/AppServerFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Rows written through env.db go straight to the server's tables, while dm's datasets hold what
// they fetched. A row needed in the datasets is therefore written before Connect, and one meant to
// clash with them after it. Lines are added in one order: owner->State, head->Append or
// head->Edit, CloneBody, then body->Append. Results are read from the datasets, from the owner's
// status bar and error lists, or back from the database.
class DmDoubleTest : public DocModuleTest {
 protected:
  // Inserts a line under head type EC01 by SQL, past the module's numbering and defaults. Call it
  // before Connect, so that the body is fetched with the line in it.
  void AddLine(const char* number, const char* line, const char* item) {
    env.db->Exec(
        "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TB001, TB002, TB003, TB004) "
        "VALUES ('01', 'admin', 'G01', '20240301', 1, 'EC01', ?, ?, ?)",
        {Variant(AnsiString(number)), Variant(AnsiString(line)), Variant(AnsiString(item))});
  }
  // The assertion sits in a void helper, so a failed Locate ends only this helper. The calling
  // test runs on from whatever head record is current.
  void GoToHead(const char* type, const char* number) {
    ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({type, number}), {}));
  }
  // Gives an empty text when no message box was shown, so that a search in it fails the
  // expectation instead of reading the back of an empty vector.
  AnsiString LastMessage() {
    return env.driver.Records.empty() ? AnsiString() : env.driver.Records.back().Text;
  }
};

TEST_F(DmDoubleTest, ALineIsAddedOnlyWhileTheHeadIsEdited) {
  Connect();
  auto* body = dm->cdsBody1;
  ASSERT_EQ(body->RecordCount(), 1);
  // The head is only browsed here, so the append is dropped without an exception: no new line, no
  // state change in the body, and the head is not pulled into edit state either.
  body->Append();
  EXPECT_EQ(body->State(), dsBrowse);
  EXPECT_EQ(body->RecordCount(), 1);
  EXPECT_EQ(dm->cdsMain->State(), dsBrowse);
}

TEST_F(DmDoubleTest, TheBodyCheckHooksPassEveryLineAndFlagNoField) {
  EXPECT_FALSE(dm->CheckBodyValue());
  for (int count : {0, 1, 5}) {
    SCOPED_TRACE(count);
    // Starts as a single true element, so the checks below can pass only if the call replaces the
    // array. The bounds run from 0 to count inclusive: a count of 5 gives six flags, and a count
    // of 0 still gives one.
    Variant flags = VarArrayOf({true});
    dm->GetBodyFieldFlags(count, flags, VarArrayOf({"TB004"}));
    ASSERT_TRUE(flags.IsArray());
    EXPECT_EQ(flags.LowBound(1), 0);
    EXPECT_EQ(flags.HighBound(1), count);
    for (int i = 0; i <= count; ++i) EXPECT_FALSE(flags.GetElement({i}).AsBoolean()) << i;
  }
}

TEST_F(DmDoubleTest, ANewDocumentsLinesGetPlaceholdersUntilTheyAreReKeyed) {
  Connect();
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  // State 2 goes with an appended head, as 1 goes with an edited one in the tests below.
  owner->State = 2;
  head->Append();
  ASSERT_TRUE(dm->CloneBody());
  body->Append();
  EXPECT_EQ(F(body, "TB003"), "0001");
  EXPECT_EQ(F(body, "TB001"), "~~~~");  // the placeholder, cut to the key's size
  EXPECT_EQ(F(body, "TB002"), AnsiString(11, '~'));
  EXPECT_EQ(F(body, "FLAG"), "-1");
  EXPECT_EQ(F(body, "CREATOR"), "admin");
  EXPECT_EQ(F(body, "TB010"), "");  // null texts become empty
  EXPECT_EQ(owner->BodyCustomDefaults, 1);
  body->FieldByName("TB004")->SetAsString("FG-1001");
  body->Post();
  body->Append();
  EXPECT_EQ(F(body, "TB003"), "0002");
  body->FieldByName("TB004")->SetAsString("FG-1002");
  body->Post();
  EXPECT_EQ(head->State(), dsInsert);

  // The head gets its real key only after both lines are posted, so they still hold the tildes
  // until SyncBodyKeys copies the key into them.
  head->FieldByName("TA001")->SetAsString("EC01");
  head->FieldByName("TA002")->SetAsString("20240301001");
  head->FieldByName("TA003")->SetAsString("20240301");
  // An order is set first to show that SyncBodyKeys puts it back after its walk through the lines.
  body->SetIndexFieldNames("TB004");
  dm->SyncBodyKeys();
  EXPECT_EQ(body->IndexFieldNames(), "TB004");
  for (body->First(); !body->Eof(); body->Next()) {
    EXPECT_EQ(F(body, "TB001"), "EC01");
    EXPECT_EQ(F(body, "TB002"), "20240301001");
  }
  ASSERT_TRUE(dm->SaveChanges(head));
  EXPECT_EQ(env.Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB001 = 'EC01' AND TB002 = '20240301001'"), "2");
  EXPECT_EQ(env.Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB001 LIKE '~%'"), "0");
}

TEST_F(DmDoubleTest, ReKeyingStopsAtTheFirstLineThatFailsAndVisitsEachLineOnce) {
  env.db->Exec("UPDATE BOMTB SET TB004 = NULL WHERE TB002 = '20240107001' AND TB003 = '0002'");
  Connect();
  GoToHead("EC01", "20240107001");
  auto* body = dm->cdsBody1;
  ASSERT_EQ(body->RecordCount(), 3);
  body->FieldByName("TB004")->Required = true;
  std::vector<AnsiString> keyed;
  // Notes the line number each time a line's TB002 is written, which gives the lines visited and
  // their order.
  body->FieldByName("TB002")->OnChange =
      TFieldNotifyEvent::Function([&](TField*) { keyed.push_back(F(body, "TB003")); });
  try {
    dm->SyncBodyKeys();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    // The message names the line by its position, 2, and its number, 0002, and keeps the field
    // that caused the failure.
    EXPECT_NE(e.Message.find("Body line 2 (0002)"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("TB004"), std::string::npos) << e.Message;
  }
  // The failed line is not left in edit state. It does appear in the list below, since its key was
  // written before the post failed, while 0003 was never reached.
  EXPECT_EQ(body->State(), dsBrowse);
  EXPECT_EQ(body->IndexFieldNames(), "");
  EXPECT_EQ(keyed, (std::vector<AnsiString>{"0001", "0002"}));
  // Without a failure every line is keyed once, whatever the keys do to the order.
  body->FieldByName("TB004")->Required = false;
  // TB002 is rewritten during the walk and is now part of the order, so a line could move under
  // the cursor and be skipped or met twice. The list must still hold each line once.
  body->SetIndexFieldNames("TB002;TB003");
  keyed.clear();
  dm->SyncBodyKeys();
  EXPECT_EQ(keyed, (std::vector<AnsiString>{"0001", "0002", "0003"}));
  EXPECT_EQ(body->IndexFieldNames(), "TB002;TB003");
}

// The lines are 0001, 0002 and 0005, so the new number is 0006, one above the largest, and not
// 0004 as a count would give. The cursor is put on the first line beforehand to show that neither
// the number nor the carried item depends on where it stands.
TEST_F(DmDoubleTest, LineNumbersFollowTheLargestAndCarriedFieldsFillOnlyWhatIsEmpty) {
  AddLine("20240105001", "0002", "FG-1002");
  AddLine("20240105001", "0005", "FG-1003");
  Connect();
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  ASSERT_EQ(body->RecordCount(), 3);
  owner->State = 1;
  // TB010 is both carried from the last line and mapped from the head's TA005. The head's value
  // wins, because carrying fills only fields that are still empty.
  owner->Carried = "TB004, TB010";
  dm->HeadToBodyMap = "TA005->TB010";
  head->Edit();
  ASSERT_TRUE(dm->CloneBody());
  body->First();
  body->Append();
  EXPECT_EQ(F(body, "TB003"), "0006");
  EXPECT_EQ(F(body, "TB001"), "EC01");  // the head's keys
  EXPECT_EQ(F(body, "TB002"), "20240105001");
  EXPECT_EQ(F(body, "TB004"), "FG-1003");       // from the last line
  EXPECT_EQ(F(body, "TB010"), "客户要求变更");  // the head's, not the last line's
  EXPECT_EQ(body->RecNo(), -1);                 // still the new line
  // Number 0006 is free under these keys. Changing it to 0002 repeats the whole key of a stored
  // line, which the second call finds while the new line is still unposted.
  EXPECT_TRUE(dm->BodyKeyExists(body->FieldByName("TB003"), "TB001+TB002+TB003") == false);
  body->FieldByName("TB003")->SetAsString("0002");
  EXPECT_TRUE(dm->BodyKeyExists(body->FieldByName("TB003"), "TB001+TB002+TB003"));
  body->Cancel();
  head->Cancel();
}

TEST_F(DmDoubleTest, MappedHeadFieldsCopyStoredValuesNotTheirDisplayTexts) {
  Connect();
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  dm->DateType = 1;
  dm->DateSeparator = "/";
  head->FieldByName("TA003")->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldGetText);
  dm->SetQuantityFields("cdsMain:TA008");
  owner->State = 1;
  dm->HeadToBodyMap = "TA003->TB011, TA008->TB008";
  head->Edit();
  head->FieldByName("TA003")->SetAsString("20240315");
  head->FieldByName("TA008")->SetAsFloat(1234567.5);
  // Makes sure that display and stored value really differ, 2024/03/15 against 20240315. Without
  // that, copying the display text would pass the check on TB011 too.
  ASSERT_EQ(head->FieldByName("TA003")->Text(), "2024/03/15");
  ASSERT_TRUE(dm->CloneBody());
  body->Append();
  EXPECT_EQ(F(body, "TB011"), "20240315");
  EXPECT_DOUBLE_EQ(body->FieldByName("TB008")->AsFloat(), 1234567.5);
  body->Cancel();
  head->Cancel();
}

TEST_F(DmDoubleTest, AChangedLinePutsTheHeadIntoEditState) {
  Connect();
  auto* head = dm->cdsMain;
  auto* body = dm->cdsBody1;
  body->Edit();
  EXPECT_EQ(F(body, "FLAG"), "-2");  // stamped on edit
  EXPECT_EQ(F(body, "MODIFIER"), "admin");
  body->FieldByName("TB010")->SetAsString("line changed");
  body->Post();
  EXPECT_EQ(head->State(), dsEdit);
  EXPECT_EQ(dm->RejectCalls, 1);
  // Brings the head back to browse state, so that the next post shows whether BodyChangeFlag holds
  // it there.
  head->Cancel();
  // While the copy command copies lines the head stays as it is.
  dm->BodyChangeFlag = false;
  body->Edit();
  body->Post();
  EXPECT_EQ(head->State(), dsBrowse);
  dm->BodyChangeFlag = true;
  // A line the module rejects is not posted.
  dm->Reject = true;
  body->Edit();
  // The rejection comes as EAbort, and the line stays in edit state with its values, so the entry
  // can be corrected or cancelled.
  EXPECT_THROW(body->Post(), EAbort);
  EXPECT_EQ(body->State(), dsEdit);
  body->Cancel();
}

TEST_F(DmDoubleTest, StatusBarCountsTheHeadOnTheServerAndTheBodyLines) {
  AddHeads(37);
  owner->HeadBrowse = true;
  owner->BodyVisible = true;
  Connect();
  auto* head = dm->cdsMain;
  head->MoveBy(2);
  EXPECT_EQ(owner->Status[2], "单头笔数");
  // The position is the head's record number after MoveBy(2). The total is the server's count of
  // 57, not the 40 records of the first packet.
  EXPECT_EQ(owner->Status[3], "3/57");
  // Scrolling the body while the head list is shown leaves the head count.
  dm->cdsBody1->Next();
  EXPECT_EQ(owner->Status[3], "3/57");
  // The document page: the body's count.
  owner->HeadBrowse = false;
  head->Prior();
  head->Next();
  EXPECT_EQ(owner->Status[2], "单身笔数");
  EXPECT_EQ(owner->Status[3], "1/3");
  dm->cdsBody1->Next();
  EXPECT_EQ(owner->Status[3], "2/3");
  owner->HeadBrowse = true;
  ReopenWithParams(head, "TA001 = 'NONE'", Variant());
  head->First();
  // The handler is called directly so that the check does not depend on First causing a scroll in
  // an empty dataset.
  dm->cdsMainAfterScroll(head);
  EXPECT_EQ(owner->Status[3], "0/0");
  // A zero on either side gives 0/0, so neither 3/0 nor 0/5 can appear.
  EXPECT_EQ(RecordCountText(3, 0), "0/0");
  EXPECT_EQ(RecordCountText(0, 5), "0/0");
}

TEST_F(DmDoubleTest, ThreeClicksOnABodyColumnSortUpDownUp) {
  Connect();
  GoToHead("EC01", "20240107001");
  auto* body = dm->cdsBody1;
  dm->BodyOrder = "TB003";
  dm->SortBodyByField("TB004");
  EXPECT_EQ(body->IndexFieldNames(), "TB004");
  dm->SortBodyByField("TB004");
  // Descending order uses a named index, here called after the field alone, while ascending order
  // uses IndexFieldNames.
  EXPECT_EQ(body->IndexName(), "TB004");
  body->First();
  EXPECT_EQ(F(body, "TB004"), "FG-1006");
  dm->SortBodyByField("TB004");
  EXPECT_EQ(body->IndexFieldNames(), "TB004");
  body->First();
  EXPECT_EQ(F(body, "TB004"), "FG-1004");
  owner->State = 1;
  // With State 1 the click is ignored and the order stays on TB004.
  dm->SortBodyByField("TB010");
  EXPECT_EQ(body->IndexFieldNames(), "TB004");
  owner->State = 0;
  // An empty name drops the column sort: the order goes back to BodyOrder and SortField is
  // cleared.
  dm->SortBodyByField("");
  EXPECT_EQ(body->IndexFieldNames(), "TB003");
  EXPECT_EQ(dm->SortField, nullptr);
  // The saved order, or the first body key after the head's.
  body->SetIndexFieldNames("TB004");
  EXPECT_TRUE(dm->RestoreBodyIndex());
  EXPECT_EQ(body->IndexFieldNames(), "TB003");
  // The saved order is a name=value text, and when present it comes before the default key order.
  dm->SavedBodyIndex = "IndexFieldNames=TB010";
  dm->RestoreBodyIndex();
  EXPECT_EQ(body->IndexFieldNames(), "TB010");
}

TEST_F(DmDoubleTest, ComponentLinesAreCheckedOnlyWhenTheServerNamesTheirKeys) {
  env.db->Exec("INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'admin', 'BASELIMIT', ?)",
               {Variant(AnsiString("INVMB.MB001 <> 'PH-5014'"))});
  env.host->Messages["E200575"] = "components refused:%s";
  Connect();
  auto* body = dm->cdsBody1;
  ASSERT_EQ(dm->cdsFoot->RecordCount(), 3);
  EXPECT_FALSE(dm->CheckAllBaseLimited());
  EXPECT_NE(LastMessage().find("components refused:\r\n\r\nEC01-20240105001-0001-0030"), std::string::npos)
      << LastMessage();
  // The check walks the body to reach each line's components and must leave the cursor where it
  // was.
  EXPECT_EQ(body->RecNo(), 1);
  const int asked = env.proxy.Count("GetBaseLimitedRecs");
  broker->SetServerValue("F11_KEY", "");
  EXPECT_TRUE(dm->CheckAllBaseLimited());
  EXPECT_EQ(env.proxy.Count("GetBaseLimitedRecs"), asked + 2);  // the loss lines and the body only
}

TEST_F(DmDoubleTest, AReconcileErrorOfABodyLineIsReportedByTheBodysHandler) {
  Connect();
  // The row changes after the body was fetched, so the line edited below rests on an outdated
  // copy.
  env.db->Exec("UPDATE BOMTB SET FLAG = 55 WHERE TB002 = '20240105001' AND TB003 = '0001'");
  owner->State = 1;
  auto* body = dm->cdsBody1;
  body->Edit();
  body->FieldByName("TB010")->SetAsString("mine");
  body->Post();
  env.proxy.Altered["AS_ApplyUpdates"] = WithErrorCode(19);
  // The head's save also carries the body's changes, so the body line's error comes up through it.
  EXPECT_FALSE(dm->SaveChanges(dm->cdsMain));
  ASSERT_EQ(owner->ErrorCaptions.size(), 1u);
  EXPECT_EQ(owner->ErrorCaptions[0], "保存错误");
  EXPECT_NE(owner->Errors[0].find("BOMTB"), std::string::npos) << owner->Errors[0];
  std::string log = env.Log(BodySaveLogName);
  EXPECT_NE(log.find("Context :"), std::string::npos) << log;
  EXPECT_NE(log.find("PreviousError :0\r\n"), std::string::npos) << log;
  env.proxy.Altered["AS_ApplyUpdates"] = WithErrorCode(5);
  EXPECT_FALSE(dm->SaveChanges(dm->cdsMain));
  log = env.Log(BodySaveLogName);
  // The log gives the code of the error before the current one: 0 at the first save, 19 at the
  // second. The 5 just raised would show only at a later error.
  EXPECT_NE(log.find("PreviousError :19\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("PreviousError :5"), std::string::npos) << log;
  // The value written by SQL is still there, so the refused line did not overwrite it.
  EXPECT_EQ(env.Scalar("SELECT FLAG FROM BOMTB WHERE TB002 = '20240105001' AND TB003 = '0001'"), "55");
}

TEST_F(DmDoubleTest, TheBodyFollowsAReopenedHead) {
  Connect();
  ReopenWithParams(dm->cdsMain, "TA001 = 'EC01' AND TA002 = '20240107001'", Variant());
  ASSERT_TRUE(dm->cdsBody1->Active());
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 3);
  dm->ShowSystemFields(false);
  EXPECT_FALSE(dm->cdsBody1->FieldByName("FLAG")->Visible);
  EXPECT_FALSE(dm->cdsMain->FieldByName("FLAG")->Visible);
}

TEST_F(DmDoubleTest, TheBodyColoursOpenNestedInTheHeadColoursAndTheBodyCountFollowsTheBodyCursor) {
  Connect();
  EXPECT_TRUE(dm->cdsBodyColor->Active());
  // The body colours are a nested dataset field of the head colours, so they have no query of
  // their own to open.
  EXPECT_EQ(dm->cdsBodyColor->DataSetField(), dm->cdsMainColor->FindField("qryBodyColor"));
  // The document page shows the body: scrolling the body counts its lines.
  owner->BodyVisible = true;
  GoToHead("EC01", "20240107001");
  dm->cdsBody1->Next();
  EXPECT_EQ(owner->Status[2], "单身笔数");
  EXPECT_EQ(owner->Status[3], "2/3");
}

TEST_F(DmDoubleTest, TheLineNumberFieldIsTheLastBodyKeyWhileNumberingIsOn) {
  Connect();
  EXPECT_EQ(dm->LineNumberField, "TB003");
  // A field already named stays; switching off keeps it.
  dm->SetBodyAutoNumber(false);
  // With numbering off, a new key list leaves LineNumberField at TB003, even though TB003 is no
  // longer in the list.
  dm->SetBodyKeyFields("TB001,TB002,TB009");
  EXPECT_EQ(dm->BodyKeyFields, "TB001,TB002,TB009");
  EXPECT_EQ(dm->LineNumberField, "TB003");
  // Switched on again: the last entry of the list.
  dm->SetBodyAutoNumber(true);
  EXPECT_EQ(dm->LineNumberField, "TB009");
}

TEST_F(DmDoubleTest, ComponentLinesOfNoPermittedItemAnswerAllWithOneEmptyArgument) {
  // Body lines hold finished goods, their components other items.
  env.db->Exec("INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'admin', 'BASELIMIT', ?)",
               {Variant(AnsiString("INVMB.MB001 LIKE 'FG-%'"))});
  // The brackets make an empty argument visible. When no component at all is permitted, the
  // message carries no list of keys, unlike E200575, which names the refused ones.
  env.host->Messages["E200574"] = "no component permitted[%s]";
  Connect();
  broker->SetServerValue("H11_KEY", "");  // the loss lines are not asked
  EXPECT_FALSE(dm->CheckAllBaseLimited());
  ASSERT_FALSE(env.host->Asked.empty());
  EXPECT_EQ(env.host->Asked.back(), "E200574");
  EXPECT_NE(LastMessage().find("no component permitted[]"), std::string::npos) << LastMessage();
  EXPECT_EQ(dm->cdsBody1->RecNo(), 1);
}

}  // namespace
}  // namespace dizo::test
