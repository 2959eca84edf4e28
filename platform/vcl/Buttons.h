// Buttons with pictures: TBitBtn (a push button with a glyph and a kind
// that gives its caption and modal result) and TSpeedButton (a window-less
// button that can stay down, alone or in a group).
#pragma once

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
VCL_DECLARE_ENUM(TBitBtnKind)
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
VCL_DECLARE_ENUM(TButtonLayout)

// The glyph of a button: a bitmap holding NumGlyphs pictures side by side
// (up, disabled, clicked, down); the first is drawn when the others are absent.
class TButtonGlyph {
 public:
  TButtonGlyph();
  ~TButtonGlyph();
  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(const TBitmap* bitmap);
  int NumGlyphs() const { return numGlyphs_; }
  // 1..4; other values are refused with EInvalidOperation.
  void SetNumGlyphs(int n);
  int Width() const;
  int Height() const;
  // Picture 0 up, 1 disabled, 2 clicked, 3 down (falling back to 0).
  void Draw(TCanvas& canvas, int x, int y, int index) const;

 private:
  std::unique_ptr<TBitmap> glyph_;
  int numGlyphs_ = 1;
};

// Lays glyph and caption out in r; draws both.
void DrawButtonFace(TCanvas& canvas, const TRect& r, const TButtonGlyph& glyph, int glyphIndex,
                    const AnsiString& caption, TButtonLayout layout, bool enabled);

class TBitBtn : public TButton {
  VCL_CLASS(TBitBtn, TButton)
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;

  TBitBtnKind Kind() const { return kind_; }
  // Sets the kind's caption (for a button whose caption is still its
  // kind's or empty), modal result, Default (OK, Yes) and Cancel (Cancel, No).
  void SetKind(TBitBtnKind kind);
  TBitmap* Glyph() { return glyph_.Glyph(); }
  void SetGlyph(const TBitmap* bitmap);
  int NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(int n);
  TButtonLayout Layout = blGlyphLeft;
  // bkClose closes the parent form.
  void Click() override;
  void PaintWindow(TCanvas& canvas) override;

 private:
  TBitBtnKind kind_ = bkCustom;
  TButtonGlyph glyph_;
};

// The caption of a kind ("OK", "&Yes", ...).
AnsiString BitBtnCaption(TBitBtnKind kind);
TModalResult BitBtnModalResult(TBitBtnKind kind);

class TSpeedButton : public TGraphicControl {
  VCL_CLASS(TSpeedButton, TGraphicControl)
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  TBitmap* Glyph() { return glyph_.Glyph(); }
  void SetGlyph(const TBitmap* bitmap);
  int NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(int n);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  // Buttons of the same parent and group index other than 0 are a group:
  // at most one is down.
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  // A button of group 0 never stays down; a down button of a group goes up
  // only with AllowAllUp.
  void SetDown(bool v);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  TButtonLayout Layout = blGlyphLeft;
  // A click of a grouped button puts it down (or up, with AllowAllUp).
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  void UpdateGroup();
  TButtonGlyph glyph_;
  bool flat_ = false;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool pressing_ = false;
};

}  // namespace vcl
