// A workbook in the legacy spreadsheet format (BIFF8, the .xls file): named
// sheets of at most 65536 rows and 256 columns whose cells hold numbers,
// Unicode texts or Booleans, each cell with a font (name, size, style,
// underline, colour index) and a number format. Saved as a compound document
// with one stream "Workbook": the globals (code page UTF-16, fonts, number
// formats, cell formats, sheets, the shared strings), then one substream per
// sheet.
//
// Rows and columns count from 0. Errors (a cell outside the sheet, a number
// that is NaN or infinite, a text longer than 32767 characters, a sheet name
// that is empty, longer than 31 characters, holds one of : \ / ? * [ ] or is
// already taken in any case) raise EBiffError with a text that names them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/BiffPalette.h"
#include "platform/report/ByteBuffer.h"
#include "platform/report/SharedStrings.h"
#include "platform/rtl/Exceptions.h"

namespace vcl {

VCL_EXCEPTION(EBiffError, Exception)

constexpr int kBiffMaxRows = 65536;
constexpr int kBiffMaxColumns = 256;
constexpr std::size_t kBiffMaxSheetName = 31;
constexpr std::size_t kBiffMaxText = 32767;

// Underline kinds as the FONT record stores them.
constexpr std::uint8_t kBiffUnderlineNone = 0x00, kBiffUnderlineSingle = 0x01, kBiffUnderlineDouble = 0x02,
                       kBiffUnderlineSingleAccounting = 0x21, kBiffUnderlineDoubleAccounting = 0x22;

struct TBiffFont {
  WideString Name = u"Arial";
  std::uint16_t Height = 200;  // in twentieths of a point
  bool Bold = false;
  bool Italic = false;
  bool StrikeOut = false;
  std::uint8_t Underline = kBiffUnderlineNone;
  std::uint16_t ColorIndex = kBiffAutomaticColor;  // a palette index 8 .. 63, or automatic
  friend bool operator==(const TBiffFont&, const TBiffFont&) = default;
};

// The look of a cell: its font and its number format ("" is General).
struct TBiffStyle {
  TBiffFont Font;
  WideString NumberFormat;
  friend bool operator==(const TBiffStyle&, const TBiffStyle&) = default;
};

enum class TBiffCellKind : std::uint8_t { Blank, Number, Text, Boolean };

struct TBiffCell {
  std::uint16_t Column = 0;
  TBiffCellKind Kind = TBiffCellKind::Blank;
  std::uint16_t Style = 0;  // the workbook's style id; 0 is the default style
  union {
    double Number;
    std::uint32_t Text;  // index in the workbook's shared strings
    bool Boolean;
  };
  TBiffCell() : Number(0) {}
};

class TBiffWorkbook;
class TBiffSheet;
class TReplacingFile;

// The bytes of the sheet's part of the workbook stream.
std::size_t SheetSize(const TBiffSheet& sheet);

class TBiffSheet {
 public:
  const WideString& Name() const { return name_; }

  // Values; a cell keeps its style when its value changes.
  void SetNumber(int row, int col, double value);
  void SetText(int row, int col, std::u16string_view text);
  void SetBoolean(int row, int col, bool value);
  // The value goes, the style stays (a styled cell is written as a blank).
  void ClearValue(int row, int col);
  void SetStyle(int row, int col, std::uint16_t style);

  // The cell, or nullptr when nothing was ever set on it.
  const TBiffCell* Find(int row, int col) const;
  // The text of a text cell.
  std::u16string_view Text(const TBiffCell& cell) const;

  // One past the last row and column used (0 for an empty sheet).
  int RowCount() const { return int(streamed_ ? spans_.size() : rows_.size()); }
  int ColumnCount() const { return columns_; }
  const std::vector<TBiffCell>& Row(int row) const;

  ~TBiffSheet();
  TBiffSheet(const TBiffSheet&) = delete;
  TBiffSheet& operator=(const TBiffSheet&) = delete;

 private:
  friend class TBiffWorkbook;
  friend std::size_t SheetSize(const TBiffSheet& sheet);
  class TReplacingFile;
  TBiffSheet(TBiffWorkbook& book, WideString name);
  TBiffCell& At(int row, int col);
  // Room for a cell's record of the given bytes at the end of the streamed
  // cells, or nullptr (the sheet now in rows) when the cell does not come
  // after the last one.
  char* Stream(int row, int col, std::size_t bytes);
  // Appends the record of the next cell of the row being streamed: its
  // header (kind, length, row, column, format); returns where its value goes.
  char* StreamNext(int row, int col, std::uint16_t kind, std::uint16_t length);
  // Turns the streamed records into rows of cells.
  void ToRows();

  TBiffWorkbook* book_;
  WideString name_;
  // While the cells come row by row, each after the one before, with no
  // style, they are kept as the records the file holds (the sheet's bulk,
  // written once); the first that does not turns the sheet into rows.
  bool streamed_ = true;
  TByteBuffer cells_;  // the records
  struct TRowSpan {
    std::uint32_t Start;           // where the row's records begin in cells_
    std::uint16_t First, End = 0;  // its columns; End 0 for an empty row
  };
  std::vector<TRowSpan> spans_;
  std::uint32_t streamedTexts_ = 0;
  std::vector<std::vector<TBiffCell>> rows_;  // each sorted by column
  int columns_ = 0;
};

class TBiffWorkbook {
 public:
  TBiffWorkbook();
  TBiffWorkbook(const TBiffWorkbook&) = delete;
  TBiffWorkbook& operator=(const TBiffWorkbook&) = delete;

  // A new sheet at the end.
  TBiffSheet& AddSheet(const WideString& name);
  void RenameSheet(TBiffSheet& sheet, const WideString& name);
  int SheetCount() const { return int(sheets_.size()); }
  TBiffSheet& Sheet(int index) { return *sheets_.at(size_t(index)); }
  const TBiffSheet& Sheet(int index) const { return *sheets_.at(size_t(index)); }

  // The id of a style (the same id for equal styles), and the style of an id.
  std::uint16_t StyleId(const TBiffStyle& style);
  const TBiffStyle& Style(std::uint16_t id) const { return styles_.at(id); }
  std::size_t StyleCount() const { return styles_.size(); }

  // The index of a text in the shared strings.
  std::uint32_t InternString(std::u16string_view text) {
    ResolveTexts();
    return strings_.Intern(text);
  }
  std::u16string_view SharedString(std::uint32_t index) const {
    ResolveTexts();
    return strings_.At(index);
  }

  // The workbook stream, and the whole file.
  std::string WorkbookStream() const;
  std::string SaveToBytes() const;
  // Writes the file into an open replacing file (which the caller commits).
  void SaveTo(TReplacingFile& file) const;
  // Writes the file under a temporary name beside it and renames it, so that
  // a failed or interrupted save leaves no half file (and an older file
  // intact). Raises EFCreateError naming the file.
  void SaveToFile(const AnsiString& fileName) const;

  // Raises EBiffError unless name may name a sheet beside the others
  // (except of the sheet itself).
  void CheckSheetName(const WideString& name, const TBiffSheet* sheet) const;

 private:
  // The globals substream, the sheets' positions in it set; and a sheet's
  // substream appended to out (handed to flush, when given, in pieces).
  std::string Globals(const std::vector<std::size_t>& sheetSizes, std::uint32_t textCells) const;
  // Each sheet's SheetSize and the text cells of all, in one walk over the cells.
  std::vector<std::size_t> SheetSizes(std::uint32_t& textCells) const;
  void PutSheet(std::string& out, std::size_t sheet, const std::function<void(std::string&)>& flush) const;

  // A text cell's text is interned later, together with the texts set after
  // it (TSharedStrings::InternAll): until then the cell holds a ticket. The
  // texts are interned in the order they were set, so that each gets the
  // index a call of Intern at once would have given it.
  friend class TBiffSheet;
  std::uint32_t DeferText(TBiffSheet& sheet, int row, int col, std::size_t record, std::u16string_view text);
  // Interns the deferred texts and gives their cells their indices; every
  // read of a cell's text or of the shared strings comes after it.
  void ResolveTexts() const;

  std::vector<std::unique_ptr<TBiffSheet>> sheets_;
  std::vector<TBiffStyle> styles_;
  // Logically const: resolving the deferred texts changes what the cells
  // and strings hold, not what they mean.
  mutable TSharedStrings strings_;
  struct TDeferredText {
    TBiffSheet* Sheet;
    int Row, Col;
    std::size_t Record;         // the index's place in the sheet's streamed records, or kInRows
    std::size_t Start, Length;  // in deferredChars_
  };
  static constexpr std::size_t kInRows = std::size_t(-1);
  mutable std::vector<TDeferredText> deferred_;
  mutable std::u16string deferredChars_;
};

}  // namespace vcl
