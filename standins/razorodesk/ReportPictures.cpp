/*
 * Turns print parameters into picture files. ParsePictureRequest checks the values and splits the
 * path into folder and stem; WriteReportPictures then loads the document and paints its pages one
 * after another into a single reused image. The page painter calls back between two pages, and
 * that callback saves the finished page and starts the next. Failures leave as exceptions, after
 * the pages already saved have been deleted.
 */
#include "standins/razorodesk/ReportPictures.h"

#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/qt/QtText.h"
#include "standins/razorodesk/Arguments.h"
#include "standins/razorodesk/GifWriter.h"
#include "standins/razorodesk/ReportWriter.h"

namespace razorodesk {

using namespace vcl;

namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// A stem that stays one file name: folder separators, the characters no
// file name may hold and control characters become "_" (a double-byte GB
// character stays whole unless its second byte is a separator).
AnsiString SafeStem(const AnsiString& stem) {
  AnsiString out;
  for (size_t i = 0; i < stem.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stem[i]);
    // The range of GB lead bytes. A second byte can have an ASCII value, such as 0x5C, the
    // backslash, so the two bytes are judged together and kept or replaced as one.
    if (c >= 0x81 && c <= 0xFE && i + 1 < stem.size()) {
      const char trail = stem[i + 1];
      out += IsDelimiter(trail) || trail == ':' ? AnsiString("_") : stem.substr(i, 2);
      ++i;
    } else if (c < 0x20 || c == 0x7F ||
               std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) {
      out += '_';
    } else {
      out += char(c);
    }
  }
  return out;
}

// The folder must be named plainly: no "." or ".." step that leads elsewhere.
void CheckFolder(const AnsiString& folder) {
  if (folder.empty()) throw EInOutError("The pictures' path names no folder");
  size_t start = 0;
  // The "<=" allows one last empty step after a trailing delimiter: "a/../" is read as "a", ".."
  // and "". Empty steps pass.
  while (start <= folder.size()) {
    size_t end = start;
    while (end < folder.size() && !IsDelimiter(folder[end])) ++end;
    const AnsiString step = folder.substr(start, end - start);
    if (step == "." || step == "..")
      throw EInOutError("The pictures' folder " + folder + " must not hold '.' or '..'");
    start = end + 1;
  }
  if (!DirectoryExists(folder)) throw EInOutError("The pictures' folder " + folder + " does not exist");
}

int IntegerOf(const Variant& v, const char* what) {
  // Tested before the conversion, so that an absent value is reported as missing and not as a bad
  // number.
  if (v.IsEmpty() || v.IsNull() || v.IsArray())
    throw EInOutError(AnsiString("The pictures' ") + what + " is missing");
  try {
    return v.AsInteger();
  } catch (const Exception&) {
    throw EInOutError(AnsiString("The pictures' ") + what + " '" + VarToStr(v).substr(0, 20) +
                      "' is no number");
  }
}

}  // namespace

// The keys "5101" and "A*1" are joined to "5101||A*1" and give "5101-A 1". Keys that are not a
// one-dimensional array give an empty stem.
AnsiString PictureStem(const Variant& keys) {
  AnsiString joined;
  if (keys.IsArray() && keys.DimCount() == 1)
    for (int i = keys.LowBound(1); i <= keys.HighBound(1); ++i)
      joined += (i > keys.LowBound(1) ? "||" : "") + VarToStr(keys.GetElement({i}));
  // Works on the joined text, so a "||" inside a key's value becomes "-" as well.
  joined = StringReplace(joined, "||", "-", {rfReplaceAll});
  return StringReplace(joined, "*", " ", {rfReplaceAll});
}

TPictureRequest ParsePictureRequest(const Variant& params) {
  if (!params.IsArray() || params.DimCount() != 1 || params.HighBound(1) - params.LowBound(1) + 1 != 5)
    throw EInOutError("The pictures' parameters must be [keys, kind, folder and stem, resolution, format]");
  TPictureRequest request;
  request.Keys = Element(params, 0);
  if (!request.Keys.IsArray()) throw EInOutError("The pictures' keys must be an array");
  const int kind = IntegerOf(Element(params, 1), "kind");
  if (kind != int(TPictureKind::Jpg) && kind != int(TPictureKind::Gif))
    throw EInOutError("The picture kind " + IntToStr(kind) + " is not known (1 JPG, 2 GIF)");
  request.Kind = TPictureKind(kind);
  request.Resolution = IntegerOf(Element(params, 3), "resolution");
  // Bounds the image's size too: an A4 page at 600 takes about 4960 by 7020 pixels, some 140 MB at
  // four bytes a pixel.
  if (request.Resolution < 36 || request.Resolution > 600)
    throw EInOutError("The pictures' resolution " + IntToStr(request.Resolution) + " is outside 36..600");
  request.VoucherFormat = VarToStr(Element(params, 4));

  // The path is the folder followed by the stem made from the keys; a path
  // that does not end so is split at its last delimiter.
  const AnsiString path = VarToStr(Element(params, 2));
  // A key may itself hold a delimiter, so the expected stem is matched before any splitting. With
  // the keys "A/1" and "2", the path "pics/A/1-2" is cut after "pics/", and SafeStem makes "A_1-2"
  // of the rest; a cut at the last delimiter would take "pics/A/" for the folder.
  const AnsiString stem = PictureStem(request.Keys);
  size_t cut;
  if (!stem.empty() && path.size() > stem.size() &&
      path.compare(path.size() - stem.size(), stem.size(), stem) == 0 &&
      IsDelimiter(path[path.size() - stem.size() - 1]))
    cut = path.size() - stem.size();
  else {
    cut = path.find_last_of("/\\");
    // A path without a delimiter leaves the folder empty, which CheckFolder refuses.
    cut = cut == AnsiString::npos ? 0 : cut + 1;
  }
  request.Folder = path.substr(0, cut);
  CheckFolder(request.Folder);
  request.Stem = SafeStem(path.substr(cut));
  return request;
}

AnsiString PictureFileName(const TPictureRequest& request, int page) {
  return request.Folder + request.Stem + "_" + IntToStr(page) +
         (request.Kind == TPictureKind::Gif ? ".GIF" : ".JPG");
}

std::vector<AnsiString> WriteReportPictures(TServerLink& server, const AnsiString& reportProgram,
                                            const TPictureRequest& request) {
  const TReportDocument doc = LoadReport(server, reportProgram, request.Keys);
  qt::EnsureApplication();  // fonts need the application
  const QSize size = QPageSize(QPageSize::A4).sizePixels(request.Resolution);
  // The page is laid out in points, 72 to the inch, so a resolution of 144 scales by 2.
  const qreal scale = request.Resolution / 72.0;
  QImage image(size, QImage::Format_RGB32);
  QPainter painter;
  auto start = [&] {
    // The image still holds the previous page, so it is cleared first. begin resets the painter,
    // which is why the hint and the scale are set again for each page.
    image.fill(Qt::white);
    painter.begin(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
  };
  std::vector<AnsiString> files;
  auto finish = [&] {
    // Ended before the image is written, and so that start can begin on the same image again. The
    // page number is the count of saved files plus one, so the first name ends in "_1".
    painter.end();
    const AnsiString file = PictureFileName(request, int(files.size()) + 1);
    if (request.Kind == TPictureKind::Gif) {
      WriteGif(image, file);
    } else {
      QImageWriter writer(QString::fromStdString(MapPath(file)), "jpeg");
      writer.setQuality(90);
      if (!writer.write(image))
        throw EWriteError("The picture " + file +
                          " cannot be written: " + writer.errorString().toStdString());
    }
    files.push_back(file);
  };
  try {
    start();
    PaintReportPages(painter, doc, false, [&] {
      finish();
      start();
    });
    // The callback runs only between pages, so the last page, or the only one, is saved here.
    finish();
  } catch (...) {
    // Still active when the painting raised, already ended when the writing did.
    if (painter.isActive()) painter.end();
    for (const AnsiString& file : files) DeleteFile(file);  // no half set of pages is left
    throw;
  }
  return files;
}

}  // namespace razorodesk
