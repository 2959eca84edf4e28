// A program's id and its library's name.
#include "standins/razorodesk/ProgramIds.h"

#include <gtest/gtest.h>

namespace razorodesk {
namespace {

TEST(ProgramIds, TheLibraryIsTheIdWithAC) {
  const struct {
    const char *program, *library;
  } cases[] = {{"DIZO27", "DIZO27C"}, {"dizo27", "DIZO27C"}, {"BOMI02", "BOMI02C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(LibraryOfProgram(c.program), c.library);
    EXPECT_EQ(ProgramOfLibrary(c.library), vcl::UpperCase(c.program));
  }
  // A name without the trailing C is taken as the id itself.
  EXPECT_EQ(ProgramOfLibrary("dizo27"), "DIZO27");
  EXPECT_EQ(ProgramOfLibrary("C"), "C");
  EXPECT_EQ(ProgramOfLibrary(""), "");
}

}  // namespace
}  // namespace razorodesk
