// Exchanging and sorting rows and columns with their settings, and the
// cells as separated text in streams and on the clipboard.
#include <algorithm>

#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridClipboard.h"
#include "controls/StringAlignGridEditor.h"

namespace dizo {

namespace {
// An index on one of two exchanged lines goes to the other.
void FollowExchange(int& index, int a, int b) {
  // The else matters: with a = 2 and b = 5, an index of 2 becomes 5, and a second independent test
  // would turn it back into 2.
  if (index == a)
    index = b;
  else if (index == b)
    index = a;
}
}  // namespace

// Moves everything that belongs to the rows: settings, hints, texts and objects. Equal or
// out-of-range indices change nothing, which QuickSort relies on when the pivot is already in
// place.
void TStringAlignGrid::ExchangeRows(int RowA, int RowB) {
  if (RowA == RowB || RowA < 0 || RowB < 0 || RowA >= RowCount() || RowB >= RowCount()) return;
  bool reshow = EditorVisible() && (Row() == RowA || Row() == RowB);
  // The editor closes before the texts move, so that it does not stay open over a cell whose
  // content has been replaced.
  if (reshow) HideEditor();
  rowProps_.Exchange(RowA, RowB);
  for (int c = 0; c < ColCount(); ++c) {
    // Cell settings and hints are kept in one list per column, so the two rows are exchanged
    // inside each list. Ensure makes a list for a column that has none yet.
    cellProps_.Ensure(c, [] { return std::make_unique<TPropList>(); }).Exchange(RowA, RowB);
    hints_.Ensure(c, [] { return std::make_unique<THintList>(); }).Exchange(RowA, RowB);
  }
  for (int c = 0; c < ColCount(); ++c) {
    // Both texts and both objects are read before the first write, which would otherwise overwrite
    // one side.
    AnsiString a = GridCellText(this, c, RowA), b = GridCellText(this, c, RowB);
    vcl::TObject *oa = Objects(c, RowA), *ob = Objects(c, RowB);
    SetCells(c, RowA, b);
    SetCells(c, RowB, a);
    SetObjects(c, RowA, ob);
    SetObjects(c, RowB, oa);
  }
  // The current cell, and the selection's anchor with it, follow their row.
  FollowExchange(cur_.Y, RowA, RowB);
  FollowExchange(anchor_.Y, RowA, RowB);
  Invalidate();
  if (reshow) ShowEditor();
}

// The counterpart of ExchangeRows. As cell settings and hints are stored by column, one exchange
// of the outer lists moves them all; texts and objects still go cell by cell.
void TStringAlignGrid::ExchangeColumns(int ColA, int ColB) {
  if (ColA == ColB || ColA < 0 || ColB < 0 || ColA >= ColCount() || ColB >= ColCount()) return;
  bool reshow = EditorVisible() && (Col() == ColA || Col() == ColB);
  if (reshow) HideEditor();
  colProps_.Exchange(ColA, ColB);
  cellProps_.Exchange(ColA, ColB);
  hints_.Exchange(ColA, ColB);
  for (int r = 0; r < RowCount(); ++r) {
    AnsiString a = GridCellText(this, ColA, r), b = GridCellText(this, ColB, r);
    vcl::TObject *oa = Objects(ColA, r), *ob = Objects(ColB, r);
    SetCells(ColA, r, b);
    SetCells(ColB, r, a);
    SetObjects(ColA, r, ob);
    SetObjects(ColB, r, oa);
  }
  FollowExchange(cur_.X, ColA, ColB);
  FollowExchange(anchor_.X, ColA, ColB);
  Invalidate();
  if (reshow) ShowEditor();
}

namespace {
// Compares character by character, with case and without regard to numbers: "B" comes before "a",
// and "10" before "9".
t_relation Relation(const AnsiString& a, const AnsiString& b) {
  int c = a.compare(b);
  return c < 0 ? rel_less : c == 0 ? rel_equal : rel_greater;
}
}  // namespace

// The default order when OnCompareCol is not set: ColRow is the column, and the two other
// arguments are the rows to compare.
t_relation TStringAlignGrid::CompareRowsInCol(TObject*, int ColRow, int Compare1, int Compare2) {
  return Relation(GridCellText(this, ColRow, Compare1), GridCellText(this, ColRow, Compare2));
}

t_relation TStringAlignGrid::CompareColsInRow(TObject*, int ColRow, int Compare1, int Compare2) {
  return Relation(GridCellText(this, Compare1, ColRow), GridCellText(this, Compare2, ColRow));
}

// FromIndex and ToIndex are both included. ByColumn sorts rows by their texts in column Index;
// otherwise columns are sorted by their texts in row Index. Entries that compare equal may change
// places.
void TStringAlignGrid::SortGrid(int Index, int FromIndex, int ToIndex, bool ByColumn, bool Ascending) {
  QuickSort(Index, FromIndex, ToIndex, ByColumn, Ascending);
}

// Quicksort with the last element as pivot; it recurses into the smaller
// part and loops over the larger, so the depth stays logarithmic.
void TStringAlignGrid::QuickSort(int Index, int Lo, int Hi, bool ByColumn, bool Ascending) {
  // The relation that lets an entry stay before the pivot; descending order only swaps it.
  const t_relation wanted = Ascending ? rel_less : rel_greater;
  auto compare = [&](int a, int b) {
    if (ByColumn) return OnCompareCol ? OnCompareCol(this, Index, a, b) : CompareRowsInCol(this, Index, a, b);
    return OnCompareRow ? OnCompareRow(this, Index, a, b) : CompareColsInRow(this, Index, a, b);
  };
  auto exchange = [&](int a, int b) {
    if (ByColumn)
      ExchangeRows(a, b);
    else
      ExchangeColumns(a, b);
  };
  while (Hi - Lo + 1 >= 2) {
    // With the texts 3, 1, 2 the pivot is 2. Both scans stop at once, and the exchange gives 1, 3,
    // 2. The scans then cross with i = 1, and exchanging that entry with the pivot gives 1, 2, 3.
    int pivot = Hi, i = Lo, j = Hi - 1;
    for (;;) {
      while (i < pivot && compare(i, pivot) == wanted) ++i;
      while (j > Lo && compare(pivot, j) == wanted) --j;
      // When both scans meet on one entry, it does not belong before the pivot, so it can take the
      // pivot's place at the end.
      if (j <= i) break;
      exchange(i, j);
      ++i;
      --j;
    }
    // The pivot reaches its final position and is left out of both remaining parts, so each round
    // shrinks the range.
    exchange(i, pivot);
    if (i - Lo < Hi - i) {
      QuickSort(Index, Lo, i - 1, ByColumn, Ascending);
      Lo = i + 1;
    } else {
      QuickSort(Index, i + 1, Hi, ByColumn, Ascending);
      Hi = i - 1;
    }
  }
}

// --- Text exchange

vcl::TGridRect TStringAlignGrid::CompleteBlock(vcl::TGridRect b) const {
  // A right or bottom edge that is negative or lies before its opposite means "to the end". It is
  // judged before the left or top is raised to 0: -1 to -1 gives all columns, and 3 to 1 gives
  // column 3 to the last.
  if (b.Right < b.Left || b.Right < 0) b.Right = ColCount() - 1;
  if (b.Left < 0) b.Left = 0;
  if (b.Bottom < b.Top || b.Bottom < 0) b.Bottom = RowCount() - 1;
  if (b.Top < 0) b.Top = 0;
  b.Right = std::min(b.Right, ColCount() - 1);
  b.Bottom = std::min(b.Bottom, RowCount() - 1);
  return b;
}

namespace {
// A text with the separator, CR or LF, or a leading quote, goes in quotes
// with inner quotes doubled.
AnsiString Quoted(const AnsiString& text, char separator) {
  // With ';' as separator, x;y becomes "x;y", and a text starting with a quote, such as "a,
  // becomes """a". A quote further inside needs no quoting, because the reader treats it specially
  // only at the start of a cell.
  bool needs = text.find_first_of(AnsiString{separator, '\r', '\n'}) != AnsiString::npos ||
               (!text.empty() && text[0] == '"');
  if (!needs) return text;
  AnsiString q = "\"";
  for (char ch : text) {
    q += ch;
    if (ch == '"') q += '"';
  }
  return q + "\"";
}
}  // namespace

// Writes to the given stream, or makes a memory stream that the caller then owns. The position is
// left at the end of the written text.
vcl::TStream* TStringAlignGrid::SaveCellsToStream(vcl::TStream* Stream, char Separator,
                                                  vcl::TGridRect Block) {
  vcl::TGridRect b = CompleteBlock(Block);
  // Owns a newly made stream while the writing can still throw; it is released just before the
  // return.
  std::unique_ptr<vcl::TStream> made;
  if (Stream == nullptr) {
    made = std::make_unique<vcl::TMemoryStream>();
    Stream = made.get();
  }
  for (int r = b.Top; r <= b.Bottom; ++r) {
    AnsiString line;
    // The separator also follows the last cell. Without it an empty last cell would be lost on
    // reading, as the reader drops an empty remainder.
    for (int c = b.Left; c <= b.Right; ++c) line += Quoted(GridCellText(this, c, r), Separator) + Separator;
    WriteStrToStream(Stream, line + "\r\n");
  }
  made.release();
  return Stream;
}

void TStringAlignGrid::LoadCellsFromStream(vcl::TStream* Stream, char Separator, vcl::TGridRect Block) {
  if (Stream == nullptr) return;
  // Open edges are judged against the clamped top and left.
  int top = std::max(0, Block.Top), left = std::max(0, Block.Left);
  // An open edge lets the data decide how far it reaches, and the grid grows to fit. A closed edge
  // cuts off the surplus lines or cells.
  bool noBottom = Block.Bottom < top, noRight = Block.Right < left;
  Stream->SetPosition(0);
  AnsiString data(size_t(Stream->Size()), '\0');
  if (!data.empty()) Stream->ReadBuffer(data.data(), vcl::Int64(data.size()));
  // Split into cells line by line; quoted texts may hold line breaks.
  size_t pos = 0;
  int row = top;
  while (pos < data.size() && (noBottom || row <= Block.Bottom)) {
    std::vector<AnsiString> cells;
    AnsiString cell;
    bool lineEnd = false;
    while (pos < data.size() && !lineEnd) {
      char ch = data[pos];
      // A quote opens a quoted part only while the cell is still empty. Inside it, "" yields one
      // quote, and separators and line breaks are plain text. A missing closing quote lets the
      // part run to the end of the data.
      if (ch == '"' && cell.empty()) {
        ++pos;
        while (pos < data.size()) {
          if (data[pos] == '"') {
            if (pos + 1 < data.size() && data[pos + 1] == '"') {
              cell += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          cell += data[pos++];
        }
        continue;
      }
      ++pos;
      if (ch == Separator) {
        cells.push_back(std::move(cell));
        // A moved-from string has no guaranteed content, and the quote test above needs an empty
        // one.
        cell.clear();
      } else if (ch == '\n') {
        lineEnd = true;
      } else if (ch == '\r' && pos < data.size() && data[pos] == '\n') {
        ++pos;
        lineEnd = true;
      } else {
        // Ordinary text, including a CR that no LF follows.
        cell += ch;
      }
    }
    // A line without its final separator reads the same way.
    if (!cell.empty()) cells.push_back(std::move(cell));
    // The grid grows line by line, also for an empty line, which still takes up a row.
    if (row >= RowCount()) SetRowCount(row + 1);
    int col = left;
    for (const AnsiString& text : cells) {
      // Surplus cells of the line are skipped, but the line itself was read to its end, so the
      // next one starts correctly.
      if (!noRight && col > Block.Right) break;
      if (col >= ColCount()) SetColCount(col + 1);
      SetGridCellText(this, col, row, text);
      ++col;
    }
    ++row;
  }
}

void TStringAlignGrid::CopyToClipboard(char Separator, vcl::TGridRect Block) {
  vcl::TMemoryStream stream;
  SaveCellsToStream(&stream, Separator, Block);
  StreamToClipboard(&stream, vcl::CF_TEXT);
}

void TStringAlignGrid::PasteFromClipboard(char Separator, vcl::TGridRect Block) {
  vcl::TMemoryStream stream;
  ClipboardToStream(&stream, vcl::CF_TEXT);
  LoadCellsFromStream(&stream, Separator, Block);
}

void TStringAlignGrid::CutToClipboard() {
  // Open edges are resolved once, so that exactly the copied cells are cleared.
  vcl::TGridRect b = CompleteBlock(Selection());
  CopyToClipboard('\t', b);
  for (int r = b.Top; r <= b.Bottom; ++r)
    for (int c = b.Left; c <= b.Right; ++c) SetGridCellText(this, c, r, {});
}

void TStringAlignGrid::WMCopy(vcl::TMessage& m) {
  CopyToClipboard('\t', Selection());
  InheritedMessage(StaticClass(), m);
}

void TStringAlignGrid::WMCut(vcl::TMessage& m) {
  CutToClipboard();
  InheritedMessage(StaticClass(), m);
}

void TStringAlignGrid::WMPaste(vcl::TMessage& m) {
  // The selection limits the paste: with a single cell selected, only the first text of the first
  // line is taken.
  PasteFromClipboard('\t', Selection());
  InheritedMessage(StaticClass(), m);
}

}  // namespace dizo
