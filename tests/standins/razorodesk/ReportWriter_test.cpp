// The host's report program prints in the workstation's default voucher
// format: the entry of the user INI file by report program and order type
// (stored in the interface's code page), the brief format with the head
// only, the format named in the PDF's title.
#include "standins/razorodesk/ReportWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/qt/QtText.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/razorodesk/HostApplication.h"

namespace razorodesk {
namespace {

using namespace vcl;
namespace fs = std::filesystem;

// A text of this file (UTF-8) in a code page.
AnsiString In(const char* utf8, UINT codePage) { return Utf8ToAnsi(utf8, codePage); }

// The server is started on demand by StartServer, since reading the default format needs only the
// settings and the INI file. Files that the host asks the shell to open are recorded in opened_.
class ReportWriterTest : public ::testing::Test {
 protected:
  ReportWriterTest() : dir_(fs::temp_directory_path() / ("report-writer-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "client");
    settings_.ClientFolder = (dir_ / "client").string() + "/";
    previousHook_ = SetShellExecuteHook([this](const TShellCall& call) {
      opened_.push_back(call.File);
      return true;
    });
  }
  ~ReportWriterTest() override {
    // The hook holds a pointer to this fixture, so it is put back first; left in place, a later
    // call would write to a destroyed opened_.
    SetShellExecuteHook(previousHook_);
    app_.reset();
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A failed login ends only this function, because ASSERT returns from the function it stands in;
  // the calling test goes on.
  void StartServer() {
    storage_ = std::make_unique<appserver::Storage>(dir_ / "data");
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    appserver::ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<appserver::SocketServer>(
        appserver::SocketServer::SessionFactory(appserver::ServedClasses(*storage_)), options,
        [](const std::string&) {});
    server_->Start();
    settings_.ServerHost = "127.0.0.1";
    settings_.ServerPort = server_->Port();
    app_ = std::make_unique<THostApplication>(settings_);
    AnsiString message;
    ASSERT_TRUE(app_->LogIn("admin", "admin", "01", "DEMO", message)) << message;
  }
  // Writes the section heading and the given lines as the whole file, so entries of an earlier
  // call are gone. Each line brings its own line end.
  void WriteUserDef(const AnsiString& lines) {
    WriteFileAtomic(settings_.ClientFolder + "UserDef.ini", "[VoucherFormatDef]\r\n" + lines);
  }
  // Dark pixels of a page painted from the document, below a line.
  static int DarkBelow(const TReportDocument& doc, int top) {
    qt::EnsureApplication();  // fonts need the application
    QImage page(kReportPageWidth, kReportPageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      // The inner block destroys the painter, and so ends the painting, before the pixels are
      // read.
      QPainter p(&page);
      PaintReportPages(p, doc, false, [] {});
    }
    int dark = 0;
    for (int y = top; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    return dark;
  }

  fs::path dir_;
  THostSettings settings_;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  std::unique_ptr<THostApplication> app_;
  std::vector<AnsiString> opened_;
  TShellExecuteHook previousHook_;
};

// One file holds entries in two code pages, and the interface's code page decides how an entry is
// read. The answer is in 936 either way: EC05 is stored in 950 and expected in 936. The entry
// <New> counts as no format, just like a missing entry.
TEST_F(ReportWriterTest, TheDefaultFormatIsTheUserIniEntryOfReportAndKeyInTheInterfacesCodePage) {
  const AnsiString brief = In("简要格式", 936);
  EXPECT_EQ(DefaultVoucherFormat(settings_, "DIZO27R", "EC01"), "");  // no file
  // An equals sign would end the entry's name, so the key A=B is stored as A$EQUAL$B. Its lower
  // case dizo27r must still match the report DIZO27R.
  WriteUserDef("DIZO27R_EC01=" + brief + "\r\nDIZO27R_EC02=<New>\r\ndizo27r_A$EQUAL$B=" +
               In("标准格式", 936) + "\r\nDIZO27R_EC05=" + In("簡要格式", 950) + "\r\n");
  const struct {
    const char* CodePage;
    const char* Report;
    const char* Key;
    AnsiString Format;
  } cases[] = {{"936", "DIZO27R", "EC01", brief},
               {"936", "dizo27r", "ec01", brief},
               {"936", "DIZO27R", "EC02", ""},
               {"936", "DIZO27R", "EC03", ""},
               {"936", "DIZO27", "EC01", ""},
               {"936", "DIZO27R", "A=B", In("标准格式", 936)},
               {"950", "DIZO27R", "EC05", In("簡要格式", 936)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Report) + " " + c.Key + " " + c.CodePage);
    settings_.UICodePage = c.CodePage;
    EXPECT_EQ(DefaultVoucherFormat(settings_, c.Report, c.Key), c.Format);
  }
  THostSettings noClient;
  EXPECT_EQ(DefaultVoucherFormat(noClient, "DIZO27R", "EC01"), "");
  // The brief format in either script; no other.
  for (const auto& [format, isBrief] :
       {std::pair{In("简要格式", 936), true}, std::pair{In("簡要格式", 936), true},
        std::pair{In("标准格式", 936), false}, std::pair{AnsiString(), false},
        std::pair{In("简要", 936), false}})
    EXPECT_EQ(IsBriefFormat(format), isBrief) << AnsiToUtf8(format, 936);
}

TEST_F(ReportWriterTest, TheBriefFormatPrintsTheHeadOnlyAndEveryFormatIsNamedInTheTitle) {
  StartServer();
  const Variant keys = VarArrayOf({"EC01", "20240105001"});
  TReportDocument doc = LoadReport(app_->Server(), "DIZO27R", keys);
  // Without body lines the brief format's empty lower part would prove nothing.
  ASSERT_FALSE(doc.Body.empty());
  // Below the head and the format's line: the lines, or nothing.
  const int top = 40 + 28 + 14 * 9 + 4;
  // Counting starts at row 40 + 28 + 126 + 4 = 198. This first count is taken with the format as
  // loaded, before the test sets one, and must exceed 100 just like the standard format's.
  const int standard = DarkBelow(doc, top);
  doc.Format = In("标准格式", 936);
  EXPECT_GT(DarkBelow(doc, top), 100);
  doc.Format = In("简要格式", 936);
  EXPECT_EQ(DarkBelow(doc, top), 0);
  EXPECT_GT(standard, 100);

  const struct {
    const char* Stored;  // UTF-8, written in GB; nullptr: no entry
    const char16_t* InTitle;
  } cases[] = {{nullptr, u"DIZO27R EC01-20240105001"},
               {"简要格式", u"DIZO27R EC01-20240105001 简要格式"},
               {"标准格式", u"DIZO27R EC01-20240105001 标准格式"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored != nullptr ? c.Stored : "none");
    // In the first round there is no file yet; remove then returns false and does not throw.
    if (c.Stored == nullptr)
      std::filesystem::remove(settings_.ClientFolder + "UserDef.ini");
    else
      WriteUserDef("DIZO27R_EC01=" + In(c.Stored, 936) + "\r\n");
    const AnsiString file = PrintReport(app_->Server(), settings_, "DIZO27R", keys, false);
    // The path is the same in all three rounds, so each round replaces the PDF of the one before
    // and the title found below is its own.
    EXPECT_EQ(file, settings_.ClientFolder + "Report/DIZO27R_EC01-20240105001.pdf");
    // Calling back() on an empty vector is undefined, so this check has to stop the test.
    ASSERT_FALSE(opened_.empty());
    EXPECT_EQ(opened_.back(), file);
    // The title is a UTF-16 text string (big-endian, with its byte order mark).
    std::string title = "/Title (\xFE\xFF";
    // Each unit gives its high byte first: D becomes 00 44 and 简 (U+7B80) becomes 7B 80. None of
    // these titles holds a byte equal to a parenthesis or backslash, which a PDF string would have
    // to escape, so the plain bytes can be searched.
    for (const char16_t* ch = c.InTitle; *ch != 0; ++ch) {
      title += char(*ch >> 8);
      title += char(*ch & 0xFF);
    }
    // The closing parenthesis fixes the title's end; without it the first case would also accept a
    // title that goes on with a format name.
    EXPECT_NE(ReadFileBytes(file).find(title + ")"), std::string::npos) << AnsiToUtf8(file, 936);
  }
}

}  // namespace
}  // namespace razorodesk
