// Drawing: points and rectangles, fonts, pens, brushes, bitmaps and the
// canvas. A canvas draws on a window during its paint or on a bitmap; the
// text it draws is ANSI bytes decoded by the code page of its font's
// character set (134 -> 936, 136 -> 950, otherwise the process code page).
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Colors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysInit.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(TPoint p) const { return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
inline TPoint Point(int x, int y) { return {x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
inline bool PtInRect(const TRect& r, TPoint p) { return r.Contains(p); }
inline void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx;
  r.Top -= dy;
  r.Right += dx;
  r.Bottom += dy;
}
inline void OffsetRect(TRect& r, int dx, int dy) {
  r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// An RGB colour ($00BBGGRR) for any colour, system colours resolved by the
// classic Windows scheme.
TColor ColorToRGB(TColor color);
inline Byte GetRValue(TColor c) { return Byte(c & 0xFF); }
inline Byte GetGValue(TColor c) { return Byte((c >> 8) & 0xFF); }
inline Byte GetBValue(TColor c) { return Byte((c >> 16) & 0xFF); }

// The code page that text in the character set is written in.
UINT CharsetCodePage(TFontCharset charset);

class TCanvas;
using HDC = TCanvas*;

// Base of the drawing tools: tells its owner when it changes.
class TGraphicsObject : public TPersistent {
  VCL_CLASS(TGraphicsObject, TPersistent)
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
VCL_DECLARE_ENUM(TFontStyle)
VCL_DECLARE_ENUM(TFontPitch)

class TFont : public TGraphicsObject {
  VCL_CLASS(TFont, TGraphicsObject)
  TFont();
  void Assign(const TPersistent* source) override;

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset);
  // Points at 96 pixels per inch; Height is the negative pixel height.
  int Size() const;
  void SetSize(int size);
  int Height() const { return height_; }
  void SetHeight(int height);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);

  // The code page its text is written in.
  UINT CodePage() const { return CharsetCodePage(charset_); }
  bool operator==(const TFont& o) const;

 private:
  AnsiString name_ = "MS Sans Serif";
  TFontCharset charset_ = DEFAULT_CHARSET;
  int height_ = -11;
  TFontStyles style_;
  TColor color_ = clWindowText;
  TFontPitch pitch_ = fpDefault;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmXor };

class TPen : public TGraphicsObject {
  VCL_CLASS(TPen, TGraphicsObject)
  void Assign(const TPersistent* source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  int Width() const { return width_; }
  void SetWidth(int w);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m);

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

class TBrush : public TGraphicsObject {
  VCL_CLASS(TBrush, TGraphicsObject)
  void Assign(const TPersistent* source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s);

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TCanvas;

// A picture that can draw itself on a canvas.
class TGraphic : public TPersistent {
  VCL_CLASS(TGraphic, TPersistent)
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool t) { transparent_ = t; }
  TNotifyEvent OnChange;

 private:
  bool transparent_ = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit };

struct TBitmapImage;  // the pixels (held in the canvas layer)

class TBitmap : public TGraphic {
  VCL_CLASS(TBitmap, TGraphic)
  TBitmap();
  ~TBitmap() override;
  void Assign(const TPersistent* source) override;

  int Width() const override;
  int Height() const override;
  bool Empty() const override;
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);
  TCanvas* Canvas();
  void Draw(TCanvas& canvas, const TRect& rect) const override;

  // Raises EFOpenError when the file is missing, EInvalidGraphic (naming the
  // file) when it is not a picture.
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;
  // From the resource folder of the module instance names (its HInstance;
  // ResourceFolder): <name>.bmp or <name>.png; raises EResNotFound-style
  // EInvalidGraphic when absent.
  void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);

  // The colour drawn as transparent: clDefault means the bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c) { transparentColor_ = c; }
  bool Monochrome() const { return monochrome_; }
  void SetMonochrome(bool m);
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat f);
  // The bytes of one row (pf24bit: blue, green, red per pixel); raises
  // EInvalidGraphic for a row outside the picture.
  Byte* ScanLine(int row);

  TBitmapImage& Image() const { return *image_; }

 private:
  friend void FadeToGrey(TBitmap& bitmap, TColor keep);
  void Flush() const;
  std::unique_ptr<TBitmapImage> image_;
  std::unique_ptr<TCanvas> canvas_;
  TColor transparentColor_ = clDefault;
  bool monochrome_ = false;
  TPixelFormat pixelFormat_ = pfDevice;
};

// Fades every pixel of bitmap but those of colour keep to a light grey of
// its brightness: how a disabled control shows a picture that has no
// disabled form of its own.
void FadeToGrey(TBitmap& bitmap, TColor keep);

// A window's icon; kept as a picture.
class TIcon : public TBitmap {
  VCL_CLASS(TIcon, TBitmap)
};

// The program's resource folder (default: "resources" beside the executable).
void SetResourceFolder(const AnsiString& folder);
AnsiString ResourceFolder();
// The resource folder of a module: the program's for the program (or 0),
// "resources" beside the library for a shared library; empty when the handle
// names no loaded module.
AnsiString ResourceFolder(HINSTANCE instance);

class TPicture : public TPersistent {
  VCL_CLASS(TPicture, TPersistent)
  TPicture();
  ~TPicture() override;
  TBitmap* Bitmap() { return bitmap_.get(); }
  TGraphic* Graphic() { return bitmap_->Empty() ? nullptr : bitmap_.get(); }
  void LoadFromFile(const AnsiString& fileName) { bitmap_->LoadFromFile(fileName); }
  void Assign(const TPersistent* source) override;
  int Width() const { return bitmap_->Width(); }
  int Height() const { return bitmap_->Height(); }

 private:
  std::unique_ptr<TBitmap> bitmap_;
};

enum TCopyMode : DWORD {
  cmSrcCopy = 0x00CC0020,
  cmSrcAnd = 0x008800C6,
  cmSrcInvert = 0x00660046,
  cmSrcPaint = 0x00EE0086,
  cmNotSrcCopy = 0x00330008,
  cmBlackness = 0x00000042,
  cmWhiteness = 0x00FF0062,
  cmMergeCopy = 0x00C000CA
};

struct TCanvasDevice;  // the painter the canvas draws with

class TCanvas : public TPersistent {
  VCL_CLASS(TCanvas, TPersistent)
  TCanvas();
  ~TCanvas() override;

  TFont* Font() { return &font_; }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  HDC Handle() { return this; }
  bool HandleAllocated() const;
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode m) { copyMode_ = m; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  TRect ClipRect() const;

  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  void LineTo(int x, int y);
  void TextOut(int x, int y, const AnsiString& text);
  // Draws text at (x, y) clipped to r, after filling r with the brush.
  void TextRect(const TRect& r, int x, int y, const AnsiString& text);
  int TextWidth(const AnsiString& text);
  int TextHeight(const AnsiString& text);
  void DrawFocusRect(const TRect& r);
  void Draw(int x, int y, const TGraphic* graphic);
  void StretchDraw(const TRect& r, const TGraphic* graphic);
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
  TColor Pixels(int x, int y);
  void SetPixel(int x, int y, TColor c);

  // The caller fills every pixel of covered with an opaque colour from
  // here on: a fill held back that lies within it is never seen, and is
  // dropped.
  void DropHeldFill(const TRect& covered);

  // The painter layer binds and unbinds the device; nothing is drawn
  // without one (measuring still works).
  TCanvasDevice* Device() const { return device_.get(); }
  void SetDevice(std::unique_ptr<TCanvasDevice> device);
  std::unique_ptr<TCanvasDevice> ReleaseDevice();
  // The device with a fill still held back, for another canvas that draws
  // on through the painter as it is (nothing else uses the painter before).
  std::unique_ptr<TCanvasDevice> HandOverDevice();

 private:
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_;
  TCopyMode copyMode_ = cmSrcCopy;
  std::unique_ptr<TCanvasDevice> device_;
};

constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
               DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
               DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
// Draws text (count -1: all of it) in rect by the flags; "&x" underlines x
// unless DT_NOPREFIX. With DT_CALCRECT nothing is drawn: rect's right and
// bottom are set to what the text needs. Returns the text's height.
int DrawText(HDC dc, const AnsiString& text, int count, TRect& rect, UINT flags);

// Text with TABs expanded to tab stops, as TabbedTextOut: with no stops
// every 8 average character widths, with one every tabs[0] pixels, with
// several at those positions (a TAB past the last is one blank); positions
// count from tabOrigin. Returns the extent: width in the low word, height
// in the high word.
DWORD TabbedTextOut(HDC dc, int x, int y, const AnsiString& text, int count, int tabPositions,
                    const int* tabs, int tabOrigin);
// The same extent without drawing.
DWORD GetTabbedTextExtent(HDC dc, const AnsiString& text, int count, int tabPositions, const int* tabs);
// The font's average character width (of a lower-case "x").
int AverageCharWidth(HDC dc);

// A 3-D frame of the given width: top-left in topColor, bottom-right in
// bottomColor; rect shrinks by the width.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
               EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
               EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF,
               BF_ADJUST = 0x2000;
BOOL DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags);

constexpr UINT DFC_BUTTON = 4, DFC_SCROLL = 3;
constexpr UINT DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTONPUSH = 0x10,
               DFCS_SCROLLCOMBOBOX = 0x5, DFCS_SCROLLDOWN = 0x1, DFCS_SCROLLUP = 0x0, DFCS_SCROLLLEFT = 0x2,
               DFCS_SCROLLRIGHT = 0x3, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400,
               DFCS_FLAT = 0x4000;
BOOL DrawFrameControl(HDC dc, const TRect& rect, UINT type, UINT state);

// The canvas's two savings, on by default: a fill is held back until the
// painter is next used (a fill covering it with an opaque colour takes its
// place), and a text line drawn on a background of one colour is kept as
// pixels and copied where it falls again the same way (so is a menu bar's
// item). Off, everything is drawn as it comes: the same pixels, to compare.
void EnablePaintSavings(bool on);
// How many text lines were copied from kept pixels so far.
long KeptTextCopies();

}  // namespace vcl
