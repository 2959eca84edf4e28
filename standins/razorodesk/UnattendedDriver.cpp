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
  orders_.push_back({file, accept, std::move(clicks), std::move(onPictured)});
}

void TUnattendedDriver::Run(TCustomForm& form) {
  AnsiString text;
  TModalResult answer = mrCancel;
  bool accept = false;
  std::vector<AnsiString> clicks;
  if (!orders_.empty()) {
    TPictureOrder order = std::move(orders_.front());
    orders_.pop_front();
    accept = order.Accept;
    clicks.swap(order.Clicks);
    form.GetFormImage()->SaveToFile(order.File);
    if (order.OnPictured) order.OnPictured(order.File);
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
