// TXLSExport: the exports' .xls file, written through the report
// library's XLS filter; its stream operations do what the filter's do.
#pragma once

#include "platform/report/QRXLSFilter.h"

namespace dizo {

using vcl::AnsiString;

class TXLSExport : public vcl::TQRXLSFilter {
 public:
  explicit TXLSExport(const AnsiString& FileName) : vcl::TQRXLSFilter(FileName) {}
  void CreateStream(const AnsiString& FileName) override { vcl::TQRXLSFilter::CreateStream(FileName); }
  void CloseStream() override { vcl::TQRXLSFilter::CloseStream(); }
};

}  // namespace dizo
