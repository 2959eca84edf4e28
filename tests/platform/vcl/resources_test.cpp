// Each module reads its pictures from the folder beside its own file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "tests/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using vcl::HINSTANCE;

// A picture of the given size saved as folder/resources/name.png.
void WritePicture(const fs::path& folder, const char* name, int width, int height) {
  fs::create_directories(folder / "resources");
  vcl::TBitmap b;
  b.SetSize(width, height);
  b.SaveToFile((folder / "resources" / (std::string(name) + ".png")).string());
}

// A copy of the test library loaded from its own folder.
class LoadedModule {
 public:
  explicit LoadedModule(const fs::path& folder) : file_(folder / "module.so") {
    fs::create_directories(folder);
    fs::copy_file(RESOURCE_MODULE, file_);
    handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
  }
  ~LoadedModule() { dlclose(handle_); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HINSTANCE Handle() { return Call<HINSTANCE (*)()>("ResourceModuleHandle")(); }
  int PictureWidth(const char* name) {
    return Call<int (*)(const char*)>("ResourceModulePictureWidth")(name);
  }
  int ImageCount(const char* name) { return Call<int (*)(const char*)>("ResourceModuleImageCount")(name); }
  const fs::path& File() const { return file_; }

 private:
  template <typename F>
  F Call(const char* symbol) {
    auto f = reinterpret_cast<F>(dlsym(handle_, symbol));
    if (f == nullptr) throw std::runtime_error(std::string("missing ") + symbol);
    return f;
  }
  fs::path file_;
  void* handle_ = nullptr;
};

class ResourcesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    vcl::SetResourceFolder("");
    fs::remove_all(root);
  }
  fs::path root = test::MakeTestFolder("resources");
};

TEST_F(ResourcesTest, EachLibraryReadsTheFolderBesideItsOwnFile) {
  WritePicture(root / "a", "Tools", 32, 16);
  WritePicture(root / "b", "Tools", 48, 16);
  WritePicture(root / "b", "OnlyB", 16, 16);
  WritePicture(root / "program", "Tools", 80, 16);
  vcl::SetResourceFolder((root / "program" / "resources").string());
  LoadedModule a(root / "a"), b(root / "b");

  EXPECT_NE(a.Handle(), b.Handle());
  EXPECT_NE(a.Handle(), vcl::HInstance);
  EXPECT_EQ(vcl::GetModuleFileName(a.Handle()), fs::weakly_canonical(a.File()).string());
  EXPECT_EQ(vcl::ResourceFolder(b.Handle()),
            (fs::weakly_canonical(b.File()).parent_path() / "resources").string());

  EXPECT_EQ(a.PictureWidth("Tools"), 32);
  EXPECT_EQ(b.PictureWidth("Tools"), 48);
  EXPECT_EQ(b.PictureWidth("OnlyB"), 16);
  EXPECT_EQ(a.PictureWidth("OnlyB"), -1);  // not beside a's library, nor taken from b's
  // The program's own handle (and 0) read the program's folder.
  for (HINSTANCE program : {vcl::HInstance, HINSTANCE{0}}) {
    vcl::TBitmap picture;
    picture.LoadFromResourceName(program, "Tools");
    EXPECT_EQ(picture.Width(), 80);
  }
  // Image lists cut the module's strip into their width.
  EXPECT_EQ(a.ImageCount("Tools"), 2);
  EXPECT_EQ(b.ImageCount("Tools"), 3);
  EXPECT_EQ(a.ImageCount("Missing"), -1);
}

TEST_F(ResourcesTest, NamesOutsideTheFolderAndUnknownHandlesFindNothing) {
  WritePicture(root / "a", "Tools", 16, 16);
  WritePicture(root, "Outside", 16, 16);  // root/resources, one level above a's folder
  LoadedModule a(root / "a");
  for (const char* name : {"", "../../resources/Outside", "..", "sub/Tools", "sub\\Tools", "Tools.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(a.PictureWidth(name), -1);
  }
  EXPECT_EQ(a.PictureWidth("Tools"), 16);
  static int notCode = 0;  // an address in the program, not a module's start: still the program
  EXPECT_EQ(vcl::GetModuleFileName(reinterpret_cast<HINSTANCE>(&notCode)), vcl::GetModuleFileName(0));
  EXPECT_EQ(vcl::GetModuleFileName(HINSTANCE{1}), "");
  vcl::TBitmap picture;
  EXPECT_THROW(picture.LoadFromResourceName(HINSTANCE{1}, "Tools"), vcl::EInvalidGraphic);
  vcl::TImageList list(nullptr);
  EXPECT_FALSE(list.ResourceLoad(HINSTANCE{1}, "Tools", vcl::clFuchsia));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ResourcesTest, APictureRewrittenIsReadAgainAndABrokenOneRefused) {
  // Pictures are decoded once per file version: a new file is not served
  // from the earlier one, a broken file is refused every time.
  WritePicture(root / "program", "Tools", 32, 16);
  vcl::SetResourceFolder((root / "program" / "resources").string());
  vcl::TBitmap first;
  first.LoadFromResourceName(vcl::HInstance, "Tools");
  EXPECT_EQ(first.Width(), 32);
  first.Canvas()->SetPixel(0, 0, vcl::clRed);  // a loaded picture is the caller's own copy
  vcl::TBitmap again;
  again.LoadFromResourceName(vcl::HInstance, "Tools");
  EXPECT_NE(again.Canvas()->Pixels(0, 0), vcl::clRed);

  WritePicture(root / "program", "Tools", 48, 16);
  vcl::TBitmap rewritten;
  rewritten.LoadFromResourceName(vcl::HInstance, "Tools");
  EXPECT_EQ(rewritten.Width(), 48);

  {
    std::ofstream broken(root / "program" / "resources" / "Tools.png", std::ios::trunc | std::ios::binary);
    broken << "not a picture";
  }
  for (int i = 0; i < 2; ++i) {
    vcl::TBitmap picture;
    EXPECT_THROW(picture.LoadFromResourceName(vcl::HInstance, "Tools"), vcl::EInvalidGraphic);
  }
}

TEST_F(ResourcesTest, AnImageListCutsTheStripIntoItsPictures) {
  // Three pictures side by side, each a colour of its own.
  fs::create_directories(root / "program" / "resources");
  const vcl::TColor colours[] = {vcl::clRed, vcl::clLime, vcl::clBlue};
  {
    vcl::TBitmap strip;
    strip.SetSize(48, 16);
    for (int x = 0; x < 48; ++x)
      for (int y = 0; y < 16; ++y) strip.Canvas()->SetPixel(x, y, colours[x / 16]);
    strip.SaveToFile((root / "program" / "resources" / "Strip.png").string());
  }
  vcl::SetResourceFolder((root / "program" / "resources").string());
  for (int height : {16, 8}) {  // as they stand, and scaled to the list's height
    SCOPED_TRACE(height);
    vcl::TImageList list(nullptr);
    list.Height = height;
    ASSERT_TRUE(list.ResourceLoad(vcl::HInstance, "Strip", vcl::clFuchsia));
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < 3; ++i) {
      vcl::TBitmap shown;
      shown.SetSize(16, height);
      list.Draw(shown.Canvas(), 0, 0, i);
      EXPECT_EQ(vcl::ColorToRGB(shown.Canvas()->Pixels(0, 0)), vcl::ColorToRGB(colours[i])) << i;
      EXPECT_EQ(vcl::ColorToRGB(shown.Canvas()->Pixels(15, height - 1)), vcl::ColorToRGB(colours[i])) << i;
    }
  }
}

}  // namespace
