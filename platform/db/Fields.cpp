/*
 * Implements the data fields of a dataset: each typed class turns incoming values into what its
 * column stores and turns stored values back into text. A field holds no row value itself; Value,
 * SetValue and IsNull go to the owning dataset, so they raise EDatabaseError while no dataset is
 * attached. The virtual Convert gives a value its stored type, with Null for null or empty input,
 * and the virtual FormatText makes the text that AsString, GetText and TextOf return. TFields
 * keeps the ordered list of fields and finds them by name through a hash index that it builds on
 * demand.
 */
#include "platform/db/Fields.h"

#include <cmath>

#include "platform/db/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TField)
// What a form's language package sets on a field.
VCL_PUBLISHED(TField) {
  // Reading gives FieldName while no label is set, so writing an empty label returns the field to
  // that default.
  Prop("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
  // A width of 0 or less counts as not set, and reading then gives the default of the data type.
  Prop("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
}
// Each class that the header declares with VCL_CLASS has its line in this list, so a new field
// class needs both.
VCL_IMPLEMENT_CLASS(TStringField)
VCL_IMPLEMENT_CLASS(TWideStringField)
VCL_IMPLEMENT_CLASS(TNumericField)
VCL_IMPLEMENT_CLASS(TIntegerField)
VCL_IMPLEMENT_CLASS(TSmallintField)
VCL_IMPLEMENT_CLASS(TWordField)
VCL_IMPLEMENT_CLASS(TAutoIncField)
VCL_IMPLEMENT_CLASS(TLargeintField)
VCL_IMPLEMENT_CLASS(TFloatField)
VCL_IMPLEMENT_CLASS(TCurrencyField)
VCL_IMPLEMENT_CLASS(TBCDField)
VCL_IMPLEMENT_CLASS(TBooleanField)
VCL_IMPLEMENT_CLASS(TDateTimeField)
VCL_IMPLEMENT_CLASS(TDateField)
VCL_IMPLEMENT_CLASS(TTimeField)
VCL_IMPLEMENT_CLASS(TBlobField)
VCL_IMPLEMENT_CLASS(TMemoField)
VCL_IMPLEMENT_CLASS(TGraphicField)
VCL_IMPLEMENT_CLASS(TBinaryField)
VCL_IMPLEMENT_CLASS(TBytesField)
VCL_IMPLEMENT_CLASS(TVarBytesField)
VCL_IMPLEMENT_CLASS(TAggregateField)
VCL_IMPLEMENT_CLASS(TObjectField)
VCL_IMPLEMENT_CLASS(TADTField)
VCL_IMPLEMENT_CLASS(TArrayField)
VCL_IMPLEMENT_CLASS(TDataSetField)
VCL_IMPLEMENT_CLASS(TReferenceField)

namespace {

// IsNull() || IsEmpty(), with one look at the type.
bool NullOrEmpty(const Variant& v) {
  const TVarType t = v.Type();
  return t == varNull || t == varEmpty;
}

// The text of a text value without its outer blanks; an ANSI text is read
// in place.
AnsiString TrimmedText(const Variant& v) {
  if (const AnsiString* text = v.AnsiText()) return Trim(*text);
  return Trim(v.AsString());
}

}  // namespace

// A field takes no notice of the other components of its dataset (its
// class keeps TComponent's Notification): a dataset of many fields is not
// told each field's coming and going once per field.
TField::TField(TComponent* AOwner) : TComponent(AOwner, false) {}

// Descendants come through here to fix their data type and initial size; the public constructor
// leaves ftUnknown and size 0.
TField::TField(TComponent* AOwner, TFieldType type, Integer size)
    : TComponent(AOwner, false), dataType_(type), size_(size) {}

// Leaves the dataset's field list before the object goes, so that the list keeps no pointer to a
// freed field. Fields the dataset created for its own columns skip the close and are only
// unregistered.
TField::~TField() {
  if (dataSet_ == nullptr) return;
  // A field freed under an open dataset closes it first: the rows' columns
  // are bound to the fields.
  if (dataSet_->Active() && !defaultField_) {
    // An exception that left a destructor would end the program, so a failing Close is swallowed
    // and the field is still unregistered below.
    try {
      dataSet_->Close();
    } catch (...) {
    }
  }
  dataSet_->UnregisterField(this);
  dataSet_ = nullptr;
}

// Both datasets are checked before anything changes, so a refused move leaves the field where it
// was. A dataset in the middle of opening is exempt through opening_, which lets fields be
// attached during that phase. Passing nullptr only detaches the field.
void TField::SetDataSet(TDataSet* value) {
  if (value == dataSet_) return;
  if ((dataSet_ != nullptr && dataSet_->Active() && !dataSet_->opening_) ||
      (value != nullptr && value->Active() && !value->opening_))
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  if (dataSet_ != nullptr) dataSet_->UnregisterField(this);
  dataSet_ = value;
  if (value != nullptr) value->RegisterField(this);
}

void TField::SetSize(Integer value) {
  if (dataSet_ != nullptr && dataSet_->Active())
    throw EDatabaseError("Cannot change the size of an open field");
  size_ = value;
}

// An explicit width wins. Otherwise the width follows the type: a string of Size 40 gives 40 and
// one without a size gives 20, while the numeric defaults leave room for the sign, as in -32768 (6
// characters) and -2147483648 (11).
Integer TField::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  switch (dataType_) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
      return size_ > 0 ? size_ : 20;
    case ftSmallint:
    case ftWord:
      return 6;
    case ftInteger:
    case ftAutoInc:
      return 11;
    case ftLargeint:
      return 15;
    case ftBoolean:
      return 5;
    case ftDate:
    case ftTime:
      return 10;
    case ftDateTime:
      return 18;
    default:
      return 10;
  }
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

// Moves the field within its dataset and clamps the position instead of raising. With three
// fields, SetIndex(9) becomes 2; after the erase two fields are left, and inserting at 2 appends.
// Without a dataset nothing happens.
void TField::SetIndex(int value) {
  if (dataSet_ == nullptr) return;
  auto& items = dataSet_->fields_.items_;
  value = std::max(0, std::min(value, int(items.size()) - 1));
  std::erase(items, this);
  items.insert(items.begin() + value, this);
  // Positions in the name index are stale after the move, so the index is dropped and Version
  // raised before the layout event lets others look at the list.
  dataSet_->fields_.Changed();
  dataSet_->DataEvent(deLayoutChange);
}

bool TField::IsBlob() const {
  return dataType_ == ftBlob || dataType_ == ftMemo || dataType_ == ftGraphic || dataType_ == ftFmtMemo;
}

Variant TField::Value() const {
  if (dataSet_ == nullptr) throw EDatabaseError("Field '" + DisplayLabel() + "' has no dataset");
  return dataSet_->GetFieldValue(this);
}

void TField::SetValue(const Variant& value) {
  if (dataSet_ == nullptr) throw EDatabaseError("Field '" + DisplayLabel() + "' has no dataset");
  dataSet_->SetFieldValue(this, value);
}

bool TField::IsNull() const {
  if (dataSet_ == nullptr) throw EDatabaseError("Field '" + DisplayLabel() + "' has no dataset");
  return dataSet_->FieldValueIsNull(this);
}

// Passes false for displayText, so the result is the editing form: a numeric field with an
// EditFormat returns its text in that format, and a blob field returns its contents rather than a
// placeholder.
AnsiString TField::AsString() const {
  Variant v = Value();
  if (v.IsNull() || v.IsEmpty()) return "";
  return FormatText(v, false);
}

void TField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

// Null and empty read as 0, so a caller who must tell them from a real 0 has to ask IsNull. A
// value that cannot be converted is reported as EConvertError with the offending text.
Integer TField::AsInteger() const {
  Variant v = Value();
  if (v.IsNull() || v.IsEmpty()) return 0;
  try {
    return v.AsInteger();
  } catch (const EVariantError&) {
    throw EConvertError("'" + VarToStr(v) + "' is not a valid integer value");
  }
}

void TField::SetAsInteger(Integer value) { SetValue(Variant(int(value))); }

// An EVariantError from the conversion leaves here unchanged, where AsInteger and AsFloat turn it
// into EConvertError.
Int64 TField::AsLargeInt() const {
  Variant v = Value();
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInt64();
}

double TField::AsFloat() const {
  Variant v = Value();
  if (v.IsNull() || v.IsEmpty()) return 0;
  try {
    return v.AsDouble();
  } catch (const EVariantError&) {
    throw EConvertError("'" + VarToStr(v) + "' is not a valid floating point value");
  }
}

void TField::SetAsFloat(double value) { SetValue(Variant(value)); }

Currency TField::AsCurrency() const {
  Variant v = Value();
  return v.IsNull() || v.IsEmpty() ? Currency() : v.AsCurrency();
}

bool TField::AsBoolean() const {
  Variant v = Value();
  return v.IsNull() || v.IsEmpty() ? false : v.AsBoolean();
}

void TField::SetAsBoolean(bool value) { SetValue(Variant(value)); }

// Null reads as 0, which as a TDateTime is itself a date (30 December 1899), so test IsNull before
// using the result as one.
TDateTime TField::AsDateTime() const {
  Variant v = Value();
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsDateTime();
}

void TField::SetAsDateTime(TDateTime value) { SetValue(Variant::FromDateTime(value)); }

// An assigned OnGetText replaces the formatting entirely and also runs for null values; the text
// stays empty if the handler sets nothing. The const_cast is needed because the event takes a
// non-const Sender.
AnsiString TField::GetText(bool displayText) const {
  if (OnGetText) {
    AnsiString text;
    OnGetText(const_cast<TField*>(this), text, displayText);
    return text;
  }
  return TextOf(Value(), displayText);
}

AnsiString TField::TextOf(const Variant& value, bool displayText) const {
  // This does not recurse: with OnGetText assigned, GetText calls the handler and returns without
  // coming back to TextOf. The value passed in is ignored in that case.
  if (OnGetText) return GetText(displayText);
  if (value.IsNull() || value.IsEmpty()) return "";
  return FormatText(value, displayText);
}

AnsiString TField::FormatText(const Variant& value, bool) const { return VarToStr(value); }

void TField::SetText(const AnsiString& value) {
  // The entry check runs before either path, so text meant for an OnSetText handler passes through
  // it too.
  if (dataSet_ != nullptr) dataSet_->CheckEntryText(this, value);
  // An assigned handler takes the place of the assignment; the field changes only if the handler
  // sets it.
  if (OnSetText)
    OnSetText(this, value);
  else
    SetAsString(value);
}

Variant TField::OldValue() const {
  if (dataSet_ == nullptr) throw EDatabaseError("Field '" + DisplayLabel() + "' has no dataset");
  return dataSet_->GetOldFieldValue(this);
}

Variant TField::CurValue() const {
  if (dataSet_ == nullptr) throw EDatabaseError("Field '" + DisplayLabel() + "' has no dataset");
  // Only fkData fields are read from the record itself; the other kinds return Value().
  if (FieldKind != fkData) return Value();
  return dataSet_->ReadField(this);
}

void TField::FocusControl() {
  if (dataSet_ != nullptr) dataSet_->DataEvent(deFocusControl, this);
}

// ---------------------------------------------------------------------------

Variant TStringField::Convert(const Variant& value) const {
  // Null and empty both become Null here, and the other Convert overrides that test for them do
  // the same, so the code below handles only real values.
  if (NullOrEmpty(value)) return Null();
  const AnsiString* text = value.AnsiText();
  // A text the field holds whole is stored as it is.
  if (text != nullptr && (size_ <= 0 || text->size() <= std::size_t(size_))) return value;
  AnsiString s = text != nullptr ? *text : value.AsString();
  if (size_ > 0 && s.size() > std::size_t(size_)) {
    // Cut at Size bytes, but not inside a double-byte character.
    std::size_t i = 0;
    // The walk has to start at the first byte, because a trail byte can have a value that also
    // occurs as a lead byte. With Size 5 and three double-byte characters (6 bytes), i goes 0, 2,
    // 4; the next step would reach 6, so the text is cut to 4 bytes.
    while (i < std::size_t(size_)) {
      std::size_t w = IsDBCSLeadByte(Byte(s[i])) && i + 1 < s.size() ? 2 : 1;
      if (i + w > std::size_t(size_)) break;
      i += w;
    }
    s.resize(i);
  }
  return Variant(std::move(s));
}

AnsiString TStringField::AsString() const {
  // Value() normally makes this check, but the text is fetched from the dataset directly here, so
  // the check is repeated.
  if (DataSet() == nullptr) throw EDatabaseError("Field '" + DisplayLabel() + "' has no dataset");
  return DataSet()->GetFieldString(this);
}

AnsiString TStringField::FormatText(const Variant& value, bool displayText) const {
  return TField::FormatText(value, displayText);
}

Variant TWideStringField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  WideString w = value.AsWideString();
  if (size_ > 0 && w.size() > std::size_t(size_)) {
    std::size_t n = std::size_t(size_);
    // Size counts UTF-16 units. With Size 3 and the units a, b, D83D, DE00, the third unit is a
    // high surrogate whose partner would be cut off, so n drops to 2 and "ab" remains.
    if (n > 0 && w[n - 1] >= 0xD800 && w[n - 1] < 0xDC00) --n;  // keep surrogate pairs whole
    w.resize(n);
  }
  return Variant(std::move(w));
}

// Text is trimmed and parsed, and text of blanks only becomes Null, so clearing an edit control
// clears the field instead of raising.
Variant TIntegerField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  Int64 n;
  if (VarIsStr(value)) {
    AnsiString s = TrimmedText(value);
    if (s.empty()) return Null();
    if (!TryStrToInt64(s, n)) throw EConvertError("'" + s + "' is not a valid integer value");
  } else {
    n = value.AsInt64();
  }
  // The check works on the 64-bit number before it is narrowed. For a smallint field 40000 is
  // refused here; a cast to short would have turned it into -25536. The constructors of
  // TSmallintField and TWordField narrow min_ and max_.
  if (n < min_ || n > max_)
    throw EDatabaseError(IntToStr(n) + " is not a valid value for field '" + DisplayLabel() +
                         "'. The allowed range is " + IntToStr(min_) + " to " + IntToStr(max_));
  // The Variant gets the C++ type that matches the column; ftInteger and ftAutoInc both end up as
  // int.
  if (dataType_ == ftSmallint) return Variant(short(n));
  if (dataType_ == ftWord) return Variant(static_cast<unsigned short>(n));
  return Variant(int(n));
}

void TIntegerField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

AnsiString TIntegerField::FormatText(const Variant& value, bool displayText) const {
  // DisplayFormat serves display text and also stands in for an empty EditFormat when editing.
  // EditFormat is never used for display text, even when DisplayFormat is empty. The other numeric
  // fields choose in the same way.
  const AnsiString& fmt = displayText || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (!fmt.empty()) return FormatFloat(fmt, double(value.AsInt64()));
  return IntToStr(value.AsInt64());
}

// Works like TIntegerField::Convert but without a range check, since the stored type is the full
// 64-bit integer.
Variant TLargeintField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  if (VarIsStr(value)) {
    AnsiString s = TrimmedText(value);
    if (s.empty()) return Null();
    Int64 n;
    if (!TryStrToInt64(s, n)) throw EConvertError("'" + s + "' is not a valid integer value");
    return Variant(static_cast<long long>(n));
  }
  return Variant(static_cast<long long>(value.AsInt64()));
}

void TLargeintField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

AnsiString TLargeintField::FormatText(const Variant& value, bool displayText) const {
  const AnsiString& fmt = displayText || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (!fmt.empty()) return FormatFloat(fmt, double(value.AsInt64()));
  return IntToStr(value.AsInt64());
}

namespace {
double TextToFloat(const AnsiString& text) {
  double d;
  if (!TryStrToFloat(text, d)) throw EConvertError("'" + text + "' is not a valid floating point value");
  return d;
}
}  // namespace

Variant TFloatField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  if (VarIsStr(value)) {
    AnsiString s = TrimmedText(value);
    if (s.empty()) return Null();
    return Variant(TextToFloat(s));
  }
  double d = value.AsDouble();
  // NaN compares unequal even to itself, so a stored one could not be matched or sorted; it is
  // refused together with the infinities.
  if (std::isnan(d) || std::isinf(d))
    throw EDatabaseError("Invalid value for field '" + DisplayLabel() + "'");
  return Variant(d);
}

void TFloatField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

AnsiString TFloatField::FormatText(const Variant& value, bool displayText) const {
  double d = value.AsDouble();
  const AnsiString& fmt = displayText || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (!fmt.empty()) return FormatFloat(fmt, d);
  // A format string takes precedence over IsCurrency. The currency form is for display only; the
  // editing text stays a plain number that Convert can parse again.
  if (IsCurrency && displayText) return FloatToStrF(d, ffCurrency, Precision, 2);
  return FloatToStrF(d, ffGeneral, Precision, 0);
}

Variant TCurrencyField::Convert(const Variant& value) const {
  Variant v = TFloatField::Convert(value);
  if (v.IsNull()) return v;
  // The trip through Currency drops digits beyond its four decimals, so 2.50001 is stored as 2.5.
  // The result is a double again, unlike TBCDField, which stores the Currency itself.
  return Variant(Currency::FromDouble(v.AsDouble()).ToDouble());
}

Variant TBCDField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  if (VarIsStr(value)) {
    AnsiString s = TrimmedText(value);
    if (s.empty()) return Null();
    return Variant(Currency::FromDouble(TextToFloat(s)));
  }
  return Variant(value.AsCurrency());
}

void TBCDField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

AnsiString TBCDField::FormatText(const Variant& value, bool displayText) const {
  double d = value.AsCurrency().ToDouble();
  const AnsiString& fmt = displayText || EditFormat.empty() ? DisplayFormat : EditFormat;
  if (!fmt.empty()) return FormatFloat(fmt, d);
  if (IsCurrency && displayText) return FloatToStrF(d, ffCurrency, Precision, 2);
  return FloatToStr(d);
}

namespace {
// Splits at the first semicolon: "Yes;No" gives "Yes" and "No". Without a semicolon the whole
// string is the true text and the false text is empty, and an empty string gives True and False.
void BoolTexts(const AnsiString& displayValues, AnsiString& t, AnsiString& f) {
  if (displayValues.empty()) {
    t = "True";
    f = "False";
    return;
  }
  std::size_t p = displayValues.find(';');
  t = displayValues.substr(0, p);
  f = p == AnsiString::npos ? AnsiString() : displayValues.substr(p + 1);
}
}  // namespace

Variant TBooleanField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  if (VarIsStr(value)) {
    AnsiString s = TrimmedText(value);
    if (s.empty()) return Null();
    AnsiString t, f;
    BoolTexts(DisplayValues, t, f);
    // The input may be any leading part of a text, without regard to case: with "Yes;No", "y" is
    // true and "n" is false. Input longer than the text cannot match. The true text is tried first
    // and so wins when both share a beginning. Blank input must have returned earlier, because an
    // empty prefix would match everything.
    if (!t.empty() && AnsiSameText(s, t.substr(0, s.size()))) return Variant(true);
    if (!f.empty() && AnsiSameText(s, f.substr(0, s.size()))) return Variant(false);
    bool b;
    if (TryStrToBool(s, b)) return Variant(b);
    throw EDatabaseError("'" + s + "' is not a valid boolean value for field '" + DisplayLabel() + "'");
  }
  return Variant(value.AsBoolean());
}

void TBooleanField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

AnsiString TBooleanField::FormatText(const Variant& value, bool) const {
  AnsiString t, f;
  BoolTexts(DisplayValues, t, f);
  return value.AsBoolean() ? t : f;
}

Variant TDateTimeField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  if (VarIsStr(value)) {
    AnsiString s = TrimmedText(value);
    if (s.empty()) return Null();
    TDateTime d;
    // The data type selects the parser, so a date field takes a date, a time field a time, and
    // other fields a full date and time.
    bool ok = dataType_ == ftDate   ? TryStrToDate(s, d)
              : dataType_ == ftTime ? TryStrToTime(s, d)
                                    : TryStrToDateTime(s, d);
    if (!ok) throw EConvertError("'" + s + "' is not a valid date and time");
    return Variant::FromDateTime(d);
  }
  double d = value.AsDateTime();
  // The whole part of a TDateTime is the day and the fraction the time, so 45000.75 becomes 45000.
  // Before day 0 the fraction still counts forward in time, which is why this truncates toward
  // zero: -1.25 has to give -1, where rounding down would give -2.
  if (dataType_ == ftDate) d = std::trunc(d);
  return Variant::FromDateTime(d);
}

void TDateTimeField::SetAsString(const AnsiString& value) { SetValue(Variant(value)); }

AnsiString TDateTimeField::FormatText(const Variant& value, bool displayText) const {
  TDateTime d = value.AsDateTime();
  // DisplayFormat is left out of the editing text, which keeps the standard form matching the
  // parsers in Convert.
  if (displayText && !DisplayFormat.empty()) return FormatDateTime(DisplayFormat, d);
  if (dataType_ == ftDate) return DateToStr(d);
  if (dataType_ == ftTime) return TimeToStr(d);
  return DateTimeToStr(d);
}

// The contents travel as the bytes of an AnsiString, and Size sets no limit here.
Variant TBlobField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  return Variant(value.AsString());
}

AnsiString TBlobField::FormatText(const Variant& value, bool displayText) const {
  return displayText ? AnsiString("(BLOB)") : value.AsString();
}

AnsiString TMemoField::FormatText(const Variant& value, bool displayText) const {
  return displayText ? AnsiString("(MEMO)") : value.AsString();
}

Variant TBinaryField::Convert(const Variant& value) const {
  if (NullOrEmpty(value)) return Null();
  AnsiString s = value.AsString();
  // Binary data is cut at the exact byte, with no regard for double-byte characters; a shorter
  // value is kept without padding.
  if (size_ > 0 && s.size() > std::size_t(size_)) s.resize(std::size_t(size_));
  return Variant(std::move(s));
}

// Runs before the TField destructor, so the nested dataset lets go of this field while it is still
// a complete TDataSetField.
TDataSetField::~TDataSetField() {
  if (nested_ != nullptr) nested_->SetDataSetField(nullptr);
}

bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

// Several types share a class, and the class constructor sets one type: a TStringField made for
// ftFixedChar starts out as ftString. Types without a case, such as ftADT, ftArray and
// ftReference, raise EDatabaseError.
TClass DefaultFieldClass(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
      return TStringField::StaticClass();
    case ftWideString:
      return TWideStringField::StaticClass();
    case ftSmallint:
      return TSmallintField::StaticClass();
    case ftInteger:
      return TIntegerField::StaticClass();
    case ftWord:
      return TWordField::StaticClass();
    case ftAutoInc:
      return TAutoIncField::StaticClass();
    case ftLargeint:
      return TLargeintField::StaticClass();
    case ftFloat:
      return TFloatField::StaticClass();
    case ftCurrency:
      return TCurrencyField::StaticClass();
    case ftBCD:
      return TBCDField::StaticClass();
    case ftBoolean:
      return TBooleanField::StaticClass();
    case ftDate:
      return TDateField::StaticClass();
    case ftTime:
      return TTimeField::StaticClass();
    case ftDateTime:
      return TDateTimeField::StaticClass();
    case ftMemo:
    case ftFmtMemo:
      return TMemoField::StaticClass();
    case ftBlob:
    case ftTypedBinary:
      return TBlobField::StaticClass();
    case ftGraphic:
      return TGraphicField::StaticClass();
    case ftBytes:
      return TBytesField::StaticClass();
    case ftVarBytes:
      return TVarBytesField::StaticClass();
    case ftDataSet:
      return TDataSetField::StaticClass();
    default:
      throw EDatabaseError(AnsiString("Field type not supported: ") + FieldTypeName(type));
  }
}

// ---------------------------------------------------------------------------

TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[std::size_t(index)];
}

// This is 32-bit FNV-1a over the name with ASCII letters raised to upper case, so "Name" and
// "NAME" hash alike. The folding has to agree with SameText, otherwise equal names would start at
// different slots. The Byte cast keeps characters above 127 from being sign-extended into the
// upper bits.
std::uint32_t TFields::HashName(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ Byte(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c)) * 16777619u;
  return h;
}

void TFields::BuildIndex() const {
  // The table is at least twice as large as the list: 4 fields take 8 slots and 5 take 16. Free
  // slots therefore always remain, and the open-ended probe loops here and in FindField rely on
  // reaching one. A power of two lets the mask stand in for a modulo.
  std::size_t capacity = 8;
  while (capacity < 2 * items_.size()) capacity *= 2;
  index_.assign(capacity, TSlot{0, 0});
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const AnsiString& name = items_[i]->FieldName;
    const std::uint32_t h = HashName(name);
    // Linear probing wraps at the end: with 8 slots, slot 7 is followed by slot 0. Different names
    // that meet move on to the next slot.
    for (std::size_t at = h & mask;; at = (at + 1) & mask) {
      TSlot& slot = index_[at];
      if (slot.position == 0) {
        slot = {h, std::uint32_t(i + 1)};
        break;
      }
      // The first field of a name keeps it.
      if (slot.hash == h && SameText(items_[slot.position - 1]->FieldName, name)) break;
    }
  }
  indexed_ = true;
}

// Although const, this may rebuild the mutable index, so simultaneous look-ups from several
// threads need a lock around them.
TField* TFields::FindField(std::string_view name) const {
  if (!indexed_) BuildIndex();
  const std::uint32_t h = HashName(name);
  const std::size_t mask = index_.size() - 1;
  for (std::size_t at = h & mask;; at = (at + 1) & mask) {
    const TSlot& slot = index_[at];
    if (slot.position == 0) break;
    // Comparing the stored hash first spares a text comparison for most of the unrelated names in
    // the probe path.
    if (slot.hash != h) continue;
    TField* f = items_[slot.position - 1];
    if (SameText(f->FieldName, name)) return f;
  }
  // Not indexed under that name, or renamed since: the list decides, and the
  // index is made again at the next look-up.
  for (TField* f : items_)
    if (SameText(f->FieldName, name)) {
      // Only a hit in the list drops the index, since it proves the index out of date. A name that
      // no field has leaves the index in place but costs a scan of the whole list each time.
      indexed_ = false;
      return f;
    }
  return nullptr;
}

// For names that must exist; where absence is a normal outcome, FindField returns nullptr instead
// of raising.
TField* TFields::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (f == nullptr) throw EDatabaseError("Field '" + AnsiString(name) + "' not found");
  return f;
}

// Compares pointers, not names, so two fields with the same FieldName keep separate positions.
int TFields::IndexOf(const TField* field) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == field) return int(i);
  return -1;
}

}  // namespace vcl
