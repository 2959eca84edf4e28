// The kernel's routines in the edition 5.0 build follow that edition's
// rules without being told: dates without the range check, the interface
// mode of the code pages, rounding and memo fields cut to their size.
#include <gtest/gtest.h>

#include "host/MTCtrller.h"
#include "kernel/ZaradaIniC.h"
#include "kernel/knlDates.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/db/ClientDataSet.h"

namespace dizo {
namespace {

using namespace vcl;

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

TEST(Kernel50, RulesOfTheEdition) {
  EXPECT_TRUE(IsValidDBDate("17000101")) << "no range check in edition 5.0";
  EXPECT_FALSE(IsValidDBDate("17000230"));
  EXPECT_EQ(InterfaceModeOf("437", "936", EDITION), 2);
  EXPECT_EQ(InterfaceModeOf("936", "950", EDITION), 4);
  EXPECT_EQ(RoundFloat(2, 1.005L), RoundFloatOfEdition(2, 1.005L, 50));

  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("NOTE", ftMemo, 4);
  ds.CreateDataSet();
  ds.Append();
  ASSERT_TRUE(SetFieldText(ds.FieldByName("NOTE"), "abcdef", false));
  EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), "abcd") << "memo fields are cut to their size";
  ASSERT_TRUE(SetFieldText(ds.FieldByName("NOTE"), "ab\xD6\xD0\xB9\xFA", false));
  EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), "ab\xD6\xD0") << "never inside a character";
}

TEST(Kernel50, HostModesTwelveAndThirteenBrowse) {
  EXPECT_EQ(OpenModeFromHost(12, EDITION), 0);
  EXPECT_EQ(OpenModeFromHost(13, EDITION), 0);
  EXPECT_NE(OpenModeFromHost(13, 90), 0) << "edition 9.0 gives host mode 13 a mode of its own";
}

}  // namespace
}  // namespace dizo
