#include "forms/MzForm.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "controls/GSpeedButton.h"
#include "controls/LabelledEdits.h"
#include "controls/SelectPnl.h"
#include "kernel/knlProps.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/MzLookup.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TMzForm)
VCL_FORM_DEFINITION(TMzForm, Define)
VCL_PUBLISHED(TMzForm) {
  Method("FormCreate", &TMzForm::FormCreate);
  Method("FormShow", &TMzForm::FormShow);
}

namespace {

// R+G+B below this is a dark pixel of the outline.
constexpr int kDarkSum = 384;

int Brightness(TColor c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// The glyph with its greyed copy beside it, made once per picture: a window
// greys the same few glyphs on many buttons. The key is the picture itself
// (size, transparent colour, pixels), so a changed picture is greyed anew.
const TBitmap& DoubledGlyph(TBitmap& glyph) {
  const int w = glyph.Width(), h = glyph.Height();
  std::string key = std::to_string(w) + "x" + std::to_string(h) + ":" +
                    std::to_string(ColorToRGB(glyph.TransparentColor())) + ":";
  key.reserve(key.size() + size_t(w) * h * sizeof(TColor));
  TCanvas& pixels = *glyph.Canvas();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = pixels.Pixels(x, y);
      key.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<TBitmap>> made;
  std::lock_guard<std::mutex> lock(mutex);
  if (made.size() > 256) made.clear();  // glyphs come from a small library
  std::unique_ptr<TBitmap>& doubled = made[key];
  if (!doubled) {
    doubled = std::make_unique<TBitmap>();
    doubled->Assign(&glyph);
    AddDisabledGlyph(doubled.get());
  }
  return *doubled;
}

// The glyph a button keeps; treated when it holds one picture.
template <class TButton>
void DoubleGlyph(TButton* button) {
  if (button == nullptr || button->NumGlyphs() != 1) return;
  TBitmap* glyph = button->Glyph();
  if (glyph == nullptr || glyph->Empty()) return;  // nothing to grey
  button->SetGlyph(&DoubledGlyph(*glyph));
  button->SetNumGlyphs(2);
}

}  // namespace

std::unique_ptr<TBitmap> CreateDisabledGlyph(const TBitmap* Bitmap) {
  auto result = std::make_unique<TBitmap>();
  if (Bitmap == nullptr || Bitmap->Empty()) return result;
  TBitmap source;
  source.Assign(Bitmap);
  source.SetPixelFormat(pf24bit);
  const int w = source.Width(), h = source.Height();
  const TColor transparent = ColorToRGB(Bitmap->TransparentColor()) & 0xFFFFFF;
  TCanvas& in = *source.Canvas();
  auto isTransparent = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return (in.Pixels(x, y) & 0xFFFFFF) == transparent;
  };
  // The marked pixels: dark ones and those on the edge of the picture's shape.
  std::vector<bool> marked(size_t(w) * h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = in.Pixels(x, y) & 0xFFFFFF;
      if (c == transparent) continue;
      marked[size_t(y) * w + x] = Brightness(c) < kDarkSum || isTransparent(x, y - 1) ||
                                  isTransparent(x, y + 1) || isTransparent(x - 1, y) ||
                                  isTransparent(x + 1, y);
    }
  // The mask painted twice on the button face, as the raster operation
  // $00E20746 (destination where the mask is clear, brush where it is set)
  // paints a monochrome mask: the highlight shifted one pixel right and
  // down, then the shadow in place.
  result->SetPixelFormat(pf24bit);
  result->SetSize(w, h);
  result->SetTransparentColor(Bitmap->TransparentColor());
  TCanvas& out = *result->Canvas();
  out.Brush()->SetColor(clBtnFace);
  out.FillRect(Rect(0, 0, w, h));
  const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (marked[size_t(y) * w + x] && x + 1 < w && y + 1 < h) out.SetPixel(x + 1, y + 1, highlight);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (marked[size_t(y) * w + x]) out.SetPixel(x, y, shadow);
  return result;
}

void AddDisabledGlyph(TBitmap* Bitmap) {
  if (Bitmap == nullptr || Bitmap->Empty()) return;
  std::unique_ptr<TBitmap> greyed = CreateDisabledGlyph(Bitmap);
  TBitmap original;
  original.Assign(Bitmap);
  const TColor transparent = ColorToRGB(Bitmap->TransparentColor());
  const int w = original.Width(), h = original.Height();
  Bitmap->SetWidth(2 * w);
  TCanvas& out = *Bitmap->Canvas();
  out.Brush()->SetColor(transparent);
  out.FillRect(Rect(0, 0, 2 * w, h));
  TCanvas& left = *original.Canvas();
  TCanvas& right = *greyed->Canvas();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      out.SetPixel(x, y, left.Pixels(x, y));
      out.SetPixel(w + x, y, right.Pixels(x, y));
    }
  Bitmap->SetTransparentColor(transparent);
}

std::vector<AnsiString> ClassChainBelow(const TObject* Object, std::initializer_list<TClass> Stops) {
  std::vector<AnsiString> chain;
  if (Object == nullptr) return chain;
  for (TClass cls = Object->ClassType(); cls != nullptr; cls = cls->ClassParent()) {
    bool stop = false;
    for (TClass s : Stops) stop = stop || cls == s;
    if (stop) break;
    chain.insert(chain.begin(), cls->ClassName());
  }
  return chain;
}

// ---------------------------------------------------------------------------

TMzForm::TMzForm(TComponent* AOwner) : TForm(AOwner) {}
TMzForm::~TMzForm() = default;

void TMzForm::Define() {
  KeyPreview = true;
  Position = poScreenCenter;
  SetShowHint(true);
  Font()->SetName("宋体");
  Font()->SetHeight(-13);
  MzConverter = new TCodeConverter(this);
  MzConverter->SetName("MzConverter");
  MzConverter->DesignType = dtClient;
  LangController = new TMzLangController(this);
  LangController->SetName("LangController");
  OnCreate = TNotifyEvent(this, &TMzForm::FormCreate);
  OnShow = TNotifyEvent(this, &TMzForm::FormShow);
}

void TMzForm::FormCreate(TObject* Sender) {
  Converted = false;
#if EDITION != 50
  // Edition 5.0's forms keep their components as defined: no input-method
  // names cleared here, no English font, no greyed glyphs.
  TranslateOnShow = true;
  PrepareComponents();
#endif
}

void TMzForm::PrepareComponents() {
  const bool english = GetUICodePage() == "437";
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (IsPublishedProp(c, "ImeName")) SetStrProp(c, "ImeName", "");
    if (english && IsPublishedProp(c, "Font")) {
      SetPropPath(c, "Font.Charset", Variant(Integer(GB2312_CHARSET)));
      SetPropPath(c, "Font.Name", Variant(AnsiString("Tahoma")));
    }
    if (auto* edit = As<TMzBtnDBEdit>(c))
      DoubleGlyph<TSpeedButton>(edit->F2Button());
    else if (auto* combo = As<TMzBtnDBCombo>(c))
      DoubleGlyph<TSpeedButton>(combo->Button());
    else if (auto* panel = As<TSelectPanel>(c))
      // The panel's own buttons (lookup, delete, clear) are owned by it.
      for (int b = 0; b < panel->ComponentCount(); ++b) DoubleGlyph(As<TSpeedButton>(panel->Components(b)));
    else if (auto* speed = As<TSpeedButton>(c))
      DoubleGlyph(speed);
    else if (auto* bit = As<TBitBtn>(c))
      DoubleGlyph(bit);
  }
}

void TMzForm::FormShow(TObject* Sender) {
  if (TranslateOnShow) Translate(true);
}

void TMzForm::ConvertForm() {
  if (Converted) return;
  MzConverter->ConvertForm(this, "", true);
  Converted = true;
}

int TMzForm::MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  return MzConverter->MessageDlg(Msg, DlgType, Buttons);
}

AnsiString TMzForm::GetSystemCodePage() const { return MzConverter->SysCodePage(); }
AnsiString TMzForm::GetUICodePage() const { return MzConverter->UICodePage(); }
AnsiString TMzForm::GetDBCodePage() const { return MzConverter->DBCodePage(); }
Byte TMzForm::GetUIConvertMode() const { return MzConverter->UIMode(); }
Byte TMzForm::GetDataConvertMode() const { return MzConverter->DataMode(); }

void TMzForm::GetLangString(const AnsiString& Package, const AnsiString& Key, AnsiString& Value,
                            bool ConvertDefault, const AnsiString& Default) {
  AnsiString fallback = Default;
  if (ConvertDefault) fallback = VarToStr(MzConverter->ConvertUIValue(Variant(Default)));
  Value = dizo::GetLangMessage(LangController->DesignType, Package, Key, fallback);
}

void TMzForm::ApplyPackages(TComponent* Object, const std::vector<AnsiString>& Chain) {
  // Edition 5.0 has no language packages: its texts come from the local
  // data dictionary.
  if (EDITION == 50) return;
  LangController->ReadPackages(Object, Chain);
}

void TMzForm::TranslateObject(TComponent* Object, bool WithAncestors) {
  ApplyPackages(Object, ClassChainBelow(Object, {TForm::StaticClass(), TCustomForm::StaticClass()}));
}

void TMzForm::TranslateDataModule(TComponent* Object, bool WithAncestors) {
  ApplyPackages(Object, ClassChainBelow(Object, {TForm::StaticClass(), TCustomForm::StaticClass(),
                                                 TMzForm::StaticClass()}));
}

void TMzForm::Translate(bool WithAncestors) { TranslateObject(this, WithAncestors); }

#if EDITION == 50
Variant TMzForm::GetConverterObject() const {
  return MzConverter != nullptr ? Variant(MzConverter->ConverterObject()) : Variant();
}

void TMzForm::SetConverterObject(const Variant& Object) {
  if (MzConverter != nullptr) MzConverter->SetConverterObject(Object);
}
#endif

}  // namespace dizo
