#include "platform/db/ClientDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/automation/Automation.h"
#include "platform/db/DataPacket.h"
#include "platform/db/FilterExpr.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomClientDataSet)
VCL_IMPLEMENT_CLASS(TClientDataSet)

TCustomClientDataSet::TCustomClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TCustomClientDataSet::~TCustomClientDataSet() {
  SetComponentState(csDestroying, true);
  try {
    if (Active()) Close();
  } catch (...) {
  }
}

void TCustomClientDataSet::SetRemoteServer(TCustomRemoteServer* value) {
  if (value == remoteServer_) return;
  if (remoteServer_ != nullptr) RemoveFreeNotification(remoteServer_);
  remoteServer_ = value;
  if (value != nullptr) FreeNotification(value);
}

void TCustomClientDataSet::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == remoteServer_) remoteServer_ = nullptr;
  if (component == cloneMaster_) {
    cloneMaster_ = nullptr;
    if (Active() && !ComponentState().Contains(csDestroying)) Close();
  }
}

// ---------------------------------------------------------------------------
// Opening

void TCustomClientDataSet::OpenStore(std::shared_ptr<TRowStore> store) {
  store_ = std::move(store);
  layout_ = store_->Layout().get();
  nestedSlot_ = -1;
  BindFields(*layout_);
}

void TCustomClientDataSet::InternalOpen() {
  view_.clear();
  viewVersion_ = 0;
  viewList_ = nullptr;
  cur_ = -1;
  if (cloneSource_ != nullptr) {
    TCustomClientDataSet* src = cloneSource_;
    store_ = src->store_;
    layout_ = src->layout_;
    nestedSlot_ = src->nestedSlot_;
    cloneMaster_ = src->nestedSlot_ >= 0 ? src->MasterCursor() : nullptr;
    if (cloneMaster_ != nullptr) FreeNotification(cloneMaster_);
    BindFields(*layout_);
  } else if (DataSetField() != nullptr) {
    TDataSet* m = DataSetField()->DataSet();
    auto* master = As<TCustomClientDataSet>(m);
    if (master == nullptr || !master->Active())
      throw EDatabaseError(Name() + ": The master dataset of a nested dataset must be open");
    const TColumn& col = master->layout_->Columns.at(std::size_t(DataSetField()->FieldNo() - 1));
    store_ = master->store_;
    layout_ = col.Nested.get();
    nestedSlot_ = int(col.Slot);
    BindFields(*layout_);
  } else if (pendingStore_) {
    OpenStore(std::move(pendingStore_));
    pendingStore_.reset();
    allFetched_ = true;
  } else if (!pendingData_.IsEmpty()) {
    Variant data = std::move(pendingData_);
    pendingData_.Clear();
    OpenStore(DecodeDataPacket(data));
    allFetched_ = true;
  } else if (!ProviderName.empty()) {
    // Fetch into a new store; nothing is kept when the packet is bad.
    std::vector<Variant> args;
    Variant recsOut = 0, params = params_.ToVariant(), owner;
    Variant cmd = Variant(CommandText);
    args.push_back(Variant(ProviderName));
    args.push_back(Variant(int(PacketRecords)));
    args.push_back(Variant::ByRef(recsOut));
    args.push_back(Variant(int(grMetaData | grReset)));
    args.push_back(cmd);
    args.push_back(Variant::ByRef(params));
    args.push_back(Variant::ByRef(owner));
    Variant packet = CallProvider("AS_GetRecords", args);
    auto store = DecodeDataPacket(packet);
    std::size_t n = store->Top().size();
    OpenStore(std::move(store));
    params_.FromVariant(params);
    ownerData_ = owner;
    allFetched_ = PacketRecords < 0 || int(n) < PacketRecords;
  } else {
    throw EDatabaseError(Name() + ": Missing data provider or data packet");
  }
  FilterChanged();
  EnsureView();
  cur_ = view_.empty() ? -1 : 0;
}

void TCustomClientDataSet::InternalClose() {
  if (pending_ != nullptr && store_) store_->DiscardPending(pending_);
  pending_ = nullptr;
  editRow_ = nullptr;
  view_.clear();
  viewList_ = nullptr;
  cur_ = -1;
  if (cloneMaster_ != nullptr) RemoveFreeNotification(cloneMaster_);
  cloneMaster_ = nullptr;
  store_.reset();
  layout_ = nullptr;
  nestedSlot_ = -1;
}

void TCustomClientDataSet::CreateDataSet() {
  CheckInactive();
  if (FieldDefs().Count() == 0) {
    // Definitions from the persistent data fields.
    for (TField* f : Fields()) {
      if (f->FieldKind != fkData) continue;
      TFieldDef* d = FieldDefs().Add(f->FieldName, f->DataType(), f->Size(), f->Required);
      if (auto* df = As<TDataSetField>(f); df && df->NestedDataSet()) {
        TDataSet* n = df->NestedDataSet();
        if (n->FieldDefs().Count() == 0)
          for (TField* g : n->Fields())
            if (g->FieldKind == fkData)
              n->FieldDefs().Add(g->FieldName, g->DataType(), g->Size(), g->Required);
        d->ChildDefs().Assign(&n->FieldDefs());
      }
    }
  }
  auto layout = LayoutFromFieldDefs(FieldDefs());
  auto store = std::make_shared<TRowStore>(layout);
  TPacketWriter w(pkData);
  w.WriteLayout(*layout);
  w.WriteU32(0);
  pendingData_ = w.Finish();
  Open();
}

void TCustomClientDataSet::EmptyDataSet() {
  CheckActive();
  CheckBrowseMode();
  TRowList* list = ParentList();
  if (list == nullptr) return;
  std::vector<TRowNode*> rows;
  for (auto& r : *list)
    if (r->Status != usDeleted) rows.push_back(r.get());
  for (TRowNode* r : rows) store_->Delete(r);
  RefreshAll();
}

Variant TCustomClientDataSet::Data() {
  if (!Active()) return Variant();
  CheckBrowseMode();
  return EncodeDataPacket(*store_);
}

void TCustomClientDataSet::SetData(const Variant& packet) {
  // Decode first: a bad packet leaves the dataset as it was.
  SetDataStore(DecodeDataPacket(packet));
}

void TCustomClientDataSet::SetDataStore(std::shared_ptr<TRowStore> store) {
  if (Active()) Close();
  pendingStore_ = std::move(store);
  Open();
}

std::size_t TCustomClientDataSet::DataSize() const { return store_ ? store_->MemoryUsed() : 0; }

// ---------------------------------------------------------------------------
// The view

TCustomClientDataSet* TCustomClientDataSet::MasterCursor() {
  if (cloneMaster_ != nullptr) return cloneMaster_;
  if (DataSetField() != nullptr) return As<TCustomClientDataSet>(DataSetField()->DataSet());
  return nullptr;
}

TCustomClientDataSet* TCustomClientDataSet::TopDataSet() {
  TCustomClientDataSet* d = this;
  while (TCustomClientDataSet* m = d->MasterCursor()) d = m;
  return d;
}

TRowList* TCustomClientDataSet::ParentList() {
  if (!store_) return nullptr;
  if (nestedSlot_ < 0) return &store_->Top();
  TCustomClientDataSet* m = MasterCursor();
  if (m == nullptr || !m->Active()) return nullptr;
  TRowNode* row = m->CurrentRow();
  if (row == nullptr) return nullptr;
  return &row->Details[std::size_t(nestedSlot_)];
}

TRowNode* TCustomClientDataSet::CurrentRow() {
  if (!Active() && !opening_) return nullptr;
  if (pending_ != nullptr) return pending_;
  EnsureView();
  return cur_ >= 0 && cur_ < int(view_.size()) ? view_[std::size_t(cur_)] : nullptr;
}

bool TCustomClientDataSet::Accept(TRowNode* row) {
  if (row->Status == usDeleted) return false;
  if (row->Pending) return row == pending_;
  if (!Filtered() || (!filterExpr_ && !OnFilterRecord)) return true;
  if (row == pending_) return true;
  TRowNode* saved = readRow_;
  readRow_ = row;
  InvalidateCalc();
  bool accept = true;
  try {
    if (filterExpr_) {
      // Data fields are read from the row itself, so that a filter set
      // before opening applies while the dataset opens.
      accept = filterExpr_->Evaluate(
          [this](const AnsiString& name) {
            TField* f = FieldByName(name);
            return f->FieldKind == fkData ? ReadField(f) : f->Value();
          },
          FilterOptions());
    }
    if (accept && OnFilterRecord) {
      TDataSetState s = State();
      (void)s;
      OnFilterRecord(this, accept);
    }
  } catch (...) {
    readRow_ = saved;
    InvalidateCalc();
    throw;
  }
  readRow_ = saved;
  InvalidateCalc();
  return accept;
}

void TCustomClientDataSet::EnsureView() {
  if (!store_) return;
  TRowList* list = ParentList();
  if (list == viewList_ && viewVersion_ == store_->Version()) return;
  bool masterMoved = list != viewList_;
  TRowNode* current =
      cur_ >= 0 && cur_ < int(view_.size()) && !masterMoved ? view_[std::size_t(cur_)] : nullptr;
  std::uint32_t currentId = 0;
  // The row may have been freed; remember its id, found again by id only.
  if (current != nullptr) {
    bool alive = false;
    for (auto& r : *list)
      if (r.get() == current) alive = true;
    currentId = alive ? current->Id : 0;
  }
  int oldIndex = cur_;
  viewList_ = list;
  viewVersion_ = store_->Version();
  RebuildView();
  if (masterMoved) {
    cur_ = view_.empty() ? -1 : 0;
    return;
  }
  cur_ = -1;
  if (currentId != 0)
    for (std::size_t i = 0; i < view_.size(); ++i)
      if (view_[i]->Id == currentId) cur_ = int(i);
  if (cur_ < 0 && !view_.empty()) cur_ = std::clamp(oldIndex, 0, int(view_.size()) - 1);
}

void TCustomClientDataSet::RebuildView() {
  view_.clear();
  if (viewList_ == nullptr) return;
  view_.reserve(viewList_->size());
  for (auto& r : *viewList_)
    if (Accept(r.get())) view_.push_back(r.get());
  if (sortKeys_.empty()) return;
  const TRecordLayout& layout = *layout_;
  std::stable_sort(view_.begin(), view_.end(), [&](const TRowNode* a, const TRowNode* b) {
    for (const TSortKey& k : sortKeys_) {
      Variant va = a->Cur.Get(layout, k.Column), vb = b->Cur.Get(layout, k.Column);
      int c;
      bool na = va.IsNull(), nb = vb.IsNull();
      if (na || nb) {
        c = na == nb ? 0 : (na ? -1 : 1);
      } else if (VarIsStr(va)) {
        c = k.CaseInsensitive ? AnsiCompareText(va.AsString(), vb.AsString())
                              : CompareStr(va.AsString(), vb.AsString());
      } else {
        c = va == vb ? 0 : (va < vb ? -1 : 1);
      }
      if (c != 0) return k.Descending ? c > 0 : c < 0;
    }
    return false;
  });
}

void TCustomClientDataSet::RefreshAll() {
  if (store_) store_->Touch();
  EnsureView();
}

int TCustomClientDataSet::ViewCount() {
  EnsureView();
  return int(view_.size());
}

int TCustomClientDataSet::ViewIndex() {
  EnsureView();
  return cur_;
}

void TCustomClientDataSet::SetViewIndex(int index) {
  EnsureView();
  cur_ = view_.empty() ? -1 : std::clamp(index, 0, int(view_.size()) - 1);
}

void TCustomClientDataSet::Reposition(TRowNode* row) {
  EnsureView();
  for (std::size_t i = 0; i < view_.size(); ++i)
    if (view_[i] == row) cur_ = int(i);
}

void TCustomClientDataSet::FilterChanged() {
  filterExpr_.reset();
  if (Filtered() && !Trim(Filter()).empty()) {
    filterExpr_ = std::make_unique<TFilterExpression>(Filter());
    for (AnsiString n : filterExpr_->FieldNames())
      if (FindField(n) == nullptr) {
        filterExpr_.reset();
        throw EDatabaseError(Name() + ": Field '" + n + "' not found");
      }
  }
  if (!store_) return;
  viewVersion_ = 0;
  EnsureView();
  if (Active() && !opening_) {
    cur_ = view_.empty() ? -1 : 0;
    SetBofEof(true, view_.empty());
    RecordMoved(true);
  }
}

void TCustomClientDataSet::MasterChanged() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  EnsureView();
  TDataSet::MasterChanged();
}

// ---------------------------------------------------------------------------
// Orders

void TCustomClientDataSet::BuildSortKeys() {
  sortKeys_.clear();
  if (layout_ == nullptr) return;
  AnsiString fields, desc, caseIns;
  bool allDesc = false, allCaseIns = false;
  if (!indexFieldNames_.empty()) {
    fields = indexFieldNames_;
  } else if (!indexName_.empty()) {
    TIndexDef* d = indexDefs_.Find(indexName_);
    fields = d->Fields;
    desc = d->DescFields;
    caseIns = d->CaseInsFields;
    allDesc = d->Options.Contains(ixDescending);
    allCaseIns = d->Options.Contains(ixCaseInsensitive);
  }
  auto descNames = SplitFieldNames(desc), ciNames = SplitFieldNames(caseIns);
  auto in = [](const std::vector<AnsiString>& v, const AnsiString& n) {
    return std::any_of(v.begin(), v.end(), [&](const AnsiString& x) { return SameText(x, n); });
  };
  for (const AnsiString& n : SplitFieldNames(fields)) {
    int c = layout_->IndexOf(n);
    if (c < 0 || layout_->Columns[std::size_t(c)].Storage == TStorage::Nested)
      throw EDatabaseError(Name() + ": Field '" + n + "' not found");
    sortKeys_.push_back({c, allDesc || in(descNames, n), allCaseIns || in(ciNames, n)});
  }
}

void TCustomClientDataSet::SetIndexFieldNames(const AnsiString& value) {
  ChangeOrder(value, value.empty() ? indexName_ : AnsiString());
}

void TCustomClientDataSet::SetIndexName(const AnsiString& value) {
  if (!value.empty()) indexDefs_.Find(value);
  ChangeOrder(value.empty() ? indexFieldNames_ : AnsiString(), value);
}

// Switches to the order of fieldNames or indexName; a failure restores the
// previous order, so the view never stays half-sorted.
void TCustomClientDataSet::ChangeOrder(const AnsiString& fieldNames, const AnsiString& indexName) {
  AnsiString oldNames = indexFieldNames_, oldName = indexName_;
  indexFieldNames_ = fieldNames;
  indexName_ = indexName;
  if (!Active()) return;
  CheckBrowseMode();
  try {
    BuildSortKeys();
  } catch (...) {
    indexFieldNames_ = oldNames;
    indexName_ = oldName;
    BuildSortKeys();
    throw;
  }
  viewVersion_ = 0;
  EnsureView();
  DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------
// Field values

Variant TCustomClientDataSet::ReadField(const TField* field) {
  TRowNode* row = readRow_ != nullptr ? readRow_ : CurrentRow();
  if (row == nullptr || field->column_ < 0) return Null();
  if (row == pending_ && !EditBuffer().empty()) return EditBuffer()[std::size_t(field->column_)];
  return row->Cur.Get(*layout_, field->column_);
}

Variant TCustomClientDataSet::ReadOldField(const TField* field) {
  TRowNode* row = CurrentRow();
  if (row == nullptr || field->column_ < 0) return Null();
  if (row->Status == usInserted) return Null();
  const TRowData& data = row->Orig.Empty() ? row->Cur : row->Orig;
  return data.Get(*layout_, field->column_);
}

void TCustomClientDataSet::InternalEdit() {
  editRow_ = CurrentRow();
  if (editRow_ == nullptr)
    throw EDatabaseError(Name() + ": Cannot perform this operation on an empty dataset");
  editRow_->Cur.Unpack(*layout_, EditBuffer());
}

void TCustomClientDataSet::InternalInsert(bool append) {
  TRowList* list = ParentList();
  if (list == nullptr) throw EDatabaseError(Name() + ": The master dataset has no current record");
  TRowNode* parent = nestedSlot_ >= 0 ? MasterCursor()->CurrentRow() : nullptr;
  std::size_t position = list->size();
  TRowNode* current = CurrentRow();
  if (!append && current != nullptr)
    for (std::size_t i = 0; i < list->size(); ++i)
      if ((*list)[i].get() == current) position = i;
  auto row = store_->NewRow(*layout_, TRowData(), parent);
  EditBuffer().assign(layout_->Columns.size(), Null());
  for (std::size_t i = 0; i < layout_->Columns.size(); ++i)
    if (layout_->Columns[i].Storage == TStorage::Nested) EditBuffer()[i] = Variant();
  pending_ = store_->InsertPending(*list, position, std::move(row));
  Reposition(pending_);
}

void TCustomClientDataSet::InternalPost() {
  if (State() == dsInsert) {
    TRowNode* row = pending_;
    store_->PostInsert(row, TRowData::Build(*layout_, EditBuffer()));
    pending_ = nullptr;
    EditBuffer().clear();
    Reposition(row);
  } else {
    TRowNode* row = editRow_;
    TRowData data = TRowData::Build(*layout_, EditBuffer());
    bool changed = false;
    for (std::size_t i = 0; i < layout_->Columns.size() && !changed; ++i)
      changed = !data.SameValue(*layout_, int(i), row->Cur);
    if (changed) store_->Modify(row, std::move(data));
    editRow_ = nullptr;
    EditBuffer().clear();
    Reposition(row);
  }
}

void TCustomClientDataSet::InternalCancel() {
  if (pending_ != nullptr) {
    int index = cur_;
    store_->DiscardPending(pending_);
    pending_ = nullptr;
    EnsureView();
    if (!view_.empty()) cur_ = std::clamp(index, 0, int(view_.size()) - 1);
  }
  editRow_ = nullptr;
  EditBuffer().clear();
}

void TCustomClientDataSet::InternalDelete() {
  TRowNode* row = CurrentRow();
  if (row == nullptr) return;
  int index = cur_;
  store_->Delete(row);
  EnsureView();
  cur_ = view_.empty() ? -1 : std::clamp(index, 0, int(view_.size()) - 1);
}

// ---------------------------------------------------------------------------
// Bookmarks and searching

TBookmark TCustomClientDataSet::InternalBookmark() {
  TRowNode* row = CurrentRow();
  if (row == nullptr) return {};
  TBookmark b(4);
  std::memcpy(b.data(), &row->Id, 4);
  return b;
}

int TCustomClientDataSet::BookmarkIndex(const TBookmark& bookmark) {
  if (bookmark.size() != 4) return -1;
  std::uint32_t id;
  std::memcpy(&id, bookmark.data(), 4);
  EnsureView();
  for (std::size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->Id == id) return int(i);
  return -1;
}

namespace {

bool KeyMatches(const Variant& value, const Variant& key, TLocateOptions options) {
  bool vn = value.IsNull() || value.IsEmpty(), kn = key.IsNull() || key.IsEmpty();
  if (vn || kn) return vn && kn;
  if (VarIsStr(value) || VarIsStr(key)) {
    AnsiString v = VarToStr(value), k = VarToStr(key);
    if (options.Contains(loPartialKey) && v.size() > k.size()) v.resize(k.size());
    return options.Contains(loCaseInsensitive) ? AnsiSameText(v, k) : v == k;
  }
  try {
    return value == key;
  } catch (const EVariantError&) {
    return false;
  }
}

}  // namespace

bool TCustomClientDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues,
                                  TLocateOptions options) {
  CheckBrowseMode();
  auto names = SplitFieldNames(keyFields);
  std::vector<TField*> fields;
  for (auto& n : names) fields.push_back(FieldByName(n));
  std::vector<Variant> keys;
  if (fields.size() == 1 && !(keyValues.IsArray())) {
    keys.push_back(keyValues);
  } else {
    if (!keyValues.IsArray() || keyValues.ElementCount() != int(fields.size()))
      throw EDatabaseError(Name() + ": Locate needs one key value per field");
    for (int i = 0; i < int(fields.size()); ++i)
      keys.push_back(keyValues.GetElement({keyValues.LowBound(1) + i}));
  }
  EnsureView();
  for (std::size_t i = 0; i < view_.size(); ++i) {
    readRow_ = view_[i];
    InvalidateCalc();
    bool match = true;
    try {
      for (std::size_t k = 0; k < fields.size() && match; ++k)
        match = KeyMatches(fields[k]->Value(), keys[k], options);
    } catch (...) {
      readRow_ = nullptr;
      throw;
    }
    readRow_ = nullptr;
    if (match) {
      InvalidateCalc();
      if (int(i) != cur_) {
        if (BeforeScroll) BeforeScroll(this);
        cur_ = int(i);
        SetBofEof(false, false);
        RecordMoved(true);
      }
      return true;
    }
  }
  InvalidateCalc();
  return false;
}

Variant TCustomClientDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues,
                                     const AnsiString& resultFields) {
  CheckActive();
  auto names = SplitFieldNames(keyFields);
  std::vector<TField*> fields;
  for (auto& n : names) fields.push_back(FieldByName(n));
  std::vector<TField*> results;
  for (auto& n : SplitFieldNames(resultFields)) results.push_back(FieldByName(n));
  std::vector<Variant> keys;
  if (fields.size() == 1 && !keyValues.IsArray()) {
    keys.push_back(keyValues);
  } else {
    if (!keyValues.IsArray() || keyValues.ElementCount() != int(fields.size()))
      throw EDatabaseError(Name() + ": Lookup needs one key value per field");
    for (int i = 0; i < int(fields.size()); ++i)
      keys.push_back(keyValues.GetElement({keyValues.LowBound(1) + i}));
  }
  EnsureView();
  Variant result = Null();
  for (TRowNode* row : view_) {
    readRow_ = row;
    InvalidateCalc();
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k)
      match = KeyMatches(fields[k]->Value(), keys[k], {});
    if (match) {
      if (results.size() == 1) {
        result = results[0]->Value();
      } else {
        std::vector<Variant> values;
        for (TField* f : results) values.push_back(f->Value());
        result = VarArrayOf(std::move(values));
      }
      break;
    }
  }
  readRow_ = nullptr;
  InvalidateCalc();
  return result;
}

// ---------------------------------------------------------------------------
// Clones

void TCustomClientDataSet::CloneCursor(TCustomClientDataSet* source, bool reset, bool keepSettings) {
  if (source == nullptr || !source->Active())
    throw EDatabaseError(Name() + ": Cannot clone a closed dataset");
  if (Active()) Close();
  if (!reset && keepSettings) {
    SetFilter(source->Filter());
    SetFilterOptions(source->FilterOptions());
    SetFiltered(source->Filtered());
    OnFilterRecord = source->OnFilterRecord;
    indexDefs_.Clear();
    for (int i = 0; i < source->indexDefs_.Count(); ++i) {
      TIndexDef* s = source->indexDefs_[i];
      TIndexDef* d = indexDefs_.Add(s->Name, s->Fields, s->Options);
      d->DescFields = s->DescFields;
      d->CaseInsFields = s->CaseInsFields;
    }
    indexFieldNames_ = source->indexFieldNames_;
    indexName_ = source->indexName_;
  } else {
    SetFiltered(false);
    indexFieldNames_.clear();
    indexName_.clear();
  }
  ProviderName = source->ProviderName;
  SetRemoteServer(source->remoteServer_);
  TBookmark at = reset ? TBookmark() : source->GetBookmark();
  cloneSource_ = source;
  try {
    Open();
  } catch (...) {
    cloneSource_ = nullptr;
    throw;
  }
  cloneSource_ = nullptr;
  if (!at.empty() && BookmarkValid(at)) GotoBookmark(at);
}

// ---------------------------------------------------------------------------
// Packets and the provider

Variant TCustomClientDataSet::CallProvider(const AnsiString& method, std::vector<Variant>& args) {
  TCustomClientDataSet* top = TopDataSet();
  TCustomRemoteServer* server = top->remoteServer_;
  if (server == nullptr) throw EDatabaseError(Name() + ": Remote server not assigned");
  if (top->ProviderName.empty()) throw EDatabaseError(Name() + ": Missing data provider or data packet");
  OleObject app = server->GetServer();
  return app.Call(method, DISPATCH_METHOD, args);
}

int TCustomClientDataSet::FetchPacket(bool reset) {
  std::vector<Variant> args;
  Variant recsOut = 0, params = params_.ToVariant(), owner = ownerData_;
  args.push_back(Variant(ProviderName));
  args.push_back(Variant(int(PacketRecords)));
  args.push_back(Variant::ByRef(recsOut));
  args.push_back(Variant(int(reset ? grReset : 0)));
  args.push_back(Variant(CommandText));
  args.push_back(Variant::ByRef(params));
  args.push_back(Variant::ByRef(owner));
  Variant packet = CallProvider("AS_GetRecords", args);
  int n = AppendDataPacket(packet, *store_);
  ownerData_ = owner;
  if (PacketRecords < 0 || n < PacketRecords) allFetched_ = true;
  return n;
}

int TCustomClientDataSet::GetNextPacket() {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this) return top->GetNextPacket();
  CheckActive();
  if (allFetched_ || ProviderName.empty()) return 0;
  CheckBrowseMode();
  int n = FetchPacket(false);
  EnsureView();
  DataEvent(deDataSetChange);
  return n;
}

void TCustomClientDataSet::FetchAll() {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this) return top->FetchAll();
  while (GetNextPacket() > 0) {
  }
}

bool TCustomClientDataSet::FetchMore() {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this || !FetchOnDemand || allFetched_ || fetching_ || ProviderName.empty()) return false;
  fetching_ = true;
  int n = 0;
  try {
    n = FetchPacket(false);
  } catch (...) {
    fetching_ = false;
    throw;
  }
  fetching_ = false;
  EnsureView();
  return n > 0;
}

void TCustomClientDataSet::FetchRest() {
  while (FetchMore()) {
  }
}

Variant TCustomClientDataSet::DataRequest(const Variant& data) {
  std::vector<Variant> args{Variant(TopDataSet()->ProviderName), data};
  return CallProvider("AS_DataRequest", args);
}

void TCustomClientDataSet::FetchParams() {
  Variant owner;
  std::vector<Variant> args{Variant(TopDataSet()->ProviderName), Variant::ByRef(owner)};
  Variant result = CallProvider("AS_GetParams", args);
  params_.Clear();
  params_.FromVariant(result);
}

// ---------------------------------------------------------------------------
// The change log

int TCustomClientDataSet::ChangeCount() { return store_ ? store_->ChangeCount() : 0; }

void TCustomClientDataSet::CancelUpdates() {
  CheckActive();
  if (State() == dsEdit || State() == dsInsert) Cancel();
  store_->CancelUpdates();
  EnsureView();
  RecordMoved(false);
}

bool TCustomClientDataSet::UndoLastChange(bool followChange) {
  CheckActive();
  if (State() == dsEdit || State() == dsInsert) Cancel();
  bool undone = store_->UndoLastChange();
  EnsureView();
  RecordMoved(false);
  return undone;
}

void TCustomClientDataSet::MergeChangeLog() {
  CheckActive();
  CheckBrowseMode();
  store_->MergeChangeLog();
  EnsureView();
  RecordMoved(false);
}

TUpdateStatus TCustomClientDataSet::UpdateStatus() {
  TRowNode* row = Active() ? CurrentRow() : nullptr;
  return row == nullptr ? usUnmodified : row->Status;
}

Variant TCustomClientDataSet::Delta() {
  CheckActive();
  std::vector<TRowNode*> rows;
  return EncodeDelta(*store_, rows);
}

TCustomClientDataSet* TCustomClientDataSet::ReconcileTarget(const TRowNode* row) {
  // The open nested dataset of the row's level with a handler, else the top.
  std::vector<TDataSet*> stack(NestedDataSets().begin(), NestedDataSets().end());
  while (!stack.empty()) {
    auto* d = As<TCustomClientDataSet>(stack.back());
    stack.pop_back();
    if (d == nullptr) continue;
    if (d->Active() && d->layout_ == row->Layout && d->OnReconcileError) return d;
    for (TDataSet* n : d->NestedDataSets()) stack.push_back(n);
  }
  return this;
}

int TCustomClientDataSet::ApplyUpdates(int maxErrors) {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this) return top->ApplyUpdates(maxErrors);
  CheckActive();
  CheckBrowseMode();
  if (!store_->HasChanges()) return 0;
  std::vector<TRowNode*> rows;
  Variant delta = EncodeDelta(*store_, rows);
  if (rows.empty()) {
    store_->MergeChangeLog();
    return 0;
  }
  Variant errorCount = 0, owner = ownerData_;
  std::vector<Variant> args{Variant(ProviderName), delta, Variant(int(maxErrors)), Variant::ByRef(errorCount),
                            Variant::ByRef(owner)};
  Variant result = CallProvider("AS_ApplyUpdates", args);
  std::vector<TUpdateError> errors = DecodeErrors(result);
  int count = errorCount.IsEmpty() || errorCount.IsNull() ? 0 : errorCount.AsInteger();
  if (count == 0 && errors.empty()) {
    store_->MergeChangeLog();
    EnsureView();
    RecordMoved(false);
    return 0;
  }
  // The server rolled back: the log stays; each failed row goes to its handler.
  std::vector<TRowNode*> cancelled;
  for (const TUpdateError& e : errors) {
    if (e.Position >= rows.size()) throw EDatabaseError(Name() + ": Corrupt error packet: row out of range");
    TRowNode* row = rows[e.Position];
    TCustomClientDataSet* target = ReconcileTarget(row);
    TReconcileAction action = raSkip;
    const Integer previous = row->LastErrorCode;
    row->LastErrorCode = e.Code;
    if (target->OnReconcileError) {
      EReconcileError error(e.Message, e.Code, {}, previous);
      target->readRow_ = nullptr;
      target->Reposition(row);
      target->OnReconcileError(target, &error, TUpdateKind(e.Kind), action);
    }
    if (action == raCancel) cancelled.push_back(row);
    if (action == raAbort) break;
  }
  for (TRowNode* row : cancelled) store_->RevertRow(row);
  EnsureView();
  RecordMoved(false);
  return std::max(count, int(errors.size()));
}

}  // namespace vcl
