// Writes a picture as a GIF file (giflib), its colours reduced to a palette
// of at most 256.
#pragma once

#include "platform/rtl/Types.h"

class QImage;

namespace razorodesk {

// Raises EWriteError when the file cannot be written.
void WriteGif(const QImage& image, const vcl::AnsiString& fileName);

}  // namespace razorodesk
