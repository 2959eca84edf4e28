// What the change-order window shows without the window: its lists, what
// the system values hide, the rows of the item before the change and the
// key filters.
#include <gtest/gtest.h>

#include <map>

#include "module/Dizo27View.h"

namespace dizo::test {
namespace {

using Column = std::pair<AnsiString, AnsiString>;

TEST(Dizo27View, ListsKeepTheDisplayTextBeforeTheTabAndTheValueAfterIt) {
  struct Case {
    // The member is a reference in a brace-initialised aggregate, so even a list returned by value
    // would live as long as cases.
    const std::vector<AnsiString>& Lines;
    size_t Count;
    const char* First;
    const char* Last;
  } cases[] = {
      {SignOffStatusItems(false), 9, "0.待处理\t0", "N.不运行电子签核\tN"},
      {SignOffStatusItems(true), 9, "0:待处理\t0", "N:不运行电子签核\tN"},
      {ConfirmStateItems(), 4, "Y:已审核\tY", "V:作废\tV"},
      {ItemAttributeItems(), 5, "P:采购件\tP", "C:配置件\tC"},
      {RelationItems(), 4, "1.必选，唯一\t1", "4.任意选\t4"},
      {ApprovalItems(), 3, "Y:已核准\tY", "N:不准交易\tN"},
  };
  for (const Case& c : cases) {
    // A wrong length ends the test here, because front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(c.Lines.size(), c.Count) << c.First;
    EXPECT_EQ(c.Lines.front(), c.First);
    EXPECT_EQ(c.Lines.back(), c.Last);
    for (const AnsiString& line : c.Lines) {
      const size_t tab = line.find('\t');
      ASSERT_NE(tab, AnsiString::npos) << line;
      // The stored value is the display text's first character.
      EXPECT_EQ(line.substr(tab + 1), line.substr(0, 1)) << line;
    }
  }
  // The status being sent has ":" after its value in the head's list too.
  for (bool gridColumn : {false, true}) EXPECT_EQ(SignOffStatusItems(gridColumn)[1], "S:传送中\tS");
  // The next entry is back to "." in the head's list, so the ":" above belongs to the S entry and
  // not to the list.
  EXPECT_EQ(SignOffStatusItems(false)[2], "1.签核中\t1");
}

TEST(Dizo27View, TheRelationTextIsTheLineOfTheValueWithoutItsTab) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "1.必选，唯一"},
      {"2", "2.必选，至少一个"},
      {"3", "3.可选，唯一"},
      {"4", "4.任意选"},
      {"0", ""},
      {"5", ""},
      {"", ""},
      {"12", ""},
      {"A", ""},
  };
  // The whole value has to match: "12" starts with the valid "1" and still gives an empty text.
  for (const auto& [value, text] : cases) EXPECT_EQ(RelationText(value), text) << value;
}

TEST(Dizo27View, SystemValuesHideTheSignOffTheSendCountWorkOrderRoutingAndSmallUnits) {
  struct Case {
    // Keys are looked up as spelt, so the layout has to ask for "Sys024" here, while the edition
    // 50 cases below answer to "SYS024".
    std::map<AnsiString, AnsiString> Values;
    std::vector<AnsiString> Controls;
    std::vector<Column> Hidden;
    // Columns to be made visible are listed explicitly: with "2" the small-unit columns move from
    // Hidden to Shown, whereas a "Y" for the other values adds no entry.
    std::vector<Column> Shown;
  } cases[] = {
      {{{"SYS060", "N"}, {"Sys024", "2"}},
       {"cboTA011"},
       {{"cdsMain", "TA011"}},
       {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}}},
      {{{"SYS042", "N"}, {"Sys024", "2"}},
       {"edTA012"},
       {{"cdsMain", "TA012"}},
       {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}}},
      {{{"SYS078", "N"}, {"SYS079", "N"}, {"Sys024", "2"}},
       {},
       {{"cdsBody1", "TB009"}, {"cdsFoot", "TC011"}, {"cdsFoot", "TC020"}, {"cdsFoot", "TC011C"}},
       {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}}},
      {{{"Sys024", "1"}}, {}, {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}}, {}},
      {{{"Sys024", "0"}}, {}, {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}}, {}},
      // "Y" or an unset value hides nothing of the first four.
      {{{"SYS060", "Y"}, {"SYS042", ""}, {"SYS078", "y"}, {"Sys024", "2"}},
       {},
       {},
       {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}, {"cdsBody1", "TB006"}}},
  };
  for (const Case& c : cases) {
    // A name missing from the map reads as empty, like an unset system value. In the first case
    // SYS042 is missing, so edTA012 stays out of the hidden controls.
    const TSysValueLayout layout = SysValueLayout([&c](const AnsiString& name) {
      auto it = c.Values.find(name);
      return it != c.Values.end() ? it->second : AnsiString();
    });
    EXPECT_EQ(layout.HiddenControls, c.Controls);
    // Vectors compare element by element, so the order in which the layout adds its columns is
    // checked as well.
    EXPECT_EQ(layout.HiddenColumns, c.Hidden);
    EXPECT_EQ(layout.ShownColumns, c.Shown);
  }
}

TEST(Dizo27View, TheItemBeforeTheChangeShowsTheSmallUnitAndWorkOrderTypeByTheSystemValues) {
  const TItemBefore values{"A-100", {"Gear", "M8", "PCS", "BOX"}, "100", "3", "5101", "1.必选，唯一"};
  // The first number of a row is fixed and not its position in the result: without the small unit
  // (4) the batch keeps 5, and the relation (8) comes before the work order type (7).
  const TValueRow item{0, "A-100", true}, name{1, "Gear", true}, spec{2, "M8", true}, unit{3, "PCS", true},
      small{4, "BOX", true}, batch{5, "100", true}, relation{8, "1.必选，唯一", false},
      workOrder{7, "5101", true};
  const TValueRow padded{6, "0003", true}, version{6, "3", true};
  struct Case {
    // "N" pads the version, "3" to "0003", and leaves out the work order row. "Y" adds that row
    // and keeps "3", and an empty value does neither.
    const char* Sys078;
    // The small unit's row appears for "2" and is left out for "0" and "1".
    const char* Sys024;
    std::vector<TValueRow> Rows;
  } cases[] = {
      {"N", "1", {item, name, spec, unit, batch, padded, relation}},
      {"", "2", {item, name, spec, unit, small, batch, version, relation}},
      {"Y", "0", {item, name, spec, unit, batch, version, relation, workOrder}},
      {"Y", "2", {item, name, spec, unit, small, batch, version, relation, workOrder}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ItemBeforeRows(values, c.Sys078, c.Sys024), c.Rows) << c.Sys078 << c.Sys024;

  // A short answer gives empty values; a version that is no number stays as it is.
  const TItemBefore shortRow{"B", {"Bolt"}, "", "V1", "", ""};
  const auto rows = ItemBeforeRows(shortRow, "N", "1");
  // The seven rows are item, name, spec, unit, batch, version and relation, so missing texts still
  // take up a row. The indexes below rely on this count.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[2].Value, "");
  // "N" would pad a number to four digits, but "V1" comes through unchanged.
  EXPECT_EQ(rows[5].Value, "V1");
}

TEST(Dizo27View, EditionFiveHidesLabelsWithTheirControlsAndOneValueHidesTheProcessColumns) {
  using Columns = std::vector<std::pair<AnsiString, AnsiString>>;
  struct Case {
    std::map<AnsiString, AnsiString> Values;
    std::vector<AnsiString> Controls;
    // Compared with the default layout, TC011C comes before TC020 here, and TB006 is in neither
    // list.
    Columns Hidden, Shown;
  } cases[] = {
      {{{"SYS060", "N"}, {"SYS042", "N"}, {"SYS045", "N"}, {"SYS024", "1"}},
       {"cboTA011", "lblTA011", "edTA012", "lblTA012"},
       {{"cdsMain", "TA011"},
        {"cdsMain", "TA012"},
        {"cdsBody1", "TB009"},
        {"cdsFoot", "TC011"},
        {"cdsFoot", "TC011C"},
        {"cdsFoot", "TC020"},
        {"cdsBody1", "TB004C5"},
        {"cdsFoot", "TC005C5"}},
       {}},
      // SYS078 and SYS079 are 9.0's: they hide nothing here.
      {{{"SYS078", "N"}, {"SYS079", "N"}, {"SYS024", "2"}},
       {},
       {},
       {{"cdsBody1", "TB004C5"}, {"cdsFoot", "TC005C5"}}},
  };
  for (const Case& c : cases) {
    const TSysValueLayout layout = SysValueLayout(
        [&c](const AnsiString& name) {
          auto it = c.Values.find(name);
          return it != c.Values.end() ? it->second : AnsiString();
        },
        50);
    EXPECT_EQ(layout.HiddenControls, c.Controls);
    EXPECT_EQ(layout.HiddenColumns, c.Hidden);
    EXPECT_EQ(layout.ShownColumns, c.Shown);
  }
}

TEST(Dizo27View, EditionFivesItemBeforeTheChange) {
  // The item master's answer: name, spec, unit, three more, the small unit.
  const TItemBefore values{"F-1", {"Frame", "L", "PCS", "x", "y", "z", "BOX"}, "50", "2", "5101", "ignored"};
  const TValueRow item{0, "F-1", true}, name{1, "Frame", true}, spec{2, "L", true}, unit{3, "PCS", true},
      small{4, "BOX", true}, batch{5, "50", true}, version{6, "0002", true}, workOrder{7, "5101", true};
  // Edition 50 pads "2" to "0002" under "N" and "Y" alike; the first value decides just the work
  // order row.
  EXPECT_EQ(ItemBeforeRows(values, "N", "1", 50), (std::vector<TValueRow>{item, name, spec, unit, batch, version}));
  EXPECT_EQ(ItemBeforeRows(values, "Y", "2", 50),
            (std::vector<TValueRow>{item, name, spec, unit, small, batch, version, workOrder}));
}

TEST(Dizo27View, ItemAttributesByEdition) {
  const auto& lines50 = ItemAttributeItems(50);
  ASSERT_EQ(lines50.size(), 6u);
  EXPECT_EQ(lines50[4], "F:Feature件\tF");
  EXPECT_EQ(lines50[5], "O:Option件\tO");
  EXPECT_EQ(ItemAttributeItems(90).back(), "C:配置件\tC");
  struct Case {
    const char* Attribute;
    // The same attribute can differ by edition: "C" counts as configured in 90, "F" and "O" in 50.
    // Lower-case "c" counts in neither, so the comparison is case-sensitive.
    bool In90, In50;
  } cases[] = {{"C", true, false}, {"F", false, true}, {"O", false, true}, {"P", false, false}, {"", false, false},
               {"c", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsConfiguredItem(c.Attribute, 90), c.In90) << c.Attribute;
    EXPECT_EQ(IsConfiguredItem(c.Attribute, 50), c.In50) << c.Attribute;
  }
}

TEST(Dizo27View, DigitFiltersPassDigitsBackspaceAndEnterOnlyWhereAllowed) {
  // The bound stays below 127 because a signed 8-bit char cannot go past it, and a loop up to and
  // including 127 would not end.
  for (char key = 1; key < 127; ++key) {
    const bool digit = key >= '0' && key <= '9';
    // Enter (13) is refused here and accepted with the second argument true, the one key on which
    // the two modes differ.
    EXPECT_EQ(DigitKeyPasses(key, false), digit || key == '\b') << int(key);
    EXPECT_EQ(DigitKeyPasses(key, true), digit || key == '\b' || key == '\r') << int(key);
  }
  // Where char is signed this byte is negative, so the digit test must reject values below '0' as
  // well as those above '9'.
  EXPECT_FALSE(DigitKeyPasses(static_cast<char>(0xB0), true));  // a GB lead byte
}

}  // namespace
}  // namespace dizo::test
