/*
 * Gives a button the image with a chosen number, with that number as its caption for as long as no
 * image could be put in place.
 */
#include "controls/GSpeedButton.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Glyphs.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TGSpeedButton)

VCL_PUBLISHED(TGSpeedButton) {
  Prop("GlyphIndex", &TGSpeedButton::GlyphIndex, &TGSpeedButton::SetGlyphIndex);
  Prop("HintIndex", &TGSpeedButton::HintIndex);
}

TGSpeedButton::TGSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

void TGSpeedButton::SetGlyphIndex(int value) {
  if (value == glyphIndex_) return;
  glyphIndex_ = value;
  SetCaption(IntToStr(value));
  try {
    TBitmap glyph;
    if (value <= 0 || value > GetMaxBmpID()) {
      SetGlyph(&glyph);
      return;
    }
    if (!LoadBmp(&glyph, value)) return;
    SetCaption("");
    SetGlyph(&glyph);
    // The image is a row of square pictures: 32 by 16 gives 2; a height of 0 would divide by zero.
    SetNumGlyphs(glyph.Height() > 0 ? glyph.Width() / glyph.Height() : 0);
  } catch (const Exception&) {
    MessageDlg("读取 BMP 发生错误", mtError, {mbOK}, 0);
  }
}

}  // namespace dizo
