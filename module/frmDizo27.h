// TfrmDizo27: the change-order program's document window. Its head page
// edits the change-order head and its body grid the parent items whose
// bill of materials changes. It gives the framework the program's settings
// (keys, numbering, required fields, decimals, confirmation and sign-off
// fields, report program), hides columns by system values, binds F2 and F3
// to the change order's look-ups, checks the default selections of every
// body line before saving, and owns the component-line and loss-line
// windows.
#pragma once

#include "forms/frmDouble.h"
#include "module/Dizo27Owner.h"
#include "module/dmDizo27.h"

namespace vcl {
class TLabel;
class TDBText;
class TDBEdit;
class TMemo;
class TwwDBComboBox;
class TwwDBComboDlg;
class TMzDBComboDlg;
class TMzBtnDBCombo;
class TwwIButton;
}  // namespace vcl

namespace dizo {

class TMzDBEdit;
class TMzBtnDBEdit;
class TMzDBComboBox;
class TDBLabel;
class TF2Button;
class IDizo27FootWindow;
class IDizo27HandWindow;

// The version stamp the window reports to the host.
inline constexpr const char* Dizo27VersionStamp = "890322";

class TfrmDizo27 : public TfrmDouble, public IDizo27Owner {
  VCL_CLASS(TfrmDizo27, TfrmDouble)
  explicit TfrmDizo27(vcl::TComponent* AOwner);
  ~TfrmDizo27() override;

  // --- Head page.
#if EDITION == 50
  // Plain data-aware edits, each focused by its data label, and look-up
  // buttons beside the type, the date and the two texts.
  TDBLabel *lblTA001 = nullptr, *lblTA002 = nullptr, *lblTA003 = nullptr, *lblTA004 = nullptr,
           *lblTA005 = nullptr, *lblTA006 = nullptr, *DBLabel1 = nullptr, *DBLabel2 = nullptr,
           *DBLabel3 = nullptr, *lblTA011 = nullptr, *lblTA012 = nullptr;
  vcl::TDBEdit *edTA001 = nullptr, *edTA002 = nullptr, *edTA003 = nullptr, *edTA004 = nullptr,
               *edTA005 = nullptr, *edTA006 = nullptr, *edTA008 = nullptr, *edTA009 = nullptr,
               *edTA010 = nullptr, *edTA012 = nullptr;
  TF2Button *btnTA001 = nullptr, *btnTA003 = nullptr, *btnTA005 = nullptr, *btnTA006 = nullptr;
  vcl::TwwDBComboBox* cboTA011 = nullptr;
#else
  vcl::TLabel* lblTA001 = nullptr;
  vcl::TMzBtnDBCombo* edTA001 = nullptr;
  TMzDBEdit *edTA002 = nullptr, *edTA003 = nullptr, *edTA004 = nullptr, *edTA008 = nullptr,
            *edTA010 = nullptr, *edTA012 = nullptr;
  TMzBtnDBEdit *edTA005 = nullptr, *edTA006 = nullptr, *edTA009 = nullptr;
  TMzDBComboBox* cboTA011 = nullptr;
#endif
  vcl::TDBText* txtTA001C = nullptr;
  vcl::TDBEdit* edTA010C = nullptr;

  // --- Grid editors: the browse grid's and the body grid's.
  vcl::TwwDBComboBox *cboTA011G = nullptr, *cboTA007G = nullptr;
  vcl::TwwDBComboBox *cboTB004C3G = nullptr, *cboTB019G = nullptr, *cboTB013G = nullptr;
#if EDITION == 50
  // Plain combo dialogs; edition 9.0 looks the values up with the maker's.
  vcl::TwwDBComboDlg *cboTB104G = nullptr, *cboTB004G = nullptr, *cboTB009G = nullptr;
#else
  vcl::TMzDBComboDlg *cboTB104G = nullptr, *cboTB004G = nullptr, *cboTB009G = nullptr;
#endif
  vcl::TwwDBComboDlg* cboTB010G = nullptr;

  // --- Other controls.
  vcl::TToolButton* btnTB104 = nullptr;
  vcl::TwwIButton* btnFoot = nullptr;  // the body grid's corner button
  vcl::TMemo* Memo1 = nullptr;         // captions of the item-before-change dialog

  // --- The detail windows (nullptr when missing or when their creation failed).
  vcl::TCustomForm* FootWindow = nullptr;
  vcl::TCustomForm* HandWindow = nullptr;  // none in edition 5.0

  TdmDizo27* Dm() const { return static_cast<TdmDizo27*>(DataModule); }

  // --- Overrides of the framework.
  void OpenF2Window(vcl::Word& Key, TWinControl* Control) override;
  void OpenF3Window(vcl::Word& Key, TWinControl* Control) override;
  void AfterFormShow() override;
  void InitControls() override;
  void InitDefaults() override;
  bool Initialize(const Variant& Params) override;
  vcl::TClass DataModuleClass() override { return TdmDizo27::StaticClass(); }
  bool SaveRecord() override;
  bool CanChangeConfirm(Byte Kind) override;
  // A copy starts an unconfirmed, unprinted document that was never sent:
  // the source's confirmation, confirmer, print count, sign-off status and
  // transfer count stay behind.
  void GetHeadCopyValue(vcl::TField* Field, Variant& Value) override;

  // The dialog of the item before the change for the item in ItemField
  // (nothing for an empty item or one the item master does not know).
  void ShowItemBeforeChange(vcl::TField* ItemField);

  // --- IDizo27Owner.
  void NextDocNo(AnsiString& Number) override;
  void FocusHeadField(const AnsiString& FieldName) override;
  void SetConfirmAfterSave(bool On) override { AutoConfirm = On ? 1 : 0; }
  void SetPrintAfterSave(bool On) override { PrintAfterSave = On ? 1 : 0; }
  bool SyncDetailKeys() override;
  void SetLossButtonEnabled(bool Enabled) override;
  void RedrawFootColumn(const AnsiString& FieldName) override;
  void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) override;

  // --- Published handlers.
  void FormCreate(vcl::TObject* Sender);
  void edTA004KeyPress(vcl::TObject* Sender, char& Key);
  void btnFootClick(vcl::TObject* Sender);
  void btnTB104Click(vcl::TObject* Sender);
  void gdBody1KeyPress(vcl::TObject* Sender, char& Key);

  void Define();
  // The head page's controls (each edition has its own), and those bound to
  // the head's data source.
  void DefineHeadPage();
  std::vector<vcl::TComponent*> HeadDataControls() const;

 protected:
  // The deferred focus move of FocusHeadField.
  static constexpr unsigned WM_FOCUSHEADFIELD = vcl::WM_USER + 0x140;
  VCL_MESSAGE(TfrmDizo27, WM_FOCUSHEADFIELD, WMFocusHeadField)

 private:
  AnsiString pendingFocusField_;
  // Hides controls and columns and shows columns by the system values.
  void ApplySysValueLayout();
  void RefreshGridColumns();
  // Puts the body into edit state when it is in neither edit nor insert.
  void EditBody();
  // Checks the default selections of every body line that has component
  // lines; the current body line is restored afterwards.
  void CheckAllDefaultSelections();
  // The detail windows' interfaces (the rules reach them at every line),
  // cast again only when the window changes.
  IDizo27FootWindow* Foot();
  IDizo27HandWindow* Hand();
  vcl::TCustomForm* footCastFrom_ = nullptr;
  IDizo27FootWindow* footCast_ = nullptr;
  vcl::TCustomForm* handCastFrom_ = nullptr;
  IDizo27HandWindow* handCast_ = nullptr;
};

}  // namespace dizo
