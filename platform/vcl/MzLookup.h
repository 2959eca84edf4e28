// The maker's look-up controls: TMzDBComboDlg (a grid package combo dialog
// that looks values up through a provider of the look-up server) and
// TMzBtnDBCombo (the same as a head-page edit with a look-up button).
//
// A look-up runs as a hand-shake with the owner form:
//   1. OnGetBaseClassParam(Sender, Param): the form fills the parameter
//      object: the opening parameters of the look-up (SetFF2OpenParam, the
//      14 values of the form's F2 code), date layout, rights, fast input,
//      conversion callbacks, caption and code page. No opening parameters:
//      the look-up stops (the form's F2 code opens nothing for the control).
//   2. The control asks its provider on RemoteServer:
//        AppServer.AS_DataRequest(LookupProvider,
//                                 [OpenParams, SearchText, MaxRows])
//      which answers [Captions, Rows, Limited]: the column captions (array
//      of texts), the rows (array of row arrays of values) and whether the
//      provider cut the rows at its limit.
//   3. With fast input, a typed text that matches exactly one row takes it;
//      otherwise the look-up window lists the rows (captions through
//      ConvertToUI, values through ConvertFromDB; OverLimitText shown when
//      the rows were cut) and the person picks one.
//   4. OnSetReturn(Sender, Result): Result is an array holding the picked
//      row (an array of its values, unconverted); the form writes the fields.
#pragma once

#include "platform/db/RemoteServer.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace vcl {

// Converts a value in place (the form's interface and data conversions).
using TInteraConvertEvent = TEvent<void(Variant& Value)>;

// The parameter object of the hand-shake.
class TInteraParam {
 public:
  // The 14 opening values [0..13]: look-up name, look-up code, key
  // parameters, mode, current text, database, product id, three texts, the
  // base-data limit, two reserved texts and the version. Empty clears them;
  // anything but an array of at least 14 values raises EVariantError.
  void SetFF2OpenParam(const Variant& params);
  const Variant& OpenParams() const { return openParams_; }
  bool HasOpenParams() const { return !VarIsEmpty(openParams_); }
  // Element index of the opening values ("" / Empty when none).
  Variant OpenParam(int index) const;
  AnsiString LookupName() const { return VarToStr(OpenParam(0)); }
  AnsiString LookupCode() const { return VarToStr(OpenParam(1)); }
  AnsiString CurrentText() const { return VarToStr(OpenParam(4)); }
  AnsiString Database() const { return VarToStr(OpenParam(5)); }
  AnsiString BaseLimited() const { return VarToStr(OpenParam(10)); }

  int DateLayout = 0;
  AnsiString DateSeparator = "/";
  bool Group1Editable = false;  // field group 1 may be changed
  bool Group2Editable = false;  // field group 2 may be changed
  bool FastInputEnabled = false;
  TInteraConvertEvent ConvertToUI;
  TInteraConvertEvent ConvertFromDB;
  AnsiString Caption;
  int CodePage = 0;  // the interface code page

  // Through the callbacks (the value itself when unassigned).
  AnsiString ToUI(const Variant& value) const;
  AnsiString FromDB(const Variant& value) const;

 private:
  Variant openParams_;
};

using TMzGetParamEvent = TEvent<void(TObject* Sender, TInteraParam& Param)>;
using TMzSetReturnEvent = TEvent<void(TObject* Sender, const Variant& Result)>;

// The rows a provider answered.
struct TMzLookupAnswer {
  std::vector<AnsiString> Captions;
  std::vector<std::vector<Variant>> Rows;
  bool Limited = false;
};
// Reads an AS_DataRequest answer; raises EDatabaseError naming the provider
// and the fault when it is not [Captions, Rows(, Limited)].
TMzLookupAnswer ParseLookupAnswer(const AnsiString& provider, const Variant& answer);

// The look-up window: the rows in a string grid (title row of captions).
class TMzLookupForm : public TForm {
  VCL_CLASS(TMzLookupForm, TForm)
  explicit TMzLookupForm(TComponent* AOwner);
  TStringGrid* Grid = nullptr;
  TLabel* LimitLabel = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;
  // Fills the window; the first row is current.
  void Load(const TInteraParam& param, const TMzLookupAnswer& answer, const AnsiString& overLimitText);
  // The row picked (0-based), -1 for none.
  int PickedRow() const;
};

class TMzDBComboDlg : public TwwDBComboDlg {
  VCL_CLASS(TMzDBComboDlg, TwwDBComboDlg)
  explicit TMzDBComboDlg(TComponent* AOwner);

  TCustomRemoteServer* RemoteServer() const { return remoteServer_; }
  void SetRemoteServer(TCustomRemoteServer* value);
  AnsiString LookupProvider;
  // Shown in the look-up window when the provider cut the rows.
  AnsiString OverLimitText;
  // The most rows to ask for (0: the provider's own limit).
  int MaxRows = 0;
  TMzGetParamEvent OnGetBaseClassParam;
  TMzSetReturnEvent OnSetReturn;

  // Runs the hand-shake for searchText; true when a row was returned.
  // Raises EDatabaseError without a remote server or on a malformed answer.
  bool Lookup(const AnsiString& searchText);
  // The button: OnCustomDlg when assigned, otherwise the look-up.
  void ButtonClick() override;

 protected:
  // Enter after typing looks the typed text up.
  void KeyDown(Word& key, TShiftState shift) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TCustomRemoteServer* remoteServer_ = nullptr;
};

// The head-page look-up combo with a look-up button.
class TMzBtnDBCombo : public TMzDBComboDlg {
  VCL_CLASS(TMzBtnDBCombo, TMzDBComboDlg)
  explicit TMzBtnDBCombo(TComponent* AOwner);
  AnsiString ButtonHint() const { return Button()->Hint(); }
  void SetButtonHint(const AnsiString& hint);
};

}  // namespace vcl
