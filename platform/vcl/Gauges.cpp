/*
 * Turns a position between two bounds into a bar width and a percentage and draws both. The bound
 * and position setters clamp first and then go through Changed, which compares the newly computed
 * pair with the remembered one and invalidates on a difference. The colour and text setters affect
 * neither number, so they invalidate directly. Paint stores the pair it draws, so that the next
 * Changed compares with what is on screen.
 */
#include "platform/vcl/Gauges.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Graphics.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TGauge)
VCL_PUBLISHED(TGauge) {
  Prop("MinValue", &TGauge::MinValue, &TGauge::SetMinValue);
  Prop("MaxValue", &TGauge::MaxValue, &TGauge::SetMaxValue);
  Prop("Progress", &TGauge::Progress, &TGauge::SetProgress);
  Prop("ForeColor", &TGauge::ForeColor, &TGauge::SetForeColor, "TColor");
  Prop("BackColor", &TGauge::BackColor, &TGauge::SetBackColor, "TColor");
  Prop("ShowText", &TGauge::ShowText, &TGauge::SetShowText);
}

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 100, 100); }

void TGauge::SetMinValue(int value) {
  if (value == min_) return;
  min_ = value;
  // Moved before the clamp, as std::clamp needs a low bound no higher than its high one: with 0 to
  // 100, a minimum of 150 gives 150 to 150.
  if (max_ < min_) max_ = min_;
  progress_ = std::clamp(progress_, min_, max_);
  Changed();
}

void TGauge::SetMaxValue(int value) {
  if (value == max_) return;
  max_ = value;
  if (min_ > max_) min_ = max_;
  progress_ = std::clamp(progress_, min_, max_);
  Changed();
}

void TGauge::SetProgress(int value) {
  value = std::clamp(value, min_, max_);
  if (value == progress_) return;
  progress_ = value;
  Changed();
}

void TGauge::SetForeColor(TColor color) {
  if (color == foreColor_) return;
  foreColor_ = color;
  Invalidate();
}

void TGauge::SetBackColor(TColor color) {
  if (color == backColor_) return;
  backColor_ = color;
  Invalidate();
}

void TGauge::SetShowText(bool show) {
  if (show == showText_) return;
  showText_ = show;
  Invalidate();
}

int TGauge::PercentDone() const {
  // Widened first, as the difference of two ints can overflow an int.
  const long long range = (long long)max_ - min_;
  if (range <= 0) return 0;
  return int(((long long)progress_ - min_) * 100 / range);
}

int TGauge::BarWidth() const {
  const long long range = (long long)max_ - min_;
  const int inner = std::max(0, Width() - 2);
  if (range <= 0) return 0;
  // Rounded down: a gauge 100 pixels wide and half done gets 50 * 98 / 100 = 49.
  return int(((long long)progress_ - min_) * inner / range);
}

void TGauge::Changed() {
  const int percent = PercentDone(), bar = BarWidth();
  if (percent == shownPercent_ && bar == shownBar_) return;
  shownPercent_ = percent;
  shownBar_ = bar;
  Invalidate();
}

void TGauge::Paint() {
  TCanvas& c = *Canvas();
  const TRect r = ClientRect();
  shownPercent_ = PercentDone();
  shownBar_ = BarWidth();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(backColor_);
  c.FillRect(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
  if (shownBar_ > 0) {
    c.Brush()->SetColor(foreColor_);
    c.FillRect(Rect(r.Left + 1, r.Top + 1, r.Left + 1 + shownBar_, r.Bottom - 1));
  }
  c.Brush()->SetColor(clBlack);
  c.FrameRect(r);
  if (!showText_) return;
  c.Font()->Assign(Font());
  const AnsiString text = IntToStr(shownPercent_) + "%";
  // Set after the last SetColor, which would make a clear brush solid and have TextOut fill behind
  // the digits.
  c.Brush()->SetStyle(bsClear);
  c.TextOut((r.Width() - c.TextWidth(text)) / 2, (r.Height() - c.TextHeight(text)) / 2, text);
}

}  // namespace vcl
