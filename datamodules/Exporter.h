// The steps the data modules' exports share: the export folder and file,
// the datasets' positions kept with their controls disabled, the progress
// window, the spreadsheet program started and its workbook saved and
// offered, the .xls file created and closed, and one field written as a
// cell of either.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "datamodules/ExportComponents.h"
#include "datamodules/XLSExport.h"
#include "datamodules/dmSingle.h"

namespace dizo {

// How an Excel export writes a field.
enum class TExcelCells {
  Typed,          // floats as numbers with their decimals
  Untyped,        // floats as their texts
  HeadBodyTexts,  // floats as their display texts on General cells
  Texts           // every value as its display text
};

// Creates the module's spreadsheet component OLEExcel1 with its design
// settings (its form definition does this).
void DefineExportComponents(TdmSingle& Module);
// Whether the field is shown as a percentage (PercentFieldEditMask's mask).
bool IsPercentField(const vcl::TField* Field);
// The visible fields of a dataset, in order.
std::vector<vcl::TField*> VisibleFields(vcl::TDataSet* DataSet);
// A value of a tab-separated line: a tab, carriage return or line feed in it
// becomes a blank, so that it stays one cell.
AnsiString TabSeparatedValue(const AnsiString& Text);
// One line of a tab-separated export of DataSet: Text of each visible field,
// each followed by a tab except the dataset's last field (so a line whose
// last field is invisible ends with a tab).
AnsiString TabSeparatedLine(vcl::TDataSet* DataSet, const std::function<AnsiString(vcl::TField*)>& Text);

class TExporter {
 public:
  // BuiltInTexts: the messages are the built-in GB texts (converted for the
  // interface), not those of the language package. Until Restore the
  // module looks up each field's combo box once (KeepComboLookups).
  TExporter(TdmSingle& Module, vcl::TComponent* Grid, bool BuiltInTexts);
  // Restores what Keep and ShowProgress changed.
  ~TExporter();
  TExporter(const TExporter&) = delete;
  TExporter& operator=(const TExporter&) = delete;

  // A built-in GB text for the interface, and a language text of the
  // module's section.
  AnsiString Builtin(const AnsiString& Text) const;
  AnsiString Lang(const AnsiString& Key, const AnsiString& Default) const;
  void Warn(const AnsiString& Text) const;
  // A Yes/No question through the window (a confirmation dialog without one).
  bool Ask(const AnsiString& Question) const;
  // A string field's text as the exports show it: the shown text of its
  // combo box item, else its display text (DisplayText when given already).
  AnsiString ComboText(vcl::TDataSet* DataSet, vcl::TField* Field) const;
  AnsiString ComboText(vcl::TDataSet* DataSet, vcl::TField* Field, const AnsiString& DisplayText) const;

  // The position of the dataset is kept and its controls disabled until
  // the exporter ends (datasets restored in the order kept).
  void Keep(vcl::TDataSet* DataSet);
  // The progress window with Text over 0 to Max; stepped once per record.
  void ShowProgress(const AnsiString& Text, int Max);
  void SetProgressMaximum(int Max);
  void Step();
  // Restores positions and controls and closes the progress window now.
  void Restore();

  // Fetches every packet of a client dataset and moves to its first record.
  void FetchAll(vcl::TDataSet* DataSet);

  // The export folder, created when missing, and a file name in it; false
  // (after the folder warning) when it cannot be made.
  bool PrepareFile();
  const AnsiString& Folder() const { return folder_; }
  const AnsiString& FileName() const { return file_; }

  // --- The spreadsheet program.
  // Starts it with a new workbook whose sheet is named after the program
  // id; false after the warning when it cannot.
  bool StartExcel();
  // Writes Text as a text cell (row and column from 1).
  void ExcelText(int Row, int Col, const AnsiString& Text);
  // Writes the field's value by its type; a cell that fails gets "Error!"
  // in red and writing goes on.
  void ExcelField(int Row, int Col, vcl::TDataSet* DataSet, vcl::TField* Field, TExcelCells Cells);
  // Creates the folder, saves the workbook and asks whether to open it
  // (Yes shows the spreadsheet program, No quits it); false when no file
  // was saved.
  bool SaveExcel();

  // --- The .xls file.
  // Creates the file's stream; false after the plain message when it
  // cannot be created.
  bool CreateXls();
  TXLSExport& Xls() { return *xls_; }
  void XlsText(int Row, int Col, const AnsiString& Text);
  void XlsField(int Row, int Col, vcl::TDataSet* DataSet, vcl::TField* Field);
  // How each of a dataset's fields is written, decided once per export:
  // the stored values of the fields of the platform's own number and string
  // classes (without text events) are read together, once per record, as
  // the row holds them; a value the row does not hold so is read through
  // its field.
  struct TXlsColumns {
    enum TKind : unsigned char { PlainNumber, PlainText, Number, Boolean, Text };
    std::vector<vcl::TField*> Fields;
    std::vector<TKind> Kinds;
    std::vector<bool> Integral;
    std::vector<vcl::TField*> Plain;     // the PlainNumber and PlainText fields, in order
    std::vector<vcl::TCellValue> Cells;  // their values of the record being written
  };
  static TXlsColumns XlsColumns(const std::vector<vcl::TField*>& Fields);
  // The current record's fields as XlsField writes each, from column FirstCol.
  void XlsFields(int Row, int FirstCol, vcl::TDataSet* DataSet, TXlsColumns& Columns);
  // Stores the page and closes the file; false after the warning when it
  // cannot be written.
  bool CloseXls();
  // Asks whether to open the file and opens it with the desktop's opener.
  void OfferXls();

 private:
  void XlsNumber(int Row, int Col, double Number);
  void WriteExcelValue(int Row, int Col, vcl::TDataSet* DataSet, vcl::TField* Field, TExcelCells Cells);
  void QuitExcel() noexcept;

  TdmSingle& dm_;
  IDocumentOwner* owner_;
  vcl::TComponent* grid_;
  bool builtIn_;
  bool excelStarted_ = false, excelShown_ = false;
  struct TKept {
    vcl::TDataSet* DataSet;
    vcl::TBookmark Bookmark;
  };
  std::vector<TKept> kept_;
  IStatusWindow* status_ = nullptr;
  AnsiString folder_, file_;
  std::unique_ptr<TXLSExport> xls_;
};

}  // namespace dizo
