// Edition 5.0's text export: a tab-separated file under the export name,
// written without the spreadsheet program and offered to be opened in it.
#if EDITION == 50

#include "datamodules/Exporter.h"
#include "platform/rtl/FileUtils.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr const char* kProgressText = "查询结果转 Excel 文件进度";

bool IsStringKind(TFieldType Type) { return Type == ftString || Type == ftWideString; }
bool IsNumberKind(TFieldType Type) {
  return Type == ftSmallint || Type == ftInteger || Type == ftFloat || Type == ftCurrency || Type == ftBCD;
}

// A field's text as the text export writes it; other kinds stay blank.
AnsiString ExportText(TExporter& Run, TDataSet* DataSet, TField* Field) {
  const TFieldType type = Field->DataType();
  if (type == ftBoolean) return Field->IsNull() ? AnsiString() : AnsiString(Field->AsBoolean() ? "Y" : "N");
  if (IsStringKind(type)) return Run.ComboText(DataSet, Field);
  if (IsNumberKind(type) || type == ftFixedChar) return Field->DisplayText();
  return AnsiString();
}

}  // namespace

bool TdmSingle::ExportToExcelAsText(TDataSet* DataSet, TComponent* Grid) {
  if (DataSet == nullptr || !DataSet->Active() || DataSet->IsEmpty()) return true;
  TExporter run(*this, Grid, true);
  if (!run.PrepareFile()) return false;
  AnsiString text;
  try {
    run.Keep(DataSet);
    run.ShowProgress(run.Builtin(kProgressText), DataSet->RecordCount());
    run.FetchAll(DataSet);
    run.SetProgressMaximum(DataSet->RecordCount());
    text = TabSeparatedLine(DataSet, [](TField* f) { return f->DisplayLabel(); }) + "\r\n";
    for (; !DataSet->Eof(); DataSet->Next()) {
      run.Step();
      text += TabSeparatedLine(DataSet, [&](TField* f) { return ExportText(run, DataSet, f); }) + "\r\n";
    }
  } catch (const std::exception& e) {
    // No half file: nothing is written when the records cannot be read.
    run.Restore();
    run.Warn(e.what());
    return false;
  }
  run.Restore();
  const AnsiString& file = run.FileName();
  try {
    WriteFileAtomic(file, text);
  } catch (const std::exception&) {
    run.Warn(run.Builtin("保存为---->  ") + file + run.Builtin(" 失败!"));
    return false;
  }
  const AnsiString question = run.Builtin("转出文档: \r") + file + run.Builtin("\r\r") +
                              run.Builtin("开启时若出现文本导入向导可直接点击完成钮进入! ") +
                              run.Builtin("\r\r") + run.Builtin("是否打开文档?");
  if (!run.Ask(question)) return true;
  try {
    if (OLEExcel1 == nullptr) DefineExportComponents(*this);
    if (OLEExcel1 == nullptr) throw EOleError("No spreadsheet component");
    // A program still showing an earlier export belongs to the user.
    if (OLEExcel1->Connected()) OLEExcel1->Detach();
    OLEExcel1->SetConnected(true);
    OLEExcel1->SetVisible(true);
    OLEExcel1->OpenBook(file);
  } catch (const std::exception&) {
    run.Warn(run.Builtin("开启EXCEL失败!"));
  }
  return true;
}

}  // namespace dizo

#endif
