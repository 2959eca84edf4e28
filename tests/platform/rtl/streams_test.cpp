/*
 * Checks memory, string and file streams: how reads, writes and seeks move the position, how sizes
 * change and which errors are raised. The file tests use Windows paths; DRIVES_ROOT points to a
 * test folder whose subfolder c plays the part of drive C:.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "tests/TestFolder.h"

namespace {
using namespace vcl;

TEST(MemoryStream, ReadWriteSeekAndGrow) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Position(), 5);
  // Offsets from the end are negative: size 5 with -2 gives position 3.
  EXPECT_EQ(m.Seek(-2, soEnd), 3);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2) << "Read answers what was there";
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(m.Read(buf, 8), 0);
  // ReadBuffer must deliver the full count and raises otherwise, whereas Read may answer less.
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);

  m.SetPosition(8);  // past the end: the gap reads as zeros once written
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.Size(), 9);
  // The length is given explicitly because the three gap bytes are zeros, which would end a C
  // string.
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 9), std::string("hello\0\0\0!", 9));
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2) << "shrinking moves the position back";
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
}

TEST(StringStream, DataStringAndCopy) {
  TStringStream s("abcdef");
  EXPECT_EQ(s.ReadString(2), "ab");
  EXPECT_EQ(s.ReadString(100), "cdef");
  s.SetPosition(6);
  s.WriteString("gh");
  EXPECT_EQ(s.DataString(), "abcdefgh");

  TMemoryStream m;
  EXPECT_EQ(m.CopyFrom(&s, 0), 8) << "count 0 copies everything from the start";
  s.SetPosition(2);
  // Copies "cde" from position 2 and appends it, since the first copy left m at its end.
  EXPECT_EQ(m.CopyFrom(&s, 3), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), size_t(m.Size())), "abcdefghcde");
  // The source stands at 5 with three bytes left, so an explicit count of 100 cannot be met.
  EXPECT_THROW(m.CopyFrom(&s, 100), EReadError);
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTestFolder("streams_test");
    setenv("DRIVES_ROOT", dir_.c_str(), 1);
    std::filesystem::create_directories(dir_ + "/c/Data");
  }
  void TearDown() override {
    unsetenv("DRIVES_ROOT");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(FileStreamTest, CreateWriteReopenRead) {
  {
    TFileStream f("C:\\Data\\Out.bin", fmCreate);
    f.WriteBuffer("\x00\x01\xFF", 3);
    EXPECT_EQ(f.Size(), 3);
  }
  {
    // Other letter case finds the same file, and opening for read and write keeps its contents.
    // The write at the end makes four bytes before SetSize cuts them to two.
    TFileStream f("c:\\data\\OUT.BIN", fmOpenReadWrite | fmShareDenyWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("z", 1);
    f.SetSize(2);
  }
  TFileStream f("C:\\Data\\Out.bin", fmOpenRead);
  EXPECT_EQ(f.Size(), 2);
  char buf[4];
  f.ReadBuffer(buf, 2);
  EXPECT_EQ(std::string(buf, 2), std::string("\x00\x01", 2));
  EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError) << "opened for reading only";

  TMemoryStream m;
  m.LoadFromFile("C:\\Data\\Out.bin");
  EXPECT_EQ(m.Size(), 2);
  m.SaveToFile("C:\\Data\\copy.bin");
  EXPECT_EQ(ReadFileBytes("C:\\Data\\copy.bin"), std::string("\x00\x01", 2));
}

TEST_F(FileStreamTest, FailuresNameTheFile) {
  try {
    TFileStream f("C:\\Data\\missing.txt", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message.find("C:\\Data\\missing.txt"), std::string::npos) << e.Message;
  }
  // Creating a file does not create its missing folder.
  EXPECT_THROW(TFileStream("C:\\NoFolder\\x.txt", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream("C:\\Data", fmOpenRead), EFOpenError) << "a folder is not a file";
}

}  // namespace
