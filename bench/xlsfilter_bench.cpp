// Speed of the XLS export filter: 10,000 rows of 20 columns (5 texts with
// Chinese, 15 numbers given as texts, as an export hands them over) written
// as an .xls file through TQRXLSFilter, against the same cells' texts
// written as CSV with plain stdio. Prints both times and their ratio; the
// target of the exports is at most 3 (this is the writer's share of it).
// Each is warmed up, then run nine times and the ratio taken of the medians.
// Beside them, the same cells written cell by cell through the Excel
// stand-in ("Excel.Application" from the registry), numbers as numbers with
// the integer format on each, as the typed Excel export writes them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/automation/ComServer.h"
#include "platform/report/QRXLSFilter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace vcl;

constexpr int kRows = 10000, kCols = 20, kTextCols = 5;

struct Cells {
  std::vector<std::string> texts;  // row by row, GB bytes
  std::size_t bytes = 0;
};

const Cells& Sample() {
  static const Cells cells = [] {
    Cells c;
    c.texts.reserve(size_t(kRows) * kCols);
    for (int r = 0; r < kRows; ++r)
      for (int col = 0; col < kCols; ++col) {
        std::string t = col < kTextCols ? (col % 2 ? "变更单" : "ECO-") + std::to_string(r * 7 + col)
                                        : std::to_string(r * 13 % 9973) + "." + std::to_string(col * 7 % 100);
        c.bytes += t.size();
        c.texts.push_back(std::move(t));
      }
    return c;
  }();
  return cells;
}

std::string Target(const char* ext) {
  return std::string(GetTempPath()) + "xlsbench-" + std::to_string(getpid()) + ext;
}

void Xls(benchmark::State& state) {
  const Cells& cells = Sample();
  const std::string name = Target(".xls");
  for (auto _ : state) {
    TQRXLSFilter filter(name);
    filter.CreateStream(name);
    size_t i = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        filter.WriteData(c < kTextCols ? XLSCellText : XLSCellNumber, r, c, cells.texts[i++]);
    filter.StorePage();
    filter.CloseStream();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(cells.bytes));
  ::unlink(name.c_str());
}

void Csv(benchmark::State& state) {
  const Cells& cells = Sample();
  const std::string name = Target(".csv");
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "wb");
    size_t i = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        std::fputs(cells.texts[i++].c_str(), f);
        std::fputc(c + 1 < kCols ? ',' : '\n', f);
      }
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(cells.bytes));
  ::unlink(name.c_str());
}

void ExcelStandIn(benchmark::State& state) {
  const Cells& cells = Sample();
  const std::string reg = Target(".reg"), name = Target("-excel.xls");
  WriteFileAtomic(
      reg, std::string("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\"") +
               EXCEL_SERVER_LIBRARY + "\"\r\n");
  setenv("REGISTRY_FILE", reg.c_str(), 1);
  for (auto _ : state) {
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
  state.SetBytesProcessed(state.iterations() * int64_t(cells.bytes));
  ::unlink(name.c_str());
  ::unlink(reg.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The filter and its anchor nine times each, after a warm-up that fills
  // the allocator and the caches: their medians make the ratio, so that a
  // run disturbed by the machine's other work does not.
  benchmark::RegisterBenchmark("XLS/filter", Xls)
      ->Unit(benchmark::kMillisecond)
      ->MinWarmUpTime(0.3)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("XLS/csv", Csv)
      ->Unit(benchmark::kMillisecond)
      ->MinWarmUpTime(0.3)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("XLS/excel-standin", ExcelStandIn)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto xls = reporter.Median("XLS/filter"), csv = reporter.Median("XLS/csv");
  if (xls == reporter.speed.end() || csv == reporter.speed.end() || xls->second <= 0) return 0;
  const double ratio = csv->second / xls->second;
  std::printf("\n10,000 x 20 cells: filter %.1f ms, CSV %.1f ms, filter/CSV %.2f\n",
              Sample().bytes / xls->second * 1e3, Sample().bytes / csv->second * 1e3, ratio);
  std::printf("target filter/CSV <= 3: %s\n", ratio <= 3 ? "met" : "NOT met");
  auto excel = reporter.speed.find("XLS/excel-standin");
  if (excel != reporter.speed.end() && excel->second > 0)
    std::printf("the same cells through the Excel stand-in: %.1f ms (%.1fx CSV; no target)\n",
                Sample().bytes / excel->second * 1e3, csv->second / excel->second);
  return 0;
}
