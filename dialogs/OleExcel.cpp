/*
 * Drives the spreadsheet program from connection to saved workbook, one late-bound call at a time.
 * SetConnected creates the application object, NewBook or OpenBook then yields the workbook and
 * its active sheet, and the cell writers reach cells through that sheet. Calls made too early do
 * nothing: the book methods need a connection, the writers a sheet. Writers run inside Guarded,
 * which decides whether an automation error reaches the caller, and texts pass through Wide to
 * become Unicode. The flag firstCellSelected_ saves repeated selections, so whatever changes the
 * sheet or the selection must clear it.
 */
#include "dialogs/OleExcel.h"

#include <cmath>

#include "platform/automation/ComServer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Graphics.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_ENUM(TNumberType, "tp_Number1", "tp_Number2", "tp_Number3", "tp_Number4", "tp_Number5")
VCL_IMPLEMENT_CLASS(TOLEExcel)
VCL_PUBLISHED(TOLEExcel) {
  Prop("AutoCloseExcel", &TOLEExcel::AutoCloseExcel);
  Prop("Visible", &TOLEExcel::GetVisible, &TOLEExcel::SetVisible);
  Prop("Decimals", &TOLEExcel::Decimals);
  Prop("ThousandSign", &TOLEExcel::ThousandSign);
  Prop("NumberType", &TOLEExcel::NumberType);
  Prop("ExceptRaise", &TOLEExcel::ExceptRaise);
  Prop("UICodePage", &TOLEExcel::UICodePage);
}

namespace {

constexpr const char* kExcelProgID = "Excel.Application";
constexpr TColor kNegativeColor = 255;  // red

}  // namespace

// Decimals 2 with "," gives d = "0.00" and n = "#,##0.00"; tp_Number1 then returns
// "#,##0.00_);(#,##0.00)" and tp_Number4 "#,##0.00_ ". In these formats ";" parts the positive
// from the negative section, and "_" leaves a gap as wide as the character after it, which keeps
// the digits of both signs aligned.
AnsiString NumberFormatOf(int Decimals, const AnsiString& ThousandSign, TNumberType NumberType) {
  const AnsiString d = Decimals <= 0 ? AnsiString("0") : "0." + AnsiString(size_t(Decimals), '0');
  const AnsiString n = ThousandSign.empty() ? d : "#" + ThousandSign + "##" + d;
  switch (NumberType) {
    case tp_Number1:
    case tp_Number2:
      return n + "_);(" + n + ")";
    case tp_Number3:
      return n + ";" + n;
    case tp_Number4:
      return n + "_ ";
    case tp_Number5:
      return n + "_ ;-" + n + " ";
  }
  return n;
}

int TOLEExcel::CompareFloat(double A, double B) {
  if (std::fabs(B - A) < 1e-8) return 0;
  return B > A ? 1 : -1;
}

AnsiString FontStyleName(bool Bold, bool Italic) {
  if (Bold && Italic) return "Bold Italic";
  if (Bold) return "Bold";
  if (Italic) return "Italic";
  return "";
}

TOLEExcel::TOLEExcel(TComponent* AOwner) : TComponent(AOwner) {}

// Disconnecting here also quits the program when AutoCloseExcel is set. Nothing may escape,
// because an exception leaving a destructor ends the process.
TOLEExcel::~TOLEExcel() {
  try {
    SetConnected(false);
  } catch (const std::exception&) {
    // The spreadsheet program may already be gone; the objects are dropped.
  }
}

// Connecting twice keeps the first application object, and disconnecting twice does nothing. At
// design time no program is started, so a form can hold the component in the designer.
void TOLEExcel::SetConnected(bool Active) {
  if (ComponentState().Contains(csDesigning)) return;
  if (Active) {
    if (!connected_) {
      app_ = CreateOleObject(kExcelProgID);
      connected_ = app_.HasObject();
    }
    return;
  }
  if (!connected_) return;
  // The objects go first, so that a failing Quit leaves none behind.
  OleObject app = app_;
  Detach();
  if (AutoCloseExcel) app.Invoke("Quit");
}

// Lets go of the program without quitting it, so a workbook left open for the user stays open. The
// flags are reset too, since they describe the objects just dropped and would mislead the next
// connection.
void TOLEExcel::Detach() {
  app_ = OleObject();
  book_ = OleObject();
  sheet_ = OleObject();
  connected_ = false;
  visible_ = false;
  firstCellSelected_ = false;
}

void TOLEExcel::SetVisible(bool Value) {
  if (!connected_) return;
  visible_ = Value;
  app_.Set("Visible", Value);
}

void TOLEExcel::NewBook() {
  if (!connected_) return;
  // Must come before Add, which reads this setting to decide how many sheets the new workbook
  // gets.
  app_.Set("SheetsInNewWorkbook", 1);
  // The new sheet's selection was not made by SelectCell, so the next formatted write has to
  // select the first cell again.
  firstCellSelected_ = false;
  book_ = app_.Get("Workbooks").Invoke("Add");
  if (book_.HasObject()) sheet_ = book_.Get("ActiveSheet");
}

void TOLEExcel::OpenBook(const AnsiString& FileName) {
  if (!connected_) return;
  firstCellSelected_ = false;
  book_ = app_.Get("Workbooks").Invoke("Open", {FileName});
  if (book_.HasObject()) sheet_ = book_.Get("ActiveSheet");
}

void TOLEExcel::SetSheetName(const AnsiString& Name) {
  if (sheet_.HasObject()) sheet_.Set("Name", Wide(Name));
}

void TOLEExcel::SaveBookAs(const AnsiString& FileName) {
  if (book_.HasObject()) book_.Invoke("SaveAs", {FileName});
}

OleObject TOLEExcel::Cell(int Row, int Col) const {
  if (!sheet_.HasObject()) return OleObject();
  return sheet_.Get("Cells", {Row, Col});
}

// The flag is cleared before Select and set only after it succeeds. If Select raises, the flag
// stays false and the next SelectFirstCell tries again.
void TOLEExcel::SelectCell(int Row, int Col) {
  OleObject cell = Cell(Row, Col);
  if (!cell.HasObject()) return;
  firstCellSelected_ = false;
  cell.Invoke("Select");
  firstCellSelected_ = Row == 1 && Col == 1;
}

void TOLEExcel::SelectFirstCell() {
  if (!firstCellSelected_) SelectCell(1, 1);
}

Variant TOLEExcel::Wide(const AnsiString& Text) const {
  // A UICodePage that is no number becomes 0, and a page the system does not have falls back to
  // CP_ACP, so a bad setting changes the conversion but raises nothing.
  const Integer page = StrToIntDef(UICodePage, 0);
  const UINT codePage = IsValidCodePage(UINT(page)) ? UINT(page) : CP_ACP;
  return Variant(AnsiToWide(Text, codePage));
}

template <class F>
void TOLEExcel::Guarded(F write) {
  // Without a sheet the write is skipped silently, even with ExceptRaise. This also keeps the
  // lambdas from using the unassigned object that Cell returns in that case.
  if (!sheet_.HasObject()) return;
  if (ExceptRaise) {
    write();
    return;
  }
  try {
    write();
  } catch (const EOleError&) {
    // Without ExceptRaise a cell the spreadsheet refuses stays as it was.
  }
}

void TOLEExcel::ApplyFont(const OleObject& Font, TFont* From, bool SizeFirst) const {
  const TFontStyles style = From->Style();
  const AnsiString styleName = FontStyleName(style.Contains(fsBold), style.Contains(fsItalic));
  Font.Set("Name", Wide(From->Name()));
  if (SizeFirst) Font.Set("Size", From->Size());
  // With neither bold nor italic the style is not touched, so a cell that was already bold stays
  // bold.
  if (!styleName.empty()) Font.Set("FontStyle", styleName);
  Font.Set("Underline", style.Contains(fsUnderline) ? xlUnderlineStyleSingle : xlUnderlineStyleNone);
  Font.Set("Strikethrough", style.Contains(fsStrikeOut));
  if (!SizeFirst) Font.Set("Size", From->Size());
}

void TOLEExcel::WriteString(int Row, int Col, const AnsiString& Value, bool AsText, TFont* Font) {
  Guarded([&] {
    OleObject cell = Cell(Row, Col);
    if (AsText) {
      SelectFirstCell();
      // The text format has to precede the value: otherwise the spreadsheet would read "00123" as
      // the number 123 and lose its zeros.
      cell.Set("NumberFormatLocal", "@");
    }
    if (Font != nullptr) ApplyFont(cell.Get("Font"), Font, false);
    cell.Set("Value", Wide(Value));
  });
}

void TOLEExcel::WriteInteger(int Row, int Col, int Value, bool WithFormat) {
  Guarded([&] {
    OleObject cell = Cell(Row, Col);
    if (WithFormat) {
      SelectFirstCell();
      cell.Set("NumberFormatLocal", "0_ ");
    }
    cell.Set("Value", Value);
  });
}

void TOLEExcel::WriteFloat(int Row, int Col, double Value, bool WithFormat, TFont* Font) {
  Guarded([&] {
    OleObject cell = Cell(Row, Col);
    if (WithFormat) {
      SelectFirstCell();
      // The format affects the display only; the value is written below with its full precision.
      cell.Set("NumberFormatLocal", Wide(GetNumberFormat()));
    }
    if (Font != nullptr) {
      OleObject font = cell.Get("Font");
      // CompareFloat returns -1 when its second argument is the smaller, so this means a Value
      // below zero: -0.5 turns red, while -1e-9 counts as zero and does not. ApplyFont sets no
      // colour, so the red survives it.
      if (CompareFloat(0, Value) == -1) font.Set("Color", int(kNegativeColor));
      ApplyFont(font, Font, true);
    }
    cell.Set("Value", Value);
  });
}

void TOLEExcel::SetCellFormat(int Row, int Col, const AnsiString& Format) {
  Guarded([&] { Cell(Row, Col).Set("NumberFormatLocal", Wide(Format)); });
}

void TOLEExcel::SetCellColorIndex(int Row, int Col, int ColorIndex) {
  Guarded([&] { Cell(Row, Col).Get("Font").Set("ColorIndex", ColorIndex); });
}

AnsiString TOLEExcel::GetNumberFormat() const { return NumberFormatOf(Decimals, ThousandSign, NumberType); }

}  // namespace dizo
