// The state behind the Excel stand-in's automation objects: the application
// (visibility, the sheet count of new workbooks, the open workbooks) and each
// workbook (its BIFF8 sheets, its file once saved). The automation objects
// are views onto this state, made afresh on each request as Excel's are, so
// that a sheet or a cell stays reachable for as long as a caller holds it.
#pragma once

#include <memory>
#include <vector>

#include "platform/report/BiffWorkbook.h"
#include "platform/rtl/Variant.h"

namespace excel {

using vcl::AnsiString;
using vcl::Variant;
using vcl::WideString;

// The source of the stand-in's automation errors.
inline constexpr const char* kExcelSource = "Microsoft Excel";

// Raises the EOleException an automation caller receives from Excel.
[[noreturn]] void RaiseExcel(const AnsiString& text);
// The text of an argument: ANSI in the process code page, or wide.
WideString TextOf(const Variant& value);
// The text as ANSI, for messages and file names.
AnsiString Ansi(const WideString& text);

struct TWorkbookData {
  vcl::TBiffWorkbook Book;
  WideString Name;      // "Book1" until saved, then the file's name
  AnsiString FileName;  // the full file name once saved
  bool Closed = false;
  bool Shown = false;   // handed to the desktop's opener
  int ActiveSheet = 0;  // 0-based
  int ActiveRow = 0, ActiveCol = 0;

  // Raises when the workbook was closed.
  void CheckOpen() const;
  vcl::TBiffSheet& Sheet(int index);
  void SaveAs(const AnsiString& fileName);
};

struct TExcelState {
  bool Visible = false;
  int SheetsInNewWorkbook = 3;
  int BooksMade = 0;
  bool HasQuit = false;
  std::vector<std::shared_ptr<TWorkbookData>> Workbooks;

  // Raises after Quit.
  void CheckRunning() const;
  std::shared_ptr<TWorkbookData> AddWorkbook();
  void CloseWorkbook(TWorkbookData& book);
  // A visible application shows its saved workbooks: each is handed once to
  // the desktop's opener (the stand-in has no window of its own).
  void ShowSavedWorkbooks();
};

}  // namespace excel
