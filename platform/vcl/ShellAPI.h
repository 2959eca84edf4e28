// ShellExecute: "open" hands a file or URL to the desktop's opener
// (xdg-open), started directly with the name as one argument, never through
// a shell; "properties" shows a small window with the file's name, size and
// date. A hook sees every call first (tests record them there).
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/SysInit.h"
#include "platform/vcl/Messages.h"

namespace vcl {

class TForm;

constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
// Results at or below 32 are errors.
constexpr HINSTANCE SE_ERR_FNF = 2, SE_ERR_PNF = 3, SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31;

struct TShellCall {
  AnsiString Verb;  // lower case; empty means "open"
  AnsiString File;  // as given
  AnsiString Parameters;
  AnsiString Directory;
  // What would be started for "open": the opener and the native path or URL.
  std::vector<std::string> Argv;
};

// Sees each call before it is carried out; returning true means handled
// (nothing is started, no window shown). Returns the previous hook.
using TShellExecuteHook = std::function<bool(const TShellCall& call)>;
TShellExecuteHook SetShellExecuteHook(TShellExecuteHook hook);

// Returns a value above 32 on success, SE_ERR_FNF for a file that does not
// exist, SE_ERR_NOASSOC for another verb or when the opener cannot start.
HINSTANCE ShellExecute(HWND wnd, const AnsiString& operation, const AnsiString& file,
                       const AnsiString& parameters, const AnsiString& directory, int showCmd);

// The properties window of a file (not shown); the caller owns it.
TForm* CreateFilePropertiesForm(const AnsiString& file);

}  // namespace vcl
