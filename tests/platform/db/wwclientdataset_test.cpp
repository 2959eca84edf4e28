// The grid package's client dataset: the ControlType list by field name.
#include "platform/db/wwClientDataSet.h"

#include <gtest/gtest.h>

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

}  // namespace
