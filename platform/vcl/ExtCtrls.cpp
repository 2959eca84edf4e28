/*
 * Implements the simple visual controls: image, shape, bevel, panel, splitter and radio group. The
 * first four work out their drawing from their current properties whenever Paint runs. The
 * splitter picks a neighbour on mouse down, resizes it on each move and lets go on mouse up. The
 * radio group keeps one button per line of its string list, rebuilt through the list's change
 * event, with updating_ telling its own changes to the buttons from the user's clicks.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TImage)
VCL_IMPLEMENT_CLASS(TShape)
VCL_IMPLEMENT_CLASS(TBevel)
VCL_IMPLEMENT_CLASS(TCustomPanel)
VCL_IMPLEMENT_CLASS(TPanel)
VCL_IMPLEMENT_CLASS(TSplitter)
VCL_IMPLEMENT_CLASS(TRadioGroup)

VCL_IMPLEMENT_ENUM(TShapeType, "stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse",
                   "stCircle")
VCL_IMPLEMENT_ENUM(TBevelShape, "bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine",
                   "bsSpacer")
VCL_IMPLEMENT_ENUM(TBevelStyle, "bsLowered", "bsRaised")

VCL_PUBLISHED(TImage) {
  Prop(
      "Picture", [](TImage& i) { return i.Picture(); },
      [](TImage& i, TPicture* p) {
        // Assign fills the image's own picture object, which is not swapped for the caller's; null
        // leaves the picture as it was.
        if (p != nullptr) i.Picture()->Assign(p);
      });
  Prop("Stretch", &TImage::Stretch);
  Prop("Center", &TImage::Center);
  Prop("Transparent", &TImage::Transparent);
  Prop("AutoSize", &TImage::AutoSize);
}

VCL_PUBLISHED(TShape) {
  Prop("Shape", &TShape::Shape);
  Prop("Pen", [](TShape& s) { return s.Pen(); });
  Prop("Brush", [](TShape& s) { return s.Brush(); });
}

VCL_PUBLISHED(TBevel) {
  Prop("Shape", &TBevel::Shape);
  Prop("Style", &TBevel::Style);
}

VCL_PUBLISHED(TCustomPanel) {
  Prop("Caption", &TCustomPanel::Caption, &TCustomPanel::SetCaption, "TCaption");
  Prop("Alignment", &TCustomPanel::Alignment);
  Prop("BevelOuter", &TCustomPanel::BevelOuter, "TPanelBevel");
  Prop("BevelInner", &TCustomPanel::BevelInner, "TPanelBevel");
  Prop("BevelWidth", &TCustomPanel::BevelWidth, "TBevelWidth");
  Prop("BorderWidth", &TCustomPanel::BorderWidth, "TBorderWidth");
  Prop("BorderStyle", &TCustomPanel::BorderStyle);
}

VCL_PUBLISHED(TSplitter) {
  Prop("MinSize", &TSplitter::MinSize, "NaturalNumber");
  Prop("OnMoved", &TSplitter::OnMoved);
}

VCL_PUBLISHED(TRadioGroup) {
  Prop(
      "Items", [](TRadioGroup& g) { return g.Items(); },
      [](TRadioGroup& g, TStrings* s) {
        // Unlike a null Picture, a null list empties the items.
        if (s == nullptr)
          g.Items()->Clear();
        else
          g.Items()->Assign(s);
      });
  // SetItemIndex turns an index outside Items into -1, so the items have to be in place first.
  Prop("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex);
  Prop("Columns", &TRadioGroup::Columns);
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
  SetBounds(0, 0, 105, 105);
}
TImage::~TImage() = default;

void TImage::Paint() {
  TBitmap* b = picture_->Bitmap();
  if (b->Empty()) return;
  b->SetTransparent(Transparent);
  TRect r = ClientRect();
  if (Stretch) return Canvas()->StretchDraw(r, b);
  // A 32-pixel bitmap in a 105-pixel control starts at 36. One wider than the control gets a
  // negative start, which keeps its middle on the control's middle.
  int x = Center ? (r.Width() - b->Width()) / 2 : 0;
  int y = Center ? (r.Height() - b->Height()) / 2 : 0;
  Canvas()->Draw(x, y, b);
}

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 65); }

void TShape::Paint() {
  TCanvas& c = *Canvas();
  c.Pen()->Assign(&pen_);
  c.Brush()->Assign(&brush_);
  int w = Width(), h = Height();
  // These kinds take the shorter side and are centred: a 65 by 40 control gives a 40 by 40 shape
  // at x = 12, y = 0.
  if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) w = h = std::min(w, h);
  int x = (Width() - w) / 2, y = (Height() - h) / 2;
  if (Shape == stEllipse || Shape == stCircle)
    c.Ellipse(x, y, x + w, y + h);
  else
    c.Rectangle(x, y, x + w, y + h);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::Paint() {
  TCanvas& c = *Canvas();
  TColor a = Style == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor b = Style == bsLowered ? clBtnHighlight : clBtnShadow;
  TRect r = ClientRect();
  switch (Shape) {
    case bsBox:
      Frame3D(c, r, a, b, 1);
      break;
    case bsFrame: {
      // Two one-colour frames a pixel apart make a groove or a ridge. The frame in a is drawn
      // second, so it wins where they cross.
      TRect r2 = r;
      r2.Left++, r2.Top++;
      Frame3D(c, r2, b, b, 1);
      r.Right--, r.Bottom--;
      Frame3D(c, r, a, a, 1);
      break;
    }
    case bsTopLine:
    case bsBottomLine: {
      int y = Shape == bsTopLine ? 0 : Height() - 2;
      c.Pen()->SetColor(a);
      c.MoveTo(0, y);
      c.LineTo(Width(), y);
      c.Pen()->SetColor(b);
      c.MoveTo(0, y + 1);
      c.LineTo(Width(), y + 1);
      break;
    }
    case bsLeftLine:
    case bsRightLine: {
      int x = Shape == bsLeftLine ? 0 : Width() - 2;
      c.Pen()->SetColor(a);
      c.MoveTo(x, 0);
      c.LineTo(x, Height());
      c.Pen()->SetColor(b);
      c.MoveTo(x + 1, 0);
      c.LineTo(x + 1, Height());
      break;
    }
    case bsSpacer:
      break;
  }
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  ControlStyle.Include(csAcceptsControls);
}
TPanel::TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}

// The area left for child controls; it must take off the same widths that Paint draws. With
// bsSingle, a border width of 2, an outer bevel of width 1 and no inner one, inset is 2 + 1 + 0 +
// 2 = 5, and 185 by 41 shrinks to 175 by 31.
TRect TCustomPanel::ClientRect() const {
  TRect r = TCustomControl::ClientRect();
  int inset = BorderWidth + (BevelOuter != bvNone ? BevelWidth : 0) +
              (BevelInner != bvNone ? BevelWidth : 0) + (BorderStyle == bsSingle ? 2 : 0);
  InflateRect(r, -inset, -inset);
  return r;
}

void TCustomPanel::Paint() {
  TCanvas& c = *Canvas();
  // The inherited rectangle is needed, as the panel's own ClientRect already leaves out the edges
  // to be drawn. r shrinks with each edge, so they must be drawn from the outside in, and the
  // caption gets what is left.
  TRect r = TCustomControl::ClientRect();
  FillBackground(c, r, Color());
  if (BorderStyle == bsSingle) DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    TColor tl = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor br = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    // Drawn in the panel's own colour, this bevel takes up room but shows as a blank band.
    if (cut == bvSpace) tl = br = Color();
    Frame3D(c, r, tl, br, BevelWidth);
  };
  bevel(BevelOuter);
  InflateRect(r, -BorderWidth, -BorderWidth);
  bevel(BevelInner);
  c.Brush()->SetStyle(bsClear);
  UINT align = Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  DrawText(&c, Caption(), -1, r, align | DT_VCENTER | DT_SINGLELINE);
}

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::Paint() { FillBackground(*Canvas(), ClientRect(), Color()); }

// Touching means exact equality: with alLeft, a control at 0 with width 100 matches a splitter at
// 100. The result is null when nothing touches, and a drag then resizes nothing.
TControl* TSplitter::FindTarget() const {
  if (Parent() == nullptr) return nullptr;
  // The control aligned the same way that touches the splitter's near side.
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    switch (Align()) {
      case alLeft:
        if (c->Left() + c->Width() == Left()) return c;
        break;
      case alRight:
        if (c->Left() == Left() + Width()) return c;
        break;
      case alTop:
        if (c->Top() + c->Height() == Top()) return c;
        break;
      case alBottom:
        if (c->Top() == Top() + Height()) return c;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  target_ = FindTarget();
  down_ = {x, y};
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  // The target may have been destroyed since the press.
  if (target_ == nullptr || !ControlExists(target_)) return;
  // down_ is not moved along: x and y are relative to the splitter, which the parent's alignment
  // shifts with the resized target, so dx is only the step still to make.
  int dx = x - down_.x, dy = y - down_.y;
  switch (Align()) {
    case alLeft:
      target_->SetWidth(std::max(MinSize, target_->Width() + dx));
      break;
    case alRight:
      // The target lies to the right, so a move to the right narrows it. With MinSize 30, a width
      // of 40 and dx = 25, the 15 that remain are raised to 30.
      target_->SetWidth(std::max(MinSize, target_->Width() - dx));
      break;
    case alTop:
      target_->SetHeight(std::max(MinSize, target_->Height() + dy));
      break;
    case alBottom:
      target_->SetHeight(std::max(MinSize, target_->Height() - dy));
      break;
    default:
      break;
  }
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (target_ != nullptr && OnMoved) OnMoved(this);
  // Ends the drag, since MouseMove does nothing without a target.
  target_ = nullptr;
}

TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), items_(std::make_unique<TStringList>()) {
  items_->OnChange = TNotifyEvent(this, &TRadioGroup::ItemsChanged);
}
// The list is destroyed after this body runs, so the handler is cut first to keep it from calling
// into a group that is half gone.
TRadioGroup::~TRadioGroup() { items_->OnChange = nullptr; }

TRadioButton* TRadioGroup::Buttons(int index) const {
  if (index < 0 || index >= int(buttons_.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return buttons_[size_t(index)];
}

// Matches buttons to items by position: surplus buttons go from the end, missing ones are added,
// and the rest only get new captions. The selection is kept by index too, not by text. updating_
// covers the SetChecked calls, whose OnClick must not pass for the user's.
void TRadioGroup::ItemsChanged(TObject*) {
  updating_ = true;
  while (int(buttons_.size()) > items_->Count()) {
    delete buttons_.back();
    buttons_.pop_back();
  }
  while (int(buttons_.size()) < items_->Count()) {
    auto* b = new TRadioButton(this);
    b->SetParent(this);
    b->OnClick = TNotifyEvent(this, &TRadioGroup::ButtonClick);
    buttons_.push_back(b);
  }
  for (int i = 0; i < items_->Count(); ++i) buttons_[size_t(i)]->SetCaption(items_->Get(i));
  // With index 2 and only two items left, nothing stays selected.
  if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
  for (int i = 0; i < int(buttons_.size()); ++i) buttons_[size_t(i)]->SetChecked(i == itemIndex_);
  updating_ = false;
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  TRect r = ClientRect();
  int cols = std::max(1, Columns);
  // Rounds up, and the buttons fill column by column: 5 buttons in 2 columns need (5 + 1) / 2 = 3
  // rows, and button 3 goes to column 1, row 0.
  int rows = (int(buttons_.size()) + cols - 1) / cols;
  int w = r.Width() / cols, h = std::max(1, r.Height() / std::max(1, rows));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    int col = int(i) / rows, row = int(i) % rows;
    buttons_[i]->SetBounds(r.Left + 4 + col * w, r.Top + row * h, w - 8, std::min(h, 17));
  }
}

void TRadioGroup::Resize() {
  TCustomGroupBox::Resize();
  ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= items_->Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  // With the flag set, a selection made from code does not reach Click through ButtonClick. For -1
  // no button matches, so all are cleared.
  updating_ = true;
  for (int i = 0; i < int(buttons_.size()); ++i) buttons_[size_t(i)]->SetChecked(i == index);
  updating_ = false;
}

void TRadioGroup::ButtonClick(TObject* sender) {
  if (updating_) return;
  auto it = std::find(buttons_.begin(), buttons_.end(), sender);
  if (it == buttons_.end()) return;
  // Set before Click, so that a handler reading the index sees the new choice.
  itemIndex_ = int(it - buttons_.begin());
  Click();
}

}  // namespace vcl
