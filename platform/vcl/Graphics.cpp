/*
 * Implements fonts, pens, brushes, bitmaps and a canvas in the Windows manner on top of Qt. The
 * tools hold plain values; a drawing method fetches the painter from the canvas's device, converts
 * the tools it needs and draws. A bitmap gives its canvas a device that points at its own image,
 * so the canvas must be flushed before the image is read or replaced. Solid fills may be held back
 * in the device, and text measurements, fonts and resource pictures are cached. The functions at
 * the end follow the Windows drawing calls, with a canvas as their HDC.
 */
#include "platform/vcl/Graphics.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPolygon>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/qt/CanvasDevice.h"
#include "platform/vcl/qt/FocusDots.h"
#include "platform/vcl/qt/KeptMenuItems.h"
#include "platform/vcl/qt/QtText.h"
#include "platform/vcl/qt/SolidFill.h"
#include "platform/vcl/qt/TextLine.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Qt conversions

namespace qt {

// An application that already exists is used as it is. Otherwise the platform variable has to be
// set before the QApplication is constructed, because Qt chooses its window system during
// construction.
void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  // Static because QApplication keeps referring to argc and argv for as long as it lives, which is
  // long after this function has returned.
  static int argc = 1;
  static char name[] = "zarada";
  static char* argv[] = {name, nullptr};
  // ZARADA_QPA names the window system for real windows (the test main
  // chooses the offscreen one).
  if (const char* qpa = std::getenv("ZARADA_QPA"); qpa != nullptr && *qpa != 0)
    setenv("QT_QPA_PLATFORM", qpa, 1);
  new QApplication(argc, argv);  // lives for the process, as the platform's application does
}

// Empty text, text too long for an int length and text that fails to convert all take the second
// route through a WideString.
QString ToQString(const AnsiString& text, UINT codePage) {
  // Every byte gives at most one UTF-16 unit: the text is converted into the
  // QString's own buffer. What does not convert (an unsupported code page)
  // goes the long way, which says why.
  if (!text.empty() && text.size() < std::size_t(INT_MAX)) {
    QString out(qsizetype(text.size()), Qt::Uninitialized);
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()),
                                      reinterpret_cast<char16_t*>(out.data()), int(out.size()));
    if (n > 0) {
      // The buffer had one unit per byte, which is too many for double-byte text: in code page 936
      // a Latin letter and one Chinese character are 3 bytes but 2 units, so the string is cut
      // from 3 to 2.
      out.truncate(n);
      return out;
    }
  }
  WideString w = AnsiToWide(text, codePage);
  return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

AnsiString FromQString(const QString& text, UINT codePage) {
  return WideToAnsi(WideString(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())),
                    codePage);
}

// Looks for a font made earlier from the same name, height, style, pitch and code page, and builds
// one if there is none. Colour and charset are not compared because nothing in the QFont is made
// from them; callers apply the colour through the painter's pen.
QFont ToQFont(const TFont& font) {
  EnsureApplication();
  static std::once_flag once;
  // The substitution table belongs to Qt and serves the whole process, so one filling is enough.
  // It has to be in place before the first font below is built.
  std::call_once(once, [] {
    const QString cjk = QStringLiteral("WenQuanYi Zen Hei");
    QFont::insertSubstitution(QStringLiteral("SimSun"), cjk);
    QFont::insertSubstitution(QStringView(u"宋体").toString(), cjk);
    QFont::insertSubstitution(QStringLiteral("NSimSun"), cjk);
    QFont::insertSubstitution(QStringLiteral("MingLiU"), cjk);
    QFont::insertSubstitution(QStringView(u"细明体").toString(), cjk);
    for (const char* face : {"MS Sans Serif", "Tahoma", "Arial", "MS Shell Dlg"})
      QFont::insertSubstitutions(QString::fromLatin1(face), {QStringLiteral("DejaVu Sans"), cjk});
  });
  // The last fonts made are kept: a paint asks for the same few again and
  // again, and a QFont copies for the cost of a reference. The name is read
  // in the process code page, which is part of what a font was made from.
  struct TMade {
    AnsiString name;
    UINT codePage;
    int height;
    unsigned style;
    TFontPitch pitch;
    QFont font;
  };
  // One list per thread, so it needs no lock.
  thread_local std::vector<TMade> made;
  const unsigned style = unsigned(font.Style().Bits());
  const UINT codePage = GetACP();
  for (const TMade& m : made)
    if (m.height == font.Height() && m.style == style && m.pitch == font.Pitch() && m.codePage == codePage &&
        m.name == font.Name())
      return m.font;
  QFont f(ToQString(font.Name(), CP_ACP));
  // The sign of the height is dropped, so -12 and 12 both give 12 pixels. A height of 0 becomes 1,
  // since Qt accepts only pixel sizes above zero.
  f.setPixelSize(std::max(1, std::abs(font.Height())));
  TFontStyles s = font.Style();
  f.setBold(s.Contains(fsBold));
  f.setItalic(s.Contains(fsItalic));
  f.setUnderline(s.Contains(fsUnderline));
  f.setStrikeOut(s.Contains(fsStrikeOut));
  if (font.Pitch() == fpFixed) f.setFixedPitch(true);
  // The list holds at most 8 fonts. The one made first goes, however recently it was used, because
  // a hit does not move an entry.
  if (made.size() >= 8) made.erase(made.begin());
  made.push_back({font.Name(), codePage, font.Height(), style, font.Pitch(), f});
  return f;
}

// System colours are looked up before the split into channels; their raw value is an index and not
// a colour.
QColor ToQColor(TColor color) {
  TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) {
  return RGB(Byte(color.red()), Byte(color.green()), Byte(color.blue()));
}

}  // namespace qt

namespace {

// Text measurements by font and text. Laying text out (shaping) is the
// costly part of measuring it, and windows measure the same captions in the
// same fonts again and again (labels sizing themselves, grids their
// columns); a measurement depends on nothing else, so it is kept. The table
// is emptied when it grows past its bound.
class TTextMeasures {
 public:
  // The width and height of text in font, as the callback measures it, for
  // the given layout flags and wrapping width (0: no wrapping).
  template <class Measure>
  std::pair<int, int> Get(const TFont& font, const AnsiString& text, unsigned flags, int wrapWidth,
                          Measure measure) {
    // The key spells out everything the result depends on. The separators keep neighbouring fields
    // apart: without the comma, height 1 with style 23 would read the same as height 12 with style
    // 3.
    std::string key;
    key.reserve(font.Name().size() + text.size() + 24);
    key += font.Name();
    key += '\x1f';
    key += std::to_string(font.Height()) + ',' + std::to_string(font.Style().Bits()) + ',' +
           std::to_string(int(font.Pitch())) + ',' + std::to_string(font.CodePage()) + ',' +
           std::to_string(flags) + ',' + std::to_string(wrapWidth);
    key += '\x1f';
    key += text;
    // Held to the end of the method, so a lookup and the insertion after it are one step for other
    // threads.
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = measures_.find(key); it != measures_.end()) return it->second;
    if (measures_.size() >= kMax) measures_.clear();
    // Runs with the mutex held, so the callback must not come back to this table: the mutex is not
    // recursive and the thread would wait for itself.
    const std::pair<int, int> m = measure();
    measures_.emplace(std::move(key), m);
    return m;
  }

 private:
  static constexpr std::size_t kMax = 8192;
  std::mutex mutex_;
  std::unordered_map<std::string, std::pair<int, int>> measures_;
};

TTextMeasures& TextMeasures() {
  static TTextMeasures measures;
  return measures;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours

TColor ColorToRGB(TColor color) {
  // A plain colour keeps its low 24 bits. A system colour is marked by a flag bit and carries its
  // index in the low byte.
  if ((color & clSystemColor) == 0) return color & 0xFFFFFF;
  // The classic Windows scheme.
  static const TColor kSystem[] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
      RGB(212, 208, 200)};
  // The table has 31 entries, so indexes 0 to 30 are found and a higher one gives black. Index 5,
  // for example, is white. The order of the entries is therefore fixed by the numbers of the
  // system colours.
  unsigned index = unsigned(color) & 0xFF;
  return index < std::size(kSystem) ? kSystem[index] : clBlack;
}

// Two charsets name a code page of their own; with any other the text is read in the process code
// page, so the result can differ between machines.
UINT CharsetCodePage(TFontCharset charset) {
  if (charset == GB2312_CHARSET) return 936;
  if (charset == CHINESEBIG5_CHARSET) return 950;
  return GetACP();
}

// ---------------------------------------------------------------------------
// Tools

VCL_IMPLEMENT_CLASS(TGraphicsObject)
VCL_IMPLEMENT_CLASS(TFont)
VCL_IMPLEMENT_CLASS(TPen)
VCL_IMPLEMENT_CLASS(TBrush)
VCL_IMPLEMENT_CLASS(TGraphic)
VCL_IMPLEMENT_CLASS(TBitmap)
VCL_IMPLEMENT_CLASS(TIcon)
VCL_IMPLEMENT_CLASS(TPicture)
VCL_IMPLEMENT_CLASS(TCanvas)

VCL_IMPLEMENT_ENUM(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
VCL_IMPLEMENT_ENUM(TFontPitch, "fpDefault", "fpVariable", "fpFixed")

VCL_PUBLISHED(TFont) {
  Prop("Charset", &TFont::Charset, &TFont::SetCharset, "TFontCharset");
  Prop("Color", &TFont::Color, &TFont::SetColor, "TColor");
  Prop("Height", &TFont::Height, &TFont::SetHeight);
  Prop("Name", &TFont::Name, &TFont::SetName, "TFontName");
  Prop("Pitch", &TFont::Pitch, &TFont::SetPitch);
  // Size and Height are two views of one stored field, height_: setting either changes the other.
  Prop("Size", &TFont::Size, &TFont::SetSize);
  Prop("Style", &TFont::Style, &TFont::SetStyle, "TFontStyles");
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

TFont::TFont() = default;

// Copies the fields directly and notifies once at the end, where the setters would notify for each
// difference. The OnChange handler of this font stays its own. A null source or one of another
// type fails the cast and goes to the base class.
void TFont::Assign(const TPersistent* source) {
  if (auto* f = dynamic_cast<const TFont*>(source)) {
    name_ = f->name_;
    charset_ = f->charset_;
    height_ = f->height_;
    style_ = f->style_;
    color_ = f->color_;
    pitch_ = f->pitch_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

bool TFont::operator==(const TFont& o) const {
  return name_ == o.name_ && charset_ == o.charset_ && height_ == o.height_ && style_ == o.style_ &&
         color_ == o.color_ && pitch_ == o.pitch_;
}

// Setting the value a font already has does nothing, so OnChange fires on real changes. The pen
// and brush setters below differ: they notify on each call.
#define VCL_FONT_SETTER(Setter, Type, field) \
  void TFont::Setter(Type v) {               \
    if (field == v) return;                  \
    field = v;                               \
    Changed();                               \
  }
VCL_FONT_SETTER(SetName, const AnsiString&, name_)
VCL_FONT_SETTER(SetCharset, TFontCharset, charset_)
VCL_FONT_SETTER(SetHeight, int, height_)
VCL_FONT_SETTER(SetStyle, TFontStyles, style_)
VCL_FONT_SETTER(SetColor, TColor, color_)
VCL_FONT_SETTER(SetPitch, TFontPitch, pitch_)
#undef VCL_FONT_SETTER

int TFont::Size() const { return -(height_ * 72 - (height_ < 0 ? 48 : -48)) / 96; }
// Converts points to pixels at 96 per inch and stores them as a negative height. The 36 is half of
// 72, for rounding: size 9 gives -(864 + 36) / 72 = -12.5, cut to -12. Size() leads back: (864 +
// 48) / 96 is 9.5, cut to 9.
void TFont::SetSize(int size) { SetHeight(-(size * 96 + 36) / 72); }

void TPen::Assign(const TPersistent* source) {
  if (auto* p = dynamic_cast<const TPen*>(source)) {
    color_ = p->color_;
    width_ = p->width_;
    style_ = p->style_;
    mode_ = p->mode_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}
void TPen::SetColor(TColor c) {
  color_ = c;
  Changed();
}
void TPen::SetWidth(int w) {
  // Zero and negative widths become 1, so the drawing code can rely on a pen at least one pixel
  // wide.
  width_ = std::max(1, w);
  Changed();
}
void TPen::SetStyle(TPenStyle s) {
  style_ = s;
  Changed();
}
void TPen::SetMode(TPenMode m) {
  mode_ = m;
  Changed();
}

void TBrush::Assign(const TPersistent* source) {
  if (auto* b = dynamic_cast<const TBrush*>(source)) {
    color_ = b->color_;
    style_ = b->style_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}
// Code that wants a clear brush must set the style after the colour. A hatched brush keeps its
// pattern, since bsClear alone is replaced.
void TBrush::SetColor(TColor c) {
  color_ = c;
  if (style_ == bsClear) style_ = bsSolid;  // as on the platform: a colour makes the brush solid
  Changed();
}
void TBrush::SetStyle(TBrushStyle s) {
  style_ = s;
  Changed();
}

// ---------------------------------------------------------------------------
// Bitmaps

namespace {
// A static inside a function is built on first use, so the folder can be set or read while other
// statics are still being initialised.
AnsiString& ResourceFolderRef() {
  static AnsiString folder;
  return folder;
}
// The monochrome flag outranks the pixel format. The 24-bit layout stores blue, green, red in
// memory, the byte order that code working on Windows scan lines expects; the remaining formats
// are all kept as 32-bit pixels.
QImage::Format FormatOf(TPixelFormat f, bool mono) {
  if (mono) return QImage::Format_Mono;
  if (f == pf24bit) return QImage::Format_BGR888;
  return QImage::Format_RGB32;
}
}  // namespace

void SetResourceFolder(const AnsiString& folder) { ResourceFolderRef() = folder; }
// A folder that was set wins, then "resources" beside the running executable. If the link cannot
// be read, the result is a relative path, which depends on the current directory.
AnsiString ResourceFolder() {
  if (!ResourceFolderRef().empty()) return ResourceFolderRef();
  // The overload with an error code reports a failure here instead of throwing.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? AnsiString("resources") : (exe.parent_path() / "resources").string();
}

TBitmap::TBitmap() : image_(std::make_unique<TBitmapImage>()) {}
TBitmap::~TBitmap() { Flush(); }

// Ends the canvas's drawing before the image is read, replaced or destroyed. It is const because
// reading methods such as SaveToFile and TransparentColor need it too. Without a canvas or a
// device nothing can be outstanding.
void TBitmap::Flush() const {
  if (canvas_ && canvas_->Device() != nullptr) canvas_->Device()->End();
}

int TBitmap::Width() const { return image_->image.width(); }
int TBitmap::Height() const { return image_->image.height(); }
bool TBitmap::Empty() const { return image_->image.isNull(); }
void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

// Keeps the old picture at the top left. Growing from 10 by 10 to 20 by 10 leaves columns 10 to 19
// white; shrinking cuts off the right and the bottom. An unchanged size returns early, without a
// notification.
void TBitmap::SetSize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == Width() && h == Height()) return;
  Flush();
  QImage next;
  if (w > 0 && h > 0) {
    next = QImage(w, h, FormatOf(pixelFormat_, monochrome_));
    next.fill(Qt::white);
    if (!image_->image.isNull()) {
      // Scoped to this block so that the painter has finished with the new image before that image
      // is moved away.
      QPainter p(&next);
      p.drawImage(0, 0, image_->image);
    }
  }
  image_->image = std::move(next);
  if (OnChange) OnChange(this);
}

// Both sides are flushed: the source so that its latest drawing is in the copy, this one because
// its image is about to be replaced. The format fields come along with the pixels, so no
// conversion is needed to keep them in agreement.
void TBitmap::Assign(const TPersistent* source) {
  if (auto* b = dynamic_cast<const TBitmap*>(source)) {
    b->Flush();
    Flush();
    image_->image = b->image_->image.copy();
    transparentColor_ = b->transparentColor_;
    monochrome_ = b->monochrome_;
    pixelFormat_ = b->pixelFormat_;
    SetTransparent(b->Transparent());
    return;
  }
  TGraphic::Assign(source);
}

// The canvas and its device are made on first use. The device is checked separately, because
// ReleaseDevice or HandOverDevice can leave the canvas without one.
TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>();
  if (canvas_->Device() == nullptr) {
    auto dev = std::make_unique<TCanvasDevice>();
    // Points at the image member itself and not at its pixels, so the methods that put a new
    // picture into that member leave the pointer valid.
    dev->image = &image_->image;
    canvas_->SetDevice(std::move(dev));
  }
  return canvas_.get();
}

void TBitmap::LoadFromFile(const AnsiString& fileName) {
  if (!std::filesystem::exists(fileName)) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  // Decoded into a local first: if the file is not a picture, the exception leaves the bitmap as
  // it was.
  QImage img;
  if (!img.load(QString::fromLocal8Bit(fileName.c_str())))
    throw EInvalidGraphic("Bitmap image is not valid: \"" + fileName + "\"");
  Flush();
  image_->image = img.convertToFormat(FormatOf(pixelFormat_, monochrome_));
  if (OnChange) OnChange(this);
}

void TBitmap::SaveToFile(const AnsiString& fileName) const {
  Flush();
  if (!image_->image.save(QString::fromLocal8Bit(fileName.c_str())))
    throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

namespace {

// The decoded picture of a resource file, kept with its file's version.
QImage ResourceImage(const std::string& fileName) {
  struct TDecoded {
    TFileVersion Version;
    bool Settled = false;
    QImage Image;
  };
  static std::mutex mutex;
  static std::unordered_map<std::string, TDecoded> decoded;
  constexpr std::size_t kMaxImages = 512;
  // The time is taken before the version and the version before the decoding. If the file changes
  // while it is being decoded, the stored version is the older one, the next lookup finds a
  // mismatch and the file is decoded again.
  const long long seenAt = TFileVersion::Now();
  const TFileVersion version = TFileVersion::Of(fileName);
  {
    // Served only when the entry is settled and the file still has the stored version; an
    // unsettled entry is decoded again on the next call.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = decoded.find(fileName);
        it != decoded.end() && it->second.Settled && it->second.Version == version)
      return it->second.Image;
  }
  // Decoded outside the lock, so a slow file does not hold up other threads. Two threads may
  // decode the same file at once; the later one simply replaces the entry.
  QImage img;
  if (!img.load(QString::fromLocal8Bit(fileName.c_str())))
    throw EInvalidGraphic("Bitmap image is not valid: \"" + fileName + "\"");
  std::lock_guard<std::mutex> lock(mutex);
  if (decoded.size() >= kMaxImages) decoded.clear();
  decoded[fileName] = TDecoded{version, version.Settled(seenAt), img};
  return img;
}

}  // namespace

// Gives an empty string for a handle without a module. The program itself, by 0 or by its own
// handle, uses the folder that can be set; any other module uses "resources" beside its own file,
// whatever folder was set.
AnsiString ResourceFolder(HINSTANCE instance) {
  const AnsiString module = GetModuleFileName(instance);
  if (module.empty()) return AnsiString();
  if (instance == 0 || module == GetModuleFileName(0)) return ResourceFolder();
  return (std::filesystem::path(module).parent_path() / "resources").string();
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const AnsiString& name) {
  // The name is joined to a folder below, so separators and ".." are refused: a resource name must
  // not lead out of that folder.
  if (name.empty() || name.find_first_of("/\\") != AnsiString::npos || name.find("..") != AnsiString::npos)
    throw EInvalidGraphic("Resource " + name + " not found");
  const AnsiString folder = ResourceFolder(instance);
  if (folder.empty()) throw EInvalidGraphic("Resource " + name + " not found: no module at that handle");
  std::filesystem::path dir(folder);
  // Tried in this order, and the first file that exists decides. If it does not decode,
  // ResourceImage throws and the remaining extensions are not tried. Both spellings are listed
  // because file names here can differ by case.
  for (const char* ext : {".bmp", ".BMP", ".png"}) {
    auto p = dir / (name + ext);
    if (!std::filesystem::exists(p)) continue;
    // A module's pictures are decoded once and shared (the image data is
    // copied on write); a file that changed is decoded again.
    const QImage img = ResourceImage(p.string());
    Flush();
    image_->image = img.convertToFormat(FormatOf(pixelFormat_, monochrome_));
    if (OnChange) OnChange(this);
    return;
  }
  throw EInvalidGraphic("Resource " + name + " not found");
}

// Turns the picture into light greys in place, leaving pixels of the colour keep untouched. That
// colour is compared as plain RGB and is not resolved through ColorToRGB.
void FadeToGrey(TBitmap& bitmap, TColor keep) {
  if (bitmap.Empty()) return;
  bitmap.Flush();
  QImage& image = bitmap.image_->image;
  // Paletted pictures take colour indexes: their pixels are set by colour.
  const bool indexed = image.colorCount() > 0 || image.depth() < 8;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = image.pixel(x, y);
      const TColor c = RGB(Byte(qRed(px)), Byte(qGreen(px)), Byte(qBlue(px)));
      if (c == keep) continue;
      // The weights add up to 100, so grey stays within 0 to 255, and the next line squeezes that
      // into 128 to 255. Black becomes 128, white 128 + 127 = 255, and pure red has grey 7650 /
      // 100 = 76 and becomes 166.
      const int grey = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
      const int light = 128 + grey / 2;
      if (indexed)
        image.setPixelColor(x, y, QColor(light, light, light));
      else
        image.setPixel(x, y, qRgb(light, light, light));
    }
}

// A colour that was set wins. Otherwise the corner pixel is read anew on each call, so drawing
// over that corner changes which colour counts as transparent. An empty bitmap has no pixel to
// read and answers clDefault.
TColor TBitmap::TransparentColor() const {
  if (transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  Flush();
  return qt::FromQColor(image_->image.pixelColor(0, Height() - 1));
}

void TBitmap::SetMonochrome(bool m) {
  if (m == monochrome_) return;
  Flush();
  monochrome_ = m;
  if (!Empty()) image_->image = image_->image.convertToFormat(FormatOf(pixelFormat_, monochrome_));
}

void TBitmap::SetPixelFormat(TPixelFormat f) {
  if (f == pixelFormat_) return;
  Flush();
  pixelFormat_ = f;
  // Kept in step before the conversion, because FormatOf looks at this flag first: left set, it
  // would turn a switch to pf24bit into a one-bit image.
  monochrome_ = f == pf1bit;
  if (!Empty()) image_->image = image_->image.convertToFormat(FormatOf(pixelFormat_, monochrome_));
}

// Row 0 is the top row. Asking for a writable line makes Qt separate the pixels from any copy that
// shares them, so writing here does not alter a cached picture. The pointer lasts until the image
// is replaced.
Byte* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= Height())
    throw EInvalidGraphic("Scan line index out of range (" + std::to_string(row) + ")");
  Flush();
  return image_->image.scanLine(row);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& r) const {
  QPainter* p = canvas.Device() != nullptr ? canvas.Device()->Painter() : nullptr;
  if (p == nullptr || Empty()) return;
  Flush();
  QRect target(r.Left, r.Top, r.Width(), r.Height());
  if (Transparent()) {
    // Works on a converted copy, so the bitmap keeps its own pixels and format.
    QImage img = image_->image.convertToFormat(QImage::Format_ARGB32);
    // Compared without the alpha byte: a pixel 0xFFC0C0C0 matches the key 0xC0C0C0 and is set to
    // 0, which is fully transparent. All other pixels stay opaque.
    const QRgb key = qt::ToQColor(TransparentColor()).rgb() & 0xFFFFFF;
    const int width = img.width();
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < width; ++x)
        if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    p->drawImage(target, img);
  } else {
    p->drawImage(target, image_->image);
  }
}

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {}
TPicture::~TPicture() = default;
// The null test comes first because a cast of null also gives null, and the call would end in the
// base class instead of emptying the picture.
void TPicture::Assign(const TPersistent* source) {
  // Assigning nothing empties the picture, as on the platform.
  if (source == nullptr) {
    const TBitmap empty;
    return bitmap_->Assign(&empty);
  }
  if (auto* p = dynamic_cast<const TPicture*>(source)) return bitmap_->Assign(p->bitmap_.get());
  if (auto* b = dynamic_cast<const TBitmap*>(source)) return bitmap_->Assign(b);
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------
// Canvas

namespace {
QPen MakePen(TPen& pen) {
  if (pen.Style() == psClear) return QPen(Qt::NoPen);
  QPen p(qt::ToQColor(pen.Color()));
  p.setWidth(pen.Width());
  // Indexed by the value of the pen style, so the order must match the enumeration, and a new
  // style needs an entry here.
  static const Qt::PenStyle kStyles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                         Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
  p.setStyle(kStyles[pen.Style()]);
  return p;
}
Qt::BrushStyle BrushStyleOf(TBrush& brush) {
  // Indexed by the value of the brush style, in the order of its enumeration.
  static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                           Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
  return kStyles[brush.Style()];
}
QBrush MakeBrush(TBrush& brush) { return QBrush(qt::ToQColor(brush.Color()), BrushStyleOf(brush)); }
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The painter of the canvas set up with its current tools, or nullptr.
QPainter* Prepared(TCanvas& c, bool withPen, bool withBrush) {
  // Pen, brush and composition are set on each call, so a drawing does not depend on what the
  // previous one left in the painter. Text methods ask for neither tool and set the pen from the
  // font's colour afterwards.
  TCanvasDevice* d = c.Device();
  QPainter* p = d != nullptr ? d->Painter() : nullptr;
  if (p == nullptr) return nullptr;
  p->setPen(withPen ? MakePen(*c.Pen()) : QPen(Qt::NoPen));
  p->setBrush(withBrush ? MakeBrush(*c.Brush()) : QBrush(Qt::NoBrush));
  p->setCompositionMode(c.Pen()->Mode() == pmXor || c.Pen()->Mode() == pmNot
                            ? QPainter::RasterOp_SourceXorDestination
                            : QPainter::CompositionMode_SourceOver);
  return p;
}
}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

bool TCanvas::HandleAllocated() const { return device_ != nullptr; }
void TCanvas::SetDevice(std::unique_ptr<TCanvasDevice> device) { device_ = std::move(device); }
// Leaves the canvas without a device; its drawing methods then put nothing on any surface until
// SetDevice supplies another.
std::unique_ptr<TCanvasDevice> TCanvas::ReleaseDevice() {
  // Whoever takes the device back finds everything drawn.
  if (device_) device_->DrawPendingFill();
  return std::move(device_);
}

// Unlike ReleaseDevice this does not draw the held fills first: they travel with the device, still
// pending.
std::unique_ptr<TCanvasDevice> TCanvas::HandOverDevice() { return std::move(device_); }

// Without clipping the whole surface is the clip. A fractional clip is rounded outwards to whole
// pixels.
TRect TCanvas::ClipRect() const {
  QPainter* p = device_ ? device_->Painter() : nullptr;
  if (p == nullptr) return {};
  QRect r = p->hasClipping() ? p->clipBoundingRect().toAlignedRect()
                             : QRect(0, 0, p->device()->width(), p->device()->height());
  // Right and bottom are exclusive, while QRect::right() names the last pixel inside. A surface
  // 100 wide gives 0 to 100, where right() would give 99.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

namespace {
// EnablePaintSavings: fills held back, lines drawn from kept layouts, focus
// dots inverted directly (off, every drawing is Qt's, to compare the two).
std::atomic<bool> paintSavings{true};
}  // namespace

// Switches all the shortcuts together, so that a comparison sees either all of them or plain Qt
// drawing. Relaxed ordering is enough, since the flag publishes no other data.
void EnablePaintSavings(bool on) {
  paintSavings.store(on, std::memory_order_relaxed);
  qt::EnableTextStamps(on);
  qt::EnableDirectFills(on);
  qt::EnableKeptMenuItems(on);
}
long KeptTextCopies() { return qt::TextStampCopies(); }

// Puts the rectangle in the device's list of held fills instead of painting it at once. With the
// savings off it takes the same route but draws the list immediately.
void TCanvas::FillRect(const TRect& r) {
  TCanvasDevice* d = device_.get();
  if (d == nullptr) return;
  const QRect rect = ToQRect(r);
  // An inverting fill needs the pixels beneath it and a hatched one lets them show through, so
  // neither may cause earlier fills to be dropped.
  const bool xorMode = pen_.Mode() == pmXor || pen_.Mode() == pmNot;
  // Fills held back that this one covers with an opaque colour never show.
  if (d->pendingCount > 0 && brush_.Style() == bsSolid && !xorMode) d->DropCovered(rect);
  const bool held = paintSavings.load(std::memory_order_relaxed);
  QPainter* p = held ? d->OpenPainter() : Prepared(*this, false, true);
  if (p == nullptr) return;
  // A fill takes its brush along: of the tools only the pen's mode matters
  // to it (every drawing that uses the painter's pen or brush sets them).
  const QPainter::CompositionMode mode =
      xorMode ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver;
  // Fills held in another composition are drawn in it before it changes.
  if (d->pendingCount > 0 && d->pendingMode != mode) d->DrawPendingFill();
  p->setCompositionMode(mode);
  // A clear brush adds nothing to the list.
  if (brush_.Style() != bsClear) d->Hold(rect, qt::ToQColor(brush_.Color()), BrushStyleOf(brush_), mode);
  if (!held) d->DrawPendingFill();
}

// The caller promises to paint the whole of this area itself. If part of it stays unpainted, the
// background that was dropped is missing there.
void TCanvas::DropHeldFill(const TRect& covered) {
  if (device_ && device_->pendingCount > 0 && paintSavings.load(std::memory_order_relaxed))
    device_->DropCovered(ToQRect(covered));
}

// Uses the brush's colour and leaves the pen's colour and width out of it. The frame is one pixel
// thick and lies inside r: for 0, 0 to 100, 50 the right side is column 99 and the bottom is row
// 49.
void TCanvas::FrameRect(const TRect& r) {
  QPainter* p = Prepared(*this, false, false);
  if (p == nullptr || r.Width() <= 0 || r.Height() <= 0) return;
  const QColor c = qt::ToQColor(brush_.Color());
  const qt::TSolidRect sides[] = {{QRect(r.Left, r.Top, r.Width(), 1), c},
                                  {QRect(r.Left, r.Bottom - 1, r.Width(), 1), c},
                                  {QRect(r.Left, r.Top, 1, r.Height()), c},
                                  {QRect(r.Right - 1, r.Top, 1, r.Height()), c}};
  qt::FillSolids(*p, sides);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  QPainter* p = Prepared(*this, true, brush_.Style() != bsClear);
  if (p == nullptr) return;
  // The platform's rectangle excludes the right and bottom edges.
  int w = pen_.Style() == psClear ? 0 : pen_.Width();
  if (w > 0) {
    if (brush_.Style() != bsClear) p->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), MakeBrush(brush_));
    p->setBrush(Qt::NoBrush);
    // Qt centres the stroke on the path, so the path is moved in by half the pen's width to keep
    // the stroke inside. From 0 to 10 with a pen of 1 it starts at 0.5 and is 9 long, and the
    // stroke covers 0 to 10. The interior was filled above, which is why the brush is switched off
    // first.
    p->drawRect(QRectF(x1 + w / 2.0, y1 + w / 2.0, x2 - x1 - w, y2 - y1 - w));
  } else {
    p->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), MakeBrush(brush_));
  }
}

// A one-pixel outline lands on the pixel after the given width, so each side is one shorter: from
// 0 to 10 the width passed is 9 and the outline stays within columns 0 to 9.
void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  QPainter* p = Prepared(*this, true, brush_.Style() != bsClear);
  if (p != nullptr) p->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  QPainter* p = Prepared(*this, true, brush_.Style() != bsClear);
  if (p == nullptr || points.empty()) return;
  QPolygon poly;
  for (auto& pt : points) poly << QPoint(pt.x, pt.y);
  p->drawPolygon(poly);
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  QPainter* p = Prepared(*this, true, false);
  // Checked before the painter, because the last point is read below even when there is nothing to
  // draw on.
  if (points.empty()) return;
  if (p != nullptr) {
    QPolygon poly;
    for (auto& pt : points) poly << QPoint(pt.x, pt.y);
    p->drawPolyline(poly);
  }
  penPos_ = points.back();
}

void TCanvas::LineTo(int x, int y) {
  QPainter* p = Prepared(*this, true, false);
  if (p != nullptr) {
    // The platform leaves the end point out.
    QLineF line(penPos_.x, penPos_.y, x, y);
    // Shortened by one pixel along its own direction: from 0 to 10 on a row the length drops from
    // 10 to 9 and the line stops at pixel 9. A line of no length has no direction to shorten. The
    // half pixel added when drawing aims at pixel centres.
    if (line.length() > 0) line.setLength(line.length() - 1);
    p->drawLine(line.p1() + QPointF(0.5, 0.5), line.p2() + QPointF(0.5, 0.5));
  }
  // Moved to the full end point, even without a painter, so that the next LineTo starts exactly
  // there.
  penPos_ = {x, y};
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  // No text draws nothing and moves the pen nowhere (an edit draws the
  // parts before, in and after its selection, mostly empty).
  if (text.empty()) {
    penPos_ = {x, y};
    return;
  }
  QPainter* p = Prepared(*this, false, false);
  QFont f = qt::ToQFont(font_);
  QFontMetrics fm(f);
  // The same width sizes the background and advances the pen, so pieces of a line drawn one after
  // another at the pen's position join without a gap.
  const int w = TextWidth(text);
  if (p != nullptr) {
    QString s = qt::ToQString(text, font_.CodePage());
    if (brush_.Style() != bsClear) p->fillRect(QRect(x, y, w, fm.height()), MakeBrush(brush_));
    p->setFont(f);
    p->setPen(qt::ToQColor(font_.Color()));
    // The line is drawn from its kept layout where it can be.
    const QPoint at(x, y + fm.ascent());
    if (!paintSavings.load(std::memory_order_relaxed) || !qt::DrawTextAt(*p, at, s)) p->drawText(at, s);
  }
  penPos_ = {x + w, y};
}

// Fills the whole of r, however short the text is, and cuts off text reaching beyond it. Unlike
// TextOut it leaves the pen position alone.
void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text) {
  QPainter* p = Prepared(*this, false, false);
  if (p == nullptr) return;
  if (brush_.Style() != bsClear) p->fillRect(ToQRect(r), MakeBrush(brush_));
  p->save();
  // Intersected with the clip already in force, so the text cannot escape an outer limit. The
  // surrounding save and restore bring the old clip back.
  p->setClipRect(ToQRect(r), Qt::IntersectClip);
  QFont f = qt::ToQFont(font_);
  p->setFont(f);
  p->setPen(qt::ToQColor(font_.Color()));
  p->drawText(QPoint(x, y + QFontMetrics(f).ascent()), qt::ToQString(text, font_.CodePage()));
  p->restore();
}

int TCanvas::TextWidth(const AnsiString& text) {
  // DrawText stores its entries with a wrapping width of at least 1, so the 0 used here keeps the
  // two kinds apart, and the height of 0 stored below is never taken for a measured one.
  return TextMeasures()
      .Get(font_, text, 0, 0,
           [&] {
             qt::EnsureApplication();
             return std::pair<int, int>(
                 QFontMetrics(qt::ToQFont(font_)).horizontalAdvance(qt::ToQString(text, font_.CodePage())),
                 0);
           })
      .first;
}

// The text is ignored: the answer is the height of one line in the current font, even for empty
// text or text with line breaks.
int TCanvas::TextHeight(const AnsiString&) {
  qt::EnsureApplication();
  return QFontMetrics(qt::ToQFont(font_)).height();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  QPainter* p = Prepared(*this, false, false);
  if (p == nullptr) return;
  // The dots are inverted directly where they can be.
  if (paintSavings.load(std::memory_order_relaxed) && qt::InvertFocusDots(*p, ToQRect(r))) return;
  qt::DrawFocusOutline(*p, ToQRect(r));
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
  if (graphic == nullptr || graphic->Empty()) return;
  graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* graphic) {
  if (graphic != nullptr && !graphic->Empty()) graphic->Draw(*this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
  QPainter* p = Prepared(*this, false, false);
  if (p == nullptr) return;
  QRect target = ToQRect(dest);
  // These two modes do not look at the source, so they are settled before it is required to have
  // an image.
  switch (copyMode_) {
    case cmBlackness:
      p->fillRect(target, Qt::black);
      return;
    case cmWhiteness:
      p->fillRect(target, Qt::white);
      return;
    default:
      break;
  }
  TCanvasDevice* sd = source.Device();
  if (sd == nullptr || sd->image == nullptr) return;  // only bitmaps can be read back
  // Ends the drawing on the source so that its image is complete before it is copied.
  sd->End();
  QImage part = sd->image->copy(ToQRect(src)).convertToFormat(QImage::Format_RGB32);
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  switch (copyMode_) {
    case cmSrcAnd:
      mode = QPainter::RasterOp_SourceAndDestination;
      break;
    case cmSrcInvert:
      mode = QPainter::RasterOp_SourceXorDestination;
      break;
    case cmSrcPaint:
      mode = QPainter::RasterOp_SourceOrDestination;
      break;
    case cmNotSrcCopy:
      mode = QPainter::RasterOp_NotSource;
      break;
    default:
      break;
  }
  p->save();
  p->setCompositionMode(mode);
  // Source and target may differ in size; the part is then stretched, so 10 by 10 pixels copied to
  // 20 by 20 appear doubled.
  p->drawImage(target, part);
  p->restore();
}

// Answers clNone for a canvas with no image behind it, such as a window's, and for a point outside
// the image. Drawing is ended first so that the pixel just painted is the one read.
TColor TCanvas::Pixels(int x, int y) {
  if (!device_ || device_->image == nullptr) return clNone;
  device_->End();
  if (!device_->image->valid(x, y)) return clNone;
  return qt::FromQColor(device_->image->pixelColor(x, y));
}

// Writes into the image directly, so neither the pen's mode nor a clip applies. Points outside the
// image are ignored.
void TCanvas::SetPixel(int x, int y, TColor c) {
  if (!device_ || device_->image == nullptr) return;
  device_->End();
  if (device_->image->valid(x, y)) device_->image->setPixelColor(x, y, qt::ToQColor(c));
}

// ---------------------------------------------------------------------------
// Drawing routines

int DrawText(HDC dc, const AnsiString& text, int count, TRect& rect, UINT flags) {
  if (dc == nullptr) return 0;
  qt::EnsureApplication();
  // A negative count, or one beyond the end, takes the whole text. The count is in bytes, so a
  // two-byte character uses up 2 of it.
  AnsiString part = count < 0 || size_t(count) >= text.size() ? text : text.substr(0, size_t(count));
  TFont& font = *dc->Font();
  int align = 0;
  align |= (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical placement applies to single lines alone; text that may take several lines starts at
  // the top.
  if (flags & DT_SINGLELINE)
    align |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  else
    align |= Qt::AlignTop;
  if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) align |= Qt::TextWordWrap;
  if (flags & DT_SINGLELINE) align |= Qt::TextSingleLine;
  if (flags & DT_EXPANDTABS) align |= Qt::TextExpandTabs;
  if (!(flags & DT_NOPREFIX)) align |= Qt::TextShowMnemonic;
  QRect r = ToQRect(rect);
  // Measures without drawing: left and top stay, and right and bottom are moved to fit the text.
  if (flags & DT_CALCRECT) {
    // With word breaks the incoming width of the rectangle is the limit, raised to at least 1.
    // Otherwise 100000 stands for a line without limit.
    const int wrap = (flags & DT_WORDBREAK) ? std::max(1, r.width()) : 100000;
    // Alignment does not change the size of the text, so it is left out of the key and a centred
    // and a left-aligned caption share one measurement.
    const int layout = align & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom);
    const auto [width, height] = TextMeasures().Get(font, part, unsigned(layout), wrap, [&] {
      const QFontMetrics fm(qt::ToQFont(font));
      const QRect b =
          fm.boundingRect(QRect(0, 0, wrap, 100000), layout, qt::ToQString(part, font.CodePage()));
      // At least one line high, so empty text still reserves a row.
      return std::pair<int, int>(b.width(), std::max(b.height(), fm.height()));
    });
    rect.Right = rect.Left + width;
    rect.Bottom = rect.Top + height;
    return rect.Bottom - rect.Top;
  }
  QFont f = qt::ToQFont(font);
  QFontMetrics fm(f);
  QString s = qt::ToQString(part, font.CodePage());
  if ((flags & DT_END_ELLIPSIS) && fm.horizontalAdvance(s) > r.width()) {
    if (!(flags & DT_NOPREFIX)) {
      // Resolves the prefixes before the text is shortened. "&Save && exit" first has its double
      // sign swapped for a marker, then loses the single one, and the marker becomes a plain sign
      // again: "Save & exit". The mnemonic flag is then cleared, as any sign left is to be shown.
      s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
      s.remove(QChar('&'));
      s.replace(QChar(1), QChar('&'));
      align &= ~Qt::TextShowMnemonic;
    }
    s = fm.elidedText(s, Qt::ElideRight, r.width());
  }
  TCanvasDevice* d = dc->Device();
  // The last fill held back, where it lays one opaque colour over what it
  // covers: the line need not read that it lies on it.
  std::optional<qt::TSolidRect> ground;
  if (d != nullptr && d->pendingCount > 0) {
    const std::size_t last = std::size_t(d->pendingCount - 1);
    // A hatched, inverting or translucent fill leaves pixels that depend on what was there before,
    // so it cannot count as a known ground. The entry is copied here, before the painter is
    // fetched, and so does not rely on the list staying as it is.
    if (d->pendingStyle[last] == Qt::SolidPattern && d->pendingMode == QPainter::CompositionMode_SourceOver &&
        d->pending[last].color.alpha() == 255)
      ground = d->pending[last];
  }
  QPainter* p = d != nullptr ? d->Painter() : nullptr;
  // With no painter the height the text would take is still returned, so callers can go on with
  // their layout.
  if (p == nullptr) return fm.boundingRect(r, align, s).height();
  // A single line from its kept layout takes the font and pen (which every
  // drawing sets for itself) and clips only where its glyphs reach out of
  // the rectangle: the painter need not be saved and restored around it.
  if ((flags & DT_SINGLELINE) && paintSavings.load(std::memory_order_relaxed) &&
      p->backgroundMode() == Qt::TransparentMode) {
    // The line takes of the pen only its colour; a font or pen it already
    // has is not set again (the cells of a grid draw in the same ones).
    if (!(p->font() == f)) p->setFont(f);
    const QColor color = qt::ToQColor(font.Color());
    const QPen& pen = p->pen();
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != color)
      p->setPen(color);
    // If the line cannot be drawn this way, control falls through to the general path, which sets
    // the font, the pen and the clip for itself.
    QRect used;
    if (qt::DrawTextLine(*p, r, align, s, &used, !(flags & DT_NOCLIP), ground ? &*ground : nullptr))
      return used.height();
  }
  // The clip set below must not outlast this call, so the painter's state is saved around the
  // drawing.
  p->save();
  if (dc->Brush()->Style() != bsClear) p->setBackgroundMode(Qt::TransparentMode);
  p->setFont(f);
  p->setPen(qt::ToQColor(font.Color()));
  if (!(flags & DT_NOCLIP)) p->setClipRect(r, Qt::IntersectClip);
  QRect used;
  // A single line is drawn from its kept layout where it can be.
  if (!(flags & DT_SINGLELINE) || !qt::DrawTextLine(*p, r, align, s, &used)) p->drawText(r, align, s, &used);
  p->restore();
  return used.height();
}

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  TPen* pen = canvas.Pen();
  TColor oldColor = pen->Color();
  int oldWidth = pen->Width();
  pen->SetWidth(1);
  // The lines need the last pixel inside, so right and bottom are made inclusive here and
  // exclusive again at the end. With a width of 1, 0, 0, 100, 50 goes to 99, 49, is inset to 1, 1,
  // 98, 48 and comes back as 1, 1, 99, 49.
  rect.Bottom--;
  rect.Right--;
  // A solid pen draws the two corners' lines as the pixels a polyline of
  // it covers, filled as rows and columns.
  const bool lines = paintSavings.load(std::memory_order_relaxed) && canvas.Device() != nullptr &&
                     (pen->Style() == psSolid || pen->Style() == psInsideFrame) && pen->Mode() != pmXor &&
                     pen->Mode() != pmNot;
  for (int i = 0; i < width; ++i) {
    const TRect& r = rect;
    // Checked for each ring, since the rectangle shrinks as the loop runs; one with no width or
    // height left goes through Polyline.
    QPainter* p = lines && r.Right > r.Left && r.Bottom > r.Top ? canvas.Device()->Painter() : nullptr;
    pen->SetColor(topColor);
    if (p != nullptr) {
      // An earlier drawing may have left the painter inverting, and this path does not go through
      // Prepared.
      p->setCompositionMode(QPainter::CompositionMode_SourceOver);
      const QColor tl = qt::ToQColor(topColor), br = qt::ToQColor(bottomColor);
      // The bottom and right sides come last, so the top-right and bottom-left corners get the
      // bottom colour, as they do with the two polylines below.
      const qt::TSolidRect sides[] = {{QRect(r.Left, r.Top, 1, r.Bottom - r.Top + 1), tl},
                                      {QRect(r.Left, r.Top, r.Right - r.Left + 1, 1), tl},
                                      {QRect(r.Right, r.Top, 1, r.Bottom - r.Top + 1), br},
                                      {QRect(r.Left - 1, r.Bottom, r.Right - r.Left + 2, 1), br}};
      qt::FillSolids(*p, sides);
      pen->SetColor(bottomColor);
      // Polyline would leave the pen at this point, so the direct path puts it there too.
      canvas.SetPenPos({r.Left - 1, r.Bottom});
    } else {
      canvas.Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
      pen->SetColor(bottomColor);
      canvas.Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left - 1, r.Bottom}});
    }
    InflateRect(rect, -1, -1);
  }
  rect.Bottom++;
  rect.Right++;
  // Only colour and width were changed on the caller's pen, so only these are put back.
  pen->SetColor(oldColor);
  pen->SetWidth(oldWidth);
}

BOOL DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags) {
  if (dc == nullptr) return 0;
  TCanvasDevice* d = dc->Device();
  const bool held = paintSavings.load(std::memory_order_relaxed);
  QPainter* p = d == nullptr ? nullptr : held ? d->OpenPainter() : d->Painter();
  // The sides, filled in their order at the end.
  qt::TSolidRect lines[8];
  std::size_t count = 0;
  auto line = [&](int x, int y, int w, int h, TColor c) {
    lines[count++] = {QRect(x, y, w, h), qt::ToQColor(c)};
  };
  // Collects the sides of the current rectangle that the flags ask for and returns the rectangle
  // moved in by one pixel on just those sides. Bottom and right come after top and left, so they
  // take the corners they share.
  auto ring = [&](TColor tl, TColor br) {
    const TRect& r = rect;
    if (flags & BF_TOP) line(r.Left, r.Top, r.Width(), 1, tl);
    if (flags & BF_LEFT) line(r.Left, r.Top, 1, r.Height(), tl);
    if (flags & BF_BOTTOM) line(r.Left, r.Bottom - 1, r.Width(), 1, br);
    if (flags & BF_RIGHT) line(r.Right - 1, r.Top, 1, r.Height(), br);
    TRect in = rect;
    if (flags & BF_TOP) in.Top++;
    if (flags & BF_LEFT) in.Left++;
    if (flags & BF_BOTTOM) in.Bottom--;
    if (flags & BF_RIGHT) in.Right--;
    return in;
  };
  TRect original = rect;
  // The outer ring goes first, because the inner one is laid into the rectangle it returns. Where
  // both the raised and the sunken bit are set, raised wins.
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
    rect = (edge & BDR_RAISEDOUTER) ? ring(cl3DLight, cl3DDkShadow) : ring(clBtnShadow, clBtnHighlight);
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
    rect = (edge & BDR_RAISEDINNER) ? ring(clBtnHighlight, clBtnShadow) : ring(cl3DDkShadow, cl3DLight);
  // With BF_ADJUST the caller gets the space left inside: a raised edge on all sides turns 0, 0,
  // 100, 20 into 2, 2, 98, 18. This is settled before the painter is tested, so it also works with
  // nothing to draw on.
  if (!(flags & BF_ADJUST)) rect = original;
  if (p == nullptr) return 1;
  if (!held) {
    qt::FillSolids(*p, std::span<const qt::TSolidRect>(lines, count));
    return 1;
  }
  // The sides are held back with the fills before them, in the painter's
  // present composition.
  const QPainter::CompositionMode mode = p->compositionMode();
  for (std::size_t i = 0; i < count; ++i) d->Hold(lines[i].rect, lines[i].color, Qt::SolidPattern, mode);
  return 1;
}

BOOL DrawFrameControl(HDC dc, const TRect& rect, UINT type, UINT state) {
  if (dc == nullptr) return 0;
  QPainter* p = dc->Device() != nullptr ? dc->Device()->Painter() : nullptr;
  if (p == nullptr) return 1;
  // A copy, because DrawEdge takes a rectangle it may change.
  TRect r = rect;
  // The low byte of the state selects the kind of button; the bits for pushed, checked and
  // inactive are tested separately.
  if (type == DFC_BUTTON && (state & 0xFF) == DFCS_BUTTONPUSH) {
    p->fillRect(ToQRect(r), qt::ToQColor(clBtnFace));
    DrawEdge(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  } else if (type == DFC_BUTTON && (state & 0xFF) == DFCS_BUTTONRADIO) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(qt::ToQColor(clBtnShadow));
    p->setBrush(qt::ToQColor((state & DFCS_INACTIVE) ? clBtnFace : clWindow));
    QRect q = ToQRect(r).adjusted(0, 0, -1, -1);
    p->drawEllipse(q);
    if (state & DFCS_CHECKED) {
      p->setBrush(qt::ToQColor(clWindowText));
      // The dot is moved in by a third on each side: a circle 12 pixels wide loses 4 left and
      // right, which leaves a dot 4 wide.
      p->drawEllipse(q.adjusted(q.width() / 3, q.height() / 3, -q.width() / 3, -q.height() / 3));
    }
    p->restore();
  } else if (type == DFC_BUTTON) {
    // Any button kind not matched above is drawn as a check box.
    p->fillRect(ToQRect(r), qt::ToQColor((state & DFCS_INACTIVE) ? clBtnFace : clWindow));
    DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT);
    if (state & DFCS_CHECKED) {
      p->save();
      QPen pen(qt::ToQColor(clWindowText), 2);
      p->setPen(pen);
      int x = r.Left, y = r.Top, w = r.Width(), h = r.Height();
      // The corners of the tick scale with the box. In a box of 12 by 12 at the origin they are 3,
      // 6, then 4, 9, then 9, 3.
      p->drawPolyline(QPolygon({QPoint(x + w / 4, y + h / 2), QPoint(x + w * 2 / 5, y + h * 3 / 4),
                                QPoint(x + w * 3 / 4, y + h / 4)}));
      p->restore();
    }
  } else if (type == DFC_SCROLL) {
    p->fillRect(ToQRect(r), qt::ToQColor(clBtnFace));
    DrawEdge(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    UINT kind = state & 0xFF;
    // Any kind other than up, left or right gets the downward arrow. The arrows have a fixed size
    // and keep within 3 pixels of the centre, however large the button is.
    QPolygon tri = kind == DFCS_SCROLLUP
                       ? QPolygon({QPoint(cx - 3, cy + 2), QPoint(cx + 3, cy + 2), QPoint(cx, cy - 2)})
                   : kind == DFCS_SCROLLLEFT
                       ? QPolygon({QPoint(cx + 2, cy - 3), QPoint(cx + 2, cy + 3), QPoint(cx - 2, cy)})
                   : kind == DFCS_SCROLLRIGHT
                       ? QPolygon({QPoint(cx - 1, cy - 3), QPoint(cx - 1, cy + 3), QPoint(cx + 2, cy)})
                       : QPolygon({QPoint(cx - 3, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)});
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(qt::ToQColor((state & DFCS_INACTIVE) ? clGrayText : clBtnText));
    p->drawPolygon(tri);
    p->restore();
  }
  return 1;
}

}  // namespace vcl
