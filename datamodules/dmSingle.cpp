/*
 * Prepares new head records, numbers and compares head keys, and drives the sorting, row colours
 * and selection column of a document window's head dataset. A new record is filled in a fixed
 * order, kept values first and user-defined fields last, and a successful insert stores the values
 * that the next new record starts from. Most methods ask DocumentOwner() about the window's state
 * and must cope with getting none. Automatic numbering, the kept values and the current sort live
 * in members that several methods share, so a change in one method has to respect what the others
 * expect to find there.
 */
#include "datamodules/dmSingle.h"

#include "datamodules/Exporter.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmSingle)
VCL_DEFINITION(TdmSingle, Define)

VCL_PUBLISHED(TdmSingle) {
  Method("cdsMainReconcileError", &TdmSingle::cdsMainReconcileError);
  Method("MultiSelectedGetText", &TdmSingle::MultiSelectedGetText);
}

int KeyCount(const AnsiString& List) { return TokenCount(List, ","); }

// Items without a tab are passed over, and the first match wins. With the item "Open<TAB>1", the
// Value "1" gives Shown "Open".
bool FindComboItem(const TStrings& Items, const AnsiString& Value, AnsiString& Shown) {
  for (int i = 0; i < Items.Count(); ++i) {
    const AnsiString item = Items[i];
    const auto tab = item.find('\t');
    if (tab == AnsiString::npos || item.substr(tab + 1) != Value) continue;
    Shown = item.substr(0, tab);
    return true;
  }
  return false;
}

TdmSingle::TdmSingle(TComponent* AOwner) : TdmBase(AOwner) {}

TdmSingle::~TdmSingle() = default;

void TdmSingle::Define() {
  DefineExportComponents(*this);
  cdsMain->OnReconcileError = Bind(this, &TdmSingle::cdsMainReconcileError);
}

AnsiString TdmSingle::LangText(const AnsiString& Section, const AnsiString& Key,
                               const AnsiString& Default) const {
  IDataModuleOwner* owner = OwnerForm();
  return owner != nullptr ? owner->GetLangMessage(Section, Key, Default) : Default;
}

// ---------------------------------------------------------------------------
// New head records

void TdmSingle::SetDefaultValues() {
  // The order decides who wins: presets overwrite kept values, and the custom defaults come after
  // both. The user-defined fields go last because their expressions are sent the current texts of
  // other fields of the record.
  RestoreKeptValues();
  ApplyPresetValues();
  IDocumentOwner* owner = DocumentOwner();
  // Edition 5.0 has no customisation defaults and no user-defined fields.
  if (owner == nullptr || EDITION == 50) return;
  owner->ApplyCustomDefaults(false);
  LoadUDFValues(cdsMain, owner->UDFDefinitions("Z01", "N"));
}

void TdmSingle::SetKeptFields(const AnsiString& List) {
  // A blank list leaves the present kept fields and their values alone. Any other list replaces
  // them, and every named field starts without a value.
  if (Trim(List).empty()) return;
  KeptValues.Clear();
  KeptFieldValues.clear();
  for (int n = 1; n <= TokenCount(List, ","); ++n) {
    const AnsiString name = Trim(GetToken(List, ",", n));
    if (!name.empty()) KeptValues.Add(name + "=" + KeptEmptyValue);
  }
}

// The stored value is kept beside its text: the display text of a date or a
// formatted number does not convert back into the field.
void TdmSingle::SaveKeptValues() {
  for (int i = 0; i < KeptValues.Count(); ++i) {
    const AnsiString name = KeptValues.Names(i);
    TField* field = cdsMain->FindField(name);
    if (field == nullptr) continue;
    // A null or unreadable field still gets an entry, the blank text with an empty Variant, so a
    // value from an earlier save cannot come back in the next new record.
    AnsiString text = KeptEmptyValue;
    Variant value;
    try {
      if (!field->IsNull()) {
        value = field->Value();
        text = field->AsString() + " ";
      }
    } catch (const Exception&) {
      text = KeptEmptyValue;
      value = Variant();
    }
    KeptValues.SetValueFromIndex(i, text);
    KeptFieldValues[name] = value;
  }
}

void TdmSingle::RestoreKeptValues() {
  // Each new record starts with numbering off. AutoKeyField stays set, which lets a later
  // SetAutoKey(false) see that the key's Required has still to be given back.
  AutoKeyFlag = false;
  for (int i = 0; i < KeptValues.Count(); ++i) {
    const AnsiString name = KeptValues.Names(i);
    TField* field = cdsMain->FindField(name);
    if (field == nullptr) continue;
    try {
      // The stored value is preferred. The text serves only while the map has no entry for the
      // field, as after SetKeptFields or ClearKeptValues, and there it trims to an empty string.
      auto kept = KeptFieldValues.find(name);
      if (kept != KeptFieldValues.end())
        SetFieldValue(field, kept->second);
      else
        SetFieldText(field, Trim(KeptValues.ValueFromIndex(i)), false);
    } catch (const Exception&) {
      // A value that no longer converts is left out; the others still go in.
    }
  }
}

void TdmSingle::ClearKeptValues() {
  // Only the values go; the names stay in the list, so the same fields are kept again at the next
  // save.
  for (int i = 0; i < KeptValues.Count(); ++i) KeptValues.SetValueFromIndex(i, KeptEmptyValue);
  KeptFieldValues.clear();
}

void TdmSingle::ApplyPresetValues() {
  if (!PresetValues.IsArray() || PresetValues.DimCount() != 2) return;
  // The bounds are read from the array, so it may start at 0 or 1. The first row holds field names
  // and the row after it the values: with row0 = 0, column 3 puts element (1,3) into the field
  // named by element (0,3).
  const int row0 = PresetValues.LowBound(1);
  for (int c = PresetValues.LowBound(2); c <= PresetValues.HighBound(2); ++c) {
    // Names that the head dataset does not have are ignored.
    TField* field = cdsMain->FindField(Trim(VarToStr(PresetValues.GetElement({row0, c}))));
    if (field == nullptr) continue;
    try {
      field->SetValue(PresetValues.GetElement({row0 + 1, c}));
    } catch (const Exception&) {
      // A preset that does not fit its field is skipped.
    }
  }
}

void TdmSingle::LoadUDFValues(TDataSet* DataSet, TUDFFields* Definitions) {
  if (DataSet == nullptr || Definitions == nullptr || Broker == nullptr) return;
  bool reported = false;
  for (int i = 0; i < Definitions->Count(); ++i) {
    TUDFField* definition = Definitions->GetItem(i);
    std::vector<Variant> values;
    TUDFRelatedFields* related = definition->RelatedFields();
    for (int r = 0; related != nullptr && r < related->Count(); ++r) {
      TField* f = DataSet->FindField(related->GetItem(r)->FieldName);
      // A related field that is missing still sends an empty text, so the values after it keep
      // their positions. The texts are read anew for each definition, so a later one sees what an
      // earlier one has just filled in.
      values.push_back(Variant(f != nullptr ? f->AsString() : AnsiString()));
    }
    Variant answer;
    Broker->CallCounter(
        "QueryUDFData",
        VarArrayOf({definition->Expression, AnsiString(), Broker->DataBase, "N", VarArrayOf(values)}),
        answer);
    TField* target = DataSet->FindField(definition->FieldName);
    // The answer is expected as an array of rows, and only the first element of its first row is
    // used. An answer of another shape, or an empty one, leaves the field as it was.
    if (target == nullptr || !answer.IsArray() || answer.ElementCount() == 0) continue;
    Variant row = answer.GetElement({answer.LowBound(1)});
    if (!row.IsArray() || row.ElementCount() == 0) continue;
    try {
      SetFieldText(target, VarToStr(row.GetElement({row.LowBound(1)})), false);
    } catch (const Exception&) {
      // The user sees one message per call, however many fields fail; the remaining definitions
      // are still worked through.
      if (reported) continue;
      reported = true;
      const AnsiString text =
          LangText("TfrmSingle", "sUDFError", "自定义栏位(%s)赋值错误，可能是类型不匹配！！");
      Broker->MsgBox("E", "000032", {Format(text, {target->DisplayLabel()})});
    }
  }
}

// ---------------------------------------------------------------------------
// Automatic numbering and keys

void TdmSingle::TakeAutoKeyField(const AnsiString& Name) {
  AutoKeyField = Name;
  if (TField* f = cdsMain->FindField(Name)) {
    // The original Required is remembered before it is dropped. While numbering is on the key may
    // stay empty, and ReleaseAutoKeyField puts the setting back.
    autoKeyRequired_ = f->Required;
    f->Required = false;
  }
}

void TdmSingle::ReleaseAutoKeyField() {
  if (!AutoKeyField.empty())
    if (TField* f = cdsMain->FindField(AutoKeyField)) f->Required = autoKeyRequired_;
  // Clearing the name makes a second call harmless: it finds no field and does not write the reset
  // flag into Required.
  AutoKeyField.clear();
  autoKeyRequired_ = false;
}

void TdmSingle::SetAutoKey(bool On) {
  // Turning numbering off also gives the key back its Required after a new
  // record reset the flag, so that a typed number is required again.
  if (On == AutoKeyFlag && (On || AutoKeyField.empty())) return;
  AutoKeyFlag = On;
  // Release has to come before take. Taking the same field twice in a row would remember the
  // already dropped Required as the original, and the key would never be required again.
  ReleaseAutoKeyField();
  if (On && !MainKeyFields.empty())
    TakeAutoKeyField(Trim(GetToken(MainKeyFields, ",", KeyCount(MainKeyFields))));
}

void TdmSingle::SetMainKeyFields(const AnsiString& List) {
  TdmBase::SetMainKeyFields(List);
  KeyFieldCount = KeyCount(MainKeyFields);
  // Covers numbering that was switched on before the key fields were known: SetAutoKey had nothing
  // to take then, so the last key of the list is taken now. For "A,B" that is token 2, "B".
  if (AutoKeyFlag && AutoKeyField.empty() && KeyFieldCount > 0)
    TakeAutoKeyField(Trim(GetToken(MainKeyFields, ",", KeyFieldCount)));
}

void TdmSingle::GetAutoKeyField(AnsiString& Name) { Name = AutoKeyField; }

void TdmSingle::SaveKeyValues() {
  // KeyValues is filled from index 1, in the order of the key list, and keys after the tenth are
  // not stored. A key without a field stores an empty text.
  for (int i = 1; i <= KeyFieldCount && i <= 10; ++i) {
    TField* f = cdsMain->FindField(Trim(GetToken(MainKeyFields, ",", i)));
    KeyValues[i] = Variant(f != nullptr ? f->AsString() : AnsiString());
  }
}

bool TdmSingle::BuildKeyWhere(AnsiString& Where) {
  Where.clear();
  // A condition is built only in browse state; while the record is being edited the result is
  // false and Where is empty.
  if (cdsMain->State() != dsBrowse) return false;
  IDocumentOwner* owner = DocumentOwner();
  for (int n = 1; n <= KeyCount(MainKeyFields); ++n) {
    TField* field = cdsMain->FindField(Trim(GetToken(MainKeyFields, ",", n)));
    if (field == nullptr) continue;
    if (!Where.empty()) Where += " and ";
    // With MainTable "T", a string key A holding x and a numeric key B holding 5, the result is:
    // T.A = 'x' and T.B = 5. Without a main table the prefix is dropped.
    Where += (MainTable.empty() ? AnsiString() : MainTable + ".") + field->FieldName + " = ";
    // During an insert with numbering on, the number comes from the owner's saved document number
    // and not from the field. It is quoted whatever the field's type.
    if (owner != nullptr && owner->EditState() == 2 && AutoKeyFlag &&
        SameText(field->FieldName, AutoKeyField))
      Where += QuotedStr(owner->SavedDocumentNumber());
    else if (Is<TStringField>(field))
      Where += QuotedStr(field->AsString());
    else
      Where += field->AsString();
  }
  return !Where.empty();
}

// ---------------------------------------------------------------------------
// Saving and row colours

bool TdmSingle::SaveChanges(TDataSet* DataSet) {
  const bool saved = TdmBase::SaveChanges(DataSet);
  IDocumentOwner* owner = DocumentOwner();
  const bool inserting = owner != nullptr && owner->EditState() == 2;
  // Edit state 2 is an insert. Values are kept only after an insert that succeeded, so editing an
  // old document or a failed save does not change what the next new one starts with.
  if (saved && inserting) SaveKeptValues();
  if (EDITION != 50 && owner != nullptr && owner->ManagesRowColors() && cdsMainColor->Active()) {
    owner->ReopenColorData(inserting);
    RefreshRowColor();
  }
  return saved;
}

void TdmSingle::RefreshRowColor() {
  IDocumentOwner* owner = DocumentOwner();
  if (owner == nullptr || !owner->ManagesRowColors()) return;
  try {
    // The colour rows arrive in packets of their own. When fewer of them than head rows are
    // loaded, one more packet is fetched before the search.
    if (cdsMainColor->Active() && cdsMainColor->RecordCount() < cdsMain->RecordCount())
      cdsMainColor->GetNextPacket();
    // The reset stands before the checks, so a record without a colour row does not go on showing
    // the colours of the one before.
    owner->ResetRowColors();
    if (!cdsMainColor->Active() || !cdsMain->Active() || MainKeyFields.empty()) return;
    std::vector<Variant> values;
    for (int n = 1; n <= KeyCount(MainKeyFields); ++n) {
      TField* f = cdsMain->FindField(Trim(GetToken(MainKeyFields, ",", n)));
      values.push_back(f != nullptr ? f->Value() : Null());
    }
    AnsiString keys;
    // Locate wants the field names separated by semicolons, so "A,B" becomes "A;B". A single key
    // is passed as a plain value, several as an array in the same order.
    ReplaceAll(MainKeyFields, ",", ";", keys, true);
    const Variant key = values.size() == 1 ? values[0] : VarArrayOf(values);
    if (cdsMainColor->Locate(keys, key, {})) owner->ApplyRowColors(cdsMainColor);
  } catch (const std::exception&) {
    // Colours are decoration: a failure leaves the record uncoloured.
  }
}

void TdmSingle::cdsMainAfterScroll(TDataSet* DataSet) {
  IDocumentOwner* owner = DocumentOwner();
  // The colours are refreshed before the inherited handler runs, and not at all when the owner
  // reports a host condition.
  if (owner == nullptr || !owner->HasHostCondition()) RefreshRowColor();
  TdmBase::cdsMainAfterScroll(DataSet);
}

// ---------------------------------------------------------------------------
// The multi-select column

void TdmSingle::cdsMainBeforeOpen(TDataSet* DataSet) {
  TdmBase::cdsMainBeforeOpen(DataSet);
  // Only beside declared fields: a head whose fields come from the server
  // would open with this one column alone.
  if (cdsMain->FieldCount() > 0 && cdsMain->FindField(MultiSelectFieldName) == nullptr) {
    auto* field = new TStringField(this);
    field->FieldName = MultiSelectFieldName;
    field->SetSize(1);
    field->FieldKind = fkInternalCalc;
    field->ReadOnly = true;
    field->Visible = MultiSelectVisible;
    field->OnGetText = Bind(this, &TdmSingle::MultiSelectedGetText);
    const AnsiString page =
        DocumentOwner() != nullptr ? DocumentOwner()->InterfaceCodePage() : AnsiString("936");
    field->SetDisplayLabel(page == "950" || page == "936" ? AnsiString("选定") : AnsiString("Selected"));
    field->SetDataSet(cdsMain);
    field->SetIndex(0);
    cdsMain->ControlType()->Add(AnsiString(MultiSelectFieldName) + ";CheckBox;Y;N");
  }
  // Looked up on each open, whether or not the column was just added, so that
  // SetMultiSelectVisible works on the current field or finds nullptr.
  MultiSelectField = cdsMain->FindField(MultiSelectFieldName);
  if (IDocumentOwner* owner = DocumentOwner()) owner->HeadGridLayoutChanged();
}

void TdmSingle::MultiSelectedGetText(TField*, AnsiString& Text, bool) {
  IDocumentOwner* owner = DocumentOwner();
  // The text is worked out from the owner's row selection each time it is asked for. "Y" and "N"
  // must match the values in the CheckBox control type set in cdsMainBeforeOpen.
  Text = owner != nullptr && owner->HeadRowSelected() ? "Y" : "N";
}

void TdmSingle::SetMultiSelectVisible(bool Visible) {
  // Remembered even when there is no column yet, because cdsMainBeforeOpen gives a new column this
  // setting.
  MultiSelectVisible = Visible;
  if (MultiSelectField != nullptr) MultiSelectField->Visible = Visible;
}

// ---------------------------------------------------------------------------
// Reconcile errors

void TdmSingle::cdsMainReconcileError(TCustomClientDataSet*, EReconcileError* E, TUpdateKind,
                                      TReconcileAction&) {
  const AnsiString text = ConvertToUI(E->Message);
  // The message is shown before anything is logged, so trouble with the log cannot hide it. Action
  // is left as the caller set it.
  if (IDocumentOwner* owner = DocumentOwner())
    owner->ShowErrorDialog(text);
  else
    MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
  try {
    // Edition 5.0 logs its built-in text, a blank before the part's name.
    const AnsiString failed =
        EDITION == 50 ? AnsiString("保存失败 ") : LangText("TdmSingle", "sFailedSave", "保存失败");
    const AnsiString log =
        Broker != nullptr && !Broker->ProgramID.empty() ? Broker->ProgramID : AnsiString("DIZO27C");
    WriteAlertLog(log, "Single" + failed + "Context :" + E->Context);
    WriteAlertLog(log, "Single" + failed + "PreviousError :" + IntToStr(E->PreviousError));
  } catch (const std::exception&) {
    // The log is for support staff; the user has seen the message.
  }
}

// ---------------------------------------------------------------------------
// Sorting, fetching, decimals, combo texts

void TdmSingle::SortMainByField(const AnsiString& FieldName) {
  IDocumentOwner* owner = DocumentOwner();
  if ((owner != nullptr && !owner->AllowsHeadSorting()) || !cdsMain->Active()) return;
  const int before = cdsMain->RecordCount();
  // An empty name drops the user's sort and goes back to HeadOrder; without such a sort nothing
  // happens.
  if (FieldName.empty()) {
    if (HeadSortField == nullptr) return;
    HeadSortField = nullptr;
    cdsMain->SetIndexName("");
    cdsMain->SetIndexFieldNames(HeadOrder);
  } else {
    TField* field = cdsMain->FieldByName(FieldName);
    if (!IsSortableField(field) || FormEditState() != 0) return;
    // A new column sorts ascending. Further calls for the same column switch between descending
    // and ascending, judged by the index now in use.
    if (field != HeadSortField) {
      HeadSortField = field;
      cdsMain->SetIndexName("");
      cdsMain->SetIndexFieldNames(field->FieldName);
    } else if (IsIndexAscending(cdsMain)) {
      // Descending order needs a named index, which IndexFieldNames cannot express. The definition
      // carries the field's name and is reused if it exists, so repeated sorting does not add
      // duplicates.
      TIndexDef* def = cdsMain->IndexDefs().IndexOf(field->FieldName) >= 0
                           ? cdsMain->IndexDefs().Find(field->FieldName)
                           : cdsMain->IndexDefs().Add(field->FieldName, field->FieldName);
      def->Fields = field->FieldName;
      def->DescFields = field->FieldName;
      def->Options = TIndexOptions{ixDescending};
      cdsMain->SetIndexFieldNames("");
      cdsMain->SetIndexName(field->FieldName);
    } else {
      cdsMain->SetIndexName("");
      cdsMain->SetIndexFieldNames(field->FieldName);
    }
  }
  if (cdsMain->RecordCount() == before) return;
  TDataEvents saved;
  SuspendDataEvents(dsMain, saved);
  cdsMain->DisableControls();
  try {
    // One step forward and back ends on the same record. On the last record MoveBy does not return
    // 1, so there is no step back. Data events and controls are off meanwhile, so the window does
    // not follow the two moves.
    if (cdsMain->MoveBy(1) == 1) cdsMain->Prior();
  } catch (const Exception& e) {
    LogToProgram(AnsiString(SingleSortLogPrefix) + e.Message);
  }
  cdsMain->EnableControls();
  ResumeDataEvents(dsMain, saved);
}

void TdmSingle::FetchAllRecords(TCustomClientDataSet* DataSet) {
  if (DataSet == nullptr || !DataSet->Active()) return;
  // Packets are fetched until one brings no rows. The dataset then stands on its first record, so
  // the caller's position is lost.
  while (DataSet->GetNextPacket() > 0) {
  }
  DataSet->First();
}

int TdmSingle::GetFieldDecimals(const AnsiString& FieldName, int Default) {
  // Groups are tried in rising order, so a field named in groups 2 and 4 is answered by group 2.
  // Edition 5.0 returns the length stored for that group, other editions the group number itself.
  for (int n = 0; n <= 10; ++n)
#if EDITION == 50
    if (FindWord(FieldName, GetDecimalGroup(n)) > 0) return FNumberLength[n];
#else
    if (FindWord(FieldName, GetDecimalGroup(n)) > 0) return n;
#endif
  return Default;
}

TStrings* TdmSingle::ComboItems(TDataSet* DataSet, const AnsiString& FieldName) {
  auto* ww = As<TwwClientDataSet>(DataSet);
  if (ww == nullptr) return nullptr;
  IDocumentOwner* owner = DocumentOwner();
  if (owner == nullptr) return nullptr;
  AnsiString kind, params;
  // The control type must be CustomEdit, with the name of the combo box component as its
  // parameter. Any step that does not fit ends in nullptr, and the caller then shows the plain
  // text.
  if (!ww->FindControlType(FieldName, kind, params) || !SameText(kind, "CustomEdit")) return nullptr;
  TComponent* combo = owner->FindOwnedComponent(Trim(params));
  if (combo == nullptr || !SameText(combo->ClassName(), "TwwDBComboBox")) return nullptr;
  return dynamic_cast<TStrings*>(GetObjectPropByName(combo, "Items"));
}

void TdmSingle::KeepComboLookups(bool Keep) {
  keepComboLookups_ = Keep;
  // Emptied both on starting and on stopping, so that no item pointer from one export is used in
  // the next, when the combo boxes may have changed.
  comboLookups_.clear();
  lastComboLookup_ = 0;
}

void TdmSingle::GetComboDisplayText(TDataSet* DataSet, TComponent*, AnsiString& Text,
                                    const AnsiString& DisplayText, const AnsiString& FieldName) {
  Text = DisplayText;
  TStrings* items = nullptr;
  if (!keepComboLookups_) {
    items = ComboItems(DataSet, FieldName);
  } else {
    const std::size_t n = comboLookups_.size();
    std::size_t found = n;
    for (std::size_t k = 0; k < n && found == n; ++k) {
      // The search starts after the last hit and wraps round. With three columns cached and the
      // third just used, the start is 3 % 3 = 0, the first column of the next row, which is found
      // at once.
      const std::size_t i = (lastComboLookup_ + k) % n;
      if (comboLookups_[i].DataSet == DataSet && comboLookups_[i].FieldName == FieldName) found = i;
    }
    // found equals the old size here, which is the index of the entry being added. A field without
    // a combo box is stored too, with nullptr, so it is not looked up again.
    if (found == n) comboLookups_.push_back({DataSet, FieldName, ComboItems(DataSet, FieldName)});
    items = comboLookups_[found].Items;
    lastComboLookup_ = found + 1;
  }
  if (items != nullptr) FindComboItem(*items, DisplayText, Text);
}

void TdmSingle::ApplyHomeCurrencyFormats() {
  const AnsiString home = Broker != nullptr ? Broker->GetSysValue("SYS003") : AnsiString();
  ApplyCurrencyFormats(cdsMain, "SYS003", home);
}

// ---------------------------------------------------------------------------
// Base-data permissions of the head's loss lines

void TdmSingle::ShowLimitedMessage(const AnsiString& AllCode, const AnsiString& ListCode,
                                   const AnsiString& List) {
  if (Broker == nullptr) return;
  if (List == "ALL") {
    Broker->MsgBox("E", AllCode, {AnsiString()});
    return;
  }
  AnsiString lines;
  // A list such as "A;B" is shown with one key per line, below a blank line.
  ReplaceAll(List, ";", "\r\n", lines, false);
  Broker->MsgBox("E", ListCode, {AnsiString("\r\n\r\n") + lines});
}

bool TdmSingle::CheckAllBaseLimited() {
  if (!TdmBase::CheckAllBaseLimited()) return false;
  // The loss lines are checked only when the server supplies a value for H11_KEY; without one the
  // inherited check alone decides.
  if (Broker == nullptr || Broker->GetServerValue("H11_KEY").empty()) return true;
  for (TDataSet* nested : cdsMain->NestedDataSets()) {
    // Only nested datasets owned by this module count, and cdsBody1 is left out. The first one
    // that fails shows its message and ends the check, so the user gets one message at a time.
    if (!Is<TCustomClientDataSet>(nested) || SameText(nested->Name(), "cdsBody1") || nested->Owner() != this)
      continue;
    AnsiString list;
    if (!CheckBaseLimited(nested, "H11", list)) {
      ShowLimitedMessage("200570", "200571", list);
      return false;
    }
  }
  return true;
}

}  // namespace dizo
