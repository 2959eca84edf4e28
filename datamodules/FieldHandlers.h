// The texts behind the data modules' field handlers: edit masks, display
// texts and entry conversions of dates, partial dates, times, durations and
// percentages in the five date layouts, the validation rules with the coded
// message each failure shows, and the two number formats.
//
// Stored forms: a date "YYYYMMDD", a month-day "MMDD", a year-month
// "YYYYMM", a year "YYYY", a time of day "hhmm", a day or month two digits,
// a duration whole seconds, a percentage its fraction. Layouts (knlDates.h):
// 1 year-month-day, 2 month-day-year, 3 day-month-year, 4 and 5
// year-month-day with the year counted from 1911 in two or three digits.
// Every mask ends in ";1; " (literals saved, blank as placeholder).
//
// A validation routine gives the number of the coded "E" message that the
// value fails with, or "" when it passes; the handlers show it and abort.
#pragma once

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Int64;

// Message numbers of the field rules (kind "E").
inline constexpr const char* MsgInvalidDate = "000005";   // not a date, day out of range
inline constexpr const char* MsgInvalidMonth = "100002";  // month out of range
inline constexpr const char* MsgInvalidTime = "100187";   // time or duration out of range
inline constexpr const char* MsgInvalidYear = "200820";   // year outside 1753 to 9999

// ---------------------------------------------------------------------------
// Edit masks

inline constexpr const char* TimeEditMask = "99:99;1; ";
inline constexpr const char* DayEditMask = "99;1; ";
inline constexpr const char* MonthEditMask = "99;1; ";
inline constexpr const char* SecondEditMask = "9999:99:99;1; ";
inline constexpr const char* PercentEditMask = "###.##%;1; ";
// "9999" for layouts 1 to 3, "99" for 4, "999" for 5.
AnsiString YearEditPart(int Layout);
AnsiString DateEditMask(int Layout, const AnsiString& Separator);
AnsiString MDEditMask(const AnsiString& Separator);
AnsiString YMEditMask(int Layout, const AnsiString& Separator);
AnsiString YearEditMask(int Layout);

// ---------------------------------------------------------------------------
// Time of day "hhmm"

AnsiString TimeToDisplay(const AnsiString& Stored);
// "  :  " (blank) stores ""; otherwise hours and minutes, each two digits.
// A part that is not a number raises EConvertError naming the text.
AnsiString TimeToDB(const AnsiString& Text);
AnsiString TimeValueError(const AnsiString& Stored);

// ---------------------------------------------------------------------------
// Day and month "DD", "MM"

// Trimmed empty stores ""; otherwise the number in two digits (EConvertError
// for text that is not a number).
AnsiString DayMonthToDB(const AnsiString& Text);
AnsiString DayValueError(const AnsiString& Stored);
AnsiString MonthValueError(const AnsiString& Stored);

// ---------------------------------------------------------------------------
// Date "YYYYMMDD"

// The stored date in the layout; a stored text that is not a date is shown
// as it stands, so that a bad value is seen rather than hidden.
AnsiString DBDateToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator);
// True when the typed text holds nothing but blanks and separators.
bool IsBlankEntry(const AnsiString& Text, const AnsiString& Separator);
// The stored form of a typed date; "" for a blank entry; false when the
// text is not a date of the layout.
bool DateEntryToDB(const AnsiString& Text, int Layout, const AnsiString& Separator, AnsiString& Stored);
AnsiString DateValueError(const AnsiString& Stored, int Edition);

// ---------------------------------------------------------------------------
// Month-day "MMDD"

AnsiString MDToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator);
// Two blanks, separator, two blanks (or any blank entry) stores "".
// EConvertError for a part that is not a number.
AnsiString MDToDB(const AnsiString& Text, int Layout, const AnsiString& Separator);
// Checked as a date of a leap year, so that the 29th of February passes in
// every year.
AnsiString MDValueError(const AnsiString& Stored);

// ---------------------------------------------------------------------------
// Year-month "YYYYMM" and year "YYYY"

AnsiString YMToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator);
AnsiString YearMonthToDB(const AnsiString& Text, int Layout, const AnsiString& Separator);
// Edition 9.0: a year outside 1753 to 9999 first (E 200820), then a value
// shorter than 6 or a month outside 1 to 12 (E 100002); edition 5.0 has no
// year check.
AnsiString YMValueError(const AnsiString& Stored, int Edition);
AnsiString YearToDisplay(const AnsiString& Stored, int Layout);
AnsiString YearToDB(const AnsiString& Text, int Layout);

// ---------------------------------------------------------------------------
// Duration in seconds

AnsiString SecondsToDisplay(Int64 Seconds);
// "0" is 0; otherwise "h:m:s" (parts that are not numbers count 0). False
// (E 100187) for negative hours or minutes or seconds outside 0 to 59.
bool SecondsEntryToDB(const AnsiString& Text, Int64& Seconds);

// ---------------------------------------------------------------------------
// Percentage (the fraction)

AnsiString PercentToDisplay(double Fraction);
// The integer part up to ".", the decimals up to "%"; unreadable text is 0.
double PercentToDB(const AnsiString& Text);

// ---------------------------------------------------------------------------
// Date and time "YYYYMMDDhhnnsszzz"

AnsiString DBDateTimeToDisplay(const AnsiString& Stored, int Layout, const AnsiString& Separator);

// ---------------------------------------------------------------------------
// Number formats

// 0 decimals: "#,##0.#######"; 1 to 11: "#,##0." and that many zeros; a
// negative count (or one above 11) leaves Format as it is.
void NumberFieldDisplayFormat(int Decimals, AnsiString& Format);
#if EDITION == 50
// Edition 5.0 has no decimals: always "#,##0.#######".
void NumberFieldDisplayFormat(AnsiString& Format);
#endif
void NumberFieldEditFormat(AnsiString& Format);

}  // namespace dizo
