/*
 * Both ends of a call by name meet here at IAutoDispatch::Invoke. On the calling side, OleObject
 * turns Invoke, Get and Set into flags plus a fresh argument vector and sends them through Call;
 * on the serving side, TAutoObject looks the name up in its table and runs the stored function.
 * By-reference arguments point back at the caller's Variant, so their results return through that
 * vector. Both sides run under Guarded, which settles what kind of exception the caller sees.
 */
#include "platform/automation/Automation.h"

#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// Any exception of a callee becomes the caller's EOleException; the layer's
// own EOleError (unknown names, wrong argument counts) passes as it is.
template <class F>
Variant Guarded(const AnsiString& name, F&& call) {
  try {
    return call();
  } catch (const EOleError&) {
    // Rethrown unchanged, so a wrong name or argument count stays distinct from a failure inside
    // the callee, even through the nested Guarded of Call and TAutoObject::Invoke.
    throw;
  } catch (const Exception& e) {
    throw EOleException(e.Message, DISP_E_EXCEPTION, name);
  } catch (const std::exception& e) {
    throw EOleException(e.what(), DISP_E_EXCEPTION, name);
  }
}

[[noreturn]] void RaiseNoMethod(const AnsiString& name) {
  throw EOleError("Method '" + name + "' not supported by automation object");
}

}  // namespace

namespace detail {
void RaiseParamCount(const AnsiString& name) {
  throw EOleError("Invalid number of parameters in the call of '" + name + "'");
}
}  // namespace detail

std::shared_ptr<IAutoDispatch> VarToAutoDispatch(const Variant& v) {
  if (v.Type() == varDispatch) {
    IDispatchPtr object = v.AsDispatch();
    // The returned pointer shares ownership with object but points at its call interface; a null
    // object or one without that interface falls through to the error.
    if (IAutoDispatch* calls = object != nullptr ? object->AsAutoDispatch() : nullptr)
      return std::shared_ptr<IAutoDispatch>(std::move(object), calls);
  }
  throw EOleError("Variant does not reference an automation object");
}

bool OleObject::HasObject() const { return Type() == varDispatch && AsDispatch() != nullptr; }

OleObject OleObject::Call(const AnsiString& name, Word flags, std::vector<Variant>& args) const {
  // This holds its own reference, so the object outlives the call even if the callee clears the
  // Variant it was called through.
  std::shared_ptr<IAutoDispatch> disp = VarToAutoDispatch(*this);
  return Guarded(name, [&] { return disp->Invoke(name, flags, args); });
}

namespace {
std::vector<Variant> MakeArgs(TOleArgs args, std::size_t extra = 0) {
  std::vector<Variant> list;
  list.reserve(args.size() + extra);
  for (const TOleArg& a : args) list.push_back(a.Make());
  return list;
}
}  // namespace

OleObject OleObject::Invoke(const AnsiString& name, TOleArgs args) const {
  std::vector<Variant> list = MakeArgs(args);
  return Call(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, list);
}

OleObject OleObject::Get(const AnsiString& name, TOleArgs index) const {
  std::vector<Variant> list = MakeArgs(index);
  return Call(name, DISPATCH_PROPERTYGET, list);
}

void OleObject::Set(const AnsiString& name, const Variant& value) const { Set(name, {}, value); }

void OleObject::Set(const AnsiString& name, TOleArgs index, const Variant& value) const {
  // The value goes behind the indexes: Set("Cells", {2, 3}, 7) sends the list 2, 3, 7.
  std::vector<Variant> list = MakeArgs(index, 1);
  list.push_back(value);
  Call(name, DISPATCH_PROPERTYPUT, list);
}

// ---------------------------------------------------------------------------

void TAutoObject::Publish(std::initializer_list<TAutoMembers> members) {
  for (const TAutoMembers& group : members) {
    for (const TAutoMember& m : group) {
      // Getter and setter of one property arrive as separate entries but share this Entry, each in
      // its own slot.
      Entry& e = members_[UpperCase(m.Name)];
      if (m.Flags == DISPATCH_METHOD) e.Method = m.Fn;
      if (m.Flags == DISPATCH_PROPERTYGET) e.Getter = m.Fn;
      if (m.Flags == DISPATCH_PROPERTYPUT) e.Setter = m.Fn;
    }
  }
}

bool TAutoObject::HasMember(const AnsiString& name) const { return members_.count(UpperCase(name)) != 0; }

// Needs an existing shared_ptr owner, so it can't be used in a constructor.
OleObject TAutoObject::Self() { return OleObject(IDispatchPtr(shared_from_this())); }

Variant TAutoObject::Invoke(const AnsiString& name, Word flags, std::vector<Variant>& args) {
  auto it = members_.find(UpperCase(name));
  if (it == members_.end()) RaiseNoMethod(name);
  const Entry& e = it->second;
  const TAutoMember::Call* fn = nullptr;
  // A put is tested first and has no fallback. A plain call carries both METHOD and PROPERTYGET
  // and takes the method branch, reaching a getter only when there is no method.
  if ((flags & DISPATCH_PROPERTYPUT) != 0) {
    if (e.Setter) fn = &e.Setter;
  } else if ((flags & DISPATCH_METHOD) != 0) {
    fn = e.Method ? &e.Method : (e.Getter ? &e.Getter : nullptr);
  } else if ((flags & DISPATCH_PROPERTYGET) != 0) {
    fn = e.Getter ? &e.Getter : (e.Method ? &e.Method : nullptr);
  }
  if (fn == nullptr) {
    if ((flags & DISPATCH_PROPERTYPUT) != 0) throw EOleError("Property '" + name + "' is read-only");
    RaiseNoMethod(name);
  }
  return Guarded(name, [&] { return (*fn)(*this, args); });
}

}  // namespace vcl
