// Saved query schemes: the packed text of each page and its unpacking, and
// the scheme panel against the in-process application server: save, list,
// the replace question, open, rename, delete, and another user's calls.
#include <gtest/gtest.h>

#include "dialogs/DocuConditionCF.h"
#include "dialogs/QuerySchemeText.h"
#include "platform/automation/Automation.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "tests/dialogs/QBEFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A packed grid is the row limit, #7, and then the rows. The four cells of a row are parted by
// line breaks and each row ends with #8, written \b here. Five rows go in and four come back,
// since the one with neither field nor value is dropped while the repeated one is kept twice.
TEST(SchemeText, PackedGridAndItsRoundTrip) {
  const std::vector<TConditionRow> rows = {{"单别", "等于", "A01", "AND"},
                                           {"", "等于", "x", "OR"},  // a value without a field is kept
                                           {"", "等于", "", "AND"},  // neither field nor value: left out
                                           {"数量", "存在于", "1, 2", ""},
                                           {"数量", "存在于", "1, 2", ""}};  // packed twice
  const AnsiString text = PackGridScheme("500", rows);
  EXPECT_EQ(text,
            "500\7单别\r\n等于\r\nA01\r\nAND\b\r\n等于\r\nx\r\nOR\b数量\r\n存在于\r\n1, 2\r\n\b"
            "数量\r\n存在于\r\n1, 2\r\n\b");
  AnsiString top;
  std::vector<TConditionRow> back;
  UnpackGridScheme(text, top, back);
  EXPECT_EQ(top, "500");
  ASSERT_EQ(back.size(), 4u);
  // Cells are found by their position, so the empty field must still leave its line break in the
  // text. Without it "等于" would move into the field's place.
  EXPECT_EQ(back[1].Field, "");  // the empty cell keeps its place
  EXPECT_EQ(back[1].Operator, "等于");
  EXPECT_EQ(back[1].Value, "x");
  EXPECT_EQ(back[1].Logic, "OR");
  EXPECT_EQ(back[3].Value, "1, 2");
  // The last cell has nothing between its line break and the #8, and must come back empty without
  // the row being lost.
  EXPECT_EQ(back[3].Logic, "");
  // Without #7 the whole text is the limit and there are no rows.
  UnpackGridScheme("1000", top, back);
  EXPECT_EQ(top, "1000");
  EXPECT_TRUE(back.empty());
}

// A value comes back as it was typed, blanks and all, so that a scheme
// applied again asks what it asked when it was saved; the words around it
// are trimmed.
TEST(SchemeText, UnpackedValuesKeepTheirBlanks) {
  const struct {
    TConditionRow row;
    const char* value;
  } cases[] = {{{"单别", "等于", " A01 ", "AND"}, " A01 "},
               {{"单别", "包含", "a  b", "OR"}, "a  b"},
               {{"单别", "等于", "   ", "AND"}, "   "},
               {{"", "等于", " x", "OR"}, " x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    AnsiString top;
    std::vector<TConditionRow> back;
    // Each row is packed alone, so exactly one must come back, even where the value is nothing but
    // blanks.
    UnpackGridScheme(PackGridScheme("500", {c.row}), top, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Value, c.value);
    EXPECT_EQ(back[0].Field, c.row.Field);
    EXPECT_EQ(back[0].Operator, c.row.Operator);
    EXPECT_EQ(back[0].Logic, c.row.Logic);
  }
  AnsiString top;
  std::vector<TConditionRow> back;
  // This text is written by hand with a blank on both sides of each cell. Field, operator and
  // logic lose theirs, but the value stays " v ".
  UnpackGridScheme("500\7 单别 \r\n 等于 \r\n v \r\n OR \b", top, back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Field, "单别");
  EXPECT_EQ(back[0].Operator, "等于");
  EXPECT_EQ(back[0].Value, " v ");
  EXPECT_EQ(back[0].Logic, "OR");
}

// After the limit and #7 come four parts divided by #3: the head condition, the sort fields, the
// body flag and the body condition. A sort field is its text, #8, a flag of 1 or 0, and #9. The
// text has a tab of its own before the field name, so an entry cannot be found by splitting at
// tabs alone; the #8 has to be taken into account.
TEST(SchemeText, PackedAdvancedPagesAndTheirRoundTrip) {
  TAdvancedScheme s;
  s.TopRows = "200";
  s.HeadWhere = "(T.A = 'x')\r\n  OR (T.B > 1)";
  s.SortFields = {{"单号          \tTA002", true}, {"数量          \tTA010", false}};
  s.Body = true;
  s.BodyWhere = "(B.C like 'p%')";
  const AnsiString text = PackAdvancedScheme(s);
  // The literal is broken before the body flag because an octal escape takes up to three digits,
  // and "\31" would be one character instead of #3 and "1". The line break inside the head
  // condition is plain content and is not a separator.
  EXPECT_EQ(text,
            "200\7(T.A = 'x')\r\n  OR (T.B > 1)\3单号          \tTA002\b1\t数量          \tTA010\b0\t\3"
            "1\3(B.C like 'p%')");
  const TAdvancedScheme back = UnpackAdvancedScheme(text);
  EXPECT_EQ(back.TopRows, "200");
  EXPECT_EQ(back.HeadWhere, s.HeadWhere);
  ASSERT_EQ(back.SortFields.size(), 2u);
  EXPECT_EQ(back.SortFields[0].first, "单号          \tTA002");
  EXPECT_TRUE(back.SortFields[0].second);
  EXPECT_FALSE(back.SortFields[1].second);
  EXPECT_TRUE(back.Body);
  EXPECT_EQ(back.BodyWhere, s.BodyWhere);
  // No sort fields: an empty part, skipped when applied.
  const TAdvancedScheme none = UnpackAdvancedScheme(PackAdvancedScheme({"500", "(A = 1)", {}, false, ""}));
  // An empty part must give no entries at all, not a single blank one.
  EXPECT_TRUE(none.SortFields.empty());
  EXPECT_FALSE(none.Body);
  EXPECT_EQ(none.HeadWhere, "(A = 1)");
}

// The limit counts bytes, and a Chinese character takes two in the GB encoding. Ten of them fill
// the 20 bytes exactly and stay whole. With an "a" in front there are 21, and a cut at 20 would
// halve the last character, so the result ends at 19 bytes.
TEST(SchemeText, NamesAreCutBetweenCharacters) {
  const struct {
    const char *name, *cut;
  } cases[] = {{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
               {"一二三四五六七八九十", "一二三四五六七八九十"},
               {"a一二三四五六七八九十", "a一二三四五六七八九"},
               {"short", "short"}};
  for (const auto& c : cases) EXPECT_EQ(CutSchemeName(c.name, 20), c.cut) << c.name;
}

// Each test gets its own world, so it starts without schemes from another test. The helpers work
// through the panel's handlers and then read either the visible list or the local scheme dataset,
// which lets a test check that the two agree.
class SchemesTest : public ::testing::Test {
 protected:
  SchemesTest() {
    q.w.window->SqlType = 0;
    q.PrepareHead();
  }
  // Saves through the panel's button, the name typed into the name dialog;
  // then answers the replace question when one comes.
  void Save(const AnsiString& name, std::optional<TModalResult> replaceAnswer = std::nullopt) {
    // Answers are used in the order they are queued, so the name dialog's must come before that of
    // the replace question. The name is captured by value, and the handler runs inside
    // btnInsertClick.
    q.w.Driver().Answer([name](TCustomForm& form) {
      auto* edit = As<TEdit>(form.FindComponent("edConName"));
      ASSERT_NE(edit, nullptr);
      edit->SetText(name);
      As<TButton>(form.FindComponent("btnOk"))->Click();
    });
    if (replaceAnswer) q.w.Driver().AnswerWith(*replaceAnswer);
    q.dialog->btnInsertClick(nullptr);
    // An answer left over means that an expected dialog did not come up. This is how a missing
    // replace question is noticed.
    EXPECT_EQ(q.w.Driver().PendingAnswers(), 0u);
  }
  std::vector<AnsiString> Listed() {
    std::vector<AnsiString> names;
    for (int i = 0; i < q.dialog->lstCondition->Items()->Count(); ++i)
      names.push_back(q.dialog->lstCondition->Items()->Item(i)->Caption());
    return names;
  }
  // Gives the first item with this caption, or null when the list has none.
  TListItem* Item(const AnsiString& caption) {
    for (int i = 0; i < q.dialog->lstCondition->Items()->Count(); ++i)
      if (q.dialog->lstCondition->Items()->Item(i)->Caption() == caption)
        return q.dialog->lstCondition->Items()->Item(i);
    return nullptr;
  }
  AnsiString Stored(const AnsiString& name, const char* field) {
    TClientDataSet* schemes = q.w.window->DataModule->cdsSaveCondition;
    // The marker keeps a missing row apart from a row whose field is empty. Locate also moves the
    // dataset to the row it finds, and the next line reads from there.
    if (!schemes->Locate("NCONDITION", Variant(name), {})) return "<none>";
    return schemes->FieldByName(field)->AsString();
  }
  TQBEWorld q;
};

TEST_F(SchemesTest, SaveListReplaceOpenRenameDelete) {
  q.SetRows({{"单别", "等于", "A01", "AND"}, {"", "等于", "x", "OR"}});
  Save("方案一");
  EXPECT_EQ(Listed(), std::vector<AnsiString>{"方案一"});
  EXPECT_EQ(Stored("方案一", "VCONDITION"), "500\7单别\r\n等于\r\nA01\r\nAND\b\r\n等于\r\nx\r\nOR\b");
  // The stored page number is the index ApplyScheme takes: 0 is the grid, 1 the advanced page and
  // 2 the advanced page with its body part.
  EXPECT_EQ(Stored("方案一", "ActivePage"), "0");
  EXPECT_EQ(Stored("方案一", "CREATE_DATE"), FormatDateTime("yyyymmdd", Date()));
  ASSERT_EQ(Item("方案一")->SubItems()->Count(), 1);
  EXPECT_EQ((*Item("方案一")->SubItems())[0], DateToStr(Date()));

  // The same name again: the replace question; Cancel saves nothing.
  q.dialog->PageControl1->SetActivePage(q.dialog->TabSheet2);
  // The dialog is now on another page with another condition, so a save that went through despite
  // Cancel would show as page 1 in the stored row.
  q.AddLine(false, "TA001", 0, "B02");
  Save("方案一", mrCancel);
  EXPECT_EQ(Stored("方案一", "ActivePage"), "0");
  Save("方案一", mrOk);
  // Replacing must leave one entry, not add a second one with the same name.
  EXPECT_EQ(Listed(), std::vector<AnsiString>{"方案一"});
  EXPECT_EQ(Stored("方案一", "ActivePage"), "1");
  // The head condition ends with the line break of its memo line. The sort part is empty, the body
  // flag is 0 and the body condition is empty. The literal is split before the 0 because "\30"
  // would be read as one octal escape.
  EXPECT_EQ(Stored("方案一", "VCONDITION"),
            "500\7(DIZ27.TA001 = 'B02')\r\n\3\3"
            "0\3");

  // Opening the first scheme again fills the advanced page.
  q.dialog->Memo1->Lines()->Clear();
  // The memo is emptied and the grid page is put in front, so the page and text checked below can
  // only come from the opened scheme.
  q.dialog->PageControl1->SetActivePage(q.dialog->TabSheet1);
  q.dialog->lstCondition->SetSelected(Item("方案一"));
  q.dialog->btnOpenClick(nullptr);
  EXPECT_EQ(q.dialog->PageControl1->ActivePage(), q.dialog->TabSheet2);
  EXPECT_EQ(q.dialog->Memo1->Lines()->Strings(0), "(DIZ27.TA001 = 'B02')");

  // Renaming: 21 bytes refused with line 9, 20 accepted; the list, the
  // stored row and the server follow.
  TListItem* item = Item("方案一");
  AnsiString s = "一二三四五六七八九十a";
  // The new name is passed by reference, and a refusal writes the old caption back into it. Ten
  // characters of two bytes and one letter make 21 bytes, one over the limit.
  q.dialog->lstConditionEdited(nullptr, item, s);
  EXPECT_EQ(s, "方案一");
  EXPECT_EQ(Trim(q.w.Messages().back().Text), q.dialog->MsgLine(9));
  for (const auto& [text, line] : std::vector<std::pair<AnsiString, int>>{{"  ", 8}}) {
    AnsiString t = text;
    q.dialog->lstConditionEdited(nullptr, item, t);
    EXPECT_EQ(t, "方案一");
    EXPECT_EQ(Trim(q.w.Messages().back().Text), q.dialog->MsgLine(line));
  }
  const size_t messages = q.w.Messages().size();
  s = "方案一";  // the same name calls nothing
  // The message count stays the same, so an unchanged name is not refused as a duplicate of
  // itself.
  q.dialog->lstConditionEdited(nullptr, item, s);
  EXPECT_EQ(q.w.Messages().size(), messages);
  s = "一二三四五六七八九十";
  q.dialog->lstConditionEdited(nullptr, item, s);
  EXPECT_EQ(s, "一二三四五六七八九十");
  EXPECT_EQ(q.w.Messages().size(), messages);
  EXPECT_EQ(Stored("一二三四五六七八九十", "ActivePage"), "1");
  // Loading the list anew shows that the rename was kept beyond the item and the local row.
  q.dialog->LoadSchemes();
  EXPECT_EQ(Listed(), std::vector<AnsiString>{"一二三四五六七八九十"});

  // A second scheme; renaming onto it is refused with line 10.
  q.dialog->PageControl1->SetActivePage(q.dialog->TabSheet1);
  q.SetRows({{"单号", "包含", "9", "AND"}});
  Save("乙");
  EXPECT_EQ(Listed().size(), 2u);
  s = "乙";
  // The item is looked up again because the list has been reloaded and saved to since the earlier
  // pointer was taken.
  q.dialog->lstConditionEdited(nullptr, Item("一二三四五六七八九十"), s);
  EXPECT_EQ(s, "一二三四五六七八九十");
  EXPECT_EQ(Trim(q.w.Messages().back().Text), q.dialog->MsgLine(10));

  // Opening the grid scheme puts its rows back.
  q.SetRows({{"", "", "", ""}});
  q.dialog->lstCondition->SetSelected(Item("乙"));
  q.dialog->btnOpenClick(nullptr);
  EXPECT_EQ(q.dialog->PageControl1->ActivePage(), q.dialog->TabSheet1);
  // "单号" is the label of TA002 and "包含" becomes a like with % on both sides, so the value 9 gives
  // '%9%'.
  EXPECT_EQ(q.dialog->BuildGridCondition(), " (DIZ27.TA002 like '%9%' ) ");

  // Deleting asks first; No keeps it, Yes deletes it on the server.
  q.w.Driver().AnswerWith(mrNo);
  // The scheme selected for opening above is still selected, and it is the one deleted here.
  q.dialog->btnDeleteClick(nullptr);
  EXPECT_EQ(Listed().size(), 2u);
  q.w.Driver().AnswerWith(mrYes);
  q.dialog->btnDeleteClick(nullptr);
  EXPECT_EQ(Listed(), std::vector<AnsiString>{"一二三四五六七八九十"});
  EXPECT_NE(q.w.Messages().back().Text.find(q.dialog->MsgLine(5)), std::string::npos);
}

TEST_F(SchemesTest, AnEmptyNameIsAskedAgainAndSavesNothing) {
  q.w.Driver().Answer([](TCustomForm& form) {
    As<TButton>(form.FindComponent("btnOk"))->Click();
    // With no name typed, the OK click must leave the result at mrNone, which keeps the name
    // dialog open.
    EXPECT_EQ(form.ModalResult(), mrNone);
  });
  q.dialog->btnInsertClick(nullptr);
  ASSERT_GE(q.w.Messages().size(), 1u);
  EXPECT_NE(q.w.Messages().back().Text.find("方案名不可空白"), std::string::npos);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SchemesTest, ApplyingSchemeTexts) {
  // A grid scheme: the rows come back, each prepared for its field, blanks emptied.
  ASSERT_TRUE(q.dialog->ApplyScheme(0, "1000\7数量\r\n大于\r\n  \r\nAND\b单别\r\n等于\r\nA01\r\nOR\b"));
  EXPECT_EQ(q.dialog->cbTopRow->Text(), "1000");
  TStringAlignGrid* g = q.dialog->sg1;
  // The header counts as a row, so two conditions make three.
  ASSERT_EQ(g->RowCount(), 3);
  // Unpacking alone keeps a value of blanks, so the emptying belongs to applying the scheme. Cells
  // takes the column first: column 2 is the value and column 3 the logic word.
  EXPECT_EQ(g->Cells(2, 1), "");
  // Right alignment shows that the row was set up for its quantity field and not merely filled
  // with text.
  EXPECT_EQ(g->GetCellAlignment(2, 1), dizo::alRight);
  EXPECT_EQ(g->Cells(3, 2), "OR");
  // A word from a scheme that is neither AND nor OR is refused when the
  // condition is built.
  ASSERT_TRUE(q.dialog->ApplyScheme(0, "500\7单别\r\n等于\r\nA01\r\nOR 1=1\b"));
  AnsiString where, order;
  // ApplyScheme accepts this text and returns true. The word is only checked when the condition is
  // built, so code that applies a scheme must be ready for this exception from GetCondition.
  EXPECT_THROW(q.dialog->GetCondition(where, order), EQueryCondition);
  // The body page: the tab follows the flag.
  ASSERT_TRUE(q.dialog->ApplyScheme(2,
                                    "500\7(A = 1)\3单号          \tTA002\b1\t\3"
                                    "1\3(B = 2)"));
  EXPECT_TRUE(q.dialog->chkBody->Checked());
  EXPECT_TRUE(q.dialog->TabSheet3->TabVisible());
  EXPECT_EQ(q.dialog->Memo2->Lines()->Strings(0), "(B = 2)");
  // The sort part holds one entry with the flag 1, which becomes one checked line in the list.
  ASSERT_EQ(q.dialog->ListBox2->Items()->Count(), 1);
  EXPECT_TRUE(q.dialog->ListBox2->Checked(0));
  // Only pages 0 to 2 exist for a scheme, so 3 is turned down with false.
  EXPECT_FALSE(q.dialog->ApplyScheme(3, "500\7"));
}

TEST_F(SchemesTest, AnotherUsersSchemesAreNeitherListedNorChanged) {
  q.SetRows({{"单别", "等于", "A01", "AND"}});
  Save("mine");
  OleObject server = q.w.window->DataModule->AppServer;
  // The server refuses a call that names another user (as a result text or an error).
  auto refused = [&](const char* call, const Variant& args) {
    try {
      // An empty result text means success, so any other text counts as a refusal, just as an
      // exception does.
      return !VarToStr(server.Invoke(call, {args})).empty();
    } catch (const std::exception&) {
      return true;
    }
  };
  EXPECT_TRUE(refused("InsertConTable",
                      SchemeCallArgs(q.dialog, {"theirs", "bob", "20240101", "DIZO27", "500\7", 0, false})));
  // A scheme called "mine" does exist, but under the current user. Naming bob as its owner must be
  // refused, and the list below must still show it.
  EXPECT_TRUE(refused("DeleteConTable", SchemeCallArgs(q.dialog, {"mine", "bob", "DIZO27"})));
  q.dialog->LoadSchemes();
  EXPECT_EQ(Listed(), std::vector<AnsiString>{"mine"});
}

TEST_F(SchemesTest, TheRenameCallTakesBothKeysWithPlainStrings) {
  q.SetRows({{"单别", "等于", "A01", "AND"}});
  Save("甲");
  TListItem* item = Item("甲");
  ASSERT_NE(item, nullptr);
  auto server = std::make_shared<TFakeService>(std::initializer_list<const char*>{"ChangeConName"});
  server->Handlers["ChangeConName"] = [](std::vector<Variant>&) { return Variant(AnsiString()); };
  const Variant real = q.w.window->DataModule->AppServer;
  q.w.window->DataModule->AppServer = Variant(IDispatchPtr(server));
  AnsiString renamed = "乙";
  q.dialog->lstConditionEdited(nullptr, item, renamed);
  // The real server is put back before the checks, so the service is in place for the rename call
  // alone.
  q.w.window->DataModule->AppServer = real;
  const TFakeService::TCall* call = server->Last("ChangeConName");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->Args.size(), 2u);
  const TBrokers* broker = q.w.window->Broker;
  const std::vector<AnsiString> expected[2] = {{"甲", broker->UserID, broker->ProgramID},
                                               {"乙", broker->UserID, broker->ProgramID}};
  // The first argument is the old key and the second the new one, each made of name, user and
  // program. Only the name differs between them.
  for (size_t k = 0; k < 2; ++k) {
    const Variant& key = call->Args[k];
    ASSERT_TRUE(key.IsArray()) << k;
    ASSERT_EQ(key.ElementCount(), 3) << k;
    for (int i = 0; i < 3; ++i) {
      // The index starts from the array's own lower bound, so the check does not depend on it
      // being zero.
      const Variant element = key.GetElement({key.LowBound(1) + i});
      EXPECT_EQ(element.Type(), varString) << k << " " << i;
      EXPECT_EQ(VarToStr(element), expected[k][size_t(i)]) << k << " " << i;
    }
  }
  // The service stored nothing, so the new name in the local dataset must come from the dialog
  // itself.
  EXPECT_EQ(Stored("乙", "ActivePage"), "0");  // the local row follows
}

TEST_F(SchemesTest, ViewStylesCycle) {
  EXPECT_EQ(q.dialog->lstCondition->ViewStyle(), vsIcon);
  EXPECT_TRUE(q.dialog->miLargeIcon->Checked());
  // The view starts as large icons, and four clicks run through the other three styles and back to
  // it.
  const TViewStyle order[] = {vsSmallIcon, vsList, vsReport, vsIcon};
  for (TViewStyle s : order) {
    q.dialog->ToolButton1Click(nullptr);
    EXPECT_EQ(q.dialog->lstCondition->ViewStyle(), s);
  }
  q.dialog->ViewStyleClick(q.dialog->miReport);
  EXPECT_EQ(q.dialog->lstCondition->ViewStyle(), vsReport);
  EXPECT_TRUE(q.dialog->miReport->Checked());
  // The menu marks exclude each other, so choosing the report view must clear the mark of the
  // large icons.
  EXPECT_FALSE(q.dialog->miLargeIcon->Checked());
  EXPECT_EQ(q.dialog->lstCondition->Column(0)->Caption(), q.dialog->MsgLine(2));
  EXPECT_EQ(q.dialog->lstCondition->Column(0)->Alignment(), taRightJustify);
}

// A document window that offers the schemes in its query button's menu.
class TSchemeMenuWindow : public TfrmRadicalTest, public IQueryDialogOwner {
  VCL_CLASS(TSchemeMenuWindow, TfrmRadicalTest)
  explicit TSchemeMenuWindow(TComponent* AOwner) : TfrmRadicalTest(AOwner) {}
  // The call is only counted and the menu is not rebuilt. The entry made by the test therefore
  // survives, and a rename can be seen on it.
  void LoadConditionMenu() override { ++MenuLoads; }
  int MenuLoads = 0;
};

TEST(SchemeMenu, TheWindowsMenuFollowsSavesDeletesAndRenames) {
  TDialogsWorld w;
  auto* window = static_cast<TSchemeMenuWindow*>(CreateForm(TSchemeMenuWindow::StaticClass(), nullptr));
  window->SetProgramFile(kPluginFile);
  window->Broker->WorkManager = OleObject(w.world.env.host);
  ASSERT_TRUE(window->Initialize(TFormsWorld::HostParams()));
  auto* menu = new TPopupMenu(window);
  // Nothing in the test hands the menu to the dialog. It can only be reached through the window
  // that owns both, so its name and the entry's caption matter.
  menu->SetName("mnCondition");
  auto* entry = new TMenuItem(window);
  entry->SetCaption("方案一");
  menu->Items()->Add(entry);
  auto* dialog = static_cast<TQBEForm*>(CreateForm(TQBEForm::StaticClass(), window));
  TwwClientDataSet* head = MakeDataSet(window, "cdsQbeHead", {{"TA001", ftString, "单别"}});
  dialog->Prepare(head, "DIZ27", "TA001", "", false);
  dialog->sg1->SetCells(2, 1, "A01");
  w.Driver().Answer([](TCustomForm& form) {
    As<TEdit>(form.FindComponent("edConName"))->SetText("方案一");
    As<TButton>(form.FindComponent("btnOk"))->Click();
  });
  dialog->btnInsertClick(nullptr);
  // One save asks the window to load its menu once.
  EXPECT_EQ(window->MenuLoads, 1);
  ASSERT_EQ(dialog->lstCondition->Items()->Count(), 1);
  AnsiString renamed = "方案二";
  dialog->lstConditionEdited(nullptr, dialog->lstCondition->Items()->Item(0), renamed);
  EXPECT_EQ(entry->Caption(), "方案二");
  EXPECT_EQ(window->MenuLoads, 1);  // a rename changes the item in place
  dialog->lstCondition->SetSelected(dialog->lstCondition->Items()->Item(0));
  // In the VCL a list view takes over the edited caption after OnEdited returns. The handler was
  // called directly above, so the test sets the caption itself before deleting by it.
  dialog->lstCondition->Items()->Item(0)->SetCaption(renamed);
  w.Driver().AnswerWith(mrYes);
  dialog->btnDeleteClick(nullptr);
  EXPECT_EQ(window->MenuLoads, 2);
  EXPECT_EQ(dialog->lstCondition->Items()->Count(), 0);
  // The window owns the menu, its entry and the dialog, so freeing it releases them too, and none
  // of those pointers may be used afterwards.
  window->Free();
}

}  // namespace

VCL_IMPLEMENT_CLASS(TSchemeMenuWindow)

}  // namespace dizo::test
