/*
 * Checks the run-time type information that lets code read, write and list published properties
 * and bind event handlers by name. The sample classes publish fields, accessors and methods
 * through macros; a lookup by name walks from the object's class to its ancestors and yields a
 * PPropInfo, which the typed Get and Set routines then use on an instance. The tests cover how
 * values are converted and range-checked, how subclasses replace properties, and which errors
 * leave the object unchanged. The last part covers the tables that turn colour, cursor and charset
 * identifiers into numbers and back.
 */
#include "platform/rtl/TypInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/rtl/Colors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/List.h"

namespace {
using namespace vcl;

enum TTestAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// The names given to the implementing macro must stand in the order of the enumerators, since name
// and number are matched by position: alLeft is 3 and its text is the fourth.
VCL_DECLARE_ENUM(TTestAlign)
VCL_IMPLEMENT_ENUM(TTestAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient")

enum TTestStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// As a set, each element takes the bit of its ordinal: fsBold 1, fsItalic 2, fsUnderline 4,
// fsStrikeOut 8. The largest valid set value is therefore 0xF.
VCL_DECLARE_ENUM(TTestStyle)
VCL_IMPLEMENT_ENUM(TTestStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
using TTestStyles = Set<TTestStyle>;

// Serves as a nested object, so that a path such as Font.Charset can be followed in two lookups.
class TTestFont : public TPersistent {
  VCL_CLASS(TTestFont, TPersistent)
  Integer Charset = DEFAULT_CHARSET;
  AnsiString Name = "Arial";
};
VCL_IMPLEMENT_CLASS(TTestFont)
VCL_PUBLISHED(TTestFont) {
  // The optional last argument is the type name reported for this property alone; the kind still
  // follows from the member's C++ type.
  Prop("Charset", &TTestFont::Charset, "TFontCharset");
  Prop("Name", &TTestFont::Name, "TFontName");
}

// Publishes properties of many kinds, some through accessors and some as plain fields, so that
// each typed routine has both fitting and unfitting targets.
class TBase : public TComponent {
  VCL_CLASS(TBase, TComponent)
  explicit TBase(TComponent* owner = nullptr) : TComponent(owner) {}

  Integer GetLeft() const { return left_; }
  void SetLeft(Integer v) {
    left_ = v;
    // Counts the writes, which proves that a property write goes through the setter and not
    // straight to the field.
    ++leftWrites;
  }
  const AnsiString& GetCaption() const { return caption_; }
  void SetCaption(const AnsiString& v) { caption_ = v; }
  TTestFont* GetFont() const { return font_.get(); }
  // Has no setter, which makes the published Count read-only.
  int GetCount() const { return 7; }
  void Click(TObject*) { clicks += 1; }

  TTestAlign Align = alNone;
  bool Visible = true;
  double Ratio = 0;
  char Accel = 'A';
  Int64 Big = 0;
  Byte Small = 0;
  WideString Wide;
  TTestStyles Styles;
  TColor Color = clWindow;
  // Not owned: a test may point it at a local object. The tests also use it as the writable
  // counterpart of Font.
  TPersistent* Other = nullptr;
  Variant Value;
  TDateTime Stamp = 0;
  TNotifyEvent OnClick;
  TCloseQueryEvent OnCloseQuery;

  int leftWrites = 0;
  int clicks = 0;

 private:
  Integer left_ = 0;
  AnsiString caption_;
  // Owned here and handed out through a getter only, so the font's own properties can be changed
  // by name but the font cannot be swapped.
  std::unique_ptr<TTestFont> font_ = std::make_unique<TTestFont>();
};
VCL_IMPLEMENT_CLASS(TBase)
VCL_PUBLISHED(TBase) {
  // The order of these calls is the order in which GetPropList reports the properties, so moving
  // one changes the expected list in the tests. A property takes a getter with a setter, a getter
  // alone, or a pointer to a field.
  Prop("Left", &TBase::GetLeft, &TBase::SetLeft);
  Prop("Caption", &TBase::GetCaption, &TBase::SetCaption, "TCaption");
  Prop("Align", &TBase::Align);
  Prop("Visible", &TBase::Visible);
  Prop("Ratio", &TBase::Ratio);
  Prop("Accel", &TBase::Accel);
  Prop("Big", &TBase::Big);
  Prop("Small", &TBase::Small);
  Prop("Wide", &TBase::Wide);
  Prop("Styles", &TBase::Styles, "TTestStyles");
  Prop("Color", &TBase::Color, "TColor");
  Prop("Font", &TBase::GetFont);
  Prop("Other", &TBase::Other);
  Prop("Count", &TBase::GetCount);
  Prop("Value", &TBase::Value);
  Prop("Stamp", &TBase::Stamp, "TDateTime");
  Prop("OnClick", &TBase::OnClick);
  Prop("OnCloseQuery", &TBase::OnCloseQuery);
  // Publishing a method makes it available to MethodAddress and MethodName under this text.
  Method("Click", &TBase::Click);
}

// Shows what a subclass may do: add a property, replace an inherited one and publish handlers of
// two different signatures.
class TDerived : public TBase {
  VCL_CLASS(TDerived, TBase)
  using TBase::TBase;
  // The getter adds its mark in front and the setter adds one behind, so a result shows which
  // accessors ran: writing "hi" stores "hi!" and reads back as "!hi!".
  AnsiString GetShout() const { return "!" + GetCaption(); }
  void SetShout(const AnsiString& v) { SetCaption(v + "!"); }
  void btnSaveClick(TObject* sender) { saved.push_back(sender); }
  // Has a second parameter, so it fits OnCloseQuery and must be refused by OnClick.
  void FormCloseQuery(TObject*, bool& canClose) { canClose = false; }

  Integer Extra = 0;
  std::vector<TObject*> saved;
};
VCL_IMPLEMENT_CLASS(TDerived)
VCL_PUBLISHED(TDerived) {
  Prop("Extra", &TDerived::Extra);
  // Published again with other accessors: replaces the ancestor's property.
  Prop("Caption", &TDerived::GetShout, &TDerived::SetShout, "TCaption");
  Method("btnSaveClick", &TDerived::btnSaveClick);
  Method("FormCloseQuery", &TDerived::FormCloseQuery);
}

// A subclass without its own metaclass still sees everything its class publishes.
class TPlain : public TDerived {
 public:
  using TDerived::TDerived;
};

TEST(TypInfo, KindsAndTypeNames) {
  struct Row {
    const char* name;
    TTypeKind kind;
    const char* typeName;
  };
  const Row rows[] = {
      {"Left", tkInteger, "Integer"},
      {"Caption", tkLString, "TCaption"},
      {"Align", tkEnumeration, "TTestAlign"},
      {"Visible", tkEnumeration, "Boolean"},
      {"Ratio", tkFloat, "Double"},
      {"Accel", tkChar, "Char"},
      {"Big", tkInt64, "Int64"},
      {"Small", tkInteger, "Byte"},
      {"Wide", tkWString, "WideString"},
      {"Styles", tkSet, "TTestStyles"},
      {"Color", tkInteger, "TColor"},
      {"Font", tkClass, "TTestFont"},
      {"Other", tkClass, "TPersistent"},
      {"OnClick", tkMethod, "TNotifyEvent"},
      {"OnCloseQuery", tkMethod, "TCloseQueryEvent"},
      {"Extra", tkInteger, "Integer"},
      {"Value", tkVariant, "Variant"},
      {"Stamp", tkFloat, "TDateTime"},
  };
  TDerived obj;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PPropInfo p = GetPropInfo(&obj, r.name);
    // Fatal on purpose, because the following lines dereference the pointer.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name, r.name);
    EXPECT_EQ(p->PropType->Kind, r.kind);
    EXPECT_EQ(p->PropType->Name, r.typeName);
    EXPECT_TRUE(PropIsType(&obj, r.name, r.kind));
    EXPECT_EQ(PropType(TDerived::StaticClass(), r.name), r.kind);
  }
  // The type name given to one property does not rename the shared type.
  EXPECT_EQ(GetPropInfo(&obj, "Extra")->PropType->Name, "Integer");
  // The set type points to the type information of its elements, and each type has one such
  // record, so comparing addresses is enough.
  EXPECT_EQ(GetPropInfo(&obj, "Styles")->PropType->CompType, TypeInfo<TTestStyle>());
  EXPECT_EQ(GetObjectPropClass(GetPropInfo(&obj, "Font")), TTestFont::StaticClass());
}

TEST(TypInfo, LookupIgnoresCaseAndFollowsTheClassChain) {
  TBase base;
  TDerived derived;
  TPlain plain;
  // Both spellings must give the same record, not merely an equal one.
  EXPECT_EQ(GetPropInfo(&derived, "cApTiOn"), GetPropInfo(&derived, "Caption"));
  EXPECT_EQ(GetPropInfo(&base, "Extra"), nullptr);
  EXPECT_NE(GetPropInfo(&derived, "Extra"), nullptr);
  // The inherited property is the ancestor's own record and is not copied for each subclass.
  EXPECT_EQ(GetPropInfo(&plain, "Left"), GetPropInfo(&base, "Left"));
  EXPECT_EQ(GetPropInfo(&derived, "Caption")->ClassType, TDerived::StaticClass());
  EXPECT_EQ(GetPropInfo(&base, "Caption")->ClassType, TBase::StaticClass());
  // The kinds act as a filter: a property of another kind is reported as not found, without an
  // exception.
  EXPECT_EQ(GetPropInfo(TDerived::StaticClass(), "Left", TTypeKinds{tkInteger})->Name, "Left");
  EXPECT_EQ(GetPropInfo(TDerived::StaticClass(), "Left", TTypeKinds{tkFloat}), nullptr);

  // The replacing property is used through either class's lookup of the instance.
  SetStrProp(&derived, "Caption", "hi");
  EXPECT_EQ(derived.GetCaption(), "hi!");
  EXPECT_EQ(GetStrProp(&derived, "Caption"), "!hi!");
  SetStrProp(&plain, "Caption", "x");
  EXPECT_EQ(plain.GetCaption(), "x!");
  // The ancestor's property on a subclass instance uses the ancestor's accessors.
  SetStrProp(&derived, GetPropInfo(&base, "Caption"), "raw");
  EXPECT_EQ(derived.GetCaption(), "raw");
}

TEST(TypInfo, PropListIsAncestorsFirstInDeclarationOrder) {
  auto names = [](const TPropList& list) {
    std::vector<AnsiString> v;
    for (PPropInfo p : list) v.push_back(p->Name);
    return v;
  };
  // Name and Tag come first because TComponent publishes them; the rest follows the Prop calls of
  // TBase.
  std::vector<AnsiString> base = {"Name",  "Tag",   "Left",  "Caption", "Align",   "Visible",     "Ratio",
                                  "Accel", "Big",   "Small", "Wide",    "Styles",  "Color",       "Font",
                                  "Other", "Count", "Value", "Stamp",   "OnClick", "OnCloseQuery"};
  EXPECT_EQ(names(GetPropList(TBase::StaticClass())), base);
  std::vector<AnsiString> derived = base;
  derived.push_back("Extra");
  TPropList list = GetPropList(TDerived::StaticClass());
  EXPECT_EQ(names(list), derived);
  // Counting from 0, Caption follows Name, Tag and Left. The subclass's record takes over that
  // place, so only Extra is added at the end.
  EXPECT_EQ(list[3]->ClassType, TDerived::StaticClass());  // Caption replaced in place
  TPlain plain;
  EXPECT_EQ(names(GetPropList(&plain)), derived);

  EXPECT_EQ(names(GetPropList(TDerived::StaticClass(), tkMethods)),
            (std::vector<AnsiString>{"OnClick", "OnCloseQuery"}));
  TPropList bySort = GetPropList(TDerived::StaticClass(), tkProperties, true);
  ASSERT_EQ(bySort.size(), derived.size() - 2);  // without the two events
  // The strict comparison also shows that no name appears twice, so the replaced Caption is listed
  // once.
  for (size_t i = 1; i < bySort.size(); ++i) EXPECT_LT(bySort[i - 1]->Name, bySort[i]->Name);
  EXPECT_TRUE(GetPropList(TTestFont::StaticClass(), TTypeKinds{tkMethod}).empty());
  EXPECT_EQ(names(GetPropList(TComponent::StaticClass())), (std::vector<AnsiString>{"Name", "Tag"}));
  EXPECT_TRUE(GetPropList(static_cast<const TObject*>(nullptr)).empty());
}

// The limits come from each property's type: 0 to 255 for Small and Accel, 0 to 5 for Align, 0 or
// 1 for Visible, and four bits for Styles.
TEST(TypInfo, OrdinalsRoundTripAndRange) {
  struct Row {
    const char* name;
    Int64 value;
    bool accepted;
  };
  const Row rows[] = {
      {"Left", -5, true},        {"Left", 2147483647, true}, {"Left", 2147483648LL, false},
      {"Small", 255, true},      {"Small", 256, false},      {"Small", -1, false},
      {"Align", alClient, true}, {"Align", 6, false},        {"Align", -1, false},
      {"Visible", 0, true},      {"Visible", 1, true},       {"Visible", 2, false},
      {"Accel", 200, true},      {"Accel", 256, false},      {"Big", 1LL << 40, true},
      {"Styles", 0xF, true},     {"Styles", 0x10, false},    {"Color", clBtnFace, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + "=" + std::to_string(r.value));
    // A new object for each row keeps an earlier write from hiding a later failure.
    TDerived obj;
    Int64 before = GetOrdProp(&obj, r.name);
    if (r.accepted) {
      SetOrdProp(&obj, r.name, r.value);
      EXPECT_EQ(GetOrdProp(&obj, r.name), r.value);
    } else {
      EXPECT_THROW(SetOrdProp(&obj, r.name, r.value), EPropertyError);
      // A refused value must leave the property as it was.
      EXPECT_EQ(GetOrdProp(&obj, r.name), before);
    }
  }
  TDerived obj;
  SetOrdProp(&obj, "Left", 42);
  EXPECT_EQ(obj.GetLeft(), 42);
  EXPECT_EQ(obj.leftWrites, 1);
  SetOrdProp(&obj, "Align", alRight);
  EXPECT_EQ(obj.Align, alRight);
  SetOrdProp(&obj, "Visible", 0);
  EXPECT_FALSE(obj.Visible);
  // Where char is signed, 0xB0 is stored as a negative number. The ordinal is still counted from 0
  // to 255, as the row with 200 shows.
  SetOrdProp(&obj, "Accel", 0xB0);
  EXPECT_EQ(obj.Accel, char(0xB0));
  SetInt64Prop(&obj, "Big", -(1LL << 50));
  EXPECT_EQ(obj.Big, -(1LL << 50));
  EXPECT_EQ(GetInt64Prop(&obj, "Big"), -(1LL << 50));
  // The ordinal of an object property is the object's address.
  EXPECT_EQ(GetOrdProp(&obj, "Font"), Int64(reinterpret_cast<intptr_t>(obj.GetFont())));
}

TEST(TypInfo, StringsFloatsAndWideText) {
  TDerived obj;
  // The narrow and wide string routines each accept both string kinds and convert on the way, so
  // this narrow text ends up as a WideString.
  SetStrProp(&obj, GetPropInfo(&obj, "Wide"), "abc");
  EXPECT_EQ(obj.Wide, u"abc");
  // Wide text passes through the ANSI code page (GB bytes in the default 936).
  obj.Wide = u"中文";
  EXPECT_EQ(GetStrProp(&obj, "Wide"), "中文");
  SetStrProp(&obj, "Wide", "变更单");
  EXPECT_EQ(obj.Wide, u"变更单");
  EXPECT_EQ(GetWideStrProp(&obj, "Wide"), u"变更单");
  // Works in the other direction, and the "!" shows that the replaced setter of Caption was used.
  SetWideStrProp(&obj, "Caption", u"单");
  EXPECT_EQ(obj.GetCaption(), "单!");

  SetFloatProp(&obj, "Ratio", 2.5);
  EXPECT_DOUBLE_EQ(obj.Ratio, 2.5);
  EXPECT_DOUBLE_EQ(GetFloatProp(&obj, "ratio"), 2.5);

  // Each routine takes only its own kinds.
  struct Wrong {
    const char* what;
    // The calls are wrapped so that each one runs only inside EXPECT_THROW.
    std::function<void()> call;
  };
  const Wrong wrong[] = {
      {"str of integer", [&] { GetStrProp(&obj, "Left"); }},
      {"set str of enum", [&] { SetStrProp(&obj, "Align", "alTop"); }},
      {"ord of string", [&] { GetOrdProp(&obj, "Caption"); }},
      {"ord of float", [&] { SetOrdProp(&obj, "Ratio", 1); }},
      {"float of integer", [&] { GetFloatProp(&obj, "Left"); }},
      {"object of integer", [&] { GetObjectProp(&obj, "Left"); }},
      {"method of object", [&] { GetMethodProp(&obj, "Font"); }},
      {"enum of set", [&] { GetEnumProp(&obj, "Styles"); }},
      {"set of enum", [&] { GetSetProp(&obj, "Align"); }},
  };
  for (const Wrong& w : wrong) {
    SCOPED_TRACE(w.what);
    EXPECT_THROW(w.call(), EPropertyError);
  }
  // The refused writes in the table must not have touched the object, so both fields still hold
  // their initial values.
  EXPECT_EQ(obj.GetLeft(), 0);
  EXPECT_EQ(obj.Align, alNone);
}

TEST(TypInfo, EnumerationsByIdentifier) {
  TDerived obj;
  // Case is ignored on input, while reading gives the spelling from the declaration.
  SetEnumProp(&obj, "Align", "ALCLIENT");
  EXPECT_EQ(obj.Align, alClient);
  EXPECT_EQ(GetEnumProp(&obj, "align"), "alClient");
  SetEnumProp(&obj, "Visible", "false");
  EXPECT_FALSE(obj.Visible);
  EXPECT_EQ(GetEnumProp(&obj, "Visible"), "False");
  try {
    SetEnumProp(&obj, "Align", "alMiddle");
    FAIL() << "unknown identifier accepted";
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message, "Invalid property element: alMiddle");
  }
  // The failed assignment keeps the earlier value.
  EXPECT_EQ(obj.Align, alClient);

  PTypeInfo align = TypeInfo<TTestAlign>();
  EXPECT_EQ(align->Kind, tkEnumeration);
  EXPECT_EQ(align->MinValue, 0);
  EXPECT_EQ(align->MaxValue, 5);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(GetEnumValue(align, GetEnumName(align, i)), i);
  EXPECT_EQ(GetEnumValue(align, "alleft"), alLeft);
  // An unknown name gives -1, but a number outside the range raises: the first is a normal answer
  // to a search, the second has no text to return.
  EXPECT_EQ(GetEnumValue(align, "nothing"), -1);
  EXPECT_THROW(GetEnumName(align, 6), EPropertyError);
  EXPECT_THROW(GetEnumName(align, -1), EPropertyError);
  // bool counts as an enumeration with the names False and True; int is not one, so the next call
  // raises.
  EXPECT_EQ(GetEnumName(TypeInfo<bool>(), 1), "True");
  EXPECT_THROW(GetEnumName(TypeInfo<int>(), 0), EPropertyError);
}

TEST(TypInfo, SetsAsText) {
  TDerived obj;
  struct Row {
    const char* text;
    TTestStyles expected;
  };
  // Brackets are optional, blanks around items are skipped, and empty items are ignored, so
  // "fsBold,,fsItalic," gives two elements.
  const Row rows[] = {
      {"[fsBold,fsUnderline]", {fsBold, fsUnderline}},
      {"fsItalic", {fsItalic}},
      {" [ fsstrikeout , FSBOLD ] ", {fsBold, fsStrikeOut}},
      {"[]", {}},
      {"", {}},
      {"fsBold,,fsItalic,", {fsBold, fsItalic}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // All four elements are set first, so a routine that merged the new set into the old one
    // instead of replacing it would fail.
    obj.Styles = {fsItalic, fsUnderline, fsStrikeOut, fsBold};
    SetSetProp(&obj, "Styles", r.text);
    EXPECT_EQ(obj.Styles, r.expected);
  }
  obj.Styles = {fsUnderline, fsBold};
  // The text follows the ordinals, not the order in which the set was written.
  EXPECT_EQ(GetSetProp(&obj, "Styles"), "fsBold,fsUnderline");
  EXPECT_EQ(GetSetProp(&obj, "Styles", true), "[fsBold,fsUnderline]");
  obj.Styles = {};
  EXPECT_EQ(GetSetProp(&obj, "Styles", true), "[]");

  // An unknown element, a missing closing bracket and stray text after a bracket each reject the
  // whole text, even though fsBold was readable. The old set must survive.
  for (const char* bad : {"[fsBold,fsHuge]", "[fsBold", "fsBold]x"}) {
    SCOPED_TRACE(bad);
    obj.Styles = {fsItalic};
    EXPECT_THROW(SetSetProp(&obj, "Styles", bad), EPropertyError);
    EXPECT_EQ(obj.Styles, TTestStyles{fsItalic});
  }
  PPropInfo styles = GetPropInfo(&obj, "Styles");
  // StringToSet takes the set type itself: fsUnderline has ordinal 2, so its bit is 4. SetToString
  // is given the element type here and splits 5 into 1 and 4.
  EXPECT_EQ(StringToSet(styles->PropType, "fsUnderline"), 4);
  EXPECT_EQ(SetToString(styles->PropType->CompType, 5, true), "[fsBold,fsUnderline]");
}

TEST(TypInfo, UnknownNamesAndWrongInstances) {
  TDerived obj;
  // GetPropInfo answers null for an unknown name or a null object, and it is the caller's task to
  // check; the Get and Set routines further down raise instead.
  EXPECT_EQ(GetPropInfo(&obj, "Nope"), nullptr);
  EXPECT_EQ(GetPropInfo(static_cast<const TObject*>(nullptr), "Left"), nullptr);
  EXPECT_FALSE(IsPublishedProp(&obj, "Nope"));
  EXPECT_TRUE(IsPublishedProp(TDerived::StaticClass(), "extra"));
  EXPECT_FALSE(IsPublishedProp(TObject::StaticClass(), "Left"));
  try {
    GetOrdProp(&obj, "Nope");
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message, "Property Nope does not exist");
  }
  EXPECT_THROW(SetStrProp(&obj, "Nope", "x"), EPropertyError);
  EXPECT_THROW(PropIsType(&obj, "Nope", tkInteger), EPropertyError);
  // The lookup goes only towards the ancestors, so TBase knows nothing of its subclass's Extra.
  EXPECT_THROW(PropType(TBase::StaticClass(), "Extra"), EPropertyError);
  EXPECT_THROW(GetOrdProp(nullptr, "Left"), EPropertyError);

  // A property of one class used with an object of an unrelated class.
  TTestFont font;
  PPropInfo left = GetPropInfo(&obj, "Left");
  // A record may only be used with an instance of the class that published it or of a subclass.
  // Without this check the accessor would run on an object with a different layout.
  EXPECT_THROW(GetOrdProp(&font, left), EPropertyError);
  EXPECT_THROW(SetOrdProp(&font, left, 1), EPropertyError);
  EXPECT_THROW(GetOrdProp(&obj, static_cast<PPropInfo>(nullptr)), EPropertyError);
  TBase base;
  // The same rule within one family: a TBase object has no Extra field to read.
  EXPECT_THROW(GetOrdProp(&base, GetPropInfo(&obj, "Extra")), EPropertyError);
}

TEST(TypInfo, ReadOnlyAndObjectProperties) {
  TDerived obj;
  EXPECT_FALSE(GetPropInfo(&obj, "Font")->IsWritable());
  EXPECT_FALSE(GetPropInfo(&obj, "Count")->IsWritable());
  EXPECT_TRUE(GetPropInfo(&obj, "Other")->IsWritable());
  EXPECT_EQ(GetOrdProp(&obj, "Count"), 7);
  try {
    SetOrdProp(&obj, "Count", 8);
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message, "Property Count is read-only");
  }
  TTestFont other;
  // The object has the right class, so the refusal comes from the missing setter alone.
  EXPECT_THROW(SetObjectProp(&obj, "Font", &other), EPropertyError);

  // Paths such as Font.Charset: the object property, then its own property.
  TObject* font = GetObjectProp(&obj, "Font");
  // Must hold before the next lines, which write through this pointer.
  ASSERT_EQ(font, obj.GetFont());
  SetOrdProp(font, "Charset", GB2312_CHARSET);
  SetStrProp(font, "Name", "Tahoma");
  EXPECT_EQ(obj.GetFont()->Charset, 134);
  EXPECT_EQ(obj.GetFont()->Name, "Tahoma");
  EXPECT_EQ(GetPropInfo(font, "Charset")->PropType->Name, "TFontCharset");
  EXPECT_EQ(GetObjectProp(&obj, "Font", TTestFont::StaticClass()), font);
  // A class that does not match gives null here, not an exception.
  EXPECT_EQ(GetObjectProp(&obj, "Font", TComponent::StaticClass()), nullptr);

  // A class property takes objects of its class, and nil.
  SetObjectProp(&obj, "Other", &other);
  EXPECT_EQ(obj.Other, &other);
  TList list;
  // The value's class is checked against the property's class, and the earlier object stays in
  // place after the refusal.
  EXPECT_THROW(SetObjectProp(&obj, "Other", &list), EPropertyError);
  EXPECT_EQ(obj.Other, &other);
  // An object property accepts only 0 as an ordinal, which clears it. Any other number would
  // become a pointer to no known object.
  EXPECT_THROW(SetOrdProp(&obj, "Other", 0x1234), EPropertyError);
  EXPECT_EQ(obj.Other, &other);
  SetOrdProp(&obj, "Other", 0);
  EXPECT_EQ(obj.Other, nullptr);
}

TEST(TypInfo, PublishedMethodsBindByName) {
  TDerived form;
  TObject sender;
  // The result pairs the code with the instance it was looked up for, so Data is the form and
  // calling it needs only the event's arguments.
  TMethod save = MethodAddress(&form, "BTNSAVECLICK");
  ASSERT_TRUE(save.Assigned());
  EXPECT_EQ(save.Data, static_cast<void*>(&form));
  TNotifyEvent::FromMethod(save)(&sender);
  EXPECT_EQ(form.saved, std::vector<TObject*>{&sender});

  SetMethodProp(&form, "OnClick", save);
  ASSERT_TRUE(form.OnClick);
  form.OnClick(&form);
  // The first entry came from the direct call, the second from calling through the event.
  EXPECT_EQ(form.saved.size(), 2u);
  EXPECT_EQ(GetMethodProp(&form, "OnClick"), save);
  EXPECT_EQ(MethodName(&form, GetMethodProp(&form, "OnClick")), "btnSaveClick");

  // Inherited methods are found through the subclass; unknown names give an empty method.
  TMethod click = MethodAddress(&form, "Click");
  ASSERT_TRUE(click.Assigned());
  // A null sender is fine because Click ignores its argument.
  TNotifyEvent::FromMethod(click)(nullptr);
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(MethodName(&form, click), "Click");
  EXPECT_FALSE(MethodAddress(&form, "NoSuchHandler").Assigned());
  EXPECT_FALSE(MethodAddress(nullptr, "Click").Assigned());
  TBase base;
  EXPECT_FALSE(MethodAddress(&base, "btnSaveClick").Assigned());
  // btnSaveClick is published by the subclass, so a TBase object cannot name it.
  EXPECT_EQ(MethodName(&base, save), "");

  // A handler of another signature is refused; the empty method clears.
  TMethod closeQuery = MethodAddress(&form, "FormCloseQuery");
  // The handler's signature is compared with that of the event. Otherwise OnClick would call a
  // function that expects a reference it never passes.
  EXPECT_THROW(SetMethodProp(&form, "OnClick", closeQuery), EPropertyError);
  EXPECT_EQ(form.OnClick.Method(), save);
  SetMethodProp(&form, "OnCloseQuery", closeQuery);
  bool canClose = true;
  form.OnCloseQuery(&form, canClose);
  EXPECT_FALSE(canClose);
  SetMethodProp(&form, "OnClick", TMethod{});
  EXPECT_FALSE(form.OnClick);
  // A lambda has no published name. It can still be assigned and compared, but MethodName returns
  // an empty text for it.
  TNotifyEvent lambda = TNotifyEvent::Function([](TObject*) {});
  SetMethodProp(&form, "OnClick", lambda.Method());
  EXPECT_TRUE(form.OnClick == lambda);
  EXPECT_EQ(MethodName(&form, lambda.Method()), "");
}

TEST(IdentMaps, EveryColourRoundTrips) {
  // Keeps the loop from passing on an empty or badly shortened table.
  EXPECT_GE(ColorIdents().size(), 50u);
  for (const TIdentMapEntry& e : ColorIdents()) {
    SCOPED_TRACE(e.Name);
    Integer value = 0;
    ASSERT_TRUE(IdentToColor(e.Name, value));
    EXPECT_EQ(value, e.Value);
    AnsiString ident;
    // The way back must give the same name, so the table cannot hold two names for one value;
    // aliases have to stay out of it.
    ASSERT_TRUE(ColorToIdent(value, ident));
    EXPECT_EQ(ident, e.Name);
    EXPECT_EQ(StringToColor(ColorToString(value)), value);
    EXPECT_EQ(ColorToString(value), e.Name);
  }
}

TEST(IdentMaps, ColourValuesAndText) {
  struct Row {
    const char* text;
    TColor value;
  };
  // Ordinary colours keep red in the lowest byte, so clRed is 0x0000FF and clBlue 0xFF0000. System
  // colours have the top bit set and an index below it; their literals exceed a signed Integer and
  // are therefore cast.
  const Row rows[] = {
      {"clRed", 0x0000FF},
      {"CLRED", 0x0000FF},
      {"clBlue", 0xFF0000},
      {"clWindow", TColor(0x80000005u)},
      {"clBtnFace", TColor(0x8000000Fu)},
      {"clWindowText", TColor(0x80000008u)},
      {"clHighlight", TColor(0x8000000Du)},
      {"clHighlightText", TColor(0x8000000Eu)},
      {"clInfoBk", TColor(0x80000018u)},
      {"clMenuBar", TColor(0x8000001Eu)},
      {"clNone", 0x1FFFFFFF},
      {"clDefault", 0x20000000},
      {"$0000FF", clRed},
      {"$80000005", clWindow},
      {"0x00FF00", clLime},
      {"255", clRed},
      {"-1", -1},
      {"clMoneyGreen", 0xC0DCC0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(StringToColor(r.text), r.value);
  }
  Integer value;
  EXPECT_FALSE(IdentToColor("clLtGray", value));  // an alias, not in the table
  // A colour without a name is written as $ and eight hex digits, a form that StringToColor reads
  // back.
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  EXPECT_EQ(ColorToString(clGray), "clGray");
  EXPECT_EQ(RGB(0xFF, 0, 0), clRed);
  // Nine hex digits no longer fit 32 bits, and a blank inside an identifier is not skipped.
  for (const char* bad : {"red", "", "$", "$123456789", "99999999999", "12x", "cl Red"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StringToColor(bad), EConvertError);
  }
}

TEST(IdentMaps, CursorsAndCharsets) {
  // crSizeAll and crSize share -22. Both names can be read, but the number always turns back into
  // crSizeAll.
  const std::pair<const char*, Integer> cursors[] = {
      {"crDefault", 0},   {"crArrow", -2},      {"crIBeam", -4},    {"crHourGlass", -11},
      {"crSQLWait", -17}, {"crHandPoint", -21}, {"crSizeAll", -22}, {"crSize", -22},
  };
  for (auto [name, value] : cursors) {
    SCOPED_TRACE(name);
    Integer v = 0;
    ASSERT_TRUE(IdentToCursor(name, v));
    EXPECT_EQ(v, value);
  }
  AnsiString ident;
  ASSERT_TRUE(CursorToIdent(-22, ident));
  EXPECT_EQ(ident, "crSizeAll");
  EXPECT_EQ(CursorToString(crHourGlass), "crHourGlass");
  // A cursor without a name is written in decimal, unlike a colour.
  EXPECT_EQ(CursorToString(5), "5");
  EXPECT_EQ(StringToCursor("crhandpoint"), crHandPoint);
  EXPECT_EQ(StringToCursor("-30"), -30);
  // The number would fit an Integer, so cursors have a narrower range of their own.
  EXPECT_THROW(StringToCursor("40000"), EConvertError);
  EXPECT_THROW(StringToCursor("crPointy"), EConvertError);

  for (const TIdentMapEntry& e : CharsetIdents()) {
    SCOPED_TRACE(e.Name);
    // Preset to -1 so that a lookup that succeeds without storing a value is noticed.
    Integer v = -1;
    ASSERT_TRUE(IdentToCharset(e.Name, v));
    EXPECT_EQ(v, e.Value);
    ASSERT_TRUE(CharsetToIdent(v, ident));
    EXPECT_EQ(ident, e.Name);
  }
  Integer v = 0;
  ASSERT_TRUE(IdentToCharset("gb2312_charset", v));
  EXPECT_EQ(v, 134);
  ASSERT_TRUE(IdentToCharset("CHINESEBIG5_CHARSET", v));
  EXPECT_EQ(v, 136);
  // CharsetToIdent reports failure for an unnamed number and does not fall back to digits.
  EXPECT_FALSE(CharsetToIdent(99, ident));
  EXPECT_FALSE(IdentToCharset("UTF8_CHARSET", v));
}

TEST(TypInfo, PropValuesAsVariants) {
  TDerived obj;
  obj.Styles = {fsBold, fsItalic};
  obj.Align = alTop;
  obj.Stamp = 45000.5;
  obj.Wide = u"宽";
  SetOrdProp(&obj, "Left", 12);
  SetStrProp(&obj, "Caption", "cap");

  EXPECT_EQ(GetPropValue(&obj, "Left").Type(), varInteger);
  EXPECT_EQ(GetPropValue(&obj, "Left").AsInteger(), 12);
  // "cap" was stored as "cap!" by the setter, and the getter puts another mark in front.
  EXPECT_EQ(GetPropValue(&obj, "Caption").AsString(), "!cap!");
  EXPECT_EQ(GetPropValue(&obj, "Align").AsString(), "alTop");
  // Passing false asks for the number in place of the name. For Styles below that is the bit mask,
  // fsBold 1 plus fsItalic 2, giving 3.
  EXPECT_EQ(GetPropValue(&obj, "Align", false).AsInteger(), alTop);
  EXPECT_EQ(GetPropValue(&obj, "Styles").AsString(), "fsBold,fsItalic");
  EXPECT_EQ(GetPropValue(&obj, "Styles", false).AsInteger(), 3);
  EXPECT_EQ(GetPropValue(&obj, "Visible").Type(), varBoolean);
  EXPECT_TRUE(GetPropValue(&obj, "Visible").AsBoolean());
  EXPECT_EQ(GetPropValue(&obj, "Stamp").Type(), varDate);
  EXPECT_DOUBLE_EQ(GetPropValue(&obj, "Stamp").AsDouble(), 45000.5);
  EXPECT_EQ(GetPropValue(&obj, "Ratio").Type(), varDouble);
  EXPECT_EQ(GetPropValue(&obj, "Wide").Type(), varOleStr);
  EXPECT_EQ(GetPropValue(&obj, "Wide").AsWideString(), u"宽");
  EXPECT_EQ(GetPropValue(&obj, "Big").Type(), varInt64);
  // An object property is returned as a number, and 0 stands for null.
  EXPECT_EQ(GetPropValue(&obj, "Other").AsInt64(), 0);
  EXPECT_TRUE(GetPropValue(&obj, "Value").IsEmpty());
  EXPECT_THROW(GetPropValue(&obj, "OnClick"), EPropertyError);
  EXPECT_THROW(GetPropValue(&obj, "Nope"), EPropertyError);

  SetPropValue(&obj, "Left", Variant("34"));
  EXPECT_EQ(obj.GetLeft(), 34);
  SetPropValue(&obj, "Left", 7.5);  // rounds half to even, as the Variant converts
  EXPECT_EQ(obj.GetLeft(), 8);
  SetPropValue(&obj, "Align", Variant("alBottom"));
  EXPECT_EQ(obj.Align, alBottom);
  // Adding 0 turns the enumerator into an int, so the Variant carries a number and not an
  // enumeration.
  SetPropValue(&obj, "Align", Variant(alLeft + 0));
  EXPECT_EQ(obj.Align, alLeft);
  SetPropValue(&obj, "Visible", Variant(false));
  EXPECT_FALSE(obj.Visible);
  SetPropValue(&obj, "Visible", Variant(true));  // true is -1 in a Variant
  EXPECT_TRUE(obj.Visible);
  SetPropValue(&obj, "Visible", Variant("False"));
  EXPECT_FALSE(obj.Visible);
  SetPropValue(&obj, "Styles", Variant("[fsStrikeOut]"));
  EXPECT_EQ(obj.Styles, TTestStyles{fsStrikeOut});
  // As a mask, 5 is 1 plus 4, that is fsBold and fsUnderline.
  SetPropValue(&obj, "Styles", Variant(5));
  EXPECT_EQ(obj.Styles, (TTestStyles{fsBold, fsUnderline}));
  SetPropValue(&obj, "Ratio", Variant("1.25"));
  EXPECT_DOUBLE_EQ(obj.Ratio, 1.25);
  SetPropValue(&obj, "Caption", Variant(42));
  EXPECT_EQ(obj.GetCaption(), "42!");
  SetPropValue(&obj, "Wide", Variant("中"));
  EXPECT_EQ(obj.Wide, u"中");
  SetPropValue(&obj, "Value", Variant(u"any"));
  EXPECT_EQ(obj.Value.AsWideString(), u"any");
  TTestFont font;
  obj.Other = &font;
  // Null clears an object property, although the same value is refused for the Integer property
  // below.
  SetPropValue(&obj, "Other", Null());
  EXPECT_EQ(obj.Other, nullptr);

  // A known value, checked again at the end to show that the failed writes to Left changed
  // nothing.
  obj.SetLeft(3);
  // The exception tells where the write failed: EVariantError when the Variant cannot be
  // converted, EPropertyError when the property refuses the value, as with 300 for a Byte, an
  // unknown identifier or a read-only property.
  EXPECT_THROW(SetPropValue(&obj, "Left", Variant("abc")), EVariantError);
  EXPECT_THROW(SetPropValue(&obj, "Left", Null()), EVariantError);
  EXPECT_THROW(SetPropValue(&obj, "Small", Variant(300)), EPropertyError);
  EXPECT_THROW(SetPropValue(&obj, "Align", Variant("alNowhere")), EPropertyError);
  EXPECT_THROW(SetPropValue(&obj, "Count", Variant(1)), EPropertyError);
  EXPECT_THROW(SetPropValue(&obj, "OnClick", Variant(1)), EPropertyError);
  EXPECT_EQ(obj.GetLeft(), 3);
}

TEST(TypInfo, ComponentsPublishNameAndTag) {
  TComponent owner(nullptr);
  // Neither component is deleted here; as is usual for this component model, freeing them is the
  // owner's job.
  TDerived* a = new TDerived(&owner);
  TDerived* b = new TDerived(&owner);
  SetStrProp(a, "Name", "edtCode");
  EXPECT_EQ(a->Name(), "edtCode");
  // Naming through the property goes through the component's own setter, so the owner finds it at
  // once, and without regard to case.
  EXPECT_EQ(owner.FindComponent("EDTCODE"), a);
  EXPECT_EQ(GetPropInfo(a, "Name")->PropType->Name, "TComponentName");
  // The component's own rules apply: a name taken by a sibling is refused.
  EXPECT_THROW(SetStrProp(b, "Name", "edtCode"), EComponentError);
  // The refused name leaves the second component unnamed.
  EXPECT_EQ(b->Name(), "");
  SetOrdProp(b, "Tag", 12);
  EXPECT_EQ(b->Tag, 12);
  EXPECT_EQ(GetOrdProp(b, "tag"), 12);
}

}  // namespace
