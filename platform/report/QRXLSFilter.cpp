#include "platform/report/QRXLSFilter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace vcl {

bool TryPlainDecimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  p += negative;
  const char* const first = p;
  // The digits as one integer; more than 15 significant ones are refused
  // below, so that a wrapped value is never used.
  std::uint64_t digits = 0;
  while (p != end && unsigned(*p - '0') < 10) digits = digits * 10 + unsigned(*p++ - '0');
  const std::ptrdiff_t whole = p - first;
  std::ptrdiff_t decimals = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    while (p != end && unsigned(*p - '0') < 10) digits = digits * 10 + unsigned(*p++ - '0');
    decimals = p - fraction;
  }
  if (p != end || whole + decimals == 0 || decimals > 22) return false;
  // Leading zeros (before and after the point) are no significant digits.
  std::ptrdiff_t zeros = 0;
  for (const char* q = first; q != p && (*q == '0' || *q == '.'); ++q) zeros += *q == '0';
  if (whole + decimals - zeros > 15) return false;
  const double v = double(digits) / kPowers[decimals];
  value = negative ? -v : v;
  return true;
}

bool IsShortDecimal(double value) {
  // 10^0 .. 10^19, exact doubles.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  const double magnitude = std::fabs(value);
  // Below 0.0001 the text has an exponent; from 10^15 on it has more digits.
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return false;
  // k such that magnitude * 10^k has 15 digits: from the binary exponent,
  // floor(log10) is d or d + 1, so that the value scaled for d lies below
  // 10^16 and one digit less is taken when it reaches 10^15. Without a
  // branch: whichever it is, the machine need not guess.
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = int((bits >> 52) & 0x7FF) - 1023;
  // floor(binary * log10(2)), exact for |binary| < 1650, in integers.
  int k = 14 - ((binary * 78913) >> 18);
  k -= magnitude * kPowers[k] >= 1e15;
  if (k < 0 || k > 18) return false;
  // The nearest integer m of the scaled value (below 2^52, where adding
  // and taking away 2^52 rounds to an integer). Any decimal m / 10^k with m
  // below 10^15 that reads back as the value proves it short: its 15-digit
  // text is that decimal. A whole number is its own: m is then exact.
  constexpr double kTwo52 = 4503599627370496.0;
  const double m = (magnitude * kPowers[k] + kTwo52) - kTwo52;
  return m < 1e15 && m / kPowers[k] == magnitude;
}

TQRXLSFilter::TQRXLSFilter(const AnsiString& fileName) : fileName_(fileName) {}

TQRXLSFilter::~TQRXLSFilter() = default;

void TQRXLSFilter::CreateStream(const AnsiString& fileName) {
  fileName_ = fileName;
  sheet_ = nullptr;
  book_.reset();
  file_ = std::make_unique<TReplacingFile>(fileName);
  book_ = std::make_unique<TBiffWorkbook>();
  sheet_ = &book_->AddSheet(SheetName);
}

void TQRXLSFilter::CheckOpen() const {
  if (sheet_ == nullptr)
    throw EBiffError("The XLS file \"" + fileName_ + "\" is not open: CreateStream comes before the cells");
}

void TQRXLSFilter::WriteData(int cellType, int row, int col, const AnsiString& text) {
  CheckOpen();
  switch (cellType) {
    case XLSCellNumber: {
      double value = 0;
      if (!TryPlainDecimal(text, value) && !TryStrToFloat(text, value))
        throw EBiffError("The number cell at row " + IntToStr(row) + ", column " + IntToStr(col) +
                         " has the text \"" + text + "\", which is not a number");
      sheet_->SetNumber(row, col, value);
      break;
    }
    case XLSCellText:
      sheet_->SetText(row, col, Widen(text));
      break;
    default:
      throw EBiffError("Unknown cell type " + IntToStr(cellType) + " of the cell at row " + IntToStr(row) +
                       ", column " + IntToStr(col) + ": 2 is a number, 3 a text");
  }
}

void TQRXLSFilter::WriteNumber(int row, int col, double value) {
  CheckOpen();
  if (IsShortDecimal(value)) {
    sheet_->SetNumber(row, col, value);
    return;
  }
  // Zero's text is "0", a plus zero, whatever the sign of value.
  if (value == 0) {
    sheet_->SetNumber(row, col, 0.0);
    return;
  }
  WriteData(XLSCellNumber, row, col, FloatToStr(value));
}

std::u16string_view TQRXLSFilter::Widen(const AnsiString& text) {
  // ASCII is the same in every code page: widened here, without a converter.
  wide_.resize(text.size());
  size_t i = 0;
  for (; i < text.size() && static_cast<unsigned char>(text[i]) < 0x80; ++i) wide_[i] = char16_t(text[i]);
  if (i == text.size()) return wide_;
  // A character is never more than one UTF-16 unit a byte.
  const int n =
      MultiByteToWideChar(CodePage, 0, text.data(), int(text.size()), wide_.data(), int(wide_.size()));
  if (n <= 0) throw EBiffError("The text \"" + text + "\" cannot be read in code page " + IntToStr(CodePage));
  wide_.resize(size_t(n));
  return wide_;
}

void TQRXLSFilter::StorePage() { CheckOpen(); }

void TQRXLSFilter::CloseStream() {
  CheckOpen();
  book_->SaveTo(*file_);
  file_->Commit();
  file_.reset();
  book_.reset();
  sheet_ = nullptr;
}

}  // namespace vcl
