// TField and its typed descendants: one column of a dataset as the program
// sees it. A field reads and writes the current record of its dataset;
// persistent fields are created by a definition (owned by the form or data
// module) and bound to the dataset's columns by FieldName when it opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Variant.h"

namespace vcl {

class TDataSet;
class TField;
struct TRecordLayout;

using TFieldNotifyEvent = TEvent<void(TField* Sender)>;
using TFieldGetTextEvent = TEvent<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = TEvent<void(TField* Sender, const AnsiString& Text)>;

class TField : public TComponent {
  VCL_CLASS(TField, TComponent)
  explicit TField(TComponent* AOwner);
  ~TField() override;

  TDataSet* DataSet() const { return dataSet_; }
  // Adds the field to the dataset's Fields (removing it from its previous
  // one); raises EDatabaseError when the dataset is open.
  void SetDataSet(TDataSet* value);

  AnsiString FieldName;
  TFieldKind FieldKind = fkData;
  bool Visible = true;
  bool ReadOnly = false;
  bool Required = false;
  // A TAlignment value (taLeftJustify, taRightJustify, taCenter).
  int Alignment = 0;
  AnsiString EditMask;
  // The name of the column of a lookup field's result; unused otherwise.
  AnsiString KeyFields;

  TFieldType DataType() const { return dataType_; }
  Integer Size() const { return size_; }
  void SetSize(Integer value);
  AnsiString DisplayLabel() const { return displayLabel_.empty() ? FieldName : displayLabel_; }
  void SetDisplayLabel(const AnsiString& value) { displayLabel_ = value; }
  Integer DisplayWidth() const;
  void SetDisplayWidth(Integer value) { displayWidth_ = value; }
  // The position in the dataset's Fields; setting moves the field.
  int Index() const;
  void SetIndex(int value);
  // The column number in the dataset (1-based; 0 for a field without one).
  int FieldNo() const { return column_ + 1; }
  bool IsBlob() const;
  // True for fkCalculated and fkLookup fields.
  bool Calculated() const { return FieldKind == fkCalculated || FieldKind == fkLookup; }

  // The current record's value, as a Variant of the field's type (Null when
  // null). Setting requires the dataset in dsEdit or dsInsert (or computing
  // fields, for a calculated field), runs OnValidate with the proposed value
  // (an exception there restores the old value) and then OnChange.
  Variant Value() const;
  void SetValue(const Variant& value);
  Variant AsVariant() const { return Value(); }
  void SetAsVariant(const Variant& value) { SetValue(value); }
  virtual AnsiString AsString() const;
  virtual void SetAsString(const AnsiString& value);
  virtual Integer AsInteger() const;
  virtual void SetAsInteger(Integer value);
  virtual Int64 AsLargeInt() const;
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual Currency AsCurrency() const;
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  bool IsNull() const;
  void Clear() { SetValue(Null()); }

  // The text shown in a control (DisplayText) or edited (Text), through
  // OnGetText when assigned; setting Text goes through OnSetText.
  AnsiString Text() const { return GetText(false); }
  void SetText(const AnsiString& value);
  AnsiString DisplayText() const { return GetText(true); }
  // The text TField's GetText gives while value is the field's value, for a value
  // read already (TDataSet::GetFieldValues): through OnGetText when assigned
  // (which reads the field itself), else the value formatted ("" when empty).
  AnsiString TextOf(const Variant& value, bool displayText) const;

  // The value before the record's first change since the last save (the
  // current value for an unchanged record, Null for an inserted one), the
  // value being edited, and the stored value.
  Variant OldValue() const;
  Variant NewValue() const { return Value(); }
  Variant CurValue() const;

  // Asks the controls linked to this field to take the focus.
  void FocusControl();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // The value converted to what the field stores (string fields cut to
  // Size, numbers range-checked); raises EConvertError or EDatabaseError.
  virtual Variant Convert(const Variant& value) const { return value; }

 protected:
  TField(TComponent* AOwner, TFieldType type, Integer size);
  virtual AnsiString GetText(bool displayText) const;
  // The default display text of a non-null value.
  virtual AnsiString FormatText(const Variant& value, bool displayText) const;
  TFieldType dataType_ = ftUnknown;
  Integer size_ = 0;

 private:
  friend class TDataSet;
  friend class TCustomClientDataSet;
  TDataSet* dataSet_ = nullptr;
  AnsiString displayLabel_;
  Integer displayWidth_ = 0;
  int column_ = -1;            // column in the record layout, -1 when not bound or calculated
  int calcSlot_ = -1;          // slot among the calculated / internal-calc values
  bool defaultField_ = false;  // created by the dataset for a column
};

class TStringField : public TField {
  VCL_CLASS(TStringField, TField)
  explicit TStringField(TComponent* AOwner) : TField(AOwner, ftString, 20) {}
  // Cuts a value longer than Size bytes, without splitting a double-byte
  // character of the ANSI code page.
  Variant Convert(const Variant& value) const override;
  // The value's text (as TField's), read without a copy of the value.
  AnsiString AsString() const override;

 protected:
  TStringField(TComponent* AOwner, TFieldType type, Integer size) : TField(AOwner, type, size) {}
  // The value's text as it is; final, so that AsString may read it in place.
  AnsiString FormatText(const Variant& value, bool displayText) const final;
};

class TWideStringField : public TStringField {
  VCL_CLASS(TWideStringField, TStringField)
  explicit TWideStringField(TComponent* AOwner) : TStringField(AOwner, ftWideString, 20) {}
  Variant Convert(const Variant& value) const override;
};

class TNumericField : public TField {
  VCL_CLASS(TNumericField, TField)
  AnsiString DisplayFormat;
  AnsiString EditFormat;

 protected:
  TNumericField(TComponent* AOwner, TFieldType type, Integer size) : TField(AOwner, type, size) {
    Alignment = 1;  // taRightJustify
  }
};

class TIntegerField : public TNumericField {
  VCL_CLASS(TIntegerField, TNumericField)
  explicit TIntegerField(TComponent* AOwner) : TNumericField(AOwner, ftInteger, 0) {}
  Variant Convert(const Variant& value) const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  TIntegerField(TComponent* AOwner, TFieldType type) : TNumericField(AOwner, type, 0) {}
  AnsiString FormatText(const Variant& value, bool displayText) const override;
  Int64 min_ = -2147483647 - 1, max_ = 2147483647;
};

class TSmallintField : public TIntegerField {
  VCL_CLASS(TSmallintField, TIntegerField)
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {
    min_ = -32768;
    max_ = 32767;
  }
};

class TWordField : public TIntegerField {
  VCL_CLASS(TWordField, TIntegerField)
  explicit TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord) {
    min_ = 0;
    max_ = 65535;
  }
};

class TAutoIncField : public TIntegerField {
  VCL_CLASS(TAutoIncField, TIntegerField)
  explicit TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc) {}
};

class TLargeintField : public TNumericField {
  VCL_CLASS(TLargeintField, TNumericField)
  explicit TLargeintField(TComponent* AOwner) : TNumericField(AOwner, ftLargeint, 0) {}
  Variant Convert(const Variant& value) const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

class TFloatField : public TNumericField {
  VCL_CLASS(TFloatField, TNumericField)
  explicit TFloatField(TComponent* AOwner) : TNumericField(AOwner, ftFloat, 0) {}
  // Shown as money (currency format) when no DisplayFormat is set.
  bool IsCurrency = false;
  Integer Precision = 15;
  Variant Convert(const Variant& value) const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  TFloatField(TComponent* AOwner, TFieldType type) : TNumericField(AOwner, type, 0) {}
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

class TCurrencyField : public TFloatField {
  VCL_CLASS(TCurrencyField, TFloatField)
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) { IsCurrency = true; }
  Variant Convert(const Variant& value) const override;
};

// Fixed point with four decimals (Size: the decimals shown).
class TBCDField : public TNumericField {
  VCL_CLASS(TBCDField, TNumericField)
  explicit TBCDField(TComponent* AOwner) : TNumericField(AOwner, ftBCD, 4) {}
  bool IsCurrency = false;
  Integer Precision = 18;
  Variant Convert(const Variant& value) const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

class TBooleanField : public TField {
  VCL_CLASS(TBooleanField, TField)
  explicit TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean, 0) {}
  // "True;False": the texts for true and false.
  AnsiString DisplayValues;
  Variant Convert(const Variant& value) const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

class TDateTimeField : public TField {
  VCL_CLASS(TDateTimeField, TField)
  explicit TDateTimeField(TComponent* AOwner) : TField(AOwner, ftDateTime, 0) {}
  AnsiString DisplayFormat;
  Variant Convert(const Variant& value) const override;
  void SetAsString(const AnsiString& value) override;

 protected:
  TDateTimeField(TComponent* AOwner, TFieldType type) : TField(AOwner, type, 0) {}
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

class TDateField : public TDateTimeField {
  VCL_CLASS(TDateField, TDateTimeField)
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
};

class TTimeField : public TDateTimeField {
  VCL_CLASS(TTimeField, TDateTimeField)
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}
};

class TBlobField : public TField {
  VCL_CLASS(TBlobField, TField)
  explicit TBlobField(TComponent* AOwner) : TField(AOwner, ftBlob, 0) {}
  Variant Convert(const Variant& value) const override;

 protected:
  TBlobField(TComponent* AOwner, TFieldType type) : TField(AOwner, type, 0) {}
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

class TGraphicField : public TBlobField {
  VCL_CLASS(TGraphicField, TBlobField)
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
};

class TMemoField : public TBlobField {
  VCL_CLASS(TMemoField, TBlobField)
  explicit TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}

 protected:
  AnsiString FormatText(const Variant& value, bool displayText) const override;
};

// The base of the fixed and variable binary fields.
class TBinaryField : public TField {
  VCL_CLASS(TBinaryField, TField)
  Variant Convert(const Variant& value) const override;

 protected:
  TBinaryField(TComponent* AOwner, TFieldType type, Integer size) : TField(AOwner, type, size) {}
};

class TBytesField : public TBinaryField {
  VCL_CLASS(TBytesField, TBinaryField)
  explicit TBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftBytes, 16) {}

 protected:
  TBytesField(TComponent* AOwner, TFieldType type, Integer size) : TBinaryField(AOwner, type, size) {}
};

class TVarBytesField : public TBytesField {
  VCL_CLASS(TVarBytesField, TBytesField)
  explicit TVarBytesField(TComponent* AOwner) : TBytesField(AOwner, ftVarBytes, 16) {}
};

// An aggregate over the records of a dataset (fkAggregate); its value is
// computed, never stored.
class TAggregateField : public TField {
  VCL_CLASS(TAggregateField, TField)
  explicit TAggregateField(TComponent* AOwner) : TField(AOwner, ftUnknown, 0) { FieldKind = fkAggregate; }
  AnsiString Expression;
};

// The base of the fields whose value is made of other values: abstract data
// types, arrays, references and nested datasets. Datasets here store only
// nested datasets; the others are known to the class registry for
// streaming and cannot be stored in a record.
class TObjectField : public TField {
  VCL_CLASS(TObjectField, TField)

 protected:
  TObjectField(TComponent* AOwner, TFieldType type) : TField(AOwner, type, 0) {}
};

class TADTField : public TObjectField {
  VCL_CLASS(TADTField, TObjectField)
  explicit TADTField(TComponent* AOwner) : TObjectField(AOwner, ftADT) {}
};

class TArrayField : public TObjectField {
  VCL_CLASS(TArrayField, TObjectField)
  explicit TArrayField(TComponent* AOwner) : TObjectField(AOwner, ftArray) {}
};

// A column holding the rows of a nested dataset.
class TDataSetField : public TObjectField {
  VCL_CLASS(TDataSetField, TObjectField)
  explicit TDataSetField(TComponent* AOwner) : TObjectField(AOwner, ftDataSet) {}
  ~TDataSetField() override;
  // The dataset whose DataSetField is this field (nullptr when none).
  TDataSet* NestedDataSet() const { return nested_; }

 protected:
  TDataSetField(TComponent* AOwner, TFieldType type) : TObjectField(AOwner, type) {}
  AnsiString FormatText(const Variant& value, bool displayText) const override { return "(DataSet)"; }

 private:
  friend class TDataSet;
  TDataSet* nested_ = nullptr;
};

class TReferenceField : public TDataSetField {
  VCL_CLASS(TReferenceField, TDataSetField)
  explicit TReferenceField(TComponent* AOwner) : TDataSetField(AOwner, ftReference) {}
};

// The field class of a data type (TStringField for ftString, ...).
TClass DefaultFieldClass(TFieldType type);
// True for the integer, float, currency and BCD types.
bool IsNumericFieldType(TFieldType type);

// The fields of a dataset, in their order; not an owner.
class TFields {
 public:
  int Count() const { return int(items_.size()); }
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  // The first field of that name, case-insensitively; nullptr when none.
  TField* FindField(std::string_view name) const;
  TField* FieldByName(std::string_view name) const;  // raises "Field 'X' not found"
  int IndexOf(const TField* field) const;
  // Rises whenever a field joins, leaves or moves.
  std::uint64_t Version() const { return version_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  friend class TDataSet;
  friend class TField;
  // Names hashed as SameText compares them.
  static std::uint32_t HashName(std::string_view name);
  // Called whenever items_ changes.
  void Changed() {
    indexed_ = false;
    ++version_;
  }
  void BuildIndex() const;

  std::vector<TField*> items_;
  // Name -> position of its first field, made at the first look-up after the
  // list changed: open addressing over a power of two of slots, each the
  // name's hash and 1 + the position (0 for a free slot). FieldName is a
  // plain member that can change at any time: a hit counts only while the
  // field still has that name, and a name the index lacks is searched for
  // in the list.
  struct TSlot {
    std::uint32_t hash;
    std::uint32_t position;
  };
  mutable std::vector<TSlot> index_;
  mutable bool indexed_ = false;
  std::uint64_t version_ = 0;
};

}  // namespace vcl
