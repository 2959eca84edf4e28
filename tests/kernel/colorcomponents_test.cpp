/*
 * Checks how colour rules read from an XML text become colours on edits and grid cells. A rule set
 * is built from one section, head or body, and bound to the components of a small window; the
 * styles, such as bkcolor=255;bold=Y, come from a dataset whose fields are named like the controls
 * or columns. Edits go through SaveControls, ApplyControlColors and RestoreControls in that order.
 * Grid cells are coloured one draw at a time, on a brush and font handed in, with the style row
 * found by key.
 */
#include "kernel/ColorComponents.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBGrid.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServices.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace dizo::test {

using namespace vcl;

// The inverse takes each of the three colour bytes from 255: 0x123456 gives 0xEDCBA9. System
// colours are turned into RGB first, which is why clWindow, white here, gives clBlack.
TEST(ColorComponents, InverseColorWorksOnRgbValues) {
  struct Case {
    TColor in, out;
  } cases[] = {{clRed, clAqua},        {clWhite, clBlack},  {clBlack, clWhite},
               {0x123456, 0xEDCBA9},   {clWindow, clBlack}, {clBtnFace, InverseColor(ColorToRGB(clBtnFace))},
               {clWindowText, clWhite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(InverseColor(c.in), c.out);
    EXPECT_EQ(InverseColor(c.in) & 0xFF000000, 0);
  }
}

// A style is split at semicolons and each part at its first equals sign, so msg=a=b gives a=b.
// Names have to match whole: neither xbkcolor nor the text bkcolor inside msg answers for bkcolor.
// A missing name, a name without a value and a single quote give the empty string, while two
// quotes come back as they are.
TEST(ColorComponents, StyleValues) {
  struct Case {
    const char* style;
    const char* name;
    const char* value;
  } cases[] = {{"bkcolor=255;colorx=0;bold=Y", "bkcolor", "255"},
               {"bkcolor=255;colorx=0;bold=Y", "colorx", "0"},
               {"bkcolor=255;colorx=0;bold=Y", "bold", "Y"},
               {"bkcolor=255;colorx=0;bold=Y", "italic", ""},
               {"bkcolor=';colorx=5", "bkcolor", ""},
               {"bkcolor='';colorx=5", "bkcolor", "''"},
               {"xbkcolor=1;bkcolor=2", "bkcolor", "2"},
               {"msg=bkcolor=9;bkcolor=3", "bkcolor", "3"},
               {"msg=a=b;bold=N", "msg", "a=b"},
               {"", "bkcolor", ""},
               {"bkcolor", "bkcolor", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " / " + c.name);
    EXPECT_EQ(StyleValue(c.style, c.name), c.value);
  }
}

// The window's components that the rules name.
struct ColourWindow {
  // The form owns the controls created below, so freeing it in the destructor frees them too.
  TForm* form = CreateForm<TForm>(nullptr);
  TEdit* edTA004 = new TEdit(form);
  TEdit* edTA005 = new TEdit(form);
  TEdit* edTA006 = new TEdit(form);
  TwwDBGrid* gdHead = new TwwDBGrid(form);
  TwwDBGrid* gdBody1 = new TwwDBGrid(form);
  ColourWindow() {
    edTA004->SetName("edTA004");
    edTA005->SetName("edTA005");
    edTA006->SetName("edTA006");
    gdHead->SetName("gdHead");
    gdBody1->SetName("gdBody1");
    edTA004->SetColor(clWhite);
    edTA005->SetColor(clBtnFace);
    edTA006->SetColor(clWindow);
    for (TEdit* e : {edTA004, edTA005, edTA006}) e->Font()->SetColor(clWindowText);
  }
  ~ColourWindow() { form->Free(); }
};

// A colour dataset: key columns and one style column per coloured control.
std::unique_ptr<TClientDataSet> ColourData(std::initializer_list<const char*> fields,
                                           std::initializer_list<std::vector<const char*>> rows) {
  auto cds = std::make_unique<TClientDataSet>(nullptr);
  for (const char* f : fields) cds->FieldDefs().Add(f, ftString, 60);
  cds->CreateDataSet();
  for (const auto& row : rows) {
    cds->Append();
    int i = 0;
    // Values go to the fields by position, so a row may hold no more values than there are fields.
    for (const char* v : row) cds->Fields()[i++]->SetAsString(v);
    cds->Post();
  }
  cds->First();
  return cds;
}

// Asks the demo server's SimpleSql counter for NH003 of the demo program's ADMNH row and unpacks
// the one value from the nested array. The objects are destroyed in reverse order, so the services
// go before the database they were given.
AnsiString DemoColourDocument() {
  appserver::testing::DemoDatabase demo;
  auto db = demo.Open();
  appserver::HostServices services(*db, {"admin", appserver::kDemoCompany, appserver::kDemoDatabase});
  Variant rows = services.GetCounter(
      "SimpleSql",
      VarArrayOf({AnsiString("SELECT NH003 FROM ADMNH WHERE NH001='") + appserver::kProgramId + "'"}));
  return VarToStr(rows.GetElement({0}).GetElement({0}));
}

TEST(ColorComponents, RulesOfTheDemoServerBySection) {
  ColourWindow w;
  const AnsiString xml = DemoColourDocument();

  auto head = TColorComponents::CreateFromXml(w.form, "head", xml);
  ASSERT_EQ(head->Count(), 2);  // the disabled rule of edTA005 is left out
  TColorComponent* grid = head->FindRule("gdHead", "");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Component, w.gdHead);
  EXPECT_EQ(grid->Key, "");
  ASSERT_EQ(grid->Conditions()->Count(), 3);
  EXPECT_EQ(grid->Conditions()->GetItem(0)->Value, "BOMTA.TA007='N'");
  EXPECT_EQ(grid->Conditions()->GetItem(0)->ColorX, "255");
  EXPECT_EQ(grid->Conditions()->GetItem(0)->BkColor, "16777215");
  EXPECT_EQ(grid->Conditions()->GetItem(2)->Msg, "紧急变更");
  EXPECT_EQ(head->GetItem(1)->Component, w.edTA004);
  EXPECT_EQ(head->FindRule("edTA005", ""), nullptr);

  // TB004 and TB013 are columns, not components of the window: such a rule takes the body grid as
  // its Component and the column's field name as its Key.
  auto body = TColorComponents::CreateFromXml(w.form, "body", xml);
  ASSERT_EQ(body->Count(), 3);
  struct Expect {
    const char* name;
    const char* key;
  } expected[] = {{"gdBody1", ""}, {"TB004", "TB004"}, {"TB013", "TB013"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(body->GetItem(i)->Name, expected[i].name);
    EXPECT_EQ(body->GetItem(i)->Component, w.gdBody1);
    EXPECT_EQ(body->GetItem(i)->Key, expected[i].key);
  }
  EXPECT_EQ(body->GetItem(0)->Conditions()->GetItem(0)->Msg, "");  // no msg attribute
  // FindRule goes by the component's name and the key, so the rule whose own Name is TB004 is
  // found under gdBody1.
  EXPECT_EQ(body->FindRule("gdBody1", "TB004"), body->GetItem(1));
  EXPECT_EQ(body->FindByField("TB013"), body->GetItem(2));
  // The rule of the whole grid has an empty Key as well, but an empty field name must not find it.
  EXPECT_EQ(body->FindByField(""), nullptr);
  EXPECT_EQ(body->FindByField("TB005"), nullptr);

  // A section with no rules, and a text that is no XML.
  EXPECT_EQ(TColorComponents::CreateFromXml(w.form, "foot", xml)->Count(), 0);
  for (const char* bad : {"<colormanager><head>", "", "colour"}) {
    SCOPED_TRACE(bad);
    try {
      TColorComponents::CreateFromXml(w.form, "head", bad);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "颜色管理xml格式错误");
    }
  }
}

// edNone names no control of ColourWindow, so the steps that use these rules have to get past it.
// The order matters: edTA005 is read back as item 1.
const char* const kControlRules =
    "<colormanager><head>"
    "<component name=\"edTA004\" enable=\"Y\"/><component name=\"edTA005\" enable=\"Y\"/>"
    "<component name=\"edTA006\" enable=\"Y\"/><component name=\"gdHead\" enable=\"Y\"/>"
    "<component name=\"edNone\" enable=\"Y\"/>"
    "</head></colormanager>";

// With bkcolor=255;colorx=255 both colours would be red, so the font takes the inverse, 0xFFFF00,
// which is clAqua. The font is compared with the background in effect: colorx=16777215 without a
// bkcolor meets the edit's own white and turns black. A small y does not switch italic on.
TEST(ColorComponents, ControlStyles) {
  struct Case {
    const char* what;
    const char* style;  // of edTA004 (white)
    TColor color;       // its colour afterwards
    TColor fontColor;   // its font colour afterwards
    TFontStyles fontStyle;
  } cases[] = {
      {"background and equal font: inverse", "bkcolor=255;colorx=255", clRed, clAqua, {}},
      {"background and font", "bkcolor=65535;colorx=16711680", clYellow, clBlue, {}},
      {"quote means not given", "bkcolor=';colorx=255", clWhite, clRed, {}},
      {"font equal to white: inverse", "colorx=16777215", clWhite, clBlack, {}},
      {"bold and italic", "bold=Y;italic=Y", clWhite, clWindowText, {fsBold, fsItalic}},
      {"bold N", "bold=N;italic=y", clWhite, clWindowText, {}},
      {"empty style", "", clWhite, clWindowText, {}},
      {"bad number: own look", "bkcolor=red;colorx=0;bold=Y", clWhite, clWindowText, {fsUnderline}},
      {"bad font number: own look", "bkcolor=255;colorx=12a", clWhite, clWindowText, {fsUnderline}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ColourWindow w;
    // Underline marks the edit's own look. A style that can be read, even an empty one, replaces
    // it; a bad number leaves it and keeps the valid bold=Y from being applied.
    w.edTA004->Font()->SetStyle({fsUnderline});
    auto rules = TColorComponents::CreateFromXml(w.form, "head", kControlRules);
    // The own look has to be saved before colours are applied, since it is what a control falls
    // back to.
    rules->SaveControls();
    auto colours = ColourData({"TA001", "edTA004"}, {{"A", c.style}});
    rules->ApplyControlColors(colours.get());
    EXPECT_EQ(w.edTA004->Color(), c.color);
    EXPECT_EQ(w.edTA004->Font()->Color(), c.fontColor);
    EXPECT_EQ(w.edTA004->Font()->Style(), c.fontStyle);
    // Both sides are turned into RGB because a system colour such as clWindowText differs from an
    // equal RGB value by its flag alone.
    EXPECT_NE(ColorToRGB(w.edTA004->Color()), ColorToRGB(w.edTA004->Font()->Color()));
  }
}

TEST(ColorComponents, OnlyPlainWindowColoursTakeABackgroundAndRestoreBringsTheOwnLookBack) {
  ColourWindow w;
  auto rules = TColorComponents::CreateFromXml(w.form, "head", kControlRules);
  rules->SaveControls();
  EXPECT_EQ(rules->GetItem(1)->SavedColor, clBtnFace);
  auto colours =
      ColourData({"edTA004", "edTA005", "edTA006", "gdHead"},
                 {{"bkcolor=255", "bkcolor=255;colorx=255", "bkcolor=65535;bold=Y", "bkcolor=255"}});
  TColor gridColor = w.gdHead->Color();
  rules->ApplyControlColors(colours.get());
  EXPECT_EQ(w.edTA004->Color(), clRed);
  EXPECT_EQ(w.edTA005->Color(), clBtnFace);  // a read-only look stays
  // Background and font are both given as 255, yet the font is not inverted: the edit kept
  // clBtnFace, and red differs from that.
  EXPECT_EQ(w.edTA005->Font()->Color(), clRed);
  EXPECT_EQ(w.edTA006->Color(), clYellow);  // clWindow is a plain window colour
  EXPECT_EQ(w.gdHead->Color(), gridColor);  // grids colour their cells instead

  rules->RestoreControls();
  EXPECT_EQ(w.edTA004->Color(), clWhite);
  EXPECT_EQ(w.edTA005->Font()->Color(), clWindowText);
  EXPECT_EQ(w.edTA006->Color(), clWindow);
  EXPECT_EQ(w.edTA006->Font()->Style(), TFontStyles{});

  // No colour data, or a closed dataset, leaves the colours alone.
  rules->ApplyControlColors(nullptr);
  colours->Close();
  rules->ApplyControlColors(colours.get());
  EXPECT_EQ(w.edTA004->Color(), clWhite);
}

// The body grid with a whole-row rule, a column rule and a rule that fails.
struct GridCase {
  // Declared first so that it is destroyed last: the rules point at its grids.
  ColourWindow w;
  std::unique_ptr<TColorComponents> rules;
  std::unique_ptr<TClientDataSet> body = ColourData({"TB003", "TB004", "TB013"}, {{"0001", "P1", "N"}});
  TBrush brush;
  TFont font;
  explicit GridCase(const char* xml) { rules = TColorComponents::CreateFromXml(w.form, "body", xml); }
  void Reset() {
    brush.SetColor(clWhite);
    font.SetColor(clBlack);
    font.SetStyle({});
  }
  // Draws one cell of gdBody1 from a reset brush and font and returns the answer of
  // ApplyGridColors. The key is looked up in TB003 of the colour data; the comma that ends the
  // field list is allowed.
  bool Draw(const char* field, TDataSet* colours, const char* key = "0001") {
    Reset();
    return rules->ApplyGridColors(w.gdBody1, body->FieldByName(field), &brush, &font, colours, Variant(key),
                                  "TB003,");
  }
};

const char* const kBodyRules =
    "<colormanager><body>"
    "<component name=\"gdBody1\" enable=\"Y\"/><component name=\"TB004\" enable=\"Y\"/>"
    "</body></colormanager>";

TEST(ColorComponents, GridCellsByColumnAndRow) {
  GridCase g(kBodyRules);
  // The wanted row is the second one, while the dataset stands on the first: the style has to be
  // found by key, not read from the current row.
  auto colours =
      ColourData({"TB003", "gdBody1", "TB004"},
                 {{"0002", "bkcolor=1", "bkcolor=2"},
                  {"0001", "bkcolor=65535;colorx=255;bold=Y", "bkcolor=16711680;colorx=16711680;italic=Y"}});
  // The column rule colours its own column; the row rule stays out of it.
  EXPECT_TRUE(g.Draw("TB004", colours.get()));
  EXPECT_EQ(g.brush.Color(), clBlue);
  // 16711680 is 0xFF0000, and its inverse 0x00FFFF is clYellow.
  EXPECT_EQ(g.font.Color(), clYellow);  // equal to the brush: inverse
  EXPECT_EQ(g.font.Style(), TFontStyles{fsItalic});
  // Any other column takes the row rule.
  EXPECT_TRUE(g.Draw("TB013", colours.get()));
  EXPECT_EQ(g.brush.Color(), clYellow);
  EXPECT_EQ(g.font.Color(), clRed);
  EXPECT_EQ(g.font.Style(), TFontStyles{fsBold});
  // A row the colour data does not hold is drawn as it was.
  EXPECT_TRUE(g.Draw("TB013", colours.get(), "0009"));
  // A key that is not found is no failure: the answer is true and the cell stays black on white.
  EXPECT_EQ(g.brush.Color(), clWhite);
  EXPECT_EQ(g.font.Color(), clBlack);
  // Another grid is not coloured by these rules.
  g.Reset();
  EXPECT_TRUE(g.rules->ApplyGridColors(g.w.gdHead, g.body->FieldByName("TB013"), &g.brush, &g.font,
                                       colours.get(), Variant("0001"), "TB003"));
  EXPECT_EQ(g.brush.Color(), clWhite);

  // Without a field named like the grid there is no row colour.
  auto columnsOnly = ColourData({"TB003", "TB004"}, {{"0001", "bkcolor=255"}});
  // A missing field for the row rule is passed over with true; for a column rule it counts as a
  // failure, as the next test shows.
  EXPECT_TRUE(g.Draw("TB013", columnsOnly.get()));
  EXPECT_EQ(g.brush.Color(), clWhite);
  EXPECT_TRUE(g.Draw("TB004", columnsOnly.get()));
  EXPECT_EQ(g.brush.Color(), clRed);
  // Empty styles and quotes change nothing.
  auto blank = ColourData({"TB003", "gdBody1", "TB004"}, {{"0001", "", "bkcolor='"}});
  EXPECT_TRUE(g.Draw("TB013", blank.get()));
  EXPECT_TRUE(g.Draw("TB004", blank.get()));
  EXPECT_EQ(g.brush.Color(), clWhite);
}

TEST(ColorComponents, AFailingGridRuleReportsFalseAndLeavesTheCell) {
  GridCase g(kBodyRules);
  // bkcolor=255 can be read and colorx=blue cannot, so both have to be read before the brush is
  // changed, or the cell would be left half coloured.
  auto colours =
      ColourData({"TB003", "TB004", "gdBody1"}, {{"0001", "bkcolor=255;colorx=blue", "bkcolor=65535"}});
  EXPECT_FALSE(g.Draw("TB004", colours.get()));
  // The bad style changed nothing of the cell.
  EXPECT_EQ(g.brush.Color(), clWhite);
  EXPECT_EQ(g.font.Color(), clBlack);
  // The row rule of the other columns is not touched by it.
  EXPECT_TRUE(g.Draw("TB013", colours.get()));
  EXPECT_EQ(g.brush.Color(), clYellow);

  GridCase row(
      "<colormanager><body>"
      "<component name=\"gdBody1\" enable=\"Y\"/><component name=\"gdBody1\" enable=\"Y\"/>"
      "</body></colormanager>");
  auto bad = ColourData({"TB003", "gdBody1"}, {{"0001", "bkcolor=x1"}});
  EXPECT_FALSE(row.Draw("TB013", bad.get()));
  EXPECT_EQ(row.brush.Color(), clWhite);
  // Key values that do not match the key fields fail only that cell.
  EXPECT_FALSE(row.rules->ApplyGridColors(row.w.gdBody1, row.body->FieldByName("TB013"), &row.brush,
                                          &row.font, bad.get(), Variant("0001"), "TB003,NOSUCH"));

  // A column rule whose column the colour data lacks fails that cell; the
  // row rule still colours it.
  auto rowOnly = ColourData({"TB003", "gdBody1"}, {{"0001", "bkcolor=65535"}});
  GridCase keyed(
      "<colormanager><body>"
      "<component name=\"TB013\" enable=\"Y\"/><component name=\"gdBody1\" enable=\"Y\"/>"
      "</body></colormanager>");
  // TB013 has its own rule, so the row style does not step in and the cell stays white. TB004 has
  // no rule in this set and takes the row's 65535, yellow.
  EXPECT_FALSE(keyed.Draw("TB013", rowOnly.get()));
  EXPECT_EQ(keyed.brush.Color(), clWhite);
  EXPECT_TRUE(keyed.Draw("TB004", rowOnly.get()));
  EXPECT_EQ(keyed.brush.Color(), clYellow);
}

}  // namespace dizo::test
