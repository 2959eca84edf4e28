/*
 * Turns colours, cursors and font character sets into their identifiers and back, using one
 * constant table for each kind. The ToIdent and IdentTo functions only search a table and answer
 * false when it has no match. The string functions for colours and cursors add a numeric form for
 * values without a name, and their readers try the name first, then ParseInteger, and raise
 * EConvertError when both fail. Character sets have the table lookup alone.
 */
#include "platform/rtl/Colors.h"

#include <cstdio>
#include <limits>

#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {

// No value appears twice here, so the name found for a colour does not depend on the order of the
// entries.
constexpr TIdentMapEntry kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// crSizeAll comes before its older name crSize, so that the value reads back
// as the current name.
constexpr TIdentMapEntry kCursors[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},     {crSize, "crSize"},
};

// The constants are bytes but the entries are looked up as Integer, so a number outside 0 to 255
// simply finds no name.
constexpr TIdentMapEntry kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// The platform's integer text: an optional sign, then decimal digits or a
// hexadecimal number after "$" or "0x". Hexadecimal covers the 32 bits (a
// system colour is $80000005); decimal must fit an Integer.
bool ParseInteger(const AnsiString& text, Integer& value) {
  // Blanks are skipped in front only: " 12" is read as 12, but "12 " fails at the trailing space.
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // One sign at most, and it stands before the prefix: "-$10" is accepted, "$-10" and "--5" are
  // not.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // No digits are left for empty text, a lone sign, "$" or "0x", and none of these counts as zero.
  if (i == n) return false;
  std::uint64_t v = 0;
  for (; i < n; ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + std::uint64_t(d);
    // Checked after each digit, so v is at most 32 bits wide before the next multiplication and
    // the 64-bit sum cannot overflow, however long the text is. Leading zeros do no harm.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    std::uint32_t bits = std::uint32_t(v);
    // The 32 bits are taken as they are, so "$80000005" becomes the negative Integer -2147483643,
    // which is clWindow. A minus sign negates modulo 2^32: "-$10" gives $FFFFFFF0, which is -16.
    value = Integer(negative ? 0u - bits : bits);
    return true;
  }
  std::int64_t s = negative ? -std::int64_t(v) : std::int64_t(v);
  // The loop lets decimals up to 4294967295 through, so the signed range is checked here, after
  // the sign is applied: "-2147483648" passes and "2147483648" fails.
  if (s < std::numeric_limits<Integer>::min() || s > std::numeric_limits<Integer>::max()) return false;
  value = Integer(s);
  return true;
}

// Being noreturn, it lets StringToColor end without a return and StringToCursor go on with a
// checked value.
[[noreturn]] void NotAnInteger(const AnsiString& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const TIdentMapEntry> ColorIdents() { return kColors; }
bool ColorToIdent(Integer color, AnsiString& ident) { return IntToIdent(color, ident, kColors); }
bool IdentToColor(const AnsiString& ident, Integer& color) { return IdentToInt(ident, color, kColors); }

AnsiString ColorToString(TColor color) {
  AnsiString ident;
  if (ColorToIdent(color, ident)) return ident;
  char buf[16];
  // Padded with zeros to eight digits, so $123456 is written "$00123456". A system colour without
  // a name, such as $80000019, is written in full and ParseInteger reads back the same 32 bits.
  std::snprintf(buf, sizeof buf, "$%.8X", unsigned(color));
  return buf;
}

TColor StringToColor(const AnsiString& text) {
  Integer value;
  // ParseInteger runs only if the name is not found, and value is set by whichever succeeds.
  // "clRed", "$0000FF" and "255" all give the same colour; "FF" without a prefix fails.
  if (IdentToColor(text, value) || ParseInteger(text, value)) return value;
  NotAnInteger(text);
}

std::span<const TIdentMapEntry> CursorIdents() { return kCursors; }
bool CursorToIdent(Integer cursor, AnsiString& ident) { return IntToIdent(cursor, ident, kCursors); }
bool IdentToCursor(const AnsiString& ident, Integer& cursor) { return IdentToInt(ident, cursor, kCursors); }

AnsiString CursorToString(TCursor cursor) {
  AnsiString ident;
  if (CursorToIdent(cursor, ident)) return ident;
  // Decimal here, not hexadecimal: -5 has no name, so it is written "-5", and StringToCursor reads
  // that back.
  return std::to_string(cursor);
}

TCursor StringToCursor(const AnsiString& text) {
  Integer value;
  if (IdentToCursor(text, value)) return TCursor(value);
  // The range is checked on the Integer, before the cast to the narrower TCursor could turn a
  // large number into some other cursor. "$FFFFFFFF" passes, because ParseInteger has already made
  // it -1, which is crNone.
  if (!ParseInteger(text, value) || value < std::numeric_limits<TCursor>::min() ||
      value > std::numeric_limits<TCursor>::max())
    NotAnInteger(text);
  return TCursor(value);
}

std::span<const TIdentMapEntry> CharsetIdents() { return kCharsets; }
bool CharsetToIdent(Integer charset, AnsiString& ident) { return IntToIdent(charset, ident, kCharsets); }
bool IdentToCharset(const AnsiString& ident, Integer& charset) {
  return IdentToInt(ident, charset, kCharsets);
}

}  // namespace vcl
