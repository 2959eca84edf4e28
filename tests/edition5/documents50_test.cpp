// Edition 5.0's document data modules over the application server in
// process: the head in packets of at most twenty records, the system
// columns labelled by the window's language type, the body clone a copy of
// the lines refilled after each post and delete (numbering and duplicate
// keys from it), a failing refill reported, and the copy of records.
#include <functional>

#include "kernel/knlDataSets.h"
#include "tests/datamodules/AppServerFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Drives a TdmDoc module against an application server running in the test process. The fixture
// builds owner, module and broker, Connect opens the data, and the tests then change cdsBody1 and
// compare ShadowClone with it. Rows written straight to the database must be there before the
// module opens to be seen. Before lines are changed, owner->State is set to 1 and the head is put
// into edit, and the tests cancel the head again at the end. Two plain tests need no module and
// call MaxRecordFromSetting and CopyDataSetRecords directly.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

class TLanguageOwner : public TDocOwner {
 public:
  AnsiString Language = "CHT";
  AnsiString WindowLanguageType() const override { return Language; }
};

class Documents50Test : public DocModuleTest {
 protected:
  // Replaces the base SetUp without calling it, so that owner is a TLanguageOwner. The broker is
  // logged in before the module gets it, and Connect is left to each test so that rows or the
  // language can be set first.
  void SetUp() override {
    owner = std::make_unique<TLanguageOwner>();
    dm = vcl::CreateDataModule<TdmDoc>(owner.get());
    broker = new TBrokers(owner.get());
    env.Login(broker);
    dm->Broker = broker;
  }
  // The cast is unchecked and holds because SetUp stores a TLanguageOwner in owner.
  TLanguageOwner& Owner() { return static_cast<TLanguageOwner&>(*owner); }
  // Inserts behind the module's back with the type fixed at EC01, so call it before Connect.
  // Number and line together must be new for that type.
  void AddLine(const char* number, const char* line, const char* item) {
    env.db->Exec(
        "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TB001, TB002, TB003, TB004) "
        "VALUES ('01', 'admin', 'G01', '20240301', 1, 'EC01', ?, ?, ?)",
        {Variant(AnsiString(number)), Variant(AnsiString(line)), Variant(AnsiString(item))});
  }
  // The body clone's line numbers, in its order.
  AnsiString CloneLines() {
    // Walks the clone itself, so its cursor ends at Eof while the body's stays where it was. An
    // empty clone gives an empty text.
    AnsiString lines;
    for (dm->ShadowClone->First(); !dm->ShadowClone->Eof(); dm->ShadowClone->Next())
      lines += (lines.empty() ? "" : ",") + dm->ShadowClone->FieldByName("TB003")->AsString();
    return lines;
  }
  void OpenThreeLines() {
    AddLine("20240105001", "0002", "FG-1002");
    AddLine("20240105001", "0003", "FG-1003");
    Connect();
    ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({"EC01", "20240105001"}), {}));
    ASSERT_EQ(dm->cdsBody1->RecordCount(), 3);
  }
};

TEST(MaxRecord50, PacketsHoldAtMostTwentyRecords) {
  struct Case {
    const char* setting;
    // "30" is cut to 20, while "20" and "7" pass unchanged. For an empty or non-numeric setting
    // the expected value is taken from edition 90, so the test requires the same fallback in both
    // without fixing its number.
    int records;
  } cases[] = {{"30", 20}, {"20", 20}, {"7", 7}, {"", MaxRecordFromSetting("", 90)}, {"x", MaxRecordFromSetting("x", 90)}};
  for (const Case& c : cases) EXPECT_EQ(MaxRecordFromSetting(c.setting, 50), c.records) << c.setting;
}

TEST_F(Documents50Test, TheHeadOpensInPacketsOfTwentyWithoutColours) {
  Connect();
  EXPECT_EQ(dm->cdsMain->PacketRecords, 20) << "the server's MAX_RECORD is 40";
  // RecordCount covers the records fetched so far, so 20 means one packet was loaded.
  EXPECT_EQ(dm->cdsMain->RecordCount(), 20);
  EXPECT_FALSE(dm->cdsMainColor->Active());
  EXPECT_FALSE(dm->cdsBodyColor->Active());
  EXPECT_FALSE(bool(dm->cdsMain->AfterOpen)) << "no head open handler in this edition";
}

TEST_F(Documents50Test, SystemColumnsFollowTheLanguageTypeOfTheHeadAndAlwaysCHTForTheBody) {
  // Must be set before Connect, since the labels are given when the data opens.
  Owner().Language = "ENG";
  Connect();
  EXPECT_EQ(dm->cdsMain->FieldByName("CREATOR")->DisplayLabel(), "CREATOR") << "ENG keeps the labels";
  EXPECT_EQ(dm->cdsBody1->FieldByName("CREATOR")->DisplayLabel(), "录入者") << "the body always CHT";
  // A changed language shows only after the head is closed and opened again.
  dm->cdsMain->Close();
  Owner().Language = "CHT";
  ASSERT_TRUE(dm->OpenData());
  EXPECT_EQ(dm->cdsMain->FieldByName("CREATOR")->DisplayLabel(), "录入者");
}

TEST_F(Documents50Test, TheCloneCopiesTheLinesAfterEachPostAndDelete) {
  OpenThreeLines();
  EXPECT_EQ(CloneLines(), "0001,0002,0003") << "the shown document's lines";
  EXPECT_EQ(dm->ShadowClone->FindField("qryFoot"), nullptr) << "no dataset fields in the copy";
  owner->State = 1;
  dm->cdsMain->Edit();
  auto* body = dm->cdsBody1;
  // First and Next lead to 0002, so the delete leaves a gap between 0001 and 0003.
  body->First();
  body->Next();
  body->Delete();
  EXPECT_EQ(CloneLines(), "0001,0003");
  EXPECT_EQ(body->RecordCount(), 2);
  body->Append();
  // The next number is the largest plus one, 0003 + 1 = 0004. Counting the two lines left would
  // give 0003 again, and the freed 0002 is not reused.
  EXPECT_EQ(body->FieldByName("TB003")->AsString(), "0004") << "numbered from the copy";
  body->FieldByName("TB004")->SetAsString("FG-1002");
  body->Post();
  EXPECT_EQ(CloneLines(), "0001,0003,0004");
  // An edited line is not its own duplicate; another line's key is.
  body->First();
  body->Edit();
  EXPECT_FALSE(dm->BodyKeyExists(body->FieldByName("TB003"), "TB001+TB002+TB003"));
  body->FieldByName("TB003")->SetAsString("0003");
  EXPECT_TRUE(dm->BodyKeyExists(body->FieldByName("TB003"), "TB001+TB002+TB003"));
  body->Cancel();
  dm->cdsMain->Cancel();
}

TEST_F(Documents50Test, TheCloneFollowsTheShownDocument) {
  OpenThreeLines();
  auto* head = dm->cdsMain;
  int seen = 0;
  // Each head move must refill both the body and its clone. The loop stops after five documents,
  // and the check on seen keeps a shorter result from passing unnoticed.
  for (head->First(); !head->Eof() && seen < 5; head->Next(), ++seen) {
    AnsiString lines;
    for (dm->cdsBody1->First(); !dm->cdsBody1->Eof(); dm->cdsBody1->Next())
      lines += (lines.empty() ? "" : ",") + dm->cdsBody1->FieldByName("TB003")->AsString();
    EXPECT_EQ(CloneLines(), lines) << F(head, "TA001") << "-" << F(head, "TA002");
  }
  EXPECT_EQ(seen, 5);
}

TEST_F(Documents50Test, AFailingCopyIsReportedAfterTheLineIsPosted) {
  OpenThreeLines();
  // A clone whose item field takes only numbers: the copy of a line fails.
  dm->ShadowClone->Close();
  // With TB004 an integer, a text such as FG-1003 cannot be stored, so the refill raises an error.
  dm->ShadowClone->FieldDefs().Clear();
  dm->ShadowClone->FieldDefs().Add("TB003", ftString, 4);
  dm->ShadowClone->FieldDefs().Add("TB004", ftInteger, 0);
  dm->ShadowClone->CreateDataSet();
  owner->State = 1;
  dm->cdsMain->Edit();
  auto* body = dm->cdsBody1;
  body->Last();
  body->Edit();
  // TB005 is not in the clone at all, so the failure comes from refilling it and not from the
  // value edited here.
  body->FieldByName("TB005")->SetAsString("X1");
  try {
    body->Post();
    ADD_FAILURE() << "the copy cannot succeed";
  } catch (const EDatabaseError& e) {
    // rfind from position 0 can match only at the start, so this tests that the message begins
    // with CopyBodyCloneError.
    EXPECT_EQ(e.Message.rfind(CopyBodyCloneError, 0), 0u) << e.Message;
    EXPECT_NE(e.Message.find("posted"), AnsiString::npos) << e.Message;
  }
  EXPECT_EQ(body->State(), dsBrowse) << "the line itself is posted";
  EXPECT_EQ(body->FieldByName("TB005")->AsString(), "X1");
  dm->cdsMain->Cancel();
}

TEST_F(Documents50Test, AHeadSaveThatFailsIsLoggedWithTheBuiltInTexts) {
  Connect();
  env.db->Exec("UPDATE BOMTA SET FLAG = 77 WHERE TA002 = '20240105001'");
  ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({"EC01", "20240105001"}), {}));
  owner->State = 1;
  dm->cdsMain->Edit();
  dm->cdsMain->FieldByName("TA005")->SetAsString("mine");
  env.proxy.Altered["AS_ApplyUpdates"] = WithErrorCode(19);
  EXPECT_FALSE(dm->SaveChanges(dm->cdsMain));
  ASSERT_EQ(owner->Errors.size(), 1u);
  const std::string log = env.Log("DIZO27");
  EXPECT_NE(log.find("Single保存失败 Context :"), std::string::npos) << log;
  // The line end is part of the search, so a longer number starting with 0 would not match.
  EXPECT_NE(log.find("Single保存失败 PreviousError :0\r\n"), std::string::npos) << log;
}

// The clone stays a copy of the lines whatever the order of posts and
// deletes: lines inserted between others, edited, moved by the order,
// deleted first, in the middle and last.
TEST_F(Documents50Test, TheCloneFollowsEveryKindOfChange) {
  OpenThreeLines();
  owner->State = 1;
  dm->cdsMain->Edit();
  auto* body = dm->cdsBody1;
  auto bodyLines = [&] {
    AnsiString lines;
    // The walk moves the body's cursor, so the bookmark puts it back where the step left it.
    const TBookmark at = body->GetBookmark();
    for (body->First(); !body->Eof(); body->Next())
      lines += (lines.empty() ? "" : ",") + body->FieldByName("TB003")->AsString() + "/" +
               body->FieldByName("TB004")->AsString();
    body->GotoBookmark(at);
    return lines;
  };
  auto cloneLines = [&] {
    AnsiString lines;
    for (dm->ShadowClone->First(); !dm->ShadowClone->Eof(); dm->ShadowClone->Next())
      lines += (lines.empty() ? "" : ",") + dm->ShadowClone->FieldByName("TB003")->AsString() + "/" +
               dm->ShadowClone->FieldByName("TB004")->AsString();
    return lines;
  };
  // The steps run in this order on the same lines, each starting from what the one before left.
  // The order by item set in the third stays in force for those after it. Since the texts are
  // compared in sequence, the clone must match the body's order too, not just its set of lines.
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"insert before line 2",
       [&] {
         body->First();
         body->Next();
         body->Insert();
         // TB003 is left to the module's numbering, which gives 0004 although the line is inserted
         // before 0002.
         body->FieldByName("TB004")->SetAsString("FG-1009");
         body->Post();
       }},
      {"edit the first", [&] {
         body->First();
         body->Edit();
         body->FieldByName("TB004")->SetAsString("FG-1010");
         body->Post();
       }},
      {"order by item, then edit", [&] {
         body->SetIndexFieldNames("TB004");
         body->First();
         body->Edit();
         // By item the first line is 0002 with FG-1002, and FG-1099 moves it to the end on
         // posting.
         body->FieldByName("TB004")->SetAsString("FG-1099");
         body->Post();
       }},
      {"delete the first", [&] {
         body->First();
         body->Delete();
       }},
      {"delete in the middle", [&] {
         body->First();
         body->Next();
         body->Delete();
       }},
      {"append and delete the last", [&] {
         body->Append();
         body->FieldByName("TB004")->SetAsString("FG-1011");
         body->Post();
         body->Last();
         body->Delete();
       }},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(cloneLines(), bodyLines()) << step.what;
  }
  // Numbering follows the largest line number of the copy, also after the
  // line that held it is gone.
  body->SetIndexFieldNames("TB003");
  body->Last();
  const int highest = StrToInt(body->FieldByName("TB003")->AsString());
  body->Delete();
  int left = 0;
  for (body->First(); !body->Eof(); body->Next()) left = std::max(left, StrToInt(body->FieldByName("TB003")->AsString()));
  ASSERT_LT(left, highest);
  body->Append();
  EXPECT_EQ(body->FieldByName("TB003")->AsString(), ZeroPad(4, left + 1)) << "numbered from the lines left";
  body->Cancel();
  dm->cdsMain->Cancel();
}

TEST(CopyDataSetRecords50, StoredTextsOnlyPositionKeptAndNothingWithoutBoth) {
  TClientDataSet source(nullptr), target(nullptr);
  source.FieldDefs().Add("K", ftString, 4);
  source.FieldDefs().Add("Q", ftFloat, 0);
  source.FieldDefs().Add("ONLY", ftString, 4);
  source.CreateDataSet();
  // The handler changes only the displayed text; AsString still reads the stored value, which lets
  // the test tell which of them was copied.
  source.FieldByName("K")->OnGetText =
      TFieldGetTextEvent::Function([](TField* f, AnsiString& t, bool) { t = "shown " + f->AsString(); });
  const char* keys[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    source.Append();
    source.FieldByName("K")->SetAsString(keys[i]);
    // The second record gets no Q, so it stays null and must not arrive as 0.
    if (i != 1) source.FieldByName("Q")->SetAsFloat(i + 0.125);
    source.Post();
  }
  target.FieldDefs().Add("K", ftString, 4);
  target.FieldDefs().Add("Q", ftFloat, 0);
  target.FieldDefs().Add("EXTRA", ftString, 4);
  target.CreateDataSet();
  target.Append();
  // A record already in the target: were it not emptied first, the copy would end with four
  // records.
  target.FieldByName("K")->SetAsString("OLD");
  target.Post();
  source.First();
  source.Next();
  EXPECT_TRUE(CopyDataSetRecords(&source, &target, nullptr));
  EXPECT_EQ(source.RecNo(), 2) << "the source returns to its record";
  ASSERT_EQ(target.RecordCount(), 3) << "emptied, then every record";
  target.First();
  EXPECT_EQ(target.FieldByName("K")->AsString(), "A") << "the stored text, not the shown";
  EXPECT_DOUBLE_EQ(target.FieldByName("Q")->AsFloat(), 0.125);
  target.Next();
  EXPECT_TRUE(target.FieldByName("Q")->IsNull()) << "a null stays null";
  EXPECT_TRUE(CopyDataSetRecords(nullptr, &target, nullptr));
  EXPECT_TRUE(CopyDataSetRecords(&source, nullptr, nullptr));
  source.Close();
  EXPECT_TRUE(CopyDataSetRecords(&source, &target, nullptr));
  // Also shows that none of the three calls without a usable pair emptied the target.
  EXPECT_EQ(target.RecordCount(), 3) << "a closed source copies nothing";
}

}  // namespace
}  // namespace dizo::test
