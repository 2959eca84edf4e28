// Text measurements are kept by font and text: each font, style, size, text
// and wrapping width must still get its own measure.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace vcl {
namespace {

TEST(TextMeasures, EachFontAndTextGetsItsOwnMeasure) {
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas& canvas = *bitmap.Canvas();
  struct TCase {
    const char* Name;
    int Height;
    TFontStyles Style;
    const char* Text;
  };
  const TCase cases[] = {
      {"Tahoma", -11, {}, "MMMM"},       {"Tahoma", -11, {fsBold}, "MMMM"}, {"Tahoma", -20, {}, "MMMM"},
      {"Tahoma", -11, {}, "MMMMii"},     {"Tahoma", -11, {}, "iiii"},       {"SimSun", -12, {}, "MMMM"},
  };
  auto measure = [&](const TCase& c) {
    canvas.Font()->SetName(c.Name);
    canvas.Font()->SetHeight(c.Height);
    canvas.Font()->SetStyle(c.Style);
    return canvas.TextWidth(c.Text);
  };
  std::vector<int> first;
  for (const TCase& c : cases) first.push_back(measure(c));
  // Each case differs from the first in one thing, and so does its width.
  for (size_t i = 1; i < std::size(cases); ++i) EXPECT_NE(first[i], first[0]) << i;
  EXPECT_GT(first[1], first[0]);  // bold
  EXPECT_GT(first[2], first[0]);  // larger
  EXPECT_GT(first[3], first[0]);  // longer
  EXPECT_LT(first[4], first[0]);  // narrower letters
  // Measured again (from what was kept), in another order: the same widths.
  for (size_t i = std::size(cases); i-- > 0;) EXPECT_EQ(measure(cases[i]), first[i]) << i;
}

TEST(TextMeasures, AWrappedTextIsMeasuredForItsWidth) {
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font()->SetName("Tahoma");
  canvas.Font()->SetHeight(-11);
  const AnsiString text = "one two three four five six seven";
  auto measure = [&](int width, UINT flags) {
    TRect r(0, 0, width, 0);
    DrawText(canvas.Handle(), text, -1, r, flags | DT_CALCRECT);
    return r;
  };
  const TRect narrow = measure(40, DT_WORDBREAK);
  const TRect wide = measure(400, DT_WORDBREAK);
  const TRect single = measure(40, DT_SINGLELINE);
  EXPECT_GT(narrow.Bottom, wide.Bottom);  // more lines in the narrow width
  EXPECT_EQ(single.Right, canvas.TextWidth(text));
  EXPECT_GT(single.Right, narrow.Right);
  EXPECT_EQ(measure(40, DT_WORDBREAK).Bottom, narrow.Bottom);
  // The rectangle's origin moves the measure, not its size.
  TRect moved(30, 50, 70, 50);
  DrawText(canvas.Handle(), text, -1, moved, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(moved.Right - moved.Left, narrow.Right - narrow.Left);
  EXPECT_EQ(moved.Bottom - moved.Top, narrow.Bottom - narrow.Top);
}

}  // namespace
}  // namespace vcl
