/*
 * Draws the check-box picture for a name with the system's frame-control painter into a local
 * bitmap and assigns it to the caller's bitmap at the end; an unknown name throws before that, so
 * the caller's bitmap keeps its content.
 */
#include "controls/ControlBitmaps.h"

#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

void LoadControlBitmap(TBitmap* bitmap, const AnsiString& name) {
  AnsiString key = UpperCase(name);
  UINT state;
  if (key == "CHECKED" || key == "CHECK")
    state = DFCS_CHECKED;
  else if (key == "UNCHECKED" || key == "UNCHECK")
    state = 0;
  else if (key == "GRAYED")
    state = DFCS_INACTIVE;
  else
    throw EInvalidGraphic("Resource " + name + " not found");
  constexpr int size = 13;
  TBitmap picture;
  picture.SetSize(size, size);
  TCanvas& c = *picture.Canvas();
  c.Brush()->SetColor(clFuchsia);
  c.FillRect(Rect(0, 0, size, size));
  DrawFrameControl(&c, Rect(0, 0, size, size), DFC_BUTTON, DFCS_BUTTONCHECK | state);
  if (key == "GRAYED") {
    // The tick of the undecided state, in the shadow colour on the face colour.
    c.Pen()->SetColor(clBtnShadow);
    c.Pen()->SetWidth(2);
    c.Polyline({Point(3, 6), Point(5, 9), Point(9, 3)});
  }
  // Fuchsia was filled in first, so the pixels the drawing left alone become see-through.
  picture.SetTransparentColor(clFuchsia);
  picture.SetTransparent(true);
  bitmap->Assign(&picture);
}

}  // namespace dizo
