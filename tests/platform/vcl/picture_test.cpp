// A picture takes a bitmap or another picture, and assigning nothing empties it.
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Graphics.h"

namespace vcl {
namespace {

TEST(Picture, TakesABitmapAndIsEmptiedByNothing) {
  TPicture picture;
  TBitmap stamp;
  stamp.SetSize(49, 48);
  picture.Assign(&stamp);
  EXPECT_EQ(picture.Width(), 49);
  ASSERT_NE(picture.Graphic(), nullptr);
  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(copy.Height(), 48);
  picture.Assign(nullptr);
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(copy.Width(), 49) << "the copy keeps its own image";
  // Something that is no picture still cannot be assigned.
  TFont font;
  EXPECT_THROW(picture.Assign(&font), EConvertError);
}

}  // namespace
}  // namespace vcl
