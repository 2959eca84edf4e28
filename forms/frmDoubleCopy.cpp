// Copying a document: the copy dialog names the source, the window loads it,
// gathers the values to carry and starts a new document; after the dialog
// the kept values go into the new head and into one new body line per source
// line. Keys, system columns and fields that are not plain data (nested
// lines, calculated and lookup fields) stay behind; user-defined values are
// recomputed by the program's copy rules.
#include <exception>

#include "datamodules/dmDouble.h"
#include "datamodules/dmRadical.h"
#include "forms/CopyDialog.h"
#include "forms/QueryDialog.h"
#include "forms/frmDouble.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

using namespace vcl;

namespace {

// Whether a field holds a plain value that a copy can carry.
bool IsCopyableField(const TField* Field) {
  return Field->FieldKind == fkData && Field->DataType() != ftDataSet;
}

// The value of a field of the current record as text; unassigned when it
// cannot be read.
Variant FieldText(TDataSet* DataSet, const AnsiString& Name) {
  try {
    if (TField* f = DataSet->FindField(Name)) return Variant(f->AsString());
  } catch (const std::exception&) {
    // An unreadable key leaves its element unassigned.
  }
  return Unassigned();
}

// The current record's values of the ","-separated key list, as texts.
Variant KeyTexts(TDataSet* DataSet, const AnsiString& KeyList) {
  const int count = TokenCount(KeyList, ",");
  Variant out = VarArrayCreate({0, count - 1}, varVariant);
  for (int i = 1; i <= count; ++i)
    out.PutElement({i - 1}, FieldText(DataSet, Trim(GetToken(KeyList, ",", i))));
  return out;
}

// Writes the assigned, non-null values of Values into the fields of the
// current record, in field order; read-only fields are lifted for the write.
void WriteCopiedValues(TDataSet* DataSet, const Variant& Values) {
  if (!VarIsArray(Values)) return;
  const int high = std::min(Values.HighBound(1), Values.LowBound(1) + DataSet->FieldCount() - 1);
  for (int i = Values.LowBound(1); i <= high; ++i) {
    const Variant value = Values.GetElement({i});
    if (VarIsEmpty(value) || VarIsNull(value)) continue;
    SetFieldValue(DataSet->Fields()[i - Values.LowBound(1)], value);
  }
}

// The element I of an array; unassigned outside its bounds or for a
// non-array.
Variant ElementOf(const Variant& Array, int I) {
  if (!VarIsArray(Array) || I < Array.LowBound(1) || I > Array.HighBound(1)) return Unassigned();
  return Array.GetElement({I});
}

}  // namespace

bool IsLeftOutOfCopy(const AnsiString& FieldName, const AnsiString& KeyList) {
  if (IsSystemFieldName(FieldName)) return true;
  const AnsiString name = UpperCase(Trim(FieldName));
  for (int i = 1, n = TokenCount(KeyList, ","); i <= n; ++i)
    if (UpperCase(Trim(GetToken(KeyList, ",", i))) == name) return true;
  return false;
}

void TfrmDouble::GetHeadCopyValue(TField* Field, Variant& Value) {
  const bool leftOut =
      !IsCopyableField(Field) || Dm() == nullptr || IsLeftOutOfCopy(Field->FieldName, Dm()->MainKeyFields);
  Value = leftOut ? Unassigned() : Field->Value();
}

void TfrmDouble::GetBodyCopyValue(TField* Field, Variant& Value) {
  const bool leftOut =
      !IsCopyableField(Field) || Dm() == nullptr || IsLeftOutOfCopy(Field->FieldName, Dm()->BodyKeyFields);
  Value = leftOut ? Unassigned() : Field->Value();
}

bool TfrmDouble::AskCopySource(TfrmDouble* Window, TDataSet* Head, bool AllowBlank, Variant& Extras,
                               Variant& BodyRows, Variant& HeadValues, const AnsiString& HeadKeys,
                               TDataSource* HeadSource) {
  // The results come back in the order the loading step produces them.
  return RunCopyDialog(Window, Head, HeadSource, HeadKeys, HeadValues, Extras, BodyRows, AllowBlank);
}

bool TfrmDouble::CopyFromSource(TfrmDouble* Window, const Variant& SourceKeys, Variant& HeadValues,
                                Variant& Extras, Variant& BodyRows) {
  TfrmDouble* window = Window != nullptr ? Window : this;
  TdmDouble* dm = window->Dm();
  if (dm == nullptr || !VarIsArray(SourceKeys) || SourceKeys.HighBound(1) < SourceKeys.LowBound(1))
    return false;
  // Reopening the head would throw away a document being entered or edited.
  if (window->EditState() != 0) return false;

  TDataSet* head = dm->cdsMain;
  TDataSet* body = dm->cdsBody1;
  const AnsiString table = window->Broker->GetServerValue("M11_TABLE");
  AnsiString condition;
  for (int i = 1, n = TokenCount(dm->MainKeyFields, ","); i <= n; ++i) {
    const AnsiString key = Trim(GetToken(dm->MainKeyFields, ",", i));
    if (key.empty()) continue;
    const Variant value = ElementOf(SourceKeys, SourceKeys.LowBound(1) + i - 1);
    condition += QualifyField(table, key) + "=" + QuotedStr(VarToStr(value)) + " and ";
  }
  if (condition.size() >= 5) condition.resize(condition.size() - 5);
  const AnsiString order = window->QueryDialog != nullptr ? window->QueryDialog->LastOrderBy() : AnsiString();
  window->OpenWithCondition(head, condition, order);

  if (!head->Active() || head->IsEmpty()) {
    // Edition 5.0 has no language packages: its texts are fixed.
    window->MessageDlg(EDITION == 50 ? AnsiString("来源信息不存在!!")
                                     : window->GetLangMessage("TfrmDouble", "sNoOriginInfo", "来源信息不存在!!"),
                       mtError, TMsgDlgButtons{mbOK});
    return false;
  }

  if (!body->Active()) body->Open();
  const int lines = body->RecordCount();
  BodyRows = VarArrayCreate({0, lines}, varVariant);
  Extras = VarArrayCreate({0, lines}, varVariant);
  HeadValues = VarArrayCreate({0, head->FieldCount() - 1}, varVariant);
  // Edition 5.0 recomputes nothing after a copy, so it keeps no source keys.
  constexpr bool withKeys = EDITION != 50;
  if (withKeys) window->CopyBodyKeys = VarArrayCreate({0, lines - 1}, varVariant);

  for (int i = 0; i < head->FieldCount(); ++i) {
    Variant value;
    window->GetHeadCopyValue(head->Fields()[i], value);
    HeadValues.PutElement({i}, value);
  }
  if (withKeys) window->CopyHeadKeys = KeyTexts(head, dm->MainKeyFields);
  window->AfterCopySourceKeys();

  body->DisableControls();
  try {
    int line = 0;
    for (body->First(); !body->Eof() && line < lines; body->Next(), ++line) {
      Variant row = VarArrayCreate({0, body->FieldCount() - 1}, varVariant);
      for (int j = 0; j < body->FieldCount(); ++j) {
        Variant value;
        window->GetBodyCopyValue(body->Fields()[j], value);
        row.PutElement({j}, value);
      }
      BodyRows.PutElement({line}, row);
      Variant extra;
      window->GetBodyRowExtra(extra);
      Extras.PutElement({line}, extra);
      if (withKeys) window->CopyBodyKeys.PutElement({line}, KeyTexts(body, dm->BodyKeyFields));
    }
  } catch (...) {
    body->EnableControls();
    throw;
  }
  body->EnableControls();

  return window->AddRecord(true);
}

void TfrmDouble::RecomputeCopiedUDF(const AnsiString& RuleSet, TDataSet* DataSet, const Variant& SourceKeys) {
  if (EDITION == 50) return;
  try {
    ComputeCopiedUDFValues(RuleSet, UpperCase(Broker->ProgramID), DataSet, SourceKeys);
  } catch (const std::exception&) {
    // A copy rule that cannot be computed leaves its field as copied.
  }
}

void TfrmDouble::CopyDocument() {
  TdmDouble* dm = Dm();
  if (dm == nullptr) return;
  Variant extras, bodyRows, headValues;
  if (!AskCopySource(this, dm->cdsMain, false, extras, bodyRows, headValues, dm->MainKeyFields, dm->dsMain))
    return;
  TDataSet* head = dm->cdsMain;
  if (head->State() != dsInsert) {
    const char* text = "cdsMain.State 不正常, 复制行动因此取消!! ";
    ShowMessage(EDITION == 50 ? AnsiString(text) : GetLangMessage("TfrmDouble", "sCancelCopy", text));
    return;
  }

  // The client datasets hold no record constraints of their own, so there
  // are none to lift while the values go in.
  WriteCopiedValues(head, headValues);
  RecomputeCopiedUDF(UDFPrefix, head, CopyHeadKeys);
  AfterCopyHead();

  TDataSet* body = dm->cdsBody1;
  const bool bodyChange = dm->BodyChangeFlag;
  dm->BodyChangeFlag = false;
  dm->LastCopiedRow = false;
  auto restore = [&] {
    dm->BodyChangeFlag = bodyChange;
    dm->LastCopiedRow = false;
  };
  try {
    if (VarIsArray(bodyRows)) {
      // The last element is the unassigned extra one: the flag belongs to
      // the last real line.
      int last = bodyRows.LowBound(1) - 1;
      for (int i = bodyRows.LowBound(1); i <= bodyRows.HighBound(1); ++i)
        if (VarIsArray(bodyRows.GetElement({i}))) last = i;
      for (int i = bodyRows.LowBound(1); i <= last; ++i) {
        const Variant row = bodyRows.GetElement({i});
        if (!VarIsArray(row)) continue;
        if (body->State() != dsInsert) body->Append();
        WriteCopiedValues(body, row);
        if (i == last) dm->LastCopiedRow = true;
        AfterCopyBody();
        RecomputeCopiedUDF(UDFPrefix + "D", body, ElementOf(CopyBodyKeys, i));
        body->Post();
        const Variant extra = ElementOf(extras, i);
        if (VarIsArray(extra)) SetBodyRowExtra(extra);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace dizo
