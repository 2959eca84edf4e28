// Loading the built plug-in library on a Big5 system installs the
// extension of code page 950 for the process; unloading removes it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/CodePage.h"
#include "tests/TestFolder.h"

namespace {

using namespace vcl;

TEST(CodePageLibrary, LoadInstallsAndUnloadRemovesTheBig5Extension) {
  const UINT acp = GetACP();
  const std::string folder = test::MakeTestFolder("dizo-big5-library");
  setenv("REGISTRY_FILE", (folder + "/registry.reg").c_str(), 1);  // no key: wanted
  SetACP(950);
  char16_t wide[2] = {};
  ASSERT_EQ(GetBig5Extension(), nullptr);
  void* library = dlopen(DIZO27C_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(GetBig5Extension(), nullptr);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x81\x80", 2, wide, 2), 1);
  EXPECT_EQ(wide[0], u'\uA001') << "the host's own conversions are extended too";
  dlclose(library);
  EXPECT_EQ(GetBig5Extension(), nullptr);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x81\x80", 2, wide, 2), 1);
  EXPECT_NE(wide[0], u'\uA001');

  // On a GB system nothing is installed.
  SetACP(936);
  library = dlopen(DIZO27C_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(GetBig5Extension(), nullptr);
  dlclose(library);

  // The option as a DWORD 0 turns it off on a Big5 system; the load succeeds.
  SetACP(950);
  std::ofstream(folder + "/registry.reg", std::ios::binary)
      << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"UseKBIG5\"=dword:00000000\r\n";
  library = dlopen(DIZO27C_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(GetBig5Extension(), nullptr);
  dlclose(library);
  SetACP(acp);
  unsetenv("REGISTRY_FILE");
  std::filesystem::remove_all(folder);
}

}  // namespace
