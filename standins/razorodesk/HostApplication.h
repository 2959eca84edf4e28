// The running host: settings, the session with the application server, the
// host manager, the main window and the programs it runs. It is the
// IHostShell of the host's automation objects.
//
// Faults are reported where they happen and the host goes on: a login that
// the server refuses, a server that is down, a program library that is
// missing or has no GetController, an exception out of a program: each is
// shown with its text in a message dialog (and written to the event
// channel when one is set).
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "standins/razorodesk/HostForms.h"
#include "standins/razorodesk/HostManager.h"
#include "standins/razorodesk/HostShell.h"
#include "standins/razorodesk/ProgramHost.h"

namespace razorodesk {

class THostApplication : public IHostShell {
 public:
  explicit THostApplication(THostSettings settings);
  ~THostApplication() override;

  // Connects and logs in. False with a message for a refused login or a
  // server that cannot be reached.
  bool LogIn(const AnsiString& user, const AnsiString& password, const AnsiString& company,
             const AnsiString& database, AnsiString& message);
  // The login window until a login is accepted (true) or cancelled (false);
  // each failure is shown and the window comes again.
  bool RunLoginWindow();
  // The main window with the user's programs (after the login).
  TMainForm* CreateMainWindow();
  TMainForm* MainForm() const { return mainForm_; }

  // Opens a program (or brings it to the front when it is open) in the
  // controller's open mode; the start result is shown when it is not 0.
  TStartResult OpenProgram(const AnsiString& program, const Variant& condition = Variant(),
                           std::int32_t mode = 1);
  // Starts a program in the import mode with the text of an import file
  // (ImportMode.h). A file that cannot be read, a program that is open
  // already and edition 5.0 (whose programs have no import mode) are
  // reported and nothing starts.
  TStartResult ImportIntoProgram(const AnsiString& program, const std::string& file);
  // Closes a program (its controller's CloseForm, then it is freed).
  void CloseProgram(const AnsiString& program);
  void CloseAll();
  // Frees the controllers of programs whose form is gone.
  void ReapClosed();
  TProgramHost* FindProgram(const AnsiString& program) const;

  // IHostShell
  TServerLink& Server() override { return server_; }
  const THostSettings& Settings() const override { return settings_; }
  vcl::HWND MainWindow() override;
  int StartProgram(const AnsiString& program, const Variant& condition) override;

  vcl::OleObject Manager() const { return manager_; }
  THostManager& ManagerObject() { return *managerObject_; }

  // One line per event: "login ok", "notify DIZO27C 0x110", "error ...",
  // "opened DIZO27C", "closed DIZO27C".
  std::function<void(const AnsiString& line)> OnEvent;

 private:
  void Event(const AnsiString& line);
  void ShowError(const AnsiString& text);
  void Notified(TProgramHost& program, std::int32_t code);

  THostSettings settings_;
  TServerLink server_;
  std::shared_ptr<THostManager> managerObject_;
  vcl::OleObject manager_;
  TMainForm* mainForm_ = nullptr;
  std::map<AnsiString, std::unique_ptr<TProgramHost>> programs_;
  bool reapPosted_ = false;
};

}  // namespace razorodesk
