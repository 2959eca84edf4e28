// TExtPageControl: a page control whose tabs are drawn in the caption
// colours: the active tab bold on the active-caption colour, the others on
// the inactive-caption colour. An OnDrawTab handler replaces that drawing.
#pragma once

#include "platform/vcl/ComCtrls.h"

namespace dizo {

class TExtPageControl : public vcl::TPageControl {
  VCL_CLASS(TExtPageControl, vcl::TPageControl)
  explicit TExtPageControl(vcl::TComponent* AOwner);

  // The default drawing of a tab (the visible tab index) in its rectangle.
  void DrawTab(int tabIndex, const vcl::TRect& rect, bool active);

 protected:
  void Paint() override;
};

}  // namespace dizo
