#include "standins/comservers/excel/ExcelApplication.h"

#include "platform/rtl/SysUtils.h"
#include "standins/comservers/excel/ExcelWorkbook.h"

namespace excel {

TExcelApplication::TExcelApplication() : excel_(std::make_shared<TExcelState>()) {
  Publish({vcl::AutoProperty("Visible", &TExcelApplication::GetVisible, &TExcelApplication::SetVisible),
           vcl::AutoProperty("SheetsInNewWorkbook", &TExcelApplication::GetSheetsInNewWorkbook,
                             &TExcelApplication::SetSheetsInNewWorkbook),
           vcl::AutoProperty("Workbooks", &TExcelApplication::Workbooks),
           vcl::AutoProperty("ActiveWorkbook", &TExcelApplication::ActiveWorkbook),
           vcl::AutoProperty("Name", &TExcelApplication::Name),
           vcl::AutoMethod("Quit", &TExcelApplication::Quit)});
}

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

vcl::OleObject TExcelApplication::Workbooks(std::vector<Variant>& args) {
  excel_->CheckRunning();
  auto books = std::make_shared<TExcelWorkbooks>(excel_);
  if (args.empty()) return vcl::OleObject(books);
  if (args.size() > 1) RaiseExcel("Workbooks takes one index");
  return books->Item(args[0]);
}

vcl::OleObject TExcelApplication::ActiveWorkbook() {
  excel_->CheckRunning();
  if (excel_->Workbooks.empty()) return vcl::OleObject(vcl::IDispatchPtr());
  return vcl::NewAutoObject<TExcelWorkbook>(excel_, excel_->Workbooks.back());
}

void TExcelApplication::Quit() {
  if (excel_->HasQuit) return;
  while (!excel_->Workbooks.empty()) excel_->CloseWorkbook(*excel_->Workbooks.back());
  excel_->Visible = false;
  excel_->HasQuit = true;
}

TExcelWorkbooks::TExcelWorkbooks(std::shared_ptr<TExcelState> excel) : excel_(std::move(excel)) {
  Publish({vcl::AutoMethod("Add", &TExcelWorkbooks::Add), vcl::AutoProperty("Count", &TExcelWorkbooks::Count),
           vcl::AutoProperty("Item", &TExcelWorkbooks::Item)});
}

vcl::OleObject TExcelWorkbooks::Add(std::vector<Variant>& args) {
  if (!args.empty() && !args[0].IsEmpty() && !vcl::VarIsError(args[0]))
    RaiseExcel("Workbooks.Add from a template is not supported");
  return vcl::NewAutoObject<TExcelWorkbook>(excel_, excel_->AddWorkbook());
}

int TExcelWorkbooks::Count() {
  excel_->CheckRunning();
  return int(excel_->Workbooks.size());
}

vcl::OleObject TExcelWorkbooks::Item(const Variant& index) {
  excel_->CheckRunning();
  const auto& books = excel_->Workbooks;
  if (index.Type() == vcl::varString || index.Type() == vcl::varOleStr) {
    const WideString name = TextOf(index);
    for (const auto& book : books)
      if (book->Name == name) return vcl::NewAutoObject<TExcelWorkbook>(excel_, book);
    RaiseExcel("No open workbook is named \"" + Ansi(name) + "\"");
  }
  int i = 0;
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
