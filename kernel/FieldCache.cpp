#include "kernel/FieldCache.h"

#include <algorithm>

#include "kernel/knlDataSets.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// The first 8 bytes of a name, zero-padded.
std::uint64_t HeadOf(std::string_view Name) {
  std::uint64_t head = 0;
  if (!Name.empty()) std::memcpy(&head, Name.data(), std::min(Name.size(), sizeof head));
  return head;
}

}  // namespace

TFieldCache::TFieldCache(TDataSet* DataSet) : TComponent(nullptr), dataSet_(DataSet) {
  if (dataSet_ != nullptr) dataSet_->FreeNotification(this);
}

TFieldCache::~TFieldCache() = default;

void TFieldCache::Clear() {
  byName_.clear();
  byAddress_.fill(TSlot());
  recordFields_.clear();
  recordFieldsMade_ = false;
  nullFillFields_.clear();
  nullFillTexts_.clear();
  nullFillMade_ = false;
  version_ = dataSet_ != nullptr ? dataSet_->Fields().Version() : ~std::uint64_t(0);
}

void TFieldCache::CheckList() {
  if (dataSet_ == nullptr || dataSet_->Fields().Version() != version_) Clear();
}

void TFieldCache::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only the dataset is watched; its fields are followed by the list's version.
  if (Operation != opRemove || AComponent != dataSet_) return;
  dataSet_ = nullptr;
  Clear();
}

TField* TFieldCache::Find(std::string_view Name) {
  CheckList();
  if (dataSet_ == nullptr) return nullptr;
  const std::uint64_t head = HeadOf(Name);
  for (TNamed& named : byName_) {
    // The same length and first bytes: the same name, if no longer than those.
    if (named.Head != head || named.Name.size() != Name.size()) continue;
    if (Name.size() > sizeof head && named.Name != Name) continue;
    TField* f = named.Field;
    // A field renamed since is looked up again.
    if (f == nullptr || (f->DataSet() == dataSet_ && (f->FieldName == Name || SameText(f->FieldName, Name))))
      return f;
    named.Field = dataSet_->FindField(Name);
    return named.Field;
  }
  TField* f = dataSet_->FindField(Name);
  byName_.push_back({head, std::string(Name), f});
  return f;
}

TField* TFieldCache::ByName(std::string_view Name) {
  if (TField* f = Find(Name)) return f;
  if (dataSet_ != nullptr) return dataSet_->FieldByName(Name);
  throw EDatabaseError("Field '" + AnsiString(Name) + "' not found");
}

TField* TFieldCache::ByNameAsked(const char* Name) {
  // The slots were asked while the list stayed; a list changed empties them.
  CheckList();
  TSlot* pair = PairOf(Name);
  const std::string_view name(Name);
  // Asked of the dataset itself: a name asked by address is kept in its
  // slots, not also among the names asked as texts.
  TField* f = dataSet_ != nullptr ? dataSet_->FindField(name) : nullptr;
  if (f == nullptr) return ByName(name);
  // Only a field of exactly that name is remembered by address; the newest
  // takes the first slot, the one there moves to the second.
  if (f->FieldName == name) {
    if (pair[0].Name != Name) pair[1] = pair[0];
    pair[0] = {Name, name.size(), f};
  }
  return f;
}

const std::vector<TField*>& TFieldCache::RecordFields() {
  CheckList();
  if (!recordFieldsMade_ && dataSet_ != nullptr) {
    for (TField* f : dataSet_->Fields())
      if (f->FieldKind == fkData && !Is<TDataSetField>(f)) recordFields_.push_back(f);
    recordFieldsMade_ = true;
  }
  return recordFields_;
}

void TFieldCache::MakeNullFill() {
  const std::vector<TField*>& fields = RecordFields();
  if (nullFillMade_) return;
  for (TField* f : fields)
    if (const Variant* text = NullFillText(f)) {
      nullFillFields_.push_back(f);
      nullFillTexts_.push_back(text);
    }
  nullFillMade_ = dataSet_ != nullptr;
}

const std::vector<TField*>& TFieldCache::NullFillFields() {
  CheckList();
  MakeNullFill();
  return nullFillFields_;
}

const std::vector<const Variant*>& TFieldCache::NullFillTexts() {
  CheckList();
  MakeNullFill();
  return nullFillTexts_;
}

}  // namespace dizo
