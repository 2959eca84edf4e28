/*
 * Implements runtime class information: metaclasses linked from child to parent, and a table that
 * finds them by name. Inheritance tests walk the parent links, and the table is guarded by one
 * mutex. Names are folded to upper case before each access.
 */
#include "platform/rtl/Object.h"

#include <map>
#include <mutex>

#include "platform/rtl/Exceptions.h"

namespace vcl {

TMetaClass::TMetaClass(const char* name, TClass parent, Factory factory)
    : name_(name), parent_(parent), factory_(factory) {}

bool TMetaClass::InheritsFrom(TClass ancestor) const {
  for (TClass c = this; c != nullptr; c = c->parent_)
    if (c == ancestor) return true;
  return false;
}

TObject* TMetaClass::NewInstance(TComponent* owner) const {
  if (factory_ == nullptr) throw EInvalidOperation("Cannot create an instance of abstract class " + name_);
  return factory_(owner);
}

TClass TObject::StaticClass() {
  // Built on first use. A derived StaticClass calls its parent's first, so the order of static
  // initialisation across source files does not matter.
  static const TMetaClass meta("TObject", nullptr, nullptr);
  return &meta;
}

namespace {
struct ClassRegistry {
  std::mutex lock;
  std::map<AnsiString, TClass> byName;  // upper-case name
};
ClassRegistry& Registry() {
  static ClassRegistry r;
  return r;
}
// Folds ASCII letters only: "TList" and "tlist" both become "TLIST".
AnsiString Key(const AnsiString& name) {
  AnsiString k = name;
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return k;
}
}  // namespace

void RegisterClass(TClass cls) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  r.byName[Key(cls->ClassName())] = cls;
}

void UnRegisterClass(TClass cls) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  auto it = r.byName.find(Key(cls->ClassName()));
  // A later registration under the same name may have replaced cls; that entry must stay.
  if (it != r.byName.end() && it->second == cls) r.byName.erase(it);
}

TClass GetClass(const AnsiString& name) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  auto it = r.byName.find(Key(name));
  return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(const AnsiString& name) {
  TClass c = GetClass(name);
  if (c == nullptr) throw EClassNotFound("Class " + name + " not found");
  return c;
}

VCL_IMPLEMENT_CLASS(TPersistent)

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::Assign(const TPersistent* source) {
  if (source != nullptr) {
    // The source picks the conversion; unless it overrides AssignTo, the call ends in
    // EConvertError.
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

}  // namespace vcl
