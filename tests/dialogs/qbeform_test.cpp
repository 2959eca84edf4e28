// The query-by-example dialog over a document window: its field lists and
// descriptors, the condition grid's WHERE text and the grid's behaviour,
// the advanced lines with the body sub-query and ORDER BY, hostile input,
// Execute and the other calls the windows make, through the modal driver.
#include <gtest/gtest.h>

#include "dialogs/DialogRegistration.h"
#include "forms/QueryDialog.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Keys.h"
#include "tests/dialogs/QBEFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Drives a TQBEForm by calling its event handlers directly or by answering its modal run, and
// compares the SQL texts, lists and grid cells that result. PrepareHead comes first wherever
// fields are needed, and PrepareBody follows it where the body page takes part. Two inputs lead to
// a condition: grid rows, set with SetRows and read by BuildGridCondition, and memo lines, added
// with AddLine and joined by DoCondition. Execute returns the text of the page that is active when
// OK is clicked. The fixture is built anew for each test, so grid, memo and messages carry over
// only within one test.
class QBEFormTest : public ::testing::Test {
 protected:
  TQBEWorld q;
  // A reference to the pointer inside q, not a copy of it. q has to stay declared above, because
  // members are initialised in the order of declaration.
  TQBEForm*& dialog = q.dialog;
};

// Copies the strings into a vector, so that one EXPECT_EQ compares content, order and length
// together and prints both lists when they differ.
std::vector<AnsiString> Items(TStrings* list) {
  std::vector<AnsiString> out;
  for (int i = 0; i < list->Count(); ++i) out.push_back((*list)[i]);
  return out;
}

TEST_F(QBEFormTest, FieldListsOfTheAdvancedPagesAndTheGrid) {
  q.PrepareHead();
  // Padded labels (14 columns under 936), a TAB, the name or expression;
  // system columns last; the hidden TA020 is not offered, the alias takes
  // its expression, TA003C1 is not mistaken for TA003C, and TA000, which no
  // select item names, stands for itself.
  const std::vector<AnsiString> expected = {
      "单别          \tTA001",   "单号          \tTA002",
      "单据日期      \tTA003",   "年月          \tTA004",
      "数量          \tTA010",   "确认码        \tTA011",
      "状态          \tTA012",   "单据名称      \t(SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001)",
      "名称一        \tTA003C1", "零号          \tTA000",
      "建立者        \tCREATOR", "建立日期      \tCREATE_DATE"};
  EXPECT_EQ(Items(dialog->cboField->Items()), expected);
  // Both lists must agree entry by entry: other tests look up an index in cboField and use it to
  // select in ListBox1.
  EXPECT_EQ(Items(dialog->ListBox1->Items()), expected);
  // The names run parallel to the entries above but are not the same texts: the eighth is TA003C
  // here, where the list carries its sub-select.
  const std::vector<AnsiString> names = {"TA001", "TA002",  "TA003",   "TA004", "TA010",   "TA011",
                                         "TA012", "TA003C", "TA003C1", "TA000", "CREATOR", "CREATE_DATE"};
  EXPECT_EQ(dialog->HeadFieldNames(), names);
  EXPECT_EQ(dialog->cboField->ItemIndex(), 0);

  // The grid's descriptors: string and numeric fields only, by label.
  const TRecordInfoList& infos = dialog->RecordInfos();
  const struct {
    const char *label, *qualified, *mask;
    bool check;
    size_t picks;
  } cases[] = {{"单别", "DIZ27.TA001", "", false, 0},
               {"单据日期", "DIZ27.TA003", "9999/99/99;1; ", false, 0},
               {"数量", "DIZ27.TA010", "", false, 0},
               {"确认码", "DIZ27.TA011", "", true, 0},
               {"状态", "DIZ27.TA012", "", false, 3},
               {"单据名称", " (SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001) ", "", false, 0},
               {"名称一", "DIZ27.TA003C1", "", false, 0},
               {"建立日期", "DIZ27.CREATE_DATE", "9999/99/99;1; ", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The lookup takes the bare label, without the padding that the list entries carry.
    const TRecordInfo* info = infos.FindByLabel(c.label);
    // ASSERT, because the lines below dereference info.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->QualifiedName, c.qualified);
    EXPECT_EQ(info->EditMask, c.mask);
    EXPECT_EQ(info->IsCheckBox, c.check);
    EXPECT_EQ(info->PickList.size(), c.picks);
  }
  EXPECT_EQ(infos.FindByLabel("隐藏"), nullptr);
  // An empty select list offers the numbered fields and the system columns only.
  q.PrepareHead(false, "");
  // IndexOfEntry gives -1 for an entry that is not in the list.
  EXPECT_EQ(q.IndexOfEntry(dialog->cboField, "TA000"), -1);
  EXPECT_EQ(q.IndexOfEntry(dialog->cboField, "TA003C1"), -1);
  EXPECT_GE(q.IndexOfEntry(dialog->cboField, "TA001"), 0);
}

TEST_F(QBEFormTest, BodyFieldListTakesThreeDigitNumbersAndSkipsSubSelects) {
  q.PrepareHead();
  q.PrepareBody();
  EXPECT_TRUE(dialog->BodyPrepared());
  const std::vector<AnsiString> names = {"TB001", "TB002", "TB003", "TB004", "TB010", "TB100"};
  EXPECT_EQ(dialog->BodyFieldNames(), names);
  EXPECT_EQ(q.IndexOfEntry(dialog->cboField2, "TB005C"), -1);
  EXPECT_TRUE(dialog->chkBody->Visible());
  // With the record-limit bar hidden the body filter is hidden too.
  q.PrepareHead(true);
  q.PrepareBody();
  EXPECT_FALSE(dialog->chkBody->Visible());
}

TEST_F(QBEFormTest, PreparingTwiceLowersTheDialogOnce) {
  const int height = dialog->Height();
  q.PrepareHead(true);
  q.PrepareHead(true);
  // Two calls take off 33 once; lowering per call would end at height - 66.
  EXPECT_EQ(dialog->Height(), height - 33);
  EXPECT_FALSE(dialog->Panel2->Visible());
  q.PrepareHead(false);
  // Showing the bar again must give back exactly what was taken, so the height returns to the
  // value read before the first call.
  EXPECT_EQ(dialog->Height(), height);
  EXPECT_TRUE(dialog->Panel2->Visible());
}

TEST_F(QBEFormTest, KeyRowsArePrefilled) {
  q.PrepareHead();
  TStringAlignGrid* g = dialog->sg1;
  // One heading row plus a row for each of the two key fields. Cells takes the column first, then
  // the row.
  ASSERT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->Cells(0, 1), "单别");
  EXPECT_EQ(g->Cells(0, 2), "单号");
  EXPECT_EQ(g->Cells(1, 1), "等于");
  EXPECT_EQ(g->Cells(3, 2), "AND");
  // The cursor waits in the value column of the first key row, as field, operator and joining word
  // are already filled in.
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(g->Cells(0, 0), "查询字段");
  EXPECT_EQ(g->Cells(2, 0), "条件");
}

TEST_F(QBEFormTest, GridRowsGiveExactWhereTexts) {
  q.PrepareHead();
  const struct {
    std::vector<std::vector<AnsiString>> rows;
    // The expected texts are compared blank for blank. The "contains" form closes its bracket
    // straight after the literal, while the other operators put a blank before it.
    const char* where;
  } cases[] = {
      {{{"单别", "等于", "A01", "AND"}, {"单据名称", "包含", "x", "OR"}},
       " (DIZ27.TA001 = 'A01' ) AND ((SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001)  like '%x%') "},
      {{{"数量", "等于", "1.5", "AND"}}, " (DIZ27.TA010 = 1.5 ) "},
      {{{"单号", "等于", "O'Hara", "AND"}}, " (DIZ27.TA002 = 'O''Hara' ) "},
      {{{"单号", "起始于", "24", "AND"}, {"单号", "终止于", "9", ""}},
       " (DIZ27.TA002 like '24%' ) AND (DIZ27.TA002 like '%9' ) "},
      {{{"单别", "存在于", "a, b", "AND"}, {"数量", "存在于", "1, 2", "AND"}},
       " (DIZ27.TA001 IN ('a','b') ) AND (DIZ27.TA010 IN (1,2) ) "},
      {{{"状态", "等于", "已确认", "AND"}}, " (DIZ27.TA012 = 'Y' ) "},
      {{{"单据日期", "大于或等于", "2024/1/5", "AND"}}, " (DIZ27.TA003 >= '20240105' ) "},
      {{{"数量", "等于", "abc", "AND"}, {"", "等于", "x", "AND"}, {"单别", "", "x", "AND"}}, ""},
      {{}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // The case without rows is passed as one blank row, so the grid still has a data row under its
    // heading.
    q.SetRows(c.rows.empty() ? std::vector<std::vector<AnsiString>>{{"", "", "", ""}} : c.rows);
    EXPECT_EQ(dialog->BuildGridCondition(), c.where);
  }
}

TEST_F(QBEFormTest, HostileGridInputStaysLiteralOrIsRefused) {
  q.PrepareHead();
  // A numeric IN item that is no number gives no condition.
  q.SetRows({{"数量", "存在于", "1) OR (1=1", "AND"}});
  EXPECT_EQ(dialog->BuildGridCondition(), "");
  // A string value is one quoted literal.
  q.SetRows({{"单别", "等于", "x') OR ('1'='1", "AND"}});
  // The four quotes of the input come out as eight, and the outer pair closes the literal, so the
  // brackets and the OR remain part of the value.
  EXPECT_EQ(dialog->BuildGridCondition(), " (DIZ27.TA001 = 'x'') OR (''1''=''1' ) ");
  // An operator or a word that is no entry of its list is refused.
  for (const std::vector<AnsiString>& row : {std::vector<AnsiString>{"单别", "= 1 OR 1=1", "x", "AND"},
                                             std::vector<AnsiString>{"单别", "等于", "x", "OR 1=1"}}) {
    q.SetRows({row});
    EXPECT_THROW(dialog->BuildGridCondition(), EQueryCondition) << row[1] << " " << row[3];
  }
}

TEST_F(QBEFormTest, AdvancedLinesBodySubQueryAndOrderBy) {
  q.PrepareHead();
  q.PrepareBody();
  q.w.window->SqlType = 0;
  // The arguments are: body page or not, the field's entry, the operator's index, the value, and
  // true for OR. The indexes used in this test give 0 for =, 1 for >=, 2 for <=, 3 for >, 6 for
  // "starts with" and 8 for "contains".
  q.AddLine(false, "TA001", 0, "A01");
  q.AddLine(false, "TA010", 3, "5", true);
  q.AddLine(false, "(SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001)", 8, "o'k");
  q.AddLine(false, "CREATE_DATE", 1, "20240101");
  EXPECT_EQ(
      Items(dialog->Memo1->Lines()),
      (std::vector<AnsiString>{"(DIZ27.TA001 = 'A01')", "  OR (DIZ27.TA010 > 5)",
                               "  AND ((SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001) like '%o''k%')",
                               "  AND (SUBSTRING(DIZ27.CREATE_DATE ,1,8 ) >= '20240101')"}));
  // The choice between AND and OR is open only while there is a line to join to; clearing the memo
  // closes it again.
  EXPECT_TRUE(dialog->rgLogic->Enabled());
  // Under SQLTYPE 1 the date line is built with SUBSTR.
  q.w.window->SqlType = 1;
  q.AddLine(false, "CREATE_DATE", 0, "20240102");
  EXPECT_EQ(dialog->Memo1->Lines()->Strings(4), "  AND (SUBSTR(DIZ27.CREATE_DATE ,1,8 ) = '20240102')");
  q.w.window->SqlType = 0;
  dialog->BBClearClick(nullptr);
  EXPECT_EQ(dialog->Memo1->Lines()->Count(), 0);
  EXPECT_FALSE(dialog->rgLogic->Enabled());

  // An empty value is refused with message line 0.
  q.AddLine(false, "TA001", 0, "");
  ASSERT_FALSE(q.w.Messages().empty());
  EXPECT_EQ(Trim(q.w.Messages().back().Text), dialog->MsgLine(0));
  EXPECT_EQ(dialog->Memo1->Lines()->Count(), 0);

  q.AddLine(false, "TA001", 0, "A01");
  dialog->PageControl1->SetActivePage(dialog->TabSheet2);
  // Checking the box is enough to show the body tab and to move to it.
  dialog->chkBody->SetChecked(true);
  EXPECT_TRUE(dialog->TabSheet3->TabVisible());
  EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheet3);
  q.AddLine(true, "TB004", 6, "P-");
  q.AddLine(true, "TB010", 2, "3");
  // The index comes from cboField, which holds the same entries in the same order. AddSortFields
  // works on the selected items, so the selection is set as well as the index.
  dialog->ListBox1->SetItemIndex(q.IndexOfEntry(dialog->cboField, "TA002"));
  dialog->ListBox1->SetSelected(dialog->ListBox1->ItemIndex(), true);
  dialog->AddSortFields(nullptr);
  dialog->AddSortFields(nullptr);  // no duplicates
  // The first field is deselected so that the next call has only the alias to add.
  dialog->ListBox1->SetSelected(dialog->ListBox1->ItemIndex(), false);
  const int alias = q.IndexOfEntry(dialog->cboField, "TA003C1");
  dialog->ListBox1->SetSelected(alias, true);
  dialog->AddSortFields(nullptr);
  ASSERT_EQ(dialog->ListBox2->Items()->Count(), 2);
  // A check mark means descending: TA002 gets desc, and the unchecked TA003C1 gets asc.
  dialog->ListBox2->SetChecked(0, true);
  // DoCondition fills LastWhere, LastWhereWithBody and the sort text read below.
  dialog->DoCondition(nullptr);
  EXPECT_EQ(dialog->LastWhere, "(DIZ27.TA001 = 'A01')");
  // The head condition is joined with a count of matching body rows that must be above 0. TB001
  // and TB002 tie the body to the head's keys. The body lines have a bracket of their own, so an
  // OR among them could not loosen those ties.
  EXPECT_EQ(
      dialog->LastWhereWithBody,
      "((DIZ27.TA001 = 'A01')) and  ( select count(*) FROM DEMO..DIZ28 DIZ28 LEFT JOIN INVMB ON MB001=TB004 "
      "where  (DIZ27.TA001=DIZ28.TB001) and  (DIZ27.TA002=DIZ28.TB002) and  ( (DIZ28.TB004 like 'P-%')\r\n"
      "  AND (DIZ28.TB010 <= 3) ) ) > 0 ");
  EXPECT_EQ(dialog->LastOrderBy(), "DIZ27.TA002 desc,DIZ27.TA003C1 asc");
  AnsiString where;
  dialog->GetWhereText(where);
  // While chkBody is checked, GetWhereText gives the version with the sub-query.
  EXPECT_EQ(where, dialog->LastWhereWithBody);
  // Unchecking shows page 2 again and leaves the body out.
  dialog->chkBody->SetChecked(false);
  EXPECT_FALSE(dialog->TabSheet3->TabVisible());
  EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheet2);
  dialog->DoCondition(nullptr);
  dialog->GetWhereText(where);
  // Without the body the head's text comes with a closing line break, which LastWhere above does
  // not have.
  EXPECT_EQ(where, "(DIZ27.TA001 = 'A01')\r\n");
}

TEST_F(QBEFormTest, SortFieldsMoveByDragging) {
  q.PrepareHead();
  for (int i = 0; i < 3; ++i) dialog->ListBox2->Items()->Add((*dialog->ListBox1->Items())[i]);
  dialog->ListBox2->SetChecked(0, true);
  // From TA001, TA002, TA003 the order becomes TA002, TA003, TA001. The check mark has to travel
  // with its item, or another field would be sorted descending.
  dialog->MoveSortField(0, 2);
  EXPECT_EQ(dialog->ListBox2->Items()->Strings(2), (*dialog->ListBox1->Items())[0]);
  EXPECT_TRUE(dialog->ListBox2->Checked(2));
  // The item is already the last one, so the move must leave it in place and not lose it.
  dialog->MoveSortField(2, -1);  // below the last item: to the end
  EXPECT_EQ(dialog->ListBox2->Items()->Strings(2), (*dialog->ListBox1->Items())[0]);
  dialog->ListBox2->SetItemIndex(1);
  dialog->DeleteSortField(nullptr);
  EXPECT_EQ(dialog->ListBox2->Items()->Count(), 2);
}

TEST_F(QBEFormTest, CutOffSortItemsShowAHint) {
  q.PrepareHead();
  dialog->Show();
  dialog->PageControl1->SetActivePage(dialog->TabSheet2);
  TListBox* list = dialog->ListBox1;
  const int alias = q.IndexOfEntry(dialog->cboField, "(SELECT MQ002 FROM CMSMQ WHERE MQ001=DIZ27.TA001)");
  const int shortItem = q.IndexOfEntry(dialog->cboField, "TA001");
  list->SetTopIndex(0);
  // Moves the mouse to a point just inside the item's top left corner by calling the handler
  // itself; no real mouse event is involved.
  auto over = [&](int index) {
    const TRect r = list->ItemRect(index);
    dialog->ListMouseMove(list, {}, r.Left + 4, r.Top + 2);
  };
  over(alias);
  AnsiString text;
  ASSERT_TRUE(dialog->ListHintShown(&text));
  EXPECT_EQ(text.find('\t'), AnsiString::npos);  // TABs shown as blanks
  EXPECT_NE(text.find("(SELECT MQ002"), AnsiString::npos);
  // Moving on to an item that fits must take the hint down, not leave the former item's text
  // standing.
  over(shortItem);
  EXPECT_FALSE(dialog->ListHintShown());
  over(alias);
  dialog->PageMouseMove(dialog->TabSheet2, {}, 1, 1);
  EXPECT_FALSE(dialog->ListHintShown());
  // The hint is raised again before closing, so that the last check proves FormClose removes it
  // and does not just find it gone.
  over(alias);
  dialog->Hide();
  TCloseAction action = caHide;
  dialog->FormClose(dialog, action);
  EXPECT_FALSE(dialog->ListHintShown());
}

TEST_F(QBEFormTest, ValueEditorsFollowTheField) {
  q.PrepareHead();
  q.PrepareBody();
  const struct {
    const char* expression;
    bool check, filtered;
    const char* mask;
    int items;
  } cases[] = {{"TA001", false, false, "", 0},
               {"TA010", false, true, "", 0},
               {"TA003", false, false, "9999/99/99;1; ", 0},
               {"TA011", true, false, "", 0},
               {"TA012", false, false, "", 3}};
  // The cases share one editor, so their order matters: the number filter of TA010 must be gone
  // for TA003, the date mask for TA011, and the check box for TA012.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    dialog->cboField->SetItemIndex(q.IndexOfEntry(dialog->cboField, c.expression));
    dialog->PrepareValueEditor();
    EXPECT_EQ(dialog->ckbValue->Visible(), c.check);
    // One of the two editors is visible at a time, never both.
    EXPECT_EQ(dialog->cboValue->Visible(), !c.check);
    EXPECT_EQ(dialog->cboValue->OnKeyPress != nullptr, c.filtered);
    // The mask is set on the data set's field, not on the combo box.
    EXPECT_EQ(dialog->cdsTemp->FieldByName("QBE")->EditMask, c.mask);
    EXPECT_EQ(dialog->cboValue->Items()->Count(), c.items);
  }
  dialog->cboField->SetItemIndex(q.IndexOfEntry(dialog->cboField, "TA011"));
  dialog->PrepareValueEditor();
  EXPECT_EQ(dialog->ckbValue->ValueChecked, "Y");
  EXPECT_EQ(dialog->ckbValue->ValueUnchecked, "N");
  // A date editor left with nothing typed clears its value.
  dialog->cboField->SetItemIndex(q.IndexOfEntry(dialog->cboField, "TA003"));
  dialog->PrepareValueEditor();
  // The field gets a value first, so that there is something for the exit handler to clear.
  dialog->cdsTemp->FieldByName("QBE")->SetAsString("20240105");
  // With nothing typed the mask still shows its slashes, so the text of an empty date is not an
  // empty string.
  dialog->cboValue->SetText("    /  /  ");
  dialog->DateFieldDBComboDlgExit(dialog->cboValue);
  EXPECT_TRUE(dialog->cdsTemp->FieldByName("QBE")->IsNull());
  dialog->cdsTemp->FieldByName("QBE")->SetAsString("20240105");
  dialog->cboValue->SetText("2024/01/05");
  dialog->DateFieldDBComboDlgExit(dialog->cboValue);
  EXPECT_FALSE(dialog->cdsTemp->FieldByName("QBE")->IsNull());
  // The number filter: digits, "-", one ".", backspace.
  dialog->cboValue->SetText("1.");
  for (const auto& [key, kept] : std::vector<std::pair<char, bool>>{
           {'5', true}, {'-', true}, {'\b', true}, {'.', false}, {'a', false}}) {
    // The handler takes the key by reference and sets it to 0 to swallow it, so it needs a
    // variable that can be changed.
    char k = key;
    dialog->ForFloatKeyPress(dialog->cboValue, k);
    EXPECT_EQ(k != 0, kept) << key;
  }
}

TEST_F(QBEFormTest, ACheckBoxValueStartsWithoutAValue) {
  q.PrepareHead();
  dialog->cboField->SetItemIndex(q.IndexOfEntry(dialog->cboField, "TA011"));
  dialog->PrepareValueEditor();
  TField* qbe = dialog->cdsTemp->FieldByName("QBE");
  // Null rather than the unchecked value N; otherwise adding an untouched box would give a
  // condition the user never chose.
  EXPECT_TRUE(qbe->IsNull()) << "no value before the box is clicked";
  // Adding the untouched box is refused as an empty value.
  const size_t before = q.w.Messages().size();
  dialog->BbAssignClick(nullptr);
  ASSERT_EQ(q.w.Messages().size(), before + 1);
  EXPECT_EQ(Trim(q.w.Messages().back().Text), dialog->MsgLine(0));
  EXPECT_EQ(dialog->Memo1->Lines()->Count(), 0);
  // Checked, the box gives its checked value.
  dialog->ckbValue->Toggle();
  dialog->BbAssignClick(nullptr);
  EXPECT_EQ(Items(dialog->Memo1->Lines()), (std::vector<AnsiString>{"(DIZ27.TA011 = 'Y')"}));
}

TEST_F(QBEFormTest, GridGrowsAndShrinksByKeys) {
  q.PrepareHead();
  TStringAlignGrid* g = dialog->sg1;
  // Down in the last row appends a row with the defaults.
  g->FocusCell(2, 2);
  Word key = VK_DOWN;
  dialog->sg1KeyDown(g, key, {});
  // A key set to 0 is consumed, so the grid does not move the cursor a second time on its own.
  EXPECT_EQ(key, 0);
  ASSERT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->Cells(1, 3), "等于");
  EXPECT_EQ(g->Cells(3, 3), "AND");
  // A row without a field: no further row; Up removes the empty row first.
  EXPECT_FALSE(dialog->NextRowIndex());
  key = VK_UP;
  dialog->sg1KeyDown(g, key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(g->RowCount(), 3);
  // Ctrl+Delete deletes the row; the last row left is emptied instead.
  g->FocusCell(0, 2);
  key = VK_DELETE;
  dialog->sg1KeyDown(g, key, {ssCtrl});
  // What remains is the heading and one data row, the smallest size the grid keeps.
  EXPECT_EQ(g->RowCount(), 2);
  key = VK_DELETE;
  dialog->sg1KeyDown(g, key, {ssCtrl});
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->Cells(0, 1), "");
  EXPECT_EQ(g->Cells(1, 1), "");
  // A single row needs its operator and word before a row is added.
  EXPECT_FALSE(dialog->NextRowIndex());
  q.SetRows({{"单别", "等于", "x", "AND"}});
  // In the last column Enter goes on to a new row and its first cell, so a complete row can be
  // followed by the next without another key.
  g->FocusCell(3, 1);
  EXPECT_TRUE(dialog->NextRowIndex());
  key = VK_RETURN;
  dialog->sg1KeyDown(g, key, {});
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->Col(), 0);
  EXPECT_EQ(g->Row(), 2);
  // The wheel removes the row without a field and is consumed.
  bool handled = false;
  dialog->sg1MouseWheel(g, {}, -120, TPoint{}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(g->RowCount(), 2);
  // Rows without a field go, the last one left is emptied; each counts.
  const struct {
    std::vector<std::vector<AnsiString>> rows;
    int removed, rowsLeft;
  } shrinks[] = {{{{"单别", "等于", "x", "AND"}, {"", "等于", "", "AND"}, {"", "", "", ""}}, 2, 2},
                 {{{"", "等于", "1", "AND"}, {"", "", "", ""}}, 2, 2},
                 {{{"", "", "", ""}}, 1, 2},
                 {{{"单别", "", "", ""}}, 0, 2}};
  for (const auto& s : shrinks) {
    q.SetRows(s.rows);
    EXPECT_EQ(dialog->RemoveEmptyRows(), s.removed) << s.rows.size();
    EXPECT_EQ(g->RowCount(), s.rowsLeft);
  }
  q.SetRows({{"", "", "", ""}});
  key = VK_DOWN;
  dialog->sg1KeyDown(g, key, {});
  EXPECT_EQ(key, 0) << "the emptied row counts: the key is consumed";
  // Enter in the last column with no row allowed wraps to the first cell.
  q.SetRows({{"单别", "等于", "x", "AND"}, {"", "等于", "", "AND"}});
  g->FocusCell(3, 2);
  key = VK_RETURN;
  dialog->sg1KeyDown(g, key, {});
  EXPECT_EQ(g->Col(), 0);
  EXPECT_EQ(g->Row(), 1);
}

TEST_F(QBEFormTest, ChoosingAFieldPreparesItsValueCell) {
  q.PrepareHead();
  TStringAlignGrid* g = dialog->sg1;
  const struct {
    const char* label;
    bool numeric, check;
    const char* mask;
  } cases[] = {{"数量", true, false, ""},
               {"确认码", false, true, ""},
               {"单据日期", false, false, "9999/99/99;1; "},
               {"单别", false, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // An old value is planted so that its clearing can be seen.
    g->SetCells(2, 1, "old");
    // The before and after calls enclose the change of the label; comparing the two states is what
    // tells a new field from the same one chosen again.
    dialog->sg1BeforeEdit(g, 0, 1);
    g->SetCells(0, 1, c.label);
    dialog->sg1AfterEdit(g, 0, 1);
    EXPECT_EQ(g->GetCellAlignment(2, 1) == dizo::alRight, c.numeric);
    EXPECT_EQ(g->IsCheckBoxCell(2, 1), c.check);
    // A check box cell in the grid starts with N, whereas the box on the advanced page starts with
    // no value.
    EXPECT_EQ(g->Cells(2, 1), c.check ? "N" : "");
    // The cases reuse one cell, so the last one also shows that the date mask of the case before
    // it is taken off again.
    EXPECT_EQ(g->GetCellEditMask(2, 1), c.mask);
  }
  // The same field chosen again keeps the value.
  g->SetCells(2, 1, "keep");
  dialog->sg1BeforeEdit(g, 0, 1);
  dialog->sg1AfterEdit(g, 0, 1);
  EXPECT_EQ(g->Cells(2, 1), "keep");
}

TEST_F(QBEFormTest, TypedValuesAreChecked) {
  q.PrepareHead();
  TStringAlignGrid* g = dialog->sg1;
  const struct {
    const char *label, *value, *after;
    bool ok;
    int message;
  } cases[] = {{"数量", "12.5", "12.5", true, -1},
               {"数量", "abc", "", true, -1},
               {"单据日期", "2024/02/30", "2024/02/30", false, 6},
               {"单据日期", "2024/02/29", "2024/02/29", true, -1},
               {"单据日期", "    /  /  ", "    /  /  ", true, -1},
               {"单别", "abc", "abc", true, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.value);
    const size_t before = q.w.Messages().size();
    q.SetRows({{c.label, "等于", "", "AND"}});
    // The cell settings of the case before are removed first; PrepareGridRow then sets up the cell
    // for the current field.
    g->ClearCellSettings(2, 1);
    dialog->PrepareGridRow(1);
    g->SetCells(2, 1, c.value);
    // The result starts as true, so a refusal can come only from the handler.
    bool result = true;
    dialog->sg1ValidateEdit(g, 2, 1, result);
    EXPECT_EQ(result, c.ok);
    EXPECT_EQ(g->Cells(2, 1), c.after);
    ASSERT_EQ(q.w.Messages().size(), before + (c.message < 0 ? 0 : 1));
    if (c.message >= 0) {
      EXPECT_EQ(Trim(q.w.Messages().back().Text), dialog->MsgLine(c.message));
    }
  }
  // Only the value cell of a numeric field filters the keys.
  for (const auto& [col, filtered] : std::vector<std::pair<int, bool>>{{2, true}, {0, false}}) {
    q.SetRows({{"数量", "等于", "", "AND"}});
    bool can = true;
    // The key handler is given no cell, so the selection has to be announced before the key is
    // pressed.
    dialog->sg1SelectCell(g, col, 1, can);
    char k = 'x';
    dialog->sg1KeyPress(g, k);
    EXPECT_EQ(k == 0, filtered) << col;
  }
}

TEST_F(QBEFormTest, RecordLimit) {
  q.PrepareHead();
  EXPECT_EQ(dialog->GetTopRows(), 500);
  // A limit set from code is placed at the top of the list and selected.
  dialog->SetTopRows(300);
  EXPECT_EQ(dialog->cbTopRow->Items()->Strings(0), "300");
  EXPECT_EQ(dialog->cbTopRow->ItemIndex(), 0);
  EXPECT_EQ(dialog->GetTopRows(), 300);
  dialog->SetTopRows(1000);
  EXPECT_EQ(dialog->cbTopRow->Items()->Strings(dialog->cbTopRow->ItemIndex()), "1000");
  EXPECT_EQ(dialog->cbTopRow->Items()->Count(), 7);
  // Text that is no number falls back to 500, not to the 1000 chosen before it.
  dialog->cbTopRow->SetText("many");
  EXPECT_EQ(dialog->GetTopRows(), 500);
  for (const auto& [key, kept] :
       std::vector<std::pair<char, bool>>{{'7', true}, {'\b', true}, {'x', false}}) {
    char k = key;
    dialog->cbTopRowKeyPress(nullptr, k);
    EXPECT_EQ(k != 0, kept) << key;
  }
}

TEST_F(QBEFormTest, ExecuteThroughTheModalDriver) {
  q.PrepareHead();
  // The marker texts show whether Execute wrote to its arguments; Cancel must leave both alone.
  AnsiString where = "unchanged", order = "unchanged";
  // The answer is queued before Execute, because the modal call does not return until the driver
  // has closed the dialog.
  q.w.Driver().AnswerByClicking("BBCancel");
  EXPECT_FALSE(dialog->Execute(where, order));
  EXPECT_EQ(where, "unchanged");
  EXPECT_EQ(order, "unchanged");

  // No complete row: the empty text and the key fields.
  q.w.Driver().AnswerByClicking("BBOK");
  EXPECT_TRUE(dialog->Execute(where, order));
  EXPECT_EQ(where, "");
  // With no sort fields chosen, Execute falls back to the two keys, here without the table name.
  EXPECT_EQ(order, "TA001,TA002");

  // This runs while the dialog is shown, so it sees the state that Execute has set up for the
  // user.
  q.w.Driver().Answer([&](TCustomForm& form) {
    EXPECT_EQ(form.Caption(), "设置查询条件");
    EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheet1);
    q.SetRows({{"单别", "等于", "A01", "AND"}});
    dialog->BBOK->Click();
  });
  EXPECT_TRUE(dialog->Execute(where, order));
  EXPECT_EQ(where, " (DIZ27.TA001 = 'A01' ) ");
  EXPECT_EQ(order, "TA001,TA002");
  // The marker in againOrder shows that GetCondition really writes the empty text.
  AnsiString again, againOrder = "x";
  dialog->GetCondition(again, againOrder);
  EXPECT_EQ(again, where);
  EXPECT_EQ(againOrder, "");  // no fallback to the keys

  // A refused word keeps the dialog open: OK raises, nothing is returned.
  where = "unchanged";
  q.w.Driver().Answer([&](TCustomForm&) {
    q.SetRows({{"单别", "等于", "A01", "OR 1=1"}});
    dialog->BBOK->Click();
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    ASSERT_FALSE(q.w.Messages().empty());
    // The message names the refused word, so the user can find the row it stands in.
    EXPECT_NE(q.w.Messages().back().Text.find("OR 1=1"), std::string::npos);
  });
  EXPECT_FALSE(dialog->Execute(where, order));
  EXPECT_EQ(where, "unchanged");
}

TEST_F(QBEFormTest, TheGridPageNeverReturnsAnOldBodyCondition) {
  q.PrepareHead();
  q.PrepareBody();
  q.AddLine(false, "TA001", 0, "A01");
  AnsiString where, order;
  q.w.Driver().Answer([&](TCustomForm&) {
    dialog->PageControl1->SetActivePage(dialog->TabSheet2);
    dialog->chkBody->SetChecked(true);
    q.AddLine(true, "TB004", 0, "P1");
    // Entry 1 is TA002; left unchecked it sorts ascending.
    dialog->ListBox2->Items()->Add((*dialog->ListBox1->Items())[1]);
    dialog->BBOK->Click();
  });
  ASSERT_TRUE(dialog->Execute(where, order));
  EXPECT_NE(where.find("select count(*)"), AnsiString::npos) << where;
  EXPECT_EQ(order, "DIZ27.TA002 asc");
  // While shown the filter stays as set; the next show starts unchecked,
  // and OK on the grid page returns the grid's text alone.
  q.w.Driver().Answer([&](TCustomForm&) {
    EXPECT_FALSE(dialog->chkBody->Checked());
    dialog->chkBody->SetChecked(true);
    dialog->FormActivate(dialog);  // a message box over the dialog closed
    EXPECT_TRUE(dialog->chkBody->Checked());
    dialog->PageControl1->SetActivePage(dialog->TabSheet1);
    q.SetRows({{"单别", "等于", "B02", "AND"}});
    dialog->BBOK->Click();
  });
  ASSERT_TRUE(dialog->Execute(where, order));
  EXPECT_EQ(where, " (DIZ27.TA001 = 'B02' ) ");
  // The order is that of the keys again, although no step of this test takes TA002 out of the sort
  // list: the advanced page's sorting does not reach the grid's result.
  EXPECT_EQ(order, "TA001,TA002");
}

TEST_F(QBEFormTest, OKIsTheDefaultButtonOnlyOnTheAdvancedPages) {
  q.PrepareHead();
  dialog->PageControl1->SetActivePage(dialog->TabSheet2);
  // The change handler is called by hand after the page is set.
  dialog->PageControl1Change(nullptr);
  EXPECT_TRUE(dialog->BBOK->Default);
  dialog->PageControl1->SetActivePage(dialog->TabSheet1);
  dialog->PageControl1Change(nullptr);
  // In the grid Enter moves to the next cell, as sg1KeyDown does; a default button there would
  // take the key and close the dialog.
  EXPECT_FALSE(dialog->BBOK->Default);
  EXPECT_TRUE(dialog->BBCancel->Cancel);
  EXPECT_FALSE(dialog->TabSheet30->TabVisible());
  // On show: drop-downs as wide as their widest entry (within the page),
  // items as high as their text.
  dialog->FormShow(dialog);
  EXPECT_GT(dialog->cboField->DroppedWidth(), dialog->cboField->Width());
  // The list may grow wider than its box but has to end 5 short of the page's right edge.
  EXPECT_LE(dialog->cboField->Left() + dialog->cboField->DroppedWidth(),
            dialog->TabSheet2->ClientWidth() - 5);
  EXPECT_GE(dialog->CbOperator->DroppedWidth(), dialog->CbOperator->Width());
  EXPECT_GT(dialog->cboField->ItemHeight, 2);
}

TEST(QBEFactory, TheDialogsRegisterTheQueryDialog) {
  TDialogsWorld w;
  // Registration comes first, since CreateQueryDialog relies on it to know which dialog to make.
  RegisterDocumentDialogs();
  IQueryDialog* made = CreateQueryDialog(w.window.get());
  ASSERT_NE(made, nullptr);
  // The caller receives the interface alone; Component leads back to the form behind it, so its
  // class and owner can be checked.
  EXPECT_NE(As<TQBEForm>(made->Component()), nullptr);
  // The window is the owner, which is why the test does not free the dialog itself.
  EXPECT_EQ(made->Component()->Owner(), w.window.get());
  // The window's close frees it with the window's components.
  EXPECT_EQ(w.window->FindComponent(made->Component()->Name()), made->Component());
}

}  // namespace
}  // namespace dizo::test
