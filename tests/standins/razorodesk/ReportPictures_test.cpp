// The host's report pictures: ExecWork with the picture options paints each
// page of a change order at the asked resolution into JPG or GIF files of
// the named folder, which Qt's image reader reads back.
#include "standins/razorodesk/ReportPictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/razorodesk/HostApplication.h"

namespace razorodesk {
namespace {

using namespace vcl;
namespace fs = std::filesystem;

// A4 at 96 dpi, from the paper's size in millimetres.
const double kA4Width96 = 210 / 25.4 * 96, kA4Height96 = 297 / 25.4 * 96;

// Runs the host against a real appserver over a fresh demo database, all inside one process. The
// folder is named after the process id, so two test processes at once do not share data. Pictures
// go to folder_, two levels below dir_, which leaves room to check that nothing was written above
// it.
class ReportPicturesTest : public ::testing::Test {
 protected:
  // The order matters: the storage is filled before the server is built over it, and the server is
  // started before its port is read for the host's settings. Failures here use EXPECT because the
  // ASSERT macros return from the function, which a constructor does not allow.
  ReportPicturesTest() : dir_(fs::temp_directory_path() / ("pictures-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    storage_ = std::make_unique<appserver::Storage>(dir_ / "data");
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    appserver::ServerOptions options;
    // Port 0 lets the system choose a free port; Port() gives the real one after Start.
    options.port = 0;
    server_ = std::make_unique<appserver::SocketServer>(
        appserver::SocketServer::SessionFactory(appserver::ServedClasses(*storage_)), options,
        [](const std::string&) {});
    server_->Start();
    THostSettings settings;
    settings.ServerHost = "127.0.0.1";
    settings.ServerPort = server_->Port();
    app_ = std::make_unique<THostApplication>(settings);
    AnsiString message;
    EXPECT_TRUE(app_->LogIn("admin", "admin", "01", "DEMO", message)) << message;
    // The closing slash is part of the value, as the tests append file stems to it directly.
    folder_ = (dir_ / "c_temp" / "01").string() + "/";
    fs::create_directories(folder_);
  }
  ~ReportPicturesTest() override {
    // The host goes before the server it is logged in to, and storage_ outlives both because it is
    // freed only with the members. With an error code, remove_all does not throw out of the
    // destructor.
    app_.reset();
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A change order of the demo company with lines body lines.
  void AddOrder(const AnsiString& number, int lines) {
    auto db = storage_->Open("DEMO");
    db->Exec("INSERT INTO BOMTA (COMPANY, TA001, TA002, TA003) VALUES ('01', 'EC01', ?, '20240301')",
             {number});
    for (int i = 1; i <= lines; ++i)
      db->Exec("INSERT INTO BOMTB (COMPANY, TB001, TB002, TB003, TB104) VALUES ('01', 'EC01', ?, ?, ?)",
               {number, Format("%04d", {i}), "PART-" + IntToStr(i)});
  }

  // Calls the host manager by name, as an automation client would. The picture parameters travel
  // as the third element of the options array, and the run object comes back through the reference
  // to result. Exceptions pass through to the test.
  Integer ExecWork(const Variant& params, Variant& result, const AnsiString& report = "DIZO27R") {
    Variant login = VarArrayOf({"admin", "01", report, 0}), cond, mode = 0;
    Variant options = VarArrayOf({11, 0, params});
    return app_->Manager()
        .Invoke("ExecWork", {VarRef(login), VarRef(cond), VarRef(options), VarRef(mode), VarRef(result)})
        .AsInteger();
  }

  // A directory is listed in no set order, so the names are sorted before they are compared.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  std::unique_ptr<THostApplication> app_;
  std::string folder_;
};

TEST_F(ReportPicturesTest, EachPageBecomesAPictureOfTheAskedKindAndSize) {
  AddOrder("20240301001", 100);  // two pages of lines
  const struct {
    int kind;
    const char* extension;
    const char* readerFormat;
  } kinds[] = {{1, ".JPG", "jpeg"}, {2, ".GIF", "gif"}};
  // Both kinds are written for the same order with the same stem, so the extension alone keeps the
  // second round from overwriting the first.
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.extension);
    Variant keys = VarArrayOf({"EC01", "20240301001"}), result;
    ASSERT_EQ(ExecWork(VarArrayOf({keys, k.kind, folder_ + "EC01-20240301001", 96, "1"}), result), 0);
    // Two pictures are expected in the second round too, not four, so the list has to start anew
    // with each run.
    const std::vector<AnsiString> pictures = app_->ManagerObject().LastPictures;
    ASSERT_EQ(pictures.size(), 2u);
    for (size_t page = 0; page < pictures.size(); ++page) {
      SCOPED_TRACE(page);
      // Pages are numbered from 1 in the file names: index 0 is the file ending in _1.
      EXPECT_EQ(pictures[page], folder_ + "EC01-20240301001_" + std::to_string(page + 1) + k.extension);
      QImageReader reader(QString::fromStdString(pictures[page]));
      EXPECT_EQ(reader.format().toStdString(), k.readerFormat);
      const QImage image = reader.read();
      ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
      EXPECT_NEAR(image.width(), kA4Width96, 1);
      EXPECT_NEAR(image.height(), kA4Height96, 1);
      // Text was painted: a fair share of dark pixels on a white page.
      int dark = 0;
      // Every second pixel in both directions is sampled. A page of 794 by 1123 gives 397 * 562,
      // about 223000 samples, of which more than 200 must be dark.
      for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) dark += qGray(image.pixel(x, y)) < 128;
      EXPECT_GT(dark, 200);
      // The far corner must be pure white, which a page with an unfilled background would fail.
      EXPECT_EQ(qGray(image.pixel(image.width() - 2, image.height() - 2)), 255);
    }
    // The caller tells the run to end.
    ASSERT_EQ(result.Type(), varDispatch);
    OleObject(result).Invoke("Quit");
    // The cast is unchecked, so it relies on ExecWork returning a TReportRun for a picture run.
    EXPECT_TRUE(std::static_pointer_cast<TReportRun>(result.AsDispatch())->Quitted);
  }
  // Sorting compares the page number before the extension, hence the GIF of page 1 stands before
  // its JPG.
  EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"EC01-20240301001_1.GIF", "EC01-20240301001_1.JPG",
                                                       "EC01-20240301001_2.GIF", "EC01-20240301001_2.JPG"}));
  // A higher resolution gives a larger page; a short document one page.
  AddOrder("20240301002", 1);
  Variant keys = VarArrayOf({"EC01", "20240301002"}), result;
  ASSERT_EQ(ExecWork(VarArrayOf({keys, 1, folder_ + "EC01-20240301002", 150, ""}), result), 0);
  const std::vector<AnsiString> one = app_->ManagerObject().LastPictures;
  ASSERT_EQ(one.size(), 1u);
  const QImage page(QString::fromStdString(one[0]));
  // At 150 dpi the width is 210 / 25.4 * 150, about 1240 pixels, against 794 at 96 dpi.
  EXPECT_NEAR(page.width(), 210 / 25.4 * 150, 1);
}

// Only the naming functions run here, so the keys need not belong to stored orders. The keys are
// joined with a hyphen and an asterisk becomes a space in the stem; slashes, backslashes, colons
// and question marks become underscores only in the file name. Bytes above 0x7F stay as they are.
TEST_F(ReportPicturesTest, NamesComeFromTheKeysAndStayInTheFolder) {
  const struct {
    std::vector<Variant> keys;
    std::string stem;      // what follows the folder in the path
    std::string picture2;  // page 2's file name in the folder
  } cases[] = {
      {{"EC01", "20240105001"}, "EC01-20240105001", "EC01-20240105001_2.GIF"},
      {{"../x"}, "../x", ".._x_2.GIF"},
      {{"..\\..\\x"}, "..\\..\\x", ".._.._x_2.GIF"},
      {{"a*b", "c"}, "a b-c", "a b-c_2.GIF"},
      {{"a:b", "c?"}, "a:b-c?", "a_b-c__2.GIF"},
      {{"EC01", "\xB2\xE2\xCA\xD4"}, "EC01-\xB2\xE2\xCA\xD4", "EC01-\xB2\xE2\xCA\xD4_2.GIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    Variant keys = VarArrayOf(c.keys);
    EXPECT_EQ(PictureStem(keys), c.stem);
    const TPictureRequest request = ParsePictureRequest(VarArrayOf({keys, 2, folder_ + c.stem, 96, ""}));
    // The folder must end where the stem made from the keys begins, not at the last slash: for the
    // key ../x the path continues with ../x and the folder is still folder_.
    EXPECT_EQ(request.Folder, folder_);
    // For the keys a:b and c? the name is a_b-c__2.GIF: the first of the two underscores replaces
    // the question mark, the second precedes the page number.
    EXPECT_EQ(PictureFileName(request, 2), folder_ + c.picture2);
  }
}

// Each bad array is tried twice, on the parser alone and through ExecWork, so the refusal must
// also reach the caller. The climbing and dot folders lead to folders that exist, so they must be
// refused for their form, unlike the missing folder.
TEST_F(ReportPicturesTest, BadParametersAreRefusedAndWriteNothing) {
  const Variant keys = VarArrayOf({"EC01", "20240105001"});
  const AnsiString path = folder_ + "EC01-20240105001";
  const struct {
    const char* what;
    Variant params;
  } cases[] = {
      {"no array", Variant("x")},
      {"four elements", VarArrayOf({keys, 1, path, 96})},
      {"six elements", VarArrayOf({keys, 1, path, 96, "", ""})},
      {"keys no array", VarArrayOf({"EC01", 1, path, 96, ""})},
      {"unknown kind", VarArrayOf({keys, 3, path, 96, ""})},
      {"kind no number", VarArrayOf({keys, "jpg", path, 96, ""})},
      {"kind missing", VarArrayOf({keys, Variant(), path, 96, ""})},
      {"resolution 0", VarArrayOf({keys, 1, path, 0, ""})},
      {"resolution too high", VarArrayOf({keys, 1, path, 100000, ""})},
      {"no folder", VarArrayOf({keys, 1, "EC01-20240105001", 96, ""})},
      {"missing folder", VarArrayOf({keys, 1, folder_ + "none/EC01-20240105001", 96, ""})},
      {"climbing folder", VarArrayOf({keys, 1, folder_ + "../EC01-20240105001", 96, ""})},
      {"climbing stem", VarArrayOf({keys, 1, folder_ + "../../x", 96, ""})},
      {"dot folder", VarArrayOf({keys, 1, folder_ + "./EC01-20240105001", 96, ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(ParsePictureRequest(c.params), EInOutError);
    Variant result;
    EXPECT_THROW(ExecWork(c.params, result), Exception);
    EXPECT_NE(result.Type(), varDispatch);
  }
  // A document key that is no key, a document that does not exist, a report
  // that is not known.
  Variant result;
  // The parser accepts a key such as ../x, as the naming test shows, so this refusal has to come
  // from a later step of ExecWork.
  EXPECT_THROW(ExecWork(VarArrayOf({VarArrayOf({"EC01", "../x"}), 1, folder_ + "EC01-../x", 96, ""}), result),
               Exception);
  EXPECT_THROW(ExecWork(VarArrayOf({VarArrayOf({"EC01", "NONE"}), 1, folder_ + "EC01-NONE", 96, ""}), result),
               Exception);
  EXPECT_THROW(ExecWork(VarArrayOf({keys, 1, path, 96, ""}), result, "NOREPORT"), Exception);
  EXPECT_TRUE(FilesInFolder().empty());
  // As folder_ ends in a slash, the first parent_path only drops the slash and the second gives
  // c_temp, where ../x would land. The next check covers dir_, where ../../x would land.
  EXPECT_FALSE(fs::exists(fs::path(folder_).parent_path().parent_path() / "x_1.JPG"));
  EXPECT_FALSE(fs::exists(dir_ / "x_1.JPG"));
}

}  // namespace
}  // namespace razorodesk
