// TGSpeedButton: a speed button whose glyph is a numbered image of the glyph
// library.
#pragma once

#include "platform/vcl/Buttons.h"

namespace dizo {

using vcl::AnsiString;

class TGSpeedButton : public vcl::TSpeedButton {
  VCL_CLASS(TGSpeedButton, vcl::TSpeedButton)
  explicit TGSpeedButton(vcl::TComponent* AOwner);

  // Image n of the library: the caption shows n until the image is loaded;
  // 0, a negative number or one above the library's highest drops the glyph.
  // A failure shows the error dialog "读取 BMP 发生错误".
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int value);
  // Stored only.
  int HintIndex = 0;

 private:
  int glyphIndex_ = 0;
};

}  // namespace dizo
