// The host's login window and main window.
//
// The login window "LoginForm": edits "edtUser", "edtPassword" (masked),
// "edtCompany", "edtDatabase", buttons "btnOK" and "btnCancel".
//
// The main window "MainForm", of window class "VAD_Zarada_MainMenu" (the
// programs find it by that class to send their message-centre summaries):
// the menu "miPrograms" with one item per program the user may run (named
// "miRun" + program id) and "miExit"; the program list "lstPrograms" (one
// line per program, marked while it is open); the message centre
// "memMessages" that shows every WM_COPYDATA text received; the status bar
// "stbStatus".
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace razorodesk {

using vcl::AnsiString;

inline constexpr const char* kMainWindowClass = "VAD_Zarada_MainMenu";
// Posted to the main window when a program's form is gone, so that its
// controller is freed outside the program's own call.
inline constexpr vcl::UINT WM_REAPPROGRAMS = vcl::WM_USER + 100;

class TLoginForm : public vcl::TForm {
  VCL_CLASS(TLoginForm, vcl::TForm)
  explicit TLoginForm(vcl::TComponent* AOwner);
  vcl::TEdit *edtUser = nullptr, *edtPassword = nullptr, *edtCompany = nullptr, *edtDatabase = nullptr;
  vcl::TLabel* lblServer = nullptr;
  vcl::TButton *btnOK = nullptr, *btnCancel = nullptr;

  void Define();  // the form's definition

 private:
};

struct TProgramEntry {
  AnsiString ID, Name;
  vcl::Integer Rights = 0;
  bool Open = false;
};

class TMainForm : public vcl::TForm {
  VCL_CLASS(TMainForm, vcl::TForm)
  explicit TMainForm(vcl::TComponent* AOwner);
  vcl::TMainMenu* mnuMain = nullptr;
  vcl::TMenuItem *miPrograms = nullptr, *miExit = nullptr;
  vcl::TListBox* lstPrograms = nullptr;
  vcl::TMemo* memMessages = nullptr;
  vcl::TStatusBar* stbStatus = nullptr;

  void CreateParams(vcl::TCreateParams& params) override;
  // Fills the program menu and list.
  void SetPrograms(const std::vector<TProgramEntry>& programs);
  void SetProgramOpen(const AnsiString& id, bool open);
  const std::vector<TProgramEntry>& Programs() const { return programs_; }
  // The message-centre texts received, in order (as sent, in code page bytes).
  const std::vector<AnsiString>& Messages() const { return messages_; }

  std::function<void(const AnsiString& program)> OnRunProgram;
  std::function<void()> OnReapPrograms;
  std::function<void(const AnsiString& text)> OnMessageCentre;
  // Activating a message-centre line with a document link: the program and
  // the key condition the host made from the link's key values.
  std::function<void(const AnsiString& program, const AnsiString& condition)> OnOpenMessageLink;
  // Opens the document of message index (a line without a link does nothing);
  // false when there is nothing to open.
  bool OpenMessage(int index);
  void Define();  // the form's definition

 protected:
  VCL_MESSAGE(TMainForm, vcl::WM_COPYDATA, WMCopyData)
  VCL_MESSAGE(TMainForm, WM_REAPPROGRAMS, WMReapPrograms)

 private:
  void RunClick(vcl::TObject* sender);
  void ExitClick(vcl::TObject* sender);
  void ListDblClick(vcl::TObject* sender);
  void MessagesDblClick(vcl::TObject* sender);
  void RefreshList();
  std::vector<TProgramEntry> programs_;
  std::vector<AnsiString> messages_;
};

// A message-centre summary ("KQNT:name$$<html>") as the panel shows it: the
// program name, then the HTML's text without tags, entities decoded.
AnsiString MessageCentreLine(const AnsiString& summary);

}  // namespace razorodesk

namespace razorodesk {
// The help window "HelpForm" (modeless): the program and the help context
// it was asked for, and the program's name from the server when known.
vcl::TForm* ShowHelpWindow(const AnsiString& program, const AnsiString& context);
}  // namespace razorodesk
