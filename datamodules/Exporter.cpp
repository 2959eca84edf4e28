#include "datamodules/Exporter.h"

#include <cmath>
#include <typeinfo>

#include "datamodules/FieldHandlers.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ShellAPI.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr const char* kSection = "TdmSingle";
constexpr int kRedColorIndex = 3;
constexpr const char* kGeneralFormat = "G/通用格式";

UINT CodePageOf(const AnsiString& Text) {
  const Integer page = StrToIntDef(Text, 0);
  return page > 0 && IsValidCodePage(UINT(page)) ? UINT(page) : CP_ACP;
}

bool IsStringKind(TFieldType Type) { return Type == ftString || Type == ftWideString; }
bool IsIntegerKind(TFieldType Type) { return Type == ftSmallint || Type == ftInteger; }
bool IsFloatKind(TFieldType Type) { return Type == ftFloat || Type == ftCurrency || Type == ftBCD; }

// Whether the field reads its numbers as the platform's own field classes
// do (AsInteger and AsFloat convert Value), so that one read of Value
// gives what IsNull, AsInteger and AsFloat would.
bool ReadsPlainNumbers(const TField* Field) {
  const std::type_info& type = typeid(*Field);
  return type == typeid(TFloatField) || type == typeid(TIntegerField) || type == typeid(TSmallintField);
}

// Whether the field's texts are TField's own (GetText not overridden), so
// that without text events the display text of a stored text is the text.
bool ReadsPlainTexts(const TField* Field) {
  const std::type_info& type = typeid(*Field);
  return type == typeid(TStringField) || type == typeid(TWideStringField);
}

// A plain number field's value (see ReadsPlainNumbers) as NumberValue gives it.
bool PlainNumberValue(const TField* Field, const Variant& value, bool Integral, double& Number) {
  if (value.IsNull() || value.IsEmpty()) return false;
  try {
    Number = Integral ? double(value.AsInteger()) : value.AsDouble();
  } catch (const EVariantError&) {
    // What is no number fails as AsInteger and AsFloat fail.
    Number = Integral ? double(Field->AsInteger()) : Field->AsFloat();
  }
  return true;
}

// A number field's value for the file: false when it is empty, else its
// AsInteger or AsFloat as a double, read once when the field allows.
bool NumberValue(const TField* Field, bool Integral, double& Number) {
  if (ReadsPlainNumbers(Field)) return PlainNumberValue(Field, Field->Value(), Integral, Number);
  if (Field->IsNull()) return false;
  Number = Integral ? double(Field->AsInteger()) : Field->AsFloat();
  return true;
}

}  // namespace

bool IsPercentField(const TField* Field) { return Field != nullptr && Field->EditMask == PercentEditMask; }

std::vector<TField*> VisibleFields(TDataSet* DataSet) {
  std::vector<TField*> out;
  for (TField* f : DataSet->Fields())
    if (f->Visible) out.push_back(f);
  return out;
}

AnsiString TabSeparatedValue(const AnsiString& Text) {
  AnsiString out = Text;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

AnsiString TabSeparatedLine(TDataSet* DataSet, const std::function<AnsiString(TField*)>& Text) {
  AnsiString line;
  const TFields& fields = DataSet->Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    TField* f = fields[i];
    if (!f->Visible) continue;
    line += TabSeparatedValue(Text(f));
    if (i + 1 < fields.Count()) line += '\t';
  }
  return line;
}

// ---------------------------------------------------------------------------
// Texts, positions and progress

TExporter::TExporter(TdmSingle& Module, TComponent* Grid, bool BuiltInTexts)
    : dm_(Module), owner_(Module.DocumentOwner()), grid_(Grid), builtIn_(BuiltInTexts) {
  dm_.KeepComboLookups(true);
}

TExporter::~TExporter() {
  try {
    Restore();
  } catch (const std::exception&) {
    // A position that cannot be restored leaves the dataset where it is.
  }
  // The program this export started stays only when it shows the workbook
  // to the user.
  if (excelStarted_ && !excelShown_) QuitExcel();
}

AnsiString TExporter::Builtin(const AnsiString& Text) const {
  return owner_ != nullptr ? owner_->ConvertInterfaceText(Text) : Text;
}

AnsiString TExporter::Lang(const AnsiString& Key, const AnsiString& Default) const {
  if (builtIn_ || owner_ == nullptr) return Builtin(Default);
  return owner_->GetLangMessage(kSection, Key, Default);
}

void TExporter::Warn(const AnsiString& Text) const {
  if (owner_ != nullptr)
    owner_->ShowWarningDialog(Text);
  else
    MessageDlg(Text, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

bool TExporter::Ask(const AnsiString& Question) const {
  return owner_ != nullptr ? owner_->AskYesNo(Question)
                           : MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
}

void TExporter::Keep(TDataSet* DataSet) {
  kept_.push_back({DataSet, DataSet->GetBookmark()});
  DataSet->DisableControls();
}

void TExporter::ShowProgress(const AnsiString& Text, int Max) {
  status_ = CreateStatusWindow(&dm_);
  if (status_ != nullptr) status_->ShowStatus(Text, 0, Max);
}

void TExporter::SetProgressMaximum(int Max) {
  if (status_ != nullptr) status_->SetMaximum(Max);
}

void TExporter::Step() {
  if (status_ != nullptr) status_->StepIt();
}

void TExporter::Restore() {
  // The rows are written: the window may change its combo boxes again.
  dm_.KeepComboLookups(false);
  // In the order kept: a head goes back to its record before its body goes
  // back to its line (the line's bookmark lies in that head's lines).
  std::vector<TKept> kept = std::move(kept_);
  kept_.clear();
  for (TKept& k : kept) {
    if (k.DataSet->Active() && !k.Bookmark.empty() && k.DataSet->BookmarkValid(k.Bookmark))
      k.DataSet->GotoBookmark(k.Bookmark);
    k.DataSet->EnableControls();
  }
  // The progress window goes last, once the grids show their rows again.
  if (status_ != nullptr) {
    IStatusWindow* status = status_;
    status_ = nullptr;
    status->CloseStatus();
    status->Free();
  }
}

void TExporter::FetchAll(TDataSet* DataSet) {
  if (auto* cds = As<TCustomClientDataSet>(DataSet))
    dm_.FetchAllRecords(cds);
  else
    DataSet->First();
}

bool TExporter::PrepareFile() {
  AnsiString folder;
  try {
    folder = dm_.ExportFolder();
    if (DirectoryExists(folder) || ForceDirectories(folder)) {
      folder_ = folder;
      file_ = dm_.ExportFileName(folder_);
      return true;
    }
  } catch (const EInOutError& e) {
    if (folder.empty()) folder = e.Message;
  }
  if (builtIn_)
    Warn(Builtin("创建目录：") + folder + Builtin(" 失败!"));
  else
    Warn(Format(Lang("sCreateDirError", "创建目录%s失败!"), {folder}));
  return false;
}

AnsiString TExporter::ComboText(TDataSet* DataSet, TField* Field) const {
  return ComboText(DataSet, Field, Field->DisplayText());
}

AnsiString TExporter::ComboText(TDataSet* DataSet, TField* Field, const AnsiString& DisplayText) const {
  AnsiString text;
  dm_.GetComboDisplayText(DataSet, grid_, text, DisplayText, Field->FieldName);
  return text;
}

// ---------------------------------------------------------------------------
// The spreadsheet program

bool TExporter::StartExcel() {
  // A module made before the component was registered gets it now.
  if (dm_.OLEExcel1 == nullptr) DefineExportComponents(dm_);
  IOLEExcel* excel = dm_.OLEExcel1;
  try {
    if (excel == nullptr) throw EOleError("No spreadsheet component");
    excel->SetUICodePage(owner_ != nullptr ? owner_->InterfaceCodePage() : AnsiString("936"));
    // The program still showing an earlier export belongs to the user now:
    // this export neither hides nor quits it.
    if (excel->Connected()) excel->Detach();
    excel->SetConnected(true);
    excelStarted_ = true;
    excel->SetVisible(false);
    excel->NewBook();
    excel->SetSheetName(dm_.Broker != nullptr ? dm_.Broker->ProgramID : AnsiString());
    return true;
  } catch (const std::exception&) {
    QuitExcel();
    Warn(Lang("sFailedCreateExcell", "创建新的 EXCEL 文件"));
    return false;
  }
}

void TExporter::QuitExcel() noexcept {
  if (dm_.OLEExcel1 == nullptr) return;
  try {
    dm_.OLEExcel1->SetConnected(false);
  } catch (const std::exception&) {
    // The program is gone already; the component has dropped its objects.
  }
}

void TExporter::ExcelText(int Row, int Col, const AnsiString& Text) {
  dm_.OLEExcel1->WriteString(Row, Col, Text, true, nullptr);
}

void TExporter::WriteExcelValue(int Row, int Col, TDataSet* DataSet, TField* Field, TExcelCells Cells) {
  IOLEExcel& excel = *dm_.OLEExcel1;
  const TFieldType type = Field->DataType();
  if (type == ftBoolean) {
    excel.WriteString(Row, Col, Field->AsBoolean() ? "Y" : "N", true, nullptr);
  } else if (IsStringKind(type)) {
    excel.WriteString(Row, Col, ComboText(DataSet, Field), true, nullptr);
  } else if (type == ftFixedChar || Cells == TExcelCells::Texts) {
    if (IsStringKind(type) || IsIntegerKind(type) || IsFloatKind(type) || type == ftFixedChar)
      excel.WriteString(Row, Col, Field->DisplayText(), true, nullptr);
  } else if (IsIntegerKind(type)) {
    if (!Field->IsNull()) excel.WriteInteger(Row, Col, Field->AsInteger(), true);
  } else if (IsFloatKind(type)) {
    if (IsPercentField(Field)) {
      excel.WriteString(Row, Col, Field->DisplayText(), true, nullptr);
    } else if (Cells == TExcelCells::Typed) {
      if (Field->IsNull()) return;
      int decimals = dm_.GetFieldDecimals(Field->FieldName, 7);
      // Edition 5.0's classes of unfixed decimals write seven.
      if (EDITION == 50 && decimals < 0) decimals = 7;
      if (decimals >= 0) excel.SetDecimals(decimals);
      excel.WriteFloat(Row, Col, Field->AsFloat(), decimals >= 0, nullptr);
    } else if (Cells == TExcelCells::HeadBodyTexts) {
      excel.SetCellFormat(Row, Col, kGeneralFormat);
      excel.WriteString(Row, Col, Field->DisplayText(), false, nullptr);
    } else {
      excel.WriteString(Row, Col, Field->Text(), true, nullptr);
    }
  }
}

void TExporter::ExcelField(int Row, int Col, TDataSet* DataSet, TField* Field, TExcelCells Cells) {
  try {
    WriteExcelValue(Row, Col, DataSet, Field, Cells);
  } catch (const std::exception&) {
    dm_.OLEExcel1->WriteString(Row, Col, "Error!", true, nullptr);
    dm_.OLEExcel1->SetCellColorIndex(Row, Col, kRedColorIndex);
  }
}

bool TExporter::SaveExcel() {
  if (!PrepareFile()) {
    QuitExcel();
    return false;
  }
  try {
    dm_.OLEExcel1->SaveBookAs(file_);
  } catch (const std::exception&) {
    QuitExcel();
    if (builtIn_)
      Warn(Builtin("保存为---->  ") + file_ + Builtin(" 失败!"));
    else
      Warn(Format(Lang("sSaveAsError", "保存为----> %s 失败!"), {file_}));
    return false;
  }
  const AnsiString question = builtIn_ ? Builtin("转出文档: \r") + file_ + Builtin("\r\r是否打开文档?")
                                       : Format(Lang("sOpenDoc", "转出文档: \r%s\r\r是否打开文档?"), {file_});
  if (owner_ != nullptr ? owner_->AskYesNo(question)
                        : MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes) {
    try {
      dm_.OLEExcel1->SetVisible(true);
      excelShown_ = true;
      return true;
    } catch (const std::exception& e) {
      Warn(e.what());
    }
  }
  QuitExcel();
  return true;
}

// ---------------------------------------------------------------------------
// The .xls file

bool TExporter::CreateXls() {
  xls_ = std::make_unique<TXLSExport>(file_);
  xls_->CodePage = CodePageOf(owner_ != nullptr ? owner_->InterfaceCodePage() : AnsiString());
  if (dm_.Broker != nullptr && !dm_.Broker->ProgramID.empty())
    xls_->SheetName = AnsiToWide(dm_.Broker->ProgramID, CP_ACP);
  try {
    xls_->CreateStream(file_);
    return true;
  } catch (const std::exception&) {
    xls_.reset();
    const AnsiString text = "create file: " + file_ + "  failed!";
    if (owner_ != nullptr)
      owner_->ShowPlainMessage(text);
    else
      ShowMessage(text);
    return false;
  }
}

void TExporter::XlsText(int Row, int Col, const AnsiString& Text) {
  xls_->WriteData(XLSCellText, Row, Col, Text);
}

void TExporter::XlsField(int Row, int Col, TDataSet* DataSet, TField* Field) {
  const TFieldType type = Field->DataType();
  if (IsIntegerKind(type) || type == ftFloat) {
    // The value itself: a display text may carry thousands separators. A
    // value the file cannot hold (NaN, infinite) is marked, as a failing
    // workbook cell is, instead of ending the export. The value is read
    // once; a number is written as its FloatToStr text would be.
    double number = 0;
    if (!NumberValue(Field, IsIntegerKind(type), number))
      xls_->WriteData(XLSCellText, Row, Col, "");
    else
      XlsNumber(Row, Col, number);
  } else if (type == ftBoolean) {
    xls_->WriteData(XLSCellText, Row, Col, Field->AsBoolean() ? "Y" : "N");
  } else {
    xls_->WriteData(XLSCellText, Row, Col, ComboText(DataSet, Field));
  }
}

void TExporter::XlsNumber(int Row, int Col, double Number) {
  if (std::isfinite(Number))
    xls_->WriteNumber(Row, Col, Number);
  else
    xls_->WriteData(XLSCellText, Row, Col, "Error!");
}

TExporter::TXlsColumns TExporter::XlsColumns(const std::vector<TField*>& Fields) {
  TXlsColumns out;
  out.Fields = Fields;
  for (TField* f : Fields) {
    const TFieldType type = f->DataType();
    const bool number = IsIntegerKind(type) || type == ftFloat;
    out.Kinds.push_back(number ? (ReadsPlainNumbers(f) ? TXlsColumns::PlainNumber : TXlsColumns::Number)
                        : type == ftBoolean                   ? TXlsColumns::Boolean
                        : ReadsPlainTexts(f) && !f->OnGetText ? TXlsColumns::PlainText
                                                              : TXlsColumns::Text);
    out.Integral.push_back(IsIntegerKind(type));
    if (out.Kinds.back() == TXlsColumns::PlainNumber || out.Kinds.back() == TXlsColumns::PlainText)
      out.Plain.push_back(f);
  }
  return out;
}

void TExporter::XlsFields(int Row, int FirstCol, TDataSet* DataSet, TXlsColumns& Columns) {
  if (!Columns.Plain.empty()) DataSet->GetFieldCells(Columns.Plain, Columns.Cells);
  std::size_t plain = 0;
  for (std::size_t c = 0; c < Columns.Fields.size(); ++c) {
    const int col = FirstCol + int(c);
    TField* field = Columns.Fields[c];
    switch (Columns.Kinds[c]) {
      case TXlsColumns::PlainNumber: {
        // As NumberValue reads them: AsInteger of an integer column and
        // AsFloat of either kind are the stored value itself.
        const TCellValue& cell = Columns.Cells[plain++];
        if (cell.Kind == TCellValue::ckNull)
          xls_->WriteData(XLSCellText, Row, col, "");
        else if (cell.Kind == TCellValue::ckInteger)
          XlsNumber(Row, col, double(cell.Integer));
        else if (cell.Kind == TCellValue::ckFloat && !Columns.Integral[c])
          XlsNumber(Row, col, cell.Float);
        else
          XlsField(Row, col, DataSet, field);
        break;
      }
      case TXlsColumns::PlainText: {
        // The display text of a string field without text events is its value.
        const TCellValue& cell = Columns.Cells[plain++];
        if (cell.Kind == TCellValue::ckText)
          xls_->WriteData(XLSCellText, Row, col, ComboText(DataSet, field, AnsiString(cell.Text)));
        else if (cell.Kind == TCellValue::ckNull)
          xls_->WriteData(XLSCellText, Row, col, ComboText(DataSet, field, AnsiString()));
        else
          XlsField(Row, col, DataSet, field);
        break;
      }
      case TXlsColumns::Number:
      case TXlsColumns::Boolean:
      case TXlsColumns::Text:
        XlsField(Row, col, DataSet, field);
        break;
    }
  }
}

bool TExporter::CloseXls() {
  try {
    xls_->StorePage();
    xls_->CloseStream();
    xls_.reset();
    return true;
  } catch (const std::exception& e) {
    xls_.reset();
    Warn(e.what());
    return false;
  }
}

void TExporter::OfferXls() {
  const AnsiString question = Builtin("转出文档: \r") + file_ + Builtin("\r\r") + Builtin("是否打开文档?");
  const bool yes = owner_ != nullptr
                       ? owner_->AskYesNo(question)
                       : MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
  if (!yes) return;
  const HWND parent = owner_ != nullptr ? owner_->DialogParent() : 0;
  if (ShellExecute(parent, "OPEN", file_, "", "", SW_SHOWNORMAL) <= 32)
    Warn("The desktop has no program that opens \"" + file_ + "\"");
}

// ---------------------------------------------------------------------------
// The export folder and file of the single-table module

AnsiString TdmSingle::ExportFolder() const {
  IDocumentOwner* owner = DocumentOwner();
  AnsiString root = owner != nullptr ? owner->WorkingFolder() : AnsiString();
  if (!root.empty() && root.back() != '\\' && root.back() != '/') root += "\\";
  const AnsiString user = Broker != nullptr ? Broker->UserID : AnsiString();
  const AnsiString folder = root + "c_data\\" + user;
  // The message names the folder, as the export's folder warning does.
  if (!IsPlainFileName(user)) throw EInOutError(folder);
  return folder;
}

AnsiString TdmSingle::ExportFileName(const AnsiString& Folder) const {
  const AnsiString program = Broker != nullptr ? Broker->ProgramID : AnsiString();
  if (!IsPlainFileName(program)) throw EInOutError("The program id \"" + program + "\" cannot name a file");
  const TDateTime now = ExportClock ? ExportClock() : Now();
  const AnsiString stem = Folder + "\\" + program + "_" + FormatDateTime("yyyymmddhhnnss", now);
  AnsiString name = stem + ".xls";
  for (int n = 2; FileExists(name); ++n) name = stem + "_" + IntToStr(n) + ".xls";
  return name;
}

}  // namespace dizo
