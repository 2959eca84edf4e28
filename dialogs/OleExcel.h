// TOLEExcel: a non-visual component that drives the spreadsheet program
// through its late-bound automation object "Excel.Application": a new
// workbook, its sheet named, cells written one by one with number formats
// and fonts, the workbook saved and shown. Rows and columns count from 1.
//
// Texts are ANSI in UICodePage and reach the spreadsheet as Unicode, so a
// Big5 interface on a GB system writes readable texts. Formats are set on
// the cell written (never through a selection of another cell); a write
// that sets a format first selects the first cell, so that the workbook
// opens at its top left whatever was written last.
#pragma once

#include "datamodules/ExportComponents.h"
#include "platform/automation/Automation.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {
class TFont;
}

namespace dizo {

using vcl::Byte;
using vcl::Variant;

enum TNumberType { tp_Number1, tp_Number2, tp_Number3, tp_Number4, tp_Number5 };
VCL_DECLARE_ENUM(TNumberType)

// The font style names and line kinds the spreadsheet takes.
constexpr int xlUnderlineStyleSingle = 2, xlUnderlineStyleNone = -4142;

// The local number format of a float: Decimals, ThousandSign and the shape.
AnsiString NumberFormatOf(int Decimals, const AnsiString& ThousandSign, TNumberType NumberType);
// The spreadsheet's font style of a font style set: "Bold", "Italic",
// "Bold Italic", or "" (left unset) for neither.
AnsiString FontStyleName(bool Bold, bool Italic);

class TOLEExcel : public vcl::TComponent, public IOLEExcel {
  VCL_CLASS(TOLEExcel, vcl::TComponent)
  explicit TOLEExcel(vcl::TComponent* AOwner);
  ~TOLEExcel() override;

  // --- Published settings.
  bool AutoCloseExcel = true;
  Byte Decimals = 0;
  AnsiString ThousandSign = ",";
  TNumberType NumberType = tp_Number4;
  // Whether errors of the spreadsheet program reach the caller of a write.
  bool ExceptRaise = true;
  AnsiString UICodePage = "936";

  bool GetVisible() const { return visible_; }
  bool GetConnected() const { return connected_; }

  // --- IOLEExcel.
  void SetConnected(bool Active) override;
  bool Connected() const override { return connected_; }
  void Detach() override;
  void SetVisible(bool Value) override;
  void NewBook() override;
  void SetSheetName(const AnsiString& Name) override;
  void SaveBookAs(const AnsiString& FileName) override;
  void OpenBook(const AnsiString& FileName) override;
  void WriteString(int Row, int Col, const AnsiString& Value, bool AsText, vcl::TFont* Font) override;
  void WriteInteger(int Row, int Col, int Value, bool WithFormat) override;
  void WriteFloat(int Row, int Col, double Value, bool WithFormat, vcl::TFont* Font) override;
  void SetCellFormat(int Row, int Col, const AnsiString& Format) override;
  void SetCellColorIndex(int Row, int Col, int ColorIndex) override;
  void SetDecimals(int Value) override { Decimals = Byte(Value < 0 ? 0 : Value > 255 ? 255 : Value); }
  void SetUICodePage(const AnsiString& CodePage) override { UICodePage = CodePage; }
  vcl::TComponent* Component() override { return this; }

  void SelectCell(int Row, int Col);
  // 0 when |B - A| < 1e-8, 1 when B > A, else -1.
  static int CompareFloat(double A, double B);
  AnsiString GetNumberFormat() const;

  // The automation objects (unassigned when absent).
  const vcl::OleObject& ExcelApp() const { return app_; }
  const vcl::OleObject& WorkBook() const { return book_; }
  const vcl::OleObject& WorkSheet() const { return sheet_; }

 private:
  vcl::OleObject Cell(int Row, int Col) const;
  // Selects the first cell unless this component selected it last (the
  // spreadsheet is hidden while an export writes, so nobody else moves it).
  void SelectFirstCell();
  // The text as Unicode, read in UICodePage.
  Variant Wide(const AnsiString& Text) const;
  void ApplyFont(const vcl::OleObject& Font, vcl::TFont* From, bool SizeFirst) const;
  // Runs a write; its error reaches the caller only with ExceptRaise.
  template <class F>
  void Guarded(F write);

  vcl::OleObject app_, book_, sheet_;
  bool connected_ = false;
  bool visible_ = false;
  bool firstCellSelected_ = false;
};

}  // namespace dizo
