#include "standins/razorodesk/UnattendedDriver.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace razorodesk {

using namespace vcl;

void TUnattendedDriver::Run(TCustomForm& form) {
  AnsiString text;
  TModalResult answer = mrCancel;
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
  }
  if (onWindow_) onWindow_(form.Caption(), text);
  form.SetModalResult(answer);
}

}  // namespace razorodesk
