/*
 * Implements an in-memory dataset: a cursor over rows held in a shared store, with filter, order,
 * master range, nested rows, clones and packets exchanged with a provider. Each cursor keeps its
 * own view, a list of row pointers that passed Accept in the order of Less, and an index into it;
 * the store reports row changes to the cursors listening to it. Such a change updates the view in
 * place or marks it dirty, and EnsureView rebuilds a dirty view at its next use. Inserted and
 * edited values wait in the edit buffer until InternalPost hands them to the store. Code that
 * changes the view or the index must call Moved afterwards, since CurrentRow and EnsureView reuse
 * their last answers until the move clock tells them otherwise.
 */
#include "platform/db/ClientDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/automation/Automation.h"
#include "platform/db/DataPacket.h"
#include "platform/db/DataSource.h"
#include "platform/db/FilterExpr.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomClientDataSet)
VCL_IMPLEMENT_CLASS(TClientDataSet)

TCustomClientDataSet::TCustomClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// csDestroying is set before Close so that MasterRangeChanged and Notification, which both test
// it, do not rebuild or close a cursor that is going away. Exceptions from Close are swallowed
// because one that left a destructor would end the program.
TCustomClientDataSet::~TCustomClientDataSet() {
  SetComponentState(csDestroying, true);
  try {
    if (Active()) Close();
  } catch (...) {
  }
  // After a complete Close the store is already detached and this does nothing. It matters when
  // Close failed part way: a clone may keep the store alive, and the store would go on calling
  // this destroyed cursor.
  if (store_) store_->RemoveListener(this);
}

// The detail's end of the link to its master: every move or change of the
// master's current row asks the detail to check its range.
class TCustomClientDataSet::TMasterLink : public TDataLink {
 public:
  // The plain back pointer stays valid because the detail owns the link through masterLink_.
  explicit TMasterLink(TCustomClientDataSet* detail) : detail_(detail) {}

 protected:
  // The three events lead to one check. MasterRangeChanged compares the master's values with those
  // it kept, so an event that leaves the linked fields as they were causes no rebuild.
  void ActiveChanged() override { detail_->MasterRangeChanged(); }
  void DataSetChanged() override { detail_->MasterRangeChanged(); }
  void RecordChanged(TField*) override { detail_->MasterRangeChanged(); }

 private:
  TCustomClientDataSet* detail_;
};

// The server is held by a plain pointer. Registering for its free notification lets Notification
// clear the pointer when the server is destroyed; the old server is unregistered first.
void TCustomClientDataSet::SetRemoteServer(TCustomRemoteServer* value) {
  if (value == remoteServer_) return;
  if (remoteServer_ != nullptr) RemoveFreeNotification(remoteServer_);
  remoteServer_ = value;
  if (value != nullptr) FreeNotification(value);
}

// Clears the plain pointers to components that are going away. A clone of nested rows depends on
// cloneMaster_ for its parent row, so losing that cursor closes the clone, unless the clone is
// itself being destroyed.
void TCustomClientDataSet::Notification(TComponent* component, TOperation operation) {
  // A master going away takes the kept current row and view list with it.
  if (operation == opRemove) currentKept_ = viewKept_ = false;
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

void TCustomClientDataSet::AttachStore(std::shared_ptr<TRowStore> store) {
  // The kept row, the kept view and the cell index all refer to rows of the old store, so they are
  // dropped before the new one is taken. Passing nullptr only detaches the cursor, which is how
  // InternalClose uses it.
  currentKept_ = viewKept_ = false;
  Moved();
  if (store_) store_->RemoveListener(this);
  cellIndex_.Reset();
  cellIndexRow_ = nullptr;
  store_ = std::move(store);
  if (store_) store_->AddListener(this);
  // MarkDirty saves the current row in keepRow_, and that row belongs to the store just left. This
  // is why keepRow_ and keepIndex_ are cleared after this call and not before it.
  MarkDirty();
  keepRow_ = nullptr;  // a row of the previous store
  keepIndex_ = -1;
}

// Opens on a store's top level. nestedSlot_ of -1 makes ParentList return the store's Top list,
// and layout_ is a plain pointer into the store, usable only while store_ is held.
void TCustomClientDataSet::OpenStore(std::shared_ptr<TRowStore> store) {
  AttachStore(std::move(store));
  layout_ = store_->Layout().get();
  nestedSlot_ = -1;
  BindFields(*layout_);
}

// The sources of rows are tried in a fixed order: a clone's source, the master of a nested
// dataset, a store handed over, a packet handed over, then the provider. Afterwards the sort keys
// come before the master range, which needs them to know its columns, and both come before
// FilterChanged, which builds the first view using them.
void TCustomClientDataSet::InternalOpen() {
  view_.clear();
  viewList_ = nullptr;
  cur_ = -1;
  if (cloneSource_ != nullptr) {
    TCustomClientDataSet* src = cloneSource_;
    // A clone shares the store itself, not a copy of the rows, so a post or delete through either
    // cursor reaches the other through the store's listener calls.
    AttachStore(src->store_);
    layout_ = src->layout_;
    nestedSlot_ = src->nestedSlot_;
    // A clone of nested rows follows the same master cursor as its source, so both show the
    // details of one parent row. The pointer is plain, hence the free notification.
    cloneMaster_ = src->nestedSlot_ >= 0 ? src->MasterCursor() : nullptr;
    if (cloneMaster_ != nullptr) FreeNotification(cloneMaster_);
    BindFields(*layout_);
  } else if (DataSetField() != nullptr) {
    TDataSet* m = DataSetField()->DataSet();
    auto* master = As<TCustomClientDataSet>(m);
    if (master == nullptr || !master->Active())
      throw EDatabaseError(Name() + ": The master dataset of a nested dataset must be open");
    // FieldNo counts from 1 and Columns from 0, so field 3 takes Columns[2]; at() raises when the
    // number does not fit. The column's Slot then picks the list among a master row's Details.
    const TColumn& col = master->layout_->Columns.at(std::size_t(DataSetField()->FieldNo() - 1));
    AttachStore(master->store_);
    layout_ = col.Nested.get();
    nestedSlot_ = int(col.Slot);
    BindFields(*layout_);
  } else if (pendingStore_) {
    // The store is used up by this open, so a later open looks to the other sources. No further
    // packets belong to it, which is why allFetched_ is set.
    OpenStore(std::move(pendingStore_));
    pendingStore_.reset();
    allFetched_ = true;
  } else if (!pendingData_.IsEmpty()) {
    // The packet is taken out before it is decoded, so one that fails to decode is not tried again
    // at the next open.
    Variant data = std::move(pendingData_);
    pendingData_.Clear();
    OpenStore(DecodeDataPacket(data));
    allFetched_ = true;
  } else if (!ProviderName.empty()) {
    // Fetch into a new store; nothing is kept when the packet is bad.
    std::vector<Variant> args;
    // recsOut, params and owner go by reference for the provider to fill in. owner starts empty
    // because this is a first fetch; FetchPacket sends back the value kept from the previous call
    // instead.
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
    // Counted here because the next line moves the store away and leaves this pointer null.
    std::size_t n = store->Top().size();
    OpenStore(std::move(store));
    params_.FromVariant(params);
    ownerData_ = owner;
    // A packet shorter than asked for is the last one. With PacketRecords 50, 49 rows end the
    // fetching, while 50 rows leave it open because more may follow. A negative PacketRecords
    // counts as having asked for everything.
    allFetched_ = PacketRecords < 0 || int(n) < PacketRecords;
  } else {
    throw EDatabaseError(Name() + ": Missing data provider or data packet");
  }
  BuildSortKeys();  // an order set while closed (or kept by a clone)
  ReadMasterRange();
  FilterChanged();
  EnsureView();
  cur_ = view_.empty() ? -1 : 0;
  Moved();
}

// Undoes InternalOpen. A pending row sits in a store that clones may share, so it has to be
// discarded while store_ is still attached.
void TCustomClientDataSet::InternalClose() {
  Moved();
  currentKept_ = viewKept_ = false;
  if (pending_ != nullptr && store_) store_->DiscardPending(pending_);
  pending_ = nullptr;
  editRow_ = nullptr;
  view_.clear();
  viewList_ = nullptr;
  cur_ = -1;
  if (cloneMaster_ != nullptr) RemoveFreeNotification(cloneMaster_);
  cloneMaster_ = nullptr;
  // The view is emptied first because the rows may be freed here, when this cursor was the last
  // holder of the store. layout_ points into that store and is cleared right after.
  AttachStore(nullptr);
  view_.clear();
  layout_ = nullptr;
  nestedSlot_ = -1;
}

// Makes an empty dataset by writing a packet with just the layout and a zero after it, then
// opening from it through pendingData_. A created dataset thus goes through the same InternalOpen
// path as a loaded one.
void TCustomClientDataSet::CreateDataSet() {
  CheckInactive();
  if (FieldDefs().Count() == 0) {
    // Definitions from the persistent data fields.
    for (TField* f : Fields()) {
      // Fields of other kinds, such as calculated ones, have no column in the store and get no
      // definition.
      if (f->FieldKind != fkData) continue;
      TFieldDef* d = FieldDefs().Add(f->FieldName, f->DataType(), f->Size(), f->Required);
      // A nested dataset field also needs the columns of its child rows. They come from the nested
      // dataset's own definitions, which are first filled from its data fields when there are
      // none.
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
  // Null for a nested dataset whose master is closed or has no current row; there is nothing to
  // empty then.
  TRowList* list = ParentList();
  if (list == nullptr) return;
  // The rows are collected first because deleting may change the list being walked. Rows already
  // marked usDeleted can still be in the list and must not be deleted twice.
  std::vector<TRowNode*> rows;
  for (auto& r : *list)
    if (r->Status != usDeleted) rows.push_back(r.get());
  store_->Touch();  // the views are rebuilt once, not row by row
  for (TRowNode* r : rows) store_->Delete(r);
  RefreshAll();
  // Controls and detail ranges on this dataset see it empty.
  SetBofEof(true, true);
  RecordMoved(false);
}

// Encodes the whole store, whatever this cursor's filter or range shows. For a nested cursor that
// is the master's store, parent rows included. A closed dataset gives an empty Variant.
Variant TCustomClientDataSet::Data() {
  if (!Active()) return Variant();
  CheckBrowseMode();
  return EncodeDataPacket(*store_);
}

void TCustomClientDataSet::SetData(const Variant& packet) {
  // Decode first: a bad packet leaves the dataset as it was.
  SetDataStore(DecodeDataPacket(packet));
}

// Hands the store to the next InternalOpen through pendingStore_. Close has to come first, since
// opening is what picks the store up.
void TCustomClientDataSet::SetDataStore(std::shared_ptr<TRowStore> store) {
  if (Active()) Close();
  pendingStore_ = std::move(store);
  Open();
}

std::size_t TCustomClientDataSet::DataSize() const { return store_ ? store_->MemoryUsed() : 0; }

// ---------------------------------------------------------------------------
// The view

TCustomClientDataSet* TCustomClientDataSet::MasterCursor() {
  // Besides finding the master, this sets isMaster_ on it. FindMasterCursor is the same search
  // without that mark.
  TCustomClientDataSet* master = FindMasterCursor();
  if (master != nullptr) master->isMaster_ = true;
  return master;
}

// The cursor a clone took over from its source wins over DataSetField. The result is null for a
// dataset that is not nested and for a master of another class.
TCustomClientDataSet* TCustomClientDataSet::FindMasterCursor() {
  if (cloneMaster_ != nullptr) return cloneMaster_;
  if (DataSetField() == nullptr) return nullptr;
  TDataSet* m = DataSetField()->DataSet();
  if (m == nullptr) return nullptr;
  // As<TCustomClientDataSet>, with the answer kept for the master's class.
  const TClass c = m->ClassType();
  // InheritsFrom runs again only when the master's class differs from the last one seen, as this
  // is called on each lookup of a nested row.
  if (c != masterClass_) {
    masterClass_ = c;
    masterIsClientDataSet_ = c->InheritsFrom(TCustomClientDataSet::StaticClass());
  }
  return masterIsClientDataSet_ ? static_cast<TCustomClientDataSet*>(m) : nullptr;
}

// Climbs to the outermost dataset, whose server, provider name and fetch state the provider calls
// use for nested datasets too.
TCustomClientDataSet* TCustomClientDataSet::TopDataSet() {
  TCustomClientDataSet* d = this;
  while (TCustomClientDataSet* m = d->MasterCursor()) d = m;
  return d;
}

// Finds the list of rows this cursor shows: the store's top list, or one Details list of the
// master's current row. Asking the master for its row brings the master's view up to date first,
// so deeper nesting resolves from the top down. The result points into the master's row node and
// goes with it; RowFreeing handles that case.
TRowList* TCustomClientDataSet::ParentList(TCustomClientDataSet** master) {
  if (master != nullptr) *master = nullptr;
  if (!store_) return nullptr;
  if (nestedSlot_ < 0) return &store_->Top();
  TCustomClientDataSet* m = MasterCursor();
  if (master != nullptr) *master = m;
  if (m == nullptr || !m->Active()) return nullptr;
  TRowNode* row = m->CurrentRow();
  if (row == nullptr) return nullptr;
  return &row->Details[std::size_t(nestedSlot_)];
}

// Also answers while opening_, before the dataset counts as active. A pending row wins over the
// view's index because it is the record being entered.
TRowNode* TCustomClientDataSet::CurrentRow() {
  if (!Active() && !opening_) return nullptr;
  if (pending_ != nullptr) return pending_;
  // Neither this cursor nor a master of its rows moved since the last
  // answer, and the master (whose being open no move tells) is as open as
  // it was.
  if (currentKept_ && store_ && UnmovedSince(currentStamp_, true) &&
      (currentMaster_ == nullptr || currentMaster_->Active() == currentMasterActive_))
    return currentRow_;
  EnsureView();
  TRowNode* row = cur_ >= 0 && cur_ < int(view_.size()) ? view_[std::size_t(cur_)] : nullptr;
  if (store_) {
    currentKept_ = true;
    // Stamped after EnsureView, whose own calls to Moved would otherwise make the kept answer out
    // of date at once.
    currentStamp_ = MoveClock();
    currentRow_ = row;
    currentMaster_ = nestedSlot_ >= 0 ? MasterCursor() : nullptr;
    currentMasterActive_ = currentMaster_ != nullptr && currentMaster_->Active();
  }
  return row;
}

// The fields a filter reads, from the row being filtered: data fields from
// the row itself (so that a filter set before opening applies while the
// dataset opens), ANSI texts in place.
class TCustomClientDataSet::TFilterFields final : public TFilterExpression::TFieldReader {
 public:
  // Gives the filter expression its values by slot, the position of a name in FieldNames.
  explicit TFilterFields(TCustomClientDataSet& ds) : ds_(ds) {}
  Variant Value(std::size_t slot) override {
    TField* f = ds_.FilterField(slot);
    // ReadField follows readRow_, the row under test, without needing the dataset to be open.
    // Fields of other kinds go through their own Value.
    return f->FieldKind == fkData ? ds_.ReadField(f) : f->Value();
  }
  // Returns true when the cell was answered here, as text or as null; false sends the caller to
  // Value for numbers, dates and the like.
  bool Text(std::size_t slot, std::string_view& text, bool& null) override {
    // The cases of ReadField.
    TField* f = ds_.FilterField(slot);
    if (f->FieldKind != fkData) return false;
    TRowNode* row = ds_.readRow_ != nullptr ? ds_.readRow_ : ds_.CurrentRow();
    if (row == nullptr || f->column_ < 0) {
      null = true;
      return true;
    }
    // An unposted row has its values in the edit buffer and not yet in Cur, so there is no stored
    // text to point at.
    if (row == ds_.pending_ && !ds_.EditBuffer().empty()) return false;
    TCellValue cell;
    const int column = f->column_;
    row->Cur.GetCells(*ds_.layout_, &column, 1, &cell);
    null = cell.Kind == TCellValue::ckNull;
    if (cell.Kind == TCellValue::ckText) text = cell.Text;
    return null || cell.Kind == TCellValue::ckText;
  }

 private:
  TCustomClientDataSet& ds_;
};

// The cached pointers hold only for the field list they were looked up in. After a change of
// Version they may point to freed fields, so they are not touched and the name is looked up again.
// The name comparison catches a field that was renamed since.
TField* TCustomClientDataSet::FilterField(std::size_t slot) const {
  const AnsiString& name = filterExpr_->FieldNames()[slot];
  if (Fields().Version() != filterFieldsVersion_) return FieldByName(name);
  TField* f = filterFields_[slot];
  return SameText(f->FieldName, name) ? f : FieldByName(name);
}

// Decides whether this cursor shows a row; the cheap tests come first. An unposted row is shown
// only by the cursor that is entering it, even when it lies outside the range or the filter. The
// handler runs only for rows the expression accepted, and starts from accept being true.
bool TCustomClientDataSet::Accept(TRowNode* row) {
  if (row->Status == usDeleted) return false;
  if (row->Pending) return row == pending_;
  if (!InMasterRange(row)) return false;
  if (!Filtered() || (!filterExpr_ && !OnFilterRecord)) return true;
  if (row == pending_) return true;
  // ReadingRow makes field reads come from this row for the length of the call, so the cursor need
  // not move to test it.
  return ReadingRow(row, [&] {
    bool accept = true;
    if (filterExpr_) {
      TFilterFields fields(*this);
      accept = filterExpr_->Evaluate(fields, FilterOptions());
    }
    if (accept && OnFilterRecord) OnFilterRecord(this, accept);
    return accept;
  });
}

// Drops the view but remembers the current row and index for EnsureView to return to. The early
// exit matters: a second call would find the view already empty and overwrite keepRow_ with null.
void TCustomClientDataSet::MarkDirty() {
  if (dirty_) return;
  keepRow_ = cur_ >= 0 && cur_ < int(view_.size()) ? view_[std::size_t(cur_)] : nullptr;
  keepIndex_ = cur_;
  movingRow_ = nullptr;
  dirty_ = true;
  view_.clear();  // its rows may be freed before the rebuild
  Moved();
}

// Records the moment and the master's open state for the shortcut at the top of EnsureView. It is
// called after the last Moved of a rebuild, so the stamp is not outdated by the rebuild itself.
void TCustomClientDataSet::KeepView(TCustomClientDataSet* master) {
  viewKept_ = true;
  viewStamp_ = MoveClock();
  viewMaster_ = master;
  viewMasterActive_ = master != nullptr && master->Active();
}

// Brings view_ and cur_ into step with the list ParentList gives. If the list is the same and
// nothing is dirty, only the stamp is renewed. A different list starts at its first row; the same
// list rebuilt keeps the current row if it is still shown.
void TCustomClientDataSet::EnsureView() {
  if (!store_) return;
  // No master of the rows moved since the view was found to show the list
  // the master's current row gives (nor was the master opened or closed):
  // it still does.
  if (!dirty_ && viewKept_ && UnmovedSince(viewStamp_, false) &&
      (viewMaster_ == nullptr || viewMaster_->Active() == viewMasterActive_))
    return;
  TCustomClientDataSet* master = nullptr;
  TRowList* list = ParentList(&master);
  if (list == viewList_ && !dirty_) {
    KeepView(master);
    return;
  }
  bool masterMoved = list != viewList_;
  TRowNode* current = nullptr;
  int oldIndex = cur_;
  // A dirty view has been cleared already, so the place to return to comes from what MarkDirty
  // saved.
  if (dirty_) {
    current = keepRow_;
    oldIndex = keepIndex_;
  } else if (cur_ >= 0 && cur_ < int(view_.size())) {
    current = view_[std::size_t(cur_)];
  }
  viewList_ = list;
  // Set before the rebuild, together with viewList_, so that a filter handler which reads the view
  // finds it current and does not start a second rebuild inside the first.
  dirty_ = false;
  keepRow_ = nullptr;
  movingRow_ = nullptr;
  Moved();
  RebuildView();
  if (masterMoved) {
    cur_ = view_.empty() ? -1 : 0;
    Moved();
    KeepView(master);
    return;
  }
  cur_ = current != nullptr ? IndexOfRow(current) : -1;
  // When the current row is gone its old place is kept as nearly as possible: index 4 in a view
  // that now has 3 rows becomes 2.
  if (cur_ < 0 && !view_.empty()) cur_ = std::clamp(oldIndex, 0, int(view_.size()) - 1);
  Moved();
  KeepView(master);
}

namespace {

// Nulls first, then strings by text and other values by value.
int CompareValues(const Variant& va, const Variant& vb, bool caseInsensitive) {
  // Two nulls are equal, and a null sorts before a value: null against 5 gives -1. The type of the
  // first value alone decides whether both are compared as text.
  bool na = va.IsNull(), nb = vb.IsNull();
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  if (VarIsStr(va))
    return caseInsensitive ? AnsiCompareText(va.AsString(), vb.AsString())
                           : CompareStr(va.AsString(), vb.AsString());
  return va == vb ? 0 : (va < vb ? -1 : 1);
}

int CompareKey(const TRecordLayout& layout, const TRowNode* a, const TRowNode* b, int column,
               bool caseInsensitive) {
  return CompareValues(a->Cur.Get(layout, column), b->Cur.Get(layout, column), caseInsensitive);
}

}  // namespace

// Compares key by key, then by place in the list. Because Seq breaks ties, two rows of one list do
// not compare as equal, which lets the binary searches over the view land on one exact row.
bool TCustomClientDataSet::Less(const TRowNode* a, const TRowNode* b) const {
  for (const TSortKey& k : sortKeys_) {
    int c = CompareKey(*layout_, a, b, k.Column, k.CaseInsensitive);
    // A descending key turns the result round for nulls too, so they come last: null against 5
    // gives -1, which is not above 0, and 5 goes first.
    if (c != 0) return k.Descending ? c > 0 : c < 0;
  }
  // Equal keys keep the list's order.
  return a->Seq < b->Seq;
}

// Tries the current row, then searches by Less. The search works only while the row's values are
// those the view was sorted by, so an index needed after a change must be found before it, as
// RowChanging does. Returns -1 for a row that is not shown.
int TCustomClientDataSet::IndexOfRow(const TRowNode* row) const {
  if (cur_ >= 0 && cur_ < int(view_.size()) && view_[std::size_t(cur_)] == row) return cur_;
  auto it = std::lower_bound(view_.begin(), view_.end(), row,
                             [this](const TRowNode* a, const TRowNode* b) { return Less(a, b); });
  return it != view_.end() && *it == row ? int(it - view_.begin()) : -1;
}

// A row that sorts after the last one is appended without a search, the usual case when rows are
// loaded in order. Otherwise the cursor stays on its record: with cur_ 2, an insert at 1 makes it
// 3. In a view that was empty the new row becomes current.
int TCustomClientDataSet::InsertIntoView(TRowNode* row) {
  auto it = !view_.empty() && Less(view_.back(), row)
                ? view_.end()
                : std::lower_bound(view_.begin(), view_.end(), row,
                                   [this](const TRowNode* a, const TRowNode* b) { return Less(a, b); });
  int index = int(it - view_.begin());
  view_.insert(std::size_t(index), row);
  if (cur_ < 0)
    cur_ = 0;
  else if (index <= cur_ && view_.size() > 1)
    ++cur_;
  Moved();
  return index;
}

// Removing the current row leaves the index, so the next row takes its place. At the end the index
// steps back: removing 4 of 5 rows with cur_ 4 gives 3, and removing the last remaining row gives
// -1.
void TCustomClientDataSet::RemoveFromView(int index) {
  view_.erase(std::size_t(index));
  if (index < cur_) --cur_;
  if (cur_ >= int(view_.size())) cur_ = int(view_.size()) - 1;
  Moved();
}

void TCustomClientDataSet::RowAdded(TRowNode* row) {
  if (!Shows(row)) return;
  try {
    // Each listening cursor applies its own range and filter, so a row posted in one clone may
    // appear in another and not in a third.
    if (Accept(row)) InsertIntoView(row);
  } catch (...) {
    MarkDirty();  // a failing filter: the next use rebuilds the view (and raises again)
    throw;
  }
}

void TCustomClientDataSet::RowChanging(TRowNode* row) {
  // Found while its values are those the view is sorted by; it stays in
  // place until RowChanged.
  movingRow_ = Shows(row) ? row : nullptr;
  // An index of -1 tells RowChanged that the row was not in the view before the change.
  movingIndex_ = movingRow_ != nullptr ? IndexOfRow(row) : -1;
}

// Compares the row's place before the change with whether it is accepted now: newly accepted rows
// are inserted, rejected ones removed, and the others moved to where they now sort.
void TCustomClientDataSet::RowChanged(TRowNode* row) {
  if (!Shows(row)) return;
  int old = row == movingRow_ ? movingIndex_ : -1;
  movingRow_ = nullptr;
  bool shown;
  try {
    shown = Accept(row);
  } catch (...) {
    MarkDirty();
    throw;
  }
  if (old < 0) {
    if (shown) InsertIntoView(row);
    return;
  }
  if (!shown) {
    RemoveFromView(old);  // the current row's place goes to the next row
    return;
  }
  // Move the row past the rows it now sorts beyond, and only those.
  auto less = [this](const TRowNode* a, const TRowNode* b) { return Less(a, b); };
  auto at = view_.begin() + old;
  int to = old;
  bool current = cur_ == old;
  // Looking at one neighbour on each side tells whether the row moves at all. Going back: in 10,
  // 20, 30, 40 the last row becomes 15, the search in the first three gives 1, and a cursor on
  // index 1 or 2 shifts up by one.
  if (old > 0 && Less(row, view_[std::size_t(old - 1)])) {
    to = int(std::lower_bound(view_.begin(), at, row, less) - view_.begin());
    view_.erase(std::size_t(old));
    view_.insert(std::size_t(to), row);
    if (cur_ >= to && cur_ < old) ++cur_;
  } else if (old + 1 < int(view_.size()) && Less(view_[std::size_t(old + 1)], row)) {
    // Going forward, the 1 is taken off because erasing the row closes its old place. In 10, 20,
    // 30, 40 the first becomes 35; the search finds 40 at index 3, so the row goes to 2.
    to = int(std::lower_bound(at + 1, view_.end(), row, less) - view_.begin()) - 1;
    view_.erase(std::size_t(old));
    view_.insert(std::size_t(to), row);
    if (cur_ > old && cur_ <= to) --cur_;
  }
  // The shifts above leave out a cursor that stood on the moved row itself; it follows its row
  // here.
  if (current) cur_ = to;
  Moved();
}

// Drops the pointers this cursor holds to a row before its memory goes. If the freed row is the
// parent whose details are shown, the whole view goes, and the next EnsureView asks the master for
// a list again.
void TCustomClientDataSet::RowFreeing(TRowNode* row) {
  if (row == keepRow_) keepRow_ = nullptr;
  if (row == movingRow_) movingRow_ = nullptr;
  for (std::uint32_t k = 0; k < row->Layout->NestedCount; ++k)
    if (viewList_ == &row->Details[k]) {
      // The list this view shows goes with its row.
      viewList_ = nullptr;
      viewKept_ = false;
      view_.clear();
      cur_ = -1;
      Moved();
      return;
    }
  if (!Shows(row)) return;
  int index = IndexOfRow(row);
  if (index >= 0) RemoveFromView(index);
}

void TCustomClientDataSet::RowsReset() { MarkDirty(); }

void TCustomClientDataSet::RebuildView() {
  view_.clear();
  if (viewList_ == nullptr) return;
  // Collected aside and assigned at the end, so a filter handler that looks at the view sees it
  // empty and not half built. Without sort keys the list's own order is kept and no sort is
  // needed.
  std::vector<TRowNode*> rows;
  rows.reserve(viewList_->size());
  for (auto& r : *viewList_)
    if (Accept(r.get())) rows.push_back(r.get());
  if (!sortKeys_.empty())
    std::sort(rows.begin(), rows.end(), [this](const TRowNode* a, const TRowNode* b) { return Less(a, b); });
  view_.assign(rows);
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

// An index outside the view goes to the nearest end: 10 in a view of 3 rows gives 2, and an empty
// view gives -1.
void TCustomClientDataSet::SetViewIndex(int index) {
  EnsureView();
  cur_ = view_.empty() ? -1 : std::clamp(index, 0, int(view_.size()) - 1);
  Moved();
}

// Runs the action with field reads directed at the given row, without moving the cursor or raising
// scroll events. Returns false, with the action not run, for an index outside the view and for
// this cursor's unposted row.
bool TCustomClientDataSet::ReadViewRow(int index, const std::function<void()>& action) {
  EnsureView();
  if (index < 0 || index >= int(view_.size()) || view_[std::size_t(index)] == pending_) return false;
  ReadingRow(view_[std::size_t(index)], action);
  return true;
}

// A row that the filter or range now hides has no index; the cursor then stays where the view's
// own update left it.
void TCustomClientDataSet::Reposition(TRowNode* row) {
  EnsureView();
  int index = IndexOfRow(row);
  if (index >= 0) cur_ = index;
  Moved();
}

// Parses the filter and finds its fields into local variables, and sets the members only when all
// of that succeeded. A wrong expression or an unknown field therefore raises with no expression in
// force.
void TCustomClientDataSet::FilterChanged() {
  filterExpr_.reset();
  filterFields_.clear();
  if (Filtered() && !Trim(Filter()).empty()) {
    std::shared_ptr<const TFilterExpression> expr = TFilterExpression::Parse(Filter());
    std::vector<TField*> fields;
    fields.reserve(expr->FieldNames().size());
    for (const AnsiString& n : expr->FieldNames()) {
      TField* f = FindField(n);
      if (f == nullptr) throw EDatabaseError(Name() + ": Field '" + n + "' not found");
      fields.push_back(f);
    }
    filterExpr_ = std::move(expr);
    filterFields_ = std::move(fields);
    // FilterField uses the cached pointers only while the field list still has this version.
    filterFieldsVersion_ = Fields().Version();
  }
  if (!store_) return;
  MarkDirty();
  EnsureView();
  // While opening, InternalOpen places the cursor and the open itself tells the controls, so this
  // is for a filter changed on an open dataset, which goes to its first row.
  if (Active() && !opening_) {
    cur_ = view_.empty() ? -1 : 0;
    Moved();
    SetBofEof(true, view_.empty());
    RecordMoved(true);
  }
}

// An edit in progress belongs to a detail of the previous master row, so it is cancelled before
// EnsureView switches to the new row's list.
void TCustomClientDataSet::MasterChanged() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  EnsureView();
  TDataSet::MasterChanged();
}

// ---------------------------------------------------------------------------
// Detail range

TDataSource* TCustomClientDataSet::MasterSource() const {
  return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TCustomClientDataSet::SetMasterSource(TDataSource* value) {
  if (value == MasterSource()) return;
  if (value != nullptr && value->DataSet() == this)
    throw EDatabaseError(Name() + ": Circular datalinks are not allowed");
  // The link is made on first use. Setting a null source keeps the link but leaves it without a
  // dataset, and ReadMasterRange then finds no range.
  if (!masterLink_) masterLink_ = std::make_unique<TMasterLink>(this);
  masterLink_->SetDataSource(value);
  MasterRangeChanged();
}

// ReadMasterRange raises before it stores anything, for instance when more fields are named than
// the order has. Putting the old names back and reading again returns to the previous range.
void TCustomClientDataSet::SetMasterFields(const AnsiString& value) {
  AnsiString old = masterFields_;
  masterFields_ = value;
  try {
    MasterRangeChanged();
  } catch (...) {
    masterFields_ = old;
    MasterRangeChanged();
    throw;
  }
}

// Reads the master's linked values and returns whether they differ from those kept. There are
// three states: no range, which shows all rows; a range with values; and an empty range, which
// shows none because the master is closed or has no record.
bool TCustomClientDataSet::ReadMasterRange() {
  std::vector<AnsiString> names = SplitFieldNames(masterFields_);
  TDataSet* master = masterLink_ ? masterLink_->DataSet() : nullptr;
  bool range = master != nullptr && !names.empty();
  std::vector<Variant> values;
  if (range && layout_ != nullptr) {
    // The i-th master field is matched with the i-th sort key, so the order must have at least as
    // many fields as MasterFields names.
    if (names.size() > sortKeys_.size())
      throw EDatabaseError(Name() + ": MasterFields names more fields than the order has");
    if (master->Active()) {
      for (const AnsiString& n : names) master->FieldByName(n);  // a missing field raises
      // A master with no rows that is inserting its first one still has values to follow, namely
      // those being entered.
      if (!master->IsEmpty() || master->State() == dsInsert)
        for (const AnsiString& n : names) values.push_back(master->FieldByName(n)->Value());
    }
  }
  bool empty = range && values.empty();
  bool changed = range != masterRange_ || empty != masterEmpty_ || values.size() != masterValues_.size();
  // Compared with case even when the order ignores it, because InternalInsert copies these values
  // into new rows: a change from Ab to AB has to be kept.
  for (std::size_t i = 0; !changed && i < values.size(); ++i)
    changed = values[i].IsNull() != masterValues_[i].IsNull() ||
              CompareValues(values[i], masterValues_[i], false) != 0;
  masterRange_ = range;
  masterEmpty_ = empty;
  masterValues_ = std::move(values);
  return changed;
}

// Only the leading sort keys that have a master value are tested. With an order on OrderNo;Line
// and one master field, a row matches when its OrderNo does, whatever its Line.
bool TCustomClientDataSet::InMasterRange(const TRowNode* row) const {
  if (!masterRange_) return true;
  if (masterEmpty_) return false;
  for (std::size_t i = 0; i < masterValues_.size(); ++i) {
    const TSortKey& k = sortKeys_[i];
    if (CompareValues(row->Cur.Get(*layout_, k.Column), masterValues_[i], k.CaseInsensitive) != 0)
      return false;
  }
  return true;
}

// Runs on each event of the master. Returning when the values are unchanged keeps the detail's
// position and edit while other master fields change. During opening InternalOpen reads the range
// itself.
void TCustomClientDataSet::MasterRangeChanged() {
  if (!Active() || opening_ || ComponentState().Contains(csDestroying)) return;
  if (!ReadMasterRange()) return;
  if (State() == dsEdit || State() == dsInsert) Cancel();
  MarkDirty();
  EnsureView();
  cur_ = view_.empty() ? -1 : 0;
  Moved();
  SetBofEof(true, view_.empty());
  RecordMoved(true);
}

// ---------------------------------------------------------------------------
// Orders

void TCustomClientDataSet::BuildSortKeys() {
  // Turns the order's names into column numbers. Field names win over an index name, and order
  // ascending with case; an index definition may set direction and case for the whole index or by
  // field. With neither, no keys remain and the list's own order applies.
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
    // With Fields A;B and DescFields B, A sorts ascending and B descending; ixDescending would
    // turn both.
    sortKeys_.push_back({c, allDesc || in(descNames, n), allCaseIns || in(ciNames, n)});
  }
}

// Naming fields drops the index name, while clearing them leaves the index name as it is.
// SetIndexName does the same the other way round.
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
  // On a closed dataset the names are just kept; InternalOpen builds the keys, and an unknown
  // field is reported then.
  if (!Active()) return;
  CheckBrowseMode();
  try {
    BuildSortKeys();
    ReadMasterRange();  // the range is on the new order's leading fields
  } catch (...) {
    indexFieldNames_ = oldNames;
    indexName_ = oldName;
    BuildSortKeys();
    ReadMasterRange();
    throw;
  }
  // The list is unchanged, so EnsureView returns to the row MarkDirty saved: the cursor stays on
  // its record and only the rows around it are ordered anew.
  MarkDirty();
  EnsureView();
  DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------
// Field values

Variant TCustomClientDataSet::ReadField(const TField* field) {
  // readRow_, set while a row is filtered or searched, goes before the cursor's own row. An
  // unposted row is read from the edit buffer since its Cur holds nothing yet; an existing row
  // gives its stored values here even while it is being edited.
  TRowNode* row = readRow_ != nullptr ? readRow_ : CurrentRow();
  if (row == nullptr || field->column_ < 0) return Null();
  if (row == pending_ && !EditBuffer().empty()) return EditBuffer()[std::size_t(field->column_)];
  return row->Cur.Get(*layout_, field->column_);
}

bool TCustomClientDataSet::ReadFieldIsNull(const TField* field) {
  // The cases of ReadField: a nested column reads as empty, a stored cell
  // as null by its null bit.
  TRowNode* row = readRow_ != nullptr ? readRow_ : CurrentRow();
  if (row == nullptr || field->column_ < 0) return true;
  if (row == pending_ && !EditBuffer().empty()) {
    const Variant& v = EditBuffer()[std::size_t(field->column_)];
    return v.IsNull() || v.IsEmpty();
  }
  // Every other kind of cell decodes to a value.
  return layout_->Columns[std::size_t(field->column_)].Storage == TStorage::Nested ||
         row->Cur.IsNull(*layout_, field->column_);
}

void TCustomClientDataSet::ReadFields(TField* const* fields, std::size_t n, Variant* values) {
  TRowNode* row = readRow_ != nullptr ? readRow_ : CurrentRow();
  // The cases without stored values to read, no row or an unposted one, are left to the base
  // class. Otherwise the columns are fetched together in one call to GetMany.
  if (row == nullptr || (row == pending_ && !EditBuffer().empty())) {
    TDataSet::ReadFields(fields, n, values);
    return;
  }
  thread_local std::vector<int> columns;
  columns.resize(n);
  for (std::size_t i = 0; i < n; ++i) columns[i] = fields[i]->column_;
  row->Cur.GetMany(*layout_, columns.data(), n, values);
}

void TCustomClientDataSet::ReadCells(TField* const* fields, std::size_t n, TCellValue* cells) {
  TRowNode* row = readRow_ != nullptr ? readRow_ : CurrentRow();
  if (row == nullptr || (row == pending_ && !EditBuffer().empty())) {
    TDataSet::ReadCells(fields, n, cells);
    return;
  }
  if (n == 1 && fields[0]->column_ >= 0) {
    // One field: the row's cells found once for the reads of its fields.
    if (row != cellIndexRow_ || layout_ != cellIndexLayout_ || store_->ValuesEpoch() != cellIndexEpoch_) {
      cellIndex_.Reset();
      cellIndexRow_ = row;
      cellIndexLayout_ = layout_;
      cellIndexEpoch_ = store_->ValuesEpoch();
    }
    row->Cur.GetCell(*layout_, fields[0]->column_, cells[0], cellIndex_);
    return;
  }
  // Up to 128 column numbers fit on the stack; a wider read uses a buffer kept for the thread, so
  // repeated wide reads do not allocate each time.
  constexpr std::size_t kOnStack = 128;
  int onStack[kOnStack];
  thread_local std::vector<int> onHeap;
  int* columns = onStack;
  if (n > kOnStack) {
    onHeap.resize(n);
    columns = onHeap.data();
  }
  for (std::size_t i = 0; i < n; ++i) columns[i] = fields[i]->column_;
  row->Cur.GetCells(*layout_, columns, n, cells);
}

Variant TCustomClientDataSet::ReadOldField(const TField* field) {
  TRowNode* row = CurrentRow();
  if (row == nullptr || field->column_ < 0) return Null();
  if (row->Status == usInserted) return Null();
  // Orig holds values only once a row has been modified. While it is empty, Cur still has the
  // original ones.
  const TRowValues& data = row->Orig.Empty() ? row->Cur : row->Orig;
  return data.Get(*layout_, field->column_);
}

void TCustomClientDataSet::InternalEdit() {
  // Remembers which row the edit belongs to, as InternalPost writes to this row and not to
  // whatever the cursor then points at. The store is not touched until the post.
  editRow_ = CurrentRow();
  if (editRow_ == nullptr)
    throw EDatabaseError(Name() + ": Cannot perform this operation on an empty dataset");
  editRow_->Cur.Unpack(*layout_, EditBuffer());
}

void TCustomClientDataSet::InternalInsert(bool append) {
  TRowList* list = ParentList();
  if (list == nullptr) throw EDatabaseError(Name() + ": The master dataset has no current record");
  TRowNode* parent = nestedSlot_ >= 0 ? MasterCursor()->CurrentRow() : nullptr;
  TRowNode* current = CurrentRow();
  // This is a place in the parent list, not in the view: in front of the current row, or at the
  // end for an append or an empty view. In a sorted view the row is shown where its key puts it.
  std::size_t position = append || current == nullptr ? list->size() : TRowStore::PositionOf(*list, current);
  auto row = store_->NewRow(*layout_, TRowValues(), parent);
  // Ordinary columns start as Null and nested ones as Empty, the two forms in which ReadField and
  // ReadFieldIsNull treat a column without a value.
  EditBuffer().assign(layout_->Columns.size(), Null());
  for (std::size_t i = 0; i < layout_->Columns.size(); ++i)
    if (layout_->Columns[i].Storage == TStorage::Nested) EditBuffer()[i] = Variant();
  // A row inserted into a detail range takes the master's values.
  if (masterRange_)
    for (std::size_t i = 0; i < masterValues_.size(); ++i)
      EditBuffer()[std::size_t(sortKeys_[i].Column)] = masterValues_[i];
  // Accept shows a pending row only to the cursor whose pending_ it is, and pending_ is not set
  // until this call returns. That is why the row is put into the view by hand below.
  pending_ = store_->InsertPending(*list, position, std::move(row));
  // Only this cursor shows the pending row.
  EnsureView();
  int index = IndexOfRow(pending_);
  if (index < 0 && Shows(pending_)) index = InsertIntoView(pending_);
  if (index >= 0) cur_ = index;
  Moved();
}

void TCustomClientDataSet::InternalPost() {
  if (State() == dsInsert) {
    TRowNode* row = pending_;
    // Built before anything is cleared, so when a value cannot be stored the exception leaves the
    // pending row and the edit buffer as they were.
    TRowValues data = TRowValues::Build(*layout_, EditBuffer());
    // Posted, the row is shown by the filter like any other.
    pending_ = nullptr;
    Moved();
    EditBuffer().clear();
    store_->PostInsert(row, std::move(data));
    Reposition(row);
  } else {
    TRowNode* row = editRow_;
    TRowValues data = TRowValues::Build(*layout_, EditBuffer());
    // An edit that ends with the same values is not passed to the store, so it adds nothing to the
    // change log.
    const bool changed = !data.SameValues(*layout_, row->Cur);
    editRow_ = nullptr;
    EditBuffer().clear();
    if (changed) store_->Modify(row, std::move(data));
    Reposition(row);
  }
}

void TCustomClientDataSet::InternalCancel() {
  if (pending_ != nullptr) {
    TRowNode* row = pending_;
    // Cleared before the store discards the node, so nothing that runs during the discard takes it
    // for the current row.
    pending_ = nullptr;
    Moved();
    store_->DiscardPending(row);
    EnsureView();
  }
  editRow_ = nullptr;
  EditBuffer().clear();
}

void TCustomClientDataSet::InternalDelete() {
  TRowNode* row = CurrentRow();
  if (row == nullptr) return;
  // The view drops the row and keeps the index (the next row moves up).
  store_->Delete(row);
  EnsureView();
}

// ---------------------------------------------------------------------------
// Bookmarks and searching

TBookmark TCustomClientDataSet::InternalBookmark() {
  // The row's id and its place in its list, which finds it without a scan
  // in a view in the list's order.
  TRowNode* row = CurrentRow();
  if (row == nullptr) return {};
  // 4 bytes of Id followed by 8 bytes of Seq. memcpy is used because an 8-byte value at offset 4
  // need not be aligned.
  TBookmark b(12);
  std::memcpy(b.data(), &row->Id, 4);
  std::memcpy(b.data() + 4, &row->Seq, 8);
  return b;
}

// Id identifies the row; Seq is just a hint where to look. The current row is tried first, then a
// binary search when the view is in list order, then a scan. Returns -1 for a malformed bookmark
// and for a row that is gone or hidden.
int TCustomClientDataSet::BookmarkIndex(const TBookmark& bookmark) {
  if (bookmark.size() != 12) return -1;
  std::uint32_t id;
  std::uint64_t seq;
  std::memcpy(&id, bookmark.data(), 4);
  std::memcpy(&seq, bookmark.data() + 4, 8);
  EnsureView();
  if (cur_ >= 0 && cur_ < int(view_.size()) && view_[std::size_t(cur_)]->Id == id) return cur_;
  if (sortKeys_.empty()) {
    auto it = std::lower_bound(view_.begin(), view_.end(), seq,
                               [](const TRowNode* r, std::uint64_t s) { return r->Seq < s; });
    if (it != view_.end() && (*it)->Id == id) return int(it - view_.begin());
  }
  // A sorted view, or a list numbered again since the bookmark was taken.
  for (std::size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->Id == id) return int(i);
  return -1;
}

namespace {

bool KeyMatches(const Variant& value, const Variant& key, TLocateOptions options) {
  bool vn = value.IsNull() || value.IsEmpty(), kn = key.IsNull() || key.IsEmpty();
  // A null or empty key matches only a null or empty value, never an empty string.
  if (vn || kn) return vn && kn;
  if (VarIsStr(value) || VarIsStr(key)) {
    AnsiString v = VarToStr(value), k = VarToStr(key);
    // Cuts the value to the key's length: Anderson becomes And for the key And, and they match.
    // With an empty partial key each non-null text matches.
    if (options.Contains(loPartialKey) && v.size() > k.size()) v.resize(k.size());
    return options.Contains(loCaseInsensitive) ? AnsiSameText(v, k) : v == k;
  }
  try {
    return value == key;
  } catch (const EVariantError&) {
    // Kinds that cannot be compared count as no match, so one odd value does not end the search
    // with an error.
    return false;
  }
}

}  // namespace

// Walks the view from its first row, so rows hidden by the filter or range are not found. Several
// key fields need an array with one value each, whatever its lower bound. Without a match the
// cursor stays where it was.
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
    bool match = ReadingRow(view_[i], [&] {
      bool same = true;
      for (std::size_t k = 0; k < fields.size() && same; ++k)
        same = KeyMatches(fields[k]->Value(), keys[k], options);
      return same;
    });
    if (match) {
      // A match on the current row raises no scroll events, since nothing moves.
      if (int(i) != cur_) {
        if (BeforeScroll) BeforeScroll(this);
        cur_ = int(i);
        Moved();
        SetBofEof(false, false);
        RecordMoved(true);
      }
      return true;
    }
  }
  return false;
}

// Searches like Locate but leaves the cursor alone and compares exactly, with case. The first
// matching row gives a plain value for one result field and an array for several; no match gives
// Null.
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
    bool found = ReadingRow(row, [&] {
      bool match = true;
      for (std::size_t k = 0; k < fields.size() && match; ++k)
        match = KeyMatches(fields[k]->Value(), keys[k], {});
      if (!match) return false;
      if (results.size() == 1) {
        result = results[0]->Value();
      } else {
        std::vector<Variant> values;
        for (TField* f : results) values.push_back(f->Value());
        result = VarArrayOf(std::move(values));
      }
      return true;
    });
    if (found) break;
  }
  return result;
}

int TCustomClientDataSet::FindRowTexts(const std::vector<TField*>& fields,
                                       const std::vector<AnsiString>& texts, const TRowNode* skip) {
  // A result of -2 says that this direct scan cannot stand in for moving through the rows, because
  // handlers, data sources, nested datasets or calculated fields would take part in such a move.
  // It is distinct from -1, which means the rows were searched and none matched.
  if (!Active() || State() != dsBrowse || BeforeScroll || AfterScroll || OnCalcFields || HasDataSources() ||
      !NestedDataSets().empty() || !CalcBuffer().empty() || fields.size() != texts.size())
    return -2;
  // What a move past the end would fetch.
  if (TopDataSet() == this && FetchOnDemand && !allFetched_ && !ProviderName.empty()) return -2;
  for (const TField* f : fields)
    if (f == nullptr || f->DataSet() != this || f->FieldKind != fkData) return -2;
  EnsureView();
  for (std::size_t i = 0; i < view_.size(); ++i) {
    TRowNode* row = view_[i];
    if (row == skip) continue;
    const bool same = ReadingRow(row, [&] {
      for (std::size_t k = 0; k < fields.size(); ++k)
        if (fields[k]->AsString() != texts[k]) return false;
      return true;
    });
    if (same) return int(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Clones

void TCustomClientDataSet::CloneCursor(TCustomClientDataSet* source, bool reset, bool keepSettings) {
  if (source == nullptr || !source->Active())
    throw EDatabaseError(Name() + ": Cannot clone a closed dataset");
  // Cloned again from the rows it already shows: its fields can stay (a close
  // and an open would free them and make the same ones again).
  const bool again = CanRecloneFrom(source);
  if (Active() && !again) {
    // Default fields nothing was set on stay for the open, which binds them
    // to the source's columns when they fit (instead of freeing them all and
    // making the same ones again).
    keepDefaultFields_ = DefaultFieldsCanStay();
    Close();
  }
  // The settings are copied before the open, which applies them. The index names are assigned
  // directly and not through their setters, as the sort keys are built by InternalOpen anyway.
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
  // Both cursors share the store, so a bookmark of the source finds the same row in the clone. It
  // is taken before the open, and used only if the clone's filter and range show that row.
  TBookmark at = reset ? TBookmark() : source->GetBookmark();
  // InternalOpen clones when this is set, so it is cleared on success and on failure alike; a
  // later Open then uses the dataset's own source.
  cloneSource_ = source;
  try {
    // Copied settings may bring a new order or filter, which needs a full Reclone. Without them
    // the shorter path may do.
    if (again && !reset && keepSettings)
      Reclone();
    else if (again)
      RecloneKeepingBinding(source);
    else
      Open();
  } catch (...) {
    cloneSource_ = nullptr;
    throw;
  }
  cloneSource_ = nullptr;
  if (!at.empty() && BookmarkValid(at)) GotoBookmark(at);
}

bool TCustomClientDataSet::NothingWatchesReopen() const {
  return !(BeforeOpen || AfterOpen || BeforeClose || AfterClose || BeforeScroll || AfterScroll ||
           !NestedDataSets().empty() || HasDataSources());
}

// The fields can stay only if layout and store are the very same objects and each field is a
// default one. Handlers, data sources and nested datasets rule it out, because they would expect
// to see a close and an open.
bool TCustomClientDataSet::CanRecloneFrom(const TCustomClientDataSet* source) const {
  if (!Active() || State() != dsBrowse || layout_ == nullptr || layout_ != source->layout_ ||
      store_ != source->store_)
    return false;
  // Nothing watches the close and the open but the dataset itself.
  if (!NothingWatchesReopen()) return false;
  for (TField* f : Fields())
    if (!f->defaultField_) return false;
  return true;
}

bool TCustomClientDataSet::DefaultFieldsCanStay() const {
  // Nothing but the dataset sees its fields through the close and the
  // open, it owns nothing else, and each is as it was made for its column.
  if (State() != dsBrowse || layout_ == nullptr || !NothingWatchesReopen() ||
      ComponentCount() != FieldCount())
    return false;
  for (const TField* f : Fields())
    if (f->column_ < 0 || std::size_t(f->column_) >= layout_->Columns.size() ||
        !IsUntouchedDefaultField(f, layout_->Columns[std::size_t(f->column_)]))
      return false;
  return true;
}

void TCustomClientDataSet::Reclone() {
  // The close and open of a clone, keeping its default fields: they are
  // bound to the same layout again.
  InternalClose();
  // Stands in for the flag a real open has: while it is set, FilterChanged and MasterRangeChanged
  // do not move the cursor or send events from inside InternalOpen.
  opening_ = true;
  try {
    InternalOpen();
  } catch (...) {
    opening_ = false;
    Close();
    throw;
  }
  opening_ = false;
  SetBofEof(true, ViewCount() == 0);
  InvalidateCalc();
  DataEvent(deDataSetChange);
}

void TCustomClientDataSet::RecloneKeepingBinding(const TCustomClientDataSet* source) {
  // Its fields are bound to this very layout and nothing of the clone's
  // order, range or master changes: what the close and open would do but
  // bind the same fields to the same columns again.
  TCustomClientDataSet* master =
      source->nestedSlot_ >= 0 ? const_cast<TCustomClientDataSet*>(source)->MasterCursor() : nullptr;
  // CloneCursor has already cleared the index names, yet sortKeys_ still holds the old order. A
  // sorted clone therefore takes the full path, where BuildSortKeys empties the keys.
  if (nestedSlot_ != source->nestedSlot_ || cloneMaster_ != master || !sortKeys_.empty() || masterLink_ ||
      masterRange_ || Filtered())
    return Reclone();
  Moved();
  currentKept_ = false;
  filterExpr_.reset();
  filterFields_.clear();
  view_.clear();
  viewList_ = nullptr;
  cur_ = -1;
  // Set directly and not through MarkDirty, which would save the current row; a reopened cursor
  // has to start at the first row.
  dirty_ = true;  // the view is built again, as an open builds it
  keepRow_ = nullptr;
  keepIndex_ = -1;
  movingRow_ = nullptr;
  EnsureView();
  cur_ = view_.empty() ? -1 : 0;
  Moved();
  SetBofEof(true, ViewCount() == 0);
  InvalidateCalc();
  DataEvent(deDataSetChange);
}

// ---------------------------------------------------------------------------
// Packets and the provider

Variant TCustomClientDataSet::CallProvider(const AnsiString& method, std::vector<Variant>& args) {
  // Nested datasets have no server of their own, so calls go through the top dataset. By-reference
  // arguments refer to variables of the caller, which reads the provider's answers from them after
  // the call.
  TCustomClientDataSet* top = TopDataSet();
  TCustomRemoteServer* server = top->remoteServer_;
  if (server == nullptr) throw EDatabaseError(Name() + ": Remote server not assigned");
  if (top->ProviderName.empty()) throw EDatabaseError(Name() + ": Missing data provider or data packet");
  OleObject app = server->GetServer();
  return app.Call(method, DISPATCH_METHOD, args);
}

// Appends the next packet to the rows already held and returns how many came. The owner data goes
// out and comes back with each call; the new value is kept only after the packet was appended
// without an error.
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

// Fetching is done by the top dataset, whose packets carry the nested rows too. If the cursor had
// stood at the end, Eof is cleared so it can go on, while Bof stays only on the first row: an
// empty dataset that gets rows ends with Bof true and Eof false.
int TCustomClientDataSet::GetNextPacket() {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this) return top->GetNextPacket();
  CheckActive();
  if (allFetched_ || ProviderName.empty()) return 0;
  CheckBrowseMode();
  int n = FetchPacket(false);
  EnsureView();
  // Rows came after the end: the cursor can move on to them.
  if (n > 0 && Eof()) SetBofEof(Bof() && ViewIndex() <= 0, false);
  DataEvent(deDataSetChange);
  return n;
}

void TCustomClientDataSet::FetchAll() {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this) return top->FetchAll();
  // Ends at 0, which comes when the last packet was short, when an empty one arrives or when there
  // is no provider.
  while (GetNextPacket() > 0) {
  }
}

bool TCustomClientDataSet::FetchMore() {
  TCustomClientDataSet* top = TopDataSet();
  if (top != this || !FetchOnDemand || allFetched_ || fetching_ || ProviderName.empty()) return false;
  // Appending rows notifies listeners, which may ask for more rows themselves; the flag makes such
  // an inner call return false. It is reset on an exception too, or later fetching would stop for
  // good.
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
  // Cleared only after the call succeeded, so a failing provider leaves the old parameters in
  // place.
  params_.Clear();
  params_.FromVariant(result);
}

// ---------------------------------------------------------------------------
// The change log

int TCustomClientDataSet::ChangeCount() { return store_ ? store_->ChangeCount() : 0; }

void TCustomClientDataSet::CancelUpdates() {
  CheckActive();
  // An unposted edit is dropped first, because undoing the log may free or change the row it
  // refers to.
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
  // rows receives the row behind each delta position. ApplyUpdates needs it to match errors to
  // rows; here it is discarded.
  return EncodeDelta(*store_, rows);
}

TCustomClientDataSet* TCustomClientDataSet::ReconcileTarget(const TRowNode* row) {
  // The open nested dataset of the row's level with a handler, else the top.
  std::vector<TDataSet*> stack(NestedDataSets().begin(), NestedDataSets().end());
  while (!stack.empty()) {
    auto* d = As<TCustomClientDataSet>(stack.back());
    stack.pop_back();
    if (d == nullptr) continue;
    // The row's level is recognised by the identity of its layout, since a nested dataset's
    // layout_ is the layout of its column in the master.
    if (d->Active() && d->layout_ == row->Layout && d->OnReconcileError) return d;
    for (TDataSet* n : d->NestedDataSets()) stack.push_back(n);
  }
  return this;
}

// Sends the change log of the whole tree from the top dataset. If the provider reports no errors
// the log is merged into the rows; otherwise it is kept and each failed row is offered to a
// reconcile handler. Returns the number of errors.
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
  // A provider that left the count null or empty counts as reporting 0, so the error list is
  // tested as well before the log is merged.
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
    // The position comes from the provider's packet, so it is checked before it is used as an
    // index into the rows sent.
    if (e.Position >= rows.size()) throw EDatabaseError(Name() + ": Corrupt error packet: row out of range");
    TRowNode* row = rows[e.Position];
    TCustomClientDataSet* target = ReconcileTarget(row);
    TReconcileAction action = raSkip;
    // The handler gets the code of this row's previous failure next to the new one, so the old
    // value is read before it is overwritten.
    const Integer previous = row->LastErrorCode;
    row->LastErrorCode = e.Code;
    if (target->OnReconcileError) {
      EReconcileError error(e.Message, e.Code, {}, previous);
      // With no row set for reading and the cursor placed on the failed row, the handler's field
      // reads give that row's values.
      target->readRow_ = nullptr;
      target->Reposition(row);
      target->OnReconcileError(target, &error, TUpdateKind(e.Kind), action);
    }
    if (action == raCancel) cancelled.push_back(row);
    if (action == raAbort) break;
  }
  // Reverting waits until the loop is over because it may free rows that later errors refer to.
  // After raAbort the rows cancelled up to then are still reverted.
  for (TRowNode* row : cancelled) store_->RevertRow(row);
  EnsureView();
  RecordMoved(false);
  // Takes the larger of the two figures: a count of 0 with 2 errors in the list returns 2, so a
  // failure is not reported as success.
  return std::max(count, int(errors.size()));
}

}  // namespace vcl
