// The language packages' property routines: their neutral results for a
// missing component, name or property, and setters that write only their
// own kind.
#include "localisation/LangCommon.h"

#include <gtest/gtest.h>

#include "platform/vcl/StdCtrls.h"

namespace dizo {
namespace {

using namespace vcl;

// The label carries two known values, so a lookup that finds the property can be told apart from
// the neutral answer. The same table drives three routines: a present property of a non-string
// kind still reports has and its kind, yet reads as an empty string.
TEST(LangCommon, ReadsByNameWithNeutralResults) {
  TComponent owner(nullptr);
  auto* label = new TLabel(&owner);
  label->SetCaption("Title");
  label->SetLeft(12);

  struct Case {
    TComponent* component;
    const char* name;
    bool has;
    TTypeKind kind;
    const char* text;
  };
  // The expected kind of Caption is asked from PropType, because the exact string kind is not
  // fixed here; the check against tkStrings below accepts whichever it is. The lower-case
  // "caption" row shows that names are found regardless of case.
  const Case cases[] = {
      {label, "Caption", true, PropType(label, "Caption"), "Title"},
      {label, "caption", true, PropType(label, "Caption"), "Title"},
      {label, "Left", true, tkInteger, ""},
      {label, "Font", true, tkClass, ""},
      {label, "OnClick", true, tkMethod, ""},
      {label, "Nothing", false, tkUnknown, ""},
      {label, "", false, tkUnknown, ""},
      {nullptr, "Caption", false, tkUnknown, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LangHasProp(c.component, c.name), c.has) << c.name;
    EXPECT_EQ(LangGetPropKind(c.component, c.name), c.kind) << c.name;
    EXPECT_EQ(LangGetStrProp(c.component, c.name), c.text) << c.name;
  }
  EXPECT_TRUE(tkStrings.Contains(LangGetPropKind(label, "Caption")));
  EXPECT_EQ(LangGetOrdProp(label, "Left"), 12);
  // A class property read as an ordinal gives the address of the object it holds, widened to
  // Int64, while a string property gives 0.
  EXPECT_EQ(LangGetOrdProp(label, "Font"), Int64(reinterpret_cast<intptr_t>(label->Font())));
  EXPECT_EQ(LangGetOrdProp(label, "Caption"), 0);
  EXPECT_EQ(LangGetOrdProp(nullptr, "Left"), 0);
  EXPECT_EQ(LangGetOrdProp(label, "Nothing"), 0);
}

TEST(LangCommon, SettersWriteOnlyPresentPropertiesOfTheirKind) {
  TComponent owner(nullptr);
  auto* label = new TLabel(&owner);
  label->SetCaption("Title");
  label->SetLeft(12);

  LangSetStrProp(label, "Caption", "New");
  LangSetOrdProp(label, "Left", 30);
  EXPECT_EQ(label->Caption(), "New");
  EXPECT_EQ(label->Left(), 30);

  // Another kind, an absent name, no component: nothing changes, nothing raises.
  LangSetStrProp(label, "Left", "99");
  // These calls follow successful writes, so the values to keep are "New" and 30, not the starting
  // ones. "99" would be a valid number for Left, yet the string setter must not convert it.
  LangSetOrdProp(label, "Caption", 5);
  LangSetStrProp(label, "Nothing", "x");
  LangSetOrdProp(label, "", 1);
  LangSetStrProp(nullptr, "Caption", "x");
  LangSetOrdProp(nullptr, "Left", 1);
  EXPECT_EQ(label->Caption(), "New");
  EXPECT_EQ(label->Left(), 30);
}

}  // namespace
}  // namespace dizo
