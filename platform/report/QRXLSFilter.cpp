#include "platform/report/QRXLSFilter.h"

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace vcl {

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
      if (!TryStrToFloat(text, value))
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
