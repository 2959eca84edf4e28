// The server reads a user's rights text as the plug-in does: the own-record
// rights of P3, the group's of P4 and the other groups' of P5 when P2 turns
// record-level rights on, the own-record rights for every record otherwise.
#include "standins/appserver/DocumentRights.h"

#include <gtest/gtest.h>

namespace appserver {
namespace {

TEST(DocumentRights, FollowTheRightsTextAndTheRecordsCreatorAndGroup) {
  using A = DocumentAction;
  struct Case {
    const char* rights;
    const char* creator;
    const char* group;
    A action;
    bool allowed;
  };
  // The user "me" of group "G1".
  const Case cases[] = {
      {"X,Y,N,YYYYYYYYYYYY", "other", "G9", A::Edit, true},       // no record level: own rights for all
      {"X,Y,N,YNNNNYNNNNNN", "me", "G1", A::Edit, false},         // query and print only
      {"X,N,Y,YYYNNYRNYNNN", "me", "G1", A::Edit, true},          // own record
      {"X,N,Y,YYYNNYRNYNNN", "", "G9", A::Delete, false},         // a blank creator is another user's
      {"X,N,Y,YYYNNYRNYNNN,NNYNNNN", "", "G1", A::Delete, true},  // ... of the user's group: P4
      {"X,N,Y,YYYNNYRNYNNN", "me", "G1", A::Confirm, false},      // no confirm right
      {"X,N,Y,YYYNNYRNYNNN", "other", "G1", A::Edit, false},      // no P4: nothing of the group's
      {"X,N,Y,YYYNNYRNYNNN,NYYNNNN", "other", "G1", A::Edit, true},
      {"X,N,Y,YYYNNYRNYNNN,NYYNNNN", "other", "G1", A::Invalidate, false},
      {"X,N,Y,YYYNNYRNYNNN,NYNNNNY", "other", "G1", A::Invalidate, true},  // P4 position 7
      {"X,N,Y,YYYNNYRNYNNN,NYYNNNN", "other", "G9", A::Edit, false},       // another group: P5
      {"X,N,Y,YYYNNYRNYNNN,NNNNNNN,NYNNNNN", "other", "G9", A::Edit, true},
      {"X,N,Y,YYYNNYRNYNNN,NNNNNNN,NYNNNNN", "other", "G9", A::Delete, false},
      {"X,N,y,NNNNNNNNNNNN,NNNNNNN,NYNNNNN", "other", "G9", A::Edit, true},  // P2 "y" turns it on
      {"X,N,Y,YyYNNNNNNNNN", "me", "G1", A::Edit, false},                    // only 'Y' grants
      {"X,N,Y,YNNNNNNNNNNY", "me", "G1", A::Invalidate, true},               // P3 position 12
      {"", "me", "G1", A::Edit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rights) + " " + c.creator + "/" + c.group + " " +
                 std::to_string(static_cast<int>(c.action)));
    EXPECT_EQ(DocumentRights(c.rights).Allows(c.action, c.creator, c.group, "me", "G1"), c.allowed);
  }
  EXPECT_TRUE(DocumentRights("X,N,Y,YNNNNNNNYNNN").CanAdd());  // P3 position 9
  EXPECT_FALSE(DocumentRights("X,N,Y,YYYYYYYYNYYY").CanAdd());
  EXPECT_FALSE(DocumentRights("").CanAdd());
}

}  // namespace
}  // namespace appserver
