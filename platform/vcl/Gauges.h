// TGauge: a horizontal progress bar painted by its parent, with the
// percentage done centred on it. Progress stays within MinValue and
// MaxValue; the gauge asks to be repainted only when what it shows (the
// bar's width or the percentage) changes, so that stepping it once per
// record of a long export costs nothing between visible changes.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

class TGauge : public TGraphicControl {
  VCL_CLASS(TGauge, TGraphicControl)
  explicit TGauge(TComponent* AOwner);

  int MinValue() const { return min_; }
  void SetMinValue(int value);
  int MaxValue() const { return max_; }
  void SetMaxValue(int value);
  int Progress() const { return progress_; }
  void SetProgress(int value);
  void AddProgress(int value) { SetProgress(progress_ + value); }
  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor color);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor color);
  bool ShowText() const { return showText_; }
  void SetShowText(bool show);

  // Whole percent done (0 for an empty range).
  int PercentDone() const;
  // The width in pixels of the bar inside the border.
  int BarWidth() const;

 protected:
  void Paint() override;

 private:
  // Repaints when the shown state differs from the last painted one.
  void Changed();

  int min_ = 0, max_ = 100, progress_ = 0;
  TColor foreColor_ = clBlack, backColor_ = clWhite;
  bool showText_ = true;
  int shownPercent_ = -1, shownBar_ = -1;
};

}  // namespace vcl
