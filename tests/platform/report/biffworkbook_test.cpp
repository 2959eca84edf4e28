// The BIFF8 workbook as xlrd reads it back: values at the sheet's corners,
// the cells and numbers it refuses, named sheets, number formats, fonts and
// colours, long and many texts, a large sheet.
#include "platform/report/BiffWorkbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "tests/platform/report/XlsReadBack.h"

namespace {

using namespace vcl;

std::string Utf8(const WideString& s) { return WideToUtf8(s); }

xlstest::Book SaveAndRead(const TBiffWorkbook& book, const xlstest::ScratchFolder& folder,
                          const std::string& name = "book.xls") {
  book.SaveToFile(folder.File(name));
  xlstest::Book read = xlstest::ReadXls(folder.File(name));
  // A failed read is recorded but does not stop the caller, which may get an empty or partial
  // book. Tests therefore assert on sizes and on Find's result before they index or dereference.
  EXPECT_EQ(read.Error, "");
  return read;
}

// Rows and columns count from 0, so cells at row 65535 and column 255 make a sheet of 65536 rows
// and 256 columns. The values are compared as Python prints them, which is why 5 comes back as
// "5.0".
TEST(BiffWorkbook, NumbersTextsAndBooleansAtTheCornersReadBack) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"数据");
  sheet.SetNumber(0, 0, 5);
  sheet.SetNumber(0, 255, -1.25e-7);
  sheet.SetText(65535, 0, u"变更单 ECO-1");
  sheet.SetText(65535, 255, u"");
  sheet.SetBoolean(1, 1, true);
  sheet.SetBoolean(1, 2, false);
  sheet.SetNumber(2, 3, 0.1 + 0.2);  // every bit of the double arrives
  const xlstest::Book read = SaveAndRead(book, folder);
  ASSERT_EQ(read.Sheets.size(), 1u);
  EXPECT_EQ(read.Sheets[0].Name, Utf8(u"数据"));
  EXPECT_EQ(read.Sheets[0].Rows, 65536);
  EXPECT_EQ(read.Sheets[0].Cols, 256);

  struct Case {
    int Row, Col, Type;
    std::string Value;
  } cases[] = {
      {0, 0, xlstest::kNumber, "5.0"},
      {0, 255, xlstest::kNumber, "-1.25e-07"},
      {65535, 0, xlstest::kText, Utf8(u"变更单 ECO-1")},
      {65535, 255, xlstest::kText, ""},
      {1, 1, xlstest::kBoolean, "1"},
      {1, 2, xlstest::kBoolean, "0"},
      {2, 3, xlstest::kNumber, "0.30000000000000004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << ", column " << c.Col);
    const xlstest::Cell* cell = read.Find(0, c.Row, c.Col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Type, c.Type);
    EXPECT_EQ(cell->Value, c.Value);
    EXPECT_EQ(cell->Format, "General");
  }
  // With each expected cell found above, an equal count shows that the file holds no cell beyond
  // them, such as blanks between the corners.
  EXPECT_EQ(read.Cells.size(), std::size(cases));
}

TEST(BiffWorkbook, RefusesCellsOutsideTheSheetAndNumbersThatAreNotFinite) {
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"Sheet1");
  // Each of the first four pairs breaks a single limit by one step, at either end; the last breaks
  // both upper limits at once.
  const std::pair<int, int> outside[] = {{65536, 0}, {0, 256}, {-1, 0}, {0, -1}, {70000, 300}};
  for (auto [row, col] : outside) {
    SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
    EXPECT_THROW(sheet.SetNumber(row, col, 1), EBiffError);
    EXPECT_THROW(sheet.SetText(row, col, u"x"), EBiffError);
    EXPECT_THROW(sheet.SetBoolean(row, col, true), EBiffError);
  }
  // EXPECT_THROW cannot look at the message, so this call is caught by hand, and ADD_FAILURE
  // covers the case that nothing is thrown. The message gives the row as the caller passed it,
  // counted from 0.
  try {
    sheet.SetNumber(65536, 3, 1);
    ADD_FAILURE() << "no error";
  } catch (const EBiffError& e) {
    EXPECT_EQ(e.Message,
              "The cell at row 65536, column 3 lies outside the sheet: a sheet has at most 65536 rows and "
              "256 columns");
  }
  const double notFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
  for (double v : notFinite) EXPECT_THROW(sheet.SetNumber(1, 1, v), EBiffError) << v;
  // One character over the limit; the test of long texts below stores one of exactly kBiffMaxText
  // characters.
  EXPECT_THROW(sheet.SetText(0, 0, WideString(kBiffMaxText + 1, u'x')), EBiffError);
  // Nothing of the refused cells was kept.
  EXPECT_EQ(sheet.RowCount(), 0);
  EXPECT_EQ(sheet.ColumnCount(), 0);
}

TEST(BiffWorkbook, SheetsKeepTheirNamesAndOrder) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  const WideString longest = u"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一";
  // Guards the literal: the longest name accepted has 31 characters, and the refused names below
  // include one of 32. In UTF-8 this one takes 93 bytes, so the limit has to count characters, not
  // encoded bytes.
  ASSERT_EQ(longest.size(), 31u);
  book.AddSheet(u"DIZO27").SetText(0, 0, u"a");
  book.AddSheet(longest).SetNumber(0, 0, 2);
  TBiffSheet& renamed = book.AddSheet(u"Sheet3");
  book.RenameSheet(renamed, u"sheet3");  // a sheet may change the case of its own name
  const xlstest::Book read = SaveAndRead(book, folder);
  ASSERT_EQ(read.Sheets.size(), 3u);
  EXPECT_EQ(read.Sheets[0].Name, "DIZO27");
  EXPECT_EQ(read.Sheets[1].Name, Utf8(longest));
  EXPECT_EQ(read.Sheets[2].Name, "sheet3");
  ASSERT_NE(read.Find(1, 0, 0), nullptr);
  EXPECT_EQ(read.Find(1, 0, 0)->Value, "2.0");
  // The renamed sheet was given no cells; it must still be written, in its place, with a row count
  // of 0.
  EXPECT_EQ(read.Sheets[2].Rows, 0);
}

TEST(BiffWorkbook, RefusesSheetNamesThatAreEmptyTooLongBadOrTaken) {
  TBiffWorkbook book;
  book.AddSheet(u"DIZO27");
  // An apostrophe is tried at the start and at the end of a name. The last two names are taken by
  // the sheet added above, one of them differing only in case.
  const WideString refused[] = {
      u"",       WideString(32, u'x'),
      u"a:b",    u"a\\b",
      u"a/b",    u"a?b",
      u"a*b",    u"[a]",
      u"'a",     u"a'",
      u"DIZO27", u"dizo27",
  };
  for (const WideString& name : refused) {
    SCOPED_TRACE(Utf8(name));
    EXPECT_THROW(book.AddSheet(name), EBiffError);
  }
  TBiffSheet& second = book.AddSheet(u"Other");
  // A refused rename leaves the old name in place, and the count of 2 below shows that none of the
  // refused AddSheet calls left a sheet behind.
  EXPECT_THROW(book.RenameSheet(second, u"Dizo27"), EBiffError);
  EXPECT_EQ(second.Name(), u"Other");
  EXPECT_EQ(book.SheetCount(), 2);
  try {
    book.AddSheet(u"DIZO27");
  } catch (const EBiffError& e) {
    EXPECT_EQ(e.Message, "The sheet name \"DIZO27\" is taken by another sheet of the workbook");
  }
}

TEST(BiffWorkbook, NumberFormatsReadBackAsWritten) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"Sheet1");
  const WideString formats[] = {u"",          u"@",     u"0_ ",     u"#,##0.00_ ",      u"0;0",
                                u"0.00",      u"0.00%", u"0_);(0)", u"#,##0.0000000_ ", u"0.00_ ;-0.00 ",
                                u"[红色]0.00"};
  for (int i = 0; i < int(std::size(formats)); ++i) {
    TBiffStyle style;
    style.NumberFormat = formats[i];
    sheet.SetNumber(i, 0, 1234.5);
    // The style goes on after the value and must not disturb it: each row is expected to read back
    // as 1234.5 whatever its format. Style ids come from the workbook that owns the sheet.
    sheet.SetStyle(i, 0, book.StyleId(style));
  }
  const xlstest::Book read = SaveAndRead(book, folder);
  for (int i = 0; i < int(std::size(formats)); ++i) {
    const xlstest::Cell* cell = read.Find(0, i, 0);
    ASSERT_NE(cell, nullptr) << i;
    // A style with an empty format reads back as "General", the same as a cell without a style;
    // the others must return character for character, trailing spaces and non-ASCII text included.
    EXPECT_EQ(cell->Format, formats[i].empty() ? "General" : Utf8(formats[i])) << i;
    EXPECT_EQ(cell->Value, "1234.5");
  }
}

TEST(BiffWorkbook, FontsAndColourIndicesReadBack) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"Sheet1");
  TBiffFont red;
  // Colours carry red in the low byte, so 255 is 0x0000FF, pure red, and maps to palette index 10,
  // the number checked at the end of this test.
  red.ColorIndex = NearestBiffPaletteIndex(255);  // the platform's clRed
  TBiffFont song;
  song.Name = u"宋体";
  // Heights are in twentieths of a point: 240 is 12 points.
  song.Height = 240;
  song.Bold = song.Italic = song.StrikeOut = true;
  song.Underline = kBiffUnderlineSingle;
  TBiffFont doubled;
  doubled.Underline = kBiffUnderlineDouble;
  doubled.Bold = true;
  const TBiffFont fonts[] = {TBiffFont{}, red, song, doubled};
  for (int i = 0; i < int(std::size(fonts)); ++i) {
    TBiffStyle style;
    style.Font = fonts[i];
    sheet.SetText(i, 0, u"Error!");
    sheet.SetStyle(i, 0, book.StyleId(style));
  }
  // A styled cell without a value stays, as a blank.
  TBiffStyle blank;
  blank.Font = red;
  // Rows 0 to 3 hold the four fonts, so row 4 is free for the blank.
  sheet.SetStyle(4, 0, book.StyleId(blank));
  const xlstest::Book read = SaveAndRead(book, folder);
  for (int i = 0; i < int(std::size(fonts)); ++i) {
    SCOPED_TRACE(i);
    const xlstest::Cell* cell = read.Find(0, i, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->FontName, Utf8(fonts[i].Name));
    EXPECT_EQ(cell->Height, fonts[i].Height);
    EXPECT_EQ(cell->Bold, fonts[i].Bold);
    EXPECT_EQ(cell->Italic, fonts[i].Italic);
    EXPECT_EQ(cell->StruckOut, fonts[i].StrikeOut);
    EXPECT_EQ(cell->Underline, fonts[i].Underline);
    EXPECT_EQ(cell->ColorIndex, fonts[i].ColorIndex);
  }
  EXPECT_EQ(read.Find(0, 1, 0)->ColorIndex, 10);
  const xlstest::Cell* styledBlank = read.Find(0, 4, 0);
  ASSERT_NE(styledBlank, nullptr);
  EXPECT_EQ(styledBlank->Type, xlstest::kBlank);
  EXPECT_EQ(styledBlank->ColorIndex, 10);
}

// Looks colours up in both directions. An exact palette colour must come back from its index
// unchanged, while one between entries goes to the closest: 0x0000F0 is not in the palette and
// lands on 0x0000FF, index 10.
TEST(BiffPalette, NearestEntries) {
  struct Case {
    std::uint32_t Color;  // 0x00BBGGRR
    std::uint16_t Index;
  } cases[] = {
      {0x000000, 8},  {0xFFFFFF, 9},  {0x0000FF, 10}, {0x00FF00, 11}, {0xFF0000, 12},
      {0x0000F0, 10}, {0x000080, 16}, {0xC0C0C0, 22}, {0x808080, 23}, {0x0066FF, 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestBiffPaletteIndex(c.Color), c.Index) << std::hex << c.Color;
    // The one colour that is not itself an entry: index 10 gives 0x0000FF, not the colour asked
    // for.
    if (c.Color != 0x0000F0) {
      EXPECT_EQ(BiffPaletteColor(c.Index), c.Color);
    }
  }
  // 7 and 64 lie just outside the palette, whose entries run from 8 to 63; such an index gives 0
  // rather than an error.
  EXPECT_EQ(BiffPaletteColor(7), 0u);
  EXPECT_EQ(BiffPaletteColor(64), 0u);
}

TEST(BiffWorkbook, LongAndManyTextsCrossRecordBoundaries) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"Sheet1");
  // Texts that fill several records, in one byte and in two bytes a character,
  // and many short ones, so that texts start and break at every offset.
  WideString wide, narrow;
  for (size_t i = 0; i < kBiffMaxText; ++i) {
    // The characters run in a cycle, 2000 of them here and 26 in the narrow text, so a character
    // lost or doubled where a text breaks shifts all that follow and the comparison fails.
    wide += char16_t(u'一' + i % 2000);
    narrow += char16_t(u'a' + i % 26);
  }
  sheet.SetText(0, 0, wide);
  sheet.SetText(0, 1, narrow);
  // Row 1 + i takes text i, in columns 0, 1 and 2 by turns. Odd texts need two bytes a character
  // and even ones do not, so the two encodings alternate; rows up to 3000 are used, which leaves
  // row 5000 free.
  for (int i = 0; i < 3000; ++i)
    sheet.SetText(1 + i, i % 3,
                  (i % 2 ? WideString(u"行") : WideString(u"row")) + AnsiToWide(std::to_string(i)));
  sheet.SetText(5000, 0, wide.substr(0, 4111));
  const xlstest::Book read = SaveAndRead(book, folder);
  ASSERT_NE(read.Find(0, 0, 0), nullptr);
  EXPECT_EQ(read.Find(0, 0, 0)->Value, Utf8(wide));
  EXPECT_EQ(read.Find(0, 0, 1)->Value, Utf8(narrow));
  EXPECT_EQ(read.Find(0, 5000, 0)->Value, Utf8(wide.substr(0, 4111)));
  for (int i = 0; i < 3000; ++i) {
    const xlstest::Cell* cell = read.Find(0, 1 + i, i % 3);
    ASSERT_NE(cell, nullptr) << i;
    ASSERT_EQ(cell->Value, (i % 2 ? Utf8(u"行") : std::string("row")) + std::to_string(i));
  }
}

TEST(BiffWorkbook, ALargeSheetRoundTrips) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"Sheet1");
  // 400,000 cells, of which the first column's 20,000 texts have only 5000 different values, each
  // used four times.
  constexpr int kRows = 20000, kCols = 20;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (c == 0)
        sheet.SetText(r, c, u"料号" + AnsiToWide(std::to_string(r % 5000)));
      else
        sheet.SetNumber(r, c, r * 100.0 + c + 0.5);
    }
  const std::string bytes = book.SaveToBytes();
  // More than 109 FAT sectors: the sector table continues in DIFAT sectors.
  const auto difatSectors = std::uint32_t(std::uint8_t(bytes[72])) | std::uint32_t(std::uint8_t(bytes[73]))
                                                                         << 8;
  // Bytes 72 and 73 are the low half of the header's little-endian count of DIFAT sectors. A zero
  // would mean that the sheet is too small to reach the case this test is for.
  EXPECT_GT(difatSectors, 0u);
  const xlstest::Book read = SaveAndRead(book, folder);
  ASSERT_EQ(read.Sheets.size(), 1u);
  EXPECT_EQ(read.Sheets[0].Rows, kRows);
  EXPECT_EQ(read.Sheets[0].Cols, kCols);
  ASSERT_EQ(read.Cells.size(), size_t(kRows) * kCols);
  for (const xlstest::Cell& cell : read.Cells) {
    if (cell.Col == 0) {
      ASSERT_EQ(cell.Value, Utf8(u"料号") + std::to_string(cell.Row % 5000));
    } else {
      ASSERT_EQ(cell.Type, xlstest::kNumber);
      // The value is worked out again from the cell's own position, for instance 203.5 at row 2,
      // column 3. Such halves are exact in a double, so plain equality holds.
      ASSERT_EQ(cell.Number(), cell.Row * 100.0 + cell.Col + 0.5);
    }
  }
}

TEST(BiffWorkbook, AFailedSaveLeavesTheOlderFileAndNoTemporaryOne) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook first;
  first.AddSheet(u"Old").SetNumber(0, 0, 1);
  first.SaveToFile(folder.File("book.xls"));
  TBiffWorkbook empty;  // a workbook without a sheet cannot be saved
  // The target already exists from the save above, so this failure must neither truncate nor
  // replace it.
  EXPECT_THROW(empty.SaveToFile(folder.File("book.xls")), EBiffError);
  // A folder that does not exist cannot take the file.
  EXPECT_THROW(first.SaveToFile(folder.File("missing/book.xls")), EFCreateError);
  // Names lists hidden entries too, so a temporary file left by either failed save would show up
  // here.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"book.xls"});
  const xlstest::Book read = xlstest::ReadXls(folder.File("book.xls"));
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Sheets.at(0).Name, "Old");
}

}  // namespace

namespace {

// A saved file streams its sheets to the disk in pieces; its bytes are
// those of the workbook built in memory, whatever its size and shape.
TEST(BiffWorkbook, TheStreamedFileHoldsTheBytesOfTheWholeWorkbook) {
  xlstest::ScratchFolder folder;
  struct Case {
    const char* Name;
    int Sheets, Rows, Cols;
  } cases[] = {
      {"tiny", 1, 1, 1},      // below the mini stream's cutoff: saved whole
      {"small", 1, 40, 8},    // just above it
      {"wide", 2, 300, 256},  // two sheets, several pieces each
      {"long", 1, 30000, 3},  // many pieces, DIFAT sectors
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBiffWorkbook book;
    // One style id serves all sheets of the workbook, as styles belong to the book and not to a
    // sheet.
    const std::uint16_t red =
        book.StyleId(TBiffStyle{TBiffFont{u"Arial", 200, true, false, false, 0, 10}, u"0.00"});
    for (int s = 0; s < c.Sheets; ++s) {
      TBiffSheet& sheet = book.AddSheet(u"S" + AnsiToWide(std::to_string(s)));
      for (int r = 0; r < c.Rows; ++r)
        for (int col = 0; col < c.Cols; ++col) {
          // The kinds run along diagonals, so a row of four or more columns mixes numbers, texts,
          // Booleans and styled blanks. The tiny case has only the cell at 0, 0, a number.
          switch ((r + col) % 4) {
            case 0:
              sheet.SetNumber(r, col, r * 0.5 + col);
              break;
            case 1:
              sheet.SetText(r, col, u"变更" + AnsiToWide(std::to_string(r % 97)));
              break;
            case 2:
              sheet.SetBoolean(r, col, r % 2 == 0);
              break;
            default:
              sheet.SetStyle(r, col, red);  // a styled blank
          }
        }
    }
    const std::string file = folder.File(std::string(c.Name) + ".xls");
    book.SaveToFile(file);
    std::ifstream in(file, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Taken from the same workbook after SaveToFile, so the comparison also fails if saving to a
    // file alters what the workbook would write next.
    const std::string whole = book.SaveToBytes();
    ASSERT_EQ(saved.size(), whole.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files in full when they
    // differ.
    EXPECT_TRUE(saved == whole);
    EXPECT_EQ(xlstest::ReadXls(file).Error, "");
  }
}

}  // namespace

namespace {

// A text per step of a walk over two sheets, some repeated, some cells set
// again (to a text, a number, a Boolean) after their first text.
WideString StepText(int i) { return u"第" + AnsiToWide(std::to_string(i % 1500 == 7 ? 7 : i % 2100)); }

}  // namespace

TEST(SharedStrings, InternAllGivesTheIndicesOfInternOneByOne) {
  TSharedStrings one, all;
  std::vector<WideString> texts;
  // Multiples of 3 come back to the same text after 700 steps, so these 5000 entries hold 700
  // different texts; with the empty and the long one the table ends at 702.
  for (int i = 0; i < 5000; ++i) texts.push_back(StepText(i * 3));  // repeats, and the table grows
  texts.push_back(u"");
  texts.push_back(WideString(9000, u'长'));  // a text with a chunk of its own
  // The views point into the strings of texts, so they are made only once that vector is complete:
  // a later push_back could move the strings and leave the views dangling.
  std::vector<std::u16string_view> views(texts.begin(), texts.end());
  std::vector<std::uint32_t> indices(views.size());
  all.InternAll(views.data(), views.size(), indices.data());
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(i);
    // The other table takes the same texts one at a time in the same order, so its next index is
    // the one the batch must have given.
    EXPECT_EQ(indices[i], one.Intern(views[i]));
    EXPECT_EQ(all.At(indices[i]), views[i]);
  }
  EXPECT_EQ(all.Count(), one.Count());
}

// A table made after others (which leave it their memory) numbers its texts
// by their first appearance and finds them again, whatever came before.
TEST(SharedStrings, ATableAfterOthersStartsEmpty) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TSharedStrings strings;
    EXPECT_EQ(strings.Count(), 0u);
    std::map<WideString, std::uint32_t> first;
    const int count = round == 1 ? 200 : 20000;  // a smaller table between larger ones
    for (int i = 0; i < count; ++i) {
      // Each round walks the numbers at another stride, so entries left from an earlier table
      // would show. The text for 2 gets index 2 in the first round, but index 1 in the second,
      // where it comes right after 0.
      const WideString text = StepText(i * (round + 1));
      // The map's size is read before the insertion, so a new text gets the next free number,
      // while a repeated one keeps the number of its first appearance.
      const auto [it, added] = first.emplace(text, std::uint32_t(first.size()));
      ASSERT_EQ(strings.Intern(text), it->second) << i;
    }
    EXPECT_EQ(strings.Count(), first.size());
    for (const auto& [text, index] : first) EXPECT_EQ(strings.At(index), text);
  }
}

TEST(BiffWorkbook, TextsGetTheIndicesOfTheOrderTheyWereSetIn) {
  // The cells' indices are those of interning each text when it was set,
  // whatever batches the workbook interns them in.
  TBiffWorkbook book;
  TBiffSheet* sheets[] = {&book.AddSheet(u"A"), &book.AddSheet(u"B")};
  // One reference table stands for both sheets, since the workbook numbers the texts of all its
  // sheets together.
  TSharedStrings reference;
  struct Expected {
    int Sheet, Row, Col;
    TBiffCellKind Kind;
    std::uint32_t Index;
  };
  std::vector<Expected> expected;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh step goes to sheet B, the others to A, and each step has a cell of its own:
    // step 7 is row 1, column 3 of B, and step 9 is row 2, column 1 of A.
    const int s = i % 7 == 0, row = i / 4, col = i % 4;
    const WideString text = StepText(i);
    sheets[s]->SetText(row, col, text);
    const std::uint32_t index = reference.Intern(text);
    expected.push_back({s, row, col, TBiffCellKind::Text, index});
    if (i % 11 == 0) {  // set again: a text, a number or a Boolean replaces the first
      // The added quote makes a text unlike the first. The first one was interned above and keeps
      // its number even though its cell no longer shows it. Step 33 ends as a text, 22 as a number
      // and 11 as a Boolean.
      const WideString again = text + u"'";
      switch (i % 3) {
        case 0:
          sheets[s]->SetText(row, col, again);
          expected.back().Index = reference.Intern(again);
          break;
        case 1:
          sheets[s]->SetNumber(row, col, i);
          expected.back().Kind = TBiffCellKind::Number;
          break;
        default:
          sheets[s]->SetBoolean(row, col, true);
          expected.back().Kind = TBiffCellKind::Boolean;
      }
    }
    if (i == 1500) {
      // A direct request for an index must come after the texts already set in cells, so any still
      // waiting for their batch have to be numbered before this one.
      EXPECT_EQ(book.InternString(u"中途"), reference.Intern(u"中途"));
    }
    if (i == 2000) {  // a read in the middle sees every text set before it
      // The first step's cell, in sheet B, was set again at once, so the text expected is the
      // second one, with the quote.
      const Expected& first = expected.front();
      const TBiffCell* cell = sheets[first.Sheet]->Find(first.Row, first.Col);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(sheets[first.Sheet]->Text(*cell), reference.At(first.Index));
    }
  }
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::Message() << "sheet " << e.Sheet << ", row " << e.Row << ", column " << e.Col);
    const TBiffCell* cell = sheets[e.Sheet]->Find(e.Row, e.Col);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->Kind, e.Kind);
    // Index holds the number of the first, replaced text for cells that ended as a number or a
    // Boolean, so it is not compared for them.
    if (e.Kind != TBiffCellKind::Text) continue;
    EXPECT_EQ(cell->Text, e.Index);
    EXPECT_EQ(sheets[e.Sheet]->Text(*cell), reference.At(e.Index));
  }
  // One more new text gets the next number, so equality here means that both tables have grown to
  // the same size, replaced texts included.
  EXPECT_EQ(book.InternString(u"末"), reference.Intern(u"末"));
}

TEST(BiffWorkbook, CellsWrittenInOrderMakeTheBytesOfCellsWrittenAnyHow) {
  // A sheet takes its cells as records while they come in order; another,
  // read first (so that it holds rows of cells from the start), takes the
  // same cells. Both workbooks are the same bytes, also when a cell out of
  // order, a style or a read comes in the middle.
  struct Cell {
    int Row, Col, Kind;  // 0 number, 1 text, 2 Boolean
  };
  std::vector<Cell> inOrder;
  // The stride skips each row that leaves 2 when divided by 3: rows 0, 1, 3, 4, 6 are visited.
  // Columns start at r % 4 and leave gaps too, so neither rows nor cells are contiguous.
  for (int r = 0; r < 300; r += 1 + r % 3)  // some rows empty
    for (int c = r % 4; c < 12; c += 1 + (r + c) % 2) inOrder.push_back({r, c, (r + c) % 3});
  // A cell's content depends only on its position and kind, so putting the same entry into both
  // sheets gives them equal cells.
  auto put = [](TBiffSheet& sheet, const Cell& c) {
    switch (c.Kind) {
      case 0:
        sheet.SetNumber(c.Row, c.Col, c.Row * 100 + c.Col + 0.25);
        break;
      case 1:
        sheet.SetText(c.Row, c.Col, u"格" + AnsiToWide(std::to_string(c.Row % 50 + c.Col)));
        break;
      default:
        sheet.SetBoolean(c.Row, c.Col, (c.Row + c.Col) % 2 == 0);
    }
  };
  enum Interruption { None, OutOfOrder, SameCellAgain, Styled, Read };
  for (Interruption at : {None, OutOfOrder, SameCellAgain, Styled, Read}) {
    SCOPED_TRACE(int(at));
    TBiffWorkbook streamed, rows;
    TBiffSheet& a = streamed.AddSheet(u"Sheet1");
    TBiffSheet& b = rows.AddSheet(u"Sheet1");
    EXPECT_EQ(b.Find(0, 0), nullptr);  // b holds rows from here on
    // The style is registered in both workbooks whichever interruption is tried, so their style
    // tables match even when no cell uses it.
    const std::uint16_t styleA = streamed.StyleId({TBiffFont{}, u"0.00"});
    const std::uint16_t styleB = rows.StyleId({TBiffFont{}, u"0.00"});
    for (std::size_t i = 0; i < inOrder.size(); ++i) {
      put(a, inOrder[i]);
      put(b, inOrder[i]);
      // The interruption comes once, right after the middle cell, and the second half of the cells
      // follows it. A sheet that has changed its way of storing cells must go on taking them
      // correctly.
      if (i != inOrder.size() / 2) continue;
      // An entry a third of the way to the current one, so it was written earlier and lies behind
      // the point reached.
      const Cell& back = inOrder[i / 3];
      switch (at) {
        case None:
          break;
        case OutOfOrder:
          put(a, {back.Row, back.Col, 1});
          put(b, {back.Row, back.Col, 1});
          break;
        case SameCellAgain:
          // Replaces the cell just written with a Boolean, whatever it held: the position does not
          // move forward, though it does not go back either.
          put(a, {inOrder[i].Row, inOrder[i].Col, 2});
          put(b, {inOrder[i].Row, inOrder[i].Col, 2});
          break;
        case Styled:
          a.SetStyle(back.Row, back.Col, styleA);
          b.SetStyle(back.Row, back.Col, styleB);
          break;
        case Read: {
          const TBiffCell* cell = a.Find(inOrder[i].Row, inOrder[i].Col);
          ASSERT_NE(cell, nullptr);
          // The local kinds start at 0 and those of TBiffCellKind for the same values one higher,
          // in the same order.
          EXPECT_EQ(int(cell->Kind), inOrder[i].Kind + 1);
          break;
        }
      }
    }
    EXPECT_EQ(a.RowCount(), b.RowCount());
    // The counts are compared before the bytes are built, because SaveToBytes might itself change
    // how a sheet holds its cells.
    EXPECT_EQ(a.ColumnCount(), b.ColumnCount());
    EXPECT_TRUE(streamed.SaveToBytes() == rows.SaveToBytes());
  }
}

TEST(BiffWorkbook, AStreamedSheetReadsBackWithItsTexts) {
  xlstest::ScratchFolder folder;
  TBiffWorkbook book;
  TBiffSheet& sheet = book.AddSheet(u"Sheet1");
  // The texts repeat after 700 rows, so later rows refer to texts numbered much earlier.
  for (int r = 0; r < 2000; ++r) {  // texts deferred across several batches
    sheet.SetText(r, 0, u"变更单" + AnsiToWide(std::to_string(r % 700)));
    sheet.SetNumber(r, 1, r / 8.0);
  }
  const xlstest::Book read = SaveAndRead(book, folder);
  ASSERT_EQ(read.Sheets.size(), 1u);
  EXPECT_EQ(read.Sheets[0].Rows, 2000);
  // Rows 699 and 700 lie on either side of the first repeat, with 699 and 0 as their numbers; 1999
  // is the last row and repeats 599.
  for (int r : {0, 1, 699, 700, 1024, 1999}) {
    SCOPED_TRACE(r);
    const xlstest::Cell* text = read.Find(0, r, 0);
    const xlstest::Cell* number = read.Find(0, r, 1);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(text->Value, Utf8(u"变更单" + AnsiToWide(std::to_string(r % 700))));
    EXPECT_EQ(number->Type, xlstest::kNumber);
    // Eighths are exact in a double, so the value read back can be compared without a tolerance.
    EXPECT_EQ(std::stod(number->Value), r / 8.0);
  }
}
