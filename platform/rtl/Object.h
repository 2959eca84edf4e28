// TObject, class references and TPersistent.
//
// Every class that the program reaches by name carries a metaclass: its name,
// its parent's metaclass and a virtual constructor. A class declares it with
// VCL_CLASS(Self, Parent) as the first line of its body (access is public
// after it) and defines it with VCL_IMPLEMENT_CLASS(Self) in its source file.
#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/Types.h"

namespace vcl {

class TObject;
class TComponent;
class TMetaClass;
using TClass = const TMetaClass*;
namespace detail {
class TPublishedTable;  // published properties and methods (TypInfo.h)
}
class TFiler;  // component streaming (Filer.h)

// The metaclass of one class: name, parent and virtual constructor.
class TMetaClass {
 public:
  // Creates an instance; components receive their owner, other classes ignore it.
  using Factory = TObject* (*)(TComponent* owner);

  TMetaClass(const char* name, TClass parent, Factory factory);

  const AnsiString& ClassName() const { return name_; }
  TClass ClassParent() const { return parent_; }
  bool InheritsFrom(TClass ancestor) const;
  // The virtual constructor; raises EInvalidOperation for an abstract class.
  TObject* NewInstance(TComponent* owner = nullptr) const;
  bool IsAbstract() const { return factory_ == nullptr; }

  // The properties and methods this class itself publishes (VCL_PUBLISHED in
  // TypInfo.h), or nullptr; ancestors hold their own.
  const detail::TPublishedTable* PublishedTable() const { return published_.load(std::memory_order_acquire); }
  void SetPublishedTable(const detail::TPublishedTable* table) const {
    published_.store(table, std::memory_order_release);
  }

 private:
  AnsiString name_;
  TClass parent_;
  Factory factory_;
  mutable std::atomic<const detail::TPublishedTable*> published_{nullptr};
};

class TObject {
 public:
  using inherited = void;
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  AnsiString ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }
};

// The "is" and "as" of the platform.
template <class T>
bool Is(const TObject* obj) {
  return obj != nullptr && obj->InheritsFrom(T::StaticClass());
}
template <class T>
T* As(TObject* obj) {
  return Is<T>(obj) ? static_cast<T*>(obj) : nullptr;
}

namespace detail {
template <class T>
TObject* Construct(TComponent* owner) {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (std::is_constructible_v<T, TComponent*>) {
    return new T(owner);
  } else if constexpr (std::is_default_constructible_v<T>) {
    (void)owner;
    return new T();
  } else {
    return nullptr;
  }
}
template <class T>
constexpr TMetaClass::Factory FactoryOf() {
  if constexpr (std::is_abstract_v<T> ||
                !(std::is_constructible_v<T, TComponent*> || std::is_default_constructible_v<T>)) {
    return nullptr;
  } else {
    return &Construct<T>;
  }
}
}  // namespace detail

#define VCL_CLASS(Self, Parent)       \
 public:                              \
  using inherited = Parent;           \
  static ::vcl::TClass StaticClass(); \
  ::vcl::TClass ClassType() const override { return Self::StaticClass(); }

#define VCL_IMPLEMENT_CLASS(Self)                                                                           \
  ::vcl::TClass Self::StaticClass() {                                                                       \
    static const ::vcl::TMetaClass meta(#Self, inherited::StaticClass(), ::vcl::detail::FactoryOf<Self>()); \
    return &meta;                                                                                           \
  }

// Registry of classes found by name (form streaming, class references in settings).
void RegisterClass(TClass cls);
void UnRegisterClass(TClass cls);
TClass GetClass(const AnsiString& name);   // nullptr when unknown
TClass FindClass(const AnsiString& name);  // raises EClassNotFound when unknown

class TPersistent : public TObject {
  VCL_CLASS(TPersistent, TObject)
  // Copies the state of source; the default raises EConvertError
  // "Cannot assign a <source class> to a <this class>".
  virtual void Assign(const TPersistent* source);
  // Names the properties that the object stores itself in a component
  // stream (Filer.h); none by default.
  virtual void DefineProperties(TFiler* Filer);

 protected:
  // Called by Assign when this class cannot copy from source: lets the
  // source copy itself into this object.
  virtual void AssignTo(TPersistent* dest) const;
};

}  // namespace vcl
