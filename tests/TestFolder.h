// A unique folder for one test under the test temporary folder (TMPDIR,
// else /tmp); the test removes it when it is done.
#pragma once

#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "platform/rtl/FileUtils.h"

namespace test {

// GetTempPath() + Name + "." + six random characters, created (0700).
inline std::string MakeTestFolder(const std::string& Name) {
  std::string pattern = std::string(vcl::GetTempPath()) + Name + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create the test folder " + pattern);
  return pattern;
}

}  // namespace test
