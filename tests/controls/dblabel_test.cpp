// The data label and the page control with coloured tabs: captions from the
// control's field, places beside the control, one label per control, the
// refresh message; the tabs' default and replaced drawing.
#include "controls/DBLabel.h"

#include <gtest/gtest.h>

#include "controls/ExtPageControl.h"
#include "controls/LabelledEdits.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/controls/ControlShot.h"
#include "tests/controls/OwnedSiblingCases.h"

namespace dizo {
namespace {

using namespace vcl;
using test::ControlShot;
using test::CountColor;

struct Data {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TMzDBEdit* edit = new TMzDBEdit(form);
  Data() {
    form->SetBounds(0, 0, 360, 200);
    ds->FieldDefs().Add("TA001", ftString, 4);
    ds->FieldDefs().Add("TA002", ftString, 11);
    ds->CreateDataSet();
    ds->FieldByName("TA001")->SetDisplayLabel("单别");
    ds->FieldByName("TA002")->SetDisplayLabel("单号");
    src->SetDataSet(ds);
    edit->SetParent(form);
    edit->SetBounds(120, 40, 100, 21);
    edit->SetDataSource(src);
    edit->SetDataField("TA001");
  }
  ~Data() { form->Free(); }
  TDBLabel* Label() {
    auto* l = new TDBLabel(form);
    l->SetParent(form);
    return l;
  }
};

TEST(DBLabel, DefaultsByEdition) {
  TDBLabel l(nullptr);
  EXPECT_EQ(l.Caption(), DBLabelDefaultCaption(EDITION));
  EXPECT_EQ(DBLabelDefaultCaption(90), "挂靠标签");
  EXPECT_EQ(DBLabelDefaultCaption(50), "哇靠标签");
  EXPECT_EQ(l.Pos(), psLeft);
  EXPECT_EQ(l.Gap(), 4);
  EXPECT_TRUE(l.AutoAlign());
  EXPECT_TRUE(l.AutoCaption());
  EXPECT_EQ(l.FocusControl(), nullptr);
}

TEST(DBLabel, Places) {
  TRect control = Bounds(120, 40, 100, 21);
  struct Case {
    TDBLabelPos pos;
    int w, h;
    TPoint at;
  };
  const Case cases[] = {
      {psTop, 30, 13, {120, 23}},   {psBottom, 30, 13, {120, 65}}, {psLeft, 30, 13, {86, 44}},
      {psRight, 30, 13, {224, 44}}, {psLeft, 30, 21, {86, 40}},    {psRight, 30, 21, {224, 40}},
  };
  for (const Case& c : cases) EXPECT_EQ(DBLabelPlace(control, c.w, c.h, c.pos, 4), c.at) << c.pos << c.h;
  // Never left of or above the parent's edge.
  EXPECT_EQ(DBLabelPlace(Bounds(10, 0, 100, 21), 30, 13, psTop, 4), (TPoint{10, 0}));
  EXPECT_EQ(DBLabelPlace(Bounds(10, 0, 100, 21), 30, 13, psLeft, 4), (TPoint{0, 4}));
}

TEST(DBLabel, CaptionAndPlaceFollowTheControl) {
  Data d;
  TDBLabel* l = d.Label();
  l->SetFocusControl(d.edit);
  EXPECT_EQ(l->Caption(), "单别") << "the display label of the control's field";
  EXPECT_EQ(l->Left(), 120 - l->Width() - 4);
  EXPECT_EQ(l->Top(), 40 + 21 / 2 - l->Height() / 2);
  SetEnumProp(l, "Pos", "psTop");
  EXPECT_EQ(l->Top(), 40 - l->Height() - 4);
  EXPECT_EQ(l->Left(), 120);
  l->SetGap(10);
  EXPECT_EQ(l->Top(), 40 - l->Height() - 10);
  // A control at the form's top edge puts a label above it at 0.
  d.edit->SetTop(0);
  l->UpdateCaptionAndPlace();
  EXPECT_EQ(l->Top(), 0);
  // The refresh message updates caption and place.
  d.edit->SetDataField("TA002");
  d.edit->SetTop(100);
  l->Perform(l->RefreshMessage());
  EXPECT_EQ(l->Caption(), "单号");
  EXPECT_EQ(l->Top(), 100 - l->Height() - 10);
  // Without AutoCaption / AutoAlign nothing follows.
  l->SetAutoCaption(false);
  l->SetAutoAlign(false);
  int top = l->Top();
  l->SetCaption("mine");
  d.edit->SetDataField("TA001");
  d.edit->SetTop(150);
  l->UpdateCaptionAndPlace();
  EXPECT_EQ(l->Caption(), "mine");
  EXPECT_EQ(l->Top(), top);
}

// A caption converted or a font changed after placing (as the interface
// conversion does) sizes the label again: it stays beside its control.
TEST(DBLabel, ALabelThatGrowsStaysBesideItsControl) {
  Data d;
  d.edit->SetLeft(300);
  TDBLabel* l = d.Label();
  l->SetAutoSize(true);
  l->SetFocusControl(d.edit);
  const int width = l->Width();
  ASSERT_EQ(l->Left() + width + 4, 300);
  l->SetCaption("单据日期单据日期");
  EXPECT_GT(l->Width(), width);
  EXPECT_EQ(l->Left() + l->Width() + 4, 300) << "the right edge stays at the gap";
  const int before = l->Width();
  l->Font()->SetSize(l->Font()->Size() * 2);
  EXPECT_GT(l->Width(), before);
  EXPECT_EQ(l->Left() + l->Width() + 4, 300);
  // Without AutoAlign the label keeps its place and grows to the right.
  l->SetAutoAlign(false);
  const int left = l->Left();
  l->SetCaption("单据日期单据日期单据日期");
  EXPECT_EQ(l->Left(), left);
}

TEST(DBLabel, ControlsWithoutAFieldKeepTheCaption) {
  Data d;
  auto* plain = new TEdit(d.form);
  plain->SetParent(d.form);
  TDBLabel* l = d.Label();
  l->SetCaption("keep");
  l->SetFocusControl(plain);
  EXPECT_EQ(l->Caption(), "keep") << "no DataSource property";
  d.edit->SetDataField("NOSUCH");
  TDBLabel* l2 = d.Label();
  l2->SetCaption("keep2");
  l2->SetFocusControl(d.edit);
  EXPECT_EQ(l2->Caption(), "keep2") << "no such field";
  d.edit->SetDataSource(nullptr);
  l2->UpdateCaptionAndPlace();
  EXPECT_EQ(l2->Caption(), "keep2");
}

TEST(DBLabel, OneLabelPerControlAndFreedControlsAreForgotten) {
  Data d;
  TDBLabel* a = d.Label();
  a->SetFocusControl(d.edit);
  TDBLabel* b = d.Label();
  TScriptedModalDriver driver;
  driver.DefaultResult = mrOk;
  b->SetFocusControl(d.edit);
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Text, "不能同时有两个 DBLabel 指到同一个 Control.");
  EXPECT_EQ(b->FocusControl(), nullptr);
  a->SetFocusControl(d.edit);
  EXPECT_EQ(driver.Records.size(), 1u);
  delete d.edit;
  d.edit = nullptr;
  EXPECT_EQ(a->FocusControl(), nullptr);
  a->UpdateCaptionAndPlace();
}

// The labels checked are those the new label's parent owns: a form owns the
// labels on its panels, a panel owns none unless made their owner.
TEST(DBLabel, TheLabelsCheckedAreThoseItsParentOwns) {
  for (const test::TOwnedSiblingCase& c : test::kOwnedSiblingCases) {
    SCOPED_TRACE(c.what);
    Data d;
    auto* panel = new TPanel(d.form);
    panel->SetParent(d.form);
    panel->SetBounds(0, 100, 360, 90);
    TComponent* owner = c.panelOwns ? static_cast<TComponent*>(panel) : d.form;
    auto* a = new TDBLabel(owner);
    a->SetParent(c.firstOnPanel ? static_cast<TWinControl*>(panel) : d.form);
    a->SetFocusControl(d.edit);
    auto* b = new TDBLabel(owner);
    b->SetParent(c.secondOnPanel ? static_cast<TWinControl*>(panel) : d.form);
    TScriptedModalDriver driver;
    driver.DefaultResult = mrOk;
    b->SetFocusControl(d.edit);
    EXPECT_EQ(driver.Records.size(), c.refused ? 1u : 0u);
    EXPECT_EQ(b->FocusControl(), c.refused ? nullptr : static_cast<TWinControl*>(d.edit));
  }
}

TEST(ExtPageControl, TabsDrawInCaptionColoursUnlessReplaced) {
  Data d;
  auto* pages = new TExtPageControl(d.form);
  pages->SetParent(d.form);
  pages->SetBounds(10, 80, 300, 100);
  pages->TabWidth = 80;
  for (const char* caption : {"详细字段", "隐藏", "自定义信息", "信息浏览"}) {
    auto* sheet = new TTabSheet(d.form);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
  }
  pages->Pages(1)->SetTabVisible(false);
  pages->SetActivePageIndex(0);
  EXPECT_TRUE(pages->OwnerDraw);
  auto shot = ControlShot(d.form, pages, "extpagecontrol");
  TRect active = pages->TabRect(0), inactive = pages->TabRect(1);
  EXPECT_GT(CountColor(*shot, active, clActiveCaption), 200);
  EXPECT_EQ(CountColor(*shot, active, clInactiveCaption), 0);
  EXPECT_GT(CountColor(*shot, inactive, clInactiveCaption), 200);
  TRect inner = active;
  InflateRect(inner, -3, -3);
  EXPECT_GT(test::Ink(*shot, inner, clActiveCaption), 20) << "the caption on the active tab";
  // The tab after the hidden page shows the third page's caption: its text
  // is wider than the hidden one's.
  EXPECT_GT(test::Ink(*shot, inactive, clInactiveCaption),
            test::Ink(*shot, pages->TabRect(2), clInactiveCaption) / 3);

  // A handler of the program's replaces the drawing.
  std::vector<int> drawn;
  pages->OnDrawTab = TDrawTabEvent::Function(
      [&](TObject*, int tab, const TRect&, bool active) { drawn.push_back(tab * 10 + active); });
  auto replaced = ControlShot(d.form, pages);
  EXPECT_EQ(drawn, (std::vector<int>{1, 10, 20}));
  EXPECT_LT(CountColor(*replaced, pages->TabRect(1), clInactiveCaption), 50) << "at most its edge lines";
  pages->OnDrawTab = nullptr;
  auto back = ControlShot(d.form, pages);
  EXPECT_GT(CountColor(*back, pages->TabRect(1), clInactiveCaption), 200);
}

}  // namespace
}  // namespace dizo
