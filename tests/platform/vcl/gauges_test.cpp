// The progress gauge: its range keeps the progress inside, its bar and
// percentage follow the progress, and it asks for a repaint only when what
// it shows changes.
#include "platform/vcl/Gauges.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

// Counts the repaints the gauge asks for.
class TCountingGauge : public TGauge {
 public:
  using TGauge::TGauge;
  void Invalidate() override {
    ++Repaints;
    TGauge::Invalidate();
  }
  int Repaints = 0;
};

TEST(Gauge, ProgressStaysWithinItsRange) {
  struct Case {
    int Min, Max, Set, Progress, Percent;
  } cases[] = {
      {0, 100, 40, 40, 40}, {0, 100, 150, 100, 100}, {0, 100, -5, 0, 0}, {10, 20, 15, 15, 50},
      {10, 20, 5, 10, 0},   {0, 0, 3, 0, 0},         {0, 3, 2, 2, 66},   {-10, 10, 0, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " set " << c.Set);
    TGauge gauge(nullptr);
    gauge.SetMinValue(c.Min);
    gauge.SetMaxValue(c.Max);
    gauge.SetMinValue(c.Min);
    gauge.SetProgress(c.Set);
    EXPECT_EQ(gauge.Progress(), c.Progress);
    EXPECT_EQ(gauge.PercentDone(), c.Percent);
  }
}

TEST(Gauge, ANarrowerRangePullsTheProgressIn) {
  TGauge gauge(nullptr);
  gauge.SetProgress(80);
  gauge.SetMaxValue(50);
  EXPECT_EQ(gauge.Progress(), 50);
  gauge.SetMinValue(60);  // beyond the maximum: the maximum follows
  EXPECT_EQ(gauge.MaxValue(), 60);
  EXPECT_EQ(gauge.Progress(), 60);
}

TEST(Gauge, RepaintsOnlyWhenTheBarOrThePercentageChanges) {
  auto* form = CreateForm<TForm>(nullptr);
  auto* gauge = new TCountingGauge(form);
  gauge->SetParent(form);
  gauge->SetBounds(0, 0, 102, 20);  // a bar of 100 pixels
  gauge->SetMaxValue(10000);
  gauge->Repaints = 0;
  for (int i = 1; i <= 10000; ++i) gauge->SetProgress(i);
  // One pixel and one percent every hundred steps.
  EXPECT_EQ(gauge->Repaints, 100);
  EXPECT_EQ(gauge->BarWidth(), 100);
  gauge->Repaints = 0;
  gauge->SetProgress(10000);
  EXPECT_EQ(gauge->Repaints, 0);
  gauge->SetForeColor(clRed);
  EXPECT_EQ(gauge->Repaints, 1);
  form->Free();
}

TEST(Gauge, PaintsTheBarInItsColoursOverTheBackground) {
  auto* form = CreateForm<TForm>(nullptr);
  form->SetClientWidth(120);
  form->SetClientHeight(40);
  auto* gauge = new TGauge(form);
  gauge->SetParent(form);
  gauge->SetBounds(10, 10, 102, 20);
  gauge->SetShowText(false);
  gauge->SetForeColor(clBlue);
  gauge->SetBackColor(clWhite);
  gauge->SetProgress(25);
  form->Show();
  Application->ProcessMessages();
  auto shot = form->GetFormImage();
  const int top = shot->Height() - form->ClientHeight() + 20;
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(10 + 1 + 10, top)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(10 + 1 + 60, top)), ColorToRGB(clWhite));
  form->Free();
}

}  // namespace
}  // namespace vcl
