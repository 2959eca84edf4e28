/*
 * Holds field definitions in a two-level collection and fills it from query rows. LoadFromRows
 * adds a definition per row and splits the row's third value into related fields, resolving each
 * name to a dataset field if a resolver is given. FindSource then goes from a dataset field back
 * to its related item, asking the definitions in turn through FindByField.
 */
#include "kernel/UDFFields.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TUDFRelatedField)
VCL_IMPLEMENT_CLASS(TUDFRelatedFields)
VCL_IMPLEMENT_CLASS(TUDFField)
VCL_IMPLEMENT_CLASS(TUDFFields)

void TUDFRelatedField::Assign(const TPersistent* Source) {
  // A source of another class goes to the base class. The Field pointer is copied as it is, so
  // both items then refer to the same dataset field.
  if (auto* s = dynamic_cast<const TUDFRelatedField*>(Source)) {
    OldOnChange = s->OldOnChange;
    Field = s->Field;
    FieldName = s->FieldName;
    return;
  }
  TCollectionItem::Assign(Source);
}

TUDFRelatedFields::TUDFRelatedFields(TPersistent* Owner)
    : TCollection(TUDFRelatedField::StaticClass(), Owner) {}

TUDFRelatedField* TUDFRelatedFields::Add() { return static_cast<TUDFRelatedField*>(TCollection::Add()); }

TUDFRelatedField* TUDFRelatedFields::GetItem(int Index) const {
  return static_cast<TUDFRelatedField*>(Items(Index));
}

TUDFRelatedField* TUDFRelatedFields::FindByField(const TField* Field) const {
  if (Field == nullptr) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Field == Field) return GetItem(i);
  return nullptr;
}

TUDFField::TUDFField(TCollection* Collection)
    : TCollectionItem(Collection), FRelatedFields(std::make_unique<TUDFRelatedFields>(this)) {}

TUDFField::~TUDFField() = default;

void TUDFField::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TUDFField*>(Source)) {
    FieldName = s->FieldName;
    Expression = s->Expression;
    // Copies the items into this definition's own list; the list object itself stays with its
    // owner.
    FRelatedFields->Assign(s->FRelatedFields.get());
    return;
  }
  TCollectionItem::Assign(Source);
}

TUDFFields::TUDFFields(TPersistent* Owner) : TCollection(TUDFField::StaticClass(), Owner) {}

TUDFField* TUDFFields::Add() { return static_cast<TUDFField*>(TCollection::Add()); }

TUDFField* TUDFFields::GetItem(int Index) const { return static_cast<TUDFField*>(Items(Index)); }

void TUDFFields::LoadFromRows(const Variant& Rows, const TFieldResolver& Resolve) {
  if (VarIsEmpty(Rows) || VarIsNull(Rows)) return;
  if (VarArrayDimCount(Rows) != 1)
    throw EVariantError("User-defined field definitions: the answer is not a list of rows");
  // Rows are checked as they are reached, so definitions added before a malformed row remain in
  // the collection when the exception leaves.
  for (int r = VarArrayLowBound(Rows, 1); r <= VarArrayHighBound(Rows, 1); ++r) {
    Variant row = Rows.GetElement({r});
    // The dimension test comes first because the bounds mean something only for an array. A
    // difference under 2 means fewer than three values; further values are ignored.
    if (VarArrayDimCount(row) != 1 || VarArrayHighBound(row, 1) - VarArrayLowBound(row, 1) < 2)
      throw EVariantError(Format("User-defined field definitions: row %d does not hold three values", {r}));
    // Offsets count from the row's own lower bound, so rows based at 0 or 1 read alike.
    int low = VarArrayLowBound(row, 1);
    TUDFField* item = Add();
    item->FieldName = Trim(VarToStr(row.GetElement({low})));
    item->Expression = VarToStr(row.GetElement({low + 1}));
    AnsiString list = VarToStr(row.GetElement({low + 2}));
    size_t pos = 0;
    // For "A;;B" pos runs 0, 2, 3 and ends at 5, adding "A" and "B". An empty list makes one pass
    // with a blank name and adds nothing.
    while (pos <= list.size()) {
      size_t end = list.find(';', pos);
      if (end == AnsiString::npos) end = list.size();
      AnsiString name = Trim(list.substr(pos, end - pos));
      // Must advance before the blank-name test, or continue would repeat the same part forever.
      pos = end + 1;
      if (name.empty()) continue;
      TUDFRelatedField* related = item->RelatedFields()->Add();
      related->FieldName = name;
      // Without a resolver, or for an unknown name, the item keeps its name with a null Field, and
      // FindByField passes over it.
      if (Resolve) related->Field = Resolve(name);
    }
  }
}

TUDFRelatedField* TUDFFields::FindSource(const TField* Field) const {
  for (int i = 0; i < Count(); ++i)
    if (TUDFRelatedField* source = GetItem(i)->RelatedFields()->FindByField(Field)) return source;
  return nullptr;
}

}  // namespace dizo
