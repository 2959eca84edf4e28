/*
 * Turns a QImage into a single-picture GIF file through giflib. The image is reduced to indexed
 * colours, its palette copied into a colour map, and then the header and the rows are written from
 * top to bottom. A failed step skips the remaining writes, and the error is raised after the file
 * is closed.
 */
#include "standins/razorodesk/GifWriter.h"

#include <gif_lib.h>

#include <QImage>
#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

namespace razorodesk {

using namespace vcl;

void WriteGif(const QImage& image, const AnsiString& fileName) {
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  const QList<QRgb> table = indexed.colorTable();
  // giflib wants a power of two colours, at least two.
  int size = 2;
  while (size < table.size()) size *= 2;
  // Five colours, for example, give a map of eight; the loop below fills the three spare entries
  // with black.
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(size, nullptr),
                                                                 GifFreeMapObject);
  if (!map) throw EWriteError("The picture " + fileName + " cannot be written: out of memory");
  for (int i = 0; i < size; ++i) {
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
  }
  int error = 0;
  // The false lets an existing file of this name be overwritten.
  GifFileType* gif = EGifOpenFileName(MapPath(fileName).c_str(), false, &error);
  if (gif == nullptr)
    throw EWriteError("The picture " + fileName + " cannot be written: " + GifErrorString(error));
  bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < indexed.height(); ++y)
    ok = EGifPutLine(gif, const_cast<GifByteType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
  // EGifCloseFile frees gif, so its error code is read before the call.
  const int lastError = gif->Error;
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) {
    // No half-written picture stays on disk.
    DeleteFile(fileName);
    throw EWriteError("The picture " + fileName +
                      " cannot be written: " + GifErrorString(lastError ? lastError : error));
  }
}

}  // namespace razorodesk
