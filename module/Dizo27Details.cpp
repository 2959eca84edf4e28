#include "module/Dizo27Details.h"

namespace dizo {

// The detail windows are not part of the program yet: the main window works
// without them (its component-line button stays disabled).
vcl::TCustomForm* CreateDizo27FF(vcl::TComponent*) { return nullptr; }
vcl::TCustomForm* CreateDIZO27HF(vcl::TComponent*) { return nullptr; }

}  // namespace dizo
