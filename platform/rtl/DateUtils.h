// Dates and times: TDateTime (days since 1899-12-30, the fraction is the
// time of day), encoding and decoding, the clock, month arithmetic, the
// format settings and conversion to and from text.
//
// A TDateTime before 1899-12-30 is negative: its integer part is the day and
// the absolute value of its fraction the time of day (-1.25 is 1899-12-29
// 06:00). Decoding rounds to the nearest millisecond first, so the date and
// the time of one value always agree (a value 0.1 ms before midnight is the
// next day at 00:00:00.000, never 23:59:59.1000).
#pragma once

#include <array>
#include <functional>

#include "platform/rtl/Types.h"

namespace vcl {

constexpr Integer HoursPerDay = 24;
constexpr Integer MinsPerHour = 60;
constexpr Integer SecsPerMin = 60;
constexpr Integer MSecsPerSec = 1000;
constexpr Integer SecsPerDay = 86400;
constexpr Integer MSecsPerDay = 86400000;
// Days between 0001-01-01 (day 1) and 1899-12-30.
constexpr Integer DateDelta = 693594;

// Days of each month, [leap year][month 1..12]; index 0 is unused, so that
// MonthDays[IsLeapYear(y)][m] reads as on the platform.
inline constexpr Word MonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                          {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The settings of date and time text. Month names are indexed 1..12 and day
// names 1..7 (1 = Sunday) as on the platform; index 0 is empty.
struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  // Separates seconds from milliseconds when time text is read.
  char DecimalSeparator = '.';
  AnsiString ShortDateFormat = "yyyy/mm/dd";
  AnsiString LongDateFormat = "dddd, mmmm d, yyyy";
  AnsiString ShortTimeFormat = "hh:nn";
  AnsiString LongTimeFormat = "hh:nn:ss";
  AnsiString TimeAMString = "AM";
  AnsiString TimePMString = "PM";
  std::array<AnsiString, 13> ShortMonthNames = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<AnsiString, 13> LongMonthNames = {"",        "January",  "February", "March",  "April",
                                               "May",     "June",     "July",     "August", "September",
                                               "October", "November", "December"};
  std::array<AnsiString, 8> ShortDayNames = {"", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<AnsiString, 8> LongDayNames = {"",          "Sunday",   "Monday", "Tuesday",
                                            "Wednesday", "Thursday", "Friday", "Saturday"};
  // A two-digit year read from text lies within this many years before the
  // current year and (100 - it) after; 0 means the current century.
  Word TwoDigitYearCenturyWindow = 50;
};

// The process's settings; TFormatSettings{} restores the defaults.
extern TFormatSettings FormatSettings;

// The platform's global names of the same settings (references into
// FormatSettings).
extern char& DateSeparator;
extern char& TimeSeparator;
extern AnsiString& ShortDateFormat;
extern AnsiString& LongDateFormat;
extern AnsiString& ShortTimeFormat;
extern AnsiString& LongTimeFormat;
extern AnsiString& TimeAMString;
extern AnsiString& TimePMString;
extern std::array<AnsiString, 13>& ShortMonthNames;
extern std::array<AnsiString, 13>& LongMonthNames;
extern std::array<AnsiString, 8>& ShortDayNames;
extern std::array<AnsiString, 8>& LongDayNames;
extern Word& TwoDigitYearCenturyWindow;

// ---- Calendar ----

bool IsLeapYear(Word year);
// Days of the month; raises EConvertError for a month outside 1..12.
Word DaysInAMonth(Word year, Word month);
Word DaysInMonth(TDateTime value);

// Years 1..9999. EncodeDate raises EConvertError "Invalid argument to date
// encode" where TryEncodeDate returns false.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
TDateTime EncodeDate(Word year, Word month, Word day);
// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999. EncodeTime
// raises EConvertError "Invalid argument to time encode".
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);

// Decoding raises EConvertError for a value that is not a number or lies
// outside 0001-01-01 .. 9999-12-31 23:59:59.999.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
// As DecodeDate, also the day of the week (1 = Sunday); returns IsLeapYear.
bool DecodeDateFully(TDateTime date, Word& year, Word& month, Word& day, Word& dow);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec,
                    Word& msec);

// 1 = Sunday .. 7 = Saturday.
Word DayOfWeek(TDateTime date);
// 1 = Monday .. 7 = Sunday (ISO 8601).
Word DayOfTheWeek(TDateTime date);

// The day (time 00:00) and the time of day (0 <= t < 1) of a value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
Word YearOf(TDateTime value);
Word MonthOf(TDateTime value);
Word DayOf(TDateTime value);
Word HourOf(TDateTime value);
Word MinuteOf(TDateTime value);
Word SecondOf(TDateTime value);
Word MilliSecondOf(TDateTime value);

// Adds months keeping the time of day; a day past the end of the target
// month becomes its last day (Jan 31 + 1 month = Feb 28/29). Negative counts
// go back. Raises EConvertError when the result leaves years 1..9999.
TDateTime IncMonth(TDateTime date, Integer numberOfMonths = 1);
TDateTime IncYear(TDateTime date, Integer numberOfYears = 1);

// ---- Clock ----

// Local date and time, to the millisecond.
TDateTime Now();
// Today at 00:00.
TDateTime Date();
// The time of day of Now.
TDateTime Time();
Word CurrentYear();
// Replaces the clock behind Now, Date, Time and CurrentYear (tests); an empty
// function restores the system clock.
using TNowSource = std::function<TDateTime()>;
void SetNowSource(TNowSource source);

// ---- Text ----

// Formats with the platform's patterns: y yy yyyy, m mm mmm mmmm, d dd ddd
// dddd ddddd (short date) dddddd (long date), h hh, n nn, s ss, z zz zzz,
// t (short time) tt (long time), c (short date, then long time unless
// midnight), am/pm a/p ampm (12-hour clock), / (date separator), : (time
// separator), '...' and "..." literal; m or mm right after an h token means
// minutes. Other characters are copied. An empty format is "c".
AnsiString FormatDateTime(const AnsiString& format, TDateTime value);
AnsiString FormatDateTime(const AnsiString& format, TDateTime value, const TFormatSettings& settings);
void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value);
void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value,
                      const TFormatSettings& settings);

AnsiString DateTimeToStr(TDateTime value);
AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& settings);
AnsiString DateToStr(TDateTime value);
AnsiString DateToStr(TDateTime value, const TFormatSettings& settings);
AnsiString TimeToStr(TDateTime value);
AnsiString TimeToStr(TDateTime value, const TFormatSettings& settings);

// Reads a date as the short date format orders year, month and day, the
// fields separated by DateSeparator (or by the separator the short date
// format writes literally). Two fields are month and day (day and month for
// a day-first format) of the current year; a year of one or two digits is
// placed by TwoDigitYearCenturyWindow. StrToDate raises EConvertError
// "'x' is not a valid date".
bool TryStrToDate(const AnsiString& s, TDateTime& value);
bool TryStrToDate(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDate(const AnsiString& s);
TDateTime StrToDate(const AnsiString& s, const TFormatSettings& settings);
TDateTime StrToDateDef(const AnsiString& s, TDateTime defaultValue);
TDateTime StrToDateDef(const AnsiString& s, TDateTime defaultValue, const TFormatSettings& settings);

// Reads h[:n[:s[.zzz]]] with an optional AM/PM before or after. StrToTime
// raises EConvertError "'x' is not a valid time".
bool TryStrToTime(const AnsiString& s, TDateTime& value);
bool TryStrToTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToTime(const AnsiString& s);
TDateTime StrToTime(const AnsiString& s, const TFormatSettings& settings);
TDateTime StrToTimeDef(const AnsiString& s, TDateTime defaultValue);
TDateTime StrToTimeDef(const AnsiString& s, TDateTime defaultValue, const TFormatSettings& settings);

// A date, optionally followed by a time, or a time alone. StrToDateTime
// raises EConvertError "'x' is not a valid date and time".
bool TryStrToDateTime(const AnsiString& s, TDateTime& value);
bool TryStrToDateTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateTime(const AnsiString& s);
TDateTime StrToDateTime(const AnsiString& s, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime defaultValue);
TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime defaultValue, const TFormatSettings& settings);

}  // namespace vcl
