// TfrmOptions: the user's input and display settings of a document window
// (keep adding after a save, the first page on editing, colour management,
// fuzzy input, thousands separators and trailing zeros of quantities and
// money). The settings live on the server per user; the dialog reads them
// when shown and writes the changed ones on OK.
#pragma once

#include <map>

#include "dialogs/frmMzDialog.h"
#include "forms/OptionsDialog.h"

namespace vcl {
class TButton;
class TCheckBox;
class TGroupBox;
class TLabel;
class TListBox;
class TMemo;
class TPageControl;
class TPanel;
class TTabSheet;
}  // namespace vcl

namespace dizo {

class TfrmOptions : public TfrmMzDialog {
  VCL_CLASS(TfrmOptions, TfrmMzDialog)
  explicit TfrmOptions(vcl::TComponent* AOwner);

  vcl::TMemo* mmoMsg = nullptr;
  vcl::TPageControl* pgMain = nullptr;
  vcl::TTabSheet* tsGeneral = nullptr;
  vcl::TCheckBox* chkKeepOnAdd = nullptr;
  vcl::TCheckBox* chkFocusPageOne = nullptr;
  vcl::TCheckBox* chkColorManage = nullptr;
  vcl::TCheckBox* chkFastInput = nullptr;
  vcl::TLabel* lblStart = nullptr;
  vcl::TLabel* lbl02 = nullptr;
  vcl::TTabSheet* tsDisplay = nullptr;
  vcl::TLabel* lblType = nullptr;
  vcl::TListBox* lstType = nullptr;
  vcl::TLabel* lblNumberHint = nullptr;
  vcl::TPanel* pnlNumber = nullptr;
  vcl::TCheckBox* chkNumberThousand = nullptr;
  vcl::TCheckBox* chkNumberAutoZero = nullptr;
  vcl::TGroupBox* grpNumberExample = nullptr;
  vcl::TLabel* lblNumberExample = nullptr;
  vcl::TPanel* pnlMoney = nullptr;
  vcl::TCheckBox* chkMoneyThousand = nullptr;
  vcl::TCheckBox* chkMoneyAutoZero = nullptr;
  vcl::TGroupBox* grpMoneyExample = nullptr;
  vcl::TLabel* lblMoneyExample = nullptr;
  vcl::TButton* btnOK = nullptr;
  vcl::TButton* btnCancel = nullptr;

  // --- Virtual operations, after those of TfrmMzDialog.
  // Shows the selected type's panel, refreshes both examples and takes the
  // snapshot that decides what OK writes.
  virtual void ShowCurrentValues();
  // Called at the end of creation; nothing here.
  virtual void InitCustom() {}

  // Reads the user's settings from the server into the check boxes.
  void LoadSettings();
  // The counter's SetUserDefine with [company, user, Scope, KeyPath, Value]:
  // its answer when that is a string, else empty; a failure gives its
  // message (and is logged).
  AnsiString SetUserDefineValue(const AnsiString& KeyPath, const AnsiString& Value, const AnsiString& Scope);
  // The settings OK writes: (key path, value, scope) of each changed one,
  // in the order they are written.
  struct TSettingWrite {
    AnsiString KeyPath, Value, Scope;
    friend bool operator==(const TSettingWrite&, const TSettingWrite&) = default;
  };
  std::vector<TSettingWrite> ChangedSettings() const;

  // --- Readers, valid after OK.
  bool GetIsFocusPageOne() const;
  bool GetIsKeepOnAdd() const;
  bool GetMoneyFieldAutoZero() const;
  bool GetMoneyFieldThousand() const;
  bool GetQuantityFieldAutoZero() const;
  bool GetQuantityFieldThousand() const;
  bool GetIsColorManage() const;
  TOptionValues Values() const;

  // The decimals of money amounts: the home currency's from the owner's
  // data module, else 2.
  int MoneyDecimals();

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void lstTypeClick(TObject* Sender);
  void NumberBoxClick(TObject* Sender);
  void MoneyBoxClick(TObject* Sender);
  void Define();

 private:
  std::map<AnsiString, AnsiString> snapshot_;  // check box name -> "True"/"False"
  bool Changed(const vcl::TCheckBox* Box) const;
  AnsiString NumberFieldsSettingText() const;
};

AnsiString BoolToText(bool Value);

// The display formats of the examples: "#,##0.000" and the like.
AnsiString QuantityExampleFormat(bool Thousand, bool AutoZero);
AnsiString MoneyExampleFormat(bool Thousand, bool AutoZero, int Decimals);
// The number the examples show, in a format.
AnsiString ExampleText(const AnsiString& Format);

// The number settings item as written: the root with Enabled="True" and the
// four values, each child after two blanks, on one line.
AnsiString NumberFieldsSettingXml(bool QuantityAutoZero, bool QuantityThousand, bool MoneyAutoZero,
                                  bool MoneyThousand);

// Shows the options dialog owned by Owner; true and Values on OK.
bool ShowOptionsDialog(vcl::TComponent* Owner, TOptionValues& Values);

}  // namespace dizo
