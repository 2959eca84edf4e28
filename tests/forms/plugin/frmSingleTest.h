// The forms tests' single-table window: a TfrmSingle over the change
// orders' heads ("pvdMain") with two head pages. The first holds the
// document's keys, date, urgency and reason, the second its remark and
// amount; a
// new document's number comes from the host's validator when its type is
// entered. Built with the library start-up it is the test program
// DIZO27C.so of testplugins/single/.
#pragma once

#include "datamodules/dmSingle.h"
#include "forms/frmSingle.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBEdit.h"

namespace dizo::test {

class TdmSingleTest : public TdmSingle {
  VCL_CLASS(TdmSingleTest, TdmSingle)
  explicit TdmSingleTest(vcl::TComponent* AOwner);
  // The document type's change numbers a new document.
  void cdsMainAfterOpen(TDataSet* DataSet) override;
  // A new document is dated with the server's date.
  void SetDefaultValues() override;
  void DocTypeChange(TField* Sender);
  void Define();
};

class TfrmSingleTest : public TfrmSingle {
  VCL_CLASS(TfrmSingleTest, TfrmSingle)
  explicit TfrmSingleTest(vcl::TComponent* AOwner);

  vcl::TTabSheet* tbsHead2 = nullptr;
  vcl::TLabel *lblDocType = nullptr, *lblDocNo = nullptr, *lblDocDate = nullptr, *lblUrgent = nullptr,
              *lblReason = nullptr, *lblRemark = nullptr, *lblAmount = nullptr;
  vcl::TDBEdit *edTA001 = nullptr, *edTA002 = nullptr, *edTA003 = nullptr, *edTA004 = nullptr,
               *edTA005 = nullptr, *edtRemark = nullptr;
  vcl::TwwDBEdit* edtAmount = nullptr;
  vcl::TEdit* edtNote = nullptr;  // a plain edit, bound to nothing
  // The customisation document's combo (its default text is "D").
  vcl::TwwDBComboBox* cboUDF03 = nullptr;

  // What the later hooks saw, for the tests: "print", "print preview",
  // "import <text>".
  std::vector<AnsiString> Calls;

  TdmSingleTest* Dm() const { return static_cast<TdmSingleTest*>(DataModule); }
  vcl::TClass DataModuleClass() override { return TdmSingleTest::StaticClass(); }
  void InitControls() override;
  bool PrintRecord() override;
  void ImportData(const AnsiString& Text) override;

  void FormCreate(TObject* Sender);
  void Define();
};

}  // namespace dizo::test
