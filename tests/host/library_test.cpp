// The built plug-in libraries loaded as the host loads them: the one export
// hands out controllers (both editions' windows are opened by the host's
// end-to-end tests of the program, tests/module; a library without a
// window class: controller_test).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "host/Controller.h"
#include "platform/rtl/Exceptions.h"

namespace dizo {
namespace {

TEST(Library, BothEditionsLoadAndGiveIndependentControllers) {
  for (const char* path : {DIZO27C_PATH, DIZO27C_50_PATH}) {
    SCOPED_TRACE(path);
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto get = reinterpret_cast<TGetControllerFunc>(dlsym(library, "GetController"));
    ASSERT_NE(get, nullptr);
    {
      std::unique_ptr<TDLLBaseController> a(get()), b(get());
      ASSERT_NE(a, nullptr);
      EXPECT_NE(a.get(), b.get());
      EXPECT_TRUE(a->IsClosed());
      EXPECT_EQ(a->GetVisible(), 0);
      EXPECT_TRUE(a->GetFormText().empty());
    }
    // Only the controller's export is visible.
    EXPECT_EQ(dlsym(library, "_ZN4dizo15frmRadicalClassE"), nullptr);
    EXPECT_EQ(dlsym(library, "_ZN4dizo10TfrmDizo2711StaticClassEv"), nullptr);
    dlclose(library);
  }
}

}  // namespace
}  // namespace dizo
