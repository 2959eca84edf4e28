// Speed of the data module's .xls export: 10,000 head rows of 20 columns
// (5 texts with Chinese, 15 numbers) of a head dataset with in-grid editors
// written by TdmSingle::ExportToXlsFile, the path the program takes
// (progress window included, offscreen), against the same cells' texts
// written as CSV with plain stdio. Prints both times
// and their ratio against the target of at most 3; beside them, the typed
// workbook export of the same rows through the Excel stand-in (no target).
// After a warm-up the export and the CSV take turns for fifteen rounds, so
// that both see the same load of the machine; each is timed in processor
// time, and the ratio is that of their best rounds (the medians' beside it).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Seconds.h"
#include "datamodules/DocumentOwner.h"
#include "datamodules/ExportComponents.h"
#include "datamodules/dmSingle.h"
#include "dialogs/ExportDialogs.h"
#include "kernel/Brokers.h"
#include "platform/db/wwClientDataSet.h"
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
  TwwClientDataSet* ds = nullptr;
  std::vector<std::string> texts;  // the cells' texts, header first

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
    // A head dataset as the window's: in-grid editors named for some fields
    // (a combo box the window does not have, a check box).
    ds = new TwwClientDataSet(dm);
    ds->ControlType()->Add("F1;CustomEdit;cboF1G");
    ds->ControlType()->Add("F3;CheckBox;Y;N");
    ds->ControlType()->Add("F9;CustomEdit;cboF9G");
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

World& TheWorld() {
  static World world;
  return world;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  World& w = TheWorld();
  bool failed = false;  // an export that wrote no file
  auto exportOnce = [&] {
    if (!w.dm->ExportToXlsFile(w.ds, nullptr)) failed = true;
  };
  const std::string name = w.root + "/cells.csv";
  auto csvOnce = [&] {
    FILE* f = std::fopen(name.c_str(), "wb");
    for (size_t i = 0; i < w.texts.size(); ++i) {
      std::fputs(w.texts[i].c_str(), f);
      std::fputc((i + 1) % kCols != 0 ? ',' : '\n', f);
    }
    std::fclose(f);
  };
  // The warm-up fills the allocator and the caches; each export's file is
  // removed, so that every export takes the same name.
  for (int i = 0; i < 3; ++i) {
    exportOnce();
    w.Clean();
    csvOnce();
  }
  std::vector<double> xls, csv;
  for (int round = 0; round < 15; ++round) {
    xls.push_back(bench::CpuSeconds(exportOnce));
    w.Clean();
    csv.push_back(bench::CpuSeconds(csvOnce));
  }
  if (failed) {
    std::fprintf(stderr, "the export failed\n");
    return 1;
  }
  const double typed = bench::Seconds([&] {
    if (!w.dm->ExportToExcel(w.ds, nullptr, true)) failed = true;
  });
  w.Clean();
  if (failed) {
    std::fprintf(stderr, "the typed workbook export failed\n");
    return 1;
  }
  const double ratio = bench::Best(xls) / bench::Best(csv);
  std::printf(
      "10,000 x 20 cells: ExportToXlsFile %.1f ms, CSV %.1f ms, export/CSV %.2f (best of 15 rounds each)\n",
      bench::Best(xls) * 1e3, bench::Best(csv) * 1e3, ratio);
  std::printf("  medians: ExportToXlsFile %.1f ms, CSV %.1f ms, export/CSV %.2f\n", bench::Median(xls) * 1e3,
              bench::Median(csv) * 1e3, bench::Median(xls) / bench::Median(csv));
  std::printf("target export/CSV <= 3: %s\n", ratio <= 3 ? "met" : "NOT met");
  std::printf("the typed workbook through the Excel stand-in: %.1f ms (%.1fx CSV; no target)\n", typed * 1e3,
              typed / bench::Best(csv));
  return 0;
}
