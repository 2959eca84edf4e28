// Edition 5.0's query-by-example dialog: the key-filter rows of its first
// page and their WHERE text, the SQL operators of the advanced pages, the
// field lists by the last three characters of a name, the ORDER BY by
// field names, the narrow layout; hostile values refused.
#include <gtest/gtest.h>

#include "dialogs/MzQBE.h"
#include "dialogs/QueryConditions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {
namespace {

using namespace vcl;

// Checks the query dialog from two sides. Plain tests hand literal rows to the functions that
// build the SQL text and compare the result; the QBE50 tests build a real TQBEForm over an
// in-memory head dataset, write values into its cdsTemp and cdsTemp2 fields and call the button
// handlers directly. Prepare has to come first, because it gives the form its dataset, table name
// and key list. The outcome is read from LastWhere, LastOrderBy() and LastWhereWithBody, and
// message boxes from the scripted driver's records.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

TEST(KeyFilterCondition50, RowsJoinedAndValuesQuotedOrChecked) {
  // A row holds field, operator, typed value and whether the field is numeric. Text is quoted,
  // with an inner quote doubled, and like adds a trailing %: A01 becomes 'A01%'. A numeric value
  // stays bare, so like 5 has neither quotes nor %. A blank row drops out together with its "and",
  // leaving an empty string when no row remains, and an empty table name drops the prefix and its
  // dot.
  struct Case {
    const char* table;
    std::vector<TKeyFilterRow> rows;
    const char* where;
  } cases[] = {
      {"BOMTA", {{"TA001", "like", "A01", false}}, "BOMTA.TA001 like 'A01%'"},
      {"BOMTA", {{"TA009", "like", "5", true}}, "BOMTA.TA009 like 5"},
      {"BOMTA",
       {{"TA001", "=", "A1", false}, {"TA002", "=", "0001", false}},
       "BOMTA.TA001 = 'A1' and BOMTA.TA002 = '0001'"},
      {"BOMTA", {{"TA001", "=", "", false}, {"TA002", "=", "0001", false}}, "BOMTA.TA002 = '0001'"},
      {"BOMTA", {{"TA001", ">=", "O'B", false}}, "BOMTA.TA001 >= 'O''B'"},
      {"BOMTA", {{"TA001", "=", "  ", false}}, ""},
      {"", {{"TA001", "<", "X", false}}, "TA001 < 'X'"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildKeyFilterCondition(c.table, c.rows), c.where) << c.where;
  // Nothing typed reaches the text as SQL: a numeric key's value must be
  // a number, the operator one of the list.
  EXPECT_THROW(BuildKeyFilterCondition("BOMTA", {{"TA009", "=", "0 or 1=1", true}}), EQueryCondition);
  EXPECT_THROW(BuildKeyFilterCondition("BOMTA", {{"TA001", "= 1 or", "x", false}}), EQueryCondition);
}

// A condition comes back in its own parentheses, which keeps it intact when lines are joined
// later. LIKE is accepted in capitals but written in lower case, and IN is refused because it is
// not one of the known operators.
TEST(AdvancedCondition50, SqlOperatorsOnTableAndField) {
  EXPECT_EQ(BuildSqlOperatorCondition("BOMTB", "TB104", "=", "X", false), "(BOMTB.TB104 = 'X')");
  EXPECT_EQ(BuildSqlOperatorCondition("", "TB104", "=", "X", false), "(TB104 = 'X')");
  EXPECT_EQ(BuildSqlOperatorCondition("BOMTB", "TB104", "LIKE", "X", false), "(BOMTB.TB104 like 'X%')");
  EXPECT_EQ(BuildSqlOperatorCondition("BOMTB", "TB010", "<>", "2.5", true), "(BOMTB.TB010 <> 2.5)");
  EXPECT_THROW(BuildSqlOperatorCondition("BOMTB", "TB010", "=", "1) or (1=1", true), EQueryCondition);
  EXPECT_THROW(BuildSqlOperatorCondition("BOMTB", "TB104", "IN", "X", false), EQueryCondition);
  EXPECT_EQ(BuildFieldNameOrderBy({{"TA001 单别", false}, {"TA003 日期", true}}), "TA001 asc,TA003 desc");
  // The last three characters must be digits and more than 000: TA100 and TA001 pass, TA000 is
  // zero, TB00 ends in B00, TA00X in a letter, and AB is too short.
  for (const auto& [name, offered] : std::vector<std::pair<const char*, bool>>{{"TA100", true},
                                                                               {"TA001", true},
                                                                               {"TA000", false},
                                                                               {"TB00", false},
                                                                               {"TA00X", false},
                                                                               {"AB", false}})
    EXPECT_EQ(IsNumberedField(name), offered) << name;
}

class QBE50 : public ::testing::Test {
 protected:
  // Definitions go in before CreateDataSet, while labels and visibility are set on the field
  // objects that exist afterwards. The odd names are there for the field lists: TA000 and TB00
  // fail the numbering rule, TA010 is hidden, and TA009 is the one numeric field.
  QBE50() {
    head = new TClientDataSet(nullptr);
    struct {
      const char* name;
      TFieldType type;
      const char* label;
    } fields[] = {{"TA001", ftString, "单别"}, {"TA002", ftString, "单号"},    {"TA009", ftInteger, "版次"},
                  {"TA100", ftString, "备注"}, {"TA000", ftString, "零号"},    {"TB00", ftString, "两位"},
                  {"TA010", ftString, "隐藏"}, {"CREATOR", ftString, "建立者"}};
    for (const auto& f : fields) head->FieldDefs().Add(f.name, f.type, f.type == ftString ? 40 : 0);
    head->CreateDataSet();
    for (const auto& f : fields) head->FieldByName(f.name)->SetDisplayLabel(f.label);
    head->FieldByName("TA010")->Visible = false;
    dialog = static_cast<TQBEForm*>(CreateForm(TQBEForm::StaticClass(), nullptr));
  }
  ~QBE50() override {
    // Prepare gave the form a pointer to head, so the form goes first; neither has an owner that
    // would free it.
    dialog->Free();
    delete head;
  }
  void Prepare(const AnsiString& keys) { dialog->Prepare(head, "BOMTA", keys, "", false); }
  // Types a value into row i and picks its operator.
  void Row(int i, const AnsiString& op, const AnsiString& value) {
    // The value is written to the dataset field behind the edit, K1 for row 0, not to the edit
    // itself. A failed ASSERT leaves just this helper, so the calling test runs on with the value
    // not set.
    TComboBox* ops = dialog->cboKeyFilter[i];
    ops->SetItemIndex(ops->Items()->IndexOf(op));
    ASSERT_GE(ops->ItemIndex(), 0) << op;
    dialog->cdsTemp->FieldByName("K" + IntToStr(i + 1))->SetAsString(value);
  }

  TScriptedModalDriver driver;
  TClientDataSet* head = nullptr;
  TQBEForm* dialog = nullptr;
};

TEST_F(QBE50, KeyRowsFollowTheKeyListAndHideTheRest) {
  Prepare("TA001,TA002");
  EXPECT_EQ(dialog->ClientWidth(), 404);
  EXPECT_EQ(dialog->sg1, nullptr);
  EXPECT_EQ(dialog->pnlCondition, nullptr) << "no scheme panel";
  EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheet1);
  EXPECT_EQ(dialog->TabSheet1->Caption(), "一般选项");
  for (int i = 0; i < TQBEForm::KeyFilterRows; ++i) {
    const bool used = i < 2;
    EXPECT_EQ(dialog->lblKeyField[i]->Visible(), used) << i;
    EXPECT_EQ(dialog->cboKeyFilter[i]->Visible(), used) << i;
    EXPECT_EQ(dialog->edKeyValue[i]->Visible(), used) << i;
  }
  EXPECT_EQ(dialog->lblKeyField[0]->Caption(), "单别");
  EXPECT_EQ(dialog->cboKeyFilter[1]->Text(), "=");
  EXPECT_EQ(dialog->edKeyValue[1]->DataField(), "K2");
  // A key the dataset lacks gets no row and shifts nothing; the ninth key
  // gets none either.
  Prepare("TA001,TA777,TA002,TA009,TA100,TA000,TB00,TA010,CREATOR");
  // Nine names less the unknown TA777 fill rows 0 to 7, and TA002 takes row 1 instead of leaving a
  // gap there. TA000, TB00 and the hidden TA010 count as keys here, though the advanced page does
  // not offer them.
  EXPECT_EQ(dialog->KeyFilterFields(), (std::vector<AnsiString>{"TA001", "TA002", "TA009", "TA100", "TA000",
                                                                "TB00", "TA010", "CREATOR"}));
  EXPECT_TRUE(dialog->edKeyValue[7]->Visible());
  EXPECT_EQ(dialog->lblKeyField[1]->Caption(), "单号");
  // Pictured for a person to look at: both pages of the narrow dialog.
  dialog->Show();
  for (TTabSheet* page : {dialog->TabSheet1, dialog->TabSheet2}) {
    // The page is activated and waiting messages are handled before the capture, so the image
    // shows that page. The pictures are written out but compared with nothing.
    dialog->PageControl1->SetActivePage(page);
    Application->ProcessMessages();
    dialog->GetFormImage()->SaveToFile(std::string(TEST_BINARY_DIR) + "/qbe50-" + page->Name() + ".png");
  }
  dialog->Hide();
}

TEST_F(QBE50, OkOnTheFirstPageBuildsTheKeyFilters) {
  Prepare("TA001,TA002,TA009");
  Row(0, "like", "A01");
  Row(1, "=", "0001");
  dialog->BBOKClick(nullptr);
  EXPECT_EQ(dialog->LastWhere, "BOMTA.TA001 like 'A01%' and BOMTA.TA002 = '0001'");
  EXPECT_EQ(dialog->LastOrderBy(), "");
  Row(0, "=", "");
  Row(1, "=", "O'B");
  Row(2, "like", "5");
  dialog->BBOKClick(nullptr);
  EXPECT_EQ(dialog->LastWhere, "BOMTA.TA002 = 'O''B' and BOMTA.TA009 like 5");
  // A numeric key with a text that is no number: an error box naming the
  // field, the dialog stays, the last condition stays.
  Row(2, "=", "0 or 1=1");
  // Preset to mrOk so that mrNone afterwards proves the handler reset it, which is what keeps a
  // modal form open.
  dialog->SetModalResult(mrOk);
  dialog->BBOKClick(nullptr);
  EXPECT_EQ(dialog->ModalResult(), mrNone);
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_TRUE(driver.Records[0].IsMessage);
  EXPECT_NE(driver.Records[0].Text.find("版次"), AnsiString::npos) << driver.Records[0].Text;
  EXPECT_EQ(dialog->LastWhere, "BOMTA.TA002 = 'O''B' and BOMTA.TA009 like 5");
}

TEST_F(QBE50, AdvancedPageListsNumberedFieldsAndAddsSqlLines) {
  Prepare("TA001,TA002");
  std::vector<AnsiString> entries;
  for (int i = 0; i < dialog->cboField->Items()->Count(); ++i)
    entries.push_back((*dialog->cboField->Items())[i]);
  // TA000 and TB00 fail the numbering rule and TA010 is invisible, so they are missing. CREATOR is
  // listed although its name ends in no digits.
  EXPECT_EQ(entries, (std::vector<AnsiString>{"TA001 单别", "TA002 单号", "TA009 版次", "TA100 备注",
                                              "CREATOR 建立者"}));
  std::vector<AnsiString> ops;
  for (int i = 0; i < dialog->CbOperator->Items()->Count(); ++i)
    ops.push_back((*dialog->CbOperator->Items())[i]);
  EXPECT_EQ(ops, (std::vector<AnsiString>{"=", ">=", "<=", ">", "<", "<>", "like"}));
  dialog->PageControl1->SetActivePage(dialog->TabSheet2);
  // Follows the order of a user's input: field, value editor, operator, value, then the assign
  // button. The field is an index into the list above, so 3 is TA100 and 2 is TA009.
  auto add = [&](int field, const AnsiString& op, const AnsiString& value) {
    dialog->cboField->SetItemIndex(field);
    dialog->PrepareValueEditor();
    dialog->CbOperator->SetItemIndex(dialog->CbOperator->Items()->IndexOf(op));
    dialog->cdsTemp->FieldByName("QBE")->SetAsString(value);
    dialog->BbAssignClick(nullptr);
  };
  add(3, "like", "X");
  add(2, ">", "2");
  // The first line stands alone and the next starts with AND. TA100 is text and gets quotes and %,
  // TA009 is an integer and stays bare.
  EXPECT_EQ(dialog->Memo1->Lines()->Text(), "(BOMTA.TA100 like 'X%')\r\n  AND (BOMTA.TA009 > 2)\r\n");
  // An empty value: the system's own text, nothing added.
  add(0, "=", "");
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(Trim(driver.Records[0].Text), "希望您能够先输入您要找的信息!");
  EXPECT_EQ(dialog->Memo1->Lines()->Count(), 2);
  // The sort fields by name, no table prefix.
  dialog->ListBox2->Items()->Add("TA002 单号");
  dialog->ListBox2->Items()->Add("TA009 版次");
  // A checked entry sorts descending: index 1 is TA009, while the unchecked TA002 stays ascending.
  dialog->ListBox2->SetChecked(1, true);
  dialog->BBOKClick(nullptr);
  EXPECT_EQ(dialog->LastWhere, "(BOMTA.TA100 like 'X%')\r\n  AND (BOMTA.TA009 > 2)\r\n");
  EXPECT_EQ(dialog->LastOrderBy(), "TA002 asc,TA009 desc");
}

TEST_F(QBE50, TheBodySubQueryCountsTheBodyTableWithoutJoins) {
  Prepare("TA001,TA002");
  auto* body = new TClientDataSet(dialog);
  for (const char* name : {"TB001", "TB002", "TB104"}) body->FieldDefs().Add(name, ftString, 20);
  body->CreateDataSet();
  // The window hands over the body select list and joins as edition 9.0's
  // does; this edition's sub-query uses neither.
  dialog->PrepareBody(body, "BOMTB", "TB001,TB002", "BOMTB.TB104, X.MB002 TB005C",
                      " LEFT JOIN INVMB X ON X.MB001=BOMTB.TB004");
  dialog->PageControl1->SetActivePage(dialog->TabSheet2);
  dialog->chkBody->SetChecked(true);
  ASSERT_EQ(dialog->PageControl1->ActivePage(), dialog->TabSheet3);
  dialog->cboField2->SetItemIndex(dialog->cboField2->Items()->IndexOf("TB104 TB104"));
  ASSERT_GE(dialog->cboField2->ItemIndex(), 0);
  dialog->PrepareBodyValueEditor();
  dialog->CbOperator2->SetItemIndex(0);
  dialog->cdsTemp2->FieldByName("QBE")->SetAsString("X");
  dialog->BbAssign2Click(nullptr);
  dialog->BBOKClick(nullptr);
  // Body keys pair with head keys by position, TA001 with TB001 and TA002 with TB002, and the
  // line's condition follows in its own brackets. Comparing the count with 0 selects a head once,
  // however many of its lines match.
  EXPECT_EQ(dialog->LastWhereWithBody,
            " ( select count(*) FROM ..BOMTB BOMTB where  (BOMTA.TA001=BOMTB.TB001) and "
            " (BOMTA.TA002=BOMTB.TB002) and  ( (BOMTB.TB104 = 'X') ) ) > 0 ");
}

}  // namespace
}  // namespace dizo
