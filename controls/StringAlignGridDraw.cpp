// Drawing of the string align grid: the selected cell's button, the cell's
// background in its effective font and brush, check boxes and the text with
// its alignment, word wrap and mask.
#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/db/Mask.h"

namespace dizo {

using vcl::TCanvas;
using vcl::TGridDrawState;
using vcl::TRect;

namespace {
// Shared by the button drawing and FocusRect, so the focus frame ends where the button begins. The
// offsets inside the two buttons are laid out for this width.
constexpr int kButtonWidth = 16;

// Five points are needed because a polyline doesn't close itself. The pen is at least 1 wide, even
// for a grid line width of 0.
void Outline(TCanvas& c, const TRect& r, TColor color, int width) {
  c.Pen()->SetColor(color);
  c.Pen()->SetWidth(std::max(1, width));
  c.Polyline({{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}});
}
}  // namespace

// The button comes first because it narrows ARect; background, text and the OnDrawCell handler
// then get only the space left of it. A check box drawn here ends the work, so OnDrawCell isn't
// called for that cell.
void TStringAlignGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (DefaultDrawing) DrawCellButtons(ACol, ARow, ARect, AState);
  DrawCellBackground(ACol, ARow, ARect, AState);
  // Without default drawing a check-box cell is the owner's to draw, as any other.
  if (DefaultDrawing && !IsFixedCell(ACol, ARow) && IsCheckBoxCell(ACol, ARow)) {
    DrawCheckBox(ACol, ARow, ARect, AState);
    return;
  }
  DrawCellText(ACol, ARow, ARect, AState);
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// Needs a selected or focused cell in a grid that allows editing and doesn't select whole rows. A
// cell from 100 to 180 gets its button at 164 to 180, and ARect.Right becomes 164. In a cell
// narrower than 16 the button takes the full width and leaves none for text.
void TStringAlignGrid::DrawCellButtons(int ACol, int ARow, TRect& ARect, TGridDrawState AState) {
  if (!AState.Contains(vcl::gdSelected) && !AState.Contains(vcl::gdFocused)) return;
  if (!Options().Contains(vcl::goEditing) || Options().Contains(vcl::goRowSelect)) return;
  Byte kind = GetControlInfoForCell(ACol, ARow)->Kind();
  if (kind != 1 && kind != 3) return;
  TRect button =
      vcl::Rect(std::max(ARect.Left, ARect.Right - kButtonWidth), ARect.Top, ARect.Right, ARect.Bottom);
  if (kind == 1)
    DrawEllipsisButton(button);
  else
    DrawComboButton(button, Enabled() && GetCellEditable(ACol, ARow));
  ARect.Right = button.Left;
}

namespace {
// Takes the rectangle by value because Frame3D shrinks it: the second frame lands inside the
// first, and the caller's rectangle stays whole.
void ButtonFace(TCanvas& c, TRect r) {
  c.Brush()->SetStyle(vcl::bsSolid);
  c.Brush()->SetColor(vcl::clBtnFace);
  c.FillRect(r);
  vcl::Frame3D(c, r, vcl::cl3DLight, vcl::cl3DDkShadow, 1);
  vcl::Frame3D(c, r, vcl::clBtnHighlight, vcl::clBtnShadow, 1);
}
}  // namespace

void TStringAlignGrid::DrawComboButton(TRect ARect, bool Enabled) {
  TCanvas& c = *Canvas();
  ButtonFace(c, ARect);
  int x = ARect.Left + 8, m = ARect.Top + ARect.Height() / 2;
  // Draws a triangle with its tip down. For a button at left 164 and middle height 10, x is 172
  // and the corners are (168, 8), (174, 8) and (171, 11).
  auto triangle = [&](int dx, int dy, TColor color) {
    c.Brush()->SetColor(color);
    c.Pen()->SetColor(color);
    c.Pen()->SetWidth(1);
    c.Polygon({{x - 4 + dx, m - 2 + dy}, {x + 2 + dx, m - 2 + dy}, {x - 1 + dx, m + 1 + dy}});
  };
  if (Enabled) {
    triangle(0, 0, vcl::clBtnText);
  } else {
    // The light copy, shifted by (2, 1), must come first so that the dark one covers it and only
    // an edge shows, which gives the disabled look.
    triangle(2, 1, vcl::clBtnHighlight);
    triangle(0, 0, vcl::clBtnShadow);
  }
}

void TStringAlignGrid::DrawEllipsisButton(TRect ARect) {
  TCanvas& c = *Canvas();
  ButtonFace(c, ARect);
  int half = ARect.Height() / 2;
  // Places the three 2 by 2 dots just above the middle: height 20 gives top + 8. At height 4 or 5
  // half is 2, and the added 1 keeps the dots off the top edge.
  int y = ARect.Top + half - 2 + (half == 2 ? 1 : 0);
  c.Brush()->SetColor(vcl::clBlack);
  for (int dx : {3, 7, 11}) c.FillRect(vcl::Rect(ARect.Left + dx, y, ARect.Left + dx + 2, y + 2));
}

void TStringAlignGrid::DrawCellBackground(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  TCanvas& c = *Canvas();
  bool fixed = IsFixedCell(ACol, ARow);
  c.Font()->Assign(GetFontForCell(ACol, ARow));
  c.Brush()->Assign(GetBrushForCell(ACol, ARow));
  // A focused cell keeps its own colors unless the grid selects rows or goDrawFocusSelected is
  // set; other selected cells take the selection colors.
  if (drawSelection_ && AState.Contains(vcl::gdSelected) &&
      (!AState.Contains(vcl::gdFocused) || Options().Contains(vcl::goRowSelect) ||
       Options().Contains(vcl::goDrawFocusSelected))) {
    c.Brush()->SetColor(GetCellSelectedColor(ACol, ARow));
    c.Font()->SetColor(GetCellSelectedFontColor(ACol, ARow));
  }
  if (!fixed) Outline(c, ARect, gridLineColor_, GridLineWidth());
  // Runs after the cell and selection colors are set, so a handler can override both, and before
  // the fill, so its brush is used. It also runs without default drawing.
  DoCalcCellColors(ACol, ARow, ARect, AState, c.Font(), c.Brush());
  if (!DefaultDrawing) return;
  TRect fill = ARect;
  bool vert = Options().Contains(fixed ? vcl::goFixedVertLine : vcl::goVertLine);
  bool horz = Options().Contains(fixed ? vcl::goFixedHorzLine : vcl::goHorzLine);
  c.FillRect(fill);
  if (!vert) fill.Bottom += GridLineWidth();
  if (!horz) fill.Right += GridLineWidth();
  if (!vert || !horz) c.FillRect(fill);
  if (!backgroundPicture_.Empty() && !fixed) {
    for (int y = ARect.Top; y < ARect.Bottom; y += backgroundPicture_.Height())
      for (int x = ARect.Left; x < ARect.Right; x += backgroundPicture_.Width())
        c.Draw(x, y, &backgroundPicture_);
    // With a clear brush, text drawn later doesn't fill its background and cover the picture.
    c.Brush()->SetStyle(vcl::bsClear);
    if (AState.Contains(vcl::gdSelected) || AState.Contains(vcl::gdFocused))
      c.Font()->SetColor(vcl::clHighlightText);
  }
}

// Only text equal to the checked value shows the checked picture; all other text, even if it
// matches neither value, shows the unchecked one. In a cell 100 wide, a picture 13 wide goes to 43
// + 2 = 45 from the left.
void TStringAlignGrid::DrawCheckBoxOn(TCanvas& canvas, int ACol, int ARow, TRect ARect) {
  const TControlInfo* info = GetControlInfoForCell(ACol, ARow);
  vcl::TBitmap& picture =
      GridCellText(this, ACol, ARow) == info->CheckedValue() ? checkPicture_ : uncheckPicture_;
  picture.SetTransparent(true);
  int x = ARect.Left + (ARect.Width() - picture.Width()) / 2 + 2;
  int y = ARect.Top + (ARect.Height() - picture.Height()) / 2 + 1;
  canvas.Draw(x, y, &picture);
}

void TStringAlignGrid::DrawCheckBox(int ACol, int ARow, TRect ARect, TGridDrawState) {
  DrawCheckBoxOn(*Canvas(), ACol, ARow, ARect);
}

AnsiString TStringAlignGrid::DisplayText(int ACol, int ARow) {
  AnsiString text = GridCellText(this, ACol, ARow);
  AnsiString mask = GetCellEditMask(ACol, ARow);
  if (mask.empty()) return text;
  AnsiString formatted = vcl::FormatMaskText(mask, text);
  // A cell that formats just like empty text shows nothing, so the mask's fixed characters don't
  // appear in blank cells.
  return formatted == vcl::FormatMaskText(mask, "") ? AnsiString() : formatted;
}

void TStringAlignGrid::DrawCellText(int ACol, int ARow, TRect ARect, TGridDrawState) {
  if (!DefaultDrawing) return;
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next character.
  vcl::UINT flags = vcl::DT_TOP | vcl::DT_NOPREFIX;
  switch (GetCellAlignment(ACol, ARow)) {
    case alRight:
      flags |= vcl::DT_RIGHT;
      break;
    case alCenter:
      flags |= vcl::DT_CENTER;
      break;
    default:
      flags |= vcl::DT_LEFT;
      break;
  }
  switch (GetCellWordwrap(ACol, ARow)) {
    case ww_wordwrap:
      flags |= vcl::DT_WORDBREAK;
      break;
    case ww_ellipsis:
      flags |= vcl::DT_END_ELLIPSIS | vcl::DT_SINGLELINE;
      break;
    // ww_none and ww_default both end up here: one line, cut off without an ellipsis.
    default:
      flags |= vcl::DT_SINGLELINE;
      break;
  }
  TRect r = vcl::Rect(ARect.Left + 2, ARect.Top + 2, ARect.Right - 2, ARect.Bottom - 2);
  TCanvas& c = *Canvas();
  // The clear style lets the cell's background show behind the text. The old style is put back
  // because DrawCell calls OnDrawCell next, on the same canvas.
  vcl::TBrushStyle old = c.Brush()->Style();
  c.Brush()->SetStyle(vcl::bsClear);
  vcl::DrawText(&c, DisplayText(ACol, ARow), -1, r, flags);
  c.Brush()->SetStyle(old);
}

void TStringAlignGrid::DoCalcCellColors(int ACol, int ARow, TRect ARect, TGridDrawState AState,
                                        vcl::TFont* AFont, vcl::TBrush* ABrush) {
  // From DrawCellBackground the font and brush are the canvas's own, so changes the handler makes
  // take effect at once.
  if (OnCalcCellColors) OnCalcCellColors(this, ACol, ARow, ARect, AState, AFont, ABrush);
}

TRect TStringAlignGrid::FocusRect(int ACol, int ARow, const TRect& cellRect) {
  // A check-box cell shows none; a button cell's leaves the button out.
  if (IsCheckBoxCell(ACol, ARow)) return {};
  Byte kind = GetControlInfoForCell(ACol, ARow)->Kind();
  TRect r = cellRect;
  if ((kind == 1 || kind == 3) && Options().Contains(vcl::goEditing))
    r.Right = std::max(r.Left, r.Right - kButtonWidth);
  return r;
}

// Repaints the lines right of and below the current cell after the inherited painting. For a cell
// from (10, 20) to (50, 40) and width 1, the strips are 50 to 51 by 20 to 41 and 10 to 51 by 40 to
// 41, so the corner is covered. A cell rectangle without width is skipped.
void TStringAlignGrid::Paint() {
  vcl::TStringGrid::Paint();
  TCanvas& c = *Canvas();
  TRect r = CellRect(Col(), Row());
  if (r.Width() > 0 && GridLineWidth() > 0) {
    c.Brush()->SetStyle(vcl::bsSolid);
    c.Brush()->SetColor(gridLineColor_);
    c.FillRect(vcl::Rect(r.Right, r.Top, r.Right + GridLineWidth(), r.Bottom + GridLineWidth()));
    c.FillRect(vcl::Rect(r.Left, r.Bottom, r.Right + GridLineWidth(), r.Bottom + GridLineWidth()));
  }
}

}  // namespace dizo
