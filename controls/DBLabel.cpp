/*
 * Keeps a label's caption and position in step with the control it points to. Property setters,
 * the registered refresh message and Loaded lead to UpdateCaptionAndPlace, which sets the caption
 * from the field and then the position from the control's bounds. A change of the label's own size
 * goes through AdjustBounds and only moves it again.
 */
#include "controls/DBLabel.h"

#include <algorithm>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_ENUM(TDBLabelPos, "psTop", "psLeft", "psRight", "psBottom")
VCL_IMPLEMENT_CLASS(TDBLabel)

VCL_PUBLISHED(TDBLabel) {
  Prop("FocusControl", &TDBLabel::FocusControl, &TDBLabel::SetFocusControl);
  Prop("Pos", &TDBLabel::Pos, &TDBLabel::SetPos);
  Prop("Gap", &TDBLabel::Gap, &TDBLabel::SetGap);
  Prop("AutoAlign", &TDBLabel::AutoAlign, &TDBLabel::SetAutoAlign);
  Prop("AutoCaption", &TDBLabel::AutoCaption, &TDBLabel::SetAutoCaption);
}

AnsiString DBLabelDefaultCaption(int edition) { return edition == 50 ? "哇靠标签" : "挂靠标签"; }

// For psLeft, a 40 by 13 label with gap 4 beside an 80 by 21 control at (100, 50) goes to x = 100
// - 40 - 4 = 56 and y = 50 + 10 - 6 = 54. With the control at x = 20 the result is limited to 0,
// and the label overlaps it.
TPoint DBLabelPlace(const TRect& control, int w, int h, TDBLabelPos pos, int gap) {
  int l = control.Left, t = control.Top, cw = control.Width(), ch = control.Height();
  int middle = h == ch ? t : t + ch / 2 - h / 2;
  TPoint p;
  switch (pos) {
    case psTop:
      p = {l, t - h - gap};
      break;
    case psLeft:
      p = {l - w - gap, middle};
      break;
    case psRight:
      p = {l + cw + gap, middle};
      break;
    case psBottom:
      p = {l, t + ch + gap};
      break;
  }
  return {std::max(0, p.x), std::max(0, p.y)};
}

TDBLabel::TDBLabel(TComponent* AOwner) : TCustomLabel(AOwner) {
  SetCaption(DBLabelDefaultCaption(EDITION));
  refreshMessage_ = RegisterWindowMessage(Name());
  Perform(refreshMessage_);
}

void TDBLabel::SetFocusControl(TWinControl* value) {
  if (value == TCustomLabel::FocusControl) return;
  // The labels the parent owns (a form owns those on its panels too).
  if (value != nullptr && Parent() != nullptr)
    for (int i = 0; i < Parent()->ComponentCount(); ++i)
      if (auto* other = dynamic_cast<TDBLabel*>(Parent()->Components(i));
          other != nullptr && other != this && other->FocusControl() == value) {
        MessageDlg("不能同时有两个 DBLabel 指到同一个 Control.", mtError, {mbOK}, 0);
        return;
      }
  // The free notification moves along with the pointer, so the label hears of the destruction of
  // the control it currently points to.
  if (TCustomLabel::FocusControl != nullptr) TCustomLabel::FocusControl->RemoveFreeNotification(this);
  TCustomLabel::FocusControl = value;
  if (value != nullptr) value->FreeNotification(this);
  UpdateCaptionAndPlace();
}

void TDBLabel::SetPos(TDBLabelPos value) {
  pos_ = value;
  UpdateCaptionAndPlace();
}

void TDBLabel::SetGap(int value) {
  gap_ = value;
  UpdateCaptionAndPlace();
}

void TDBLabel::SetAutoAlign(bool value) {
  autoAlign_ = value;
  UpdateCaptionAndPlace();
}

void TDBLabel::SetAutoCaption(bool value) {
  autoCaption_ = value;
  UpdateCaptionAndPlace();
}

void TDBLabel::UpdateCaptionAndPlace() {
  // The caption comes first because it can change the width, from which psLeft computes the
  // position.
  UpdateCaption();
  UpdatePlace();
}

void TDBLabel::UpdateCaption() {
  TWinControl* control = FocusControl();
  if (!autoCaption_ || control == nullptr) return;
  // Reading a property the control doesn't have raises an exception, which is how controls without
  // data binding are sorted out. A missing data set or unknown field leaves the caption alone too.
  try {
    auto* source = dynamic_cast<TDataSource*>(GetObjectProp(control, "DataSource"));
    AnsiString fieldName = GetStrProp(control, "DataField");
    if (source == nullptr || source->DataSet() == nullptr) return;
    if (TField* field = source->DataSet()->FindField(fieldName)) SetCaption(field->DisplayLabel());
  } catch (const Exception&) {
    // A control without those properties keeps the label's caption.
  }
}

void TDBLabel::UpdatePlace() {
  TWinControl* control = FocusControl();
  if (!autoAlign_ || control == nullptr) return;
  TPoint p = DBLabelPlace(control->BoundsRect(), Width(), Height(), pos_, gap_);
  SetBounds(p.x, p.y, Width(), Height());
}

void TDBLabel::AdjustBounds() {
  TCustomLabel::AdjustBounds();
  UpdatePlace();
}

void TDBLabel::WndProc(TMessage& message) {
  // The number is known only at run time, so it is compared here instead of being bound to a
  // handler by a constant.
  if (message.Msg == refreshMessage_) {
    UpdateCaptionAndPlace();
    return;
  }
  TCustomLabel::WndProc(message);
}

void TDBLabel::Loaded() {
  TCustomLabel::Loaded();
  // While a form is being read, the control and its data properties may be set after the label's,
  // so the update is repeated once loading is done.
  Perform(refreshMessage_);
}

}  // namespace dizo
