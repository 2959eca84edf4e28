/*
 * Registers with a dataset and holds replaced values by column, so that Saved can tell what a
 * field held at the start; during an edit it begins empty and fills through Keep and KeepAll,
 * otherwise the constructor stores the current values.
 */
#include "platform/db/RecordJournal.h"

#include <algorithm>

#include "platform/db/DataSet.h"

namespace vcl {

TRecordJournal::TRecordJournal(TDataSet* DataSet) : dataSet_(DataSet) {
  if (dataSet_ == nullptr) return;
  const bool editing = dataSet_->state_ == dsEdit || dataSet_->state_ == dsInsert;
  if (editing && !dataSet_->editBuffer_.empty()) {
    // Reserving one place per column keeps the pointers returned by Saved valid across later Keep
    // calls.
    values_.reserve(dataSet_->editBuffer_.size());
    kept_.assign(dataSet_->editBuffer_.size(), 0);
  } else {
    // Not edited: no write passes through an edit buffer to be kept from,
    // so the record is kept as the fields read it now.
    std::size_t columns = 0;
    for (TField* f : dataSet_->Fields())
      if (f->FieldKind == fkData && f->FieldNo() > 0 && !Is<TDataSetField>(f))
        columns = std::max(columns, std::size_t(f->FieldNo()));
    values_.reserve(columns);
    kept_.assign(columns, 0);
    if (dataSet_->Active())
      for (TField* f : dataSet_->Fields())
        if (f->FieldKind == fkData && f->FieldNo() > 0 && !Is<TDataSetField>(f))
          Put(std::size_t(f->FieldNo() - 1), f->Value());
  }
  dataSet_->journals_.push_back(this);
}

TRecordJournal::~TRecordJournal() {
  if (dataSet_ != nullptr) std::erase(dataSet_->journals_, this);
}

const Variant* TRecordJournal::Saved(const TField* Field) const {
  if (Field == nullptr || Field->FieldKind != fkData || Field->FieldNo() <= 0) return nullptr;
  const std::size_t column = std::size_t(Field->FieldNo() - 1);
  // The stored number is one too high so that 0 can mean not kept: a 2 at column 4 points to
  // values_[1].
  return column < kept_.size() && kept_[column] != 0 ? &values_[kept_[column] - 1] : nullptr;
}

void TRecordJournal::Put(std::size_t Column, const Variant& Value) {
  // Keep filters this case out; the constructor reaches it when two fields share a FieldNo, and
  // the later value wins.
  if (kept_[Column] != 0) {
    values_[kept_[Column] - 1] = Value;
    return;
  }
  values_.push_back(Value);
  kept_[Column] = std::uint32_t(values_.size());
}

void TRecordJournal::Keep(std::size_t Column, const Variant& Value) {
  if (Column >= kept_.size() || kept_[Column] != 0) return;
  Put(Column, Value);
}

void TRecordJournal::KeepAll(const std::vector<Variant>& Buffer) {
  for (std::size_t c = 0; c < Buffer.size() && c < kept_.size(); ++c) Keep(c, Buffer[c]);
}

}  // namespace vcl
