// Speed of the XLS export filter: 10,000 rows of 20 columns (5 texts with
// Chinese, 15 numbers given as texts, as an export hands them over) written
// as an .xls file through TQRXLSFilter, against the same cells' texts
// written as CSV with plain stdio. Prints both times and their ratio; the
// target of the exports is at most 3 (this is the writer's share of it).
// After a warm-up the filter and the CSV take turns for fifteen rounds, so
// that both see the same load of the machine; each is timed in processor
// time, and the ratio is that of their best rounds (the medians' beside it).
// Beside them, the same cells written cell by cell through the Excel
// stand-in ("Excel.Application" from the registry), numbers as numbers with
// the integer format on each, as the typed Excel export writes them.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/Seconds.h"
#include "platform/automation/ComServer.h"
#include "platform/report/QRXLSFilter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace vcl;

constexpr int kRows = 10000, kCols = 20, kTextCols = 5;

struct Cells {
  std::vector<std::string> texts;  // row by row, GB bytes
};

const Cells& Sample() {
  static const Cells cells = [] {
    Cells c;
    c.texts.reserve(size_t(kRows) * kCols);
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kCols; ++col) {
        std::string t = col < kTextCols ? (col % 2 ? "变更单" : "ECO-") + std::to_string(r * 7 + col)
                                        : std::to_string(r * 13 % 9973) + "." + std::to_string(col * 7 % 100);
        c.texts.push_back(std::move(t));
      }
    return c;
  }();
  return cells;
}

std::string Target(const char* ext) {
  return std::string(GetTempPath()) + "xlsbench-" + std::to_string(getpid()) + ext;
}

void Xls(const std::string& name) {
  const Cells& cells = Sample();
  TQRXLSFilter filter(name);
  filter.CreateStream(name);
  size_t i = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      filter.WriteData(c < kTextCols ? XLSCellText : XLSCellNumber, r, c, cells.texts[i++]);
  filter.StorePage();
  filter.CloseStream();
}

void Csv(const std::string& name) {
  const Cells& cells = Sample();
  FILE* f = std::fopen(name.c_str(), "wb");
  size_t i = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      std::fputs(cells.texts[i++].c_str(), f);
      std::fputc(c + 1 < kCols ? ',' : '\n', f);
    }
  std::fclose(f);
}

void ExcelStandIn(const std::string& name) {
  const Cells& cells = Sample();
  OleObject excel = CreateOleObject("Excel.Application");
  excel.Set("SheetsInNewWorkbook", 1);
  OleObject book = excel.Get("Workbooks").Invoke("Add");
  OleObject sheet = book.Get("ActiveSheet");
  size_t i = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      OleObject cell = sheet.Get("Cells", {r + 1, c + 1});
      if (c < kTextCols) {
        cell.Set("Value", cells.texts[i++]);
      } else {
        cell.Set("NumberFormatLocal", "0_ ");
        cell.Set("Value", StrToFloat(cells.texts[i++]));
      }
    }
  book.Invoke("SaveAs", {AnsiString(name)});
  excel.Invoke("Quit");
}

}  // namespace

int main() {
  const std::string xls = Target(".xls"), csv = Target(".csv");
  Sample();
  for (int i = 0; i < 3; ++i) {
    Xls(xls);
    Csv(csv);
  }
  std::vector<double> filter, text;
  for (int round = 0; round < 15; ++round) {
    filter.push_back(bench::CpuSeconds([&] { Xls(xls); }));
    text.push_back(bench::CpuSeconds([&] { Csv(csv); }));
  }
  ::unlink(xls.c_str());
  ::unlink(csv.c_str());
  const std::string reg = Target(".reg"), excelFile = Target("-excel.xls");
  WriteFileAtomic(
      reg, std::string("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\"") +
               EXCEL_SERVER_LIBRARY + "\"\r\n");
  setenv("REGISTRY_FILE", reg.c_str(), 1);
  const double excel = bench::Seconds([&] { ExcelStandIn(excelFile); });
  ::unlink(excelFile.c_str());
  ::unlink(reg.c_str());
  const double ratio = bench::Best(filter) / bench::Best(text);
  std::printf("10,000 x 20 cells: filter %.1f ms, CSV %.1f ms, filter/CSV %.2f (best of 15 rounds each)\n",
              bench::Best(filter) * 1e3, bench::Best(text) * 1e3, ratio);
  std::printf("  medians: filter %.1f ms, CSV %.1f ms, filter/CSV %.2f\n", bench::Median(filter) * 1e3,
              bench::Median(text) * 1e3, bench::Median(filter) / bench::Median(text));
  std::printf("target filter/CSV <= 3: %s\n", ratio <= 3 ? "met" : "NOT met");
  std::printf("the same cells through the Excel stand-in: %.1f ms (%.1fx CSV; no target)\n", excel * 1e3,
              excel / bench::Best(text));
  return 0;
}
