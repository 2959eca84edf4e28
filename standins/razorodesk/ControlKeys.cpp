/*
 * Splits a control command's argument and turns key names and UTF-8 text into keyboard input for a
 * form.
 */
#include "standins/razorodesk/ControlKeys.h"

#include "platform/rtl/CodePage.h"
#include "platform/vcl/Keys.h"

namespace razorodesk {

// Without a blank the whole argument is the program; "DIZO27C a b" gives "DIZO27C" and "a b".
void SplitProgramArgument(const std::string& argument, std::string& program, std::string& rest) {
  const size_t space = argument.find(' ');
  program = argument.substr(0, space);
  rest = space == std::string::npos ? std::string() : argument.substr(space + 1);
}

// TextToShortCut gives 0 for an unknown name.
bool SendNamedKey(vcl::TCustomForm* form, const std::string& name) {
  const vcl::TShortCut shortCut = vcl::TextToShortCut(name);
  if (shortCut == 0 || form == nullptr) return false;
  vcl::Word key = 0;
  vcl::TShiftState shift;
  vcl::ShortCutToKey(shortCut, key, shift);
  vcl::SendKey(form, key, shift);
  return true;
}

void SendUtf8Text(vcl::TCustomForm* form, const std::string& text, int codePage) {
  if (form != nullptr) vcl::SendText(form, vcl::Utf8ToAnsi(text, codePage));
}

}  // namespace razorodesk
