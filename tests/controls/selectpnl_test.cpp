// The select panel: the order rules of a typed range and the typed dates
// (tables), the styles with their size swap and refusal, the list's
// duplicates, sorting, delete and clear, the lookups through the owner form,
// the hints, and the three styles' look.
#include "controls/SelectPnl.h"

#include <gtest/gtest.h>

#include "controls/LookupMessages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "tests/controls/BuiltGlyphs.h"
#include "tests/controls/ControlShot.h"

namespace dizo {

using namespace vcl;

// A form that records the lookup messages it gets.
class TPanelForm : public TForm {
  VCL_CLASS(TPanelForm, TForm)
  explicit TPanelForm(TComponent* AOwner) : TForm(AOwner) { SetBounds(0, 0, 420, 200); }
  // Holds the LParam of each WM_OPENF2WINDOW message in order of arrival, so a test can check both
  // the number of messages and the control each one names.
  std::vector<LPARAM> lookups;
  VCL_MESSAGE(TPanelForm, WM_OPENF2WINDOW, WMOpenF2Window)
};
VCL_IMPLEMENT_CLASS(TPanelForm)
void TPanelForm::WMOpenF2Window(TMessage& m) { lookups.push_back(m.LParam); }

namespace {

// The panel's exit checks, reachable from the test.
class TTestPanel : public TSelectPanel {
  VCL_CLASS(TTestPanel, TSelectPanel)
  using TSelectPanel::TSelectPanel;
  // Runs DoExit directly, so a test gets the exit checks and the OnExit event without having to
  // move the focus out of the panel.
  void Leave() { DoExit(); }
};
VCL_IMPLEMENT_CLASS(TTestPanel)

TEST(SelectPanelRules, RangeOrderTable) {
  struct Case {
    TValueType type;
    const char *from, *to;
    bool swap;
    // The last two fields have defaults, so a row names them just where the date order or the
    // discard value matters to its result.
    TSelectDateType date = dt_NoneCare;
    bool discard = false;
  } cases[] = {
      {vt_Number, "20", "3", true},
      {vt_Number, "abc", "5", false},  // letters count as 0
      {vt_Number, "7", "x", true},
      {vt_Number, "9223372036854775807", "9223372036854775806", true},  // 64-bit
      {vt_String, "B", "A", true},
      {vt_String, "A", "B", false},
      {vt_String, "ZZ", "A", false, dt_NoneCare, true},  // "ZZ" is the discard value
      {vt_Time, "12:30", "09:00", true},
      {vt_Date, "2008/05", "2008/04/30", true, dt_YYYYMMDD},  // the first of May
      {vt_Date, "2008/04", "2008/04/30", false, dt_YYYYMMDD},
      {vt_Date, "97/05/01", "2008/04/30", false, dt_YYMMDD},      // 97 + 1911, against a year 3919
      {vt_Date, "2008/13/01", "2008/01/01", false, dt_YYYYMMDD},  // no date: the earliest
      {vt_Date, "2008/01/01", "2008/13/01", true, dt_YYYYMMDD},
      {vt_Date, "2008/x/01", "2008/02/30", false, dt_YYYYMMDD},  // two non-dates are equal
      {vt_Date, "05/2008", "04/30/2008", true, dt_MMDDYYYY},
      {vt_Date, "2008/05/01", "2008/04/30", true},  // dt_NoneCare compares the texts
      {vt_Float, "1.5", "1.25", true},
      {vt_Float, "1.50", "1.5", false},
      {vt_Float, "10", "9.99", true},
      {vt_OtherMask, "9", "1", false},
  };
  // Dates are compared part by part once a type is given: "2008/05" has no day and counts as May
  // 1, which is after 2008/04/30, so that range is to be swapped. An unreadable date sorts before
  // a real one, so it is in order as the first value and out of order as the second.
  for (const Case& c : cases) {
    TRangeRules r;
    r.ValueType = c.type;
    r.DateType = c.date;
    r.UseDiscard = c.discard;
    // The discard text is set for all rows, but it counts only where UseDiscard is on: "ZZ"
    // against "A" would otherwise be a swap, as "B" against "A" is.
    r.Discard = "ZZ";
    EXPECT_EQ(RangeOutOfOrder(r, c.from, c.to), c.swap) << c.from << " / " << c.to;
  }
  // One rules object serves the remaining checks, and its fields carry over from one to the next.
  // AutoChangeDateSite stays false to the end, and the later checks use value types other than
  // vt_Date.
  TRangeRules r;
  r.ValueType = vt_Date;
  r.DateType = dt_YYYYMMDD;
  r.AutoChangeDateSite = false;
  EXPECT_FALSE(RangeOutOfOrder(r, "2008/05/01", "2008/04/30")) << "dates are ordered only when asked";
  r.ValueType = vt_Float;
  // A float text that does not convert raises an error, unlike vt_Number, where letters count as
  // 0. A caller must be ready for the exception.
  EXPECT_THROW(RangeOutOfOrder(r, "1,5", "2"), EConvertError);
  r.ValueType = vt_String;
  // EmptyMaskText is what a masked edit holds while nothing is typed. A first value equal to it is
  // taken as not filled in, so the pair is left as it stands.
  r.EmptyMaskText = "  /  ";
  EXPECT_FALSE(RangeOutOfOrder(r, "  /  ", "01/01")) << "an empty masked edit stays";
}

TEST(SelectPanelRules, TypedDatesTable) {
  struct Case {
    const char* text;
    TSelectDateType type;
    bool ok;
    // The expected year, month and day. Rows with ok false hold zeros here, which are not
    // compared.
    int y, m, d;
  } cases[] = {
      {"2008/05", dt_YYYYMMDD, true, 2008, 5, 1},  {"2008/5/7", dt_YYYYMMDD, true, 2008, 5, 7},
      {"97/05/01", dt_YYMMDD, true, 2008, 5, 1},   {"097/05/01", dt_YYYMMDD, true, 2008, 5, 1},
      {"05/2008", dt_MMDDYYYY, true, 2008, 5, 1},  {"07/05/2008", dt_DDMMYYYY, true, 2008, 5, 7},
      {"05/2008", dt_DDMMYYYY, true, 2008, 5, 1},  {"2008", dt_YYYYMMDD, false, 0, 0, 0},
      {"2008/02/30", dt_YYYYMMDD, false, 0, 0, 0}, {"2008/x/01", dt_YYYYMMDD, false, 0, 0, 0},
      {"2008/05/01", dt_NoneCare, false, 0, 0, 0}, {"", dt_YYYYMMDD, false, 0, 0, 0},
  };
  // A short year is counted from 1911, so 97 and 097 both give 1911 + 97 = 2008. A missing day
  // becomes 1, also in dt_DDMMYYYY, where "05/2008" is read as month 5 and not as day 5. A year
  // alone, an impossible day such as February 30, and dt_NoneCare are all refused.
  for (const Case& c : cases) {
    TDateTime date = 0;
    EXPECT_EQ(ReadSelectDate(c.text, c.type, "/", "", date), c.ok) << c.text;
    // The date is looked at only after a successful read. For refused texts the test fixes the
    // return value and says nothing about the output parameter.
    if (c.ok) {
      Word y, m, d;
      DecodeDate(date, y, m, d);
      // Both sides are tuples of int, since Word and int would give different tuple types.
      // Comparing them whole shows all three parts when one is wrong.
      EXPECT_EQ(std::make_tuple(int(y), int(m), int(d)), std::make_tuple(c.y, c.m, c.d)) << c.text;
    }
  }
}

// Gives each test a fresh form with one panel on it. The form is made by its member initializer,
// so it exists when the constructor body creates the panel with it as owner.
class SelectPanelTest : public ::testing::Test {
 protected:
  SelectPanelTest() {
    panel = new TTestPanel(form);
    panel->SetParent(form);
    // The size 353 by 45 is the starting point of the size swap test, which expects exactly these
    // numbers to come back.
    panel->SetBounds(8, 8, 353, 45);
  }
  // The form owns the panel and frees it too, so a test must not free the panel itself.
  ~SelectPanelTest() override { form->Free(); }
  void AddItems(std::initializer_list<const char*> captions) {
    for (const char* c : captions) panel->Items()->Add()->SetCaption(c);
  }
  // Returns a copy of the captions in their present order, so that an order can be kept and
  // compared after the list is sorted again.
  std::vector<AnsiString> Captions() {
    std::vector<AnsiString> out;
    for (int i = 0; i < panel->Items()->Count(); ++i) out.push_back(panel->Items()->Item(i)->Caption());
    return out;
  }
  TPanelForm* form = CreateForm<TPanelForm>(nullptr);
  TTestPanel* panel = nullptr;
};

// Checks a panel on which nothing but parent and bounds was set: the range style, with the list
// and the choice box hidden, and the built-in words and hints.
TEST_F(SelectPanelTest, DefaultsHintsAndWords) {
  EXPECT_EQ(panel->Style(), sp_Range);
  EXPECT_EQ(panel->HintWord(), "区间选择");
  EXPECT_EQ(panel->FromLabel->Caption(), "起");
  EXPECT_EQ(panel->ToLabel->Caption(), "止");
  EXPECT_EQ(panel->FromEdit->Hint(), "区间选择-起始信息");
  EXPECT_EQ(panel->ClearButton->Hint(), "多选-删除己选信息");
  EXPECT_EQ(panel->ValueList->Columns()->Items(0)->Caption(), "Data");
  EXPECT_TRUE(panel->RangePanel->Visible());
  EXPECT_FALSE(panel->ListPanel->Visible());
  EXPECT_FALSE(panel->ChoiceBox->Visible());
  // Changing a hint line sets that control's hint; words keep two lines.
  panel->ChildHints()->SetStrings(1, "from here");
  EXPECT_EQ(panel->FromEdit->Hint(), "from here");
  panel->BeginWords()->SetText("From\r\nStart\r\nextra");
  // Three lines were assigned but two remain: "extra" is dropped, and the first line becomes the
  // caption of FromLabel.
  EXPECT_EQ(panel->BeginWords()->Count(), 2);
  EXPECT_EQ(panel->FromLabel->Caption(), "From");
  EXPECT_EQ(GetStrProp(panel, "HintWord"), "区间选择") << "published for the code converter";
}

TEST_F(SelectPanelTest, StyleChangeSwapsTheSizeAndARefusalChangesNothing) {
  // Collects the old and new style of each completed change. Its size later shows that a refused
  // change fires no OnStyleChange.
  std::vector<std::pair<TSelectStyle, TSelectStyle>> changes;
  panel->OnStyleChange = TStyleChangeEvent::Function(
      [&](TObject*, TSelectStyle o, TSelectStyle n) { changes.emplace_back(o, n); });
  panel->SetStyle(sp_Discrete);
  // The panel keeps one spare size. Going to sp_Discrete exchanges 353 by 45 with the spare 200 by
  // 105, and going back exchanges them again, so each side keeps its own size.
  EXPECT_EQ(std::make_pair(panel->Width(), panel->Height()), std::make_pair(200, 105));
  EXPECT_EQ(std::make_pair(panel->OtherWidth, panel->OtherHeight), std::make_pair(353, 45));
  EXPECT_TRUE(panel->ListPanel->Visible());
  EXPECT_FALSE(panel->RangePanel->Visible());
  panel->SetStyle(sp_Range);
  EXPECT_EQ(std::make_pair(panel->Width(), panel->Height()), std::make_pair(353, 45)) << "back again";
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(sp_Range, sp_Discrete));

  // The edit's bounds are saved before the refusal, because a refused change must leave the inner
  // layout alone as well as the style and the width.
  const TRect editBefore = panel->FromEdit->BoundsRect();
  panel->OnStyleChanging = TStyleChangingEvent::Function(
      [](TObject*, TSelectStyle, TSelectStyle&, bool& accept) { accept = false; });
  panel->SetStyle(sp_UserChoice);
  EXPECT_EQ(panel->Style(), sp_Range);
  EXPECT_EQ(panel->Width(), 353);
  EXPECT_EQ(panel->FromEdit->BoundsRect(), editBefore);
  EXPECT_EQ(changes.size(), 2u);
  // A handler may change the new style.
  panel->OnStyleChanging = TStyleChangingEvent::Function(
      [](TObject*, TSelectStyle, TSelectStyle& next, bool&) { next = sp_UserChoice; });
  // The handler replaces the requested sp_Discrete by sp_UserChoice and leaves its bool untouched.
  // The change still goes through, so acceptance is the starting value.
  panel->SetStyle(sp_Discrete);
  EXPECT_EQ(panel->Style(), sp_UserChoice);
  EXPECT_TRUE(panel->ChoiceBox->Visible());
  int typeClicks = 0;
  panel->OnTypeClick = TNotifyEvent::Function([&](TObject*) { ++typeClicks; });
  // Turning the user's choice off selects the list half of sp_UserChoice. OnTypeClick fires once
  // although the value is set by code and not by a click.
  panel->SetUserChoice(false);
  EXPECT_FALSE(panel->InRangeMode());
  EXPECT_TRUE(panel->ListPanel->Visible());
  EXPECT_EQ(typeClicks, 1);
}

TEST_F(SelectPanelTest, LeavingPutsTheRangeInOrder) {
  panel->Rules.ValueType = vt_Number;
  // As numbers 20 is greater than 3, so the values change places, while as texts "20" would come
  // before "3". The blanks around 20 are gone after the exit.
  panel->FromEdit->SetText(" 20 ");
  panel->ToEdit->SetText("3");
  int exits = 0;
  panel->OnExit = TNotifyEvent::Function([&](TObject*) { ++exits; });
  panel->Leave();
  EXPECT_EQ(panel->FromEdit->Text(), "3");
  EXPECT_EQ(panel->ToEdit->Text(), "20");
  // Reordering the edits must not run the exit twice: one leave gives one OnExit.
  EXPECT_EQ(exits, 1);
  panel->Rules.ValueType = vt_String;
  panel->Rules.UseDiscard = true;
  panel->Rules.Discard = "*";
  panel->FromEdit->SetText("*");
  panel->ToEdit->SetText("A");
  panel->Leave();
  EXPECT_EQ(panel->FromEdit->Text(), "*") << "the discard value keeps both as typed";
}

TEST_F(SelectPanelTest, DuplicatesSortingDeleteAndClear) {
  panel->SetStyle(sp_Discrete);
  // Five different texts when case counts, but three when it does not: apple, Pear and fig, each
  // with its first or other spelling.
  AddItems({"apple", "Pear", "APPLE", "pear", "fig"});
  panel->SetCheckDuplicate(cd_CheckCase);
  EXPECT_TRUE(panel->SortListBox());
  EXPECT_EQ(panel->Items()->Count(), 5) << "with case checked all stay";
  // Changing the duplicate rule applies it to the items already in the list, so the count drops
  // from 5 to 3 without a new item being added.
  panel->SetCheckDuplicate(cd_CaseInsensitive);
  EXPECT_EQ(panel->Items()->Count(), 3);
  panel->SetSortListBox(false);
  // The first call for a column sorts upwards and the second call for the same column turns the
  // order round, so the two snapshots must mirror each other.
  panel->SortByColumn(0);
  const auto ascending = Captions();
  panel->SortByColumn(0);
  auto descending = Captions();
  std::reverse(descending.begin(), descending.end());
  ASSERT_EQ(ascending.size(), descending.size());
  for (std::size_t i = 0; i < ascending.size(); ++i)
    EXPECT_TRUE(AnsiSameText(ascending[i], descending[i])) << "the same column again reverses";
  EXPECT_TRUE(
      std::is_sorted(ascending.begin(), ascending.end(),
                     [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; }));

  bool accept = false;
  // The handler reads the local accept by reference, so a single handler refuses the first click
  // and allows the second.
  panel->OnDeleteClick = TDeleteClickEvent::Function([&](TObject*, bool& a) { a = accept; });
  // The delete needs an item to act on. The refused click leaves the list as it was, so the second
  // click needs no new focus and takes the count from 3 to 2.
  panel->Items()->Item(0)->SetFocused(true);
  panel->DeleteButton->Click();
  EXPECT_EQ(panel->Items()->Count(), 3) << "refused";
  accept = true;
  panel->DeleteButton->Click();
  EXPECT_EQ(panel->Items()->Count(), 2);
  int cleared = 0;
  panel->OnClearClick = TNotifyEvent::Function([&](TObject*) { ++cleared; });
  panel->ClearButton->Click();
  EXPECT_EQ(panel->Items()->Count(), 0);
  EXPECT_EQ(cleared, 1);
}

TEST_F(SelectPanelTest, LookupsGoToTheOwnerFormThenTheEvent) {
  form->Show();
  std::vector<TObject*> opened;
  panel->OnOpenWinClick = TOpenWinClickEvent::Function([&](TObject* parent, TObject* sender) {
    EXPECT_EQ(parent, panel);
    // The sender is stored after this check, so on the first click there is 1 message against 0
    // stored senders, and on the second 2 against 1.
    EXPECT_EQ(form->lookups.size(), opened.size() + 1) << "the message comes first";
    opened.push_back(sender);
  });
  panel->ToButton->Click();
  ASSERT_EQ(form->lookups.size(), 1u);
  // The message carries the edit's address as a TWinControl pointer. The static_cast comes first
  // because a base class pointer may differ from the pointer to the full object, and the receiver
  // gets just a number to turn back.
  EXPECT_EQ(form->lookups[0], reinterpret_cast<LPARAM>(static_cast<TWinControl*>(panel->ToEdit)));
  panel->SetStyle(sp_Discrete);
  panel->ListButton->Click();
  // Must hold before opened[1] is read. For the list the sender is ValueList itself, not the
  // button that was clicked.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], panel->ValueList);
  panel->SetCanOpenWin(false);
  EXPECT_FALSE(panel->ListButton->Visible());
  // Disabling the panel reaches its inner controls, also those of the style not shown: FromEdit is
  // hidden by sp_Discrete here and is disabled all the same.
  panel->SetEnabled(false);
  EXPECT_FALSE(panel->FromEdit->Enabled());
  EXPECT_FALSE(panel->ValueList->Enabled());
}

TEST_F(SelectPanelTest, TheThreeStylesLook) {
  ASSERT_TRUE(LoadBuiltGlyphs());
  // Glyphs set again now that the library is loaded.
  for (int index : {0, 8}) panel->SetGlyphIndex(index);
  // Each loop ends on the wanted index after passing through 0, so the last call is a change of
  // value even if that index was set before.
  for (int index : {0, 47}) panel->DeleteButton->SetGlyphIndex(index);
  for (int index : {0, 4}) panel->ClearButton->SetGlyphIndex(index);
  form->Show();
  panel->FromEdit->SetText("20080101");
  panel->ToEdit->SetText("20081231");
  auto range = test::ControlShot(form, panel, "selectpanel_range");
  EXPECT_EQ(range->Width(), panel->Width());
  panel->SetStyle(sp_Discrete);
  AddItems({"A001", "B002"});
  test::ControlShot(form, panel, "selectpanel_discrete");
  panel->SetStyle(sp_UserChoice);
  test::ControlShot(form, panel, "selectpanel_userchoice");
  EXPECT_TRUE(panel->ChoiceBox->Visible());
  // In sp_UserChoice both parts share the panel, and the range part must not start above the
  // choice box.
  EXPECT_GE(panel->RangePanel->Top(), panel->ChoiceBox->Top());
}

}  // namespace
}  // namespace dizo
