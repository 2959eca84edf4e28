/*
 * Reaches published properties by name through run-time type information and builds on that to set
 * property paths, detach events, write fields and colour or enable the controls bound to fields. A
 * null object or an unknown property name mostly means that nothing is done, so callers can apply
 * one list of names to components of different classes. The suspend and detach routines fill a
 * caller-owned record which the matching resume or reattach routine writes back, so the two must
 * be called in pairs on the same object. Temporary changes to a field or grid are undone by small
 * guard objects, also when an exception passes through.
 */
#include "kernel/knlProps.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "kernel/knlStrings.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ScrollBars.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

// ---------------------------------------------------------------------------
// Properties by name

namespace {

// A null object and an unknown name give the same nullptr, so the accessors below need only one
// test.
PPropInfo FindProp(TObject* obj, const AnsiString& name) {
  if (obj == nullptr) return nullptr;
  return GetPropInfo(obj, name);
}

// Named constants of the integer types that property text uses.
bool IdentOfType(const AnsiString& typeName, const AnsiString& ident, Integer& value) {
  // False means that the text is no known constant of the type; SetPropByInfo then leaves the
  // conversion to SetPropValue.
  if (SameText(typeName, "TColor")) return IdentToColor(ident, value);
  if (SameText(typeName, "TCursor")) return IdentToCursor(ident, value);
  if (SameText(typeName, "TFontCharset")) return IdentToCharset(ident, value);
  return false;
}

}  // namespace

AnsiString GetStrPropByName(TObject* Obj, const AnsiString& Name) {
  PPropInfo prop = FindProp(Obj, Name);
  if (prop == nullptr || !tkStrings.Contains(prop->PropType->Kind)) return {};
  return GetStrProp(Obj, prop);
}

Int64 GetOrdPropByName(TObject* Obj, const AnsiString& Name) {
  PPropInfo prop = FindProp(Obj, Name);
  if (prop == nullptr) return 0;
  TTypeKind kind = prop->PropType->Kind;
  // Class properties pass as well as ordinals; their ordinal value is the object reference itself.
  if (!tkOrdinals.Contains(kind) && kind != tkClass) return 0;
  return GetOrdProp(Obj, prop);
}

void SetStrPropByName(TObject* Obj, const AnsiString& Name, const AnsiString& Text) {
  // Only a missing property is skipped, so the caller must name one that holds a string.
  if (PPropInfo prop = FindProp(Obj, Name)) SetStrProp(Obj, prop, Text);
}

void SetOrdPropByName(TObject* Obj, const AnsiString& Name, Int64 Value) {
  if (PPropInfo prop = FindProp(Obj, Name)) SetOrdProp(Obj, prop, Value);
}

TMethod GetMethodPropByName(TObject* Obj, const AnsiString& Name) {
  PPropInfo prop = FindProp(Obj, Name);
  // A missing event and one without a handler both come back as an empty TMethod.
  if (prop == nullptr || prop->PropType->Kind != tkMethod) return {};
  return GetMethodProp(Obj, prop);
}

void SetMethodPropByName(TObject* Obj, const AnsiString& Name, const TMethod& Method) {
  if (PPropInfo prop = FindProp(Obj, Name)) SetMethodProp(Obj, prop, Method);
}

bool HasProperty(TObject* Obj, const AnsiString& Name) { return FindProp(Obj, Name) != nullptr; }

PPropInfo ObjectPropInfo(const TObject* Obj, const AnsiString& Name) {
  if (Obj == nullptr) return nullptr;
  PPropInfo prop = GetPropInfo(Obj, Name);
  // A property of another kind counts as missing, so a non-null result can go straight to
  // GetObjectProp.
  return prop != nullptr && prop->PropType->Kind == tkClass ? prop : nullptr;
}

TObject* GetObjectPropByName(TObject* Obj, const AnsiString& Name) {
  PPropInfo prop = ObjectPropInfo(Obj, Name);
  return prop != nullptr ? GetObjectProp(Obj, prop) : nullptr;
}

void SetPropPath(TObject* Obj, const AnsiString& Path, const Variant& Value) {
  if (Obj == nullptr) return;
  // The path is resolved one step per call: "Font.Color" fetches the object in Font and calls
  // again with "Color". A step that is missing or holds no object ends the walk without an error.
  size_t dot = Path.find('.');
  if (dot != AnsiString::npos) {
    TObject* inner = GetObjectPropByName(Obj, Path.substr(0, dot));
    if (inner != nullptr) SetPropPath(inner, Path.substr(dot + 1), Value);
    return;
  }
  PPropInfo prop = GetPropInfo(Obj, Path);
  if (prop != nullptr) SetPropByInfo(Obj, prop, Value);
}

void SetPropByInfo(TObject* Obj, PPropInfo prop, const Variant& Value) {
  switch (prop->PropType->Kind) {
    case tkInteger:
      // Text such as "clRed" for a TColor property is turned into its number here; text that names
      // no constant, such as "255", falls through to SetPropValue.
      if (VarIsStr(Value)) {
        Integer number = 0;
        if (IdentOfType(prop->PropType->Name, Trim(Value.AsString()), number)) {
          SetOrdProp(Obj, prop, number);
          return;
        }
      }
      break;
    case tkEnumeration:
    case tkSet:
      // Names of enumeration values and sets are passed on as trimmed text, so blanks around them
      // do no harm; ordinal values are written as they are.
      if (!VarIsOrdinal(Value)) {
        SetPropValue(Obj, prop, Variant(Trim(VarToStr(Value))));
        return;
      }
      break;
    default:
      break;
  }
  SetPropValue(Obj, prop, Value);
}

// False reports a raised error, such as a value that cannot be converted. A path that does not
// exist still gives true, because SetPropPath skips it silently.
bool TrySetPropPath(TObject* Obj, const AnsiString& Path, const Variant& Value) {
  try {
    SetPropPath(Obj, Path, Value);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

AnsiString XmlNodeText(const IXMLDOMNode* Node) {
  // An element or text node gives "" even when it has content; only attributes are read.
  if (Node == nullptr || Node->nodeType() != NODE_ATTRIBUTE) return {};
  return Node->text();
}

AnsiString ExtractToken(const AnsiString& Text, const AnsiString& Delimiter, int N) {
  return GetToken(Text, Delimiter, N);
}

// ---------------------------------------------------------------------------
// Events

void SuspendDataSetEvents(TDataSet* DataSet, TDataSetEvents& Saved) {
  if (DataSet == nullptr) return;
  TDataSet& d = *DataSet;
  // The handlers are matched by position, so their order must follow the members of
  // TDataSetEvents. A second suspension into the same record before resuming would overwrite the
  // saved handlers with empty ones.
  Saved = {d.AfterEdit,    d.AfterInsert, d.AfterOpen,  d.AfterPost,    d.BeforeEdit,
           d.BeforeInsert, d.BeforeOpen,  d.BeforePost, d.BeforeScroll, d.AfterScroll};
  for (TDataSetNotifyEvent* e :
       {&d.AfterEdit, &d.AfterInsert, &d.AfterOpen, &d.AfterPost, &d.BeforeEdit, &d.BeforeInsert,
        &d.BeforeOpen, &d.BeforePost, &d.BeforeScroll, &d.AfterScroll})
    *e = nullptr;
}

void ResumeDataSetEvents(TDataSet* DataSet, const TDataSetEvents& Saved) {
  if (DataSet == nullptr) return;
  TDataSet& d = *DataSet;
  // All ten events are overwritten, so a handler assigned during the suspension is lost here.
  d.AfterEdit = Saved.AfterEdit;
  d.AfterInsert = Saved.AfterInsert;
  d.AfterOpen = Saved.AfterOpen;
  d.AfterPost = Saved.AfterPost;
  d.BeforeEdit = Saved.BeforeEdit;
  d.BeforeInsert = Saved.BeforeInsert;
  d.BeforeOpen = Saved.BeforeOpen;
  d.BeforePost = Saved.BeforePost;
  d.BeforeScroll = Saved.BeforeScroll;
  d.AfterScroll = Saved.AfterScroll;
}

void SuspendDataEvents(TDataSource* DataSource, TDataEvents& Saved) {
  if (DataSource == nullptr) return;
  // A data source without a dataset is accepted: this call then returns at once and only the two
  // events of the data source are saved.
  SuspendDataSetEvents(DataSource->DataSet(), Saved.DataSet);
  Saved.OnDataChange = DataSource->OnDataChange;
  Saved.OnStateChange = DataSource->OnStateChange;
  DataSource->OnDataChange = nullptr;
  DataSource->OnStateChange = nullptr;
}

void ResumeDataEvents(TDataSource* DataSource, const TDataEvents& Saved) {
  if (DataSource == nullptr) return;
  // The dataset is taken from the data source again, so it must still be the one connected at the
  // suspension; otherwise the handlers would go to another dataset.
  ResumeDataSetEvents(DataSource->DataSet(), Saved.DataSet);
  DataSource->OnDataChange = Saved.OnDataChange;
  DataSource->OnStateChange = Saved.OnStateChange;
}

void DetachEvents(TComponent* Component, const TStrings& Names, TSavedEvents& Saved) {
  // Clearing first means that a null component leaves an empty list, with which ReattachEvents
  // does nothing.
  Saved.clear();
  if (Component == nullptr) return;
  for (int i = 0; i < Names.Count(); ++i) {
    AnsiString name = Names[i];
    PPropInfo prop = GetPropInfo(Component, name);
    if (prop == nullptr || prop->PropType->Kind != tkMethod) continue;
    // Each event may be named only once: a repeated name would be saved again as empty, and
    // ReattachEvents, which writes in list order, would end with the empty handler.
    Saved.emplace_back(name, GetMethodProp(Component, prop));
    SetMethodProp(Component, prop, TMethod{});
  }
}

void ReattachEvents(TComponent* Component, const TSavedEvents& Saved) {
  if (Component == nullptr) return;
  for (const auto& [name, method] : Saved) {
    PPropInfo prop = GetPropInfo(Component, name);
    if (prop != nullptr && prop->PropType->Kind == tkMethod) SetMethodProp(Component, prop, method);
  }
}

// ---------------------------------------------------------------------------
// Fields and controls

AnsiString CutToFieldSize(const AnsiString& Text, int Size) {
  // Size counts bytes, not characters, and a size of 0 or less means no limit.
  if (Size <= 0 || int(Text.size()) <= Size) return Text;
  size_t end = 0;
  // The walk starts at the front because a trail byte cannot be told from a lead byte by its value
  // alone. Two double-byte characters with Size 3 give 2 bytes: the first ends at 2, the second
  // would end at 4.
  while (end < Text.size()) {
    size_t width = (IsDBCSLeadByte(Byte(Text[end])) && end + 1 < Text.size()) ? 2 : 1;
    if (end + width > size_t(Size)) break;
    end += width;
  }
  return Text.substr(0, end);
}

namespace {

// Clears a field's read-only flag for one write and restores it afterwards.
struct ReadOnlyLift {
  TField* field;
  bool saved;
  explicit ReadOnlyLift(TField* f) : field(f), saved(f->ReadOnly) { field->ReadOnly = false; }
  ~ReadOnlyLift() { field->ReadOnly = saved; }
  // A copy would restore the flag a second time from its own destructor, so copying is barred.
  ReadOnlyLift(const ReadOnlyLift&) = delete;
  ReadOnlyLift& operator=(const ReadOnlyLift&) = delete;
};

}  // namespace

bool SetFieldTextOfEdition(TField* Field, const AnsiString& Text, bool UseEditText, int Edition) {
  if (Field == nullptr) return false;
  ReadOnlyLift lift(Field);

  TFieldType type = Field->DataType();
  // Numbers written as edit text leave here, before the size test, and are never cut.
  if (UseEditText && (type == ftSmallint || type == ftInteger || type == ftFloat)) {
    Field->SetText(Text);
    return true;
  }
  // Only a text longer than the field's size is cut (and only then does it
  // matter whether the field is a memo): any other is written as it is.
  const int size = Field->Size();
  // With Size 10 a text of 8 bytes is written whole and one of 12 is cut to at most 10; from
  // edition 90 on a memo takes the 12 bytes too.
  if (size <= 0 || int(Text.size()) <= size || (Edition >= 90 && Is<TMemoField>(Field)))
    Field->SetAsString(Text);
  else
    Field->SetAsString(CutToFieldSize(Text, size));
  return true;
}

bool SetFieldValue(TField* Field, const Variant& Value) {
  if (Field == nullptr) return false;
  ReadOnlyLift lift(Field);
  // Null and unassigned variants both empty the field instead of being converted.
  if (Value.IsNull() || Value.IsEmpty())
    Field->Clear();
  else
    Field->SetValue(Value);
  return true;
}

bool SetFieldText(TField* Field, const AnsiString& Text, bool UseEditText) {
  return SetFieldTextOfEdition(Field, Text, UseEditText, EDITION);
}

bool SetFieldTextQuiet(TField* Field, const AnsiString& Text, bool UseEditText) {
  if (Field == nullptr) return false;
  struct ValidateDetach {
    TField* field;
    TFieldNotifyEvent saved;
    ~ValidateDetach() { field->OnValidate = saved; }
  } detach{Field, Field->OnValidate};
  // The guard has already copied the handler at this point; clearing before that would save an
  // empty one. OnChange stays attached and can still run.
  Field->OnValidate = nullptr;
  return SetFieldText(Field, Text, UseEditText);
}

bool DataSetHasRows(TDataSet* DataSet) {
  if (DataSet == nullptr) return false;
  try {
    if (!DataSet->Active()) return false;
  } catch (const Exception&) {
    return false;
  }
  // Bof and Eof together mean an empty dataset. While a record is being edited or inserted the
  // answer is false, even if there are rows.
  return DataSet->State() == dsBrowse && !(DataSet->Bof() && DataSet->Eof());
}

namespace {

// The names of a field list: cut at the separator and trimmed.
std::vector<AnsiString> FieldNames(const AnsiString& list, const AnsiString& separator) {
  std::vector<AnsiString> names;
  // An empty separator must be handled apart: find would match it at start each time and the loop
  // below would not end.
  if (separator.empty()) {
    names.push_back(Trim(list));
    return names;
  }
  size_t start = 0;
  while (true) {
    size_t end = list.find(separator, start);
    // Empty pieces are kept: "A;;B" gives "A", "" and "B", and an empty list gives one empty name.
    // The callers decide what an empty name means.
    names.push_back(
        Trim(std::string_view(list).substr(start, end == AnsiString::npos ? AnsiString::npos : end - start)));
    if (end == AnsiString::npos) break;
    start = end + separator.size();
  }
  return names;
}

bool InheritsFromName(const TObject* obj, std::initializer_list<const char*> classNames) {
  for (TClass cls = obj->ClassType(); cls != nullptr; cls = cls->ClassParent())
    for (const char* name : classNames)
      if (SameText(cls->ClassName(), name)) return true;
  return false;
}

// The controls that keep their own colour unless it is the read-only one.
// The grid package's combo boxes and the data-aware radio group are known
// by their classes; the package's lookup combo (which the platform does not
// have) and the glyph check boxes (which live in the controls layer above
// the kernel) by their class names, descendants included.
bool TakesOnlyReadOnlyColor(const TComponent* c) {
  if (Is<TwwDBCustomComboBox>(c) || Is<TDBRadioGroup>(c)) return true;
  return InheritsFromName(c, {"TwwDBLookupCombo", "TBitCheckBox"});
}

// The field name a component is bound to: its published DataField, else
// the DataField of the platform's data-aware controls, which keep it in
// their data link instead of publishing it. False for other components.
template <class... Controls>
bool DataFieldOfControls(TComponent* c, AnsiString& field) {
  // The fold tries the classes in order and stops at the first match; the comma expression stores
  // the field name and then yields true.
  return ((Is<Controls>(c) ? (field = static_cast<Controls*>(c)->DataField(), true) : false) || ...);
}

bool BoundFieldName(TComponent* c, AnsiString& field) {
  // A published but empty DataField also counts as bound, with the name ""; it matches nothing
  // later because both callers filter out empty names.
  if (HasProperty(c, "DataField")) {
    field = GetStrPropByName(c, "DataField");
    return true;
  }
  return DataFieldOfControls<TDBEdit, TDBText, TDBCheckBox, TDBMemo, TDBComboBox, TDBRadioGroup>(c, field);
}

// The components of an owner with the field each is bound to, looked up
// once for a whole list of field names.
class TBoundComponents {
 public:
  explicit TBoundComponents(TComponent* owner) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      AnsiString field;
      if (BoundFieldName(c, field)) bound_.emplace_back(c, std::move(field));
    }
  }
  // The components bound to the field name, in component order.
  template <class F>
  void ForEach(const AnsiString& fieldName, F&& action) const {
    for (const auto& [c, field] : bound_)
      if (SameText(field, fieldName)) action(c);
  }

 private:
  // The pointers are not owned, so the object must not outlive the components; its users keep it
  // for a single call.
  std::vector<std::pair<TComponent*, AnsiString>> bound_;
};

}  // namespace

void SetColorByFields(TComponent* Form, const AnsiString& FieldList, const AnsiString& Separator,
                      Integer Color) {
  if (Form == nullptr) return;
  const TBoundComponents bound(Form);
  for (const AnsiString& name : FieldNames(FieldList, Separator)) {
    // An empty name ends the list here: "A;;B" colours only the controls of A, whereas
    // SetEnabledByFields skips the gap and goes on to B.
    if (name.empty()) break;
    bound.ForEach(name, [Color](TComponent* c) {
      if (Color != ReadOnlyFieldColor && TakesOnlyReadOnlyColor(c)) return;
      if (HasProperty(c, "Color")) SetOrdPropByName(c, "Color", Color);
    });
  }
}

void SetEnabledByFields(TComponent* Form, const AnsiString& FieldList, const AnsiString& Separator,
                        bool Enabled) {
  if (Form == nullptr) return;
  const TBoundComponents bound(Form);
  for (AnsiString name : FieldNames(FieldList, Separator)) {
    // Only the part before the first blank is the field name, so "PRICE DESC" stands for PRICE.
    // The names are already trimmed, so the blank is not at the front.
    size_t blank = name.find(' ');
    if (blank != AnsiString::npos) name.resize(blank);
    if (name.empty()) continue;
    bound.ForEach(name, [Enabled](TComponent* c) {
      if (HasProperty(c, "Enabled")) SetOrdPropByName(c, "Enabled", Enabled ? 1 : 0);
    });
  }
}

void FitGridColumns(TCustomDBGrid* Grid) {
  if (Grid == nullptr) return;
  TDataSource* source = Grid->DataSource();
  TDataSet* dataSet = source != nullptr ? source->DataSet() : nullptr;
  const int fields = Grid->FieldCount();
  // At least one field is required because the spare width is divided by their number below.
  if (dataSet == nullptr || !dataSet->Active() || fields <= 0) return;
  struct EnabledKept {
    TCustomDBGrid* grid;
    bool saved;
    ~EnabledKept() { grid->SetEnabled(saved); }
  } kept{Grid, Grid->Enabled()};
  Grid->SetEnabled(false);

  // The sum takes one pixel per column for the grid line, and room for a scroll bar whether or not
  // one is showing.
  int needed = 0;
  if (Grid->IndicatorOffset() > 0) needed += Grid->ColWidths(0) + 1;
  for (int i = 0; i < fields; ++i) needed += Grid->ColWidths(Grid->DataColumnToGrid(i)) + 1;
  needed += ScrollBarSize + 2;
  const int client = Grid->ClientWidth();
  if (needed < client) {
    // With 4 fields, 400 needed and 502 available, each column grows by 25; the remaining 2 pixels
    // stay unused because the division drops them.
    const int extra = (client - needed) / fields;
    for (int i = 0; i < fields; ++i) {
      int col = Grid->DataColumnToGrid(i);
      Grid->SetColWidths(col, Grid->ColWidths(col) + extra);
    }
  } else if (TWinControl* parent = Grid->Parent()) {
    // When the columns fill or exceed the grid they keep their widths and the parent is resized
    // instead.
    parent->SetClientWidth(needed);
  }
}

void AddSelectedItems(TCheckListBox* Source, TCheckListBox* Target) {
  if (Source == nullptr || Target == nullptr || Source == Target) return;
  TStrings* from = Source->Items();
  TStrings* to = Target->Items();
  for (int i = 0; i < from->Count(); ++i) {
    if (!Source->Selected(i)) continue;
    const AnsiString item = (*from)[i];
    bool held = false;
    // The target is searched as it grows, so two selected items that differ only in case are added
    // once.
    for (int j = 0; j < to->Count() && !held; ++j) held = SameText((*to)[j], item);
    if (!held) to->Add(item);
  }
}

void CollectPageFocusControls(TPageControl* PageControl, TStrings& Names, TWinControl*& LastControl) {
  LastControl = nullptr;
  if (PageControl == nullptr) return;
  const int pages = std::min(PageControl->PageCount(), MaxFocusPages);
  // One slot per page, at most MaxFocusPages; a page without a suitable control keeps nullptr and
  // is left out of Names.
  std::vector<TWinControl*> entry(size_t(pages), nullptr);
  if (TComponent* owner = PageControl->Owner()) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      auto* control = As<TWinControl>(owner->Components(i));
      if (control == nullptr || !control->Visible() || !control->Enabled()) continue;
      // Only controls placed directly on a sheet count; those inside a panel on it have another
      // parent and are passed over.
      auto* sheet = As<TTabSheet>(control->Parent());
      if (sheet == nullptr || sheet->PageControl() != PageControl) continue;
      int index = sheet->PageIndex();
      if (index < 0 || index >= pages) continue;
      TWinControl*& kept = entry[size_t(index)];
      // The control with the highest tab order wins, and on a tie the one found first stays.
      if (kept == nullptr || control->TabOrder() > kept->TabOrder()) kept = control;
    }
  }
  int counted = PageControl->PageCount();
  // The pages are tested from the end in this order: five pages ending in "TbsUDF", "TbsBrowse"
  // leave three, but with these two swapped only the last one is dropped.
  if (counted > 0 && SameText(PageControl->Pages(counted - 1)->Name(), "TbsBrowse")) --counted;
  if (counted > 0 && SameText(PageControl->Pages(counted - 1)->Name(), "TbsUDF")) --counted;
  // The limit is applied again because counted began from the full page count and would otherwise
  // index past entry.
  counted = std::min(counted, pages);
  for (int i = 0; i < counted; ++i) {
    if (entry[size_t(i)] == nullptr) continue;
    // Names is added to without being cleared, so entries from the caller remain in front;
    // LastControl ends as the control of the last page that has one.
    Names.Add(entry[size_t(i)]->Name());
    LastControl = entry[size_t(i)];
  }
}

}  // namespace dizo
