// The two components the exports of the data modules use, as the data
// modules see them: the spreadsheet automation component (OLEExcel1 of the
// single-table module) and the modeless progress window shown while rows
// are written. Both live in dialogs/, above the data modules; the library's
// start-up registers their factories here. Without a registered factory a
// data module has no spreadsheet component (its Excel exports warn that
// Excel cannot be started) and shows no progress.
#pragma once

#include <functional>

#include "platform/rtl/Types.h"

namespace vcl {
class TComponent;
class TFont;
}  // namespace vcl

namespace dizo {

using vcl::AnsiString;

// The spreadsheet program driven cell by cell; rows and columns count from
// 1. Texts are ANSI in the component's interface code page. Operations that
// need the application, workbook or sheet do nothing without it; errors of
// the spreadsheet program reach the caller.
class IOLEExcel {
 public:
  virtual ~IOLEExcel() = default;
  // True starts the spreadsheet program; False quits it (AutoCloseExcel)
  // and drops the workbook and sheet.
  virtual void SetConnected(bool Active) = 0;
  virtual bool Connected() const = 0;
  // Lets go of the program without quitting it: a workbook shown to the
  // user stays open in it.
  virtual void Detach() = 0;
  virtual void SetVisible(bool Value) = 0;
  virtual void NewBook() = 0;
  virtual void SetSheetName(const AnsiString& Name) = 0;
  virtual void SaveBookAs(const AnsiString& FileName) = 0;
  // Opens an existing file (a workbook or a tab-separated text) as the
  // workbook; its active sheet becomes the sheet.
  virtual void OpenBook(const AnsiString& FileName) = 0;
  virtual void WriteString(int Row, int Col, const AnsiString& Value, bool AsText, vcl::TFont* Font) = 0;
  virtual void WriteInteger(int Row, int Col, int Value, bool WithFormat) = 0;
  virtual void WriteFloat(int Row, int Col, double Value, bool WithFormat, vcl::TFont* Font) = 0;
  // The cell's local number format, and its font's colour index.
  virtual void SetCellFormat(int Row, int Col, const AnsiString& Format) = 0;
  virtual void SetCellColorIndex(int Row, int Col, int ColorIndex) = 0;
  // Decimals of the float format.
  virtual void SetDecimals(int Decimals) = 0;
  // The code page ("936", "950", "437") the texts are written in.
  virtual void SetUICodePage(const AnsiString& CodePage) = 0;
  virtual vcl::TComponent* Component() = 0;
};

// The progress window of one export.
class IStatusWindow {
 public:
  virtual ~IStatusWindow() = default;
  // Shows the window modeless with Text; a gauge from Min to Max unless
  // both are 0.
  virtual void ShowStatus(const AnsiString& Text, int Min, int Max) = 0;
  virtual void SetMaximum(int Max) = 0;
  // One step, never beyond the maximum.
  virtual void StepIt() = 0;
  virtual void CloseStatus() = 0;
  // Frees the window.
  virtual void Free() = 0;
};

using TOLEExcelFactory = std::function<IOLEExcel*(vcl::TComponent* Owner)>;
using TStatusWindowFactory = std::function<IStatusWindow*(vcl::TComponent* Owner)>;

// Registers the factories (the library's start-up; tests may register
// their own). An empty function unregisters.
void RegisterOLEExcelFactory(TOLEExcelFactory Factory);
void RegisterStatusWindowFactory(TStatusWindowFactory Factory);
// A component owned by Owner (freed with it), or nullptr without a factory.
IOLEExcel* CreateOLEExcel(vcl::TComponent* Owner);
// A window owned by Owner, to be freed by the caller; nullptr without a
// factory.
IStatusWindow* CreateStatusWindow(vcl::TComponent* Owner);

}  // namespace dizo
