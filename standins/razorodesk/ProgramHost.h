// One program run by the host: its library, loaded by absolute path with
// dlopen, and the controller that GetController hands out, driven through
// its slots in the order the controller interface fixes (host/Controller.h):
// the host manager and the notification event written into the controller,
// Open with the login, SetParams with a condition, SetMode with the open
// mode and the user's permission bits, SetVisible; CloseForm and freeing the
// controller at the end.
//
// A library stays loaded once loaded (objects it made may outlive its
// controller); loading it again gives the same library.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Controller.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Messages.h"

namespace razorodesk {

using vcl::AnsiString;
using vcl::Variant;

// The outcome of a start: 0, or a start code of HostShell.h with its text.
struct TStartResult {
  int Code = 0;
  AnsiString Message;
};

struct TOpenRequest {
  AnsiString User, Company, Database;
  vcl::HWND HostWindow = 0;
  Variant Extra;            // the fifth element of the login
  Variant Condition;        // SetParams element 1 (Empty: no SetParams)
  std::int32_t Mode = 1;    // the controller's open mode
  std::int32_t Rights = 0;  // the eight permission bits
  bool Modal = false;       // ShowModal instead of SetVisible
};

class TProgramHost {
 public:
  using TNotifyHandler = std::function<void(TProgramHost& program, std::int32_t code)>;

  // libraryPath must be absolute; a bare or relative name is refused.
  TProgramHost(AnsiString program, std::string libraryPath);
  ~TProgramHost();
  TProgramHost(const TProgramHost&) = delete;
  TProgramHost& operator=(const TProgramHost&) = delete;

  const AnsiString& Program() const { return program_; }
  const std::string& LibraryPath() const { return path_; }

  // Loads the library and asks GetController for a controller: -1 when the
  // file does not exist (or the path is not absolute), -2 when it cannot be
  // loaded, has no GetController or GetController raises.
  TStartResult Load();
  // Drives the controller (after Load): -6 when Open reports failure or an
  // operation raises; the exception's text is the message.
  TStartResult Open(const Variant& hostManager, const TOpenRequest& request);
  // CloseForm (its close handling runs) and frees the controller. Safe to
  // call again and when nothing was opened; exceptions of the program are
  // returned as text (empty when none).
  AnsiString Close();

  // A controller is held and it holds its form.
  bool IsOpen() const;
  // The form is gone (the user closed it) but the controller is still held:
  // the host frees it later with Close (not from inside the notification).
  bool FormGone() const;
  dizo::TDLLBaseController* Controller() const { return controller_.get(); }
  // Every notification code received, in order.
  const std::vector<std::int32_t>& Notifications() const { return notifications_; }
  TNotifyHandler OnNotify;

 private:
  void Notified(std::int32_t code, vcl::TObject* sender);

  AnsiString program_;
  std::string path_;
  void* library_ = nullptr;
  TGetControllerFunc getController_ = nullptr;
  std::unique_ptr<dizo::TDLLBaseController> controller_;  // the host owns it
  std::vector<std::int32_t> notifications_;
};

}  // namespace razorodesk
