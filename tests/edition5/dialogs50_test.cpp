// Edition 5.0's small dialogs: the language-conversion object of the
// progress window (only when the interface converts) and of the value pick
// list (always); the sign-off status window's layout, widths and text file;
// the send dialog's person checks and result.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dialogs/DialogRegistration.h"
#include "dialogs/LanguageObject.h"
#include "dialogs/ShowStatusCF.h"
#include "dialogs/frmFArray.h"
#include "dialogs/frmSetXQINFO.h"
#include "dialogs/frmXqInfo.h"
#include "forms/ColorFilterDialog.h"
#include "forms/OptionsDialog.h"
#include "forms/SignOffDialogs.h"
#include "kernel/Brokers.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/TestFolder.h"
#include "tests/kernel/FakeHost.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Runs edition 5.0's small dialogs without a user: a World supplies the registry, INI file and
// drive folder, and a scripted driver answers the modal windows. Answers are queued before the
// call that opens a window and are used up in that order. The tests then compare what the dialogs
// left behind: captions, column widths, the written text file, the files handed to the shell, the
// person checks and the messages asked for. A World must outlive the forms made under it, so forms
// are freed first.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// A scratch folder with the registry file (the language-conversion object
// and the client folder) and the client INI file's code pages.
class World {
 public:
  explicit World(const char* UICodePage) : folder_(::test::MakeTestFolder("dialogs50")) {
    setenv("DRIVES_ROOT", (folder_ + "/drives").c_str(), 1);
    std::ofstream reg(folder_ + "/registry.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
           "\\\\Erp\\\\\"\r\n\r\n"
        << "[HKEY_CLASSES_ROOT\\Pemrot.Class1]\r\n\"InprocServer32\"=\"" << PEMROT_LIBRARY << "\"\r\n";
    // The stream would otherwise stay open to the end of the constructor, perhaps with text still
    // in its buffer when the registry file is read.
    reg.close();
    setenv("REGISTRY_FILE", (folder_ + "/registry.reg").c_str(), 1);
    ForceDirectories("C:\\Erp");
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini", AnsiString("[CodePage]\r\nUICodePage=") + UICodePage + "\r\n");
    // Records the file name and reports success. The lambda holds this object's address, so the
    // World must stay where it was built until the destructor puts the previous hook back.
    previous_ = SetShellExecuteHook([this](const TShellCall& call) {
      Opened.push_back(call.File);
      return true;
    });
  }
  ~World() {
    SetShellExecuteHook(previous_);
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    // With an error_code, remove_all reports a failed clean-up instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Folder() const { return folder_; }
  std::vector<AnsiString> Opened;
  TScriptedModalDriver driver;

 private:
  std::string folder_;
  TShellExecuteHook previous_;
};

template <class T>
T* New(TComponent* Owner = nullptr) {
  return static_cast<T*>(CreateForm(T::StaticClass(), Owner));
}

// Page 936 is the GB page the texts are already in, so no object is made; 950 and 437 differ from
// it and get one. Each page has its own World, and both windows are freed before it goes.
TEST(LanguageObject50, TheProgressWindowMakesOneOnlyWhenTheInterfaceConverts) {
  struct Case {
    const char* page;
    bool made;
  } cases[] = {{"936", false}, {"950", true}, {"437", true}};
  for (const Case& c : cases) {
    World world(c.page);
    auto* status = New<TfrmShowStatus>();
    EXPECT_EQ(!VarIsEmpty(status->GetConverterObject()), c.made) << c.page;
    status->ShowStatus("查询结果转 Excel 文件进度", 0, 3);
    EXPECT_EQ(status->Converted, c.made) << "the texts converted at once with the object";
    status->CloseStatus();
    status->Free();
    // The value pick list makes one in every mode.
    auto* list = New<TfrmFArray>();
    EXPECT_FALSE(VarIsEmpty(list->GetConverterObject())) << c.page;
    list->Free();
  }
}

TEST(LanguageObject50, AnObjectThatCannotBeMadeLeavesTheTextsUnconverted) {
  World world("950");
  // Page 950 would call for the object, but the registry file is now written without the
  // Pemrot.Class1 entry. ClientPath stays, so the missing class is the one thing that changes.
  WriteFileAtomic(
      world.Folder() + "/registry.reg",
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n");
  EXPECT_TRUE(VarIsEmpty(CreateLanguageObject()));
  auto* status = New<TfrmShowStatus>();
  EXPECT_TRUE(VarIsEmpty(status->GetConverterObject()));
  status->ShowStatus("处理进度", 0, 0);
  EXPECT_EQ(status->Label1->Caption(), "处理进度");
  status->CloseStatus();
  status->Free();
}

// Rows as the windows build them: arrays of ten values, the last blank.
Variant StatusRows(const std::vector<std::vector<AnsiString>>& Filled) {
  std::vector<Variant> rows;
  for (const auto& r : Filled) rows.push_back(VarArrayOf(std::vector<Variant>(r.begin(), r.end())));
  rows.push_back(Variant());
  return VarArrayOf(rows);
}

// The value at index i appears in grid column i + 1, since column 0 holds the row number: the
// ten-letter role at index 2 lands in column 3, u01 at index 6 in column 7.
const std::vector<AnsiString> kStep = {"1", "1", "ABCDEFGHIJ", "2024", "", "", "u01", "Wang", "", ""};

// The world member is initialised before the constructor body makes the window, and the destructor
// body frees the window before the members are destroyed.
class StatusGrid50 : public ::testing::Test {
 protected:
  StatusGrid50() : world("936") {
    form = New<TfrmXqInfo>(Application);
    form->SetHeaders();
  }
  ~StatusGrid50() override { form->Free(); }
  TStringGrid& Grid() { return *form->StringGrid1; }
  void SaveAs(const std::string& Name) {
    world.driver.Answer([Name](TCustomForm& f) {
      As<TEdit>(f.FindComponent("FileName"))->SetText(AnsiString(Name));
      As<TButton>(f.FindComponent("OK"))->Click();
    });
    form->N1->Click();
  }
  World world;
  TfrmXqInfo* form = nullptr;
};

TEST_F(StatusGrid50, TheEditionsLayout) {
  EXPECT_EQ(form->Caption(), " ");
  EXPECT_EQ(form->Width(), 721);
  EXPECT_EQ(form->Font()->Height(), 15);
  EXPECT_FALSE(Grid().Options().Contains(goRowSelect));
  EXPECT_EQ(Grid().RowHeights(0), 24);
  EXPECT_EQ(form->SaveDialog1->Filter, "");
  EXPECT_FALSE(form->SaveDialog1->Options.Contains(ofOverwritePrompt));
  // The headers keep the form's widths, also where a header is wider.
  EXPECT_EQ(Grid().Cells(7, 0), "收件者编号");
  EXPECT_EQ(Grid().ColWidths(0), 97);
  for (int c = 1; c < XqInfoColumnCount; ++c) EXPECT_EQ(Grid().ColWidths(c), 64) << c;
}

TEST_F(StatusGrid50, CellsWidenByTheEditionsMeasureAndColumnZeroIsFixed) {
  struct Case {
    int chars, width, textChars;
  } cases[] = {{10, 130, 16}, {0, 20, 6}, {4, 64, 10}};
  // The cases fit a width of 20 pixels plus 11 a character (10 give 130, 4 give 64) and a text
  // column of (width - 20) / 11 + 6 characters (130 gives 16). A text that set its column's width
  // is thus followed by six blanks.
  for (const Case& c : cases) {
    EXPECT_EQ(XqInfoCellWidth(AnsiString(std::size_t(c.chars), 'x'), 50), c.width) << c.chars;
    EXPECT_EQ(XqInfoTextColumn(c.width, 50), c.textChars) << c.width;
  }
  EXPECT_EQ(XqInfoCellWidth("ABCDEFGHIJ", 90), 85) << "9.0 keeps its measure";
  std::vector<std::vector<AnsiString>> many(12, kStep);
  form->FillGrid(StatusRows(many));
  EXPECT_EQ(Grid().RowCount(), 13);
  EXPECT_EQ(Grid().ColWidths(0), 42) << "not widened by the row number";
  EXPECT_EQ(Grid().Cells(0, 12), "12");
  EXPECT_EQ(Grid().ColWidths(3), 130);
  // Here u01 measures 20 + 3 * 11 = 53, less than the 64 the column already has.
  EXPECT_EQ(Grid().ColWidths(7), 64) << "never narrowed";
  const AnsiString text = form->GridText();
  const AnsiString first = text.substr(0, text.find("\r\n"));
  // Column 0 at 42 pixels takes 8 characters, the role column 16.
  const std::size_t role = 8 + 2 * XqInfoTextColumn(64, 50);
  // The role column starts at 8 + 2 * 10 = 28, after column 0 and two columns of 64 pixels.
  // Positions count bytes: the header's four double-byte characters fill 8 of the 16 places.
  EXPECT_EQ(first.substr(role, 16), AnsiString("流程角色") + AnsiString(8, ' '));
  const AnsiString second = text.substr(text.find("\r\n") + 2);
  EXPECT_EQ(second.substr(0, 8), "1       ");
  EXPECT_EQ(second.substr(role, 16), "ABCDEFGHIJ      ");
}

// The grid draws no scroll bar: the window grows from its 721 pixels to its
// columns, never beyond the screen.
TEST_F(StatusGrid50, TheWindowWidensToItsColumnsWithinTheScreen) {
  form->FillGrid(StatusRows({{"1", "1", "ABC", "2024", "", "", "u01", "Wang", "", ""}}));
  EXPECT_EQ(form->Width(), 721) << "the columns fit";
  // Each 19-character time measures 20 + 19 * 11 = 229 pixels, enough to push the columns past the
  // starting width.
  const std::vector<AnsiString> wide = {
      "1", "1", "ABCDEFGHIJ", "2024-02-14 09:30:00", "2024-02-14 15:30:00", "", "u01", "Wang", "", ""};
  form->FillGrid(StatusRows({wide}));
  int columns = 4;
  for (int c = 0; c < Grid().ColCount(); ++c) columns += Grid().ColWidths(c) + Grid().GridLineWidth();
  EXPECT_EQ(form->Width(), std::min(columns + 10, Screen->Width() - 10));
  EXPECT_GT(form->Width(), 721);
}

// Under a Big5 interface the shown window makes its language-conversion
// object: the GB rows and captions appear in Big5, the package's headers
// as they are.
TEST(StatusWindow50, ABig5InterfaceShowsTheRowsAndCaptionsConverted) {
  World world("950");
  AnsiString cell, button, header;
  world.driver.Answer([&](TCustomForm& f) {
    auto* grid = As<TStringGrid>(f.FindComponent("StringGrid1"));
    cell = grid->Cells(8, 1);
    header = grid->Cells(1, 0);
    button = As<TButton>(f.FindComponent("btnOK"))->Caption();
    f.SetModalResult(mrOk);
  });
  const std::vector<AnsiString> step = {"1", "1", "经理", "t", "", "同意", "u01", "张伟明", "", ""};
  ShowXqInfo(StatusRows({step}));
  // The conversion changes the characters as well as the code page: the simplified name comes out
  // in traditional forms.
  EXPECT_EQ(cell, WideToAnsi(u"張偉明", 950));
  EXPECT_EQ(button, WideToAnsi(u"確定", 950));
  EXPECT_EQ(header, WideToAnsi(u"關號", 950)) << "the default converted once";
}

TEST_F(StatusGrid50, AnExistingFileIsReplacedOnlyAfterYes) {
  form->FillGrid(StatusRows({kStep}));
  const std::string file = world.Folder() + "/steps.txt";
  // A new file is written and opened.
  SaveAs(file);
  EXPECT_EQ(ReadFileBytes(file), form->GridText());
  ASSERT_EQ(world.Opened.size(), 1u);
  // An existing one: No leaves it and opens nothing.
  WriteFileAtomic(file, "kept");
  // Queues two answers for one click: the first fills the save dialog, the second goes to the
  // question about the existing file. The save dialog does not ask itself, as its
  // ofOverwritePrompt option is off.
  auto dialogThen = [&](TModalResult answer) {
    world.driver.Answer([file](TCustomForm& f) {
      As<TEdit>(f.FindComponent("FileName"))->SetText(AnsiString(file));
      As<TButton>(f.FindComponent("OK"))->Click();
    });
    world.driver.AnswerWith(answer);
    form->N1->Click();
  };
  dialogThen(mrNo);
  EXPECT_EQ(ReadFileBytes(file), "kept");
  EXPECT_EQ(world.Opened.size(), 1u);
  EXPECT_NE(world.driver.Records.back().Text.find("steps.txt"), std::string::npos);
  // Yes replaces it and opens it.
  dialogThen(mrYes);
  EXPECT_EQ(ReadFileBytes(file), form->GridText());
  EXPECT_EQ(world.Opened.size(), 2u);
  EXPECT_EQ(world.driver.PendingAnswers(), 0u);
}

class SendDialog50 : public ::testing::Test {
 protected:
  SendDialog50() : world("936") {
    host->Messages["E000001"] = "%s 资料不存在";
    host->Messages["E000003"] = "%s 不可空白";
    // The arguments used are the table, the check number and, at index 3, the key, either a plain
    // value or an array whose first element counts. A call is recorded as a line such as "MZTMA 01
    // U01". Every key but "nobody" is known, and its answer row goes into args[4] if the caller
    // passed that many.
    host->Validator->Handlers["CheckValue"] = [this](std::vector<Variant>& args) {
      checked.push_back(VarToStr(args[0]) + " " + VarToStr(args[1]) + " " +
                        VarToStr(args[3].IsArray() ? args[3].GetElement({args[3].LowBound(1)}) : args[3]));
      const bool known =
          VarToStr(args[3].IsArray() ? args[3].GetElement({args[3].LowBound(1)}) : args[3]) != "nobody";
      if (known && args.size() > 4) args[4] = VarArrayOf({"U01", "王小明"});
      return Variant(known);
    };
    broker = new TBrokers(&owner);
    broker->WorkManager = OleObject(host);
    broker->Validator = OleObject(host->Validator);
    broker->UserID = "admin";
    dialog = New<TfrmSetXQINFO>();
    dialog->Broker = broker;
  }
  ~SendDialog50() override { dialog->Free(); }
  // Answers the dialog: the urgency item, the person, the button.
  void Answer(int Item, const AnsiString& Person, const char* Button) {
    // Captured by copy because the lambda runs later, inside ShowModal. Button is copied as a bare
    // pointer, so its text must last until then; the callers pass literals.
    world.driver.Answer([=](TCustomForm& f) {
      auto& d = static_cast<TfrmSetXQINFO&>(f);
      d.cbo01->SetItemIndex(Item);
      d.ed02->SetText(Person);
      As<TButton>(f.FindComponent(Button))->Click();
    });
  }
  World world;
  std::shared_ptr<TFakeHostManager> host = std::make_shared<TFakeHostManager>();
  TFakeOwner owner;
  TBrokers* broker = nullptr;
  TfrmSetXQINFO* dialog = nullptr;
  std::vector<AnsiString> checked;
};

// List item 1 gives urgency 2, so Result holds the index plus one. The exact list of checks also
// shows that OK checks the person once.
TEST_F(SendDialog50, OKGivesTheUrgencyAndThePersonAfterItsCheck) {
  Answer(1, "U01", "btnOK");
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  ASSERT_TRUE(dialog->Result.IsArray());
  EXPECT_EQ(dialog->Result.GetElement({0}).AsInteger(), 2);
  EXPECT_EQ(VarToStr(dialog->Result.GetElement({1})), "U01");
  EXPECT_EQ(checked, (std::vector<AnsiString>{"MZTMA 01 U01"}));
}

TEST_F(SendDialog50, CancelClosesAndAnEmptyOrUnknownPersonKeepsTheDialogOpen) {
  Answer(0, "", "btnCancel");
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(dialog->Result.IsEmpty());
  EXPECT_TRUE(host->Asked.empty());
  struct Case {
    const char* person;
    const char* code;
  } cases[] = {{"", "E000003"}, {"nobody", "E000001"}};
  // Each case needs three answers: press OK, close the message, then cancel the dialog that is
  // still open. The flag is set by the third, which proves that OK did not close it.
  for (const Case& c : cases) {
    host->Asked.clear();
    Answer(0, c.person, "btnOK");
    world.driver.AnswerWith(mrOk);  // the message
    bool open = false;
    world.driver.Answer([&](TCustomForm& f) {
      open = true;
      f.SetModalResult(mrCancel);
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << c.person;
    EXPECT_TRUE(open) << c.person;
    ASSERT_FALSE(host->Asked.empty()) << c.person;
    EXPECT_EQ(host->Asked.front(), c.code) << c.person;
  }
}

// An empty person is stopped before the validator, so nothing is recorded; a known one reaches it
// without a message; an unknown one reaches it and brings a message, whose answer must be queued
// before the exit handler is called.
TEST_F(SendDialog50, LeavingThePersonChecksIt) {
  dialog->Show();
  dialog->ed02->SetText("");
  world.driver.AnswerWith(mrOk);
  dialog->ed02Exit(dialog->ed02);
  ASSERT_EQ(host->Asked.size(), 1u);
  EXPECT_EQ(host->Asked[0], "E000003");
  EXPECT_TRUE(checked.empty());
  dialog->ed02->SetText("U01");
  dialog->ed02Exit(dialog->ed02);
  EXPECT_EQ(checked, (std::vector<AnsiString>{"MZTMA 01 U01"}));
  EXPECT_EQ(host->Asked.size(), 1u);
  dialog->ed02->SetText("nobody");
  world.driver.AnswerWith(mrOk);
  dialog->ed02Exit(dialog->ed02);
  ASSERT_EQ(host->Asked.size(), 2u);
  EXPECT_EQ(host->Asked[1], "E000001");
  dialog->Hide();
}

TEST(Registration50, NoColourFilterAndNoOptionsDialog) {
  TScriptedModalDriver driver;  // a dialog that were there would be answered, never wait
  driver.DefaultResult = mrCancel;
  // Both registrations are emptied first, so that a factory left by an earlier test in the same
  // process is not mistaken for one made by RegisterDocumentDialogs.
  RegisterColorFilterDialogFactory({});
  RegisterOptionsDialog({});
  RegisterDocumentDialogs();
  EXPECT_EQ(CreateColorFilterDialog(nullptr, nullptr), nullptr);
  TOptionValues values;
  EXPECT_FALSE(RunOptionsDialog(nullptr, values));
  EXPECT_TRUE(driver.Records.empty());
  // The sign-off dialogs are there.
  driver.Answer([](TCustomForm& f) { f.SetModalResult(mrOk); });
  EXPECT_TRUE(RunSignOffStatusDialog(StatusRows({kStep})));
}

}  // namespace
}  // namespace dizo::test
