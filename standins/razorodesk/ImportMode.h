// The host's import mode: a program is started in host code 13 with the
// text of an import file as its condition, and imports the documents of
// that text. "--import FILE" does it for the program of "--program" after
// the login; the control command "import PROGRAM FILE" at any time.
// Edition 5.0's programs have no import mode; the host refuses it there.
//
// The file holds the import text in the interface's code page (the code
// page of the program's texts); its bytes are handed over as they stand.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Types.h"

namespace razorodesk {

// The host code of the import mode.
inline constexpr std::int32_t kImportHostCode = 13;
// The largest import file the host reads.
inline constexpr std::uintmax_t kMaxImportFileBytes = 16u << 20;

// The file's bytes. Raises EInOutError naming the file when it is missing,
// not a plain file, larger than kMaxImportFileBytes or cannot be read.
vcl::AnsiString ReadImportFile(const std::string& file);

struct TImportCommand {
  std::string Program, File;
};
// The arguments of "import PROGRAM FILE" (the file name is the rest of the
// line, blanks included). Raises EConvertError when either is missing.
TImportCommand ParseImportCommand(const std::string& arguments);

}  // namespace razorodesk
