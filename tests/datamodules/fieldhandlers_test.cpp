// Field display and entry handlers: masks, display texts and entries per
// date layout as tables, the validation rules with their coded messages,
// the code-entry handlers, the number formats and the lookup checks.
#include "datamodules/FieldHandlers.h"

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateUtils.h"
#include "tests/datamodules/DataModuleFixture.h"

namespace dizo::test {
namespace {

// Checks the conversions between stored values, shown texts and typed entries, first as plain
// functions and then through dataset fields. The table-driven tests call the functions directly
// for date layouts 1 to 5. FieldHandlersTest builds a one-record dataset whose fields are bound to
// dm's handlers, so a SetText runs entry and validation and DisplayText runs the display handler.
// Messages gather in Asked(), which a test clears before it expects an exact list. The lookup
// tests replace the handlers of the F2 window and the validator with their own, and the steps
// inside a test build on the values left by earlier ones.
TEST(FieldMasks, DateMasksPerLayout) {
  struct Case {
    int layout;
    const char* sep;
    const char* date;
    const char* ym;
    const char* year;
  };
  // Each mask ends in ";1; ": the 1 keeps the separators in the edited text, and the space after
  // the last semicolon is the blank character. That is why blank entries reach the handlers as "
  // /  /  " and not as an empty string.
  const Case cases[] = {
      {1, "/", "9999/99/99;1; ", "9999/99;1; ", "9999;1; "},
      {2, "/", "99/99/9999;1; ", "99/9999;1; ", "9999;1; "},
      {3, "-", "99-99-9999;1; ", "99-9999;1; ", "9999;1; "},
      {4, "/", "99/99/99;1; ", "99/99;1; ", "99;1; "},
      {5, ".", "999.99.99;1; ", "999.99;1; ", "999;1; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(DateEditMask(c.layout, c.sep), c.date);
    EXPECT_EQ(YMEditMask(c.layout, c.sep), c.ym);
    EXPECT_EQ(YearEditMask(c.layout), c.year);
  }
  EXPECT_EQ(MDEditMask("/"), "99/99;1; ");
}

TEST(FieldTexts, DatesDisplayAndEntryPerLayout) {
  struct Case {
    int layout;
    const char* shown;  // 15 March 2024
    const char* md;     // 0315
    const char* ym;     // 202403
    const char* year;   // 2024
  };
  // Layout 1 puts the year first, 2 the month and 3 the day. Layouts 4 and 5 count years from
  // 1911, so 2024 is shown as 2024 - 1911 = 113.
  const Case cases[] = {{1, "2024/03/15", "03/15", "2024/03", "2024"},
                        {2, "03/15/2024", "03/15", "03/2024", "2024"},
                        {3, "15/03/2024", "15/03", "03/2024", "2024"},
                        {4, "113/03/15", "03/15", "113/03", "113"},
                        {5, "113/03/15", "03/15", "113/03", "113"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(DBDateToDisplay("20240315", c.layout, "/"), c.shown);
    AnsiString stored;
    // The shown text is fed back as an entry, so display and entry must be exact inverses in each
    // layout.
    EXPECT_TRUE(DateEntryToDB(c.shown, c.layout, "/", stored));
    EXPECT_EQ(stored, "20240315");
    EXPECT_EQ(MDToDisplay("0315", c.layout, "/"), c.md);
    EXPECT_EQ(MDToDB(c.md, c.layout, "/"), "0315");
    EXPECT_EQ(YMToDisplay("202403", c.layout, "/"), c.ym);
    EXPECT_EQ(YearMonthToDB(c.ym, c.layout, "/"), "202403");
    EXPECT_EQ(YearToDisplay("2024", c.layout), c.year);
    EXPECT_EQ(YearToDB(c.year, c.layout), "2024");
  }
  // Layout 4 shows a year below 100 (of the Republic) with two digits.
  EXPECT_EQ(DBDateToDisplay("19940501", 4, "/"), "83/05/01");
  // 1994 - 1911 = 83, which layout 5 pads to three digits, where layout 4 leaves two.
  EXPECT_EQ(DBDateToDisplay("19940501", 5, "/"), "083/05/01");
  EXPECT_EQ(YMToDisplay("199405", 5, "-"), "083-05");
  // A stored value that is not a date is shown as it stands.
  EXPECT_EQ(DBDateToDisplay("20240230", 1, "/"), "20240230");
  EXPECT_EQ(DBDateToDisplay("", 1, "/"), "");
}

TEST(FieldTexts, BlankAndBadEntries) {
  // Starts with a value that is not empty, so the check below proves that a blank entry succeeds
  // and also overwrites the result.
  AnsiString stored = "x";
  EXPECT_TRUE(DateEntryToDB("    /  /  ", 1, "/", stored));
  EXPECT_EQ(stored, "");
  // 2024 is a leap year, but February still ends at 29. Bad dates are reported by the return
  // value, not by an exception.
  EXPECT_FALSE(DateEntryToDB("2024/02/30", 1, "/", stored));
  EXPECT_FALSE(DateEntryToDB("2024/13/01", 1, "/", stored));
  EXPECT_FALSE(DateEntryToDB("ab/cd/efgh", 2, "/", stored));
  EXPECT_EQ(MDToDB("  /  ", 1, "/"), "");
  // Unlike DateEntryToDB, a month-day entry with letters raises EConvertError, so callers have to
  // handle both ways of failing.
  EXPECT_THROW(MDToDB("ab/01", 1, "/"), EConvertError);
  EXPECT_EQ(YearMonthToDB("", 1, "/"), "");
  // "00" is above "0" as text: the validation rejects the month.
  EXPECT_EQ(YearMonthToDB("2024/00", 1, "/"), "202400");
  // A year of "0" is not above "0", so the whole entry becomes empty.
  EXPECT_EQ(YearMonthToDB("0/03", 1, "/"), "");
  // Letters in a year-month give an empty result, not the exception that MDToDB raises.
  EXPECT_EQ(YearMonthToDB("2024/1x", 1, "/"), "");
  // A one-digit month is padded, which keeps the stored form at six characters.
  EXPECT_EQ(YearMonthToDB("2024/3", 1, "/"), "202403");
  // 9 is not a known layout; the answer is empty rather than a guess at the order of the parts.
  EXPECT_EQ(YearMonthToDB("2024/03", 9, "/"), "");
  EXPECT_EQ(YMToDisplay("    03", 1, "/"), "");
  EXPECT_EQ(YMToDisplay("2024", 1, "/"), "");
  EXPECT_EQ(YearToDisplay("", 1), "");
  // An empty year entry stores 0000, or 1911 counted from the Republic.
  for (int layout : {1, 2, 3}) EXPECT_EQ(YearToDB("", layout), "0000");
  // The blank year counts as 0, and 0 + 1911 gives 1911.
  for (int layout : {4, 5}) EXPECT_EQ(YearToDB("", layout), "1911");
  EXPECT_EQ(YearToDB("2024", 7), "");
}

TEST(FieldTexts, ValidationMessages) {
  struct Case {
    const char* stored;
    const char* date;
    const char* ym;
    const char* md;
  };
  // The same stored text goes through all three validators, so a value that suits one is usually
  // an error for the others. An empty result means valid, and blank passes everywhere. The pair
  // 17521231 and 17530101 marks the lower limit: 1 January 1753 is the first date accepted.
  const Case cases[] = {
      {"", "", "", ""},
      {"20240315", "", "100002", "000005"},
      {"20240230", "000005", "100002", "000005"},
      {"17521231", "000005", "200820", "000005"},
      {"17530101", "", "100002", "000005"},
      {"202413", "000005", "100002", "000005"},
      {"175212", "000005", "200820", "000005"},
      {"175312", "000005", "", "000005"},
      {"20240", "000005", "200820", "000005"},
      {"0229", "000005", "200820", ""},
      {"0230", "000005", "200820", "000005"},
      {"1301", "000005", "200820", "000005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The second argument is the edition times ten, so 50 below is edition 5.0. Month-days carry
    // no year and take no edition.
    EXPECT_EQ(DateValueError(c.stored, 90), c.date);
    EXPECT_EQ(YMValueError(c.stored, 90), c.ym);
    EXPECT_EQ(MDValueError(c.stored), c.md);
  }
  // Edition 5.0 has no year range for year-months.
  EXPECT_EQ(YMValueError("175212", 50), "");
  // The same five characters gave 200820 under edition 90: there the year range answers first,
  // here the general year-month error does.
  EXPECT_EQ(YMValueError("20240", 50), "100002");
  EXPECT_EQ(YMValueError("202413", 50), "100002");

  struct TimeCase {
    const char* stored;
    const char* error;
  };
  // A time is exactly four digits, with hours to 23 and minutes to 59. "930" fails for its missing
  // zero even though it could be read as half past nine.
  for (const TimeCase& c :
       {TimeCase{"", ""}, TimeCase{"0000", ""}, TimeCase{"2359", ""}, TimeCase{"2400", "100187"},
        TimeCase{"1260", "100187"}, TimeCase{"930", "100187"}, TimeCase{"9a30", "100187"}}) {
    EXPECT_EQ(TimeValueError(c.stored), c.error) << c.stored;
  }
  // Days run from 01 to 31 without regard to a month, and a letter gives the code instead of a
  // conversion error.
  for (const TimeCase& c : {TimeCase{"", ""}, TimeCase{"01", ""}, TimeCase{"31", ""},
                            TimeCase{"32", "000005"}, TimeCase{"00", "000005"}, TimeCase{"x", "000005"}})
    EXPECT_EQ(DayValueError(c.stored), c.error) << c.stored;
  // Blank passes, 0 and 13 fall just outside the range, and the code is the one used for
  // year-months.
  for (const TimeCase& c :
       {TimeCase{"12", ""}, TimeCase{"13", "100002"}, TimeCase{"0", "100002"}, TimeCase{"", ""}})
    EXPECT_EQ(MonthValueError(c.stored), c.error) << c.stored;
}

TEST(FieldTexts, TimesDurationsAndPercentages) {
  EXPECT_EQ(TimeToDisplay("0930"), "09:30");
  EXPECT_EQ(TimeToDisplay(""), "");
  EXPECT_EQ(TimeToDB("  :  "), "");
  // The two halves are trimmed and padded separately: "9 " becomes 09 and "5 " becomes 05.
  EXPECT_EQ(TimeToDB("9 :5 "), "0905");
  EXPECT_THROW(TimeToDB("ab:cd"), EConvertError);
  EXPECT_EQ(DayMonthToDB(" 7"), "07");
  EXPECT_EQ(DayMonthToDB("  "), "");
  EXPECT_THROW(DayMonthToDB("x"), EConvertError);

  struct Duration {
    const char* text;
    bool ok;
    Int64 seconds;
  };
  // 0001:30:00 is 3600 + 30 * 60 = 5400 seconds. Minutes or seconds of 60 and above and negative
  // hours are refused, but letters count as zero: 12:ab:05 is 12 * 3600 + 0 + 5 = 43205.
  for (const Duration& c : {Duration{"0001:30:00", true, 5400}, Duration{"0", true, 0},
                            Duration{"0000:75:00", false, 0}, Duration{"0000:00:60", false, 0},
                            Duration{"-001:00:00", false, 0}, Duration{"12:ab:05", true, 12 * 3600 + 5}}) {
    Int64 seconds = -1;
    EXPECT_EQ(SecondsEntryToDB(c.text, seconds), c.ok) << c.text;
    // The seconds are compared after a success only; what a refused entry leaves in them is not
    // fixed by this test.
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  EXPECT_EQ(SecondsToDisplay(3661), "0001:01:01");
  EXPECT_EQ(SecondsToDisplay(0), "0000:00:00");
  // A negative duration can be shown, with the sign before the padded hours, though the entry side
  // refuses a negative text.
  EXPECT_EQ(SecondsToDisplay(-3661), "-0001:01:01");

  EXPECT_EQ(PercentToDisplay(0.125), "12.50%");
  EXPECT_EQ(PercentToDisplay(1), "100.00%");
  struct Percent {
    const char* text;
    double value;
  };
  // Blanks and the percent sign are dropped before dividing by 100, so "  5.  %" gives 0.05. Text
  // that is no number gives 0 and raises nothing.
  for (const Percent& c : {Percent{" 12.50%", 0.125}, Percent{"12.5", 0.125}, Percent{"  5.  %", 0.05},
                           Percent{"abc", 0}, Percent{"", 0}, Percent{"12%", 0.12}}) {
    EXPECT_DOUBLE_EQ(PercentToDB(c.text), c.value) << c.text;
  }
  // The stored text is 8 digits of date, 6 of time and 3 of milliseconds. The separator argument
  // applies to the date; the time parts are joined by colons.
  EXPECT_EQ(DBDateTimeToDisplay("20240315093005123", 1, "/"), "2024/03/15 09:30:05:123");
  EXPECT_EQ(DBDateTimeToDisplay("", 1, "/"), "");
}

TEST(FieldTexts, NumberFormats) {
  AnsiString format = "keep";
  // Zero decimals does not mean a whole number: up to seven places are shown when they are there.
  NumberFieldDisplayFormat(0, format);
  EXPECT_EQ(format, "#,##0.#######");
  NumberFieldDisplayFormat(2, format);
  EXPECT_EQ(format, "#,##0.00");
  NumberFieldDisplayFormat(11, format);
  EXPECT_EQ(format, "#,##0.00000000000");
  // A negative count leaves the format alone, so it still holds the eleven places set just before.
  NumberFieldDisplayFormat(-1, format);
  EXPECT_EQ(format, "#,##0.00000000000");
  // The edit format has no thousands separator, so the text being edited holds no grouping commas.
  NumberFieldEditFormat(format);
  EXPECT_EQ(format, "##0.#######");
}

// The handlers on the fields of a dataset.
class FieldHandlersTest : public DataModuleFixture {
 protected:
  // The base SetUp has to run first, because dm is used right after it as the owner of the dataset
  // and the target of the handlers.
  void SetUp() override {
    DataModuleFixture::SetUp();
    ds = new TClientDataSet(dm);
    ds->SetName("cdsTest");
    // The sizes of the first three fields fit the stored forms exactly: yyyymmdd, yyyymm and mmdd.
    ds->FieldDefs().Add("TA003", ftString, 8);
    ds->FieldDefs().Add("TA004", ftString, 6);
    ds->FieldDefs().Add("TA005", ftString, 4);
    ds->FieldDefs().Add("TA006", ftDate, 0);
    ds->FieldDefs().Add("TA007", ftFloat, 0);
    ds->FieldDefs().Add("TA008", ftInteger, 0);
    ds->FieldDefs().Add("TA009", ftString, 10);
    ds->FieldDefs().Add("TA010", ftString, 4);
    ds->FieldDefs().Add("TA011", ftString, 20);
    ds->FieldDefs().Add("TA012", ftString, 20);
    // The fields are built from the definitions above, so this must come after the last Add and
    // before the first FieldByName.
    ds->CreateDataSet();
    date = ds->FieldByName("TA003");
    date->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldGetText);
    date->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldSetText);
    date->OnValidate = Bind<TdmRadical>(dm, &TdmRadical::DateFieldValidate);
    ym = ds->FieldByName("TA004");
    ym->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::YMFieldGetText);
    ym->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::YMFieldSetText);
    ym->OnValidate = Bind<TdmRadical>(dm, &TdmRadical::YMFieldValidate);
    md = ds->FieldByName("TA005");
    md->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::MDFieldGetText);
    md->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::MDFieldSetText);
    md->OnValidate = Bind<TdmRadical>(dm, &TdmRadical::MDFieldValidate);
    // A true date field shares the text handlers of the string date but has no OnValidate, so a
    // bad entry has to be refused in DateFieldSetText itself.
    realDate = ds->FieldByName("TA006");
    realDate->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldGetText);
    realDate->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::DateFieldSetText);
    percent = ds->FieldByName("TA007");
    percent->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::PercentFieldGetText);
    percent->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::PercentFieldSetText);
    seconds = ds->FieldByName("TA008");
    seconds->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::SecondFldGetText);
    seconds->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::SecondFldSetText);
    // No handlers are bound here; the code-entry and lookup tests pass this field to dm's methods
    // directly.
    code = ds->FieldByName("TA009");
    time = ds->FieldByName("TA010");
    time->OnGetText = Bind<TdmRadical>(dm, &TdmRadical::TimeFieldGetText);
    time->OnSetText = Bind<TdmRadical>(dm, &TdmRadical::TimeFieldSetText);
    time->OnValidate = Bind<TdmRadical>(dm, &TdmRadical::TimeFieldValidate);
    // Leaves the dataset in insert state, which the fields need to take values and the validation
    // needs to act at all.
    ds->Append();
  }

 public:
  // These members are public because a test forms pointers such as &FieldHandlersTest::ym, which
  // protected access would not allow from the derived test class.
  TClientDataSet* ds = nullptr;
  TField *date, *ym, *md, *realDate, *percent, *seconds, *code, *time;
};

TEST_F(FieldHandlersTest, EntriesAndDisplayThroughTheFieldsPerLayout) {
  struct Case {
    int layout;
    const char* sep;
    const char* dateText;
    const char* ymText;
    const char* mdText;
  };
  const Case cases[] = {{1, "/", "2024/03/15", "2024/03", "03/15"},
                        {2, "-", "03-15-2024", "03-2024", "03-15"},
                        {3, ".", "15.03.2024", "03.2024", "15.03"},
                        {4, "/", "113/03/15", "113/03", "03/15"},
                        {5, "/", "113/03/15", "113/03", "03/15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // The handlers were bound once in SetUp, so they must read layout and separator from dm at
    // each call for this loop to pass.
    dm->DateType = c.layout;
    dm->DateSeparator = c.sep;
    date->SetText(c.dateText);
    EXPECT_EQ(date->AsString(), "20240315");
    EXPECT_EQ(date->DisplayText(), c.dateText);
    ym->SetText(c.ymText);
    EXPECT_EQ(ym->AsString(), "202403");
    EXPECT_EQ(ym->DisplayText(), c.ymText);
    md->SetText(c.mdText);
    EXPECT_EQ(md->AsString(), "0315");
    EXPECT_EQ(md->DisplayText(), c.mdText);
    realDate->SetText(c.dateText);
    EXPECT_EQ(realDate->AsDateTime(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(realDate->DisplayText(), c.dateText);
    AnsiString mask;
    dm->DateFieldEditMask(mask);
    EXPECT_EQ(mask, DateEditMask(c.layout, c.sep));
  }
  EXPECT_TRUE(Asked().empty());
}

TEST_F(FieldHandlersTest, AnInvalidDateShowsItsMessageAndKeepsTheOldValue) {
  dm->DateType = 1;
  dm->DateSeparator = "/";
  date->SetText("2024/03/15");
  // An impossible day, a real date before 1753 and plain letters fail for different reasons, yet
  // each must give the same message exactly once.
  for (const char* bad : {"2024/02/30", "1752/12/31", "abcd/ef/gh"}) {
    SCOPED_TRACE(bad);
    Asked().clear();
    EXPECT_THROW(date->SetText(bad), EAbort);
    EXPECT_EQ(date->AsString(), "20240315");
    EXPECT_EQ(Asked(), std::vector<AnsiString>{"E000005"});
  }
  realDate->SetText("2024/03/15");
  Asked().clear();
  EXPECT_THROW(realDate->SetText("2024/02/30"), EAbort);
  EXPECT_EQ(realDate->AsDateTime(), EncodeDate(2024, 3, 15));
  EXPECT_EQ(Asked(), std::vector<AnsiString>{"E000005"});
  // A blank entry clears the field.
  date->SetText("    /  /  ");
  EXPECT_TRUE(date->AsString().empty());
  realDate->SetText("    /  /  ");
  // The blank entry makes the date field null, not a date of zero.
  EXPECT_TRUE(realDate->IsNull());
}

TEST_F(FieldHandlersTest, ValidationRulesShowTheirCodes) {
  dm->DateType = 1;
  dm->DateSeparator = "/";
  struct Case {
    // A pointer to member lets the table name a field, which the loop then resolves on the running
    // test object.
    TField* FieldHandlersTest::*field;
    const char* text;
    const char* asked;
  };
  const Case cases[] = {
      {&FieldHandlersTest::ym, "2024/13", "E100002"}, {&FieldHandlersTest::ym, "1700/01", "E200820"},
      {&FieldHandlersTest::md, "02/30", "E000005"},   {&FieldHandlersTest::md, "13/01", "E000005"},
      {&FieldHandlersTest::time, "24:00", "E100187"}, {&FieldHandlersTest::seconds, "0000:75:00", "E100187"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Asked().clear();
    TField* f = this->*c.field;
    // The old value is read before the attempt, since a refused entry must leave the field
    // untouched.
    const AnsiString before = f->AsString();
    EXPECT_THROW(f->SetText(c.text), EAbort);
    EXPECT_EQ(f->AsString(), before);
    EXPECT_EQ(Asked(), std::vector<AnsiString>{c.asked});
  }
  // The leap day passes in any year.
  md->SetText("02/29");
  EXPECT_EQ(md->AsString(), "0229");
  time->SetText("09:30");
  EXPECT_EQ(time->DisplayText(), "09:30");
  seconds->SetText("0001:30:00");
  EXPECT_EQ(seconds->AsInteger(), 5400);
  EXPECT_EQ(seconds->DisplayText(), "0001:30:00");
  percent->SetText("12.50%");
  EXPECT_DOUBLE_EQ(percent->AsFloat(), 0.125);
  EXPECT_EQ(percent->DisplayText(), "12.50%");
  // Outside edit and insert nothing is validated.
  ds->Post();
  Asked().clear();
  // With the validator detached, the impossible date can be stored. The direct call after Post
  // then meets a bad value while browsing and must stay silent.
  date->OnValidate = nullptr;
  ds->Edit();
  date->SetAsString("20240230");
  ds->Post();
  dm->DateFieldValidate(date);
  EXPECT_TRUE(Asked().empty());
}

TEST(CheckCodes, TheNextCheckCodeKeepsTheWidthOfTheCode) {
  struct Case {
    const char* code;
    const char* next;
  };
  // The width is a minimum: 09 becomes 10 and 99 grows to 100. Blanks around the code are trimmed
  // first, and an empty code counts from zero to "1".
  for (const Case& c : {Case{"05", "06"}, Case{"63", "64"}, Case{"09", "10"}, Case{"99", "100"},
                        Case{"5", "6"}, Case{"005", "006"}, Case{" 07 ", "08"}, Case{"", "1"}})
    EXPECT_EQ(NextCheckCode(c.code), c.next) << c.code;
}

TEST_F(FieldHandlersTest, CodeEntryBySetting) {
  host->F2Window->Handlers["F2GetData"] = [](std::vector<Variant>&) {
    return Variant();  // the lookup window answers through its by-reference result
  };
  // Reads the check code out of the latest F2GetData call; "none" tells that the window has not
  // been asked yet.
  auto askedCode = [&] {
    const auto* call = host->F2Window->Last("F2GetData");
    return call != nullptr ? VarToStr(call->Args[0][1]) : AnsiString("none");
  };
  owner->Mark = true;
  broker->SetSysValue("SYS053", "1");
  // With setting 1 the converted text is stored without opening the lookup.
  dm->BarCodeFieldSetText(code, "AB");
  EXPECT_EQ(code->AsString(), "db(AB)");
  EXPECT_EQ(askedCode(), "none");

  // Setting 2 asks with 64, the code after the 63 that setting 3 uses. The customer codes 62 and
  // 61 below pair up in the same way.
  broker->SetSysValue("SYS053", "2");
  dm->BarCodeFieldSetText(code, "AB");
  EXPECT_EQ(askedCode(), "64");
  EXPECT_EQ(code->AsString(), "db(AB)");  // nothing found: the converted text

  broker->SetSysValue("SYS053", "3");
  dm->BarCodeFieldSetText(code, "CD");
  EXPECT_EQ(askedCode(), "63");

  broker->SetSysValue("SYS053", "9");
  // An unknown setting ignores the entry, so the value from the previous step stays.
  dm->BarCodeFieldSetText(code, "EF");
  EXPECT_EQ(code->AsString(), "db(CD)");  // left as it was

  // An empty entry clears the field even while the unknown setting is active.
  dm->BarCodeFieldSetText(code, "");
  EXPECT_EQ(code->AsString(), "");

  broker->SetSysValue("SYS054", "2");
  dm->CustomerFieldSetText(code, "K1");
  EXPECT_EQ(askedCode(), "62");
  broker->SetSysValue("SYS054", "3");
  dm->CustomerFieldSetText(code, "K1");
  EXPECT_EQ(askedCode(), "61");
  // A given check code with a leading zero keeps it.
  broker->SetSysValue("SYS055", "2");
  dm->ProviderFieldSetText(code, "P1", "05");
  EXPECT_EQ(askedCode(), "06");
}

TEST_F(FieldHandlersTest, LookupChecks) {
  int asked = 0;
  bool found = false;
  // Stands in for the validator: args[3] carries the key values and args[4] takes the answer.
  // Capturing by reference lets the test change found later without a new handler.
  host->Validator->Handlers["CheckValue"] = [&](std::vector<Variant>& args) {
    ++asked;
    args[4] = VarArrayOf({"Name of " + VarToStr(args[3][0]), "Unit"});
    return Variant(found);
  };
  code->SetDisplayLabel("Item");
  Variant result;
  // An empty field asks nothing.
  EXPECT_TRUE(dm->LookupCheck(code, "INVMB", "01", Variant(), result, "E"));
  EXPECT_EQ(asked, 0);

  code->SetAsString("P1");
  // The last argument picks the reaction to a missing value: E shows an error and aborts, N
  // returns false quietly, and W asks, where Cancel aborts and OK returns false.
  EXPECT_THROW(dm->LookupCheck(code, "INVMB", "01", Variant(), result, "E"), EAbort);
  EXPECT_EQ(Asked().back(), "E000001");
  EXPECT_FALSE(dm->LookupCheck(code, "INVMB", "01", Variant(), result, "N"));
  driver.AnswerWith(mrCancel);
  EXPECT_THROW(dm->LookupCheck(code, "INVMB", "01", Variant(), result, "W"), EAbort);
  EXPECT_EQ(Asked().back(), "W000004");
  driver.AnswerWith(mrOk);
  EXPECT_FALSE(dm->LookupCheck(code, "INVMB", "01", Variant(), result, "W"));

  found = true;
  // The returned values go to the listed fields in order, the first to TA011 and the second to
  // TA012.
  EXPECT_TRUE(dm->LookupAndFill(code, "INVMB", "01", Variant(), "TA011,TA012", "E"));
  EXPECT_EQ(ds->FieldByName("TA011")->AsString(), "Name of P1");
  EXPECT_EQ(ds->FieldByName("TA012")->AsString(), "Unit");
  Variant counted;
  EXPECT_TRUE(dm->LookupCounted(code, "INVMB", counted, Variant(), "01"));
  ASSERT_TRUE(counted.IsArray());
  // Element 0 holds the number of values and the values start at 1, so the second one, "Unit",
  // sits at index 2.
  EXPECT_EQ(counted[0].AsInteger(), 2);
  EXPECT_EQ(counted[2].AsString(), "Unit");

  // An emptied field empties its targets.
  code->SetAsString("");
  EXPECT_TRUE(dm->ValidateAndFill(code, "INVMB", "01", "TA011,TA012", "E"));
  EXPECT_EQ(ds->FieldByName("TA011")->AsString(), "");
  EXPECT_EQ(ds->FieldByName("TA012")->AsString(), "");
}

TEST_F(FieldHandlersTest, DuplicateKeyCheck) {
  bool exists = true;
  // Here a hit is the bad case: true from the validator means the key is taken, and
  // CheckDuplicateKey then fails.
  host->Validator->Handlers["CheckValue"] = [&](std::vector<Variant>&) { return Variant(exists); };
  code->SetDisplayLabel("Number");
  code->SetAsString("0001");
  EXPECT_THROW(dm->CheckDuplicateKey(code, "ECOTA", "02", "", "E"), EAbort);
  EXPECT_EQ(Asked().back(), "E000002");
  driver.AnswerWith(mrOk);
  EXPECT_FALSE(dm->CheckDuplicateKey(code, "ECOTA", "02", "TA009", "W"));
  EXPECT_EQ(Asked().back(), "W000005");
  exists = false;
  EXPECT_TRUE(dm->CheckDuplicateKey(code, "ECOTA", "02", "", "E"));

  // A validator that fails reports it instead of accepting the key.
  host->Validator->Handlers["CheckValue"] = [](std::vector<Variant>&) -> Variant {
    throw EOleException("validator down");
  };
  // Caught by hand rather than with EXPECT_THROW, because the message must name both the field's
  // label and the cause.
  try {
    dm->CheckDuplicateKey(code, "ECOTA", "02", "", "E");
    ADD_FAILURE() << "accepted";
  } catch (const EOleError& e) {
    EXPECT_NE(e.Message.find("Number"), std::string::npos);
    EXPECT_NE(e.Message.find("validator down"), std::string::npos);
  }
  broker->Validator = OleObject();
  EXPECT_THROW(dm->CheckDuplicateKey(code, "ECOTA", "02", "", "E"), EOleError);

  // Browsing: nothing is asked.
  ds->Post();
  // The validator is still the empty object that made the same call throw above, so passing here
  // proves that the dataset's state is tested first.
  EXPECT_TRUE(dm->CheckDuplicateKey(code, "ECOTA", "02", "", "E"));
}

}  // namespace
}  // namespace dizo::test
