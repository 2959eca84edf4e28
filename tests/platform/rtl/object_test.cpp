/*
 * Checks the class information that VCL_CLASS and VCL_IMPLEMENT_CLASS attach to a class: names,
 * parents, inheritance tests, casts and creation through a class reference. It also covers the
 * error raised by an unsupported Assign and the class chain of exceptions.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

class TShape2 : public TPersistent {
  VCL_CLASS(TShape2, TPersistent)
  int sides = 0;
};
class TSquare : public TShape2 {
  VCL_CLASS(TSquare, TShape2)
  TSquare() { sides = 4; }
};
VCL_IMPLEMENT_CLASS(TShape2)
VCL_IMPLEMENT_CLASS(TSquare)

TEST(Object, ClassChainAndVirtualConstructor) {
  TSquare sq;
  EXPECT_EQ(sq.ClassName(), "TSquare");
  EXPECT_EQ(sq.ClassParent()->ClassName(), "TShape2");
  EXPECT_TRUE(sq.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(TShape2::StaticClass()->InheritsFrom(TSquare::StaticClass()));
  EXPECT_TRUE(Is<TShape2>(&sq));
  EXPECT_EQ(As<TSquare>(static_cast<TObject*>(&sq)), &sq);

  RegisterClass(TSquare::StaticClass());
  // The class is registered as TSquare, so this also shows that the lookup ignores case.
  TClass cls = FindClass("tsquare");
  std::unique_ptr<TObject> made(cls->NewInstance());
  ASSERT_TRUE(Is<TSquare>(made.get()));
  // Four sides prove that the constructor of TSquare ran; TShape2 alone would leave 0.
  EXPECT_EQ(static_cast<TSquare*>(made.get())->sides, 4);
  // For an unknown name GetClass answers null, while FindClass raises.
  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
  UnRegisterClass(TSquare::StaticClass());
  EXPECT_EQ(GetClass("TSquare"), nullptr);
}

TEST(Object, AssignWithoutSupportRaises) {
  TSquare a, b;
  try {
    // Neither shape class defines Assign, so the inherited one runs and raises.
    a.Assign(&b);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Cannot assign a TSquare to a TSquare");
  }
}

TEST(Exceptions, ClassNamesAndAbort) {
  try {
    Abort();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "EAbort");
    EXPECT_TRUE(e.InheritsFrom(Exception::StaticClass()));
  }
  EOleException ole("failed", 5, "Host");
  EXPECT_TRUE(ole.InheritsFrom(EOleError::StaticClass()));
  EXPECT_STREQ(ole.what(), "failed");
}
}  // namespace
