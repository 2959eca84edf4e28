// The search dialog: the search over a grid's dataset (directions, origins,
// case, whole words, double-byte texts), the window's steps and messages,
// its field list and linked texts, and its look.
#include "dialogs/MzSearch.h"

#include <gtest/gtest.h>

#include "controls/MzRadioButton.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A grid over NAME, CODE and NOTE (NOTE hidden), the cursor on the first.
struct SearchGrid {
  // The form comes first because the members after it pass it as their owner in their own
  // initializers, which run in declaration order. Moving it below them would hand them an
  // uninitialised pointer.
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TwwDBGrid* grid = new TwwDBGrid(form);
  // The fields must be defined before CreateDataSet, and labels and visibility are set afterwards
  // because the field objects exist only then. The grid is linked after the rows are in.
  explicit SearchGrid(std::initializer_list<std::pair<const char*, const char*>> rows) {
    ds->FieldDefs().Add("NAME", ftString, 20);
    ds->FieldDefs().Add("CODE", ftString, 10);
    ds->FieldDefs().Add("NOTE", ftString, 10);
    ds->CreateDataSet();
    ds->FieldByName("NAME")->SetDisplayLabel("Name");
    ds->FieldByName("CODE")->SetDisplayLabel("Code");
    ds->FieldByName("NOTE")->Visible = false;
    for (const auto& [name, code] : rows) {
      ds->Append();
      ds->FieldByName("NAME")->SetAsString(name);
      ds->FieldByName("CODE")->SetAsString(code);
      ds->Post();
    }
    // Appending leaves the cursor on the last row. Going back to the first gives the tests a known
    // start, so a search from the cursor begins after record 1.
    ds->First();
    src->SetDataSet(ds);
    grid->SetParent(form);
    grid->SetDataSource(src);
    form->SetBounds(0, 0, 400, 200);
  }
  // Freeing the form also destroys the dataset, the source and the grid it owns, so none of them
  // may be deleted separately.
  ~SearchGrid() { form->Free(); }
  int RecNo() const { return ds->RecNo(); }
  // Puts the text first and gives the rarer options defaults. Of the four flags in a row, the
  // order is fromBeginning, backward, whole, caseSens, so a swapped pair would still compile.
  bool Search(const char* text, bool fromBeginning, bool backward, bool whole = false, bool caseSens = false,
              const char* field = "NAME") {
    return SearchDataSet(grid, field, text, fromBeginning, backward, whole, caseSens);
  }
};

TEST(SearchDataSet, CaseFoldedFromTheBeginningThenOnFromTheCursor) {
  SearchGrid g({{"Apple", "1"}, {"apple", "2"}, {"Pear", "3"}});
  // The cursor is put on the last record so that a hit on record 1 can come only from starting
  // over, not from going on from the cursor.
  g.ds->Last();
  EXPECT_TRUE(g.Search("APP", true, false));
  EXPECT_EQ(g.RecNo(), 1);
  // Now the origin is the cursor: record 1 is skipped although it matches, and "apple" in record 2
  // matches "APP" because case is folded.
  EXPECT_TRUE(g.Search("APP", false, false));
  EXPECT_EQ(g.RecNo(), 2);
  EXPECT_FALSE(g.Search("APP", false, false));
  EXPECT_EQ(g.RecNo(), 2) << "not found: the cursor stays where it was";
  // Case-sensitive: only the record spelled so.
  EXPECT_TRUE(g.Search("app", true, false, false, true));
  EXPECT_EQ(g.RecNo(), 2);
  // No record holds "APP" in capitals, since "Apple" has "App". The search runs from the
  // beginning, yet the cursor must return to record 2 when it fails.
  EXPECT_FALSE(g.Search("APP", true, false, false, true));
  EXPECT_EQ(g.RecNo(), 2);
}

TEST(SearchDataSet, DirectionsAndOrigins) {
  // Each name contains "x", so for that text the record found depends on the start and the
  // direction alone. "x2" and "x3" single out one record.
  SearchGrid g({{"x1", "a"}, {"x2", "b"}, {"x3", "c"}});
  struct Case {
    int start;
    const char* text;
    bool fromBeginning, backward, found;
    int end;
  } cases[] = {
      {1, "x", true, true, true, 3},      // backward from the beginning starts at the last record
      {3, "x", false, false, false, 3},   // forward from the last record: nothing after it
      {1, "x", false, true, false, 1},    // backward from the first: nothing before it
      {2, "x", false, true, true, 1},     // backward from the cursor: the record before
      {2, "x2", false, false, false, 2},  // never the record the search starts on
      {2, "x2", true, false, true, 2},    // from the beginning it can be
      {1, "X3", true, true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + c.text + (c.backward ? " back" : " fwd"));
    // Each case sets its own start, so the result of one does not carry over into the next. With
    // start 2, text "x" and backward from the cursor, record 1 is the nearest match.
    g.ds->SetRecNo(c.start);
    EXPECT_EQ(g.Search(c.text, c.fromBeginning, c.backward), c.found);
    EXPECT_EQ(g.RecNo(), c.end);
  }
}

TEST(SearchDataSet, WholeWordsAndBlankTexts) {
  SearchGrid g({{"Applesauce", "1"}, {"   ", "2"}, {"apple", "3"}});
  // "Applesauce" comes first and contains the text, so reaching record 3 proves that whole-word
  // matching compares the entire field. Case is still folded: "APPLE" equals "apple".
  EXPECT_TRUE(g.Search("APPLE", true, false, true));
  EXPECT_EQ(g.RecNo(), 3) << "whole words: the equal text only";
  // Record 2 holds three spaces and still equals the empty text, so blanks do not count in this
  // comparison. "Applesauce" before it is passed over because it is not blank.
  EXPECT_TRUE(g.Search("", true, false, true));
  EXPECT_EQ(g.RecNo(), 2) << "an empty text equals a blank field";
  EXPECT_TRUE(g.Search("", true, false, false));
  EXPECT_EQ(g.RecNo(), 1) << "an empty text occurs in every text";
}

TEST(SearchDataSet, TheColumnOfTheFieldAndAPendingEdit) {
  SearchGrid g({{"one", "K1"}, {"two", "K2"}});
  // The grid shows CODE first: the column is found by its field, not by the
  // field's place in the dataset.
  g.grid->Selected()->SetText("CODE\t10\tCode\nNAME\t20\tName");
  // CODE is the grid's first column but the dataset's second field. Taking the field's index as
  // the column would look for "k2" among the names and find nothing.
  EXPECT_TRUE(g.Search("k2", true, false, false, false, "CODE"));
  EXPECT_EQ(g.RecNo(), 2);
  EXPECT_TRUE(g.Search("ONE", true, false, false, false, "NAME"));
  EXPECT_EQ(g.RecNo(), 1);
  // A pending edit is posted first.
  g.ds->Edit();
  // Record 1 goes from "one" to "three" and is left unposted. Finding "THREE" and then seeing
  // dsBrowse shows that the search stored the edit and did not cancel it.
  g.ds->FieldByName("NAME")->SetAsString("three");
  EXPECT_TRUE(g.Search("THREE", true, false));
  EXPECT_EQ(g.ds->State(), dsBrowse);
  EXPECT_EQ(g.ds->FieldByName("NAME")->AsString(), "three");
  // An unknown field name raises an exception instead of returning false, so a caller can tell a
  // wrong field from a text that is not there.
  EXPECT_THROW(g.Search("x", true, false, false, false, "NOSUCH"), EDatabaseError);
}

TEST(SearchDataSet, DoubleByteTextsMatchByWholeCharacters) {
  // The code page is shared by the whole process, so the old one is kept and put back at the end.
  // Tests that run later would otherwise read their texts as Big5.
  const UINT acp = GetACP();
  SetACP(950);
  {
    // Big5 A4 61 has the byte of "a" as its trail byte; A4 41 is another
    // character with "A" there.
    SearchGrid g({{"\xA4\x61", "1"},
                  {"\xA4\x61"
                   "a",
                   "2"},
                  {"\xA4\x41", "3"}});
    // Record 1 is the single character A4 61, whose second byte equals "a". Comparing byte by byte
    // would stop there. Record 2 is A4 61 61, where the third byte is a real letter and matches
    // the folded "A".
    EXPECT_TRUE(g.Search("A", true, false));
    EXPECT_EQ(g.RecNo(), 2) << "no match inside a character, the letter after it matches";
    EXPECT_TRUE(g.Search("\xA4\x61", true, false));
    EXPECT_EQ(g.RecNo(), 1);
    // If case folding touched trail bytes, A4 41 and A4 61 would become equal, and this search
    // from the beginning would stop at record 1 instead of record 3.
    EXPECT_TRUE(g.Search("\xA4\x41", true, false));
    EXPECT_EQ(g.RecNo(), 3) << "a trail byte is never upper-cased";
    EXPECT_TRUE(g.Search("\xA4\x61", true, false, true));
    EXPECT_EQ(g.RecNo(), 1);
  }
  SetACP(acp);
}

TEST(SearchDataSet, TextMatchTable) {
  // Checks the comparison by itself, without a grid or cursor. The rows pair a part with a whole
  // text, folded with exact case, and end with a search text longer than the field, which cannot
  // match.
  struct Case {
    const char *field, *text;
    bool whole, caseSens, match;
  } cases[] = {
      {"Apple", "ppl", false, false, true},  {"Apple", "PPL", false, true, false},
      {"Apple", "apple", true, false, true}, {"Apple", "appl", true, false, false},
      {"", "", true, false, true},           {"abc", "", false, false, true},
      {"abc", "abcd", false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchTextMatches(c.field, c.text, c.whole, c.caseSens), c.match) << c.field << "/" << c.text;
}

class SearchDialogTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the grid's form goes before the driver. The dialog
  // is owned by that form and freed with it, which is why the fixture has no destructor.
  TScriptedModalDriver driver;
  SearchGrid g{{"Apple", "1"}, {"apple", "2"}, {"Pear", "3"}};
  TMzSearchDialog* dlg = new TMzSearchDialog(g.form);
  // The driver records windows and message boxes in one list. This picks out the message boxes, so
  // tests can count them without counting the search window itself.
  std::vector<TModalRecord> Messages() const {
    std::vector<TModalRecord> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r);
    return out;
  }
};

// The component's properties as form definitions and the property
// routines see them, with their defaults; setting the grid or the texts
// by name links them as the setters do.
TEST_F(SearchDialogTest, PublishedPropertiesAndTheirDefaults) {
  const struct {
    const char *name, *value;
  } enums[] = {{"Direction", "sdForward"}, {"Origin", "soFromCursor"}, {"SortFields", "sfSortByFieldName"}};
  for (const auto& e : enums) EXPECT_EQ(GetEnumProp(dlg, e.name), e.value) << e.name;
  // The values are written by name and then read from the members directly, which proves that the
  // published property and the member share one storage.
  SetEnumProp(dlg, "Direction", "sdBackward");
  SetEnumProp(dlg, "Origin", "soFromBeginning");
  SetEnumProp(dlg, "SortFields", "sfSortByFieldNo");
  EXPECT_EQ(dlg->Direction, sdBackward);
  EXPECT_EQ(dlg->Origin, soFromBeginning);
  EXPECT_EQ(dlg->SortFields, sfSortByFieldNo);
  EXPECT_EQ(GetStrProp(dlg, "Caption"), "Search text");
  EXPECT_EQ(GetOrdProp(dlg, "ShowMessages"), 1);
  for (const char* event : {"AfterSearch", "BeforeSearch", "OnInitDialog", "OnSelectField"})
    EXPECT_TRUE(IsPublishedProp(dlg, event)) << event;
  // Linking the grid is enough to give the dialog its dataset, which it reaches through the grid.
  // No separate dataset property is set here.
  SetObjectProp(dlg, "SearchGrid", g.grid);
  EXPECT_EQ(dlg->SearchGrid(), g.grid);
  EXPECT_EQ(dlg->GetDataSet(), g.ds);
  auto* intl = new TMzUserIntl(g.form);
  SetObjectProp(dlg, "UserIntl", intl);
  EXPECT_EQ(dlg->UserIntl(), intl);
  // The linked texts' parts and their defaults.
  auto* info = As<TMzUserDialogInfo>(GetObjectProp(intl, "UserDialogInfo"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetStrProp(info, "ChkCaseSentitive"), "&Case sentitive");
  EXPECT_EQ(GetStrProp(info, "RbFromCursor"), "&From cursor");
  auto* messages = As<TMzUserMessages>(GetObjectProp(intl, "UserMessages"));
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(GetStrProp(messages, "SearchedTextNotFound"), "Search string \"%s\" not found");
  // NoDataSet is left out of the published properties, so a form definition cannot carry it. Code
  // can still assign it, as the next test does.
  EXPECT_FALSE(IsPublishedProp(messages, "NoDataSet"));
  auto* font = As<TFont>(GetObjectProp(intl, "DialogFont"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Name(), "MS Sans Serif");
  EXPECT_EQ(font->Size(), 9);
}

TEST_F(SearchDialogTest, NoDataSetRaisesBeforeAnyWindow) {
  // The inner handler checks the message and rethrows, so the outer macro still sees the exception
  // type. Without the rethrow the check for ESearchError would fail.
  EXPECT_THROW(
      {
        try {
          dlg->Execute();
        } catch (const ESearchError& e) {
          EXPECT_EQ(e.Message, "DataSource does not reference an active DataSet");
          throw;
        }
      },
      ESearchError);
  // With a grid linked but its dataset closed, Execute must raise the same error as with no grid
  // at all.
  dlg->SetSearchGrid(g.grid);
  g.ds->Close();
  EXPECT_THROW(dlg->Execute(), ESearchError);
  EXPECT_TRUE(driver.Records.empty()) << "no window was shown";
  // The linked texts' message wins.
  auto* intl = new TMzUserIntl(g.form);
  intl->UserMessages()->NoDataSet = "no data";
  dlg->SetUserIntl(intl);
  try {
    dlg->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const ESearchError& e) {
    EXPECT_EQ(e.Message, "no data");
  }
}

TEST_F(SearchDialogTest, NextStepsThroughTheMatchesAndReportsTheEnd) {
  dlg->SetSearchGrid(g.grid);
  dlg->Origin = soFromBeginning;
  std::vector<int> at;
  std::vector<bool> afterFound;
  // AfterSearch runs once for each click that searches, also for the one that finds nothing. The
  // collected flags are compared with the record numbers after the window has closed.
  dlg->AfterSearch = TMzAfterExecuteEvent::Function(
      [&](TObject*, TfrmSearchDlg*, bool& found) { afterFound.push_back(found); });
  bool shownBeforeActivate = false;
  // The answer is only stored here and runs inside Execute while the window is open. Dialog() must
  // already point to the window then, and is null again once Execute returns.
  driver.Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    shownBeforeActivate = dlg->Dialog() == &f;
    EXPECT_EQ(f.Caption(), "Search text");
    EXPECT_TRUE(f.rbBeginning->Checked());
    f.cbbFields->SetItemIndex(1);  // "Name" after "Code"
    f.cbbText->SetText("APP");
    // The first click searches from the beginning and finds record 1, the second goes on to record
    // 2, and the third finds nothing and stays there. Without the switch of origin each click
    // would find record 1 again.
    for (int i = 0; i < 3; ++i) {
      f.btnNext->Click();
      at.push_back(g.RecNo());
      EXPECT_TRUE(f.rbCursor->Checked()) << "after a search from the beginning the next goes on";
    }
    f.btnClose->Click();
  });
  EXPECT_FALSE(dlg->Execute()) << "its own buttons never give OK";
  EXPECT_TRUE(shownBeforeActivate);
  EXPECT_EQ(at, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(afterFound, (std::vector<bool>{true, true, false}));
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Text, "Search string \"APP\" not found");
  EXPECT_EQ(msgs[0].Type, mtInformation);
  EXPECT_EQ(dlg->LastSearchText(), "APP");
  EXPECT_EQ(dlg->Dialog(), nullptr);
  // The text is carried to the next Execute; the options start again.
  driver.Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    EXPECT_EQ(f.cbbText->Text(), "APP");
    EXPECT_TRUE(f.rbBeginning->Checked());
  });
  dlg->Execute();
}

TEST_F(SearchDialogTest, BlankTextAndBeforeSearch) {
  dlg->SetSearchGrid(g.grid);
  int before = 0;
  dlg->BeforeSearch = TMzOnInitSearchDlgEvent::Function([&](TObject*, TfrmSearchDlg*) {
    // The event comes before the blank check: the first click, with a blank text, already counts
    // as 1, so the second click, with "Pear", is the one aborted. Abort raises a silent exception,
    // so no message box is added.
    if (++before == 2) Abort();
  });
  driver.Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    f.cbbFields->SetItemIndex(1);
    f.cbbText->SetText("");
    f.btnNext->Click();  // blank: the error box, no search
    f.cbbText->SetText("Pear");
    f.btnNext->Click();  // stopped by BeforeSearch
    EXPECT_EQ(g.RecNo(), 1);
    f.btnNext->Click();
    EXPECT_EQ(g.RecNo(), 3);
  });
  dlg->Execute();
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Text, "The search string cannot be blank.");
  EXPECT_EQ(msgs[0].Type, mtError);
  EXPECT_EQ(before, 3);
  // Without messages an empty text is searched like any other.
  dlg->ShowMessages = false;
  dlg->BeforeSearch = nullptr;
  // Messages() reads the records of both runs, so the first run's error box has to be cleared
  // before the empty list below can mean anything.
  driver.Records.clear();
  g.ds->First();
  driver.Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    f.cbbFields->SetItemIndex(1);
    f.cbbText->SetText("");
    // The cursor is on record 1 and the origin is the cursor, so the empty text, which occurs in
    // any text, matches the next record, number 2.
    f.btnNext->Click();
    EXPECT_EQ(g.RecNo(), 2);
    f.cbbText->SetText("nothing");
    f.btnNext->Click();
  });
  dlg->Execute();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SearchDialogTest, FieldListOrderSelectionAndKeys) {
  dlg->SetSearchGrid(g.grid);
  std::vector<AnsiString> items, names, selected;
  dlg->OnSelectField = TMzSelectFieldEvent::Function(
      [&](TObject*, TfrmSearchDlg*, const AnsiString& field, const AnsiString& label) {
        selected.push_back(field + "/" + label);
      });
  // Shared by both runs: it copies the list out of the window, because the window's controls can't
  // be relied on after Execute returns. It also checks that the first field is preselected.
  auto read = [&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    items.clear();
    for (int i = 0; i < f.cbbFields->Items()->Count(); ++i) items.push_back(f.cbbFields->Items()->Strings(i));
    names = f.FieldNames();
    EXPECT_EQ(f.cbbFields->ItemIndex(), 0);
    EXPECT_GT(f.cbbFields->ItemHeight, 2);
  };
  driver.Answer([&](TCustomForm& form) {
    read(form);
    auto& f = static_cast<TfrmSearchDlg&>(form);
    f.cbbFields->SetItemIndex(1);
    // Setting the index from code does not raise OnChange, so the event is called by hand. The
    // single entry expected in selected depends on this.
    f.cbbFields->OnChange(f.cbbFields);
    // Enter in the text box searches, Esc closes.
    f.cbbText->SetText("PEAR");
    Word key = VK_RETURN;
    f.cbbTextKeyDown(f.cbbText, key, {});
    EXPECT_EQ(g.RecNo(), 3);
    key = VK_ESCAPE;
    f.cbbTextKeyDown(f.cbbText, key, {});
  });
  dlg->Execute();
  EXPECT_EQ(items, (std::vector<AnsiString>{"Code", "Name"})) << "sorted by label; hidden fields left out";
  // The field names run parallel to the labels shown: index i in both lists means the same field.
  // Sorting has to move the two together, or a search would use the wrong column.
  EXPECT_EQ(names, (std::vector<AnsiString>{"CODE", "NAME"}));
  EXPECT_EQ(selected, (std::vector<AnsiString>{"NAME/Name"}));
  dlg->SortFields = sfSortByFieldNo;
  driver.Answer(read);
  dlg->Execute();
  EXPECT_EQ(items, (std::vector<AnsiString>{"Name", "Code"})) << "in dataset order";
}

TEST_F(SearchDialogTest, LinkedTextsAndTheWindowsLook) {
  dlg->SetSearchGrid(g.grid);
  auto* intl = new TMzUserIntl(g.form);
  // Three texts are changed and the rest keep their defaults. That is why the close button is
  // still expected to read "Cl&ose".
  TMzUserDialogInfo info;
  info.BtnNext = "Find next";
  info.GrpOrigin = "Start";
  info.RbFromBeginning = "From the top";
  intl->SetUserDialogInfo(&info);
  intl->DialogFont()->SetSize(10);
  dlg->SetUserIntl(intl);
  int inits = 0;
  dlg->OnInitDialog = TMzOnInitSearchDlgEvent::Function([&](TObject*, TfrmSearchDlg* d) {
    ++inits;
    EXPECT_EQ(d->btnNext->Caption(), "Find next") << "the texts are applied before the init event";
  });
  driver.Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    EXPECT_EQ(f.grpOrigin->Caption(), "Start");
    EXPECT_EQ(f.rbBeginning->Caption(), "From the top");
    EXPECT_EQ(f.btnClose->Caption(), "Cl&ose");
    EXPECT_EQ(f.Font()->Size(), 10);
    auto shot = FormShot(f, "search_window");
    EXPECT_EQ(shot->Width(), f.ClientWidth());
  });
  dlg->Execute();
  EXPECT_EQ(inits, 1);
  // Assigning copies all three parts.
  auto* other = new TMzUserIntl(g.form);
  other->Assign(intl);
  EXPECT_EQ(other->UserDialogInfo()->BtnNext, "Find next");
  EXPECT_EQ(other->DialogFont()->Size(), 10);
  // A freed grid or text component is forgotten.
  delete intl;
  // The dialog must drop its link when the linked component is destroyed. A pointer kept here
  // would be used by the next Execute when it applies the texts.
  EXPECT_EQ(dlg->UserIntl(), nullptr);
}

}  // namespace
}  // namespace dizo::test
