// Published properties of forms and controls: read and written by name, by
// path through object properties, enumerations by identifier, list
// properties copied, events as method properties.
#include <gtest/gtest.h>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// Walks "A.B.C" through object properties and writes the last one.
void SetPath(TObject* obj, const AnsiString& path, const Variant& value) {
  AnsiString rest = path;
  for (size_t dot; (dot = rest.find('.')) != AnsiString::npos;) {
    // For "Font.Charset" the first turn moves obj from the control to its font and leaves
    // "Charset" for the write after the loop.
    obj = GetObjectProp(obj, rest.substr(0, dot));
    ASSERT_NE(obj, nullptr) << path;
    rest = rest.substr(dot + 1);
  }
  // The Variant lets one helper write numbers, strings and sets: 134 for a charset, "SimSun" for a
  // name, "[fsBold,fsUnderline]" for a style.
  SetPropValue(obj, rest, value);
}

// An event handler is a method together with its object, so the event test needs a form class with
// a handler of its own. The handler records each sender, which shows both that it ran and for
// whom.
class TPropsForm : public TForm {
  VCL_CLASS(TPropsForm, TForm)
  explicit TPropsForm(TComponent* AOwner) : TForm(AOwner) {}
  void btnOKClick(TObject* sender) { clicked.push_back(sender); }
  std::vector<TObject*> clicked;
};
VCL_IMPLEMENT_CLASS(TPropsForm)

struct Fixture : testing::Test {
  TPropsForm* form = CreateForm<TPropsForm>(nullptr);
  ~Fixture() override { form->Free(); }
  // The form becomes both owner and parent, so the control is freed with the form and takes part
  // in its layout. T must therefore be a control; the menu item in the last test is created by
  // hand.
  template <class T>
  T* Add(const char* name) {
    T* c = new T(form);
    c->SetName(name);
    c->SetParent(form);
    return c;
  }
};

using PublishedProps = Fixture;

TEST_F(PublishedProps, EachControlPublishesItsOwnTextAndListProperties) {
  struct Row {
    TControl* control;
    std::vector<const char*> has;
    std::vector<const char*> hasNot;
  };
  // The second list of a row names properties the class must not publish, so that one inherited
  // from a shared base does not slip out: a memo offers Lines but not Text, a radio button Checked
  // but not State.
  const std::vector<Row> rows = {
      {form, {"Caption", "Font", "KeyPreview", "OnCreate", "OnCloseQuery", "ClientWidth"}, {"Text", "Items"}},
      {Add<TLabel>("lbl"), {"Caption", "AutoSize", "Alignment", "Layout", "OnClick"}, {"Text", "TabOrder"}},
      {Add<TEdit>("edt"),
       {"Text", "ReadOnly", "MaxLength", "CharCase", "OnChange", "TabOrder", "TabStop", "OnKeyPress"},
       {"Caption", "Items"}},
      {Add<TMemo>("mem"), {"Lines", "ReadOnly", "WordWrap"}, {"Caption", "Text", "Items"}},
      {Add<TButton>("btn"), {"Caption", "ModalResult", "Default", "Cancel"}, {"Text", "Checked"}},
      {Add<TCheckBox>("chk"), {"Caption", "Checked", "State", "AllowGrayed", "Alignment"}, {"Text"}},
      {Add<TRadioButton>("rb"), {"Caption", "Checked"}, {"State"}},
      {Add<TComboBox>("cbo"), {"Text", "Items", "ItemIndex", "Style", "OnDrawItem", "OnChange"}, {"Caption"}},
      {Add<TListBox>("lst"), {"Items", "ItemIndex", "MultiSelect", "Style"}, {"Caption", "Text"}},
      {Add<TRadioGroup>("rg"), {"Caption", "Items", "ItemIndex", "Columns"}, {"Text"}},
      {Add<TPanel>("pnl"), {"Caption", "Align", "BevelOuter", "Alignment"}, {"Text", "Items"}},
      {Add<TGroupBox>("grp"), {"Caption", "TabOrder"}, {"Items"}},
  };
  for (const Row& row : rows) {
    // These names are required of every row, the form included, so the rows list only what is
    // particular to their class.
    for (const char* name : {"Left", "Top", "Width", "Height", "Visible", "Enabled", "Color", "Font", "Hint",
                             "ShowHint", "Tag", "Name", "Align"})
      EXPECT_TRUE(IsPublishedProp(row.control, name)) << row.control->ClassName() << "." << name;
    for (const char* name : row.has)
      EXPECT_TRUE(IsPublishedProp(row.control, name)) << row.control->ClassName() << "." << name;
    for (const char* name : row.hasNot)
      EXPECT_FALSE(IsPublishedProp(row.control, name)) << row.control->ClassName() << "." << name;
  }
}

TEST_F(PublishedProps, KindsAndTypeNames) {
  auto* edt = Add<TEdit>("edt");
  struct Row {
    const char* name;
    TTypeKind kind;
    const char* typeName;
  };
  // An empty type name means that only the kind is compared, as for OnChange. Visible stands here
  // as an enumeration because Boolean is one.
  const Row rows[] = {
      {"Text", tkLString, "TCaption"},
      {"Left", tkInteger, "Integer"},
      {"Color", tkInteger, "TColor"},
      {"Align", tkEnumeration, "TAlign"},
      {"Visible", tkEnumeration, "Boolean"},
      {"Font", tkClass, "TFont"},
      {"OnChange", tkMethod, ""},
      {"CharCase", tkEnumeration, "TEditCharCase"},
      {"Anchors", tkSet, "TAnchors"},
  };
  for (const Row& row : rows) {
    PPropInfo p = GetPropInfo(edt, row.name);
    // A missing property gives a null pointer, so the test must stop here before the type is read
    // through it.
    ASSERT_NE(p, nullptr) << row.name;
    EXPECT_EQ(p->PropType->Kind, row.kind) << row.name;
    if (*row.typeName != 0) {
      EXPECT_EQ(p->PropType->Name, row.typeName) << row.name;
    }
  }
  PPropInfo font = GetPropInfo(edt, "Font");
  // The lookup goes through the property's class instead of an object: from Font to its class, and
  // from there to Charset.
  PPropInfo charset = GetPropInfo(GetObjectPropClass(font), "Charset");
  ASSERT_NE(charset, nullptr);
  EXPECT_EQ(charset->PropType->Name, "TFontCharset");
}

TEST_F(PublishedProps, WritesReachTheControlsState) {
  auto* btn = Add<TButton>("btn");
  auto* edt = Add<TEdit>("edt");
  auto* chk = Add<TCheckBox>("chk");
  auto* pnl = Add<TPanel>("pnl");
  // The client area is fixed first because the panel aligned to alClient below must fill exactly
  // these 300 by 200 pixels.
  form->SetClientWidth(300);
  form->SetClientHeight(200);

  SetStrProp(btn, "Caption", "Save");
  EXPECT_EQ(btn->Caption(), "Save");
  // The bar splits a hint into a short and a long part; GetShortHint returns what stands before
  // it.
  SetPropValue(btn, "Hint", "Saves|Saves the document");
  EXPECT_EQ(GetShortHint(btn->Hint()), "Saves");
  SetPropValue(edt, "Text", "abc");
  EXPECT_EQ(edt->Text(), "abc");
  SetPropValue(edt, "ReadOnly", true);
  EXPECT_TRUE(edt->ReadOnly);
  SetEnumProp(edt, "CharCase", "ecUpperCase");
  EXPECT_EQ(edt->CharCase, ecUpperCase);
  SetOrdProp(edt, "MaxLength", 12);
  EXPECT_EQ(edt->MaxLength, 12);
  SetPropValue(edt, "Left", 40);
  SetPropValue(edt, "Width", 90);
  // The expected rectangle takes its top and height from the control itself, so this compares only
  // the written left and width.
  EXPECT_EQ(edt->BoundsRect(), Bounds(40, edt->Top(), 90, edt->Height()));

  // Align by identifier lays the panel out at once.
  SetEnumProp(pnl, "Align", "alClient");
  EXPECT_EQ(pnl->Align(), alClient);
  EXPECT_EQ(pnl->Width(), 300);
  EXPECT_EQ(pnl->Height(), 200);
  EXPECT_EQ(GetEnumProp(pnl, "Align"), "alClient");
  // An unknown identifier must raise the error before anything changes; the next line checks that
  // the old alignment is still there.
  EXPECT_THROW(SetEnumProp(pnl, "Align", "alMiddle"), EPropertyError);
  EXPECT_EQ(pnl->Align(), alClient);

  SetEnumProp(chk, "State", "cbGrayed");
  EXPECT_EQ(chk->State(), cbGrayed);
  // Checked and State are two views of one value: grayed reads as not checked, and writing Checked
  // as true moves State on to cbChecked.
  EXPECT_FALSE(GetPropValue(chk, "Checked").AsBoolean());
  SetPropValue(chk, "Checked", true);
  EXPECT_EQ(GetEnumProp(chk, "State"), "cbChecked");

  SetPropValue(form, "Caption", "Change order");
  EXPECT_EQ(form->Caption(), "Change order");
  SetEnumProp(form, "Position", "poScreenCenter");
  EXPECT_EQ(form->Position, poScreenCenter);
  SetSetProp(form, "BorderIcons", "[biSystemMenu]");
  EXPECT_EQ(form->BorderIcons, TBorderIcons{biSystemMenu});
}

TEST_F(PublishedProps, FontByPath) {
  auto* lbl = Add<TLabel>("lbl");
  SetPath(lbl, "Font.Charset", 134);
  SetPath(lbl, "Font.Name", "SimSun");
  SetPath(lbl, "Font.Size", 12);
  SetPath(lbl, "Font.Style", "[fsBold,fsUnderline]");
  SetPath(lbl, "Font.Color", clRed);
  // 134 is the number of GB2312_CHARSET, and the font derives code page 936 from it.
  EXPECT_EQ(lbl->Font()->Charset(), GB2312_CHARSET);
  EXPECT_EQ(lbl->Font()->CodePage(), 936u);
  EXPECT_EQ(lbl->Font()->Name(), "SimSun");
  EXPECT_EQ(lbl->Font()->Size(), 12);
  // Size and Height describe the same measure, so Height is not written here; reading it by name
  // must agree with the getter.
  EXPECT_EQ(lbl->Font()->Height(), GetOrdProp(lbl->Font(), "Height"));
  EXPECT_EQ(lbl->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(lbl->Font()->Color(), clRed);
  // The last argument asks for brackets around the set; without it the names come bare.
  EXPECT_EQ(GetSetProp(GetObjectProp(lbl, "Font"), "Style", true), "[fsBold,fsUnderline]");
  // A font charset is a byte.
  EXPECT_THROW(SetPath(lbl, "Font.Charset", 300), EPropertyError);

  // Writing the object property copies the font; the control keeps its own.
  TFont other;
  other.SetName("Arial");
  SetObjectProp(lbl, "Font", &other);
  EXPECT_EQ(lbl->Font()->Name(), "Arial");
  // The font above is a local that dies before the control does, so keeping its address would
  // leave the control with a dangling pointer.
  EXPECT_NE(GetObjectProp(lbl, "Font"), &other);
}

TEST_F(PublishedProps, ListPropertiesAreCopiedIntoTheControl) {
  auto* cbo = Add<TComboBox>("cbo");
  auto* lst = Add<TListBox>("lst");
  auto* mem = Add<TMemo>("mem");
  auto* rg = Add<TRadioGroup>("rg");
  TStringList source;
  source.Add("One");
  source.Add("Two");
  // The list's type is spelled out because the three pointers have different classes, from which
  // the loop could not deduce one common type.
  for (TControl* c : std::initializer_list<TControl*>{cbo, lst, rg}) {
    SetObjectProp(c, "Items", &source);
    // The class argument asks for a TStrings, which the cast relies on; the assertion stops the
    // test before a null result is used.
    auto* items = static_cast<TStrings*>(GetObjectProp(c, "Items", TStrings::StaticClass()));
    ASSERT_NE(items, nullptr) << c->ClassName();
    EXPECT_NE(items, &source);
    EXPECT_EQ(items->Text(), source.Text()) << c->ClassName();
    // The index is written after the items, since 1 is valid only once the list has its two
    // entries.
    SetOrdProp(c, "ItemIndex", 1);
    EXPECT_EQ(GetOrdProp(c, "ItemIndex"), 1) << c->ClassName();
  }
  // This rests on the loop above, which selected index 1: the combo box shows the text of that
  // entry.
  EXPECT_EQ(cbo->Text(), "Two");
  // The radio group turns each item into a button, so the second button carries the second text.
  EXPECT_EQ(rg->Buttons(1)->Caption(), "Two");
  SetObjectProp(mem, "Lines", &source);
  EXPECT_EQ(mem->Lines()->Count(), 2);
  EXPECT_EQ(mem->Lines()->Strings(1), "Two");
  // nil empties the list.
  SetObjectProp(lst, "Items", nullptr);
  EXPECT_EQ(lst->Items()->Count(), 0);
  // An object of another class is refused.
  TFont font;
  // The property wants a list of strings, and a font is an object of an unrelated class.
  EXPECT_THROW(SetObjectProp(lst, "Items", &font), EPropertyError);
}

TEST_F(PublishedProps, EventsAreMethodProperties) {
  auto* btn = Add<TButton>("btn");
  // The event object is only a means to get the pair of method and form in the untyped shape that
  // SetMethodProp takes and that can be compared afterwards.
  TMethod handler = TNotifyEvent(form, &TPropsForm::btnOKClick).Method();
  SetMethodProp(btn, "OnClick", handler);
  EXPECT_EQ(GetMethodProp(btn, "OnClick"), handler);
  btn->Click();
  ASSERT_EQ(form->clicked.size(), 1u);
  EXPECT_EQ(form->clicked[0], btn);
  // A handler of another signature is refused; the old one stays.
  TMethod closeQuery = TCloseQueryEvent::Function([](TObject*, bool&) {}).Method();
  // The two events differ in their parameters: OnClick passes a sender, this one also a bool by
  // reference. Calling it as a click handler would pass too few arguments, so the write must fail.
  EXPECT_THROW(SetMethodProp(btn, "OnClick", closeQuery), EPropertyError);
  EXPECT_EQ(GetMethodProp(btn, "OnClick"), handler);
  // The same handler is accepted where the signature fits, so the refusal above came from the
  // signature and not from the handler.
  SetMethodProp(form, "OnCloseQuery", closeQuery);
  EXPECT_TRUE(form->OnCloseQuery.Assigned());

  TMenuItem* item = new TMenuItem(form);
  SetStrProp(item, "Caption", "&Open");
  // A shortcut packs the key and its shift state into one number, so it can be written like an
  // ordinal property.
  SetPropValue(item, "ShortCut", ShortCut('O', {ssCtrl}));
  SetMethodProp(item, "OnClick", handler);
  item->Click();
  EXPECT_EQ(item->Caption(), "&Open");
  EXPECT_EQ(item->ShortCut(), ShortCut('O', {ssCtrl}));
  // The item's click is added after the button's, so the last entry must be the item.
  EXPECT_EQ(form->clicked.back(), item);
}

}  // namespace
}  // namespace vcl
