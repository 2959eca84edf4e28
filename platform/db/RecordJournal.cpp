#include "platform/db/RecordJournal.h"

#include <algorithm>

#include "platform/db/DataSet.h"

namespace vcl {

TRecordJournal::TRecordJournal(TDataSet* DataSet) : dataSet_(DataSet) {
  if (dataSet_ == nullptr) return;
  const bool editing = dataSet_->state_ == dsEdit || dataSet_->state_ == dsInsert;
  if (editing && !dataSet_->editBuffer_.empty()) {
    values_.resize(dataSet_->editBuffer_.size());
    kept_.assign(dataSet_->editBuffer_.size(), 0);
  } else {
    // Not edited: no write passes through an edit buffer to be kept from,
    // so the record is kept as the fields read it now.
    std::size_t columns = 0;
    for (TField* f : dataSet_->Fields())
      if (f->FieldKind == fkData && f->FieldNo() > 0 && !Is<TDataSetField>(f)) columns = std::max(columns, std::size_t(f->FieldNo()));
    values_.resize(columns);
    kept_.assign(columns, 0);
    if (dataSet_->Active())
      for (TField* f : dataSet_->Fields())
        if (f->FieldKind == fkData && f->FieldNo() > 0 && !Is<TDataSetField>(f)) {
          values_[std::size_t(f->FieldNo() - 1)] = f->Value();
          kept_[std::size_t(f->FieldNo() - 1)] = 1;
        }
  }
  dataSet_->journals_.push_back(this);
}

TRecordJournal::~TRecordJournal() {
  if (dataSet_ != nullptr) std::erase(dataSet_->journals_, this);
}

const Variant* TRecordJournal::Saved(const TField* Field) const {
  if (Field == nullptr || Field->FieldKind != fkData || Field->FieldNo() <= 0) return nullptr;
  const std::size_t column = std::size_t(Field->FieldNo() - 1);
  return column < kept_.size() && kept_[column] ? &values_[column] : nullptr;
}

void TRecordJournal::Keep(std::size_t Column, const Variant& Value) {
  if (Column >= kept_.size() || kept_[Column]) return;
  values_[Column] = Value;
  kept_[Column] = 1;
}

void TRecordJournal::KeepAll(const std::vector<Variant>& Buffer) {
  for (std::size_t c = 0; c < Buffer.size() && c < kept_.size(); ++c) Keep(c, Buffer[c]);
}

}  // namespace vcl
