/*
 * Holds the lists of field and index definitions that describe a table's layout. Each list owns
 * its items, and the pointers it hands out stay valid while the list grows, until it is cleared or
 * destroyed. Names are matched without regard to case by a linear search; IndexOf reports a
 * missing name as -1, where Find raises.
 */
#include "platform/db/FieldDefs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TFieldDef)
VCL_IMPLEMENT_CLASS(TFieldDefs)
VCL_IMPLEMENT_CLASS(TIndexDef)
VCL_IMPLEMENT_CLASS(TIndexDefs)

TFieldDef::~TFieldDef() = default;

// Creates the child list on first use, so merely asking for it makes one; test HasChildDefs first
// when only reading.
TFieldDefs& TFieldDef::ChildDefs() {
  if (!children_) children_ = std::make_unique<TFieldDefs>();
  return *children_;
}

TFieldDefs::~TFieldDefs() = default;

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType type, Integer size, bool required) {
  if (name.empty()) throw EDatabaseError("Field name missing");
  // Both checks come before the item is added, so a refused name leaves the list as it was. With
  // "Id" present, "ID" is refused.
  if (IndexOf(name) >= 0) throw EDatabaseError("Duplicate field name '" + name + "'");
  items_.push_back(std::make_unique<TFieldDef>(name, type, size, required));
  return items_.back().get();
}

// Appends a blank definition without the name checks of Add; the caller fills it in.
TFieldDef* TFieldDefs::AddFieldDef() {
  items_.push_back(std::make_unique<TFieldDef>());
  return items_.back().get();
}

TFieldDef* TFieldDefs::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[std::size_t(index)].get();
}

int TFieldDefs::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i]->Name, name)) return int(i);
  return -1;
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) const {
  int i = IndexOf(name);
  if (i < 0) throw EDatabaseError("Field '" + name + "' not found");
  return items_[std::size_t(i)].get();
}

void TFieldDefs::Assign(const TPersistent* source) {
  auto* src = As<TFieldDefs>(const_cast<TPersistent*>(source));
  if (src == nullptr) return TPersistent::Assign(source);
  // Without this, assigning a list to itself would clear the items it is about to copy.
  if (src == this) return;
  items_.clear();
  for (auto& d : src->items_) {
    TFieldDef* n = AddFieldDef();
    n->Name = d->Name;
    n->DataType = d->DataType;
    n->Size = d->Size;
    n->Required = d->Required;
    n->ReadOnly = d->ReadOnly;
    n->Key = d->Key;
    n->Hidden = d->Hidden;
    // Copies nested definitions recursively, to any depth. The test keeps ChildDefs from creating
    // an empty list in the source.
    if (d->HasChildDefs()) n->ChildDefs().Assign(&d->ChildDefs());
  }
}

TIndexDefs::~TIndexDefs() = default;

// Refuses a duplicate name but, unlike TFieldDefs::Add, has no separate check for an empty one.
TIndexDef* TIndexDefs::Add(const AnsiString& name, const AnsiString& fields, TIndexOptions options) {
  if (IndexOf(name) >= 0) throw EDatabaseError("Duplicate index name '" + name + "'");
  TIndexDef* d = AddIndexDef();
  d->Name = name;
  d->Fields = fields;
  d->Options = options;
  return d;
}

TIndexDef* TIndexDefs::AddIndexDef() {
  items_.push_back(std::make_unique<TIndexDef>());
  return items_.back().get();
}

TIndexDef* TIndexDefs::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[std::size_t(index)].get();
}

int TIndexDefs::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i]->Name, name)) return int(i);
  return -1;
}

TIndexDef* TIndexDefs::Find(const AnsiString& name) const {
  int i = IndexOf(name);
  if (i < 0) throw EDatabaseError("Index '" + name + "' not found");
  return items_[std::size_t(i)].get();
}

}  // namespace vcl
