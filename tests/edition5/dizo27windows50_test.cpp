// Edition 5.0's change-order windows as defined: plain head edits with the
// data labels that focus them and the look-up buttons beside them, the
// body's editors and lists, and a component-line window without loss lines
// whose one phrase editor serves the insert positions.
#include <gtest/gtest.h>

#include <functional>

#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "forms/Lookups.h"
#include "kernel/knlProps.h"
#include "module/frmDizo27.h"
#include "module/frmDizo27FF.h"
#include "platform/db/FieldDefs.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"
#include "platform/vcl/wwDBGrid.h"
#include "tests/kernel/ConfigFixture.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;

// Checks the change-order window and its component-line window as built, then as they work on a
// document held in memory. The layout tests read the controls straight after the fixture has
// created the window; the others first call AppendDocument, which leaves a head and a body line in
// insert state. A derived fixture adds a fake validator and catches the value-array dialog, so
// that the rows shown can be compared as text. Nested lines are cancelled before the lines that
// hold them, and the window is freed before the base fixture is taken down.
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
  // A new document in memory with one body line being entered: the
  // datasets defined from the module's persistent fields, the nested
  // component lines' included.
  void AppendDocument() {
    TdmDizo27* dm = window->Dm();
    // A std::function, since the lambda calls itself for nested datasets. A nested dataset is
    // defined before its definitions are copied into the ChildDefs of the field that holds it;
    // copied earlier, they would still be incomplete.
    std::function<void(TDataSet*)> defineFrom = [&](TDataSet* DataSet) {
      for (TField* f : DataSet->Fields()) {
        // Fields of other kinds, such as calculated ones, are not stored data and get no
        // definition.
        if (f->FieldKind != fkData) continue;
        TFieldDef* d = DataSet->FieldDefs().Add(f->FieldName, f->DataType(), f->Size(), f->Required);
        if (auto* nested = As<TDataSetField>(f); nested != nullptr && nested->NestedDataSet() != nullptr) {
          defineFrom(nested->NestedDataSet());
          d->ChildDefs().Assign(&nested->NestedDataSet()->FieldDefs());
        }
      }
    };
    // The body's definitions must be in place before cdsMain creates its data, because the nested
    // body dataset becomes active through the main one.
    defineFrom(dm->cdsBody1);
    dm->cdsMain->CreateDataSet();
    dm->cdsMain->Append();
    // A fatal assertion leaves this helper but not the test that called it, so callers look at
    // HasFatalFailure() before they go on.
    ASSERT_TRUE(dm->cdsBody1->Active());
    dm->cdsBody1->Append();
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
  // The pairs do not all follow the names: btnTA003 serves edTA009, while edTA003 has no button
  // here and no tab stop. Each edit's hint is its button's hint with [F2] in front, so the two
  // must be changed together.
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
  // A null result means that the window owns no component of that name, not merely that the editor
  // is hidden.
  EXPECT_EQ(window->FindComponent("cboTB019G"), nullptr);
  EXPECT_EQ(window->FindComponent("cboTB013G"), nullptr);
  ASSERT_EQ(window->cboTB004C3G->Items()->Count(), 6);
  // The tab separates the text shown in the list from the value stored in the field, here F.
  EXPECT_EQ(window->cboTB004C3G->Items()->Strings(4), "F:Feature件\tF");
  EXPECT_EQ(window->cboTB104G->Hint(), "[F2]BOM 用量信息查询;[F3]原主件品号信息查询");
  // Plain combo dialogs opening the window's own look-ups, not the maker's.
  const TNotifyEvent bodyDialog(static_cast<TfrmDouble*>(window), &TfrmDouble::BodyCustomDlg);
  for (TwwDBComboDlg* editor : {window->cboTB104G, window->cboTB004G, window->cboTB009G, window->cboTB010G}) {
    EXPECT_EQ(dynamic_cast<TMzDBComboDlg*>(editor), nullptr) << editor->Name();
    EXPECT_TRUE(editor->OnCustomDlg == bodyDialog) << editor->Name();
  }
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
  AppendDocument();
  ASSERT_FALSE(HasFatalFailure());
  // A plain form takes the component window's place, so the test depends on the click and the body
  // line alone. The window owns it and frees it.
  window->FootWindow = new TForm(window);
  // Starts as a state the body line cannot have while it is being entered, so a window that was
  // not shown fails the dsInsert comparison as well.
  TDataSetState shown = dsInactive;
  driver.Answer([&](TCustomForm&) { shown = dm->cdsBody1->State(); });
  window->btnFootClick(nullptr);
  EXPECT_EQ(driver.PendingAnswers(), 0u) << "the window was shown";
  EXPECT_EQ(shown, dsInsert);
  EXPECT_EQ(dm->cdsBody1->State(), dsInsert);
  dm->cdsBody1->Cancel();
  dm->cdsMain->Cancel();
}

// The dialogs of an item and of a component line as they were before the
// change, over edition 5.0's fields: the item master answers under check
// "01", SYS045 decides the work-order type and process rows, SYS024 the
// small unit, which is the master's seventh value.
class Dizo27BeforeChange50 : public Dizo27Windows50 {
 protected:
  void SetUp() override {
    Dizo27Windows50::SetUp();
    AppendDocument();
    if (HasFatalFailure()) return;
    // The key is a plain value or an array whose first element is the item number. Every item
    // counts as known and gets the same seven values: name, specification and unit at index 0 to
    // 2, and the small unit BOX at index 6.
    host->Validator->Handlers["CheckValue"] = [this](std::vector<Variant>& args) {
      const Variant& keys = args[3];
      checks.push_back(VarToStr(args[0]) + " " + VarToStr(args[1]) + " " +
                       VarToStr(keys.IsArray() ? keys.GetElement({keys.LowBound(1)}) : keys));
      args[4] = VarArrayOf({"Name", "Spec", "PCS", "r3", "r4", "r5", "BOX"});
      return Variant(true);
    };
    window->Broker->Validator = OleObject(host->Validator);
    // Window and module share one broker, so a look-up started in either reaches the fake
    // validator and the SYS values set by a test.
    window->Dm()->Broker = window->Broker;
    // Joins the parallel caption and value arrays into caption=value lines. The list is cleared on
    // each call, so it holds the rows of the latest dialog.
    RegisterValueArrayDialog([this](TMzForm*, const Variant& Captions, const Variant& Values, AnsiString&) {
      shown.clear();
      for (int i = Captions.LowBound(1); i <= Captions.HighBound(1); ++i)
        shown.push_back(VarToStr(Captions.GetElement({i})) + "=" + VarToStr(Values.GetElement({i})));
      return false;
    });
  }
  void TearDown() override {
    // The registered lambda captures this fixture, so it is taken out before the fixture goes.
    RegisterValueArrayDialog({});
    if (TdmDizo27* dm = window->Dm(); dm->cdsMain->Active()) {
      if (dm->cdsFoot->Active()) dm->cdsFoot->Cancel();
      dm->cdsBody1->Cancel();
      dm->cdsMain->Cancel();
    }
    Dizo27Windows50::TearDown();
  }
  void SetSysValues(const char* Sys045, const char* Sys024) {
    window->Broker->SetSysValue("SYS045", Sys045);
    window->Broker->SetSysValue("SYS024", Sys024);
  }
  std::shared_ptr<test::TFakeHostManager> host = std::make_shared<test::TFakeHostManager>();
  std::vector<AnsiString> checks, shown;
};

TEST_F(Dizo27BeforeChange50, TheItemBeforeTheChangeHasNoRelationRow) {
  TDataSet* body = window->Dm()->cdsBody1;
  // Spelling out the first pair lets the list's type be deduced; the bare braces after it have no
  // type of their own.
  for (auto [name, value] :
       {std::pair{"TB104", "FG-1001"}, {"TB108", "250"}, {"TB107", "7"}, {"TB109", "5101"}})
    SetFieldTextQuiet(body->FieldByName(name), value, false);
  // TB107 holds 7 and the row reads 0007, so the version is shown in four digits. Whole lists are
  // compared, so an extra row, such as a relation row, or a changed order fails.
  const struct {
    const char *sys045, *sys024;
    std::vector<AnsiString> rows;
  } cases[] = {
      {"N", "1", {"主件品号=FG-1001", "品名=Name", "规格=Spec", "单位=PCS", "标准批量=250", "版本=0007"}},
      {"Y",
       "2",
       {"主件品号=FG-1001", "品名=Name", "规格=Spec", "单位=PCS", "小单位=BOX", "标准批量=250", "版本=0007",
        "工单别=5101"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SYS045 ") + c.sys045 + ", SYS024 " + c.sys024);
    SetSysValues(c.sys045, c.sys024);
    checks.clear();
    shown.clear();
    window->ShowItemBeforeChange(body->FieldByName("TB104"));
    EXPECT_EQ(checks, (std::vector<AnsiString>{"INVMB 01 FG-1001"}));
    EXPECT_EQ(shown, c.rows);
  }
}

TEST_F(Dizo27BeforeChange50, TheComponentBeforeTheChangeShowsTheInsertPositions) {
  TdmDizo27* dm = window->Dm();
  auto* foot = static_cast<TfrmDizo27FF*>(CreateDizo27FF(window));
  ASSERT_NE(foot, nullptr);
  dm->cdsFoot->Append();
  for (auto [name, value] : {std::pair{"TC004", "0010"},
                             {"TC105", "PU-3006"},
                             {"TC108", "2"},
                             {"TC109", "1"},
                             {"TC115", "N"},
                             {"TC116", "Y"},
                             {"TC121", "R1"},
                             {"TC122", "R2"},
                             {"TC123", "R3"},
                             {"TC124", "R4"},
                             {"TC125", "R5"},
                             {"TC119", "3"},
                             {"TC111", "P01"},
                             {"TC120", "4"}})
    SetFieldTextQuiet(dm->cdsFoot->FieldByName(name), value, false);
  const std::vector<AnsiString> head = {"元件品号=PU-3006", "品    名=Name", "规    格=Spec", "单    位=PCS"};
  const struct {
    const char *sys045, *sys024;
    std::vector<AnsiString> between, after;  // after the unit; after the material type
  } cases[] = {
      {"N", "1", {}, {}},
      {"Y", "2", {"小 单 位=BOX"}, {"工    艺=P01", "投料间距=4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SYS045 ") + c.sys045 + ", SYS024 " + c.sys024);
    SetSysValues(c.sys045, c.sys024);
    checks.clear();
    shown.clear();
    // The field passed is the sequence TC004, yet the item checked is PU-3006 from TC105, the
    // component before the change.
    foot->ShowComponentBeforeChange(dm->cdsFoot->FieldByName("TC004"));
    EXPECT_EQ(checks, (std::vector<AnsiString>{"INVMB 01 PU-3006"}));
    std::vector<AnsiString> captions;
    for (const AnsiString& row : shown) captions.push_back(row.substr(0, row.find('=')));
    std::vector<AnsiString> expected = {"元件品号", "品    名", "规    格", "单    位"};
    if (!c.between.empty()) expected.push_back("小 单 位");
    for (const char* caption :
         {"组成用量", "底    数", "损耗率 %", "生效日期", "失效日期", "可选特性设置", "标准成本计算",
          "插件位置1", "插件位置2", "插件位置3", "插件位置4", "插件位置5", "材料类型"})
      expected.push_back(caption);
    if (!c.after.empty()) expected.insert(expected.end(), {"工    艺", "投料间距"});
    EXPECT_EQ(captions, expected);
    // Fatal because the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(std::vector<AnsiString>(shown.begin(), shown.begin() + 4), head);
    // This is 1 when the small-unit row is there, and it moves every later row down by one.
    // Without it the quantity is row 4, the insert positions are rows 11 to 15 and the material
    // type is row 16, which makes 17 rows; with it and the two process rows there are 20.
    const size_t unit = c.between.size();
    if (unit != 0) {
      EXPECT_EQ(shown[4], c.between[0]);
    }
    EXPECT_EQ(shown[4 + unit], "组成用量=2");
    EXPECT_EQ(shown[11 + unit], "插件位置1=R1");
    EXPECT_EQ(shown[15 + unit], "插件位置5=R5");
    // TC119 holds just the code 3; the row shows the code together with its text.
    EXPECT_EQ(shown[16 + unit], "材料类型=3:供应商供料");
    // In the first case the 17 rows end exactly here, so the remainder must be empty: no process
    // or spacing row.
    EXPECT_EQ(std::vector<AnsiString>(shown.begin() + 17 + unit, shown.end()), c.after);
  }
}

}  // namespace
}  // namespace dizo
