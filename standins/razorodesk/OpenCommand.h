// The control command "open PROGRAM [MODE [CONDITION]]": the program, the
// controller's open mode (1 when not given) and the condition the host hands
// the program with SetParams (the rest of the line; none when not given).
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Variant.h"

namespace razorodesk {

struct TOpenCommand {
  std::string Program;
  std::int32_t Mode = 1;
  vcl::Variant Condition;  // Empty: no condition
};

// Reads the arguments after "open"; raises EConvertError naming the mode
// when it is not a whole number from 0 to 99, and for a missing program.
TOpenCommand ParseOpenCommand(const std::string& arguments);

}  // namespace razorodesk
