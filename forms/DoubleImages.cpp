/*
 * Paints small tool bar pictures on a canvas and appends them to an image list.
 * AddDoubleToolImages gives each picture its own bitmap, fills it with the mask colour, lets Draw
 * choose the shapes by image number and adds the result. The loop's order makes the constants in
 * the header valid as offsets, so a new picture needs its number, its case and a higher count
 * together.
 */
#include "forms/DoubleImages.h"

#include "platform/vcl/Graphics.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr int kSize = 16;

void Tick(TCanvas& c, TColor colour) {
  c.Pen()->SetColor(colour);
  c.Pen()->SetWidth(2);
  c.Polyline({Point(2, 8), Point(6, 12), Point(14, 3)});
}

// The inset is the distance of the ends from the edges: 3 gives strokes between 3 and 13.
void Cross(TCanvas& c, TColor colour, int inset) {
  c.Pen()->SetColor(colour);
  c.Pen()->SetWidth(2);
  c.Polyline({Point(inset, inset), Point(kSize - inset, kSize - inset)});
  c.Polyline({Point(kSize - inset, inset), Point(inset, kSize - inset)});
}

void Page(TCanvas& c) {
  c.Pen()->SetColor(clGray);
  c.Pen()->SetWidth(1);
  c.Brush()->SetColor(clWhite);
  c.Rectangle(3, 1, 13, 15);
}

void Draw(TCanvas& c, int image) {
  switch (image) {
    case ConfirmImage:
      Tick(c, clGreen);
      break;
    case UnConfirmImage:
      Tick(c, clGray);
      Cross(c, clRed, 8);
      break;
    case InvalidImage:
      Cross(c, clRed, 3);
      break;
    case FlowImage:
      c.Brush()->SetColor(clNavy);
      c.Pen()->SetColor(clNavy);
      c.Polygon(
          {Point(2, 6), Point(9, 6), Point(9, 2), Point(14, 8), Point(9, 14), Point(9, 10), Point(2, 10)});
      break;
    case AttachImage:
    case AttachedImage:
      Page(c);
      c.Pen()->SetColor(clBlack);
      c.Polyline({Point(6, 4), Point(10, 4)});
      c.Polyline({Point(6, 7), Point(10, 7)});
      if (image == AttachedImage) {
        c.Brush()->SetColor(clRed);
        c.Pen()->SetColor(clRed);
        c.Ellipse(8, 9, 15, 16);
      }
      break;
    default:  // sign-off: a person with a tick
      c.Brush()->SetColor(clTeal);
      c.Pen()->SetColor(clTeal);
      c.Ellipse(2, 1, 8, 7);
      c.Rectangle(1, 8, 9, 15);
      Tick(c, clGreen);
      break;
  }
}

}  // namespace

int AddDoubleToolImages(TImageList* Images) {
  // Taken before anything is added: with 10 images present, InvalidImage ends up at 10 + 2 = 12.
  const int first = Images->Count();
  for (int image = 0; image < DoubleImageCount; ++image) {
    TBitmap picture;
    picture.SetSize(kSize, kSize);
    TCanvas& c = *picture.Canvas();
    // Whatever keeps this colour turns transparent in AddMasked, so no shape may be drawn in it.
    c.Brush()->SetColor(clFuchsia);
    c.FillRect(Rect(0, 0, kSize, kSize));
    Draw(c, image);
    Images->AddMasked(&picture, clFuchsia);
  }
  return first;
}

}  // namespace dizo
