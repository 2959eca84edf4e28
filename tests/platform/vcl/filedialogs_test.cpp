// The open and save dialogs through the modal driver: what they list, the
// name they give back, the default extension and the overwrite question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/TestFolder.h"

namespace vcl {
namespace {

class FileDialogsTest : public ::testing::Test {
 protected:
  FileDialogsTest() : folder(test::MakeTestFolder("filedialogs")) {
    for (const char* name : {"b.txt", "a.txt", "notes.log"}) std::ofstream(folder + "/" + name) << "x";
  }
  ~FileDialogsTest() override { std::filesystem::remove_all(folder); }
  // Types the name into the dialog's edit and presses OK; records the list.
  void TypeAndOk(const AnsiString& name) {
    driver.Answer([this, name](TCustomForm& f) {
      auto* files = As<TListBox>(f.FindComponent("Files"));
      ASSERT_NE(files, nullptr);
      listed.clear();
      for (int i = 0; i < files->Items()->Count(); ++i) listed.push_back(files->Items()->Strings(i));
      As<TEdit>(f.FindComponent("FileName"))->SetText(name);
      As<TButton>(f.FindComponent("OK"))->Click();
    });
  }
  std::string folder;
  TScriptedModalDriver driver;
  std::vector<AnsiString> listed;
};

TEST_F(FileDialogsTest, SaveGivesTheFullNameWithTheDefaultExtension) {
  TSaveDialog dialog(nullptr);
  dialog.InitialDir = folder;
  dialog.DefaultExt = "txt";
  dialog.Filter = "Text files (*.txt)|*.txt|All|*.*";
  const struct {
    const char *typed, *expected;
  } cases[] = {{"report", "report.txt"}, {"report.csv", "report.csv"}, {" new.txt ", "new.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeAndOk(c.typed);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, folder + "/" + c.expected);
    // Only the files of the filter's first pattern, sorted.
    EXPECT_EQ(listed, (std::vector<AnsiString>{"a.txt", "b.txt"}));
  }
  EXPECT_EQ(driver.Records.back().Name, "SaveDialog");
  driver.AnswerWith(mrCancel);
  dialog.FileName = "kept";
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "kept");
}

TEST_F(FileDialogsTest, AnExistingFileNeedsAYesWhenTheOptionAsks) {
  TSaveDialog dialog(nullptr);
  dialog.InitialDir = folder;
  dialog.Options.Include(ofOverwritePrompt);
  // No: the dialog comes again, and Cancel there gives false.
  TypeAndOk("a.txt");
  driver.AnswerWith(mrNo);
  driver.AnswerWith(mrCancel);
  EXPECT_FALSE(dialog.Execute());
  ASSERT_EQ(driver.Records.size(), 3u);
  EXPECT_TRUE(driver.Records[1].IsMessage);
  EXPECT_NE(driver.Records[1].Text.find("a.txt already exists"), std::string::npos);
  EXPECT_EQ(driver.Records[2].Name, "SaveDialog");
  // Yes takes it.
  TypeAndOk("a.txt");
  driver.AnswerWith(mrYes);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, folder + "/a.txt");
  // Without the option nothing is asked.
  dialog.Options.Exclude(ofOverwritePrompt);
  driver.Records.clear();
  TypeAndOk("b.txt");
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(driver.Records.size(), 1u);
}

TEST_F(FileDialogsTest, ANameInAMissingFolderOrAnEmptyNameIsNotTaken) {
  TSaveDialog dialog(nullptr);
  dialog.InitialDir = folder;
  for (const AnsiString& typed : {AnsiString(folder + "/missing/x.txt"), AnsiString("  ")}) {
    SCOPED_TRACE(typed);
    driver.Records.clear();
    TypeAndOk(typed);
    driver.AnswerWith(mrCancel);  // the dialog came again
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(driver.Records.size(), 2u);
  }
}

TEST_F(FileDialogsTest, OpenTakesOnlyAnExistingFile) {
  TOpenDialog dialog(nullptr);
  dialog.InitialDir = folder;
  TypeAndOk("notes.log");
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, folder + "/notes.log");
  EXPECT_EQ(listed, (std::vector<AnsiString>{"a.txt", "b.txt", "notes.log"}));
  TypeAndOk("none.txt");
  EXPECT_FALSE(dialog.Execute());
}

}  // namespace
}  // namespace vcl
