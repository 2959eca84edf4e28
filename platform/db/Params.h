// TParams: the named values a client dataset sends to its provider.
#pragma once

#include <memory>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

namespace vcl {

class TParam : public TPersistent {
  VCL_CLASS(TParam, TPersistent)
  TParam() = default;
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  Variant Value;
  bool IsNull() const { return Value.IsNull() || Value.IsEmpty(); }
  AnsiString AsString() const { return VarToStr(Value); }
  void SetAsString(const AnsiString& v) { Value = Variant(v); }
  Integer AsInteger() const { return IsNull() ? 0 : Value.AsInteger(); }
  void SetAsInteger(Integer v) { Value = Variant(int(v)); }
  void Clear() { Value = Null(); }
};

class TParams : public TPersistent {
  VCL_CLASS(TParams, TPersistent)
  TParams() = default;
  ~TParams() override;
  TParam* CreateParam(TFieldType type, const AnsiString& name);
  int Count() const { return int(items_.size()); }
  TParam* Items(int index) const;
  TParam* operator[](int index) const { return Items(index); }
  TParam* FindParam(const AnsiString& name) const;
  TParam* ParamByName(const AnsiString& name) const;  // raises "Parameter 'X' not found"
  void Clear() { items_.clear(); }
  // As the provider calls carry them: a Variant array of [name, value]
  // pairs, or Empty when there are none; and back.
  Variant ToVariant() const;
  void FromVariant(const Variant& value);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace vcl
