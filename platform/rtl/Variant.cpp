/*
 * Implements a dynamically typed value: a type tag paired with a storage that holds an Int64, a
 * double, a string, an object pointer, an owned array or a pointer to another Variant. The public
 * members and free routines hand conversions, arithmetic, comparison and array work to
 * VariantImpl, whose scalar conversions switch on the tag and expect a value already resolved from
 * any reference. Operators reduce numeric operands to a common Num form, then compute with
 * integers, with 128-bit scaled currency or with doubles. Tag and storage must change together, so
 * assignments finish the copy or conversion that can fail before they touch the destination.
 * Impossible conversions, overflow and bad indexes raise EVariantError.
 */
#include "platform/rtl/Variant.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

IDispatch::~IDispatch() = default;

namespace {

// The tag of a reference made by ByRef; its storage holds a Variant pointer and not a value.
constexpr TVarType kRefType = varVariant | varByRef;
// Element counts stay within the index arithmetic of int.
constexpr Int64 kMaxArrayItems = std::numeric_limits<int>::max();
// Create refuses more dimensions than this; each one takes a low and a high bound.
constexpr int kMaxDims = 64;

// Marked noreturn so that value-returning functions can end a path with one of these calls and
// need no dummy return.
[[noreturn]] void Fail(const char* message) { throw EVariantError(message); }
[[noreturn]] void InvalidCast() { Fail("Invalid variant type conversion"); }
[[noreturn]] void InvalidOp() { Fail("Invalid variant operation"); }
[[noreturn]] void Overflow() { Fail("Variant overflow"); }
[[noreturn]] void DivByZero() { Fail("Division by zero"); }
[[noreturn]] void NotArray() { Fail("Variant is not an array"); }
[[noreturn]] void BadIndex() { Fail("Variant or safe array index out of bounds"); }
[[noreturn]] void CreateError() { Fail("Error creating variant or safe array"); }
// Names both types, for a text that has a conversion route but does not parse; InvalidCast is for
// pairs of types with no route at all.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                      VarTypeAsText(to) + ")");
}

// Boolean, Currency and Error share the Int64 payload but are left out: callers that accept
// booleans test for them separately, and a currency payload is scaled.
bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}
bool IsStrType(TVarType t) { return t == varString || t == varOleStr; }

// Round half to even (the platform's Round), with the Int64 range checked.
Int64 RoundToInt64(double d) {
  // Examples: 2.5 has floor 2, which is even, and gives 2; 3.5 has floor 3 and gives 4; -2.5 has
  // floor -3 and gives -2.
  double f = std::floor(d), diff = d - f;
  double r = diff < 0.5 ? f : (diff > 0.5 ? f + 1 : (std::fmod(f, 2.0) == 0 ? f : f + 1));
  // Written as a negated test so that NaN, which fails every comparison, also overflows. The upper
  // limit is exclusive because 2 to the 63rd does not fit in an Int64, though a double holds it
  // exactly.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) Overflow();
  return static_cast<Int64>(r);
}

// a / b for b != 0, rounded half to even.
Int64 DivRoundEven(__int128 a, __int128 b) {
  // The quotient truncates toward zero and the remainder takes the sign of a, so the rounding
  // below only ever has to step away from zero.
  __int128 q = a / b, r = a % b;
  __int128 twice = (r < 0 ? -r : r) * 2, ab = b < 0 ? -b : b;
  // 25000 by 10000 leaves a tie on the even 2 and stays 2, while 35000 by 10000 goes from 3 to 4.
  // The direction comes from the operands and not from q, which has no sign when it is 0: -3 by 4
  // truncates to 0 and must become -1.
  if (twice > ab || (twice == ab && (q % 2) != 0)) q += ((a < 0) != (b < 0)) ? -1 : 1;
  if (q > std::numeric_limits<Int64>::max() || q < std::numeric_limits<Int64>::min()) Overflow();
  return static_cast<Int64>(q);
}

// Narrow strings cannot be an element type of their own; they fit in an array of varVariant, or
// are converted to wide text in an array of varOleStr. Empty and Null are refused as well.
bool IsArrayElementType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varError:
    case varBoolean:
    case varVariant:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Currency

Currency Currency::FromDouble(double value) {
  double scaled = value * static_cast<double>(Scale);
  // Checked before rounding, and negated so that NaN is refused too.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) Overflow();
  return FromScaled(RoundToInt64(scaled));
}

// Exact for whole numbers, with no detour through double; the builtin reports a product that does
// not fit in 64 bits.
Currency Currency::FromInt64(Int64 value) {
  Int64 scaled;
  if (__builtin_mul_overflow(value, Scale, &scaled)) Overflow();
  return FromScaled(scaled);
}

// Both operands carry the same scale, so the scaled integers add directly and the result needs no
// rounding.
Currency Currency::operator+(Currency other) const {
  Int64 r;
  if (__builtin_add_overflow(value_, other.value_, &r)) Overflow();
  return FromScaled(r);
}

Currency Currency::operator-(Currency other) const {
  Int64 r;
  if (__builtin_sub_overflow(value_, other.value_, &r)) Overflow();
  return FromScaled(r);
}

Currency Currency::operator-() const {
  // The smallest Int64 has no positive counterpart, so negating it would be undefined.
  if (value_ == std::numeric_limits<Int64>::min()) Overflow();
  return FromScaled(-value_);
}

// ---------------------------------------------------------------------------
// The conversions and operations, with access to the representation.

class VariantImpl {
 public:
  using ArrayData = Variant::ArrayData;
  using Storage = Variant::Storage;

  // Tags an Int64 payload without checking that it suits the tag. Callers must bring integers into
  // the range of vt first, pass currency already scaled and booleans as -1 or 0.
  static Variant Make(TVarType vt, Int64 i) { return Variant(vt, Storage(std::in_place_type<Int64>, i)); }
  static Variant MakeFloat(TVarType vt, double d) {
    return Variant(vt, Storage(std::in_place_type<double>, d));
  }
  static Variant MakeNull() { return Variant(varNull, Storage()); }
  static Int64 I(const Variant& v) { return v.data_.get<Int64>(); }
  static double D(const Variant& v) { return v.data_.get<double>(); }
  static const AnsiString& S(const Variant& v) { return v.data_.get<AnsiString>(); }
  static const WideString& W(const Variant& v) { return v.data_.get<WideString>(); }

  // The zero of an element type: what new array elements hold.
  static Variant ZeroOf(TVarType t) {
    switch (t) {
      case varVariant:
        // Elements of a Variant array start out Empty, not as a number.
        return Variant();
      case varSingle:
      case varDouble:
      case varDate:
        return MakeFloat(t, 0.0);
      case varOleStr:
        return Variant(WideString());
      case varDispatch:
        return Variant(IDispatchPtr());
      default:
        // The remaining element types keep an Int64 payload, where 0 stands for the number 0,
        // False, a currency of 0 or error code 0.
        return Make(t, 0);
    }
  }

  // ---- scalar conversions of a target (never a reference) ----

  static AnsiString Narrow(const WideString& w) { return WideToAnsi(w); }

  // Tries a whole number first, because a double cannot hold all digits of a large Int64. Text
  // accepted only as a float is rounded half to even, so 2.5 becomes 2.
  static Int64 ParseInt(const AnsiString& s, TVarType from, TVarType to) {
    Int64 i;
    if (TryStrToInt64(s, i)) return i;
    double d;
    if (TryStrToFloat(s, d)) return RoundToInt64(d);
    CastError(from, to);
  }

  static double ParseFloat(const AnsiString& s, TVarType from, TVarType to) {
    double d;
    if (TryStrToFloat(s, d)) return d;
    CastError(from, to);
  }

  // Expects a resolved target. Empty counts as 0 and True as -1; Null, objects, error codes and
  // arrays have no case and raise. The parameter to only names the wanted type in the error text
  // and limits nothing.
  static Int64 ToInt64(const Variant& v, TVarType to) {
    switch (v.vt_) {
      case varEmpty:
        return 0;
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
      case varBoolean:
        return I(v);
      case varCurrency:
        // The payload is scaled, so the scale is divided out, with ties going to the even unit.
        return DivRoundEven(I(v), Currency::Scale);
      case varSingle:
      case varDouble:
      case varDate:
        return RoundToInt64(D(v));
      case varString:
        return ParseInt(S(v), varString, to);
      case varOleStr:
        return ParseInt(Narrow(W(v)), varOleStr, to);
      default:
        InvalidCast();
    }
  }

  // Converts at full Int64 width before testing the inclusive limits, so rounding counts: 255.5
  // wanted as a Byte rounds to 256 and overflows.
  static Int64 ToIntRange(const Variant& v, TVarType to, Int64 lo, Int64 hi) {
    Int64 i = ToInt64(v, to);
    if (i < lo || i > hi) Overflow();
    return i;
  }

  // Accepts the same types as ToInt64. An Int64 beyond 2 to the 53rd may lose its low digits here,
  // which is why the integer and currency paths avoid this function where they can.
  static double ToDouble(const Variant& v, TVarType to) {
    switch (v.vt_) {
      case varEmpty:
        return 0;
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
      case varBoolean:
        return static_cast<double>(I(v));
      case varCurrency:
        return Currency::FromScaled(I(v)).ToDouble();
      case varSingle:
      case varDouble:
      case varDate:
        return D(v);
      case varString:
        return ParseFloat(S(v), varString, to);
      case varOleStr:
        return ParseFloat(Narrow(W(v)), varOleStr, to);
      default:
        InvalidCast();
    }
  }

  static Currency ToCurrency(const Variant& v) {
    switch (v.vt_) {
      case varCurrency:
        return Currency::FromScaled(I(v));
      case varEmpty:
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
      case varBoolean:
        // Integers and booleans are scaled exactly instead of passing through double; Empty is 0.
        return Currency::FromInt64(v.vt_ == varEmpty ? 0 : I(v));
      default:
        return Currency::FromDouble(ToDouble(v, varCurrency));
    }
  }

  // Text is read as a date and time and never as a plain number of days. A numeric value is taken
  // as the day count itself.
  static TDateTime ToDate(const Variant& v) {
    if (IsStrType(v.vt_)) {
      TDateTime d;
      if (TryStrToDateTime(v.vt_ == varString ? S(v) : Narrow(W(v)), d)) return d;
      CastError(v.vt_, varDate);
    }
    return ToDouble(v, varDate);
  }

  static bool ToBoolean(const Variant& v) {
    switch (v.vt_) {
      case varString:
      case varOleStr: {
        bool b;
        if (TryStrToBool(v.vt_ == varString ? S(v) : Narrow(W(v)), b)) return b;
        CastError(v.vt_, varBoolean);
      }
      case varCurrency:
        // Tests the scaled integer, so the smallest currency fraction already counts as true.
        return I(v) != 0;
      default:
        return ToDouble(v, varBoolean) != 0;
    }
  }

  // Null has no text here and raises; VarToStrDef catches it beforehand to supply its default.
  static AnsiString ToAnsi(const Variant& v) {
    switch (v.vt_) {
      case varEmpty:
        return {};
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
        return IntToStr(I(v));
      case varBoolean:
        return I(v) != 0 ? "True" : "False";
      case varCurrency:
        return CurrToStr(Currency::FromScaled(I(v)).ToDouble());
      case varSingle:
        // The digits a single holds, not the noise of its double widening.
        return FloatToStrF(D(v), ffGeneral, 7, 0);
      case varDouble:
        return FloatToStr(D(v));
      case varDate:
        return DateTimeToStr(D(v));
      case varString:
        return S(v);
      case varOleStr:
        return Narrow(W(v));
      default:
        InvalidCast();
    }
  }

  static WideString ToWide(const Variant& v) {
    // Wide text is returned directly, as a trip through the ANSI code page could lose characters
    // that the page lacks.
    if (v.vt_ == varOleStr) return W(v);
    return AnsiToWide(ToAnsi(v));
  }

  // Resolves a reference first; AsType itself works on the tag it is given and must not see one.
  static Variant AsTypeOf(const Variant& v, TVarType t) { return AsType(v.Target(), t); }
  static Variant AsType(const Variant& v, TVarType t) {
    // Comes before the refusals below, so that an array, an object or a Null can still be
    // converted to its own type, and a Variant element can take a value of any type.
    if (t == varVariant || t == v.vt_) return v;
    if ((v.vt_ & varArray) || (t & varArray)) InvalidCast();
    // Null converts to nothing but Empty, apart from the identity cases already handled.
    if (v.vt_ == varNull && t != varEmpty) InvalidCast();
    switch (t) {
      case varEmpty:
        return Variant();
      case varNull:
        // Converting to Null drops the value, whatever it was.
        return Null();
      case varSmallint:
        return Make(t, ToIntRange(v, t, -32768, 32767));
      case varInteger:
        return Make(
            t, ToIntRange(v, t, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
      case varShortInt:
        return Make(t, ToIntRange(v, t, -128, 127));
      case varByte:
        return Make(t, ToIntRange(v, t, 0, 255));
      case varWord:
        return Make(t, ToIntRange(v, t, 0, 65535));
      case varLongWord:
        return Make(t, ToIntRange(v, t, 0, 4294967295LL));
      case varInt64:
        return Make(t, ToInt64(v, t));
      case varSingle: {
        double d = ToDouble(v, t);
        // A finite double outside the range of float would be undefined to narrow, so it
        // overflows; infinities and NaN pass through unchanged.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) Overflow();
        return Variant(static_cast<float>(d));
      }
      case varDouble:
        return Variant(ToDouble(v, t));
      case varCurrency:
        return Variant(ToCurrency(v));
      case varDate:
        // Built by tag, because the constructor that takes a double would mark the result as
        // varDouble.
        return MakeFloat(varDate, ToDate(v));
      case varBoolean:
        return Variant(ToBoolean(v));
      case varString:
        return Variant(ToAnsi(v));
      case varOleStr:
        return Variant(ToWide(v));
      case varDispatch:
        // Empty becomes a null object pointer; no other type turns into an object.
        if (v.vt_ == varEmpty) return Variant(IDispatchPtr());
        InvalidCast();
      default:
        InvalidCast();
    }
  }

  // ---- arrays ----

  static const ArrayData& ArrayOf(const Variant& v) {
    // Following the reference lets array calls work on a ByRef variant. The result points into the
    // target and is valid only while the target keeps this array.
    const Variant& t = v.Target();
    if (!(t.vt_ & varArray)) NotArray();
    return *t.data_.get<std::unique_ptr<ArrayData>>();
  }
  // The form for changes: through a reference, they land in the array of the target.
  static ArrayData& ArrayOf(Variant& v) {
    Variant& t = v.Target();
    if (!(t.vt_ & varArray)) NotArray();
    return *t.data_.get<std::unique_ptr<ArrayData>>();
  }

  // Maps indexes to a position in the flat Items, with the first dimension varying fastest. With
  // bounds 0..1 and 1..3, the index 1, 3 gives 1 * 1 + 2 * 2 = 5, the last of six elements. Redim
  // relies on this order.
  static std::size_t Offset(const ArrayData& a, const int* index, std::size_t count) {
    // The number of indexes must match the dimensions exactly; a partial index is refused.
    if (count != a.Bounds.size()) BadIndex();
    std::size_t offset = 0, stride = 1;
    for (std::size_t d = 0; d < count; ++d) {
      // Subtracted in 64 bits, since an index and a low bound at opposite ends of int would
      // overflow it.
      Int64 rel = static_cast<Int64>(index[d]) - a.Bounds[d].Low;
      if (rel < 0 || rel >= a.Bounds[d].Count) BadIndex();
      offset += static_cast<std::size_t>(rel) * stride;
      stride *= static_cast<std::size_t>(a.Bounds[d].Count);
    }
    return offset;
  }

  // bounds is a flat list of low and high pairs, so count must be even and not zero. The bounds 0,
  // 1, 1, 3 make a 2 by 3 array.
  static Variant Create(const int* bounds, std::size_t count, TVarType elementType) {
    if (count == 0 || count % 2 != 0 || count / 2 > kMaxDims || !IsArrayElementType(elementType))
      CreateError();
    auto a = std::make_unique<ArrayData>();
    a->ElementType = elementType;
    Int64 total = 1;
    for (std::size_t i = 0; i < count; i += 2) {
      // A high bound one below the low bound gives 0 and makes an empty dimension; anything lower
      // is refused.
      Int64 n = static_cast<Int64>(bounds[i + 1]) - bounds[i] + 1;
      if (n < 0 || n > kMaxArrayItems) CreateError();
      // Both factors are within int, so the product fits in 64 bits; checking after each dimension
      // keeps that true for the next one.
      total *= n;
      if (total > kMaxArrayItems) CreateError();
      a->Bounds.push_back({bounds[i], static_cast<int>(n)});
    }
    if (elementType == varVariant)
      a->Items.resize(static_cast<std::size_t>(total));
    else
      a->Items.resize(static_cast<std::size_t>(total), ZeroOf(elementType));
    // The tag carries the element type beside the array flag and so must agree with ElementType in
    // the data.
    return Variant(varArray | elementType, Storage(std::move(a)));
  }

  // Takes over the vector and builds a one-dimensional Variant array that starts at 0; an empty
  // vector gives bounds 0 to -1.
  static Variant FromItems(std::vector<Variant> items) {
    for (Variant& item : items)
      if (item.IsByRef()) {
        Variant value(item);  // an array holds values, never references
        // The reference has to go first: assigning to a variant that is still a reference writes
        // to its target, so the line below would change the caller's variable and leave the
        // reference in the array.
        item.Clear();
        item = std::move(value);
      }
    auto a = std::make_unique<ArrayData>();
    a->ElementType = varVariant;
    // Checked before the size is narrowed to int for the bound.
    if (items.size() > static_cast<std::size_t>(kMaxArrayItems)) CreateError();
    a->Bounds.push_back({0, static_cast<int>(items.size())});
    a->Items = std::move(items);
    return Variant(varArray | varVariant, Storage(std::move(a)));
  }

  // The index check and the conversion both come before the slot is touched, so a failure leaves
  // the array as it was.
  static void Put(Variant& v, const int* index, std::size_t count, const Variant& value) {
    ArrayData& a = ArrayOf(v);
    std::size_t offset = Offset(a, index, count);
    // The element takes the array's type: the text 7 put into an Integer array is stored as the
    // number 7. In a Variant array the value keeps its own type, including a nested array.
    Variant converted = AsType(value.Target(), a.ElementType);
    // The array may hold value itself (nested); converted is a copy.
    Variant& slot = a.Items[offset];
    slot.vt_ = converted.vt_;
    slot.data_ = std::move(converted.data_);
  }

  // Changes only the high bound of the last dimension. That dimension varies slowest, so whole
  // slices are added or dropped at the end and the remaining elements keep their offsets: 2 by 3
  // grown to 2 by 4 goes from six to eight items, with the first six in place.
  static void Redim(Variant& v, int highBound) {
    ArrayData& a = ArrayOf(v);
    ArrayData::Bound& last = a.Bounds.back();
    Int64 n = static_cast<Int64>(highBound) - last.Low + 1;
    // A count of 0 is allowed and empties the array.
    if (n < 0) CreateError();
    Int64 stride = 1;
    for (std::size_t d = 0; d + 1 < a.Bounds.size(); ++d) stride *= a.Bounds[d].Count;
    // The stride is within int and n is at most 2 to the 32nd, so the product cannot overflow 64
    // bits before it is checked.
    Int64 total = stride * n;
    if (total > kMaxArrayItems) CreateError();
    if (a.ElementType == varVariant)
      a.Items.resize(static_cast<std::size_t>(total));
    else
      a.Items.resize(static_cast<std::size_t>(total), ZeroOf(a.ElementType));
    // Set after the resize, so that the bounds still describe Items if the allocation throws.
    last.Count = static_cast<int>(n);
  }

  // ---- comparison ----

  // A number of an arithmetic or a comparison.
  struct Num {
    // Tells which of i and d is in use. Date is computed like Dbl but kept apart, because it
    // decides the type of an arithmetic result.
    enum Kind { Int, Cur, Dbl, Date } kind = Int;
    bool wide = false;  // Int64 typed: results stay Int64
    Int64 i = 0;        // Int: the value; Cur: scaled
    double d = 0;       // Dbl and Date
    double AsDouble() const {
      switch (kind) {
        case Int:
          return static_cast<double>(i);
        case Cur:
          return static_cast<double>(i) / Currency::Scale;
        default:
          return d;
      }
    }
  };

  // Expects a resolved target. Empty is the integer 0 and True is -1. Text always becomes a
  // double, even when it holds only digits, so the text 2 times the integer 3 gives the Double 6.
  static Num ToNum(const Variant& v) {
    Num n;
    switch (v.vt_) {
      case varEmpty:
        return n;
      case varCurrency:
        n.kind = Num::Cur;
        n.i = I(v);
        return n;
      case varSingle:
      case varDouble:
        n.kind = Num::Dbl;
        n.d = D(v);
        return n;
      case varDate:
        n.kind = Num::Date;
        n.d = D(v);
        return n;
      case varString:
      case varOleStr:
        n.kind = Num::Dbl;
        n.d = ToDouble(v, varDouble);
        return n;
      default:
        if (IsIntegerType(v.vt_) || v.vt_ == varBoolean) {
          n.i = I(v);
          // Only varInt64 marks the result as wide; a LongWord operand does not, and IntResult
          // widens such a result when its size requires it.
          n.wide = v.vt_ == varInt64;
          return n;
        }
        InvalidOp();
    }
  }

  template <class T>
  static TVariantRelationship Order(const T& a, const T& b) {
    return a < b ? vrLessThan : (b < a ? vrGreaterThan : vrEqual);
  }

  // Integers and currency are compared exactly; doubles are used only when one side is a float or
  // a date.
  static TVariantRelationship CompareNums(const Num& a, const Num& b) {
    if (a.kind == Num::Int && b.kind == Num::Int) return Order(a.i, b.i);
    if ((a.kind == Num::Int || a.kind == Num::Cur) && (b.kind == Num::Int || b.kind == Num::Cur)) {
      // An integer is brought to the currency scale in 128 bits, since a large Int64 times the
      // scale would not fit in 64.
      __int128 x = a.kind == Num::Cur ? __int128(a.i) : __int128(a.i) * Currency::Scale;
      __int128 y = b.kind == Num::Cur ? __int128(b.i) : __int128(b.i) * Currency::Scale;
      return Order(x, y);
    }
    double x = a.AsDouble(), y = b.AsDouble();
    // NaN has no order, so it is reported as not equal, which makes ==, < and <= all false.
    if (std::isnan(x) || std::isnan(y)) return vrNotEqual;
    return Order(x, y);
  }

  static TVariantRelationship CompareTexts(const Variant& a, const Variant& b) {
    // Two narrow texts are compared as they are; if either side is wide, both are widened and
    // ordered by UTF-16 code unit.
    if (a.vt_ == varString && b.vt_ == varString) {
      int c = CompareStr(S(a), S(b));
      return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
    }
    return Order(ToWide(a), ToWide(b));
  }

  // The relation of two values with Null below everything (the operators').
  static TVariantRelationship Relate(const Variant& x, const Variant& y) {
    // The order of the tests below matters: types that cannot become numbers are settled first,
    // then texts, booleans and dates, and the numeric comparison takes what is left.
    const Variant& a = x.Target();
    const Variant& b = y.Target();
    TVarType ta = a.vt_, tb = b.vt_;
    // Joining the tags with a bitwise or finds the array flag on either side.
    if ((ta | tb) & varArray) InvalidOp();
    if (ta == varNull || tb == varNull)
      return ta == tb ? vrEqual : (ta == varNull ? vrLessThan : vrGreaterThan);
    if (ta == varDispatch || tb == varDispatch) {
      // Objects are equal only when they are the same object; they have no order, so < is false
      // both ways.
      if (ta == tb)
        return a.data_.get<IDispatchPtr>() == b.data_.get<IDispatchPtr>() ? vrEqual : vrNotEqual;
      if (ta == varEmpty || tb == varEmpty) return vrNotEqual;
      InvalidOp();
    }
    if (ta == varError || tb == varError) {
      // An error code compares only with another error code, and only for equality.
      if (ta != tb) InvalidOp();
      return I(a) == I(b) ? vrEqual : vrNotEqual;
    }
    if (ta == varEmpty && tb == varEmpty) return vrEqual;
    bool sa = IsStrType(ta), sb = IsStrType(tb);
    if (sa && sb) return CompareTexts(a, b);
    // Empty against a text is "", against a boolean false, else 0.
    if (ta == varEmpty && sb) return CompareTexts(Variant(AnsiString()), b);
    if (tb == varEmpty && sa) return CompareTexts(a, Variant(AnsiString()));
    // Booleans against booleans, texts or Empty compare as booleans (False <
    // True); against numbers as -1 and 0.
    auto boolish = [](TVarType t) { return t == varBoolean || t == varEmpty || IsStrType(t); };
    // True against the number 1 does not come here: it is compared as -1 with 1 below, and so is
    // less.
    if ((ta == varBoolean || tb == varBoolean) && boolish(ta) && boolish(tb))
      return Order(ToBoolean(a), ToBoolean(b));
    // Against a date, text is parsed as a date; ToNum would read it as a plain float.
    if (sa && tb == varDate) return CompareNums(DateNum(ToDate(a)), ToNum(b));
    if (sb && ta == varDate) return CompareNums(ToNum(a), DateNum(ToDate(b)));
    return CompareNums(ToNum(a), ToNum(b));
  }

  static Num DateNum(double d) {
    Num n;
    n.kind = Num::Date;
    n.d = d;
    return n;
  }

  // ---- arithmetic ----

  enum Op { Add, Sub, Mul, Div };

  // Dividing by zero raises instead of giving infinity or NaN; the test matches negative zero too.
  static double Apply(Op op, double a, double b) {
    switch (op) {
      case Add:
        return a + b;
      case Sub:
        return a - b;
      case Mul:
        return a * b;
      default:
        if (b == 0) DivByZero();
        return a / b;
    }
  }

  // Small integer types yield Integer, so Byte plus Byte is an Integer. A result outside the
  // 32-bit range moves up to Int64: 2147483647 + 1 gives the Int64 2147483648.
  static Variant IntResult(Int64 r, bool wide) {
    if (!wide && r >= std::numeric_limits<Integer>::min() && r <= std::numeric_limits<Integer>::max())
      return Make(varInteger, r);
    return Make(varInt64, r);
  }

  // The result type is settled from the strongest operand down: Null, concatenation, date, double,
  // currency, then integer. Moving one of these tests changes the types that callers get back.
  static Variant Arith(Op op, const Variant& x, const Variant& y) {
    const Variant& a = x.Target();
    const Variant& b = y.Target();
    TVarType ta = a.vt_, tb = b.vt_;
    if ((ta | tb) & varArray) InvalidOp();
    // Null makes the whole result Null, but objects and error codes are refused even beside it.
    if (ta == varNull || tb == varNull) {
      for (TVarType t : {ta, tb})
        if (t == varDispatch || t == varError) InvalidOp();
      return Null();
    }
    bool sa = IsStrType(ta), sb = IsStrType(tb);
    // Plus joins only when both sides are text or Empty and at least one is text. Text plus a
    // number falls through and adds, so the text 2 plus 3 gives the Double 5.
    if (op == Add && (sa || sb) && (sa || ta == varEmpty) && (sb || tb == varEmpty)) {
      if (ta == varOleStr || tb == varOleStr) return Variant(ToWide(a) + ToWide(b));
      return Variant(ToAnsi(a) + ToAnsi(b));
    }
    Num na = ToNum(a), nb = ToNum(b);
    if (na.kind == Num::Date || nb.kind == Num::Date) {
      double r = Apply(op, na.AsDouble(), nb.AsDouble());
      bool bothDates = na.kind == Num::Date && nb.kind == Num::Date;
      // A date plus or minus a number stays a date, while the difference of two dates is a Double
      // counting days. Products and quotients of dates are Doubles as well.
      if (op == Add || (op == Sub && !bothDates)) return MakeFloat(varDate, r);
      return Variant(r);
    }
    // A float operand wins over currency, so Currency times Double gives a Double.
    if (na.kind == Num::Dbl || nb.kind == Num::Dbl) return Variant(Apply(op, na.AsDouble(), nb.AsDouble()));
    if (na.kind == Num::Cur || nb.kind == Num::Cur) return CurrencyArith(op, na, nb);
    Int64 r = 0;
    bool overflow = false;
    switch (op) {
      case Add:
        overflow = __builtin_add_overflow(na.i, nb.i, &r);
        break;
      case Sub:
        overflow = __builtin_sub_overflow(na.i, nb.i, &r);
        break;
      case Mul:
        overflow = __builtin_mul_overflow(na.i, nb.i, &r);
        break;
      case Div:
        // Integer division always gives a Double: 6 / 3 is 2.0.
        return Variant(Apply(op, na.AsDouble(), nb.AsDouble()));
    }
    // The builtin leaves a wrapped value in r, so the operation is repeated in double, which gives
    // up exactness but keeps the magnitude.
    if (overflow) return Variant(Apply(op, na.AsDouble(), nb.AsDouble()));
    return IntResult(r, na.wide || nb.wide);
  }

  // Expects at least one currency operand and otherwise only integers; the caller has already
  // dealt with floats and dates.
  static Variant CurrencyArith(Op op, const Num& a, const Num& b) {
    __int128 x = a.kind == Num::Cur ? __int128(a.i) : __int128(a.i) * Currency::Scale;
    __int128 y = b.kind == Num::Cur ? __int128(b.i) : __int128(b.i) * Currency::Scale;
    __int128 r;
    switch (op) {
      case Add:
        r = x + y;
        break;
      case Sub:
        r = x - y;
        break;
      case Mul:
        // The product of two scaled values carries the scale twice, so one is divided out with
        // rounding.
        if (a.kind == Num::Cur && b.kind == Num::Cur)
          return Variant(Currency::FromScaled(DivRoundEven(x * y, Currency::Scale)));
        // With one currency operand the other is used unscaled, so the product carries the scale
        // once and stays exact.
        r = a.kind == Num::Cur ? x * b.i : a.i * y;
        break;
      default:
        if (y == 0) DivByZero();
        // Currency divided by an integer stays Currency, rounded half to even. Division by a
        // currency gives a Double, whatever the dividend.
        if (b.kind == Num::Int) return Variant(Currency::FromScaled(DivRoundEven(x, b.i)));
        return Variant(Apply(op, a.AsDouble(), b.AsDouble()));
    }
    if (r > std::numeric_limits<Int64>::max() || r < std::numeric_limits<Int64>::min()) Overflow();
    return Variant(Currency::FromScaled(static_cast<Int64>(r)));
  }

  static Variant Negate(const Variant& x) {
    const Variant& a = x.Target();
    switch (a.vt_) {
      case varNull:
        return Null();
      case varEmpty:
        // Empty is not preserved: its negation is the Integer 0.
        return Make(varInteger, 0);
      case varCurrency:
        return Variant(-Currency::FromScaled(I(a)));
      case varSingle:
      case varDouble:
      case varDate:
        // Keeps the operand's own tag, so a negated date is still a date and a single still a
        // single.
        return MakeFloat(a.vt_, -D(a));
      case varString:
      case varOleStr:
        return Variant(-ToDouble(a, varDouble));
      default:
        if (IsIntegerType(a.vt_) || a.vt_ == varBoolean) {
          // This value has no positive Int64, so the result becomes a Double.
          if (I(a) == std::numeric_limits<Int64>::min()) return Variant(-static_cast<double>(I(a)));
          // True is stored as -1 and negates to the Integer 1; a LongWord of 3000000000 gives
          // -3000000000, which needs Int64.
          return IntResult(-I(a), a.vt_ == varInt64);
        }
        InvalidOp();
    }
  }
};

// ---------------------------------------------------------------------------
// Variant

// ---- the storage's owned kinds

Variant::Storage::Storage(std::unique_ptr<ArrayData> array) noexcept {
  Construct<std::unique_ptr<ArrayData>>(std::move(array));
}

// Builds the member in raw bytes, so this storage must own nothing beforehand. The source member
// is destroyed, yet neither kind_ is changed here: the caller has to set both, or the dead member
// would be destroyed again.
void Variant::Storage::MoveOwned(Storage& other) noexcept {
  switch (other.kind_) {
    case kKindOf<AnsiString>:
      ::new (static_cast<void*>(&s_)) AnsiString(std::move(other.s_));
      other.s_.~AnsiString();
      break;
    case kKindOf<WideString>:
      ::new (static_cast<void*>(&w_)) WideString(std::move(other.w_));
      other.w_.~WideString();
      break;
    case kKindOf<IDispatchPtr>:
      ::new (static_cast<void*>(&disp_)) IDispatchPtr(std::move(other.disp_));
      other.disp_.~IDispatchPtr();
      break;
    default:
      ::new (static_cast<void*>(&array_)) std::unique_ptr<ArrayData>(std::move(other.array_));
      other.array_.~unique_ptr();
      break;
  }
}

// Must be called only for an owned kind, because the default branch treats everything else as an
// array. It leaves kind_ as it is, so the caller must replace it.
void Variant::Storage::DestroyOwned() noexcept {
  switch (kind_) {
    case kKindOf<AnsiString>:
      s_.~AnsiString();
      break;
    case kKindOf<WideString>:
      w_.~WideString();
      break;
    case kKindOf<IDispatchPtr>:
      disp_.~IDispatchPtr();
      break;
    default:
      array_.~unique_ptr();
      break;
  }
}

Variant::Storage Variant::Storage::CopyOwned(const Storage& other) {
  // The commonest owned kind made straight in the new storage: there is no
  // earlier value to keep should the copy fail.
  if (other.kind_ == kKindOf<AnsiString>) return Storage(std::in_place_type<AnsiString>, other.s_);
  Storage copy;
  copy.CopyInPlace(other);
  return copy;
}

// Overwrites the bytes without destroying anything, so this storage must own nothing when it is
// called.
void Variant::Storage::CopyInPlace(const Storage& other) {
  // Plain values have the lower kind numbers, and copying the raw bytes serves them all; this path
  // cannot fail.
  if (other.kind_ <= kLastPlainValue) {
    std::memcpy(&i_, &other.i_, sizeof i_);
    kind_ = other.kind_;
    return;
  }
  // A failed copy leaves this as it was (the constructor may have written
  // into the bytes of the plain value before it failed).
  const Storage saved(*this, Bits{});
  try {
    switch (other.kind_) {
      case kKindOf<AnsiString>:
        ::new (static_cast<void*>(&s_)) AnsiString(other.s_);
        break;
      case kKindOf<WideString>:
        ::new (static_cast<void*>(&w_)) WideString(other.w_);
        break;
      // Copies the pointer and not the object, so both variants then refer to the same object.
      case kKindOf<IDispatchPtr>:
        ::new (static_cast<void*>(&disp_)) IDispatchPtr(other.disp_);
        break;
      // A deep copy: the elements are copied in turn, so two variants never share an array.
      case kKindOf<std::unique_ptr<ArrayData>>:
        ::new (static_cast<void*>(&array_)) std::unique_ptr<ArrayData>(std::make_unique<ArrayData>(*other.array_));
        break;
      default:  // a reference: copies are taken of targets
        kind_ = 0;
        return;
    }
  } catch (...) {
    std::memcpy(&i_, &saved.i_, sizeof i_);
    throw;
  }
  // Set only once the copy has succeeded; after an exception it still names the plain value whose
  // bytes were restored.
  kind_ = other.kind_;
}

void Variant::Storage::BadAccess() { throw std::bad_variant_access(); }

// ---------------------------------------------------------------------------

Variant& Variant::operator=(const Variant& other) {
  // Assigning to a reference writes to the variable it refers to and leaves the reference in
  // place.
  Variant& dest = Target();
  if (dest.data_.OwnsNothing()) {
    // Then other cannot live inside the destination: the copy is made in place.
    const Variant& source = other.Target();
    if (&source == &dest) return *this;
    dest.data_.CopyInPlace(source.data_);
    // The tag follows the storage, so a copy that throws leaves the old value whole.
    dest.vt_ = source.vt_;
    return *this;
  }
  Variant value(other);  // a copy first: other may live inside the destination
  dest.vt_ = value.vt_;
  dest.data_ = std::move(value.data_);
  return *this;
}

// Where the value goes depends on both sides: a plain destination takes over a reference as a
// reference, a reference destination has its target written, and an ordinary value is moved,
// leaving other Empty.
Variant& Variant::AssignMoved(Variant&& other) {
  if (this == &other) return *this;
  Variant& dest = Target();
  if (other.IsByRef()) {
    const Variant& source = other.Target();
    if (&source == &dest) return *this;  // v = ByRef(v), or a reference to its own target
    if (&dest == this) {
      // A plain Variant takes over the reference.
      vt_ = other.vt_;
      data_ = std::move(other.data_);
      other.Clear();
      return *this;
    }
    return *this = source;  // stored in the target
  }
  // Reached when this is a reference to other: the value is already where it belongs, and moving
  // it onto itself would lose it.
  if (&dest == &other) return *this;
  // The old value is freed only after the move: other may live inside it (an
  // element of its array, a member of its object).
  Storage old(std::move(dest.data_));
  dest.vt_ = other.vt_;
  dest.data_ = std::move(other.data_);
  // Keeps the tag in step with the storage just moved out. If other was an element of the old
  // array it is still alive here, as old is destroyed only on return.
  other.vt_ = varEmpty;
  return *this;
}

// True is stored as -1, which is also what it yields when converted to an integer.
Variant::Variant(bool value) : vt_(varBoolean), data_(std::in_place_type<Int64>, value ? -1 : 0) {}
// The character types signed char and unsigned char are small numbers here, not text.
Variant::Variant(signed char value) : vt_(varShortInt), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(unsigned char value) : vt_(varByte), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(short value) : vt_(varSmallint), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(unsigned short value) : vt_(varWord), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(int value) : vt_(varInteger), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(unsigned value) : vt_(varLongWord), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(long value) : vt_(varInt64), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(long long value) : vt_(varInt64), data_(std::in_place_type<Int64>, value) {}
Variant::Variant(unsigned long value) : vt_(varInt64) {
  // There is no unsigned 64-bit tag, so a value above the Int64 maximum raises instead of turning
  // negative.
  if (value > static_cast<unsigned long>(std::numeric_limits<Int64>::max())) Overflow();
  data_.emplace<Int64>(static_cast<Int64>(value));
}
Variant::Variant(unsigned long long value) : vt_(varInt64) {
  if (value > static_cast<unsigned long long>(std::numeric_limits<Int64>::max())) Overflow();
  data_.emplace<Int64>(static_cast<Int64>(value));
}
Variant::Variant(float value) : vt_(varSingle), data_(std::in_place_type<double>, value) {}
Variant::Variant(double value) : vt_(varDouble), data_(std::in_place_type<double>, value) {}
Variant::Variant(Currency value) : vt_(varCurrency), data_(std::in_place_type<Int64>, value.Scaled()) {}
// A null pointer gives an empty string, which is still varString and not Empty; the wide form
// below does the same.
Variant::Variant(const char* value)
    : vt_(varString), data_(std::in_place_type<AnsiString>, value ? value : "") {}
Variant::Variant(const AnsiString& value) : vt_(varString), data_(std::in_place_type<AnsiString>, value) {}
Variant::Variant(AnsiString&& value)
    : vt_(varString), data_(std::in_place_type<AnsiString>, std::move(value)) {}
Variant::Variant(const char16_t* value)
    : vt_(varOleStr), data_(std::in_place_type<WideString>, value ? value : u"") {}
Variant::Variant(const WideString& value) : vt_(varOleStr), data_(std::in_place_type<WideString>, value) {}
Variant::Variant(WideString&& value)
    : vt_(varOleStr), data_(std::in_place_type<WideString>, std::move(value)) {}
// A null pointer is kept as varDispatch and does not become Empty.
Variant::Variant(IDispatchPtr value)
    : vt_(varDispatch), data_(std::in_place_type<IDispatchPtr>, std::move(value)) {}

// TDateTime is an alias of double, so a constructor could not tell a date from a number; a named
// function sets the tag. FromError does the same for Integer.
Variant Variant::FromDateTime(TDateTime value) { return VariantImpl::MakeFloat(varDate, value); }
Variant Variant::FromError(Integer code) { return VariantImpl::Make(varError, code); }

// Resolves target first, so a reference to a reference points straight at the final variable. The
// pointer is not owning: that variable must outlive the reference.
Variant Variant::ByRef(Variant& target) {
  return Variant(kRefType, Storage(std::in_place_type<Variant*>, &target.Target()));
}

const Variant::ArrayData& Variant::Array() const { return VariantImpl::ArrayOf(*this); }
Variant::ArrayData& Variant::Array() { return VariantImpl::ArrayOf(*this); }

// Moves the elements out of an array this variant holds itself and leaves it Empty.
std::vector<Variant> Variant::TakeElements() {
  // Through a reference the elements are copied, so the variable it refers to keeps its array.
  if (IsByRef()) return VariantImpl::ArrayOf(std::as_const(*this)).Items;
  std::vector<Variant> items = std::move(VariantImpl::ArrayOf(*this).Items);
  Clear();
  return items;
}

Integer Variant::AsInteger() const {
  return static_cast<Integer>(VariantImpl::ToIntRange(
      Target(), varInteger, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}
Int64 Variant::AsInt64() const { return VariantImpl::ToInt64(Target(), varInt64); }
double Variant::AsDouble() const { return VariantImpl::ToDouble(Target(), varDouble); }
Currency Variant::AsCurrency() const { return VariantImpl::ToCurrency(Target()); }
TDateTime Variant::AsDateTime() const { return VariantImpl::ToDate(Target()); }
bool Variant::AsBoolean() const { return VariantImpl::ToBoolean(Target()); }
AnsiString Variant::AsString() const { return VariantImpl::ToAnsi(Target()); }
WideString Variant::AsWideString() const { return VariantImpl::ToWide(Target()); }

IDispatchPtr Variant::AsDispatch() const {
  const Variant& t = Target();
  // Empty reads as a null pointer, but Null raises like any other type that is not an object.
  if (t.vt_ == varEmpty) return nullptr;
  if (t.vt_ != varDispatch) InvalidCast();
  return t.data_.get<IDispatchPtr>();
}

Integer Variant::AsError() const {
  const Variant& t = Target();
  // No conversion takes place: an ordinary integer is not accepted as an error code.
  if (t.vt_ != varError) InvalidCast();
  return static_cast<Integer>(VariantImpl::I(t));
}

// Gives 0 for a value that is not an array, where the bound and element queries raise.
int Variant::DimCount() const { return IsArray() ? static_cast<int>(Array().Bounds.size()) : 0; }

int Variant::LowBound(int dim) const {
  const ArrayData& a = Array();
  // Dimensions are numbered from 1, while Bounds is indexed from 0.
  if (dim < 1 || dim > static_cast<int>(a.Bounds.size())) BadIndex();
  return a.Bounds[dim - 1].Low;
}

int Variant::HighBound(int dim) const {
  const ArrayData& a = Array();
  if (dim < 1 || dim > static_cast<int>(a.Bounds.size())) BadIndex();
  // An empty dimension reports one below its low bound, such as -1 for a low bound of 0. The sum
  // is formed in 64 bits because the low bound plus the count can pass the int limit.
  return static_cast<int>(static_cast<Int64>(a.Bounds[dim - 1].Low) + a.Bounds[dim - 1].Count - 1);
}

int Variant::ElementCount() const { return static_cast<int>(Array().Items.size()); }
TVarType Variant::ElementType() const { return Array().ElementType; }

Variant Variant::GetElement(std::initializer_list<int> indices) const {
  const ArrayData& a = Array();
  return a.Items[VariantImpl::Offset(a, indices.begin(), indices.size())];
}

Variant Variant::GetElement(const std::vector<int>& indices) const {
  const ArrayData& a = Array();
  return a.Items[VariantImpl::Offset(a, indices.data(), indices.size())];
}

void Variant::PutElement(std::initializer_list<int> indices, const Variant& value) {
  VariantImpl::Put(*this, indices.begin(), indices.size(), value);
}

void Variant::PutElement(const std::vector<int>& indices, const Variant& value) {
  VariantImpl::Put(*this, indices.data(), indices.size(), value);
}

// Works for one-dimensional arrays only, as Offset insists on matching counts. The reference
// points into the array and ends when the array is resized or replaced.
const Variant& Variant::operator[](int index) const {
  const ArrayData& a = Array();
  return a.Items[VariantImpl::Offset(a, &index, 1)];
}

Variant::ElementRef Variant::operator[](int index) {
  const ArrayData& a = Array();
  VariantImpl::Offset(a, &index, 1);  // a wrong index raises here, not at first use
  return ElementRef(*this, index);
}

bool operator==(const Variant& a, const Variant& b) { return VariantImpl::Relate(a, b) == vrEqual; }
bool operator<(const Variant& a, const Variant& b) { return VariantImpl::Relate(a, b) == vrLessThan; }
// Not written as the negation of b < a: pairs without an order, such as NaN or two different
// objects, would then count as less or equal.
bool operator<=(const Variant& a, const Variant& b) {
  TVariantRelationship r = VariantImpl::Relate(a, b);
  return r == vrLessThan || r == vrEqual;
}

Variant operator+(const Variant& a, const Variant& b) { return VariantImpl::Arith(VariantImpl::Add, a, b); }
Variant operator-(const Variant& a, const Variant& b) { return VariantImpl::Arith(VariantImpl::Sub, a, b); }
Variant operator*(const Variant& a, const Variant& b) { return VariantImpl::Arith(VariantImpl::Mul, a, b); }
Variant operator/(const Variant& a, const Variant& b) { return VariantImpl::Arith(VariantImpl::Div, a, b); }
Variant operator-(const Variant& a) { return VariantImpl::Negate(a); }

// ---------------------------------------------------------------------------
// Free routines

Variant Unassigned() { return Variant(); }
Variant Null() { return VariantImpl::MakeNull(); }
// An error variant with this code is how COM automation marks an optional argument that was left
// out.
Variant EmptyParam() { return Variant::FromError(DISP_E_PARAMNOTFOUND); }
Variant VarFromDateTime(TDateTime value) { return Variant::FromDateTime(value); }
Variant VarAsError(Integer code) { return Variant::FromError(code); }

TVarType VarType(const Variant& v) { return v.Type(); }
bool VarIsType(const Variant& v, TVarType type) { return v.Type() == type; }
bool VarIsType(const Variant& v, std::initializer_list<TVarType> types) {
  TVarType t = v.Type();
  for (TVarType x : types)
    if (x == t) return true;
  return false;
}
bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsArray(const Variant& v) { return v.IsArray(); }
bool VarIsByRef(const Variant& v) { return v.IsByRef(); }
bool VarIsStr(const Variant& v) { return IsStrType(v.Type()); }
bool VarIsOrdinal(const Variant& v) {
  TVarType t = v.Type();
  return IsIntegerType(t) || t == varBoolean;
}
// Currency counts as a float here although its payload is an integer.
bool VarIsFloat(const Variant& v) { return VarIsType(v, {varSingle, varDouble, varCurrency}); }
// Booleans are therefore numeric, while dates and numeric text are not.
bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsError(const Variant& v) { return v.Type() == varError; }

AnsiString VarTypeAsText(TVarType type) {
  AnsiString name;
  switch (type & varTypeMask) {
    case varEmpty:
      name = "Empty";
      break;
    case varNull:
      name = "Null";
      break;
    case varSmallint:
      name = "Smallint";
      break;
    case varInteger:
      name = "Integer";
      break;
    case varSingle:
      name = "Single";
      break;
    case varDouble:
      name = "Double";
      break;
    case varCurrency:
      name = "Currency";
      break;
    case varDate:
      name = "Date";
      break;
    case varOleStr:
      name = "OleStr";
      break;
    case varDispatch:
      name = "Dispatch";
      break;
    case varError:
      name = "Error";
      break;
    case varBoolean:
      name = "Boolean";
      break;
    case varVariant:
      name = "Variant";
      break;
    case varUnknown:
      name = "Unknown";
      break;
    case varShortInt:
      name = "ShortInt";
      break;
    case varByte:
      name = "Byte";
      break;
    case varWord:
      name = "Word";
      break;
    case varLongWord:
      name = "LongWord";
      break;
    case varInt64:
      name = "Int64";
      break;
    case varString:
      name = "String";
      break;
    default:
      // A tag without a name is shown in hexadecimal, so error messages can still identify it.
      name = "$" + IntToHex(type & varTypeMask, 4);
  }
  // The prefixes are added from the inside out, so a reference to an integer array reads ByRef
  // Array of Integer.
  if (type & varArray) name = "Array of " + name;
  if (type & varByRef) name = "ByRef " + name;
  return name;
}

Variant VarAsType(const Variant& v, TVarType type) { return VariantImpl::AsTypeOf(v, type); }

AnsiString VarToStr(const Variant& v) { return VarToStrDef(v, AnsiString()); }
// The default replaces only Empty and Null; an empty string is returned as it is, and a type
// without a text form still raises.
AnsiString VarToStrDef(const Variant& v, const AnsiString& defaultValue) {
  if (v.IsEmpty() || v.IsNull()) return defaultValue;
  return v.AsString();
}
WideString VarToWideStr(const Variant& v) { return VarToWideStrDef(v, WideString()); }
WideString VarToWideStrDef(const Variant& v, const WideString& defaultValue) {
  if (v.IsEmpty() || v.IsNull()) return defaultValue;
  return v.AsWideString();
}
// Empty gives day 0, while Null raises.
TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }

bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  TVarType ta = a.Type(), tb = b.Type();
  // Stricter than the operators: Empty and Null match only their own kind. Empty against 0 is not
  // equal here, though == finds them equal, and Null is not ordered below other values.
  if (ta == varEmpty || ta == varNull || tb == varEmpty || tb == varNull)
    return ta == tb ? vrEqual : vrNotEqual;
  return VariantImpl::Relate(a, b);
}

Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType) {
  return VariantImpl::Create(bounds.begin(), bounds.size(), elementType);
}
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType) {
  return VariantImpl::Create(bounds.data(), bounds.size(), elementType);
}
Variant VarArrayOf(std::initializer_list<Variant> values) {
  // The elements of an initializer list are const and have to be copied; the overload that takes a
  // vector can move them.
  return VariantImpl::FromItems(std::vector<Variant>(values));
}
Variant VarArrayOf(std::vector<Variant> values) { return VariantImpl::FromItems(std::move(values)); }

int VarArrayDimCount(const Variant& v) { return v.DimCount(); }
int VarArrayLowBound(const Variant& v, int dim) { return v.LowBound(dim); }
int VarArrayHighBound(const Variant& v, int dim) { return v.HighBound(dim); }
Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices) { return v.GetElement(indices); }
// The value comes before the indexes here, the reverse of PutElement.
void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices) {
  v.PutElement(indices, value);
}
void VarArrayRedim(Variant& v, int highBound) { VariantImpl::Redim(v, highBound); }

}  // namespace vcl
