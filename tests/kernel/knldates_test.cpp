// Date layouts, stored dates and date-times, and time spans.
#include "kernel/knlDates.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/rtl/DateUtils.h"

namespace dizo {
namespace {

using vcl::EncodeDate;

// Layout 1 puts the year first, 2 the month and 3 the day. Layouts 4 and 5 put the year first but
// count it from 1911, so 2024 gives 113; 4 pads it to two digits and 5 to three, so 2005 is "94"
// or "094". Only the first character of the separator counts: "-/" gives hyphens.
TEST(KnlDatesFormat, FormatDateByTypeInEveryLayout) {
  const TDateTime march5 = EncodeDate(2024, 3, 5);
  const TDateTime jan2 = EncodeDate(2005, 1, 2);
  struct Case {
    int layout;
    AnsiString separator;
    TDateTime date;
    AnsiString expected;
  } cases[] = {
      {1, "/", march5, "2024/03/05"},
      {2, "/", march5, "03/05/2024"},
      {3, "-", march5, "05-03-2024"},
      {4, "/", march5, "113/03/05"},
      {5, "/", march5, "113/03/05"},
      {4, "/", jan2, "94/01/02"},
      {5, "/", jan2, "094/01/02"},
      {4, ".", EncodeDate(1912, 1, 2), "01.01.02"},
      {1, "", march5, "20240305"},
      {1, "-/", march5, "2024-03-05"},
      {1, "/", EncodeDate(999, 12, 31), "0999/12/31"},
      {0, "/", march5, ""},
      {6, "/", march5, ""},
      {1, "/", 0, ""},
  };
  for (const auto& c : cases) {
    // The old content shows that a refused layout or a zero date clears the text instead of
    // leaving it alone.
    AnsiString text = "old";
    FormatDateByType(c.layout, c.separator, text, c.date);
    EXPECT_EQ(text, c.expected) << c.layout << " " << c.separator;
  }
}

// The separator goes into the date part alone; the time keeps its colons, also before the
// milliseconds. A zero value or an unknown layout gives an empty text, not the time by itself.
TEST(KnlDatesFormat, FormatDateTimeByTypeAddsTheTime) {
  struct Case {
    int layout;
    TDateTime value;
    AnsiString expected;
  } cases[] = {
      {1, vcl::EncodeDateTime(2024, 3, 5, 8, 9, 10, 11), "2024/03/05 08:09:10:011"},
      {4, vcl::EncodeDateTime(2024, 3, 5, 23, 59, 59, 999), "113/03/05 23:59:59:999"},
      {3, EncodeDate(2024, 3, 5), "05/03/2024 00:00:00:000"},
      {1, 0, ""},
      {7, EncodeDate(2024, 3, 5), ""},
  };
  for (const auto& c : cases) {
    AnsiString text = "old";
    FormatDateTimeByType(c.layout, "/", text, c.value);
    EXPECT_EQ(text, c.expected) << c.layout;
  }
}

// Typed dates: the same cases for the date value and for the stored text.
struct TypedCase {
  AnsiString text;
  int layout;
  AnsiString separator;
  AnsiString stored;  // "0" when the text is not a date of the layout
};

// Both readers run over this table, so a row must hold for the date value and the stored text
// alike. "113/03/05" in layout 4 is 113 + 1911 = 2024. Without a separator the length decides the
// width of the year there: "940102" has six digits, two of them for the year, and "1130305" has
// seven, three for the year.
const TypedCase TypedCases[] = {
    {"2024/03/05", 1, "/", "20240305"},
    {"03/05/2024", 2, "/", "20240305"},
    {"05/03/2024", 3, "/", "20240305"},
    {"113/03/05", 4, "/", "20240305"},
    {"94/01/02", 4, "/", "20050102"},
    {"094/01/02", 5, "/", "20050102"},
    {" 2024 / 3 / 5 ", 1, "/", "20240305"},
    {"2024-03-05", 1, "-", "20240305"},
    {"2024/03/05", 1, "/-", "20240305"},
    // Not calendar dates: never rolled into the next month.
    {"2024/02/31", 1, "/", "0"},
    {"2023/02/29", 1, "/", "0"},
    {"2024/02/29", 1, "/", "20240229"},
    {"02/30/2024", 2, "/", "0"},
    {"2024/13/01", 1, "/", "0"},
    {"2024/00/10", 1, "/", "0"},
    {"0/03/05", 1, "/", "0"},
    {"10000/01/01", 1, "/", "0"},
    // Not numbers.
    {"", 1, "/", "0"},
    {"   ", 1, "/", "0"},
    {"abc", 1, "/", "0"},
    {"2024/03", 1, "/", "0"},
    {"2024/03/05/07", 1, "/", "0"},
    {"-2024/03/05", 1, "/", "0"},
    {"$7E8/03/05", 1, "/", "0"},
    {"2024/0x3/05", 1, "/", "0"},
    {"2024/+3/05", 1, "/", "0"},
    // Without the separator the digits lie where the layout puts them.
    {"20240305", 1, "", "20240305"},
    {"03052024", 2, "", "20240305"},
    {"05032024", 3, "", "20240305"},
    {"1130305", 4, "", "20240305"},
    {"940102", 4, "", "20050102"},
    {"0940102", 5, "", "20050102"},
    {"2024", 1, "", "0"},
    {"2024031", 1, "", "0"},
    // A separator that the text does not hold: no date.
    {"20240305", 1, "/", "0"},
    {"03052024", 2, "/", "0"},
    {"2024-03-05", 1, "/", "0"},
    {"1130305", 4, ".", "0"},
};

TEST(KnlDatesTyped, DisplayDateToDate) {
  for (const auto& c : TypedCases) {
    const TDateTime d = DisplayDateToDate(c.text, c.layout, c.separator);
    if (c.stored == "0") {
      EXPECT_EQ(d, 0) << c.text << " layout " << c.layout;
    } else {
      // The stored text has fixed places: four digits of year, two of month, two of day.
      const int y = std::stoi(c.stored.substr(0, 4)), m = std::stoi(c.stored.substr(4, 2)),
                day = std::stoi(c.stored.substr(6, 2));
      EXPECT_EQ(d, EncodeDate(y, m, day)) << c.text << " layout " << c.layout;
    }
  }
  // A layout outside 1 to 5 reads nothing.
  EXPECT_EQ(DisplayDateToDate("2024/03/05", 0, "/"), 0);
  EXPECT_EQ(DisplayDateToDate("2024/03/05", 6, "/"), 0);
}

TEST(KnlDatesTyped, DisplayDateToDBDate) {
  for (const auto& c : TypedCases) {
    AnsiString stored = "old";
    DisplayDateToDBDate(c.text, c.layout, c.separator, stored);
    EXPECT_EQ(stored, c.stored) << c.text << " layout " << c.layout;
  }
  // A layout outside 2 to 5 reads as layout 1.
  AnsiString stored;
  // DisplayDateToDate gives 0 for a layout out of range, so the two readers are not
  // interchangeable when the layout is unchecked.
  DisplayDateToDBDate("2024/03/05", 9, "/", stored);
  EXPECT_EQ(stored, "20240305");
}

// Formatting and reading must undo each other, also with an empty separator, where layout 4 writes
// six digits for 2005 and seven for 2024.
TEST(KnlDatesTyped, DisplayTextRoundTripsInEveryLayout) {
  for (int layout = 1; layout <= 5; ++layout) {
    for (const AnsiString sep : {"/", "", "."}) {
      for (TDateTime d : {EncodeDate(2024, 3, 5), EncodeDate(1999, 12, 31), EncodeDate(2005, 1, 2)}) {
        AnsiString text;
        FormatDateByType(layout, sep, text, d);
        EXPECT_EQ(DisplayDateToDate(text, layout, sep), d) << text << " layout " << layout;
      }
    }
  }
}

// Only eight digits that form a real calendar day are read; everything else here gives 0. Year 1
// is accepted, though IsValidDBDateOfEdition refuses dates before 1753 for edition 90.
TEST(KnlDatesStored, DBDateToDate) {
  struct Case {
    AnsiString text;
    TDateTime expected;
  } cases[] = {
      {"20240305", EncodeDate(2024, 3, 5)},
      {"17530101", EncodeDate(1753, 1, 1)},
      {"00010101", EncodeDate(1, 1, 1)},
      {"2024035", 0},
      {"202403055", 0},
      {"20240231", 0},
      {"2024a305", 0},
      {"2024 305", 0},
      {"00000000", 0},
      {"20240300", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DBDateToDate(c.text), c.expected) << c.text;
}

// An empty text counts as valid in both editions, although DBDateToDate gives 0 for it. Edition 90
// begins at 1 January 1753, so "17521231" fails there and passes in edition 50.
TEST(KnlDatesStored, IsValidDBDateInBothEditions) {
  struct Case {
    AnsiString text;
    bool edition90, edition50;
  } cases[] = {
      {"", true, true},           {"20240305", true, true},   {"17530101", true, true},
      {"99991231", true, true},   {"17521231", false, true},  {"17000101", false, true},
      {"20240230", false, false}, {"2024035", false, false},  {"202403051", false, false},
      {"2024 305", false, false}, {"2024-3-5", false, false}, {"00000000", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidDBDateOfEdition(c.text, 90), c.edition90) << c.text;
    EXPECT_EQ(IsValidDBDateOfEdition(c.text, 50), c.edition50) << c.text;
  }
  // Editions 90 and 50 disagree on the year 1700, so this date shows which limit the short form
  // follows.
  EXPECT_EQ(IsValidDBDate("17000101"), IsValidDBDateOfEdition("17000101", EDITION));
}

// The places are year 4, month, day, hour, minute and second 2 each, milliseconds 3. Time parts
// left off at the end count as zero, so "2024030512" is noon. A zero year, month or day drops the
// date and keeps the time, but a date without zero parts that is not in the calendar, or a bad
// time such as minute 60, makes the whole result 0.
TEST(KnlDatesStored, DBDateTimeToDateTime) {
  struct Case {
    AnsiString text;
    TDateTime expected;
  } cases[] = {
      {"20240305080910011", vcl::EncodeDateTime(2024, 3, 5, 8, 9, 10, 11)},
      {"00000000080910011", vcl::EncodeTime(8, 9, 10, 11)},
      {"20240305", EncodeDate(2024, 3, 5)},
      {"2024030512", vcl::EncodeDateTime(2024, 3, 5, 12, 0, 0, 0)},
      {"17000101235959999", vcl::EncodeDateTime(1700, 1, 1, 23, 59, 59, 999)},
      // A date that is only partly there: the time of day.
      {"20240005080910011", vcl::EncodeTime(8, 9, 10, 11)},
      {"00000305080910011", vcl::EncodeTime(8, 9, 10, 11)},
      {"20240300235959000", vcl::EncodeTime(23, 59, 59, 0)},
      {"00000000", 0},
      // Not a date or time at all.
      {"20240231000000000", 0},
      {"20240005250000000", 0},
      {"20240305250000000", 0},
      {"20240305086000000", 0},
      {"2024030508a910011", 0},
      {"2024030508 910011", 0},
      {"202403050809100111", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DBDateTimeToDateTime(c.text), c.expected) << c.text;
}

// "100:30:00" is 361800 seconds and "001:45:30" is 6330, so sign -1 gives 355470, or 98:44:30.
// Minutes over 59 carry: 10:75:00 is 36000 + 4500 = 40500 seconds, or 11:15:00. An hour of one
// digit is refused; two or three digits are taken.
TEST(KnlDatesSpans, AddTimeTexts) {
  struct Case {
    AnsiString a, b;
    int sign;
    Int64 seconds;
    AnsiString text;
  } cases[] = {
      {"100:30:00", "001:45:30", -1, 355470, "0098:44:30"},
      {"100:30:00", "001:45:30", 1, 368130, "0102:15:30"},
      {"001:00:00", "002:00:00", -1, -3600, "-0001:00:00"},
      {"001:00:00", "001:00:00", -1, 0, "0000:00:00"},
      {" 10:00:00 ", "00:00:01  ", 1, 36001, "0010:00:01"},
      {"10:75:00", "00:00:00", 1, 40500, "0011:15:00"},
      // Not valid: the result stays [0, "000:00:00"].
      {"100:30:00", "001:45:30", 2, 0, "000:00:00"},
      {"100:30:00", "001:45:30", 0, 0, "000:00:00"},
      {"1:30:00", "001:45:30", 1, 0, "000:00:00"},
      {"100:30:00", "1:45:30", 1, 0, "000:00:00"},
      {"100:30:00:00", "001:45:30", 1, 0, "000:00:00"},
      {"100:30:00", "001:4a:30", 1, 0, "000:00:00"},
      {"100:30:00", "001 45:30", 1, 0, "000:00:00"},
      {"12345678::", "001:45:30", 1, 0, "000:00:00"},
      {"-100:30:00", "001:45:30", 1, 0, "000:00:00"},
      {"99999999999999999999:00:00", "001:45:30", 1, 0, "000:00:00"},
  };
  for (const auto& c : cases) {
    // A refused call and a zero span both give 0 seconds. The text tells them apart: "000:00:00"
    // when refused, "0000:00:00" for a true zero.
    Variant r;
    AddTimeTexts(c.a, c.b, c.sign, r);
    // These checks end the test before r is indexed, in case the call left no array of two
    // elements.
    ASSERT_TRUE(r.IsArray());
    ASSERT_EQ(r.HighBound(1), 1);
    EXPECT_EQ(r[0].AsInt64(), c.seconds) << c.a << " " << c.b << " " << c.sign;
    EXPECT_EQ(r[1].AsString(), c.text) << c.a << " " << c.b << " " << c.sign;
  }
}

// Hours take at least four digits and grow when needed. The smallest Int64 has no positive
// counterpart, so plain negation would overflow: its 9223372036854775808 seconds leave 1808 after
// the whole hours, which is 30:08, one second more than the largest value leaves.
TEST(KnlDatesSpans, SecondsToTimeText) {
  struct Case {
    Int64 seconds;
    AnsiString text;
  } cases[] = {
      {0, "0000:00:00"},
      {-90, "-0000:01:30"},
      {3661, "0001:01:01"},
      {59, "0000:00:59"},
      {36000000, "10000:00:00"},
      {std::numeric_limits<Int64>::min(), "-2562047788015215:30:08"},
      {std::numeric_limits<Int64>::max(), "2562047788015215:30:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToTimeText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace dizo
