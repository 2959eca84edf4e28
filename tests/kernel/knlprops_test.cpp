#include "kernel/knlProps.h"

#include <gtest/gtest.h>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"

namespace dizo::test {

using namespace vcl;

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
  Prop("Color", &TTestFont::Color, "TColor");
  Prop("Charset", &TTestFont::Charset, "TFontCharset");
  Prop("Size", &TTestFont::Size);
}

// A control as the form definitions make them: a font, a colour, a data field, events.
class TTestEdit : public TComponent {
  VCL_CLASS(TTestEdit, TComponent)
  explicit TTestEdit(TComponent* owner) : TComponent(owner) {}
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

// Stand-ins named as the controls that take only the read-only colour.
class TwwDBComboBox : public TTestEdit {
  VCL_CLASS(TwwDBComboBox, TTestEdit)
  using TTestEdit::TTestEdit;
};
VCL_IMPLEMENT_CLASS(TwwDBComboBox)
class TDBRadioGroup : public TTestEdit {
  VCL_CLASS(TDBRadioGroup, TTestEdit)
  using TTestEdit::TTestEdit;
};
VCL_IMPLEMENT_CLASS(TDBRadioGroup)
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

struct Handler {
  int clicks = 0;
  void Click(TObject*) { ++clicks; }
};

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
  EXPECT_THROW(SetOrdPropByName(edit, "Caption", 1), EPropertyError);

  Handler h;
  TNotifyEvent click(&h, &Handler::Click);
  SetMethodPropByName(edit, "OnClick", click.Method());
  EXPECT_TRUE(edit->OnClick == click);
  EXPECT_TRUE(GetMethodPropByName(edit, "OnClick") == click.Method());
  EXPECT_FALSE(GetMethodPropByName(edit, "Caption").Assigned());
  EXPECT_FALSE(GetMethodPropByName(edit, "Missing").Assigned());
}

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
  SetPropPath(edit, "Buddy.Color", Variant(1));
  SetPropPath(edit, "Font.Missing", Variant(1));
  SetPropPath(nullptr, "Color", Variant(1));
  EXPECT_EQ(edit->Color, clBlue);

  // Values that do not convert raise; the Try form answers false.
  EXPECT_THROW(SetPropPath(edit, "Width", Variant("wide")), Exception);
  EXPECT_THROW(SetPropPath(edit, "Color", Variant("clNoSuchColour")), Exception);
  EXPECT_THROW(SetPropPath(edit, "Align", Variant("taMiddle")), Exception);
  EXPECT_FALSE(TrySetPropPath(edit, "Font.Size", Variant("big")));
  EXPECT_TRUE(TrySetPropPath(edit, "Font.Size", Variant(12)));
  EXPECT_EQ(edit->font.Size, 12);
  EXPECT_TRUE(TrySetPropPath(edit, "Nothing", Variant(12)));
}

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
  EXPECT_EQ(saved[0].first, "onclick");
  EXPECT_FALSE(edit->OnClick.Assigned());
  EXPECT_FALSE(edit->OnChange.Assigned());
  EXPECT_EQ(edit->Caption, "");
  ReattachEvents(edit, saved);
  edit->OnClick(edit);
  edit->OnChange(edit);
  EXPECT_EQ(h.clicks, 2);
  // A saved name that is no property is skipped.
  saved.emplace_back("NoSuchEvent", edit->OnClick.Method());
  EXPECT_NO_THROW(ReattachEvents(edit, saved));
  DetachEvents(nullptr, names, saved);
  EXPECT_TRUE(saved.empty());
}

TEST(KnlProps, ColorAndEnabledByFields) {
  TComponent form(nullptr);
  auto make = [&form](TTestEdit* e, const char* name, const char* field) {
    e->SetName(name);
    e->DataField = field;
    e->Color = 0;
    return e;
  };
  TTestEdit* edA = make(new TTestEdit(&form), "edA", "TA001");
  TTestEdit* edB = make(new TTestEdit(&form), "edB", "ta002");
  TTestEdit* combo = make(new TwwDBComboBox(&form), "cbA", "TA001");
  TTestEdit* radio = make(new TDBRadioGroup(&form), "rgB", "TA002");
  TTestEdit* check = make(new TFDbCheckBox(&form), "chkC", "TA003");
  TTestEdit* other = make(new TTestEdit(&form), "edD", "TA004");
  TComponent* plain = new TComponent(&form);  // no DataField: left alone
  (void)plain;

  SetColorByFields(&form, "TA001; TA002 ;TA003", ";", clYellow);
  EXPECT_EQ(edA->Color, clYellow);
  EXPECT_EQ(edB->Color, clYellow);
  EXPECT_EQ(combo->Color, 0);
  EXPECT_EQ(radio->Color, 0);
  EXPECT_EQ(check->Color, 0);
  EXPECT_EQ(other->Color, 0);

  SetColorByFields(&form, "TA001,TA002,TA003", ",", ReadOnlyFieldColor);
  EXPECT_EQ(ReadOnlyFieldColor, RGB(0, 200, 200));
  for (TTestEdit* e : {edA, edB, combo, radio, check}) EXPECT_EQ(e->Color, ReadOnlyFieldColor) << e->Name();

  // The first empty name ends the list.
  SetColorByFields(&form, "TA001;;TA004", ";", clRed);
  EXPECT_EQ(edA->Color, clRed);
  EXPECT_EQ(other->Color, 0);

  // Enabled: a sort word after the name is dropped; empty names match nothing.
  SetEnabledByFields(&form, "TA001 DESC;;TA004 ASC", ";", false);
  EXPECT_FALSE(edA->Enabled);
  EXPECT_FALSE(combo->Enabled);
  EXPECT_FALSE(other->Enabled);
  EXPECT_TRUE(edB->Enabled);
  SetEnabledByFields(&form, "", ";", false);
  EXPECT_TRUE(edB->Enabled);
  SetEnabledByFields(nullptr, "TA001", ";", true);
  SetColorByFields(nullptr, "TA001", ";", clRed);
}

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
  EXPECT_EQ(ExtractToken("a|b|c", "|", 2), "b");
}

TEST(KnlProps, CutToFieldSizeKeepsCharactersWhole) {
  UINT saved = GetACP();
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

}  // namespace
}  // namespace dizo::test
