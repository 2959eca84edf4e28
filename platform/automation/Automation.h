// Late-bound automation: calling the members of an automation object by
// name, and writing automation objects in C++.
//
// Call style (used everywhere in the program):
//   OleObject Host = FHost;                              // any Variant holding an object
//   Variant text = Host.Invoke("GetMessage", {Kind, MsgID});
//   OleObject validator = Host.Get("Com_Validator");      // an object returned by a property
//   Host.Set("Caption", "x");                             // property put
//   Sheet.Get("Cells", {row, col}).Set("Value", v);       // indexed property
//   Variant result;
//   validator.Invoke("CheckValue", {table, code, value, VarRef(result)});
// Arguments are positional. VarRef(v) passes the caller's Variant by
// reference: the callee's writes land in v. Any other argument is passed by
// value (a copy). Names are matched without regard to case.
//
// Failures: calling a name the object does not have raises EOleError
// "Method 'Name' not supported by automation object"; an exception inside the
// callee reaches the caller as EOleException with the callee's text; calling
// through a Variant that holds no object raises EOleError "Variant does not
// reference an automation object".
//
// Writing an object: derive from TAutoObject, publish a short table of names
// and member functions in the constructor, create it with std::make_shared
// (or NewAutoObject). A member's parameters declare how it takes each
// argument: `Variant&` by reference (a write goes back to the caller when it
// passed VarRef), `const Variant&` or `Variant` by value, and AnsiString,
// WideString, Integer, Int64, double, bool, IDispatchPtr and OleObject by value
// through the Variant conversions. A member taking `std::vector<Variant>&`
// receives the argument list as it is (any count). The result may be void
// (Empty), anything a Variant is made from, or a std::shared_ptr to an object.
//
//   class TCounter : public TAutoObject {
//    public:
//     TCounter() {
//       Publish({AutoMethod("QueryMaxSeq", &TCounter::QueryMaxSeq),
//                AutoProperty("Name", &TCounter::GetName, &TCounter::SetName)});
//     }
//     bool QueryMaxSeq(const AnsiString& key, Variant& text);
//     AnsiString GetName();
//     void SetName(const AnsiString& name);
//   };
//
// Objects are reference counted by std::shared_ptr: every Variant holding one
// shares it and releasing the last one frees it.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

namespace vcl {

// What a call asks for (the platform's flags; a plain call is METHOD | PROPERTYGET).
constexpr Word DISPATCH_METHOD = 0x1;
constexpr Word DISPATCH_PROPERTYGET = 0x2;
constexpr Word DISPATCH_PROPERTYPUT = 0x4;

// The error code an EOleException carries for a failure inside the callee.
constexpr Integer DISP_E_EXCEPTION = static_cast<Integer>(0x80020009u);

// The call interface every automation object implements.
class IAutoDispatch : public IDispatch {
 public:
  // Calls the member name. args are positional; an argument made with
  // Variant::ByRef refers to the caller's Variant, and assigning to it writes
  // back. For a property put the new value is the last argument. Raises
  // EOleError for an unknown name and EOleException for a failure.
  virtual Variant Invoke(const AnsiString& name, Word flags, std::vector<Variant>& args) = 0;
  IAutoDispatch* AsAutoDispatch() final { return this; }
};

// A by-reference argument: the callee's writes land in the caller's Variant,
// which must outlive the call.
class TVarRef {
 public:
  explicit TVarRef(Variant& target) : target_(&target) {}
  Variant& Target() const { return *target_; }

 private:
  Variant* target_;
};
inline TVarRef VarRef(Variant& target) { return TVarRef(target); }

// One argument of a call: a value, or a reference made with VarRef. A
// variable passed by value is read when the call is made, in the statement
// that makes it (so it is copied once, into the callee's argument list); a
// temporary is kept here until then.
class TOleArg {
 public:
  template <class T>
  requires(std::is_constructible_v<Variant, T> && !std::is_same_v<std::remove_cvref_t<T>, TVarRef>)
      TOleArg(T&& value) {
    if constexpr (std::is_lvalue_reference_v<T>) {
      using V = std::remove_reference_t<T>;
      source_ = std::addressof(value);
      read_ = [](const void* source) { return Variant(*static_cast<const V*>(source)); };
    } else {
      value_ = Variant(std::forward<T>(value));
    }
  }
  TOleArg(TVarRef ref) : ref_(&ref.Target()) {}

  // The argument as the callee receives it.
  Variant Make() const {
    if (ref_ != nullptr) return Variant::ByRef(*ref_);
    if (read_ != nullptr) return read_(source_);
    return value_;
  }

 private:
  Variant value_;
  Variant* ref_ = nullptr;
  const void* source_ = nullptr;
  Variant (*read_)(const void*) = nullptr;
};
using TOleArgs = std::initializer_list<TOleArg>;

// A Variant that is called through: Invoke, Get and Set on the automation
// object it holds. It is a Variant in every other respect.
class OleObject : public Variant {
 public:
  using Variant::Variant;
  OleObject() = default;
  OleObject(const Variant& v) : Variant(v) {}
  OleObject(Variant&& v) : Variant(std::move(v)) {}
  template <class T>
  requires std::is_base_of_v<IDispatch, T> OleObject(std::shared_ptr<T> object)
      : Variant(IDispatchPtr(std::move(object))) {}
  OleObject& operator=(const Variant& v) {
    Variant::operator=(v);
    return *this;
  }
  OleObject& operator=(Variant&& v) {
    Variant::operator=(std::move(v));
    return *this;
  }

  // True when the value holds an automation object.
  bool HasObject() const;

  // A method call (or a property read with arguments).
  OleObject Invoke(const AnsiString& name, TOleArgs args = {}) const;
  // A property read, with index arguments for an indexed property.
  OleObject Get(const AnsiString& name, TOleArgs index = {}) const;
  // A property write, with index arguments for an indexed property.
  void Set(const AnsiString& name, const Variant& value) const;
  void Set(const AnsiString& name, TOleArgs index, const Variant& value) const;

  // The general form: a call with the given flags on an argument list that
  // may hold references (Variant::ByRef).
  OleObject Call(const AnsiString& name, Word flags, std::vector<Variant>& args) const;
};

// The interface of a Variant's object; EOleError when it holds none.
std::shared_ptr<IAutoDispatch> VarToAutoDispatch(const Variant& v);

// ---------------------------------------------------------------------------
// Automation objects written in C++

class TAutoObject;

// One entry of an object's table: a name, what it answers to, and the call.
struct TAutoMember {
  using Call = std::function<Variant(TAutoObject& self, std::vector<Variant>& args)>;
  AnsiString Name;
  Word Flags;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  Call Fn;
};

namespace detail {

// A parameter of type Variant& takes its argument by reference.
template <class P>
constexpr bool kIsOutParam = std::is_same_v<P, Variant&>;

// An argument as the member's parameter type P wants it.
template <class P>
decltype(auto) AutoArg(Variant& v) {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<T, Variant>) {
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
      return static_cast<Variant&>(v);
    } else {
      return static_cast<const Variant&>(v);
    }
  } else if constexpr (std::is_same_v<T, OleObject>) {
    return OleObject(v);
  } else if constexpr (std::is_same_v<T, AnsiString>) {
    return v.AsString();
  } else if constexpr (std::is_same_v<T, WideString>) {
    return v.AsWideString();
  } else if constexpr (std::is_same_v<T, bool>) {
    return v.AsBoolean();
  } else if constexpr (std::is_same_v<T, Int64>) {
    return v.AsInt64();
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(v.AsInteger());
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v.AsDouble());
  } else if constexpr (std::is_same_v<T, IDispatchPtr>) {
    return v.AsDispatch();
  } else {
    static_assert(sizeof(T) == 0, "unsupported parameter type of an automation member");
  }
}

template <class R>
Variant AutoResult(R&& r) {
  using T = std::remove_cvref_t<R>;
  if constexpr (requires { typename T::element_type; }) {
    return Variant(IDispatchPtr(std::forward<R>(r)));
  } else {
    return Variant(std::forward<R>(r));
  }
}

[[noreturn]] void RaiseParamCount(const AnsiString& name);

template <class F>
struct AutoMemberTraits;
template <class T, class R, class... A>
struct AutoMemberTraits<R (T::*)(A...)> {
  using Class = T;
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class T, class R, class... A>
struct AutoMemberTraits<R (T::*)(A...) const> : AutoMemberTraits<R (T::*)(A...)> {};

// True for a member that takes the argument list as it is.
template <class Args>
constexpr bool kTakesArgList = false;
template <>
inline constexpr bool kTakesArgList<std::tuple<std::vector<Variant>&>> = true;

template <class F, class... P>
Variant AutoInvoke(F fn, typename AutoMemberTraits<F>::Class& obj, P&&... params) {
  if constexpr (std::is_void_v<typename AutoMemberTraits<F>::Result>) {
    (obj.*fn)(std::forward<P>(params)...);
    return Variant();
  } else {
    return AutoResult((obj.*fn)(std::forward<P>(params)...));
  }
}

template <class F, std::size_t... I>
Variant AutoCallIndexed(F fn, typename AutoMemberTraits<F>::Class& obj, std::vector<Variant>& args,
                        std::index_sequence<I...>) {
  using Args = typename AutoMemberTraits<F>::Args;
  // A by-reference parameter works on a copy that is written back after the
  // call, so that whatever the member does with it (swap, move) reaches the
  // caller's Variant as a value, and nothing reaches it when the member fails.
  [[maybe_unused]] std::array<Variant, sizeof...(I)> out;
  ((kIsOutParam<std::tuple_element_t<I, Args>> ? void(out[I] = args[I]) : void()), ...);
  Variant result = AutoInvoke(fn, obj,
                              AutoArg<std::tuple_element_t<I, Args>>(
                                  kIsOutParam<std::tuple_element_t<I, Args>> ? out[I] : args[I])...);
  ((kIsOutParam<std::tuple_element_t<I, Args>> && args[I].IsByRef() ? void(args[I] = std::move(out[I])) : void()), ...);
  return result;
}

template <class F>
TAutoMember::Call AutoCall(const AnsiString& name, F fn) {
  return [name, fn](TAutoObject& self, std::vector<Variant>& args) -> Variant {
    using Traits = AutoMemberTraits<F>;
    using Args = typename Traits::Args;
    auto& obj = static_cast<typename Traits::Class&>(self);
    constexpr std::size_t count = std::tuple_size_v<Args>;
    if constexpr (kTakesArgList<Args>) {
      return AutoInvoke(fn, obj, args);
    } else {
      if (args.size() != count) RaiseParamCount(name);
      return AutoCallIndexed(fn, obj, args, std::make_index_sequence<count>{});
    }
  };
}

}  // namespace detail

// Table entries. A member function may be const.
using TAutoMembers = std::vector<TAutoMember>;
// A method.
template <class F>
TAutoMembers AutoMethod(const AnsiString& name, F fn) {
  return {{name, DISPATCH_METHOD, detail::AutoCall(name, fn)}};
}
// A read-only property (a getter with no arguments, or with index arguments).
template <class G>
TAutoMembers AutoProperty(const AnsiString& name, G get) {
  return {{name, DISPATCH_PROPERTYGET, detail::AutoCall(name, get)}};
}
// A read-write property; the setter takes the index arguments, then the value.
template <class G, class S>
TAutoMembers AutoProperty(const AnsiString& name, G get, S set) {
  return {{name, DISPATCH_PROPERTYGET, detail::AutoCall(name, get)},
          {name, DISPATCH_PROPERTYPUT, detail::AutoCall(name, set)}};
}

// The base of automation objects written in C++.
class TAutoObject : public IAutoDispatch, public std::enable_shared_from_this<TAutoObject> {
 public:
  TAutoObject() = default;
  TAutoObject(const TAutoObject&) = delete;
  TAutoObject& operator=(const TAutoObject&) = delete;

  // Finds the member (method first for a call, getter first for a get) and
  // calls it; see the header comment for the errors.
  Variant Invoke(const AnsiString& name, Word flags, std::vector<Variant>& args) override;

  // True when the object has a member of that name (any kind).
  bool HasMember(const AnsiString& name) const;

  // This object in a Variant (it must be held by a std::shared_ptr).
  OleObject Self();

 protected:
  // Adds entries to the table; a later entry of the same name and kind
  // replaces an earlier one (a descendant overrides its ancestor).
  void Publish(std::initializer_list<TAutoMembers> members);

 private:
  struct Entry {
    TAutoMember::Call Method, Getter, Setter;
  };
  std::map<AnsiString, Entry> members_;  // by the name in capitals
};

// A new object of class T in a Variant.
template <class T, class... A>
OleObject NewAutoObject(A&&... args) {
  return OleObject(std::make_shared<T>(std::forward<A>(args)...));
}

}  // namespace vcl
