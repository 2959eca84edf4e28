/*
 * Holds the workbooks behind the automation objects and turns failures into the error an
 * automation caller receives. A workbook starts in memory with its sheets, gains a file name
 * through SaveAs, and goes to the desktop's opener in ShowSavedWorkbooks if the application is
 * visible. Closing sets a flag and drops the list's reference, so a caller still holding the
 * shared pointer meets CheckOpen's error.
 */
#include "standins/comservers/excel/ExcelState.h"

#include <algorithm>

#include "platform/automation/Automation.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ShellAPI.h"

namespace excel {

void RaiseExcel(const AnsiString& text) {
  throw vcl::EOleException(text, vcl::DISP_E_EXCEPTION, kExcelSource);
}

WideString TextOf(const Variant& value) {
  try {
    return value.AsWideString();
  } catch (const vcl::Exception& e) {
    RaiseExcel("The value is no text: " + e.Message);
  }
}

AnsiString Ansi(const WideString& text) { return vcl::WideToAnsi(text); }

void TWorkbookData::CheckOpen() const {
  if (Closed) RaiseExcel("The workbook \"" + Ansi(Name) + "\" has been closed");
}

vcl::TBiffSheet& TWorkbookData::Sheet(int index) {
  CheckOpen();
  return Book.Sheet(index);
}

void TWorkbookData::SaveAs(const AnsiString& fileName) {
  CheckOpen();
  if (fileName.empty()) RaiseExcel("SaveAs needs a file name");
  try {
    Book.SaveToFile(fileName);
  } catch (const vcl::Exception& e) {
    RaiseExcel("Cannot save the workbook as \"" + fileName + "\": " + e.Message);
  }
  // Reached after a successful write, so a failed save keeps the old names. The comparison must
  // come before FileName is overwritten.
  if (fileName != FileName) Shown = false;  // a new file is shown anew; the same one once
  FileName = fileName;
  Name = vcl::AnsiToWide(vcl::ExtractFileName(fileName));
}

void TExcelState::CheckRunning() const {
  if (HasQuit) RaiseExcel("Excel has quit: its objects can no longer be used");
}

std::shared_ptr<TWorkbookData> TExcelState::AddWorkbook() {
  CheckRunning();
  auto book = std::make_shared<TWorkbookData>();
  book->Name = u"Book" + vcl::AnsiToWide(vcl::IntToStr(++BooksMade));
  for (int i = 1; i <= SheetsInNewWorkbook; ++i)
    book->Book.AddSheet(u"Sheet" + vcl::AnsiToWide(vcl::IntToStr(i)));
  Workbooks.push_back(book);
  return book;
}

void TExcelState::CloseWorkbook(TWorkbookData& book) {
  // Set before the erase, which may destroy the book when nobody else holds it.
  book.Closed = true;
  std::erase_if(Workbooks, [&](const auto& b) { return b.get() == &book; });
}

void TExcelState::ShowSavedWorkbooks() {
  if (!Visible) return;
  for (const auto& book : Workbooks) {
    if (book->FileName.empty() || book->Shown) continue;
    // Marked before the opener runs, so a failed open raises once and is not retried until the
    // book is saved under another name.
    book->Shown = true;
    const vcl::HINSTANCE result = vcl::ShellExecute(0, "open", book->FileName, "", "", vcl::SW_SHOWNORMAL);
    if (result <= 32)
      RaiseExcel("Cannot show the workbook \"" + book->FileName +
                 "\": the desktop has no program that opens it");
  }
}

}  // namespace excel
