// TRecordJournal: the values the current record of a dataset held when the
// journal began, kept only for the fields written since. A rule that must
// put a record back as it was asks here instead of copying every value of
// the record beforehand: a write keeps the value it replaces (the first
// write of each field only), and an edit buffer that is loaded again,
// posted or cancelled keeps all the values still unkept first. A journal
// begun while the dataset does not edit keeps the whole record at once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/Variant.h"

namespace vcl {

class TDataSet;
class TField;

class TRecordJournal {
 public:
  explicit TRecordJournal(TDataSet* DataSet);
  ~TRecordJournal();
  TRecordJournal(const TRecordJournal&) = delete;
  TRecordJournal& operator=(const TRecordJournal&) = delete;

  // The value Field held when the journal began, or nullptr when it has not
  // been written since (its value is still that one).
  const Variant* Saved(const TField* Field) const;

 private:
  friend class TDataSet;
  void Keep(std::size_t Column, const Variant& Value);
  void KeepAll(const std::vector<Variant>& Buffer);
  TDataSet* dataSet_;
  // The values kept, in the order kept (room for one per column made at
  // once, so that they never move), and by column 1 + the index of its
  // value there (0 when not kept).
  std::vector<Variant> values_;
  std::vector<std::uint32_t> kept_;
  void Put(std::size_t Column, const Variant& Value);
};

}  // namespace vcl
