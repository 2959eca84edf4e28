// The string align grid's editing: the edit life cycle on the real message
// queue as event orders, the next cell for every direction and rule, tab
// stops, the pick list's incremental search with an injected clock, check-
// box cells, and cell hints.
#include <gtest/gtest.h>

#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {
namespace {

using vcl::TForm;
using Log = std::vector<std::string>;

// A shown form with an editable grid, a second control to take the focus, and a log of the edit
// events as text. The handlers keep a pointer to this object, so it must not be copied or moved.
struct Grid {
  TForm* form = vcl::CreateForm<TForm>(nullptr);
  TStringAlignGrid* grid = new TStringAlignGrid(form);
  vcl::TEdit* other = new vcl::TEdit(form);
  Log log;
  // Decides the answer to OnValidateEdit. It accepts everything unless a test replaces it, which
  // works at any time because the handler looks it up at each call.
  std::function<bool(int, int)> accept = [](int, int) { return true; };
  Grid() {
    form->SetBounds(0, 0, 420, 300);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetColCount(4);
    grid->SetRowCount(4);
    grid->SetOptions(grid->Options() + vcl::TGridOptions{vcl::goEditing});
    other->SetParent(form);
    other->SetBounds(0, 220, 100, 24);
    // Builds one handler per event name. An entry such as "before 1,1" gives the event, the column
    // and the row, so a whole life cycle can be compared as one list.
    auto note = [this](const char* what) {
      return TCellEvent::Function([this, what](vcl::TObject*, int c, int r) {
        log.push_back(std::string(what) + " " + std::to_string(c) + "," + std::to_string(r));
      });
    };
    grid->OnBeforeEdit = note("before");
    grid->OnAfterEdit = note("after");
    grid->OnCancelEdit = note("cancel");
    grid->OnValidateEdit = TCellEventBool::Function([this](vcl::TObject*, int c, int r, bool& result) {
      // Logged before the answer is worked out, so refused values appear in the log as well.
      log.push_back("validate " + std::to_string(c) + "," + std::to_string(r));
      result = accept(c, r);
    });
    form->Show();
    grid->SetFocus();
  }
  ~Grid() {
    // The clock is shared by the whole program, and a test's source refers to a local variable of
    // that test. It is put back here so that no later code calls it.
    vcl::SetTickCountSource({});
    form->Free();
  }
  // Runs the messages posted so far. Parts of the edit life cycle are posted and not done at once,
  // so most order checks need this call first.
  void Process() { vcl::Application->ProcessMessages(); }
  TNewInplaceEdit* Editor() { return grid->Editor(); }
  // Opens the editor at the cell and forgets what happened so far.
  void OpenAt(int c, int r) {
    // The messages are handled before the log is cleared. Otherwise a late entry from the opening
    // would turn up in the list the test compares.
    grid->FocusCell(c, r);
    grid->ShowEditor();
    Process();
    log.clear();
  }
};

TEST(StringAlignGridEdit, MovingBetweenCellsValidatesTheCellLeftAfterTheNewStart) {
  Grid g;
  g.grid->FocusCell(1, 1);
  g.grid->ShowEditor();
  // The start is reported within ShowEditor itself, before any message is handled.
  EXPECT_EQ(g.log, (Log{"before 1,1"}));
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_TRUE(g.Editor()->Visible());
  EXPECT_TRUE(g.grid->KeepFocus());
  g.grid->FocusCell(2, 1);
  EXPECT_EQ(g.log, (Log{"before 1,1", "before 2,1"})) << "the cell left is validated later (posted)";
  g.Process();
  // The new cell starts before the old one is validated. A handler for OnValidateEdit must use the
  // column and row it is given and not the grid's current cell.
  EXPECT_EQ(g.log, (Log{"before 1,1", "before 2,1", "validate 1,1", "after 1,1"}));
  // A second run of the queue shows that the first left nothing behind that would start or end an
  // edit again.
  g.Process();
  EXPECT_EQ(g.log.size(), 4u) << "the new cell's start is not undone: no second start";
}

TEST(StringAlignGridEdit, EnterWithAutoEditNextCell) {
  Grid g;
  g.grid->AutoEditNextCell = true;
  g.OpenAt(1, 1);
  vcl::SendText(g.form, "x");
  vcl::SendKey(g.form, vcl::VK_RETURN);
  g.Process();
  // With Enter the order is the other way round from a plain change of cell: the old cell is
  // validated and finished first, and then the next one starts.
  EXPECT_EQ(g.log, (Log{"validate 1,1", "after 1,1", "before 2,1"}));
  EXPECT_EQ(g.grid->Cells(1, 1), "x");
  EXPECT_EQ(g.grid->Col(), 2);
  EXPECT_TRUE(g.Editor()->Visible()) << "the editor is open in the next cell";

  // Non-editable cells are skipped; Shift reverses the direction.
  g.grid->SetColEditable(3, false);
  g.log.clear();
  vcl::SendKey(g.form, vcl::VK_RETURN);
  g.Process();
  // From (2,1) the next cell would be (3,1), but column 3 is not editable now. The search goes on
  // to the first non-fixed cell of the next row, (1,2).
  EXPECT_EQ(g.grid->Col(), 1);
  EXPECT_EQ(g.grid->Row(), 2);
  vcl::SendKey(g.form, vcl::VK_RETURN, {vcl::ssShift});
  g.Process();
  EXPECT_EQ(g.grid->Col(), 2) << "Shift+Enter goes left and up: (1,2) back to (2,1)";
  EXPECT_EQ(g.grid->Row(), 1);

  // The last cell appends a row and opens its first non-fixed cell.
  g.grid->FocusCell(3, 3);
  // Column 3 has to be editable again, or the last cell of the grid could not be the one being
  // edited.
  g.grid->SetColEditable(3, true);
  g.OpenAt(3, 3);
  vcl::SendKey(g.form, vcl::VK_RETURN);
  g.Process();
  // Enter in the last cell, (3,3), adds a row: the count goes from 4 to 5, and the editor opens in
  // (1,4), the first cell after the fixed column.
  EXPECT_EQ(g.grid->RowCount(), 5);
  EXPECT_EQ(g.grid->Col(), 1);
  EXPECT_EQ(g.grid->Row(), 4);
  EXPECT_TRUE(g.Editor()->Visible());
}

TEST(StringAlignGridEdit, EscRestoresTheTextAndCancels) {
  Grid g;
  g.grid->SetCells(1, 1, "stored");
  g.OpenAt(1, 1);
  vcl::SendText(g.form, "typed");
  vcl::SendKey(g.form, vcl::VK_ESCAPE);
  g.Process();
  // Cancel takes the place of validate and after: a cancelled edit reports neither of them, and
  // the typed text does not reach the cell.
  EXPECT_EQ(g.log, (Log{"cancel 1,1"}));
  EXPECT_EQ(g.grid->Cells(1, 1), "stored");
  EXPECT_EQ(g.Editor()->Text(), "stored");
  EXPECT_FALSE(g.grid->KeepFocus());
  // Leaving the cancelled cell validates nothing.
  g.grid->FocusCell(2, 2);
  g.grid->ShowEditor();
  g.Process();
  // The earlier entry is still there because the log was not cleared. The new cell adds its start
  // and nothing for the cell whose edit was cancelled.
  EXPECT_EQ(g.log, (Log{"cancel 1,1", "before 2,2"}));
}

TEST(StringAlignGridEdit, FocusLossEndsTheEdit) {
  Grid g;
  g.OpenAt(1, 1);
  vcl::SendText(g.form, "v");
  g.other->SetFocus();
  g.Process();
  // Losing the focus ends the edit just as leaving the cell does: the value is validated, stored
  // and reported, and then the editor is hidden.
  EXPECT_EQ(g.log, (Log{"validate 1,1", "after 1,1"}));
  EXPECT_EQ(g.grid->Cells(1, 1), "v");
  EXPECT_TRUE(g.other->Focused());
  EXPECT_FALSE(g.Editor()->Visible());
}

TEST(StringAlignGridEdit, ARefusedValueKeepsTheCellAndTheFocus) {
  Grid g;
  int refusals = 0;
  // The counter rises only for cell (1,1), since the other tests in the condition come first. The
  // values 0 and 1 refuse and 2 accepts, so the third try gets through.
  g.accept = [&](int c, int r) { return !(c == 1 && r == 1 && refusals++ < 2); };
  g.OpenAt(1, 1);
  g.grid->FocusCell(2, 1);
  g.Process();
  // The grid first moves on, so (2,1) starts. The posted check then refuses (1,1), which sends the
  // grid back and starts that cell again. Leaving (2,1) for this is itself an end of edit, and
  // that cell is validated and accepted.
  EXPECT_EQ(g.log, (Log{"before 2,1", "validate 1,1", "before 1,1", "validate 2,1", "after 2,1"}));
  EXPECT_EQ(g.grid->Col(), 1) << "back in the refused cell";
  EXPECT_TRUE(g.Editor()->Visible());
  // Clicking another control: validated again, refused, the focus stays.
  g.log.clear();
  g.other->SetFocus();
  g.Process();
  // This is the second refusal. Only the first entry is compared, because getting the focus back
  // may add more of them.
  EXPECT_EQ(g.log.front(), "validate 1,1");
  EXPECT_FALSE(g.other->Focused());
  // Either the grid or its editor may hold the focus while a cell is edited, so both count as
  // having stayed.
  EXPECT_TRUE(g.grid->Focused() || g.Editor()->Focused());
  EXPECT_EQ(g.grid->Col(), 1);
  // Accepted the third time: the focus may leave.
  g.log.clear();
  g.other->SetFocus();
  g.Process();
  // Only now is the after event reported. It stands for an accepted value, so neither refusal led
  // to one for this cell.
  EXPECT_EQ(g.log, (Log{"validate 1,1", "after 1,1"}));
  EXPECT_TRUE(g.other->Focused());
}

TEST(StringAlignGridEdit, MultilineEditorKeepsEnterAsALineBreak) {
  Grid g;
  g.grid->AutoEditNextCell = true;
  g.grid->EditMultiline = true;
  g.OpenAt(1, 1);
  // The grid's setting is handed to the editor when it opens, so EditMultiline is set before
  // OpenAt.
  EXPECT_TRUE(g.Editor()->Multiline);
  vcl::SendText(g.form, "a");
  vcl::SendKey(g.form, vcl::VK_RETURN);
  vcl::SendText(g.form, "b");
  vcl::SendKey(g.form, vcl::VK_DOWN);
  g.Process();
  // AutoEditNextCell is on as well, yet Enter puts a line break into the text and does not move
  // on. The multiline setting goes first.
  EXPECT_EQ(g.Editor()->Text(), "a\r\nb");
  EXPECT_EQ(g.grid->Col(), 1) << "Enter and the arrows stay in the editor";
  EXPECT_EQ(g.grid->Row(), 1);
  g.grid->FocusCell(2, 1);
  g.Process();
  EXPECT_EQ(g.grid->Cells(1, 1), "a\r\nb");
  // A font change of the grid reaches the editor as the cell's font.
  g.grid->GetCellFont(2, 1)->SetColor(vcl::clRed);
  g.grid->Font()->SetName("Arial");
  EXPECT_EQ(g.Editor()->Font()->Color(), vcl::clRed);
}

TEST(StringAlignGridEdit, NextCellForEveryDirectionAndRule) {
  // One row gives the direction, the rule at the last cell, the start, the expected target and the
  // size of the grid afterwards. A target of -1,-1 means that there is no next cell.
  struct Case {
    T_nextcell dir;
    T_lastcell rule;
    int col, row;            // from
    int toCol, toRow;        // to
    int colCount, rowCount;  // afterwards
  };
  // 4 x 4 with one fixed column and row: non-fixed cells are 1..3.
  const Case cases[] = {
      {nc_rightdown, lc_stop, 1, 1, 2, 1, 4, 4},      {nc_rightdown, lc_stop, 3, 1, 1, 2, 4, 4},
      {nc_rightdown, lc_stop, 3, 3, -1, -1, 4, 4},    {nc_rightdown, lc_first, 3, 3, 1, 1, 4, 4},
      {nc_rightdown, lc_newcolrow, 3, 3, 1, 4, 4, 5}, {nc_downright, lc_stop, 1, 3, 2, 1, 4, 4},
      {nc_downright, lc_first, 3, 3, 1, 1, 4, 4},     {nc_downright, lc_newcolrow, 3, 3, 4, 1, 5, 4},
      {nc_leftdown, lc_stop, 1, 1, 3, 2, 4, 4},       {nc_leftdown, lc_first, 1, 3, 3, 1, 4, 4},
      {nc_leftdown, lc_newcolrow, 1, 3, 3, 4, 4, 5},  {nc_downleft, lc_stop, 3, 3, 2, 1, 4, 4},
      {nc_downleft, lc_first, 1, 3, 3, 1, 4, 4},      {nc_downleft, lc_newcolrow, 1, 3, 1, 1, 5, 4},
      {nc_leftup, lc_stop, 1, 2, 3, 1, 4, 4},         {nc_leftup, lc_first, 1, 1, 3, 3, 4, 4},
      {nc_leftup, lc_newcolrow, 1, 1, 3, 1, 4, 5},    {nc_upleft, lc_stop, 3, 1, 2, 3, 4, 4},
      {nc_upleft, lc_first, 1, 1, 3, 3, 4, 4},        {nc_upleft, lc_newcolrow, 1, 1, 1, 3, 5, 4},
      {nc_rightup, lc_stop, 3, 2, 1, 1, 4, 4},        {nc_rightup, lc_first, 3, 1, 1, 3, 4, 4},
      {nc_rightup, lc_newcolrow, 3, 1, 1, 1, 4, 5},   {nc_upright, lc_stop, 1, 1, 2, 3, 4, 4},
      {nc_upright, lc_first, 3, 1, 1, 3, 4, 4},       {nc_upright, lc_newcolrow, 3, 1, 4, 3, 5, 4},
      {nc_rightdown, lc_exit, 3, 3, -1, -1, 4, 4},
  };
  // The first word of a direction is the inner step and the second the outer one: nc_rightdown
  // goes from (3,1) to (1,2), nc_downright from (1,3) to (2,1). When going up or left,
  // lc_newcolrow answers with the first non-fixed row or column, so nc_leftup from (1,1) gives
  // (3,1) in a grid of five rows.
  for (const Case& c : cases) {
    // A new grid for each case, because lc_newcolrow changes the size and lc_exit moves the focus.
    Grid g;
    int col = c.col, row = c.row;
    // The column and row go in as the start and come back as the target. The result tells whether
    // a row or column was added, which holds here because all lc_newcolrow cases start at the last
    // cell of their direction.
    bool added = g.grid->NextCell(c.dir, c.rule, col, row);
    std::string what = std::to_string(c.dir) + "/" + std::to_string(c.rule) + " from " +
                       std::to_string(c.col) + "," + std::to_string(c.row);
    EXPECT_EQ(col, c.toCol) << what;
    EXPECT_EQ(row, c.toRow) << what;
    EXPECT_EQ(g.grid->ColCount(), c.colCount) << what;
    EXPECT_EQ(g.grid->RowCount(), c.rowCount) << what;
    EXPECT_EQ(added, c.rule == lc_newcolrow) << what;
    if (c.rule == lc_exit) {
      EXPECT_TRUE(g.other->Focused()) << "lc_exit moves the focus on";
    }
  }
  // Reversing turns both steps round and keeps which of them is the inner one. Doing it twice
  // gives the first direction back.
  EXPECT_EQ(TStringAlignGrid::Reversed(nc_rightdown), nc_leftup);
  EXPECT_EQ(TStringAlignGrid::Reversed(nc_downleft), nc_upright);
  EXPECT_EQ(TStringAlignGrid::Reversed(TStringAlignGrid::Reversed(nc_upleft)), nc_upleft);
}

TEST(StringAlignGridEdit, NextEditableCellStopsAtTheStartOrNowhere) {
  Grid g;
  g.grid->SetEditable(false);
  g.grid->AfterLastCellEdit = lc_first;
  int c = 2, r = 2;
  // No cell is editable, so the search with lc_first must end by itself. It goes round once and
  // stops at its start, (2,2), instead of running on.
  g.grid->NextEditableCell(c, r);
  EXPECT_EQ(c, 2) << "round the grid back to the start";
  EXPECT_EQ(r, 2);
  g.grid->AfterLastCellEdit = lc_stop;
  g.grid->NextEditableCell(c, r);
  // With lc_stop the search ends at the last cell without a find, and the column comes back as -1.
  // A caller has to test for this before using the cell.
  EXPECT_EQ(c, -1);
  g.grid->SetCellEditable(1, 3, true);
  // The variables hold no valid cell after the last search, so they are set again. From (2,1) the
  // search passes the rest of rows 1 and 2 and finds (1,3), the one editable cell.
  c = 2, r = 1;
  g.grid->NextEditableCell(c, r);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 3);
}

TEST(StringAlignGridEdit, TabStepsToColumnsWithATabStop) {
  Grid g;
  g.grid->SetOptions(g.grid->Options() + vcl::TGridOptions{vcl::goTabs});
  g.grid->SetTabStops(2, false);
  EXPECT_TRUE(g.grid->TabStops(1)) << "on unless switched off";
  g.grid->FocusCell(1, 1);
  vcl::SendKey(g.form, vcl::VK_TAB);
  EXPECT_EQ(g.grid->Col(), 3) << "column 2 has no tab stop";
  vcl::SendKey(g.form, vcl::VK_TAB, {vcl::ssShift});
  EXPECT_EQ(g.grid->Col(), 1);
  g.grid->FocusCell(3, 3);
  vcl::SendKey(g.form, vcl::VK_TAB);
  EXPECT_EQ(g.grid->Col(), 1) << "lc_first wraps to the first cell";
  EXPECT_EQ(g.grid->Row(), 1);
  // Tab in the last cell goes back to the first and adds no row, unlike Enter in the last cell
  // when the grid moves on by itself.
  EXPECT_EQ(g.grid->RowCount(), 4);
}

TEST(StringAlignGridEdit, PickListSearchesAsTyped) {
  Grid g;
  vcl::DWORD now = 10000;
  // The clock stands still unless the test moves it, so the 2-second limit of the search can be
  // checked without waiting.
  vcl::SetTickCountSource([&] { return now; });
  SetGridCellControl(g.grid, 1, -1, true, "AND\r\nOR", 3);
  int clicks = 0;
  g.grid->OnComboBoxClick = vcl::TNotifyEvent::Function([&](vcl::TObject*) { ++clicks; });
  g.OpenAt(1, 1);
  ASSERT_EQ(g.Editor()->EditStyle(), vcl::esPickList);
  struct Step {
    vcl::DWORD advance;
    char key;
    const char* text;
    int clicks;
  };
  // Two of the steps explain themselves only by the time. The 'a' after 2500 ms starts afresh. The
  // last 'a' comes 500 ms after 'o', so "oa" is tried first, finds nothing, and then "a" alone
  // finds AND.
  const Step steps[] = {
      {0, 'o', "OR", 1},                            // o: OR
      {100, 'x', "OR", 1},                          // nothing begins with ox or x
      {2500, 'a', "AND", 2},                        // a new search after 2 s
      {3000, 'o', "OR", 3},  {500, 'a', "AND", 4},  // within 2 s: oa matches nothing, a alone does
  };
  for (const Step& s : steps) {
    // The time moves on before the key is sent, so advance is the pause before this key, not after
    // it.
    now += s.advance;
    vcl::SendChar(g.form, s.key);
    EXPECT_EQ(g.Editor()->Text(), s.text) << s.key;
    // A match goes into the cell at once, not at the end of the edit, and counts as one click. The
    // 'x' without a match changes neither the text nor the count.
    EXPECT_EQ(GridCellText(g.grid, 1, 1), s.text) << s.key;
    EXPECT_EQ(clicks, s.clicks) << s.key;
  }
  EXPECT_FALSE(g.Editor()->EditCanModify()) << "a ListOnly list takes only its values";
  vcl::SendKey(g.form, vcl::VK_ESCAPE);
  EXPECT_EQ(g.Editor()->Text(), "AND") << "Esc keeps the value that went into the cell";
  vcl::SendKey(g.form, vcl::VK_DELETE);
  EXPECT_EQ(g.Editor()->Text(), "AND") << "Delete is dropped";

  TIncrementalSearch search;
  vcl::TStringList items;
  items.SetText("alpha\r\n" + AnsiString(40, 'b'));
  // The clock does not move between these calls, so all 40 letters belong to one search. The text
  // matches the long item all the way and stops growing at 32.
  for (int i = 0; i < 40; ++i) search.Find(items, 'b');
  EXPECT_EQ(search.SearchText.size(), 32u) << "at most 32 characters";
}

TEST(StringAlignGridEdit, EscAndEnterOnADroppedListOnlyCloseTheList) {
  // Runs with a list that takes only its own values and with one that also lets the user type,
  // since Esc and Enter must treat the dropped list alike in both.
  for (bool listOnly : {true, false}) {
    SCOPED_TRACE(listOnly);
    Grid g;
    SetGridCellControl(g.grid, 1, -1, listOnly, "AND\r\nOR", 3);
    g.grid->SetCells(1, 1, "AND");
    g.OpenAt(1, 1);
    ASSERT_EQ(g.Editor()->EditStyle(), vcl::esPickList);
    vcl::SendKey(g.form, vcl::VK_DOWN, {vcl::ssAlt});
    ASSERT_TRUE(g.Editor()->ListVisible());
    vcl::SendKey(g.form, vcl::VK_ESCAPE);
    EXPECT_FALSE(g.Editor()->ListVisible());
    // The first Esc closes the list and is used up by that: no cancel is logged and the edit goes
    // on with its old text.
    EXPECT_TRUE(g.log.empty()) << "the edit goes on: " << (g.log.empty() ? "" : g.log[0]);
    EXPECT_TRUE(g.grid->EditorMode());
    EXPECT_EQ(g.Editor()->Text(), "AND");
    // Enter takes the chosen item and leaves the editor open too.
    vcl::SendKey(g.form, vcl::VK_DOWN, {vcl::ssAlt});
    // The list opens again on the current value AND, so one step down reaches OR, which Enter then
    // puts into the cell.
    vcl::SendKey(g.form, vcl::VK_DOWN);
    vcl::SendKey(g.form, vcl::VK_RETURN);
    EXPECT_FALSE(g.Editor()->ListVisible());
    EXPECT_EQ(GridCellText(g.grid, 1, 1), "OR");
    // Taking an item is not the end of the edit. Enter closed the list, so nothing was validated
    // or reported yet.
    EXPECT_TRUE(g.log.empty());
    EXPECT_TRUE(g.grid->EditorMode());
    // Esc with the list closed cancels the edit.
    vcl::SendKey(g.form, vcl::VK_ESCAPE);
    EXPECT_EQ(g.log, (Log{"cancel 1,1"}));
  }
}

TEST(StringAlignGridEdit, CheckBoxCellsToggleBySpaceAndMouse) {
  Grid g;
  SetGridCellControl(g.grid, 2, -1, false, "Y;N", 2);
  g.grid->SetCells(2, 1, "N");
  g.OpenAt(2, 1);
  EXPECT_EQ(g.grid->GetEditMask(2, 1), "") << "a check box has no mask";
  vcl::SendChar(g.form, ' ');
  EXPECT_EQ(g.grid->Cells(2, 1), "Y");
  vcl::SendChar(g.form, ' ');
  EXPECT_EQ(g.grid->Cells(2, 1), "N");
  // Neither Delete nor a typed "Y" may change the value, although "Y" is the text for checked. The
  // value changes by toggling alone.
  vcl::SendKey(g.form, vcl::VK_DELETE);
  vcl::SendChar(g.form, 'Y');
  EXPECT_EQ(g.grid->Cells(2, 1), "N") << "other keys leave it";
  // Three buttons toggle three times, so each pass compares with the text from just before its own
  // click instead of with a fixed value.
  for (vcl::TMouseButton b : {vcl::mbLeft, vcl::mbRight, vcl::mbMiddle}) {
    AnsiString before = g.grid->Cells(2, 1);
    g.Editor()->MouseDown(b, {}, 3, 3);
    EXPECT_NE(g.grid->Cells(2, 1), before) << int(b);
  }
  g.grid->SetCells(2, 2, "maybe");
  g.OpenAt(2, 2);
  vcl::SendChar(g.form, ' ');
  // The toggle knows two answers: checked becomes unchecked, and whatever else is in the cell
  // becomes checked. So "maybe" gives "Y", in line with such a cell being drawn unchecked.
  EXPECT_EQ(g.grid->Cells(2, 2), "Y") << "any other text becomes checked";
}

TEST(StringAlignGridEdit, CellHintsPerCell) {
  Grid g;
  g.grid->SetHint("grid hint");
  g.grid->SetCellHint(2, 2, "two-two");
  // An empty cell hint is not the same as none. Cell (1,1) has none and falls back to the grid's
  // hint, while (3,3) has an empty one and shows nothing.
  g.grid->SetCellHint(3, 3, "");
  auto hintAt = [&](int c, int r, vcl::THintInfo& info) {
    // Asks for the hint at a point 3 pixels inside the cell, in the grid's own coordinates, as if
    // the mouse rested there.
    vcl::TRect rect = g.grid->CellRect(c, r);
    return vcl::GetControlHint(g.grid, vcl::Point(rect.Left + 3, rect.Top + 3), info);
  };
  vcl::THintInfo info;
  EXPECT_TRUE(hintAt(2, 2, info));
  EXPECT_EQ(info.HintStr, "two-two");
  vcl::TRect cell = g.grid->CellRect(2, 2);
  EXPECT_EQ(info.CursorRect, cell) << "moving within the cell keeps the hint";
  // The hint's position is given in screen coordinates, while CursorRect stays in those of the
  // grid.
  EXPECT_EQ(info.HintPos, g.grid->ClientToScreen(vcl::Point(cell.Left, cell.Top)));
  EXPECT_TRUE(hintAt(1, 1, info));
  EXPECT_EQ(info.HintStr, "grid hint");
  EXPECT_FALSE(hintAt(3, 3, info)) << "an empty cell hint overrides the grid's";
  // The handler has the last word on the text and on whether it is shown. It refuses column 1,
  // where the grid's hint would appear, and adds a mark to the text of the others.
  g.grid->OnShowHintCell = TShowHintCellProc::Function(
      [](vcl::TObject*, int c, int r, AnsiString& text, bool& canShow, vcl::THintInfo&) {
        if (c == 1) canShow = false;
        text += "!";
      });
  EXPECT_FALSE(hintAt(1, 1, info));
  EXPECT_TRUE(hintAt(2, 2, info));
  EXPECT_EQ(info.HintStr, "two-two!");
  // Moving into another cell asks for its hint anew.
  vcl::TRect other = g.grid->CellRect(1, 2);
  g.grid->MouseMove({}, other.Left + 2, other.Top + 2);
  g.grid->ShowCellHints = false;
  EXPECT_TRUE(hintAt(2, 2, info));
  // With cell hints off the event is not asked either: the text comes without the added "!".
  EXPECT_EQ(info.HintStr, "grid hint") << "without cell hints the control's own";
}

TEST(StringAlignGridEdit, FixedCellClicksAndTheLastColumnsWidth) {
  Grid g;
  std::vector<int> cols, rows;
  g.grid->OnFixedColClick = TColEvent::Function([&](vcl::TObject*, int c) { cols.push_back(c); });
  g.grid->OnFixedRowClick = TRowEvent::Function([&](vcl::TObject*, int r) { rows.push_back(r); });
  auto click = [&](int c, int r) {
    vcl::TRect rect = g.grid->CellRect(c, r);
    // A press and a release at the same point, 2 pixels inside the cell, since a click consists of
    // both.
    g.grid->MouseDown(vcl::mbLeft, {}, rect.Left + 2, rect.Top + 2);
    g.grid->MouseUp(vcl::mbLeft, {}, rect.Left + 2, rect.Top + 2);
  };
  click(2, 0);
  click(0, 3);
  // The corner belongs to a fixed row and a fixed column at once and reports neither. Cell (2,2)
  // is not fixed and reports nothing either, so one entry remains in each list.
  click(0, 0);
  click(2, 2);
  EXPECT_EQ(cols, std::vector<int>{2});
  EXPECT_EQ(rows, std::vector<int>{3});

  g.grid->SetAutoAdjustLastCol(true);
  int others = g.grid->ColWidths(0) + g.grid->ColWidths(1) + g.grid->ColWidths(2);
  // The last column takes what the other three and the four grid lines leave. With a client width
  // of 396, other columns of 192 together and lines of 1 pixel, that is 396 - 192 - 4 = 200.
  EXPECT_EQ(g.grid->ColWidths(3), g.grid->ClientWidth() - others - 4 * g.grid->GridLineWidth());
  g.grid->SetBounds(0, 0, 360, 200);
  // The width is worked out again when the grid is resized, so the same sum must hold with the new
  // client width.
  EXPECT_EQ(g.grid->ColWidths(3), g.grid->ClientWidth() - others - 4 * g.grid->GridLineWidth());
  // A wider grid line narrows the last column, also when set by name.
  g.grid->SetGridLineWidth(3);
  EXPECT_EQ(g.grid->ColWidths(3), g.grid->ClientWidth() - others - 4 * 3);
  // Sets the property through its published name, as a form loader would. This way must also go
  // through the setter, or the last column would keep the width it had for 3-pixel lines.
  vcl::SetOrdProp(g.grid, "GridLineWidth", 2);
  EXPECT_EQ(g.grid->GridLineWidth(), 2);
  EXPECT_EQ(g.grid->ColWidths(3), g.grid->ClientWidth() - others - 4 * 2);
}

}  // namespace
}  // namespace dizo
