/*
 * Checks how an XML document of user settings is loaded, searched and applied to a document
 * window. Most tests build a small document with DocOf and Setting, apply it to a fresh TestWindow
 * and read the controls, dataset fields or field order back. Components are matched to settings by
 * name, grid columns by the section of the grid and the field ID. Default values go into the
 * current record, so the dataset has to be in Append before they are applied. The last two tests
 * use the demo database's stored document and compare repeated loads of one text with an
 * independent parse.
 */
#include "kernel/MT_Doc.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBGrid.h"
#include "standins/appserver/DemoData.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace dizo::test {

using namespace vcl;

// The grid package's data-aware combo box as the customisation sees it: a
// combo named by its class, with Items, DataSource and DataField.
class TwwDBComboBox : public TCustomComboBox {
  // IsGridComboBox is expected to accept this class and to refuse a plain TComboBox, so the class
  // name given here matters to the tests of Items and defaults.
  VCL_CLASS(TwwDBComboBox, TCustomComboBox)
  explicit TwwDBComboBox(TComponent* owner) : TCustomComboBox(owner) {}
  TDataSource* DataSource = nullptr;
  AnsiString DataField;
};
VCL_IMPLEMENT_CLASS(TwwDBComboBox)
VCL_PUBLISHED(TwwDBComboBox) {
  // Published properties can be reached by name, without knowing this class, which is declared
  // here in the test.
  Prop("DataSource", &TwwDBComboBox::DataSource);
  Prop("DataField", &TwwDBComboBox::DataField);
}

// A document window with a head and a foot panel, a head page control, an
// edit, a label, combo boxes of both kinds and a body grid over a dataset.
struct TestWindow {
  // The form must stay the first member: each initialiser below passes it as owner, and members
  // are initialised in the order of their declaration.
  TForm* form = CreateForm<TForm>(nullptr);
  TPanel* pnlHead = new TPanel(form);
  TPanel* pnlFoot = new TPanel(form);
  TPageControl* pgHead = new TPageControl(form);
  TTabSheet* tbsBase = new TTabSheet(form);
  TTabSheet* tbsUDF = new TTabSheet(form);
  TTabSheet* tbsOther = new TTabSheet(form);
  TEdit* edTA005 = new TEdit(form);
  TLabel* lbTA005 = new TLabel(form);
  TwwDBComboBox* cboUDF03 = new TwwDBComboBox(form);
  TwwDBComboBox* cboTA004 = new TwwDBComboBox(form);
  TComboBox* cboUDF04 = new TComboBox(form);
  TClientDataSet* cdsMain = new TClientDataSet(form);
  TDataSource* dsMain = new TDataSource(form);
  TClientDataSet* cdsBody1 = new TClientDataSet(form);
  TDataSource* dsBody1 = new TDataSource(form);
  TwwDBGrid* gdBody1 = new TwwDBGrid(form);

  TestWindow() {
    // Settings find their component by its name, so everything is named before a document is
    // applied. The form's own name counts as well: a Component with the ID frmDizo27 sets the
    // form's caption.
    form->SetName("frmDizo27");
    auto name = [](TComponent* c, const char* n) { c->SetName(n); };
    name(pnlHead, "pnlHead");
    name(pnlFoot, "pnlFoot");
    name(pgHead, "pgHead");
    name(tbsBase, "tbsBase");
    name(tbsUDF, "tbsUDF");
    name(tbsOther, "tbsOther");
    name(edTA005, "edTA005");
    name(lbTA005, "lbTA005");
    name(cboUDF03, "cboUDF03");
    name(cboTA004, "cboTA004");
    name(cboUDF04, "cboUDF04");
    name(cdsMain, "cdsMain");
    name(dsMain, "dsMain");
    name(cdsBody1, "cdsBody1");
    name(dsBody1, "dsBody1");
    name(gdBody1, "gdBody1");
    for (TControl* c : std::initializer_list<TControl*>{pnlHead, pnlFoot, pgHead}) c->SetParent(form);
    // Pages can be addressed by name or by caption, so the captions differ from the names; a test
    // that wants a clash sets one up itself.
    tbsBase->SetCaption("基本");
    tbsUDF->SetCaption("自定义");
    tbsOther->SetCaption("Other");
    for (TTabSheet* s : {tbsBase, tbsUDF, tbsOther}) s->SetPageControl(pgHead);
    // All five controls start on tbsBase, so a parent of tbsBase after applying means that the
    // control was not moved.
    for (TControl* c : std::initializer_list<TControl*>{edTA005, lbTA005, cboUDF03, cboTA004, cboUDF04})
      c->SetParent(tbsBase);
    // Defaults are written only for combo boxes placed to the right of the left edge; at Left 0
    // these two would be skipped.
    cboUDF03->SetLeft(80);
    cboTA004->SetLeft(80);

    // The field definitions have to be complete before CreateDataSet, which makes the fields from
    // them. The names match the ends of the control names, such as UDF03 for cboUDF03, but the
    // binding itself is made by DataSource and DataField below.
    TFieldDefs& h = cdsMain->FieldDefs();
    h.Add("TA001", ftString, 4);
    h.Add("TA004", ftString, 1);
    h.Add("UDF03", ftString, 20);
    h.Add("TA006", ftMemo);
    cdsMain->CreateDataSet();
    dsMain->SetDataSet(cdsMain);
    cboUDF03->DataSource = dsMain;
    cboUDF03->DataField = "UDF03";
    cboTA004->DataSource = dsMain;
    cboTA004->DataField = "TA004";

    // Eleven TB fields, two UDF fields and one memo give 14 columns, with positions 0 to 13; the
    // test of column positions counts on this number and order.
    TFieldDefs& b = cdsBody1->FieldDefs();
    for (const char* f : {"TB003", "TB004", "TB005", "TB006", "TB007", "TB008", "TB009", "TB010", "TB011",
                          "TB012", "TB013", "UDF01", "UDF02"})
      b.Add(f, ftString, 20);
    b.Add("TBC01", ftMemo);
    cdsBody1->CreateDataSet();
    dsBody1->SetDataSet(cdsBody1);
    gdBody1->SetDataSource(dsBody1);
  }
  // The form has no owner and is freed here; the components made with it as owner go with it.
  ~TestWindow() { form->Free(); }

  // Column positions show up as the order of the dataset's fields, so the order is read there and
  // not from the grid.
  std::vector<AnsiString> BodyFieldOrder() const {
    std::vector<AnsiString> names;
    for (TField* f : cdsBody1->Fields()) names.push_back(f->FieldName);
    return names;
  }
};

// Grid sections go next to Components under the root, not inside it. Both arguments are pasted in
// as XML without escaping, so the caller must pass well-formed elements.
std::unique_ptr<TMT_Doc> DocOf(const AnsiString& components, const AnsiString& sections = "") {
  return TMT_Doc::CreateFromXml("<MT_User CompanyID=\"01\" ProgID=\"DIZO27\"><Components>" + components +
                                "</Components>" + sections + "</MT_User>");
}

// Each call makes a Component element of its own, so joining two calls with the same ID gives two
// elements, not one with two settings. The value is not escaped.
AnsiString Setting(const char* id, const char* name, const AnsiString& value) {
  return AnsiString("<Component ID=\"") + id + "\"><" + name + ">" + value + "</" + name + "></Component>";
}

TEST(MTDoc, EmptyDocumentHasTheUserElementWithEmptyComponents) {
  TMT_Doc doc;
  ASSERT_NE(doc.DocumentElement(), nullptr);
  EXPECT_EQ(doc.DocumentElement()->nodeName(), "MT_User");
  EXPECT_EQ(VarToStr(doc.DocumentElement()->getAttribute("CompanyID")), "");
  // A missing attribute would give Null, so this tells an attribute that is present but empty from
  // one that is absent; the text comparison above could not be relied on for that.
  EXPECT_FALSE(VarIsNull(doc.DocumentElement()->getAttribute("ProgID")));
  ASSERT_NE(doc.Components(), nullptr);
  EXPECT_EQ(doc.Components()->nodeName(), "Components");
  EXPECT_FALSE(doc.Components()->hasChildNodes());
  AnsiString xml = doc.Xml();
  EXPECT_NE(xml.find("encoding=\"GB2312\""), AnsiString::npos);
  EXPECT_NE(xml.find("<!-- VavudoERP用户设置 -->"), AnsiString::npos);
}

TEST(MTDoc, LoadXmlFindsOrCreatesComponentsAndRefusesMalformedText) {
  TMT_Doc doc;
  // The root has a grid section but no Components element, so loading must add one, and it must
  // come last, behind what was already there.
  doc.LoadXml("<MT_User CompanyID=\"01\"><gdBody1/></MT_User>");
  ASSERT_NE(doc.Components(), nullptr);
  EXPECT_EQ(doc.Components()->parentNode(), doc.DocumentElement());
  EXPECT_EQ(doc.DocumentElement()->lastChild(), doc.Components());

  doc.LoadXml("<MT_User><Components><Component ID=\"a\"/></Components></MT_User>");
  EXPECT_EQ(doc.ListIds("Components/Component"), "a");
  // Four ways to be malformed: crossed tags, empty text, no markup and two root elements. All go
  // through the same object, so each failure also shows that the one before left the loaded
  // document in place.
  for (const char* bad : {"<MT_User><Components></MT_User>", "", "not xml at all", "<a/><b/>"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(doc.LoadXml(bad), EOleException);
    // The document it had is kept.
    EXPECT_EQ(doc.ListIds("Components/Component"), "a");
  }
  EXPECT_THROW(TMT_Doc::CreateFromXml("<MT_User>"), EOleException);
}

TEST(MTDoc, BooleanSettingTexts) {
  // Only n, false and 0 hide, in either case and as the whole text. Anything else shows: "no" is
  // not "n", "FALSE0" is not "FALSE", and both the empty text and "-1" count as true.
  struct Case {
    const char* text;
    bool visible;
  } cases[] = {{"n", false},   {"N", false}, {"FALSE", false}, {"false", false},
               {"0", false},   {"no", true}, {"", true},       {"Y", true},
               {"True", true}, {"1", true},  {"FALSE0", true}, {"-1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TestWindow w;
    // One text drives three targets that must agree: Visible on an edit, DCVisible on a page,
    // where it shows as TabVisible, and DCVisible on a label.
    auto doc = DocOf(Setting("edTA005", "Visible", c.text) + Setting("tbsOther", "DCVisible", c.text) +
                     Setting("lbTA005", "DCVisible", c.text));
    doc->ApplyToForm(w.form);
    EXPECT_EQ(w.edTA005->Visible(), c.visible);
    EXPECT_EQ(w.tbsOther->TabVisible(), c.visible);
    EXPECT_EQ(w.lbTA005->Visible(), c.visible);
  }
}

TEST(MTDoc, PropertiesByKindAndDocumentOrder) {
  TestWindow w;
  // Settings that do not fit are passed over without an error: Items on an edit, an unknown
  // property, and a component the window does not have. DisplayLabel on a label ends up as its
  // Caption.
  auto doc = DocOf(
      "<Component ID=\"edTA005\"><Left>120</Left><Width>66</Width><Hint>原因</Hint>"
      "<CharCase>ecUpperCase</CharCase>"
      "<Items>ignored</Items><NoSuchProperty>1</NoSuchProperty></Component>"
      "<Component ID=\"pnlFoot\"><Align>alBottom</Align><Align>alTop</Align></Component>"
      "<Component ID=\"frmDizo27\"><Caption>工程变更单</Caption></Component>"
      "<Component ID=\"lbTA005\"><DisplayLabel>变更原因</DisplayLabel></Component>"
      "<Component ID=\"edMissing\"><Left>5</Left></Component>");
  doc->ApplyToForm(w.form);
  EXPECT_EQ(w.edTA005->Left(), 120);
  EXPECT_EQ(w.edTA005->Width(), 66);
  EXPECT_EQ(w.edTA005->Hint(), "原因");
  EXPECT_EQ(w.edTA005->CharCase, ecUpperCase);
  EXPECT_EQ(w.pnlFoot->Align(), alTop);  // the later setting wins
  EXPECT_EQ(w.form->Caption(), "工程变更单");
  EXPECT_EQ(w.lbTA005->Caption(), "变更原因");
}

TEST(MTDoc, BadSettingValuesRaise) {
  // A known property with an unusable value raises, unlike an unknown property, which is skipped.
  // Enumerations are read by name, so "1" is refused for CharCase, and an empty Left is an error
  // and not zero.
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"Left", "abc"}, {"Left", ""}, {"CharCase", "1"}, {"Align", "alNowhere"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    TestWindow w;
    auto doc = DocOf(Setting("edTA005", c.name, c.value));
    EXPECT_THROW(doc->ApplyToForm(w.form), Exception);
  }
}

TEST(MTDoc, ParentMovesToPanelsAndPages) {
  // The panels answer to an English and a Chinese word each; other values are looked up among the
  // pages by name or caption. Case matters, so "tail" matches neither the foot panel nor a page,
  // and like "Nowhere" it leaves the edit on tbsBase.
  struct Case {
    const char* value;
    const char* parent;  // the name of the expected parent
  } cases[] = {{"Header", "pnlHead"}, {"单头", "pnlHead"},    {"Tail", "pnlFoot"},
               {"单尾", "pnlFoot"},   {"tbsUDF", "tbsUDF"},   {"Other", "tbsOther"},
               {"自定义", "tbsUDF"},  {"Nowhere", "tbsBase"}, {"tail", "tbsBase"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TestWindow w;
    DocOf(Setting("edTA005", "Parent", c.value))->ApplyToForm(w.form);
    ASSERT_NE(w.edTA005->Parent(), nullptr);
    EXPECT_EQ(w.edTA005->Parent()->Name(), c.parent);
  }
}

TEST(MTDoc, ParentByPageMatchesNameOrCaptionLastOneWins) {
  TestWindow w;
  // tbsOther's caption is the name of tbsUDF: both match, the later page wins.
  w.tbsOther->SetCaption("tbsUDF");
  DocOf(Setting("edTA005", "Parent", "tbsUDF"))->ApplyToForm(w.form);
  EXPECT_EQ(w.edTA005->Parent(), w.tbsOther);

  // Without the head page control a page value moves nothing.
  TestWindow bare;
  // "Other" is still the caption of tbsOther, so a move would be possible if pages were searched
  // in any page control; renaming this one shows that it is found by its name.
  bare.pgHead->SetName("pgOther");
  DocOf(Setting("edTA005", "Parent", "Other"))->ApplyToForm(bare.form);
  EXPECT_EQ(bare.edTA005->Parent(), bare.tbsBase);
}

TEST(MTDoc, ItemsOnlyForUserDefinedComboBoxesOfTheGridPackage) {
  TestWindow w;
  w.cboTA004->Items()->SetText("keep");
  w.cboUDF04->Items()->SetText("keep");
  // Each box fails a different condition: cboTA004 is of the right class but not a UDF field, and
  // cboUDF04 has a UDF name but is a plain combo box. Only cboUDF03 meets both.
  DocOf(Setting("cboUDF03", "Items", "A\r\n1\nB\rC") + Setting("cboTA004", "Items", "A\r\n1") +
        Setting("cboUDF04", "Items", "A\r\n1"))
      ->ApplyToForm(w.form);
  ASSERT_EQ(w.cboUDF03->Items()->Count(), 1);
  // CR LF, a lone LF and a lone CR each end up as one tab, so the four parts become a single item
  // and not four.
  EXPECT_EQ(w.cboUDF03->Items()->Strings(0), "A\t1\tB\tC");
  EXPECT_EQ(w.cboTA004->Items()->Strings(0), "keep");
  EXPECT_EQ(w.cboUDF04->Items()->Strings(0), "keep");
  EXPECT_TRUE(IsGridComboBox(w.cboUDF03));
  EXPECT_FALSE(IsGridComboBox(w.cboUDF04));
}

TEST(MTDoc, ComboDefaultsWriteOnlyIntoPlacedVisibleWritableFields) {
  TestWindow w;
  // The tag is also found in lower case, and the empty DefaultText that follows "Y" does not wipe
  // it out.
  auto doc = DocOf(
      "<Component ID=\"cboUDF03\"><defaulttext>甲</defaulttext></Component>"
      "<Component ID=\"cboTA004\"><DefaultText>Y</DefaultText><DefaultText></DefaultText></Component>");
  // The defaults are values of a record, so one must be open for editing; Cancel then drops it
  // without posting.
  w.cdsMain->Append();
  doc->ApplyComboDefaults(w.form);
  EXPECT_EQ(w.cdsMain->FieldByName("UDF03")->AsString(), "甲");
  EXPECT_EQ(w.cdsMain->FieldByName("TA004")->AsString(), "Y");
  w.cdsMain->Cancel();

  // Each change spoils one condition for cboUDF03 alone. TA004 must still get its "Y", which shows
  // that a skipped box does not stop the ones after it.
  struct Case {
    const char* what;
    std::function<void(TestWindow&)> change;
  } cases[] = {{"hidden", [](TestWindow& t) { t.cboUDF03->SetVisible(false); }},
               {"off to the left", [](TestWindow& t) { t.cboUDF03->SetLeft(-1000); }},
               {"at the left edge", [](TestWindow& t) { t.cboUDF03->SetLeft(0); }},
               {"unbound", [](TestWindow& t) { t.cboUDF03->DataSource = nullptr; }},
               {"read-only", [](TestWindow& t) { t.cdsMain->FieldByName("UDF03")->ReadOnly = true; }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow t;
    c.change(t);
    t.cdsMain->Append();
    doc->ApplyComboDefaults(t.form);
    EXPECT_TRUE(t.cdsMain->FieldByName("UDF03")->IsNull());
    EXPECT_EQ(t.cdsMain->FieldByName("TA004")->AsString(), "Y");
    t.cdsMain->Cancel();
  }
}

TEST(MTDoc, GridDefaultsOfUserDefinedComboFields) {
  TestWindow w;
  // UDF01 is the one entry that meets every condition. UDF02 is not a Combo, TB004 is not a UDF
  // field, and UDF99 is not in the dataset, which is passed over without an error.
  auto doc =
      DocOf("",
            "<gdBody1>"
            "<Field ID=\"UDF01\"><ControlType>Combo</ControlType><DefaultText> A1 </DefaultText></Field>"
            "<Field ID=\"UDF02\"><ControlType>Edit</ControlType><DefaultText>B</DefaultText></Field>"
            "<Field ID=\"TB004\"><ControlType>Combo</ControlType><DefaultText>C</DefaultText></Field>"
            "<Field ID=\"UDF99\"><ControlType>Combo</ControlType><DefaultText>D</DefaultText></Field>"
            "</gdBody1>");
  w.cdsBody1->Append();
  doc->ApplyGridDefaults(w.gdBody1);
  EXPECT_EQ(w.cdsBody1->FieldByName("UDF01")->AsString(), " A1 ");  // untrimmed
  EXPECT_TRUE(w.cdsBody1->FieldByName("UDF02")->IsNull());
  EXPECT_TRUE(w.cdsBody1->FieldByName("TB004")->IsNull());
  w.cdsBody1->Cancel();

  // The last case leaves the field alone and renames the grid: ApplyGridDefaults takes the section
  // from the grid's own name, whereas ApplyToGridFields is given it as an argument.
  struct Case {
    const char* what;
    std::function<void(TestWindow&)> change;
  } cases[] = {{"hidden field", [](TestWindow& t) { t.cdsBody1->FieldByName("UDF01")->Visible = false; }},
               {"read-only field", [](TestWindow& t) { t.cdsBody1->FieldByName("UDF01")->ReadOnly = true; }},
               {"grid of another name", [](TestWindow& t) { t.gdBody1->SetName("gdOther"); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow t;
    c.change(t);
    t.cdsBody1->Append();
    doc->ApplyGridDefaults(t.gdBody1);
    EXPECT_TRUE(t.cdsBody1->FieldByName("UDF01")->IsNull());
    t.cdsBody1->Cancel();
  }

  TestWindow blank;
  blank.cdsBody1->Append();
  // A default of blanks alone counts as none and leaves the field null, although the blanks around
  // "A1" above were kept.
  DocOf("",
        "<gdBody1><Field ID=\"UDF01\"><ControlType>Combo</ControlType><DefaultText>  </DefaultText>"
        "</Field></gdBody1>")
      ->ApplyGridDefaults(blank.gdBody1);
  EXPECT_TRUE(blank.cdsBody1->FieldByName("UDF01")->IsNull());
}

TEST(MTDoc, GridFieldSettingsAndLabels) {
  TestWindow w;
  // TB004 appears twice and the first element counts, the opposite of repeated settings inside one
  // Component, where the last wins. The Column element for TB006 stands before its Field element
  // and must not be taken for it.
  auto doc =
      DocOf("",
            "<gdBody1>"
            "<Field ID=\"TB004\"><DisplayLabel>主件</DisplayLabel><DisplayWidth>12</DisplayWidth></Field>"
            "<Field ID=\"TB005\"><Visible>N</Visible></Field>"
            "<Field ID=\"TBC01\"><DisplayLabel>备注</DisplayLabel><Visible>N</Visible></Field>"
            "<Field ID=\"NOSUCH\"><DisplayLabel>x</DisplayLabel></Field>"
            "<Column ID=\"TB006\"><DisplayLabel>not a field</DisplayLabel></Column>"
            "<Field ID=\"TB004\"><DisplayLabel>second of its ID</DisplayLabel></Field>"
            "<Field ID=\"TB006\"><DisplayLabel>元件</DisplayLabel></Field>"
            "</gdBody1>");
  doc->ApplyToGridFields(w.gdBody1, "gdBody1");
  TField* tb004 = w.cdsBody1->FieldByName("TB004");
  EXPECT_EQ(tb004->DisplayLabel(), "主件") << "the first element of an ID";
  EXPECT_EQ(w.cdsBody1->FieldByName("TB006")->DisplayLabel(), "元件") << "only Field elements";
  EXPECT_EQ(tb004->DisplayWidth(), 12);
  EXPECT_FALSE(w.cdsBody1->FieldByName("TB005")->Visible);
  // Memo fields take no settings.
  EXPECT_EQ(w.cdsBody1->FieldByName("TBC01")->DisplayLabel(), "TBC01");
  EXPECT_TRUE(w.cdsBody1->FieldByName("TBC01")->Visible);

  // A missing section changes nothing.
  doc->ApplyToGridFields(w.gdBody1, "gdOther");
  EXPECT_EQ(w.BodyFieldOrder().front(), "TB003");
}

TEST(MTDoc, ColumnPositionsInNumericOrder) {
  TestWindow w;
  // The result is as if the four fields were taken out and put back by rising index among the ten
  // left, TB005 to TB013 and TBC01: UDF02 at 1, TB003 at 2, TB004 at 10, and UDF01, whose 99 is
  // too large, at the end. Sorted as text, 10 would come before 2, and TB003 going in afterwards
  // would push TB004 on to 11.
  DocOf("",
        "<gdBody1>"
        "<Field ID=\"TB003\"><Index>2</Index></Field>"
        "<Field ID=\"TB004\"><Index>10</Index></Field>"
        "<Field ID=\"UDF02\"><Index>1</Index></Field>"
        "<Field ID=\"UDF01\"><Index>99</Index></Field>"
        "</gdBody1>")
      ->ApplyToGridFields(w.gdBody1, "gdBody1");
  std::vector<AnsiString> order = w.BodyFieldOrder();
  ASSERT_EQ(order.size(), 14u);
  EXPECT_EQ(order[1], "UDF02");
  EXPECT_EQ(order[2], "TB003");
  EXPECT_EQ(order[10], "TB004");
  EXPECT_EQ(order[13], "UDF01");  // past the end: last
  // The others keep their order around them.
  EXPECT_EQ(order[0], "TB005");
  EXPECT_EQ(order[3], "TB006");
  EXPECT_EQ(order[12], "TBC01");

  TestWindow bad;
  // An index that is not a number raises instead of being ignored.
  EXPECT_THROW(DocOf("", "<gdBody1><Field ID=\"TB003\"><Index>two</Index></Field></gdBody1>")
                   ->ApplyToGridFields(bad.gdBody1, "gdBody1"),
               EConvertError);
}

TEST(MTDoc, ValuesByIdIncludingQuotes) {
  // An apostrophe or a bracket in an ID would upset a search path that had the ID pasted into it,
  // so these IDs must be matched literally: TB'004 is found, TB004 is not. A missing element, ID
  // or section gives an empty text.
  auto doc = DocOf(Setting("ed'UDF01]", "DataSource", "Custom") + Setting("edTA005", "DataSource", "INVMB"),
                   "<gdBody1><Field ID=\"TB'004\"><F2Field>MB001</F2Field></Field></gdBody1>");
  EXPECT_EQ(doc->GetComponentValue("ed'UDF01]", "DataSource"), "Custom");
  EXPECT_EQ(doc->GetComponentValue("edTA005", "DataSource"), "INVMB");
  EXPECT_EQ(doc->GetComponentValue("edTA005", "RefFileID"), "");
  EXPECT_EQ(doc->GetComponentValue("edNone", "DataSource"), "");
  EXPECT_EQ(doc->GetFieldValue("gdBody1", "TB'004", "F2Field"), "MB001");
  EXPECT_EQ(doc->GetFieldValue("gdBody1", "TB004", "F2Field"), "");
  EXPECT_EQ(doc->GetFieldValue("gdNone", "TB'004", "F2Field"), "");

  // Asked to create, the lookup adds the element with its ID once.
  auto made = TMT_Doc::FindChild(doc->Components(), "Component", "it's", true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(VarToStr(made->getAttribute("ID")), "it's");
  // The second call asks to create as well but must return the same element, so creating happens
  // only when nothing matches.
  EXPECT_EQ(TMT_Doc::FindChild(doc->Components(), "Component", "it's", true), made);
  // The IDs are cut to their last five characters: ed'UDF01] gives DF01], and it's, with four,
  // stays whole.
  EXPECT_EQ(doc->ListIds("Components/Component"), "DF01],TA005,it's");
}

TEST(MTDoc, ListIdsGivesTheLastFiveCharacters) {
  // Cutting to five characters drops the control's prefix, so edUDF01 gives UDF01; a longer name
  // loses part of itself too, as cboTB104G gives B104G.
  auto doc = DocOf(
      "<Component ID=\"edUDF01\"/><Component ID=\"edUDF02\"><Required>-1</Required></Component>"
      "<Component ID=\"cboTB104G\"/>");
  EXPECT_EQ(doc->ListIds("Components/Component"), "UDF01,UDF02,B104G");
  // The argument is a path with conditions, here choosing the components whose Required child is
  // -1; a path that selects nothing gives an empty list.
  EXPECT_EQ(doc->ListIds("Components/*[Required='-1']"), "UDF02");
  EXPECT_EQ(doc->ListIds("Components/Nothing"), "");
}

TEST(MTDoc, ReadXmlValue) {
  const AnsiString xml =
      "<answer><head code=\"0\" note=\"\"><text>完成</text></head><row/><row id=\"7\"/></answer>";
  // Blanks around the attribute name are ignored, and a name of blanks alone asks for the
  // element's text. An attribute that is present but empty gives the empty text; the default is
  // for a missing attribute or node. For "row" the first element has no id, so the 7 comes from
  // the second.
  struct Case {
    const char* path;
    const char* attr;
    const char* expected;
  } cases[] = {{"head", "code", "0"},    {"head", " code ", "0"},    {"head", "note", ""},
               {"head", "none", "dflt"}, {"head/text", "", "完成"},  {"head/text", "  ", "完成"},
               {"missing", "", "dflt"},  {"missing", "code", "dflt"},
               // The first of the nodes the path selects that has the attribute.
               {"row", "id", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + "@" + c.attr);
    // Starting from a value that no case expects shows that the result is written on every path,
    // the default included.
    AnsiString result = "untouched";
    ReadXmlValue(xml, c.path, c.attr, "dflt", result);
    EXPECT_EQ(result, c.expected);
  }
  AnsiString result;
  EXPECT_THROW(ReadXmlValue("<answer>", "head", "", "d", result), EOleException);
  EXPECT_THROW(LoadXmlText("<a></b>"), EOleException);
  EXPECT_EQ(LoadXmlText("<a>1</a>")->documentElement()->text(), "1");
}

}  // namespace dizo::test

namespace dizo::test {

// The demo company's customisation of the change order, as stored on the
// server, applied to a window with the change order's component names.
TEST(MTDoc, TheDemoServersDocumentOnAChangeOrderWindow) {
  // The customisation is read from the database the demo server uses, so a change to the demo data
  // can break the expectations below without any change to the document code.
  appserver::testing::DemoDatabase demo;
  auto db = demo.Open();
  auto rows = db->Query("SELECT UF002 FROM ADMUF WHERE COMPANY=? AND UF001=?",
                        {appserver::kDemoCompany, appserver::kProgramId});
  ASSERT_EQ(rows.size(), 1u);
  auto doc = TMT_Doc::CreateFromXml(VarToStr(rows[0][0]));
  EXPECT_EQ(VarToStr(doc->DocumentElement()->getAttribute("ProgID")), appserver::kProgramId);

  TestWindow w;
  TEdit* edits[8];
  // These are component names the stored document refers to, except edTA009, which is there to
  // show that an edit without settings stays where it was.
  const char* names[] = {"edTA002", "edTA004", "edTA006", "edTA008",
                         "edTA012", "edUDF01", "edUDF02", "edTA009"};
  for (int i = 0; i < 8; ++i) {
    edits[i] = new TEdit(w.form);
    edits[i]->SetName(names[i]);
    edits[i]->SetParent(w.tbsBase);
  }
  TTabSheet* tbsNote = new TTabSheet(w.form);
  tbsNote->SetName("tbsNote");
  tbsNote->SetPageControl(w.pgHead);
  // The head grid needs a dataset of its own, since its section is applied to the fields behind
  // the grid's data source.
  TwwDBGrid* gdHead = new TwwDBGrid(w.form);
  gdHead->SetName("gdHead");
  TClientDataSet* browse = new TClientDataSet(w.form);
  for (const char* f : {"TA001", "TA002", "TA005", "TA006"}) browse->FieldDefs().Add(f, ftString, 255);
  browse->CreateDataSet();
  TDataSource* dsBrowse = new TDataSource(w.form);
  dsBrowse->SetDataSet(browse);
  gdHead->SetDataSource(dsBrowse);

  doc->ApplyToForm(w.form);
  // A plain edit has no caption to relabel; its other settings apply.
  EXPECT_EQ(w.edTA005->Width(), 320);
  EXPECT_TRUE(w.edTA005->ShowHint());
  EXPECT_EQ(w.edTA005->Hint(), "请写明变更的原因|变更原因");
  EXPECT_EQ(edits[2]->Parent(), w.pnlFoot);
  EXPECT_EQ(edits[2]->Left(), 8);
  EXPECT_EQ(edits[0]->CharCase, ecUpperCase);
  EXPECT_FALSE(edits[4]->Visible());
  EXPECT_FALSE(edits[3]->Visible());
  EXPECT_FALSE(tbsNote->TabVisible());
  EXPECT_EQ(edits[5]->Parent(), w.tbsUDF);
  EXPECT_EQ(edits[6]->Parent(), w.pnlHead);
  EXPECT_EQ(edits[7]->Parent(), w.tbsBase);  // not customised
  ASSERT_EQ(w.cboUDF03->Items()->Count(), 1);
  EXPECT_EQ(w.cboUDF03->Items()->Strings(0), "设计变更\tD");
  // The required components are edTA002 and edTA004, listed by their last five characters.
  EXPECT_EQ(doc->ListIds("Components/*[Required='-1']"), "TA002,TA004");
  EXPECT_EQ(doc->GetComponentValue("edUDF01", "RefFileID"), "INVI02-MB001");
  EXPECT_EQ(doc->GetComponentValue("edUDF02", "DataSource"), "Custom");

  w.cdsMain->Append();
  doc->ApplyComboDefaults(w.form);
  // The item is "设计变更", a tab and "D"; the default written to the field is the part behind the
  // tab.
  EXPECT_EQ(w.cdsMain->FieldByName("UDF03")->AsString(), "D");
  w.cdsMain->Cancel();

  doc->ApplyToGridFields(gdHead, "gdHead");
  EXPECT_FALSE(browse->FieldByName("TA006")->Visible);
  EXPECT_EQ(browse->FieldByName("TA005")->DisplayWidth(), 30);

  // Settings go on first and defaults later: ApplyGridDefaults passes over hidden and read-only
  // fields, so it should see the fields as the document leaves them.
  doc->ApplyToGridFields(w.gdBody1, "gdBody1");
  std::vector<AnsiString> order = w.BodyFieldOrder();
  EXPECT_EQ(order[1], "TB005");
  EXPECT_EQ(order[2], "TB004");
  EXPECT_EQ(order[10], "UDF01");
  EXPECT_EQ(w.cdsBody1->FieldByName("TB004")->DisplayLabel(), "主件品号");
  EXPECT_EQ(w.cdsBody1->FieldByName("TB004")->DisplayWidth(), 14);
  EXPECT_FALSE(w.cdsBody1->FieldByName("TB010")->Visible);
  EXPECT_EQ(w.cdsBody1->FieldByName("UDF01")->DisplayLabel(), "图纸版本");
  w.cdsBody1->Append();
  doc->ApplyGridDefaults(w.gdBody1);
  EXPECT_EQ(w.cdsBody1->FieldByName("UDF01")->AsString(), "V1");
  w.cdsBody1->Cancel();
}

}  // namespace dizo::test

namespace dizo::test {
namespace {

// The document a text gives when parsed on its own, as LoadXml makes it.
AnsiString ParsedAlone(const AnsiString& text) {
  vcl::IXMLDOMDocumentPtr doc = NewXmlDocument();
  EXPECT_TRUE(doc->loadXML(text));
  TMT_Doc::FindChild(doc->documentElement(), "Components", true);
  return doc->xml();
}

}  // namespace

// A text loaded again (the next window's) is loaded from the tree kept
// parsed: each load is the document the text parses to, whatever a window
// did to its own, in the code page of the moment; a broken text still fails.
TEST(MTDoc, ATextLoadedAgainIsTheDocumentItParsesTo) {
  const AnsiString withComponents =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- 用户设置 --><MT_User CompanyID=\"01\" "
      "ProgID=\"DIZO27\">"
      "<Components><Component ID=\"lblTitle\"><Caption>标题</Caption></Component></Components>"
      "<gdBody1><Field ID=\"TB004\" Required=\"-1\"/></gdBody1></MT_User>";
  const AnsiString withoutComponents =
      "<MT_User CompanyID=\"02\"><gdBody1><Field ID=\"UDF01\"/></gdBody1></MT_User>";
  // The second text has no Components, so each load must end up with exactly one added, whether
  // the tree is newly parsed or kept.
  for (const AnsiString& text : {withComponents, withoutComponents}) {
    SCOPED_TRACE(text);
    const AnsiString alone = ParsedAlone(text);
    auto first = TMT_Doc::CreateFromXml(text);
    EXPECT_EQ(first->Xml(), alone);
    // The first window changes its document.
    TMT_Doc::FindChild(first->Components(), "Component", "added", true);
    first->DocumentElement()->setAttribute("CompanyID", "99");
    auto second = TMT_Doc::CreateFromXml(text);
    EXPECT_EQ(second->Xml(), alone);
    EXPECT_EQ(second->Document()->parseError()->errorCode(), 0);
    EXPECT_EQ(second->Components()->parentNode(), second->DocumentElement());
    // Shows that the changes to the first document took hold; otherwise the comparison of the
    // second with the plain parse would prove nothing.
    EXPECT_NE(first->Xml(), second->Xml());
    TMT_Doc loaded;
    loaded.LoadXml(text);
    EXPECT_EQ(loaded.Xml(), alone);
  }
  // Read in another code page, the same bytes are other characters: the
  // tree parsed then is not the one of the same text read now.
  vcl::SetACP(950);
  // Both sides are parsed and written out while 950 is current, because the characters of the tree
  // depend on the code page at the time of parsing.
  const AnsiString alone950 = ParsedAlone(withComponents);
  auto loaded950 = TMT_Doc::CreateFromXml(withComponents);
  EXPECT_EQ(loaded950->Xml(), alone950);
  vcl::SetACP(936);
  // The code page is 936 again, but the tree loaded under 950 keeps the characters it was given
  // then. Loading the text once more must give the right title, which fails if the 950 tree is
  // handed out for it.
  EXPECT_NE(loaded950->GetComponentValue("lblTitle", "Caption"), "标题");
  auto loaded936 = TMT_Doc::CreateFromXml(withComponents);
  EXPECT_EQ(loaded936->GetComponentValue("lblTitle", "Caption"), "标题");
  EXPECT_EQ(loaded936->Xml(), ParsedAlone(withComponents));
  EXPECT_THROW(TMT_Doc::CreateFromXml("<MT_User>"), EOleException);
  // A good text must still load correctly right after a broken one has failed.
  EXPECT_EQ(TMT_Doc::CreateFromXml(withoutComponents)->Xml(), ParsedAlone(withoutComponents));
}

}  // namespace dizo::test
