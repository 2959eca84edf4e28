#include "kernel/knlDataSets.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "kernel/FieldCache.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ShellAPI.h"

namespace dizo {

using namespace vcl;

namespace {

// The delete and scroll handlers of a dataset, detached while it lives (when asked to).
struct DeleteEventsDetached {
  TDataSet* ds;
  bool active;
  TDataSetNotifyEvent afterDelete, afterScroll, beforeDelete, beforeScroll;
  DeleteEventsDetached(TDataSet* d, bool on) : ds(d), active(on) {
    if (!active) return;
    afterDelete = d->AfterDelete;
    afterScroll = d->AfterScroll;
    beforeDelete = d->BeforeDelete;
    beforeScroll = d->BeforeScroll;
    d->AfterDelete = d->AfterScroll = d->BeforeDelete = d->BeforeScroll = nullptr;
  }
  ~DeleteEventsDetached() {
    if (!active) return;
    ds->AfterDelete = afterDelete;
    ds->AfterScroll = afterScroll;
    ds->BeforeDelete = beforeDelete;
    ds->BeforeScroll = beforeScroll;
  }
};

struct ControlsDisabled {
  TDataSet* ds;
  explicit ControlsDisabled(TDataSet* d) : ds(d) { ds->DisableControls(); }
  ~ControlsDisabled() { ds->EnableControls(); }
};

void DeleteNestedLines(TDataSet* dataSet, bool suspendEvents) {
  // A copy: deleting may not change the list, but the loop must not depend on it.
  std::vector<TDataSet*> nested = dataSet->NestedDataSets();
  for (TDataSet* detail : nested)
    if (detail != nullptr && detail->Active()) DeleteAllRecords(detail, true, suspendEvents);
}

bool IsOnLastFetched(TDataSet* dataSet) {
  if (dataSet->Eof()) return true;
  int count = dataSet->RecordCount();
  return count == 0 || dataSet->RecNo() >= count;
}

AnsiString KeyOf(TDataSet* dataSet, const std::vector<std::string_view>& names) {
  AnsiString key;
  for (std::string_view name : names) {
    key += dataSet->FieldByName(name)->AsString();
    key += '\t';
  }
  return key;
}

}  // namespace

int SerialWidth(const TField* field) {
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return field->Size();
    case ftSmallint:
    case ftWord:
      return 1;
    case ftInteger:
    case ftAutoInc:
      return 3;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return 7;
    default:
      return 0;
  }
}

const Variant* NullFillText(const TField* Field) {
  // The two texts as SetFieldText(field, text, false) writes them: short
  // enough for any size, set as the field's string value.
  static const Variant empty = Variant(AnsiString()), zero = Variant(AnsiString("0"));
  if (Field->FieldKind != fkData) return nullptr;
  // The kind needs no read of the record (a nested field is neither kind).
  const TFieldType type = Field->DataType();
  if (Is<TStringField>(Field)) return &empty;
  return type == ftSmallint || type == ftInteger || type == ftFloat ? &zero : nullptr;
}

void FillNullFields(TDataSet* DataSet) {
  if (DataSet == nullptr) return;
  std::vector<TField*> fields;
  std::vector<const Variant*> texts;
  fields.reserve(std::size_t(DataSet->FieldCount()));
  texts.reserve(std::size_t(DataSet->FieldCount()));
  for (TField* field : DataSet->Fields())
    if (const Variant* text = NullFillText(field)) {
      fields.push_back(field);
      texts.push_back(text);
    }
  // Written as SetFieldValue(field, text) writes them with the field's
  // handlers detached, in one pass over the record.
  DataSet->SetNullFieldValues(fields.data(), texts.data(), fields.size());
}

void FillNullFields(TDataSet* DataSet, TFieldCache& Fields) {
  if (DataSet == nullptr) return;
  if (Fields.DataSet() != DataSet) return FillNullFields(DataSet);
  const std::vector<TField*>& fields = Fields.NullFillFields();
  DataSet->SetNullFieldValues(fields.data(), Fields.NullFillTexts().data(), fields.size());
}

bool DeleteAllRecords(TDataSet* DataSet, bool Nested, bool SuspendEvents) {
  if (DataSet == nullptr) return true;
  DeleteEventsDetached quiet(DataSet, SuspendEvents);
  if (DataSet->DataSetField() != nullptr && Nested) {
    ControlsDisabled disabled(DataSet);
    DataSet->Last();
    while (!DataSet->IsEmpty()) {
      DeleteNestedLines(DataSet, SuspendEvents);
      DataSet->Delete();
      DataSet->Last();
    }
  } else if (!DataSet->IsEmpty()) {
    DeleteNestedLines(DataSet, SuspendEvents);
    DataSet->Delete();
  }
  return true;
}

void FetchNextPacket(TDataSet* DataSet) {
  if (DataSet == nullptr) return;
  auto* cds = As<TCustomClientDataSet>(DataSet);
  if (cds == nullptr) {
    DataSet->Last();
    return;
  }
  // Only past the last fetched record; on it, or before it, the command
  // moves there (without fetching the rest, as Last would).
  if (cds->Eof())
    cds->GetNextPacket();
  else
    cds->SetRecNo(cds->RecordCount());
}

void FetchNextPacketQuiet(TDataSet* DataSet, TDataSource* DataSource) {
  auto* cds = As<TCustomClientDataSet>(DataSet);
  if (cds == nullptr || !cds->Active() || cds->State() != dsBrowse || !IsOnLastFetched(cds)) return;
  // Declared first, so that the handlers come back after the controls were told.
  struct SourceQuiet {
    TDataSource* source;
    TDataChangeEvent dataChange;
    TNotifyEvent stateChange;
    ~SourceQuiet() {
      if (source == nullptr) return;
      source->OnDataChange = dataChange;
      source->OnStateChange = stateChange;
    }
  } quiet{DataSource, {}, {}};
  if (DataSource != nullptr) {
    quiet.dataChange = DataSource->OnDataChange;
    quiet.stateChange = DataSource->OnStateChange;
    DataSource->OnDataChange = nullptr;
    DataSource->OnStateChange = nullptr;
  }
  ControlsDisabled disabled(cds);
  cds->GetNextPacket();
}

Variant ReopenRequest(const AnsiString& Condition, const Variant& Second) {
  AnsiString condition = SameText(Condition, "All") ? AnsiString() : Condition;
  return VarArrayOf({Variant(vcl::AnsiToWide(condition, 936)), Second});
}

void ReopenWithParams(TCustomClientDataSet* DataSet, const AnsiString& Condition, const Variant& Second) {
  if (DataSet == nullptr) return;
  DataSet->Close();
  struct CursorKept {
    TCursor saved = Screen->Cursor();
    ~CursorKept() { Screen->SetCursor(saved); }
  } cursor;
  Screen->SetCursor(crHourGlass);
  try {
    DataSet->DataRequest(ReopenRequest(Condition, Second));
    DataSet->Open();
  } catch (const Exception& e) {
    WriteAlertLog(ReopenLogName, DataSet->Name() + ": " + e.Message);
    try {
      DataSet->Close();
    } catch (const Exception&) {
      // Already failed; the first error is the one to report.
    }
    throw;
  }
}

namespace {

// Text without the blanks (characters up to the space) at either end, as
// Trim cuts them.
std::string_view TrimmedView(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Visits the separator-delimited pieces of text in order, read in place (an
// empty text is one empty piece), until visit returns true; whether it did.
template <class F>
bool AnyPiece(std::string_view text, char separator, F visit) {
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (visit(piece)) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

bool FindEmptyRequiredField(TDataSet* DataSet, const AnsiString& List, TField*& Field) {
  Field = nullptr;
  if (DataSet == nullptr || TrimmedView(List).empty()) return false;
  // The ";"-separated sections, each "dataset:field,field,...": the first
  // naming this dataset decides.
  bool found = false;
  AnyPiece(List, ';', [&](std::string_view section) {
    const size_t colon = section.find(':');
    if (colon == std::string_view::npos || !SameText(TrimmedView(section.substr(0, colon)), DataSet->Name()))
      return false;
    found = AnyPiece(section.substr(colon + 1), ',', [&](std::string_view raw) {
      TField* f = DataSet->FindField(TrimmedView(raw));
      if (f == nullptr || f->ReadOnly || !f->Visible || f->FieldKind != fkData || !TrimmedView(f->Text()).empty())
        return false;
      Field = f;
      return true;
    });
    return true;
  });
  return found;
}

void NextSerial(TDataSet* DataSet, const AnsiString& FieldName, AnsiString& Text) {
  Text.clear();
  if (DataSet == nullptr) return;
  TField* field = DataSet->FindField(FieldName);
  if (field == nullptr) return;
  Int64 highest = 0;
  for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
    Int64 value = StrToInt64Def(Trim(field->AsString()), 0);
    if (value > highest) highest = value;
  }
  if (highest == std::numeric_limits<Int64>::max())
    throw EConvertError("No serial number after " + IntToStr(highest) + " in " + FieldName);
  Text = ZeroPad(SerialWidth(field), highest + 1);
}

bool IsDuplicateKey(TCustomClientDataSet* Clone, TField* Field, const AnsiString& Fields) {
  if (Clone == nullptr || Field == nullptr || Field->DataSet() == nullptr) return false;
  TDataSet* source = Field->DataSet();
  // The "+"-separated names, trimmed, read in place.
  std::vector<std::string_view> names;
  names.reserve(std::size_t(std::count(Fields.begin(), Fields.end(), '+')) + 1);
  AnyPiece(Fields, '+', [&](std::string_view piece) {
    if (const std::string_view name = TrimmedView(piece); !name.empty()) names.push_back(name);
    return false;
  });
  if (names.empty()) names.push_back(Field->FieldName);

  // The key's texts, field by field. Without a tab in any of them, a row's
  // joined key equals this one exactly when each of its texts equals the
  // one of its field (the tabs must then all be separators): the texts are
  // compared one by one, and a row's first different text ends its test.
  std::vector<AnsiString> parts;
  parts.reserve(names.size());
  bool tabs = false;
  for (std::string_view name : names) {
    parts.push_back(source->FieldByName(name)->AsString());
    tabs = tabs || parts.back().find('\t') != AnsiString::npos;
  }
  const AnsiString key = tabs ? KeyOf(source, names) : AnsiString();
  auto* sourceCds = As<TCustomClientDataSet>(source);
  const TRowNode* currentRow = sourceCds != nullptr ? sourceCds->CurrentRow() : nullptr;
  const int currentRecNo = source->RecNo();
  if (!tabs && currentRow != nullptr) {
    // The rows read in place, and the clone then put where the walk below
    // would leave it: on the row found, or past the last.
    std::vector<TField*> cloneFields;
    cloneFields.reserve(names.size());
    for (std::string_view name : names) cloneFields.push_back(Clone->FindField(name));
    const int found = Clone->FindRowTexts(cloneFields, parts, currentRow);
    if (found != -2) {
      Clone->First();
      const int distance = found >= 0 ? found : Clone->RecordCount();
      if (distance > 0) Clone->MoveBy(distance);
      return found >= 0;
    }
  }
  // The clone's fields, looked up once, at the first row compared.
  std::vector<TField*> fields;
  AnsiString rowKey;
  for (Clone->First(); !Clone->Eof(); Clone->Next()) {
    bool same = currentRow != nullptr ? Clone->CurrentRow() == currentRow : Clone->RecNo() == currentRecNo;
    if (same) continue;
    if (fields.empty())
      for (std::string_view name : names) fields.push_back(Clone->FieldByName(name));
    if (!tabs) {
      std::size_t i = 0;
      while (i < fields.size() && fields[i]->AsString() == parts[i]) ++i;
      if (i == fields.size()) return true;
      continue;
    }
    rowKey.clear();
    for (TField* f : fields) {
      rowKey += f->AsString();
      rowKey += '\t';
    }
    if (rowKey == key) return true;
  }
  return false;
}

bool CreateEmptyCopy(TDataSet* Source, TClientDataSet*& Target, TComponent* Owner) {
  if (Source == nullptr) return false;
  bool created = false;
  try {
    if (Target == nullptr) {
      Target = new TClientDataSet(Owner);
      created = true;
    }
    Target->Close();
    Target->FieldDefs().Clear();
    for (TField* f : Source->Fields()) {
      if (f->FieldKind != fkData || Is<TDataSetField>(f)) continue;
      Target->FieldDefs().Add(f->FieldName, f->DataType(), Is<TStringField>(f) ? f->Size() : 0);
    }
    Target->CreateDataSet();
    return true;
  } catch (const Exception& e) {
    WriteAlertLog(ReopenLogName, "CreateEmptyCopy " + Source->Name() + ": " + e.Message);
    if (created && Owner == nullptr) {
      delete Target;
      Target = nullptr;
    }
    return false;
  }
}

bool CloneCursorSafe(TCustomClientDataSet* Source, TCustomClientDataSet* Target, TDataSource*) {
  if (Source == nullptr || Target == nullptr) return false;
  try {
    Target->CloneCursor(Source, false, false);
    return true;
  } catch (const Exception& e) {
    WriteAlertLog(ReopenLogName, "CloneCursor " + Source->Name() + ": " + e.Message);
    return false;
  }
}

bool CopyDataSetRecords(TDataSet* Source, TClientDataSet* Target, TDataSource* DataSource) {
  if (Source == nullptr || Target == nullptr || !Source->Active()) return false;
  TDataEvents events;
  if (DataSource != nullptr) SuspendDataEvents(DataSource, events);
  Source->DisableControls();
  const TBookmark position = Source->GetBookmark();
  bool copied = false;
  try {
    if (!Target->Active()) Target->CreateDataSet();
    Target->EmptyDataSet();
    for (Source->First(); !Source->Eof(); Source->Next()) {
      Target->Append();
      for (TField* from : Source->Fields()) {
        if (from->FieldKind != fkData || Is<TDataSetField>(from)) continue;
        if (TField* to = Target->FindField(from->FieldName)) {
          if (from->IsNull())
            to->Clear();
          else
            to->SetAsString(from->AsString());
        }
      }
      Target->Post();
    }
    copied = true;
  } catch (const Exception& e) {
    if (Target->State() == dsInsert) Target->Cancel();
    WriteAlertLog(ReopenLogName, "CopyDataSetRecords " + Source->Name() + ": " + e.Message);
  }
  try {
    if (!position.empty() && Source->BookmarkValid(position)) Source->GotoBookmark(position);
  } catch (const Exception&) {
    // The record left meanwhile: Source stays where the copy ended.
  }
  Source->EnableControls();
  if (DataSource != nullptr) ResumeDataEvents(DataSource, events);
  return copied;
}

namespace {
const TClass* FieldClasses() {
  static const TClass classes[] = {
      TADTField::StaticClass(),      TAggregateField::StaticClass(), TArrayField::StaticClass(),
      TAutoIncField::StaticClass(),  TBCDField::StaticClass(),       TBinaryField::StaticClass(),
      TBlobField::StaticClass(),     TBooleanField::StaticClass(),   TBytesField::StaticClass(),
      TCurrencyField::StaticClass(), TDateField::StaticClass(),      TDataSetField::StaticClass(),
      TDateTimeField::StaticClass(), TFloatField::StaticClass(),     TGraphicField::StaticClass(),
      TIntegerField::StaticClass(),  TLargeintField::StaticClass(),  TMemoField::StaticClass(),
      TNumericField::StaticClass(),  TObjectField::StaticClass(),    TReferenceField::StaticClass(),
      TSmallintField::StaticClass(), TStringField::StaticClass(),    TTimeField::StaticClass(),
      TVarBytesField::StaticClass(), TWordField::StaticClass(),      nullptr};
  return classes;
}
}  // namespace

void RegisterFieldClasses() {
  for (const TClass* c = FieldClasses(); *c != nullptr; ++c) RegisterClass(*c);
}

void UnregisterFieldClasses() {
  for (const TClass* c = FieldClasses(); *c != nullptr; ++c) UnRegisterClass(*c);
}

void ShowFileProperties(const AnsiString& FileName) {
  if (ShellExecute(0, "properties", FileName, "", "", SW_SHOW) <= 32)
    throw EFOpenError("Cannot show the properties of file \"" + FileName + "\"");
}

}  // namespace dizo
