// The edition 5.0 test window: a single-table window over the change
// orders' heads ("pvdMain") with the query dialog, and a single-grid detail
// window over the current head's body lines (nested "qryBody"), opened with
// F9. The window names its own labels by language type; the local data
// dictionary names the rest. Built with the library start-up it is the test
// program DIZO27C.so of the edition 5.0 host, and DIZO27C.exe on its own.
#pragma once

#include "datamodules/dmSingle.h"
#include "forms/frmSimpleBody.h"
#include "forms/frmSingle.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo::test {

class TdmSingle50Test : public TdmSingle {
  VCL_CLASS(TdmSingle50Test, TdmSingle)
  explicit TdmSingle50Test(vcl::TComponent* AOwner);
  vcl::TClientDataSet* cdsBody = nullptr;  // the head's body lines
  vcl::TDataSource* dsBody = nullptr;
  bool OpenData() override;
  // The body follows each reopened head.
  void cdsMainAfterOpen(TDataSet* DataSet) override;
  // A new document is dated with the server's date.
  void SetDefaultValues() override;
  void Define();
};

// The body lines of the current head: line number serial, item and remark.
class TfrmBody50Test : public TfrmSimpleBody {
  VCL_CLASS(TfrmBody50Test, TfrmSimpleBody)
  explicit TfrmBody50Test(vcl::TComponent* AOwner);
  void InitDefaults() override;
  void FormCreate(TObject* Sender);
  void Define();
};

class TfrmSingle50Test : public TfrmSingle {
  VCL_CLASS(TfrmSingle50Test, TfrmSingle)
  explicit TfrmSingle50Test(vcl::TComponent* AOwner);

  vcl::TTabSheet* tbsHead2 = nullptr;
  vcl::TTabSheet* tbsHead3 = nullptr;  // hidden: Ctrl+Left skips it
  vcl::TLabel *lblTA001 = nullptr, *lblTA002 = nullptr, *lblTA003 = nullptr, *lblTA004 = nullptr,
              *lblTA005 = nullptr, *lblTA006 = nullptr;
  vcl::TDBEdit *edTA001 = nullptr, *edTA002 = nullptr, *edTA003 = nullptr, *edTA004 = nullptr,
               *edTA005 = nullptr, *edTA006 = nullptr;
  vcl::TMenuItem* miBody = nullptr;  // F9: the body lines
  TfrmBody50Test* BodyWindow = nullptr;

  // What the later hooks saw, for the tests: "print".
  std::vector<AnsiString> Calls;

  TdmSingle50Test* Dm() const { return static_cast<TdmSingle50Test*>(DataModule); }
  vcl::TClass DataModuleClass() override { return TdmSingle50Test::StaticClass(); }
  bool Initialize(const Variant& Params) override;
  void InitControls() override;
  bool PrintRecord() override;

  void FormCreate(TObject* Sender);
  void miBodyClick(TObject* Sender);
  void Define();
};

}  // namespace dizo::test
