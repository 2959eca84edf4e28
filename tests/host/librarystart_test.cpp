// The library's start-up: the platform's field classes are known to the
// class registry from the moment the library is loaded.
#include "host/LibraryStart.h"

#include <gtest/gtest.h>

#include "platform/rtl/Object.h"

namespace dizo {
namespace {

TEST(LibraryStart, FieldClassesAreRegisteredWhileTheLibraryIsLoaded) {
  // Nothing in this test registers them: the start-up ran before main.
  ASSERT_TRUE(LibraryStarted());
  for (const char* name :
       {"TStringField", "TIntegerField", "TDataSetField", "TADTField", "TAggregateField", "TArrayField",
        "TBinaryField", "TGraphicField", "TObjectField", "TReferenceField", "TVarBytesField"})
    EXPECT_NE(vcl::GetClass(name), nullptr) << name;
}

}  // namespace
}  // namespace dizo
