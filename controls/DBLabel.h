// TDBLabel: a label that places itself beside a control and takes its
// caption from the display label of the control's field (read through the
// control's published DataSource and DataField).
#pragma once

#include "platform/vcl/StdCtrls.h"

namespace dizo {

using vcl::AnsiString;

enum TDBLabelPos { psTop, psLeft, psRight, psBottom };
VCL_DECLARE_ENUM(TDBLabelPos)

// The caption of a new label in the edition.
AnsiString DBLabelDefaultCaption(int edition);

// Where a label of the size goes beside the control's bounds (never left of
// or above 0).
vcl::TPoint DBLabelPlace(const vcl::TRect& control, int labelWidth, int labelHeight, TDBLabelPos pos,
                         int gap);

class TDBLabel : public vcl::TCustomLabel {
  VCL_CLASS(TDBLabel, vcl::TCustomLabel)
  explicit TDBLabel(vcl::TComponent* AOwner);

  // Another TDBLabel that the label's parent owns may not label the control
  // too: the error dialog is shown and the old control kept.
  vcl::TWinControl* FocusControl() const { return TCustomLabel::FocusControl; }
  void SetFocusControl(vcl::TWinControl* value);
  TDBLabelPos Pos() const { return pos_; }
  void SetPos(TDBLabelPos value);
  int Gap() const { return gap_; }
  void SetGap(int value);
  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool value);
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool value);

  // Caption (with AutoCaption) and place (with AutoAlign) from the control.
  void UpdateCaptionAndPlace();
  // The message the label updates itself on (registered under the name it
  // had when it was created).
  vcl::UINT RefreshMessage() const { return refreshMessage_; }
  void WndProc(vcl::TMessage& message) override;

 protected:
  void Loaded() override;
  // A caption or font that changes the label's size places it again, so a
  // label left of its control keeps its right edge beside the control.
  void AdjustBounds() override;

 private:
  void UpdateCaption();
  void UpdatePlace();
  TDBLabelPos pos_ = psLeft;
  int gap_ = 4;
  bool autoAlign_ = true;
  bool autoCaption_ = true;
  vcl::UINT refreshMessage_ = 0;
};

}  // namespace dizo
