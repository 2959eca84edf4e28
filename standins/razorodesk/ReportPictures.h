// The report program's pictures of a document: each page painted at a given
// resolution into a JPG (Qt's image writer) or GIF (giflib) file, for the
// sign-off job that carries the document's pictures.
//
// The print parameters are [keys, 1 for JPG or 2 for GIF, folder + stem,
// resolution, voucher format]; page N is written as folder + stem + "_" + N
// + ".JPG" (or ".GIF"). The stem is the one the caller makes from the keys
// (joined with "||", then "||" as "-" and "*" as a blank); every character
// of it that could name another folder becomes "_", so nothing is written
// outside the named folder.
#pragma once

#include <vector>

#include "platform/rtl/Variant.h"
#include "standins/razorodesk/ServerLink.h"

namespace razorodesk {

enum class TPictureKind { Jpg = 1, Gif = 2 };

struct TPictureRequest {
  Variant Keys;
  TPictureKind Kind = TPictureKind::Jpg;
  AnsiString Folder;  // with its trailing delimiter
  AnsiString Stem;    // safe as a file name
  int Resolution = 96;
  AnsiString VoucherFormat;
};

// Reads the print parameters. Raises EInOutError for anything but the
// five-element shape, an unknown picture kind, a resolution outside 36..600,
// or a path whose folder is missing, not a folder, or holds "." or ".."
// components.
TPictureRequest ParsePictureRequest(const Variant& params);

// The stem the caller makes from the keys.
AnsiString PictureStem(const Variant& keys);

// Page page's file: folder + stem + "_" + page + extension.
AnsiString PictureFileName(const TPictureRequest& request, int page);

// Paints the report program's document into one picture per page; the
// files in page order. Raises as LoadReport does, and EWriteError when a
// picture cannot be written.
std::vector<AnsiString> WriteReportPictures(TServerLink& server, const AnsiString& reportProgram,
                                            const TPictureRequest& request);

}  // namespace razorodesk
