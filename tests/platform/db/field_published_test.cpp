// A field's label and width are published: a language package sets them by
// name, as it sets a control's caption.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {
namespace {

TEST(FieldPublished, LabelAndWidthAreReachedByName) {
  TClientDataSet ds(nullptr);
  auto* field = new TStringField(&ds);
  field->FieldName = "TB007";
  field->SetName("cdsBody1TB007");
  field->SetSize(4);
  field->SetDataSet(&ds);
  EXPECT_EQ(GetStrProp(field, "DisplayLabel"), "TB007") << "the field name until a label is set";
  SetStrProp(field, "DisplayLabel", "Version");
  EXPECT_EQ(field->DisplayLabel(), "Version");
  SetOrdProp(field, "DisplayWidth", 7);
  EXPECT_EQ(field->DisplayWidth(), 7);
  EXPECT_FALSE(IsPublishedProp(field, "Caption"));
}

}  // namespace
}  // namespace vcl
