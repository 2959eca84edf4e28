// "Excel.Application": the stand-in of the spreadsheet program's automation
// object, writing real .xls workbooks (BIFF8) and showing them with the
// desktop's spreadsheet program; it has no window of its own.
//
// Application: Visible (True hands each saved workbook to the desktop's
// opener, once, and each workbook saved while visible), SheetsInNewWorkbook
// (1 to 255, 3 at first), Workbooks (the collection: Add, Open(FileName),
// Count, Item(index); Workbooks(i) is its item), ActiveWorkbook, ActiveCell
// (the cell last selected in the active workbook, A1 at first), Name, Quit
// (closes every workbook without saving; the objects fail afterwards).
// Every failure reaches the caller as EOleException with a text that says
// what was wrong.
#pragma once

#include "platform/automation/Automation.h"
#include "standins/comservers/excel/ExcelState.h"

namespace excel {

class TExcelApplication : public vcl::TAutoObject {
 public:
  TExcelApplication();

  bool GetVisible() { return excel_->Visible; }
  void SetVisible(bool visible);
  int GetSheetsInNewWorkbook() { return excel_->SheetsInNewWorkbook; }
  void SetSheetsInNewWorkbook(int count);
  vcl::OleObject Workbooks(std::vector<Variant>& args);
  vcl::OleObject ActiveWorkbook();
  vcl::OleObject ActiveCell();
  WideString Name() { return u"Microsoft Excel"; }
  void Quit();

 private:
  std::shared_ptr<TExcelState> excel_;
};

class TExcelWorkbooks : public vcl::TAutoObject {
 public:
  explicit TExcelWorkbooks(std::shared_ptr<TExcelState> excel);
  vcl::OleObject Add(std::vector<Variant>& args);
  // Reads a BIFF8 workbook (its sheets and their values), or a
  // tab-separated text file (ANSI, CR LF or LF lines) into one sheet named
  // after the file, cells that read as numbers being numbers, as a new
  // workbook. A visible application then shows the file. A missing or
  // unreadable file raises naming the file.
  vcl::OleObject Open(std::vector<Variant>& args);
  int Count();
  vcl::OleObject Item(const Variant& index);

 private:
  std::shared_ptr<TExcelState> excel_;
};

}  // namespace excel
