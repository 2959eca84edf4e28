// Pictures of a program's window that comes and goes within one command
// (a progress window): armed by the host's "window-shot" control command,
// the window is pictured as it is hidden, with what it showed last.
#pragma once

#include <functional>

#include "platform/vcl/Forms.h"

namespace razorodesk {

// The next time a form named FormName is hidden, its picture is saved to
// File (PNG) and onPictured is told the file; an earlier request is
// replaced.
void PictureWhenHidden(const vcl::AnsiString& FormName, const vcl::AnsiString& File,
                       std::function<void(const vcl::AnsiString& file)> onPictured);

}  // namespace razorodesk
