/*
 * Implements the application object and its collection of workbooks, both thin fronts over one
 * shared TExcelState. Objects handed out get that same state, so they see the same list of
 * workbooks and the same Quit. The end of the list counts as the active workbook, and Open appends
 * there. Open decides by content whether a file is a BIFF workbook or tab-separated text, and adds
 * the book to the list only once it has been read completely.
 */
#include "standins/comservers/excel/ExcelApplication.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "standins/comservers/excel/BiffReader.h"
#include "standins/comservers/excel/ExcelRange.h"
#include "standins/comservers/excel/ExcelWorkbook.h"

namespace excel {

TExcelApplication::TExcelApplication() : excel_(std::make_shared<TExcelState>()) {
  Publish({vcl::AutoProperty("Visible", &TExcelApplication::GetVisible, &TExcelApplication::SetVisible),
           vcl::AutoProperty("SheetsInNewWorkbook", &TExcelApplication::GetSheetsInNewWorkbook,
                             &TExcelApplication::SetSheetsInNewWorkbook),
           vcl::AutoProperty("Workbooks", &TExcelApplication::Workbooks),
           vcl::AutoProperty("ActiveWorkbook", &TExcelApplication::ActiveWorkbook),
           vcl::AutoProperty("ActiveCell", &TExcelApplication::ActiveCell),
           vcl::AutoProperty("Name", &TExcelApplication::Name),
           vcl::AutoMethod("Quit", &TExcelApplication::Quit)});
}

// The flag is stored first, so ShowSavedWorkbooks already runs with the new setting.
void TExcelApplication::SetVisible(bool visible) {
  excel_->CheckRunning();
  excel_->Visible = visible;
  excel_->ShowSavedWorkbooks();
}

void TExcelApplication::SetSheetsInNewWorkbook(int count) {
  excel_->CheckRunning();
  if (count < 1 || count > 255)
    RaiseExcel("SheetsInNewWorkbook lies between 1 and 255, not " + vcl::IntToStr(count));
  excel_->SheetsInNewWorkbook = count;
}

// Serves both forms of the call: without an argument it returns the collection, with one the
// workbook of that index or name. The collection object is made anew for each call and holds
// nothing but the shared state.
vcl::OleObject TExcelApplication::Workbooks(std::vector<Variant>& args) {
  excel_->CheckRunning();
  auto books = std::make_shared<TExcelWorkbooks>(excel_);
  if (args.empty()) return vcl::OleObject(books);
  if (args.size() > 1) RaiseExcel("Workbooks takes one index");
  return books->Item(args[0]);
}

vcl::OleObject TExcelApplication::ActiveWorkbook() {
  excel_->CheckRunning();
  // With no workbook open the caller gets an empty object and not an error.
  if (excel_->Workbooks.empty()) return vcl::OleObject(vcl::IDispatchPtr());
  return vcl::NewAutoObject<TExcelWorkbook>(excel_, excel_->Workbooks.back());
}

vcl::OleObject TExcelApplication::ActiveCell() {
  excel_->CheckRunning();
  if (excel_->Workbooks.empty()) return vcl::OleObject(vcl::IDispatchPtr());
  const std::shared_ptr<TWorkbookData>& book = excel_->Workbooks.back();
  book->CheckOpen();
  // The position is the one TExcelRange::Select last stored in the workbook; the range returned
  // stays on that cell when the selection moves later.
  return vcl::NewAutoObject<TExcelRange>(TCellRef{book, book->ActiveSheet, book->ActiveRow, book->ActiveCol});
}

void TExcelApplication::Quit() {
  // A second Quit does nothing. The loop ends only because CloseWorkbook takes the book off the
  // list, and HasQuit is set after the last book is closed.
  if (excel_->HasQuit) return;
  while (!excel_->Workbooks.empty()) excel_->CloseWorkbook(*excel_->Workbooks.back());
  excel_->Visible = false;
  excel_->HasQuit = true;
}

TExcelWorkbooks::TExcelWorkbooks(std::shared_ptr<TExcelState> excel) : excel_(std::move(excel)) {
  Publish({vcl::AutoMethod("Add", &TExcelWorkbooks::Add), vcl::AutoMethod("Open", &TExcelWorkbooks::Open),
           vcl::AutoProperty("Count", &TExcelWorkbooks::Count),
           vcl::AutoProperty("Item", &TExcelWorkbooks::Item)});
}

vcl::OleObject TExcelWorkbooks::Add(std::vector<Variant>& args) {
  // An omitted optional argument can arrive as an error variant, so that counts as no template,
  // just as an empty one does.
  if (!args.empty() && !args[0].IsEmpty() && !vcl::VarIsError(args[0]))
    RaiseExcel("Workbooks.Add from a template is not supported");
  return vcl::NewAutoObject<TExcelWorkbook>(excel_, excel_->AddWorkbook());
}

namespace {

// The sheet name Excel gives a text file: its name without the extension,
// without the characters a sheet name cannot hold, at most 31 characters.
WideString SheetNameOfFile(const AnsiString& fileName) {
  AnsiString stem = vcl::ChangeFileExt(vcl::ExtractFileName(fileName), "");
  AnsiString name;
  // Drops the forbidden characters and does not replace them: "a[1].txt" gives the sheet "a1". A
  // name with nothing but blanks left becomes "Sheet1".
  for (char c : stem)
    if (AnsiString(":\\/?*[]").find(c) == AnsiString::npos) name += c;
  if (vcl::Trim(name).empty()) name = "Sheet1";
  WideString wide = vcl::AnsiToWide(name);
  // Cut after the conversion, so that the limit counts wide characters and not ANSI bytes.
  if (wide.size() > 31) wide.resize(31);
  return wide;
}

void PutTextCell(vcl::TBiffSheet& sheet, int row, int col, const AnsiString& text) {
  // An empty field makes no cell. A blank or a comma keeps a field as text, so "1,234" is not
  // turned into a number while "42" is.
  if (text.empty()) return;
  double number = 0;
  if (text.find_first_of(" ,") == AnsiString::npos && vcl::TryStrToFloat(text, number))
    sheet.SetNumber(row, col, number);
  else
    sheet.SetText(row, col, vcl::AnsiToWide(text));
}

}  // namespace

vcl::OleObject TExcelWorkbooks::Open(std::vector<Variant>& args) {
  excel_->CheckRunning();
  if (args.empty()) RaiseExcel("Workbooks.Open needs a file name");
  const AnsiString fileName = Ansi(TextOf(args[0]));
  AnsiString bytes;
  try {
    bytes = vcl::ReadFileBytes(fileName);
  } catch (const vcl::Exception&) {
    RaiseExcel("\"" + fileName + "\" could not be found or read");
  }
  auto book = std::make_shared<TWorkbookData>();
  book->Name = vcl::AnsiToWide(vcl::ExtractFileName(fileName));
  book->FileName = fileName;
  // The extension plays no part: a text file named .xls is read as text.
  if (IsCompoundDocument(bytes)) {
    std::string error;
    // On failure the half-filled book is dropped with its last pointer; the list of open workbooks
    // has not been touched.
    if (!ReadBiffWorkbook(bytes, book->Book, error))
      RaiseExcel("\"" + fileName + "\" is not a workbook that can be read: " + error);
    excel_->Workbooks.push_back(book);
    excel_->ShowSavedWorkbooks();
    return vcl::NewAutoObject<TExcelWorkbook>(excel_, book);
  }
  vcl::TBiffSheet& sheet = book->Book.AddSheet(SheetNameOfFile(fileName));
  int row = 0;
  std::size_t start = 0;
  // An empty line still takes up a row, but a line end at the end of the file adds none: after
  // "a\n" start equals the size and the loop stops. An empty file gives one empty sheet.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == AnsiString::npos) end = bytes.size();
    AnsiString line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int col = 0;
    std::size_t from = 0;
    // The test for the end stands after the cell is written, so that the last field, which has no
    // tab behind it, is stored too. In "a\t\tb" the second field is empty but still counts, and b
    // lands in column 2.
    for (std::size_t tab = line.find('\t'); ; tab = line.find('\t', from)) {
      PutTextCell(sheet, row, col++, line.substr(from, tab == AnsiString::npos ? AnsiString::npos : tab - from));
      if (tab == AnsiString::npos) break;
      from = tab + 1;
    }
    ++row;
    start = end + 1;
  }
  excel_->Workbooks.push_back(book);
  excel_->ShowSavedWorkbooks();
  return vcl::NewAutoObject<TExcelWorkbook>(excel_, book);
}

int TExcelWorkbooks::Count() {
  excel_->CheckRunning();
  return int(excel_->Workbooks.size());
}

vcl::OleObject TExcelWorkbooks::Item(const Variant& index) {
  excel_->CheckRunning();
  const auto& books = excel_->Workbooks;
  // A string is always taken as a name, compared exactly and with regard to case; "1" looks for a
  // workbook of that name and not for the first one.
  if (index.Type() == vcl::varString || index.Type() == vcl::varOleStr) {
    const WideString name = TextOf(index);
    for (const auto& book : books)
      if (book->Name == name) return vcl::NewAutoObject<TExcelWorkbook>(excel_, book);
    RaiseExcel("No open workbook is named \"" + Ansi(name) + "\"");
  }
  int i = 0;
  // An index that cannot be converted leaves i at 0, which the range check below reports like any
  // other wrong index.
  try {
    i = index.AsInteger();
  } catch (const vcl::Exception&) {
  }
  if (i < 1 || i > int(books.size()))
    RaiseExcel("Workbook " + vcl::VarToStr(index) + " does not exist: " + vcl::IntToStr(int(books.size())) +
               " workbooks are open");
  return vcl::NewAutoObject<TExcelWorkbook>(excel_, books[size_t(i - 1)]);
}

}  // namespace excel
