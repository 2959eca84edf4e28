// The demo local data dictionary that scripts/run writes into the client's
// data folder: read back as client datasets; files already there are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/FileUtils.h"
#include "tests/standins/razorodesk/Processes.h"

namespace {

using namespace e2e;

// Runs the start script in a temporary folder and inspects what it leaves there: the dictionary
// files, loaded as client datasets, and the registry text. RunOnce returns after the host has
// logged in and its input has been closed, so the tests read the files after the run. Calling it
// twice in one test, with files changed in between, shows what a later run keeps and what it
// restores.
class DemoDictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("demodictionary-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // One run of scripts/run whose host ends at once.
  void RunOnce() {
    // The demo folder and TMPDIR both lie under dir_, so the run's files go away with it in
    // TearDown.
    Child run({"/bin/bash", std::string(SCRIPTS_DIR) + "run", "--headless", "--", "--control"},
              (dir_ / "run.log").string(),
              {"ZARADA_RUN_PREBUILT=1", "BUILD_DIR=" BUILD_ROOT,
               "ZARADA_DEMO_DIR=" + (dir_ / "demo").string(), "TMPDIR=" + dir_.string()});
    // The login event shows that the script got as far as a working host; only then is the input
    // closed, which ends the control channel.
    ASSERT_TRUE(run.WaitFor("event login ok admin", 60000)) << ReadFile((dir_ / "run.log").string());
    run.CloseInput();
    run.Wait(20000);
  }
  std::filesystem::path DataFolder() const {
    return dir_ / "demo" / "drives" / "c" / "Zarada" / "Client" / "c_Data";
  }

  std::filesystem::path dir_;
};

TEST_F(DemoDictionary, TheRunWritesTheMissingFilesAndKeepsThoseThere) {
  RunOnce();
  for (const char* lang : {"CHS", "CHT", "ENG"}) {
    vcl::TClientDataSet fields(nullptr);
    // Set before loading, so the count below covers the rows for DIZO27 in any letter case, not
    // the whole file.
    fields.SetFilter("UPPER(MN002) = 'DIZO27'");
    fields.SetFiltered(true);
    fields.LoadFromFile((DataFolder() / (std::string("DDFD") + lang + ".cds")).string());
    EXPECT_EQ(fields.RecordCount(), 4) << lang;
    EXPECT_EQ(fields.FieldByName("MN004")->AsString(), "TA005") << lang;
    vcl::TClientDataSet picks(nullptr);
    picks.LoadFromFile((DataFolder() / (std::string("DDFM") + lang + ".cds")).string());
    EXPECT_EQ(picks.RecordCount(), 6) << lang;
    vcl::TClientDataSet objects(nullptr);
    objects.LoadFromFile((DataFolder() / (std::string("DDOBJ") + lang + ".cds")).string());
    EXPECT_GE(objects.RecordCount(), 3) << lang;
  }
  vcl::TClientDataSet eng(nullptr);
  eng.LoadFromFile((DataFolder() / "DDFDENG.cds").string());
  // No filter and no move here: the value is read from the file's first record.
  EXPECT_EQ(eng.FieldByName("MN006")->AsString(), "Change Reason");

  // A file of the user's own stays; a deleted one comes back.
  vcl::TClientDataSet own(nullptr);
  // A dataset with a single column serves as the marker: if the second run wrote its own file over
  // it, the field count checked below would no longer be 1.
  own.FieldDefs().Add("MO002", vcl::ftString, 20);
  own.CreateDataSet();
  own.SaveToFile((DataFolder() / "DDOBJCHS.cds").string());
  std::filesystem::remove(DataFolder() / "DDFMENG.cds");
  RunOnce();
  vcl::TClientDataSet kept(nullptr);
  kept.LoadFromFile((DataFolder() / "DDOBJCHS.cds").string());
  EXPECT_EQ(kept.FieldCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(DataFolder() / "DDFMENG.cds"));
}

// The run registers the language-conversion object and the pager by the
// absolute paths of their libraries.
TEST_F(DemoDictionary, TheRunRegistersTheConversionObjectAndThePager) {
  RunOnce();
  const std::string registry = ReadFile((dir_ / "demo" / "zarada.reg").string());
  for (const auto& [progId, library] :
       {std::pair<std::string, std::string>{"Pemrot.Class1", "pemrot/libPemrot.so"},
        {"Velmarc.Class1", "velmarc/libVelmarc.so"}}) {
    const std::size_t section = registry.find("[HKEY_CLASSES_ROOT\\" + progId + "]");
    ASSERT_NE(section, std::string::npos) << progId << "\n" << registry;
    const std::string path = std::string(BUILD_ROOT) + "/standins/comservers/" + library;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // The search starts at the class's own section header, so an entry in an earlier section
    // cannot satisfy it; the full quoted path must match, not just the library's name.
    EXPECT_NE(registry.find("\"InprocServer32\"=\"" + path + "\"", section), std::string::npos)
        << progId << "\n"
        << registry;
  }
}

}  // namespace
