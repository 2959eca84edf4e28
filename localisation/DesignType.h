// Which configuration a localisation component reads: the client's or the
// server's. Shared by the code-page converter and the language controllers.
#pragma once

#include "platform/rtl/TypInfo.h"

namespace dizo {

enum TDesignType { dtClient, dtServer };
VCL_DECLARE_ENUM(TDesignType)

}  // namespace dizo
