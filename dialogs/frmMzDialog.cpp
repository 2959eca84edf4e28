/*
 * Shared behaviour for dialogs that work against a server through the broker of the window that
 * owns them. Creation copies the broker and date settings from the owner, and the calendar, lookup
 * and check methods depend on that copy: without a broker they do nothing, and a check passes. Key
 * presses and posted messages both end in the same three DoKey hooks, so a derived dialog
 * overrides one place for either route. Server answers pass through MzConverter before
 * PutControlText writes them into edits and labels.
 */
#include "dialogs/frmMzDialog.h"

#include "dialogs/DateTyping.h"
#include "forms/frmRadical.h"
#include "kernel/knlDates.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmMzDialog)
VCL_FORM_DEFINITION(TfrmMzDialog, Define)
VCL_PUBLISHED(TfrmMzDialog) {
  Method("FormCreate", &TfrmMzDialog::FormCreate);
  Method("FormShow", &TfrmMzDialog::FormShow);
  Method("FormKeyDown", &TfrmMzDialog::FormKeyDown);
  Method("FormKeyPress", &TfrmMzDialog::FormKeyPress);
}

TfrmMzDialog::TfrmMzDialog(TComponent* AOwner) : TMzForm(AOwner) {}

void TfrmMzDialog::Define() {
  SetBorderStyle(bsDialog);
  KeyPreview = true;
  OnCreate = TNotifyEvent(this, &TfrmMzDialog::FormCreate);
  OnShow = TNotifyEvent(this, &TfrmMzDialog::FormShow);
  OnKeyDown = TKeyEvent(this, &TfrmMzDialog::FormKeyDown);
  OnKeyPress = TKeyPressEvent(this, &TfrmMzDialog::FormKeyPress);
}

void TfrmMzDialog::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
  // With any other owner, Broker stays null and the layouts keep their initial 1.
  if (auto* window = As<TfrmRadical>(Owner())) {
    Broker = window->Broker;
    OwnerDateLayout = window->DateLayout;
    DateLayout = window->DateLayout;
    DateSeparator = window->DateSeparator;
    // The caption is set after the conversion, so the window's caption is shown exactly as the
    // window has it.
    ConvertForm();
    SetCaption(window->Caption());
  } else {
    ConvertForm();
  }
}

void TfrmMzDialog::FormShow(TObject* Sender) {
  TMzForm::FormShow(Sender);
  // With both modes 0 nothing was converted, so the combos already show the right text.
  if (GetUIConvertMode() == 0 && GetDataConvertMode() == 0) return;
  // The converted items: each bound combo shows its chosen line's display
  // text again.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = As<TwwDBCustomComboBox>(Components(i));
    if (combo == nullptr) continue;
    // The try stands inside the loop, so one combo that fails does not stop the ones after it.
    try {
      TDataSource* source = combo->DataSource();
      if (source == nullptr || source->DataSet() == nullptr || combo->DataField().empty()) continue;
      // An index below 0 means no line is chosen, and whatever text the combo holds is left as it
      // is.
      if (const int index = combo->ItemIndex(); index >= 0) combo->SetText(combo->ItemDisplay(index));
    } catch (const std::exception&) {
      // The combo keeps its text.
    }
  }
}

// ---------------------------------------------------------------------------
// Keys and lookup messages

void TfrmMzDialog::DoKeyF2(Word& Key, TWinControl* Control) {
  if (Control != nullptr && Control->CanFocus()) Control->SetFocus();
}
void TfrmMzDialog::DoKeyF3(Word& Key, TWinControl* Control) {
  if (Control != nullptr && Control->CanFocus()) Control->SetFocus();
}
void TfrmMzDialog::DoKeyF4(Word& Key, TWinControl* Control) {
  if (Control != nullptr && Control->CanFocus()) Control->SetFocus();
}

// ActiveControl may be null, which the base hooks test for; an override has to do the same. Key
// goes by reference, so a hook can set it to 0 to stop further handling.
void TfrmMzDialog::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_F2:
      DoKeyF2(Key, ActiveControl());
      break;
    case VK_F3:
      DoKeyF3(Key, ActiveControl());
      break;
    case VK_F4:
      DoKeyF4(Key, ActiveControl());
      break;
    default:
      break;
  }
}

void TfrmMzDialog::FormKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r') return;
  TWinControl* active = ActiveControl();
  // Enter keeps its own meaning in memos and grids, such as a new line in a memo, so focus does
  // not move on from them.
  if (Is<TMemo>(active) || Is<TCustomGrid>(active)) return;
  // Clearing the character keeps the control from handling Enter as well once the focus has moved.
  Key = 0;
  SelectNext(active, true, true);
}

void TfrmMzDialog::LookupMessage(TMessage& Message, Word Key) {
  // The control in LParam: only a live one of this dialog is acted on (a
  // posted message may outlive its control).
  auto* control = reinterpret_cast<TWinControl*>(Message.LParam);
  // ControlExists has to be asked first: the short circuit then keeps a pointer to a destroyed
  // control from reaching ContainsControl. A null control passes on to the hook.
  if (control != nullptr && (!ControlExists(control) || !ContainsControl(control))) return;
  if (Key == VK_F2)
    DoKeyF2(Key, control);
  else if (Key == VK_F3)
    DoKeyF3(Key, control);
  else
    DoKeyF4(Key, control);
}
void TfrmMzDialog::WMOpenF2(TMessage& Message) { LookupMessage(Message, VK_F2); }
void TfrmMzDialog::WMOpenF3(TMessage& Message) { LookupMessage(Message, VK_F3); }
void TfrmMzDialog::WMOpenF4(TMessage& Message) { LookupMessage(Message, VK_F4); }

// ---------------------------------------------------------------------------
// Dates, lookups, checks

AnsiString TfrmMzDialog::EmptyDateMask() const { return dizo::EmptyDateMask(DateLayout, DateSeparator); }

void TfrmMzDialog::PickDate(TCustomEdit* Edit) {
  if (Edit == nullptr || Broker == nullptr) return;
  // The edit shows its date in the dialog's layout; a stored date is read
  // too.
  AnsiString start;
  DisplayDateToDBDate(Edit->Text(), DateLayout, DateSeparator, start);
  // When the conversion gives "0" or the edit is blank, the raw text is tried instead. A stored
  // date such as "20240315" is then read directly, while text that is no date gives 0 on the next
  // line and becomes today.
  if (start == "0" || Trim(Edit->Text()).empty()) start = Edit->Text();
  if (DBDateToDate(start) == 0) start = FormatDateTime("yyyymmdd", Date());
  // The calendar follows the owner's layout, not DateLayout, so a dialog that changes its own
  // DateLayout still gets the owner's way of counting years.
  const AnsiString picked = Broker->ShowInputDay(OwnerDateLayout == 4 || OwnerDateLayout == 5, start);
  // An empty answer means nothing was picked, and the edit keeps its text.
  if (!picked.empty()) {
    AnsiString text;
    FormatDateByType(DateLayout, DateSeparator, text, DBDateToDate(picked));
    if (!text.empty()) Edit->SetText(text);
  }
  BringToFront();
}

void TfrmMzDialog::PutControlText(TControl* Control, const AnsiString& Text) {
  if (auto* edit = As<TCustomEdit>(Control))
    edit->SetText(Text);
  else if (auto* label = As<TCustomLabel>(Control))
    label->SetCaption(Text);
}

void TfrmMzDialog::LookupEdit(TCustomEdit* Edit, const AnsiString& Table, const AnsiString& Code,
                              const Variant& Params) {
  LookupControls({Edit}, Table, Code, Params);
}

void TfrmMzDialog::LookupControls(const std::vector<TControl*>& Controls, const AnsiString& Table,
                                  const AnsiString& Code, const Variant& Params) {
  if (Controls.empty() || Broker == nullptr) return;
  auto* first = As<TCustomEdit>(Controls[0]);
  const AnsiString current = first != nullptr ? first->Text() : GetStrProp(Controls[0], "Caption");
  Variant answer;
  Broker->F2GetData(Table, Code, Params, current, false, false, "", 0, "", "", "", answer);
  answer = MzConverter->ConvertUIValue(answer);
  if (answer.IsArray() && answer.ElementCount() > 0) {
    // The answer is an array of rows, of which only the first is used. Lower bounds are read from
    // the arrays, so they need not start at 0.
    const Variant row = answer.GetElement({answer.LowBound(1)});
    if (row.IsArray()) {
      const int low = row.LowBound(1), count = row.ElementCount();
      // The shorter side decides: with three controls and a row of two values, the first two are
      // filled and the third keeps its text.
      for (int i = 0; i < int(Controls.size()) && i < count; ++i)
        PutControlText(Controls[size_t(i)], VarToStr(row.GetElement({low + i})));
    }
  }
  BringToFront();
}

bool TfrmMzDialog::CheckEditValue(const std::vector<TControl*>& Controls, const AnsiString& Table,
                                  const AnsiString& Code, const Variant& Params, const AnsiString& Kind) {
  if (Controls.empty() || Broker == nullptr) return true;
  auto* edit = As<TCustomEdit>(Controls[0]);
  // An empty edit passes without a server call, so a required field needs its own check.
  if (edit == nullptr || edit->Text().empty()) return true;
  Variant params = Params;
  // The validator gets an array in each case. Blank Params with the text "A01" give ["A01"]; a
  // single value "X" gives ["X"], without the edit's text; an array goes through unchanged.
  if (params.IsEmpty() || params.IsNull() ||
      ((params.Type() == varString || params.Type() == varOleStr) && Trim(VarToStr(params)).empty()))
    params = VarArrayOf({edit->Text()});
  else if (!params.IsArray())
    params = VarArrayOf({params});
  Variant answer;
  const bool ok = Broker->CheckValue(Table, Code, params, answer);
  answer = MzConverter->ConvertUIValue(answer);
  if (!ok) {
    const AnsiString caption = FindControlCaption(this, edit);
    // Any other Kind gives false with no message, leaving the caller to report it.
    if (Kind == "E") {
      Broker->MsgBox("E", "000001", {caption}, false);
      if (edit->CanFocus()) edit->SetFocus();
    } else if (Kind == "W") {
      Broker->MsgBox("W", "000004", {caption}, false);
    }
    return false;
  }
  if (answer.IsArray()) {
    const int low = answer.LowBound(1), count = answer.ElementCount();
    // The first control holds the checked value, so answer element i goes to control i + 1. With
    // three controls and five elements, elements 0 and 1 fill controls 1 and 2, and the rest are
    // dropped.
    for (int i = 0; i + 1 < int(Controls.size()) && i < count; ++i)
      PutControlText(Controls[size_t(i) + 1], VarToStr(answer.GetElement({low + i})));
  }
  return true;
}

AnsiString FindControlCaption(TComponent* Form, TControl* Control) {
  if (Control == nullptr) return "";
  // GetStrProp raises an error for a property the class does not publish, hence the test first. A
  // control with an empty caption of its own gives that empty text, and the labels are not
  // searched.
  if (IsPublishedProp(Control, "Caption")) return GetStrProp(Control, "Caption");
  if (Form != nullptr)
    for (int i = 0; i < Form->ComponentCount(); ++i)
      if (auto* label = As<TCustomLabel>(Form->Components(i));
          label != nullptr && label->FocusControl == Control)
        return label->Caption();
  return "";
}

}  // namespace dizo
