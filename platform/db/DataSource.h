// TDataSource connects a dataset to data-aware controls; TDataLink is a
// control's end of that connection, TFieldDataLink one bound to a field.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/db/DataSet.h"

namespace vcl {

class TDataLink;

using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;

class TDataSource : public TComponent {
  VCL_CLASS(TDataSource, TComponent)
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* value);
  // Whether controls put the dataset into edit mode when the person types.
  bool AutoEdit = true;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // The dataset's state (dsInactive without one or when disabled).
  TDataSetState State() const;
  // Puts the dataset into edit mode when AutoEdit allows it.
  void Edit();

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

  const std::vector<TDataLink*>& DataLinks() const { return links_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, TObject* info);
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  TDataSetState lastState_ = dsInactive;
  std::vector<TDataLink*> links_;
  // Rises whenever a link joins or leaves: while it stays, every link of a
  // snapshot of links_ is still one.
  std::uint64_t linkChanges_ = 0;
};

class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  virtual ~TDataLink();

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const;
  // True when the source has an open dataset.
  bool Active() const;
  // True while the dataset is in dsEdit or dsInsert (through this link).
  bool Editing() const { return editing_; }
  bool Edit();
  // Asks the control to write its pending text (UpdateData).
  void UpdateRecord();
  bool ReadOnly = false;

 protected:
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void EditingChanged() {}
  virtual void UpdateData() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void FocusControl(TField* field) {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, TObject* info);
  void UpdateState();
  TDataSource* source_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
};

// A data-aware control's end of the link: the control is told when the
// source it points at is freed, and lets go of it then.
void SetControlDataSource(TComponent* control, TDataLink& link, TDataSource* value);
// From a control's Notification: drops the link's source when that is the
// component being removed; true when it did.
bool ReleaseRemovedDataSource(TDataLink* link, TComponent* component, TOperation operation);

// A data link bound to one field by name.
class TFieldDataLink : public TDataLink {
 public:
  AnsiString FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  TField* Field() const { return field_; }
  // The control that owns the link (for focusing).
  TComponent* Control = nullptr;
  bool CanModify() const;
  // Marks the control's text as changed; UpdateRecord then calls OnUpdateData.
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  // Drops the control's pending text (OnDataChange shows the field again).
  void Reset();

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;
  // Called with the field to focus; the control takes the focus.
  TNotifyEvent OnFocusControl;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void EditingChanged() override;
  void UpdateData() override;
  void FocusControl(TField* field) override;

 private:
  void UpdateField();
  AnsiString fieldName_;
  TField* field_ = nullptr;
  bool modified_ = false;
};

}  // namespace vcl
