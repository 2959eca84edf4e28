// The document window's quick search: Ctrl+F's command on a data grid opens
// "快速定位" over that grid with its field preselected, finds records, shows
// E 000032 for a blank text and a miss, moves the grid's field with the
// list, and keeps the packet fetch off while it runs.
#include <gtest/gtest.h>

#include "datamodules/dmBase.h"
#include "dialogs/DialogRegistration.h"
#include "dialogs/MzSearch.h"
#include "forms/QuickSearch.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/vcl/Menus.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

class QuickSearchTest : public ::testing::Test {
 protected:
  QuickSearchTest() {
    // The registration is shared by the whole process, so the destructor clears it again and later
    // tests start without the search.
    RegisterDocumentDialogs();
    // With "%s" as the whole template, the message shows the text the dialog passes in, which the
    // tests then look for.
    w.world.env.host->Messages["E000032"] = "%s";
    // The window owns the data set, the data source and the grid, so the fixture does not free
    // them itself.
    auto* ds = new TClientDataSet(w.window.get());
    ds->FieldDefs().Add("TA001", ftString, 4);
    ds->FieldDefs().Add("TA005", ftString, 30);
    ds->CreateDataSet();
    ds->FieldByName("TA001")->SetDisplayLabel("单别");
    ds->FieldByName("TA005")->SetDisplayLabel("变更原因");
    // Apple and apple differ only in case and neither comes first, so a search for "APP" has to
    // move the cursor, and the record it stops on shows that case is ignored.
    for (const char* reason : {"换料", "Apple", "apple"}) {
      ds->Append();
      ds->FieldByName("TA001")->SetAsString("EC01");
      ds->FieldByName("TA005")->SetAsString(reason);
      ds->Post();
    }
    // Appending leaves the cursor on the last record; the tests count on starting from the first.
    ds->First();
    auto* src = new TDataSource(w.window.get());
    src->SetDataSet(ds);
    grid = new TwwDBGrid(w.window.get());
    grid->SetParent(w.window.get());
    grid->SetDataSource(src);
    // TA005 is not the first field, so a dialog that merely chose the first entry would fail the
    // preselection check.
    grid->SetSelectedField(ds->FieldByName("TA005"));
    data = ds;
    w.window->Show();
    w.window->FocusControl(grid);
  }
  ~QuickSearchTest() override { RegisterQuickSearch({}); }
  std::vector<AnsiString> MessageTexts() const {
    std::vector<AnsiString> out;
    for (const auto& r : w.Messages()) out.push_back(r.Text);
    return out;
  }
  TDialogsWorld w;
  TwwDBGrid* grid = nullptr;
  TDataSet* data = nullptr;
};

TEST_F(QuickSearchTest, FindsOnTheFocusedGridWithItsFieldPreselected) {
  AnsiString caption, field;
  // Starts as true so that the later check passes only if the answer ran and saw the flag switched
  // off.
  bool fetchDuring = true;
  // The answer is queued before the click, because the dialog runs modally inside Click and the
  // values can be read only while it is open.
  w.Driver().Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    caption = f.Caption();
    field = f.SelectedFieldName();
    if (auto* dm = As<TdmBase>(w.window->DataModule)) fetchDuring = dm->FetchFlag;
    f.cbbText->SetText("APP");
    f.btnNext->Click();
  });
  w.window->mnSearch->Click();
  EXPECT_EQ(caption, "快速定位");
  EXPECT_EQ(field, "TA005") << "the grid's selected field";
  EXPECT_EQ(data->FieldByName("TA005")->AsString(), "Apple");
  if (auto* dm = As<TdmBase>(w.window->DataModule)) {
    EXPECT_FALSE(fetchDuring) << "no packet fetch while searching";
    EXPECT_TRUE(dm->FetchFlag) << "restored afterwards";
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(QuickSearchTest, BlankTextAndMissShowTheCodedMessage) {
  w.Driver().Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmSearchDlg&>(form);
    // Empty, and blanks only: nothing is searched.
    for (const char* blank : {"", "  "}) {
      f.cbbText->SetText(blank);
      f.btnNext->Click();
    }
    f.cbbText->SetText("nothing");
    f.btnNext->Click();
    // Choosing a field makes it the grid's.
    f.cbbFields->SetItemIndex(f.cbbFields->Items()->IndexOf("单别"));
    // Called by hand, because in the VCL setting ItemIndex from code does not fire OnChange.
    f.cbbFields->OnChange(f.cbbFields);
  });
  w.window->mnSearch->Click();
  const auto texts = MessageTexts();
  // Two blank texts and one miss make three messages. ASSERT stops the test here, since the lines
  // below index into the list.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("查找的值不可为空。"), AnsiString::npos) << texts[0];
  EXPECT_NE(texts[1].find("查找的值不可为空。"), AnsiString::npos) << texts[1];
  EXPECT_NE(texts[2].find("\"nothing\"没有找到"), AnsiString::npos) << texts[2];
  EXPECT_EQ(grid->SelectedField()->FieldName, "TA001");
  EXPECT_EQ(data->RecNo(), 1) << "nothing found: the cursor stays";
}

TEST_F(QuickSearchTest, OnlyOnAGrid) {
  // With no focused control there is no grid to search, although the window still holds one.
  w.window->FocusControl(nullptr);
  w.window->mnSearch->Click();
  EXPECT_TRUE(w.Driver().Records.empty()) << "no grid, no window";
  // Takes the dialog away and gives the focus back to the grid, so that only the missing
  // registration can explain why nothing opens.
  RegisterQuickSearch({});
  w.window->FocusControl(grid);
  w.window->mnSearch->Click();
  EXPECT_TRUE(w.Driver().Records.empty()) << "without the dialog the command does nothing";
}

}  // namespace
}  // namespace dizo::test
