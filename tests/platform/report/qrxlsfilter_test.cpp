// The XLS export filter: typed cells from texts, the texts' code page, the
// errors it raises, and files that appear only when complete.
#include "platform/report/QRXLSFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/report/XlsReadBack.h"

namespace {

using namespace vcl;

// A subclass as the program writes one: its stream operations call the
// inherited ones.
class TXLSExportLike : public TQRXLSFilter {
 public:
  using TQRXLSFilter::TQRXLSFilter;
  // The count goes up before the inherited call, so an opening that throws is counted too. The
  // inherited call does the real work: without it a later WriteData would raise EBiffError.
  void CreateStream(const AnsiString& fileName) override {
    ++created;
    TQRXLSFilter::CreateStream(fileName);
  }
  void CloseStream() override {
    ++closed;
    TQRXLSFilter::CloseStream();
  }
  // The export test expects 1 in each after a full run, so an inherited operation that went
  // through its own virtual a second time would show here.
  int created = 0, closed = 0;
};

// The quick reading of plain decimals gives TryStrToFloat's value, bit for
// bit, and leaves every other text to it.
TEST(QRXLSFilter, PlainDecimalsReadAsTheGeneralPathReadsThem) {
  // Plain tells whether TryPlainDecimal takes the text, not whether the text is a number: "1e3" is
  // one and is still left to the general path.
  struct Case {
    const char* Text;
    bool Plain;
  } cases[] = {
      {"0", true},
      {"-0", true},
      {"12.5", true},
      {".5", true},
      {"5.", true},
      {"-123.456", true},
      {"999999999999999", true},
      {"0.1", true},
      {"1234567.8901234", true},
      {"0.0000000000000000000001", true},
      {"1000000000000000", false},  // 16 digits
      {"1e3", false},
      {"+1", false},
      {"1,5", false},
      {"", false},
      {"-", false},
      {".", false},
      {"1.2.3", false},
      {" 1", false},
      {"nan", false},
      {"0.00000000000000000000001", false},  // 23 decimals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // 42 is the value of no case, so finding it after a refusal shows that the output was left
    // untouched.
    double quick = 42, general = 0;
    EXPECT_EQ(TryPlainDecimal(c.Text, quick), c.Plain);
    if (!c.Plain) {
      EXPECT_EQ(quick, 42);
      continue;
    }
    // The bytes are compared because == holds 0.0 and -0.0 to be equal, and "-0" must keep its
    // sign.
    ASSERT_TRUE(TryStrToFloat(c.Text, general));
    EXPECT_EQ(std::memcmp(&quick, &general, sizeof quick), 0) << quick << " " << general;
  }
  std::mt19937_64 random(7);
  for (int n = 0; n < 100000; ++n) {
    std::string text = random() % 4 == 0 ? "-" : "";
    // At most 15 digits come out in all, the longest that the quick path takes: 8 whole digits
    // leave a fraction of 0 to 7.
    const int whole = int(random() % 9), fraction = int(random() % (16 - whole));
    for (int d = 0; d < whole; ++d) text += char('0' + random() % 10);
    // A text without whole digits gets a point and at least one decimal, since "" and "." are
    // refused. With whole 0 and fraction 0 it becomes something like "-.7"; with whole 3 and
    // fraction 0 it is "123" without a point.
    if (fraction > 0 || whole == 0) text += '.';
    for (int d = 0; d < std::max(fraction, whole == 0 ? 1 : 0); ++d) text += char('0' + random() % 10);
    double quick = 0, general = 0;
    ASSERT_TRUE(TryPlainDecimal(text, quick)) << text;
    ASSERT_TRUE(TryStrToFloat(text, general)) << text;
    ASSERT_EQ(std::memcmp(&quick, &general, sizeof quick), 0) << text;
  }
}

TEST(QRXLSFilter, WritesTypedCellsFromZero) {
  xlstest::ScratchFolder folder;
  const std::string name = folder.File("DIZO27_20250103080509.xls");
  TXLSExportLike filter(name);
  filter.CreateStream(name);
  filter.WriteData(XLSCellText, 0, 0, "单号");  // GB bytes: the sources are compiled to code page 936
  filter.WriteData(XLSCellText, 0, 1, "Qty");
  filter.WriteData(XLSCellText, 1, 0, "ECO-0001");
  filter.WriteData(XLSCellNumber, 1, 1, "5");
  filter.WriteData(XLSCellNumber, 2, 1, "-0.1234567");
  // WriteData accepts the blanks and the exponent, though TryPlainDecimal refuses both.
  filter.WriteData(XLSCellNumber, 3, 1, " 1E-5 ");
  // This cell also comes after one of row 3, so cells need not arrive in row order.
  filter.WriteData(XLSCellText, 2, 0, "");  // an empty value stays an empty text
  // Rows and columns count from 0, and this is the last cell there is: row 65536 and column 256
  // are refused in a later test.
  filter.WriteData(XLSCellText, 65535, 255, "末");
  filter.StorePage();
  filter.CloseStream();
  EXPECT_EQ(filter.created, 1);
  EXPECT_EQ(filter.closed, 1);
  // After CloseStream the folder holds the finished file alone, with no working file beside it.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"DIZO27_20250103080509.xls"});

  const xlstest::Book read = xlstest::ReadXls(name);
  ASSERT_EQ(read.Error, "");
  ASSERT_EQ(read.Sheets.size(), 1u);
  EXPECT_EQ(read.Sheets[0].Name, "Sheet1");
  // Values are compared as the text the reader gives, where numbers look like floats: "5" comes
  // back as "5.0" and " 1E-5 " as "1e-05".
  struct Case {
    int Row, Col, Type;
    std::string Value;
  } cases[] = {
      {0, 0, xlstest::kText, WideToUtf8(u"单号")},
      {0, 1, xlstest::kText, "Qty"},
      {1, 0, xlstest::kText, "ECO-0001"},
      {1, 1, xlstest::kNumber, "5.0"},
      {2, 1, xlstest::kNumber, "-0.1234567"},
      {3, 1, xlstest::kNumber, "1e-05"},
      {2, 0, xlstest::kText, ""},
      {65535, 255, xlstest::kText, WideToUtf8(u"末")},
  };
  for (const Case& c : cases) {
    const xlstest::Cell* cell = read.Find(0, c.Row, c.Col);
    ASSERT_NE(cell, nullptr) << c.Row << "," << c.Col;
    EXPECT_EQ(cell->Type, c.Type) << c.Row << "," << c.Col;
    EXPECT_EQ(cell->Value, c.Value) << c.Row << "," << c.Col;
  }
  // Find would not notice a surplus cell, so the number of cells is compared as well; the empty
  // text counts as one of the eight.
  EXPECT_EQ(read.Cells.size(), std::size(cases));
}

TEST(QRXLSFilter, TextsOfAnotherCodePageArriveAsUnicode) {
  xlstest::ScratchFolder folder;
  const std::string name = folder.File("big5.xls");
  TQRXLSFilter filter(name);
  // The bytes passed to WriteData below are Big5. Read as code page 936 they would give other
  // characters, so the filter has to know the page before the first text.
  filter.CodePage = 950;  // a Big5 interface on a GB system
  filter.CreateStream(name);
  filter.WriteData(XLSCellText, 0, 0, WideToAnsi(u"變更單", 950));
  filter.CloseStream();
  const xlstest::Book read = xlstest::ReadXls(name);
  ASSERT_EQ(read.Error, "");
  ASSERT_NE(read.Find(0, 0, 0), nullptr);
  EXPECT_EQ(read.Find(0, 0, 0)->Value, WideToUtf8(u"變更單"));
}

TEST(QRXLSFilter, RefusesWhatCannotBeACell) {
  xlstest::ScratchFolder folder;
  const std::string name = folder.File("bad.xls");
  TQRXLSFilter filter(name);
  EXPECT_THROW(filter.WriteData(XLSCellText, 0, 0, "x"), EBiffError);  // before CreateStream
  filter.CreateStream(name);
  // There are three kinds of refusal: a number cell whose text is no finite number (1e400 is
  // beyond a double), a position outside 65536 rows by 256 columns, and a type that is neither
  // text nor number.
  struct Case {
    int Type, Row, Col;
    AnsiString Text;
  } cases[] = {
      {XLSCellNumber, 1, 1, "1,234.5"},
      {XLSCellNumber, 1, 1, "12.50%"},
      {XLSCellNumber, 1, 1, ""},
      {XLSCellNumber, 1, 1, "NAN"},
      {XLSCellNumber, 1, 1, "INF"},
      {XLSCellNumber, 1, 1, "1e400"},
      {XLSCellNumber, 1, 1, "abc"},
      {XLSCellNumber, 65536, 0, "1"},
      {XLSCellText, 0, 256, "x"},
      {XLSCellText, -1, 0, "x"},
      {1, 0, 0, "x"},
      {4, 0, 0, "x"},
  };
  for (const Case& c : cases)
    EXPECT_THROW(filter.WriteData(c.Type, c.Row, c.Col, c.Text), EBiffError) << c.Text;
  // EXPECT_THROW cannot look at the message, hence the try block; ADD_FAILURE reports the case
  // where nothing is thrown. The message gives row and column as passed, counted from 0.
  try {
    filter.WriteData(XLSCellNumber, 4, 2, "1,234.5");
    ADD_FAILURE() << "no error";
  } catch (const EBiffError& e) {
    EXPECT_EQ(e.Message,
              "The number cell at row 4, column 2 has the text \"1,234.5\", which is not a number");
  }
  // The refusals must leave the stream usable: it still closes into a workbook that can be read,
  // and none of the refused cells is in it.
  filter.CloseStream();
  const xlstest::Book read = xlstest::ReadXls(name);
  ASSERT_EQ(read.Error, "");
  EXPECT_TRUE(read.Cells.empty());
  EXPECT_THROW(filter.WriteData(XLSCellText, 0, 0, "x"), EBiffError);  // after CloseStream
}

TEST(QRXLSFilter, AnInterruptedExportLeavesNoHalfFile) {
  xlstest::ScratchFolder folder;
  const std::string name = folder.File("export.xls");
  {
    // The older file of that name stays as it was.
    std::ofstream(name) << "older";
    // The filter lives in this block only, so its destructor runs at the closing brace with the
    // stream still open, as it would when an exception unwinds an export.
    TQRXLSFilter filter(name);
    filter.CreateStream(name);
    filter.WriteData(XLSCellText, 0, 0, "half");
    // The export fails here; the filter is freed without CloseStream.
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"export.xls"});
  std::ifstream in(name);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "older");
  {
    // The same without an older file: the name must not appear at all.
    TQRXLSFilter filter(folder.File("new.xls"));
    filter.CreateStream(folder.File("new.xls"));
    filter.WriteData(XLSCellNumber, 0, 0, "1");
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"export.xls"});
}

TEST(QRXLSFilter, AFolderThatCannotTakeTheFileFailsAtCreateStream) {
  xlstest::ScratchFolder folder;
  std::ofstream(folder.File("plain")) << "a file, not a folder";
  // Three ways to fail: the folder does not exist, the supposed folder is a plain file, and the
  // name itself belongs to a folder.
  const std::string names[] = {folder.File("missing/x.xls"), folder.File("plain/x.xls"), folder.Path()};
  for (const std::string& name : names) {
    TQRXLSFilter filter(name);
    EXPECT_THROW(filter.CreateStream(name), EFCreateError) << name;
    // A failed CreateStream leaves the filter as if it had never been opened.
    EXPECT_THROW(filter.WriteData(XLSCellText, 0, 0, "x"), EBiffError) << name;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"plain"});
}

// A number written as a value is the number its FloatToStr text gives: the
// files are the same to the byte, for short decimals (written without the
// text) and for every other value (written through it).
TEST(QRXLSFilter, NumbersWrittenAsValuesMakeTheFileTheirTextsMake) {
  // Short is what IsShortDecimal must answer. False only means that the value goes through its
  // text: 0 is false although "0" reads back as 0.
  const struct {
    double Value;
    bool Short;
  } cases[] = {
      {1234.56, true},
      {5, true},
      {-0.1234567, true},
      {0.0001, true},
      {999999999999999, true},
      {0.1, true},
      {-2147483648.0, true},
      {0.00012345, true},
      {0.05, true},
      {9.5, true},
      {99999.99999, true},
      {100000, true},
      {1, true},
      {123456789012345, true},          // whole, 15 digits
      {4503599627370497.0 / 8, false},  // 15 whole digits and an eighth
      {0.30000000000000004, false},
      {0.00009, false},  // the text has an exponent
      {1e15, false},
      {123456789012345.6, false},
      {1.0 / 3, false},
      {0.1 + 0.2, false},  // 17 digits
      {0, false},
      {-0.0, false},
      {5e-324, false},
      {1.5e300, false},
  };
  std::vector<double> values;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(IsShortDecimal(c.Value), c.Short);
    // The listed values go into both files too, so the zeros and the extremes are also compared
    // byte for byte.
    values.push_back(c.Value);
  }
  std::mt19937_64 random(11);
  for (int n = 0; n < 20000; ++n) {
    // The exponent runs from -20 to 19, so the values of case 1 lie on both sides of the range
    // where a text needs an exponent.
    const double scale = std::pow(10.0, int(random() % 40) - 20);
    switch (n % 3) {
      case 0:
        values.push_back(double(random() % 100000000) / std::pow(10.0, int(random() % 9)));
        break;
      case 1:
        values.push_back(std::uniform_real_distribution<double>(-1, 1)(random) * scale);
        break;
      default:
        // The cast to a signed type comes before the subtraction; in unsigned arithmetic every
        // result below zero would wrap to a huge number.
        values.push_back(double(std::int64_t(random() % 2000000000000000) - 1000000000000000) /
                         std::pow(10.0, int(random() % 16)));
    }
  }
  xlstest::ScratchFolder folder;
  const std::string byText = folder.File("text.xls"), byValue = folder.File("value.xls");
  TQRXLSFilter text(byText), value(byValue);
  text.CreateStream(byText);
  value.CreateStream(byValue);
  for (size_t i = 0; i < values.size(); ++i) {
    // With 200 values a row the columns stay below the limit of 256. Value 20024, the last, lands
    // in row 100, column 24, and both files get the same cells in the same order.
    text.WriteData(XLSCellNumber, int(i / 200), int(i % 200), FloatToStr(values[i]));
    value.WriteNumber(int(i / 200), int(i % 200), values[i]);
  }
  text.CloseStream();
  value.CloseStream();
  std::ifstream a(byText, std::ios::binary), b(byValue, std::ios::binary);
  const std::string bytesA((std::istreambuf_iterator<char>(a)), {}),
      bytesB((std::istreambuf_iterator<char>(b)), {});
  // Two files that both lacked their cells would be equal as well, so the size must show that the
  // cells are there.
  ASSERT_GT(bytesA.size(), values.size() * 14);
  EXPECT_TRUE(bytesA == bytesB);
  // What the file cannot hold fails as its text fails.
  TQRXLSFilter bad(folder.File("bad.xls"));
  bad.CreateStream(folder.File("bad.xls"));
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    EXPECT_THROW(bad.WriteNumber(0, 0, v), EBiffError) << v;
}

// A value is short exactly when its text of FloatToStr reads back as it,
// for decimals of up to 15 digits and their neighbours one unit in the last
// place away, which read back as something else.
TEST(QRXLSFilter, ShortDecimalsAreTheValuesTheirTextsReadBackAs) {
  std::mt19937_64 random(5);
  int shorts = 0;
  for (int n = 0; n < 20000; ++n) {
    // There can be up to three more decimals than digits, which gives zeros after the point: 37
    // with 5 decimals is 0.00037.
    const int digits = 1 + int(random() % 15), decimals = int(random() % (digits + 4));
    std::uint64_t whole = 1;
    for (int d = 0; d < digits; ++d) whole *= 10;
    const double decimal = double(random() % whole) / std::pow(10.0, decimals);
    for (double v : {decimal, std::nextafter(decimal, 0.0), std::nextafter(decimal, 1e300), -decimal}) {
      // Outside this range IsShortDecimal answers false whatever the text does, as for 0 and
      // 0.00009, so the comparison would not hold there.
      if (!(std::fabs(v) >= 1e-4 && std::fabs(v) < 1e15)) continue;
      SCOPED_TRACE(FloatToStr(v));
      const bool readsBack = StrToFloat(FloatToStr(v)) == v;
      ASSERT_EQ(IsShortDecimal(v), readsBack);
      shorts += readsBack;
    }
  }
  // Each round offers two values expected to be short, the decimal and its negative, so 40000 at
  // most. The bound shows that the range check did not skip nearly everything.
  EXPECT_GT(shorts, 16000);
}

}  // namespace
