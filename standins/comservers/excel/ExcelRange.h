// A cell of a worksheet (Worksheet.Cells(row, column)) and its font.
//
// Range: Select; Value (get and put: texts, integers, floats, currency,
// dates, Booleans, Empty); NumberFormat and NumberFormatLocal ("General" and
// the local "G/通用格式" are the General format; any other text is kept as
// the cell's format); Font; Row and Column.
//
// Value put follows Excel: on a cell whose format is not text ("@"), a text
// that reads as a number ("12", "-0.5", "1E3") becomes that number and a
// number followed by "%" its hundredth (with a percent format on a General
// cell); a text starting with an apostrophe is kept as the text after it;
// the empty text empties the cell. A date becomes its serial number with a
// date format on a General cell.
//
// Font: Name, Size (points), FontStyle ("Regular", "Bold", "Italic",
// "Bold Italic"), Bold, Italic, Underline (Excel's xlUnderlineStyle values:
// 2 single, -4119 double, 4 and 5 accounting, -4142 none), Strikethrough,
// Color (0x00BBGGRR, kept as the nearest colour of the palette) and
// ColorIndex (1 to 56 of the palette, 3 is red; -4105 automatic).
#pragma once

#include "platform/automation/Automation.h"
#include "standins/comservers/excel/ExcelState.h"

namespace excel {

// Excel's constants.
constexpr int xlUnderlineStyleNone = -4142, xlUnderlineStyleSingle = 2, xlUnderlineStyleDouble = -4119,
              xlUnderlineStyleSingleAccounting = 4, xlUnderlineStyleDoubleAccounting = 5;
constexpr int xlColorIndexAutomatic = -4105, xlColorIndexNone = -4142;

// One cell: the workbook, the sheet and the cell's row and column (0-based).
struct TCellRef {
  std::shared_ptr<TWorkbookData> Book;
  int Sheet = 0, Row = 0, Col = 0;

  vcl::TBiffSheet& TheSheet() const { return Book->Sheet(Sheet); }
  vcl::TBiffStyle Style() const;
  void SetStyle(const vcl::TBiffStyle& style) const;
};

class TExcelRange : public vcl::TAutoObject {
 public:
  explicit TExcelRange(TCellRef cell);

  void Select();
  Variant GetValue();
  void SetValue(const Variant& value);
  WideString GetNumberFormat();
  void SetNumberFormat(const Variant& format);
  WideString GetNumberFormatLocal();
  vcl::OleObject Font();
  int Row() { return cell_.Row + 1; }
  int Column() { return cell_.Col + 1; }

 private:
  void SetText(const WideString& text);
  TCellRef cell_;
};

class TExcelFont : public vcl::TAutoObject {
 public:
  explicit TExcelFont(TCellRef cell);

  WideString GetName() { return Font().Name; }
  void SetName(const Variant& name);
  double GetSize() { return Font().Height / 20.0; }
  void SetSize(double size);
  WideString GetFontStyle();
  void SetFontStyle(const Variant& style);
  bool GetBold() { return Font().Bold; }
  void SetBold(bool bold);
  bool GetItalic() { return Font().Italic; }
  void SetItalic(bool italic);
  int GetUnderline();
  void SetUnderline(const Variant& underline);
  bool GetStrikethrough() { return Font().StrikeOut; }
  void SetStrikethrough(bool strike);
  int GetColor();
  void SetColor(int color);
  int GetColorIndex();
  void SetColorIndex(int index);

 private:
  vcl::TBiffFont Font() const { return cell_.Style().Font; }
  template <class F>
  void Change(F change) const;
  TCellRef cell_;
};

}  // namespace excel
