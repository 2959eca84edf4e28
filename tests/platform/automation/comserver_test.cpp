/*
 * Checks how a ProgID becomes a live object: it is looked up in a registry file, the library named
 * there is loaded, and that library is asked to create the object. The suite's setup writes the
 * registry file and a drives root into a temporary folder and points two environment variables at
 * them, which has to happen before the first lookup. The tests then create objects, fetch the
 * active one, and compare the error text for each kind of faulty registration.
 */
#include "platform/automation/ComServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// A registry file and a drives root in a temporary folder, registering the
// test server library under several ProgIDs and in several faulty ways.
class ComServerTest : public testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so all tests share one folder
  // and one registry file.
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("comserver_test_" + std::to_string(getpid()));
    fs::create_directories(root_ / "drives" / "c" / "Servers");
    // The Windows name C:\Servers\Echo.dll maps onto a link to the library.
    fs::create_symlink(TEST_SERVER_LIBRARY, root_ / "drives" / "c" / "Servers" / "Echo.dll");
    std::ofstream reg(root_ / "registry.reg", std::ios::binary);
    // Writes one section with a single value. The library text goes in unescaped, so a caller must
    // pass backslashes already doubled, as the registry file format wants them.
    auto key = [&](const char* progId, const std::string& library) {
      reg << "[HKEY_CLASSES_ROOT\\" << progId << "]\r\n\"InprocServer32\"=\"" << library << "\"\r\n\r\n";
    };
    reg << "REGEDIT4\r\n\r\n";
    key("Zarada.TestEcho", TEST_SERVER_LIBRARY);
    key("Zarada.TestEcho2", TEST_SERVER_LIBRARY);
    key("Zarada.TestBroken", TEST_SERVER_LIBRARY);
    key("Zarada.NotServed", TEST_SERVER_LIBRARY);
    // Four backslashes in the source are two in the file, which the registry format reads as one:
    // C:\Servers\Echo.dll.
    key("Zarada.Windows", "C:\\\\Servers\\\\Echo.dll");
    key("Zarada.Bare", "libtest_autoserver.so");
    key("Zarada.Relative", "lib/libtest_autoserver.so");
    key("Zarada.Empty", "");
    key("Zarada.Missing", (root_ / "missing.so").string());
    key("Zarada.NoFactory", TEST_NOSERVER_LIBRARY);
    // These two keys exist but give no library text, one holding a number and the other lacking
    // the value. Both are expected to fail like an unknown ProgID.
    reg << "[HKEY_CLASSES_ROOT\\Zarada.Dword]\r\n\"InprocServer32\"=dword:00000001\r\n\r\n";
    reg << "[HKEY_CLASSES_ROOT\\Zarada.NoValue]\r\n\"Other\"=\"x\"\r\n";
    // Closing flushes the text, so the file is complete before anything reads it.
    reg.close();
    setenv("REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    setenv("DRIVES_ROOT", (root_ / "drives").c_str(), 1);
  }
  static void TearDownTestSuite() {
    // With an error code, remove_all reports a failed cleanup there instead of throwing.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static fs::path root_;
};
fs::path ComServerTest::root_;

}  // namespace

TEST_F(ComServerTest, CreatesObjectsOfTheRegisteredLibrary) {
  OleObject echo = CreateOleObject("Zarada.TestEcho");
  ASSERT_TRUE(echo.HasObject());
  EXPECT_EQ(echo.Invoke("Echo", {"abc"}).AsString(), "abc");
  Variant nested = echo.Invoke("Echo", {VarArrayOf({1, VarArrayOf({"x"})})});
  EXPECT_EQ(nested[1][0].AsString(), "x");
  Variant text = "order";
  echo.Invoke("append", {VarRef(text), "-1"});
  EXPECT_EQ(text.AsString(), "order-1");

  // Each call makes a new object; one library serves both ProgIDs (the
  // ProgID is matched without regard to case, as the registry's keys).
  int before = echo.Get("Instances").AsInteger();
  OleObject second = CreateOleObject("zarada.testecho");
  OleObject other = CreateOleObject("Zarada.TestEcho2");
  EXPECT_NE(second.AsDispatch(), echo.AsDispatch());
  // The count was read while echo existed, and second and other add two. The one made under the
  // other ProgID sees them all, so both names share a single loaded library.
  EXPECT_EQ(other.Get("Instances").AsInteger(), before + 2);
}

TEST_F(ComServerTest, ActiveObjectIsTheLastOneAlive) {
  {
    // Both made and active end with this block. The lookup after it must then fail, which shows
    // that being active does not keep an object alive.
    OleObject made = CreateOleObject("Zarada.TestEcho2");
    made.Set("Tag", 17);
    OleObject active = GetActiveOleObject("Zarada.TestEcho2");
    EXPECT_EQ(active.AsDispatch(), made.AsDispatch());
    EXPECT_EQ(active.Get("Tag").AsInteger(), 17);
  }
  try {
    GetActiveOleObject("Zarada.TestEcho2");
    FAIL() << "an object that was freed is still active";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.Message, "Operation unavailable");
  }
}

TEST_F(ComServerTest, WindowsLibraryNameIsMapped) {
  OleObject echo = CreateOleObject("Zarada.Windows");
  EXPECT_EQ(echo.Invoke("Echo", {42}).AsInteger(), 42);
}

TEST_F(ComServerTest, FailuresNameTheFault) {
  struct Case {
    const char* progId;
    std::string text;  // the message, or its start when partial
    bool partial;
  };
  // Has to be the same path that the setup registered, because the expected message quotes it.
  const std::string missing = (root_ / "missing.so").string();
  // NotServed names the same working library as TestEcho, yet must fail like an unregistered
  // ProgID. TestBroken gets as far as creating the object, so its message carries the server's own
  // reason after the ProgID.
  const Case cases[] = {
      {"Zarada.Unknown", "Invalid class string", false},
      {"", "Invalid class string", false},
      {"Zarada.TestEcho\\Sub", "Invalid class string", false},
      {"Zarada.NotServed", "Invalid class string", false},
      {"Zarada.NoValue", "Invalid class string", false},
      {"Zarada.Dword", "Invalid class string", false},
      {"Zarada.Bare",
       "Automation server library 'libtest_autoserver.so' of Zarada.Bare is not an absolute path", false},
      {"Zarada.Relative",
       "Automation server library 'lib/libtest_autoserver.so' of Zarada.Relative is not an absolute path",
       false},
      {"Zarada.Empty", "Automation server library '' of Zarada.Empty is not an absolute path", false},
      {"Zarada.Missing", "Cannot load automation server library '" + missing + "': ", true},
      {"Zarada.NoFactory",
       std::string("Automation server library '") + TEST_NOSERVER_LIBRARY +
           "' has no export VclCreateAutomationObject",
       false},
      {"Zarada.TestBroken",
       "Automation server Zarada.TestBroken failed to create its object: licence missing", false},
  };
  for (const Case& c : cases) {
    try {
      CreateOleObject(c.progId);
      ADD_FAILURE() << "no exception for " << c.progId;
    } catch (const EOleSysError& e) {
      // For a partial case only the start is compared, and what follows the colon is left open. A
      // message shorter than expected gives a shorter substring and so a plain mismatch.
      if (c.partial)
        EXPECT_EQ(e.Message.substr(0, c.text.size()), c.text) << c.progId;
      else
        EXPECT_EQ(e.Message, c.text) << c.progId;
    }
  }
}
