// MakeDemoDictionary <folder>: writes the demo local data dictionary (the
// field, pick-list and component files of CHS, CHT and ENG) into folder.
#include <cstdio>
#include <exception>

#include "platform/rtl/FileUtils.h"
#include "tools/dictionary/DictionaryWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeDemoDictionary <folder>\n");
    return 2;
  }
  try {
    vcl::ForceDirectories(argv[1]);
    demodict::WriteDemoDictionaries(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MakeDemoDictionary: %s\n", e.what());
    return 1;
  }
  return 0;
}
