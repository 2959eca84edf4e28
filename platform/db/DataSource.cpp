/*
 * Carries a dataset's changes out to data-aware controls and the controls' pending text back. A
 * dataset calls DataEvent on the sources registered with it; the source passes the event to its
 * links, then fires its own slots, and each link turns it into calls on its virtual hooks. Links
 * cache whether they are active and editing, and only a state event or a change of source
 * refreshes those flags. The field link resolves its field name to a pointer and forwards the
 * hooks to the control's slots.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TDataSource)

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  // Walks a copy because each SetDataSource(nullptr) erases its link from links_, which would
  // invalidate iterators into the original.
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == dataSet_) return;
  if (dataSet_ != nullptr) {
    std::erase(dataSet_->sources_, this);
    RemoveFreeNotification(dataSet_);
  }
  dataSet_ = value;
  if (value != nullptr) {
    value->sources_.push_back(this);
    FreeNotification(value);
  }
  DataEvent(deUpdateState, nullptr);
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) {
    // Cleared before the event, so State() gives dsInactive and the links go inactive without
    // reading the dataset being removed.
    dataSet_ = nullptr;
    DataEvent(deUpdateState, nullptr);
  }
}

void TDataSource::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  DataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const {
  return dataSet_ != nullptr && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit() {
  // State() can be dsBrowse only with a dataset set and the source enabled, so dataSet_ needs no
  // null check.
  if (AutoEdit && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::DataEvent(TDataEvent event, TObject* info) {
  if (event == deUpdateState) {
    TDataSetState s = State();
    if (s == lastState_) {
      // Only the links' own view of the state may need refreshing.
    } else {
      // Stored before the handler runs, so an event raised inside OnStateChange is compared with
      // the new state.
      lastState_ = s;
      if (OnStateChange) OnStateChange(this);
    }
  } else if (!enabled_) {
    // While disabled, only deUpdateState gets through: the links need it to learn that they went
    // inactive.
    return;
  }
  // A link that left meanwhile is not told.
  const std::uint64_t changes = linkChanges_;
  // An unchanged linkChanges_ spares the search. Once a link has joined or left, each further
  // pointer is looked up in links_ before it is used, since that link may have been freed.
  for (TDataLink* l : TPointerSnapshot<TDataLink>(links_))
    if (linkChanges_ == changes || std::find(links_.begin(), links_.end(), l) != links_.end())
      l->DataEvent(event, info);
  if (event == deUpdateRecord && OnUpdateData) OnUpdateData(this);
  if ((event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
       event == deDataSetScroll || event == deLayoutChange) &&
      OnDataChange)
    OnDataChange(this, event == deFieldChange ? static_cast<TField*>(info) : nullptr);
}

// ---------------------------------------------------------------------------

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == source_) return;
  if (source_ != nullptr) {
    std::erase(source_->links_, this);
    ++source_->linkChanges_;
  }
  source_ = value;
  if (value != nullptr) {
    value->links_.push_back(this);
    ++value->linkChanges_;
  }
  UpdateState();
}

void SetControlDataSource(TComponent* control, TDataLink& link, TDataSource* value) {
  if (value != nullptr) value->FreeNotification(control);
  link.SetDataSource(value);
}

bool ReleaseRemovedDataSource(TDataLink* link, TComponent* component, TOperation operation) {
  if (operation != opRemove || link == nullptr || component != link->DataSource()) return false;
  link->SetDataSource(nullptr);
  return true;
}

TDataSet* TDataLink::DataSet() const { return source_ != nullptr ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const { return active_; }

bool TDataLink::Edit() {
  if (!ReadOnly && source_ != nullptr) source_->Edit();
  // UpdateState sets editing_ when the dataset's state event arrives, so this is also true if the
  // dataset was already being edited.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // Writing the text changes the field, which comes back here as deFieldChange; the flag keeps
  // that from reaching RecordChanged in mid-write. It is reset on an exception too, or the link
  // would ignore later record changes.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::UpdateState() {
  bool active = source_ != nullptr && source_->State() != dsInactive;
  if (active != active_) {
    active_ = active;
    ActiveChanged();
  }
  // Going from dsBrowse to dsEdit leaves active_ true and calls only EditingChanged; going on from
  // dsEdit to dsInsert calls neither hook.
  bool editing = active && !ReadOnly && (source_->State() == dsEdit || source_->State() == dsInsert);
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, TObject* info) {
  switch (event) {
    case deUpdateState:
      UpdateState();
      break;
    case deFieldChange:
    case deRecordChange:
      if (active_ && !updating_) RecordChanged(static_cast<TField*>(info));
      break;
    case deDataSetChange:
      if (active_) DataSetChanged();
      break;
    case deDataSetScroll:
      if (active_) DataSetScrolled(0);
      break;
    case deLayoutChange:
    case deFieldListChange:
      if (active_) LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deFocusControl:
      FocusControl(static_cast<TField*>(info));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const AnsiString& value) {
  fieldName_ = value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TField* f = nullptr;
  if (Active() && !fieldName_.empty()) f = DataSet()->FindField(fieldName_);
  // Pending text is dropped only when the field differs, but OnDataChange fires either way so the
  // control shows the current value.
  if (f != field_) {
    field_ = f;
    modified_ = false;
  }
  if (OnDataChange) OnDataChange(Control);
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly && field_ != nullptr && !field_->ReadOnly && DataSet() != nullptr &&
         DataSet()->CanModify();
}

void TFieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange(Control);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(Control);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* field) {
  if (field == nullptr || field == field_) {
    modified_ = false;
    if (OnDataChange) OnDataChange(Control);
  }
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange(Control);
}

void TFieldDataLink::UpdateData() {
  if (modified_) {
    if (field_ != nullptr && OnUpdateData) OnUpdateData(Control);
    // Cleared after the handler, so the text stays pending when OnUpdateData raises.
    modified_ = false;
  }
}

void TFieldDataLink::FocusControl(TField* field) {
  if (field != nullptr && field == field_ && OnFocusControl) OnFocusControl(Control);
}

}  // namespace vcl
