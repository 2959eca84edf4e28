// User-defined field definitions: the spare columns of a table that a site
// defines itself (UDF01..UDF12, UDF51..UDF62), each with a second text of
// its definition and the fields whose changes concern it. The window reads
// them from the server's definition tables (columns TL006, TL013, TL012)
// and walks these collections.
#pragma once

#include <functional>
#include <memory>

#include "platform/db/Fields.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using vcl::AnsiString;

// One related field: the dataset field (nullptr when the window's data
// module has none of that name), its name, and the change handler the
// field had while the window's own handler is installed.
class TUDFRelatedField : public vcl::TCollectionItem {
  VCL_CLASS(TUDFRelatedField, vcl::TCollectionItem)
  explicit TUDFRelatedField(vcl::TCollection* Collection = nullptr) : vcl::TCollectionItem(Collection) {}
  void Assign(const vcl::TPersistent* Source) override;

  vcl::TFieldNotifyEvent OldOnChange;
  vcl::TField* Field = nullptr;
  AnsiString FieldName;
};

class TUDFRelatedFields : public vcl::TCollection {
  VCL_CLASS(TUDFRelatedFields, vcl::TCollection)
  explicit TUDFRelatedFields(vcl::TPersistent* Owner = nullptr);

  TUDFRelatedField* Add();
  TUDFRelatedField* GetItem(int Index) const;
  // The first item holding Field; nullptr when none does, and for no field
  // (unresolved items hold none and must not match it).
  TUDFRelatedField* FindByField(const vcl::TField* Field) const;
};

// One definition: the field's name (TL006), the second text of the
// definition (TL013) and its related fields (TL012), which it owns.
class TUDFField : public vcl::TCollectionItem {
  VCL_CLASS(TUDFField, vcl::TCollectionItem)
  explicit TUDFField(vcl::TCollection* Collection = nullptr);
  ~TUDFField() override;
  void Assign(const vcl::TPersistent* Source) override;

  AnsiString FieldName;
  AnsiString Expression;
  TUDFRelatedFields* RelatedFields() const { return FRelatedFields.get(); }

 private:
  std::unique_ptr<TUDFRelatedFields> FRelatedFields;
};

class TUDFFields : public vcl::TCollection {
  VCL_CLASS(TUDFFields, vcl::TCollection)
  explicit TUDFFields(vcl::TPersistent* Owner = nullptr);

  TUDFField* Add();
  TUDFField* GetItem(int Index) const;
  // The first source of any rule that holds Field (nullptr for none).
  TUDFRelatedField* FindSource(const vcl::TField* Field) const;

  // Finds the dataset field of a related field's name; nullptr for none.
  using TFieldResolver = std::function<vcl::TField*(const AnsiString& Name)>;
  // Appends one definition per row of Rows, an array of rows [field name,
  // second text, related names separated by ";"] as the server answers a
  // query; blank names in the list are skipped, the others resolved in list
  // order. Empty or Null Rows add nothing; a row of another shape raises
  // EVariantError naming the row.
  void LoadFromRows(const vcl::Variant& Rows, const TFieldResolver& Resolve = {});
};

}  // namespace dizo
