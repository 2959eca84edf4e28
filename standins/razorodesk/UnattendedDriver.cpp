#include "standins/razorodesk/UnattendedDriver.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

namespace razorodesk {

using namespace vcl;

void TUnattendedDriver::PictureNext(const AnsiString& file, bool accept,
                                    std::function<void(const AnsiString& file)> onPictured,
                                    std::vector<AnsiString> clicks) {
  nextPicture_ = file;
  acceptNext_ = accept;
  clicksNext_ = std::move(clicks);
  onPictured_ = std::move(onPictured);
}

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
  const bool accept = acceptNext_;
  std::vector<AnsiString> clicks;
  if (!nextPicture_.empty()) {
    const AnsiString file = nextPicture_;
    nextPicture_.clear();
    acceptNext_ = false;
    clicks.swap(clicksNext_);
    form.GetFormImage()->SaveToFile(file);
    if (onPictured_) onPictured_(file);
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
  } else if (accept) {
    answer = mrOk;
    for (int i = 0; i < form.ComponentCount(); ++i)
      if (auto* b = As<TButton>(form.Components(i)); b != nullptr && b->Default) {
        answer = b->ModalResult;
        // After a person's clicks the OK button is pressed as they would:
        // its handler runs and may set the answer itself.
        if (!clicks.empty()) {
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
