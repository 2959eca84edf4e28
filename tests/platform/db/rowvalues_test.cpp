// Rows as held in memory: every kind of cell (null, empty, short and long
// values) reads back as it was built, survives the packet block both ways,
// and null and empty cells take no room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/RecordStore.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

// Builds rows from variants and holds the compact form to two references: the variants themselves
// and the packet block that TRowData makes of the same values. Several tests share this layout and
// address its columns by position, so the order matters, and Finish has to come after the last
// Add. One group of tests sends rows through Build, Block and FromBlock and compares them; another
// reads single cells of wide rows and compares them with one walk over all columns. The last ones
// check the row's size and the refusal of damaged blocks.
std::shared_ptr<TRecordLayout> Layout() {
  auto l = std::make_shared<TRecordLayout>();
  l->Add("S", ftString, 20);
  l->Add("W", ftWideString, 20);
  l->Add("M", ftMemo, 0);
  l->Add("B", ftBlob, 0);
  l->Add("I16", ftSmallint, 0);
  l->Add("U16", ftWord, 0);
  l->Add("I32", ftInteger, 0);
  l->Add("I64", ftLargeint, 0);
  l->Add("F", ftFloat, 0);
  l->Add("C", ftCurrency, 0);
  l->Add("Flag", ftBoolean, 0);
  l->Add("D", ftDateTime, 0);
  auto nested = std::make_shared<TRecordLayout>();
  nested->Add("X", ftInteger, 0);
  nested->Finish();
  l->Add("Rows", ftDataSet, 0).Nested = nested;
  l->Finish();
  return l;
}

// The type number in front keeps the integer 7 apart from the text "7", and the two early returns
// keep null and unset variants apart from a text of no letters.
std::string Describe(const Variant& v) {
  if (v.IsEmpty()) return "<empty>";
  if (v.IsNull()) return "<null>";
  return std::to_string(int(VarType(v))) + ":" + VarToStr(v);
}

void ExpectSame(const TRecordLayout& l, const TRowValues& r, const std::vector<Variant>& expected,
                const std::string& what) {
  // Reads the row by both routes, all columns at once here and one at a time below; each must
  // agree with the input and so with the other. The dataset column expects an unset variant, which
  // Describe tells apart from null.
  std::vector<Variant> unpacked;
  r.Unpack(l, unpacked);
  for (std::size_t i = 0; i < l.Columns.size(); ++i) {
    EXPECT_EQ(Describe(r.Get(l, int(i))), Describe(expected[i])) << what << " column " << l.Columns[i].Name;
    EXPECT_EQ(Describe(unpacked[i]), Describe(expected[i])) << what << " unpacked " << l.Columns[i].Name;
    EXPECT_EQ(r.IsNull(l, int(i)), expected[i].IsNull()) << what << " null " << l.Columns[i].Name;
  }
}

TEST(RowValues, EveryKindOfCellReadsBackAndSurvivesTheBlock) {
  auto l = Layout();
  const std::string longText(20000, 'x');  // a length of three bytes
  const std::string mid(200, 'y');         // a length of two bytes
  WideString wide = u"\u4E2D\u6587";
  // Each case lists one value per column in layout order. The "values" case takes edges such as
  // -32768, 65535 and 1 shifted by 40, which needs more than 32 bits. The "zeros between nulls"
  // case sets 0, 0.0 and false beside nulls, so a stored zero that read as null would show. Its
  // blob starts with a zero byte and is given a length of 2, as that byte would otherwise end the
  // text.
  struct Case {
    const char* name;
    std::vector<Variant> values;
  } cases[] = {
      {"all null",
       {Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(),
        Variant()}},
      {"empty texts",
       {Variant(AnsiString()), Variant(WideString()), Variant(AnsiString()), Variant(AnsiString()), Null(),
        Null(), Null(), Null(), Null(), Null(), Null(), Null(), Variant()}},
      {"values",
       {Variant(AnsiString("abc")), Variant(wide), Variant(AnsiString(mid)), Variant(AnsiString(longText)),
        Variant(short(-32768)), Variant(static_cast<unsigned short>(65535)), Variant(int(-7)),
        Variant(static_cast<long long>(1) << 40), Variant(2.5), Variant(Currency::FromScaled(123456)),
        Variant(true), Variant::FromDateTime(45366.25), Variant()}},
      {"zeros between nulls",
       {Null(), Variant(WideString()), Null(), Variant(AnsiString("\0z", 2)), Variant(short(0)), Null(),
        Variant(int(0)), Null(), Variant(0.0), Null(), Variant(false), Null(), Variant()}},
  };
  for (const Case& c : cases) {
    TRowValues built = TRowValues::Build(*l, c.values);
    ExpectSame(*l, built, c.values, std::string(c.name) + " built");
    std::string block = built.Block(*l);
    EXPECT_EQ(block, TRowData::Build(*l, c.values).Bytes()) << c.name;
    TRowValues read = TRowValues::FromBlock(*l, block);
    ExpectSame(*l, read, c.values, std::string(c.name) + " read");
    // Assigning over an existing row tests copying apart from construction; SameValue then
    // compares a row that came through a block with one built from variants.
    TRowValues copy;
    copy = read;
    EXPECT_EQ(copy.Block(*l), block) << c.name;
    for (std::size_t i = 0; i < l->Columns.size(); ++i)
      EXPECT_TRUE(copy.SameValue(*l, int(i), built)) << c.name;
  }
  // A default row is all null and writes a block of nulls.
  TRowValues none;
  EXPECT_TRUE(none.IsNull(*l, 0));
  EXPECT_TRUE(TRowValues::FromBlock(*l, none.Block(*l)).IsNull(*l, 11));
}

TEST(RowValues, SameValueTellsNullEmptyAndChangedApart) {
  auto l = Layout();
  // Fills column 0, the narrow text, and column 6, the 32-bit integer; the others stay null, so a
  // difference can come from just these two.
  auto row = [&](Variant s, Variant i) {
    std::vector<Variant> v(l->Columns.size(), Null());
    v[0] = std::move(s);
    v[6] = std::move(i);
    return TRowValues::Build(*l, v);
  };
  TRowValues a = row(Variant(AnsiString("ab")), Variant(1));
  EXPECT_TRUE(a.SameValue(*l, 0, row(Variant(AnsiString("ab")), Variant(2))));
  EXPECT_FALSE(a.SameValue(*l, 6, row(Variant(AnsiString("ab")), Variant(2))));
  EXPECT_FALSE(a.SameValue(*l, 0, row(Variant(AnsiString("ac")), Variant(1))));
  TRowValues empty = row(Variant(AnsiString()), Null()), null = row(Null(), Null());
  EXPECT_FALSE(empty.SameValue(*l, 0, null));
  EXPECT_TRUE(empty.SameValue(*l, 0, row(Variant(AnsiString()), Variant(3))));
  EXPECT_FALSE(empty.IsNull(*l, 0));
  EXPECT_EQ(empty.Get(*l, 0).AsString(), "");
}

// Two rows are the same when every column is: null against empty, a value
// changed in any one column, rows read from a block and the default row.
TEST(RowValues, SameValuesOfAllColumnsAtOnce) {
  auto l = Layout();
  std::vector<std::vector<Variant>> rows = {
      std::vector<Variant>(l->Columns.size(), Null()),
      {Variant(AnsiString("abc")), Variant(WideString(u"x")), Variant(AnsiString(std::string(300, 'm'))),
       Variant(AnsiString()), Variant(short(1)), Variant(static_cast<unsigned short>(2)), Variant(3),
       Variant(4LL), Variant(2.5), Variant(Currency::FromScaled(5)), Variant(true),
       Variant::FromDateTime(45000), Variant()}};
  // The dataset column is unset in the second row, so it is made unset here too, and the two rows
  // then differ in the data columns alone.
  rows[0].back() = Variant();
  // Each column of the second row in turn changed, emptied or nulled.
  for (std::size_t i = 0; i + 1 < l->Columns.size(); ++i) {
    for (int change = 0; change < 3; ++change) {
      std::vector<Variant> v = rows[1];
      if (change == 0) v[i] = Null();
      // A column that holds no text is nulled a second time, and the blob, already empty, stays as
      // it was, so the list has true duplicates for the comparison to find.
      if (change == 1) v[i] = VarIsStr(v[i]) ? Variant(AnsiString()) : Null();
      if (change == 2) v[i] = VarIsStr(v[i]) ? Variant(AnsiString("changed")) : Variant(9);
      rows.push_back(v);
    }
  }
  std::vector<TRowValues> built;
  for (const auto& v : rows) built.push_back(TRowValues::Build(*l, v));
  built.push_back(TRowValues());
  // Pushed last because built.back() below has to be this second reading of row 1. Before it come
  // 2 + 12 * 3 = 38 rows from variants and the default row, which makes 40 rows and 1600 pairs.
  built.push_back(TRowValues::FromBlock(*l, built[1].Block(*l)));
  int same = 0;
  for (std::size_t a = 0; a < built.size(); ++a)
    for (std::size_t b = 0; b < built.size(); ++b) {
      bool each = true;
      for (std::size_t i = 0; i < l->Columns.size(); ++i)
        each = each && built[a].SameValue(*l, int(i), built[b]);
      EXPECT_EQ(built[a].SameValues(*l, built[b]), each) << a << " against " << b;
      same += each ? 1 : 0;
    }
  // Besides each row with itself: the two readings of the second row, and
  // the changes that leave it as it was.
  EXPECT_GT(same, int(built.size()));
  EXPECT_FALSE(built[1].SameValues(*l, built[0]));
  EXPECT_TRUE(built[1].SameValues(*l, built.back()));
  EXPECT_FALSE(built[1].SameValues(*l, built[2]));
}

// Built straight from the values, a row is what the packet block of the same
// values gives, and a value that does not convert raises what the block's
// encoding raises (its variable-size values are converted first).
TEST(RowValues, BuiltAsTheBlockOfTheSameValues) {
  auto l = Layout();
  // Turns a build into a text, so success and failure are compared the same way; an exception not
  // derived from Exception passes through and fails the test.
  auto message = [](auto build) -> std::string {
    try {
      build();
    } catch (const Exception& e) {
      return e.Message;
    }
    return "no error";
  };
  const Variant array = VarArrayOf({Variant(1), Variant(2)});
  // Many of these are not of their column's type, such as the text "12" for the Smallint, 2.0 for
  // the 32-bit integer and "True" for the Boolean, so even the case without changes goes through
  // conversions.
  std::vector<Variant> good = {Variant(AnsiString("abc")),
                               Variant(WideString(u"x")),
                               Variant(AnsiString()),
                               Variant(AnsiString("\0", 1)),
                               Variant(AnsiString("12")),
                               Variant(7),
                               Variant(2.0),
                               Variant(AnsiString("40")),
                               Variant(AnsiString("1.5")),
                               Variant(3),
                               Variant(AnsiString("True")),
                               Variant(45000.5),
                               Variant()};
  // Each change is a column position and the value to put there. Where two columns fail, the
  // message shows which was converted first, so those cases hold the order of conversion to the
  // encoder's.
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, Variant>> changes;
  } cases[] = {
      {"converted values", {}},
      {"fewer values than columns", {}},
      {"a small integer out of range", {{4, Variant(40000)}}},
      {"a word below zero", {{5, Variant(-1)}}},
      {"a text that is no number", {{6, Variant(AnsiString("x"))}}},
      {"two fixed values failing", {{6, Variant(AnsiString("x"))}, {4, Variant(40000)}}},
      {"a fixed value failing before a text failing", {{4, Variant(40000)}, {3, array}}},
      {"a text failing", {{0, array}}},
      {"a long text", {{0, Variant(AnsiString(20, 'x'))}, {2, Variant(AnsiString(300, 'm'))}}},
      {"a wide text and a number in text columns", {{0, Variant(WideString(u"wide"))}, {2, Variant(12)}}},
  };
  for (const Case& c : cases) {
    std::vector<Variant> v = good;
    for (const auto& [column, value] : c.changes) v[column] = value;
    // Only columns 0 to 4 keep a value; the list of changes cannot shorten the row, so the case is
    // picked by its name.
    if (std::string(c.name) == "fewer values than columns") v.resize(5);
    const std::string expected = message([&] { TRowData::Build(*l, v); });
    EXPECT_EQ(message([&] { TRowValues::Build(*l, v); }), expected) << c.name;
    if (expected != "no error") continue;
    const TRowValues built = TRowValues::Build(*l, v);
    EXPECT_EQ(built.Block(*l), TRowData::Build(*l, v).Bytes()) << c.name;
    EXPECT_TRUE(built.SameValues(*l, TRowValues::FromBlock(*l, TRowData::Build(*l, v).Bytes()))) << c.name;
    EXPECT_EQ(built.Size(), TRowValues::FromBlock(*l, built.Block(*l)).Size()) << c.name;
  }
}

// Across a wide row (more columns than the cells kept on the stack), each
// column read alone is what one walk over all of them reads.
TEST(RowValues, OneCellReadAloneAsInAWalkOverAll) {
  auto l = std::make_shared<TRecordLayout>();
  const TFieldType types[] = {ftString, ftInteger, ftFloat, ftSmallint, ftString, ftDateTime, ftBoolean};
  for (int i = 0; i < 200; ++i) l->Add("C" + std::to_string(i), types[i % 7], 40);
  l->Finish();
  std::vector<Variant> values(200);
  for (int i = 0; i < 200; ++i) {
    const int pick = (i * 7 + i / 7) % 5;  // nulls, empty texts and values spread over the row
    const TFieldType t = types[i % 7];
    if (pick == 0) {
      values[std::size_t(i)] = Null();
    } else if (t == ftString) {
      values[std::size_t(i)] = Variant(
          pick == 1 ? AnsiString() : AnsiString(std::string(std::size_t(i % 37), 'a' + char(i % 26))));
    } else if (t == ftFloat || t == ftDateTime) {
      values[std::size_t(i)] = Variant(i * 1.5);
    } else if (t == ftBoolean) {
      values[std::size_t(i)] = Variant(i % 2 == 0);
    } else {
      values[std::size_t(i)] = Variant(i);
    }
  }
  const TRowValues row = TRowValues::Build(*l, values);
  std::vector<int> all(200);
  for (int i = 0; i < 200; ++i) all[std::size_t(i)] = i;
  std::vector<TCellValue> walked(200);
  row.GetCells(*l, all.data(), all.size(), walked.data());
  std::vector<Variant> unpacked;
  row.Unpack(*l, unpacked);
  for (int i = 0; i < 200; ++i) {
    TCellValue alone;
    row.GetCells(*l, &i, 1, &alone);
    // All four members are compared whatever the kind, so those a kind does not use have to come
    // out alike as well.
    EXPECT_EQ(alone.Kind, walked[std::size_t(i)].Kind) << i;
    EXPECT_EQ(alone.Integer, walked[std::size_t(i)].Integer) << i;
    EXPECT_EQ(alone.Float, walked[std::size_t(i)].Float) << i;
    EXPECT_EQ(alone.Text, walked[std::size_t(i)].Text) << i;
    EXPECT_EQ(Describe(row.Get(*l, i)), Describe(unpacked[std::size_t(i)])) << i;
    // Just these two types are compared with the input. An int put in a Smallint column may come
    // back as a variant of another type, which Describe would show as a difference.
    if (types[i % 7] == ftString || types[i % 7] == ftInteger) {
      EXPECT_EQ(Describe(row.Get(*l, i)), Describe(values[std::size_t(i)])) << i;
    }
  }
  // A row of nulls reads null alone too.
  TRowValues none;
  const int column = 150;
  TCellValue cell;
  none.GetCells(*l, &column, 1, &cell);
  EXPECT_EQ(cell.Kind, TCellValue::ckNull);
}

// Cells read one by one through a kept index, in any order and from rows
// taking turns with one index, are what one walk over all of them reads.
TEST(RowValues, OneCellReadThroughAKeptIndexAsInAWalkOverAll) {
  auto l = std::make_shared<TRecordLayout>();
  const TFieldType types[] = {ftString, ftInteger, ftFloat, ftSmallint, ftString, ftWord, ftMemo};
  constexpr int kColumns = 150;
  for (int i = 0; i < kColumns; ++i) l->Add("C" + std::to_string(i), types[i % 7], 40);
  l->Finish();
  auto row = [&](int seed) {
    std::vector<Variant> values(kColumns);
    for (int i = 0; i < kColumns; ++i) {
      // The seed moves the pattern: column 0 is null for seed 0, an empty text for seed 1 and
      // three letters for seed 3. The rows therefore place their cells differently, and a position
      // learnt from one can be wrong for another.
      const int pick = (i * 7 + i / 7 + seed) % 5;
      const TFieldType t = types[i % 7];
      if (pick == 0)
        values[std::size_t(i)] = Null();
      else if (t == ftString || t == ftMemo)
        values[std::size_t(i)] =
            Variant(pick == 1 ? AnsiString() : AnsiString(std::size_t((i + seed) % 150), 'k'));
      else if (t == ftFloat)
        values[std::size_t(i)] = Variant(i * 0.25 + seed);
      else
        values[std::size_t(i)] = Variant(i + seed);
    }
    return TRowValues::Build(*l, values);
  };
  const TRowValues rows[] = {row(0), row(1), row(3), TRowValues()};
  std::vector<int> all(kColumns);
  for (int i = 0; i < kColumns; ++i) all[std::size_t(i)] = i;
  std::vector<int> orders[3] = {all, {all.rbegin(), all.rend()}, {}};
  // 37 and 150 share no factor, so this visits every column once: 11, 48, 85, 122, then 159 - 150
  // = 9.
  for (int i = 0; i < kColumns; ++i) orders[2].push_back((i * 37 + 11) % kColumns);  // jumps both ways
  // Adds an index below zero, the same column twice running and jumps between the two ends; for -1
  // the two routes just have to agree.
  orders[2].insert(orders[2].end(), {-1, 5, 5, 149, 0, 149});
  // Made once and not reset between rows, orders or passes, so what it remembers of one row must
  // not be used for the next.
  TCellIndex index;
  for (const std::vector<int>& order : orders)
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t r = 0; r < std::size(rows); ++r) {
        std::vector<TCellValue> walked(order.size());
        rows[r].GetCells(*l, order.data(), order.size(), walked.data());
        for (std::size_t k = 0; k < order.size(); ++k) {
          TCellValue cell;
          // Rows take turns with the index within the second pass.
          const TRowValues& read = pass == 1 && k % 3 == 1 ? rows[(r + 1) % std::size(rows)] : rows[r];
          // Leaves the index on another row just before the read under test.
          if (&read != &rows[r]) read.GetCell(*l, order[k], cell, index);
          rows[r].GetCell(*l, order[k], cell, index);
          EXPECT_EQ(cell.Kind, walked[k].Kind) << r << " column " << order[k];
          EXPECT_EQ(cell.Integer, walked[k].Integer) << r << " column " << order[k];
          EXPECT_EQ(cell.Float, walked[k].Float) << r << " column " << order[k];
          EXPECT_EQ(cell.Text, walked[k].Text) << r << " column " << order[k];
          // Equal addresses mean that both routes point at the same stored bytes and neither hands
          // out a copy.
          EXPECT_EQ(cell.Text.data(), walked[k].Text.data()) << r << " column " << order[k];
        }
      }
}

TEST(RowValues, NullAndEmptyCellsTakeNoRoom) {
  auto l = std::make_shared<TRecordLayout>();
  for (int i = 0; i < 64; ++i) l->Add("T" + std::to_string(i), i % 4 == 0 ? ftFloat : ftString, 255);
  l->Finish();
  std::vector<Variant> values(64, Null());
  // Odd columns are all texts, as the floats sit at multiples of 4; column 3 is then overwritten
  // with the one text that takes room.
  for (int i = 1; i < 64; i += 2) values[std::size_t(i)] = Variant(AnsiString());
  values[3] = Variant(AnsiString("EC01"));
  TRowValues r = TRowValues::Build(*l, values);
  // Size, two flag bits per column, and one stored text with its length.
  EXPECT_EQ(r.Size(), 4u + 16u + 1u + 4u);
  // The row takes 25 bytes, 16 of them the flags (64 columns at two bits are 128 bits), so the
  // division by 4 asks for a block of at least 104.
  EXPECT_LT(r.Size(), TRowData::Build(*l, values).Size() / 4);
}

TEST(RowValues, CorruptBlocksAreRefused) {
  auto l = Layout();
  std::vector<Variant> values(l->Columns.size(), Null());
  values[0] = Variant(AnsiString("abc"));
  std::string block = TRowValues::Build(*l, values).Block(*l);
  EXPECT_THROW(TRowValues::FromBlock(*l, block.substr(0, block.size() - 1)), EDatabaseError);
  EXPECT_THROW(TRowValues::FromBlock(*l, block.substr(0, 3)), EDatabaseError);
  std::string bad = block;
  // The offsets of the variable-size values follow the null bits and the fixed-size values, so
  // this index hits the first byte of the first offset.
  bad[l->NullBytes + l->FixedSize] = char(0x7F);  // the first offset past the end
  EXPECT_THROW(TRowValues::FromBlock(*l, bad), EDatabaseError);
}

}  // namespace
