// The value pick list: its fill from two columns of values, its geometry,
// the picked cell, and its look in Chinese and English.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/DialogRegistration.h"
#include "dialogs/frmFArray.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Each case is worked through by hand. The form is as wide as both columns plus 45, held between
// 300 and the screen width less 50: 102 + 194 + 45 = 341, while 80 + 80 + 45 = 205 is raised to
// 300.
TEST(ArrayLayout, WidthsAndHeightsWithinTheirLimits) {
  const struct {
    int long0, long1, rows, screenW, screenH;
    // In the order of the values below: both column widths, the form's width, its height, and how
    // far the buttons move. The move is half of what the form gains over 300, so (974 - 300) / 2 =
    // 337 in the last case.
    TArrayLayout layout;
  } cases[] = {
      // Short texts and few rows: the least sizes; nothing to move.
      {1, 1, 2, 1920, 1080, {80, 80, 300, 300, 0}},
      // Columns of 10 and 20 characters of 7 pixels: 92 and 184 wide; the
      // buttons move by half of 41, rounded to even.
      {10, 20, 3, 1920, 1080, {102, 194, 341, 300, 20}},
      // Many rows: the height grows, up to the screen less 50.
      {4, 4, 30, 1920, 1080, {80, 80, 300, 918, 0}},
      {4, 4, 300, 1920, 1080, {80, 80, 300, 1030, 0}},
      // Very long texts: at most the screen width less 50.
      {200, 200, 2, 1024, 768, {1850, 1850, 974, 300, 337}},
  };
  for (const auto& c : cases) {
    // The trace names the text lengths and the row count, because the comparison below sits in a
    // loop and its line number alone would not tell which case failed.
    SCOPED_TRACE(std::to_string(c.long0) + "/" + std::to_string(c.long1) + " x" + std::to_string(c.rows));
    EXPECT_EQ(ArrayDialogLayout(c.long0, c.long1, 7, c.rows, 24, 41, 300, c.screenW, c.screenH), c.layout);
  }
}

// Runs the pick list modally against a scripted answer. The dialog blocks inside ShowArrayDialog,
// so whatever a test wants from the open form has to be read or done in the answer that Pick
// queues beforehand.
class ArrayDialogTest : public ::testing::Test {
 protected:
  // Shows the pick list; the answer picks the cell (col, row) and clicks.
  bool Pick(const Variant& c0, const Variant& c1, int col, int row, const char* button, AnsiString& picked,
            std::vector<std::vector<AnsiString>>* cells = nullptr) {
    // Has to be queued before the dialog opens. The capture is by value, but cells is a pointer,
    // so the rows still land in the caller's vector; they are read before the selection changes.
    w.Driver().Answer([=](TCustomForm& form) {
      auto& f = static_cast<TfrmFArray&>(form);
      if (cells != nullptr)
        for (int r = 0; r < f.StringGrid1->RowCount(); ++r)
          cells->push_back({f.StringGrid1->Cells(0, r), f.StringGrid1->Cells(1, r)});
      f.StringGrid1->SetCol(col);
      f.StringGrid1->SetRow(row);
      // Clicking the form's own button, found by its component name, sends the result through the
      // dialog's click handling instead of setting a modal result by hand.
      static_cast<TButton*>(f.FindComponent(button))->Click();
    });
    return ShowArrayDialog(w.window.get(), c0, c1, picked);
  }
  TDialogsWorld w;
};

// The values carry stray blanks on purpose: " 01 " and "支票 " must come out trimmed, both in the
// grid and in the picked text. Column 1, row 1 is chosen to show that a cell of the second column
// can be the answer too.
TEST_F(ArrayDialogTest, OKGivesThePickedCell) {
  AnsiString picked = "before";
  std::vector<std::vector<AnsiString>> cells;
  EXPECT_TRUE(Pick(VarArrayOf({" 01 ", "02", "03"}), VarArrayOf({"现金", "支票 ", "汇款"}), 1, 1, "btnOK",
                   picked, &cells));
  EXPECT_EQ(picked, "支票");
  EXPECT_EQ(cells, (std::vector<std::vector<AnsiString>>{{"01", "现金"}, {"02", "支票"}, {"03", "汇款"}}));
  // The driver's last record describes the form just shown, which also confirms the class that the
  // cast in Pick relies on.
  const TModalRecord& shown = w.Driver().Records.back();
  EXPECT_EQ(shown.ClassName, "TfrmFArray");
  EXPECT_EQ(shown.Caption, w.window->Caption());
  // Cancel leaves the value alone.
  picked = "kept";
  // Cell (0, 0) holds "01", so a cancel that still copied the selection would overwrite "kept" and
  // be caught.
  EXPECT_FALSE(Pick(VarArrayOf({"01"}), VarArrayOf({"现金"}), 0, 0, "btnCancel", picked));
  EXPECT_EQ(picked, "kept");
}

// The first column decides the number of rows, and the second is matched to it by index. A single
// value counts as a list of one, so "x" lands beside "A" while "B" and "C" get empty cells.
TEST_F(ArrayDialogTest, MissingSecondColumnValuesAreEmptyCells) {
  const struct {
    const char* what;
    Variant c0, c1;
    std::vector<std::vector<AnsiString>> cells;
  } cases[] = {
      {"a single value for three rows",
       VarArrayOf({"A", "B", "C"}),
       Variant("x"),
       {{"A", "x"}, {"B", ""}, {"C", ""}}},
      {"a shorter array", VarArrayOf({"A", "B", "C"}), VarArrayOf({"a"}), {{"A", "a"}, {"B", ""}, {"C", ""}}},
      {"single values", Variant("A"), Variant("a"), {{"A", "a"}}},
      {"an empty second column", VarArrayOf({"A", "B"}), Variant(), {{"A", ""}, {"B", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnsiString picked;
    std::vector<std::vector<AnsiString>> cells;
    EXPECT_TRUE(Pick(c.c0, c.c1, 0, 0, "btnOK", picked, &cells));
    EXPECT_EQ(cells, c.cells);
    // The pick was column 0, row 0, so the result has to equal the first expected cell.
    EXPECT_EQ(picked, c.cells[0][0]);
  }
}

// Calls Fill directly without showing the form, so the measured widths and the button position can
// be compared with the state before the fill.
TEST_F(ArrayDialogTest, TheFormFitsItsColumns) {
  auto* form = static_cast<TfrmFArray*>(CreateForm(TfrmFArray::StaticClass(), w.window.get()));
  // Taken before Fill, which changes both; the expected button move further down is computed from
  // them.
  const int okLeft = form->btnOK->Left(), oldWidth = form->Width();
  form->Fill(VarArrayOf({"0001", "0002"}), VarArrayOf({std::string(60, 'W'), "短"}));
  EXPECT_EQ(form->StringGrid1->RowCount(), 2);
  EXPECT_EQ(form->StringGrid1->FixedRows(), 0);
  EXPECT_EQ(form->StringGrid1->LeftCol(), 0);  // the first column is in view
  EXPECT_EQ(form->StringGrid1->TopRow(), 0);
  EXPECT_EQ(form->StringGrid1->ColWidths(0), 80);
  // A loose lower bound, as the real width depends on the font: sixty wide letters must take more
  // than 3 pixels each, 180 in total.
  EXPECT_GT(form->StringGrid1->ColWidths(1), 60 * 3);
  EXPECT_EQ(form->Width(), std::min(form->StringGrid1->ColWidths(0) + form->StringGrid1->ColWidths(1) + 45,
                                    Screen->Width() - 50));
  // nearbyint rounds a half to the even neighbour in the default rounding mode, so a growth of 41
  // moves the button by 20, not 21.
  EXPECT_EQ(form->btnOK->Left(), okLeft + int(std::nearbyint((form->Width() - oldWidth) / 2.0)));
  EXPECT_EQ(form->Height(), 300);
  form->Free();
}

// Builds a fresh world for each code page, because the button captions depend on the language the
// window starts with.
TEST(ArrayDialogLook, ScreenshotsInChineseAndEnglish) {
  for (const char* codePage : {"936", "437"}) {
    SCOPED_TRACE(codePage);
    TDialogsWorld w(codePage);
    std::unique_ptr<TBitmap> shot;
    AnsiString buttons;
    // Captures by reference: the picture and the captions must be taken while the form is open,
    // and are checked after it has closed.
    w.Driver().Answer([&](TCustomForm& form) {
      auto& f = static_cast<TfrmFArray&>(form);
      f.StringGrid1->SetRow(1);
      shot = FormShot(form, std::string("pick-list-") + (std::string(codePage) == "437" ? "ENG" : "CHS"));
      buttons = f.btnOK->Caption() + "|" + f.btnCancel->Caption();
      form.SetModalResult(mrCancel);
    });
    AnsiString picked;
    ShowArrayDialog(w.window.get(), VarArrayOf({"1", "2", "3", "4"}),
                    std::string(codePage) == "437"
                        ? VarArrayOf({"Purchased part", "Manufactured part", "Subcontracted part", "Phantom"})
                        : VarArrayOf({"采购件", "自制件", "托外加工件", "虚设件"}),
                    picked);
    // Stays null if the answer did not run, so this also proves that the dialog was shown.
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(buttons, std::string(codePage) == "437" ? "OK|Cancel" : "确定|取消");
  }
}

// Checks the wiring instead of the dialog: after registration, the document window's
// ShowValueArray has to open this form and hand back its cell. Column 0, row 1 of the two rows
// gives "2".
TEST_F(ArrayDialogTest, TheDocumentWindowsValuePickListIsThisDialog) {
  RegisterDocumentDialogs();
  w.Driver().Answer([](TCustomForm& form) {
    auto& f = static_cast<TfrmFArray&>(form);
    f.StringGrid1->SetCol(0);
    f.StringGrid1->SetRow(1);
    static_cast<TButton*>(f.FindComponent("btnOK"))->Click();
  });
  AnsiString picked;
  EXPECT_TRUE(w.window->ShowValueArray(VarArrayOf({"1", "2"}), VarArrayOf({"新增", "取消"}), picked));
  EXPECT_EQ(picked, "2");
  EXPECT_EQ(w.Driver().Records.back().ClassName, "TfrmFArray");
}

}  // namespace
}  // namespace dizo::test
