// The rights of a document window as pure functions: the rights set of a
// rights text, the flags it gives, the record-level choice, the field-group
// and system-switch rules, the lists, and the command check.
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/Rights.h"

namespace dizo::test {
namespace {

std::vector<int> Elements(const TRights& r) {
  std::vector<int> out;
  for (int e = 0; e < 64; ++e)
    if (r.Contains(e)) out.push_back(e);
  return out;
}

// Pages 0-14 and the extra elements, sorted.
std::vector<int> Pages(std::initializer_list<int> extra) {
  std::vector<int> v;
  for (int e = 0; e < 15; ++e) v.push_back(e);
  v.insert(v.end(), extra);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RightsText, ElementsOfTheParts) {
  std::vector<int> refused;
  for (int e = 15; e <= 29; ++e) refused.push_back(e);
  const struct {
    const char* text;
    std::vector<int> elements;
  } cases[] = {
      {"", refused},
      // P1 "Y", P2 not: every command and both field groups, no record level.
      {"A,Y,N,-YYYYYYYYYYY", Pages({30, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45})},
      // Lower case counts in P1 and P2 only.
      {"A,y,y,-y", Pages({30, 31, 37})},
      {"A,N,N,------RR", Pages({34, 35, 37})},
      // Position 1 of P3 and all of P0 are not read.
      {"YYYY,N,N,Y", Pages({37})},
      {"A,N,N,Y-----------", Pages({37})},
      // Fewer than six parts: the missing ones grant nothing.
      {"A,N,N,-Y,YYYYYYY", Pages({37, 38, 46, 47, 48, 49, 50, 51, 52})},
      {"A,N,N,,,YYYYYYY", Pages({37, 53, 54, 55, 56, 57, 58, 59})},
      {"A,N,N,-,yYYYYYY,YyYYYYY", Pages({37, 47, 48, 49, 50, 51, 52, 53, 55, 56, 57, 58, 59})},
      {"A", Pages({37})},
      {",", Pages({37})},
      // Past the table's positions nothing more is read.
      {"A,N,N,-NNNNNNNNNNNYYYY,-NNNNNNYYY,-NNNNNNYYY", Pages({37})},
      {"A,N,N,-YYYYYYYYYYY,YYYYYYY,YYYYYYY,YYYY",
       [] {
         std::vector<int> v = Pages({});
         for (int e = 30; e <= 59; ++e)
           if (e != 31 && e != 34 && e != 35) v.push_back(e);
         v.erase(std::find(v.begin(), v.end(), 30));
         return v;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Elements(RightsFromText(c.text)), c.elements);
  }
}

TEST(RightsText, FlagsOfTheSet) {
  auto flags = [](const char* text) {
    TCommandFlags f;
    ComputeCommandFlags(RightsFromText(text), f);
    return f;
  };
  TCommandFlags all;
  all.CanAdd = all.CanQuery = all.CanEdit = all.CanDelete = all.CanConfirm = all.CanUnconfirm = all.CanPrint =
      all.CanInvalidate = all.CanSignOff = all.Group1Edit = all.Group2Edit = true;
  EXPECT_EQ(flags("A,Y,N,-YYYYYYYYYYY"), all);
  // The empty text grants no command at all.
  EXPECT_EQ(flags(""), TCommandFlags{});
  TCommandFlags readOnly;
  readOnly.CanQuery = readOnly.Group1ReadOnly = readOnly.Group2ReadOnly = true;
  EXPECT_EQ(flags("A,N,N,------RR"), readOnly);
  TCommandFlags some;
  some.CanQuery = some.CanDelete = some.CanPrint = some.CanInvalidate = true;
  EXPECT_EQ(flags("A,N,N,--Y--Y-----Y"), some);
}

TEST(RightsText, RecordLevelFlagsKeepWhatTheRecordGave) {
  const TRights rights = RightsFromText("A,N,Y,-YYYYYYYYYYY");
  TCommandFlags f;
  f.CanEdit = false;
  f.CanDelete = true;
  ComputeCommandFlags(rights, f);
  EXPECT_FALSE(f.CanEdit);
  EXPECT_TRUE(f.CanDelete);
  EXPECT_TRUE(f.CanAdd);
  EXPECT_TRUE(f.CanPrint);
}

TEST(RecordRights, OwnerOfTheRecord) {
  const struct {
    const char *creator, *group, *groups;
    TRecordOwner owner;
  } cases[] = {
      {"U1", "G9", "'G1','G2'", TRecordOwner::Own},
      {"U2", "G1", "'G1','G2'", TRecordOwner::Group},
      {"U2", "G2", "'G1','G2'", TRecordOwner::Group},
      {"U2", "G3", "'G1','G2'", TRecordOwner::Other},
      // A record without creator is another user's: the group rule decides.
      {"", "G1", "'G1','G2'", TRecordOwner::Group},
      {"", "G3", "'G1','G2'", TRecordOwner::Other},
      // Quotes of either kind, never a bare name or a part of a name.
      {"U2", "G1", "\"G1\"", TRecordOwner::Group},
      {"U2", "G1", "G1,G2", TRecordOwner::Other},
      {"U2", "G1", "'G10'", TRecordOwner::Other},
      {"u1", "G3", "'G1','G2'", TRecordOwner::Other},
      {"U2", "G1", "", TRecordOwner::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.creator) + "/" + c.group + " in " + c.groups);
    EXPECT_EQ(RecordOwner(c.creator, c.group, "U1", c.groups), c.owner);
  }
}

TEST(RecordRights, ElementsByOwner) {
  // Own: edit, delete; group: confirm, unconfirm, print (51), invalidate;
  // other: edit, invalidate.
  const TRights rights = RightsFromText("A,N,Y,-YY,-NNYYYY,-YNNNNY");
  auto of = [&](TRecordOwner owner) {
    TCommandFlags f;
    ApplyRecordRights(rights, owner, f);
    return std::vector<bool>{f.CanEdit,      f.CanDelete,     f.CanConfirm,
                             f.CanUnconfirm, f.CanInvalidate, f.CanPrint};
  };
  EXPECT_EQ(of(TRecordOwner::Own), (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(of(TRecordOwner::Group), (std::vector<bool>{false, false, true, true, true, false}));
  EXPECT_EQ(of(TRecordOwner::Other), (std::vector<bool>{true, false, false, false, true, false}));
}

TEST(FieldGroups, AccessByRights) {
  const struct {
    const char* text;
    TFieldAccess group1, group2;
  } cases[] = {
      {"A,N,N,------YY", TFieldAccess::Unchanged, TFieldAccess::Unchanged},
      {"A,N,N,------RR", TFieldAccess::ReadOnly, TFieldAccess::ReadOnly},
      {"A,N,N,------YN", TFieldAccess::Unchanged, TFieldAccess::Disabled},
      {"A,N,N,------yr", TFieldAccess::Disabled, TFieldAccess::Disabled},
      {"", TFieldAccess::Disabled, TFieldAccess::Disabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TRights r = RightsFromText(c.text);
    EXPECT_EQ(FieldGroupAccess(r, 1), c.group1);
    EXPECT_EQ(FieldGroupAccess(r, 2), c.group2);
  }
  // Read-only wins over editable (34 with 32).
  TRights both;
  both.Include(32);
  both.Include(34);
  EXPECT_EQ(FieldGroupAccess(both, 1), TFieldAccess::ReadOnly);
}

TEST(FieldGroups, SystemSwitch) {
  const struct {
    const char* value;
    TSysFieldGroupsOff off;
  } cases[] = {{"1", {true, true}}, {"2", {false, true}}, {"3", {true, false}}, {"0", {}}, {"", {}},
               {" 1", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SysFieldGroupsOff(c.value), c.off);
  }
}

TEST(FieldLists, EntriesOfDataSetAndFields) {
  using E = TFieldListEntry;
  const struct {
    const char* text;
    std::vector<TFieldListEntry> entries;
  } cases[] = {
      {"", {}},
      {"cdsMain:TA003,TA005", {E{"cdsMain", {"TA003", "TA005"}}}},
      {"cdsMain:TA003; cdsBody : TB004 ,, TB005 ;",
       {E{"cdsMain", {"TA003"}}, E{"cdsBody", {"TB004", "TB005"}}}},
      {"TA003;:TA005;cdsMain:", {E{"cdsMain", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFieldList(c.text), c.entries);
  }
}

TEST(ControlEnableList, OnlyUpperCaseYEnables) {
  using I = TControlEnableItem;
  EXPECT_EQ(ParseControlEnableList("btnAdd=Y;btnEdit=y;=Y;noSuch=Y"),
            (std::vector<TControlEnableItem>{I{"btnAdd", true}, I{"btnEdit", false}, I{"noSuch", true}}));
  EXPECT_EQ(ParseControlEnableList("btnPrint=N;btnCopy;btnOK=YY;"),
            (std::vector<TControlEnableItem>{I{"btnPrint", false}, I{"btnCopy", false}, I{"btnOK", false}}));
  EXPECT_TRUE(ParseControlEnableList("").empty());
}

TEST(Commands, FlagAndPermissionBitBothAllow) {
  TCommandFlags all;
  all.CanAdd = all.CanQuery = all.CanEdit = all.CanDelete = all.CanConfirm = all.CanUnconfirm = all.CanPrint =
      all.CanInvalidate = true;
  const struct {
    TDocCommand command;
    Word bit;
  } commands[] = {{TDocCommand::Add, 0x01},       {TDocCommand::Edit, 0x02},
                  {TDocCommand::Query, 0x04},     {TDocCommand::Delete, 0x08},
                  {TDocCommand::Print, 0x10},     {TDocCommand::Confirm, 0x20},
                  {TDocCommand::Unconfirm, 0x40}, {TDocCommand::Invalidate, 0x80}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.bit);
    EXPECT_EQ(PermissionBit(c.command), c.bit);
    EXPECT_TRUE(CommandAllowed(all, pmAllPermissions, c.command));
    // The host withholds the bit: refused whatever the rights.
    EXPECT_FALSE(CommandAllowed(all, Word(pmAllPermissions & ~c.bit), c.command));
    // Only this command's bit: allowed by the permissions, refused without the flag.
    EXPECT_TRUE(CommandAllowed(all, c.bit, c.command));
    EXPECT_FALSE(CommandAllowed(TCommandFlags{}, pmAllPermissions, c.command));
  }
  TCommandFlags editOnly;
  editOnly.CanEdit = true;
  EXPECT_TRUE(CommandAllowed(editOnly, pmEdit, TDocCommand::Edit));
  EXPECT_FALSE(CommandAllowed(editOnly, pmAllPermissions, TDocCommand::Delete));
}

}  // namespace
}  // namespace dizo::test
