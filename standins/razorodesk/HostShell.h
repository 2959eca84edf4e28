// What the host's automation objects need of the running host: its server
// session, its settings, its main window and program start.
#pragma once

#include "platform/rtl/Variant.h"
#include "platform/vcl/Messages.h"
#include "standins/razorodesk/HostSettings.h"
#include "standins/razorodesk/ServerLink.h"

namespace razorodesk {

// Start codes of ExecWork (0 started).
inline constexpr int kStartNoFile = -1;        // the program's library does not exist
inline constexpr int kStartLoadFailed = -2;    // it cannot be loaded or has no GetController
inline constexpr int kStartNoComponents = -3;  // the host's service objects are not available
inline constexpr int kStartRightsFailed = -4;  // the user's rights could not be read
inline constexpr int kStartNoRight = -5;       // the user may not run it
inline constexpr int kStartInitFailed = -6;    // its initialisation failed
inline constexpr int kStartUnexpected = -7;    // anything else

class IHostShell {
 public:
  virtual ~IHostShell() = default;
  virtual TServerLink& Server() = 0;
  virtual const THostSettings& Settings() const = 0;
  virtual vcl::HWND MainWindow() = 0;
  // Opens a program with a condition (the controller's SetParams); a start code.
  virtual int StartProgram(const AnsiString& program, const Variant& condition) = 0;
};

}  // namespace razorodesk
