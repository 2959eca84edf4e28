// Data-aware controls: an edit, a label, and a check box bound to a field
// through a TFieldDataLink. They show the field's text (OnGetText), put the
// dataset into edit mode when the person types (the source's AutoEdit), and
// write the text back through the field's OnSetText when the record is
// updated (leaving the control, posting, scrolling).
#pragma once

#include <memory>

#include "platform/db/DataSource.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

class TDBEdit : public TCustomEdit {
  VCL_CLASS(TDBEdit, TCustomEdit)
  explicit TDBEdit(TComponent* AOwner);
  ~TDBEdit() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  TField* Field() const { return link_->Field(); }
  TFieldDataLink* DataLink() const { return link_.get(); }
  // The field's edit mask (set when the field is bound).
  const AnsiString& EditMask() const { return editMask_; }
  // Raises EDBEditError when the text does not fit the mask.
  void ValidateEdit();

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Change() override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void DataChange(TObject*);
  void UpdateData(TObject*);
  void EditingChange(TObject*);
  std::unique_ptr<TFieldDataLink> link_;
  AnsiString editMask_;
  bool showing_ = false;  // the control writes the field's text itself
};

class TDBText : public TCustomLabel {
  VCL_CLASS(TDBText, TCustomLabel)
  explicit TDBText(TComponent* AOwner);
  ~TDBText() override;
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  TField* Field() const { return link_->Field(); }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void DataChange(TObject*);
  std::unique_ptr<TFieldDataLink> link_;
};

// Checked when the field's text is one of ValueChecked (";"-separated,
// case-insensitive; a Boolean field: True), unchecked for ValueUnchecked.
class TDBCheckBox : public TCustomCheckBox {
  VCL_CLASS(TDBCheckBox, TCustomCheckBox)
  explicit TDBCheckBox(TComponent* AOwner);
  ~TDBCheckBox() override;
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  TField* Field() const { return link_->Field(); }
  AnsiString ValueChecked = "True";
  AnsiString ValueUnchecked = "False";
  void Toggle() override;

 protected:
  void DoExit() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void DataChange(TObject*);
  void UpdateData(TObject*);
  std::unique_ptr<TFieldDataLink> link_;
  bool showing_ = false;
};

// True when text equals one of the ";"-separated values (case-insensitive).
bool DBValueMatches(const AnsiString& values, const AnsiString& text);
// The first of the ";"-separated values.
AnsiString DBFirstValue(const AnsiString& values);

}  // namespace vcl
