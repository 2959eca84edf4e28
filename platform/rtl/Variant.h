// Variant / OleVariant: a value of one of the automation types, kept apart
// as the platform keeps them: empty, null, integers of every width, single
// and double, currency, date, boolean (true is -1), wide (OLE) string, ANSI
// string, error codes, automation objects, arrays of one or more dimensions
// with their own bounds (whose elements may themselves be arrays), and
// references to another Variant that a callee writes back through.
//
// Rules of the type:
// - Copies are values: copying a Variant that holds an array copies the
//   array; copying a reference copies the value it refers to.
// - Moving a Variant moves it as it is: a reference stays a reference (so an
//   argument list, std::vector<Variant>, can carry references).
// - Every query and conversion of a reference reads its target; assigning to
//   a reference stores the value in its target; Clear() drops the reference
//   itself. A reference must not outlive its target. Because assignment
//   writes through, do not insert into or erase from the middle of an
//   argument list that holds references.
// - Conversions follow the platform: Empty is 0, "" and false; Null does not
//   convert to a number or text ("Invalid variant type conversion"); text
//   that is not a number raises "Could not convert variant of type (String)
//   into type (Double)"; true is -1 and its text is "True"; dates convert to
//   and from text through DateTimeToStr / StrToDateTime; wide text becomes
//   ANSI through WideToAnsi and back through AnsiToWide.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/rtl/Types.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Type codes

using TVarType = Word;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;  // ANSI text
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// The error code that marks an omitted optional argument (EmptyParam).
constexpr Integer DISP_E_PARAMNOTFOUND = static_cast<Integer>(0x80020004u);

// ---------------------------------------------------------------------------
// Currency: fixed point, an Int64 scaled by 10000 (four decimals).

class Currency {
 public:
  static constexpr Int64 Scale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromScaled(Int64 scaled) {
    Currency c;
    c.value_ = scaled;
    return c;
  }
  // Rounds half to even at the fourth decimal; raises EVariantError "Variant
  // overflow" for NaN and values outside the range (about +-9.2e14).
  static Currency FromDouble(double value);
  static Currency FromInt64(Int64 value);

  constexpr Int64 Scaled() const { return value_; }
  double ToDouble() const { return static_cast<double>(value_) / Scale; }

  constexpr bool operator==(const Currency&) const = default;
  constexpr auto operator<=>(const Currency&) const = default;

  // Exact; raise EVariantError "Variant overflow" outside the range.
  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator-() const;

 private:
  Int64 value_ = 0;
};

// ---------------------------------------------------------------------------
// Automation objects

// The late-bound object interface of the automation layer. A Variant holds
// it by std::shared_ptr: copies of the Variant share the object and the
// last one released frees it. Implementations that hand themselves out
// derive from std::enable_shared_from_this.
class IAutoDispatch;
class IDispatch {
 public:
  virtual ~IDispatch();
  // The object's call interface, when it has one (the automation layer's).
  virtual IAutoDispatch* AsAutoDispatch() { return nullptr; }
};
using IDispatchPtr = std::shared_ptr<IDispatch>;

// ---------------------------------------------------------------------------

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class VariantReader;
class VariantWriter;

class Variant {
 public:
  class ElementRef;

  Variant() noexcept = default;  // Empty
  // The copy is made in place (no empty value first that it then replaces).
  Variant(const Variant& other) : vt_(other.Target().vt_), data_(Storage::Copy(other.Target().data_)) {}
  Variant(Variant&& other) noexcept : vt_(other.vt_), data_(std::move(other.data_)) { other.vt_ = varEmpty; }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) {
    if (vt_ == (varVariant | varByRef) || other.vt_ == (varVariant | varByRef) || this == &other)
      return AssignMoved(std::move(other));
    // The old value is freed only after the move: other may live inside it
    // (an element of its array, a member of its object).
    Storage old(std::move(data_));
    vt_ = other.vt_;
    data_ = std::move(other.data_);
    other.vt_ = varEmpty;
    return *this;
  }
  ~Variant() = default;

  Variant(bool value);
  Variant(signed char value);     // varShortInt
  Variant(unsigned char value);   // varByte
  Variant(short value);           // varSmallint
  Variant(unsigned short value);  // varWord
  Variant(int value);             // varInteger
  Variant(unsigned value);        // varLongWord
  Variant(long value);            // varInt64
  Variant(long long value);       // varInt64
  // varInt64; raise EVariantError "Variant overflow" above the Int64 range.
  Variant(unsigned long value);
  Variant(unsigned long long value);
  Variant(float value);   // varSingle
  Variant(double value);  // varDouble
  Variant(Currency value);
  Variant(const char* value);  // varString; nullptr is ""
  Variant(const AnsiString& value);
  Variant(AnsiString&& value);
  Variant(const char16_t* value);  // varOleStr; nullptr is ""
  Variant(const WideString& value);
  Variant(WideString&& value);
  Variant(IDispatchPtr value);  // varDispatch (a null pointer is an unassigned object)
  template <class T>
  requires std::is_base_of_v<IDispatch, T> Variant(std::shared_ptr<T> value)
      : Variant(IDispatchPtr(std::move(value))) {}
  Variant(char* value) : Variant(static_cast<const char*>(value)) {}
  Variant(char16_t* value) : Variant(static_cast<const char16_t*>(value)) {}
  // Any other pointer would silently become a Boolean.
  template <class T>
  Variant(T*) = delete;
  // A single character is neither a number nor a text here: say which.
  Variant(char) = delete;
  Variant(char16_t) = delete;
  Variant(std::nullptr_t) = delete;

  static Variant FromDateTime(TDateTime value);  // varDate
  static Variant FromError(Integer code);        // varError
  // A reference to target (varVariant | varByRef). A reference to a
  // reference refers to the final target.
  static Variant ByRef(Variant& target);

  // The type code of the value (of the target for a reference; varByRef is
  // not included, IsByRef tells). Arrays are varArray | element type.
  TVarType Type() const { return Target().vt_; }
  bool IsByRef() const { return vt_ == (varVariant | varByRef); }
  bool IsEmpty() const { return Type() == varEmpty; }
  bool IsNull() const { return Type() == varNull; }
  bool IsArray() const { return (Type() & varArray) != 0; }
  // Empty; a reference is dropped, its target is not touched.
  void Clear() noexcept {
    vt_ = varEmpty;
    data_.Reset();
  }

  // Conversions by the platform's rules; EVariantError when the value does
  // not convert. Integers are range-checked ("Variant overflow"); floating
  // point values are rounded half to even.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  AnsiString AsString() const;  // ANSI text; Null raises, Empty is ""
  // The text of an ANSI text value (varString; the target's for a reference)
  // read in place, without a copy; nullptr for any other value.
  const AnsiString* AnsiText() const {
    const Variant& t = Target();
    return t.vt_ == varString ? &t.data_.get<AnsiString>() : nullptr;
  }
  WideString AsWideString() const;
  // The object of a varDispatch value; Empty gives nullptr.
  IDispatchPtr AsDispatch() const;
  // The code of a varError value.
  Integer AsError() const;

  // Arrays. Dimensions are numbered from 1; indices are given first
  // dimension first. A wrong index count or an index outside the bounds
  // raises EVariantError "Variant or safe array index out of bounds"; a
  // value that is not an array raises "Variant is not an array".
  int DimCount() const;
  int LowBound(int dim) const;
  int HighBound(int dim) const;
  int ElementCount() const;  // all elements of all dimensions
  TVarType ElementType() const;
  Variant GetElement(std::initializer_list<int> indices) const;
  Variant GetElement(const std::vector<int>& indices) const;
  // The elements of an array, all dimensions in storage order, moved out: the
  // Variant is left empty (a reference gives copies and keeps its target).
  std::vector<Variant> TakeElements();
  // Stores value converted to the element type (a reference stores the value
  // of its target).
  void PutElement(std::initializer_list<int> indices, const Variant& value);
  void PutElement(const std::vector<int>& indices, const Variant& value);
  // One-dimensional arrays.
  const Variant& operator[](int index) const;
  ElementRef operator[](int index);

  friend void swap(Variant& a, Variant& b) noexcept {
    std::swap(a.vt_, b.vt_);
    a.data_.swap(b.data_);
  }

  // Comparison by the platform's rules: numbers across types, texts byte-wise
  // (ANSI) or by code unit (wide; ANSI against wide compares as wide), a text
  // against a number converts the text; Null equals only Null and orders
  // below everything; Empty compares as 0, "" or false. Arrays raise
  // EVariantError "Invalid variant operation".
  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b) { return b < a; }
  friend bool operator<=(const Variant& a, const Variant& b);
  friend bool operator>=(const Variant& a, const Variant& b) { return b <= a; }

  // Arithmetic: Null in, Null out; Empty is 0 (or "" for +). Text + text
  // concatenates (wide when either is wide); a text with a number converts
  // the text to a double. Integers stay integers while they fit (Integer,
  // then Int64, then Double); / always divides as floating point (Currency
  // by an integer stays Currency); date + number is a date, date - date a
  // double. Division by zero raises EVariantError "Division by zero".
  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a);
  Variant& operator+=(const Variant& b) { return *this = *this + b; }
  Variant& operator-=(const Variant& b) { return *this = *this - b; }
  Variant& operator*=(const Variant& b) { return *this = *this * b; }
  Variant& operator/=(const Variant& b) { return *this = *this / b; }

 private:
  friend class VariantImpl;  // the conversions and operations, in Variant.cpp
  friend class VariantReader;
  friend class VariantWriter;
  struct ArrayData;
  // The representation of the value, a tagged union of these kinds (the tag
  // beside vt_, independent of it). Moving leaves the source empty; copies
  // are made by Copy, of targets only (a reference copies as empty).
  class Storage {
   public:
    Storage() noexcept : i_(0) {}
    template <class T, class... A>
    explicit Storage(std::in_place_type_t<T>, A&&... args) {
      Construct<T>(std::forward<A>(args)...);
    }
    Storage(std::unique_ptr<ArrayData> array) noexcept;
    Storage(Storage&& other) noexcept { TakeFrom(other); }
    Storage& operator=(Storage&& other) noexcept {
      if (this != &other) {
        Reset();
        TakeFrom(other);
      }
      return *this;
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() { Reset(); }

    // A copy of the value (arrays deeply); a reference gives empty.
    static Storage Copy(const Storage& other) {
      if (other.kind_ <= kLastPlainValue) return Storage(other, Bits{});
      return CopyOwned(other);
    }

    template <class T, class... A>
    T& emplace(A&&... args) {
      Reset();
      return Construct<T>(std::forward<A>(args)...);
    }
    void Reset() noexcept {
      if (kind_ == kKindOf<AnsiString>) {
        s_.~AnsiString();
      } else if (kind_ > kLastTrivial) {
        DestroyOwned();
      }
      kind_ = 0;
    }
    void swap(Storage& other) noexcept {
      Storage t(std::move(other));
      other = std::move(*this);
      *this = std::move(t);
    }
    unsigned char index() const { return kind_; }
    // True when the value holds no resource (no text, object or array).
    bool OwnsNothing() const { return kind_ <= kLastTrivial; }
    // Copies other here (as Copy does) when this owns nothing; unchanged when
    // the copy fails.
    void CopyInPlace(const Storage& other);

    // The value of kind T; std::bad_variant_access for another kind.
    template <class T>
    T& get() {
      if (kind_ != kKindOf<T>) BadAccess();
      return *Member<T>();
    }
    template <class T>
    const T& get() const {
      return const_cast<Storage*>(this)->get<T>();
    }
    template <class T>
    T* get_if() {
      return kind_ == kKindOf<T> ? Member<T>() : nullptr;
    }
    template <class T>
    const T* get_if() const {
      return const_cast<Storage*>(this)->get_if<T>();
    }
    // The target of a reference (kind Variant*), unchecked.
    Variant* RefTarget() const { return ref_; }

   private:
    struct Bits {};
    // Kinds 0..3 hold no resource (empty, Int64, double, a reference); 0..2
    // are values that copy as bits.
    static constexpr unsigned char kLastPlainValue = 2;
    static constexpr unsigned char kLastTrivial = 3;
    template <class T>
    static constexpr unsigned char kKindOf = std::is_same_v<T, std::monostate>   ? 0
                                             : std::is_same_v<T, Int64>          ? 1
                                             : std::is_same_v<T, double>         ? 2
                                             : std::is_same_v<T, Variant*>       ? 3
                                             : std::is_same_v<T, AnsiString>     ? 4
                                             : std::is_same_v<T, WideString>     ? 5
                                             : std::is_same_v<T, IDispatchPtr>   ? 6
                                                                                 : 7;

    Storage(const Storage& other, Bits) noexcept : kind_(other.kind_) { std::memcpy(&i_, &other.i_, sizeof i_); }
    template <class T>
    T* Member() {
      if constexpr (std::is_same_v<T, Int64>) return &i_;
      else if constexpr (std::is_same_v<T, double>) return &d_;
      else if constexpr (std::is_same_v<T, Variant*>) return &ref_;
      else if constexpr (std::is_same_v<T, AnsiString>) return &s_;
      else if constexpr (std::is_same_v<T, WideString>) return &w_;
      else if constexpr (std::is_same_v<T, IDispatchPtr>) return &disp_;
      else if constexpr (std::is_same_v<T, std::unique_ptr<ArrayData>>) return &array_;
      else {
        static_assert(std::is_same_v<T, std::monostate>, "not a kind of Variant storage");
        return &none_;
      }
    }
    template <class T, class... A>
    T& Construct(A&&... args) {
      T* at = ::new (static_cast<void*>(Member<T>())) T(std::forward<A>(args)...);
      kind_ = kKindOf<T>;
      return *at;
    }
    // Moves other's value here (this holds none) and leaves other empty.
    void TakeFrom(Storage& other) noexcept {
      kind_ = other.kind_;
      if (kind_ <= kLastTrivial) {
        std::memcpy(&i_, &other.i_, sizeof i_);
      } else if (kind_ == kKindOf<AnsiString>) {  // the commonest owned kind, here in place
        ::new (static_cast<void*>(&s_)) AnsiString(std::move(other.s_));
        other.s_.~AnsiString();
      } else {
        MoveOwned(other);
      }
      other.kind_ = 0;
    }
    void MoveOwned(Storage& other) noexcept;  // and destroys other's
    void DestroyOwned() noexcept;
    static Storage CopyOwned(const Storage& other);
    [[noreturn]] static void BadAccess();

    union {
      std::monostate none_;
      Int64 i_;
      double d_;
      Variant* ref_;
      AnsiString s_;
      WideString w_;
      IDispatchPtr disp_;
      std::unique_ptr<ArrayData> array_;
    };
    unsigned char kind_ = 0;
  };

  // Move assignment where either side is a reference (or both are one Variant).
  Variant& AssignMoved(Variant&& other);

  Variant(TVarType vt, Storage data) noexcept : vt_(vt), data_(std::move(data)) {}
  // This Variant, or the final target of a reference.
  const Variant& Target() const {
    const Variant* v = this;
    while (v->vt_ == (varVariant | varByRef)) v = v->data_.RefTarget();
    return *v;
  }
  Variant& Target() {
    Variant* v = this;
    while (v->vt_ == (varVariant | varByRef)) v = v->data_.RefTarget();
    return *v;
  }
  // The array of the value; "Variant is not an array" otherwise.
  const ArrayData& Array() const;
  ArrayData& Array();

  TVarType vt_ = varEmpty;
  Storage data_;
};

using OleVariant = Variant;

// The elements of an array, the first index varying fastest (so that the
// last dimension, which VarArrayRedim changes, is the outermost).
struct Variant::ArrayData {
  struct Bound {
    int Low;
    int Count;
  };
  // The bounds of the dimensions; up to two are kept in place (most arrays
  // have one or two), more on the heap.
  class BoundList {
   public:
    std::size_t size() const { return count_; }
    Bound* begin() { return count_ <= kInPlace ? inPlace_ : more_.data(); }
    Bound* end() { return begin() + count_; }
    const Bound* begin() const { return count_ <= kInPlace ? inPlace_ : more_.data(); }
    const Bound* end() const { return begin() + count_; }
    Bound& operator[](std::size_t i) { return begin()[i]; }
    const Bound& operator[](std::size_t i) const { return begin()[i]; }
    Bound& back() { return begin()[count_ - 1]; }
    void reserve(std::size_t n) {
      if (n > kInPlace) more_.reserve(n);
    }
    void push_back(Bound b) {
      if (count_ < kInPlace) {
        inPlace_[count_] = b;
      } else {
        if (count_ == kInPlace) more_.assign(inPlace_, inPlace_ + kInPlace);
        more_.push_back(b);
      }
      ++count_;
    }

   private:
    static constexpr std::size_t kInPlace = 2;
    std::size_t count_ = 0;
    Bound inPlace_[kInPlace] = {};
    std::vector<Bound> more_;  // all of them, when there are more than kInPlace
  };
  TVarType ElementType = varVariant;
  BoundList Bounds;  // dimension 1 first
  std::vector<Variant> Items;
};

// One element of a one-dimensional array, as v[i] gives it: reading gives
// the element, assigning stores through PutElement (converting to the
// element type).
class Variant::ElementRef {
 public:
  ElementRef(Variant& owner, int index) : owner_(&owner), index_(index) {}
  ElementRef(const ElementRef&) = default;
  ElementRef& operator=(const Variant& value) {
    owner_->PutElement({index_}, value);
    return *this;
  }
  ElementRef& operator=(const ElementRef& other) { return *this = other.Get(); }
  const Variant& Get() const { return std::as_const(*owner_)[index_]; }
  operator const Variant&() const { return Get(); }
  const Variant* operator->() const { return &Get(); }
  const Variant& operator[](int index) const { return Get()[index]; }
  // The element's accessors, so that v[i].AsString() reads as on the platform.
  TVarType Type() const { return Get().Type(); }
  bool IsEmpty() const { return Get().IsEmpty(); }
  bool IsNull() const { return Get().IsNull(); }
  bool IsArray() const { return Get().IsArray(); }
  Integer AsInteger() const { return Get().AsInteger(); }
  Int64 AsInt64() const { return Get().AsInt64(); }
  double AsDouble() const { return Get().AsDouble(); }
  Currency AsCurrency() const { return Get().AsCurrency(); }
  TDateTime AsDateTime() const { return Get().AsDateTime(); }
  bool AsBoolean() const { return Get().AsBoolean(); }
  AnsiString AsString() const { return Get().AsString(); }
  WideString AsWideString() const { return Get().AsWideString(); }
  IDispatchPtr AsDispatch() const { return Get().AsDispatch(); }

 private:
  Variant* owner_;
  int index_;
};

// ---------------------------------------------------------------------------
// The platform's free routines

Variant Unassigned();
Variant Null();
// The value of an omitted optional argument (varError, DISP_E_PARAMNOTFOUND).
Variant EmptyParam();
Variant VarFromDateTime(TDateTime value);
Variant VarAsError(Integer code);

TVarType VarType(const Variant& v);
bool VarIsType(const Variant& v, TVarType type);
bool VarIsType(const Variant& v, std::initializer_list<TVarType> types);
bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsArray(const Variant& v);
bool VarIsByRef(const Variant& v);
bool VarIsStr(const Variant& v);      // varString or varOleStr
bool VarIsOrdinal(const Variant& v);  // integers and booleans
bool VarIsFloat(const Variant& v);    // single, double, currency
bool VarIsNumeric(const Variant& v);  // ordinal or float
bool VarIsError(const Variant& v);
// "Integer", "OleStr", "Array of Variant", ...
AnsiString VarTypeAsText(TVarType type);

// The value converted to type (varVariant: unchanged); EVariantError when it
// does not convert.
Variant VarAsType(const Variant& v, TVarType type);
// Text of any value; Null and Empty give "" (VarToStrDef: the default).
AnsiString VarToStr(const Variant& v);
AnsiString VarToStrDef(const Variant& v, const AnsiString& defaultValue);
WideString VarToWideStr(const Variant& v);
WideString VarToWideStrDef(const Variant& v, const WideString& defaultValue);
TDateTime VarToDateTime(const Variant& v);

// True when both are Empty, both Null, or neither is and they compare equal.
bool VarSameValue(const Variant& a, const Variant& b);
// vrNotEqual when one is Empty or Null and the other is not.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);

// Arrays. bounds holds low and high bound of each dimension in turn; a
// dimension may be empty (high = low - 1). The elements start as Empty
// (varVariant) or the type's zero. An odd or empty bounds list, high < low -
// 1, more than 64 dimensions or an element type that an array cannot hold
// raise EVariantError "Error creating variant or safe array".
Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType);
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType);
// A one-dimensional array of varVariant with bounds 0 .. count - 1.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(std::vector<Variant> values);
int VarArrayDimCount(const Variant& v);  // 0 for a value that is not an array
int VarArrayLowBound(const Variant& v, int dim);
int VarArrayHighBound(const Variant& v, int dim);
Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices);
void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices);
// Changes the high bound of the last dimension, keeping the elements that
// remain; new elements start as Empty or the type's zero.
void VarArrayRedim(Variant& v, int highBound);

}  // namespace vcl
