// The host's import mode: the import file read as its bytes, the command
// "import PROGRAM FILE" and the option --import (which needs --program).
#include "standins/razorodesk/ImportMode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "standins/razorodesk/HostSettings.h"

namespace razorodesk {
namespace {

namespace fs = std::filesystem;

// Checks the steps that lead to an import: reading a file's bytes, splitting a command line into
// program and file, and taking the same pair from start options. The file tests share a fixture
// that makes a scratch directory before each test and removes it afterwards, so what Write puts
// there lasts for one test. The parsing tests create no files; their paths are only text to
// compare.
class ImportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("import-mode-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code passed in, a failed removal is ignored instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream ends with this statement, so the file is flushed and closed before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

// The zero byte is added as a char, because a string built from a literal would stop at it.
TEST_F(ImportFile, TheBytesAreTakenAsTheyStand) {
  // GB bytes of the interface, a zero byte and line ends of either kind.
  const std::string bytes =
      std::string("<dataimport headfields=\"TA005\">\xB9\xA4\xB3\xCC\r\n") + '\0' + "x\n";
  EXPECT_EQ(ReadImportFile(Write("a b.xml", bytes)), bytes);
  EXPECT_EQ(ReadImportFile(Write("empty.xml", "")), "");
}

TEST_F(ImportFile, WhatCannotBeReadIsNamed) {
  const std::string big = (dir_ / "big.xml").string();
  {
    std::ofstream out(big, std::ios::binary);
    // Seeking first gives the file a size of the limit plus one without writing all the bytes
    // before it.
    out.seekp(std::streamoff(kMaxImportFileBytes));
    out.put('x');  // one byte over the limit
  }
  // The link exists but its target is never made, so the reader must report it like a missing
  // file.
  fs::create_symlink(dir_ / "nowhere.xml", dir_ / "dangling.xml");
  const struct {
    std::string File;
    const char* Text;
  } cases[] = {{(dir_ / "missing.xml").string(), "does not exist"},
               {(dir_ / "dangling.xml").string(), "does not exist"},
               {dir_.string(), "is not a plain file"},
               {big, "is larger than 16 MB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    try {
      ReadImportFile(c.File);
      ADD_FAILURE() << "read";
    } catch (const vcl::EInOutError& e) {
      EXPECT_NE(e.Message.find(c.File), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(c.Text), std::string::npos) << e.Message;
    }
  }
}

TEST(ImportCommand, TakesTheProgramAndTheRestOfTheLineAsFile) {
  const struct {
    const char *Line, *Program, *File;
  } cases[] = {{"DIZO27C /tmp/a.xml", "DIZO27C", "/tmp/a.xml"},
               {"  DIZO27C   /tmp/my orders.xml  ", "DIZO27C", "/tmp/my orders.xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    const TImportCommand command = ParseImportCommand(c.Line);
    EXPECT_EQ(command.Program, c.Program);
    EXPECT_EQ(command.File, c.File);
  }
  for (const char* bad : {"", "   ", "DIZO27C", "DIZO27C   "}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseImportCommand(bad), vcl::EConvertError);
  }
}

TEST(ImportCommand, TheOptionNeedsTheProgram) {
  THostSettings s;
  ApplyCommandLine({"--program", "dizo27c", "--import", "/tmp/orders.xml"}, s);
  EXPECT_EQ(s.Program, "DIZO27C");
  EXPECT_EQ(s.ImportFile, "/tmp/orders.xml");
  // The first list lacks the program, the second ends before the file name.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--import", "/tmp/orders.xml"}, {"--program", "DIZO27C", "--import"}}) {
    THostSettings t;
    EXPECT_THROW(ApplyCommandLine(args, t), vcl::EConvertError);
  }
}

}  // namespace
}  // namespace razorodesk
