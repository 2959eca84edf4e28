// The host manager "RazoroDesk.Manager" for a program that runs on its own
// (not inside razorodesk): the library RazoroDeskManager.so serves it. It is
// the host manager with its services over a server connection of its own,
// configured from the client INI file as the host is. Its Connect logs in
// the INI file's [Login] user, company and database with a password from
// the host's login window (the user fixed), or from one line of standard
// input when that is no terminal and no modal driver answers windows; it is
// true only for a login the server accepted. Starting other programs
// answers -7: there is no host to run them.
#pragma once

#include <functional>
#include <memory>

#include "standins/razorodesk/HostManager.h"
#include "standins/razorodesk/HostShell.h"

namespace razorodesk {

inline constexpr const char* kManagerLibraryName = "RazoroDeskManager.so";

// The password of a stand-alone login; false when none was given (the
// window cancelled, the input ended).
using TPasswordSource = std::function<bool(const THostSettings& settings, AnsiString& password)>;
// The login window with the user's name fixed, or standard input (see above).
bool AskStandAlonePassword(const THostSettings& settings, AnsiString& password);

class TStandAloneHost : public IHostShell {
 public:
  explicit TStandAloneHost(THostSettings settings, TPasswordSource password = AskStandAlonePassword);

  // Logs in once; true while the login stands. A refused or cancelled login
  // and a server that cannot be reached give false.
  bool Connect();

  TServerLink& Server() override { return server_; }
  const THostSettings& Settings() const override { return settings_; }
  vcl::HWND MainWindow() override { return 0; }
  int StartProgram(const AnsiString& program, const Variant& condition) override { return kStartUnexpected; }

 private:
  THostSettings settings_;
  TPasswordSource password_;
  TServerLink server_;
};

// The automation object: the host manager's members over a TStandAloneHost,
// with its own Connect.
class TStandAloneManager : public vcl::TAutoObject {
 public:
  // From the client INI file (the registry names its folder).
  TStandAloneManager();
  explicit TStandAloneManager(THostSettings settings, TPasswordSource password = AskStandAlonePassword);

  bool Connect() { return host_.Connect(); }
  THostManager& Manager() { return *manager_; }

 private:
  void PublishMembers();

  TStandAloneHost host_;
  std::shared_ptr<THostManager> manager_;
};

}  // namespace razorodesk
