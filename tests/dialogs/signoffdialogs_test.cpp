// The sign-off dialogs: the send dialog's result, its person lookup and
// checks through the modal driver; the status grid's fill, widths, text
// file and save failure; both as a person sees them in Chinese and English.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/F2Button.h"
#include "dialogs/DialogRegistration.h"
#include "dialogs/frmSetXQINFO.h"
#include "dialogs/frmXqInfo.h"
#include "forms/SignOffDialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/TestFolder.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

class SendDialogTest : public ::testing::Test {
 protected:
  SendDialogTest() {
    auto& messages = w.world.env.host->Messages;
    messages["E000001"] = "%s 资料不存在";
    messages["E000003"] = "%s 不可空白";
  }
  // Answers the dialog: picks the urgency item, types the person, clicks.
  void Answer(int item, const AnsiString& person, const char* button) {
    // Captured by copy because the answer runs later, inside the modal loop, when this method has
    // already returned. The button name is copied only as a pointer, so pass a string literal.
    w.Driver().Answer([=, this](TCustomForm& f) {
      auto& d = static_cast<TfrmSetXQINFO&>(f);
      EXPECT_EQ(d.cbo01->ItemIndex(), 0);  // the show's choice
      shownPerson = d.ed02->Text();
      d.cbo01->SetItemIndex(item);
      d.ed02->SetText(person);
      As<TButton>(f.FindComponent(button))->Click();
    });
  }
  TDialogsWorld w;
  AnsiString shownPerson;
};

TEST_F(SendDialogTest, DesignOfTheDialog) {
  auto* d = w.NewDialog<TfrmSetXQINFO>();
  EXPECT_EQ(d->cbo01->Style, csDropDownList);
  ASSERT_EQ(d->cbo01->Items()->Count(), 3);
  // The third item is a single blank, yet it is a real choice and gives urgency 3.
  EXPECT_EQ(d->cbo01->Items()->Strings(2), " ");
  EXPECT_EQ(d->ed02->MaxLength, 10);
  EXPECT_EQ(d->F2Button1->GlyphIndex(), 39);
  EXPECT_EQ(d->F2Button1->F2Control(), d->ed02);
  EXPECT_EQ(d->btnOK->ModalResult, mrOk);
  EXPECT_EQ(d->btnCancel->ModalResult, mrCancel);
  // Without border icons the title bar offers no close button, which leaves the dialog's own
  // buttons to end it.
  EXPECT_TRUE(d->BorderIcons.Empty());
  EXPECT_TRUE(d->Result.IsEmpty());
  d->Free();
}

TEST_F(SendDialogTest, OKGivesTheUrgencyAndThePerson) {
  // The urgency is the item's position plus one, so item 0 gives 1. It comes back as element 0 of
  // the result, with the person as element 1.
  const struct {
    int item;
    const char* person;
    int urgency;
  } cases[] = {{0, "admin", 1}, {1, "wangxm", 2}, {2, "lixh", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.person);
    Answer(c.item, c.person, "btnOK");
    Variant result;
    ASSERT_TRUE(ShowSetXQINFO(w.window.get(), result));
    EXPECT_EQ(shownPerson, "admin");  // the current user to start with
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result.LowBound(1), 0);
    EXPECT_EQ(result.HighBound(1), 1);
    EXPECT_EQ(result.GetElement({0}).AsInteger(), c.urgency);
    EXPECT_EQ(VarToStr(result.GetElement({1})), c.person);
  }
  // The windows reach it through the registration.
  RegisterDocumentDialogs();
  // Runs the same dialog through the registered entry point, which must hand back the same kind of
  // array.
  Answer(1, "admin", "btnOK");
  Variant result;
  ASSERT_TRUE(RunSendSignOffDialog(w.window.get(), result));
  EXPECT_EQ(result.GetElement({0}).AsInteger(), 2);
}

TEST_F(SendDialogTest, AMissingOrUnknownPersonKeepsTheDialogOpen) {
  const struct {
    const char* person;
    const char* message;
  } cases[] = {{"", "表单关系人 不可空白"}, {"  ", "表单关系人 不可空白"}, {"nobody", "资料不存在"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.person);
    const size_t before = w.Messages().size();
    // Three answers are queued in the order the windows appear: the dialog with its OK click, the
    // message box, and then the dialog again, still open.
    Answer(0, c.person, "btnOK");
    w.Driver().AnswerWith(mrOk);  // the message
    w.Driver().Answer([](TCustomForm& f) {
      // Still open, the focus on the person.
      EXPECT_EQ(f.ActiveControl(), static_cast<TfrmSetXQINFO&>(f).ed02);
      f.SetModalResult(mrCancel);
    });
    // The marker value shows that a cancelled dialog leaves the caller's variable alone.
    Variant result = "untouched";
    EXPECT_FALSE(ShowSetXQINFO(w.window.get(), result));
    EXPECT_EQ(VarToStr(result), "untouched");
    ASSERT_EQ(w.Messages().size(), before + 1);
    EXPECT_NE(w.Messages().back().Text.find(c.message), std::string::npos) << w.Messages().back().Text;
    // No answer may be left over; one still waiting would mean that a window did not appear.
    EXPECT_EQ(w.Driver().PendingAnswers(), 0u);
  }
  // Cancel checks nothing.
  const size_t before = w.Messages().size();
  // The person is empty here as well, but no answer for a message is queued because Cancel must
  // skip the check.
  Answer(0, "", "btnCancel");
  Variant result;
  EXPECT_FALSE(ShowSetXQINFO(w.window.get(), result));
  EXPECT_EQ(w.Messages().size(), before);
}

TEST_F(SendDialogTest, F2AndTheButtonLookUpThePeople) {
  // Stands in for the lookup window and returns one chosen row, the code and then the name. Only
  // the code is expected in the edit box.
  w.F2Window().Handlers["F2GetData"] = [](std::vector<Variant>&) {
    return VarArrayOf({VarArrayOf({"zhaoyt", "赵雅婷"})});
  };
  auto* d = w.NewDialog<TfrmSetXQINFO>();
  d->Show();
  d->ed02->SetFocus();
  d->ed02->SetText("zh");
  Word f2 = VK_F2;
  d->FormKeyDown(d, f2, {});
  ASSERT_FALSE(w.F2Window().Calls.empty());
  // The first argument is an array: elements 0 and 1 name what is looked up, and element 4 carries
  // the text typed so far.
  const Variant& args = w.F2Window().Calls.back().Args[0];
  EXPECT_EQ(VarToStr(args.GetElement({0})), "MZTMA");
  EXPECT_EQ(VarToStr(args.GetElement({1})), "01");
  EXPECT_EQ(VarToStr(args.GetElement({4})), "zh");
  EXPECT_EQ(d->ed02->Text(), "zhaoyt");
  // F2 elsewhere looks nothing up; the button does.
  const size_t calls = w.F2Window().Calls.size();
  d->cbo01->SetFocus();
  d->FormKeyDown(d, f2, {});
  EXPECT_EQ(w.F2Window().Calls.size(), calls);
  d->ed02->SetText("x");
  d->F2Button1->Click();
  // Handles whatever the click left in the message queue before the calls are counted.
  Application->ProcessMessages();
  EXPECT_EQ(w.F2Window().Calls.size(), calls + 1);
  d->Hide();
  d->Free();
}

// Rows as the window builds them: arrays of ten values, the last blank.
Variant StatusRows(const std::vector<std::vector<AnsiString>>& filled) {
  std::vector<Variant> rows;
  for (const auto& r : filled) {
    std::vector<Variant> values(r.begin(), r.end());
    rows.push_back(VarArrayOf(values));
  }
  // The blank element at the end copies the shape the window delivers. FillGrid must not turn it
  // into a row of its own.
  rows.push_back(Variant());
  return VarArrayOf(rows);
}

// Ten values without a running number. The grid puts that number in column 0, so value i lands in
// column i + 1.
const std::vector<AnsiString> kStep1 = {
    "1",    "1",      "申请部门主管", "2024-02-01 09:30", "2024-02-01 10:30",
    "同意", "zhaoyt", "赵雅婷",       "zhaoyt",           "赵雅婷"};
// A step that is still open: its second time, the opinion and the last two values are empty.
const std::vector<AnsiString> kStep2 = {"2", "1", "工程部经理", "2024-02-01 10:30", "", "", "sunhy", "孙浩宇",
                                        "",  ""};

class StatusGridTest : public ::testing::Test {
 protected:
  StatusGridTest() {
    // Application is the owner, but the destructor frees the form itself, and does so before the
    // member w is destroyed.
    form = static_cast<TfrmXqInfo*>(CreateForm(TfrmXqInfo::StaticClass(), Application));
    form->SetHeaders();
  }
  ~StatusGridTest() override { form->Free(); }
  TStringGrid& Grid() { return *form->StringGrid1; }
  TDialogsWorld w;
  TfrmXqInfo* form = nullptr;
};

TEST_F(StatusGridTest, HeadersAndStartingWidths) {
  for (int c = 0; c < XqInfoColumnCount; ++c) {
    EXPECT_EQ(Grid().Cells(c, 0), XqInfoHeaders[c]);
    EXPECT_EQ(Grid().ColWidths(c), XqInfoStartWidths[c]) << c;
  }
  EXPECT_EQ(Grid().FixedCols(), 1);
  EXPECT_EQ(Grid().FixedRows(), 1);
  EXPECT_EQ(Grid().RowHeights(0), 20);
  EXPECT_TRUE(Grid().Options().Contains(goRowSelect));
  EXPECT_EQ(Grid().PopupMenu(), form->PopupMenu1);
}

// The row count is the header plus the elements, less a blank last one: three steps and a blank
// give 4. With no steps it stays at 2, a header and one empty row. A blank element between steps
// keeps its row.
TEST_F(StatusGridTest, OneRowPerElementAndBlankRowsStayEmpty) {
  const struct {
    std::vector<std::vector<AnsiString>> filled;
    bool blankMiddle;
    int rows;
  } cases[] = {{{kStep1, kStep2, kStep2}, false, 4},
               {{kStep1}, false, 2},
               {{}, false, 2},
               {{kStep1, kStep2}, true, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    Variant rows = StatusRows(c.filled);
    if (c.blankMiddle) {  // a blank element between the two steps
      std::vector<Variant> v = {VarArrayOf(std::vector<Variant>(kStep1.begin(), kStep1.end())), Variant(),
                                VarArrayOf(std::vector<Variant>(kStep2.begin(), kStep2.end())), Variant()};
      rows = VarArrayOf(v);
    }
    form->FillGrid(rows);
    EXPECT_EQ(Grid().RowCount(), c.rows);
    if (c.filled.empty()) continue;
    EXPECT_EQ(Grid().Cells(0, 1), "1");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Grid().Cells(i + 1, 1), kStep1[i]) << i;
    if (c.blankMiddle) {
      // The blank element's row stays empty even in the number column, but its number is used up,
      // so the next step shows 3.
      for (int col = 0; col < XqInfoColumnCount; ++col) EXPECT_EQ(Grid().Cells(col, 2), "");
      EXPECT_EQ(Grid().Cells(0, 3), "3");
      EXPECT_EQ(Grid().Cells(8, 3), "孙浩宇");
    }
  }
  // A filled last element is not lost.
  std::vector<Variant> v = {VarArrayOf(std::vector<Variant>(kStep1.begin(), kStep1.end())),
                            VarArrayOf(std::vector<Variant>(kStep2.begin(), kStep2.end()))};
  // Here the array has no blank at the end. Both elements are steps, so the grid has the header
  // and two rows.
  form->FillGrid(VarArrayOf(v));
  EXPECT_EQ(Grid().RowCount(), 3);
  EXPECT_EQ(Grid().Cells(7, 2), "sunhy");
}

TEST_F(StatusGridTest, CellsWidenTheirColumnsAndTheTextFileFollows) {
  std::vector<AnsiString> wide = kStep2;
  wide[2] = "ABCDEFGHIJKLMNOPQRST";  // 20 characters in the role column
  wide[7] = "王小明";                // 6 bytes: narrower than the column
  form->FillGrid(StatusRows({wide}));
  // A cell needs 8 pixels per character plus 5: 20 characters give 165 and 16 give 133. Value 2 of
  // the step belongs to column 3.
  EXPECT_EQ(Grid().ColWidths(3), 165);
  EXPECT_EQ(Grid().ColWidths(8), 53);  // never narrowed
  // The time column: 16 characters widen 69 to 133.
  EXPECT_EQ(Grid().ColWidths(4), 133);
  // The expected values follow (width - 5) / 8 + 5 with the fraction dropped: 165 gives 20 + 5 =
  // 25, and 25 gives 2.5, cut to 2, + 5 = 7.
  const struct {
    int width, chars;
  } columns[] = {{165, 25}, {25, 7}, {37, 9}, {41, 9}, {45, 10}, {57, 11}, {69, 13}, {85, 15}, {5, 5}};
  for (const auto& c : columns) EXPECT_EQ(XqInfoTextColumn(c.width), c.chars) << c.width;
  const AnsiString text = form->GridText();
  const auto lines = [&] {
    std::vector<AnsiString> out;
    // Collects the text before each line break. Anything after the last break would be dropped, so
    // two lines also mean that the final line ends in a break.
    for (size_t at = 0, next; (next = text.find("\r\n", at)) != AnsiString::npos; at = next + 2)
      out.push_back(text.substr(at, next - at));
    return out;
  }();
  ASSERT_EQ(lines.size(), 2u);
  // Each line is the cells padded to their columns: 9 9 9 25 ...
  EXPECT_EQ(lines[1].substr(0, 9), "1        ");
  // Three columns of 9 characters come first, so the role column starts at 27.
  EXPECT_EQ(lines[1].substr(27, 25), "ABCDEFGHIJKLMNOPQRST     ");
  // Padding counts bytes, not characters: the four Chinese characters take 8 bytes, and 17 blanks
  // fill the column up to 25.
  EXPECT_EQ(lines[0].substr(27, 25), AnsiString("流程角色") + AnsiString(17, ' '));
  size_t total = 0;
  for (int c = 0; c < XqInfoColumnCount; ++c) total += XqInfoTextColumn(Grid().ColWidths(c));
  EXPECT_EQ(lines[0].size(), total);
  EXPECT_EQ(lines[1].size(), total);
}

TEST_F(StatusGridTest, TheWindowTakesTheRowsHeightWithinTheScreen) {
  form->FillGrid(StatusRows({kStep1, kStep2, kStep2}));
  // Four rows of 20 pixels, the header among them, plus 30 and 70 make 180.
  EXPECT_EQ(form->Height(), 20 * 4 + 30 + 70);
  // Each column adds its width and one more pixel to a starting 4. The sum is limited to the
  // screen width less 10 before the final 10 is added.
  int columns = 4;
  for (int c = 0; c < XqInfoColumnCount; ++c) columns += Grid().ColWidths(c) + 1;
  EXPECT_EQ(form->Width(), std::min(columns, Screen->Width() - 10) + 10);
  // 201 rows of 20 pixels need 4020, more than the screen is expected to hold, so the height stops
  // at the limit taken from the screen while the grid keeps all its rows.
  std::vector<std::vector<AnsiString>> many(200, kStep1);
  form->FillGrid(StatusRows(many));
  EXPECT_EQ(Grid().RowCount(), 201);
  EXPECT_EQ(form->Height(), Screen->Height() - 170 + 70);
}

TEST_F(StatusGridTest, SavingWritesTheFileAndOpensIt) {
  const std::string folder = ::test::MakeTestFolder("xqinfo");
  std::vector<TShellCall> opened;
  // Records the call instead of starting a program, and returns true to report success. The
  // previous hook is kept because it is shared and has to be put back.
  TShellExecuteHook previous = SetShellExecuteHook([&](const TShellCall& c) {
    opened.push_back(c);
    return true;
  });
  form->FillGrid(StatusRows({kStep1}));
  auto save = [&](const AnsiString& name) {
    // The name is captured by copy because the answer outlives this call's argument only in the
    // queue, where it runs once the save dialog opens.
    w.Driver().Answer([name](TCustomForm& f) {
      As<TEdit>(f.FindComponent("FileName"))->SetText(name);
      As<TButton>(f.FindComponent("OK"))->Click();
    });
    form->N1->Click();
  };
  save(folder + "/steps");
  ASSERT_EQ(opened.size(), 1u);
  // The name was typed without an extension, so the dialog's side has to add .txt.
  EXPECT_EQ(opened[0].File, folder + "/steps.txt");
  // An empty verb makes ShellExecute use the default action, so either form opens the file.
  EXPECT_TRUE(opened[0].Verb.empty() || opened[0].Verb == "open");
  EXPECT_EQ(ReadFileBytes(folder + "/steps.txt"), form->GridText());
  // A file that cannot be written: the error box, nothing opened.
  std::filesystem::create_directory(folder + "/taken.txt");
  // A folder of that name already exists, which makes writing the file fail without relying on
  // access rights.
  save(folder + "/taken.txt");
  EXPECT_EQ(opened.size(), 1u);
  ASSERT_FALSE(w.Messages().empty());
  EXPECT_EQ(w.Messages().back().Text, "文档保存失败 !");
  EXPECT_EQ(w.Messages().back().Caption, "Information");
  EXPECT_EQ(w.Messages().back().Type, mtError);
  // Cancel saves nothing.
  w.Driver().AnswerWith(mrCancel);
  form->N1->Click();
  EXPECT_EQ(opened.size(), 1u);
  // Put back before the test ends, since the hook refers to the local list and must not be called
  // after that list is gone.
  SetShellExecuteHook(previous);
  std::filesystem::remove_all(folder);
}

TEST(StatusGridRegistration, TheWindowsReachTheGridThroughTheRegistration) {
  TDialogsWorld w;
  // Clears the registration first. The run then returns false with no answer queued, because no
  // dialog may open.
  RegisterSignOffDialogs(nullptr, nullptr);
  EXPECT_FALSE(RunSignOffStatusDialog(StatusRows({kStep1})));
  RegisterDocumentDialogs();
  int rows = 0;
  w.Driver().Answer([&](TCustomForm& f) {
    rows = static_cast<TfrmXqInfo&>(f).StringGrid1->RowCount();
    f.SetModalResult(mrOk);
  });
  EXPECT_TRUE(RunSignOffStatusDialog(StatusRows({kStep1, kStep2})));
  // Two steps and the header make three rows; the blank last element is not counted.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(w.Driver().Records.back().Name, "frmXqInfo");
}

// Both dialogs as a person sees them, in Chinese and in English.
TEST(SignOffDialogsLook, ScreenshotsInChineseAndEnglish) {
  for (const char* codePage : {"936", "437"}) {
    const std::string language = std::string(codePage) == "437" ? "ENG" : "CHS";
    SCOPED_TRACE(language);
    TDialogsWorld w(codePage);
    // Kept outside the answers because the forms can be drawn only while they are open, and the
    // pictures are checked after they have closed.
    std::unique_ptr<TBitmap> sendShot, statusShot;
    w.Driver().Answer([&](TCustomForm& f) {
      sendShot = FormShot(f, "signoff-send-" + language);
      auto& d = static_cast<TfrmSetXQINFO&>(f);
      // The button must end inside the window in both languages, where the captions can differ in
      // length.
      EXPECT_LE(d.btnCancel->Left() + d.btnCancel->Width(), d.ClientWidth());
      f.SetModalResult(mrCancel);
    });
    Variant result;
    EXPECT_FALSE(ShowSetXQINFO(w.window.get(), result));
    w.Driver().Answer([&](TCustomForm& f) {
      statusShot = FormShot(f, "signoff-status-" + language);
      auto& d = static_cast<TfrmXqInfo&>(f);
      EXPECT_EQ(d.StringGrid1->RowCount(), 3);
      f.SetModalResult(mrOk);
    });
    // Code page 437 has no Chinese characters, so the English picture needs rows in plain ASCII.
    std::vector<AnsiString> ascii = {
        "1",        "1",      "Manager",     "2024-02-01 09:30", "2024-02-01 10:30",
        "Approved", "zhaoyt", "Zhao Yating", "zhaoyt",           "Zhao Yating"};
    // Two steps per language also keep the braces unambiguous: std::vector{ascii} with one element
    // would copy the row instead of wrapping it in a list.
    ShowXqInfo(StatusRows(language == "ENG" ? std::vector{ascii, ascii} : std::vector{kStep1, kStep2}));
    // Stays null if the dialog never opened, so this also proves that the queued answers ran.
    ASSERT_NE(sendShot, nullptr);
    ASSERT_NE(statusShot, nullptr);
  }
}

// A Big5 interface: the headers are the package's, the rows converted
// once, like the rest of the window.
TEST(SignOffDialogsLook, TheBig5InterfaceConvertsTheRowsButNotThePackagesHeaders) {
  // With code page 950 the step's simplified 申请部门主管 must arrive as the traditional 申請部門主管. The
  // header's four characters are the same in both scripts, so only their encoding is compared.
  TDialogsWorld w("950");
  AnsiString header, role;
  w.Driver().Answer([&](TCustomForm& f) {
    auto& d = static_cast<TfrmXqInfo&>(f);
    header = d.StringGrid1->Cells(3, 0);
    role = d.StringGrid1->Cells(3, 1);
    f.SetModalResult(mrOk);
  });
  ShowXqInfo(StatusRows({kStep1}));
  EXPECT_EQ(header, WideToAnsi(u"流程角色", 950));
  EXPECT_EQ(role, WideToAnsi(u"申請部門主管", 950));
}

}  // namespace
}  // namespace dizo::test
