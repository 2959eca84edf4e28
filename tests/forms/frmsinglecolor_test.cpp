// The single-table window's colour conditions against the in-process
// server: the rules of the program's colour document, the owner-drawn
// colour menu, the filter's condition within the last query, a filter the
// server refuses, the row colours and the colour hint of the head grid, and
// the colour button with a scripted colour dialog.
#include <gtest/gtest.h>

#include "forms/ColorFilterDialog.h"
#include "kernel/ColorComponents.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmSingleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A colour dialog that answers from its script.
class TScriptedColorDialog : public TComponent, public IColorFilterDialog {
 public:
  explicit TScriptedColorDialog(TComponent* owner) : TComponent(owner) {}
  bool Accept = true, KeepColorManage = true;
  // The default -1 matches no index in Execute's loop, so an accepted run then leaves every
  // condition unselected.
  int Select = -1;  // the condition the person checks
  int Runs = 0;
  bool Execute(bool ColorManage, TColorConditions* Conditions) override {
    ++Runs;
    // A cancel returns before Conditions is touched, so the caller keeps the selection it had. The
    // run is counted all the same.
    if (!Accept) return false;
    // Every flag is rewritten, not only the chosen one, so a selection left by an earlier run or
    // menu click goes away. With Select = 0 and three conditions the flags become 1, 0, 0.
    for (int i = 0; i < Conditions->Count(); ++i) Conditions->GetItem(i)->Selected = i == Select ? 1 : 0;
    return true;
  }
  bool GetColorManage() override { return KeepColorManage; }
  TComponent* Component() override { return this; }
};

// Set by the factory that the fixture registers, each time it makes a dialog, so it points to the
// newest one. Nothing here deletes it: the dialog is constructed with the owner component handed
// to the factory, and the pointer must not be used once that owner is gone.
TScriptedColorDialog* lastDialog = nullptr;

struct TDeleter {
  // A VCL form is released with Free. One that is already being destroyed is skipped, because a
  // second Free would destroy it twice.
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TWindow = std::unique_ptr<TfrmSingleTest, TDeleter>;

// The windows are locals of the test bodies and so are freed before this fixture's world, whose
// host and database they work with. Anything that a window reads while opening has to be prepared
// before Open is called.
class SingleColorTest : public ::testing::Test {
 protected:
  SingleColorTest() {
    // This has to be registered before Open, because the tests expect lastDialog to be set once
    // the window is shown. The factory is process-wide, so the destructor takes it out again.
    RegisterColorFilterDialogFactory([](TComponent* owner, const TColorConditions*) {
      return lastDialog = new TScriptedColorDialog(owner);
    });
    // The %s carries the text that is passed along with the code, so a test can compare both at
    // once, as the failing filter does.
    world.env.host->Messages["E000032"] = "E000032 %s";
    world.env.host->Messages["W000001"] = "W000001";
    SetColorManage(true);
  }
  ~SingleColorTest() override {
    RegisterColorFilterDialogFactory({});
    lastDialog = nullptr;
  }

  // The user's colour-management setting for the program, as the options
  // dialog stores it.
  void SetColorManage(bool on) {
    // Off is stored as a missing row, not as a value of 'False'. Deleting first also means that
    // switching on twice leaves one row. The row belongs to the user admin, which is Open's
    // default user.
    world.env.db->Exec("DELETE FROM ADMUD WHERE UD001='admin' AND UD003='InputSettings003/IsColorManage'", {});
    if (on)
      world.env.db->Exec(
          "INSERT INTO ADMUD (COMPANY, CREATOR, FLAG, UD001, UD002, UD003, UD004) VALUES ('01', 'admin', 1, "
          "'admin', 'DIZO27', 'InputSettings003/IsColorManage', 'True')",
          {});
  }
  // The window shown.
  TWindow Open(const char* user = "admin") {
    // The form is created without an owner, so the returned pointer alone decides when it is
    // freed. The cast holds because the class asked for is TfrmSingleTest itself.
    TWindow w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    // This is an EXPECT because a fatal ASSERT returns without a value and cannot stand in a
    // function that returns the window.
    EXPECT_TRUE(w->Initialize(VarArrayOf({user, "01", "DEMO", Integer(0), AnsiString("9.0")})));
    w->Show();
    return w;
  }
  // The driver's records are not all messages, so only those flagged IsMessage are collected, in
  // the order in which they were shown.
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> out;
    for (const auto& r : world.env.driver.Records)
      if (r.IsMessage) out.push_back(r.Text);
    return out;
  }
  // The head opened with the condition as a query does.
  static void Query(TfrmSingleTest& w, const AnsiString& condition) {
    // The tests later compare LastCondition with exactly the text passed here, so the condition
    // must reach the window unaltered.
    w.OpenWithCondition(w.Dm()->cdsMain, condition, "");
  }
  // The values of a head column over the browse list.
  static std::vector<AnsiString> Column(TfrmSingleTest& w, const char* name) {
    std::vector<AnsiString> out;
    // This moves the window's own dataset and leaves it at the end. A test that needs a certain
    // row must position it again afterwards.
    TDataSet* head = w.Dm()->cdsMain;
    for (head->First(); !head->Eof(); head->Next()) out.push_back(head->FieldByName(name)->AsString());
    return out;
  }
  // Expected counts are asked from the database instead of being written as literals, so they
  // follow the seeded rows. Company '01' is the one that Open passes to Initialize.
  size_t StoredRows(const std::string& where) {
    return world.env.db->Query("SELECT TA002 FROM BOMTA WHERE COMPANY='01' AND " + where, {}).size();
  }

  TFormsWorld world;
};

TEST_F(SingleColorTest, TheHeadGridsConditionsMakeTheColourMenuAndDialog) {
  TWindow w = Open();
  ASSERT_TRUE(w->IsColorManage);
  ASSERT_NE(w->HeadColorConditions(), nullptr);
  TMenuItem* items = w->pmColorCondition->Items();
  ASSERT_EQ(items->Count(), 3);
  // The order matters beyond this test: others address the conditions by index, with 0 for the
  // unconfirmed documents (TA007='N'), 1 for the voided ones (TA007='V') and 2 for the urgent
  // changes.
  const char* captions[] = {"未审核", "已作废", "紧急变更"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items->Items(i)->Name(), "mnuColor" + IntToStr(i));
    EXPECT_EQ(items->Items(i)->Caption(), captions[i]);
  }
  EXPECT_TRUE(w->pmColorCondition->OwnerDraw);
  EXPECT_NE(lastDialog, nullptr);
  EXPECT_TRUE(w->ColorButton->Visible());
  // Without colour management: no rules, no menu, no button.
  SetColorManage(false);
  // The setting changed after the first window was opened, so a second window is needed to see it
  // read as off.
  TWindow plain = Open();
  EXPECT_FALSE(plain->IsColorManage);
  EXPECT_EQ(plain->ColorComponents, nullptr);
  EXPECT_EQ(plain->pmColorCondition->Items()->Count(), 0);
  EXPECT_FALSE(plain->ColorButton->Visible());
}

TEST_F(SingleColorTest, MenuItemsAreDrawnInTheirConditionsColours) {
  TWindow w = Open();
  TColorConditions* conditions = w->HeadColorConditions();
  ASSERT_NE(conditions, nullptr);
  conditions->GetItem(1)->BkColor = "";  // a condition without a back colour
  TBitmap bitmap;
  bitmap.SetWidth(200);
  bitmap.SetHeight(20);
  TCanvas* canvas = bitmap.Canvas();
  // A TColor holds blue, green and red from the high byte down, so 255 is pure red, 16777215 is
  // white and 8421504 is a middle grey. Selecting item 2 replaces its back colour with clHighlight
  // but leaves its text white, and item 1, whose back colour was emptied above, falls back to
  // clMenu.
  struct Case {
    int item;
    bool selected;
    TColor back, fore;
  } cases[] = {
      {0, false, TColor(16777215), TColor(255)},
      {2, false, TColor(255), TColor(16777215)},
      {2, true, clHighlight, TColor(16777215)},
      {1, false, clMenu, TColor(8421504)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    w->ColorMenuDrawItem(w->pmColorCondition->Items()->Items(c.item), canvas, TRect{0, 0, 200, 20},
                         c.selected);
    EXPECT_EQ(canvas->Brush()->Color(), c.back);
    EXPECT_EQ(canvas->Font()->Color(), c.fore);
  }
}

TEST_F(SingleColorTest, FilterConditionsWithinTheLastQuery) {
  TWindow w = Open();
  TColorConditions* conditions = w->HeadColorConditions();
  ASSERT_NE(conditions, nullptr);
  // Each selected value gets its own brackets and they are joined with "or"; the last query is
  // bracketed and joined in front with "and". So "TA001='A'" with "TA010='Y'" gives "(TA001='A')
  // and ((TA010='Y'))". A blank last query drops out, and so does one equal to the selected
  // condition. "$$INVMB" becomes "DB1..INVMB" when the broker's database is DB1.
  struct Case {
    const char* last;
    std::vector<const char*> selected;
    const char* database;
    const char* expected;
  } cases[] = {
      {"TA001='A'", {"TA010='Y'"}, "DEMO", "(TA001='A') and ((TA010='Y'))"},
      {"TA001='A'", {}, "DEMO", "TA001='A'"},  // nothing selected: the last query
      {"", {"TA010='Y'"}, "DEMO", "(TA010='Y')"},
      {"  ", {"TA010='Y'"}, "DEMO", "(TA010='Y')"},
      {"TA010='Y'", {"TA010='Y'"}, "DEMO", "(TA010='Y')"},  // already within it
      {"", {"a=1", "b=2"}, "DEMO", "(a=1) or (b=2)"},
      {"", {"TA004 IN (SELECT MB001 FROM $$INVMB)"}, "DB1", "(TA004 IN (SELECT MB001 FROM DB1..INVMB))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The list belongs to the window, so emptying and refilling it here replaces the rules loaded
    // from the colour document for this window.
    conditions->Clear();
    for (const char* value : c.selected) {
      TColorCondition* condition = conditions->Add();
      condition->Value = value;
      condition->Selected = 1;
    }
    // Every case also holds a condition whose Selected is left at its default. Its text must not
    // turn up in the result, not even in the case with nothing selected.
    conditions->Add()->Value = "not selected";
    w->LastCondition = c.last;
    w->Broker->DataBase = c.database;
    EXPECT_EQ(w->ColorFilterCondition(), c.expected);
  }
}

TEST_F(SingleColorTest, AMenuConditionFiltersTheListAndKeepsTheLastQuery) {
  TWindow w = Open();
  Query(*w, "BOMTA.TA001='EC01'");
  const size_t all = w->Dm()->cdsMain->RecordCount();
  // With no rows from the query, the filter checks below would compare empty lists and show
  // nothing.
  ASSERT_GT(all, 0u);
  w->ColorMenuClick(w->pmColorCondition->Items()->Items(0));
  // Only the unconfirmed documents of the query, LastCondition unchanged.
  std::vector<AnsiString> states = Column(*w, "TA007");
  // The loop that follows passes on an empty list, so the size is checked against the database
  // first.
  EXPECT_EQ(states.size(), StoredRows("TA001='EC01' AND TA007='N'"));
  for (const AnsiString& s : states) EXPECT_EQ(s, "N");
  EXPECT_EQ(w->LastCondition, "BOMTA.TA001='EC01'");
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsBrowse);
  // Clicking another condition makes it the only selected one.
  w->ColorMenuClick(w->pmColorCondition->Items()->Items(1));
  TColorConditions* conditions = w->HeadColorConditions();
  EXPECT_EQ(conditions->GetItem(0)->Selected, 0);
  EXPECT_EQ(conditions->GetItem(1)->Selected, 1);
  EXPECT_EQ(w->Dm()->cdsMain->RecordCount(), int(StoredRows("TA001='EC01' AND TA007='V'")));
  EXPECT_EQ(w->LastCondition, "BOMTA.TA001='EC01'");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(SingleColorTest, AFailingFilterShowsItsErrorAndThePreviousList) {
  TWindow w = Open();
  Query(*w, "BOMTA.TA001='EC01'");
  const std::vector<AnsiString> before = Column(*w, "TA002");
  TColorConditions* conditions = w->HeadColorConditions();
  // A condition the server refuses: no such column, then a second statement.
  for (const char* value : {"BOMTA.NOSUCH='1'", "1=1; DELETE FROM BOMTA"}) {
    SCOPED_TRACE(value);
    // Clearing the records ties the count of exactly one message to this value alone.
    world.env.driver.Records.clear();
    conditions->GetItem(0)->Value = value;
    w->ColorMenuClick(w->pmColorCondition->Items()->Items(0));
    std::vector<AnsiString> shown = Messages();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(Trim(shown[0]), "E000032 颜色筛选出错！！");
    EXPECT_EQ(Column(*w, "TA002"), before);
    EXPECT_EQ(w->LastCondition, "BOMTA.TA001='EC01'");
  }
  // "1=1" counts all stored rows of company '01', so zero here would mean that the DELETE behind
  // the semicolon had been carried out.
  EXPECT_GT(StoredRows("1=1"), 0u);
}

TEST_F(SingleColorTest, TheColourHintIsTheRowColoursMessage) {
  TWindow w = Open();
  Query(*w, "BOMTA.TA001='EC01'");
  TDataSet* colours = w->Dm()->cdsMainColor;
  ASSERT_TRUE(colours->Active());
  ASSERT_NE(colours->FindField("gdHead"), nullptr);
  TDataSet* head = w->Dm()->cdsMain;
  head->First();
  // The hint is looked up in the colour dataset, so its cursor is put on the same document as the
  // head's first row before the styles are edited.
  ASSERT_TRUE(colours->Locate(
      "TA001;TA002", VarArrayOf({head->FieldByName("TA001")->Value(), head->FieldByName("TA002")->Value()}),
      {}));
  // The style is a list of name=value parts split by semicolons, and only the msg part becomes the
  // hint: "bk=255;msg=逾期;x=1" gives "逾期". Without a msg part the hint is emptied, which also
  // removes the one left by the case before.
  struct Case {
    const char *style, *hint;
  } cases[] = {
      {"bk=255;msg=逾期;x=1", "逾期"},
      {"bkcolor=255;msg=未审核", "未审核"},
      {"bkcolor=255", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    colours->Edit();
    colours->FieldByName("gdHead")->SetAsString(c.style);
    colours->Post();
    w->gdHeadMouseMove(w->gdHead, {}, 10, 30);
    EXPECT_EQ(w->gdHead->Hint(), c.hint);
  }
  // Without colour management no hint.
  colours->Edit();
  // The style does carry a message here, so the empty hint expected below can only come from the
  // switch.
  colours->FieldByName("gdHead")->SetAsString("msg=逾期");
  colours->Post();
  w->IsColorManage = false;
  w->gdHeadMouseMove(w->gdHead, {}, 10, 30);
  EXPECT_EQ(w->gdHead->Hint(), "");
}

TEST_F(SingleColorTest, RowsTakeTheirConditionsColours) {
  TWindow w = Open();
  Query(*w, "BOMTA.TA001='EC01'");
  TDataSet* head = w->Dm()->cdsMain;
  // The cell asked about is in TA005, while the expected colours depend on TA007 and TA004. The
  // colour therefore belongs to the whole row, not to the column that its rule reads.
  TField* field = head->FieldByName("TA005");
  int unconfirmed = 0, others = 0;
  for (head->First(); !head->Eof(); head->Next()) {
    // A new font and brush for each row keep the colours of one row from passing as those of the
    // next. The brush starts white so that an untouched background can be recognised.
    TFont font;
    TBrush brush;
    brush.SetColor(clWhite);
    w->gdHeadCalcCellColors(w->gdHead, field, {}, false, &font, &brush);
    const AnsiString state = head->FieldByName("TA007")->AsString();
    // Urgent documents are counted in neither group, because another condition may colour them.
    const bool urgent = head->FieldByName("TA004")->AsString() == "Y";
    if (state == "N" && !urgent) {
      ++unconfirmed;
      EXPECT_EQ(font.Color(), TColor(255));
    } else if (state == "Y" && !urgent) {
      ++others;
      EXPECT_EQ(font.Color(), clBlack);
      EXPECT_EQ(brush.Color(), clWhite);
    }
  }
  // Both kinds of row must have been met, or the colour checks in the loop would have passed
  // without running.
  EXPECT_GT(unconfirmed, 0);
  EXPECT_GT(others, 0);
  // While editing the grid is drawn plain.
  w->IsColorManage = false;
  head->First();
  TFont font;
  TBrush brush;
  w->gdHeadCalcCellColors(w->gdHead, field, {}, false, &font, &brush);
  EXPECT_EQ(font.Color(), clBlack);
}

TEST_F(SingleColorTest, TheColourButtonRunsTheDialog) {
  TWindow w = Open();
  Query(*w, "BOMTA.TA001='EC01'");
  ASSERT_NE(lastDialog, nullptr);
  // Cancelled: nothing changes.
  lastDialog->Accept = false;
  const int all = w->Dm()->cdsMain->RecordCount();
  w->ColorButtonClick(w->ColorButton);
  EXPECT_EQ(w->Dm()->cdsMain->RecordCount(), all);
  EXPECT_TRUE(w->ColorButton->Visible());
  // A chosen condition filters.
  lastDialog->Accept = true;
  lastDialog->Select = 0;
  w->ColorButtonClick(w->ColorButton);
  EXPECT_EQ(w->Dm()->cdsMain->RecordCount(), int(StoredRows("TA001='EC01' AND TA007='N'")));
  EXPECT_EQ(w->LastCondition, "BOMTA.TA001='EC01'");
  // Colour management switched off: the button goes, the list is the query's.
  lastDialog->Select = -1;
  // With nothing selected and colour management off, the list must return to the full query, so
  // its count is compared with the one taken before the first click.
  lastDialog->KeepColorManage = false;
  w->ColorButtonClick(w->ColorButton);
  EXPECT_FALSE(w->IsColorManage);
  EXPECT_FALSE(w->ColorButton->Visible());
  EXPECT_EQ(w->Dm()->cdsMain->RecordCount(), all);
  // The cancelled run counts too. A total of 3 also shows that one dialog serves all the clicks,
  // since a newly made one would have replaced lastDialog and started again from 0.
  EXPECT_EQ(lastDialog->Runs, 3);
}

}  // namespace
}  // namespace dizo::test
