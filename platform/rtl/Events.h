// Events are method pointers: an object and one of its member functions.
// They are assignable, readable, comparable (a handler can tell whether it is
// already installed), testable for assignment and callable; chaining is done
// as on the platform, by keeping the previous handler and calling it.
//
//   TNotifyEvent OnClick;
//   OnClick = TNotifyEvent(this, &TForm1::Button1Click);
//   if (OnClick) OnClick(this);
//
// A TMethod is the same value with its signature erased, as published-method
// properties and form definitions handle it; converting back checks the
// signature.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include "platform/rtl/Exceptions.h"

namespace vcl {

class TObject;

// A method pointer with its signature erased.
struct TMethod {
  void* Data = nullptr;                       // the object
  void (*Thunk)() = nullptr;                  // the caller of this signature and class
  unsigned char Code[2 * sizeof(void*)] = {};  // the member-function pointer's bytes
  std::shared_ptr<void> Closure;              // a bound function object, when not a member
  const std::type_info* Signature = nullptr;

  bool Assigned() const { return Thunk != nullptr; }
  friend bool operator==(const TMethod& a, const TMethod& b) {
    return a.Data == b.Data && a.Thunk == b.Thunk && std::memcmp(a.Code, b.Code, sizeof a.Code) == 0 &&
           a.Closure == b.Closure;
  }
};

template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using Signature = R(A...);

  TEvent() = default;
  TEvent(std::nullptr_t) {}

  // Binds a member function of obj.
  template <class C>
  TEvent(C* obj, R (C::*method)(A...)) {
    static_assert(sizeof(method) <= sizeof(m_.Code), "member pointer too large");
    if (obj == nullptr || method == nullptr) return;
    m_.Data = static_cast<void*>(obj);
    std::memcpy(m_.Code, &method, sizeof(method));
    m_.Thunk = reinterpret_cast<void (*)()>(&CallMember<C>);
    m_.Signature = &typeid(Signature);
  }

  // Binds a function object (a lambda in a test, a closure of the program's
  // own). Two such events are equal only when one is a copy of the other.
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                              !std::is_same_v<std::decay_t<F>, TEvent> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  static TEvent Function(F&& f) {
    TEvent e;
    auto fn = std::make_shared<std::function<R(A...)>>(std::forward<F>(f));
    e.m_.Closure = fn;
    e.m_.Data = fn.get();
    e.m_.Thunk = reinterpret_cast<void (*)()>(&CallClosure);
    e.m_.Signature = &typeid(Signature);
    return e;
  }

  // From an erased method; raises EInvalidCast when the signatures differ.
  static TEvent FromMethod(const TMethod& m) {
    TEvent e;
    if (!m.Assigned()) return e;
    if (m.Signature == nullptr || *m.Signature != typeid(Signature))
      throw EInvalidCast("Invalid method type");
    e.m_ = m;
    return e;
  }
  const TMethod& Method() const { return m_; }

  explicit operator bool() const { return m_.Assigned(); }
  bool Assigned() const { return m_.Assigned(); }
  // The object the handler belongs to (nullptr for a function object).
  void* Data() const { return m_.Closure ? nullptr : m_.Data; }

  R operator()(A... args) const {
    if (!m_.Assigned()) throw EInvalidOperation("Event handler not assigned");
    auto thunk = reinterpret_cast<R (*)(const TMethod&, A...)>(m_.Thunk);
    return thunk(m_, std::forward<A>(args)...);
  }

  friend bool operator==(const TEvent& a, const TEvent& b) { return a.m_ == b.m_; }
  friend bool operator==(const TEvent& a, std::nullptr_t) { return !a.m_.Assigned(); }

 private:
  template <class C>
  static R CallMember(const TMethod& m, A... args) {
    R (C::*method)(A...);
    std::memcpy(&method, m.Code, sizeof(method));
    return (static_cast<C*>(m.Data)->*method)(std::forward<A>(args)...);
  }
  static R CallClosure(const TMethod& m, A... args) {
    return (*static_cast<std::function<R(A...)>*>(m.Data))(std::forward<A>(args)...);
  }

  TMethod m_;
};

// Binds obj's member function as an event of the given type: Bind(this, &TForm1::Click).
template <class C, class R, class... A>
TEvent<R(A...)> Bind(C* obj, R (C::*method)(A...)) {
  return TEvent<R(A...)>(obj, method);
}

// The event types shared across the platform.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TNotifyEvent = TEvent<void(TObject* Sender)>;
using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

}  // namespace vcl
