// The forms tests' window with lookups: a head over the change orders'
// heads ("pvdMain") and a local body of item lines in a grid, whose F2, F3
// and F4 code opens the host's lookups, calendar, phrases and value pick
// list for its fields, and a maker's lookup control that runs the window's
// F2 code through the hand-shake. Built with the library start-up it is the
// test program DIZO27C.so whose F2 the end-to-end test presses.
#pragma once

#include "datamodules/dmBase.h"
#include "forms/frmRadical.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace dizo::test {

class TdmLookupTest : public TdmBase {
  VCL_CLASS(TdmLookupTest, TdmBase)
  explicit TdmLookupTest(vcl::TComponent* AOwner);
  // Local item lines: TB003 line, TB004 item, TB005 name, TB006 model,
  // TB008 quantity (float), TB009 date (date field).
  vcl::TwwClientDataSet* cdsBody = nullptr;
  vcl::TDataSource* dsBody = nullptr;
  void Define();
};

class TfrmLookupTest : public TfrmRadical {
  VCL_CLASS(TfrmLookupTest, TfrmRadical)
  explicit TfrmLookupTest(vcl::TComponent* AOwner);

  vcl::TPanel* pnlHead = nullptr;
  vcl::TLabel *lblDocType = nullptr, *lblDocDate = nullptr, *lblReason = nullptr, *lblItem = nullptr;
  vcl::TDBEdit *edtDocType = nullptr, *edtDocDate = nullptr, *edtReason = nullptr;
  vcl::TDBEdit* edtQuantity = nullptr;    // the body's TB008
  vcl::TDBEdit* edtKind = nullptr;        // the body's TB003, picked from a value list
  vcl::TMzBtnDBCombo* cboItem = nullptr;  // the body's TB004 through the maker's lookup
  vcl::TwwDBComboDlg* cboName = nullptr;  // the custom edit of TB005 in the grid
  vcl::TDBGrid* grdBody = nullptr;

  TdmLookupTest* Dm() const { return static_cast<TdmLookupTest*>(DataModule); }
  vcl::TClass DataModuleClass() override { return TdmLookupTest::StaticClass(); }

  // What the F2 code of the window does:
  //   edtDocType           the document types (CMSMQ 01 of category "41")
  //   edtDocDate           the calendar for TA003
  //   edtKind              the value pick list for TB003
  //   the grid's TB004, cboItem, edtQuantity
  //                        the items (INVMB 01) into TB004, TB005, TB006
  // F3: edtReason the phrases for TA005. The F4 code opens nothing.
  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF3Window(vcl::Word& Key, TWinControl* Control) override;
  // Shown, the window enters a new document: the head opened with a new
  // record and a new body line.
  void AfterFormShow() override;
  std::vector<AnsiString> Calls;  // "F2 edtDocType", ...

  void FormCreate(TObject* Sender);
  void Define();
};

}  // namespace dizo::test
