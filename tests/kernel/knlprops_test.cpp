/*
 * Checks helpers that work on components through their published properties, and others for XML
 * attributes, code page text, grids, list boxes and page controls. Small test classes publish a
 * font, colours, events and a data field, so that reading, writing by path, detaching events and
 * matching by field can be seen on plain members. The later tests use real controls, built by
 * small structs that own a form with its children. Null objects and unknown names are passed
 * throughout, as the helpers must do nothing for them or give an empty answer. Tests that change
 * the code page put it back, because it is shared by the whole process.
 */
#include "kernel/knlProps.h"

#include <gtest/gtest.h>

#include "platform/automation/XMLDOM.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ScrollBars.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBGrid.h"

namespace dizo::test {

using namespace vcl;

// The ordinals count: the tests below write 2 and expect taRight, and read 2 back from it, so the
// order of the values must stay.
enum TTestAlign { taNone, taLeft, taRight };
VCL_DECLARE_ENUM(TTestAlign)
VCL_IMPLEMENT_ENUM(TTestAlign, "taNone", "taLeft", "taRight")
using TTestAligns = Set<TTestAlign>;

class TTestFont : public TPersistent {
  VCL_CLASS(TTestFont, TPersistent)
  Integer Color = 0;
  Integer Charset = 1;
  Integer Size = 9;
};
VCL_IMPLEMENT_CLASS(TTestFont)
VCL_PUBLISHED(TTestFont) {
  // The member is a plain Integer; the type name given here is what lets a text such as "clRed" be
  // converted for it. Size below has no such name and takes numbers only.
  Prop("Color", &TTestFont::Color, "TColor");
  Prop("Charset", &TTestFont::Charset, "TFontCharset");
  Prop("Size", &TTestFont::Size);
}

// A control as the form definitions make them: a font, a colour, a data field, events.
class TTestEdit : public TComponent {
  VCL_CLASS(TTestEdit, TComponent)
  explicit TTestEdit(TComponent* owner) : TComponent(owner) {}
  // The font is a member of the control and the getter hands out its address, so the caller must
  // not free it. SetPropPath goes through this pointer to reach "Font.Color".
  TTestFont* GetFont() { return &font; }
  TTestFont font;
  Integer Color = 0xFFFFFF;
  Integer Cursor = 0;
  Integer Width = 10;
  TTestAlign Align = taNone;
  TTestAligns Anchors;
  AnsiString Caption;
  AnsiString DataField;
  bool Enabled = true;
  TNotifyEvent OnClick;
  TNotifyEvent OnChange;
  // Stays null in these tests, which gives paths such as "Buddy.Color" an object property that
  // leads nowhere.
  TTestEdit* Buddy = nullptr;
};
VCL_IMPLEMENT_CLASS(TTestEdit)
VCL_PUBLISHED(TTestEdit) {
  Prop("Font", &TTestEdit::GetFont);
  Prop("Color", &TTestEdit::Color, "TColor");
  Prop("Cursor", &TTestEdit::Cursor, "TCursor");
  Prop("Width", &TTestEdit::Width);
  Prop("Align", &TTestEdit::Align);
  Prop("Anchors", &TTestEdit::Anchors);
  Prop("Caption", &TTestEdit::Caption);
  Prop("DataField", &TTestEdit::DataField);
  Prop("Enabled", &TTestEdit::Enabled);
  Prop("OnClick", &TTestEdit::OnClick);
  Prop("OnChange", &TTestEdit::OnChange);
  Prop("Buddy", &TTestEdit::Buddy);
}

// Stand-ins named as the glyph check boxes of the controls layer, which
// take only the read-only colour.
class TBitCheckBox : public TTestEdit {
  VCL_CLASS(TBitCheckBox, TTestEdit)
  using TTestEdit::TTestEdit;
};
VCL_IMPLEMENT_CLASS(TBitCheckBox)
class TFDbCheckBox : public TBitCheckBox {
  VCL_CLASS(TFDbCheckBox, TBitCheckBox)
  using TBitCheckBox::TBitCheckBox;
};
VCL_IMPLEMENT_CLASS(TFDbCheckBox)

namespace {

// One method serves for both events of the test control, so the count tells how many handlers were
// called.
struct Handler {
  int clicks = 0;
  void Click(TObject*) { ++clicks; }
};

// Property names are matched without regard to case. A reader answers with an empty text, 0 or
// null when the property is missing, is of another kind or has no object, so 0 alone does not
// prove that a property exists; HasProperty does.
TEST(KnlProps, PropertiesByName) {
  TComponent owner(nullptr);
  auto* edit = new TTestEdit(&owner);
  edit->Caption = "Hello";
  edit->Width = 42;
  edit->Align = taRight;

  EXPECT_EQ(GetStrPropByName(edit, "caption"), "Hello");
  EXPECT_EQ(GetStrPropByName(edit, "Width"), "");  // not a string
  EXPECT_EQ(GetStrPropByName(edit, "Missing"), "");
  EXPECT_EQ(GetStrPropByName(nullptr, "Caption"), "");
  EXPECT_EQ(GetOrdPropByName(edit, "WIDTH"), 42);
  EXPECT_EQ(GetOrdPropByName(edit, "Align"), 2);
  EXPECT_EQ(GetOrdPropByName(edit, "Enabled"), 1);
  // An object property read as an ordinal gives the address of the object, which is why the reader
  // returns 64 bits.
  EXPECT_EQ(GetOrdPropByName(edit, "Font"), Int64(reinterpret_cast<intptr_t>(&edit->font)));
  EXPECT_EQ(GetOrdPropByName(edit, "Caption"), 0);
  EXPECT_EQ(GetOrdPropByName(nullptr, "Width"), 0);
  EXPECT_EQ(GetObjectPropByName(edit, "Font"), &edit->font);
  EXPECT_EQ(GetObjectPropByName(edit, "Buddy"), nullptr);
  EXPECT_EQ(GetObjectPropByName(edit, "Width"), nullptr);
  EXPECT_TRUE(HasProperty(edit, "onclick"));
  EXPECT_FALSE(HasProperty(edit, "OnDblClick"));
  EXPECT_FALSE(HasProperty(nullptr, "Caption"));

  SetStrPropByName(edit, "Caption", "World");
  SetOrdPropByName(edit, "Width", 7);
  SetStrPropByName(edit, "Missing", "x");  // nothing happens
  SetOrdPropByName(nullptr, "Width", 1);
  EXPECT_EQ(edit->Caption, "World");
  EXPECT_EQ(edit->Width, 7);
  // Writing is stricter than reading: a missing name or a null object is passed over, but a number
  // for a text property raises.
  EXPECT_THROW(SetOrdPropByName(edit, "Caption", 1), EPropertyError);

  Handler h;
  TNotifyEvent click(&h, &Handler::Click);
  // Method() gives the pair of object and function without its event type, the form in which
  // events are stored and compared by name.
  SetMethodPropByName(edit, "OnClick", click.Method());
  EXPECT_TRUE(edit->OnClick == click);
  EXPECT_TRUE(GetMethodPropByName(edit, "OnClick") == click.Method());
  EXPECT_FALSE(GetMethodPropByName(edit, "Caption").Assigned());
  EXPECT_FALSE(GetMethodPropByName(edit, "Missing").Assigned());
}

// The path is followed point by point, and the last property decides the conversion. Text is
// trimmed, then read as a name of the type, such as "clRed" or "taLeft", or as a number, such as
// "255"; a set is read from its names in brackets. Numbers go in directly, as an ordinal for an
// enumeration and as text for a string.
TEST(KnlProps, SetPropPath) {
  TComponent owner(nullptr);
  auto* edit = new TTestEdit(&owner);
  SetPropPath(edit, "Font.Color", Variant("clRed"));
  EXPECT_EQ(edit->font.Color, clRed);
  SetPropPath(edit, "font.color", Variant("255"));
  EXPECT_EQ(edit->font.Color, 255);
  SetPropPath(edit, "Font.Color", Variant(0x123456));
  EXPECT_EQ(edit->font.Color, 0x123456);
  SetPropPath(edit, "Color", Variant(" clBlue "));
  EXPECT_EQ(edit->Color, clBlue);
  SetPropPath(edit, "Font.Charset", Variant("GB2312_CHARSET"));
  EXPECT_EQ(edit->font.Charset, 134);
  SetPropPath(edit, "Cursor", Variant("crHourGlass"));
  EXPECT_EQ(edit->Cursor, -11);
  SetPropPath(edit, "Align", Variant("  taLeft "));
  EXPECT_EQ(edit->Align, taLeft);
  SetPropPath(edit, "Align", Variant(2));
  EXPECT_EQ(edit->Align, taRight);
  SetPropPath(edit, "Anchors", Variant(" [taLeft,taRight] "));
  EXPECT_EQ(edit->Anchors, (TTestAligns{taLeft, taRight}));
  SetPropPath(edit, "Enabled", Variant(false));
  EXPECT_FALSE(edit->Enabled);
  SetPropPath(edit, "Caption", Variant(12));
  EXPECT_EQ(edit->Caption, "12");
  SetPropPath(edit, "Width", Variant("30"));
  EXPECT_EQ(edit->Width, 30);

  // Missing objects and properties on the way do nothing.
  SetPropPath(edit, "Missing.Color", Variant(1));
  // Buddy exists but is null, so the path ends there and nothing is written.
  SetPropPath(edit, "Buddy.Color", Variant(1));
  SetPropPath(edit, "Font.Missing", Variant(1));
  SetPropPath(nullptr, "Color", Variant(1));
  // clBlue is the value written further up, so none of the four calls has fallen through to the
  // control's own Color.
  EXPECT_EQ(edit->Color, clBlue);

  // Values that do not convert raise; the Try form answers false.
  EXPECT_THROW(SetPropPath(edit, "Width", Variant("wide")), Exception);
  EXPECT_THROW(SetPropPath(edit, "Color", Variant("clNoSuchColour")), Exception);
  EXPECT_THROW(SetPropPath(edit, "Align", Variant("taMiddle")), Exception);
  // Only a failed conversion makes the Try form answer false. A property that does not exist
  // raises nothing, so the last call of this test answers true.
  EXPECT_FALSE(TrySetPropPath(edit, "Font.Size", Variant("big")));
  EXPECT_TRUE(TrySetPropPath(edit, "Font.Size", Variant(12)));
  EXPECT_EQ(edit->font.Size, 12);
  EXPECT_TRUE(TrySetPropPath(edit, "Nothing", Variant(12)));
}

// DetachEvents saves the handlers it finds under the listed names and clears them on the control;
// ReattachEvents writes them back. Names without an event behind them, here "Caption" and
// "OnMissing", leave no entry, so four names give two.
TEST(KnlProps, DetachAndReattachEvents) {
  TComponent owner(nullptr);
  auto* edit = new TTestEdit(&owner);
  Handler h;
  edit->OnClick = TNotifyEvent(&h, &Handler::Click);
  edit->OnChange = TNotifyEvent(&h, &Handler::Click);
  TStringList names;
  for (const char* n : {"onclick", "Caption", "OnMissing", "OnChange"}) names.Add(n);
  TSavedEvents saved;
  DetachEvents(edit, names, saved);
  ASSERT_EQ(saved.size(), 2u);
  // The name is kept as the caller spelled it, which is enough because properties are found
  // without regard to case.
  EXPECT_EQ(saved[0].first, "onclick");
  EXPECT_FALSE(edit->OnClick.Assigned());
  EXPECT_FALSE(edit->OnChange.Assigned());
  EXPECT_EQ(edit->Caption, "");
  ReattachEvents(edit, saved);
  edit->OnClick(edit);
  edit->OnChange(edit);
  // One call through each event; a handler not put back would leave the count at less than 2.
  EXPECT_EQ(h.clicks, 2);
  // A saved name that is no property is skipped.
  saved.emplace_back("NoSuchEvent", edit->OnClick.Method());
  EXPECT_NO_THROW(ReattachEvents(edit, saved));
  // Without an object there is nothing to save, and the list comes back empty, so a later
  // ReattachEvents has nothing to write.
  DetachEvents(nullptr, names, saved);
  EXPECT_TRUE(saved.empty());
}

// A control is matched by its data field, without regard to case, and blanks around the names in
// the list are ignored. Any colour goes to the plain edits, TDBEdit and TDBCheckBox, while the two
// combo and radio controls and the glyph check box take only ReadOnlyFieldColor. The two functions
// also read their lists differently, as the last part shows.
TEST(KnlProps, ColorAndEnabledByFields) {
  TComponent form(nullptr);
  auto make = [&form](TTestEdit* e, const char* name, const char* field) {
    e->SetName(name);
    e->DataField = field;
    // The colour starts at 0, so that a control which was passed over can be told from one that
    // was painted.
    e->Color = 0;
    return e;
  };
  TTestEdit* edA = make(new TTestEdit(&form), "edA", "TA001");
  TTestEdit* edB = make(new TTestEdit(&form), "edB", "ta002");
  // The grid package's combo box and the platform's data-aware controls,
  // bound through their data links.
  auto* combo = new TwwDBComboBox(&form);
  combo->SetName("cbA");
  combo->SetDataField("TA001");
  combo->SetColor(0);
  auto* radio = new TDBRadioGroup(&form);
  radio->SetName("rgB");
  radio->SetDataField("TA002");
  radio->SetColor(0);
  auto* dbEdit = new TDBEdit(&form);
  dbEdit->SetName("edDB");
  dbEdit->SetDataField("ta003");
  dbEdit->SetColor(0);
  auto* dbCheck = new TDBCheckBox(&form);  // not a glyph check box: any colour
  dbCheck->SetName("chkDB");
  dbCheck->SetDataField("TA001");
  dbCheck->SetColor(0);
  TTestEdit* check = make(new TFDbCheckBox(&form), "chkC", "TA003");
  TTestEdit* other = make(new TTestEdit(&form), "edD", "TA004");
  TComponent* plain = new TComponent(&form);  // no DataField: left alone
  (void)plain;

  SetColorByFields(&form, "TA001; TA002 ;TA003", ";", clYellow);
  EXPECT_EQ(edA->Color, clYellow);
  EXPECT_EQ(edB->Color, clYellow);
  EXPECT_EQ(dbEdit->Color(), clYellow);
  EXPECT_EQ(dbCheck->Color(), clYellow);
  // These three controls are bound to listed fields and still keep 0, because yellow is not the
  // read-only colour.
  EXPECT_EQ(combo->Color(), 0);
  EXPECT_EQ(radio->Color(), 0);
  EXPECT_EQ(check->Color, 0);
  EXPECT_EQ(other->Color, 0);

  SetColorByFields(&form, "TA001,TA002,TA003", ",", ReadOnlyFieldColor);
  // Pins the value itself: the comparisons below use the constant and would pass with any colour.
  EXPECT_EQ(ReadOnlyFieldColor, RGB(0, 200, 200));
  for (TTestEdit* e : {edA, edB, check}) EXPECT_EQ(e->Color, ReadOnlyFieldColor) << e->Name();
  for (TControl* c : {static_cast<TControl*>(combo), static_cast<TControl*>(radio)})
    EXPECT_EQ(c->Color(), ReadOnlyFieldColor) << c->Name();

  // The first empty name ends the list.
  SetColorByFields(&form, "TA001;;TA004", ";", clRed);
  EXPECT_EQ(edA->Color, clRed);
  // TA004 stands behind the empty name and is not reached. SetEnabledByFields below goes on past
  // the gap and does reach it.
  EXPECT_EQ(other->Color, 0);

  // Enabled: a sort word after the name is dropped; empty names match nothing.
  SetEnabledByFields(&form, "TA001 DESC;;TA004 ASC", ";", false);
  EXPECT_FALSE(dbCheck->Enabled());
  EXPECT_TRUE(dbEdit->Enabled());
  EXPECT_FALSE(edA->Enabled);
  EXPECT_FALSE(combo->Enabled());
  // Disabled in spite of the empty name before it and the word "ASC" after it.
  EXPECT_FALSE(other->Enabled);
  EXPECT_TRUE(edB->Enabled);
  SetEnabledByFields(&form, "", ";", false);
  EXPECT_TRUE(edB->Enabled);
  SetEnabledByFields(nullptr, "TA001", ";", true);
  SetColorByFields(nullptr, "TA001", ";", clRed);
}

// Only an attribute node gives its value. The element, the text node inside it and a null pointer
// give an empty text, although "inner" is there to be read.
TEST(KnlProps, XmlNodeTextOfAttributesOnly) {
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc->loadXML("<Component ID=\"edName\">inner</Component>"));
  IXMLDOMNodePtr element = doc->documentElement();
  IXMLDOMNodePtr attr = element->selectSingleNode("@ID");
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(XmlNodeText(attr.get()), "edName");
  EXPECT_EQ(XmlNodeText(element.get()), "");
  EXPECT_EQ(XmlNodeText(element->firstChild().get()), "");
  EXPECT_EQ(XmlNodeText(nullptr), "");
  // Tokens are counted from 1, so the second of "a|b|c" is "b".
  EXPECT_EQ(ExtractToken("a|b|c", "|", 2), "b");
}

// The size is in bytes, and the cut may not split a two-byte character. "123456789" with one such
// character behind it has 11 bytes; the tenth would be half a character, so nine remain. Whether a
// byte leads can only be told by walking from the start, as B0 A1 shows, where both bytes have
// values in the lead range.
TEST(KnlProps, CutToFieldSizeKeepsCharactersWhole) {
  UINT saved = GetACP();
  // The code page decides which bytes lead a character, so the table holds for 936 only; the old
  // one is set again at the end.
  SetACP(936);
  // "中" is D6 D0 in GB; "\xB0\xA1" is one character whose trail byte is itself a lead byte value.
  struct Case {
    std::string text;
    int size;
    std::string cut;
  } cases[] = {
      {"123456789\xD6\xD0", 10, "123456789"},        // the 10th byte leads a character
      {"12345678\xD6\xD0", 10, "12345678\xD6\xD0"},  // fits
      {"1234\xD6\xD0zzzz", 5, "1234"},
      {"\xB0\xA1\xB0\xA1\xB0\xA1", 3, "\xB0\xA1"},  // trail bytes in the lead range
      {"\xB0\xA1\xB0\xA1\xB0\xA1", 4, "\xB0\xA1\xB0\xA1"},
      {"a\xB0\xA1\xB0\xA1", 4, "a\xB0\xA1"},
      {"abcdef", 0, "abcdef"},  // no size: no limit
      {"abcdef", 3, "abc"},
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutToFieldSize(c.text, c.size), c.cut) << c.text << " " << c.size;
  SetACP(saved);
}

// A data grid on a panel over an open dataset of three fields.
struct GridOnPanel {
  // Declared first because the initializers below use it. It owns the other components and frees
  // them with the struct.
  TComponent owner{nullptr};
  TPanel* panel = new TPanel(&owner);
  TClientDataSet* cds = new TClientDataSet(&owner);
  TDataSource* source = new TDataSource(&owner);
  TCustomDBGrid* grid;

  explicit GridOnPanel(bool ww) {
    grid = ww ? static_cast<TCustomDBGrid*>(new TwwDBGrid(&owner)) : new TDBGrid(&owner);
    cds->FieldDefs().Add("TA001", ftString, 10);
    cds->FieldDefs().Add("TA002", ftInteger);
    cds->FieldDefs().Add("TA003", ftFloat);
    // The field definitions must be there before this call, which creates the dataset from them
    // and opens it; the grid gets its columns when it is linked to the source afterwards.
    cds->CreateDataSet();
    source->SetDataSet(cds);
    panel->SetBounds(0, 0, 600, 300);
    grid->SetParent(panel);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetDataSource(source);
  }
  // Indicator 11 wide (when shown), the field columns as given.
  void Widths(std::initializer_list<int> widths) {
    // With the indicator shown, grid column 0 is not a field. DataColumnToGrid accounts for that
    // shift for the field columns.
    if (grid->IndicatorOffset() > 0) grid->SetColWidths(0, 11);
    int i = 0;
    for (int w : widths) grid->SetColWidths(grid->DataColumnToGrid(i++), w);
  }
  std::vector<int> FieldWidths() const {
    std::vector<int> w;
    for (int i = 0; i < grid->FieldCount(); ++i) w.push_back(grid->ColWidths(grid->DataColumnToGrid(i)));
    return w;
  }
};

// Each column needs its width plus 1 for the line; the scroll bar and 2 more are added. Spare
// width is divided evenly among the field columns in whole pixels and the rest is dropped: 400 -
// 213 = 187 gives 62 for each of three, and 1 stays unused. When nothing is spare, also at an
// exact fit, the columns stay as they are and the parent's client width is set to the need.
TEST(KnlProps, FitGridColumnsSharesSpareWidthOrWidensTheParent) {
  struct Case {
    const char* what;
    bool indicator;
    int gridWidth;
    std::vector<int> widths;  // after fitting
    int panelWidth;           // the panel's client width after fitting (0: as it was)
  } cases[] = {
      // needed = 12 + 51 + 61 + 71 + scroll bar 16 + 2 = 213; (400 - 213) / 3 = 62
      {"wider grid", true, 400, {112, 122, 132}, 0},
      // no indicator: needed 201; (400 - 201) / 3 = 66
      {"no indicator", false, 400, {116, 126, 136}, 0},
      // one spare pixel per column short of an even share is dropped: (215 - 213) / 3 = 0
      {"spare less than one per column", true, 215, {50, 60, 70}, 0},
      {"narrower grid widens the parent", true, 150, {50, 60, 70}, 213},
      {"exact fit widens (here: narrows) the parent to the need", true, 213, {50, 60, 70}, 213},
  };
  // The numbers in the table are worked out with a bar of 16, so another size ends the test here
  // with a clear cause.
  ASSERT_EQ(ScrollBarSize, 16);
  for (bool ww : {false, true}) {
    for (const Case& c : cases) {
      GridOnPanel g(ww);
      TDBGridOptions options = g.grid->Options();
      if (c.indicator)
        options.Include(dgIndicator);
      else
        options.Exclude(dgIndicator);
      // The options come before the widths, because showing or hiding the indicator shifts the
      // numbers of the field columns.
      g.grid->SetOptions(options);
      g.grid->SetWidth(c.gridWidth);
      ASSERT_EQ(g.grid->FieldCount(), 3) << c.what;
      g.Widths({50, 60, 70});
      ASSERT_EQ(g.grid->ClientWidth(), c.gridWidth);
      const int panelBefore = g.panel->ClientWidth();
      // The panel must not start at 213, or the cases that expect that width would pass without
      // any change.
      ASSERT_NE(panelBefore, 213);
      FitGridColumns(g.grid);
      EXPECT_EQ(g.FieldWidths(), c.widths) << c.what << (ww ? " (TwwDBGrid)" : " (TDBGrid)");
      EXPECT_EQ(g.panel->ClientWidth(), c.panelWidth != 0 ? c.panelWidth : panelBefore) << c.what;
      // The grid was enabled before the call and must be so again, even on the path that changes
      // the parent.
      EXPECT_TRUE(g.grid->Enabled()) << c.what;
      // The indicator gets no share of the spare width.
      if (c.indicator) {
        EXPECT_EQ(g.grid->ColWidths(0), 11) << c.what;
      }
    }
  }
}

TEST(KnlProps, FitGridColumnsLeavesGridsWithoutOpenFieldsAlone) {
  // A disabled grid stays disabled after the work.
  {
    GridOnPanel g(false);
    g.Widths({50, 60, 70});
    g.grid->SetEnabled(false);
    FitGridColumns(g.grid);
    // The same sums as in the first case above: 62 more for each column, so being disabled does
    // not stop the fitting.
    EXPECT_EQ(g.FieldWidths(), (std::vector<int>{112, 122, 132}));
    EXPECT_FALSE(g.grid->Enabled());
  }
  // A closed dataset, no data source, no field columns: nothing changes.
  {
    GridOnPanel g(false);
    g.cds->Close();
    // At 100 the grid is narrower than its columns need, so fitting it would change the panel. An
    // unchanged panel therefore shows that the closed dataset stopped the work.
    g.grid->SetWidth(100);
    const int before = g.panel->ClientWidth();
    FitGridColumns(g.grid);
    EXPECT_EQ(g.panel->ClientWidth(), before);
  }
  {
    GridOnPanel g(false);
    g.grid->SetDataSource(nullptr);
    g.grid->SetWidth(100);
    const int before = g.panel->ClientWidth();
    FitGridColumns(g.grid);
    EXPECT_EQ(g.panel->ClientWidth(), before);
  }
  {
    GridOnPanel g(false);
    for (TField* f : g.cds->Fields()) f->Visible = false;
    // Hiding fields changes the columns once the grid lays itself out again; the check after it
    // makes sure that none is left.
    g.grid->LayoutChanged();
    ASSERT_EQ(g.grid->FieldCount(), 0);
    g.grid->SetWidth(10);
    const int before = g.panel->ClientWidth();
    FitGridColumns(g.grid);  // no division by zero columns
    EXPECT_EQ(g.panel->ClientWidth(), before);
    EXPECT_TRUE(g.grid->Enabled());
  }
  FitGridColumns(nullptr);
}

// Copies the items in list order, so that one comparison covers both the content and the sequence.
std::vector<AnsiString> ItemsOf(TCustomListBox& list) {
  std::vector<AnsiString> items;
  for (int i = 0; i < list.Items()->Count(); ++i) items.push_back((*list.Items())[i]);
  return items;
}

// An item is compared without regard to case with what the target holds, including items added a
// moment before. "banana" is dropped because of "BANANA", and "KIWI" because "Kiwi" went in just
// ahead of it. New items go to the end, in the order of the source, and are not checked.
TEST(KnlProps, AddSelectedItemsWithoutCaseDuplicates) {
  TComponent owner(nullptr);
  auto* source = new TCheckListBox(&owner);
  auto* target = new TCheckListBox(&owner);
  source->MultiSelect = true;
  for (const char* item : {"Apple", "banana", "Cherry", "Kiwi", "KIWI", "Plum"}) source->Items()->Add(item);
  target->Items()->Add("BANANA");
  target->SetChecked(0, true);
  for (int i : {0, 1, 2, 3, 4}) source->SetSelected(i, true);
  source->SetChecked(5, true);  // checked, not selected: not taken

  AddSelectedItems(source, target);
  EXPECT_EQ(ItemsOf(*target), (std::vector<AnsiString>{"BANANA", "Apple", "Cherry", "Kiwi"}));
  EXPECT_TRUE(target->Checked(0));  // what Target held keeps its state
  EXPECT_FALSE(target->Checked(1));
  AddSelectedItems(source, target);  // nothing new the second time
  EXPECT_EQ(target->Items()->Count(), 4);

  // Without multiple selection the selected item is the current one.
  auto* single = new TCheckListBox(&owner);
  for (const char* item : {"One", "Two"}) single->Items()->Add(item);
  // No item is marked with SetSelected here; the current index alone must be enough.
  single->SetItemIndex(1);
  AddSelectedItems(single, target);
  EXPECT_EQ(ItemsOf(*target).back(), "Two");
  EXPECT_EQ(target->Items()->Count(), 5);

  // Source and target are the same list here, so adding while walking through it could go on
  // without end; the count must stay at 6.
  AddSelectedItems(source, source);  // its own items are all held already
  EXPECT_EQ(source->Items()->Count(), 6);
  AddSelectedItems(nullptr, target);
  AddSelectedItems(source, nullptr);
}

// A document window's page control: the pages by name, edits on them.
struct PagedForm {
  // Declared first, because the page control is created with it as owner. Sheets and edits belong
  // to it too, unless Edit is given another owner.
  TComponent form{nullptr};
  TPageControl* pages = new TPageControl(&form);

  explicit PagedForm(std::initializer_list<const char*> names) {
    pages->SetName("pgMain");
    for (const char* name : names) {
      auto* sheet = new TTabSheet(&form);
      sheet->SetName(name);
      sheet->SetPageControl(pages);
    }
  }
  // Puts the edit straight on the page with the given index, counted from 0. The owner is the form
  // by default; another one makes a control that sits on the page but is foreign to the form.
  TEdit* Edit(const char* name, int page, TComponent* owner = nullptr) {
    auto* edit = new TEdit(owner != nullptr ? owner : &form);
    edit->SetName(name);
    edit->SetParent(pages->Pages(page));
    return edit;
  }
};

// For each counted page the control latest in the tab order is taken, provided it is windowed,
// visible, enabled, directly on the page and owned by the form. Its name goes into the list, and
// the control of the last such page is handed back. Each kind left out is placed here so that it
// would be chosen if its condition were ignored.
TEST(KnlProps, CollectPageFocusControlsPerPage) {
  PagedForm f({"TbsHead", "TbsOther", "TbsUDF", "TbsBrowse"});
  TEdit* a1 = f.Edit("edA1", 0);
  f.Edit("edA2", 0);
  f.Edit("edA3", 0);
  TEdit* hidden = f.Edit("edHidden", 0);
  TEdit* disabled = f.Edit("edDisabled", 0);
  a1->SetTabOrder(2);  // after edA2 and edA3: the highest of the shown ones
  hidden->SetTabOrder(10);
  hidden->SetVisible(false);
  disabled->SetTabOrder(10);
  disabled->SetEnabled(false);

  // Page B: a panel, edits on the panel (not directly on the page, and with
  // tab orders up to 2 there), then edB1 (1) and an edit of another owner (2).
  auto* panel = new TPanel(&f.form);
  panel->SetName("pnlB");
  panel->SetParent(f.pages->Pages(1));
  for (const char* name : {"edDeep1", "edDeep2", "edDeep3"}) {
    auto* deep = new TEdit(&f.form);
    deep->SetName(name);
    deep->SetParent(panel);
  }
  TEdit* b1 = f.Edit("edB1", 1);
  // Declared after the form, so it is destroyed first and takes its edit off the page while the
  // page still exists.
  TComponent stranger(nullptr);
  TEdit* foreign = f.Edit("edForeign", 1, &stranger);
  // A graphic control is not windowed.
  auto* label = new TLabel(&f.form);
  label->SetName("lblB");
  label->SetParent(f.pages->Pages(1));
  ASSERT_EQ(b1->TabOrder(), 1);
  // The foreign edit comes after edB1 in the tab order. Only its owner can be the reason that edB1
  // is chosen.
  ASSERT_EQ(foreign->TabOrder(), 2);
  f.Edit("edUDF", 2);
  f.Edit("edBrowse", 3);

  TStringList names;
  // An entry from before the call must survive: names are added to the list, which is not cleared.
  names.Add("kept");
  TWinControl* last = nullptr;
  CollectPageFocusControls(f.pages, names, last);
  EXPECT_EQ(names.Text(), "kept\r\nedA1\r\nedB1\r\n");
  EXPECT_EQ(last, b1);
}

// A page named TbsBrowse is left out when it is the last one, and then a page named TbsUDF when it
// is last of the rest, without regard to case. The order of the two steps matters: with "A",
// "TbsBrowse", "TbsUDF" only the last page goes, and TbsBrowse then counts like any other. TbsUDF
// in the middle is counted as well.
TEST(KnlProps, CollectPageFocusControlsLeavesOutBrowseAndUDFPages) {
  struct Case {
    std::vector<const char*> pages;
    const char* names;  // the names listed
    const char* last;
  } cases[] = {
      {{"A", "B", "TbsUDF", "TbsBrowse"}, "edA\r\nedB\r\n", "edB"},
      {{"A", "B", "tbsudf", "TBSBROWSE"}, "edA\r\nedB\r\n", "edB"},
      {{"A", "B", "TbsBrowse"}, "edA\r\nedB\r\n", "edB"},
      {{"A", "B", "TbsUDF"}, "edA\r\nedB\r\n", "edB"},
      {{"A", "TbsUDF", "B"}, "edA\r\nedTbsUDF\r\nedB\r\n", "edB"},
      {{"A", "TbsBrowse", "TbsUDF"}, "edA\r\nedTbsBrowse\r\n", "edTbsBrowse"},
      {{"TbsBrowse"}, "", ""},
      {{"TbsUDF", "TbsBrowse"}, "", ""},
      {{"A"}, "edA\r\n", "edA"},
      // Only the first sixteen pages count.
      {{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11", "P12", "P13", "P14", "P15",
        "P16", "P17", "TbsUDF", "TbsBrowse"},
       "edP1\r\nedP2\r\nedP3\r\nedP4\r\nedP5\r\nedP6\r\nedP7\r\nedP8\r\nedP9\r\nedP10\r\nedP11\r\n"
       "edP12\r\nedP13\r\nedP14\r\nedP15\r\nedP16\r\n",
       "edP16"},
      {{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11", "P12", "P13", "P14", "P15",
        "TbsUDF", "TbsBrowse"},
       "edP1\r\nedP2\r\nedP3\r\nedP4\r\nedP5\r\nedP6\r\nedP7\r\nedP8\r\nedP9\r\nedP10\r\nedP11\r\n"
       "edP12\r\nedP13\r\nedP14\r\nedP15\r\n",
       "edP15"},
  };
  for (const Case& c : cases) {
    // Starts without pages, as the names come from the table; the loop adds each sheet and then an
    // edit on it, so the newest page is at PageCount() - 1.
    PagedForm f({});
    for (const char* name : c.pages) {
      auto* sheet = new TTabSheet(&f.form);
      sheet->SetName(name);
      sheet->SetPageControl(f.pages);
      f.Edit((AnsiString("ed") + name).c_str(), f.pages->PageCount() - 1);
    }
    TStringList names;
    TWinControl* last = f.pages;  // replaced, also by none
    CollectPageFocusControls(f.pages, names, last);
    EXPECT_EQ(names.Text(), c.names) << c.pages.size() << " " << c.pages.back();
    // A null result is turned into an empty name, so cases without counted pages fit into the same
    // table.
    EXPECT_EQ(last != nullptr ? last->Name() : AnsiString(), c.last);
  }
  // The last counted page without a control: the one before it is the last.
  PagedForm f({"A", "B", "TbsBrowse"});
  // Page "B" gets no edit. It adds no name and must not reset the result found on page "A".
  TEdit* a = f.Edit("edA", 0);
  TStringList names;
  TWinControl* last = nullptr;
  CollectPageFocusControls(f.pages, names, last);
  EXPECT_EQ(last, a);
  EXPECT_EQ(names.Count(), 1);
  // The variable still points to edA from the call before, so null here shows that the result is
  // reset even without a page control.
  CollectPageFocusControls(nullptr, names, last);
  EXPECT_EQ(last, nullptr);
}

}  // namespace
}  // namespace dizo::test
