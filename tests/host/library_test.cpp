// The built plug-in library loaded as the host loads it: its one export
// hands out controllers, and opening reports that no document window class
// is registered.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "host/Controller.h"
#include "platform/rtl/Exceptions.h"

namespace dizo {
namespace {

TEST(Library, LoadsGivesControllersAndOpenNamesTheMissingFormClass) {
  void* library = dlopen(DIZO27C_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto get = reinterpret_cast<TGetControllerFunc>(dlsym(library, "GetController"));
  ASSERT_NE(get, nullptr);
  {
    std::unique_ptr<TDLLBaseController> a(get()), b(get());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->IsClosed());
    EXPECT_EQ(a->GetVisible(), 0);
    try {
      a->Open(vcl::VarArrayOf({"U01", "C01", "DEMO", 0, 0}));
      ADD_FAILURE() << "Open succeeded without a form class";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Vad DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
    }
    EXPECT_TRUE(a->IsClosed());
  }
  // Only the controller's export is visible.
  EXPECT_EQ(dlsym(library, "_ZN4dizo15frmRadicalClassE"), nullptr);
  dlclose(library);
}

}  // namespace
}  // namespace dizo
