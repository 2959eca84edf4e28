/*
 * Converts between TDateTime, a count of days from 1899-12-30 whose fraction is the time of day,
 * calendar fields and text. Decoding first rounds the value to whole milliseconds in ToTimeStamp
 * and then takes the day and the time apart with integers; encoding checks the fields and builds
 * the number back. Formatter writes a value by a pattern, and Scanner reads text in the field
 * order and with the separators of the settings. Overloads without a settings argument use the
 * global FormatSettings. The current time comes from a replaceable source kept under a mutex, and
 * reading text depends on it too, for missing and two-digit years.
 */
#include "platform/rtl/DateUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace vcl {

TFormatSettings FormatSettings;

// These names are references into FormatSettings, not copies: assigning one changes what the
// overloads without a settings argument do.
char& DateSeparator = FormatSettings.DateSeparator;
char& TimeSeparator = FormatSettings.TimeSeparator;
AnsiString& ShortDateFormat = FormatSettings.ShortDateFormat;
AnsiString& LongDateFormat = FormatSettings.LongDateFormat;
AnsiString& ShortTimeFormat = FormatSettings.ShortTimeFormat;
AnsiString& LongTimeFormat = FormatSettings.LongTimeFormat;
AnsiString& TimeAMString = FormatSettings.TimeAMString;
AnsiString& TimePMString = FormatSettings.TimePMString;
// One entry more than there are months or weekdays, because the formatter indexes with 1 to 12 and
// with 1 to 7 (1 = Sunday).
std::array<AnsiString, 13>& ShortMonthNames = FormatSettings.ShortMonthNames;
std::array<AnsiString, 13>& LongMonthNames = FormatSettings.LongMonthNames;
std::array<AnsiString, 8>& ShortDayNames = FormatSettings.ShortDayNames;
std::array<AnsiString, 8>& LongDayNames = FormatSettings.LongDayNames;
Word& TwoDigitYearCenturyWindow = FormatSettings.TwoDigitYearCenturyWindow;

namespace {

// Day numbers relative to 1899-12-30 of 0001-01-01 and 9999-12-31.
constexpr Int64 kMinDay = 1 - DateDelta;
constexpr Int64 kMaxDay = 2958465;

// A value split into its day and the milliseconds of its time of day.
struct TimeStamp {
  // May be negative, while msec stays between 0 and 86399999: -1.25 is day -1 at 21600000 ms,
  // which is 06:00 on 1899-12-29.
  Int64 day;
  Integer msec;
};

// Seventeen significant digits are enough to tell any two doubles apart, so the message shows the
// exact value.
[[noreturn]] void InvalidValue(TDateTime value) {
  char text[64];
  std::snprintf(text, sizeof text, "Invalid date and time value %.17g", value);
  throw EConvertError(text);
}

// Rounds to the nearest millisecond (halves to even, as the platform's FPU
// does) and splits into day and time; the sign belongs to the day only.
TimeStamp ToTimeStamp(TDateTime value) {
  // Tested before the multiplication, so that NaN, infinities and huge values do not reach llrint,
  // whose result would not fit. A fraction on the first or last day still passes.
  if (!std::isfinite(value) || value <= double(kMinDay - 1) || value >= double(kMaxDay + 1))
    InvalidValue(value);
  const Int64 ms = std::llrint(value * MSecsPerDay);
  // Splitting the magnitude keeps the time positive. On day 0 the sign is lost: -0.5 and 0.5 both
  // give day 0 at 12:00.
  const Int64 magnitude = ms < 0 ? -ms : ms;
  TimeStamp ts{magnitude / MSecsPerDay, Integer(magnitude % MSecsPerDay)};
  if (ms < 0) ts.day = -ts.day;
  // Checked again because rounding can carry into the next day: a value less than half a
  // millisecond before the end of 9999-12-31 becomes day 2958466.
  if (ts.day < kMinDay || ts.day > kMaxDay) InvalidValue(value);
  return ts;
}

// The inverse of ToTimeStamp: on a negative day the time is taken away, so day -1 at 06:00 gives
// -1 - 0.25 = -1.25.
TDateTime FromTimeStamp(Int64 day, Integer msec) {
  const double time = double(msec) / MSecsPerDay;
  return day >= 0 ? double(day) + time : double(day) - time;
}

struct DateParts {
  Word year, month, day, dow;
};

// Peels off whole cycles of 400, 100, 4 and 1 years, of 146097, 36524, 1461 and 365 days, and then
// walks the months. Expects a day from kMinDay to kMaxDay, as ToTimeStamp returns.
DateParts DecodeDay(Int64 day) {
  constexpr Int64 d1 = 365, d4 = d1 * 4 + 1, d100 = d4 * 25 - 1, d400 = d100 * 4 + 1;
  const Int64 serial = day + DateDelta;  // 1 = 0001-01-01, a Monday
  Int64 d = serial - 1;
  Int64 year = 1 + d / d400 * 400;
  d %= d400;
  Int64 i = d / d100;
  d %= d100;
  // The last day of a 400-year cycle divides into a fifth century that does not exist. For
  // 0400-12-31, d is 146096, which gives i = 4 and a rest of 0; it is put back as century 3, day
  // 36524.
  if (i == 4) {
    --i;
    d += d100;
  }
  year += i * 100;
  year += d / d4 * 4;
  d %= d4;
  i = d / d1;
  d %= d1;
  // The same for 31 December of a leap year: day 1460 of a four-year cycle gives i = 4, and
  // becomes year 3, day 365.
  if (i == 4) {
    --i;
    d += d1;
  }
  year += i;
  const bool leap = IsLeapYear(Word(year));
  Word month = 1;
  // Here d counts from 0 within the year. In a common year d = 59 loses 31 and then 28, which
  // leaves 0 in month 3: 1 March.
  while (d >= MonthDays[leap][month]) {
    d -= MonthDays[leap][month];
    ++month;
  }
  // Serial 1 is a Monday and gives 2, serial 7 gives 1, so the weekday runs from 1 = Sunday to 7 =
  // Saturday.
  return {Word(year), month, Word(d + 1), Word(serial % 7 + 1)};
}

struct TimeParts {
  Word hour, min, sec, msec;
};

// Expects the milliseconds of one day: 45296789 gives 12:34:56.789.
TimeParts DecodeMSec(Integer ms) {
  return {Word(ms / 3600000), Word(ms / 60000 % 60), Word(ms / 1000 % 60), Word(ms % 1000)};
}

// ---- The clock ----

std::mutex& ClockMutex() {
  // A local static is built on first use, so the mutex, like the source below, exists even when a
  // static initialiser elsewhere asks for the time.
  static std::mutex mutex;
  return mutex;
}

TNowSource& ClockSource() {
  static TNowSource source;
  return source;
}

TDateTime SystemNow() {
  // <chrono> cannot be compiled with the GB execution character set.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::time_t t = now.tv_sec;
  // Cut off, not rounded, so the result stays below 1000 as EncodeDateTime requires.
  const Int64 msec = now.tv_nsec / 1000000;
  std::tm local{};
  localtime_r(&t, &local);
  // The tm structure counts years from 1900 and months from 0. A leap second, reported as 60, is
  // written as 59, because EncodeTime would throw.
  return EncodeDateTime(Word(local.tm_year + 1900), Word(local.tm_mon + 1), Word(local.tm_mday),
                        Word(local.tm_hour), Word(local.tm_min), Word(local.tm_sec > 59 ? 59 : local.tm_sec),
                        Word(msec));
}

// ---- Formatting ----

bool StartsWithNoCase(const AnsiString& s, std::size_t pos, const char* word) {
  for (; *word; ++word, ++pos) {
    // Text that ends before the word does is no match, so callers may test near the end of a
    // format.
    if (pos >= s.size()) return false;
    char c = s[pos];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    char w = *word;
    if (w >= 'a' && w <= 'z') w = char(w - 32);
    if (c != w) return false;
  }
  return true;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Decodes the date and the time apart, each once and only when a pattern first needs it; a format
// of plain text therefore does not throw even for a value out of range. It holds the settings by
// reference, so they must outlive it.
class Formatter {
 public:
  Formatter(TDateTime value, const TFormatSettings& settings) : value_(value), settings_(settings) {}

  // Nested formats (ddddd, t, c) are expanded two levels deep at most, so a
  // setting that names itself cannot recurse without end.
  void Append(const AnsiString& format) {
    // For example "c" runs at level 1 and the ShortDateFormat it names at level 2; a "ddddd"
    // inside that one adds nothing.
    if (level_ >= 2) return;
    ++level_;
    AppendLevel(format);
    --level_;
  }

  AnsiString& Result() { return out_; }

 private:
  void Number(Integer n, Integer digits) {
    char text[16];
    // The width is a minimum: 7 with two digits is "07", and 45 with one digit is still "45".
    std::snprintf(text, sizeof text, "%0*d", int(digits), int(n));
    out_ += text;
  }

  void GetDate() {
    if (haveDate_) return;
    const DateParts p = DecodeDay(ToTimeStamp(value_).day);
    year_ = p.year;
    month_ = p.month;
    day_ = p.day;
    dow_ = p.dow;
    haveDate_ = true;
  }

  void GetTime() {
    if (haveTime_) return;
    const TimeParts p = DecodeMSec(ToTimeStamp(value_).msec);
    hour_ = p.hour;
    min_ = p.min;
    sec_ = p.sec;
    msec_ = p.msec;
    haveTime_ = true;
  }

  // Walks one format from left to right. When the switch is reached, i is already past the first
  // pattern letter; count() takes in its repeats, and other branches move i over whatever else
  // they use. Letters are matched without regard to case, but a run needs the same case, so "yyYY"
  // is two patterns.
  void AppendLevel(const AnsiString& f) {
    const UINT codePage = GetACP();
    char lastToken = ' ';
    bool use12Hour = false;
    std::size_t i = 0;
    while (i < f.size()) {
      const char start = f[i];
      // A two-byte character is copied whole: its second byte may look like
      // a pattern letter.
      if (IsDBCSLeadByteEx(codePage, Byte(start)) && i + 1 < f.size()) {
        out_.append(f, i, 2);
        i += 2;
        // The memory of an hour ends here too: an "m" after a two-byte character is the month, and
        // minutes need "n" there.
        lastToken = ' ';
        continue;
      }
      ++i;
      char token = Upper(start);
      if (token >= 'A' && token <= 'Z') {
        // An "m" whose last letter before it was an "h" means minutes. In "hh:mm" the colon leaves
        // lastToken alone; in "hh:mm mm" the first run has become N, so the second is the month.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // The number of repeats of the same character, the first included.
      auto count = [&] {
        // The first letter is already behind i, hence the 1 added: for "yyyy" at the start, first
        // is 1, i ends at 4 and the result is 4.
        std::size_t first = i;
        while (i < f.size() && f[i] == start) ++i;
        return Integer(i - first + 1);
      };
      switch (token) {
        case 'Y': {
          const Integer n = count();
          GetDate();
          // One or two letters give the last two digits, so 2005 becomes "05"; three or more give
          // all four.
          if (n <= 2)
            Number(year_ % 100, 2);
          else
            Number(year_, 4);
          break;
        }
        case 'M': {
          const Integer n = count();
          GetDate();
          if (n <= 2)
            Number(month_, n);
          else
            out_ += n == 3 ? settings_.ShortMonthNames[month_] : settings_.LongMonthNames[month_];
          break;
        }
        case 'D': {
          // One or two letters write the day number, three or four the weekday name, five the
          // whole short date format and more the long one.
          const Integer n = count();
          if (n <= 2) {
            GetDate();
            Number(day_, n);
          } else if (n <= 4) {
            GetDate();
            out_ += n == 3 ? settings_.ShortDayNames[dow_] : settings_.LongDayNames[dow_];
          } else {
            Append(n == 5 ? settings_.ShortDateFormat : settings_.LongDateFormat);
          }
          break;
        }
        case 'H': {
          const Integer n = count();
          GetTime();
          // A 12-hour marker later in the format, before the next hour
          // pattern and outside quotes, makes this a 12-hour clock.
          bool quoted = false;
          for (std::size_t p = i; p < f.size(); ++p) {
            const char c = f[p];
            if (IsDBCSLeadByteEx(codePage, Byte(c))) {
              ++p;
              continue;
            }
            if ((c == 'a' || c == 'A') && !quoted) {
              if (StartsWithNoCase(f, p, "AM/PM") || StartsWithNoCase(f, p, "A/P") ||
                  StartsWithNoCase(f, p, "AMPM"))
                use12Hour = true;
              break;
            }
            if (c == 'h' || c == 'H') break;
            if (c == '\'' || c == '"') quoted = !quoted;
          }
          Integer h = hour_;
          // Midnight is 12, 13 becomes 1 and 12 itself stays. Once set, use12Hour holds for the
          // later hours of this format, but not for a nested one, which has its own.
          if (use12Hour) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          Number(h, n > 2 ? 2 : n);
          break;
        }
        case 'N': {
          const Integer n = count();
          GetTime();
          Number(min_, n > 2 ? 2 : n);
          break;
        }
        case 'S': {
          const Integer n = count();
          GetTime();
          Number(sec_, n > 2 ? 2 : n);
          break;
        }
        case 'Z': {
          const Integer n = count();
          GetTime();
          // The value is padded, not scaled: 7 ms is "7" with "z" and "007" with "zzz".
          Number(msec_, n > 3 ? 3 : n);
          break;
        }
        case 'T': {
          const Integer n = count();
          Append(n == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat);
          break;
        }
        case 'C': {
          // Only moves past the repeats, so "ccc" writes the date and time once.
          count();
          Append(settings_.ShortDateFormat);
          GetTime();
          // At midnight the date stands alone. Milliseconds are not looked at, so 00:00:00.500
          // also shows no time.
          if (hour_ != 0 || min_ != 0 || sec_ != 0) {
            out_ += ' ';
            Append(settings_.LongTimeFormat);
          }
          break;
        }
        case 'A': {
          // The position of the "a" itself, since i is one further. Longer words are tried before
          // their beginnings: "AAA" ahead of "AAAA" would match first and leave a letter over.
          const std::size_t p = i - 1;
          if (StartsWithNoCase(f, p, "AM/PM")) {
            GetTime();
            // The marker is copied from the format and so keeps its case: at 14:00 "am/pm" writes
            // "pm", found 3 characters in. "AMPM" below takes the strings of the settings instead.
            out_.append(f, hour_ >= 12 ? p + 3 : p, 2);
            i = p + 5;
            use12Hour = true;
          } else if (StartsWithNoCase(f, p, "A/P")) {
            GetTime();
            out_.append(f, hour_ >= 12 ? p + 2 : p, 1);
            i = p + 3;
            use12Hour = true;
          } else if (StartsWithNoCase(f, p, "AMPM")) {
            GetTime();
            out_ += hour_ < 12 ? settings_.TimeAMString : settings_.TimePMString;
            i = p + 4;
            use12Hour = true;
          } else if (StartsWithNoCase(f, p, "AAAA")) {
            GetDate();
            out_ += settings_.LongDayNames[dow_];
            i = p + 4;
          } else if (StartsWithNoCase(f, p, "AAA")) {
            GetDate();
            out_ += settings_.ShortDayNames[dow_];
            i = p + 3;
          } else {
            // An "a" that starts none of these words is plain text.
            out_ += start;
          }
          break;
        }
        case '/':
          // A separator of '\0' means none, and nothing is written for it.
          if (settings_.DateSeparator != '\0') out_ += settings_.DateSeparator;
          break;
        case ':':
          if (settings_.TimeSeparator != '\0') out_ += settings_.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // Up to the closing quote; an unclosed quote runs to the end.
          const std::size_t first = i;
          while (i < f.size() && f[i] != start) {
            // Steps over both bytes of a two-byte character, as its second byte could otherwise
            // pass for the closing quote.
            if (IsDBCSLeadByteEx(codePage, Byte(f[i])) && i + 1 < f.size()) ++i;
            ++i;
          }
          out_.append(f, first, (i < f.size() ? i : f.size()) - first);
          if (i < f.size()) ++i;
          break;
        }
        default:
          out_ += start;
          break;
      }
    }
  }

  const TDateTime value_;
  const TFormatSettings& settings_;
  AnsiString out_;
  int level_ = 0;
  bool haveDate_ = false, haveTime_ = false;
  Word year_ = 0, month_ = 0, day_ = 0, dow_ = 0;
  Word hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
};

// ---- Reading ----

enum class DateOrder { MDY, DMY, YMD };

// The order of the fields: the first of y, m or d in the format decides.
DateOrder GetDateOrder(const AnsiString& format) {
  // "dd.mm.yyyy" meets a "d" first and gives DMY; "e" counts as a year. A format with none of
  // these letters is read as MDY.
  for (char c : format) {
    switch (Upper(c)) {
      case 'E':
      case 'Y':
        return DateOrder::YMD;
      case 'M':
        return DateOrder::MDY;
      case 'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

// The separator the short date format writes literally (a format such as
// "dd.mm.yyyy"), '\0' when it has none or uses "/" (the DateSeparator).
char LiteralDateSeparator(const AnsiString& format) {
  char quote = '\0';
  for (char c : format) {
    // Quoted text is skipped up to its own closing quote, so punctuation inside it is not taken
    // for the separator.
    if (quote) {
      if (c == quote) quote = '\0';
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    const char u = Upper(c);
    if (u >= 'A' && u <= 'Z') continue;
    // A byte from 0x80 up can be part of a two-byte character, which the one-byte comparison in
    // Char could not match.
    if (c == '/' || Byte(c) >= 0x80) return '\0';
    return c;
  }
  return '\0';
}

// Reads from pos_ onwards. Char, Symbol and Fraction leave pos_ alone when they fail, so another
// reading can be tried; Number may still have skipped blanks, and a failed ScanDate or ScanTime
// stops anywhere. The text and the settings are held by reference and must outlive it.
class Scanner {
 public:
  Scanner(const AnsiString& s, const TFormatSettings& settings) : s_(s), settings_(settings) {}

  bool AtEnd() const { return pos_ >= s_.size(); }

  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  // Up to four digits after blanks; count receives the number of digits.
  bool Number(Integer& number, Integer& count) {
    Blanks();
    std::size_t i = pos_;
    Integer n = 0;
    // The limit is on the value, not on the digits: "20240" stops at 2024 and leaves the "0",
    // while leading zeros do not use it up. It also keeps n below 10000, so it cannot overflow.
    while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && n < 1000) {
      n = n * 10 + (s_[i] - '0');
      ++i;
    }
    if (i == pos_) return false;
    count = Integer(i - pos_);
    pos_ = i;
    number = n;
    return true;
  }

  bool Char(char ch) {
    // An unset separator matches nothing, so the part that would follow it is not looked for.
    if (ch == '\0') return false;
    // A blank as separator stands for a whole run of blanks, and must be tested before Blanks
    // skips it.
    if (ch == ' ') {
      if (pos_ >= s_.size() || s_[pos_] != ' ') return false;
      Blanks();
      return true;
    }
    const std::size_t save = pos_;
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == ch) {
      ++pos_;
      return true;
    }
    pos_ = save;
    return false;
  }

  bool DateSep() {
    if (Char(settings_.DateSeparator)) return true;
    const char literal = LiteralDateSeparator(settings_.ShortDateFormat);
    // Lets "5.6.2024" be read when the format is "dd.mm.yyyy" although DateSeparator is "/". The
    // comparison avoids trying the same character twice.
    return literal != settings_.DateSeparator && Char(literal);
  }

  // A word such as "PM", case-insensitive, after blanks.
  bool Symbol(const AnsiString& word) {
    // An empty word would match everywhere, so an unset AM or PM string would decide the half of
    // the day.
    if (word.empty()) return false;
    const std::size_t save = pos_;
    Blanks();
    if (s_.size() - pos_ >= word.size()) {
      bool same = true;
      for (std::size_t k = 0; k < word.size() && same; ++k) same = Upper(s_[pos_ + k]) == Upper(word[k]);
      if (same) {
        pos_ += word.size();
        return true;
      }
    }
    pos_ = save;
    return false;
  }

  // One to three digits of a fraction of a second, read as milliseconds.
  bool Fraction(Integer& msec) {
    std::size_t i = pos_;
    Integer n = 0, digits = 0;
    while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9') {
      // A fourth digit is refused, not rounded away, and makes the whole time invalid.
      if (++digits > 3) return false;
      n = n * 10 + (s_[i] - '0');
      ++i;
    }
    // The loop below fills up to three digits, so "5" is 500 ms and "25" is 250 ms.
    if (digits == 0) return false;
    while (digits++ < 3) n *= 10;
    msec = n;
    pos_ = i;
    return true;
  }

  bool ScanDate(TDateTime& date) {
    const DateOrder order = GetDateOrder(settings_.ShortDateFormat);
    Integer n1, n2, n3, l1, l2, l3;
    Integer y = 0, m = 0, d = 0, yearLen = 0;
    if (!(Number(n1, l1) && DateSep() && Number(n2, l2))) return false;
    // The third number is optional, but a separator after the second one demands it: "5/6" is read
    // and "5/6/" is not.
    if (DateSep()) {
      if (!Number(n3, l3)) return false;
      switch (order) {
        case DateOrder::MDY:
          y = n3, yearLen = l3, m = n1, d = n2;
          break;
        case DateOrder::DMY:
          y = n3, yearLen = l3, m = n2, d = n1;
          break;
        case DateOrder::YMD:
          y = n1, yearLen = l1, m = n2, d = n3;
          break;
      }
      // Counts the digits as typed, so "0024" stays the year 24 while "24" is placed in a century.
      if (yearLen <= 2) {
        const Integer window = settings_.TwoDigitYearCenturyWindow;
        // The window of 100 years starts at base. With the current year 2024 and a window of 50,
        // base is 1974: 80 becomes 1980, while 30 becomes 1930, lies before base and moves on to
        // 2030. A window of 0 keeps the current century.
        const Integer base = Integer(CurrentYear()) - window;
        y += base / 100 * 100;
        if (window > 0 && y < base) y += 100;
      }
    } else {
      // Without a year the current one is used, and YMD order reads the two numbers as month and
      // day.
      y = CurrentYear();
      if (order == DateOrder::DMY)
        d = n1, m = n2;
      else
        m = n1, d = n2;
    }
    // After three numbers one more separator is let pass. The blanks are skipped so that AtEnd, or
    // ScanTime in a combined text, sees what follows.
    DateSep();
    Blanks();
    // A rough check while the numbers are still Integers, before they are narrowed to Word;
    // TryEncodeDate then refuses dates such as 31 April.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    return TryEncodeDate(Word(y), Word(m), Word(d), date);
  }

  bool ScanTime(TDateTime& time) {
    // -1 stands for no marker. AM or PM may come before or after the time, in the words of the
    // settings or in the English ones.
    Integer baseHour = -1;
    if (Symbol(settings_.TimeAMString) || Symbol("AM"))
      baseHour = 0;
    else if (Symbol(settings_.TimePMString) || Symbol("PM"))
      baseHour = 12;
    if (baseHour >= 0) Blanks();
    Integer hour, min = 0, sec = 0, msec = 0, junk;
    if (!Number(hour, junk)) return false;
    // Minutes and seconds are optional, so "9 PM" is a time, but a separator must be followed by
    // its number. A fraction is only looked for after seconds.
    if (Char(settings_.TimeSeparator)) {
      if (!Number(min, junk)) return false;
      if (Char(settings_.TimeSeparator)) {
        if (!Number(sec, junk)) return false;
        if (Char(settings_.DecimalSeparator) && !Fraction(msec)) return false;
      }
    }
    if (baseHour < 0) {
      if (Symbol(settings_.TimeAMString) || Symbol("AM"))
        baseHour = 0;
      else if (Symbol(settings_.TimePMString) || Symbol("PM"))
        baseHour = 12;
    }
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12, and 12 counts as 0: 12 AM is 0, 12 PM is 12 and 1
      // PM is 13.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    Blanks();
    if (hour > 23 || min > 59 || sec > 59) return false;
    return TryEncodeTime(Word(hour), Word(min), Word(sec), Word(msec), time);
  }

 private:
  const AnsiString& s_;
  const TFormatSettings& settings_;
  std::size_t pos_ = 0;
};

[[noreturn]] void NotValid(const AnsiString& s, const char* what) {
  throw EConvertError("'" + s + "' is not a valid " + what);
}

}  // namespace

// ---- Calendar ----

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  // Only the month is checked, because it indexes the table; the year just decides whether it is a
  // leap year.
  if (month < 1 || month > 12) throw EConvertError("Invalid month " + std::to_string(month));
  return MonthDays[IsLeapYear(year)][month];
}

Word DaysInMonth(TDateTime value) {
  const DateParts p = DecodeDay(ToTimeStamp(value).day);
  return MonthDays[IsLeapYear(p.year)][p.month];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const bool leap = IsLeapYear(year);
  if (day < 1 || day > MonthDays[leap][month]) return false;
  Int64 d = day;
  for (Word m = 1; m < month; ++m) d += MonthDays[leap][m];
  // The full years before this one, each of 365 days plus their leap days. For 1900-01-01 y is
  // 1899: 693135 + 474 - 18 + 4 + 1 - DateDelta gives day 2. On failure date is left untouched.
  const Int64 y = year - 1;
  date = double(y * 365 + y / 4 - y / 100 + y / 400 + d - DateDelta);
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  // Word has no negative values, so upper limits are enough; 24:00 is refused. 18:00 is 64800000
  // of 86400000 ms, or 0.75.
  if (hour >= HoursPerDay || min >= MinsPerHour || sec >= SecsPerMin || msec >= MSecsPerSec) return false;
  time = double(hour * 3600000 + min * 60000 + sec * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result)) throw EConvertError("Invalid argument to time encode");
  return result;
}

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value) {
  TDateTime date, time;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time)) return false;
  // Before 1899-12-30 the time is subtracted, as ToTimeStamp expects: 06:00 on 1899-12-29 is -1 -
  // 0.25 = -1.25. Plain addition would give -0.75, which reads as day 0 at 18:00.
  value = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec) {
  // Encoded in two steps, so the exception says whether the date or the time was wrong.
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, min, sec, msec);
  return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  Word dow;
  DecodeDateFully(date, year, month, day, dow);
}

// Returns whether the year is a leap year, not whether the call succeeded; a value out of range
// throws.
bool DecodeDateFully(TDateTime date, Word& year, Word& month, Word& day, Word& dow) {
  const DateParts p = DecodeDay(ToTimeStamp(date).day);
  year = p.year;
  month = p.month;
  day = p.day;
  dow = p.dow;
  return IsLeapYear(p.year);
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  const TimeParts p = DecodeMSec(ToTimeStamp(time).msec);
  hour = p.hour;
  min = p.min;
  sec = p.sec;
  msec = p.msec;
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec,
                    Word& msec) {
  // Split once for both halves, so they agree when rounding carries: 23:59:59.9996 becomes
  // 00:00:00.000 of the next day in the date as well.
  const TimeStamp ts = ToTimeStamp(value);
  const DateParts d = DecodeDay(ts.day);
  const TimeParts t = DecodeMSec(ts.msec);
  year = d.year;
  month = d.month;
  day = d.day;
  hour = t.hour;
  min = t.min;
  sec = t.sec;
  msec = t.msec;
}

Word DayOfWeek(TDateTime date) { return DecodeDay(ToTimeStamp(date).day).dow; }

Word DayOfTheWeek(TDateTime date) {
  const Word dow = DayOfWeek(date);
  // Turns 1 = Sunday to 7 = Saturday into 1 = Monday to 7 = Sunday.
  return dow == 1 ? 7 : Word(dow - 1);
}

// Goes through the rounding instead of cutting the fraction off, so it names the same day as
// DecodeDate just before midnight.
TDateTime DateOf(TDateTime value) { return double(ToTimeStamp(value).day); }

TDateTime TimeOf(TDateTime value) { return double(ToTimeStamp(value).msec) / MSecsPerDay; }

// Each of these splits the value anew; DecodeDateTime gets several fields with one split.
Word YearOf(TDateTime value) { return DecodeDay(ToTimeStamp(value).day).year; }
Word MonthOf(TDateTime value) { return DecodeDay(ToTimeStamp(value).day).month; }
Word DayOf(TDateTime value) { return DecodeDay(ToTimeStamp(value).day).day; }
Word HourOf(TDateTime value) { return DecodeMSec(ToTimeStamp(value).msec).hour; }
Word MinuteOf(TDateTime value) { return DecodeMSec(ToTimeStamp(value).msec).min; }
Word SecondOf(TDateTime value) { return DecodeMSec(ToTimeStamp(value).msec).sec; }
Word MilliSecondOf(TDateTime value) { return DecodeMSec(ToTimeStamp(value).msec).msec; }

TDateTime IncMonth(TDateTime date, Integer numberOfMonths) {
  const TimeStamp ts = ToTimeStamp(date);
  const DateParts p = DecodeDay(ts.day);
  // Months counted from year 0 with January as 0, so adding may cross years either way.
  const Int64 months = Int64(p.year) * 12 + (p.month - 1) + numberOfMonths;
  // Rounds down for negative totals as well: -1 gives year -1 and month 12. The month thus stays
  // within 1 to 12, and the year test below refuses the result.
  const Int64 year = months >= 0 ? months / 12 : -((-months + 11) / 12);
  const Int64 month = months - year * 12 + 1;
  if (year < 1 || year > 9999) throw EConvertError("Invalid argument to date encode");
  // The day is cut to the length of the new month: 31 January 2024 plus one month is 29 February.
  // Going back one month then gives 29 January, not the 31st.
  const Word last = MonthDays[IsLeapYear(Word(year))][month];
  const TDateTime day = EncodeDate(Word(year), Word(month), p.day > last ? last : p.day);
  return FromTimeStamp(Int64(day), ts.msec);
}

TDateTime IncYear(TDateTime date, Integer numberOfYears) {
  const Int64 months = Int64(numberOfYears) * 12;
  // 120000 months are 10000 years, more than the whole calendar holds, so nothing valid is refused
  // and the cast to Integer cannot overflow.
  if (months > 120000 || months < -120000) throw EConvertError("Invalid argument to date encode");
  return IncMonth(date, Integer(months));
}

// ---- Clock ----

TDateTime Now() {
  TNowSource source;
  {
    // The source is copied under the lock but called outside it, so a source that itself calls
    // SetNowSource does not deadlock.
    std::lock_guard<std::mutex> lock(ClockMutex());
    source = ClockSource();
  }
  return source ? source() : SystemNow();
}

// Date and Time each read the clock; a pair of calls around midnight can mix two days, which one
// call of Now avoids.
TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

Word CurrentYear() { return YearOf(Now()); }

// An empty source brings the system clock back. It also governs the years that ScanDate fills in.
void SetNowSource(TNowSource source) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockSource() = std::move(source);
}

// ---- Text ----

void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value,
                      const TFormatSettings& settings) {
  Formatter formatter(value, settings);
  // An empty format means "C": the short date, followed by the long time unless it is midnight.
  formatter.Append(format.empty() ? AnsiString("C") : format);
  // Assigned last, so result keeps its old text if formatting throws, and may be the same string
  // as format.
  result = std::move(formatter.Result());
}

void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value) {
  DateTimeToString(result, format, value, FormatSettings);
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime value, const TFormatSettings& settings) {
  AnsiString result;
  DateTimeToString(result, format, value, settings);
  return result;
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings);
}

AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(AnsiString(), value, settings);
}
AnsiString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }

AnsiString DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}
AnsiString DateToStr(TDateTime value) { return DateToStr(value, FormatSettings); }

AnsiString TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}
AnsiString TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings); }

bool TryStrToDate(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  Scanner scan(s, settings);
  TDateTime date;
  // The whole text must be used up, so a date followed by a time is refused here; value changes
  // only on success.
  if (!scan.ScanDate(date) || !scan.AtEnd()) return false;
  value = date;
  return true;
}
bool TryStrToDate(const AnsiString& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings); }

TDateTime StrToDate(const AnsiString& s, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDate(s, value, settings)) NotValid(s, "date");
  return value;
}
TDateTime StrToDate(const AnsiString& s) { return StrToDate(s, FormatSettings); }

TDateTime StrToDateDef(const AnsiString& s, TDateTime defaultValue, const TFormatSettings& settings) {
  TDateTime value;
  // Any text that cannot be read gives the default, with no exception for bad input.
  return TryStrToDate(s, value, settings) ? value : defaultValue;
}
TDateTime StrToDateDef(const AnsiString& s, TDateTime defaultValue) {
  return StrToDateDef(s, defaultValue, FormatSettings);
}

bool TryStrToTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  Scanner scan(s, settings);
  TDateTime time;
  if (!scan.ScanTime(time) || !scan.AtEnd()) return false;
  value = time;
  return true;
}
bool TryStrToTime(const AnsiString& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings); }

TDateTime StrToTime(const AnsiString& s, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToTime(s, value, settings)) NotValid(s, "time");
  return value;
}
TDateTime StrToTime(const AnsiString& s) { return StrToTime(s, FormatSettings); }

TDateTime StrToTimeDef(const AnsiString& s, TDateTime defaultValue, const TFormatSettings& settings) {
  TDateTime value;
  return TryStrToTime(s, value, settings) ? value : defaultValue;
}
TDateTime StrToTimeDef(const AnsiString& s, TDateTime defaultValue) {
  return StrToTimeDef(s, defaultValue, FormatSettings);
}

bool TryStrToDateTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  Scanner scan(s, settings);
  // Starts at 0 so that a date alone means midnight.
  TDateTime date, time = 0;
  if (scan.ScanDate(date) && (scan.AtEnd() || (scan.ScanTime(time) && scan.AtEnd()))) {
    value = date >= 0 ? date + time : date - time;
    return true;
  }
  // Reads again from the start as a time alone, so "10:30" gives a value on day 0. This is also
  // reached when a date was read but the rest was not a time.
  return TryStrToTime(s, value, settings);
}
bool TryStrToDateTime(const AnsiString& s, TDateTime& value) {
  return TryStrToDateTime(s, value, FormatSettings);
}

TDateTime StrToDateTime(const AnsiString& s, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDateTime(s, value, settings)) NotValid(s, "date and time");
  return value;
}
TDateTime StrToDateTime(const AnsiString& s) { return StrToDateTime(s, FormatSettings); }

TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime defaultValue, const TFormatSettings& settings) {
  TDateTime value;
  return TryStrToDateTime(s, value, settings) ? value : defaultValue;
}
TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime defaultValue) {
  return StrToDateTimeDef(s, defaultValue, FormatSettings);
}

}  // namespace vcl
