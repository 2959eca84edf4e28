/*
 * Gives automation callers one cell and its font, both named by a TCellRef and without any copy of
 * the cell's content. Values go to the sheet, and a text is first interpreted as if it had been
 * typed in. Formats and fonts are parts of a style: each setter reads the cell's style, changes
 * one part and stores the whole again. The number format General is kept as an empty string, and
 * the getters put the name back.
 */
#include "standins/comservers/excel/ExcelRange.h"

#include <cmath>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace excel {

using vcl::TBiffStyle;

namespace {

// The name under which a Chinese Excel shows the General format; accepted on every system, but
// returned only under a Chinese code page.
const WideString kLocalGeneral = u"G/通用格式";

// Capitals of the ASCII letters, without the blanks around.
WideString Folded(const WideString& text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == WideString::npos) return WideString();
  WideString folded = text.substr(first, text.find_last_not_of(u' ') - first + 1);
  // Letters outside ASCII stay as they are, so the Chinese names can be compared after folding as
  // well.
  for (char16_t& c : folded)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return folded;
}

// The spellings that all mean General; SetNumberFormat reduces them to the empty string.
bool IsGeneral(const WideString& format) {
  return format.empty() || format == kLocalGeneral || Folded(format) == u"GENERAL";
}

// Excel's reading of a typed text: a number, or a percentage.
bool ReadsAsNumber(const WideString& text, double& value, bool& percent) {
  AnsiString s = vcl::Trim(Ansi(text));
  percent = !s.empty() && s.back() == '%';
  if (percent) s.pop_back();
  // A lone "%" leaves nothing to convert and stays text, as do infinities and NaN. On success
  // "12%" gives 0.12 with percent set; on failure percent may be set too, so callers have to look
  // at the result first.
  if (s.empty() || !vcl::TryStrToFloat(s, value) || !std::isfinite(value)) return false;
  if (percent) value /= 100;
  return true;
}

}  // namespace

TBiffStyle TCellRef::Style() const {
  // A cell that does not exist yet has style 0. The result is a copy, and changes to it take
  // effect only through SetStyle.
  const vcl::TBiffCell* cell = TheSheet().Find(Row, Col);
  return Book->Book.Style(cell != nullptr ? cell->Style : 0);
}

void TCellRef::SetStyle(const TBiffStyle& style) const {
  TheSheet().SetStyle(Row, Col, Book->Book.StyleId(style));
}

// ---------------------------------------------------------------------------
// TExcelRange

TExcelRange::TExcelRange(TCellRef cell) : cell_(std::move(cell)) {
  // NumberFormat and NumberFormatLocal share one setter and differ only in the name they return
  // for General.
  Publish({vcl::AutoMethod("Select", &TExcelRange::Select),
           vcl::AutoProperty("Value", &TExcelRange::GetValue, &TExcelRange::SetValue),
           vcl::AutoProperty("NumberFormat", &TExcelRange::GetNumberFormat, &TExcelRange::SetNumberFormat),
           vcl::AutoProperty("NumberFormatLocal", &TExcelRange::GetNumberFormatLocal,
                             &TExcelRange::SetNumberFormat),
           vcl::AutoProperty("Font", &TExcelRange::Font), vcl::AutoProperty("Row", &TExcelRange::Row),
           vcl::AutoProperty("Column", &TExcelRange::Column)});
}

// Stores the position in the workbook, where ActiveCell of the application picks it up; no cell is
// created or changed.
void TExcelRange::Select() {
  cell_.Book->CheckOpen();
  cell_.Book->ActiveSheet = cell_.Sheet;
  cell_.Book->ActiveRow = cell_.Row;
  cell_.Book->ActiveCol = cell_.Col;
}

Variant TExcelRange::GetValue() {
  const vcl::TBiffSheet& sheet = cell_.TheSheet();
  const vcl::TBiffCell* cell = sheet.Find(cell_.Row, cell_.Col);
  // A missing cell and one that has only a style both read as an empty Variant.
  if (cell == nullptr) return Variant();
  switch (cell->Kind) {
    case vcl::TBiffCellKind::Number:
      return Variant(cell->Number);
    case vcl::TBiffCellKind::Text:
      return Variant(WideString(sheet.Text(*cell)));
    case vcl::TBiffCellKind::Boolean:
      return Variant(cell->Boolean);
    case vcl::TBiffCellKind::Blank:
      break;
  }
  return Variant();
}

void TExcelRange::SetText(const WideString& text) {
  vcl::TBiffSheet& sheet = cell_.TheSheet();
  TBiffStyle style = cell_.Style();
  // The format "@" means text, so it is tested before everything else: "12%", a leading apostrophe
  // and even an empty string are stored unchanged.
  if (style.NumberFormat == u"@") {
    sheet.SetText(cell_.Row, cell_.Col, text);
    return;
  }
  if (text.empty()) {
    sheet.ClearValue(cell_.Row, cell_.Col);
    return;
  }
  // A leading apostrophe forces text and is not stored itself: "'007" becomes the text 007 and not
  // the number 7. front() needs the test for an empty text above.
  if (text.front() == u'\'') {
    sheet.SetText(cell_.Row, cell_.Col, text.substr(1));
    return;
  }
  double number = 0;
  bool percent = false;
  if (!ReadsAsNumber(text, number, percent)) {
    sheet.SetText(cell_.Row, cell_.Col, text);
    return;
  }
  sheet.SetNumber(cell_.Row, cell_.Col, number);
  // A percentage brings its own format only where none was chosen: "12%" shows as 0% and "12.5%"
  // as 0.00%. An existing format is left alone.
  if (percent && IsGeneral(style.NumberFormat)) {
    style.NumberFormat = text.find(u'.') == WideString::npos ? u"0%" : u"0.00%";
    cell_.SetStyle(style);
  }
}

void TExcelRange::SetValue(const Variant& value) {
  vcl::TBiffSheet& sheet = cell_.TheSheet();
  const vcl::TVarType type = value.Type();
  if (type == vcl::varEmpty || type == vcl::varNull) {
    sheet.ClearValue(cell_.Row, cell_.Col);
  } else if (type == vcl::varBoolean) {
    sheet.SetBoolean(cell_.Row, cell_.Col, value.AsBoolean());
  } else if (type == vcl::varString || type == vcl::varOleStr) {
    SetText(TextOf(value));
  } else if (type == vcl::varDate) {
    // A date is stored as its number of days, so only the format makes it look like one. A whole
    // number such as 45000 gets the date alone, 45000.5 the time as well; a format already chosen
    // stays.
    const double serial = value.AsDouble();
    sheet.SetNumber(cell_.Row, cell_.Col, serial);
    TBiffStyle style = cell_.Style();
    if (IsGeneral(style.NumberFormat)) {
      style.NumberFormat = serial == std::floor(serial) ? u"yyyy/m/d" : u"yyyy/m/d h:mm";
      cell_.SetStyle(style);
    }
  } else if (vcl::VarIsNumeric(value)) {
    // Numbers go in as they are, without the interpretation that SetText gives to strings.
    sheet.SetNumber(cell_.Row, cell_.Col, value.AsDouble());
  } else {
    RaiseExcel("A cell cannot hold a value of type " + vcl::VarTypeAsText(type));
  }
}

WideString TExcelRange::GetNumberFormat() {
  const WideString format = cell_.Style().NumberFormat;
  return format.empty() ? WideString(u"General") : format;
}

WideString TExcelRange::GetNumberFormatLocal() {
  const WideString format = cell_.Style().NumberFormat;
  if (!format.empty()) return format;
  const vcl::UINT acp = vcl::GetACP();
  // 936 and 950 are the simplified and traditional Chinese code pages. A format other than General
  // is returned untranslated.
  return acp == 936 || acp == 950 ? kLocalGeneral : WideString(u"General");
}

void TExcelRange::SetNumberFormat(const Variant& format) {
  const WideString text = TextOf(format);
  TBiffStyle style = cell_.Style();
  // With one stored form for General, the getters and the tests for a free format need not know
  // how the caller wrote it.
  style.NumberFormat = IsGeneral(text) ? WideString() : text;
  cell_.SetStyle(style);
}

vcl::OleObject TExcelRange::Font() {
  cell_.Book->CheckOpen();
  // The font object refers to the same cell, so what is set through it changes this cell's style
  // directly.
  return vcl::NewAutoObject<TExcelFont>(cell_);
}

// ---------------------------------------------------------------------------
// TExcelFont

TExcelFont::TExcelFont(TCellRef cell) : cell_(std::move(cell)) {
  Publish({vcl::AutoProperty("Name", &TExcelFont::GetName, &TExcelFont::SetName),
           vcl::AutoProperty("Size", &TExcelFont::GetSize, &TExcelFont::SetSize),
           vcl::AutoProperty("FontStyle", &TExcelFont::GetFontStyle, &TExcelFont::SetFontStyle),
           vcl::AutoProperty("Bold", &TExcelFont::GetBold, &TExcelFont::SetBold),
           vcl::AutoProperty("Italic", &TExcelFont::GetItalic, &TExcelFont::SetItalic),
           vcl::AutoProperty("Underline", &TExcelFont::GetUnderline, &TExcelFont::SetUnderline),
           vcl::AutoProperty("Strikethrough", &TExcelFont::GetStrikethrough, &TExcelFont::SetStrikethrough),
           vcl::AutoProperty("Color", &TExcelFont::GetColor, &TExcelFont::SetColor),
           vcl::AutoProperty("ColorIndex", &TExcelFont::GetColorIndex, &TExcelFont::SetColorIndex)});
}

template <class F>
void TExcelFont::Change(F change) const {
  // Works on a copy of the style, so the other parts, such as the number format, are written back
  // unchanged. The setters check their argument before they call this, and a rejected value leaves
  // the cell as it was.
  TBiffStyle style = cell_.Style();
  change(style.Font);
  cell_.SetStyle(style);
}

void TExcelFont::SetName(const Variant& name) {
  const WideString text = TextOf(name);
  if (text.empty() || text.size() > 31) RaiseExcel("A font name has 1 to 31 characters");
  Change([&](vcl::TBiffFont& f) { f.Name = text; });
}

void TExcelFont::SetSize(double size) {
  // Written as a negated range so that NaN, for which every comparison is false, is refused too.
  if (!(size >= 1 && size <= 409)) RaiseExcel("A font size lies between 1 and 409 points");
  // The height is kept in twentieths of a point: 10.5 points become 210, and the upper limit of
  // 409 gives 8180, which fits into 16 bits.
  Change([&](vcl::TBiffFont& f) { f.Height = std::uint16_t(std::lround(size * 20)); });
}

WideString TExcelFont::GetFontStyle() {
  // Returns the English names even if the style was set with a Chinese one.
  const vcl::TBiffFont f = Font();
  return f.Bold ? (f.Italic ? u"Bold Italic" : u"Bold") : (f.Italic ? u"Italic" : u"Regular");
}

void TExcelFont::SetFontStyle(const Variant& style) {
  // The English names and the local ones, in any case and order.
  const WideString text = Folded(TextOf(style));
  // Bold and italic words are searched anywhere in the text, so "Italic Bold" works as well, while
  // the names for regular count only as the whole text. Both flags are written at the end, so
  // "Italic" also turns bold off.
  bool bold = false, italic = false, known = false;
  for (const char16_t* word : {u"BOLD", u"加粗", u"粗體"})
    if (text.find(word) != WideString::npos) bold = known = true;
  for (const char16_t* word : {u"ITALIC", u"倾斜", u"斜體"})
    if (text.find(word) != WideString::npos) italic = known = true;
  if (text == u"REGULAR" || text == u"NORMAL" || text == u"常规" || text == u"標準") known = true;
  if (!known)
    RaiseExcel("Unknown font style \"" + Ansi(TextOf(style)) + "\": Regular, Bold, Italic or Bold Italic");
  Change([&](vcl::TBiffFont& f) {
    f.Bold = bold;
    f.Italic = italic;
  });
}

void TExcelFont::SetBold(bool bold) {
  Change([&](vcl::TBiffFont& f) { f.Bold = bold; });
}

void TExcelFont::SetItalic(bool italic) {
  Change([&](vcl::TBiffFont& f) { f.Italic = italic; });
}

int TExcelFont::GetUnderline() {
  switch (Font().Underline) {
    case vcl::kBiffUnderlineSingle:
      return xlUnderlineStyleSingle;
    case vcl::kBiffUnderlineDouble:
      return xlUnderlineStyleDouble;
    case vcl::kBiffUnderlineSingleAccounting:
      return xlUnderlineStyleSingleAccounting;
    case vcl::kBiffUnderlineDoubleAccounting:
      return xlUnderlineStyleDoubleAccounting;
    default:
      return xlUnderlineStyleNone;
  }
}

void TExcelFont::SetUnderline(const Variant& underline) {
  std::uint8_t kind = 0;
  // True and False are accepted besides the numeric styles, True meaning a single underline. They
  // are sorted out first so that they are not looked up as style numbers.
  if (underline.Type() == vcl::varBoolean) {
    kind = underline.AsBoolean() ? vcl::kBiffUnderlineSingle : vcl::kBiffUnderlineNone;
  } else {
    switch (underline.AsInteger()) {
      case xlUnderlineStyleNone:
        kind = vcl::kBiffUnderlineNone;
        break;
      case xlUnderlineStyleSingle:
        kind = vcl::kBiffUnderlineSingle;
        break;
      case xlUnderlineStyleDouble:
        kind = vcl::kBiffUnderlineDouble;
        break;
      case xlUnderlineStyleSingleAccounting:
        kind = vcl::kBiffUnderlineSingleAccounting;
        break;
      case xlUnderlineStyleDoubleAccounting:
        kind = vcl::kBiffUnderlineDoubleAccounting;
        break;
      default:
        RaiseExcel("Unknown underline style " + vcl::IntToStr(underline.AsInteger()));
    }
  }
  Change([&](vcl::TBiffFont& f) { f.Underline = kind; });
}

void TExcelFont::SetStrikethrough(bool strike) {
  Change([&](vcl::TBiffFont& f) { f.StrikeOut = strike; });
}

int TExcelFont::GetColor() {
  const std::uint16_t index = Font().ColorIndex;
  // The automatic colour has no palette entry and reads as 0, black.
  return index == vcl::kBiffAutomaticColor ? 0 : int(vcl::BiffPaletteColor(index));
}

void TExcelFont::SetColor(int color) {
  if (color < 0 || color > 0xFFFFFF) RaiseExcel("A colour lies between 0 and 16777215 (0x00BBGGRR)");
  // Only a palette index is stored, so a colour that is not in the palette reads back as the
  // nearest one and not as the value set.
  Change([&](vcl::TBiffFont& f) { f.ColorIndex = vcl::NearestBiffPaletteIndex(std::uint32_t(color)); });
}

int TExcelFont::GetColorIndex() {
  const std::uint16_t index = Font().ColorIndex;
  // Callers count the palette from 1, while the file format starts at kBiffFirstPaletteIndex; that
  // first entry is reported as 1. SetColorIndex does the reverse.
  return index == vcl::kBiffAutomaticColor ? xlColorIndexAutomatic
                                           : index - (vcl::kBiffFirstPaletteIndex - 1);
}

void TExcelFont::SetColorIndex(int index) {
  // Automatic is the starting value, so both xlColorIndexAutomatic and xlColorIndexNone end up as
  // it, and both read back as xlColorIndexAutomatic.
  std::uint16_t biff = vcl::kBiffAutomaticColor;
  if (index >= 1 && index <= vcl::kBiffPaletteSize)
    biff = std::uint16_t(index + vcl::kBiffFirstPaletteIndex - 1);
  else if (index != xlColorIndexAutomatic && index != xlColorIndexNone)
    RaiseExcel("A colour index lies between 1 and 56 (or is -4105, automatic)");
  Change([&](vcl::TBiffFont& f) { f.ColorIndex = biff; });
}

}  // namespace excel
