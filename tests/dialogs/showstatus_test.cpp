// The progress window: its text in the caption and the label, the gauge
// shown over a range or hidden without one, stepping that stops at the
// maximum, and a picture of it to look at.
#include "dialogs/ShowStatusCF.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/ExportFixture.h"

namespace dizo::test {
namespace {

// VCL forms are destroyed through Free, so the default delete of unique_ptr is replaced.
struct TStatusDeleter {
  void operator()(TfrmShowStatus* form) const { form->Free(); }
};
using TStatusPtr = std::unique_ptr<TfrmShowStatus, TStatusDeleter>;

TStatusPtr NewStatus() {
  // The form has no owner, which makes the returned pointer the only one responsible for freeing
  // it.
  return TStatusPtr(static_cast<TfrmShowStatus*>(CreateForm(TfrmShowStatus::StaticClass(), nullptr)));
}

TEST(ShowStatus, TheDesignOfTheWindow) {
  // Declared before the form, so it is destroyed after it and the form is freed while its
  // surroundings still exist.
  ExportWorld world;
  TStatusPtr status = NewStatus();
  EXPECT_EQ(status->Caption(), "Status");
  EXPECT_EQ(status->Label1->Caption(), "处理进度");
  EXPECT_EQ(status->BorderStyle(), bsSingle);
  EXPECT_EQ(status->BorderIcons, TBorderIcons{biSystemMenu});
  EXPECT_EQ(status->Position, poScreenCenter);
  EXPECT_EQ(status->StatusBar->ForeColor(), clBlue);
  EXPECT_EQ(status->StatusBar->BackColor(), clWindow);
  EXPECT_EQ(status->StatusBar->Parent(), status.get());
  EXPECT_FALSE(status->Visible());
}

// Only the pair 0 and 0 hides the gauge. Equal bounds alone do not: 5..5 still shows it.
TEST(ShowStatus, TheGaugeShowsOnlyOverARange) {
  ExportWorld world;
  struct Case {
    int Min, Max;
    bool Gauge;
  } cases[] = {{0, 0, false}, {0, 3, true}, {5, 5, true}, {1, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max);
    TStatusPtr status = NewStatus();
    status->ShowStatus("查询结果转 Excel 文件进度", c.Min, c.Max);
    EXPECT_TRUE(status->Visible());
    EXPECT_EQ(status->Caption(), "查询结果转 Excel 文件进度");
    EXPECT_EQ(status->Label1->Caption(), "查询结果转 Excel 文件进度");
    EXPECT_EQ(status->StatusBar->Visible(), c.Gauge);
    if (c.Gauge) {
      EXPECT_EQ(status->StatusBar->MaxValue(), c.Max);
      // Progress starts at the lower bound, whatever that is, and not at a fixed zero.
      EXPECT_EQ(status->StatusBar->Progress(), status->StatusBar->MinValue());
    }
    status->CloseStatus();
    EXPECT_FALSE(status->Visible());
  }
}

TEST(ShowStatus, SteppingStopsAtTheMaximum) {
  ExportWorld world;
  TStatusPtr status = NewStatus();
  status->ShowStatus("x", 0, 3);
  // Five steps over 0..3 go 1, 2, 3 and then stay at 3.
  for (int i = 0; i < 5; ++i) status->StepIt();
  EXPECT_EQ(status->StatusBar->Progress(), 3);
  // Raising the maximum keeps the progress at 3, so the next step gives 4. The two surplus steps
  // above were not stored up.
  status->SetMaximum(5);
  status->StepIt();
  EXPECT_EQ(status->StatusBar->Progress(), 4);
  status->CloseStatus();
}

TEST(ShowStatus, APictureOfTheWindowHalfway) {
  ExportWorld world;
  TStatusPtr status = NewStatus();
  status->ShowStatus("查询结果转 Excel 文件进度", 0, 10);
  for (int i = 0; i < 4; ++i) status->StepIt();
  // Lets pending paint messages run, so that the picture shows the gauge after its fourth step.
  Application->ProcessMessages();
  auto shot = status->GetFormImage();
  shot->SaveToFile((std::filesystem::path(TEST_BINARY_DIR) / "showstatus.png").string());
  // The bar is blue up to 40% of the gauge and the window colour beyond.
  TGauge* g = status->StatusBar;
  // The picture includes the frame and title bar while the gauge's Top counts from the client
  // area. The difference between the two heights is therefore added before going to just above the
  // gauge's middle.
  const int top = shot->Height() - status->ClientHeight() + g->Top() + g->Height() / 2 - 4;
  // One point near each end is enough: at 4 of 10 the left end must be filled and the right end
  // still empty.
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(g->Left() + 4, top)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(g->Left() + g->Width() - 4, top)), ColorToRGB(clWindow));
  status->CloseStatus();
}

}  // namespace
}  // namespace dizo::test
