// The forms tests' document window: a small window on TfrmBase (tool bar,
// menus and status bar) with a head data module over the server's "pvdMain"
// (the change orders' heads), a head panel with labels and edits, and a grid. The tests
// drive it in process; built with the library start-up it is the test
// program DIZO27C.so that the host opens.
#pragma once

#include "datamodules/dmBase.h"
#include "forms/frmBase.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo::test {

class TdmRadicalTest : public TdmBase {
  VCL_CLASS(TdmRadicalTest, TdmBase)
  explicit TdmRadicalTest(vcl::TComponent* AOwner);
  void Define();
};

class TfrmRadicalTest : public TfrmBase {
  VCL_CLASS(TfrmRadicalTest, TfrmBase)
  explicit TfrmRadicalTest(vcl::TComponent* AOwner);

  vcl::TPanel* pnlHead = nullptr;
  vcl::TLabel *lblDocType = nullptr, *lblDocNo = nullptr, *lblDocDate = nullptr, *lblReason = nullptr;
  vcl::TDBEdit *edtDocType = nullptr, *edtDocNo = nullptr, *edtDocDate = nullptr, *edtReason = nullptr;
  vcl::TBitBtn* btnReload = nullptr;
  vcl::TDBGrid* grdMain = nullptr;

  // What the hooks saw, for the tests: "F2 edtDocNo", "controls", ...
  std::vector<AnsiString> Calls;

  TdmRadicalTest* Dm() const { return static_cast<TdmRadicalTest*>(DataModule); }

  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF3Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF4Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF11Window(vcl::Word& Key, TWinControl* Control) override;
  void InitControls() override;
  // Posts the head and sends it to the server; SaveFailed tells how it went.
  bool SaveRecord() override;
  vcl::TClass DataModuleClass() override { return TdmRadicalTest::StaticClass(); }

  void FormCreate(TObject* Sender);
  void btnReloadClick(TObject* Sender);
  void Define();

 private:
  void Record(const char* What, TWinControl* Control);
};

}  // namespace dizo::test
