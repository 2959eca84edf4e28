/*
 * Gives run-time access by name to the properties and methods that classes publish. A class's
 * metaclass can point to one published table, which fills itself on first use by running the
 * class's define function. Look-ups walk from a class towards its ancestors, so the nearest
 * declaration wins. The overloads that take a property name resolve it to a property record and
 * hand that to the overload taking the record, which checks instance, kind and, for writes,
 * writability before it uses the record's access object. The Variant routines near the end pick a
 * typed accessor by the property's kind and so inherit its checks.
 */
#include "platform/rtl/TypInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/IdentMap.h"

namespace vcl {

namespace {

// Builds the key under which property and method names are indexed. Both insertion and look-up
// must use it, otherwise a name that was stored would not be found. Only a to z are mapped, so the
// key does not depend on the C locale.
AnsiString Upper(const AnsiString& s) {
  AnsiString u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

AnsiString Trim(const AnsiString& s) {
  // The casts matter: isspace is undefined for negative values, which bytes above 127 have where
  // char is signed. For text that is all blanks the first loop stops at e, and the result is
  // empty.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The range is meaningful for ordinal types. Float, string and variant records keep 0 and 0, so
// their bounds must not be used to check a value.
TTypeInfo Simple(TTypeKind kind, const char* name, Int64 min = 0, Int64 max = 0) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  t.MinValue = min;
  t.MaxValue = max;
  return t;
}

[[noreturn]] void Unknown(const AnsiString& propName) {
  throw EPropertyError("Property " + propName + " does not exist");
}

// Raises instead of returning nullptr, which lets callers dereference the result at once. The nil
// test comes first because GetPropInfo answers nullptr for a nil instance too, and the message
// would then blame the property.
PPropInfo Find(const TObject* instance, const AnsiString& propName) {
  if (instance == nullptr) throw EPropertyError("Property " + propName + " of a nil object");
  PPropInfo p = GetPropInfo(instance, propName);
  if (p == nullptr) Unknown(propName);
  return p;
}

PPropInfo FindInClass(TClass cls, const AnsiString& propName) {
  PPropInfo p = GetPropInfo(cls, propName);
  if (p == nullptr) Unknown(propName);
  return p;
}

// The instance must be of the class that publishes the property.
void CheckInstance(const TObject* instance, PPropInfo prop) {
  // The order is needed: the later messages read prop, and the class test reads both pointers.
  if (prop == nullptr) throw EPropertyError("Property does not exist");
  if (instance == nullptr) throw EPropertyError("Property " + prop->Name + " of a nil object");
  // A caller may pass a record obtained from any class, so nothing else ties it to this instance.
  // Instances of descendants pass, because an inherited record keeps the class that publishes it
  // in ClassType.
  if (!instance->InheritsFrom(prop->ClassType))
    throw EPropertyError("Property " + prop->Name + " of " + prop->ClassType->ClassName() +
                         " used with an instance of " + instance->ClassName());
}

// The text in what carries its own article, as in "an ordinal" or "a string", since it is placed
// directly before "property" in the message.
void CheckKind(PPropInfo prop, TTypeKinds kinds, const char* what) {
  if (!kinds.Contains(prop->PropType->Kind))
    throw EPropertyError("Property " + prop->Name + " is not " + what + " property");
}

void CheckWritable(PPropInfo prop) {
  if (!prop->IsWritable()) throw EPropertyError("Property " + prop->Name + " is read-only");
}

[[noreturn]] void BadValue(PPropInfo prop, const AnsiString& value) {
  throw EPropertyError("Invalid value " + value + " for property " + prop->Name);
}

// The bits that a set of the type may hold.
std::uint64_t SetMask(PTypeInfo type) {
  // The type here is the element type of the set, not the set type. With three elements MaxValue
  // is 2 and the mask is (1 << 3) - 1 = 7. From 63 upwards the shift would reach the full width of
  // 64 bits, which is undefined, so all bits are returned directly.
  Int64 top = type->MaxValue;
  if (top >= 63) return ~std::uint64_t(0);
  return (std::uint64_t(1) << (top + 1)) - 1;
}

// Accepts the set type or its element enumeration, so SetToString and StringToSet can be called
// with either one.
PTypeInfo SetElementType(PTypeInfo type) {
  if (type == nullptr) throw EPropertyError("No type information");
  if (type->Kind == tkSet) return type->CompType;
  if (type->Kind == tkEnumeration) return type;
  throw EPropertyError("Type " + type->Name + " is not a set type");
}

// Boolean, or a copy of it under another name (ByteBool-like names).
bool IsBoolean(PTypeInfo t) {
  // Goes by the identifiers and not by the address of BooleanInfo(), because AddProp copies the
  // type record when a property is published under another type name.
  return t->Kind == tkEnumeration && t->EnumNames.size() == 2 && t->EnumNames[0] == "False" &&
         t->EnumNames[1] == "True";
}

[[noreturn]] void RaiseAccess() { throw EPropertyError("Invalid property type"); }

}  // namespace

namespace detail {

// An element's ordinal is its position in the list, starting at 0, so the upper bound is the count
// less one. An empty list gives a maximum of -1, and SetOrdProp then finds no value in range.
TTypeInfo MakeEnumInfo(const char* name, std::initializer_list<const char*> idents) {
  TTypeInfo t = Simple(tkEnumeration, name, 0, Int64(idents.size()) - 1);
  for (const char* id : idents) t.EnumNames.emplace_back(id);
  return t;
}

// The record is a function-local static: it is built once, even when threads race for the first
// call, and its address stays the same afterwards. Property records rely on this, as they keep the
// bare pointer. The functions below work the same way.
PTypeInfo BooleanInfo() {
  static const TTypeInfo info = MakeEnumInfo("Boolean", {"False", "True"});
  return &info;
}
PTypeInfo CharInfo() {
  static const TTypeInfo info = Simple(tkChar, "Char", 0, 255);
  return &info;
}
PTypeInfo WideCharInfo() {
  static const TTypeInfo info = Simple(tkWChar, "WideChar", 0, 65535);
  return &info;
}
PTypeInfo FloatInfo(bool single) {
  static const TTypeInfo singleInfo = Simple(tkFloat, "Single");
  static const TTypeInfo doubleInfo = Simple(tkFloat, "Double");
  return single ? &singleInfo : &doubleInfo;
}
PTypeInfo AnsiStringInfo() {
  static const TTypeInfo info = Simple(tkLString, "String");
  return &info;
}
PTypeInfo WideStringInfo() {
  static const TTypeInfo info = Simple(tkWString, "WideString");
  return &info;
}
PTypeInfo VariantInfo() {
  static const TTypeInfo info = Simple(tkVariant, "Variant");
  return &info;
}

// Sizes other than 1, 2 and 4 bytes get the 64-bit names.
const char* IntegerTypeName(bool isSigned, int bytes) {
  switch (bytes) {
    case 1:
      return isSigned ? "ShortInt" : "Byte";
    case 2:
      return isSigned ? "SmallInt" : "Word";
    case 4:
      return isSigned ? "Integer" : "Cardinal";
    default:
      return isSigned ? "Int64" : "UInt64";
  }
}

// The result is just a name for display. SetMethodProp compares the signatures themselves, so two
// event types that both end up as "TMethod" here are still not interchangeable.
const char* EventTypeName(const std::type_info& signature) {
  if (signature == typeid(TNotifyEvent::Signature)) return "TNotifyEvent";
  if (signature == typeid(TCloseEvent::Signature)) return "TCloseEvent";
  if (signature == typeid(TCloseQueryEvent::Signature)) return "TCloseQueryEvent";
  return "TMethod";
}

// The base accessors all raise, so an access object answers only for the value types it
// implements. CheckKind normally reports a mismatch earlier and with the property's name.
// RaiseAccess is marked noreturn, which is why the functions with a result need no return
// statement.
Int64 TPropAccess::GetOrd(TObject*) const { RaiseAccess(); }
void TPropAccess::SetOrd(TObject*, Int64) const { RaiseAccess(); }
double TPropAccess::GetFloat(TObject*) const { RaiseAccess(); }
void TPropAccess::SetFloat(TObject*, double) const { RaiseAccess(); }
AnsiString TPropAccess::GetStr(TObject*) const { RaiseAccess(); }
void TPropAccess::SetStr(TObject*, const AnsiString&) const { RaiseAccess(); }
WideString TPropAccess::GetWStr(TObject*) const { RaiseAccess(); }
void TPropAccess::SetWStr(TObject*, const WideString&) const { RaiseAccess(); }
TObject* TPropAccess::GetObj(TObject*) const { RaiseAccess(); }
void TPropAccess::SetObj(TObject*, TObject*) const { RaiseAccess(); }
TMethod TPropAccess::GetMethod(TObject*) const { RaiseAccess(); }
void TPropAccess::SetMethod(TObject*, const TMethod&) const { RaiseAccess(); }
Variant TPropAccess::GetVariant(TObject*) const { RaiseAccess(); }
void TPropAccess::SetVariant(TObject*, const Variant&) const { RaiseAccess(); }

void RaiseWrongInstance(const TObject* instance) {
  throw EPropertyError("Property used with an instance of another class (" +
                       (instance ? instance->ClassName() : AnsiString("nil")) + ")");
}

// Only links the table to its metaclass. The define function is stored and runs at the first
// query, in Build, so a duplicate name is reported then and not here.
TPublishedTable::TPublishedTable(TClass cls, DefineFn define) : cls_(cls), define_(define) {
  if (cls->PublishedTable() != nullptr) {
    // Two tables on one metaclass: the second class lacks its own VCL_CLASS.
    std::fprintf(stderr, "%s publishes twice; does a subclass lack VCL_CLASS?\n", cls->ClassName().c_str());
    std::abort();
  }
  cls->SetPublishedTable(this);
}

TPublishedTable::~TPublishedTable() {
  // Clears the link only while it still points here, so that another table's registration is left
  // alone.
  if (cls_->PublishedTable() == this) cls_->SetPublishedTable(nullptr);
}

void TPublishedTable::Build() const {
  // If define_ throws, for example on a duplicate name, call_once does not count the call as done
  // and the next query runs it again. The four clears remove what the failed run left behind;
  // without them the retry would report names as published twice. define_ must not query this same
  // table, because that would enter call_once again from inside itself.
  std::call_once(built_, [this] {
    props_.clear();
    propIndex_.clear();
    methods_.clear();
    methodIndex_.clear();
    define_(const_cast<TPublishedTable&>(*this));
  });
}

const std::vector<std::unique_ptr<TPropInfo>>& TPublishedTable::Props() const {
  Build();
  return props_;
}

// Searches this class's own table; GetPropInfo is what continues with the ancestors. The record is
// allocated separately, so its address did not change while props_ was growing.
PPropInfo TPublishedTable::FindProp(const AnsiString& name) const {
  Build();
  auto it = propIndex_.find(Upper(name));
  return it == propIndex_.end() ? nullptr : props_[it->second].get();
}

const std::vector<TPublishedMethod>& TPublishedTable::Methods() const {
  Build();
  return methods_;
}

// The pointer leads into the methods_ vector itself. It stays valid because Build has finished by
// then and entries are added only while the table is being defined.
const TPublishedMethod* TPublishedTable::FindMethod(const AnsiString& name) const {
  Build();
  auto it = methodIndex_.find(Upper(name));
  return it == methodIndex_.end() ? nullptr : &methods_[it->second];
}

void TPublishedTable::AddProp(const char* name, PTypeInfo type, const char* typeName,
                              std::unique_ptr<TPropAccess> access) {
  AnsiString key = Upper(name);
  if (propIndex_.count(key) != 0)
    throw EPropertyError(cls_->ClassName() + " publishes property " + name + " twice");
  // When the declared type name differs from the name in the shared record, the property gets a
  // private copy with that name. The shared record must stay unchanged since other properties
  // point to it. Moving own into the property record below does not move the copy, so the pointer
  // in type remains good.
  std::unique_ptr<TTypeInfo> own;
  if (typeName != nullptr && type->Name != typeName) {
    own = std::make_unique<TTypeInfo>(*type);
    own->Name = typeName;
    type = own.get();
  }
  // The size before the push is the position the new record will take, so the index entry has to
  // be added first.
  propIndex_.emplace(key, props_.size());
  props_.push_back(std::make_unique<TPropInfo>(name, type, std::move(own), cls_, std::move(access)));
}

void TPublishedTable::AddMethod(TPublishedMethod method) {
  // The key is made, and the name used in the message, before the method is moved into the vector.
  AnsiString key = Upper(method.Name);
  if (methodIndex_.count(key) != 0)
    throw EPropertyError(cls_->ClassName() + " publishes method " + method.Name + " twice");
  methodIndex_.emplace(key, methods_.size());
  methods_.push_back(std::move(method));
}

}  // namespace detail

// PropType may point to the record held by ownType_. Owning the copy here makes it live as long as
// the property that refers to it.
TPropInfo::TPropInfo(AnsiString name, PTypeInfo type, std::unique_ptr<TTypeInfo> ownType, TClass cls,
                     std::unique_ptr<detail::TPropAccess> access)
    : Name(std::move(name)),
      PropType(type),
      ClassType(cls),
      ownType_(std::move(ownType)),
      access_(std::move(access)) {}

TPropInfo::~TPropInfo() = default;

// What every component publishes (kept here, with the tables, so that the
// component unit does not depend on them).
VCL_PUBLISHED(TComponent) {
  Prop("Name", &TComponent::Name, &TComponent::SetName, "TComponentName");
  Prop("Tag", &TComponent::Tag, "NativeInt");
}

// ---- looking up

PPropInfo GetPropInfo(TClass cls, const AnsiString& propName) {
  // Classes without a table are skipped, not treated as the end of the chain. A null class runs no
  // iteration and gives nullptr, as does an unknown name.
  for (TClass c = cls; c != nullptr; c = c->ClassParent())
    if (const detail::TPublishedTable* t = c->PublishedTable())
      if (PPropInfo p = t->FindProp(propName)) return p;
  return nullptr;
}

PPropInfo GetPropInfo(const TObject* instance, const AnsiString& propName) {
  return instance == nullptr ? nullptr : GetPropInfo(instance->ClassType(), propName);
}

// Returns nullptr both for a missing property and for one of another kind; a caller who must tell
// them apart uses the overload without kinds.
PPropInfo GetPropInfo(TClass cls, const AnsiString& propName, TTypeKinds kinds) {
  PPropInfo p = GetPropInfo(cls, propName);
  return p != nullptr && kinds.Contains(p->PropType->Kind) ? p : nullptr;
}

bool IsPublishedProp(const TObject* instance, const AnsiString& propName) {
  return GetPropInfo(instance, propName) != nullptr;
}
bool IsPublishedProp(TClass cls, const AnsiString& propName) { return GetPropInfo(cls, propName) != nullptr; }

// Raises for a nil object or an unknown property instead of answering false. IsPublishedProp is
// the query that does not raise for these.
bool PropIsType(const TObject* instance, const AnsiString& propName, TTypeKind kind) {
  return Find(instance, propName)->PropType->Kind == kind;
}
bool PropIsType(TClass cls, const AnsiString& propName, TTypeKind kind) {
  return FindInClass(cls, propName)->PropType->Kind == kind;
}
TTypeKind PropType(const TObject* instance, const AnsiString& propName) {
  return Find(instance, propName)->PropType->Kind;
}
TTypeKind PropType(TClass cls, const AnsiString& propName) {
  return FindInClass(cls, propName)->PropType->Kind;
}

// Merges the tables from the root class down. A property published again by a descendant replaces
// the ancestor's record but keeps its place: if the ancestor has A and B, and the descendant B and
// C, the result is A, the descendant's B, then C. The records stay owned by the tables.
TPropList GetPropList(TClass cls, TTypeKinds kinds, bool sorted) {
  std::vector<TClass> chain;
  for (TClass c = cls; c != nullptr; c = c->ClassParent()) chain.push_back(c);
  TPropList all;
  std::unordered_map<AnsiString, size_t> at;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    const detail::TPublishedTable* t = (*c)->PublishedTable();
    if (t == nullptr) continue;
    for (const auto& p : t->Props()) {
      auto [it, added] = at.emplace(Upper(p->Name), all.size());
      if (added)
        all.push_back(p.get());
      else
        all[it->second] = p.get();
    }
  }
  // Kinds are filtered after the merge. Filtering earlier could bring back an ancestor's record
  // when the descendant republishes the property with a kind that is not wanted.
  TPropList result;
  for (PPropInfo p : all)
    if (kinds.Contains(p->PropType->Kind)) result.push_back(p);
  if (sorted)
    std::stable_sort(result.begin(), result.end(),
                     [](PPropInfo a, PPropInfo b) { return Upper(a->Name) < Upper(b->Name); });
  return result;
}

TPropList GetPropList(const TObject* instance) {
  return instance == nullptr ? TPropList{} : GetPropList(instance->ClassType());
}

// ---- ordinals

Int64 GetOrdProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  // Class properties are let through as well, which is how GetPropValue returns an object as a
  // number.
  CheckKind(prop, tkOrdinals + TTypeKinds{tkClass}, "an ordinal");
  return prop->Access().GetOrd(instance);
}

void SetOrdProp(TObject* instance, PPropInfo prop, Int64 value) {
  CheckInstance(instance, prop);
  CheckKind(prop, tkOrdinals + TTypeKinds{tkClass}, "an ordinal");
  CheckWritable(prop);
  PTypeInfo type = prop->PropType;
  if (type->Kind == tkClass) {
    // An integer cannot be proved to be an object: only nil is taken.
    if (value != 0) BadValue(prop, std::to_string(value));
    prop->Access().SetObj(instance, nullptr);
    return;
  }
  // A set value is a bit pattern, so it is checked against the mask and not against a range. With
  // three elements the mask is 7: 5 is accepted, while 8 has a bit without an element and is
  // rejected.
  if (type->Kind == tkSet) {
    if ((std::uint64_t(value) & ~SetMask(type->CompType)) != 0) BadValue(prop, std::to_string(value));
  } else if (value < type->MinValue || value > type->MaxValue) {
    BadValue(prop, std::to_string(value));
  }
  prop->Access().SetOrd(instance, value);
}

Int64 GetOrdProp(TObject* instance, const AnsiString& propName) {
  return GetOrdProp(instance, Find(instance, propName));
}
void SetOrdProp(TObject* instance, const AnsiString& propName, Int64 value) {
  SetOrdProp(instance, Find(instance, propName), value);
}
// The Int64 routines are plain synonyms of the ordinal ones and apply the same kind and range
// checks.
Int64 GetInt64Prop(TObject* instance, PPropInfo prop) { return GetOrdProp(instance, prop); }
Int64 GetInt64Prop(TObject* instance, const AnsiString& propName) { return GetOrdProp(instance, propName); }
void SetInt64Prop(TObject* instance, PPropInfo prop, Int64 value) { SetOrdProp(instance, prop, value); }
void SetInt64Prop(TObject* instance, const AnsiString& propName, Int64 value) {
  SetOrdProp(instance, propName, value);
}

// ---- strings

AnsiString GetStrProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  CheckKind(prop, tkStrings, "a string");
  // A wide property is converted to the code page here. GetWideStrProp returns its text without
  // conversion, so prefer that where characters outside the code page must survive.
  if (prop->PropType->Kind == tkWString) return WideToAnsi(prop->Access().GetWStr(instance));
  return prop->Access().GetStr(instance);
}

void SetStrProp(TObject* instance, PPropInfo prop, const AnsiString& value) {
  CheckInstance(instance, prop);
  CheckKind(prop, tkStrings, "a string");
  CheckWritable(prop);
  if (prop->PropType->Kind == tkWString)
    prop->Access().SetWStr(instance, AnsiToWide(value));
  else
    prop->Access().SetStr(instance, value);
}

WideString GetWideStrProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  CheckKind(prop, tkStrings, "a string");
  if (prop->PropType->Kind == tkWString) return prop->Access().GetWStr(instance);
  return AnsiToWide(prop->Access().GetStr(instance));
}

void SetWideStrProp(TObject* instance, PPropInfo prop, const WideString& value) {
  CheckInstance(instance, prop);
  CheckKind(prop, tkStrings, "a string");
  CheckWritable(prop);
  // Converts only when the property's own string type is not wide; a wide value reaches a wide
  // property untouched.
  if (prop->PropType->Kind == tkWString)
    prop->Access().SetWStr(instance, value);
  else
    prop->Access().SetStr(instance, WideToAnsi(value));
}

AnsiString GetStrProp(TObject* instance, const AnsiString& propName) {
  return GetStrProp(instance, Find(instance, propName));
}
void SetStrProp(TObject* instance, const AnsiString& propName, const AnsiString& value) {
  SetStrProp(instance, Find(instance, propName), value);
}
WideString GetWideStrProp(TObject* instance, const AnsiString& propName) {
  return GetWideStrProp(instance, Find(instance, propName));
}
void SetWideStrProp(TObject* instance, const AnsiString& propName, const WideString& value) {
  SetWideStrProp(instance, Find(instance, propName), value);
}

// ---- floats

double GetFloatProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkFloat}, "a floating-point");
  return prop->Access().GetFloat(instance);
}
// There is no range check as in SetOrdProp, because float type records carry 0 and 0 as their
// bounds.
void SetFloatProp(TObject* instance, PPropInfo prop, double value) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkFloat}, "a floating-point");
  CheckWritable(prop);
  prop->Access().SetFloat(instance, value);
}
double GetFloatProp(TObject* instance, const AnsiString& propName) {
  return GetFloatProp(instance, Find(instance, propName));
}
void SetFloatProp(TObject* instance, const AnsiString& propName, double value) {
  SetFloatProp(instance, Find(instance, propName), value);
}

// ---- objects

TObject* GetObjectProp(TObject* instance, PPropInfo prop, TClass minClass) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkClass}, "a class");
  TObject* obj = prop->Access().GetObj(instance);
  // An object that is not of minClass is reported as nullptr and not as an error, so a null result
  // does not prove that the property is empty.
  if (obj != nullptr && minClass != nullptr && !obj->InheritsFrom(minClass)) return nullptr;
  return obj;
}
void SetObjectProp(TObject* instance, PPropInfo prop, TObject* value) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkClass}, "a class");
  CheckWritable(prop);
  // Null is accepted for any class and clears the property. Other values must descend from the
  // property's declared class.
  if (value != nullptr && !value->InheritsFrom(prop->PropType->ClassType))
    BadValue(prop, "of class " + value->ClassName());
  prop->Access().SetObj(instance, value);
}
TObject* GetObjectProp(TObject* instance, const AnsiString& propName, TClass minClass) {
  return GetObjectProp(instance, Find(instance, propName), minClass);
}
void SetObjectProp(TObject* instance, const AnsiString& propName, TObject* value) {
  SetObjectProp(instance, Find(instance, propName), value);
}
// Returns the class declared as the property's type. This is not prop->ClassType, which is the
// class that publishes the property.
TClass GetObjectPropClass(PPropInfo prop) {
  if (prop == nullptr || prop->PropType->Kind != tkClass) throw EPropertyError("Not a class property");
  return prop->PropType->ClassType;
}

// ---- methods

TMethod GetMethodProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkMethod}, "a method");
  return prop->Access().GetMethod(instance);
}
void SetMethodProp(TObject* instance, PPropInfo prop, const TMethod& value) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkMethod}, "a method");
  CheckWritable(prop);
  // An unassigned method clears the event and needs no signature. An assigned one must carry
  // exactly the signature of the property; without one there is nothing to compare, so it is
  // refused too. The comparison is of the type_info objects, not of their addresses.
  if (value.Assigned() &&
      (value.Signature == nullptr || *value.Signature != *prop->PropType->MethodSignature))
    throw EPropertyError("Invalid method type for property " + prop->Name);
  prop->Access().SetMethod(instance, value);
}
TMethod GetMethodProp(TObject* instance, const AnsiString& propName) {
  return GetMethodProp(instance, Find(instance, propName));
}
void SetMethodProp(TObject* instance, const AnsiString& propName, const TMethod& value) {
  SetMethodProp(instance, Find(instance, propName), value);
}

// ---- enumerations and sets

AnsiString GetEnumName(PTypeInfo type, Int64 value) {
  // Raises for a value outside the identifiers, while GetEnumValue reports an unknown name by
  // returning -1.
  if (type == nullptr || type->Kind != tkEnumeration) throw EPropertyError("Not an enumeration type");
  if (value < 0 || value >= Int64(type->EnumNames.size()))
    throw EPropertyError("Value " + std::to_string(value) + " out of the range of " + type->Name);
  return type->EnumNames[size_t(value)];
}

int GetEnumValue(PTypeInfo type, const AnsiString& name) {
  if (type == nullptr || type->Kind != tkEnumeration) throw EPropertyError("Not an enumeration type");
  AnsiString n = Trim(name);
  for (size_t i = 0; i < type->EnumNames.size(); ++i)
    if (SameIdent(type->EnumNames[i], n)) return int(i);
  return -1;
}

AnsiString GetEnumProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkEnumeration}, "an enumeration");
  return GetEnumName(prop->PropType, prop->Access().GetOrd(instance));
}
void SetEnumProp(TObject* instance, PPropInfo prop, const AnsiString& value) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkEnumeration}, "an enumeration");
  // The -1 for an unknown name is turned into an error here, so it does not reach SetOrdProp as a
  // value. SetOrdProp then makes the check for read-only properties.
  int v = GetEnumValue(prop->PropType, value);
  if (v < 0) throw EPropertyError("Invalid property element: " + value);
  SetOrdProp(instance, prop, v);
}
AnsiString GetEnumProp(TObject* instance, const AnsiString& propName) {
  return GetEnumProp(instance, Find(instance, propName));
}
void SetEnumProp(TObject* instance, const AnsiString& propName, const AnsiString& value) {
  SetEnumProp(instance, Find(instance, propName), value);
}

// Lists the elements whose bits are set, in ordinal order. For elements A, B, C the value 5
// (binary 101) gives "[A,C]", and 0 gives "[]". Bits beyond the last identifier are left out
// without an error. The limit of 64 keeps the shift within the width of the value.
AnsiString SetToString(PTypeInfo type, Int64 value, bool brackets) {
  PTypeInfo element = SetElementType(type);
  AnsiString s;
  for (size_t i = 0; i < element->EnumNames.size() && i < 64; ++i)
    if ((std::uint64_t(value) >> i) & 1) {
      if (!s.empty()) s += ',';
      s += element->EnumNames[i];
    }
  return brackets ? "[" + s + "]" : s;
}

// The inverse of SetToString. Brackets are optional, but an opening one needs its closing one.
// "[A,C]" with elements A, B, C becomes "A,C"; A sets bit 0 and C bit 2, so the result is 5. Blank
// text gives the empty set.
Int64 StringToSet(PTypeInfo type, const AnsiString& value) {
  PTypeInfo element = SetElementType(type);
  AnsiString text = Trim(value);
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']') throw EPropertyError("Invalid set text: " + value);
    // The text starts with one bracket and ends with the other, so it has at least two characters
    // and the length cannot wrap below zero.
    text = text.substr(1, text.size() - 2);
  }
  std::uint64_t bits = 0;
  size_t pos = 0;
  // The loop ends because the last name takes text.size() as its comma, which puts pos one past
  // the size. Empty text therefore makes one pass, with an empty name.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == AnsiString::npos) comma = text.size();
    AnsiString name = Trim(text.substr(pos, comma - pos));
    pos = comma + 1;
    if (name.empty()) continue;  // "[]", or a stray comma
    int v = GetEnumValue(element, name);
    // An element with ordinal 64 or more has no bit in the 64-bit value. A repeated name does no
    // harm, since its bit is just set again.
    if (v < 0 || v >= 64) throw EPropertyError("Invalid property element: " + name);
    bits |= std::uint64_t(1) << v;
  }
  return Int64(bits);
}

AnsiString GetSetProp(TObject* instance, PPropInfo prop, bool brackets) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkSet}, "a set");
  return SetToString(prop->PropType, prop->Access().GetOrd(instance), brackets);
}
void SetSetProp(TObject* instance, PPropInfo prop, const AnsiString& value) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkSet}, "a set");
  // Going through SetOrdProp adds the read-only check and the mask check.
  SetOrdProp(instance, prop, StringToSet(prop->PropType, value));
}
AnsiString GetSetProp(TObject* instance, const AnsiString& propName, bool brackets) {
  return GetSetProp(instance, Find(instance, propName), brackets);
}
void SetSetProp(TObject* instance, const AnsiString& propName, const AnsiString& value) {
  SetSetProp(instance, Find(instance, propName), value);
}

// ---- variants

Variant GetVariantProp(TObject* instance, PPropInfo prop) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkVariant}, "a variant");
  return prop->Access().GetVariant(instance);
}
void SetVariantProp(TObject* instance, PPropInfo prop, const Variant& value) {
  CheckInstance(instance, prop);
  CheckKind(prop, {tkVariant}, "a variant");
  CheckWritable(prop);
  prop->Access().SetVariant(instance, value);
}
Variant GetVariantProp(TObject* instance, const AnsiString& propName) {
  return GetVariantProp(instance, Find(instance, propName));
}
void SetVariantProp(TObject* instance, const AnsiString& propName, const Variant& value) {
  SetVariantProp(instance, Find(instance, propName), value);
}

// Reads a property of any kind but methods as a Variant. With preferStrings, enumerations and sets
// come back as text; other kinds ignore the flag.
Variant GetPropValue(TObject* instance, PPropInfo prop, bool preferStrings) {
  CheckInstance(instance, prop);
  PTypeInfo type = prop->PropType;
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar: {
      Int64 v = GetOrdProp(instance, prop);
      // The smaller Variant type is used whenever the value fits. For example, 3000000000 is above
      // 2147483647 and is returned as an Int64.
      if (v >= std::numeric_limits<Integer>::min() && v <= std::numeric_limits<Integer>::max())
        return Variant(Integer(v));
      return Variant(v);  // a Cardinal above the Integer range
    }
    case tkClass:
    case tkInt64:
      return Variant(static_cast<long long>(GetOrdProp(instance, prop)));
    case tkEnumeration:
      // Tested before preferStrings, so a Boolean property gives a Boolean Variant even when
      // strings are preferred.
      if (IsBoolean(type)) return Variant(GetOrdProp(instance, prop) != 0);
      if (preferStrings) return Variant(GetEnumProp(instance, prop));
      return Variant(Integer(GetOrdProp(instance, prop)));
    case tkSet:
      if (preferStrings) return Variant(GetSetProp(instance, prop));
      return Variant(static_cast<long long>(GetOrdProp(instance, prop)));
    case tkFloat:
      // The type name is the only thing that marks a date, as the shared float records are named
      // Single and Double. The name comes from the copy AddProp makes for a differing declared
      // type.
      if (type->Name == "TDateTime" || type->Name == "TDate" || type->Name == "TTime")
        return Variant::FromDateTime(GetFloatProp(instance, prop));
      return Variant(GetFloatProp(instance, prop));
    case tkString:
    case tkLString:
      return Variant(GetStrProp(instance, prop));
    case tkWString:
      return Variant(GetWideStrProp(instance, prop));
    case tkVariant:
      return GetVariantProp(instance, prop);
    default:
      throw EPropertyError("Invalid property type: " + type->Name);
  }
}

// Converts the Variant to the type the property's kind calls for and leaves range, class and
// read-only checks to the typed setter.
void SetPropValue(TObject* instance, PPropInfo prop, const Variant& value) {
  CheckInstance(instance, prop);
  PTypeInfo type = prop->PropType;
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
      SetOrdProp(instance, prop, value.AsInt64());
      return;
    case tkEnumeration:
      // Text is taken as an element name, for Boolean properties too: "True" works, but the text
      // "1" matches no identifier and raises. Numbers go to the other branches.
      if (VarIsStr(value))
        SetEnumProp(instance, prop, value.AsString());
      else if (IsBoolean(type))
        SetOrdProp(instance, prop, value.AsBoolean() ? 1 : 0);  // a Variant's true is -1
      else
        SetOrdProp(instance, prop, value.AsInt64());
      return;
    case tkSet:
      if (VarIsStr(value))
        SetSetProp(instance, prop, value.AsString());
      else
        SetOrdProp(instance, prop, value.AsInt64());
      return;
    case tkClass:
      // Empty and Null clear the reference. Any other value goes to SetOrdProp, which takes only 0
      // for a class property, so the number GetPropValue returned for an object cannot be written
      // back.
      if (value.IsEmpty() || value.IsNull())
        SetObjectProp(instance, prop, nullptr);
      else
        SetOrdProp(instance, prop, value.AsInt64());
      return;
    case tkFloat:
      SetFloatProp(instance, prop, value.AsDouble());
      return;
    case tkString:
    case tkLString:
      SetStrProp(instance, prop, value.AsString());
      return;
    case tkWString:
      SetWideStrProp(instance, prop, value.AsWideString());
      return;
    case tkVariant:
      SetVariantProp(instance, prop, value);
      return;
    default:
      throw EPropertyError("Invalid property type: " + type->Name);
  }
}

Variant GetPropValue(TObject* instance, const AnsiString& propName, bool preferStrings) {
  return GetPropValue(instance, Find(instance, propName), preferStrings);
}
void SetPropValue(TObject* instance, const AnsiString& propName, const Variant& value) {
  SetPropValue(instance, Find(instance, propName), value);
}

// ---- published methods

TMethod MethodAddress(TObject* instance, const AnsiString& name) {
  // A nil instance or an unknown name gives an unassigned method, not an error. SetMethodProp
  // takes such a value as a request to clear the event, so check Assigned() before passing the
  // result on.
  if (instance == nullptr) return {};
  for (TClass c = instance->ClassType(); c != nullptr; c = c->ClassParent())
    if (const detail::TPublishedTable* t = c->PublishedTable())
      if (const detail::TPublishedMethod* m = t->FindMethod(name)) return m->Bind(instance);
  return {};
}

// The reverse of MethodAddress. There is no index by address, so each published method is bound to
// the instance and compared until one matches; the cost grows with the number of methods along the
// class chain. The result is empty when nothing matches, as for a method that is not published.
AnsiString MethodName(TObject* instance, const TMethod& method) {
  if (instance == nullptr || !method.Assigned()) return {};
  for (TClass c = instance->ClassType(); c != nullptr; c = c->ClassParent())
    if (const detail::TPublishedTable* t = c->PublishedTable())
      for (const detail::TPublishedMethod& m : t->Methods())
        if (m.Bind(instance) == method) return m.Name;
  return {};
}

}  // namespace vcl
