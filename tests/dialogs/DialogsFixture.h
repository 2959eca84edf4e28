// The dialogs tests' world: the forms tests' world with its window
// initialised as the demo's administrator, the dialog's owner.
#pragma once

#include <filesystem>
#include <fstream>

#include "platform/vcl/Glyphs.h"
#include "tests/controls/BuiltGlyphs.h"
#include "tests/forms/FormsFixture.h"

namespace dizo::test {

// The glyph library the build made, when it made one.
inline bool UseBuiltGlyphs() { return bool(LoadBuiltGlyphs()); }

// A picture of the form as it is shown, saved as <name>.png in the test
// folder.
inline std::unique_ptr<vcl::TBitmap> FormShot(vcl::TCustomForm& form, const std::string& name) {
  if (!form.Visible()) form.Show();
  vcl::Application->ProcessMessages();
  auto shot = form.GetFormImage();
  shot->SaveToFile((std::filesystem::path(TEST_BINARY_DIR) / (name + ".png")).string());
  return shot;
}

class TDialogsWorld {
 public:
  explicit TDialogsWorld(const AnsiString& uiCodePage = "936") : world(uiCodePage) {
    UseBuiltGlyphs();
    window.reset(world.NewWindow());
    window->Initialize(TFormsWorld::HostParams());
  }
  template <class T>
  T* NewDialog() {
    return static_cast<T*>(vcl::CreateForm(T::StaticClass(), window.get()));
  }
  TFakeService& F2Window() { return *world.env.host->F2Window; }
  TFakeService& Validator() { return *world.env.host->Validator; }
  vcl::TScriptedModalDriver& Driver() { return world.env.driver; }
  // The message dialogs the driver answered.
  std::vector<vcl::TModalRecord> Messages() const {
    std::vector<vcl::TModalRecord> out;
    for (const auto& r : world.env.driver.Records)
      if (r.IsMessage) out.push_back(r);
    return out;
  }

  TFormsWorld world;
  TWindowPtr window;
};

}  // namespace dizo::test
