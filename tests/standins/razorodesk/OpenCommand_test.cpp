// The host's control command "open PROGRAM [MODE [CONDITION]]".
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "standins/razorodesk/ControlKeys.h"
#include "standins/razorodesk/OpenCommand.h"

namespace razorodesk {
namespace {

// Checks how a control command's text is cut into its parts: program, optional mode and optional
// condition for opening, or program and remainder for the key commands. Bad open commands must
// throw, while the splitter simply gives an empty remainder.
TEST(OpenCommand, TakesTheProgramTheModeAndTheRestOfTheLineAsCondition) {
  struct TCase {
    const char* Line;
    const char* Program;
    int Mode;
    const char* Condition;  // nullptr: none
  };
  // The mode is 1 when left out. Spaces around program and mode are dropped, but a condition keeps
  // its own: "a  b " comes back with both inner spaces and the last one.
  const TCase cases[] = {
      {"DIZO27C", "DIZO27C", 1, nullptr},
      {"DIZO27C 3", "DIZO27C", 3, nullptr},
      {"  DIZO27C   13  ", "DIZO27C", 13, nullptr},
      {"DIZO27C 3 TA001='EC01' and TA002='20240105001'", "DIZO27C", 3,
       "TA001='EC01' and TA002='20240105001'"},
      {"DIZO27C 0 a  b ", "DIZO27C", 0, "a  b "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TOpenCommand command = ParseOpenCommand(c.Line);
    EXPECT_EQ(command.Program, c.Program);
    EXPECT_EQ(command.Mode, c.Mode);
    if (c.Condition == nullptr)
      EXPECT_TRUE(command.Condition.IsEmpty());
    else
      EXPECT_EQ(vcl::VarToStr(command.Condition), c.Condition);
  }
}

TEST(OpenCommand, RefusesAModeThatIsNoSmallNumberAndAMissingProgram) {
  // 13 is accepted above, while 100, a sign or a fraction is refused.
  for (const char* line : {"DIZO27C x", "DIZO27C -1", "DIZO27C 100", "DIZO27C 1.5", "", "   "}) {
    SCOPED_TRACE(line);
    EXPECT_THROW(ParseOpenCommand(line), vcl::EConvertError);
  }
}

TEST(ControlKeys, SplitsTheProgramFromTheRest) {
  std::string program, rest;
  SplitProgramArgument("DIZO27C Ctrl+Tab", program, rest);
  EXPECT_EQ(program, "DIZO27C");
  EXPECT_EQ(rest, "Ctrl+Tab");
  SplitProgramArgument("DIZO27C 变更 原因", program, rest);
  EXPECT_EQ(rest, "变更 原因");
  // The remainder still holds the previous text here, so the check proves that it is cleared.
  SplitProgramArgument("DIZO27C", program, rest);
  EXPECT_EQ(rest, "");
  EXPECT_FALSE(SendNamedKey(nullptr, "F12"));
}

}  // namespace
}  // namespace razorodesk
