/*
 * Checks the conversions between TDateTime serials, calendar fields and text, together with month
 * arithmetic and the replaceable clock. A serial counts days from 1899-12-30 and holds the time of
 * day as a fraction. The fixture restores the global format settings and the clock around each
 * test, so a test may change both. Many tests compare through Ymd and Hmsz, which decode a value
 * into fixed text and so do not depend on the format settings under test. Failed conversions are
 * checked two ways: the Try functions return false and leave their output alone, and the others
 * raise EConvertError.
 */
#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

// Every test starts from the default settings and the system clock.
class DateUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs before and after each test because both settings are global. TearDown also runs when an
  // ASSERT ends a test early, so a changed separator cannot leak into the next one.
  static void Reset() {
    FormatSettings = TFormatSettings{};
    // An empty function brings back the system clock.
    SetNowSource({});
  }
};

// Pads the year to four digits, so serial -693593 gives "0001-01-01". A value outside the calendar
// raises from DecodeDate instead of giving text.
std::string Ymd(TDateTime v) {
  Word y, m, d;
  DecodeDate(v, y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// Milliseconds take three digits, so 45 ms reads ".045" and cannot be mistaken for 450 ms.
std::string Hmsz(TDateTime v) {
  Word h, n, s, z;
  DecodeTime(v, h, n, s, z);
  char text[32];
  // Four fields of up to five digits, three separators and the terminator need 24 bytes, so the
  // buffer holds any Word values.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", h, n, s, z);
  return text;
}

// ---- Calendar ----

TEST_F(DateUtilsTest, EncodeDateKnownDays) {
  struct Case {
    Word y, m, d;
    double serial;
    Word dow;  // 1 = Sunday
  };
  // Serials on both sides of day 0. 1900-03-01 is 61 because 1900 has no leap day: January 1 is 2,
  // plus 31 and 28 days. Before the epoch the count runs down, so 1899-11-29, 31 days earlier, is
  // -31.
  const Case cases[] = {
      {1899, 12, 30, 0, 7},    {1899, 12, 29, -1, 6},      {1899, 11, 29, -31, 4},  {1900, 1, 1, 2, 2},
      {1900, 3, 1, 61, 5},     {2000, 1, 1, 36526, 7},     {2024, 2, 29, 45351, 5}, {2024, 3, 5, 45356, 3},
      {1753, 1, 1, -53688, 2}, {9999, 12, 31, 2958465, 6}, {1, 1, 1, -693593, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    // Whole day numbers are exact in a double, so plain equality is enough.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    Word y, m, d, dow;
    DecodeDateFully(c.serial, y, m, d, dow);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(dow, c.dow);
    EXPECT_EQ(DayOfWeek(c.serial), c.dow);
    // DayOfTheWeek counts from Monday as 1, DayOfWeek from Sunday as 1. A Tuesday is 2 and 3, and
    // a Sunday is 7 and 1.
    EXPECT_EQ(DayOfTheWeek(c.serial), c.dow == 1 ? 7 : c.dow - 1);
  }
}

// Every day of years 1..9999 encodes to the next serial and decodes back.
TEST_F(DateUtilsTest, EveryDayRoundTrips) {
  // The serial of 0001-01-01, moved on by one for each valid date the loops visit.
  double expected = -693593;
  int failures = 0;
  // The failure limit is tested once a year, so a broken conversion finishes the current year and
  // then stops instead of reporting millions of days.
  for (Word y = 1; y <= 9999 && failures < 5; ++y) {
    for (Word m = 1; m <= 12; ++m) {
      for (Word d = 1; d <= DaysInAMonth(y, m); ++d) {
        TDateTime v;
        Word y2, m2, d2;
        if (!TryEncodeDate(y, m, d, v) || v != expected) {
          ADD_FAILURE() << y << "-" << m << "-" << d << " encodes to " << v << ", expected " << expected;
          ++failures;
        }
        // Decodes the expected serial, not the encoded one, so a fault in encoding does not show
        // up as a fault in decoding too.
        DecodeDate(expected, y2, m2, d2);
        if (y2 != y || m2 != m || d2 != d) {
          ADD_FAILURE() << expected << " decodes to " << y2 << "-" << m2 << "-" << d2;
          ++failures;
        }
        expected += 1;
      }
    }
  }
  // One past 2958465, the serial of 9999-12-31. It also fails when the loops stopped early or
  // DaysInAMonth gave a wrong length.
  EXPECT_EQ(expected, 2958466);
}

TEST_F(DateUtilsTest, InvalidDatesAndTimes) {
  struct Case {
    Word y, m, d;
  };
  // Covers February 29 in common years, including 1900, which divides by 100 but not by 400, then
  // days past the month end, zero fields and the years just outside 1..9999.
  const Case dates[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 13, 1},
                        {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}, {65535, 65535, 65535}};
  for (const Case& c : dates) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    // A marker value: a failed TryEncodeDate must leave the output as it was.
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
    EXPECT_EQ(v, 123);
    try {
      EncodeDate(c.y, c.m, c.d);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
  }
  TDateTime v;
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));

  // Each row has one field just past its maximum and the rest at zero, so each limit is tested by
  // itself.
  const Word times[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const auto& t : times) {
    EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], v));
    EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
  }
  // One bad half is enough to refuse the whole: here a bad date with a good time, and below a good
  // date with 1000 ms.
  EXPECT_THROW(EncodeDateTime(2024, 2, 30, 0, 0, 0, 0), EConvertError);
  EXPECT_FALSE(TryEncodeDateTime(2024, 2, 1, 0, 0, 0, 1000, v));
}

TEST_F(DateUtilsTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(4));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2024, 4), 30);
  EXPECT_EQ(DaysInAMonth(2024, 12), 31);
  // The first index is 1 for leap years and the second is the month counted from 1, so February is
  // at 2.
  EXPECT_EQ(MonthDays[1][2], 29);
  // The time of day must not matter: 0.75 is 18:00 on the same day.
  EXPECT_EQ(DaysInMonth(EncodeDate(2024, 2, 10) + 0.75), 29);
  EXPECT_THROW(DaysInAMonth(2024, 13), EConvertError);
  EXPECT_THROW(DaysInAMonth(2024, 0), EConvertError);
}

// Times decode to the millisecond they were encoded with, on days before,
// at and after 1899-12-30 and at both ends of the range.
TEST_F(DateUtilsTest, TimesRoundTripToTheMillisecond) {
  const double days[] = {-693593, -53688, -1, 0, 1, 45356, 2958465};
  for (double day : days) {
    Word y, m, d;
    // The day is decoded without a time first, which gives the fields that every sample of that
    // day must return.
    DecodeDate(day, y, m, d);
    int failures = 0;
    // A step of 997 ms shares no factor with 1000 or 60, so the samples vary the milliseconds,
    // seconds and minutes together. It takes about 86,660 samples a day instead of 86.4 million.
    for (Integer ms = 0; ms < MSecsPerDay && failures < 5; ms += 997) {
      // Splits a count of milliseconds into clock fields. 3661981 gives hour 1, minute 61 % 60 =
      // 1, second 3661 % 60 = 1 and 981 ms.
      const Word h = Word(ms / 3600000), n = Word(ms / 60000 % 60), s = Word(ms / 1000 % 60),
                 z = Word(ms % 1000);
      const TDateTime v = EncodeDateTime(y, m, d, h, n, s, z);
      Word y2, m2, d2, h2, n2, s2, z2;
      DecodeDateTime(v, y2, m2, d2, h2, n2, s2, z2);
      if (y2 != y || m2 != m || d2 != d || h2 != h || n2 != n || s2 != s || z2 != z) {
        ADD_FAILURE() << "day " << day << " ms " << ms << " decodes to " << y2 << "-" << m2 << "-" << d2
                      << " " << h2 << ":" << n2 << ":" << s2 << "." << z2;
        ++failures;
      }
    }
  }
}

TEST_F(DateUtilsTest, NegativeValuesKeepTheTimeAsAbsoluteFraction) {
  // -1.25 is 1899-12-29 06:00; -0.25 is 1899-12-30 06:00, the same as 0.25.
  EXPECT_EQ(Ymd(-1.25), "1899-12-29");
  EXPECT_EQ(Hmsz(-1.25), "06:00:00.000");
  EXPECT_EQ(Ymd(-0.25), "1899-12-30");
  EXPECT_EQ(Hmsz(-0.25), "06:00:00.000");
  // On a negative day the time is subtracted: -1 - 0.25 = -1.25. Adding it would give -0.75, which
  // reads as 1899-12-30 18:00.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 18, 0, 0, 0), 0.75);
  // The day is cut toward zero. Rounding down would give -2, the day before.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  // 6 is Friday, the weekday of serial -1.
  EXPECT_EQ(DayOfWeek(-1.25), 6);
}

TEST_F(DateUtilsTest, DecodingRoundsToTheNearestMillisecond) {
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  // One millisecond as a fraction of a day. Near serial 45356 neighbouring doubles lie less than a
  // microsecond apart, so offsets of 0.4 and 0.6 ms stay on their side of the rounding point.
  const double ms = 1.0 / MSecsPerDay;
  // 0.4 ms before midnight is midnight of the next day, date and time alike.
  EXPECT_EQ(Ymd(midnight - 0.4 * ms), "2024-03-05");
  // Date and time have to come from the same rounded value. Rounding only the time would give
  // March 4 at 00:00, almost a whole day too early.
  EXPECT_EQ(Hmsz(midnight - 0.4 * ms), "00:00:00.000");
  EXPECT_EQ(DateOf(midnight - 0.4 * ms), midnight);
  // At 0.6 ms the nearest millisecond is 23:59:59.999, still on March 4.
  EXPECT_EQ(Ymd(midnight - 0.6 * ms), "2024-03-04");
  EXPECT_EQ(Hmsz(midnight - 0.6 * ms), "23:59:59.999");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", midnight - 0.4 * ms), "2024-03-05 00:00:00.000");
  EXPECT_EQ(Hmsz(midnight + 0.4 * ms), "00:00:00.000");
  EXPECT_EQ(Hmsz(midnight + 0.6 * ms), "00:00:00.001");
  EXPECT_EQ(Hmsz(EncodeTime(12, 0, 0, 0) + 1.4 * ms), "12:00:00.001");
}

TEST_F(DateUtilsTest, ValuesOutsideTheCalendarRaise) {
  // NaN compares false with every number, so a test for "too low or too high" would let it
  // through. The huge values do not fit an integer day number. 2958466 is the day after
  // 9999-12-31, and -693594.5 is noon on the day before 0001-01-01.
  const double bad[] = {std::nan(""),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        1e300,
                        -1e300,
                        2958466.0,
                        -693594.5};
  for (double v : bad) {
    SCOPED_TRACE(v);
    Word a, b, c, d;
    EXPECT_THROW(DecodeDate(v, a, b, c), EConvertError);
    EXPECT_THROW(DecodeTime(v, a, b, c, d), EConvertError);
    EXPECT_THROW(DayOfWeek(v), EConvertError);
    EXPECT_THROW(IncMonth(v), EConvertError);
    EXPECT_THROW(FormatDateTime("yyyy", v), EConvertError);
    EXPECT_THROW(DateTimeToStr(v), EConvertError);
    // A format of literals needs no date.
    EXPECT_EQ(FormatDateTime("'none'", v), "none");
  }
  // Fractions on the first and last day are still inside the calendar. -693593.999 is numerically
  // below the first serial but belongs to that day, so a lower limit of exactly -693593 would
  // refuse it.
  EXPECT_EQ(Ymd(2958465.999), "9999-12-31");
  EXPECT_EQ(Ymd(-693593.999), "0001-01-01");
}

TEST_F(DateUtilsTest, PartsOfAValue) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(YearOf(v), 2024);
  EXPECT_EQ(MonthOf(v), 3);
  EXPECT_EQ(DayOf(v), 5);
  EXPECT_EQ(HourOf(v), 14);
  EXPECT_EQ(MinuteOf(v), 7);
  EXPECT_EQ(SecondOf(v), 9);
  EXPECT_EQ(MilliSecondOf(v), 45);
  EXPECT_EQ(DateOf(v), 45356);
  // Goes through Hmsz because subtracting the day from a stored double may leave a tiny rounding
  // error, which decoding to the millisecond removes.
  EXPECT_EQ(Hmsz(TimeOf(v)), "14:07:09.045");
  EXPECT_GE(TimeOf(v), 0);
  EXPECT_LT(TimeOf(v), 1);
}

// ---- IncMonth ----

TEST_F(DateUtilsTest, IncMonthClampsToTheLastDay) {
  struct Case {
    Word y, m, d;
    Integer months;
    const char* expected;
  };
  // The day is kept where the target month has it and otherwise cut to the last day, so January 31
  // plus 1 is February 29 in 2024 and February 28 in 2023. Negative counts borrow years: -24001
  // months is 2000 years and one month, which takes 2024-01 to 0023-12. The last two rows end
  // exactly in the first and last months of the calendar.
  const Case cases[] = {
      {2024, 1, 31, 1, "2024-02-29"},  {2023, 1, 31, 1, "2023-02-28"},  {2024, 1, 31, 3, "2024-04-30"},
      {2024, 3, 31, -1, "2024-02-29"}, {2024, 1, 31, -2, "2023-11-30"}, {2024, 12, 15, 1, "2025-01-15"},
      {2024, 1, 15, -1, "2023-12-15"}, {2024, 2, 29, 12, "2025-02-28"}, {2024, 2, 29, -48, "2020-02-29"},
      {2024, 5, 31, 0, "2024-05-31"},  {2024, 1, 31, 25, "2026-02-28"}, {2024, 1, 1, -24001, "0023-12-01"},
      {9999, 11, 30, 1, "9999-12-30"}, {1, 2, 1, -1, "0001-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d) + " + " +
                 std::to_string(c.months));
    EXPECT_EQ(Ymd(IncMonth(EncodeDate(c.y, c.m, c.d), c.months)), c.expected);
  }
  // Without a count, IncMonth and IncYear move forward by one.
  EXPECT_EQ(Ymd(IncMonth(EncodeDate(2024, 1, 31))), "2024-02-29");
  // Years follow the same rule for short months, so February 29 plus a year becomes February 28.
  EXPECT_EQ(Ymd(IncYear(EncodeDate(2024, 2, 29))), "2025-02-28");
  EXPECT_EQ(Ymd(IncYear(EncodeDate(2024, 2, 29), -4)), "2020-02-29");
}

TEST_F(DateUtilsTest, IncMonthKeepsTheTimeAndRaisesOutsideTheRange) {
  EXPECT_EQ(IncMonth(EncodeDateTime(2024, 1, 31, 13, 30, 0, 0)), EncodeDateTime(2024, 2, 29, 13, 30, 0, 0));
  // Across 1899-12-30 the time stays the absolute fraction.
  EXPECT_EQ(IncMonth(-1.25), 30.25);
  // The date moves first and the time is then joined to it by sign. 1899-12-29 06:00 plus a month
  // is day 30 with 0.25, or 30.25; simply adding 31 days to -1.25 would give 29.75, which is
  // January 28 at 18:00. A month back is day -31, so -31.25.
  EXPECT_EQ(IncMonth(-1.25, -1), -31.25);
  EXPECT_EQ(IncMonth(30.25, -1), -1.25);
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1)), EConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 31), -1), EConvertError);
  // Extreme counts must raise rather than overflow and wrap round to a date that looks valid.
  EXPECT_THROW(IncMonth(0, INT_MAX), EConvertError);
  EXPECT_THROW(IncMonth(0, INT_MIN), EConvertError);
  // INT_MAX years are twelve times as many months, more than an Integer can hold.
  EXPECT_THROW(IncYear(0, INT_MAX), EConvertError);
}

// ---- Clock ----

TEST_F(DateUtilsTest, NowSourceDrivesNowDateAndTime) {
  const TDateTime fixed = EncodeDateTime(2025, 6, 1, 8, 30, 15, 250);
  // The lambda copies the value, so the installed source does not refer back to this local.
  SetNowSource([fixed] { return fixed; });
  EXPECT_EQ(Now(), fixed);
  EXPECT_EQ(Date(), EncodeDate(2025, 6, 1));
  EXPECT_EQ(Hmsz(Time()), "08:30:15.250");
  EXPECT_EQ(CurrentYear(), 2025);
  SetNowSource({});
  // The system clock would have to stand at exactly this millisecond for the two to be equal.
  EXPECT_NE(Now(), fixed);
}

TEST_F(DateUtilsTest, SystemClockIsLocalTime) {
  // Reading the C clock on both sides of Now() brackets it, so the test holds however long the
  // calls take.
  const std::time_t before = std::time(nullptr);
  const TDateTime now = Now();
  const std::time_t after = std::time(nullptr);
  std::tm a{}, b{};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  // tm_year counts from 1900 and tm_mon from 0. tm_sec may be 60 in a leap second, which
  // EncodeDateTime refuses, hence the remainder. time() drops the fraction of a second, so the
  // lower bound uses 0 ms and the upper bound 999.
  const TDateTime lo = EncodeDateTime(Word(a.tm_year + 1900), Word(a.tm_mon + 1), Word(a.tm_mday),
                                      Word(a.tm_hour), Word(a.tm_min), Word(a.tm_sec % 60), 0);
  const TDateTime hi = EncodeDateTime(Word(b.tm_year + 1900), Word(b.tm_mon + 1), Word(b.tm_mday),
                                      Word(b.tm_hour), Word(b.tm_min), Word(b.tm_sec % 60), 999);
  EXPECT_GE(now, lo);
  EXPECT_LE(now, hi);
  const TDateTime today = Date();
  EXPECT_EQ(today, std::floor(today));
  // Date() is read before Now(), so passing midnight in between cannot break the comparison.
  EXPECT_LE(today, Now());
}

// ---- FormatDateTime ----

TEST_F(DateUtilsTest, FormatDateTimePatterns) {
  // Month, day, minute and second have one digit, which tells padded from plain patterns. The
  // afternoon hour tells the 12-hour clock from the 24-hour one, and 45 ms needs a leading zero.
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  struct Case {
    const char* format;
    const char* expected;
  };
  // Runs longer than the longest pattern act like it, so "mmmmmm" is the full month name and "hhh"
  // is 14. An empty format means the same as "c". Quoted text is copied without its quotes, an
  // unclosed quote runs to the end, and other characters are copied as they are.
  const Case cases[] = {
      {"yyyy-mm-dd", "2024-03-05"},
      {"yy/m/d", "24/3/5"},
      {"y", "24"},
      {"yyy", "2024"},
      {"d mmm yyyy", "5 Mar 2024"},
      {"dddd, mmmm d", "Tuesday, March 5"},
      {"ddd dd", "Tue 05"},
      {"mmmmmm", "March"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"h:n:s.z", "14:7:9.45"},
      {"zz", "45"},
      {"hhh nnn sss zzzz", "14 07 09 045"},
      // m and mm right after an hour pattern are minutes, also across
      // separators and quoted text, but not after another letter.
      {"hh:mm", "14:07"},
      {"h:m", "14:7"},
      {"hh 'at' mm", "14 at 07"},
      {"mm/dd hh:mm:ss", "03/05 14:07:09"},
      {"hh dd mm", "14 05 03"},
      {"hhxmm", "14x03"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h a/p", "2 p"},
      {"hh ampm", "02 PM"},
      {"aaa aaaa", "Tue Tuesday"},
      {"c", "2024/03/05 14:07:09"},
      {"ddddd", "2024/03/05"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"", "2024/03/05 14:07:09"},
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
      {"yyyy 'unclosed", "2024 unclosed"},
      {"[yyyy] #1 x", "[2024] #1 x"},
      {"dd\"\"mm", "0503"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, v), c.expected) << "format \"" << c.format << "\"";
  }
}

TEST_F(DateUtilsTest, FormatTwelveHourClock) {
  struct Case {
    Word hour;
    const char* expected;
  };
  // Hours 0 and 12 both show as 12 and differ only in the marker; from 13 on, 12 is subtracted.
  const Case cases[] = {{0, "12 am 12:05 AM"},  {1, "1 am 1:05 AM"},  {11, "11 am 11:05 AM"},
                        {12, "12 pm 12:05 PM"}, {13, "1 pm 1:05 PM"}, {23, "11 pm 11:05 PM"}};
  for (const Case& c : cases) {
    // The marker follows its hour, so the formatter has to look ahead before it writes the number.
    // "am/pm" prints in the letter case of the format, while "ampm" prints the strings from the
    // settings.
    EXPECT_EQ(FormatDateTime("h am/pm h:nn ampm", EncodeTime(c.hour, 5, 0, 0)), c.expected);
  }
  // The 12-hour marker only counts before the next hour pattern.
  EXPECT_EQ(FormatDateTime("hh hh am/pm", EncodeTime(15, 0, 0, 0)), "15 03 pm");
  // A marker in quotes does not count.
  EXPECT_EQ(FormatDateTime("hh 'am/pm'", EncodeTime(15, 0, 0, 0)), "15 am/pm");
}

TEST_F(DateUtilsTest, FormatFollowsTheSettings) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  // These short names refer to the fields of FormatSettings itself, as the check on DateSeparator
  // shows. In a format "/" and ":" stand for the current separators and are not copied literally.
  DateSeparator = '-';
  TimeSeparator = '.';
  EXPECT_EQ(FormatSettings.DateSeparator, '-');
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", v), "2024-03-05 14.07");
  EXPECT_EQ(DateToStr(v), "2024-03-05");
  EXPECT_EQ(TimeToStr(v), "14.07.09");
  ShortDateFormat = "dd/mm/yyyy";
  LongTimeFormat = "hh:nn:ss ampm";
  TimePMString = "pm.";
  // The short date with "-" as separator, a space, then the long time. The marker turns hour 14
  // into 02 and prints the changed PM string.
  EXPECT_EQ(DateTimeToStr(v), "05-03-2024 02.07.09 pm.");
  // The month names are indexed from 1, so 3 is March.
  LongMonthNames[3] = "Maart";
  EXPECT_EQ(FormatDateTime("mmmm", v), "Maart");

  // Starts from the defaults, not from the changed globals. The time therefore prints with ":" and
  // 24 hours although the global settings now say otherwise.
  TFormatSettings other;
  other.DateSeparator = '.';
  other.ShortDateFormat = "d/m/yy";
  EXPECT_EQ(FormatDateTime("c", v, other), "5.3.24 14:07:09");
  EXPECT_EQ(DateToStr(v, other), "5.3.24");
  // Midnight shows the date alone; milliseconds alone do not show a time.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), other), "5.3.24");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(0, 0, 0, 5), other), "5.3.24");
  // A zero character as separator writes nothing at all.
  other.DateSeparator = '\0';
  EXPECT_EQ(FormatDateTime("yyyy/mm", v, other), "202403");
}

TEST_F(DateUtilsTest, FormatOfNegativeAndBoundaryValues) {
  EXPECT_EQ(DateTimeToStr(-1.25), "1899/12/29 06:00:00");
  EXPECT_EQ(DateTimeToStr(0), "1899/12/30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1)), "0001-01-01");
  // Two-digit years are padded, so 1905 gives "05".
  EXPECT_EQ(FormatDateTime("yy", EncodeDate(1905, 1, 1)), "05");
  // Milliseconds the format does not show are dropped, not rounded. Rounding up here would lead
  // into year 10000.
  EXPECT_EQ(FormatDateTime("c", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)), "9999/12/31 23:59:59");
}

// Formats that name each other stop after two levels instead of recursing.
TEST_F(DateUtilsTest, SelfReferringFormatsTerminate) {
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  // "c" uses the short date and long time formats, "ddddd" the short date, "t" the short time and
  // "tt" the long time, so each setting here leads back to itself or to another one.
  ShortDateFormat = "c";
  LongTimeFormat = "tt";
  ShortTimeFormat = "ddddd";
  EXPECT_NO_THROW(FormatDateTime("c", v));
  EXPECT_NO_THROW(FormatDateTime("ddddd t tt", v));
  ShortDateFormat = "[yyyy ddddd]";
  // The outer "ddddd" expands to the short date format. The one nested inside it writes nothing,
  // which leaves the space before the closing bracket.
  EXPECT_EQ(FormatDateTime("ddddd", v), "[2024 ]");
}

// A two-byte character of the code page is copied whole, even when its
// second byte is a pattern letter.
TEST_F(DateUtilsTest, FormatCopiesDoubleByteCharactersWhole) {
  // Working byte by byte would replace 0x64 with the day and 0x6D with the month. The expected
  // text is split in two because "\x64" directly followed by "03" would be read as one longer hex
  // escape.
  const TDateTime v = EncodeDate(2024, 3, 5);
  // GBK: 0x81 0x64 and 0x81 0x6D are characters whose second bytes are 'd' and 'm'.
  EXPECT_EQ(FormatDateTime("yyyy\x81\x64mm\x81\x6D", v),
            "2024\x81\x64"
            "03\x81\x6D");
  EXPECT_EQ(FormatDateTime("yyyy年mm月dd日", v), "2024年03月05日");
}

// ---- Reading ----

TEST_F(DateUtilsTest, StrToDateLayouts) {
  // Fixes the year that is filled in for text such as "3/5" and that places two-digit years.
  SetNowSource([] { return EncodeDate(2025, 6, 1); });
  struct Case {
    const char* shortDateFormat;
    char separator;
    const char* text;
    const char* expected;
  };
  // The format supplies the order of the fields, while the text may omit padding, add spaces or
  // end in a separator. Two numbers are month and day in the format's order. In 2025 two-digit
  // years fall in 1975..2074, so 75 is 1975 and 74 is 2074. "024" has three digits and is taken as
  // year 24.
  const Case cases[] = {
      {"yyyy/mm/dd", '/', "2024/03/05", "2024-03-05"},
      {"yyyy/mm/dd", '/', " 2024/3/5 ", "2024-03-05"},
      {"yyyy/mm/dd", '/', "2024 / 03 / 05", "2024-03-05"},
      {"yyyy/mm/dd", '/', "2024/03/05/", "2024-03-05"},
      {"yyyy/mm/dd", '/', "3/5", "2025-03-05"},
      {"yyyy/mm/dd", '/', "24/03/05", "2024-03-05"},
      {"yyyy/mm/dd", '/', "75/1/1", "1975-01-01"},
      {"yyyy/mm/dd", '/', "74/1/1", "2074-01-01"},
      {"yyyy/mm/dd", '/', "0/1/1", "2000-01-01"},
      {"yyyy/mm/dd", '/', "024/1/1", "0024-01-01"},
      {"yyyy/mm/dd", '-', "2024-03-05", "2024-03-05"},
      {"mm/dd/yyyy", '/', "03/05/2024", "2024-03-05"},
      {"m/d/yy", '/', "3/5/24", "2024-03-05"},
      {"mm/dd/yyyy", '/', "3/5", "2025-03-05"},
      {"dd/mm/yyyy", '/', "05/03/2024", "2024-03-05"},
      {"dd/mm/yyyy", '/', "5/3", "2025-03-05"},
      {"dd.mm.yyyy", '.', "05.03.2024", "2024-03-05"},
      // The separator the format writes literally is read as well.
      {"dd.mm.yyyy", '/', "05.03.2024", "2024-03-05"},
      {"dd.mm.yyyy", '/', "05/03/2024", "2024-03-05"},
      {"yyyy-mm-dd", '/', "2024-03-05", "2024-03-05"},
      {"d mmm yyyy", '/', "5 3 2024", "2024-03-05"},
  };
  for (const Case& c : cases) {
    FormatSettings.ShortDateFormat = c.shortDateFormat;
    FormatSettings.DateSeparator = c.separator;
    SCOPED_TRACE(std::string(c.shortDateFormat) + " reading \"" + c.text + "\"");
    TDateTime v = -1;
    // An ASSERT, because the checks below mean nothing without a value.
    ASSERT_TRUE(TryStrToDate(c.text, v));
    EXPECT_EQ(Ymd(v), c.expected);
    EXPECT_EQ(v, std::floor(v));
    EXPECT_EQ(StrToDate(c.text), v);
  }
}

TEST_F(DateUtilsTest, StrToDateRejectsInvalidText) {
  SetNowSource([] { return EncodeDate(2025, 6, 1); });
  // All read with the default layout. "2024/03" fails because two numbers are taken as month and
  // day, and there is no month 2024. "2024-03-05" fails because neither the settings nor the
  // format contain "-".
  const char* bad[] = {"",           "   ",         "abc",         "2024",
                       "2024/",      "2024/03",     "2024/02/30",  "2023/02/29",
                       "2024/13/01", "2024/00/01",  "0000/01/01",  "2024//05",
                       "20240/3/5",  "2024/03/05x", "2024-03-05",  "2024/03/05 1",
                       "/03/05",     "2024/03/5/6", "-2024/03/05", "2024/03/\x81\x64"};
  for (const char* text : bad) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    TDateTime v = 42;
    EXPECT_FALSE(TryStrToDate(text, v));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(StrToDateDef(text, -7), -7);
    try {
      StrToDate(text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      // The message quotes the text exactly as passed, including any blanks.
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid date");
    }
  }
  // A window of 0 keeps two-digit years in the current century.
  FormatSettings.TwoDigitYearCenturyWindow = 0;
  // With the default window the same text would be 1999.
  EXPECT_EQ(Ymd(StrToDate("99/1/1")), "2099-01-01");
}

TEST_F(DateUtilsTest, StrToTimeForms) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: invalid
  };
  // Minutes and seconds may be left out, but a separator must be followed by a number. The
  // fraction is decimal, so ".5" is 500 ms and ".12" is 120 ms, with at most three digits. The
  // marker may stand on either side, in either case, but only once. It limits the hour to 1..12,
  // so "13:00 PM" and "0:00 AM" fail.
  const Case cases[] = {
      {"14:07:09", "14:07:09.000"},
      {"14:07", "14:07:00.000"},
      {"14", "14:00:00.000"},
      {" 9:5 ", "09:05:00.000"},
      {"2:07 PM", "14:07:00.000"},
      {"2:07pm", "14:07:00.000"},
      {"PM 2:07", "14:07:00.000"},
      {"12:00 AM", "00:00:00.000"},
      {"12:00 PM", "12:00:00.000"},
      {"11:59:59 am", "11:59:59.000"},
      {"14:07:09.5", "14:07:09.500"},
      {"14:07:09.045", "14:07:09.045"},
      {"14:07:09.12", "14:07:09.120"},
      {"13:00 PM", nullptr},
      {"0:00 AM", nullptr},
      {"24:00", nullptr},
      {"14:60", nullptr},
      {"14:07:60", nullptr},
      {"14:07:09.1234", nullptr},
      {"14:07:09.", nullptr},
      {"14:", nullptr},
      {"x", nullptr},
      {"", nullptr},
      {"14:07 junk", nullptr},
      {"99999", nullptr},
      {"14:07:09 PM PM", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    TDateTime v = 42;
    if (c.expected) {
      ASSERT_TRUE(TryStrToTime(c.text, v));
      EXPECT_EQ(Hmsz(v), c.expected);
      EXPECT_LT(v, 1);
    } else {
      EXPECT_FALSE(TryStrToTime(c.text, v));
      EXPECT_EQ(v, 42);
      EXPECT_EQ(StrToTimeDef(c.text, 3), 3);
      try {
        StrToTime(c.text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' is not a valid time");
      }
    }
  }
  FormatSettings.TimeSeparator = '.';
  FormatSettings.DecimalSeparator = ',';
  // With "." between the time fields, the decimal separator is what marks the start of the
  // milliseconds.
  EXPECT_EQ(Hmsz(StrToTime("14.07.09,250")), "14:07:09.250");
}

TEST_F(DateUtilsTest, StrToDateTimeForms) {
  SetNowSource([] { return EncodeDate(2025, 6, 1); });
  EXPECT_EQ(StrToDateTime("2024/03/05 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToDateTime("2024/03/05"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("2024/03/05 2:07 PM"), EncodeDateTime(2024, 3, 5, 14, 7, 0, 0));
  // A time alone lands on day 0, not on the current date.
  EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  // The parts -1 and 0.25 are joined as -1.25; a plain sum would give -0.75, a different day.
  EXPECT_EQ(StrToDateTime("1899/12/29 06:00"), -1.25);
  // A valid half does not rescue the other: there is a good date with a bad time and a bad date
  // with a good time.
  const char* bad[] = {"2024/03/05 14:07 junk", "2024/03/05 25:00", "2024/02/30 10:00", "junk", ""};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    TDateTime v = 42;
    EXPECT_FALSE(TryStrToDateTime(text, v));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(StrToDateTimeDef(text, 5), 5);
    try {
      StrToDateTime(text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid date and time");
    }
  }
}

// What DateTimeToStr writes, StrToDateTime reads back, in several layouts.
TEST_F(DateUtilsTest, TextRoundTrips) {
  // No value has milliseconds, because the default long time format does not print them and they
  // would be lost. The midnight value prints as a date alone and must still read back.
  const TDateTime values[] = {EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), EncodeDate(2024, 2, 29), -1.25,
                              EncodeDateTime(1753, 1, 1, 0, 0, 1, 0),
                              EncodeDateTime(9999, 12, 31, 23, 59, 59, 0)};
  // Format and separator. The formats write the year in four digits, so reading does not have to
  // guess a century.
  const char* layouts[][2] = {
      {"yyyy/mm/dd", "/"}, {"dd.mm.yyyy", "."}, {"m/d/yyyy", "/"}, {"yyyy-mm-dd", "-"}};
  for (const auto& layout : layouts) {
    FormatSettings.ShortDateFormat = layout[0];
    FormatSettings.DateSeparator = layout[1][0];
    for (TDateTime v : values) {
      const AnsiString text = DateTimeToStr(v);
      SCOPED_TRACE(text);
      EXPECT_EQ(StrToDateTime(text), v);
      EXPECT_EQ(StrToDate(DateToStr(v)), DateOf(v));
      // The time text carries no sign or day, so -1.25 gives "06:00:00" and reads back as 0.25,
      // which is what TimeOf returns.
      EXPECT_EQ(StrToTime(TimeToStr(v)), TimeOf(v));
    }
  }
}

}  // namespace
