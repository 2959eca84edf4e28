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
      sheet_->SetText(row, col, AnsiToWide(text, CodePage));
      break;
    default:
      throw EBiffError("Unknown cell type " + IntToStr(cellType) + " of the cell at row " + IntToStr(row) +
                       ", column " + IntToStr(col) + ": 2 is a number, 3 a text");
  }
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
