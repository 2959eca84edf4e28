/*
 * Moves a cursor over rows held elsewhere, reads and writes their fields, and tells fields, nested
 * datasets, data sources and event handlers what happened. Storage work goes to hooks such as
 * InternalOpen, InternalPost, ReadField and SetViewIndex, while the state, the begin and end
 * flags, the edit buffer and the calculated values are kept here. BindFields ties each field to a
 * column or to a calculated slot; values are then read from the edit buffer, the calculated buffer
 * or the stored row. Navigation first settles a pending edit through CheckBrowseMode and ends in
 * RecordMoved, which repositions nested datasets before the controls hear of it.
 */
#include "platform/db/DataSet.h"

#include <algorithm>

#include "platform/db/DataSource.h"
#include "platform/db/RecordJournal.h"
#include "platform/db/RecordStore.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TDataSet)

std::vector<AnsiString> SplitFieldNames(const AnsiString& names) {
  // Goes from semicolon to semicolon, trims each name and drops empty ones. "ID; Name;" gives "ID"
  // and "Name": the last pass starts at 9, the size of the text, and finds an empty piece. An
  // empty text gives an empty list.
  std::vector<AnsiString> out;
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    AnsiString name = Trim(std::string_view(names).substr(start, end - start));
    if (!name.empty()) out.push_back(std::move(name));
    start = end + 1;
  }
  return out;
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  // Nested datasets and fields outlive nothing of this dataset.
  for (TDataSet* d : nested_) d->dataSetField_ = nullptr;
  // Emptied before SetDataSetField below, because that closes an active dataset and closing goes
  // over nested_; the datasets just unlinked must not be reached from there.
  nested_.clear();
  if (dataSetField_ != nullptr) SetDataSetField(nullptr);
  // Sources, fields and journals hold plain pointers back to this dataset, so each is cleared
  // before the memory goes away.
  for (TDataSource* s : sources_) s->dataSet_ = nullptr;
  for (TField* f : fields_.items_) f->dataSet_ = nullptr;
  for (TRecordJournal* j : journals_) j->dataSet_ = nullptr;
}

// Hands a column's value to the attached journals just before it is overwritten, so callers must
// pass the old content of the slot, not the new one.
void TDataSet::KeepForJournals(std::size_t column, const Variant& value) {
  for (TRecordJournal* j : journals_) j->Keep(column, value);
}

// Gives the journals the whole edit buffer. It has to run before InternalPost, InternalCancel or
// InternalClose, after which the buffer can no longer be relied on to hold the edited record.
void TDataSet::KeepBufferForJournals() {
  for (TRecordJournal* j : journals_) j->KeepAll(editBuffer_);
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(Name() + ": Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError(Name() + ": Cannot perform this operation on an open dataset");
}

// A real change of state clears modified_, so each edit starts as unmodified. Setting the state it
// already has does nothing: no event is sent and modified_ stays as it was.
void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  modified_ = false;
  DataEvent(deUpdateState);
}

void TDataSet::SetActive(bool value) {
  // The opening_ test makes a call from within InternalOpen return at once instead of starting a
  // second open or closing a half-open dataset.
  if (value == Active() || opening_) return;
  if (value) {
    if (BeforeOpen) BeforeOpen(this);
    opening_ = true;
    try {
      InternalOpen();
    } catch (...) {
      opening_ = false;
      keepDefaultFields_ = false;
      // Undoes whatever InternalOpen had set up. An exception from this cleanup is swallowed so
      // that the caller gets the one that made the open fail.
      try {
        InternalClose();
      } catch (...) {
      }
      // Counts down so that the indexes still to be visited stay right while freed fields drop out
      // of the list.
      for (int i = fields_.Count(); i-- > 0;)
        if (fields_.items_[std::size_t(i)]->defaultField_) delete fields_.items_[std::size_t(i)];
      throw;
    }
    opening_ = false;
    keepDefaultFields_ = false;
    // The flags are set before SetState, since its event lets listeners look at the dataset. With
    // rows the cursor starts with bof_ true and eof_ false; with none both are true.
    bof_ = true;
    eof_ = ViewCount() == 0;
    calcValid_ = false;
    SetState(dsBrowse);
    // Walks a copy of the list, because opening a dataset runs handlers that may link or unlink
    // nested datasets.
    for (TDataSet* d : std::vector<TDataSet*>(nested_))
      if (!d->Active()) d->Open();
    if (AfterOpen) AfterOpen(this);
    DataEvent(deDataSetChange);
    if (ViewCount() > 0) DoAfterScroll();
  } else {
    if (BeforeClose) BeforeClose(this);
    // Nested datasets close first, while the rows they are nested under are still there; the
    // journals then get the edit buffer before InternalClose and the clear below.
    for (TDataSet* d : std::vector<TDataSet*>(nested_)) d->Close();
    if (!journals_.empty()) KeepBufferForJournals();
    InternalClose();
    editBuffer_.clear();
    calcBuffer_.clear();
    SetState(dsInactive);
    // Fields lose their column here, as column numbers hold for one open only. Default fields are
    // freed too, unless keepDefaultFields_ asks for them to stay so that the next BindFields can
    // reuse them.
    for (int i = fields_.Count(); i-- > 0;) {
      TField* f = fields_.items_[std::size_t(i)];
      f->column_ = -1;
      if (f->defaultField_ && !keepDefaultFields_) delete f;
    }
    bof_ = eof_ = true;
    DataEvent(deDataSetChange);
    if (AfterClose) AfterClose(this);
  }
}

// Tells whether a field still equals what MakeDefaultField would build for this column, so that
// replacing it would lose nothing. A handler, a tag, a component name, an owned component or a
// free notification counts as a change. A setting added to a field class has to be tested here as
// well, or a change to it would go unnoticed.
bool TDataSet::IsUntouchedDefaultField(const TField* f, const TColumn& col) {
  if (!f->defaultField_ || f->ClassType() != DefaultFieldClass(col.DataType) || f->FieldName != col.Name ||
      f->FieldKind != fkData || f->size_ != col.Size || f->Required != ((col.Flags & cfRequired) != 0) ||
      f->ReadOnly != ((col.Flags & cfReadOnly) != 0) || f->Visible != ((col.Flags & cfHidden) == 0) ||
      !f->EditMask.empty() || !f->KeyFields.empty() || !f->displayLabel_.empty() || f->displayWidth_ != 0 ||
      f->OnChange || f->OnValidate || f->OnGetText || f->OnSetText || f->Tag != 0 || !f->Name().empty() ||
      f->ComponentCount() != 0 || f->HasFreeNotifications())
    return false;
  // Classes are compared exactly, so a derived class, or one not listed here, ends in false. The
  // expected alignment is 0 for text, date and boolean fields and 1 for numbers.
  const TClass c = f->ClassType();
  if (c == TStringField::StaticClass() || c == TWideStringField::StaticClass() ||
      c == TMemoField::StaticClass() || c == TBlobField::StaticClass())
    return f->Alignment == 0;
  if (c == TDateTimeField::StaticClass() || c == TDateField::StaticClass() || c == TTimeField::StaticClass())
    return f->Alignment == 0 && static_cast<const TDateTimeField*>(f)->DisplayFormat.empty();
  if (c == TBooleanField::StaticClass())
    return f->Alignment == 0 && static_cast<const TBooleanField*>(f)->DisplayValues.empty();
  if (c != TIntegerField::StaticClass() && c != TSmallintField::StaticClass() &&
      c != TWordField::StaticClass() && c != TLargeintField::StaticClass() && c != TFloatField::StaticClass())
    return false;
  const auto* n = static_cast<const TNumericField*>(f);
  if (f->Alignment != 1 || !n->DisplayFormat.empty() || !n->EditFormat.empty()) return false;
  if (c != TFloatField::StaticClass()) return true;
  const auto* d = static_cast<const TFloatField*>(f);
  return !d->IsCurrency && d->Precision == 15;
}

// Shared by new and kept default fields, so both end up with the same settings. Visible is the
// reverse of cfHidden.
void TDataSet::TakeColumnSettings(TField* f, const TColumn& col) {
  f->size_ = col.Size;
  f->Required = (col.Flags & cfRequired) != 0;
  f->ReadOnly = (col.Flags & cfReadOnly) != 0;
  f->Visible = (col.Flags & cfHidden) == 0;
}

// The name, the settings and the defaultField_ mark are in place before SetDataSet links the
// field, so whoever is told of the new field finds it complete.
TField* TDataSet::MakeDefaultField(const TColumn& col) {
  auto* f = static_cast<TField*>(DefaultFieldClass(col.DataType)->NewInstance(this));
  f->FieldName = col.Name;
  TakeColumnSettings(f, col);
  f->defaultField_ = true;
  f->SetDataSet(this);
  return f;
}

void TDataSet::KeepFittingDefaultFields(const TRecordLayout& layout) {
  // The field of each column, a kept one of its name and class where there
  // is one (given the settings the column gives), else one made for it; the
  // kept ones no column takes are freed, and the fields stand in the
  // columns' order: the fields an open would make, as it would make them.
  std::vector<TField*> fitting(layout.Columns.size(), nullptr);
  std::vector<TField*> taken;
  taken.reserve(layout.Columns.size());
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& col = layout.Columns[i];
    TField* f = fields_.FindField(col.Name);  // the names of both are unique
    if (f == nullptr || !f->defaultField_ || f->FieldName != col.Name ||
        f->ClassType() != DefaultFieldClass(col.DataType))
      continue;
    TakeColumnSettings(f, col);
    fitting[i] = f;
    taken.push_back(f);
  }
  // Sorted by address so that the loop below can look up each field with a binary search instead
  // of scanning the whole list for it.
  std::sort(taken.begin(), taken.end());
  for (int i = fields_.Count(); i-- > 0;) {
    TField* f = fields_.items_[std::size_t(i)];
    if (!std::binary_search(taken.begin(), taken.end(), f)) delete f;
  }
  for (std::size_t i = 0; i < fitting.size(); ++i)
    if (fitting[i] == nullptr) fitting[i] = MakeDefaultField(layout.Columns[i]);
  // Puts the list in column order, since newly made fields were added at its end. For columns A,
  // B, C with A and C kept, the list is A, C, B at this point and becomes A, B, C.
  fields_.items_ = std::move(fitting);
  fields_.Changed();  // as if made again: what was kept by the list's version is found again
}

void TDataSet::BindFields(const TRecordLayout& layout) {
  // The request to keep fields holds for one binding, so the flag is cleared before the work
  // starts, even if that work raises.
  if (keepDefaultFields_) {
    keepDefaultFields_ = false;
    KeepFittingDefaultFields(layout);
  }
  if (fields_.Count() == 0) {
    // Default fields, owned by the dataset and freed when it closes.
    for (const TColumn& col : layout.Columns) MakeDefaultField(col);
  }
  // Calculated slots are numbered in field order, apart from the columns. With the fields ID
  // (data), Total (calculated), Name (data) and Tax (calculated), Total gets slot 0, Tax gets slot
  // 1, and calcBuffer_ starts with two nulls.
  int calc = 0;
  std::size_t position = 0;
  for (TField* f : fields_.items_) {
    f->column_ = -1;
    f->calcSlot_ = -1;
    const std::size_t at = position++;
    if (f->FieldKind == fkData) {
      // Default fields stand in their columns' order; a layout's names are
      // unique, so the column at the field's own position is the one when
      // its name matches.
      int c = at < layout.Columns.size() && SameText(layout.Columns[at].Name, f->FieldName)
                  ? int(at)
                  : layout.IndexOf(f->FieldName);
      if (c < 0) throw EDatabaseError(Name() + ": Field '" + f->FieldName + "' not found");
      const TColumn& col = layout.Columns[std::size_t(c)];
      // A field fits when its type is the column's, when both share a storage that is not nested,
      // or when one is narrow text and the other wide, in either direction.
      bool compatible = f->dataType_ == col.DataType ||
                        (StorageOf(f->dataType_) == col.Storage && col.Storage != TStorage::Nested) ||
                        (f->dataType_ == ftString && col.Storage == TStorage::Wide) ||
                        (f->dataType_ == ftWideString && col.Storage == TStorage::Ansi);
      if (!compatible)
        throw EDatabaseError(Name() + ": Type mismatch for field '" + f->FieldName + "', expecting: " +
                             FieldTypeName(f->dataType_) + " actual: " + FieldTypeName(col.DataType));
      f->column_ = c;
      // A field that is not a default one and has a size of its own keeps it; otherwise the
      // column's size is taken.
      if (f->defaultField_ || f->size_ == 0) f->size_ = col.Size;
    } else {
      f->calcSlot_ = calc++;
    }
  }
  calcBuffer_.assign(std::size_t(calc), Null());
}

void TDataSet::RegisterField(TField* field) {
  fields_.items_.push_back(field);
  fields_.Changed();
  DataEvent(deFieldListChange);
}

void TDataSet::UnregisterField(TField* field) {
  std::erase(fields_.items_, field);
  fields_.Changed();
  // A dataset field that leaves takes the link to its nested dataset along; SetDataSetField closes
  // that dataset if it is open, as its rows came through this field.
  if (!Is<TDataSetField>(field)) {
  } else {
    auto* df = static_cast<TDataSetField*>(field);
    if (df->nested_ != nullptr) df->nested_->SetDataSetField(nullptr);
  }
  DataEvent(deFieldListChange);
}

void TDataSet::SetDataSetField(TDataSetField* value) {
  if (value == dataSetField_) return;
  if (value != nullptr && value->DataSet() == this)
    throw EDatabaseError("Circular datalinks are not allowed");
  // Closed before the link changes, because the open rows belong to the old master record.
  if (Active()) Close();
  if (dataSetField_ != nullptr) {
    dataSetField_->nested_ = nullptr;
    if (TDataSet* m = dataSetField_->DataSet()) std::erase(m->nested_, this);
    RemoveFreeNotification(dataSetField_);
  }
  dataSetField_ = value;
  if (value != nullptr) {
    // A dataset field serves one nested dataset at a time, so the one it had is detached before
    // this one takes its place.
    if (value->nested_ != nullptr && value->nested_ != this) value->nested_->SetDataSetField(nullptr);
    value->nested_ = this;
    if (TDataSet* m = value->DataSet()) m->nested_.push_back(this);
    FreeNotification(value);
    // An open master means rows are ready, so the nested dataset opens at once; otherwise it opens
    // when SetActive of the master goes over nested_.
    if (value->DataSet() != nullptr && value->DataSet()->Active()) Open();
  }
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The dataset field is being freed: close while the link still stands, unless this dataset is
  // itself being destroyed, then drop the pointer so it cannot dangle.
  if (operation == opRemove && component == dataSetField_) {
    if (Active() && !(ComponentState().Contains(csDestroying))) Close();
    if (TDataSet* m = dataSetField_->DataSet()) std::erase(m->nested_, this);
    dataSetField_ = nullptr;
  }
}

Variant TDataSet::FieldValues(const AnsiString& fieldNames) const {
  auto names = SplitFieldNames(fieldNames);
  // One name gives the plain value; several names give a Variant array with the values in the
  // order of the names.
  if (names.size() == 1) return FieldByName(names[0])->Value();
  std::vector<Variant> values;
  for (auto& n : names) values.push_back(FieldByName(n)->Value());
  return VarArrayOf(std::move(values));
}

void TDataSet::SetFieldValues(const AnsiString& fieldNames, const Variant& value) {
  auto names = SplitFieldNames(fieldNames);
  if (names.size() == 1) return FieldByName(names[0])->SetValue(value);
  // Elements are counted from the array's own lower bound, so in an array starting at 1 the first
  // name gets element 1 and the second gets element 2.
  for (std::size_t i = 0; i < names.size(); ++i)
    FieldByName(names[i])->SetValue(value.GetElement({VarArrayLowBound(value, 1) + int(i)}));
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(this);
}

// The common end of every move or change of the current record. Calculated values are dropped
// first, then nested datasets go to the rows of the new record, and only then are the controls
// told, so that they see master and detail in step. Pass true for scrolled when the cursor moved;
// AfterScroll fires in that case only.
void TDataSet::RecordMoved(bool scrolled) {
  calcValid_ = false;
  // Internal calculated values belong to the record they were set on (a
  // dataset without calculated fields has none).
  if (!calcBuffer_.empty())
    for (TField* f : fields_.items_)
      if (f->FieldKind == fkInternalCalc && std::size_t(f->calcSlot_) < calcBuffer_.size())
        calcBuffer_[std::size_t(f->calcSlot_)] = Null();
  for (TDataSet* d : TPointerSnapshot<TDataSet>(nested_))
    if (d->Active()) d->MasterChanged();
  DataEvent(scrolled ? deDataSetScroll : deDataSetChange);
  if (scrolled) DoAfterScroll();
}

void TDataSet::MasterChanged() {
  // Cancels rather than posts, since the master record has already changed and the pending detail
  // row belonged to the previous one. A master that moves through CheckBrowseMode has settled its
  // details before this.
  if (state_ == dsEdit || state_ == dsInsert) Cancel();
  SetViewIndex(ViewCount() > 0 ? 0 : -1);
  bof_ = true;
  eof_ = ViewCount() == 0;
  RecordMoved(true);
}

void TDataSet::First() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  int n = ViewCount();
  SetViewIndex(n > 0 ? 0 : -1);
  bof_ = true;
  eof_ = n == 0;
  RecordMoved(true);
}

void TDataSet::Last() {
  CheckBrowseMode();
  // The remaining rows are fetched before counting, or n - 1 would be the last row fetched so far.
  // An empty view gives index -1.
  FetchRest();
  if (BeforeScroll) BeforeScroll(this);
  int n = ViewCount();
  SetViewIndex(n - 1);
  eof_ = true;
  bof_ = n == 0;
  RecordMoved(true);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  // At an end, a further move that way returns 0 without firing any event.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  if (BeforeScroll) BeforeScroll(this);
  bof_ = eof_ = false;
  int index = ViewIndex();
  int target = index + distance;
  // Fetches more rows until the target is within the view or nothing is left. With 5 rows in all,
  // MoveBy(4) from index 3 aims at 7, stops at 4, sets eof_ and returns 1. MoveBy(1) from index 3
  // also lands on 4 but leaves eof_ false: the flag means a move went past the last row.
  while (target >= ViewCount() && FetchMore()) {
  }
  int n = ViewCount();
  if (target >= n) {
    target = n - 1;
    eof_ = true;
  }
  if (target < 0) {
    target = n > 0 ? 0 : -1;
    bof_ = true;
  }
  if (n == 0) bof_ = eof_ = true;
  SetViewIndex(target);
  RecordMoved(true);
  return target - index;
}

int TDataSet::RecNo() {
  if (!Active() || state_ == dsInsert) return -1;
  int i = ViewIndex();
  // Record numbers count from 1; -1 stands for no record, a closed dataset or a record being
  // inserted.
  return i < 0 ? -1 : i + 1;
}

void TDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  int n = ViewCount();
  if (n == 0) return;
  // With 10 rows, 0 becomes 1 and 99 becomes 10. The empty case has to return above, as std::clamp
  // needs a lower bound no greater than the upper one.
  value = std::clamp(value, 1, n);
  if (value - 1 == ViewIndex()) return;
  if (BeforeScroll) BeforeScroll(this);
  SetViewIndex(value - 1);
  bof_ = eof_ = false;
  RecordMoved(true);
}

int TDataSet::RecordCount() { return Active() ? ViewCount() : 0; }

bool TDataSet::IsEmpty() {
  if (!Active()) return true;
  // A record being inserted counts, so a dataset without stored rows is not empty while its first
  // one is being entered.
  return ViewCount() == 0 && state_ != dsInsert;
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode() {
  CheckActive();
  for (TDataSet* d : TPointerSnapshot<TDataSet>(nested_))
    if (d->Active()) d->CheckBrowseMode();
  // UpdateRecord comes before the test of modified_, because controls may write their pending
  // input then and so set it. An edit without changes is cancelled, while an insert is posted even
  // when untouched. If Post raises, the caller's move does not take place.
  if (state_ == dsEdit || state_ == dsInsert) {
    UpdateRecord();
    if (modified_ || state_ == dsInsert)
      Post();
    else
      Cancel();
  }
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
    throw EDatabaseError(Name() + ": Dataset not in edit or insert mode");
  DataEvent(deUpdateRecord);
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (ViewCount() == 0) return Insert();
  if (!CanModify()) throw EDatabaseError(Name() + ": Cannot modify a read-only dataset");
  if (BeforeEdit) BeforeEdit(this);
  // Reads turn to the edit buffer as soon as the state is dsEdit (see ReadsEditBuffer), so the
  // record must be loaded before SetState.
  InternalEdit();
  SetState(dsEdit);
  DataEvent(deRecordChange);
  if (AfterEdit) AfterEdit(this);
}

void TDataSet::BeginInsert(bool append) {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError(Name() + ": Cannot modify a read-only dataset");
  if (BeforeInsert) BeforeInsert(this);
  InternalInsert(append);
  // The new record is past the start (appended) or before the end
  // (inserted): a dataset opened empty can move back from its appended
  // records, or on from its inserted ones.
  if (append)
    bof_ = false;
  else
    eof_ = false;
  calcValid_ = false;
  SetState(dsInsert);
  // OnNewRecord runs in dsInsert so that it can set field values. If it raises, the new record is
  // taken back, unless the handler had already left the insert state.
  try {
    if (OnNewRecord) OnNewRecord(this);
  } catch (...) {
    if (state_ == dsInsert) {
      if (!journals_.empty()) KeepBufferForJournals();
      InternalCancel();
      SetState(dsBrowse);
      RecordMoved(false);
    }
    throw;
  }
  // Values given by OnNewRecord do not count as changes to the record.
  modified_ = false;
  DataEvent(deDataSetChange);
  // OnNewRecord may cancel the new record; then nothing was inserted.
  if (state_ == dsInsert && AfterInsert) AfterInsert(this);
}

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Append() { BeginInsert(true); }

// Settles nested datasets, collects input from the controls, runs BeforePost and checks the
// fields, and only then stores. An exception from any of these steps leaves the dataset in its
// edit or insert state with the buffer intact, so the user can correct it and post again.
void TDataSet::Post() {
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError(Name() + ": Dataset not in edit or insert mode");
  for (TDataSet* d : TPointerSnapshot<TDataSet>(nested_))
    if (d->Active()) d->CheckBrowseMode();
  UpdateRecord();
  if (BeforePost) BeforePost(this);
  // Checked after BeforePost, which may still fill in a missing value. Read-only and calculated
  // fields are passed over, as the user cannot enter them.
  for (TField* f : fields_.items_) {
    if (f->Required && !f->ReadOnly && f->FieldKind == fkData && f->IsNull()) {
      f->FocusControl();
      throw EDatabaseError("Field '" + f->DisplayLabel() + "' must have a value");
    }
  }
  if (!journals_.empty()) KeepBufferForJournals();
  InternalPost();
  SetState(dsBrowse);
  RecordMoved(false);
  if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Pending detail edits are dropped before the record they hang under. Outside an edit or insert
  // Cancel does nothing and raises nothing.
  for (TDataSet* d : TPointerSnapshot<TDataSet>(nested_))
    if (d->Active() && (d->state_ == dsEdit || d->state_ == dsInsert)) d->Cancel();
  if (BeforeCancel) BeforeCancel(this);
  if (!journals_.empty()) KeepBufferForJournals();
  InternalCancel();
  SetState(dsBrowse);
  RecordMoved(false);
  if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete() {
  CheckActive();
  // A record still being inserted is not stored yet, so cancelling is all it takes.
  if (state_ == dsInsert) return Cancel();
  if (ViewCount() == 0) throw EDatabaseError(Name() + ": Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError(Name() + ": Cannot modify a read-only dataset");
  // A changed record is posted before it is deleted, so its post events and checks run, and an
  // exception from them prevents the delete.
  CheckBrowseMode();
  if (BeforeDelete) BeforeDelete(this);
  if (BeforeScroll) BeforeScroll(this);
  InternalDelete();
  int n = ViewCount();
  bof_ = n == 0;
  eof_ = n == 0;
  SetState(dsBrowse);
  if (AfterDelete) AfterDelete(this);
  // Comes after AfterDelete, so that handler runs before the details move and before AfterScroll.
  RecordMoved(true);
}

// ---------------------------------------------------------------------------
// Field values

bool TDataSet::ReadsEditBuffer() const {
  // Calculations read the edit buffer too, so they see values not yet posted. The callers also
  // test the buffer's size, which sends reads to the stored row when the buffer is empty.
  // readingOtherRow_ turns the buffer off while another row is being read.
  return !readingOtherRow_ && (state_ == dsEdit || state_ == dsInsert || state_ == dsCalcFields);
}

// One calculated field in the list is enough for false, since the bulk readers can take stored
// columns only.
bool TDataSet::ReadsStoredRow(const std::vector<TField*>& fields) const {
  if (ReadsEditBuffer()) return false;
  for (const TField* f : fields)
    if (f->FieldKind != fkData) return false;
  return true;
}

Variant TDataSet::GetFieldValue(const TField* field) {
  if (!opening_) CheckActive();  // a filter reads the rows while the view is first built
  if (field->FieldKind != fkData) {
    // Calculated on first need. Inside OnCalcFields the state test stops a read of another
    // calculated field from starting over; it gets what has been set so far.
    if (!calcValid_ && state_ != dsCalcFields) CalculateFields();
    return calcBuffer_.at(std::size_t(field->calcSlot_));
  }
  // An unbound field has column -1, which as a std::size_t is the largest value there is, so this
  // test fails for it too.
  if (ReadsEditBuffer() && std::size_t(field->column_) < editBuffer_.size())
    return editBuffer_[std::size_t(field->column_)];
  return ReadField(field);
}

AnsiString TDataSet::GetFieldString(const TField* field) {
  // The cases of GetFieldValue, in its order.
  if (!opening_) CheckActive();
  if (field->FieldKind == fkData) {
    if (ReadsEditBuffer() && std::size_t(field->column_) < editBuffer_.size()) {
      const Variant& v = editBuffer_[std::size_t(field->column_)];
      // Copies text straight from the buffer, or from the stored cell below, without building a
      // Variant; cells that are neither text nor null take the general path at the end.
      if (const AnsiString* text = v.AnsiText()) return *text;
      return VarToStr(v);
    }
    TField* f = const_cast<TField*>(field);
    TCellValue cell;
    ReadCells(&f, 1, &cell);
    if (cell.Kind == TCellValue::ckText) return AnsiString(cell.Text);
    if (cell.Kind == TCellValue::ckNull) return AnsiString();
  }
  return VarToStr(GetFieldValue(field));
}

void TDataSet::GetFieldValues(const std::vector<TField*>& fields, std::vector<Variant>& values) {
  values.resize(fields.size());
  // One call reads a list of stored fields together; as soon as the edit buffer or a calculated
  // field is involved, each field is read by itself.
  if (!ReadsStoredRow(fields)) {
    for (std::size_t i = 0; i < fields.size(); ++i) values[i] = GetFieldValue(fields[i]);
    return;
  }
  if (!opening_) CheckActive();
  ReadFields(fields.data(), fields.size(), values.data());
}

namespace {

bool NullOrEmpty(const Variant& v) {
  const TVarType t = v.Type();  // one look at the type
  return t == varNull || t == varEmpty;
}

}  // namespace

bool TDataSet::FieldValueIsNull(const TField* field) {
  // The cases of GetFieldValue, in its order.
  if (!opening_) CheckActive();
  if (field->FieldKind != fkData) {
    if (!calcValid_ && state_ != dsCalcFields) CalculateFields();
    return NullOrEmpty(calcBuffer_.at(std::size_t(field->calcSlot_)));
  }
  if (ReadsEditBuffer() && std::size_t(field->column_) < editBuffer_.size())
    return NullOrEmpty(editBuffer_[std::size_t(field->column_)]);
  return ReadFieldIsNull(field);
}

bool TDataSet::ReadFieldIsNull(const TField* field) { return NullOrEmpty(ReadField(field)); }

void TDataSet::ReadFields(TField* const* fields, std::size_t n, Variant* values) {
  for (std::size_t i = 0; i < n; ++i) values[i] = ReadField(fields[i]);
}

void TDataSet::GetFieldCells(const std::vector<TField*>& fields, std::vector<TCellValue>& cells) {
  cells.resize(fields.size());
  // Cells cover stored rows only. Edited or calculated values come back as default cells, so a
  // caller has to be ready to get them through GetFieldValues.
  if (!ReadsStoredRow(fields)) {
    std::fill(cells.begin(), cells.end(), TCellValue());
    return;
  }
  if (!opening_) CheckActive();
  ReadCells(fields.data(), fields.size(), cells.data());
}

// The fallback for a store without direct cell access: it hands out default cells, and
// GetFieldString then goes through GetFieldValue.
void TDataSet::ReadCells(TField* const*, std::size_t n, TCellValue* cells) {
  for (std::size_t i = 0; i < n; ++i) cells[i] = TCellValue();
}

Variant TDataSet::GetOldFieldValue(const TField* field) {
  CheckActive();
  // No old value is kept for a calculated field, so its current one is returned.
  if (field->FieldKind != fkData) return GetFieldValue(field);
  return ReadOldField(field);
}

void TDataSet::SetFieldValue(TField* field, const Variant& value) {
  CheckActive();
  Variant* slot = nullptr;
  bool editing = state_ == dsEdit || state_ == dsInsert;
  if (field->FieldKind != fkData) {
    // Calculated fields are set while computing; internal ones also while editing.
    if (state_ != dsCalcFields && !(field->FieldKind == fkInternalCalc && editing))
      throw EDatabaseError("Field '" + field->DisplayLabel() + "' cannot be modified");
    slot = &calcBuffer_.at(std::size_t(field->calcSlot_));
  } else {
    if (!editing || std::size_t(field->column_) >= editBuffer_.size())
      throw EDatabaseError(Name() + ": Dataset not in edit or insert mode");
    if (field->ReadOnly) throw EDatabaseError("Field '" + field->DisplayLabel() + "' cannot be modified");
    slot = &editBuffer_[std::size_t(field->column_)];
  }
  // Converted before anything is touched, so a value that does not fit raises with the slot, the
  // journals and modified_ unchanged.
  Variant converted = field->Convert(value);
  if (!journals_.empty() && field->FieldKind == fkData) KeepForJournals(std::size_t(field->column_), *slot);
  // OnValidate sees the new value already in the field; if it raises, the old one is put back.
  // OnChange runs after modified_ is set, and an exception from it does not undo the write.
  Variant old = std::move(*slot);
  *slot = std::move(converted);
  // Writes made by OnCalcFields are results, not edits: they do not mark the record modified, run
  // handlers or send events.
  if (state_ != dsCalcFields) {
    try {
      if (field->OnValidate) field->OnValidate(field);
    } catch (...) {
      *slot = std::move(old);
      throw;
    }
    modified_ = true;
    calcValid_ = false;
    if (field->OnChange) field->OnChange(field);
    DataEvent(deFieldChange, field);
  }
}

namespace {

// Whether a field's Convert depends on nothing but its class, its data type
// and its size: the platform's own text and number fields.
bool ConvertsByClassTypeAndSize(const TField* field) {
  const TClass c = field->ClassType();
  return c == TStringField::StaticClass() || c == TWideStringField::StaticClass() ||
         c == TIntegerField::StaticClass() || c == TSmallintField::StaticClass() ||
         c == TWordField::StaticClass() || c == TLargeintField::StaticClass() ||
         c == TFloatField::StaticClass() || c == TCurrencyField::StaticClass();
}

}  // namespace

void TDataSet::SetNullFieldValues(TField* const* fields, const Variant* const* values, std::size_t n) {
  // Fills in fields that are still null and leaves all others alone; a null pointer in values
  // skips its field. Unlike SetFieldValue it ignores ReadOnly and runs neither OnValidate nor
  // OnChange.
  if (!opening_) CheckActive();
  const bool editing = state_ == dsEdit || state_ == dsInsert;
  // A value converted for one field is what Convert gives any field of the
  // same class, type and size (for the fields that convert so); for a plain
  // text field, of any size that holds the text whole (the size only cuts a
  // longer text).
  struct TConverted {
    TClass type;
    TFieldType dataType;
    Integer size;
    const Variant* value;
    Variant converted;
    std::size_t wholeLength;  // the text's length where it fits any size that holds it, else npos
  };
  const TClass plainText = TStringField::StaticClass();
  // At most eight conversions are remembered, so the search stays short; beyond that, values are
  // still converted, just not kept.
  constexpr std::size_t kKept = 8;
  TConverted kept[kKept];
  std::size_t keptCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    TField* field = fields[i];
    if (values[i] == nullptr || field->FieldKind != fkData) continue;
    const std::size_t column = std::size_t(field->column_);
    // FieldValueIsNull, in place for a field read from the edit buffer.
    const bool buffered = editing && !readingOtherRow_ && column < editBuffer_.size();
    if (buffered ? !NullOrEmpty(editBuffer_[column]) : !FieldValueIsNull(field)) continue;
    // SetFieldValue's checks.
    if (!Active()) CheckActive();
    if (!editing || column >= editBuffer_.size())
      throw EDatabaseError(Name() + ": Dataset not in edit or insert mode");
    Variant& slot = editBuffer_[column];
    if (!journals_.empty()) KeepForJournals(column, slot);
    const TClass type = field->ClassType();
    std::size_t k = 0;
    const Integer size = field->size_;
    // A text of length 3 that was converted whole for size 10 also serves size 5 or 3, but not 2.
    // A size of 0 or less sets no limit. A conversion that was cut serves its own size only.
    auto holds = [size](const TConverted& c) {
      return c.size == size ||
             (c.wholeLength != std::string::npos && (size <= 0 || c.wholeLength <= std::size_t(size)));
    };
    // Source values are matched by address, not content, so sharing happens when the caller passes
    // the same Variant for several fields.
    while (k < keptCount && !(kept[k].type == type && kept[k].dataType == field->dataType_ &&
                              kept[k].value == values[i] && holds(kept[k])))
      ++k;
    if (k < keptCount) {
      slot = kept[k].converted;
    } else if (!ConvertsByClassTypeAndSize(field)) {
      slot = field->Convert(*values[i]);
    } else {
      Variant converted = field->Convert(*values[i]);
      if (keptCount < kKept) {
        // Null, or the whole text (not cut), converts so at every size that
        // holds it.
        std::size_t whole = std::string::npos;
        if (type == plainText) {
          const TVarType t = converted.Type();
          if (t == varNull || t == varEmpty) {
            whole = 0;
          } else if (t == varString) {
            const std::size_t length = converted.AsString().size();
            // Equal lengths show that nothing was cut; otherwise whole stays npos and the result
            // is reused for the same size only.
            if (length == values[i]->AsString().size()) whole = length;
          }
        }
        kept[keptCount++] = {type, field->dataType_, size, values[i], converted, whole};
      }
      slot = std::move(converted);
    }
    modified_ = true;
    calcValid_ = false;
    if (disableCount_ > 0 || sources_.empty()) {
      DataEvent(deFieldChange, field);  // no control is told now
      continue;
    }
    // The controls see the field as a write through SetFieldValue with its
    // handlers detached and its read-only flag lifted shows it.
    struct Quiet {
      TField* field;
      bool readOnly;
      bool detached;  // a field without handlers has nothing to put back
      TFieldNotifyEvent validate, change;
      explicit Quiet(TField* f) : field(f), readOnly(f->ReadOnly), detached(f->OnValidate || f->OnChange) {
        f->ReadOnly = false;
        if (!detached) return;
        validate = f->OnValidate;
        change = f->OnChange;
        f->OnValidate = nullptr;
        f->OnChange = nullptr;
      }
      // The destructor puts the flag and the handlers back even when a control raises during the
      // event.
      ~Quiet() {
        field->ReadOnly = readOnly;
        if (!detached) return;
        field->OnValidate = validate;
        field->OnChange = change;
      }
    } quiet(field);
    DataEvent(deFieldChange, field);
  }
}

void TDataSet::CalculateFields() {
  for (TField* f : fields_.items_)
    if (f->Calculated() && std::size_t(f->calcSlot_) < calcBuffer_.size())
      calcBuffer_[std::size_t(f->calcSlot_)] = Null();
  // Set before the handler runs, so reads inside it do not start another calculation. If the
  // handler raises, the flag stays set, and it is not run again until a move or a field change
  // clears it.
  calcValid_ = true;
  if (!OnCalcFields || calcBuffer_.empty()) return;
  TDataSetState saved = state_;
  // Assigned directly, because SetState would clear modified_ and send a state event for what is a
  // passing step.
  state_ = dsCalcFields;
  try {
    OnCalcFields(this);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

// ---------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() {
  if (!Active() || ViewIndex() < 0) return {};
  return InternalBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  // Looked up after CheckBrowseMode, since posting a pending edit can change where rows stand in
  // the view.
  int i = BookmarkIndex(bookmark);
  if (i < 0) throw EDatabaseError(Name() + ": Record not found");
  if (BeforeScroll) BeforeScroll(this);
  SetViewIndex(i);
  bof_ = eof_ = false;
  RecordMoved(true);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
  return Active() && !bookmark.empty() && BookmarkIndex(bookmark) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // An empty bookmark sorts before any other and two empty ones are equal. The rest compare by
  // their present place in the view, so rows at 2 and 5 give -1.
  if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
  int ia = BookmarkIndex(a), ib = BookmarkIndex(b);
  return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// Without a search of its own a dataset finds nothing: Locate returns false and Lookup returns
// null.
bool TDataSet::Locate(const AnsiString&, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(const AnsiString&, const Variant&, const AnsiString&) { return Null(); }

// ---------------------------------------------------------------------------
// Controls and filters

void TDataSet::EnableControls() {
  // Calls are counted: after two disables the first enable only lowers the count, and the second
  // sends a single deDataSetChange for whatever was held back. A surplus call is ignored.
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    DataEvent(deDataSetChange);
  }
}

void TDataSet::TellSources(TDataEvent event, TObject* info) {
  // Goes over a snapshot, since a source's reaction may attach or detach sources.
  for (TDataSource* s : TPointerSnapshot<TDataSource>(sources_)) s->DataEvent(event, info);
}

void TDataSet::SetFilter(const AnsiString& value) {
  if (value == filter_) return;
  AnsiString old = filter_;
  filter_ = value;
  if (Active() && filtered_) {
    // The new text must be in place when FilterChanged runs. If settling the edit or applying the
    // filter raises, the old text is restored and the exception goes on. On a closed or unfiltered
    // dataset the text is just stored.
    try {
      CheckBrowseMode();
      FilterChanged();
    } catch (...) {
      filter_ = old;
      throw;
    }
  }
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  filtered_ = value;
  if (Active()) {
    try {
      CheckBrowseMode();
      FilterChanged();
    } catch (...) {
      filtered_ = !value;
      throw;
    }
  }
}

void TDataSet::SetFilterOptions(TFilterOptions value) {
  filterOptions_ = value;
  if (Active() && filtered_) {
    CheckBrowseMode();
    FilterChanged();
  }
}

}  // namespace vcl
