/*
 * Splits the text of an open command into a program, an optional mode and an optional condition,
 * read left to right with one shared position. A missing program or a malformed mode raises
 * EConvertError.
 */
#include "standins/razorodesk/OpenCommand.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace razorodesk {

namespace {

// The next blank-separated word from pos; pos moves past it.
std::string NextWord(const std::string& text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const size_t start = pos;
  while (pos < text.size() && text[pos] != ' ') ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

TOpenCommand ParseOpenCommand(const std::string& arguments) {
  TOpenCommand command;
  size_t pos = 0;
  command.Program = NextWord(arguments, pos);
  if (command.Program.empty()) throw vcl::EConvertError("open: the program is missing");
  const std::string mode = NextWord(arguments, pos);
  if (mode.empty()) return command;
  // At most two digits reach std::stoi, so it can neither throw nor overflow.
  if (mode.size() > 2 || mode.find_first_not_of("0123456789") != std::string::npos)
    throw vcl::EConvertError("open: the mode '" + mode.substr(0, 12) + "' is not a number from 0 to 99");
  command.Mode = std::stoi(mode);
  while (pos < arguments.size() && arguments[pos] == ' ') ++pos;
  // The rest is taken whole, inner blanks included: "P 2 A = 1" gives the condition "A = 1".
  if (pos < arguments.size()) command.Condition = vcl::Variant(vcl::AnsiString(arguments.substr(pos)));
  return command;
}

}  // namespace razorodesk
