/*
 * Drives TRegistry and TRegIniFile against a registry stored as a text file in the export format,
 * which the environment variable REGISTRY_FILE points to. The fixture sets that variable to a path
 * in a test folder; a test then copies sample data there, writes text of its own or lets the
 * classes create the file. Results are checked both through the classes and in the raw bytes, so
 * reading and writing are pinned down separately. Further tests let several objects, threads and a
 * child process work on the same file.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "tests/TestFolder.h"

namespace {
using namespace vcl;
namespace fs = std::filesystem;

// The two literals are joined at compile time, so TEST_DATA_DIR must be defined as a quoted
// string.
const std::string kData = TEST_DATA_DIR "/registry";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTestFolder("registry_test");
    file_ = dir_ + "/registry.reg";
    setenv("REGISTRY_FILE", file_.c_str(), 1);
  }
  void TearDown() override {
    // Without this, later tests in the same process would still see the path of a removed folder.
    unsetenv("REGISTRY_FILE");
    fs::remove_all(dir_);
  }
  // copy_file raises when the target exists, so this can run only before anything else has created
  // the registry file.
  void Use(const std::string& dataFile) { fs::copy_file(kData + "/" + dataFile, file_); }
  // Replaces the whole file. Binary mode keeps the line breaks exactly as given, and the temporary
  // stream is closed at the end of the statement, so the text is on disk before the next registry
  // call.
  void Put(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Raw() {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, file_;
};

TEST_F(RegistryTest, ReadsTheExportFormat) {
  Use("zarada.reg");
  TRegistry reg(KEY_READ);
  // HKEY_CURRENT_USER is the root until SetRootKey picks another; tests that never call it work
  // there.
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("software\\VAD\\zarada"));  // keys ignore case
  // CurrentPath keeps the spelling that was passed to the open call.
  EXPECT_EQ(reg.CurrentPath(), "software\\VAD\\zarada");
  EXPECT_EQ(reg.ReadString("ClientPath"), "C:\\Zarada\\Client\\") << "\\\\ is one backslash";
  EXPECT_EQ(reg.ReadString("clientpath"), "C:\\Zarada\\Client\\") << "value names ignore case";
  EXPECT_EQ(reg.ReadString("Quote"), "say \"hi\"");
  EXPECT_EQ(reg.ReadString("ServerPath"), "");
  EXPECT_EQ(reg.ReadString("Missing"), "") << "a missing string reads as empty";
  EXPECT_EQ(reg.ReadString(""), "default text");
  EXPECT_EQ(reg.ReadInteger("UseKBIG5"), 26);
  EXPECT_TRUE(reg.ReadBool("UseKBIG5"));
  EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%");
  EXPECT_EQ(reg.GetDataType("Expand"), rdExpandString);
  EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
  EXPECT_EQ(reg.GetDataSize("Blob"), 3);
  EXPECT_EQ(reg.GetDataSize("ProfileType"), 2);
  // A size of -1 tells a missing value from an empty one.
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  unsigned char blob[3] = {};
  EXPECT_EQ(reg.ReadBinaryData("Blob", blob, 3), 3);
  EXPECT_EQ(blob[2], 0xFF) << "hex data continues after a trailing backslash";
  // A buffer too small for the three bytes raises; the data is not cut to fit.
  EXPECT_THROW(reg.ReadBinaryData("Blob", blob, 2), ERegistryException);

  // Pairs a value with the read call that does not suit it. A missing value counts as a wrong type
  // for ReadInteger, although ReadString answers it with an empty string.
  struct WrongType {
    const char* name;
    bool asInteger;
  } wrong[] = {{"UseKBIG5", false}, {"Blob", false}, {"ClientPath", true}, {"Missing", true}};
  for (const auto& w : wrong) {
    try {
      if (w.asInteger)
        reg.ReadInteger(w.name);
      else
        reg.ReadString(w.name);
      FAIL() << w.name;
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message, "Invalid data type for '" + std::string(w.name) + "'");
    }
  }

  TStringList names;
  reg.GetValueNames(&names);
  // The empty entry between UseKBIG5 and Blob is the default value of the key, whose name is the
  // empty string.
  EXPECT_EQ(names.CommaText(), "ClientPath,ServerPath,ProfileType,Quote,UseKBIG5,,Blob,Expand");
  EXPECT_TRUE(reg.HasSubKeys());
  // The same list is passed again and ends up with "Sub" alone, so the call replaces earlier
  // contents.
  reg.GetKeyNames(&names);
  EXPECT_EQ(names.CommaText(), "Sub");
  EXPECT_TRUE(reg.ValueExists("PROFILETYPE"));
  EXPECT_FALSE(reg.ValueExists("Nope"));

  EXPECT_TRUE(reg.KeyExists("Sub")) << "relative to the open key";
  EXPECT_TRUE(reg.KeyExists("\\Software\\Vad")) << "a parent that is only implied";
  EXPECT_FALSE(reg.KeyExists("\\Software\\Other"));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\Other"));
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), 0u);
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Zarada.Pager"));
  EXPECT_EQ(reg.ReadString(""), "libpager.so");
  // Only the predefined roots are accepted.
  EXPECT_THROW(reg.SetRootKey(0x1234), ERegistryException);
}

TEST_F(RegistryTest, ReadsUnicodeVersion5Files) {
  Use("unicode5.reg");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Test"));
  EXPECT_EQ(reg.ReadString("Name"), "\xD6\xD0\xCE\xC4") << "UTF-16 text becomes ANSI (GBK) bytes";
  // A value whose type has no kind of its own here still reports its size in bytes.
  EXPECT_EQ(reg.GetDataType("Multi"), rdUnknown);
  EXPECT_EQ(reg.GetDataSize("Multi"), 6);
}

TEST_F(RegistryTest, WritesAndReadsBack) {
  {
    // The block destroys the writer before the file is examined, so the checks below see what it
    // left on disk.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // With false as the second argument a missing key is not created, so the same path can be
    // created in the next step.
    EXPECT_FALSE(reg.OpenKey("Software\\Vad\\Zarada", false));
    ASSERT_TRUE(reg.OpenKey("Software\\Vad\\Zarada", true));
    reg.WriteString("ClientPath", "C:\\Zarada\\Client\\");
    reg.WriteString("Quote", "a \"b\" \\c");
    reg.WriteString("Lines", "one\r\ntwo");
    reg.WriteString("", "default");
    reg.WriteInteger("Count", -2);
    reg.WriteBool("On", true);
    const unsigned char bytes[] = {0, 0x7F, 0xFF};
    reg.WriteBinaryData("Bin", bytes, 3);
    reg.WriteExpandString("Exp", "%HOME%\\x");
    reg.WriteString("clientpath", "C:\\Other\\");  // replaces, keeps the first spelling
  }
  std::string raw = Raw();
  // Searching backwards from position 0 can match only at 0, so this tests that the file starts
  // with the header.
  EXPECT_EQ(raw.rfind("REGEDIT4\r\n", 0), 0u) << raw;
  EXPECT_NE(raw.find("[HKEY_LOCAL_MACHINE\\Software]\r\n"), std::string::npos) << "parents are written too";
  EXPECT_NE(raw.find("\"ClientPath\"=\"C:\\\\Other\\\\\"\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\"Quote\"=\"a \\\"b\\\" \\\\c\"\r\n"), std::string::npos) << raw;
  // A negative number is stored as its 32-bit two's complement: 2^32 - 2 is fffffffe in
  // hexadecimal.
  EXPECT_NE(raw.find("\"Count\"=dword:fffffffe\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\"Bin\"=hex:00,7f,ff\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("@=\"default\"\r\n"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("one\r\ntwo"), std::string::npos) << "a line break never reaches the file as text";

  // A second object reads everything back, so the values have to come from the file and not from
  // the writer's memory.
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vad\\Zarada"));
  EXPECT_EQ(reg.ReadString("ClientPath"), "C:\\Other\\");
  EXPECT_EQ(reg.ReadString("Quote"), "a \"b\" \\c");
  EXPECT_EQ(reg.ReadString("Lines"), "one\r\ntwo");
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadInteger("Count"), -2);
  EXPECT_TRUE(reg.ReadBool("On"));
  EXPECT_EQ(reg.ReadString("Exp"), "%HOME%\\x");
  unsigned char back[3];
  EXPECT_EQ(reg.ReadBinaryData("Bin", back, 3), 3);
  EXPECT_EQ(back[2], 0xFF);
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException) << "opened read-only";
  TRegistry writer;
  // Written out as it stands, this path would close the section header early and begin a second
  // one under another root. It is refused, and the KeyExists check below shows that no part of it
  // was created.
  EXPECT_THROW(writer.OpenKey("Software\\A]\r\n[HKEY_CURRENT_USER\\B", true), ERegistryException);
  // A line break in a value name would split the line of the value in the same way, so it is
  // refused too.
  EXPECT_THROW(writer.WriteString("name\nbreak", "v"), ERegistryException);
  EXPECT_FALSE(writer.KeyExists("\\Software\\A]"));
  try {
    reg.WriteInteger("x", 1);
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to set data for 'x'");
  }
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
  Use("zarada.reg");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Vad\\Zarada", false));
  EXPECT_TRUE(reg.DeleteValue("ProfileType"));
  // Deleting what is already gone answers false and does not raise.
  EXPECT_FALSE(reg.DeleteValue("ProfileType"));
  EXPECT_FALSE(reg.ValueExists("ProfileType"));
  EXPECT_TRUE(reg.ValueExists("ClientPath"));
  // Relative paths start at the open key, so it is closed first to make the next paths count from
  // the root.
  reg.CloseKey();
  EXPECT_TRUE(reg.DeleteKey("Software\\Vad"));  // with every subkey
  EXPECT_FALSE(reg.KeyExists("Software\\Vad\\Zarada\\Sub"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Vad"));
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_TRUE(reg.KeyExists("Zarada.Pager")) << "other roots are untouched";
}

TEST_F(RegistryTest, NoRegistryFile) {
  // Without the variable, reading behaves as on an empty registry; an error comes only when
  // something has to be stored.
  unsetenv("REGISTRY_FILE");
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Vad\\Zarada"));
  EXPECT_FALSE(reg.KeyExists("Software"));
  EXPECT_TRUE(reg.OpenKey("", false)) << "the root itself is always there";
  EXPECT_EQ(reg.ReadString("x"), "");
  try {
    reg.OpenKey("Software\\New", true);
    FAIL();
  } catch (const ERegistryException& e) {
    // The message names the variable, so a user learns which setting is absent.
    EXPECT_NE(e.Message.find("REGISTRY_FILE"), std::string::npos) << e.Message;
  }
  // Constructing the object and reading from it do not raise here: the caller's default comes
  // back, and only the write fails.
  TRegIniFile ini("Software\\Vad");
  EXPECT_EQ(ini.ReadString("Zarada", "ClientPath", "dflt"), "dflt");
  EXPECT_THROW(ini.WriteString("Zarada", "ClientPath", "x"), ERegistryException);
}

TEST_F(RegistryTest, MalformedFilesNameFileAndLine) {
  // Pairs a broken file with the line its error must name. Lines count from 1 and blank ones are
  // included, which is why the case with an empty second line expects 4. The value dword:123456789
  // fails because nine hex digits do not fit into 32 bits.
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"not a registry\r\n", 1},
      {"REGEDIT4\r\n\"v\"=\"before any key\"\r\n", 2},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\r\n", 2},
      {"REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n", 2},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=dword:xyz\r\n", 3},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=dword:123456789\r\n", 3},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"unterminated\r\n", 3},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=hex:1g,00\r\n", 3},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\" \"no equals\"\r\n", 4},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\ngarbage\r\n", 3},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"x\" trailing\r\n", 3},
  };
  for (const auto& c : cases) {
    Put(c.text);
    // Construction stands outside the try block, so it must succeed even with a broken file; the
    // error belongs to the first access.
    TRegistry reg;
    std::string expected = "Registry file " + file_ + ", line " + std::to_string(c.line) + ": ";
    try {
      reg.OpenKeyReadOnly("A");
      FAIL() << c.text;
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message.rfind(expected, 0), 0u) << e.Message;
    }
    std::string before = Raw();
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException) << "a malformed file is never overwritten";
    EXPECT_EQ(Raw(), before);
  }
  // A dash in place of the data deletes a value, and a dash before the root name deletes a key. B
  // never existed, so deleting an absent key must be accepted.
  Put("REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"1\"\r\n\"v\"=-\r\n[-HKEY_CURRENT_USER\\B]\r\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("A"));
  EXPECT_FALSE(reg.ValueExists("v")) << "import deletions are honoured";
  Put("");
  // The leading backslash makes the path absolute, which is needed because A was opened before the
  // file was replaced.
  EXPECT_FALSE(reg.KeyExists("\\A")) << "an empty file is an empty registry";
}

TEST_F(RegistryTest, SeesChangesOfOtherWriters) {
  // Both objects stay open throughout, so the reader must notice each change in the file and may
  // not rely on what it saw when it opened the key.
  TRegistry reader(KEY_READ), writer;
  writer.OpenKey("Software\\Shared", true);
  ASSERT_TRUE(reader.OpenKeyReadOnly("Software\\Shared"));
  EXPECT_FALSE(reader.ValueExists("v"));
  writer.WriteInteger("v", 1);
  EXPECT_EQ(reader.ReadInteger("v"), 1);
  // Going from 1 to 2 leaves the file the same length, so a change in size alone would not reveal
  // this write.
  writer.WriteInteger("v", 2);
  EXPECT_EQ(reader.ReadInteger("v"), 2);
}

TEST_F(RegistryTest, ConcurrentWritersKeepEveryValue) {
  constexpr int kValues = 60;
  // Each writer has a TRegistry of its own and its own name prefix. The names never collide, so an
  // update lost to another writer shows up as a missing value.
  auto write = [](const char* tag) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey("Software\\Race", true);
    for (int i = 0; i < kValues; ++i)
      reg.WriteString(std::string(tag) + std::to_string(i), std::to_string(i));
  };
  // The child is forked before the threads start. A forked process keeps only the calling thread,
  // and a lock held by another one at that moment would stay locked in it forever.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    // An exception must not leave this block, or the child would go on inside the test framework;
    // it becomes exit status 1 instead.
    try {
      write("proc");
    } catch (...) {
      status = 1;
    }
    // Ends the child at once, without the exit handlers and buffer flushing that belong to the
    // parent.
    _exit(status);
  }
  std::thread t1(write, "threadA"), t2(write, "threadB");
  t1.join();
  t2.join();
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so this is checked before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Race"));
  TStringList names;
  reg.GetValueNames(&names);
  // Three writers with 60 values each make 180 names.
  EXPECT_EQ(names.Count(), 3 * kValues);
  for (const char* tag : {"proc", "threadA", "threadB"})
    for (int i = 0; i < kValues; ++i) EXPECT_EQ(reg.ReadString(tag + std::to_string(i)), std::to_string(i));
}

TEST_F(RegistryTest, RegIniFileOverAKey) {
  Use("zarada.reg");
  {
    TRegIniFile ini("Software\\Vad");  // HKEY_CURRENT_USER: nothing there yet
    EXPECT_EQ(ini.ReadString("Zarada", "ClientPath", "none"), "none");
    ini.WriteString("Zarada", "ClientPath", "C:\\Erp\\");
    ini.WriteInteger("Zarada", "Port", 211);
    ini.WriteBool("Zarada", "Flag", true);
    EXPECT_EQ(ini.ReadString("ZARADA", "clientpath", ""), "C:\\Erp\\");
    EXPECT_EQ(ini.ReadInteger("Zarada", "Port", 0), 211) << "integers are written as strings";
    EXPECT_TRUE(ini.ReadBool("Zarada", "Flag", false));
    EXPECT_EQ(ini.ReadInteger("Zarada", "ClientPath", -1), -1) << "not a number: the default";
    // An empty section name addresses the key the object was opened on.
    ini.WriteString("", "Top", "at the key itself");
    EXPECT_EQ(ini.ReadString("", "Top", ""), "at the key itself");
    TStringList list;
    ini.ReadSections(&list);
    // Top is a value of the key and not a subkey, so it does not appear among the sections.
    EXPECT_EQ(list.CommaText(), "Zarada");
    ini.ReadSection("Zarada", &list);
    EXPECT_EQ(list.CommaText(), "ClientPath,Port,Flag");
    ini.ReadSectionValues("Zarada", &list);
    // The list is filled with Name=Value lines, which is why Values can look up a name in it.
    EXPECT_EQ(list.Values("Port"), "211");
    ini.DeleteKey("Zarada", "Port");
    EXPECT_EQ(ini.ReadInteger("Zarada", "Port", -1), -1);
    ini.EraseSection("Zarada");
    EXPECT_EQ(ini.ReadString("Zarada", "ClientPath", "gone"), "gone");
  }
  TRegIniFile hklm("Software\\Vad");
  // After the root changes, the path given to the constructor is looked up under the new root.
  hklm.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(hklm.ReadString("Zarada", "ClientPath", ""), "C:\\Zarada\\Client\\");
  EXPECT_EQ(hklm.ReadInteger("Zarada", "UseKBIG5", 0), 26);
  EXPECT_EQ(hklm.ReadString("Zarada", "UseKBIG5", ""), "26") << "a DWORD reads as its decimal text";
  // A section may be a path of several keys, which reaches nested subkeys.
  EXPECT_EQ(hklm.ReadString("Zarada\\Sub", "x", ""), "1");
}

}  // namespace
