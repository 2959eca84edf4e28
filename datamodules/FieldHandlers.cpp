/*
 * Converts field values between their stored form and the text shown or typed, and supplies the
 * edit masks and number formats that go with them. Dates and times of day are stored as digits
 * without separators, durations as a count of seconds and percentages as fractions. The ToDisplay
 * functions turn a stored value into text, and the ToDB functions turn an entry back. For times,
 * days, months and month-days the ToDB step does not check ranges, so its result has to go through
 * the matching ValueError function, where an empty answer means valid. Layout sets the order of
 * the parts and how the year is written, so one value needs the same Layout both ways. No state is
 * kept between calls.
 */
#include "datamodules/FieldHandlers.h"

#include "kernel/knlDates.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// Only the first character of a separator counts. An empty separator stays empty, since substr(0,
// 1) is valid on an empty string.
AnsiString Sep(const AnsiString& separator) { return separator.substr(0, 1); }

// The two parts of a text at the first separator (the second empty without one).
void SplitTwo(const AnsiString& text, const AnsiString& separator, AnsiString& first, AnsiString& second) {
  AnsiString rest = text;
  // With no separator to cut at, the whole text is the first part. YearMonthToDB then finds its
  // second part empty and returns an empty result.
  if (separator.empty()) {
    first = text;
    second.clear();
    return;
  }
  CutToken(rest, separator, first);
  second = rest;
}

bool ReadNumber(const AnsiString& text, Integer& value) { return TryStrToInt(Trim(text), value); }

// The part is what gets parsed, but the error quotes the whole entry, so the user sees the text as
// typed. Blanks around the part, left by unfilled mask positions, are trimmed by ReadNumber.
Integer NumberOrRaise(const AnsiString& part, const AnsiString& text, const char* what) {
  Integer value = 0;
  if (!ReadNumber(part, value)) throw EConvertError("'" + text + "' is not a valid " + what);
  return value;
}

bool AllDigits(const AnsiString& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Masks

AnsiString YearEditPart(int Layout) {
  if (Layout == 4) return "99";
  if (Layout == 5) return "999";
  return "9999";
}

// In an edit mask, 9 is an optional digit, the 1 keeps the separators in the field's text and the
// last part makes a blank the placeholder. The parsers rely on those kept separators to split an
// entry. Layout 3 with "/" gives "99/99/9999;1; ".
AnsiString DateEditMask(int Layout, const AnsiString& Separator) {
  const AnsiString s = Sep(Separator), year = YearEditPart(Layout);
  if (Layout == 2 || Layout == 3) return "99" + s + "99" + s + year + ";1; ";
  return year + s + "99" + s + "99" + ";1; ";
}

AnsiString MDEditMask(const AnsiString& Separator) { return "99" + Sep(Separator) + "99;1; "; }

AnsiString YMEditMask(int Layout, const AnsiString& Separator) {
  const AnsiString s = Sep(Separator), year = YearEditPart(Layout);
  if (Layout == 2 || Layout == 3) return "99" + s + year + ";1; ";
  return year + s + "99;1; ";
}

AnsiString YearEditMask(int Layout) { return YearEditPart(Layout) + ";1; "; }

// ---------------------------------------------------------------------------
// Time of day

AnsiString TimeToDisplay(const AnsiString& Stored) {
  if (Trim(Stored).empty()) return "";
  return Copy(Stored, 1, 2) + ":" + Copy(Stored, 3, static_cast<int>(Stored.size()));
}

// Each part is padded, so "9:5" is stored as "0905". "25:00" becomes "2500" without complaint here
// and is refused later by TimeValueError.
AnsiString TimeToDB(const AnsiString& Text) {
  if (IsBlankEntry(Text, ":")) return "";
  AnsiString hours, minutes;
  SplitTwo(Text, ":", hours, minutes);
  return ZeroPad(2, NumberOrRaise(hours, Text, "time")) + ZeroPad(2, NumberOrRaise(minutes, Text, "time"));
}

AnsiString TimeValueError(const AnsiString& Stored) {
  if (Stored.empty()) return "";
  Integer h = -1, m = -1;
  // The digit test comes before the conversions because a number parser may also accept signs or
  // blanks, which must not pass as part of a stored time.
  if (Stored.size() != 4 || !AllDigits(Stored) || !TryStrToInt(Stored.substr(0, 2), h) ||
      !TryStrToInt(Stored.substr(2, 2), m) || h > 23 || m > 59)
    return MsgInvalidTime;
  return "";
}

// ---------------------------------------------------------------------------
// Day and month

AnsiString DayMonthToDB(const AnsiString& Text) {
  if (Trim(Text).empty()) return "";
  return ZeroPad(2, StrToInt(Trim(Text)));
}

AnsiString DayValueError(const AnsiString& Stored) {
  if (Stored.empty()) return "";
  // Text that is not a number becomes 0, which lies outside 1 to 31, so one range test covers both
  // cases. MonthValueError works the same way.
  Integer d = StrToIntDef(Trim(Stored), 0);
  return d > 31 || d < 1 ? MsgInvalidDate : "";
}

AnsiString MonthValueError(const AnsiString& Stored) {
  if (Stored.empty()) return "";
  Integer m = StrToIntDef(Trim(Stored), 0);
  return m > 12 || m < 1 ? MsgInvalidMonth : "";
}

// ---------------------------------------------------------------------------
// Dates

AnsiString DBDateToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator) {
  if (Trim(Stored).empty()) return "";
  TDateTime date = DBDateToDate(Stored);
  AnsiString text;
  // A date of 0 means the stored text could not be read as a date. The text then stays empty and
  // the stored value is shown unchanged, so bad data remains visible.
  if (date != 0) FormatDateByType(Layout, Separator, text, date);
  return text.empty() ? Stored : text;
}

bool IsBlankEntry(const AnsiString& Text, const AnsiString& Separator) {
  const AnsiString s = Sep(Separator);
  // Blanks, control characters and the separator count as nothing entered, so an untouched mask
  // such as "  /  /  " is blank. The unsigned cast keeps bytes above 127 from turning negative and
  // passing as blanks.
  for (char c : Text)
    if (static_cast<unsigned char>(c) > ' ' && (s.empty() || c != s[0])) return false;
  return true;
}

bool DateEntryToDB(const AnsiString& Text, int Layout, const AnsiString& Separator, AnsiString& Stored) {
  Stored.clear();
  if (IsBlankEntry(Text, Separator)) return true;
  AnsiString result;
  DisplayDateToDBDate(Text, Layout, Separator, result);
  // False means an entry was made but is no date, and Stored is left empty. A blank entry returns
  // true with Stored empty, so callers must test the result and not just Stored.
  if (result == "0" || result.empty()) return false;
  Stored = result;
  return true;
}

AnsiString DateValueError(const AnsiString& Stored, int Edition) {
  if (Stored.empty()) return "";
  return IsValidDBDateOfEdition(Stored, Edition) ? "" : MsgInvalidDate;
}

// ---------------------------------------------------------------------------
// Month-day

AnsiString MDToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator) {
  if (Trim(Stored).empty()) return "";
  const AnsiString s = Sep(Separator), mm = Copy(Stored, 1, 2), dd = Copy(Stored, 3, 2);
  return Layout == 3 ? dd + s + mm : mm + s + dd;
}

AnsiString MDToDB(const AnsiString& Text, int Layout, const AnsiString& Separator) {
  if (IsBlankEntry(Text, Separator)) return "";
  AnsiString first, second;
  SplitTwo(Text, Sep(Separator), first, second);
  Integer a = NumberOrRaise(first, Text, "month and day"), b = NumberOrRaise(second, Text, "month and day");
  // Storage is month first, so layout 3 swaps the parts: "25/12" gives "1225". In the other
  // layouts "12/25" gives the same.
  return Layout == 3 ? ZeroPad(2, b) + ZeroPad(2, a) : ZeroPad(2, a) + ZeroPad(2, b);
}

AnsiString MDValueError(const AnsiString& Stored) {
  if (Stored.empty()) return "";
  // The year 2000 completes the date because it is a leap year, so "0229" is accepted.
  if (Stored.size() != 4 || !IsValidDBDateOfEdition("2000" + Stored, 90)) return MsgInvalidDate;
  return "";
}

// ---------------------------------------------------------------------------
// Year-month and year

AnsiString YMToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator) {
  if (Trim(Stored).empty()) return "";
  const AnsiString yearText = Copy(Stored, 1, 4), month = Copy(Stored, 5, 2), s = Sep(Separator);
  // These are text comparisons: an empty part, a lone "0" or one starting with a blank does not
  // sort above "0" and yields an empty display.
  if (!(yearText > AnsiString("0")) || !(month > AnsiString("0"))) return "";
  Integer year = 0;
  if (!TryStrToInt(yearText, year)) return "";
  switch (Layout) {
    case 1:
      return ZeroPad(4, year) + s + month;
    case 2:
    case 3:
      return month + s + ZeroPad(4, year);
    case 4:
      return IntToStr(year - 1911) + s + month;
    case 5:
      // Layouts 4 and 5 count years from 1911, and layout 5 pads them to three digits: "201005"
      // shows 99 as "099", then the separator and "05".
      return ZeroPad(3, year - 1911) + s + month;
  }
  return "";
}

// Unlike MDToDB, an entry that cannot be read gives an empty result and raises nothing. In layout
// 4, "113/5" becomes 113 + 1911 = 2024 and is stored as "202405". The month is only checked for
// being one or two digits; YMValueError checks its range.
AnsiString YearMonthToDB(const AnsiString& Text, int Layout, const AnsiString& Separator) {
  if (Trim(Text).empty()) return "";
  AnsiString first, second;
  SplitTwo(Text, Sep(Separator), first, second);
  first = Trim(first);
  second = Trim(second);
  if (!(first > AnsiString("0")) || !(second > AnsiString("0"))) return "";
  AnsiString yearText, month;
  int offset = 0;
  switch (Layout) {
    case 1:
      yearText = first, month = second;
      break;
    case 2:
    case 3:
      yearText = second, month = first;
      break;
    case 4:
    case 5:
      yearText = first, month = second, offset = 1911;
      break;
    default:
      return "";
  }
  Integer year = 0, monthNumber = 0;
  if (!TryStrToInt(yearText, year) || !AllDigits(month) || month.size() > 2 ||
      !TryStrToInt(month, monthNumber))
    return "";
  return ZeroPad(4, year + offset) + PadLeft(month, 2, '0');
}

AnsiString YMValueError(const AnsiString& Stored, int Edition) {
  if (Stored.empty()) return "";
  Integer year = 0, month = 0;
  // The year stays 0 when the text is too short to hold year and month. From edition 90 on,
  // "20245" is therefore reported as an invalid year, and in earlier editions as an invalid month.
  if (Stored.size() >= 6) year = StrToIntDef(Stored.substr(0, 4), 0);
  if (Edition >= 90 && (year < 1753 || year > 9999)) return MsgInvalidYear;
  if (Stored.size() != 6 || !TryStrToInt(Stored.substr(4, 2), month) || month < 1 || month > 12)
    return MsgInvalidMonth;
  return "";
}

AnsiString YearToDisplay(const AnsiString& Stored, int Layout) {
  const AnsiString yearText = Copy(Stored, 1, 4);
  if (!(yearText > AnsiString("0"))) return "";
  Integer year = 0;
  if (!TryStrToInt(yearText, year)) return "";
  if (Layout == 4) return IntToStr(year - 1911);
  if (Layout == 5) return ZeroPad(3, year - 1911);
  return ZeroPad(4, year);
}

AnsiString YearToDB(const AnsiString& Text, int Layout) {
  Integer year = StrToIntDef(Trim(Text), 0);
  if (Layout >= 1 && Layout <= 3) return ZeroPad(4, year);
  // Reverses the subtraction in YearToDisplay: 113 is stored as "2024".
  if (Layout == 4 || Layout == 5) return ZeroPad(4, year + 1911);
  return "";
}

// ---------------------------------------------------------------------------
// Durations

AnsiString SecondsToDisplay(Int64 Seconds) { return SecondsToTimeText(Seconds); }

// Parts are read from the left as hours, minutes and seconds, so "1:30:15" gives 5415 and a bare
// "90" means 90 hours. Hours have no upper limit, while minutes and seconds must stay within 0 to
// 59. On failure Seconds is 0.
bool SecondsEntryToDB(const AnsiString& Text, Int64& Seconds) {
  Seconds = 0;
  if (Trim(Text) == "0") return true;
  Int64 h = StrToInt64Def(Trim(GetToken(Text, ":", 1)), 0);
  Int64 m = StrToInt64Def(Trim(GetToken(Text, ":", 2)), 0);
  Int64 s = StrToInt64Def(Trim(GetToken(Text, ":", 3)), 0);
  if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  Seconds = h * 3600 + m * 60 + s;
  return true;
}

// ---------------------------------------------------------------------------
// Percentages

AnsiString PercentToDisplay(double Fraction) { return Format("%3.2f%%", {Fraction * 100}); }

// Inverse of PercentToDisplay: "12.50%" splits into "12" and "50", is rejoined without the sign
// and gives 0.125. The parts are trimmed separately because blanks may stand on either side of the
// point. Text that is not a number gives 0.
double PercentToDB(const AnsiString& Text) {
  AnsiString whole = Text, decimals;
  auto point = Text.find('.');
  if (point != AnsiString::npos) {
    whole = Text.substr(0, point);
    decimals = Text.substr(point + 1);
  }
  auto percent = decimals.find('%');
  if (percent != AnsiString::npos) decimals.resize(percent);
  percent = whole.find('%');
  if (percent != AnsiString::npos) whole.resize(percent);
  whole = Trim(whole);
  decimals = Trim(decimals);
  double value = 0;
  AnsiString number = decimals.empty() ? whole : whole + "." + decimals;
  if (!TryStrToFloat(number, value)) return 0;
  return value / 100;
}

// ---------------------------------------------------------------------------
// Date and time

AnsiString DBDateTimeToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator) {
  if (Trim(Stored).empty()) return "";
  TDateTime value = DBDateTimeToDateTime(Stored);
  AnsiString text;
  // As with dates, a value of 0 leaves the text empty and the stored text is shown instead.
  if (value != 0) FormatDateTimeByType(Layout, Separator, text, value);
  return text.empty() ? Stored : text;
}

// ---------------------------------------------------------------------------
// Number formats

void NumberFieldDisplayFormat(int Decimals, AnsiString& Format) {
  // With 0 decimals, up to seven are shown as needed. From 1 to 11 the count is fixed, so 2 gives
  // "#,##0.00". Any other count leaves Format as the caller set it, so it should hold a usable
  // value beforehand.
  if (Decimals == 0)
    Format = "#,##0.#######";
  else if (Decimals >= 1 && Decimals <= 11)
    Format = "#,##0." + AnsiString(static_cast<std::size_t>(Decimals), '0');
}

void NumberFieldEditFormat(AnsiString& Format) { Format = "##0.#######"; }

#if EDITION == 50
void NumberFieldDisplayFormat(AnsiString& Format) { NumberFieldDisplayFormat(0, Format); }
#endif

}  // namespace dizo
