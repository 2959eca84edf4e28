#include "standins/razorodesk/UnattendedDriver.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"

namespace razorodesk {

using namespace vcl;

void TUnattendedDriver::PictureNext(const AnsiString& file, bool accept,
                                    std::function<void(const AnsiString& file)> onPictured,
                                    std::vector<AnsiString> clicks) {
  steps_.push_back({file, accept, std::move(clicks), {}, std::move(onPictured)});
}

bool TUnattendedDriver::FillNext(TModalFill fill) {
  if (steps_.empty()) return false;
  steps_.back().Fills.push_back(std::move(fill));
  return true;
}

namespace {

// The component of the form by name, also one owned by another of its
// components.
TComponent* FindNamed(TComponent* owner, const AnsiString& name) {
  if (TComponent* c = owner->FindComponent(name)) return c;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (TComponent* c = FindNamed(owner->Components(i), name)) return c;
  return nullptr;
}

// Enters a value as a person would: a grid cell, a combo's item, an
// edit's text; a control that takes none is left alone.
void Fill(TCustomForm& form, const TModalFill& fill) {
  TComponent* named = FindNamed(&form, fill.Control);
  if (auto* grid = As<TStringGrid>(named); grid != nullptr && fill.Row >= 0 && fill.Col >= 0) {
    // An open cell editor is closed first, as a person's click elsewhere
    // would: its text would otherwise be written over the value later.
    if (grid->EditorMode()) grid->SetEditorMode(false);
    if (grid->RowCount() <= fill.Row) grid->SetRowCount(fill.Row + 1);
    grid->SetCells(fill.Col, fill.Row, fill.Text);
  } else if (auto* combo = As<TCustomComboBox>(named)) {
    const int index = combo->Items()->IndexOf(fill.Text);
    if (index >= 0)
      combo->SetItemIndex(index);
    else
      combo->SetText(fill.Text);
  } else if (auto* edit = As<TCustomEdit>(named)) {
    edit->SetText(fill.Text);
  }
}

}  // namespace

void TUnattendedDriver::HoldNext(std::function<void(const AnsiString& caption)> onHeld) {
  holdNext_ = true;
  onHeld_ = std::move(onHeld);
}

TCustomForm* TUnattendedDriver::Held() {
  // A window leaves the list once it is closed (or gone).
  while (!held_.empty() && (!ControlExists(held_.back()) || !held_.back()->FormState.Contains(fsModal)))
    held_.pop_back();
  return held_.empty() ? nullptr : held_.back();
}

bool TUnattendedDriver::Release(TModalResult result) {
  TCustomForm* form = Held();
  if (form == nullptr) return false;
  form->SetModalResult(result);
  return true;
}

void TUnattendedDriver::Run(TCustomForm& form) {
  Held();
  if (holdNext_ && As<TMessageForm>(&form) == nullptr) {
    holdNext_ = false;
    held_.push_back(&form);
  }
  // At the end of input a held window gets the answer of any other.
  if (!held_.empty() && held_.back() == &form && WaitForEvents && !Application->Terminated()) {
    if (onHeld_) onHeld_(form.Caption());
    form.SetModalResult(mrNone);
    while (ControlExists(&form) && form.ModalResult() == mrNone && !Application->Terminated()) WaitForEvents();
    if (!ControlExists(&form) || form.ModalResult() != mrNone) return;
  }
  AnsiString text;
  TModalResult answer = mrCancel;
  TStep step;
  if (!steps_.empty()) {
    step = std::move(steps_.front());
    steps_.pop_front();
  }
  const bool accept = step.Accept;
  std::vector<AnsiString>& clicks = step.Clicks;
  for (const TModalFill& fill : step.Fills) Fill(form, fill);
  if (!step.Picture.empty()) {
    form.GetFormImage()->SaveToFile(step.Picture);
    if (step.OnPictured) step.OnPictured(step.Picture);
  }
  for (const AnsiString& name : clicks)
    if (auto* control = As<TControl>(form.FindComponent(name)); control != nullptr && control->Enabled())
      control->Click();
  if (auto* m = As<TMessageForm>(&form)) {
    text = StringReplace(m->Text, "\r\n", " ", {rfReplaceAll});
    // The cancel button, else the default one (Abort of Abort, Retry, Ignore).
    TButton *cancel = nullptr, *byDefault = nullptr;
    for (int i = 0; i < form.ComponentCount(); ++i)
      if (auto* b = As<TButton>(form.Components(i))) {
        if (b->Cancel && cancel == nullptr) cancel = b;
        if (b->Default && byDefault == nullptr) byDefault = b;
      }
    answer = cancel != nullptr ? cancel->ModalResult : byDefault != nullptr ? byDefault->ModalResult : mrOk;
    // A message asked for with accept takes the button clicked, else its
    // default one.
    if (accept)
      answer = form.ModalResult() != mrNone                               ? form.ModalResult()
               : byDefault != nullptr && byDefault->ModalResult != mrNone ? byDefault->ModalResult
                                                                          : mrOk;
  } else if (accept) {
    answer = mrOk;
    for (int i = 0; i < form.ComponentCount(); ++i)
      if (auto* b = As<TButton>(form.Components(i)); b != nullptr && b->Default) {
        answer = b->ModalResult;
        // After a person's clicks the OK button is pressed as they would:
        // its handler runs and may set the answer itself.
        if (!clicks.empty() || !step.Fills.empty()) {
          form.SetModalResult(mrNone);
          b->Click();
          if (form.ModalResult() != mrNone) answer = form.ModalResult();
        }
        if (answer == mrNone) answer = mrOk;
        break;
      }
  }
  if (onWindow_) onWindow_(form.Caption(), text);
  form.SetModalResult(answer);
}

}  // namespace razorodesk
