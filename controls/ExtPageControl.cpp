/*
 * Paints page control tabs in the system caption colours. Paint lends the base class an OnDrawTab
 * handler that leads to DrawTab, unless the program has set its own.
 */
#include "controls/ExtPageControl.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TExtPageControl)

TExtPageControl::TExtPageControl(TComponent* AOwner) : TPageControl(AOwner) { OwnerDraw = true; }

void TExtPageControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
  auto tabs = VisibleTabs();
  if (tabIndex < 0 || tabIndex >= int(tabs.size())) return;
  TCanvas& c = *Canvas();
  TRect r = rect;
  c.Font()->Assign(Font());
  if (active) {
    InflateRect(r, -2, -2);
    c.Font()->SetStyle(c.Font()->Style() + TFontStyles{fsBold});
    c.Font()->SetColor(clCaptionText);
    c.Brush()->SetColor(clActiveCaption);
  } else {
    c.Font()->SetColor(clInactiveCaptionText);
    c.Brush()->SetColor(clInactiveCaption);
  }
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(r);
  // The rectangle moves after the fill, so only the caption sits two pixels lower.
  if (!active) OffsetRect(r, 0, 2);
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, tabs[size_t(tabIndex)]->Caption(), -1, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TExtPageControl::Paint() {
  OwnerDraw = true;
  if (OnDrawTab) return TPageControl::Paint();
  // No handler of the program's: the platform's painting calls ours.
  struct Restore {
    TDrawTabEvent& event;
    // Clears the event even when painting throws; a handler left behind would be taken for the
    // program's own by the next Paint.
    ~Restore() { event = nullptr; }
  } restore{OnDrawTab};
  OnDrawTab = TDrawTabEvent::Function(
      [this](TObject*, int tabIndex, const TRect& rect, bool active) { DrawTab(tabIndex, rect, active); });
  TPageControl::Paint();
}

}  // namespace dizo
