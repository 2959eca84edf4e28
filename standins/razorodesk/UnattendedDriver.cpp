#include "standins/razorodesk/UnattendedDriver.h"

#include "platform/rtl/CodePage.h"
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

void TUnattendedDriver::Run(TCustomForm& form) {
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
  for (const AnsiString& name : clicks) {
    // "NAME=TEXT" types TEXT (UTF-8) into an edit or combo box of the window.
    if (const size_t equals = name.find('='); equals != AnsiString::npos) {
      TComponent* target = form.FindComponent(name.substr(0, equals));
      const AnsiString text = Utf8ToAnsi(name.substr(equals + 1), GetACP());
      if (auto* edit = As<TCustomEdit>(target); edit != nullptr && edit->Enabled()) edit->SetText(text);
      continue;
    }
    if (auto* control = As<TControl>(form.FindComponent(name)); control != nullptr && control->Enabled())
      control->Click();
  }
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
