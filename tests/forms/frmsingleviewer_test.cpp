// The master-detail window's attachment button with the real attachment
// viewer "Wenbrot.Class1" and the document server's in-process module,
// both found through the test's registry, the modal driver answering the
// viewer, its file dialog and its question, and the shell hook recording
// what reaches the desktop's opener.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "forms/DoubleImages.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A window is released with Free(). The pointer is a local of the test body, so the form goes
// before TearDown restores the shell hook and before the fixture's world is destroyed.
struct TViewerWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TViewerWindowPtr = std::unique_ptr<TfrmDoubleTest, TViewerWindowDeleter>;

// SetUp must finish before OpenOn creates a window, because it registers the viewer and server
// modules and installs the hook that fills opened.
class AttachmentViewerTest : public ::testing::Test {
 protected:
  TFormsWorld world;
  // Refers into world, so world has to stay declared before it: members are initialized in
  // declaration order.
  TScriptedModalDriver& driver = world.env.driver;
  std::vector<AnsiString> opened;
  TShellExecuteHook previousHook;

  void SetUp() override {
    SetResourceFolder(FORMS_RESOURCES_DIR);
    for (const char* m : {"E000007", "E000009", "E000032"}) world.env.host->Messages[m] = "%s";
    // The viewer and the document server it reaches in process.
    const std::string reg = (world.env.root / "registry.reg").string();
    // The file is read and written back whole with the two classes appended, which keeps the
    // entries already in it.
    std::string text = ReadFileBytes(reg);
    text += std::string("\r\n[HKEY_CLASSES_ROOT\\Wenbrot.Class1]\r\n\"InprocServer32\"=\"") +
            CLIENTS_LIBRARY + "\"\r\n\r\n[HKEY_CLASSES_ROOT\\Korlint.Server]\r\n\"InprocServer32\"=\"" +
            APPSERVER_MODULE + "\"\r\n";
    WriteFileAtomic(reg, text);
    setenv("ZARADA_APPSERVER_DATA", world.env.demo.storage().Dir().c_str(), 1);
    // The hook captures this fixture, so it must not outlive it; TearDown puts the previous one
    // back.
    previousHook = SetShellExecuteHook([this](const TShellCall& call) {
      opened.push_back(call.File);
      return true;
    });
  }
  void TearDown() override {
    SetShellExecuteHook(previousHook);
    unsetenv("ZARADA_APPSERVER_DATA");
  }
  // The condition is set after Initialize and before Show, and it picks the document the window
  // stands on.
  TViewerWindowPtr OpenOn(const AnsiString& condition) {
    TViewerWindowPtr w(static_cast<TfrmDoubleTest*>(CreateForm(TfrmDoubleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    w->HostCondition = condition;
    w->Show();
    return w;
  }
  // The casts here and in Button are unchecked: the form must own a component of that name and
  // type.
  static TListView& List(TCustomForm& f) { return *static_cast<TListView*>(f.FindComponent("lvFiles")); }
  static TButton& Button(TCustomForm& f, const char* name) {
    return *static_cast<TButton*>(f.FindComponent(name));
  }
  static std::vector<AnsiString> Names(TCustomForm& f) {
    std::vector<AnsiString> names;
    for (int i = 0; i < List(f).Items()->Count(); ++i) names.push_back(List(f).Items()->Item(i)->Caption());
    return names;
  }
  // An absent name gives the number of rows, not -1, so with two rows a miss returns 2.
  static int IndexOf(TCustomForm& f, const AnsiString& name) {
    const auto names = Names(f);
    return int(std::find(names.begin(), names.end(), name) - names.begin());
  }
};

// The steps share one window and build on each other: the file added first is one of the two
// deleted later.
TEST_F(AttachmentViewerTest, AttachmentsAreAddedOpenedAndRemovedThroughTheWindowsButton) {
  // The explicit length keeps the zero byte, where the constructor would otherwise stop. In UTF-8
  // the 20 bytes are 12 of Chinese text, CR LF, the zero, 0xFE and " bin".
  const std::string bytes("图纸说明\r\n\0\xFE binary", 20);
  ForceDirectories("C:\\Work");
  WriteFileAtomic("C:\\Work\\图纸说明.txt", bytes);
  TViewerWindowPtr w = OpenOn("TA001='EC01' and TA002='20240111001'");
  const AnsiString key = "EC01||20240111001";
  ASSERT_TRUE(w->AttachmentsEnabled);
  ASSERT_TRUE(w->btnAttach->Enabled());
  EXPECT_FALSE(w->HasAttachments());
  const int without = w->ToolImageBase + AttachImage, with = w->ToolImageBase + AttachedImage;
  EXPECT_EQ(w->btnAttach->ImageIndex, without);

  // The viewer on the current document: a file added, listed and opened.
  AnsiString caption;
  std::vector<AnsiString> afterAdd;
  bool addEnabled = false;
  // Answers are queued before the click that needs them. This one runs inside the viewer, and its
  // btnAdd click opens the file dialog, which takes the next answer while this one is still
  // running.
  driver.Answer([&](TCustomForm& f) {
    caption = f.Caption();
    addEnabled = Button(f, "btnAdd").Enabled();
    Button(f, "btnAdd").Click();
    afterAdd = Names(f);
    List(f).SetItemIndex(0);
    Button(f, "btnOpen").Click();
    Button(f, "btnClose").Click();
  });
  driver.Answer([](TCustomForm& f) {  // the file dialog
    static_cast<TEdit*>(f.FindComponent("FileName"))->SetText("C:\\Work\\图纸说明.txt");
    f.SetModalResult(mrOk);
  });
  w->btnAttach->Click();
  EXPECT_EQ(caption, "附件 - " + key);
  EXPECT_TRUE(addEnabled);
  EXPECT_EQ(afterAdd, std::vector<AnsiString>{"图纸说明.txt"});
  EXPECT_EQ(w->LastAttachmentKey, key);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "C:\\Erp\\c_temp\\attach\\图纸说明.txt");
  // Equal bytes show that the content survived storing and fetching, including the zero and the
  // non-text byte.
  EXPECT_EQ(ReadFileBytes(opened[0]), bytes);
  EXPECT_EQ(world.env.Query("SELECT Parent, CompanyID, KeyFields, FileName FROM ATTACH WHERE KeyValues='" +
                            key + "'"),
            "DIZO27,01,TA001||TA002,图纸说明.txt");
  EXPECT_TRUE(w->HasAttachments());
  EXPECT_EQ(w->btnAttach->ImageIndex, with);

  // A stored name that climbs out of its folder is opened inside it; both
  // files are removed, each after its question.
  world.env.db->Exec(
      "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES "
      "('01', 'DIZO27', ?, '01', 'admin', 'F', 7, '..\\..\\evil.txt', 'EVIL7')",
      {key});
  // The content row is tied to its ATTACH row by DocID, so both must be inserted.
  world.env.db->Exec("INSERT INTO ATTACHDATA (COMPANY, DocID, Content) VALUES ('01', 'EVIL7', 'plain')");
  // The placeholder makes the later check for an empty list fail if the answer below never runs.
  std::vector<AnsiString> afterDelete = {"not asked"};
  driver.Answer([&](TCustomForm& f) {
    List(f).SetItemIndex(IndexOf(f, "..\\..\\evil.txt"));
    Button(f, "btnOpen").Click();
    // Row 0 is deleted twice because the remaining file moves up after the first removal. Each
    // deletion takes one of the two mrYes answers queued below.
    for (int i = 0; i < 2; ++i) {
      List(f).SetItemIndex(0);
      Button(f, "btnDelete").Click();
    }
    afterDelete = Names(f);
    Button(f, "btnClose").Click();
  });
  driver.AnswerWith(mrYes);
  driver.AnswerWith(mrYes);
  w->btnAttach->Click();
  ASSERT_EQ(opened.size(), 2u);
  // Each backslash of the stored name has become an underscore, so "..\..\evil.txt" is a single
  // file name within the attach folder.
  EXPECT_EQ(opened[1], "C:\\Erp\\c_temp\\attach\\.._.._evil.txt");
  EXPECT_EQ(ReadFileBytes(opened[1]), "plain");
  EXPECT_TRUE(afterDelete.empty());
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='" + key + "'"), "0");
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='EVIL7'"), "0");
  EXPECT_FALSE(w->HasAttachments());
  EXPECT_EQ(w->btnAttach->ImageIndex, without);

  // Deleting a document with attachments removes their rows and contents.
  w->HostCondition = "TA001='EC01' and TA002='20240105001'";
  // The order matters: the head moves to the other document, its attachment keys are loaded, and
  // then the button's image is updated from them.
  w->OpenWithCondition(w->TestDm()->cdsMain, w->HostCondition, "");
  w->LoadAttachmentKeys();
  w->UpdateActions();
  EXPECT_EQ(w->btnAttach->ImageIndex, with);
  ASSERT_TRUE(w->DeleteRecord(false));
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='EC01||20240105001'"), "0");
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID IN ('ADEMO0001','ADEMO0002')"),
            "0");
  // UpdateActions is not called here, so DeleteRecord itself has to bring the image up to date.
  EXPECT_EQ(w->btnAttach->ImageIndex, without);

  // While a new document is entered, or with attachments off, no viewer.
  const size_t shown = driver.Records.size();
  // ShowAttachments is called directly, bypassing the button, so its own conditions are tested.
  // The driver's record count staying the same proves that no dialog appeared.
  ASSERT_TRUE(w->AddRecord(true));
  w->ShowAttachments();
  // Leaving the new document and opening an existing one makes the disabled flag the only reason
  // left for the second call to show nothing.
  ASSERT_TRUE(w->CancelEdit(false));
  w->HostCondition = "TA001='EC01' and TA002='20240106001'";
  w->OpenWithCondition(w->TestDm()->cdsMain, w->HostCondition, "");
  w->AttachmentsEnabled = false;
  w->ShowAttachments();
  EXPECT_EQ(driver.Records.size(), shown);
}

}  // namespace
}  // namespace dizo::test
