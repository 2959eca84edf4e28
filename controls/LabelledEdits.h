// Edits and combo boxes with a label of their own ("EditLabel") that keeps
// its place beside them: TMzDBEdit, TMzBtnDBEdit (with a lookup button
// "F2Button" at its right), TMzDBComboBox and TMzComboBox. Their Caption is
// the label's caption.
#pragma once

#include "controls/GSpeedButton.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
VCL_DECLARE_ENUM(TLabelPosition)

// Where a label of the size goes beside the edit's bounds.
vcl::TPoint LabelPlace(const vcl::TRect& edit, int labelWidth, int labelHeight, TLabelPosition position,
                       int spacing);

// The label of a labelled edit: its focus control is the edit.
class TEditLabel : public vcl::TCustomLabel {
  VCL_CLASS(TEditLabel, vcl::TCustomLabel)
  explicit TEditLabel(vcl::TComponent* AOwner);
};

// What the four controls share: the label, its place and what it follows.
class TLabelBinding {
 public:
  explicit TLabelBinding(vcl::TWinControl* edit);
  TEditLabel* Label() const { return label_; }
  AnsiString Caption() const;
  void SetCaption(const AnsiString& value);
  TLabelPosition Position() const { return position_; }
  void SetPosition(TLabelPosition value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);
  // Puts the label beside the edit; the label follows the edit's parent,
  // visibility and enabled state.
  void Place();
  void FollowParent();
  void FollowVisible();
  void FollowEnabled();
  // The label (or what it is bound to) was freed.
  void Forget(vcl::TComponent* component);
  // The form designer's caption for a newly chosen field.
  void DesignCaption(vcl::TDataSource* source, const AnsiString& fieldName);

 private:
  vcl::TWinControl* edit_;
  TEditLabel* label_ = nullptr;
  TLabelPosition position_ = lpLeft;
  int spacing_ = 4;
};

// Declares the label members of a labelled control class.
#define DIZO_LABELLED_MEMBERS                                                        \
 public:                                                                             \
  TEditLabel* EditLabel() const { return binding_.Label(); }                         \
  AnsiString Caption() const { return binding_.Caption(); }                          \
  void SetCaption(const AnsiString& value) { binding_.SetCaption(value); }           \
  TLabelPosition LabelPosition() const { return binding_.Position(); }               \
  void SetLabelPosition(TLabelPosition value) { binding_.SetPosition(value); }       \
  int LabelSpacing() const { return binding_.Spacing(); }                            \
  void SetLabelSpacing(int value) { binding_.SetSpacing(value); }                    \
  void SetBounds(int left, int top, int width, int height) override;                 \
  void SetParent(vcl::TWinControl* parent) override;                                 \
  void SetVisible(bool v) override;                                                  \
  void SetEnabled(bool v) override;                                                  \
                                                                                     \
 protected:                                                                          \
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override; \
  TLabelBinding binding_{this};                                                      \
                                                                                     \
 public:

class TMzDBEdit : public vcl::TDBEdit {
  VCL_CLASS(TMzDBEdit, vcl::TDBEdit)
  explicit TMzDBEdit(vcl::TComponent* AOwner);
  DIZO_LABELLED_MEMBERS
  // In a form designer the caption becomes the field's display label.
  void SetDataField(const AnsiString& value);
};

class TMzBtnDBEdit : public TMzDBEdit {
  VCL_CLASS(TMzBtnDBEdit, TMzDBEdit)
  explicit TMzBtnDBEdit(vcl::TComponent* AOwner);

  // The button: ButtonSpacing right of the edit, square, as high as the edit.
  TGSpeedButton* F2Button() const { return button_; }
  int ButtonSpacing() const { return buttonSpacing_; }
  void SetButtonSpacing(int value);
  int GlyphIndex() const { return button_ ? button_->GlyphIndex() : 0; }
  void SetGlyphIndex(int value);
  AnsiString ButtonHint() const { return button_ ? button_->Hint() : AnsiString(); }
  void SetButtonHint(const AnsiString& value);
  // Replaces the lookup message when assigned.
  vcl::TNotifyEvent OnDialog;
  // What the button does: OnDialog, or (when the edit takes the focus)
  // WM_USER+10 for the edit to the owner form.
  void ButtonClick();
  void PlaceButton();

  void SetBounds(int left, int top, int width, int height) override;
  void SetParent(vcl::TWinControl* parent) override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  TGSpeedButton* button_ = nullptr;
  int buttonSpacing_ = 2;
};

// The grid package's data-aware combo box with a label.
class TMzDBComboBox : public vcl::TwwDBComboBox {
  VCL_CLASS(TMzDBComboBox, vcl::TwwDBComboBox)
  explicit TMzDBComboBox(vcl::TComponent* AOwner);
  DIZO_LABELLED_MEMBERS
  void SetDataField(const AnsiString& value);
};

class TMzComboBox : public vcl::TComboBox {
  VCL_CLASS(TMzComboBox, vcl::TComboBox)
  explicit TMzComboBox(vcl::TComponent* AOwner);
  DIZO_LABELLED_MEMBERS
};

}  // namespace dizo
