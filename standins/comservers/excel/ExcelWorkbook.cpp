/*
 * Gives automation callers their view of workbooks, sheet collections and sheets. The objects hold
 * a shared pointer to the workbook data and, for a sheet, its 0-based position, so two objects for
 * the same sheet see the same state. Calls lead from a workbook to its sheets and from a sheet to
 * a cell's range object; indexes are 1-based outside and lowered by one on the way in. A closed
 * workbook is refused before its data is touched.
 */
#include "standins/comservers/excel/ExcelWorkbook.h"

#include "platform/report/BiffWorkbook.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "standins/comservers/excel/ExcelRange.h"

namespace excel {

namespace {

// A file name argument: ANSI as it came, or a wide one in the process code page.
AnsiString FileNameOf(const Variant& value) {
  // An ANSI name skips the trip through wide text, which could change bytes that the code page
  // cannot map back.
  return value.Type() == vcl::varString ? value.AsString() : Ansi(TextOf(value));
}

// "A" .. "IV" as a column number from 1; 0 when the text is no column.
int ColumnOfLetters(const WideString& letters) {
  int col = 0;
  for (char16_t c : letters) {
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    // The limit is tested before the multiplication, which keeps col small however long the text
    // is. The result can still pass the limit: "IV" gives 9 * 26 + 22 = 256, "IW" gives 257, and
    // Cells rejects the latter.
    if (c < u'A' || c > u'Z' || col > vcl::kBiffMaxColumns) return 0;
    col = col * 26 + (c - u'A' + 1);
  }
  return col;
}

// Reads a 1-based position. A value that does not convert becomes 0, which both callers reject as
// below 1. With letters set, "C" gives 3, while a text such as "12" is no column name and goes on
// to the integer conversion.
int Position(const Variant& value, bool letters) {
  try {
    if (letters && (value.Type() == vcl::varString || value.Type() == vcl::varOleStr)) {
      const int col = ColumnOfLetters(TextOf(value));
      if (col > 0) return col;
    }
    return value.AsInteger();
  } catch (const vcl::Exception&) {
    return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TExcelWorkbook

TExcelWorkbook::TExcelWorkbook(std::shared_ptr<TExcelState> excel, std::shared_ptr<TWorkbookData> book)
    : excel_(std::move(excel)), book_(std::move(book)) {
  Publish({vcl::AutoProperty("ActiveSheet", &TExcelWorkbook::ActiveSheet),
           vcl::AutoProperty("Worksheets", &TExcelWorkbook::Worksheets),
           vcl::AutoProperty("Sheets", &TExcelWorkbook::Worksheets),
           vcl::AutoMethod("SaveAs", &TExcelWorkbook::SaveAs), vcl::AutoMethod("Save", &TExcelWorkbook::Save),
           vcl::AutoMethod("Close", &TExcelWorkbook::Close), vcl::AutoProperty("Name", &TExcelWorkbook::Name),
           vcl::AutoProperty("FullName", &TExcelWorkbook::FullName)});
}

vcl::OleObject TExcelWorkbook::ActiveSheet() {
  book_->CheckOpen();
  return vcl::NewAutoObject<TExcelWorksheet>(book_, book_->ActiveSheet);
}

// Without an argument this is the collection itself; with one it goes straight to Item, so
// Worksheets(2) and Worksheets.Item(2) give the same sheet.
vcl::OleObject TExcelWorkbook::Worksheets(std::vector<Variant>& args) {
  book_->CheckOpen();
  auto sheets = std::make_shared<TExcelWorksheets>(book_);
  if (args.empty()) return vcl::OleObject(sheets);
  if (args.size() > 1) RaiseExcel("Worksheets takes one index");
  return sheets->Item(args[0]);
}

void TExcelWorkbook::SaveAs(std::vector<Variant>& args) {
  if (args.empty()) RaiseExcel("SaveAs needs a file name");
  book_->SaveAs(FileNameOf(args[0]));
  excel_->ShowSavedWorkbooks();
}

void TExcelWorkbook::Save() {
  book_->CheckOpen();
  if (book_->FileName.empty())
    RaiseExcel("The workbook \"" + Ansi(book_->Name) + "\" has no file yet: use SaveAs");
  book_->SaveAs(book_->FileName);
}

void TExcelWorkbook::Close(std::vector<Variant>& args) {
  book_->CheckOpen();
  // An omitted optional argument arrives as an error value or Empty, and both count as not saving.
  // A file name in the second argument is then ignored.
  const bool save = !args.empty() && !args[0].IsEmpty() && !vcl::VarIsError(args[0]) && args[0].AsBoolean();
  if (save) {
    if (args.size() > 1 && !vcl::VarIsError(args[1]) && !args[1].IsEmpty())
      book_->SaveAs(FileNameOf(args[1]));
    else
      Save();
  }
  // A save that raises never gets here, so the workbook stays open and its contents are not lost.
  excel_->CloseWorkbook(*book_);
}

WideString TExcelWorkbook::Name() {
  book_->CheckOpen();
  return book_->Name;
}

WideString TExcelWorkbook::FullName() {
  book_->CheckOpen();
  return book_->FileName.empty() ? book_->Name : vcl::AnsiToWide(book_->FileName);
}

// ---------------------------------------------------------------------------
// TExcelWorksheets

TExcelWorksheets::TExcelWorksheets(std::shared_ptr<TWorkbookData> book) : book_(std::move(book)) {
  Publish({vcl::AutoProperty("Count", &TExcelWorksheets::Count),
           vcl::AutoProperty("Item", &TExcelWorksheets::Item)});
}

int TExcelWorksheets::Count() {
  book_->CheckOpen();
  return book_->Book.SheetCount();
}

vcl::OleObject TExcelWorksheets::Item(const Variant& index) {
  book_->CheckOpen();
  // A text is a sheet name even when it looks like a number: "2" looks for a sheet called 2, not
  // for the second sheet.
  if (index.Type() == vcl::varString || index.Type() == vcl::varOleStr) {
    const WideString name = TextOf(index);
    for (int i = 0; i < book_->Book.SheetCount(); ++i)
      if (book_->Book.Sheet(i).Name() == name) return vcl::NewAutoObject<TExcelWorksheet>(book_, i);
    RaiseExcel("The workbook has no sheet \"" + Ansi(name) + "\"");
  }
  const int i = Position(index, false);
  if (i < 1 || i > book_->Book.SheetCount())
    RaiseExcel("Sheet " + vcl::IntToStr(i) + " does not exist: the workbook has " +
               vcl::IntToStr(book_->Book.SheetCount()) + " sheets");
  return vcl::NewAutoObject<TExcelWorksheet>(book_, i - 1);
}

// ---------------------------------------------------------------------------
// TExcelWorksheet

TExcelWorksheet::TExcelWorksheet(std::shared_ptr<TWorkbookData> book, int sheet)
    : book_(std::move(book)), sheet_(sheet) {
  Publish({vcl::AutoProperty("Name", &TExcelWorksheet::GetName, &TExcelWorksheet::SetName),
           vcl::AutoProperty("Index", &TExcelWorksheet::Index),
           vcl::AutoMethod("Activate", &TExcelWorksheet::Activate),
           vcl::AutoMethod("Select", &TExcelWorksheet::Activate),
           vcl::AutoProperty("Cells", &TExcelWorksheet::Cells)});
}

// Sheet() carries the closed-workbook check, so GetName and SetName need no CheckOpen of their
// own.
WideString TExcelWorksheet::GetName() { return book_->Sheet(sheet_).Name(); }

void TExcelWorksheet::SetName(const Variant& name) {
  vcl::TBiffSheet& sheet = book_->Sheet(sheet_);
  try {
    book_->Book.RenameSheet(sheet, TextOf(name));
  } catch (const vcl::EBiffError& e) {
    RaiseExcel("Cannot rename the sheet: " + e.Message);
  }
}

void TExcelWorksheet::Activate() {
  book_->CheckOpen();
  book_->ActiveSheet = sheet_;
}

vcl::OleObject TExcelWorksheet::Cells(const Variant& row, const Variant& column) {
  book_->CheckOpen();
  const int r = Position(row, false), c = Position(column, true);
  if (r < 1 || r > vcl::kBiffMaxRows || c < 1 || c > vcl::kBiffMaxColumns)
    RaiseExcel("Cells(" + vcl::VarToStr(row) + ", " + vcl::VarToStr(column) +
               ") lies outside the sheet: rows 1 to 65536, columns 1 to 256");
  // The range counts from 0: Cells(1, "C") becomes row 0, column 2.
  return vcl::NewAutoObject<TExcelRange>(TCellRef{book_, sheet_, r - 1, c - 1});
}

}  // namespace excel
