// The master-detail module's exports of heads with their body lines: one
// row per body line, the head's key fields first, at most MaxExportLines
// lines.
#include <set>

#include "datamodules/Exporter.h"
#include "datamodules/dmDouble.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr const char* kProgressText = "查询结果转 Excel 文件进度";

bool HasRows(TDataSet* DataSet) { return DataSet != nullptr && DataSet->Active() && !DataSet->IsEmpty(); }

// The head's fields named in the key list (whole names), in field order.
std::vector<TField*> KeyFieldsOf(TDataSet* Head, const AnsiString& KeyList) {
  std::set<AnsiString> names;
  for (int n = 1; n <= TokenCount(KeyList, ","); ++n)
    names.insert(UpperCase(Trim(GetToken(KeyList, ",", n))));
  std::vector<TField*> out;
  for (TField* f : Head->Fields())
    if (names.count(UpperCase(f->FieldName))) out.push_back(f);
  return out;
}

// The body lines under every head record (the head ends past its last).
int CountLines(TDataSet* Head, TDataSet* Body) {
  int total = 0;
  for (Head->First(); !Head->Eof(); Head->Next()) total += Body->RecordCount();
  return total;
}

// What both forms share: positions kept, the head's packets fetched, the
// lines counted and the limit warned of, the header row, then each line.
// Header(col, label) writes a header cell and Line(row, head keys, body
// fields) one line's cells; rows are numbered from FirstRow.
template <class HeaderFn, class LineFn>
void WriteHeadBody(TExporter& Run, TdmDouble& Module, TDataSet* Head, TDataSet* Body, int FirstRow,
                   HeaderFn Header, LineFn Line) {
  Run.Keep(Head);
  Run.Keep(Body);
  Run.FetchAll(Head);
  const int total = CountLines(Head, Body);
  if (total > MaxExportLines)
    Run.Warn(Run.Builtin("记录数超出") + IntToStr(MaxExportLines) + Run.Builtin("条(共：") + IntToStr(total) +
             Run.Builtin("条),系统将只输出前") + IntToStr(MaxExportLines) + Run.Builtin("条记录！"));
  const int lines = std::min(total, MaxExportLines);
  Run.ShowProgress(Run.Lang("sConvertStat", kProgressText), lines);
  const std::vector<TField*> keys = KeyFieldsOf(Head, Module.MainKeyFields);
  const std::vector<TField*> fields = VisibleFields(Body);
  int col = 0;
  for (TField* f : keys) Header(col++, f->DisplayLabel());
  for (TField* f : fields) Header(col++, f->DisplayLabel());
  int written = 0;
  for (Head->First(); !Head->Eof() && written < lines; Head->Next())
    for (Body->First(); !Body->Eof() && written < lines; Body->Next()) {
      Run.Step();
      Line(FirstRow + written, keys, fields);
      ++written;
    }
}

}  // namespace

bool TdmDouble::ExportHeadBodyToExcel(TDataSet* Head, TDataSet* Body, bool TypedNumbers, TComponent* Grid) {
  if (!HasRows(Head) || Body == nullptr || !Body->Active()) return true;
  TExporter run(*this, Grid, false);
  if (!run.StartExcel()) return false;
  const TExcelCells cells = TypedNumbers ? TExcelCells::Typed : TExcelCells::HeadBodyTexts;
  AnsiString failure;
  try {
    WriteHeadBody(
        run, *this, Head, Body, 2,
        [&](int Col, const AnsiString& Label) { run.ExcelText(1, Col + 1, Label); },
        [&](int Row, const std::vector<TField*>& Keys, const std::vector<TField*>& Fields) {
          int col = 1;
          for (TField* f : Keys) run.ExcelField(Row, col++, Head, f, cells);
          for (TField* f : Fields) run.ExcelField(Row, col++, Body, f, cells);
        });
  } catch (const std::exception& e) {
    // What was written is saved all the same, after the reason it stopped.
    failure = e.what();
  }
  run.Restore();
  if (!failure.empty()) run.Warn(failure);
  return run.SaveExcel() && failure.empty();
}

bool TdmDouble::ExportHeadBodyToXls(TDataSet* Head, TDataSet* Body, TComponent* Grid) {
  if (!HasRows(Head) || Body == nullptr || !Body->Active()) return true;
  TExporter run(*this, Grid, true);
  if (!run.PrepareFile() || !run.CreateXls()) return false;
  try {
    TExporter::TXlsColumns columns;  // the body's, decided at its first line
    WriteHeadBody(
        run, *this, Head, Body, 1, [&](int Col, const AnsiString& Label) { run.XlsText(0, Col, Label); },
        [&](int Row, const std::vector<TField*>& Keys, const std::vector<TField*>& Fields) {
          int col = 0;
          for (TField* f : Keys) run.XlsText(Row, col++, f->DisplayText());
          if (columns.Fields.empty()) columns = TExporter::XlsColumns(Fields);
          run.XlsFields(Row, col, Body, columns);
        });
  } catch (const std::exception& e) {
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
