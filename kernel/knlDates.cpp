#include "kernel/knlDates.h"

#include <array>
#include <string_view>

#include "kernel/knlStrings.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

namespace {

// A number of at most maxDigits decimal digits and nothing else; false for
// anything else (signs, blanks, hex are not numbers here).
bool ReadDigits(std::string_view s, Int64& value, std::size_t maxDigits = 9) {
  if (s.empty() || s.size() > maxDigits) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// A part of a typed date: its trimmed number, -1 when it is not one.
Int64 DatePart(const AnsiString& text) {
  Int64 value = 0;
  return ReadDigits(vcl::Trim(text), value) ? value : -1;
}

// The three parts of a typed date in the order the text holds them. With a
// separator the text is cut at it (a text without it has one part, so it is
// no date); without one the parts lie at the positions of the layout:
// layouts 2 and 3 start with two 2-digit parts, the others end with them.
std::array<Int64, 3> SplitDisplayDate(const AnsiString& text, int layout, const AnsiString& separator) {
  const AnsiString sep = separator.substr(0, 1);
  AnsiString rest = vcl::Trim(text);
  std::array<AnsiString, 3> parts;
  if (!sep.empty()) {
    CutToken(rest, sep, parts[0]);
    CutToken(rest, sep, parts[1]);
    parts[2] = rest;
  } else if (rest.size() >= 5) {
    if (layout == 2 || layout == 3) {
      parts = {rest.substr(0, 2), rest.substr(2, 2), rest.substr(4)};
    } else {
      const std::size_t n = rest.size();
      parts = {rest.substr(0, n - 4), rest.substr(n - 4, 2), rest.substr(n - 2)};
    }
  }
  return {DatePart(parts[0]), DatePart(parts[1]), DatePart(parts[2])};
}

// Year, month and day of the parts in the layout (a layout outside 2 to 5
// reads as 1). False unless all three are positive.
bool OrderParts(const std::array<Int64, 3>& p, int layout, Int64& y, Int64& m, Int64& d) {
  if (p[0] <= 0 || p[1] <= 0 || p[2] <= 0) return false;
  switch (layout) {
    case 2:
      y = p[2], m = p[0], d = p[1];
      break;
    case 3:
      y = p[2], m = p[1], d = p[0];
      break;
    case 4:
    case 5:
      y = p[0] + 1911, m = p[1], d = p[2];
      break;
    default:
      y = p[0], m = p[1], d = p[2];
      break;
  }
  return true;
}

bool TryDate(Int64 y, Int64 m, Int64 d, TDateTime& date) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return vcl::TryEncodeDate(static_cast<vcl::Word>(y), static_cast<vcl::Word>(m), static_cast<vcl::Word>(d),
                            date);
}

// The date of a stored text of exactly eight digits.
bool TryDBDate(const AnsiString& text, TDateTime& date) {
  Int64 y = 0, m = 0, d = 0;
  if (text.size() != 8 || !ReadDigits(std::string_view(text).substr(0, 4), y) ||
      !ReadDigits(std::string_view(text).substr(4, 2), m) ||
      !ReadDigits(std::string_view(text).substr(6, 2), d))
    return false;
  return TryDate(y, m, d, date);
}

// A span "h:nn:ss": longer than seven characters once trimmed, digits and
// exactly two colons.
bool IsTimeSpanText(const AnsiString& text) {
  if (text.size() <= 7) return false;
  int colons = 0;
  for (char c : text) {
    if (c == ':')
      ++colons;
    else if (c < '0' || c > '9')
      return false;
  }
  return colons == 2;
}

bool TimeSpanSeconds(const AnsiString& text, Int64& seconds) {
  AnsiString rest = text, h, m, s;
  CutToken(rest, ":", h);
  CutToken(rest, ":", m);
  s = rest;
  Int64 hours = 0, minutes = 0, secs = 0;
  if (!ReadDigits(h, hours, 12) || !ReadDigits(m, minutes, 12) || !ReadDigits(s, secs, 12)) return false;
  seconds = hours * 3600 + minutes * 60 + secs;
  return true;
}

}  // namespace

void FormatDateByType(int Layout, const AnsiString& Separator, AnsiString& Text, TDateTime Date) {
  Text.clear();
  if (Date == 0 || Layout < 1 || Layout > 5) return;
  vcl::Word y, m, d;
  vcl::DecodeDate(Date, y, m, d);
  const AnsiString s = Separator.substr(0, 1);
  const int year = y, month = m, day = d;
  switch (Layout) {
    case 1:
      Text = vcl::Format("%.4d%s%.2d%s%.2d", {year, s, month, s, day});
      break;
    case 2:
      Text = vcl::Format("%.2d%s%.2d%s%.4d", {month, s, day, s, year});
      break;
    case 3:
      Text = vcl::Format("%.2d%s%.2d%s%.4d", {day, s, month, s, year});
      break;
    case 4:
      Text = vcl::Format("%.2d%s%.2d%s%.2d", {year - 1911, s, month, s, day});
      break;
    case 5:
      Text = vcl::Format("%.3d%s%.2d%s%.2d", {year - 1911, s, month, s, day});
      break;
  }
}

void FormatDateTimeByType(int Layout, const AnsiString& Separator, AnsiString& Text, TDateTime Value) {
  FormatDateByType(Layout, Separator, Text, Value);
  if (Text.empty()) return;
  vcl::Word h, n, s, ms;
  vcl::DecodeTime(Value, h, n, s, ms);
  Text += vcl::Format(" %.2d:%.2d:%.2d:%.3d", {h, n, s, ms});
}

TDateTime DisplayDateToDate(const AnsiString& Text, int Layout, const AnsiString& Separator) {
  if (Layout < 1 || Layout > 5) return 0;
  Int64 y = 0, m = 0, d = 0;
  TDateTime date = 0;
  if (!OrderParts(SplitDisplayDate(Text, Layout, Separator), Layout, y, m, d) || !TryDate(y, m, d, date))
    return 0;
  return date;
}

void DisplayDateToDBDate(const AnsiString& Text, int Layout, const AnsiString& Separator,
                         AnsiString& Result) {
  Result = "0";
  if (vcl::Trim(Text).empty()) return;
  Int64 y = 0, m = 0, d = 0;
  TDateTime date = 0;
  if (!OrderParts(SplitDisplayDate(Text, Layout, Separator), Layout, y, m, d) || !TryDate(y, m, d, date))
    return;
  Result = ZeroPad(4, y) + ZeroPad(2, m) + ZeroPad(2, d);
}

TDateTime DBDateToDate(const AnsiString& Text) {
  TDateTime date = 0;
  return TryDBDate(Text, date) ? date : 0;
}

bool IsValidDBDateOfEdition(const AnsiString& Text, int Edition) {
  if (Text.empty()) return true;
  TDateTime date = 0;
  if (!TryDBDate(Text, date)) return false;
  return Edition == 50 || (Text >= "17530101" && Text <= "99991231");
}

bool IsValidDBDate(const AnsiString& Text) { return IsValidDBDateOfEdition(Text, EDITION); }

TDateTime DBDateTimeToDateTime(const AnsiString& Text) {
  if (Text.empty() || Text.size() > 17) return 0;
  static constexpr std::size_t start[7] = {0, 4, 6, 8, 10, 12, 14};
  static constexpr std::size_t width[7] = {4, 2, 2, 2, 2, 2, 3};
  Int64 part[7] = {};
  for (int i = 0; i < 7; ++i) {
    if (start[i] >= Text.size()) break;
    if (!ReadDigits(std::string_view(Text).substr(start[i], width[i]), part[i])) return 0;
  }
  TDateTime time = 0;
  if (part[3] > 23 || part[4] > 59 || part[5] > 59 ||
      !vcl::TryEncodeTime(static_cast<vcl::Word>(part[3]), static_cast<vcl::Word>(part[4]),
                          static_cast<vcl::Word>(part[5]), static_cast<vcl::Word>(part[6]), time))
    return 0;
  // Without a whole date the text holds a time of day.
  if (part[0] == 0 || part[1] == 0 || part[2] == 0) return time;
  TDateTime value = 0;
  if (!TryDate(part[0], part[1], part[2], value) ||
      !vcl::TryEncodeDateTime(static_cast<vcl::Word>(part[0]), static_cast<vcl::Word>(part[1]),
                              static_cast<vcl::Word>(part[2]), static_cast<vcl::Word>(part[3]),
                              static_cast<vcl::Word>(part[4]), static_cast<vcl::Word>(part[5]),
                              static_cast<vcl::Word>(part[6]), value))
    return 0;
  return value;
}

void AddTimeTexts(const AnsiString& A, const AnsiString& B, int Sign, Variant& Result) {
  Result = vcl::VarArrayOf({Variant(Int64(0)), Variant("000:00:00")});
  const AnsiString a = vcl::Trim(A), b = vcl::Trim(B);
  if (!IsTimeSpanText(a) || !IsTimeSpanText(b)) return;
  if (Sign != 1 && Sign != -1) return;
  Int64 secondsA = 0, secondsB = 0;
  if (!TimeSpanSeconds(a, secondsA) || !TimeSpanSeconds(b, secondsB)) return;
  const Int64 seconds = secondsA + Sign * secondsB;
  Result = vcl::VarArrayOf({Variant(seconds), Variant(SecondsToTimeText(seconds))});
}

AnsiString SecondsToTimeText(Int64 Seconds) {
  if (Seconds == 0) return "0000:00:00";
  const unsigned long long magnitude = Seconds < 0 ? 0ULL - static_cast<unsigned long long>(Seconds)
                                                   : static_cast<unsigned long long>(Seconds);
  AnsiString hours = vcl::IntToStr(magnitude / 3600);
  if (hours.size() < 4) hours.insert(0, 4 - hours.size(), '0');
  const int minutes = static_cast<int>(magnitude % 3600 / 60), secs = static_cast<int>(magnitude % 60);
  return (Seconds < 0 ? "-" : "") + hours + vcl::Format(":%.2d:%.2d", {minutes, secs});
}

}  // namespace dizo
