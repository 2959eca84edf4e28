/*
 * Maps message kinds to dialog settings and shows the platform's message dialog with adapted
 * captions, default button and font. The button table links the steps: ButtonName indexes it by
 * enumerator, and ButtonCaption searches it by the component name that MsgDialog finds on the
 * created dialog.
 */
#include "kernel/MsgDialog.h"

#include "platform/rtl/CodePage.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

TMessageKind MessageKindOf(const AnsiString& Kind, int edition) {
  // "T" is asked of the host as "E". In edition 50 it fails this test, matches no later letter and
  // ends in the last return with kind "T" and one OK button.
  if (Kind == "T" && edition != 50) return {"E", mtError, {mbYes, mbNo, mbCancel, mbYesToAll}, true, false};
  if (Kind == "C") return {"C", mtWarning, {mbOK, mbCancel}};
  if (Kind == "D") return {"D", mtWarning, {mbYes, mbNo, mbCancel}};
  if (Kind == "E") return {"E", mtError, {mbOK}};
  if (Kind == "I") return {"I", mtInformation, {mbOK}};
  if (Kind == "Q") return {"Q", mtConfirmation, {mbOK, mbCancel}};
  if (Kind == "W") return {"W", mtWarning, {mbOK, mbCancel}, false, true};
  return {Kind, mtCustom, {mbOK}};
}

namespace {
struct TButtonText {
  const char* Name;
  const char* Caption;
};
// In the order of TMsgDlgBtn.
const TButtonText kButtons[] = {
    {"Yes", "是(&Y)"},       {"No", "否(&N)"},         {"OK", "确定"},         {"Cancel", "取消"},
    {"Abort", "中断(&A)"},   {"Retry", "重试(&R)"},    {"Ignore", "忽略(&I)"}, {"All", "全部(&A)"},
    {"NoToAll", "全否(&o)"}, {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"},
};

// Frees the dialog however the modal loop ends.
struct TDialogGuard {
  TMessageForm* Dialog;
  ~TDialogGuard() { Dialog->Free(); }
};
}  // namespace

AnsiString ButtonName(TMsgDlgBtn button) {
  // The unsigned index lets one comparison catch values past the table and negative ones alike.
  const auto index = static_cast<std::size_t>(button);
  return index < std::size(kButtons) ? kButtons[index].Name : "";
}

AnsiString ButtonCaption(const AnsiString& name) {
  for (const TButtonText& b : kButtons)
    if (name == b.Name) return b.Caption;
  return name;
}

int MsgDialog(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int Mode,
              TMsgDlgBtn DefaultButton, IBrokerOwner* Owner, int edition) {
  AnsiString text = Text;
  if (Mode != 0 || GetACP() != 936) text += "      ";
  // The guard takes the dialog at once, so an exception in the set-up below frees it too.
  TDialogGuard guard{CreateMessageDialog(text, DlgType, Buttons)};
  TMessageForm* dialog = guard.Dialog;
  dialog->SetCaption(Owner != nullptr ? Owner->OwnerCaption() : AnsiString());
  if (edition != 50) {
    const bool english = Owner != nullptr && Owner->OwnerInterfaceCodePage() == "437";
    const AnsiString defaultName = ButtonName(DefaultButton);
    for (int i = 0; i < dialog->ComponentCount(); ++i) {
      auto* button = As<TButton>(dialog->Components(i));
      // The dialog's components are not just buttons; the others are passed over.
      if (button == nullptr) continue;
      if (!english) {
        AnsiString caption = ButtonCaption(button->Name());
        if (Mode == 2 && Owner != nullptr) caption = Owner->OwnerConvert(2, caption);
        button->SetCaption(caption);
      }
      // Compares component names, not captions, because the caption may just have been replaced.
      // If DefaultButton is not among Buttons, no button stays the default.
      if (button->Name() == defaultName) {
        button->Default = true;
        button->SetTabOrder(0);
      } else {
        // Clears the default the platform chose, which would otherwise compete with the requested
        // one.
        button->Default = false;
      }
    }
  }
  constexpr TFontCharset kGB2312 = 134, kBig5 = 136;
  // Modes outside 0 to 4 keep the dialog's own font.
  if (Mode == 0 || Mode == 1 || Mode == 4) {
    dialog->Font()->SetName("SimSun");
    dialog->Font()->SetCharset(kGB2312);
  } else if (Mode == 2 || Mode == 3) {
    dialog->Font()->SetName("SimSun");
    dialog->Font()->SetCharset(kBig5);
  }
  return dialog->ShowModal();
}

}  // namespace dizo
