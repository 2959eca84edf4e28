// Typing into a program's window from the control channel, as a person at
// the keyboard does: "type PROGRAM TEXT" sends the characters of the text
// (UTF-8 on the channel, the window's ANSI code page inside), "key PROGRAM
// KEY" one key by its shortcut name ("F12", "Enter", "Ctrl+Tab"). Both go
// to the window's focused control through the platform's key path.
#pragma once

#include <string>

#include "platform/vcl/Forms.h"

namespace razorodesk {

// Splits "PROGRAM REST" at the first blank; REST may be empty.
void SplitProgramArgument(const std::string& argument, std::string& program, std::string& rest);

// Sends a key by its shortcut name; false (nothing sent) for a name the
// platform does not know.
bool SendNamedKey(vcl::TCustomForm* form, const std::string& name);
// Sends the characters of a UTF-8 text in code page codePage.
void SendUtf8Text(vcl::TCustomForm* form, const std::string& text, int codePage);

}  // namespace razorodesk
