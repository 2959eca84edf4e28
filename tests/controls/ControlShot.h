// Offscreen pictures of controls for the control tests: the form's window
// is rendered and the control's part of it cut out (and saved, to look at).
#pragma once

#include <filesystem>
#include <memory>

#include "platform/vcl/Forms.h"

namespace dizo::test {

using namespace vcl;

// The control as its form draws it now; saved as <name>.png in the test
// binary folder when a name is given.
inline std::unique_ptr<TBitmap> ControlShot(TCustomForm* form, TControl* control,
                                            const char* name = nullptr) {
  if (!form->Visible()) form->Show();
  Application->ProcessMessages();
  auto shot = form->GetFormImage();
  int menu = shot->Height() - form->ClientHeight();
  TPoint o = control->ClientOrigin(), f = form->ClientOrigin();
  TRect src = Bounds(o.x - f.x, o.y - f.y + menu, control->Width(), control->Height());
  auto part = std::make_unique<TBitmap>();
  part->SetSize(control->Width(), control->Height());
  part->Canvas()->CopyRect(Rect(0, 0, control->Width(), control->Height()), *shot->Canvas(), src);
  if (name != nullptr)
    part->SaveToFile((std::filesystem::path(TEST_BINARY_DIR) / (std::string(name) + ".png")).string());
  return part;
}

// Pixels of the colour inside r.
inline int CountColor(TBitmap& b, const TRect& r, TColor color) {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(b.Height(), r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(b.Width(), r.Right); ++x)
      n += ColorToRGB(b.Canvas()->Pixels(x, y)) == ColorToRGB(color);
  return n;
}

// Pixels that differ from the background inside r.
inline int Ink(TBitmap& b, const TRect& r, TColor background) {
  int all = std::max(0, std::min(b.Width(), r.Right) - std::max(0, r.Left)) *
            std::max(0, std::min(b.Height(), r.Bottom) - std::max(0, r.Top));
  return all - CountColor(b, r, background);
}

}  // namespace dizo::test
