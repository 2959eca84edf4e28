// Published properties and methods: the run-time type information that lets
// code read and write a property, or find an event handler, by its name.
//
// A class publishes in its own source file, next to VCL_IMPLEMENT_CLASS, one
// line per property; subclasses see what their ancestors publish:
//
//   VCL_PUBLISHED(TControl) {
//     Prop("Left", &TControl::GetLeft, &TControl::SetLeft);            // getter, setter
//     Prop("Caption", &TControl::GetCaption, &TControl::SetCaption, "TCaption");  // type name
//     Prop("Align", &TControl::GetAlign, &TControl::SetAlign);         // enumeration
//     Prop("Font", &TControl::GetFont);                                // read-only object
//     Prop("OnClick", &TControl::OnClick);                             // a member: read-write
//     Method("Button1Click", &TControl::Button1Click);                 // a published method
//   }
//
// The kind follows from the C++ type: bool (Boolean, an enumeration of
// False/True), char, integers, floating point, AnsiString, WideString, an
// enumeration declared with VCL_DECLARE_ENUM, Set<E> of such an enumeration,
// a pointer to a TObject class, a TEvent. Anything else does not compile.
//
// Enumerations name their identifiers once, in their unit's source file:
//   enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
//   VCL_DECLARE_ENUM(TAlign)                                   // header, same namespace
//   VCL_IMPLEMENT_ENUM(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient")
#pragma once

#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Events.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Variant.h"

namespace vcl {

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};
using TTypeKinds = Set<TTypeKind>;

inline constexpr TTypeKinds tkAny = TTypeKinds::FromBits((std::uint64_t(1) << (tkDynArray + 1)) - 1);
inline constexpr TTypeKinds tkMethods = {tkMethod};
inline constexpr TTypeKinds tkProperties = tkAny - tkMethods - TTypeKinds{tkUnknown};
inline constexpr TTypeKinds tkStrings = {tkString, tkLString, tkWString};
inline constexpr TTypeKinds tkOrdinals = {tkInteger, tkChar, tkWChar, tkEnumeration, tkSet, tkInt64};

// The type of a property.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  AnsiString Name;  // "Integer", "String", "TColor", "TFont", ...
  // Ordinal kinds: the range of values (an enumeration counts 0..n-1).
  Int64 MinValue = 0;
  Int64 MaxValue = 0;
  std::vector<AnsiString> EnumNames;                // tkEnumeration: the identifiers of 0..n-1
  const TTypeInfo* CompType = nullptr;              // tkSet: the element enumeration
  TClass ClassType = nullptr;                       // tkClass
  const std::type_info* MethodSignature = nullptr;  // tkMethod
};
using PTypeInfo = const TTypeInfo*;

class TPropInfo;
using PPropInfo = const TPropInfo*;
using TPropList = std::vector<PPropInfo>;

namespace detail {

TTypeInfo MakeEnumInfo(const char* name, std::initializer_list<const char*> idents);
PTypeInfo BooleanInfo();
PTypeInfo CharInfo();
PTypeInfo WideCharInfo();
PTypeInfo FloatInfo(bool single);
PTypeInfo AnsiStringInfo();
PTypeInfo WideStringInfo();
PTypeInfo VariantInfo();
const char* IntegerTypeName(bool isSigned, int bytes);
const char* EventTypeName(const std::type_info& signature);

template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<Set<E>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsEvent : std::false_type {};
template <class Sig>
struct IsEvent<TEvent<Sig>> : std::true_type {};
template <class T>
inline constexpr bool IsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>;
template <class>
inline constexpr bool AlwaysFalse = false;

template <class T>
PTypeInfo IntegerInfo() {
  static const TTypeInfo info = [] {
    TTypeInfo t;
    t.Kind = sizeof(T) > 4 ? tkInt64 : tkInteger;
    t.Name = IntegerTypeName(std::is_signed_v<T>, int(sizeof(T)));
    t.MinValue = Int64(std::numeric_limits<T>::min());
    t.MaxValue = sizeof(T) >= 8 ? std::numeric_limits<Int64>::max() : Int64(std::numeric_limits<T>::max());
    return t;
  }();
  return &info;
}

}  // namespace detail

// The type information of a property type (see the kinds above).
template <class T>
PTypeInfo TypeInfo();

namespace detail {
template <class S>
PTypeInfo SetInfo() {
  static const TTypeInfo info = [] {
    TTypeInfo t;
    t.Kind = tkSet;
    t.CompType = TypeInfo<typename IsSet<S>::Element>();
    t.Name = "set of " + t.CompType->Name;
    t.MaxValue = t.CompType->MaxValue;
    return t;
  }();
  return &info;
}
template <class C>
PTypeInfo ClassInfo() {
  static const TTypeInfo info = [] {
    TTypeInfo t;
    t.Kind = tkClass;
    t.ClassType = C::StaticClass();
    t.Name = t.ClassType->ClassName();
    return t;
  }();
  return &info;
}
template <class E>
PTypeInfo MethodInfo() {
  static const TTypeInfo info = [] {
    TTypeInfo t;
    t.Kind = tkMethod;
    t.MethodSignature = &typeid(typename E::Signature);
    t.Name = EventTypeName(*t.MethodSignature);
    return t;
  }();
  return &info;
}
}  // namespace detail

template <class T>
PTypeInfo TypeInfo() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return detail::BooleanInfo();
  } else if constexpr (std::is_same_v<U, char>) {
    return detail::CharInfo();
  } else if constexpr (std::is_same_v<U, char16_t>) {
    return detail::WideCharInfo();
  } else if constexpr (std::is_integral_v<U>) {
    return detail::IntegerInfo<U>();
  } else if constexpr (std::is_floating_point_v<U>) {
    return detail::FloatInfo(sizeof(U) == sizeof(float));
  } else if constexpr (std::is_same_v<U, AnsiString>) {
    return detail::AnsiStringInfo();
  } else if constexpr (std::is_same_v<U, WideString>) {
    return detail::WideStringInfo();
  } else if constexpr (std::is_same_v<U, Variant>) {
    return detail::VariantInfo();
  } else if constexpr (std::is_enum_v<U>) {
    // Declared next to the enumeration by VCL_DECLARE_ENUM, found by argument lookup.
    return TypeInfoOf(static_cast<U*>(nullptr));
  } else if constexpr (detail::IsSet<U>::value) {
    return detail::SetInfo<U>();
  } else if constexpr (detail::IsEvent<U>::value) {
    return detail::MethodInfo<U>();
  } else if constexpr (detail::IsObjectPointer<U>) {
    return detail::ClassInfo<std::remove_cv_t<std::remove_pointer_t<U>>>();
  } else {
    static_assert(detail::AlwaysFalse<U>, "this type cannot be a published property");
  }
}

#define VCL_DECLARE_ENUM(E) const ::vcl::TTypeInfo* TypeInfoOf(E*);
#define VCL_IMPLEMENT_ENUM(E, ...)                                                       \
  const ::vcl::TTypeInfo* TypeInfoOf(E*) {                                               \
    static const ::vcl::TTypeInfo info = ::vcl::detail::MakeEnumInfo(#E, {__VA_ARGS__}); \
    return &info;                                                                        \
  }

namespace detail {

// Reads and writes one property of an instance; each kind uses its own pair.
// The routines below check kind, range and instance before they get here.
class TPropAccess {
 public:
  virtual ~TPropAccess() = default;
  virtual bool CanWrite() const = 0;
  virtual Int64 GetOrd(TObject* instance) const;
  virtual void SetOrd(TObject* instance, Int64 value) const;
  virtual double GetFloat(TObject* instance) const;
  virtual void SetFloat(TObject* instance, double value) const;
  virtual AnsiString GetStr(TObject* instance) const;
  virtual void SetStr(TObject* instance, const AnsiString& value) const;
  virtual WideString GetWStr(TObject* instance) const;
  virtual void SetWStr(TObject* instance, const WideString& value) const;
  virtual TObject* GetObj(TObject* instance) const;
  virtual void SetObj(TObject* instance, TObject* value) const;
  virtual TMethod GetMethod(TObject* instance) const;
  virtual void SetMethod(TObject* instance, const TMethod& value) const;
  virtual Variant GetVariant(TObject* instance) const;
  virtual void SetVariant(TObject* instance, const Variant& value) const;
};

[[noreturn]] void RaiseWrongInstance(const TObject* instance);

template <class C, class T>
class TTypedAccess final : public TPropAccess {
 public:
  using Getter = std::function<T(C&)>;
  using Setter = std::function<void(C&, T)>;
  TTypedAccess(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}

  bool CanWrite() const override { return bool(set_); }

  Int64 GetOrd(TObject* o) const override {
    if constexpr (std::is_same_v<T, bool>) {
      return get_(Self(o)) ? 1 : 0;
    } else if constexpr (std::is_same_v<T, char>) {
      return Int64(static_cast<unsigned char>(get_(Self(o))));
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      return Int64(get_(Self(o)));
    } else if constexpr (IsSet<T>::value) {
      return Int64(get_(Self(o)).Bits());
    } else if constexpr (IsObjectPointer<T>) {
      return Int64(reinterpret_cast<intptr_t>(static_cast<TObject*>(get_(Self(o)))));
    } else {
      return TPropAccess::GetOrd(o);
    }
  }
  void SetOrd(TObject* o, Int64 v) const override {
    if constexpr (std::is_same_v<T, bool>) {
      set_(Self(o), v != 0);
    } else if constexpr (std::is_same_v<T, char>) {
      set_(Self(o), char(static_cast<unsigned char>(v)));
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      set_(Self(o), static_cast<T>(v));
    } else if constexpr (IsSet<T>::value) {
      set_(Self(o), T::FromBits(std::uint64_t(v)));
    } else {
      TPropAccess::SetOrd(o, v);
    }
  }
  double GetFloat(TObject* o) const override {
    if constexpr (std::is_floating_point_v<T>)
      return double(get_(Self(o)));
    else
      return TPropAccess::GetFloat(o);
  }
  void SetFloat(TObject* o, double v) const override {
    if constexpr (std::is_floating_point_v<T>)
      set_(Self(o), T(v));
    else
      TPropAccess::SetFloat(o, v);
  }
  AnsiString GetStr(TObject* o) const override {
    if constexpr (std::is_same_v<T, AnsiString>)
      return get_(Self(o));
    else
      return TPropAccess::GetStr(o);
  }
  void SetStr(TObject* o, const AnsiString& v) const override {
    if constexpr (std::is_same_v<T, AnsiString>)
      set_(Self(o), v);
    else
      TPropAccess::SetStr(o, v);
  }
  WideString GetWStr(TObject* o) const override {
    if constexpr (std::is_same_v<T, WideString>)
      return get_(Self(o));
    else
      return TPropAccess::GetWStr(o);
  }
  void SetWStr(TObject* o, const WideString& v) const override {
    if constexpr (std::is_same_v<T, WideString>)
      set_(Self(o), v);
    else
      TPropAccess::SetWStr(o, v);
  }
  TObject* GetObj(TObject* o) const override {
    if constexpr (IsObjectPointer<T>)
      return static_cast<TObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(get_(Self(o))));
    else
      return TPropAccess::GetObj(o);
  }
  void SetObj(TObject* o, TObject* v) const override {
    if constexpr (IsObjectPointer<T>) {
      auto* typed = dynamic_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(v);
      if (v != nullptr && typed == nullptr) throw EPropertyError("Invalid property value: " + v->ClassName());
      set_(Self(o), typed);
    } else {
      TPropAccess::SetObj(o, v);
    }
  }
  TMethod GetMethod(TObject* o) const override {
    if constexpr (IsEvent<T>::value)
      return get_(Self(o)).Method();
    else
      return TPropAccess::GetMethod(o);
  }
  void SetMethod(TObject* o, const TMethod& v) const override {
    if constexpr (IsEvent<T>::value) {
      T event;
      try {
        event = T::FromMethod(v);
      } catch (const EInvalidCast&) {
        throw EPropertyError("Invalid method type");
      }
      set_(Self(o), event);
    } else {
      TPropAccess::SetMethod(o, v);
    }
  }
  Variant GetVariant(TObject* o) const override {
    if constexpr (std::is_same_v<T, Variant>)
      return get_(Self(o));
    else
      return TPropAccess::GetVariant(o);
  }
  void SetVariant(TObject* o, const Variant& v) const override {
    if constexpr (std::is_same_v<T, Variant>)
      set_(Self(o), v);
    else
      TPropAccess::SetVariant(o, v);
  }

 private:
  static C& Self(TObject* o) {
    C* c = dynamic_cast<C*>(o);
    if (c == nullptr) RaiseWrongInstance(o);
    return *c;
  }
  Getter get_;
  Setter set_;
};

// One published method: binds it to an instance.
struct TPublishedMethod {
  AnsiString Name;
  const std::type_info* Signature = nullptr;
  std::function<TMethod(TObject*)> Bind;
};

// What one class publishes itself. Built on first use from the class's
// definition function, so that the definition may use tables of other units.
class TPublishedTable {
 public:
  using DefineFn = void (*)(TPublishedTable& table);
  TPublishedTable(TClass cls, DefineFn define);
  TPublishedTable(const TPublishedTable&) = delete;
  TPublishedTable& operator=(const TPublishedTable&) = delete;
  ~TPublishedTable();

  TClass Class() const { return cls_; }
  const std::vector<std::unique_ptr<TPropInfo>>& Props() const;
  PPropInfo FindProp(const AnsiString& name) const;
  const std::vector<TPublishedMethod>& Methods() const;
  const TPublishedMethod* FindMethod(const AnsiString& name) const;

  // Used by the definition function while the table is built.
  void AddProp(const char* name, PTypeInfo type, const char* typeName, std::unique_ptr<TPropAccess> access);
  void AddMethod(TPublishedMethod method);

 private:
  void Build() const;

  TClass cls_;
  DefineFn define_;
  mutable std::once_flag built_;
  mutable std::vector<std::unique_ptr<TPropInfo>> props_;
  mutable std::unordered_map<AnsiString, size_t> propIndex_;  // upper-case name
  mutable std::vector<TPublishedMethod> methods_;
  mutable std::unordered_map<AnsiString, size_t> methodIndex_;
};

template <class T>
struct MemberFunction;
template <class B, class R, class... A>
struct MemberFunction<R (B::*)(A...)> {
  using Class = B;
  using Signature = R(A...);
};

}  // namespace detail

// One published property.
class TPropInfo {
 public:
  TPropInfo(AnsiString name, PTypeInfo type, std::unique_ptr<TTypeInfo> ownType, TClass cls,
            std::unique_ptr<detail::TPropAccess> access);
  ~TPropInfo();

  const AnsiString Name;
  const PTypeInfo PropType;
  const TClass ClassType;  // the class that publishes it
  bool IsWritable() const { return access_->CanWrite(); }
  const detail::TPropAccess& Access() const { return *access_; }

 private:
  std::unique_ptr<TTypeInfo> ownType_;  // a copy of the type under the name the property gives it
  std::unique_ptr<detail::TPropAccess> access_;
};

// The body of VCL_PUBLISHED: one line per property or method of class C.
template <class C>
class TPublisher {
 public:
  explicit TPublisher(detail::TPublishedTable& table) : table_(table) {}

  // get: a member function, a data member or a function of C&; set: a member
  // function or a function of (C&, T), or nothing. A data member without a
  // setter is read and written directly; a getter without one is read-only.
  template <class G, class S = std::nullptr_t>
  void Prop(const char* name, G get, S set = nullptr, const char* typeName = nullptr) {
    static_assert(std::is_invocable_v<G, C&>, "the getter must read a property of this class");
    using T = std::remove_cvref_t<std::invoke_result_t<G, C&>>;
    typename detail::TTypedAccess<C, T>::Getter getter = [get](C& c) -> T { return std::invoke(get, c); };
    typename detail::TTypedAccess<C, T>::Setter setter;
    if constexpr (std::is_same_v<S, std::nullptr_t>) {
      if constexpr (std::is_member_object_pointer_v<G>) {
        if constexpr (std::is_assignable_v<std::invoke_result_t<G, C&>, T>)
          setter = [get](C& c, T v) { std::invoke(get, c) = std::move(v); };
      }
    } else {
      static_assert(std::is_invocable_v<S, C&, T>, "the setter must take the getter's type");
      setter = [set](C& c, T v) { std::invoke(set, c, std::move(v)); };
    }
    table_.AddProp(name, TypeInfo<T>(), typeName,
                   std::make_unique<detail::TTypedAccess<C, T>>(std::move(getter), std::move(setter)));
  }
  template <class G>
  void Prop(const char* name, G get, const char* typeName) {
    Prop(name, get, nullptr, typeName);
  }

  // A published method, found by MethodAddress.
  template <class M>
  void Method(const char* name, M method) {
    using Info = detail::MemberFunction<M>;
    using B = typename Info::Class;
    static_assert(std::is_base_of_v<B, C>, "the method must belong to this class");
    detail::TPublishedMethod m;
    m.Name = name;
    m.Signature = &typeid(typename Info::Signature);
    m.Bind = [method](TObject* o) -> TMethod {
      C* c = dynamic_cast<C*>(o);
      if (c == nullptr) return {};
      return TEvent<typename Info::Signature>(static_cast<B*>(c), method).Method();
    };
    table_.AddMethod(std::move(m));
  }

 private:
  detail::TPublishedTable& table_;
};

// Publishes properties and methods of Cls (an unqualified name, in Cls's own
// namespace and source file). The body follows as a block of Prop and Method lines.
#define VCL_PUBLISHED(Cls)                                                                \
  namespace {                                                                             \
  struct VclPublished_##Cls : ::vcl::TPublisher<Cls> {                                    \
    using ::vcl::TPublisher<Cls>::TPublisher;                                             \
    void Define();                                                                        \
    static void Run(::vcl::detail::TPublishedTable& table) {                              \
      VclPublished_##Cls p(table);                                                        \
      p.Define();                                                                         \
    }                                                                                     \
  };                                                                                      \
  const ::vcl::detail::TPublishedTable vclPublishedTable_##Cls(Cls::StaticClass(),        \
                                                               &VclPublished_##Cls::Run); \
  }                                                                                       \
  void VclPublished_##Cls::Define()

// Looking properties up. Names are compared without regard to case; a
// subclass that publishes a name again replaces its ancestor's property.
PPropInfo GetPropInfo(const TObject* instance, const AnsiString& propName);  // nullptr when absent
PPropInfo GetPropInfo(TClass cls, const AnsiString& propName);
PPropInfo GetPropInfo(TClass cls, const AnsiString& propName, TTypeKinds kinds);
bool IsPublishedProp(const TObject* instance, const AnsiString& propName);
bool IsPublishedProp(TClass cls, const AnsiString& propName);
// These raise EPropertyError "Property X does not exist" when absent.
bool PropIsType(const TObject* instance, const AnsiString& propName, TTypeKind kind);
bool PropIsType(TClass cls, const AnsiString& propName, TTypeKind kind);
TTypeKind PropType(const TObject* instance, const AnsiString& propName);
TTypeKind PropType(TClass cls, const AnsiString& propName);
// All published properties of the kinds, ancestors first, each in declaration
// order (a replaced property keeps its ancestor's place); sorted by name on request.
TPropList GetPropList(TClass cls, TTypeKinds kinds = tkAny, bool sorted = false);
TPropList GetPropList(const TObject* instance);

// Reading and writing. The name forms raise EPropertyError when the property
// is absent; all raise it for a property of another kind, for writing a
// read-only property, for a value out of the type's range, and for an
// instance that is nil or not of the property's class.
Int64 GetOrdProp(TObject* instance, PPropInfo prop);  // integers, chars, enumerations, sets, objects
Int64 GetOrdProp(TObject* instance, const AnsiString& propName);
void SetOrdProp(TObject* instance, PPropInfo prop, Int64 value);  // an object property takes only 0 (nil)
void SetOrdProp(TObject* instance, const AnsiString& propName, Int64 value);
Int64 GetInt64Prop(TObject* instance, PPropInfo prop);
Int64 GetInt64Prop(TObject* instance, const AnsiString& propName);
void SetInt64Prop(TObject* instance, PPropInfo prop, Int64 value);
void SetInt64Prop(TObject* instance, const AnsiString& propName, Int64 value);
// String properties; a wide one converts through the ANSI code page.
AnsiString GetStrProp(TObject* instance, PPropInfo prop);
AnsiString GetStrProp(TObject* instance, const AnsiString& propName);
void SetStrProp(TObject* instance, PPropInfo prop, const AnsiString& value);
void SetStrProp(TObject* instance, const AnsiString& propName, const AnsiString& value);
WideString GetWideStrProp(TObject* instance, PPropInfo prop);
WideString GetWideStrProp(TObject* instance, const AnsiString& propName);
void SetWideStrProp(TObject* instance, PPropInfo prop, const WideString& value);
void SetWideStrProp(TObject* instance, const AnsiString& propName, const WideString& value);
double GetFloatProp(TObject* instance, PPropInfo prop);
double GetFloatProp(TObject* instance, const AnsiString& propName);
void SetFloatProp(TObject* instance, PPropInfo prop, double value);
void SetFloatProp(TObject* instance, const AnsiString& propName, double value);
// The object of a class property; nullptr when it is not of minClass.
TObject* GetObjectProp(TObject* instance, PPropInfo prop, TClass minClass = nullptr);
TObject* GetObjectProp(TObject* instance, const AnsiString& propName, TClass minClass = nullptr);
void SetObjectProp(TObject* instance, PPropInfo prop, TObject* value);
void SetObjectProp(TObject* instance, const AnsiString& propName, TObject* value);
TClass GetObjectPropClass(PPropInfo prop);
TMethod GetMethodProp(TObject* instance, PPropInfo prop);
TMethod GetMethodProp(TObject* instance, const AnsiString& propName);
// Raises EPropertyError for a method of another signature.
void SetMethodProp(TObject* instance, PPropInfo prop, const TMethod& value);
void SetMethodProp(TObject* instance, const AnsiString& propName, const TMethod& value);
// Enumerations by identifier (case-insensitive); an unknown identifier raises
// EPropertyError "Invalid property element: X".
AnsiString GetEnumProp(TObject* instance, PPropInfo prop);
AnsiString GetEnumProp(TObject* instance, const AnsiString& propName);
void SetEnumProp(TObject* instance, PPropInfo prop, const AnsiString& value);
void SetEnumProp(TObject* instance, const AnsiString& propName, const AnsiString& value);
// Sets as text: "a,b", or "[a,b]" with brackets; writing takes either form.
AnsiString GetSetProp(TObject* instance, PPropInfo prop, bool brackets = false);
AnsiString GetSetProp(TObject* instance, const AnsiString& propName, bool brackets = false);
void SetSetProp(TObject* instance, PPropInfo prop, const AnsiString& value);
void SetSetProp(TObject* instance, const AnsiString& propName, const AnsiString& value);

Variant GetVariantProp(TObject* instance, PPropInfo prop);
Variant GetVariantProp(TObject* instance, const AnsiString& propName);
void SetVariantProp(TObject* instance, PPropInfo prop, const Variant& value);
void SetVariantProp(TObject* instance, const AnsiString& propName, const Variant& value);

// Any property as a Variant. Enumerations and sets read as their identifier
// text with preferStrings, else as numbers; Boolean reads as a Boolean; an
// object reads as its address (0 for nil). Writing converts the value to the
// property's type: text names enumeration and set elements, a number gives
// their ordinal value; an object property takes only Empty, Null or 0 (nil).
// Method properties raise EPropertyError; a value that does not convert
// raises the Variant's EVariantError.
Variant GetPropValue(TObject* instance, PPropInfo prop, bool preferStrings = true);
Variant GetPropValue(TObject* instance, const AnsiString& propName, bool preferStrings = true);
void SetPropValue(TObject* instance, PPropInfo prop, const Variant& value);
void SetPropValue(TObject* instance, const AnsiString& propName, const Variant& value);

// Identifiers of an enumeration type (or of Boolean). GetEnumName raises
// EPropertyError for a value out of range; GetEnumValue gives -1 for an
// unknown identifier.
AnsiString GetEnumName(PTypeInfo type, Int64 value);
int GetEnumValue(PTypeInfo type, const AnsiString& name);
// Set text of a set type (or of its element type); StringToSet raises
// EPropertyError for an unknown element.
AnsiString SetToString(PTypeInfo type, Int64 value, bool brackets = false);
Int64 StringToSet(PTypeInfo type, const AnsiString& value);

// Published methods, by name without regard to case: an empty method when
// the instance's class chain publishes none of that name.
TMethod MethodAddress(TObject* instance, const AnsiString& name);
// The name under which the instance publishes the method, or empty.
AnsiString MethodName(TObject* instance, const TMethod& method);

}  // namespace vcl
