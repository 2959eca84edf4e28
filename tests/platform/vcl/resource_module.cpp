// A small shared library for the resource tests: it answers its own module
// handle and loads pictures through it, as a plug-in does.
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

extern "C" __attribute__((visibility("default"))) vcl::HINSTANCE ResourceModuleHandle() {
  return vcl::HInstance;
}

// The width of the module's picture name; -1 when it cannot be loaded.
extern "C" __attribute__((visibility("default"))) int ResourceModulePictureWidth(const char* name) {
  try {
    vcl::TBitmap picture;
    picture.LoadFromResourceName(vcl::HInstance, name);
    return picture.Width();
  } catch (const vcl::Exception&) {
    return -1;
  }
}

// The number of images an image list of 16-pixel images takes from the strip name.
extern "C" __attribute__((visibility("default"))) int ResourceModuleImageCount(const char* name) {
  vcl::TImageList list(nullptr);
  return list.ResourceLoad(vcl::HInstance, name, vcl::clFuchsia) ? list.Count() : -1;
}
