// Speed of the data module's .xls export: 10,000 head rows of 20 columns
// (5 texts with Chinese, 15 numbers) written by TdmSingle::ExportToXlsFile,
// the path the program takes (progress window included, offscreen), against
// the same cells' texts written as CSV with plain stdio. Prints both times
// and their ratio against the target of at most 3; beside them, the typed
// workbook export of the same rows through the Excel stand-in (no target).
// The export and the CSV are warmed up, then run nine times each and the
// ratio taken of their medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "datamodules/DocumentOwner.h"
#include "datamodules/ExportComponents.h"
#include "datamodules/dmSingle.h"
#include "dialogs/ExportDialogs.h"
#include "kernel/Brokers.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace vcl;
using namespace dizo;

constexpr int kRows = 10000, kCols = 20, kTextCols = 5;

// The window as the export sees it: no dialog is shown, No to opening.
class TBenchOwner : public TComponent, public IDocumentOwner {
 public:
  TBenchOwner() : TComponent(nullptr) {}
  AnsiString Folder;
  AnsiString ConvertToUI(const AnsiString& Text) override { return Text; }
  AnsiString ConvertToDB(const AnsiString& Text) override { return Text; }
  AnsiString GetLangMessage(const AnsiString&, const AnsiString&, const AnsiString& Default) override {
    return Default;
  }
  AnsiString WorkingFolder() const override { return Folder; }
  void ShowWarningDialog(const AnsiString& Text) override {
    std::fprintf(stderr, "warning: %s\n", Text.c_str());
  }
  void ShowPlainMessage(const AnsiString& Text) override {
    std::fprintf(stderr, "message: %s\n", Text.c_str());
  }
  bool AskYesNo(const AnsiString&) override { return false; }
};

struct World {
  std::string root = std::string(GetTempPath()) + "exportsbench-" + std::to_string(getpid());
  TBenchOwner owner;
  TdmSingle* dm = nullptr;
  TClientDataSet* ds = nullptr;
  std::vector<std::string> texts;  // the cells' texts, header first
  std::size_t bytes = 0;

  World() {
    std::filesystem::create_directories(root);
    const std::string reg = root + "/registry.reg";
    WriteFileAtomic(reg, std::string("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n"
                                     "\"InprocServer32\"=\"") +
                             EXCEL_SERVER_LIBRARY + "\"\r\n");
    setenv("REGISTRY_FILE", reg.c_str(), 1);
    RegisterExportComponents();
    owner.Folder = root + "/";
    dm = CreateDataModule<TdmSingle>(&owner);
    auto* broker = new TBrokers(&owner);
    broker->ProgramID = "DIZO27";
    broker->UserID = "u01";
    dm->Broker = broker;
    ds = new TClientDataSet(dm);
    for (int c = 0; c < kCols; ++c)
      ds->FieldDefs().Add("F" + IntToStr(c), c < kTextCols ? ftString : ftFloat, c < kTextCols ? 20 : 0);
    ds->CreateDataSet();
    for (int c = 0; c < kCols; ++c) ds->Fields()[c]->SetDisplayLabel("栏位" + IntToStr(c));
    for (int r = 0; r < kRows; ++r) {
      ds->Append();
      for (int c = 0; c < kCols; ++c) {
        if (c < kTextCols)
          ds->Fields()[c]->SetAsString(AnsiString(c % 2 ? "变更单" : "ECO-") + IntToStr(r * 7 + c));
        else
          ds->Fields()[c]->SetAsFloat((r * 13 % 9973) + (c * 7 % 100) / 100.0);
      }
      ds->Post();
    }
    // The texts the export writes: labels, then the values as the file gets them.
    for (TField* f : ds->Fields()) texts.push_back(f->DisplayLabel());
    for (ds->First(); !ds->Eof(); ds->Next())
      for (int c = 0; c < kCols; ++c) {
        TField* f = ds->Fields()[c];
        texts.push_back(c < kTextCols ? f->AsString() : FloatToStr(f->AsFloat()));
      }
    for (const std::string& t : texts) bytes += t.size();
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Removes the exported files, so that each export takes the same name.
  void Clean() {
    std::error_code ec;
    std::filesystem::remove_all(root + "/c_data", ec);
  }
};

bool failed = false;  // an export that wrote no file

World& TheWorld() {
  static World world;
  return world;
}

void Export(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    if (!w.dm->ExportToXlsFile(w.ds, nullptr)) {
      failed = true;
      state.SkipWithError("the export failed");
    }
    state.PauseTiming();
    w.Clean();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(w.bytes));
}

void Csv(benchmark::State& state) {
  World& w = TheWorld();
  const std::string name = w.root + "/cells.csv";
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "wb");
    for (size_t i = 0; i < w.texts.size(); ++i) {
      std::fputs(w.texts[i].c_str(), f);
      std::fputc((i + 1) % kCols != 0 ? ',' : '\n', f);
    }
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(w.bytes));
}

void TypedWorkbook(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    if (!w.dm->ExportToExcel(w.ds, nullptr, true)) {
      failed = true;
      state.SkipWithError("the export failed");
    }
    state.PauseTiming();
    w.Clean();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(w.bytes));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The export and its anchor nine times each, after a warm-up that fills
  // the allocator and the caches: their medians make the ratio, so that a
  // run disturbed by the machine's other work does not.
  benchmark::RegisterBenchmark("Export/xls", Export)
      ->Unit(benchmark::kMillisecond)
      ->MinWarmUpTime(0.3)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("Export/csv", Csv)
      ->Unit(benchmark::kMillisecond)
      ->MinWarmUpTime(0.3)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("Export/excel-standin", TypedWorkbook)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto xls = reporter.Median("Export/xls"), csv = reporter.Median("Export/csv");
  if (failed) return 1;
  if (xls == reporter.speed.end() || csv == reporter.speed.end() || xls->second <= 0) return 0;
  const double bytes = double(TheWorld().bytes), ratio = csv->second / xls->second;
  std::printf("\n10,000 x 20 cells: ExportToXlsFile %.1f ms, CSV %.1f ms, export/CSV %.2f\n",
              bytes / xls->second * 1e3, bytes / csv->second * 1e3, ratio);
  std::printf("target export/CSV <= 3: %s\n", ratio <= 3 ? "met" : "NOT met");
  for (const auto& [name, speed] : reporter.speed)
    if (name.rfind("Export/excel-standin", 0) == 0 && speed > 0)
      std::printf("the typed workbook through the Excel stand-in: %.1f ms (%.1fx CSV; no target)\n",
                  bytes / speed * 1e3, csv->second / speed);
  return 0;
}
