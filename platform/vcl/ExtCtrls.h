// Panels, images, shapes, bevels, splitters and radio groups.
#pragma once

#include <memory>

#include "platform/rtl/Strings.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

// Unlike TCustomPanel below, this descends from TGraphicControl.
class TImage : public TGraphicControl {
  VCL_CLASS(TImage, TGraphicControl)
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  // The pointer is borrowed: picture_ keeps ownership, so callers must not delete it or keep it
  // past the image's lifetime.
  TPicture* Picture() { return picture_.get(); }
  // These options are plain fields, so assigning one runs no setter and nothing here asks for a
  // repaint.
  bool Stretch = false;
  bool Center = false;
  bool Transparent = false;
  bool AutoSize = false;

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TPicture> picture_;
};

// Values follow the order, from stRectangle as 0 to stCircle as 5, so inserting a name in the
// middle renumbers those after it.
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
VCL_DECLARE_ENUM(TShapeType)

class TShape : public TGraphicControl {
  VCL_CLASS(TShape, TGraphicControl)
  explicit TShape(TComponent* AOwner);
  TShapeType Shape = stRectangle;
  // Pen and Brush point into the shape itself and die with it.
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }

 protected:
  void Paint() override;

 private:
  TPen pen_;
  TBrush brush_;
};

// The enumerators are unscoped and share the bs prefix with TBorderStyle (bsNone below is one of
// those), so a new name must clash with neither set.
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
VCL_DECLARE_ENUM(TBevelShape)
VCL_DECLARE_ENUM(TBevelStyle)

class TBevel : public TGraphicControl {
  VCL_CLASS(TBevel, TGraphicControl)
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;

 protected:
  void Paint() override;
};

class TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel, TCustomControl)
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvNone;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TBorderStyle BorderStyle = bsNone;
  TAlignment Alignment = taCenter;
  TRect ClientRect() const override;

 protected:
  void Paint() override;
};

class TPanel : public TCustomPanel {
  VCL_CLASS(TPanel, TCustomPanel)
  explicit TPanel(TComponent* AOwner);
};

// Resizes the control aligned beside it when dragged.
class TSplitter : public TGraphicControl {
  VCL_CLASS(TSplitter, TGraphicControl)
  explicit TSplitter(TComponent* AOwner);
  int MinSize = 30;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TControl* FindTarget() const;
  // Not owned by the splitter.
  TControl* target_ = nullptr;
  TPoint down_;
};

class TRadioGroup : public TCustomGroupBox {
  VCL_CLASS(TRadioGroup, TCustomGroupBox)
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;
  TStrings* Items() { return items_.get(); }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  int Columns = 1;
  // The radio buttons made from the items.
  TRadioButton* Buttons(int index) const;

 protected:
  void ItemsChanged(TObject*);
  void ButtonClick(TObject* sender);
  void ArrangeButtons();
  void Resize() override;

 private:
  std::unique_ptr<TStringList> items_;
  // Raw pointers: clearing this vector frees no button, whereas items_ does own its list.
  std::vector<TRadioButton*> buttons_;
  // Starts at -1, which is no position in a zero-based list, so a new group has nothing chosen.
  int itemIndex_ = -1;
  bool updating_ = false;
};

}  // namespace vcl
