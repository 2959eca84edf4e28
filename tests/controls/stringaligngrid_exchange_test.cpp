// Sorting and exchanging rows and columns with their settings, the cells as
// separated text in streams, and the clipboard commands (through the
// clipboard hook, never the system's clipboard).
#include <gtest/gtest.h>

#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridClipboard.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace dizo {
namespace {

using vcl::TForm;
using vcl::TGridRect;

// The form owns the grid, so only the form is freed. The clipboard hook is a single shared
// setting: while two of these live at once, the later one's hook is in place, and the first
// destructor to run clears it.
struct Grid {
  TForm* form = vcl::CreateForm<TForm>(nullptr);
  TStringAlignGrid* grid = new TStringAlignGrid(form);
  vcl::TClipboardHook hook;
  Grid(int cols = 4, int rows = 4) {
    vcl::SetClipboardHook(&hook);
    form->SetBounds(0, 0, 400, 300);
    grid->SetParent(form);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
  }
  // The hook is a member and goes away after this body, so it is unset first; freeing the form
  // then takes its grid along.
  ~Grid() {
    vcl::SetClipboardHook(nullptr);
    form->Free();
  }
  std::vector<AnsiString> Column(int c, int from, int to) {
    std::vector<AnsiString> v;
    for (int r = from; r <= to; ++r) v.push_back(grid->Cells(c, r));
    return v;
  }
};

// The text is built from pointer and size because the stream's memory has no terminator, and it is
// copied out before the local stream ends.
AnsiString Saved(TStringAlignGrid* grid, TGridRect block, char separator = '\t') {
  vcl::TMemoryStream m;
  grid->SaveCellsToStream(&m, separator, block);
  return AnsiString(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// Row 2, holding "a", is the only centred row, so the alignment tells which row it was. Ascending,
// "a" goes from row 2 to row 1 and must bring its centring and "hint a" with it.
TEST(StringAlignGridExchange, SortingMovesSettingsAndHintsAlong) {
  struct Case {
    bool ascending;
    std::vector<AnsiString> order;
  };
  for (const Case& c : {Case{true, {"a", "b", "c"}}, Case{false, {"c", "b", "a"}}}) {
    Grid g;
    const char* texts[] = {"b", "a", "c"};
    for (int r = 1; r <= 3; ++r) {
      g.grid->SetCells(0, r, texts[r - 1]);
      // The hints sit in column 2 while column 0 is the sort key, so they end up right only if
      // whole rows are exchanged.
      g.grid->SetCellHint(2, r, AnsiString("hint ") + texts[r - 1]);
      g.grid->SetRowAlignment(r, r == 2 ? alCenter : alRight);
    }
    g.grid->Sort(0, 1, 3, true, c.ascending);
    EXPECT_EQ(g.Column(0, 1, 3), c.order);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(g.grid->GetCellHint(2, r), "hint " + c.order[size_t(r - 1)]);
      EXPECT_EQ(g.grid->RowEntry(r)->Alignment, c.order[size_t(r - 1)] == "a" ? alCenter : alRight);
    }
  }
}

TEST(StringAlignGridExchange, SortCasesAndOwnComparisons) {
  struct Case {
    std::vector<AnsiString> in, sorted;
  };
  // Texts are compared, not numbers: "10" comes before "2". The repeated "2" and "a" cover equal
  // keys, and the single "x" a range of one row.
  const Case cases[] = {
      {{"b", "B", "a", "A"}, {"A", "B", "a", "b"}},  // by character codes, case-sensitive
      {{"x"}, {"x"}},
      {{"2", "10", "1", "2"}, {"1", "10", "2", "2"}},
      {{"e", "d", "c", "b", "a", "f", "a"}, {"a", "a", "b", "c", "d", "e", "f"}},
  };
  for (const Case& c : cases) {
    // One row more than there are values, since row 0 stays out of the sorted range 1 to n.
    Grid g(3, int(c.in.size()) + 1);
    for (size_t i = 0; i < c.in.size(); ++i) g.grid->SetCells(1, int(i) + 1, c.in[i]);
    // The fourth argument chooses what moves: true sorts rows by the texts of column 1, while
    // false, used further down, sorts columns by the texts of row 1.
    g.grid->SortGrid(1, 1, int(c.in.size()), true, true);
    EXPECT_EQ(g.Column(1, 1, int(c.in.size())), c.sorted);
  }
  // Columns by a row, through an own comparison (by length).
  Grid g(5, 2);
  // Column 1 gets four letters and column 4 gets one, so after an ascending sort by length column
  // n holds n letters.
  for (int col = 1; col < 5; ++col) g.grid->SetCells(col, 1, AnsiString(size_t(5 - col), 'x'));
  // The fixed line comes first, then the two lines being compared. When columns are sorted, that
  // means the row, followed by two column indexes.
  g.grid->OnCompareRow = TCompareFunction::Function([&](vcl::TObject*, int row, int a, int b) {
    size_t la = g.grid->Cells(a, row).size(), lb = g.grid->Cells(b, row).size();
    return la < lb ? rel_less : la == lb ? rel_equal : rel_greater;
  });
  g.grid->SortGrid(1, 1, 4, false, true);
  for (int col = 1; col < 5; ++col) EXPECT_EQ(g.grid->Cells(col, 1).size(), size_t(col));
  // A range in reverse order (the worst case of the last-element pivot).
  Grid big(2, 301);
  // Row 1 gets 00300 and row 300 gets 00001. The padding to five digits makes the order of the
  // texts equal to the order of the numbers.
  for (int r = 1; r <= 300; ++r) big.grid->SetCells(1, r, vcl::Format("%.5d", {301 - r}));
  big.grid->SortGrid(1, 1, 300, true, true);
  // ASSERT ends the test at the first wrong row instead of reporting up to 300 of them.
  for (int r = 1; r <= 300; ++r) ASSERT_EQ(big.grid->Cells(1, r), vcl::Format("%.5d", {r}));
}

// The "x" is followed through each exchange: it starts at column 1, row 2, goes to row 3, then to
// column 3, and ends in column 2.
TEST(StringAlignGridExchange, ExchangingRowsAndColumns) {
  Grid g;
  g.grid->SetCells(1, 2, "x");
  g.grid->SetCellAlignment(1, 2, alRight);
  g.grid->ExchangeRows(2, 2);
  EXPECT_EQ(g.grid->Cells(1, 2), "x") << "a row with itself: nothing";
  EXPECT_EQ(g.grid->GetCellAlignment(1, 2), alRight);
  g.grid->SetFixedRowAlignment(2, alCenter);
  g.grid->SetRow(2);
  g.grid->ExchangeRows(2, 3);
  EXPECT_EQ(g.grid->Cells(1, 3), "x");
  EXPECT_EQ(g.grid->GetCellAlignment(1, 3), alRight);
  EXPECT_EQ(g.grid->FixedRowEntry(2)->Alignment, alCenter) << "the fixed-row store stays";
  EXPECT_EQ(g.grid->Row(), 3) << "the current row follows";
  EXPECT_EQ(g.grid->Selection(), (TGridRect{1, 3, 1, 3})) << "the selected cell follows with it";
  // Column 1 now has an entry and column 3 has none. The exchange must move the missing entry too,
  // which is why column 1 ends with nullptr rather than an empty entry.
  g.grid->SetColAlignment(1, alCenter);
  g.grid->SetCellHint(1, 3, "h");
  g.grid->ExchangeColumns(1, 3);
  EXPECT_EQ(g.grid->Cells(3, 3), "x");
  EXPECT_EQ(g.grid->GetCellHint(3, 3), "h");
  EXPECT_EQ(g.grid->ColEntry(3)->Alignment, alCenter);
  EXPECT_EQ(g.grid->ColEntry(1), nullptr);
  // The current cell becomes column 3, row 3, so the next exchange shows the selection following a
  // column as it followed a row before.
  g.grid->SetCol(3);
  g.grid->ExchangeColumns(3, 2);
  EXPECT_EQ(g.grid->Selection(), (TGridRect{2, 3, 2, 3}));
}

TEST(StringAlignGridExchange, StreamTextAndBlockCompletion) {
  Grid g;
  g.grid->SetCells(1, 1, "x");
  // Every cell is followed by the separator, the last one of a line included, and then the line
  // ends with CR LF. An empty cell therefore still gives one tab.
  EXPECT_EQ(Saved(g.grid, {1, 1, 2, 1}), "x\t\t\r\n") << "78 09 09 0D 0A";
  Grid h;
  vcl::TStringStream in("x\t\t\r\n");
  h.grid->LoadCellsFromStream(&in, '\t', {1, 1, 2, 1});
  EXPECT_EQ(h.grid->Cells(1, 1), "x");
  EXPECT_EQ(h.grid->Cells(2, 1), "");
  // Open edges are the grid's.
  g.grid->SetCells(0, 0, "a");
  g.grid->SetCells(3, 3, "z");
  // Negative left and top become 0, negative right and bottom become the last column and row, so
  // the whole 4 by 4 grid is written.
  AnsiString all = Saved(g.grid, {-1, -5, -1, -1});
  EXPECT_EQ(all,
            "a\t\t\t\t\r\n\tx\t\t\t\r\n\t\t\t\t\r\n\t\t\t"
            "z\t\r\n");
  EXPECT_EQ(Saved(g.grid, {2, 3, 1, 2}), "\tz\t\r\n")
      << "right below left, bottom above top: to the grid's edges";
  // Without a stream the grid makes one for the caller.
  std::unique_ptr<vcl::TStream> made(g.grid->SaveCellsToStream(nullptr, ';', {3, 3, 3, 3}));
  EXPECT_EQ(made->Size(), 4) << "z;\\r\\n";
}

TEST(StringAlignGridExchange, LoadingGrowsTheGridAndKeepsToTheBlock) {
  struct Case {
    const char* text;
    TGridRect block;
    int cols, rows;
    std::vector<std::tuple<int, int, const char*>> cells;
  };
  // A closed edge cuts off what does not fit, an open one lets the grid grow. Five values from
  // column 1 reach column 5 and need 6 columns; five lines from row 1 need 6 rows. The block of
  // one cell keeps only "a". In the last case, tabs and line breaks inside quotes do not split
  // cells, and a doubled quote reads as one.
  const Case cases[] = {
      {"a\tb\r\nc\td\r\n", {2, 2, -1, -1}, 4, 4, {{2, 2, "a"}, {3, 2, "b"}, {2, 3, "c"}, {3, 3, "d"}}},
      {"a\tb\tc\td\te\r\n", {1, 3, 0, 0}, 6, 4, {{1, 3, "a"}, {5, 3, "e"}}},  // grows right
      {"1\n2\n3\n4\n5\n", {1, 1, 1, 0}, 4, 6, {{1, 5, "5"}}},                 // LF only, grows down
      {"a\tb\tc\r\nd\te\tf\r\n", {1, 1, 1, 1}, 4, 4, {{1, 1, "a"}, {2, 1, ""}, {1, 2, ""}}},
      {"a\tb", {1, 1, 2, 1}, 4, 4, {{1, 1, "a"}, {2, 1, "b"}}},  // no final separator
      // Negative edges: top and left become 0, and the open bottom and right
      // are judged against them.
      {"a\tb\r\nc\r\n", {-1, -1, -1, -1}, 4, 4, {{0, 0, "a"}, {1, 0, "b"}, {0, 1, "c"}}},
      {"a\tb\tc\td\te\r\nf\r\n", {-3, 1, -1, 1}, 5, 4, {{0, 1, "a"}, {4, 1, "e"}, {0, 2, ""}}},
      {"\"x\ty\"\t\"say \"\"hi\"\"\"\t\"l1\r\nl2\"\t\r\n",
       {1, 1, -1, -1},
       4,
       4,
       {{1, 1, "x\ty"}, {2, 1, "say \"hi\""}, {3, 1, "l1\r\nl2"}, {1, 2, ""}}},
  };
  for (const Case& c : cases) {
    Grid g;
    vcl::TStringStream in(c.text);
    g.grid->LoadCellsFromStream(&in, '\t', c.block);
    EXPECT_EQ(g.grid->ColCount(), c.cols) << c.text;
    EXPECT_EQ(g.grid->RowCount(), c.rows) << c.text;
    for (const auto& [col, row, text] : c.cells) EXPECT_EQ(g.grid->Cells(col, row), text) << c.text;
  }
  Grid g;
  // Without a stream the load has nothing to read; the call passes by simply returning.
  g.grid->LoadCellsFromStream(nullptr, '\t', {});
}

TEST(StringAlignGridExchange, QuotedTextsRoundTrip) {
  Grid g;
  const char* texts[] = {"tab\there", "\"quoted\"", "two\r\nlines", "plain \"inner\"", "lf\nonly"};
  // Three texts go into row 1 and two into row 2, so the cell at column 3, row 2 stays empty.
  for (int i = 0; i < 5; ++i) g.grid->SetCells(i % 3 + 1, i / 3 + 1, texts[i]);
  AnsiString saved = Saved(g.grid, {1, 1, 3, 2});
  // Eight characters of text, two quotes around them and the separator make the 11 compared here.
  EXPECT_EQ(saved.substr(0, 11), "\"tab\there\"\t") << saved;
  EXPECT_NE(saved.find("\r\nplain \"inner\"\t"), AnsiString::npos) << "inner quotes of an unquoted text stay";
  Grid h;
  vcl::TStringStream in(saved);
  h.grid->LoadCellsFromStream(&in, '\t', {1, 1, 3, 2});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h.grid->Cells(i % 3 + 1, i / 3 + 1), texts[i]);
}

TEST(StringAlignGridExchange, ClipboardCommands) {
  Grid g;
  g.grid->SetCells(1, 1, "甲");
  g.grid->SetCells(2, 1, "乙");
  g.grid->SetCells(1, 2, "丙");
  // The block contains the empty cell at column 2, row 2, which shows up as the second tab in the
  // last line of the copied text.
  g.grid->SetSelection({1, 1, 2, 2});
  g.grid->Perform(vcl::WM_COPY);
  ASSERT_TRUE(g.hook.Text.has_value());
  EXPECT_EQ(*g.hook.Text, "甲\t乙\t\r\n丙\t\t\r\n");

  // One selected cell takes one pasted value.
  g.hook.Text = "x\ty\tz\r\nw\r\n";
  // The selection is a closed block, so the other three values are dropped and the grid does not
  // grow.
  g.grid->SetSelection({3, 3, 3, 3});
  g.grid->Perform(vcl::WM_PASTE);
  EXPECT_EQ(g.grid->Cells(3, 3), "x");
  EXPECT_EQ(g.grid->ColCount(), 4);
  EXPECT_EQ(g.grid->RowCount(), 4);
  // A block takes what fits in it.
  g.grid->SetSelection({2, 2, 3, 3});
  g.grid->Perform(vcl::WM_PASTE);
  EXPECT_EQ(g.grid->Cells(2, 2), "x");
  EXPECT_EQ(g.grid->Cells(3, 2), "y");
  EXPECT_EQ(g.grid->Cells(2, 3), "w");
  EXPECT_EQ(g.grid->Cells(3, 3), "x") << "a shorter line leaves the rest of its row";

  // Cut: copied, then emptied; the keys send the messages.
  g.grid->SetSelection({1, 1, 1, 2});
  // Keys reach the grid through the form's focus, so the form must be shown and the grid focused
  // first; Perform above goes straight to the grid.
  g.form->Show();
  g.grid->SetFocus();
  vcl::SendKey(g.form, vcl::VK_DELETE, {vcl::ssShift});
  EXPECT_EQ(*g.hook.Text, "甲\t\r\n丙\t\r\n");
  EXPECT_EQ(g.grid->Cells(1, 1), "");
  EXPECT_EQ(g.grid->Cells(1, 2), "");
  g.hook.Text = "back";
  vcl::SendKey(g.form, vcl::VK_INSERT, {vcl::ssShift});
  EXPECT_EQ(g.grid->Cells(1, 1), "back");
  g.grid->SetCells(2, 1, "copied");
  g.grid->SetSelection({2, 1, 2, 1});
  vcl::SendKey(g.form, vcl::VK_INSERT, {vcl::ssCtrl});
  EXPECT_EQ(*g.hook.Text, "copied\t\r\n");
}

TEST(StringAlignGridExchange, CutOfABlockBeyondTheGridIsLimitedToIt) {
  Grid g;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) g.grid->SetCells(c, r, "v");
  // The edges 40 and 50 are brought back to 3, the last column and row, while left and top stay as
  // given.
  vcl::TGridRect b = g.grid->CompleteBlock({2, 2, 40, 50});
  EXPECT_EQ(b, (vcl::TGridRect{2, 2, 3, 3}));
  EXPECT_EQ(Saved(g.grid, {2, 2, 40, 50}), "v\tv\t\r\nv\tv\t\r\n");
}

TEST(StringAlignGridExchange, ClipboardPartsOfAStream) {
  vcl::TClipboardHook hook;
  vcl::SetClipboardHook(&hook);
  AnsiString big(32769, 'a');
  // A different last byte, at index 32768, shows whether the end of a long text arrives in both
  // directions.
  big[32768] = 'z';
  vcl::TStringStream in(big);
  // Copying from here on would give only 32669 bytes, so the size below proves that the position
  // is ignored.
  in.SetPosition(100);
  StreamToClipboard(&in, vcl::CF_TEXT);
  ASSERT_TRUE(hook.Text.has_value());
  EXPECT_EQ(hook.Text->size(), 32769u) << "the whole stream, from its start";
  EXPECT_EQ(hook.Text->back(), 'z');
  vcl::TMemoryStream out;
  ClipboardToStream(&out, vcl::CF_TEXT);
  EXPECT_EQ(out.Size(), 32769);
  EXPECT_EQ(static_cast<const char*>(out.Memory())[32768], 'z');
  // A zero byte ends the text.
  vcl::TStringStream zero(AnsiString("ab\0cd", 5));
  StreamToClipboard(&zero, vcl::CF_TEXT);
  EXPECT_EQ(*hook.Text, "ab");
  // No text: nothing written.
  hook.Text.reset();
  vcl::TMemoryStream none;
  ClipboardToStream(&none, vcl::CF_TEXT);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_THROW(StreamToClipboard(&zero, vcl::CF_UNICODETEXT), vcl::EInvalidOperation);
  vcl::TMemoryStream w;
  WriteStrToStream(&w, "abc");
  // Neither call adds a terminator or a length, so the size is 3 plus 0.
  WriteStrToStream(&w, "");
  EXPECT_EQ(w.Size(), 3);
  // There is no Grid here to unset the hook, and the local hook must not stay installed after it
  // is gone.
  vcl::SetClipboardHook(nullptr);
}

}  // namespace
}  // namespace dizo
