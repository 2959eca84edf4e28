// The forms tests' master-detail window: a TfrmDouble over the change
// orders' heads ("pvdMain"), their body lines nested in the head and the
// component lines nested in each body line, with the head's type, number,
// date and reason on the first head page. The tests drive it in process;
// built with the library start-up it is the test program DIZO27C.so.
#pragma once

#include "datamodules/dmDouble.h"
#include "forms/frmDouble.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo::test {

class TdmDoubleTest : public TdmDouble {
  VCL_CLASS(TdmDoubleTest, TdmDouble)
  explicit TdmDoubleTest(vcl::TComponent* AOwner);
  vcl::TwwClientDataSet* cdsFoot = nullptr;  // component lines, nested in the body line
  // Per save: the head's TA007 and FLAG and every line's TB012 as sent.
  std::vector<AnsiString> Saves;
  bool OpenData() override;
  bool SaveChanges(vcl::TDataSet* DataSet) override;
  // A new head is not urgent ("0"), as a change order starts.
  void SetDefaultValues() override;
  void Define();
};

class TfrmDoubleTest : public TfrmDouble {
  VCL_CLASS(TfrmDoubleTest, TfrmDouble)
  explicit TfrmDoubleTest(vcl::TComponent* AOwner);

  vcl::TLabel *lblDocType = nullptr, *lblDocNo = nullptr, *lblDocDate = nullptr, *lblReason = nullptr;
  vcl::TDBEdit *edtDocType = nullptr, *edtDocNo = nullptr, *edtDocDate = nullptr, *edtReason = nullptr;

  // What the overridden later operations saw and answer.
  std::vector<AnsiString> Calls;
  bool ConfirmAnswer = true;
  // The window's own confirmation instead of the recorded answer; what the
  // program window's confirm hooks answer.
  bool RealConfirm = false;
  bool ChangeAllowed = true, DateAllowed = true;

  TdmDoubleTest* TestDm() const { return static_cast<TdmDoubleTest*>(DataModule); }
  vcl::TClass DataModuleClass() override { return TdmDoubleTest::StaticClass(); }
  void InitDefaults() override;
  void InitControls() override;
  bool ChangeConfirm(Byte Kind, bool AskDate) override;
  bool CanChangeConfirm(Byte Kind) override;
  bool CanConfirmDoc(const AnsiString& DateText) override;
  void ConfirmSucceeded(Byte Kind, const Variant& Extra, const Variant& Result) override;
  void ConfirmFailed(Byte Kind, const Variant& Extra, const Variant& Result) override;
  void AfterSave() override;
  void FollowLink(vcl::TComponent* Grid, vcl::TDataSet* DataSet) override;
  // A body rule: "v:" and the rule's first source text; a source text "bad"
  // cannot be computed. The head's rules are computed by the server.
  void ComputeUDFValue(TUDFField* Rule, vcl::TStrings* Values, Variant& Value) override;

  void FormCreate(TObject* Sender);
  void Define();
};

}  // namespace dizo::test
