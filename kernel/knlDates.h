// Date layouts and date-time routines.
//
// Dates are stored as 8-digit texts "YYYYMMDD" (valid from "17530101" to
// "99991231") and date-times as 17-digit texts (year, month, day, hour,
// minute, second, milliseconds). They are shown and typed in one of five
// layouts with a separator (only its first character counts; an empty
// separator gives none):
//   1  year-month-day      "2024/03/05"
//   2  month-day-year      "03/05/2024"
//   3  day-month-year      "05/03/2024"
//   4  year-month-day, the year counted from 1911, at least 2 digits "113/03/05"
//   5  as 4 with at least 3 digits                                   "094/03/05"
// Typed text without a separator is read by the positions of the layout:
// month and day are the last four digits after a year-first layout's year,
// or the first four before the year of layouts 2 and 3.
//
// A typed or stored date that is not a calendar date (the 31st of February)
// is invalid, never rolled into the next month.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Int64;
using vcl::TDateTime;
using vcl::Variant;

// Text := Date in the layout; "" when Date is 0 or the layout is not 1 to 5.
void FormatDateByType(int Layout, const AnsiString& Separator, AnsiString& Text, TDateTime Date);
// As FormatDateByType, then a blank and "hh:nn:ss:zzz".
void FormatDateTimeByType(int Layout, const AnsiString& Separator, AnsiString& Text, TDateTime Value);

// The date typed in the layout; 0 when the text is not a date of it.
TDateTime DisplayDateToDate(const AnsiString& Text, int Layout, const AnsiString& Separator);
// Result := the stored form "YYYYMMDD" of the date typed in the layout (a
// layout outside 2 to 5 reads as 1), or "0" when the text is not a date.
void DisplayDateToDBDate(const AnsiString& Text, int Layout, const AnsiString& Separator, AnsiString& Result);

// The date of a stored date; 0 unless Text is eight digits forming a date.
TDateTime DBDateToDate(const AnsiString& Text);
// True for an empty text and for eight digits forming a date; edition 9.0
// also requires "17530101" <= Text <= "99991231".
bool IsValidDBDate(const AnsiString& Text);
bool IsValidDBDateOfEdition(const AnsiString& Text, int Edition);
// The date and time of a stored date-time (up to 17 digits; missing trailing
// parts count as 0). A date part of all zeros gives the time of day alone;
// anything that is not a date and time gives 0.
TDateTime DBDateTimeToDateTime(const AnsiString& Text);

// Adds (Sign 1) or subtracts (Sign -1) two spans "h:nn:ss" (longer than
// seven characters, digits and exactly two colons). Result := a variant
// array [seconds, SecondsToTimeText(seconds)], or [0, "000:00:00"] when a
// span or the sign is not valid.
void AddTimeTexts(const AnsiString& A, const AnsiString& B, int Sign, Variant& Result);
// "0000:00:00" for 0; else "-" for a negative span, then the hours with at
// least four digits, the minutes and the seconds with two.
AnsiString SecondsToTimeText(Int64 Seconds);

}  // namespace dizo
