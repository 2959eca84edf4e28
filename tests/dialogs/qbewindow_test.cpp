// The query dialog of a document window over the demo change orders on the
// in-process application server: the window makes it through the
// factory the dialogs register, a grid condition and a body condition narrow the
// heads the window reopens, a saved scheme applied the menu's way gives the
// same heads, and the window's requery keeps them.
#include <gtest/gtest.h>

#include <set>

#include "dialogs/DialogRegistration.h"
#include "dialogs/MzQBE.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/QBEFixture.h"
#include "tests/forms/plugin/frmBaseTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

class QBEWindowTest : public ::testing::Test {
 protected:
  QBEWindowTest() {
    window = static_cast<TfrmBaseTest*>(CreateForm(TfrmBaseTest::StaticClass(), nullptr));
    window->SetProgramFile(kPluginFile);
    window->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(window->Initialize(TFormsWorld::HostParams()));
    // A window whose server takes SET ROWCOUNT offers the body filter.
    window->SqlType = 0;
    head = window->Dm()->cdsMain;
    body = MakeDataSet(
        window, "cdsQbeBody",
        {{"TB001", ftString, "单别"}, {"TB002", ftString, "单号"}, {"TB004", ftString, "元件品号"}});
    RegisterDocumentDialogs();
    IQueryDialog* made = CreateQueryDialog(window);
    dialog = As<TQBEForm>(made != nullptr ? made->Component() : nullptr);
    window->QueryDialog = made;
  }
  ~QBEWindowTest() override { window->Free(); }
  // The heads of the open head dataset, by their keys.
  std::set<AnsiString> Heads() {
    std::set<AnsiString> keys;
    for (head->First(); !head->Eof(); head->Next())
      keys.insert(head->FieldByName("TA001")->AsString() + "-" + head->FieldByName("TA002")->AsString());
    return keys;
  }
  AnsiString Label(const char* field) { return Trim(head->FieldByName(field)->DisplayLabel()); }

  TFormsWorld world;
  TfrmBaseTest* window = nullptr;
  TClientDataSet* head = nullptr;
  TwwClientDataSet* body = nullptr;
  TQBEForm* dialog = nullptr;
};

TEST_F(QBEWindowTest, GridAndBodyConditionsNarrowTheChangeOrders) {
  ASSERT_NE(dialog, nullptr);
  const std::set<AnsiString> all = Heads();
  ASSERT_GT(all.size(), 2u);
  head->First();
  const AnsiString type = head->FieldByName("TA001")->AsString();
  std::set<AnsiString> ofType;
  for (const AnsiString& k : all)
    if (k.rfind(type + "-", 0) == 0) ofType.insert(k);
  ASSERT_LT(ofType.size(), all.size());

  dialog->Prepare(head, window->Dm()->MainTable, window->Dm()->MainKeyFields, "", false);
  dialog->PrepareBody(body, "BOMTB", "TB001,TB002", "", "");
  // The grid: the change orders of one type.
  AnsiString where, order;
  world.env.driver.Answer([&](TCustomForm&) {
    TStringAlignGrid* g = dialog->sg1;
    g->SetRowCount(2);
    g->SetCells(0, 1, Label("TA001"));
    g->SetCells(1, 1, "等于");
    g->SetCells(2, 1, type);
    g->SetCells(3, 1, "AND");
    dialog->BBOK->Click();
  });
  ASSERT_TRUE(dialog->Execute(where, order));
  EXPECT_EQ(where, " (BOMTA.TA001 = '" + type + "' ) ");
  window->OpenWithCondition(head, where, order);
  EXPECT_EQ(Heads(), ofType);
  window->Requery();
  EXPECT_EQ(Heads(), ofType);

  // The body: the heads with a line of the type, none with an unknown item.
  const struct {
    const char *field, *value;
    bool none;
  } lines[] = {{"TB001", nullptr, false}, {"TB004", "no such item", true}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.field);
    world.env.driver.Answer([&](TCustomForm&) {
      dialog->PageControl1->SetActivePage(dialog->TabSheet2);
      dialog->Memo1->Lines()->Clear();
      dialog->Memo2->Lines()->Clear();
      dialog->chkBody->SetChecked(true);
      TComboBox* fields = dialog->cboField2;
      for (int i = 0; i < fields->Items()->Count(); ++i)
        if ((*fields->Items())[i].find(l.field) != AnsiString::npos) fields->SetItemIndex(i);
      dialog->PrepareBodyValueEditor();
      dialog->cdsTemp2->FieldByName("QBE")->SetAsString(l.value != nullptr ? AnsiString(l.value) : type);
      dialog->BbAssign2Click(nullptr);
      dialog->BBOK->Click();
    });
    ASSERT_TRUE(dialog->Execute(where, order));
    EXPECT_NE(where.find("select count(*) FROM DEMO..BOMTB BOMTB where"), AnsiString::npos) << where;
    window->OpenWithCondition(head, where, order);
    const std::set<AnsiString> found = Heads();
    if (l.none) {
      EXPECT_TRUE(found.empty());
    } else {
      EXPECT_FALSE(found.empty());
      for (const AnsiString& k : found) EXPECT_EQ(ofType.count(k), 1u) << k;
    }
  }
}

TEST_F(QBEWindowTest, ASavedSchemeAppliedTheMenusWayGivesTheSameHeads) {
  ASSERT_NE(dialog, nullptr);
  head->First();
  const AnsiString type = head->FieldByName("TA001")->AsString();
  dialog->Prepare(head, window->Dm()->MainTable, window->Dm()->MainKeyFields, "", false);
  TStringAlignGrid* g = dialog->sg1;
  g->SetRowCount(2);
  g->SetCells(0, 1, Label("TA001"));
  g->SetCells(1, 1, "等于");
  g->SetCells(2, 1, type);
  g->SetCells(3, 1, "AND");
  AnsiString where, order;
  dialog->GetCondition(where, order);
  window->OpenWithCondition(head, where, order);
  const std::set<AnsiString> expected = Heads();
  ASSERT_TRUE(dialog->SaveScheme("按单别", false));

  // The window's menu path: the stored row, ApplyScheme, GetCondition.
  g->SetCells(2, 1, "");
  TClientDataSet* schemes = window->DataModule->cdsSaveCondition;
  schemes->Close();
  schemes->Open();
  ASSERT_TRUE(schemes->Locate("NCONDITION", Variant("按单别"), {}));
  ASSERT_TRUE(dialog->ApplyScheme(schemes->FieldByName("ActivePage")->AsInteger(),
                                  schemes->FieldByName("VCONDITION")->AsString()));
  dialog->GetCondition(where, order);
  window->OpenWithCondition(head, where, order);
  EXPECT_EQ(Heads(), expected);
}

}  // namespace
}  // namespace dizo::test
