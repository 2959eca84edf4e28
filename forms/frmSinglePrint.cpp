// TfrmSingle: the print commands, the voucher-format menus through which
// the user picks the format this workstation prints a document type in by
// default (the user INI file "UserDef.ini"), and the document type's
// sign-off settings (ADMMQ, or XQSMC with SYS174 "Y").
#include "datamodules/dmSingle.h"
#include "forms/frmSingle.h"
#include "kernel/UserDefIni.h"
#include "kernel/knlLog.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// Brings an answer into one form, rows of cells. A row that is not an array becomes a row with one
// cell, so ("A", "B") gives two rows of one cell each; an answer that is no array gives no rows.
std::vector<std::vector<Variant>> AnswerRows(const Variant& Answer) {
  std::vector<std::vector<Variant>> rows;
  if (!VarIsArray(Answer)) return rows;
  for (int r = Answer.LowBound(1); r <= Answer.HighBound(1); ++r) {
    const Variant row = Answer[r];
    std::vector<Variant> cells;
    if (VarIsArray(row))
      for (int c = row.LowBound(1); c <= row.HighBound(1); ++c) cells.push_back(row[c]);
    else
      cells.push_back(row);
    rows.push_back(std::move(cells));
  }
  return rows;
}

// The type's own row before the row of every type.
AnsiString TypeCondition(const AnsiString& ProgramField, const AnsiString& TypeField,
                         const AnsiString& ProgramID, const AnsiString& DocType) {
  // '****' stands for every type and sorts last. For type "210", its own row gets 0 and the '****'
  // row 1, so callers can take the first row: the type's own if there is one, the general one if
  // not.
  return " WHERE " + ProgramField + "=" + QuotedStr(ProgramID) + " AND (" + TypeField + "=" +
         QuotedStr(DocType) + " OR " + TypeField + "='****') ORDER BY CASE WHEN " + TypeField +
         "='****' THEN 1 ELSE 0 END";
}

}  // namespace

// Compares whole comma-separated names, ignoring case and surrounding blanks: "DIZO27R, DIZO28"
// matches "dizo28" but not "DIZO27". An empty program name matches nothing, not even an empty
// entry.
bool NamesReportProgram(const AnsiString& Entry, const AnsiString& ReportProgram) {
  const AnsiString wanted = UpperCase(Trim(ReportProgram));
  if (wanted.empty()) return false;
  for (int i = 1, n = TokenCount(Entry, ","); i <= n; ++i)
    if (UpperCase(Trim(GetToken(Entry, ",", i))) == wanted) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Print commands

void TfrmSingle::miPrintClick(TObject*) {
  PrintPreview = false;
  PrintRecord();
}

void TfrmSingle::miPreviewClick(TObject*) {
  // The flag is a member that outlives the call, and miBBPrintClick prints without setting it. It
  // must therefore return to false on the error path as well.
  PrintPreview = true;
  try {
    PrintRecord();
  } catch (...) {
    PrintPreview = false;
    throw;
  }
  PrintPreview = false;
}

// ---------------------------------------------------------------------------
// Voucher formats

void TfrmSingle::miDataClick(TObject*) { FillVoucherFormats(miVoucherFormats, false); }

void TfrmSingle::popPrintPopup(TObject*) { FillVoucherFormats(miVoucherFormatsPrint, false); }

// Finds the value under which the default format is kept: that of VoucherKeyField, or of the first
// main key field if none is named. Key stays empty when the head is closed or lacks the field.
void TfrmSingle::GetVoucherKey(AnsiString& Key) {
  Key.clear();
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  AnsiString name = Trim(VoucherKeyField);
  if (name.empty()) {
    const std::vector<AnsiString> keys = FieldNames(dm->MainKeyFields);
    if (!keys.empty()) name = keys.front();
  }
  TField* field = name.empty() || !dm->cdsMain->Active() ? nullptr : dm->cdsMain->FindField(name);
  if (field != nullptr) Key = field->AsString();
}

std::vector<AnsiString> TfrmSingle::ReadVoucherFormats() {
  std::vector<AnsiString> names;
  const AnsiString program = UpperCase(Trim(ReportProgram));
  if (program.empty() || Broker == nullptr) return names;
  // The server narrows the rows; the whole names are compared here, so that
  // "DIZO27" never takes the formats of "DIZO27R".
  Variant answer;
  Broker->CallCounter("SimpleSql",
                      VarArrayOf({"SELECT NT001,NT002 FROM WARRANT WHERE UPPER(NT001) LIKE " +
                                      QuotedStr("%" + program + "%") + " ORDER BY NT002",
                                  "NT001,NT002", Broker->DataBase, "N"}),
                      answer);
  // Rows with fewer than two cells are passed over; the first cell is matched and the second is
  // the format's name.
  for (const auto& row : AnswerRows(answer))
    if (row.size() >= 2 && NamesReportProgram(VarToStr(row[0]), program)) names.push_back(VarToStr(row[1]));
  return names;
}

// The items are built when the menu is empty or Reload asks for it, while the ticks are set anew
// on every call, because the key value changes with the current document.
void TfrmSingle::FillVoucherFormats(TMenuItem* Menu, bool Reload) {
  if (Menu == nullptr) return;
  if (Reload || Menu->Count() == 0) {
    Menu->Clear();
    std::vector<AnsiString> names;
    try {
      names = ReadVoucherFormats();
    } catch (const Exception& e) {
      // A failed read is logged and leaves the name list empty, so the menu still opens, with the
      // disabled item below.
      WriteAlertLog(Broker != nullptr ? Broker->ProgramID : AnsiString("DIZO27C"),
                    "FillVoucherFormats: " + e.Message);
    }
    int n = 0;
    for (const AnsiString& name : names) {
      auto* item = new TMenuItem(this);
      // Component names must be unique within their owner, so each item takes the menu's name and
      // a number, such as miVoucherFormats0.
      item->SetName(Menu->Name() + IntToStr(n++));
      item->SetCaption(ConvertToUI(name));
      // Radio items of one group exclude each other: ticking one clears the tick of the others.
      item->RadioItem = true;
      item->GroupIndex = 1;
      item->OnClick = TNotifyEvent(this, &TfrmSingle::VoucherFormatClick);
      Menu->Add(item);
    }
    if (names.empty()) {
      auto* item = new TMenuItem(this);
      item->SetName(Menu->Name() + "None");
      item->SetCaption(GetLangMessage("TfrmSingle", "sNoFormat", "<无格式>"));
      item->SetEnabled(false);
      Menu->Add(item);
    }
  }
  if (Menu->Count() == 0) return;
  AnsiString key;
  GetVoucherKey(key);
  // NewVoucherFormat here means that no default is set. It also applies when the INI file cannot
  // be read, and then nothing is ticked.
  AnsiString format = NewVoucherFormat;
  try {
    format = TUserDefIni().GetFormat(UpperCase(ReportProgram), key);
  } catch (const Exception&) {
    format = NewVoucherFormat;
  }
  // One tick at most: the item of this key value's default format.
  for (int i = 0; i < Menu->Count(); ++i) {
    TMenuItem* item = Menu->Items(i);
    // The caption is also what VoucherFormatClick stores, so the two can be compared directly. The
    // disabled placeholder is not touched.
    if (item->Enabled()) item->SetChecked(!SameText(format, NewVoucherFormat) && item->Caption() == format);
  }
}

// A click on the ticked format takes the default away, a click on another sets it. Nothing changes
// until the user confirms.
void TfrmSingle::VoucherFormatClick(TObject* Sender) {
  auto* item = As<TMenuItem>(Sender);
  if (item == nullptr) return;
  const AnsiString question =
      item->Checked()
          ? GetLangMessage("TfrmSingle", "sCancelDefaultFormat", "是否要取消本机默认格式?")
          : Format(GetLangMessage("TfrmSingle", "sSetDefaultFormat", "将格式[%s]设为本机默认格式?"),
                   {item->Caption()});
  if (Broker->MsgBox("W", "100079", {question}, false) != mrOk) return;
  // The ticks of the whole menu, to put back when the file cannot be written.
  std::vector<std::pair<TMenuItem*, bool>> ticks;
  // The state of every item is recorded, not just the clicked one, since ticking a radio item
  // clears another.
  if (TMenuItem* menu = item->Parent())
    for (int i = 0; i < menu->Count(); ++i) ticks.emplace_back(menu->Items(i), menu->Items(i)->Checked());
  const bool tick = !item->Checked();
  item->SetChecked(tick);
  AnsiString key;
  GetVoucherKey(key);
  try {
    TUserDefIni ini;
    if (tick)
      ini.SetFormat(UpperCase(ReportProgram), key, item->Caption());
    else
      ini.DeleteFormat(UpperCase(ReportProgram), key);
  } catch (const Exception&) {
    for (const auto& [other, checked] : ticks) other->SetChecked(checked);
    Broker->MsgBox("E", "000032", {GetLangMessage("TfrmSingle", "sUpdError", "更新失败!")}, false);
  }
}

// ---------------------------------------------------------------------------
// Sign-off settings

void TfrmSingle::GetFlowSetting(const AnsiString& ProgramID, const AnsiString& DocType, Variant& Result) {
  // The first element tells the outcome: "N" with an empty text if no row is found, "0" with the
  // setting if one is. An error in the query passes on to the caller, unlike in GetFlowOptions.
  Result = VarArrayOf({"N", AnsiString()});
  if (Broker == nullptr) return;
  const bool xq = Broker->GetSysValue("SYS174") == "Y";
  const AnsiString sql = xq ? "SELECT MC006 FROM XQSMC" + TypeCondition("MC001", "MC002", ProgramID, DocType)
                            : "SELECT MQ003 FROM ADMMQ" + TypeCondition("MQ001", "MQ002", ProgramID, DocType);
  Variant answer;
  Broker->CallCounter("SimpleSql", VarArrayOf({sql, xq ? "MC006" : "MQ003", Broker->DataBase, "N"}), answer);
  const auto rows = AnswerRows(answer);
  if (!rows.empty() && !rows.front().empty()) Result = VarArrayOf({"0", rows.front().front()});
}

void TfrmSingle::GetFlowOptions(const AnsiString& ProgramID, const AnsiString& DocType, Variant& Result) {
  // The answer stays ("N", Unassigned) when SYS060 is not "Y" or no row fits. A row found replaces
  // both elements with its two columns, so the first is then the server's value, not the "0" of
  // GetFlowSetting.
  Result = VarArrayOf({"N", Unassigned()});
  if (Broker == nullptr) return;
  try {
    if (Broker->GetSysValue("SYS060") != "Y") return;
    const bool xq = Broker->GetSysValue("SYS174") == "Y";
    const AnsiString sql =
        xq ? "SELECT MC006,MC009 FROM XQSMC" + TypeCondition("MC001", "MC002", ProgramID, DocType)
           : "SELECT MQ003,MQ004 FROM ADMMQ" + TypeCondition("MQ001", "MQ002", ProgramID, DocType);
    Variant answer;
    Broker->CallCounter("SimpleSql",
                        VarArrayOf({sql, xq ? "MC006,MC009" : "MQ003,MQ004", Broker->DataBase, "N"}), answer);
    const auto rows = AnswerRows(answer);
    if (!rows.empty() && rows.front().size() >= 2) Result = VarArrayOf({rows.front()[0], rows.front()[1]});
  } catch (const Exception&) {
    // An error gives the same answer as a type without settings, so the caller sees no exception
    // from the queries.
    Result = VarArrayOf({"N", Unassigned()});
  }
}

}  // namespace dizo
