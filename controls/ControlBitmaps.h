// The bitmaps the plug-in's library carries for its controls: the check-box
// pictures "CHECKED", "GRAYED" and "UNCHECKED" (the string align grid names
// the first and last "CHECK" and "UNCHECK"; 13 by 13 pixels, one image,
// transparent in their corner colour), drawn here so that the controls need
// no picture files.
#pragma once

#include "platform/vcl/Graphics.h"

namespace dizo {

using vcl::AnsiString;

// Loads the library bitmap of the name (case-insensitive) into bitmap;
// raises EInvalidGraphic naming the resource for a name the library lacks.
void LoadControlBitmap(vcl::TBitmap* bitmap, const AnsiString& name);

}  // namespace dizo
