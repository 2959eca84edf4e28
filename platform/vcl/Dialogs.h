// Message dialogs and the input query. They are forms shown with
// ShowModal, so a test's modal driver answers them too.
#pragma once

#include "platform/vcl/Forms.h"

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = Set<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The form CreateMessageDialog makes: it remembers what it was made from.
class TMessageForm : public TForm {
  VCL_CLASS(TMessageForm, TForm)
  explicit TMessageForm(TComponent* AOwner);
  AnsiString Text;
  TMsgDlgType DlgType = mtCustom;
  TMsgDlgButtons Buttons;
};

// The platform's layout: an icon by type (the image "Image"), the text (the
// label "Message") and a button per kind in the order Yes, No, OK, Cancel,
// Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, named so, with the
// platform's captions and modal results; the first is the default button,
// Cancel (or No, or OK alone) the cancel button.
TMessageForm* CreateMessageDialog(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);
void ShowMessage(const AnsiString& msg);

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10,
               MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
               MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100,
               MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
// The Windows message box: caption, text and buttons by the flags; returns ID*.
int MessageBox(HWND wnd, const AnsiString& text, const AnsiString& caption, UINT flags);

// A dialog with a prompt and an edit holding value; true (and the new
// value) on OK.
bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value);
AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& defaultValue);

// The file-open dialog: the modal form "OpenDialog" (caption Title) with
// the files of the folder (list box "Files"; clicking one puts its name in
// the edit), the chosen name (edit "FileName") and the buttons "OK" and
// "Cancel". Execute shows it with ShowModal, so a test's driver answers it
// by setting the edit and pressing OK. True, with FileName the name of an
// existing file (a bare name taken from the folder), after OK; false after
// Cancel or for a name that names no file.
class TOpenDialog : public TComponent {
  VCL_CLASS(TOpenDialog, TComponent)
  explicit TOpenDialog(TComponent* AOwner);
  AnsiString FileName;
  AnsiString InitialDir;  // the folder listed; the current folder when empty
  AnsiString Title = "Open";
  bool Execute();
};

enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofEnableSizing };
using TOpenOptions = Set<TOpenOption>;

// The file-save dialog: the modal form "SaveDialog" laid out as the open
// dialog, listing the folder's files that match the first pattern of the
// filter's first pair ("Text files|*.txt;*.log|All|*.*"). After OK the name
// (a bare name taken in the folder, DefaultExt added when it has no
// extension) must lie in an existing folder; with ofOverwritePrompt an
// existing file is only taken after a Yes to the warning "<name> already
// exists. Do you want to replace it?", else the dialog shows again. True,
// with FileName the full name, after OK; false after Cancel.
class TSaveDialog : public TComponent {
  VCL_CLASS(TSaveDialog, TComponent)
  explicit TSaveDialog(TComponent* AOwner);
  AnsiString FileName;
  AnsiString InitialDir;  // the folder listed; the current folder when empty
  AnsiString Title = "Save As";
  AnsiString DefaultExt;  // without the dot
  AnsiString Filter;
  TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
  bool Execute();
};

// A modal driver for tests: answers each modal form with the next queued
// answer (or DefaultResult) and records every form it saw.
struct TModalRecord {
  AnsiString ClassName, Name, Caption, Text;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons;
  bool IsMessage = false;
  TModalResult Result = mrNone;  // the form's ModalResult after the answer
};

class TScriptedModalDriver : public TModalDriver {
 public:
  using TAnswer = std::function<void(TCustomForm& form)>;
  // Installs itself for its lifetime.
  TScriptedModalDriver();
  ~TScriptedModalDriver() override;
  void Answer(TAnswer answer) { answers_.push_back(std::move(answer)); }
  void AnswerWith(TModalResult result);
  // Clicks the button with the name (EComponentError when there is none).
  void AnswerByClicking(const AnsiString& buttonName);
  TModalResult DefaultResult = mrCancel;
  std::vector<TModalRecord> Records;
  size_t PendingAnswers() const { return answers_.size(); }
  void Run(TCustomForm& form) override;

 private:
  std::deque<TAnswer> answers_;
  TModalDriver* previous_;
};

}  // namespace vcl
