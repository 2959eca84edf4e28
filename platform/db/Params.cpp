/*
 * Keeps parameters in creation order and converts them to and from a variant array of pairs; the
 * list owns its TParam objects through pointers, so one returned by CreateParam or FindParam stays
 * valid while the list grows.
 */
#include "platform/db/Params.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TParam)
VCL_IMPLEMENT_CLASS(TParams)

TParams::~TParams() = default;

// A duplicate name is not refused; FindParam returns the first match.
TParam* TParams::CreateParam(TFieldType type, const AnsiString& name) {
  auto p = std::make_unique<TParam>();
  p->Name = name;
  p->DataType = type;
  p->Value = Null();
  items_.push_back(std::move(p));
  return items_.back().get();
}

TParam* TParams::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[std::size_t(index)].get();
}

TParam* TParams::FindParam(const AnsiString& name) const {
  for (auto& p : items_)
    if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& name) const {
  TParam* p = FindParam(name);
  if (p == nullptr) throw EDatabaseError("Parameter '" + name + "' not found");
  return p;
}

Variant TParams::ToVariant() const {
  // FromVariant ignores this non-array value, so an empty list sent back clears nothing.
  if (items_.empty()) return Variant();
  std::vector<Variant> pairs;
  for (auto& p : items_) pairs.push_back(VarArrayOf({Variant(p->Name), p->Value}));
  return VarArrayOf(std::move(pairs));
}

void TParams::FromVariant(const Variant& value) {
  if (!value.IsArray()) return;
  if (value.DimCount() != 1) throw EDatabaseError("Bad parameter list");
  for (int i = value.LowBound(1); i <= value.HighBound(1); ++i) {
    Variant pair = value.GetElement({i});
    if (!pair.IsArray() || pair.DimCount() != 1 || pair.ElementCount() < 2)
      throw EDatabaseError("Bad parameter list");
    AnsiString name = pair.GetElement({pair.LowBound(1)}).AsString();
    TParam* p = FindParam(name);
    // Values merge by name: a known parameter keeps its DataType, a new one starts as ftUnknown,
    // and parameters absent from the array stay as they were.
    if (p == nullptr) p = CreateParam(ftUnknown, name);
    p->Value = pair.GetElement({pair.LowBound(1) + 1});
  }
}

}  // namespace vcl
