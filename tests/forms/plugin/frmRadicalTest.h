// The forms tests' document window: a small window on TfrmRadical with a
// head data module over the server's "pvdMain" (the change orders' heads),
// a head panel with labels and edits, a grid and a status bar. The tests
// drive it in process; built with the library start-up it is the test
// program DIZO27C.so that the host opens.
#pragma once

#include "datamodules/dmBase.h"
#include "forms/frmRadical.h"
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

class TfrmRadicalTest : public TfrmRadical {
  VCL_CLASS(TfrmRadicalTest, TfrmRadical)
  explicit TfrmRadicalTest(vcl::TComponent* AOwner);

  vcl::TPanel* pnlHead = nullptr;
  vcl::TLabel *lblDocType = nullptr, *lblDocNo = nullptr, *lblDocDate = nullptr, *lblReason = nullptr;
  vcl::TDBEdit *edtDocType = nullptr, *edtDocNo = nullptr, *edtDocDate = nullptr, *edtReason = nullptr;
  vcl::TBitBtn* btnRefresh = nullptr;
  vcl::TSpeedButton* btnFirst = nullptr;
  vcl::TDBGrid* grdMain = nullptr;
  vcl::TStatusBar* stbMain = nullptr;

  // What the hooks saw, for the tests: "F2 edtDocNo", "controls", ...
  std::vector<AnsiString> Calls;

  TdmRadicalTest* Dm() const { return static_cast<TdmRadicalTest*>(DataModule); }

  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF3Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF4Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF11Window(vcl::Word& Key, TWinControl* Control) override;
  void InitControls() override;
  vcl::TClass DataModuleClass() override { return TdmRadicalTest::StaticClass(); }

  void FormCreate(TObject* Sender);
  void btnRefreshClick(TObject* Sender);
  void Define();

 private:
  void Record(const char* What, TWinControl* Control);
};

}  // namespace dizo::test
