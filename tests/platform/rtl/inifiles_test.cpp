/*
 * Checks TIniFile and TMemIniFile against real files in a folder tree made for each test, with
 * DRIVES_ROOT pointing at it. The tests write and read through Windows names and compare the
 * file's raw bytes through native paths, so that line ends, order and spelling are covered as well
 * as values. TIniFile writes with each call and merges with other writers, while TMemIniFile holds
 * its changes until UpdateFile. The last test checks that lines kept in memory are dropped when
 * the file changes on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "tests/TestFolder.h"

namespace {
using namespace vcl;
namespace fs = std::filesystem;

const std::string kData = TEST_DATA_DIR "/inifiles";

// Each test works on its own copy of client.ini, so writing in one test cannot disturb another or
// alter the test data.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTestFolder("inifiles_test");
    setenv("DRIVES_ROOT", dir_.c_str(), 1);
    // The folders have to exist first, because copy_file does not create the parents of its
    // target.
    fs::create_directories(dir_ + "/c/Zarada/Client");
    fs::copy_file(kData + "/client.ini", dir_ + "/c/Zarada/Client/ZaradaC.ini");
  }
  void TearDown() override {
    unsetenv("DRIVES_ROOT");
    fs::remove_all(dir_);
  }
  // Binary mode keeps each CR and LF as stored, which the comparisons of whole files rely on.
  std::string Raw(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Truncates and rewrites the file in place, so it stays the same file with the same inode,
  // unlike WriteFileAtomic. The test of changed files depends on this difference.
  void Put(const std::string& native, const std::string& text) {
    std::ofstream(native, std::ios::binary) << text;
  }
  std::string dir_;
  const AnsiString clientIni_ = "C:\\ZARADA\\client\\zaradac.ini";  // found despite the case
};

TEST_F(IniFileTest, ReadsWithWindowsSemantics) {
  TIniFile ini(clientIni_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Client Components", "GridViewDataPath", "C:\\Zarada\\Client\\c_Data\\"},  // trimmed
      {"CLIENT COMPONENTS", "gridviewdatapath", "C:\\Zarada\\Client\\c_Data\\"},  // any case
      {"Client Components", "LangType", "CHS"},                                   // quotes removed
      {"Client Components", "Single", "q"},
      {"Client Components", "Half", "\"open"},  // an unmatched quote stays
      {"Client Components", "Empty", ""},
      {"Client Components", "noequals line", "<default>"},
      {"Client Components", "stray", "<default>"},  // before any section
      {"CodePage", "UICodePage", "936"},            // the section name is trimmed; first key wins
      {"Missing", "Key", "<default>"},
      {"Client Components", "", "<default>"},
  };
  // "<default>" stands for not found, which sets a missing key apart from the key "Empty", whose
  // value is found and is empty text.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.key;
  // A key with nothing after its "=" exists; a line without "=" is no key at all, though it stands
  // in the section.
  EXPECT_TRUE(ini.ValueExists("client components", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("client components", "noequals line"));
}

TEST_F(IniFileTest, IntegersBooleansAndFloats) {
  TIniFile ini(clientIni_);
  const char* s = "Client Components";
  EXPECT_EQ(ini.ReadInteger(s, "Hex", -1), 31);
  EXPECT_EQ(ini.ReadInteger(s, "CHex", -1), 16);
  EXPECT_EQ(ini.ReadInteger(s, "Bad", -1), -1);
  // An empty value and text that is no number both give the caller's default, just as a missing
  // key does.
  EXPECT_EQ(ini.ReadInteger(s, "Empty", 5), 5);
  EXPECT_EQ(ini.ReadInteger(s, "Missing", 211), 211);
  EXPECT_FALSE(ini.ReadBool(s, "Flag", true));
  EXPECT_TRUE(ini.ReadBool(s, "On", false));
  // Booleans are read as integers, so words are not understood. Both defaults are tried, since a
  // single one could match by chance.
  EXPECT_FALSE(ini.ReadBool(s, "Words", false)) << "not an integer: the default";
  EXPECT_TRUE(ini.ReadBool(s, "Words", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, "On", 0), 7.0);
}

TEST_F(IniFileTest, SectionsAndSectionValues) {
  TIniFile ini(clientIni_);
  TStringList list;
  ini.ReadSections(&list);
  // CommaText puts names containing a blank in quotes. "Empty Section" is listed here although
  // SectionExists denies it below, so the two do not agree on sections without keys.
  EXPECT_EQ(list.CommaText(), "\"Client Components\",CodePage,\"Empty Section\"");
  ini.ReadSection("codepage", &list);
  // Both spellings of the key are listed, although reading a value takes only the first of them.
  EXPECT_EQ(list.CommaText(), "UICodePage,uicodepage");
  ini.ReadSectionValues("CodePage", &list);
  EXPECT_EQ(list[0], "UICodePage=936");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(ini.SectionExists("CODEPAGE"));
  EXPECT_FALSE(ini.SectionExists("Empty Section")) << "a section without keys does not exist";
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
}

TEST_F(IniFileTest, MissingFileReadsAsDefaults) {
  TIniFile ini("C:\\Zarada\\Client\\NoSuch.ini");
  EXPECT_EQ(ini.ReadString("A", "B", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("A", "B", 7), 7);
  TStringList list;
  // The list starts with an entry so that the test shows it being cleared even when there is no
  // file to read.
  list.Add("stale");
  ini.ReadSections(&list);
  EXPECT_EQ(list.Count(), 0);
  ini.ReadSection("A", &list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(FileExists("C:\\Zarada\\Client\\NoSuch.ini")) << "reading creates nothing";
  TIniFile folder("C:\\Zarada\\Client");  // a folder is unreadable: defaults too
  EXPECT_EQ(folder.ReadString("A", "B", "d"), "d");
}

// An update changes only the lines concerned. Third goes after Second and before the blank line
// that closes the section, and a new section is set off by a blank line. Line ends are unified on
// writing: the [Other] part goes in with bare LF and comes out with CRLF.
TEST_F(IniFileTest, WritesKeepOrderLinesAndSpelling) {
  std::string native = dir_ + "/c/Zarada/Client/UserDef.ini";
  Put(native, "; keep me\r\n[VoucherFormatDef]\r\nFirst=1\r\nSecond=2\r\n\r\n[Other]\nx=1\n");
  TIniFile ini("C:\\Zarada\\Client\\UserDef.ini");
  ini.WriteString("voucherformatdef", "SECOND", "two");  // existing key keeps its spelling and place
  ini.WriteString("VoucherFormatDef", "Third", "3");     // new key after the section's last line
  ini.WriteInteger("New Section", "n", 42);              // new section at the end
  ini.WriteBool("Other", "b", true);
  EXPECT_EQ(
      Raw(native),
      "; keep me\r\n[VoucherFormatDef]\r\nFirst=1\r\nSecond=two\r\nThird=3\r\n\r\n[Other]\r\nx=1\r\nb=1\r\n"
      "\r\n[New Section]\r\nn=42\r\n");
  EXPECT_EQ(ini.ReadString("VoucherFormatDef", "second", ""), "two");

  // Deleting ignores case as reading does. With [Other] erased, one blank line still separates the
  // two sections left.
  ini.DeleteKey("VOUCHERFORMATDEF", "first");
  ini.EraseSection("other");
  ini.DeleteKey("Nowhere", "x");  // nothing to delete: no error
  EXPECT_EQ(Raw(native),
            "; keep me\r\n[VoucherFormatDef]\r\nSecond=two\r\nThird=3\r\n\r\n[New Section]\r\nn=42\r\n");
  TStringList keys;
  ini.ReadSection("VoucherFormatDef", &keys);
  EXPECT_EQ(keys.CommaText(), "Second,Third");
}

// Reading trims blanks and removes one matching pair of quotes, so a value such as " padded " or
// "'single'" has to be protected when written, or it would come back changed.
TEST_F(IniFileTest, ValuesReadBackAsWritten) {
  TIniFile ini("C:\\Zarada\\round.ini");
  const char* values[] = {" padded ", "\"quoted\"", "'single'", "plain",
                          "",         "a=b;c",      "\"half",   "\xD6\xD0\xCE\xC4"};
  for (const char* v : values) {
    ini.WriteString("S", "K", v);
    EXPECT_EQ(ini.ReadString("S", "K", "<none>"), v);
    // A second object under another spelling of the name has to take the value from the file, not
    // from anything the writing object holds.
    TIniFile fresh("c:\\zarada\\ROUND.INI");
    EXPECT_EQ(fresh.ReadString("s", "k", "<none>"), v);
  }
  std::string longValue(10000, 'v');
  ini.WriteString("S", "Long", longValue);
  EXPECT_EQ(ini.ReadString("S", "Long", ""), longValue) << "values are not truncated";
}

// A line break in a value would start new lines, and "[Injected]" would become a section of its
// own. A key with "=" would be split at the wrong place, and one starting with "[" or ";" would
// read back as a section or a comment. These are refused before anything is written, so the file
// is never created.
TEST_F(IniFileTest, RefusesWhatWouldBreakTheFile) {
  TIniFile ini("C:\\Zarada\\safe.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "K", "line1\r\n[Injected]\r\nx=1"},
      {"S", "K", "a\nb"},
      {"S\n[T]", "K", "v"},
      {"", "K", "v"},
      {"S", "", "v"},
      {"S", "a=b", "v"},
      {"S", "[T]", "v"},
      {"S", ";c", "v"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.key;
  EXPECT_FALSE(FileExists("C:\\Zarada\\safe.ini"));
}

TEST_F(IniFileTest, WriteFailureNamesTheFile) {
  TIniFile ini("C:\\No\\Such\\Folder\\x.ini");
  try {
    ini.WriteString("S", "K", "v");
    FAIL();
  } catch (const EIniFileException& e) {
    // rfind with position 0 tests for a prefix, leaving the rest of the message, such as the
    // system's reason, free to vary.
    EXPECT_EQ(e.Message.rfind("Unable to write to C:\\No\\Such\\Folder\\x.ini", 0), 0u) << e.Message;
  }
}

TEST_F(IniFileTest, MalformedFilesDoNotBreakReading) {
  fs::copy_file(kData + "/junk.ini", dir_ + "/c/junk.ini");
  TIniFile ini("C:\\junk.ini");
  EXPECT_EQ(ini.ReadString("Real", "Key", ""), "Value");
  TStringList list;
  ini.ReadSections(&list);
  EXPECT_GE(list.IndexOf("Real"), 0);
  Put(dir_ + "/c/bom.ini", "\xEF\xBB\xBF[First]\r\na=1\r\n");
  TIniFile bom("C:\\bom.ini");
  EXPECT_EQ(bom.ReadString("First", "a", ""), "1") << "a byte-order mark does not hide the first section";
  // The mark has to stay in front after a rewrite, and just once.
  bom.WriteString("First", "b", "2");
  EXPECT_EQ(Raw(dir_ + "/c/bom.ini"), "\xEF\xBB\xBF[First]\r\na=1\r\nb=2\r\n");
  // "[Unclosed" lacks its bracket and opens no section, so the key after it belongs to none.
  // "[x=1" inside [S] does not end that section either, so the k below it is still found in S.
  Put(dir_ + "/c/odd.ini", "[Unclosed\r\nk=v\r\n[S]\r\n[x=1\r\nk=v\r\n");
  TIniFile odd("C:\\odd.ini");
  EXPECT_EQ(odd.ReadString("Unclosed", "k", "d"), "d");
  EXPECT_EQ(odd.ReadString("S", "k", "d"), "v");
}

TEST_F(IniFileTest, SeesOtherWritersAndMergesWithThem) {
  TIniFile a("C:\\Zarada\\shared.ini");
  TIniFile b("C:\\Zarada\\shared.ini");
  // Reading first gives object a a view of the file without the key, which b's write then makes
  // out of date.
  EXPECT_EQ(a.ReadString("S", "k", "none"), "none");
  b.WriteString("S", "k", "from b");
  EXPECT_EQ(a.ReadString("S", "k", "none"), "from b") << "a sees b's change";
  a.WriteString("S", "j", "from a");  // a writes on top of b's file, not over it
  EXPECT_EQ(b.ReadString("S", "k", ""), "from b");
  EXPECT_EQ(b.ReadString("S", "j", ""), "from a");

  auto writer = [](char tag) {
    TIniFile ini("C:\\Zarada\\shared.ini");
    // Each thread has its own object and section but shares the file, and each call rewrites the
    // whole file. A write based on an old copy would drop keys of the other thread, which would
    // then read as -1 below.
    for (int i = 0; i < 50; ++i) ini.WriteInteger(std::string("T") + tag, "k" + std::to_string(i), i);
  };
  std::thread t1(writer, '1'), t2(writer, '2');
  t1.join();
  t2.join();
  TIniFile check("C:\\Zarada\\shared.ini");
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(check.ReadInteger("T1", "k" + std::to_string(i), -1), i);
    EXPECT_EQ(check.ReadInteger("T2", "k" + std::to_string(i), -1), i);
  }
}

TEST_F(IniFileTest, MemIniFileWritesOnUpdate) {
  std::string native = dir_ + "/c/Zarada/grid.ugs";
  {
    TMemIniFile ini("C:\\Zarada\\grid.ugs");
    ini.WriteString("cdsHead", "FNo", "1;12");
    ini.WriteString("cdsHead", "FQty", "2;8;#,##0.00");
    // Reads are answered from the changes held in memory, since the file does not exist yet.
    EXPECT_EQ(ini.ReadString("CDSHEAD", "fqty", ""), "2;8;#,##0.00");
    EXPECT_FALSE(fs::exists(native)) << "nothing is written before UpdateFile";
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
  }
  // The first section of a new file gets no blank line before it.
  EXPECT_EQ(Raw(native), "[cdsHead]\r\nFNo=1;12\r\nFQty=2;8;#,##0.00\r\n");
  TMemIniFile again("C:\\Zarada\\grid.ugs");
  again.EraseSection("cdshead");
  // Written after the erase, so the section is made anew and FNo does not return.
  again.WriteString("cdsHead", "FQty", "1;9;");
  again.UpdateFile();
  EXPECT_EQ(Raw(native), "[cdsHead]\r\nFQty=1;9;\r\n");
  TMemIniFile bad("C:\\Missing\\grid.ugs");
  bad.WriteString("a", "b", "c");
  // The missing folder shows itself only at UpdateFile; the WriteString before it touches no file
  // and succeeds.
  EXPECT_THROW(bad.UpdateFile(), EIniFileException);
}

// Lines of a file that has not changed are taken from memory; every kind of
// change between two reads is seen, by a new reader and by one that read
// before. The file settles first (its times lie well before the read), so
// that the first read is kept.
TEST_F(IniFileTest, AFileChangedBetweenTwoReadsIsSeen) {
  const std::string native = dir_ + "/c/Zarada/Client/cached.ini";
  const AnsiString name = "C:\\Zarada\\Client\\cached.ini";
  // Waits until the file's times lie well enough back for a read to be kept. Without the wait each
  // read might go to the disk, and the test would pass without ever using the memory.
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
  // Texts such as "k=2" have the same length as the first "k=1", so neither the size nor the inode
  // gives the change away.
  auto inPlace = [&](const std::string& text) { Put(native, text); };
  struct Case {
    const char* how;
    std::function<void()> change;
    const char* seen;  // the value read after the change
  } cases[] = {
      {"written in place, same size", [&] { inPlace("[S]\r\nk=2\r\n"); }, "2"},
      {"replaced by another file", [&] { WriteFileAtomic(name, "[S]\r\nk=3\r\n"); }, "3"},
      {"written in place, its modification time put back",
       [&] {
         struct stat st {};
         ::stat(native.c_str(), &st);
         inPlace("[S]\r\nk=4\r\n");
         // Access and modification time are put back to their old values. utimensat cannot set the
         // change time, which moves on with the call itself and is what still betrays the write.
         timespec times[2] = {st.st_atim, st.st_mtim};
         ::utimensat(AT_FDCWD, native.c_str(), times, 0);
       },
       "4"},
      {"longer", [&] { inPlace("[S]\r\nk=longer\r\n"); }, "longer"},
      {"removed", [&] { fs::remove(native); }, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Restores the same starting text for each case, also after the one that removed the file.
    WriteFileAtomic(name, "[S]\r\nk=1\r\n");
    settle();
    // This object lives through the change, while the others are made anew for each read; both
    // kinds have to notice it.
    TIniFile kept(name);
    EXPECT_EQ(kept.ReadString("S", "k", "none"), "1");
    EXPECT_EQ(TMemIniFile(name).ReadString("S", "k", "none"), "1");
    EXPECT_EQ(TMemIniFile(name).ReadString("S", "k", "none"), "1") << "from memory";
    c.change();
    // At once, and again once the change has settled.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(TMemIniFile(name).ReadString("S", "k", "none"), c.seen) << round;
      EXPECT_EQ(TIniFile(name).ReadString("S", "k", "none"), c.seen) << round;
      EXPECT_EQ(kept.ReadString("S", "k", "none"), c.seen) << round;
      settle();
    }
  }
  // A file written again right after it was read (within the same tick of
  // the file system's clock) is not relied on: read again at once, it shows
  // the second text.
  for (int i = 0; i < 20; ++i) {
    WriteFileAtomic(name, "[S]\r\nk=a\r\n");
    EXPECT_EQ(TMemIniFile(name).ReadString("S", "k", "none"), "a");
    // Same size, same inode and hardly any time since the read, so the file's times may not have
    // moved. It is repeated 20 times because a single run could happen to cross a tick of the
    // clock.
    inPlace("[S]\r\nk=b\r\n");
    EXPECT_EQ(TMemIniFile(name).ReadString("S", "k", "none"), "b");
  }
}

}  // namespace
