// Field and index definitions of a dataset: what CreateDataSet builds its
// columns from, what a data packet describes, and the named orders.
#pragma once

#include <memory>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/rtl/Object.h"

namespace vcl {

class TFieldDefs;

class TFieldDef : public TPersistent {
  VCL_CLASS(TFieldDef, TPersistent)
  TFieldDef() = default;
  TFieldDef(const AnsiString& name, TFieldType type, Integer size, bool required)
      : Name(name), DataType(type), Size(size), Required(required) {}
  ~TFieldDef() override;

  AnsiString Name;
  TFieldType DataType = ftUnknown;
  Integer Size = 0;
  bool Required = false;
  bool ReadOnly = false;
  bool Key = false;  // part of the provider's key
  bool Hidden = false;
  // The nested definitions of an ftDataSet field.
  TFieldDefs& ChildDefs();
  bool HasChildDefs() const { return children_ != nullptr; }

 private:
  std::unique_ptr<TFieldDefs> children_;
};

class TFieldDefs : public TPersistent {
  VCL_CLASS(TFieldDefs, TPersistent)
  TFieldDefs() = default;
  ~TFieldDefs() override;

  // Raises EDatabaseError for a duplicate or empty name.
  TFieldDef* Add(const AnsiString& name, TFieldType type, Integer size = 0, bool required = false);
  TFieldDef* AddFieldDef();
  int Count() const { return int(items_.size()); }
  TFieldDef* Items(int index) const;
  TFieldDef* operator[](int index) const { return Items(index); }
  int IndexOf(const AnsiString& name) const;      // -1 when absent, case-insensitive
  TFieldDef* Find(const AnsiString& name) const;  // raises "Field 'X' not found"
  void Clear() { items_.clear(); }
  void Assign(const TPersistent* source) override;

 private:
  std::vector<std::unique_ptr<TFieldDef>> items_;
};

class TIndexDef : public TPersistent {
  VCL_CLASS(TIndexDef, TPersistent)
  TIndexDef() = default;
  AnsiString Name;
  AnsiString Fields;         // ";"-separated
  AnsiString DescFields;     // the fields of Fields that sort descending
  AnsiString CaseInsFields;  // the fields of Fields compared without case
  TIndexOptions Options;
};

class TIndexDefs : public TPersistent {
  VCL_CLASS(TIndexDefs, TPersistent)
  TIndexDefs() = default;
  ~TIndexDefs() override;
  TIndexDef* Add(const AnsiString& name, const AnsiString& fields, TIndexOptions options = {});
  TIndexDef* AddIndexDef();
  int Count() const { return int(items_.size()); }
  TIndexDef* Items(int index) const;
  TIndexDef* operator[](int index) const { return Items(index); }
  int IndexOf(const AnsiString& name) const;
  TIndexDef* Find(const AnsiString& name) const;  // raises "Index 'X' not found"
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TIndexDef>> items_;
};

}  // namespace vcl
