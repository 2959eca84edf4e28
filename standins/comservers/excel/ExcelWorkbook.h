// A workbook of the Excel stand-in and its sheets.
//
// Workbook: ActiveSheet; Worksheets (the collection: Count, Item(index or
// name); Worksheets(i) is its item); SaveAs(FileName, ...) writes the
// workbook as a BIFF8 .xls file (further arguments, such as the file format,
// are accepted and ignored); Save; Close([SaveChanges [, FileName]]); Name
// and FullName.
// Worksheet: Name (at most 31 characters, unique in the workbook in any
// case), Index, Activate, Cells(row, column) with rows 1 to 65536 and
// columns 1 to 256 (a column may also be given by its letters, "A" to "IV").
#pragma once

#include "platform/automation/Automation.h"
#include "standins/comservers/excel/ExcelState.h"

namespace excel {

class TExcelWorkbook : public vcl::TAutoObject {
 public:
  TExcelWorkbook(std::shared_ptr<TExcelState> excel, std::shared_ptr<TWorkbookData> book);

  vcl::OleObject ActiveSheet();
  vcl::OleObject Worksheets(std::vector<Variant>& args);
  void SaveAs(std::vector<Variant>& args);
  void Save();
  void Close(std::vector<Variant>& args);
  WideString Name();
  WideString FullName();

 private:
  std::shared_ptr<TExcelState> excel_;
  std::shared_ptr<TWorkbookData> book_;
};

class TExcelWorksheets : public vcl::TAutoObject {
 public:
  explicit TExcelWorksheets(std::shared_ptr<TWorkbookData> book);
  int Count();
  vcl::OleObject Item(const Variant& index);

 private:
  std::shared_ptr<TWorkbookData> book_;
};

class TExcelWorksheet : public vcl::TAutoObject {
 public:
  TExcelWorksheet(std::shared_ptr<TWorkbookData> book, int sheet);
  WideString GetName();
  void SetName(const Variant& name);
  int Index() { return sheet_ + 1; }
  void Activate();
  vcl::OleObject Cells(const Variant& row, const Variant& column);

 private:
  std::shared_ptr<TWorkbookData> book_;
  int sheet_;
};

}  // namespace excel
