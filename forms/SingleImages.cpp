/*
 * Paints small tool bar pictures in code and appends them to an image list. Each picture gets its
 * own bitmap, filled with fuchsia, drawn on by one routine and added with fuchsia as the mask
 * colour. Pen and brush settings therefore never carry over from one picture to the next.
 */
#include "forms/SingleImages.h"

#include "platform/vcl/Graphics.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr int kSize = 16;

void Start(TBitmap& picture) {
  picture.SetSize(kSize, kSize);
  TCanvas& c = *picture.Canvas();
  // Must match the mask colour in AddImage; whatever a drawing leaves fuchsia becomes transparent.
  c.Brush()->SetColor(clFuchsia);
  c.FillRect(Rect(0, 0, kSize, kSize));
}

void Calculator(TCanvas& c) {
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetColor(clSilver);
  c.Rectangle(2, 0, 14, 16);
  c.Brush()->SetColor(0x00C0FFC0);
  c.Rectangle(4, 2, 12, 6);
  c.Brush()->SetColor(clWhite);
  // Nine keys of 2 by 1 pixels with one-pixel gaps: column 2 of row 1 fills x 10 to 11 at y 10.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) c.FillRect(Rect(4 + col * 3, 8 + row * 2, 6 + col * 3, 9 + row * 2));
}

void ColorFilter(TCanvas& c) {
  const TColor colours[] = {clRed, clLime, clBlue, clYellow};
  for (int i = 0; i < 4; ++i) {
    c.Brush()->SetColor(colours[i]);
    // i % 2 picks the column and i / 2 the row, so i = 2 fills the lower left square from (1, 8).
    c.FillRect(Rect(1 + (i % 2) * 7, 1 + (i / 2) * 7, 8 + (i % 2) * 7, 8 + (i / 2) * 7));
  }
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetColor(clNone);
  c.FrameRect(Rect(1, 1, 15, 15));
}

void Save(TCanvas& c) {
  c.Brush()->SetColor(clNavy);
  c.FillRect(Rect(2, 2, 14, 14));
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(4, 3, 12, 8));
  c.Brush()->SetColor(clSilver);
  c.FillRect(Rect(5, 10, 11, 14));
}

void Cancel(TCanvas& c) {
  c.Pen()->SetColor(clRed);
  c.Pen()->SetWidth(2);
  c.Polyline({Point(3, 3), Point(13, 13)});
  c.Polyline({Point(13, 3), Point(3, 13)});
}

void SortMark(TCanvas& c, bool ascending) {
  c.Pen()->SetColor(clGray);
  c.Brush()->SetColor(clGray);
  if (ascending)
    c.Polygon({Point(4, 11), Point(12, 11), Point(8, 5)});
  else
    c.Polygon({Point(4, 5), Point(12, 5), Point(8, 11)});
}

// Draws the picture Image (one of the places in SingleImages.h) and adds it
// to Images.
void AddImage(TImageList* Images, int Image) {
  TBitmap picture;
  Start(picture);
  TCanvas& c = *picture.Canvas();
  switch (Image) {
    case CalculatorImage:
      Calculator(c);
      break;
    case ColorFilterImage:
      ColorFilter(c);
      break;
    case SaveImage:
      Save(c);
      break;
    case CancelImage:
      Cancel(c);
      break;
    default:
      // A new image number without its own case would land here and be drawn as the descending
      // mark.
      SortMark(c, Image == SortAscendingImage);
      break;
  }
  Images->AddMasked(&picture, clFuchsia);
}

}  // namespace

void AddSingleToolImages(TImageList* Images) {
  // The loop needs the image constants to stay consecutive; their values are list places only if
  // Images starts empty.
  for (int image = CalculatorImage; image <= SortDescendingImage; ++image) AddImage(Images, image);
}

void AddSortMarks(TImageList* Images) {
  for (int image : {SortAscendingImage, SortDescendingImage}) AddImage(Images, image);
}

}  // namespace dizo
