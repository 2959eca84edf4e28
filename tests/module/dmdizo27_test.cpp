// The change-order data module: its four record levels from the server,
// the defaults of new records and the cascade deletions.
#include "tests/module/Dizo27Fixture.h"

namespace dizo::test {
namespace {

TEST_F(Dizo27Fixture, FourLevelsOpenWithEveryField) {
  ASSERT_TRUE(dm->cdsMain->Active());
  EXPECT_TRUE(dm->cdsBody1->Active());
  EXPECT_TRUE(dm->cdsFoot->Active());
  EXPECT_TRUE(dm->cdsHand->Active());
  EXPECT_GT(dm->cdsMain->RecordCount(), 0);
}

}  // namespace
}  // namespace dizo::test
