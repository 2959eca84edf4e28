// The single-table module's exports of a dataset's visible fields: through
// the spreadsheet program (typed cells or display texts) and into an .xls
// file without it.
#include "datamodules/Exporter.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr const char* kProgressText = "查询结果转 Excel 文件进度";

bool HasRows(TDataSet* DataSet) { return DataSet != nullptr && DataSet->Active() && !DataSet->IsEmpty(); }

// The workbook export of both forms: the header row, then one row per
// record; True when the workbook was saved.
bool ExportDataSetToExcel(TdmSingle& Module, TDataSet* DataSet, TComponent* Grid, TExcelCells Cells) {
  if (!HasRows(DataSet)) return true;
  // Edition 5.0's workbook exports speak in the built-in texts.
  const bool builtIn = Cells == TExcelCells::Texts || EDITION == 50;
  TExporter run(Module, Grid, builtIn);
  if (!run.StartExcel()) return false;
  AnsiString failure;
  try {
    run.Keep(DataSet);
    run.ShowProgress(builtIn ? run.Builtin(kProgressText) : run.Lang("sConvertStat", kProgressText),
                     DataSet->RecordCount());
    run.FetchAll(DataSet);
    run.SetProgressMaximum(DataSet->RecordCount());
    const std::vector<TField*> fields = VisibleFields(DataSet);
    for (size_t c = 0; c < fields.size(); ++c) run.ExcelText(1, int(c) + 1, fields[c]->DisplayLabel());
    for (int row = 2; !DataSet->Eof(); ++row, DataSet->Next()) {
      run.Step();
      for (size_t c = 0; c < fields.size(); ++c) run.ExcelField(row, int(c) + 1, DataSet, fields[c], Cells);
    }
  } catch (const std::exception& e) {
    // What was written is saved all the same, after the reason it stopped.
    failure = e.what();
  }
  run.Restore();
  if (!failure.empty()) run.Warn(failure);
  return run.SaveExcel() && failure.empty();
}

}  // namespace

void DefineExportComponents(TdmSingle& Module) {
  Module.OLEExcel1 = CreateOLEExcel(&Module);
  if (Module.OLEExcel1 == nullptr) return;
  TComponent* excel = Module.OLEExcel1->Component();
  excel->SetName("OLEExcel1");
  SetOrdProp(excel, "AutoCloseExcel", 1);
  SetOrdProp(excel, "ExceptRaise", 1);
  SetOrdProp(excel, "Visible", 0);
  SetStrProp(excel, "ThousandSign", ",");
  if (EDITION != 50) SetStrProp(excel, "UICodePage", "950");
}

bool TdmSingle::ExportToExcel(TDataSet* DataSet, TComponent* Grid, bool TypedNumbers) {
  return ExportDataSetToExcel(*this, DataSet, Grid, TypedNumbers ? TExcelCells::Typed : TExcelCells::Untyped);
}

#if EDITION != 50
bool TdmSingle::ExportToExcelAsText(TDataSet* DataSet, TComponent* Grid) {
  return ExportDataSetToExcel(*this, DataSet, Grid, TExcelCells::Texts);
}
#endif

bool TdmSingle::ExportToXlsFile(TDataSet* DataSet, TComponent* Grid) {
  if (!HasRows(DataSet)) return true;
  TExporter run(*this, Grid, true);
  if (!run.PrepareFile() || !run.CreateXls()) return false;
  try {
    run.Keep(DataSet);
    run.ShowProgress(run.Builtin(kProgressText), DataSet->RecordCount());
    run.FetchAll(DataSet);
    run.SetProgressMaximum(DataSet->RecordCount());
    const std::vector<TField*> fields = VisibleFields(DataSet);
    for (size_t c = 0; c < fields.size(); ++c) run.XlsText(0, int(c), fields[c]->DisplayLabel());
    TExporter::TXlsColumns columns = TExporter::XlsColumns(fields);
    for (int row = 1; !DataSet->Eof(); ++row, DataSet->Next()) {
      run.Step();
      run.XlsFields(row, 0, DataSet, columns);
    }
  } catch (const std::exception& e) {
    // No half file: the filter leaves nothing under the name.
    run.Restore();
    run.Warn(e.what());
    return false;
  }
  run.Restore();
  if (!run.CloseXls()) return false;
  run.OfferXls();
  return true;
}

}  // namespace dizo
