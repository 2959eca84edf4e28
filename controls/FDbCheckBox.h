// TFDbCheckBox: the data-aware TBitCheckBox. Its state follows the linked
// field (ValueChecked / ValueUnchecked, each a ";"-separated list whose first
// value is the one written; anything else shows grayed), and toggling edits
// the field when the dataset can be put into edit mode.
#pragma once

#include <memory>

#include "controls/BitCheckBox.h"
#include "platform/db/DataSource.h"

namespace dizo {

class TFDbCheckBox : public TBitCheckBox {
  VCL_CLASS(TFDbCheckBox, TBitCheckBox)
  explicit TFDbCheckBox(vcl::TComponent* AOwner);
  ~TFDbCheckBox() override;

  vcl::TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(vcl::TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  vcl::TField* Field() const { return link_->Field(); }
  vcl::TFieldDataLink* DataLink() const { return link_.get(); }
  bool ReadOnly() const { return link_->ReadOnly; }
  void SetReadOnly(bool value) { link_->ReadOnly = value; }
  // Setting either list shows the field again.
  const AnsiString& ValueChecked() const { return valueChecked_; }
  void SetValueChecked(const AnsiString& value);
  const AnsiString& ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const AnsiString& value);
  // True: the caption is the linked field's display label.
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool value);

  // Toggles only when the dataset goes into edit mode; marks the link modified.
  void Toggle() override;

 protected:
  void KeyPress(char& key) override;
  void DoExit() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  VCL_MESSAGE(TFDbCheckBox, vcl::CM_GETDATALINK, CMGetDataLink)

 private:
  void DataChange(vcl::TObject*);
  void UpdateData(vcl::TObject*);
  void ActiveChange(vcl::TObject*);
  void ApplyAutoCaption();
  std::unique_ptr<vcl::TFieldDataLink> link_;
  AnsiString valueChecked_ = "Y";
  AnsiString valueUnchecked_ = "N";
  bool autoCaption_ = true;
};

// The state a field's value shows: unchecked without a field or for null; a
// Boolean field by its value; else checked for one of the checked values,
// unchecked for one of the unchecked values (both without regard to case),
// grayed otherwise.
vcl::TCheckBoxState FieldCheckState(vcl::TField* field, const AnsiString& valueChecked,
                                    const AnsiString& valueUnchecked);

}  // namespace dizo
