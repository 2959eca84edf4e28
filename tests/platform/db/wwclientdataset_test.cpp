// The grid package's client dataset: the ControlType list by field name.
#include "platform/db/wwClientDataSet.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"

using namespace vcl;

namespace {

TEST(wwClientDataSet, ControlTypeByFieldName) {
  TwwClientDataSet ds(nullptr);
  ds.ControlType()->Add("TC011;CheckBox;Y;N");
  ds.ControlType()->Add("TB004;CustomEdit;cboItem");
  ds.ControlType()->Add("TB005;Lookup");
  ds.ControlType()->Add("malformed line");

  struct Case {
    const char* field;
    bool found;
    const char* kind;
    const char* params;
  } cases[] = {
      {"TC011", true, "CheckBox", "Y;N"},
      {"tc011", true, "CheckBox", "Y;N"},
      {"TB004", true, "CustomEdit", "cboItem"},
      {"TB005", true, "Lookup", ""},
      {"TB006", false, "", ""},
      {"malformed line", false, "", ""},
  };
  for (const Case& c : cases) {
    AnsiString kind, params;
    EXPECT_EQ(ds.FindControlType(c.field, kind, params), c.found) << c.field;
    if (c.found) {
      EXPECT_EQ(kind, c.kind) << c.field;
      EXPECT_EQ(params, c.params) << c.field;
    }
  }
}

TEST(wwClientDataSet, ControlTypeIsAPublishedList) {
  TwwClientDataSet ds(nullptr);
  TStringList lines;
  lines.Add("TC011;CheckBox;Y;N");
  SetObjectProp(&ds, "ControlType", &lines);
  EXPECT_EQ(ds.ControlType()->Count(), 1);
  EXPECT_EQ(GetObjectProp(&ds, "controltype"), ds.ControlType());
}

// Entered texts must fit a field's edit mask only with ValidateWithMask;
// values set directly and empty texts are not checked.
TEST(wwClientDataSet, ValidateWithMaskChecksEnteredTexts) {
  struct Case {
    bool validate;
    const char* text;
    bool accepted;
  } cases[] = {
      {true, "2024/03/15", true}, {true, "2024/3a/15", false}, {true, "20240", false},
      {true, "", true},           {false, "2024/3a/15", true},
  };
  for (const Case& c : cases) {
    TwwClientDataSet ds(nullptr);
    ds.FieldDefs().Add("TA003", ftString, 10);
    ds.CreateDataSet();
    ds.FieldByName("TA003")->EditMask = "0000/00/00;1;_";
    ds.ValidateWithMask = c.validate;
    ds.Append();
    TField* f = ds.FieldByName("TA003");
    f->SetAsString("kept");
    if (c.accepted) {
      EXPECT_NO_THROW(f->SetText(c.text)) << c.text;
      EXPECT_EQ(f->AsString(), c.text);
    } else {
      EXPECT_THROW(f->SetText(c.text), EDBEditError) << c.text;
      EXPECT_EQ(f->AsString(), "kept") << c.text;
    }
    EXPECT_NO_THROW(f->SetAsString("not a date"));
  }
  TwwClientDataSet ds(nullptr);
  EXPECT_FALSE(ds.ValidateWithMask);
  SetOrdProp(&ds, "ValidateWithMask", 1);
  EXPECT_TRUE(ds.ValidateWithMask);
}

}  // namespace
