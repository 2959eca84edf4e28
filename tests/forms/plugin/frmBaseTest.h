// The forms tests' window with commands: a TfrmBase over the change orders'
// heads ("pvdMain") and a second, local dataset that has a field of the same
// name, with edits of both; the tool buttons serve the control-enable list.
#pragma once

#include "datamodules/dmBase.h"
#include "forms/frmBase.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo::test {

class TdmBaseTest : public TdmBase {
  VCL_CLASS(TdmBaseTest, TdmBase)
  explicit TdmBaseTest(vcl::TComponent* AOwner);
  vcl::TClientDataSet* cdsOther = nullptr;  // local: TA003, TA005
  vcl::TDataSource* dsOther = nullptr;
  void Define();
};

class TfrmBaseTest : public TfrmBase {
  VCL_CLASS(TfrmBaseTest, TfrmBase)
  explicit TfrmBaseTest(vcl::TComponent* AOwner);

  vcl::TPanel* pnlHead = nullptr;
  vcl::TLabel *lblDocDate = nullptr, *lblReason = nullptr, *lblOtherReason = nullptr;
  vcl::TDBEdit *edtDocDate = nullptr, *edtReason = nullptr, *edtOtherDate = nullptr,
               *edtOtherReason = nullptr;
  int ActionUpdates = 0;  // UpdateActions calls

  TdmBaseTest* Dm() const { return static_cast<TdmBaseTest*>(DataModule); }
  vcl::TClass DataModuleClass() override { return TdmBaseTest::StaticClass(); }
  void UpdateActions() override;

  void FormCreate(TObject* Sender);
  void Define();
};

}  // namespace dizo::test
