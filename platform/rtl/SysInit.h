// Module handles. Each module (the program or a shared library) has its own
// HInstance, as on the platform: code that asks for its module's file or
// resources passes HInstance and reaches the module it is linked into.
#pragma once

#include <cstdint>

#include "platform/rtl/Types.h"

namespace vcl {

using HINSTANCE = std::intptr_t;

namespace sysinit_detail {
// One per translation unit (internal linkage), so its address lies inside the
// module that the unit is linked into.
[[maybe_unused]] static char ModuleAnchor;
}  // namespace sysinit_detail

// The handle of the module this code is part of: an address inside it.
[[maybe_unused]] static const HINSTANCE HInstance =
    reinterpret_cast<HINSTANCE>(&sysinit_detail::ModuleAnchor);

// The full path of the module that holds the handle's address; 0 names the
// program. Empty when no loaded module holds it.
AnsiString GetModuleFileName(HINSTANCE instance);

}  // namespace vcl
