/*
 * Applies dictionary files from the client's data directory to a form and its data module at run
 * time. ApplyDDObjects sets listed component properties, limited by an allow list. CreateDDField
 * builds a TDDField, which matches rows to datasets and fields, sets labels, widths, hints, masks
 * and pick lists, and then reorders the fields. Both load a client dataset filtered to one program
 * or form name. Most failures are logged and cost only the row or file concerned, so a form still
 * opens without its dictionary.
 */
#include "edition5/DD.h"

#include <algorithm>

#include "controls/DBLabel.h"
#include "controls/FDbCheckBox.h"
#include "datamodules/dmRadical.h"
#include "kernel/ZaradaIniC.h"
#include "kernel/knlLog.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TDDField)

namespace {

const char* const kLogName = "Class DD";

void Log(const AnsiString& Message) { WriteAlertLog(kLogName, Message); }

// The ";"-terminated entries of a list.
std::vector<AnsiString> Entries(const AnsiString& List) {
  // A closing ";" adds no entry, but an empty one in the middle is kept so that parallel lists
  // stay aligned: "A;;B;" gives "A", "" and "B". A last entry without its ";" still counts.
  std::vector<AnsiString> out;
  std::size_t start = 0;
  while (start < List.size()) {
    const std::size_t end = List.find(';', start);
    out.push_back(List.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  return out;
}

// The parts of a control-type entry "field;kind;control".
AnsiString EntryPart(const AnsiString& Entry, int N) {
  // N counts from 0: in "QTY;CheckBox;chk1" part 2 is "chk1". A part that is not there comes back
  // empty.
  std::size_t start = 0;
  for (int i = 0; i < N; ++i) {
    start = Entry.find(';', start);
    if (start == AnsiString::npos) return "";
    ++start;
  }
  // For the last part find returns npos; the length is then larger than what remains, and substr
  // stops at the end.
  return Trim(Entry.substr(start, Entry.find(';', start) - start));
}

// A dictionary file loaded into a dataset; false (logged) when it fails.
bool LoadRows(TClientDataSet& Rows, const AnsiString& FileName, const AnsiString& Filter) {
  // The filter is in place before the load, so callers only meet rows of their own program.
  // Exceptions end here as a log entry, and callers need to test only the returned flag.
  try {
    Rows.SetFilter(Filter);
    Rows.SetFiltered(true);
    Rows.LoadFromFile(FileName);
    return true;
  } catch (const Exception& e) {
    Log("The dictionary file " + FileName + " was not applied: " + e.Message);
    return false;
  }
}

// Both sides are upper-cased, so case does not matter: column MO002 and name frmA give
// UPPER(MO002) = 'FRMA'. QuotedStr doubles a quote inside the name, which keeps the expression
// whole.
AnsiString ProgramFilter(const AnsiString& Column, const AnsiString& Name) {
  return "UPPER(" + Column + ") = " + QuotedStr(UpperCase(Name));
}

// Sets one property from the dictionary's text, by its kind; a class
// property's object is returned to walk on (nullptr otherwise).
TObject* SetByKind(TObject* Current, PPropInfo Prop, const AnsiString& Value, bool Last) {
  switch (Prop->PropType->Kind) {
    case tkInteger: {
      Integer n = 0;
      const AnsiString v = Trim(Value);
      // Names are tried before numbers, so "clRed" or "crHandPoint" work as well as "255". Text
      // that is neither makes StrToInt raise, which TDDObject::Apply logs.
      if (IdentToCharset(v, n) || IdentToColor(v, n) || IdentToCursor(v, n))
        SetOrdProp(Current, Prop, n);
      else
        SetOrdProp(Current, Prop, StrToInt(v));
      return nullptr;
    }
    case tkEnumeration:
      SetEnumProp(Current, Prop, Trim(Value));
      return nullptr;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(Current, Prop, Value);
      return nullptr;
    case tkSet: {
      // Reduces "[fsBold, fsItalic]" to "fsBold,fsItalic". The text replaces the whole set, so
      // "[]" clears it, and reading stops at the first empty name.
      AnsiString list = StringReplace(StringReplace(Value, "[", "", {rfReplaceAll}), "]", "", {rfReplaceAll});
      AnsiString names;
      for (const AnsiString& part : Entries(StringReplace(list, ",", ";", {rfReplaceAll}))) {
        const AnsiString name = Trim(part);
        if (name.empty()) break;
        names += (names.empty() ? "" : ",") + name;
      }
      SetSetProp(Current, Prop, names);
      return nullptr;
    }
    case tkClass: {
      TObject* object = GetObjectProp(Current, Prop);
      // Only the last step of a path writes to a string list; on the way through, the object is
      // merely returned for the next part.
      if (Last)
        if (auto* list = As<TStrings>(object)) list->SetText(Value);
      return object;
    }
    default:
      return nullptr;
  }
}

// The property names of a path that the component (and the objects on the
// way) publish; parts naming nothing are left out.
std::vector<AnsiString> PublishedPath(TObject* Component, const AnsiString& Path) {
  std::vector<AnsiString> out;
  TObject* current = Component;
  for (const AnsiString& raw : Entries(StringReplace(Path, ".", ";", {rfReplaceAll}))) {
    const AnsiString part = Trim(raw);
    if (current == nullptr || part.empty()) break;
    PPropInfo prop = GetPropInfo(current, part);
    // An unknown part is skipped and the walk stays on the same object, so "Foo.Caption" resolves
    // to "Caption". After a property that is not an object, current is null and the remaining
    // parts are dropped.
    if (prop == nullptr) continue;
    out.push_back(part);
    current = prop->PropType->Kind == tkClass ? GetObjectProp(current, prop) : nullptr;
  }
  return out;
}

}  // namespace

AnsiString DDDataDir() {
  // The configuration is read anew on each call, so a changed client path takes effect with the
  // next file name built.
  TZaradaIniC config(50);
  return config.ClientPath.empty() ? AnsiString() : IncludeTrailingBackslash(config.ClientPath) + "C_DATA\\";
}

AnsiString DDKey() {
  TZaradaIniC config(50);
  return config.LangType;
}

AnsiString DDFieldFileName(const AnsiString& Key) { return DDDataDir() + "DDFD" + Key + ".cds"; }
AnsiString DDPickListFileName(const AnsiString& Key) { return DDDataDir() + "DDFM" + Key + ".cds"; }
AnsiString DDObjectFileName(const AnsiString& Key) { return DDDataDir() + "DDOBJ" + Key + ".cds"; }

TDataSet* GetLinkedDataSet(TComponent* Component) {
  // Works through the published DataSource property instead of a common base class, so any
  // component publishing one is covered. A missing property, or one holding something other than a
  // TDataSource, gives nullptr.
  if (Component == nullptr) return nullptr;
  PPropInfo source = GetPropInfo(Component, "DataSource");
  if (source == nullptr || source->PropType->Kind != tkClass) return nullptr;
  auto* ds = As<TDataSource>(GetObjectProp(Component, source));
  return ds != nullptr ? ds->DataSet() : nullptr;
}

bool IsControlTypeMapped(TDataSet* DataSet, const AnsiString& FieldName, TComponent* Component) {
  auto* ww = As<TwwClientDataSet>(DataSet);
  if (ww == nullptr || Component == nullptr) return false;
  for (int i = 0; i < ww->ControlType()->Count(); ++i) {
    const AnsiString entry = ww->ControlType()->Strings(i);
    // Only the field and control parts are compared; the kind in the middle plays no role.
    if (SameText(EntryPart(entry, 0), FieldName) && SameText(EntryPart(entry, 2), Component->Name()))
      return true;
  }
  return false;
}

void ApplyPickList(TComponent* Control, const AnsiString& DisplayList, const AnsiString& ValueList) {
  const std::vector<AnsiString> texts = Entries(DisplayList), values = Entries(ValueList);
  // Texts and values are paired by position, and a surplus in the longer list is dropped.
  // "Yes;No;" with "Y;N;" gives a combo the items "Yes" and "No" mapped to "Y" and "N".
  const std::size_t n = std::min(texts.size(), values.size());
  if (auto* combo = As<TwwDBCustomComboBox>(Control)) {
    combo->SetMapList(true);
    combo->Items()->Clear();
    for (std::size_t i = 0; i < n; ++i) combo->Items()->Add(Trim(texts[i]) + "\t" + Trim(values[i]));
  } else if (auto* check = As<TDBCheckBox>(Control)) {
    // Check boxes ignore the texts: the first value means checked, the second unchecked. The order
    // of the pick rows therefore matters, and with a single value the unchecked one stays as
    // designed.
    if (!values.empty()) check->ValueChecked = values[0];
    if (values.size() > 1) check->ValueUnchecked = values[1];
  } else if (auto* fcheck = As<TFDbCheckBox>(Control)) {
    if (!values.empty()) fcheck->SetValueChecked(values[0]);
    if (values.size() > 1) fcheck->SetValueUnchecked(values[1]);
  } else if (auto* radio = As<TDBRadioGroup>(Control)) {
    radio->Items()->Clear();
    radio->Values()->Clear();
    for (std::size_t i = 0; i < n; ++i) {
      radio->Items()->Add(Trim(texts[i]));
      radio->Values()->Add(Trim(values[i]));
    }
  }
}

bool IsDictionaryProperty(TComponent* Component, const AnsiString& Path) {
  if (!Is<TControl>(Component) && !Is<TMenuItem>(Component)) return false;
  // Judges the resolved path, the same one TDDObject::Apply walks, so what is approved is what
  // gets set. "Font.Size" passes; "Font" alone, "Name" or "Enabled" do not. Whoever extends the
  // list lets dictionary files change that property on every control and menu item publishing it.
  const std::vector<AnsiString> path = PublishedPath(Component, Path);
  if (path.empty()) return false;
  const AnsiString& top = path.front();
  if (SameText(top, "Font")) return path.size() > 1;
  static const char* const allowed[] = {"Caption", "Hint",   "Color",   "Left",  "Top",
                                        "Width",   "Height", "Visible", "Items", "Lines"};
  return path.size() == 1 &&
         std::any_of(std::begin(allowed), std::end(allowed), [&](const char* a) { return SameText(top, a); });
}

// --- The component dictionary

TDDObject::TDDObject(const AnsiString& Key, const AnsiString& LevelName, TComponent* Form)
    : key_(Key), level_(LevelName), form_(Form), rows_(std::make_unique<TClientDataSet>(nullptr)) {}

bool TDDObject::Load() {
  const AnsiString file = DDObjectFileName(key_);
  // A missing file counts as having no dictionary and is not logged, unlike one that fails to
  // load.
  if (!FileExists(file)) return false;
  return LoadRows(*rows_, file, ProgramFilter("MO002", level_));
}

void TDDObject::Apply() {
  if (form_ == nullptr || !rows_->Active()) return;
  TField* name = rows_->FindField("MO003");
  TField* path = rows_->FindField("MO005");
  TField* value = rows_->FindField("MO006");
  if (name == nullptr || path == nullptr || value == nullptr) return;
  for (rows_->First(); !rows_->Eof(); rows_->Next()) {
    TComponent* component = form_->FindComponent(name->AsString());
    // A null value means the property is left alone, whereas an empty string is applied and
    // clears, for example, a caption.
    if (component == nullptr || value->IsNull()) continue;
    const AnsiString p = path->AsString();
    if (!IsDictionaryProperty(component, p)) {
      Log("Dictionary row refused: " + level_ + " " + component->Name() + "." + p);
      continue;
    }
    const std::vector<AnsiString> parts = PublishedPath(component, p);
    // Each step returns the object for the next one. For "Font.Color" with "clRed" the first step
    // yields the font, the second sets its colour and returns nullptr, which ends the loop.
    TObject* current = component;
    for (std::size_t i = 0; i < parts.size() && current != nullptr; ++i) {
      try {
        current =
            SetByKind(current, GetPropInfo(current, parts[i]), value->AsString(), i + 1 == parts.size());
      } catch (const Exception& e) {
        // A value that cannot be converted costs this row only; the outer loop goes on with the
        // next.
        Log("Dictionary row " + level_ + " " + component->Name() + "." + p + " not set: " + e.Message);
        break;
      }
    }
  }
}

void ApplyDDObjects(const AnsiString& Key, const AnsiString& LevelName, TComponent* Form) {
  TDDObject objects(Key, LevelName, Form);
  if (objects.Load()) objects.Apply();
}

// --- The field dictionary

TDDField::TDDField(TComponent* AOwner, const AnsiString& Key, const AnsiString& ProgramID, TComponent* Form,
                   TComponent* DataModule)
    : TComponent(AOwner), key_(Key), programID_(ProgramID), form_(Form), dataModule_(DataModule) {}

bool TDDField::LoadAndApply() {
  const AnsiString fieldFile = DDFieldFileName(key_), pickFile = DDPickListFileName(key_);
  // Both files are required: without the pick list file the labels and widths are not applied
  // either.
  if (!FileExists(fieldFile) || !FileExists(pickFile) || dataModule_ == nullptr) return false;
  // Owns the two datasets and the link, so every way out of the method frees them.
  TComponent owner(nullptr);
  auto* rows = new TClientDataSet(&owner);
  auto* picks = new TClientDataSet(&owner);
  auto* link = new TDataSource(&owner);
  if (!LoadRows(*rows, fieldFile, ProgramFilter("MN002", programID_))) return false;
  try {
    picks->LoadFromFile(pickFile);
    // The first three index fields pair with the master fields set below. Moving in rows thereby
    // narrows picks to the choices of the current row, ordered by the remaining index fields.
    picks->SetIndexFieldNames("MP001;MP002;MP003;MP004;MP005;MP006");
    link->SetDataSet(rows);
    picks->SetMasterFields("MN001;MN002;MN004");
    picks->SetMasterSource(link);
  } catch (const Exception& e) {
    Log("The dictionary file " + pickFile + " was not applied: " + e.Message);
    return false;
  }
  for (int c = 0; c < dataModule_->ComponentCount(); ++c) {
    auto* ds = As<TDataSet>(dataModule_->Components(c));
    if (ds == nullptr) continue;
    // The rows are walked again for each dataset, and the master link follows, so picks belongs to
    // the current row when ApplyField reads it.
    for (rows->First(); !rows->Eof(); rows->Next()) {
      try {
        if (!SameText(rows->FieldByName("MN003")->AsString(), ds->Name())) continue;
        TField* field = ds->FindField(rows->FieldByName("MN004")->AsString());
        if (field != nullptr) ApplyField(ds, field, rows, picks);
      } catch (const Exception& e) {
        // Caught per row, so one with a missing column or a bad value does not stop those after
        // it.
        Log("Dictionary field row of " + ds->Name() + " not applied: " + e.Message);
      }
    }
  }
  // Comes after the loop because the labels can only pick up the display labels once ApplyField
  // has set them.
  if (form_ != nullptr)
    for (int c = 0; c < form_->ComponentCount(); ++c)
      if (auto* label = As<TDBLabel>(form_->Components(c))) label->UpdateCaptionAndPlace();
  ApplyPositions();
  return true;
}

void TDDField::ApplyField(TDataSet* DataSet, TField* Field, TDataSet* Rows, TDataSet* Picks) {
  TDDFieldRec rec;
  rec.DataSetName = DataSet->Name();
  rec.FieldName = Field->FieldName;
  rec.TypeWord = Rows->FieldByName("MN005")->AsString();
  TField* position = Rows->FieldByName("MN008");
  // -1 stands for no position, for a null as well as for text that is not a number; ApplyPositions
  // leaves such fields out.
  rec.Position = position->IsNull() ? -1 : StrToIntDef(Trim(position->AsString()), -1);
  rec.Hint = Rows->FieldByName("MN009")->AsString();
  // Relies on the master link having limited Picks to this field. Each entry gets its ";" even
  // when empty, so texts and values keep the same count.
  for (Picks->First(); !Picks->Eof(); Picks->Next()) {
    rec.DisplayList += Picks->FieldByName("MP006")->AsString() + ";";
    rec.ValueList += Picks->FieldByName("MP005")->AsString() + ";";
  }
  rec.Control = FindControl(DataSet, rec.FieldName);
  if (rec.Control != nullptr) SetStrProp(rec.Control, "Hint", rec.Hint);
  ApplyTypeWord(Field, UpperCase(Trim(rec.TypeWord)));
  Field->SetDisplayLabel(Rows->FieldByName("MN006")->AsString());
  TField* width = Rows->FieldByName("MN007");
  Field->SetDisplayWidth(width->IsNull() ? 0 : StrToIntDef(Trim(width->AsString()), 0));
  // Only the exact text "0" hides the field. A null or unreadable width also yields 0 above but
  // leaves the field visible.
  if (!width->IsNull() && width->AsString() == "0") Field->Visible = false;
  records_.push_back(rec);
  // Passes the stored copy, and the reference is used only during this call: a later push_back may
  // move the records.
  ApplyPickLists(DataSet, records_.back());
}

void TDDField::ApplyTypeWord(TField* Field, const AnsiString& TypeWord) {
  auto* dm = As<TdmRadical>(dataModule_);
  // Needs the word trimmed and in upper case, as ApplyField passes it. The handlers are TdmRadical
  // methods, so with another kind of data module the word has no effect.
  if (dm == nullptr || (TypeWord != "DATE" && TypeWord != "PERCENT")) return;
  const bool date = TypeWord == "DATE";
  // Here and below, a mask or handler the field already has is kept; the dictionary only fills
  // gaps. Only dates get a validation handler.
  if (Field->EditMask.empty()) {
    AnsiString mask;
    if (date)
      dm->DateFieldEditMask(mask);
    else
      dm->PercentFieldEditMask(mask);
    Field->EditMask = mask;
  }
  if (!Field->OnGetText)
    Field->OnGetText = date ? TFieldGetTextEvent(dm, &TdmRadical::DateFieldGetText)
                            : TFieldGetTextEvent(dm, &TdmRadical::PercentFieldGetText);
  if (!Field->OnSetText)
    Field->OnSetText = date ? TFieldSetTextEvent(dm, &TdmRadical::DateFieldSetText)
                            : TFieldSetTextEvent(dm, &TdmRadical::PercentFieldSetText);
  if (date && !Field->OnValidate) Field->OnValidate = TFieldNotifyEvent(dm, &TdmRadical::DateFieldValidate);
}

TComponent* TDDField::FindControl(TDataSet* DataSet, const AnsiString& FieldName) const {
  if (form_ == nullptr) return nullptr;
  for (int c = 0; c < form_->ComponentCount(); ++c) {
    TComponent* component = form_->Components(c);
    if (GetLinkedDataSet(component) != DataSet) continue;
    PPropInfo field = GetPropInfo(component, "DataField");
    if (field == nullptr || !SameText(GetStrProp(component, field), FieldName)) continue;
    // Controls mapped through ControlType are passed over here; ApplyPickLists reaches them by
    // name.
    if (IsControlTypeMapped(DataSet, FieldName, component)) continue;
    // The first match decides, even if it is no TControl; the search then ends with nullptr.
    return Is<TControl>(component) ? component : nullptr;
  }
  return nullptr;
}

void TDDField::ApplyPickLists(TDataSet* DataSet, const TDDFieldRec& Rec) {
  // Without pick rows the list is empty, and the items designed into the control stay.
  if (Rec.DisplayList.empty()) return;
  if (Rec.Control != nullptr) ApplyPickList(Rec.Control, Rec.DisplayList, Rec.ValueList);
  auto* ww = As<TwwClientDataSet>(DataSet);
  if (ww == nullptr || form_ == nullptr) return;
  for (int i = 0; i < ww->ControlType()->Count(); ++i) {
    const AnsiString entry = ww->ControlType()->Strings(i);
    if (!SameText(EntryPart(entry, 0), Rec.FieldName)) continue;
    // The comparison with Rec.Control avoids filling the same control twice.
    if (TComponent* named = form_->FindComponent(EntryPart(entry, 2));
        named != nullptr && named != Rec.Control)
      ApplyPickList(named, Rec.DisplayList, Rec.ValueList);
  }
}

void TDDField::ApplyPositions() {
  for (int c = 0; c < dataModule_->ComponentCount(); ++c) {
    auto* ds = As<TDataSet>(dataModule_->Components(c));
    if (ds == nullptr) continue;
    std::vector<const TDDFieldRec*> placed;
    // Pointers into records_ are valid here because nothing is added to it during this method.
    for (const TDDFieldRec& rec : records_)
      if (rec.Position >= 0 && SameText(rec.DataSetName, ds->Name())) placed.push_back(&rec);
    // Lowest position first, since every move shifts other fields. With A, B, C and wanted B = 0,
    // C = 1, moving B gives B, A, C and then C gives B, C, A; the reverse order would end in B, A,
    // C.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TDDFieldRec* a, const TDDFieldRec* b) { return a->Position < b->Position; });
    for (const TDDFieldRec* rec : placed)
      if (TField* f = ds->FindField(rec->FieldName)) {
        try {
          // A position beyond the end means last: 40 in a dataset of 12 fields becomes 11.
          f->SetIndex(std::min(rec->Position, ds->FieldCount() - 1));
        } catch (const Exception& e) {
          Log("Dictionary position of " + rec->FieldName + " not applied: " + e.Message);
        }
      }
  }
}

TDDField* CreateDDField(const AnsiString& Key, const AnsiString& ProgramID, TComponent* Form,
                        TComponent* DataModule) {
  TDDField* dd = nullptr;
  try {
    // Form becomes the owner and frees the object, so the caller must not delete it while the form
    // lives.
    dd = new TDDField(Form, Key, ProgramID, Form, DataModule);
    // The result is not needed: without dictionary files the caller still gets an object, just one
    // without records. Only an exception leads to nullptr.
    dd->LoadAndApply();
    return dd;
  } catch (const Exception& e) {
    Log("The field dictionary of " + ProgramID + " was not created: " + e.Message);
    delete dd;
    return nullptr;
  }
}

}  // namespace dizo
