/*
 * Runs a database look-up for a combo control, from the owner form's parameters to the row handed
 * back to it. Lookup collects the parameters through an event, asks the remote server's provider,
 * and has ParseLookupAnswer turn the Variant reply into plain vectors. A single exact match may be
 * taken directly; otherwise TMzLookupForm shows the rows and reports an index into them. The
 * button and the Enter key both end up in Lookup.
 */
#include "platform/vcl/MzLookup.h"

#include "platform/automation/Automation.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Glyphs.h"

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TMzLookupForm)
VCL_IMPLEMENT_CLASS(TMzDBComboDlg)
VCL_IMPLEMENT_CLASS(TMzBtnDBCombo)

VCL_PUBLISHED(TMzDBComboDlg) {
  // Set through SetRemoteServer rather than as a plain field, so that the control also asks to be
  // told when the server is freed.
  Prop(
      "RemoteServer", [](TMzDBComboDlg& c) { return c.RemoteServer(); },
      [](TMzDBComboDlg& c, TCustomRemoteServer* s) { c.SetRemoteServer(s); });
  Prop("LookupProvider", &TMzDBComboDlg::LookupProvider);
  Prop("OverLimitText", &TMzDBComboDlg::OverLimitText);
  Prop("MaxRows", &TMzDBComboDlg::MaxRows);
  Prop("OnGetBaseClassParam", &TMzDBComboDlg::OnGetBaseClassParam);
  Prop("OnSetReturn", &TMzDBComboDlg::OnSetReturn);
}

VCL_PUBLISHED(TMzBtnDBCombo) {
  Prop("ButtonHint", &TMzBtnDBCombo::ButtonHint, &TMzBtnDBCombo::SetButtonHint);
}

namespace {
constexpr int kOpenParamCount = 14;
constexpr int kLookupGlyph = 8;

// The elements of a one-dimensional array, in index order.
bool ArrayElements(const Variant& v, std::vector<Variant>& out) {
  // On false, out is left as it was. The array's own bounds are used, so it need not start at 0.
  if (!VarIsArray(v) || VarArrayDimCount(v) != 1) return false;
  out.clear();
  for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) out.push_back(VarArrayGet(v, {i}));
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// TInteraParam

void TInteraParam::SetFF2OpenParam(const Variant& params) {
  // Null is stored as Empty too, because HasOpenParams tests only for Empty and would take a
  // stored Null for real parameters.
  if (VarIsEmpty(params) || VarIsNull(params)) {
    openParams_ = Variant();
    return;
  }
  // The check comes before the assignment, so a rejected value leaves the earlier parameters in
  // place. Arrays longer than 14 values are accepted.
  if (!VarIsArray(params) || VarArrayDimCount(params) != 1 ||
      VarArrayHighBound(params, 1) - VarArrayLowBound(params, 1) + 1 < kOpenParamCount)
    throw EVariantError("Look-up opening parameters must be an array of 14 values");
  openParams_ = params;
}

Variant TInteraParam::OpenParam(int index) const {
  if (!HasOpenParams()) return {};
  // The index counts from 0 whatever the array's lower bound: with a lower bound of 1, index 4
  // reads element 5. An index outside the array gives Empty.
  int low = VarArrayLowBound(openParams_, 1);
  if (index < 0 || low + index > VarArrayHighBound(openParams_, 1)) return {};
  return VarArrayGet(openParams_, {low + index});
}

AnsiString TInteraParam::ToUI(const Variant& value) const {
  // The callback changes its argument in place, so it gets a copy and the caller's value stays
  // unconverted.
  Variant v = value;
  if (ConvertToUI) ConvertToUI(v);
  return VarToStr(v);
}

AnsiString TInteraParam::FromDB(const Variant& value) const {
  Variant v = value;
  if (ConvertFromDB) ConvertFromDB(v);
  return VarToStr(v);
}

TMzLookupAnswer ParseLookupAnswer(const AnsiString& provider, const Variant& answer) {
  auto fault = [&](const AnsiString& what) {
    return EDatabaseError("Look-up provider '" + provider + "' answered a malformed result: " + what);
  };
  std::vector<Variant> parts, captions, rows;
  if (!ArrayElements(answer, parts) || parts.size() < 2) throw fault("not [Captions, Rows, Limited]");
  // Empty stands for an empty list, for the captions as for the rows; any other value that is not
  // a one-dimensional array is a fault.
  if (!VarIsEmpty(parts[0]) && !ArrayElements(parts[0], captions)) throw fault("captions are not an array");
  if (!VarIsEmpty(parts[1]) && !ArrayElements(parts[1], rows)) throw fault("rows are not an array");
  TMzLookupAnswer result;
  for (const Variant& c : captions) result.Captions.push_back(VarToStr(c));
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<Variant> values;
    // Rows may differ in length from each other and from the captions; Load sizes the grid for the
    // widest.
    if (!ArrayElements(rows[i], values)) throw fault("row " + IntToStr(int(i)) + " is not an array");
    result.Rows.push_back(std::move(values));
  }
  // The limit flag is optional: a missing or Empty third part leaves Limited false.
  if (parts.size() > 2 && !VarIsEmpty(parts[2])) {
    if (!VarIsOrdinal(parts[2])) throw fault("the limit flag is not a Boolean");
    result.Limited = parts[2].AsBoolean();
  }
  return result;
}

// ---------------------------------------------------------------------------
// TMzLookupForm

TMzLookupForm::TMzLookupForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(0, 0, 520, 360);
  Position = poScreenCenter;
  SetBorderStyle(bsDialog);
  Grid = new TStringGrid(this);
  Grid->SetName("Grid");
  Grid->SetParent(this);
  Grid->SetBounds(8, 8, 496, 260);
  Grid->SetFixedCols(0);
  Grid->SetOptions(Grid->Options() + TGridOptions{goRowSelect, goColSizing} - TGridOptions{goRangeSelect});
  // A double click closes the window only when a data row is current, so an empty list cannot be
  // accepted this way.
  Grid->OnDblClick = TNotifyEvent::Function([this](TObject*) {
    if (PickedRow() >= 0) SetModalResult(mrOk);
  });
  LimitLabel = new TLabel(this);
  LimitLabel->SetName("LimitLabel");
  LimitLabel->SetParent(this);
  LimitLabel->SetBounds(8, 274, 496, 16);
  LimitLabel->WordWrap = true;
  LimitLabel->SetVisible(false);
  OkButton = new TButton(this);
  OkButton->SetName("OkButton");
  OkButton->SetParent(this);
  OkButton->SetBounds(344, 296, 75, 25);
  OkButton->SetCaption("OK");
  OkButton->Default = true;
  OkButton->ModalResult = mrOk;
  CancelButton = new TButton(this);
  CancelButton->SetName("CancelButton");
  CancelButton->SetParent(this);
  CancelButton->SetBounds(428, 296, 75, 25);
  CancelButton->SetCaption("Cancel");
  CancelButton->Cancel = true;
  CancelButton->ModalResult = mrCancel;
}

void TMzLookupForm::Load(const TInteraParam& param, const TMzLookupAnswer& answer,
                         const AnsiString& overLimitText) {
  SetCaption(param.Caption.empty() ? AnsiString("Look-up") : param.ToUI(param.Caption));
  size_t cols = answer.Captions.size();
  // The widest of the captions and the rows decides: 2 captions with a row of 3 values give 3
  // columns, the third without a title. At least one column is kept even when there is nothing to
  // show.
  for (const auto& row : answer.Rows) cols = std::max(cols, row.size());
  if (cols == 0) cols = 1;
  Grid->SetColCount(int(cols));
  Grid->SetRowCount(int(answer.Rows.size()) + 1);
  // PickedRow relies on this: no fixed row means that there are no data rows, and the remaining
  // grid row is then not taken for one.
  Grid->SetFixedRows(answer.Rows.empty() ? 0 : 1);
  for (size_t c = 0; c < answer.Captions.size(); ++c)
    Grid->SetCells(int(c), 0, param.ToUI(answer.Captions[c]));
  for (size_t r = 0; r < answer.Rows.size(); ++r)
    for (size_t c = 0; c < answer.Rows[r].size(); ++c)
      Grid->SetCells(int(c), int(r) + 1, param.FromDB(answer.Rows[r][c]));
  if (!answer.Rows.empty()) Grid->SetRow(1);
  LimitLabel->SetCaption(overLimitText);
  LimitLabel->SetVisible(answer.Limited && !overLimitText.empty());
  SetActiveControl(Grid);
}

int TMzLookupForm::PickedRow() const {
  if (Grid->FixedRows() == 0) return -1;
  // Grid row 0 holds the titles, so grid row 3 is answer row 2. With 5 answer rows the grid has 6,
  // and the valid results are 0 to 4.
  int row = Grid->Row() - 1;
  return row >= 0 && row < Grid->RowCount() - 1 ? row : -1;
}

// ---------------------------------------------------------------------------
// TMzDBComboDlg

TMzDBComboDlg::TMzDBComboDlg(TComponent* AOwner) : TwwDBComboDlg(AOwner) {
  // The look-up glyph of the glyph library; the caption stays without it.
  TBitmap glyph;
  // When the glyph cannot be loaded, the button keeps the look it got from the base class.
  if (LoadBmp(&glyph, kLookupGlyph)) {
    Button()->SetGlyph(&glyph);
    Button()->SetCaption({});
  }
}

void TMzDBComboDlg::SetRemoteServer(TCustomRemoteServer* value) {
  if (remoteServer_ == value) return;
  // The control does not own the server. It withdraws its notification from the old one and
  // registers with the new one, so that Notification can clear the pointer when the server is
  // freed.
  if (remoteServer_ != nullptr) remoteServer_->RemoveFreeNotification(this);
  remoteServer_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TMzDBComboDlg::Notification(TComponent* component, TOperation operation) {
  TwwDBComboDlg::Notification(component, operation);
  if (operation == opRemove && component == remoteServer_) remoteServer_ = nullptr;
}

// False means that nothing was returned: no handler, no opening parameters, no rows, or a
// cancelled window. Missing settings raise an error, but only after the opening parameters are
// checked, so a form that opens nothing needs no server or provider.
bool TMzDBComboDlg::Lookup(const AnsiString& searchText) {
  if (!OnGetBaseClassParam) return false;
  TInteraParam param;
  OnGetBaseClassParam(this, param);
  if (!param.HasOpenParams()) return false;
  if (remoteServer_ == nullptr) throw EDatabaseError(Name() + ": no remote server for the look-up");
  if (LookupProvider.empty()) throw EDatabaseError(Name() + ": no look-up provider");
  OleObject server = remoteServer_->AppServer();
  Variant request = VarArrayOf({param.OpenParams(), searchText, MaxRows});
  TMzLookupAnswer answer =
      ParseLookupAnswer(LookupProvider, server.Invoke("AS_DataRequest", {LookupProvider, request}));
  if (answer.Rows.empty()) return false;

  int picked = -1;
  // Fast input needs exactly one row whose first value, unconverted, equals the typed text without
  // regard to case: "ab1" takes a lone row starting with "AB1". A lone row that differs still
  // opens the window, as does the button, whose search text is empty.
  if (param.FastInputEnabled && !searchText.empty() && answer.Rows.size() == 1 &&
      SameText(VarToStr(answer.Rows[0].empty() ? Variant() : answer.Rows[0][0]), searchText)) {
    picked = 0;
  } else {
    // The window has no owner, so it is freed here on both paths, including when Load or ShowModal
    // throws. The picked index is read before that.
    TMzLookupForm* window = CreateForm<TMzLookupForm>(nullptr);
    try {
      window->Load(param, answer, OverLimitText);
      if (window->ShowModal() == mrOk) picked = window->PickedRow();
    } catch (...) {
      window->Free();
      throw;
    }
    window->Free();
  }
  if (picked < 0) return false;
  // The row comes from the answer, not from the grid, so its values are free of display
  // conversions. It is wrapped in an outer array: a row [A, B] is passed as [[A, B]].
  Variant result = VarArrayOf({VarArrayOf(answer.Rows[size_t(picked)])});
  if (OnSetReturn) OnSetReturn(this, result);
  return true;
}

void TMzDBComboDlg::ButtonClick() {
  if (OnCustomDlg) {
    TwwDBComboDlg::ButtonClick();
    return;
  }
  if (!Enabled()) return;
  // The focus moves to the control before the look-up window can open.
  if (CanFocus() && !Focused()) SetFocus();
  Lookup({});
}

void TMzDBComboDlg::KeyDown(Word& key, TShiftState shift) {
  // Only a plain Enter on changed, non-empty text starts a look-up.
  if (key == VK_RETURN && shift.Empty() && Modified && !Text().empty() && OnGetBaseClassParam) {
    // The key is used up only when a row was returned; otherwise Enter goes on to the base class
    // as usual.
    if (Lookup(Text())) key = 0;
    if (key == 0) return;
  }
  TwwDBComboDlg::KeyDown(key, shift);
}

// ---------------------------------------------------------------------------
// TMzBtnDBCombo

TMzBtnDBCombo::TMzBtnDBCombo(TComponent* AOwner) : TMzDBComboDlg(AOwner) {}

void TMzBtnDBCombo::SetButtonHint(const AnsiString& hint) {
  Button()->SetHint(hint);
  // An empty hint also switches hint display off for the button.
  Button()->SetShowHint(!hint.empty());
}

}  // namespace vcl
