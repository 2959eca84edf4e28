// What the change-order module's two editions share below their rules: the
// field definition tables and how they become fields, the elements of the
// validator's answers, a record kept as it was while a rule writes, and
// the short-lived detachments the rules use.
#pragma once

#include <optional>
#include <vector>

#include "kernel/knlStrings.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/RecordJournal.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"

namespace dizo::dizo27 {

using namespace vcl;

// --- Field definitions -------------------------------------------------------

enum : unsigned { fHidden = 1, fReadOnly = 2, fRight = 4 };

struct TFieldSpec {
  const char* Name;
  char Kind;  // 'T' text, 'F' float, 'M' memo, 'D' nested dataset
  int Size;
  const char* Label;
  int Width;
  unsigned Flags;
};

template <size_t N>
inline void AddFields(TComponent* Owner, TDataSet* DataSet, const TFieldSpec (&Specs)[N]) {
  for (const TFieldSpec& s : Specs) {
    TField* f = nullptr;
    switch (s.Kind) {
      case 'F':
        f = new TFloatField(Owner);
        break;
      case 'M':
        f = new TMemoField(Owner);
        break;
      case 'D':
        f = new TDataSetField(Owner);
        break;
      default:
        f = new TStringField(Owner);
        f->SetSize(s.Size);
        break;
    }
    f->FieldName = s.Name;
    f->SetName(DataSet->Name() + s.Name);
    if (*s.Label != '\0') f->SetDisplayLabel(s.Label);
    if (s.Width > 0) f->SetDisplayWidth(s.Width);
    f->Visible = (s.Flags & fHidden) == 0;
    f->ReadOnly = (s.Flags & fReadOnly) != 0;
    if (s.Flags & fRight) f->Alignment = taRightJustify;
    f->SetDataSet(DataSet);
  }
}

inline void AddUDFFields(TComponent* Owner, TDataSet* DataSet) {
  for (int i = 1; i <= 12; ++i) {
    auto* f = new TStringField(Owner);
    f->FieldName = "UDF" + ZeroPad(2, i);
    f->SetName(DataSet->Name() + f->FieldName);
    f->SetSize(255);
    f->Visible = false;
    f->SetDataSet(DataSet);
  }
  for (int i = 51; i <= 62; ++i) {
    auto* f = new TFloatField(Owner);
    f->FieldName = "UDF" + IntToStr(i);
    f->SetName(DataSet->Name() + f->FieldName);
    f->Visible = false;
    f->SetDataSet(DataSet);
  }
}

// --- Answers of the validator ---------------------------------------------------

// Element k (from 0) of a row that a look-up returned; Unassigned past its end.
inline Variant Element(const Variant& Row, int k) {
  if (!Row.IsArray()) return k == 0 ? Row : Variant();
  const int i = Row.LowBound(1) + k;
  return i <= Row.HighBound(1) ? Row.GetElement({i}) : Variant();
}

// Element(Row, k) as text, read in place.
inline AnsiString ElementText(const Variant& Row, int k) {
  if (!Row.IsArray()) return VarToStr(k == 0 ? Row : Variant());
  const int i = Row.LowBound(1) + k;
  return i <= Row.HighBound(1) ? VarToStr(Row[i]) : VarToStr(Variant());
}

// The texts of one row's elements, each made once however often it is
// read: a line of the bill writes the same element to several fields.
// Counting from the row's low bound, as ElementText does; Absolute counts
// by the array's own index instead (what is outside the row, or a row that
// is no array, is "").
class TRowTexts {
 public:
  enum TCounting { FromLowBound, Absolute };
  TRowTexts(const Variant& Row, TCounting Counting) : row_(Row), counting_(Counting) {
    if (row_.IsArray()) {
      low_ = row_.LowBound(1);
      high_ = row_.HighBound(1);
      if (high_ >= low_) texts_.resize(std::size_t(high_ - low_) + 1);
    }
  }
  // The text of element k, as ElementText(Row, k) (or, counted absolutely,
  // VarToStr(Row[k]) within the bounds) makes it.
  const AnsiString& operator[](int k) {
    if (!row_.IsArray()) {
      if (counting_ == FromLowBound && k == 0) {
        if (!plain_) plain_ = VarToStr(row_);
        return *plain_;
      }
      return empty_;
    }
    const int i = counting_ == FromLowBound ? low_ + k : k;
    if (i < low_ || i > high_) return empty_;
    std::optional<AnsiString>& text = texts_[std::size_t(i - low_)];
    if (!text) text = VarToStr(row_[i]);
    return *text;
  }

 private:
  const Variant& row_;
  TCounting counting_;
  int low_ = 0, high_ = -1;
  std::vector<std::optional<AnsiString>> texts_;
  std::optional<AnsiString> plain_;
  const AnsiString empty_;
};

// The count that a counted look-up puts first.
inline int CountOf(const Variant& Counted) {
  Integer n = 0;
  return TryStrToInt(ElementText(Counted, 0), n) ? n : 0;
}

// --- Keeping a record as it was ------------------------------------------------

// The values and read-only flags of the current record of a dataset. Unless
// released, the destructor writes them back (the field rules detached), so
// that a rule whose nested assignment aborts leaves the record as it was
// before the entry. Skip names the field being validated, which the
// dataset itself restores. The values come from the dataset's journal of
// the record, which keeps only what is written meanwhile: a field not
// written still holds its value.
class TRecordGuard {
 public:
  // Fields: the dataset's data fields that hold a value of the record (nested
  // dataset fields left out), as a field cache keeps them.
  TRecordGuard(TDataSet* DataSet, TField* Skip, const std::vector<TField*>& Fields)
      : dataSet_(DataSet), skip_(Skip), fields_(Fields), journal_(DataSet) {
    readOnly_.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) readOnly_[i] = fields_[i]->ReadOnly;
  }
  TRecordGuard(const TRecordGuard&) = delete;
  TRecordGuard& operator=(const TRecordGuard&) = delete;
  ~TRecordGuard() { Restore(); }
  void Release() { released_ = true; }

 private:
  void Restore() {
    if (released_) return;
    if (dataSet_->State() != dsEdit && dataSet_->State() != dsInsert) return;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      TField* field = fields_[i];
      if (field == skip_) continue;
      // Asked at each field: a value put back may have its OnChange write
      // another field, which the journal then keeps as it was.
      if (const Variant* saved = journal_.Saved(field)) {
        try {
          field->ReadOnly = false;
          const TFieldNotifyEvent validate = field->OnValidate;
          field->OnValidate = nullptr;
          struct TRestore {
            TField* f;
            TFieldNotifyEvent v;
            ~TRestore() { f->OnValidate = v; }
          } restore{field, validate};
          if (!VarSameValue(field->Value(), *saved)) field->SetValue(*saved);
        } catch (const std::exception&) {
          // Putting back a value it held a moment ago cannot fail; if it does,
          // the other fields are still restored.
        }
      }
      field->ReadOnly = readOnly_[i] != 0;
    }
  }
  TDataSet* dataSet_;
  TField* skip_;
  std::vector<TField*> fields_;
  vcl::TRecordJournal journal_;
  // One byte a flag: written at every guard, read only when it restores.
  std::vector<char> readOnly_;
  bool released_ = false;
};

// Runs with a dataset's controls disabled, enabled again on every path.
struct TControlsOff {
  explicit TControlsOff(TDataSet* d) : ds(d) { ds->DisableControls(); }
  ~TControlsOff() { ds->EnableControls(); }
  TDataSet* ds;
};

// An event slot detached for a while and put back on every path.
template <class TEventT>
struct TDetached {
  TDetached(TEventT& e) : slot(e), saved(e) { slot = nullptr; }
  ~TDetached() { slot = saved; }
  TEventT& slot;
  TEventT saved;
};

// Whether an item attribute is the configurable kind whose bill offers
// default selections: "C" in edition 9.0, "F" (feature) or "O" (option) in
// edition 5.0.
inline bool IsConfigurableAttribute(const AnsiString& Attribute, int Edition) {
  return Edition == 50 ? Attribute == "F" || Attribute == "O" : Attribute == "C";
}

}  // namespace dizo::dizo27
