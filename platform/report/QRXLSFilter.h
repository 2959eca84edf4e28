// The report library's XLS export filter: cells written one by one into a
// single-sheet .xls workbook (BIFF8), as the report library's filter writes
// them. A subclass (the program's TXLSExport) may override the stream
// operations and call the inherited ones.
//
//   TQRXLSFilter filter(fileName);
//   filter.CreateStream(fileName);        // EFCreateError when the file cannot be created
//   filter.WriteData(XLSCellText, 0, 0, "名称");
//   filter.WriteData(XLSCellNumber, 1, 0, "12.5");
//   filter.StorePage();
//   filter.CloseStream();                 // the file appears, complete, under its name
//
// Rows and columns count from 0 (at most 65536 rows and 256 columns). Texts
// are ANSI in CodePage (the process code page unless set) and are written as
// Unicode. A number cell's text is a number with "." as its decimal point
// (as FloatToStr writes it); another text, NaN or an infinity raises
// EBiffError naming the cell, as does a cell outside the sheet or an unknown
// cell type. Until CloseStream the file is written under a temporary name:
// a filter destroyed before it (an export interrupted by an exception)
// leaves no file behind.
#pragma once

#include <memory>
#include <string_view>

#include "platform/report/BiffWorkbook.h"
#include "platform/report/ReplacingFile.h"
#include "platform/rtl/CodePage.h"

namespace vcl {

// Cell types of WriteData.
constexpr int XLSCellNumber = 2;
constexpr int XLSCellText = 3;

// Reads a plain decimal text ("-123", "45.678", ".5") of at most 15 digits
// (leading zeros aside) and 22 decimals exactly as TryStrToFloat does, without its general path:
// the digits as an integer divided by a power of ten, both exact doubles,
// is the correctly rounded value. False (value untouched) for any other
// text, which the caller reads the general way.
bool TryPlainDecimal(std::string_view text, double& value);

// True when value is m / 10^k exactly (the division correctly rounded) for
// integers |m| < 10^15 and 0 <= k <= 15, with |value| >= 0.0001: then it is
// the only double that a decimal of at most 15 significant digits near it
// reads as, so that the text FloatToStr gives reads back as value itself.
// False for 0, NaN and infinities.
bool IsShortDecimal(double value);

class TQRXLSFilter {
 public:
  explicit TQRXLSFilter(const AnsiString& fileName);
  virtual ~TQRXLSFilter();
  TQRXLSFilter(const TQRXLSFilter&) = delete;
  TQRXLSFilter& operator=(const TQRXLSFilter&) = delete;

  // Creates the file (under its temporary name) and starts an empty sheet.
  virtual void CreateStream(const AnsiString& fileName);
  // Writes one cell; EBiffError before CreateStream or after CloseStream.
  virtual void WriteData(int cellType, int row, int col, const AnsiString& text);
  // Writes the number cell that WriteData(XLSCellNumber, row, col,
  // FloatToStr(value)) writes, the same value to the bit, without the text
  // when value has a short decimal form (at most 15 significant digits and
  // decimals, from 0.0001 on): such a value is what its 15-digit text reads
  // back as. Any other value goes through the text.
  void WriteNumber(int row, int col, double value);
  // Ends a page of the report; the cells stay on the one sheet.
  virtual void StorePage();
  // Writes the workbook and gives the file its name.
  virtual void CloseStream();

  const AnsiString& FileName() const { return fileName_; }
  // The code page of the texts of WriteData.
  UINT CodePage = CP_ACP;
  // The name of the sheet.
  WideString SheetName = u"Sheet1";

 private:
  void CheckOpen() const;
  // The text in UTF-16, in a buffer kept from cell to cell.
  std::u16string_view Widen(const AnsiString& text);

  AnsiString fileName_;
  std::unique_ptr<TReplacingFile> file_;
  std::unique_ptr<TBiffWorkbook> book_;
  TBiffSheet* sheet_ = nullptr;
  WideString wide_;
};

}  // namespace vcl
