// The glyph library: loaded by full path, its numbered images, and the
// answers for a missing or broken library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Glyphs.h"
#include "platform/vcl/MzLookup.h"

namespace vcl {
namespace {

// Reads the path of the built library from a text file beside the test's binary directory and
// returns its folder. If that file cannot be read, the path stays empty and so does the result.
AnsiString BuiltLibraryFolder() {
  std::ifstream in(std::string(TEST_BINARY_DIR) + "/../ButtonGlyphs.path");
  std::string path;
  std::getline(in, path);
  return std::filesystem::path(path).parent_path().string();
}

// Sets the folder for one scope. The destructor goes back to the built library's folder, not to
// the one set before, and does so even when an ASSERT leaves the test early.
struct GlyphFolder {
  explicit GlyphFolder(const AnsiString& folder) { SetGlyphLibraryFolder(folder); }
  ~GlyphFolder() { SetGlyphLibraryFolder(BuiltLibraryFolder()); }
};

TEST(Glyphs, TheFormsNumbersLoadAsTransparentButtonPictures) {
  GlyphFolder use(BuiltLibraryFolder());
  EXPECT_EQ(GlyphLibraryPath(), BuiltLibraryFolder() + "/ButtonGlyphs.so");
  ASSERT_EQ(GetMaxBmpID(), 47);
  // Number, pictures side by side (the clear button has its greyed one).
  const std::pair<int, int> used[] = {{4, 2}, {8, 1}, {9, 1}, {11, 1}, {39, 1}, {47, 1}};
  for (auto [id, pictures] : used) {
    SCOPED_TRACE(id);
    TBitmap b;
    ASSERT_TRUE(LoadBmp(&b, id));
    EXPECT_EQ(b.Height(), 16);
    // Pictures are 16 wide, so number 4 with its two gives 32.
    EXPECT_EQ(b.Width(), 16 * pictures);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(ColorToRGB(b.TransparentColor()), TColor(0xFF00FF)) << "magenta background";
    int drawn = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < 16; ++x) drawn += ColorToRGB(b.Canvas()->Pixels(x, y)) != TColor(0xFF00FF);
    EXPECT_GT(drawn, 20) << "a picture, not an empty square";
  }
  // A picture loaded again is the same, and each load is its caller's own.
  TBitmap first, second;
  ASSERT_TRUE(LoadBmp(&first, 8));
  const TColor corner = first.Canvas()->Pixels(0, 0);
  // Picks a colour sure to differ from the corner, so a bitmap shared between loads would show up
  // in the second one.
  first.Canvas()->SetPixel(0, 0, corner == clRed ? clBlue : clRed);
  ASSERT_TRUE(LoadBmp(&second, 8));
  EXPECT_EQ(second.Canvas()->Pixels(0, 0), corner);
  // Numbers the library does not hold leave the bitmap alone.
  TBitmap b;
  b.SetSize(3, 3);
  // 5 and 46 lie below the maximum of 47 and still have no image: the maximum is the highest
  // number, not a count.
  for (int id : {-1, 0, 5, 46, 48, 1000}) EXPECT_FALSE(LoadBmp(&b, id)) << id;
  EXPECT_EQ(b.Width(), 3);
  EXPECT_FALSE(LoadBmp(nullptr, 8));
}

TEST(Glyphs, MissingRelativeOrBrokenLibrariesGiveNoImages) {
  auto dir = std::filesystem::temp_directory_path() / ("glyphs_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    GlyphFolder use(dir.string());
    EXPECT_EQ(GetMaxBmpID(), 0) << "no library in the folder";
    TBitmap b;
    EXPECT_FALSE(LoadBmp(&b, 8));
    std::ofstream(dir / "ButtonGlyphs.so") << "not a shared library";
    // Set again now that the file exists, this time with a trailing slash.
    SetGlyphLibraryFolder(dir.string() + "/");
    EXPECT_EQ(GetMaxBmpID(), 0) << "a file that does not load";
    EXPECT_FALSE(LoadBmp(&b, 8));
    SetGlyphLibraryFolder("client");
    EXPECT_EQ(GetMaxBmpID(), 0) << "a relative folder is never searched";
  }
  std::filesystem::remove_all(dir);
  // The scope above has ended, so its guard has already put the built folder back.
  EXPECT_EQ(GetMaxBmpID(), 47) << "the real folder loads again";
}

TEST(Glyphs, LookupCombosCarryTheLookupGlyph) {
  GlyphFolder use(BuiltLibraryFolder());
  TMzBtnDBCombo combo(nullptr);
  EXPECT_EQ(combo.Button()->Glyph()->Width(), 16);
  EXPECT_EQ(combo.Button()->Caption(), "");
  // The combo takes its glyph when it is constructed, so the folder is changed before the second
  // one is made; that one falls back to a caption of dots.
  SetGlyphLibraryFolder("/nonexistent");
  TMzBtnDBCombo bare(nullptr);
  EXPECT_TRUE(bare.Button()->Glyph()->Empty());
  EXPECT_EQ(bare.Button()->Caption(), "...");
}

}  // namespace
}  // namespace vcl
