// The exports under a real document window: the export folder lies in the
// window's client folder, the question and the warnings are the window's
// message dialogs, the file opens with the window as parent only on Yes.
#include <gtest/gtest.h>

#include "datamodules/dmDouble.h"
#include "dialogs/DialogRegistration.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/ShellAPI.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tests/platform/report/XlsReadBack.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Runs a data module's two export calls against a real document window and checks the dialogs, the
// opened file and the written workbooks. The fixture swaps the shell hook for a recorder, fixes
// the export clock and builds a one-row dataset, so file names can be worked out beforehand. Where
// a question is expected, its answer is queued before the export call, because the dialog runs
// inside that call. Messages and workbooks are read back afterwards.
class WindowExportsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterDocumentDialogs();
    // The replaced hook is kept so that TearDown can put it back; the lambda captures this and
    // must not outlive the fixture. Returning true reports success without starting a program.
    previousHook = SetShellExecuteHook([this](const TShellCall& call) {
      opened.push_back(call.File);
      return true;
    });
    dm = CreateDataModule<TdmDouble>(w.window.get());
    dm->Broker = w.window->Broker;
    dm->ExportClock = [] { return EncodeDateTime(2025, 1, 3, 8, 5, 9, 0); };
    ds = new TClientDataSet(dm);
    ds->FieldDefs().Add("TA001", ftString, 10);
    ds->FieldDefs().Add("TA002", ftInteger);
    ds->CreateDataSet();
    ds->FieldByName("TA001")->SetDisplayLabel("单号");
    ds->Append();
    ds->FieldByName("TA001")->SetAsString("变更单");
    ds->FieldByName("TA002")->SetAsInteger(7);
    ds->Post();
  }
  void TearDown() override { SetShellExecuteHook(previousHook); }
  // Rebuilds the expected path from the window's folder, user and program. The stamp matches the
  // fixed clock: 3 January 2025, 08:05:09 gives 20250103080509.
  AnsiString File(const char* suffix = "") const {
    return w.window->ClientFolder + "c_data\\" + w.window->Broker->UserID + "\\" +
           w.window->Broker->ProgramID + "_20250103080509" + suffix + ".xls";
  }

  TDialogsWorld w;
  TdmDouble* dm = nullptr;
  TClientDataSet* ds = nullptr;
  std::vector<AnsiString> opened;
  TShellExecuteHook previousHook;
};

TEST_F(WindowExportsTest, TheWindowsFolderDialogsAndParent) {
  ASSERT_FALSE(w.window->ClientFolder.empty());
  w.Driver().AnswerWith(mrNo);
  ASSERT_TRUE(dm->ExportToXlsFile(ds, nullptr));
  // The clock stands still, so this second export meets the first one's file name and is expected
  // under the suffix _2.
  w.Driver().AnswerWith(mrYes);
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  const auto messages = w.Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(messages[i].Type, mtConfirmation);
    EXPECT_EQ(messages[i].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  }
  EXPECT_NE(messages[0].Text.find(File()), AnsiString::npos) << messages[0].Text;
  EXPECT_NE(messages[1].Text.find(File("_2")), AnsiString::npos) << messages[1].Text;
  // No left the .xls file alone; Yes showed the workbook.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("_20250103080509_2.xls"), AnsiString::npos);
  for (const AnsiString& file : {File(), File("_2")}) {
    xlstest::Book book = xlstest::ReadXls(MapPath(file));
    ASSERT_EQ(book.Error, "") << file;
    ASSERT_NE(book.Find(0, 1, 0), nullptr);
    // The dataset holds the text in code page 936, while the workbook is expected to give it back
    // as UTF-8.
    EXPECT_EQ(book.Find(0, 1, 0)->Value, AnsiToUtf8("变更单", 936));
    EXPECT_EQ(book.Find(0, 1, 1)->Number(), 7);
  }
}

TEST_F(WindowExportsTest, AFolderThatCannotBeMadeIsTheWindowsWarning) {
  const AnsiString folder = w.window->ClientFolder + "c_data\\" + w.window->Broker->UserID;
  ForceDirectories(w.window->ClientFolder + "c_data");
  // A plain file takes the name the user's folder needs, so that folder cannot be created. Its
  // parent has to exist first for this write to succeed.
  WriteFileAtomic(folder, "x");
  EXPECT_FALSE(dm->ExportToXlsFile(ds, nullptr));
  const auto messages = w.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Type, mtWarning);
  EXPECT_NE(messages[0].Text.find(folder), AnsiString::npos) << messages[0].Text;
}

}  // namespace
}  // namespace dizo::test
