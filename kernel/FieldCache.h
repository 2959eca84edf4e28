// TFieldCache: the fields of one dataset, each looked up by name once. Rules
// that read the same fields at every line ask here instead of searching the
// dataset's field list each time. Any change of the field list (a field
// added, freed, moved to another dataset or to another place: the list's
// version) empties the cache, so no field is watched one by one; a field
// renamed since is looked up again. A name the dataset lacks is remembered
// as missing until its field list changes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Component.h"

namespace dizo {

class TFieldCache : public vcl::TComponent {
 public:
  explicit TFieldCache(vcl::TDataSet* DataSet);
  ~TFieldCache() override;
  TFieldCache(const TFieldCache&) = delete;
  TFieldCache& operator=(const TFieldCache&) = delete;

  vcl::TDataSet* DataSet() const { return dataSet_; }
  // The field of that name, as the dataset's FindField finds it; nullptr
  // when there is none (or the dataset is gone).
  vcl::TField* Find(std::string_view Name);
  // Find, raising the dataset's EDatabaseError for a missing name.
  vcl::TField* ByName(std::string_view Name);
  // ByName for a name that is a C string, answered by its address when it
  // was asked for before (inline: the rules ask thousands of times a load).
  vcl::TField* ByName(const char* Name) {
    if (dataSet_ != nullptr && dataSet_->Fields().Version() == version_) {
      const TSlot* pair = PairOf(Name);
      if (pair[0].Name == Name && Holds(pair[0])) return pair[0].Field;
      if (pair[1].Name == Name && Holds(pair[1])) return pair[1].Field;
    }
    return ByNameAsked(Name);
  }
  // The data fields that hold a value of the record (nested dataset fields
  // left out), in the dataset's order.
  const std::vector<vcl::TField*>& RecordFields();
  // The record fields whose nulls a new record has filled (FillNullFields),
  // in the dataset's order, and the text each takes (NullFillText).
  const std::vector<vcl::TField*>& NullFillFields();
  const std::vector<const vcl::Variant*>& NullFillTexts();

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  // Empties the cache when the dataset's field list changed since it was
  // last emptied: every field kept was in the list at that version, so none
  // of them can have been freed while the version stays.
  void CheckList();
  void Clear();
  vcl::TDataSet* dataSet_;
  std::uint64_t version_ = ~std::uint64_t(0);
  // Names asked as texts and their answers (nullptr: missing), in the order
  // first asked; a name asked by address is kept in its slots alone. A
  // window asks a handful of names, so a scan that tells them apart by their
  // length and first bytes costs less than hashing the name asked.
  struct TNamed {
    std::uint64_t Head;  // the name's first 8 bytes, zero-padded
    std::string Name;
    vcl::TField* Field;
  };
  std::vector<TNamed> byName_;
  // The same answers by the address of the name asked for (a rule asks with
  // the same literal each time), one slot per address hash; a hit counts
  // only when the field still has exactly that name.
  struct TSlot {
    const char* Name = nullptr;
    std::size_t Length = 0;
    vcl::TField* Field = nullptr;
  };
  static constexpr int kSlotBits = 9;
  std::array<TSlot, std::size_t(1) << kSlotBits> byAddress_{};
  // The two slots of a name's address: Fibonacci hashing spreads the
  // literals, which lie a few bytes apart.
  TSlot* PairOf(const char* Name) {
    const std::uint64_t hash = std::uint64_t(reinterpret_cast<std::uintptr_t>(Name)) * 0x9E3779B97F4A7C15ull;
    return &byAddress_[std::size_t(hash >> (64 - kSlotBits)) & ~std::size_t(1)];
  }
  // Whether the slot's field is still of this dataset and of exactly the
  // name kept (its length kept with it: only the bytes are compared).
  bool Holds(const TSlot& Slot) const {
    return Slot.Field->DataSet() == dataSet_ && Slot.Field->FieldName.size() == Slot.Length &&
           std::memcmp(Slot.Field->FieldName.data(), Slot.Name, Slot.Length) == 0;
  }
  // ByName(const char*) past the slots: checks the field list, looks the
  // name up and keeps the answer in the name's slots.
  vcl::TField* ByNameAsked(const char* Name);
  std::vector<vcl::TField*> recordFields_;
  bool recordFieldsMade_ = false;
  void MakeNullFill();
  std::vector<vcl::TField*> nullFillFields_;
  std::vector<const vcl::Variant*> nullFillTexts_;
  bool nullFillMade_ = false;
};

}  // namespace dizo
