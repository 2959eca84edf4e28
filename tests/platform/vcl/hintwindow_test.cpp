// The hint window shown by code: its size for a text, its place kept within
// the desktop, taking it away, and what it draws.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Hints.h"

namespace vcl {
namespace {

// The rectangle is compared with the text as a separate canvas measures it. The width may lie 6 to
// 10 pixels above the text's own, so the exact margin is left open.
TEST(HintWindow, SizeFitsTheTextAndBreaksLongLines) {
  THintWindow hint(nullptr);
  TCanvas measure;
  // Both must measure in the same font, or the bounds below mean nothing.
  measure.Font()->Assign(hint.Font());
  const AnsiString text = "方案名称 Scheme names";
  TRect r = hint.CalcHintRect(1000, text);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_GE(r.Width(), measure.TextWidth(text) + 6);
  EXPECT_LE(r.Width(), measure.TextWidth(text) + 10);
  int oneLine = r.Height();
  EXPECT_GE(oneLine, measure.TextHeight(text) + 2);
  // Room for the English words and two pixels more, but not for the whole text, so it has to break
  // into at least two lines.
  TRect narrow = hint.CalcHintRect(measure.TextWidth("Scheme names") + 2, text);
  EXPECT_GE(narrow.Height(), 2 * measure.TextHeight(text));
  EXPECT_LT(narrow.Width(), r.Width());
}

TEST(HintWindow, ActivateShowsItWithinTheDesktopAndReleaseTakesItAway) {
  THintWindow hint(nullptr);
  EXPECT_FALSE(hint.Active());
  struct Case {
    TRect asked;
    TPoint placed;
  };
  int w = Screen->Width(), h = Screen->Height();
  // Each hint keeps its 120 by 20 size and only its corner moves. Asked for at w - 50 it would end
  // at w + 70, so it is placed at w - 120; the last one is pushed in from the left and the bottom
  // at once.
  const Case cases[] = {{Bounds(100, 50, 120, 20), {100, 50}},
                        {Bounds(w - 50, 50, 120, 20), {w - 120, 50}},
                        {Bounds(-30, h - 5, 120, 20), {0, h - 20}}};
  // The same window is activated again without a release in between, so each call must replace the
  // place of the one before.
  for (const Case& k : cases) {
    hint.ActivateHint(k.asked, "方案名称\t说明");
    EXPECT_TRUE(hint.Active());
    EXPECT_EQ(hint.Caption(), "方案名称\t说明");
    EXPECT_EQ(hint.BoundsRect(), Bounds(k.placed.x, k.placed.y, 120, 20));
    EXPECT_EQ(hint.Parent(), nullptr);
  }
  // Makes sure there is a handle for ReleaseHandle to take away.
  hint.HandleNeeded();
  hint.ReleaseHandle();
  EXPECT_FALSE(hint.Active());
  EXPECT_FALSE(hint.HandleAllocated());
  hint.ActivateHint(Bounds(10, 10, 50, 20), "again");  // shows anew after a release
  EXPECT_TRUE(hint.Active());
  hint.ReleaseHandle();
}

TEST(HintWindow, DrawsItsCaptionOnItsColour) {
  THintWindow hint(nullptr);
  hint.SetColor(TColor(0xDDFFFF));
  const AnsiString text = "TA001 单号    订单编号";
  TRect r = hint.CalcHintRect(400, text);
  hint.ActivateHint(Bounds(20, 20, r.Width(), r.Height()), text);
  TBitmap shot;
  shot.SetSize(r.Width(), r.Height());
  // Painted straight into the bitmap, so the result does not depend on what covers the window on
  // the screen.
  hint.PaintWindow(*shot.Canvas());
  int background = 0, ink = 0;
  // The outermost pixels are left out because the frame lies there; it is checked on its own
  // below.
  for (int y = 1; y < r.Height() - 1; ++y)
    for (int x = 1; x < r.Width() - 1; ++x) {
      TColor c = ColorToRGB(shot.Canvas()->Pixels(x, y));
      background += c == TColor(0xDDFFFF);
      ink += c != TColor(0xDDFFFF);
    }
  // The text may cover less than half of the inside.
  EXPECT_GT(background, (r.Width() - 2) * (r.Height() - 2) / 2);
  EXPECT_GT(ink, 50);  // the text
  // The frame is drawn all round.
  EXPECT_NE(ColorToRGB(shot.Canvas()->Pixels(0, 0)), TColor(0xDDFFFF));
  EXPECT_NE(ColorToRGB(shot.Canvas()->Pixels(r.Width() - 1, r.Height() - 1)), TColor(0xDDFFFF));
  // The picture is written under a name with the process id and then renamed, so that test
  // processes running side by side never leave a half-written file under the shared name.
  std::filesystem::path file = std::filesystem::path(TEST_BINARY_DIR) / "hint_window.png";
  std::filesystem::path own = file;
  own.replace_extension(std::to_string(getpid()) + ".png");
  shot.SaveToFile(own.string());
  std::filesystem::rename(own, file);
  hint.ReleaseHandle();
}

}  // namespace
}  // namespace vcl
