// TColorQBEForm: the colour filter. One check box per colour condition of
// the head grid, painted in the condition's colours and captioned with its
// message; the checked conditions become the selected ones, from which the
// window builds its query.
#pragma once

#include <memory>

#include "forms/ColorFilterDialog.h"
#include "forms/MzForm.h"
#include "kernel/ColorComponents.h"

namespace vcl {
class TBitBtn;
class TCheckBox;
class TPanel;
class TScrollBox;
}  // namespace vcl

namespace dizo {

class TBitCheckBox;

class TColorQBEForm : public TMzForm, public IColorFilterDialog {
  VCL_CLASS(TColorQBEForm, TMzForm)
  explicit TColorQBEForm(vcl::TComponent* AOwner);
  ~TColorQBEForm() override;

  vcl::TPanel* pnlHead = nullptr;
  vcl::TCheckBox* chkColorManage = nullptr;
  vcl::TScrollBox* boxMain = nullptr;
  vcl::TPanel* pnlBottom = nullptr;
  vcl::TBitBtn* BBOK = nullptr;
  vcl::TBitBtn* BBCancel = nullptr;

  // The dialog's own copy of the conditions.
  TColorConditions* Conditions() const { return conditions_.get(); }
  // The check box of condition Index ("chkColor" + Index), or nullptr.
  TBitCheckBox* ConditionBox(int Index) const;

  bool Execute(bool ColorManage, TColorConditions* Conditions) override;
  bool GetColorManage() override;
  vcl::TComponent* Component() override { return this; }

  // Copies Source into the dialog's list and builds one check box per
  // condition inside boxMain.
  void BuildCheckBoxes(const TColorConditions* Source);

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void chkColorManageClick(TObject* Sender);
  void Define();

 private:
  std::unique_ptr<TColorConditions> conditions_;
  bool colorManage_ = false;
};

// The dialog owned by Window, holding a copy of Conditions.
TColorQBEForm* CreateColorQBEForm(vcl::TComponent* Window, const TColorConditions* Conditions);

}  // namespace dizo
