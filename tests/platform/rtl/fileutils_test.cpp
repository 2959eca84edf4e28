/*
 * Checks the file name and file access routines declared in FileUtils.h. The FileNames tests work
 * on text alone and need no files, except that a relative name is completed from the current
 * folder. The PathMapping tests give each case its own folder tree and point DRIVES_ROOT at it, so
 * that a Windows name such as C:\Zarada lands in drives/c/Zarada below it. They compare what the
 * routines answer for Windows names with what the native file system calls say about the mapped
 * path. The later cases cover listings and file versions that may be relied on only once their
 * times have settled, and writers that share a file.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "tests/TestFolder.h"

namespace {
using namespace vcl;
namespace fs = std::filesystem;

// Takes a native path and does no mapping, so a test can prepare files without leaning on the
// routines it checks. The stream is a temporary that closes at the end of the statement, so the
// bytes are in the file before the next call looks at it. An existing file is truncated and
// rewritten in place.
void Touch(const std::string& path, const std::string& contents = "x") {
  std::ofstream(path, std::ios::binary) << contents;
}

// Both slashes and the drive colon end a folder part, and the extension starts at the last dot of
// the file name: "a.tar.gz" gives ".gz", while the dot in "dir.d\noext" gives none. The path keeps
// its closing delimiter and the dir drops it, except at a root, where "C:\" stays whole because
// "C:" would mean something else. For a share, the server and share names together take the place
// of the drive.
TEST(FileNames, ExtractRoutines) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* ext;
    const char* path;
    const char* dir;
    const char* drive;
  } cases[] = {
      {"C:\\Zarada\\Client\\ZaradaC.ini", "ZaradaC.ini", ".ini", "C:\\Zarada\\Client\\", "C:\\Zarada\\Client",
       "C:"},
      {"C:\\boot.ini", "boot.ini", ".ini", "C:\\", "C:\\", "C:"},
      {"C:name.txt", "name.txt", ".txt", "C:", "C:", "C:"},
      {"dir.d\\noext", "noext", "", "dir.d\\", "dir.d", ""},
      {"/usr/lib/a.tar.gz", "a.tar.gz", ".gz", "/usr/lib/", "/usr/lib", ""},
      {"mixed/dir\\f.x", "f.x", ".x", "mixed/dir\\", "mixed/dir", ""},
      {"\\\\srv\\share\\f.txt", "f.txt", ".txt", "\\\\srv\\share\\", "\\\\srv\\share", "\\\\srv\\share"},
      {"plain", "plain", "", "", "", ""},
      {"", "", "", "", "", ""},
      // "\xB1\x5C" is one GBK character whose trail byte is a backslash.
      {"C:\\\xB1\x5C.txt", "\xB1\x5C.txt", ".txt", "C:\\", "C:\\", "C:"},
  };
  // The name is streamed after each check because a failure in a table loop would otherwise not
  // tell which row it came from.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.name), c.fileName) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileDrive(c.name), c.drive) << c.name;
  }
}

TEST(FileNames, ChangeExtAndTrailingDelimiters) {
  EXPECT_EQ(ChangeFileExt("C:\\a\\b.ini", ".bak"), "C:\\a\\b.bak");
  // The only dot here belongs to the folder "a.d", so the new extension is appended to "b" instead
  // of cutting the path at "C:\a".
  EXPECT_EQ(ChangeFileExt("C:\\a.d\\b", ".ugs"), "C:\\a.d\\b.ugs");
  EXPECT_EQ(ChangeFileExt("b.tar.gz", ""), "b.tar");

  // Adding the delimiter is idempotent: a name that already ends in one comes back unchanged, so
  // callers may apply it repeatedly.
  EXPECT_EQ(IncludeTrailingBackslash("C:\\Erp"), "C:\\Erp\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\Erp\\"), "C:\\Erp\\");
  // The delimiter added follows the style of the name: "/tmp" gets a slash, while an empty name,
  // which shows no style, gets a backslash.
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "\\");
  // A trail byte 0x5C is not a delimiter.
  EXPECT_EQ(IncludeTrailingBackslash("C:\\\xB1\x5C"), "C:\\\xB1\x5C\\");
  // Removing the last byte here would cut a two-byte character in half, so the text has to be
  // scanned by character from its start and not judged by its last byte.
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\\xB1\x5C"), "C:\\\xB1\x5C");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\Erp\\"), "C:\\Erp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
}

// Dots are resolved in the text: "a\.." cancels out and "." disappears, so "C:\a\..\b\.\c.txt"
// becomes "C:\b\c.txt". A closing slash survives, as "/usr/bin/" shows.
TEST(FileNames, ExpandFileName) {
  EXPECT_EQ(ExpandFileName("C:\\a\\..\\b\\.\\c.txt"), "C:\\b\\c.txt");
  // A ".." at the root has nothing to remove and is dropped, so the result cannot climb above the
  // drive.
  EXPECT_EQ(ExpandFileName("C:\\..\\x"), "C:\\x");
  EXPECT_EQ(ExpandFileName("/usr/./lib/../bin/"), "/usr/bin/");
  EXPECT_EQ(ExpandFileName("rel/x"), GetCurrentDir() + "/rel/x");
}

// Gives each test a fresh drives tree holding one known file, Zarada/Client/ZaradaC.ini on drive
// C, with mixed case in its names so that the case lookup has something to find.
class PathMapping : public ::testing::Test {
 protected:
  // The tree is built through native calls before DRIVES_ROOT is set, so the preparation does not
  // depend on the mapping. The last argument of setenv replaces a value inherited from the
  // environment.
  void SetUp() override {
    root_ = test::MakeTestFolder("fileutils_test");
    drives_ = root_ + "/drives";
    fs::create_directories(drives_ + "/c/Zarada/Client");
    Touch(drives_ + "/c/Zarada/Client/ZaradaC.ini", "[x]\r\n");
    setenv("DRIVES_ROOT", drives_.c_str(), 1);
  }
  // The variable is process-wide, so it is removed along with the folder it names; a later test
  // would otherwise map its names into a deleted tree.
  void TearDown() override {
    unsetenv("DRIVES_ROOT");
    fs::remove_all(root_);
  }
  std::string root_, drives_;
};

// The drive letter becomes a lower-case folder below the root, a rooted name without a drive goes
// to c, and a share goes below unc. Each part is then matched against existing names regardless of
// case. In "C:\zarada\NEW\x" the first part becomes Zarada, nothing matches NEW, and from there on
// the text is kept. A relative name gets no root, just forward slashes.
TEST_F(PathMapping, DrivesSlashesAndCase) {
  struct Case {
    const char* windows;
    std::string native;
  } cases[] = {
      {"C:\\Zarada\\Client\\ZaradaC.ini", drives_ + "/c/Zarada/Client/ZaradaC.ini"},
      {"c:\\ZARADA\\client\\zaradac.INI", drives_ + "/c/Zarada/Client/ZaradaC.ini"},  // wrong case found
      {"C:/Zarada//Client/", drives_ + "/c/Zarada/Client/"},
      {"C:\\Zarada\\Client\\New\\file.txt", drives_ + "/c/Zarada/Client/New/file.txt"},
      {"C:\\zarada\\NEW\\x", drives_ + "/c/Zarada/NEW/x"},  // the rest stays as given
      {"D:\\Pkg", drives_ + "/d/Pkg"},
      {"\\Pkg2\\a", drives_ + "/c/Pkg2/a"},
      {"\\\\server\\share\\f", drives_ + "/unc/server/share/f"},
      {"C:", drives_ + "/c"},
      {"relative\\a.txt", "relative/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapPath(c.windows), c.native) << c.windows;
  std::string posix = root_ + "/drives/c/Zarada";
  // A path that is already native and spelled as on disk must come back unchanged, since callers
  // may pass a mapped path through the mapping again.
  EXPECT_EQ(MapPath(posix), posix);
  EXPECT_EQ(MapPath(root_ + "/DRIVES/C/zarada"), posix) << "POSIX paths get the case lookup too";
  // The explicit length carries the null byte into the string. Passed on as a C string, the name
  // would end at "C:\a" and reach a different file, so it is refused instead.
  EXPECT_THROW(MapPath(AnsiString("C:\\a\0b", 7)), EInOutError);
  EXPECT_EQ(MapPath(""), "");
}

// Without DRIVES_ROOT the tree lies in .zarada/drives below HOME. Both variables are changed here,
// since DRIVES_ROOT from the fixture would otherwise decide the result.
TEST_F(PathMapping, DefaultDrivesRoot) {
  unsetenv("DRIVES_ROOT");
  setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(DrivesRoot(), root_ + "/.zarada/drives");
  EXPECT_EQ(MapPath("E:\\x"), root_ + "/.zarada/drives/e/x");
}

TEST_F(PathMapping, WithoutHomeTheDrivesAreNeverInASharedFolder) {
  unsetenv("DRIVES_ROOT");
  const char* saved = std::getenv("HOME");
  // The value is copied before unsetenv, because the pointer from getenv need not stay valid once
  // the environment changes.
  const std::string home = saved != nullptr ? saved : "";
  unsetenv("HOME");
  const std::string root = DrivesRoot();
  // HOME goes back before the checks, so their outcome has no effect on whether the later tests
  // find it set.
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  EXPECT_NE(root, "/tmp/.zarada/drives");
  EXPECT_NE(root, std::string(GetTempPath()) + ".zarada/drives");
  // "/.zarada/drives" is 15 characters long. Asking for more than 15 means that something must
  // stand before it, so a root built from an empty home does not pass.
  const bool inHome = root.size() > 15 && root.compare(root.size() - 15, 15, "/.zarada/drives") == 0;
  // Two answers are accepted, because without HOME the root may still come from a home folder
  // found in another way; the other choice carries the user id in its name.
  const bool inPrivate = root.find("/.zarada-" + std::to_string(getuid()) + "/drives") != std::string::npos;
  EXPECT_TRUE(inHome || inPrivate) << root;
}

// Walks one folder through the states it can be found in: absent, made by an earlier call, open to
// others, replaced by a link, replaced by a file. Each state is set up from the one before, so the
// order of the steps matters.
TEST_F(PathMapping, ThePrivateFolderIsCreatedForTheUserAloneAndOthersAreRefused) {
  const std::string folder = PrivateUserFolder(root_ + "/");
  // The parent was given with a closing slash here and without one further down, and both must
  // lead to the same name without a doubled slash.
  EXPECT_EQ(folder, root_ + "/.zarada-" + std::to_string(getuid()));
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a link and report the folder behind it as
  // if it were the entry.
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask leaves the nine permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(PrivateUserFolder(root_), folder);  // found again

  // Rights for others: refused, not repaired.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  EXPECT_THROW(PrivateUserFolder(root_), EInOutError);
  // 0750 gives others no access at all and the group only reading and entering, and that is
  // already too much: nothing beyond 0700 is accepted.
  ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
  EXPECT_THROW(PrivateUserFolder(root_), EInOutError);
  // A link put in its place, even to a private folder: refused.
  fs::remove_all(folder);
  fs::create_directories(root_ + "/elsewhere");
  // The link's target gets the very rights that would be accepted, so that only the link itself
  // can be the reason for the refusal.
  ASSERT_EQ(chmod((root_ + "/elsewhere").c_str(), 0700), 0);
  fs::create_directory_symlink(root_ + "/elsewhere", folder);
  EXPECT_THROW(PrivateUserFolder(root_), EInOutError);
  // A file in its place: refused.
  fs::remove(folder);
  Touch(folder, "x");
  EXPECT_THROW(PrivateUserFolder(root_), EInOutError);
  // A parent that does not exist: refused.
  EXPECT_THROW(PrivateUserFolder(root_ + "/no/such"), EInOutError);
}

// Runs the routines in sequence on one tree, each step using what the earlier ones left behind:
// c_Data is made and found again, and a.txt becomes c.txt and is then deleted. Names are spelled
// with varying case to show that each routine maps its argument.
TEST_F(PathMapping, FileRoutinesApplyTheMapping) {
  EXPECT_TRUE(FileExists("C:\\ZARADA\\CLIENT\\ZARADAC.INI"));
  EXPECT_FALSE(FileExists("C:\\Zarada\\Client"));
  EXPECT_TRUE(DirectoryExists("c:\\zarada\\client\\"));
  EXPECT_FALSE(DirectoryExists("C:\\Zarada\\Client\\ZaradaC.ini"));
  EXPECT_FALSE(FileExists(""));
  // The existence check answers false for a name with a null byte inside, where MapPath itself
  // raises, so a caller may ask about such a name without a handler.
  EXPECT_FALSE(FileExists(AnsiString("C:\\a\0b", 7)));

  EXPECT_TRUE(ForceDirectories("C:\\zarada\\CLIENT\\c_Data\\user1\\"));
  // The check uses the native spelling: "zarada\CLIENT" must have led into Zarada/Client and not
  // made a second folder beside it.
  EXPECT_TRUE(fs::is_directory(drives_ + "/c/Zarada/Client/c_Data/user1")) << "existing parents are reused";
  EXPECT_TRUE(ForceDirectories("C:\\Zarada\\Client\\c_Data"));  // already there
  EXPECT_FALSE(ForceDirectories("C:\\Zarada\\Client\\ZaradaC.ini\\sub")) << "a file is in the way";
  // An empty name raises, while a file in the way just gives false, so callers have two kinds of
  // failure to expect.
  EXPECT_THROW(ForceDirectories(""), EInOutError);

  EXPECT_TRUE(CreateDir("C:\\Zarada\\Log"));
  EXPECT_FALSE(CreateDir("C:\\Zarada\\Log"));
  EXPECT_TRUE(RemoveDir("C:\\Zarada\\Log"));

  WriteFileAtomic("C:\\Zarada\\Client\\a.txt", "abc");
  EXPECT_EQ(ReadFileBytes("c:\\zarada\\client\\A.TXT"), "abc");
  Touch(drives_ + "/c/Zarada/Client/b.txt");
  // The target exists, so the rename fails and a.txt stays. A plain POSIX rename would have
  // replaced b.txt without a word, and the next step needs a.txt to be there still.
  EXPECT_FALSE(RenameFile("C:\\Zarada\\Client\\a.txt", "C:\\Zarada\\Client\\b.txt")) << "never replaces";
  EXPECT_TRUE(RenameFile("C:\\Zarada\\Client\\A.txt", "C:\\Zarada\\Client\\c.txt"));
  EXPECT_TRUE(FileExists("C:\\Zarada\\Client\\c.txt"));
  EXPECT_TRUE(DeleteFile("C:\\Zarada\\Client\\C.TXT"));
  EXPECT_FALSE(DeleteFile("C:\\Zarada\\Client\\c.txt"));
  EXPECT_FALSE(DeleteFile("C:\\Zarada\\Client")) << "DeleteFile does not remove folders";
}

// The routines that look at a file answer as a stat of the mapped name
// does, whether the name exists with its case as given or not.
TEST_F(PathMapping, LookingAtAFileAgreesWithTheMappedName) {
  Touch(drives_ + "/c/Zarada/Client/data.txt", "abc");
  fs::create_symlink(drives_ + "/c/Zarada/Client/data.txt", drives_ + "/c/Zarada/Client/link.txt");
  // The link exists as an entry but its target does not. Since stat follows links, the name counts
  // as missing in the checks below.
  fs::create_symlink(drives_ + "/c/Zarada/nowhere", drives_ + "/c/Zarada/Client/dangling.txt");
  Touch(drives_ + "/c/Zarada/Client/\xB1\x5C.txt", "gb");  // a GBK name whose trail byte is "\"
  const char* names[] = {
      "C:\\Zarada\\Client\\data.txt",   "c:\\ZARADA\\client\\DATA.TXT",
      "C:\\Zarada\\Client\\data.txt\\", "C:\\Zarada\\Client",
      "C:\\Zarada\\Client\\",           "c:/zarada//CLIENT/",
      "C:\\Zarada\\Client\\link.txt",   "C:\\Zarada\\Client\\dangling.txt",
      "C:\\Zarada\\Client\\none.txt",   "C:\\Zarada\\Client\\\xB1\x5C.txt",
      "\\Zarada\\Client\\data.txt",     "C:",
  };
  for (const char* name : names) {
    struct stat st {};
    // This stat of the mapped name is the reference for the routines below, which may find their
    // answer by another way, such as trying the name as given first.
    const bool exists = ::stat(MapPath(name).c_str(), &st) == 0;
    // Whatever exists and is no folder counts as a file, so the two checks can never both be true
    // for a name.
    EXPECT_EQ(FileExists(name), exists && !S_ISDIR(st.st_mode)) << name;
    EXPECT_EQ(DirectoryExists(name), exists && S_ISDIR(st.st_mode)) << name;
    const TFileVersion v = TFileVersion::Of(name);
    EXPECT_EQ(v.Exists, exists) << name;
    if (exists) {
      // The inode shows that the version describes the very same file, and not another one of
      // equal size.
      EXPECT_EQ(v.Inode, (unsigned long long)st.st_ino) << name;
      EXPECT_EQ(v.Size, (long long)st.st_size) << name;
    }
    // Reading is compared for regular files, and a missing name must raise EFOpenError. Existing
    // folders take neither branch, so this test sets no rule for reading one.
    if (exists && S_ISREG(st.st_mode)) {
      std::ifstream in(MapPath(name), std::ios::binary);
      EXPECT_EQ(ReadFileBytes(name), std::string(std::istreambuf_iterator<char>(in), {})) << name;
    } else if (!exists) {
      EXPECT_THROW(ReadFileBytes(name), EFOpenError) << name;
    }
  }
}

TEST_F(PathMapping, AFolderChangedSinceItWasListedIsListedAgain) {
  // Names differing in case are looked up in the folder's listing, kept
  // while the folder is unchanged: every entry made, removed or renamed in
  // it must show, also once the listing has settled.
  const std::string client = drives_ + "/c/Zarada/Client/";
  // Waits 150 milliseconds, an age that counts as settled for times with fractions in the version
  // test below. With the wait, a listing may be kept; without it, the lookups might just read the
  // folder anew and prove nothing about a kept one.
  auto settle = [] { ::usleep(150 * 1000); };
  settle();
  EXPECT_EQ(MapPath("C:\\Zarada\\Client\\LAYOUT.UGS"), client + "LAYOUT.UGS");  // none yet
  EXPECT_FALSE(FileExists("C:\\Zarada\\Client\\LAYOUT.UGS"));
  Touch(client + "layout.ugs", "[a]");
  // The lookup before found no match, and that answer must not outlive the new entry.
  EXPECT_EQ(MapPath("C:\\Zarada\\Client\\LAYOUT.UGS"), client + "layout.ugs");
  settle();
  EXPECT_EQ(MapPath("C:\\Zarada\\Client\\Layout.Ugs"), client + "layout.ugs");  // from the kept listing
  // The name asked for matches neither spelling exactly. In byte order "L" (0x4C) comes before "l"
  // (0x6C), so Layout.ugs wins, which makes the choice independent of the order in which the
  // folder lists its entries.
  Touch(client + "Layout.ugs", "[b]");  // a second spelling: the smallest is taken
  EXPECT_EQ(MapPath("C:\\Zarada\\Client\\LAYOUT.UGS"), client + "Layout.ugs");
  settle();
  fs::remove(client + "Layout.ugs");
  EXPECT_EQ(MapPath("C:\\Zarada\\Client\\LAYOUT.UGS"), client + "layout.ugs");
  settle();
  // A rename changes two names at once: the old one must stop matching and the new one must be
  // found, both from the same refreshed listing.
  fs::rename(client + "layout.ugs", client + "other.ugs");
  EXPECT_EQ(MapPath("C:\\Zarada\\Client\\LAYOUT.UGS"), client + "LAYOUT.UGS");
  EXPECT_FALSE(FileExists("C:\\Zarada\\Client\\layout.UGS"));
  EXPECT_TRUE(FileExists("C:\\Zarada\\Client\\OTHER.ugs"));
  // A folder missing in the middle of the path leaves the rest as given.
  EXPECT_EQ(MapPath("C:\\Zarada\\NoSuch\\other.ugs"), drives_ + "/c/Zarada/NoSuch/other.ugs");
  EXPECT_EQ(MapPath("C:\\ZARADA\\CLIENT\\Other.UGS"), client + "other.ugs");
}

TEST_F(PathMapping, FileAgeAndDates) {
  // -1 is the value for a missing file, so callers must test for it before turning the age into a
  // date.
  EXPECT_EQ(FileAge("C:\\Zarada\\nothing"), -1);
  Integer age = FileAge("C:\\Zarada\\Client\\ZaradaC.ini");
  ASSERT_NE(age, -1);
  TDateTime precise = 0;
  ASSERT_TRUE(FileAge("C:\\Zarada\\Client\\ZaradaC.ini", precise));
  // The packed time may differ from the exact one by up to two seconds. The tolerance is 2.5
  // seconds expressed as a part of a day, 86400 seconds being one day.
  EXPECT_NEAR(FileDateToDateTime(age), precise, 2.5 / 86400) << "DOS times have two-second steps";
  // 2024-02-29 13:45:30 packed as a DOS date and time.
  Integer dos = Integer((44u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 15u);
  // The year field 44 counts from 1980 and the seconds field 15 counts pairs, giving 2024 and 30
  // seconds. Day 45351 counts from 30 December 1899, and the time adds 49530 of 86400 seconds.
  EXPECT_DOUBLE_EQ(FileDateToDateTime(dos), 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0);
  // The year is a leap year, so the 29th above passes and the 30th is the first day refused. The
  // field itself could hold it, so the check has to know the calendar.
  Integer bad = Integer((44u << 25) | (2u << 21) | (30u << 16));  // 30 February
  EXPECT_THROW(FileDateToDateTime(bad), EConvertError);
}

// A version may be relied on only when the file's times lie well before the
// moment it was taken: a write in the same tick of the file system's clock
// could leave them as they were.
TEST_F(PathMapping, AVersionIsSettledOnlyWhenItsTimesLieWellBefore) {
  const std::string file = drives_ + "/c/Zarada/Client/ZaradaC.ini";
  const TFileVersion fresh = TFileVersion::Of(file);
  ASSERT_TRUE(fresh.Exists);
  EXPECT_FALSE(fresh.Settled(TFileVersion::Now())) << "just written";
  // A missing file has no times that a later write could leave unchanged, so its version counts as
  // settled at once.
  EXPECT_TRUE(TFileVersion::Of(drives_ + "/missing").Settled(TFileVersion::Now())) << "missing";
  struct Case {
    long long modified, changed;  // nanoseconds before the moment it is taken
    bool fractions;               // the times hold fractions of a second
    bool settled;
  } cases[] = {
      {5'000'000'000, 5'000'000'000, true, true},  {150'000'000, 150'000'000, true, true},
      {50'000'000, 50'000'000, true, false},       {5'000'000'000, 50'000'000, true, false},
      {50'000'000, 5'000'000'000, true, false},    {1'000'000'000, 1'000'000'000, false, false},
      {3'000'000'000, 3'000'000'000, false, true},
  };
  // A whole number of seconds, so that subtracting whole seconds leaves no nanoseconds, as on a
  // file system that stores whole seconds.
  const long long at = 1'700'000'000'000'000'000LL;
  for (const Case& c : cases) {
    // Starts from a real version so that its other fields stay valid, and replaces just the two
    // times.
    TFileVersion v = fresh;
    // Splits a moment into seconds and nanoseconds: 150'000'000 before gives second 1'699'999'999
    // and 850'000'000 nanoseconds. Both times have to be old enough, so a recent change time alone
    // unsettles the version. Where both hold whole seconds, one second of distance is too little
    // and three are enough.
    auto set = [&](long long before, long long& sec, long long& nsec) {
      long long t = at - before;
      if (!c.fractions) t -= t % 1'000'000'000;
      sec = t / 1'000'000'000;
      nsec = t % 1'000'000'000;
    };
    set(c.modified, v.ModifiedSec, v.ModifiedNsec);
    set(c.changed, v.ChangedSec, v.ChangedNsec);
    EXPECT_EQ(v.Settled(at), c.settled) << c.modified << " " << c.changed << " " << c.fractions;
  }
}

TEST_F(PathMapping, AtomicWriteKeepsModeAndFollowsLinks) {
  std::string target = drives_ + "/c/Zarada/Client/ZaradaC.ini";
  // The mode is set to something other than the usual default, so that a replacement file created
  // with default rights would be noticed.
  chmod(target.c_str(), 0640);
  WriteFileAtomic("C:\\Zarada\\Client\\ZaradaC.ini", "new");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string link = drives_ + "/c/link.ini";
  fs::create_symlink(target, link);
  WriteFileAtomic("C:\\link.ini", "via link");
  // The write must go to the link's target. Putting a new file in the link's place would leave the
  // target with its old text, which the next line would show.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(target), "via link");
  EXPECT_THROW(WriteFileAtomic("C:\\missing\\x.ini", "x"), EFCreateError);
  // No temporary files are left behind.
  int entries = 0;
  for (auto& e : fs::directory_iterator(drives_ + "/c/Zarada/Client"))
    entries += e.path().filename() != "" ? 1 : 0;
  // Only ZaradaC.ini may remain. The link was made one level up, in the root of drive C, and so is
  // not counted.
  EXPECT_EQ(entries, 1);
}

// Two threads raise one counter 100 times each. If reading and writing back were not held under
// one lock, both could read the same number and one step would be lost, leaving less than 200.
TEST_F(PathMapping, LockedUpdatesDoNotLoseChanges) {
  const AnsiString name = "C:\\Zarada\\counter.txt";
  auto bump = [&] {
    for (int i = 0; i < 100; ++i) {
      UpdateFileLocked(name, [](AnsiString& bytes, bool) {
        // On the first call the file does not exist and the bytes are empty. std::stoi would throw
        // on that, so empty text counts as 0. Returning true asks for the changed bytes to be
        // written.
        bytes = std::to_string((bytes.empty() ? 0 : std::stoi(bytes)) + 1);
        return true;
      });
    }
  };
  std::thread a(bump), b(bump);
  a.join();
  b.join();
  EXPECT_EQ(ReadFileBytes(name), "200");
  bool sawMissing = false;
  // The second argument tells a missing file from an empty one, which the bytes alone cannot do.
  UpdateFileLocked("C:\\Zarada\\none.txt", [&](AnsiString&, bool exists) {
    sawMissing = !exists;
    return false;
  });
  EXPECT_TRUE(sawMissing);
  EXPECT_FALSE(FileExists("C:\\Zarada\\none.txt")) << "nothing written when the update declines";
}

}  // namespace
