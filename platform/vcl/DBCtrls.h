// Data-aware controls: an edit, a label, and a check box bound to a field
// through a TFieldDataLink. They show the field's text (OnGetText), put the
// dataset into edit mode when the person types (the source's AutoEdit), and
// write the text back through the field's OnSetText when the record is
// updated (leaving the control, posting, scrolling).
#pragma once

#include <memory>

#include "platform/db/DataSource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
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

// A memo bound to a (memo or string) field: shows its whole text, edits it
// with AutoEdit, writes it back when the record is updated.
class TDBMemo : public TMemo {
  VCL_CLASS(TDBMemo, TMemo)
  explicit TDBMemo(TComponent* AOwner);
  ~TDBMemo() override;
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  TField* Field() const { return link_->Field(); }

 protected:
  void KeyPress(char& key) override;
  void Change() override;
  void DoExit() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void DataChange(TObject*);
  void UpdateData(TObject*);
  std::unique_ptr<TFieldDataLink> link_;
  bool showing_ = false;
};

// A combo box bound to a field: its text is the field's text; picking an
// item or typing (csDropDown) edits the field.
class TDBComboBox : public TCustomComboBox {
  VCL_CLASS(TDBComboBox, TCustomComboBox)
  explicit TDBComboBox(TComponent* AOwner);
  ~TDBComboBox() override;
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  TField* Field() const { return link_->Field(); }

 protected:
  void KeyPress(char& key) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Change() override;
  void DoExit() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Shows the field's text; writes the control's text into the field.
  virtual void DataChange(TObject*);
  virtual void UpdateData(TObject*);
  TFieldDataLink* DataLink() const { return link_.get(); }
  bool showing_ = false;  // the control shows the field itself

 private:
  std::unique_ptr<TFieldDataLink> link_;
};

// A radio group bound to a field: button i stands for Values[i] (Items[i]
// where Values has no line i). A field value that is none of them checks no
// button. Clicking a button edits the field.
class TDBRadioGroup : public TRadioGroup {
  VCL_CLASS(TDBRadioGroup, TRadioGroup)
  explicit TDBRadioGroup(TComponent* AOwner);
  ~TDBRadioGroup() override;
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  AnsiString DataField() const { return link_->FieldName(); }
  void SetDataField(const AnsiString& value);
  TField* Field() const { return link_->Field(); }
  TStrings* Values() { return values_.get(); }
  // The value the checked button stands for ("" for none).
  AnsiString Value() const;
  TNotifyEvent OnChange;

 protected:
  void Click() override;
  void DoExit() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  AnsiString ValueOf(int index) const;
  void DataChange(TObject*);
  void UpdateData(TObject*);
  std::unique_ptr<TFieldDataLink> link_;
  std::unique_ptr<TStringList> values_;
  bool showing_ = false;
};

enum TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh
};
VCL_DECLARE_ENUM(TNavigateBtn)
using TButtonSet = Set<TNavigateBtn>;
using TNavClickEvent = TEvent<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;

// The navigator's end of the data source: buttons follow state and position.
class TNavDataLink : public TDataLink {
 public:
  explicit TNavDataLink(TDBNavigator* navigator) : navigator_(navigator) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void EditingChanged() override;

 private:
  TDBNavigator* navigator_;
};

// A row of buttons that move through a dataset and edit it. A button is
// enabled when its action can run: moving off the first (last) record, Post
// and Cancel while editing, the others while browsing a dataset that can
// be modified. Hints gives the buttons' hints in button order. nbRefresh
// stays disabled: client datasets keep their own records.
class TDBNavigator : public TCustomPanel {
  VCL_CLASS(TDBNavigator, TCustomPanel)
  explicit TDBNavigator(TComponent* AOwner);
  ~TDBNavigator() override;
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  TButtonSet VisibleButtons() const { return visible_; }
  void SetVisibleButtons(TButtonSet value);
  TStrings* Hints() { return hints_.get(); }
  // Asks before deleting (through the message dialog).
  bool ConfirmDelete = true;
  TSpeedButton* Buttons(TNavigateBtn button) const { return buttons_[button]; }
  bool ButtonEnabled(TNavigateBtn button) const;
  // Runs the button's action (BeforeAction may raise EAbort to stop it),
  // then OnClick.
  void BtnClick(TNavigateBtn button);
  TNavClickEvent BeforeAction;
  TNavClickEvent OnClick;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  friend class TNavDataLink;
  void UpdateButtons();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void HintsChanged(TObject*);
  void Arrange();
  std::unique_ptr<TNavDataLink> link_;
  std::unique_ptr<TStringList> hints_;
  TSpeedButton* buttons_[nbRefresh + 1] = {};
  TButtonSet visible_{nbFirst,  nbPrior, nbNext, nbLast,   nbInsert,
                      nbDelete, nbEdit,  nbPost, nbCancel, nbRefresh};
};

// True when text equals one of the ";"-separated values (case-insensitive).
bool DBValueMatches(const AnsiString& values, const AnsiString& text);
// The first of the ";"-separated values.
AnsiString DBFirstValue(const AnsiString& values);

}  // namespace vcl
