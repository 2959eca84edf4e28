// The glyph library the build made, for the tests of controls that show
// numbered glyphs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vcl/Glyphs.h"

namespace dizo {

// Loads the glyph library the build made; the build always writes the file
// that names it, so a missing file or library is a failure, not a skip.
inline testing::AssertionResult LoadBuiltGlyphs() {
  using namespace vcl;
#ifdef GLYPH_LIBRARY_PATH_FILE
  std::ifstream in(GLYPH_LIBRARY_PATH_FILE);
  if (!in) return testing::AssertionFailure() << "no glyph library path file " << GLYPH_LIBRARY_PATH_FILE;
  std::string path;
  std::getline(in, path);
  if (path.empty() || !std::filesystem::exists(path))
    return testing::AssertionFailure()
           << "the glyph library '" << path << "' named by " << GLYPH_LIBRARY_PATH_FILE << " is missing";
  SetGlyphLibraryFolder(std::filesystem::path(path).parent_path().string());
  if (GetMaxBmpID() <= 0)
    return testing::AssertionFailure() << "the glyph library " << path << " holds no glyph";
  return testing::AssertionSuccess();
#else
  return testing::AssertionFailure() << "the build names no glyph library (GLYPH_LIBRARY_PATH_FILE)";
#endif
}

}  // namespace dizo
