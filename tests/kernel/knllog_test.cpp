// Alert logs and the exception log, written to real files in a sandbox.
#include "kernel/knlLog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

namespace fs = std::filesystem;

// The clock source and TMPDIR belong to the whole process, so a change made by one test would
// reach the next. SetUp fixes the clock and records TMPDIR after the base class is ready; TearDown
// puts them back before the base class ends.
class KnlLogTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // A fixed time makes the date in the file names and the stamp on the lines predictable to the
    // millisecond.
    vcl::SetNowSource([] { return vcl::EncodeDateTime(2025, 3, 7, 8, 9, 10, 11); });
    const char* tmp = getenv("TMPDIR");
    savedTmp_ = tmp ? tmp : "";
    // Kept apart from the text because an unset variable and an empty one differ: TearDown must
    // unset the first and not set it to "".
    hadTmp_ = tmp != nullptr;
  }
  void TearDown() override {
    vcl::SetNowSource(nullptr);
    if (hadTmp_)
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    ConfigFixture::TearDown();
  }
  // The files directly in a folder, by name.
  std::vector<std::string> FilesIn(const std::string& windowsFolder) {
    std::vector<std::string> names;
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception. Subfolders are listed too, which the check of "C:\\" below relies on.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(vcl::MapPath(windowsFolder), ec))
      names.push_back(e.path().filename());
    // The order of a directory iterator is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string savedTmp_;
  bool hadTmp_ = false;
};

const char* const Stamp = "[2025/03/07 08:09:10:011] ";

// ClientPath wins when both are set, an empty ClientPath counts as absent, and the path may end in
// a backslash or not.
TEST_F(KnlLogTest, TheFolderComesFromClientPathThenServerPath) {
  struct Case {
    std::map<std::string, std::string> values;
    std::string folder;
  } cases[] = {
      {{{"ClientPath", "C:\\Zarada\\Client\\"}, {"ServerPath", "C:\\Zarada\\Server\\"}},
       "C:\\Zarada\\Client\\Log"},
      {{{"ClientPath", "C:\\Zarada\\Client"}}, "C:\\Zarada\\Client\\Log"},
      {{{"ClientPath", ""}, {"ServerPath", "D:\\Srv\\"}}, "D:\\Srv\\Log"},
      {{{"ServerPath", "D:\\Srv"}}, "D:\\Srv\\Log"},
  };
  for (const auto& c : cases) {
    WriteRegistry(c.values);
    EXPECT_EQ(LogFolder(), c.folder);
    ASSERT_TRUE(WriteAlertLog("knlBase-103", "reopen failed"));
    const AnsiString file = c.folder + "\\Alert_knlBase-103_20250307.log";
    EXPECT_EQ(ReadFile(file), std::string(Stamp) + "reopen failed\r\n") << c.folder;
    // The first two cases share a folder and a date. Lines are appended, so a file left behind
    // would hold two of them in the second case.
    vcl::DeleteFile(file);
  }
}

TEST_F(KnlLogTest, WithoutARegistryKeyTheProgramFolderIsUsed) {
  // Blank values must act like a key without values; both rounds expect the same folder.
  for (bool emptyValues : {false, true}) {
    if (emptyValues)
      WriteRegistry({{"ClientPath", " "}, {"ServerPath", ""}});
    else
      WriteEmptyRegistry();
    const AnsiString folder = LogFolder();
    EXPECT_EQ(folder, ProgramFolder() + "\\Log");
    EXPECT_EQ(vcl::MapPath(folder), fs::path(vcl::MapPath(ProgramFolder())) / "Log");
    // A name of its own, so that the program's folder keeps nothing else of ours.
    const AnsiString name = "k1-program-folder-" + vcl::IntToStr(getpid());
    ASSERT_TRUE(WriteAlertLog(name, "here"));
    const AnsiString file = folder + "\\Alert_" + name + "_20250307.log";
    EXPECT_EQ(ReadFile(file), std::string(Stamp) + "here\r\n");
    vcl::DeleteFile(file);
    vcl::RemoveDir(folder);  // only when nothing else is in it
  }
}

// "D" gives year, month and day, "M" year and month, "Y" the year alone. Any other period, also a
// lower-case "m", works as "D".
TEST_F(KnlLogTest, PeriodsAndPointsChooseTheFileName) {
  const vcl::TDateTime march = vcl::EncodeDate(2025, 3, 7);
  struct Case {
    AnsiString name, period, file;
  } cases[] = {
      {"Radical", "D", "F:\\L\\Alert_Radical_20250307.log"},
      {"Radical", "M", "F:\\L\\Alert_Radical_202503.log"},
      {"Radical", "Y", "F:\\L\\Alert_Radical_2025.log"},
      {"Radical", "W", "F:\\L\\Alert_Radical_20250307.log"},
      {"Radical", "", "F:\\L\\Alert_Radical_20250307.log"},
      {"Radical", "m", "F:\\L\\Alert_Radical_20250307.log"},
      // A point in the name leaves the extension off.
      {"DIZO27.err", "D", "F:\\L\\Alert_DIZO27.err_20250307"},
      {"Class knlRadical-311", "D", "F:\\L\\Alert_Class knlRadical-311_20250307.log"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AlertLogFileName("F:\\L", c.name, c.period, march), c.file) << c.period;
  // A folder that already ends in a backslash does not get a second one.
  EXPECT_EQ(AlertLogFileName("F:\\L\\", "x", "D", march), "F:\\L\\Alert_x_20250307.log");
}

// Path separators, line breaks and runs of points are dropped from the name before the file name
// is built. "..\\..\\Windows\\evil" becomes "Windowsevil"; as no point is left in it, the
// extension is added as usual.
TEST_F(KnlLogTest, LogNamesCannotLeaveTheLogFolder) {
  vcl::UINT saved = vcl::GetACP();
  // The code page is process-wide. Under 950 the byte A5 leads a character, so the backslash after
  // it is its second half and the pair becomes one underscore. The loop below uses EXPECT, which
  // does not leave the test, so the restoring call is reached.
  vcl::SetACP(950);
  const vcl::TDateTime day = vcl::EncodeDate(2025, 3, 7);
  struct Case {
    AnsiString name, file;
  } cases[] = {
      {"..\\..\\Windows\\evil", "L:\\Alert_Windowsevil_20250307.log"},
      {"../../etc/passwd", "L:\\Alert_etcpasswd_20250307.log"},
      {"a/b\\c", "L:\\Alert_abc_20250307.log"},
      {"....", "L:\\Alert__20250307.log"},
      {"x\r\ny", "L:\\Alert_xy_20250307.log"},
      // A Big5 character whose trail byte is a backslash stays one component.
      {"\xA5\\log", "L:\\Alert__log_20250307.log"},
      {"\xA4\xA4", "L:\\Alert_\xA4\xA4_20250307.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(AlertLogFileName("L:", c.name, "D", day), c.file) << c.name;
  vcl::SetACP(saved);

  WriteRegistry({{"ClientPath", "C:\\Client\\"}});
  ASSERT_TRUE(WriteAlertLog("..\\..\\outside", "x"));
  // The whole path through WriteAlertLog is checked here: one file in the log folder, and nothing
  // beside the client folder in the root.
  EXPECT_EQ(FilesIn("C:\\Client\\Log"), std::vector<std::string>{"Alert_outside_20250307.log"});
  EXPECT_EQ(FilesIn("C:\\"), std::vector<std::string>{"Client"});
}

// The percent signs must come out as they went in, so the message is not used as a format. An
// empty message still gives a stamped line.
TEST_F(KnlLogTest, MessagesAreWrittenAsTextAndAppended) {
  WriteRegistry({{"ClientPath", "C:\\Client\\"}});
  ASSERT_TRUE(WriteAlertLog("libstrs", "LINE[2735] 100% done %s %d %n"));
  // The later time is on the same day, so the file name stays the same and the new lines go behind
  // the first.
  vcl::SetNowSource([] { return vcl::EncodeDateTime(2025, 3, 7, 23, 59, 59, 999); });
  ASSERT_TRUE(WriteAlertLog("libstrs", "second"));
  ASSERT_TRUE(WriteAlertLog("libstrs", ""));
  EXPECT_EQ(ReadFile("C:\\Client\\Log\\Alert_libstrs_20250307.log"),
            std::string(Stamp) +
                "LINE[2735] 100% done %s %d %n\r\n"
                "[2025/03/07 23:59:59:999] second\r\n"
                "[2025/03/07 23:59:59:999] \r\n");
}

TEST_F(KnlLogTest, FailuresAreReportedNotRaised) {
  // The log folder's place is taken by a file: nothing can be written.
  WriteRegistry({{"ClientPath", "C:\\Client\\"}});
  WriteFile("C:\\Client\\Log", "not a folder");
  EXPECT_FALSE(WriteAlertLog("Radical", "lost"));
  // The null exception is not what fails here: LogException accepts it in the tests below. The
  // blocked folder is the cause.
  EXPECT_FALSE(LogException(nullptr, "ctx", "msg"));
  // A malformed registry file is no reason to lose the line: the program's
  // folder takes it.
  vcl::WriteFileAtomic(root_ / "registry.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\r\ngarbage\r\n");
  EXPECT_EQ(LogFolder(), ProgramFolder() + "\\Log");
  vcl::RemoveDir(ProgramFolder() + "\\Log");  // only when nothing else is in it
}

// The first line is a rule of 34 hyphens on each side of the context, or 68 in a row when the
// context is blank. Exception lines follow only when there is an exception, and the programmer's
// message comes last, left out when blank. An EOSError is written with its code under the name
// EWin32Error, and an EInOutError made without a code shows 0.
TEST_F(KnlLogTest, ExceptionDumpLines) {
  WriteRegistry({{"ClientPath", "C:\\Client\\"}});
  const std::string file = "C:\\Client\\Log\\Alert_VTERPGenerator_20250307.log";
  const std::string stamp = "[" + vcl::DateTimeToStr(vcl::Now()) + "] ";
  const std::string hyphens(34, '-');

  struct Case {
    std::unique_ptr<vcl::Exception> e;
    AnsiString context, programmer;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  cases.push_back({nullptr, "", "", {hyphens + hyphens}});
  cases.push_back(
      {nullptr, "  ", "scramble failed", {hyphens + hyphens, "Programer Message: scramble failed"}});
  cases.push_back({std::make_unique<vcl::EConvertError>("100% %s bad"),
                   "Decode",
                   "  ",
                   {hyphens + " on Decode " + hyphens, "讯息信息:",
                    "Exception is EConvertError\r\nMessage 01: 100% %s bad", "ErrorMessage Count: 1"}});
  cases.push_back(
      {std::make_unique<vcl::EOSError>("Access denied", 5),
       "Open",
       "key file",
       {hyphens + " on Open " + hyphens, "讯息信息:", "EWin32Error Error 01: Code: 5, Message: Access denied",
        "ErrorMessage Count: 1", "Programer Message: key file"}});
  cases.push_back({std::make_unique<vcl::EInOutError>("Disk full", 28),
                   "Save",
                   "",
                   {hyphens + " on Save " + hyphens, "讯息信息:",
                    "EInOutError Error 01: Code: 28, Message: Disk full", "ErrorMessage Count: 1"}});
  cases.push_back({std::make_unique<vcl::EInOutError>("100% gone"),
                   "",
                   "",
                   {hyphens + hyphens, "讯息信息:", "EInOutError Error 01: Code: 0, Message: 100% gone",
                    "ErrorMessage Count: 1"}});
  for (const auto& c : cases) {
    // LogException writes to one file name whatever the exception, and appends, so each case needs
    // a fresh file.
    vcl::DeleteFile(file);
    ASSERT_TRUE(LogException(c.e.get(), c.context, c.programmer));
    std::string expected;
    // The stamp goes before an entry, not before each physical line: the EConvertError entry holds
    // a line break and has one stamp for both lines.
    for (const auto& l : c.lines) expected += stamp + l + "\r\n";
    EXPECT_EQ(ReadFile(file), expected) << c.context;
  }
}

// LogException has a different fallback from WriteAlertLog, which turns to the program's folder
// when the registry names none.
TEST_F(KnlLogTest, ExceptionLogFolderFallsBackToTempThenCTemp) {
  // No folder in the registry: the temporary folder.
  WriteEmptyRegistry();
  const std::string tmp = (root_ / "tmp").string();
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  ASSERT_TRUE(LogException(nullptr, "", "to temp"));
  EXPECT_TRUE(fs::exists(fs::path(tmp) / "Log" / "Alert_VTERPGenerator_20250307.log"));
  // A temporary folder that does not exist, or a registry that cannot be
  // read: "C:\Temp".
  setenv("TMPDIR", (root_ / "missing").c_str(), 1);
  ASSERT_TRUE(LogException(nullptr, "", "to c"));
  EXPECT_TRUE(vcl::FileExists("C:\\Temp\\Log\\Alert_VTERPGenerator_20250307.log"));
  vcl::DeleteFile("C:\\Temp\\Log\\Alert_VTERPGenerator_20250307.log");
  // The usable temporary folder is set again, so that the unreadable registry alone can be what
  // sends the next line to "C:\\Temp".
  setenv("TMPDIR", tmp.c_str(), 1);
  vcl::WriteFileAtomic(root_ / "registry.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\r\ngarbage\r\n");
  ASSERT_TRUE(LogException(nullptr, "", "unreadable"));
  EXPECT_NE(ReadFile("C:\\Temp\\Log\\Alert_VTERPGenerator_20250307.log").find("unreadable"),
            std::string::npos);
}

}  // namespace
}  // namespace dizo
