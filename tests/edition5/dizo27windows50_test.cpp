// Edition 5.0's change-order windows as defined: plain head edits with the
// data labels that focus them and the look-up buttons beside them, the
// body's editors and lists, and a component-line window without loss lines
// whose one phrase editor serves the insert positions.
#include <gtest/gtest.h>

#include <functional>

#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "module/frmDizo27.h"
#include "module/frmDizo27FF.h"
#include "platform/db/FieldDefs.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"
#include "platform/vcl/wwDBGrid.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

using namespace vcl;

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

class Dizo27Windows50 : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    WriteRegistry({{"ClientPath", "C:\\Zarada\\"}});
    window = static_cast<TfrmDizo27*>(CreateForm(TfrmDizo27::StaticClass(), nullptr));
  }
  void TearDown() override {
    window->Free();
    ConfigFixture::TearDown();
  }
  TScriptedModalDriver driver;
  TfrmDizo27* window = nullptr;
};

TEST_F(Dizo27Windows50, HeadEditsHaveTheirDataLabelsAndLookupButtons) {
  EXPECT_EQ(window->Caption(), "工程变更单录入作业");
  struct Label {
    TDBLabel* label;
    const char* caption;
    TWinControl* control;
  } labels[] = {
      {window->lblTA001, "变更单别", window->edTA001}, {window->lblTA002, "变更单号", window->edTA002},
      {window->lblTA003, "变更日期", window->edTA003}, {window->lblTA004, "紧急", window->edTA004},
      {window->lblTA005, "变更原因", window->edTA005}, {window->lblTA006, "备注", window->edTA006},
      {window->DBLabel1, "打印", window->edTA008},     {window->DBLabel2, "单据日期", window->edTA009},
      {window->DBLabel3, "审核者", window->edTA010},   {window->lblTA011, "签核状态", window->cboTA011},
      {window->lblTA012, "传送次数", window->edTA012},
  };
  for (const Label& l : labels) {
    ASSERT_NE(l.label, nullptr) << l.caption;
    EXPECT_EQ(l.label->Caption(), l.caption);
    EXPECT_EQ(l.label->FocusControl(), l.control) << l.caption;
    EXPECT_LE(l.label->Left() + l.label->Width(), l.control->Left()) << l.caption << ": left of its control";
  }
  struct Button {
    TF2Button* button;
    TWinControl* edit;
    const char* hint;
    int glyph;
    const char* editHint;
  } buttons[] = {
      {window->btnTA001, window->edTA001, "单别信息查询", 8, "[F2]单别信息查询"},
      {window->btnTA003, window->edTA009, "日期快手", 9, "[F2]日期快手"},
      {window->btnTA005, window->edTA005, "常用语查询", 11, "[F2]常用语查询"},
      {window->btnTA006, window->edTA006, "常用语查询", 11, "[F2]常用语查询"},
  };
  for (const Button& b : buttons) {
    ASSERT_NE(b.button, nullptr) << b.hint;
    EXPECT_EQ(b.button->F2Control(), b.edit);
    EXPECT_EQ(b.button->Hint(), b.hint);
    EXPECT_EQ(b.button->GlyphIndex(), b.glyph);
    EXPECT_EQ(b.edit->Hint(), b.editHint);
    EXPECT_EQ(b.button->Left(), b.edit->Left() + b.edit->Width() + 2) << "beside its edit";
  }
  EXPECT_FALSE(window->edTA003->TabStop());
  EXPECT_EQ(window->edTA001->TabOrder(), 0);
  EXPECT_EQ(window->edTA006->TabOrder(), 5);
}

TEST_F(Dizo27Windows50, BodyEditorsListsAndTheCaptionMemo) {
  EXPECT_EQ(window->FindComponent("cboTB019G"), nullptr);
  EXPECT_EQ(window->FindComponent("cboTB013G"), nullptr);
  ASSERT_EQ(window->cboTB004C3G->Items()->Count(), 6);
  EXPECT_EQ(window->cboTB004C3G->Items()->Strings(4), "F:Feature件\tF");
  EXPECT_EQ(window->cboTB104G->Hint(), "[F2]BOM 用量信息查询;[F3]原主件品号信息查询");
  EXPECT_EQ(window->btnTB104->ImageIndex, 20);
  ASSERT_EQ(window->Memo1->Lines()->Count(), 8);
  EXPECT_EQ(window->Memo1->Lines()->Strings(7), "工单别");
  EXPECT_FALSE(bool(window->gdBody1->OnKeyPress)) << "no key filter on the body grid";
}

TEST_F(Dizo27Windows50, TheComponentWindowHasNoLossLinesAndOnePhraseEditorForTheInsertPositions) {
  auto* foot = static_cast<TfrmDizo27FF*>(CreateDizo27FF(window));
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(foot->Name(), "frmDizo27FF");
  EXPECT_EQ(foot->btnHand, nullptr);
  for (const char* name : {"btnHand", "cboTCC02G", "cboTCC03G", "cboTC034G"})
    EXPECT_EQ(foot->FindComponent(name), nullptr) << name;
  ASSERT_NE(foot->cboTC017G, nullptr);
  EXPECT_EQ(foot->cboTC017G->Hint(), "[F2]常用语查询");
  EXPECT_EQ(foot->cboTC005G->Hint(), "[F2]品号信息查询;[F3]BOM 用量信息查询");
  EXPECT_EQ(foot->cboTC005C3G->Items()->Count(), 6);
  ASSERT_EQ(foot->Memo1->Lines()->Count(), 20);
  EXPECT_EQ(foot->Memo1->Lines()->Strings(10), "可选特性设置");
  EXPECT_EQ(foot->Memo1->Lines()->Strings(16), "插件位置5");
  EXPECT_EQ(foot->Memo1->Lines()->Strings(19), "投料间距");
  foot->SetLossButtonEnabled(true);  // nothing to enable, no crash
  EXPECT_EQ(window->HandWindow, nullptr);
}

// The component-line button shows the window at once: a body line being
// entered stays as it is, unposted, while its component lines are shown.
TEST_F(Dizo27Windows50, TheComponentLineButtonShowsTheLineUnposted) {
  TdmDizo27* dm = window->Dm();
  // The body's definitions, its nested component lines' included, from the
  // persistent fields; the head's come from its own when it is created.
  std::function<void(TDataSet*)> defineFrom = [&](TDataSet* DataSet) {
    for (TField* f : DataSet->Fields()) {
      if (f->FieldKind != fkData) continue;
      TFieldDef* d = DataSet->FieldDefs().Add(f->FieldName, f->DataType(), f->Size(), f->Required);
      if (auto* nested = As<TDataSetField>(f); nested != nullptr && nested->NestedDataSet() != nullptr) {
        defineFrom(nested->NestedDataSet());
        d->ChildDefs().Assign(&nested->NestedDataSet()->FieldDefs());
      }
    }
  };
  defineFrom(dm->cdsBody1);
  dm->cdsMain->CreateDataSet();
  dm->cdsMain->Append();
  ASSERT_TRUE(dm->cdsBody1->Active());
  dm->cdsBody1->Append();
  window->FootWindow = new TForm(window);
  TDataSetState shown = dsInactive;
  driver.Answer([&](TCustomForm&) { shown = dm->cdsBody1->State(); });
  window->btnFootClick(nullptr);
  EXPECT_EQ(driver.PendingAnswers(), 0u) << "the window was shown";
  EXPECT_EQ(shown, dsInsert);
  EXPECT_EQ(dm->cdsBody1->State(), dsInsert);
  dm->cdsBody1->Cancel();
  dm->cdsMain->Cancel();
}

}  // namespace
}  // namespace dizo
