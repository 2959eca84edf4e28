// The document window's rights with the application server in process: the
// flags of the demo users, the record-level rights on every scroll, the
// field groups and the system switch, the control-enable list, and the
// command check.
#include <gtest/gtest.h>

#include "host/MTCtrller.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmBaseTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Checks how a demo user's rights become command flags, field access and button states on a
// document window. A test builds a TfrmBaseTest on the server and host that TFormsWorld keeps in
// process, changes one input and reads the flags, controls and recorded messages back. Open ends
// in Initialize, so whatever the window must know by then goes in through its prepare callback.
// Rights given later by hand go through ParseRights and then ApplyRights. Flags such as CanEdit
// carry the rights alone, while CommandAllowed also asks what the host permits.
struct TBaseWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TBaseWindowPtr = std::unique_ptr<TfrmBaseTest, TBaseWindowDeleter>;

class BaseTest : public ::testing::Test {
 protected:
  TFormsWorld world;
  // A reference into world, so it must stay declared after it: members are initialised in
  // declaration order.
  TScriptedModalDriver& driver = world.env.driver;

  // Stops short of Initialize, so a test can look at a window that has no user yet. The program
  // file and the host are set here because Open goes straight on to Initialize.
  TBaseWindowPtr NewWindow() {
    TBaseWindowPtr form(static_cast<TfrmBaseTest*>(CreateForm(TfrmBaseTest::StaticClass(), nullptr)));
    form->SetProgramFile(kPluginFile);
    form->Broker->WorkManager = OleObject(world.env.host);
    return form;
  }
  // A window of the user, initialised as the host does.
  TBaseWindowPtr Open(const char* user, const std::function<void(TfrmBaseTest&)>& prepare = {}) {
    TBaseWindowPtr w = NewWindow();
    if (prepare) prepare(*w);
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // a window cannot do.
    EXPECT_TRUE(w->Initialize(VarArrayOf({user, "01", "DEMO", Integer(0), AnsiString("9.0")})));
    return w;
  }
  // Builds a new list per call, so a test takes the size before a step and compares after it,
  // which leaves out messages shown earlier.
  std::vector<TModalRecord> Messages() const {
    std::vector<TModalRecord> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r);
    return out;
  }
};

TEST_F(BaseTest, CreationAppliesTheEmptyRights) {
  TBaseWindowPtr w = NewWindow();
  EXPECT_GE(w->ActionUpdates, 1);
  // The window derives from its flags, so the cast compares that part alone with a set in which
  // nothing is granted.
  EXPECT_EQ(static_cast<TCommandFlags&>(*w), TCommandFlags{});
  EXPECT_FALSE(w->CommandAllowed(TDocCommand::Query));
}

TEST_F(BaseTest, AnEmptyRightsTextShowsE000004AndRefusesThePages) {
  world.env.host->Messages["E000004"] = "没有权限资料";
  TBaseWindowPtr w = Open("admin");
  const size_t before = Messages().size();
  // Only the rights text is empty. The group list and the control list are still taken over, as
  // the checks below show.
  w->ParseRights("", "'G01'", "btnAdd=N");
  ASSERT_EQ(Messages().size(), before + 1);
  EXPECT_NE(Messages().back().Text.find("没有权限资料"), std::string::npos);
  // Page n is element n + 15 of the set, so pages 1 to 14 are elements 16 to 29.
  for (int page = 1; page <= 14; ++page) EXPECT_TRUE(w->Rights.Contains(page + 15)) << page;
  EXPECT_FALSE(w->Rights.Contains(0));
  EXPECT_EQ(w->GroupList, "'G01'");
  EXPECT_EQ(w->ControlEnableList, "btnAdd=N");
  // Open had given admin full flags, so empty flags here prove that ApplyRights takes rights back
  // as well as granting them.
  w->ApplyRights();
  EXPECT_EQ(static_cast<TCommandFlags&>(*w), TCommandFlags{});
  EXPECT_FALSE(w->btnAdd->Enabled());
}

TEST_F(BaseTest, AdminMayDoEverything) {
  TBaseWindowPtr w = Open("admin");
  for (TDocCommand c :
       {TDocCommand::Add, TDocCommand::Edit, TDocCommand::Query, TDocCommand::Delete, TDocCommand::Print,
        TDocCommand::Confirm, TDocCommand::Unconfirm, TDocCommand::Invalidate})
    EXPECT_TRUE(w->CommandAllowed(c)) << static_cast<int>(c);
  EXPECT_TRUE(w->CanSignOff);
  EXPECT_TRUE(w->Group1Edit && w->Group2Edit);
  EXPECT_TRUE(w->btnPrint->Enabled());
}

// wangxm (group G02) has record-level rights: his own records and those of
// group G02 he may edit and delete, others' records not.
TEST_F(BaseTest, RecordLevelRightsFollowEveryScroll) {
  TBaseWindowPtr w = Open("wangxm");
  // Checked first, because the loop below means something only when wangxm's rights depend on the
  // record.
  ASSERT_TRUE(w->Rights.Contains(31));
  EXPECT_EQ(w->GroupList, "'G02'");
  TClientDataSet* cds = w->Dm()->cdsMain;
  ASSERT_TRUE(cds->Active());
  std::map<std::string, int> seen;
  // Nothing but the scroll happens between records: the flags must follow the dataset by
  // themselves.
  for (cds->First(); !cds->Eof(); cds->Next()) {
    const std::string creator = cds->FieldByName("CREATOR")->AsString();
    const std::string group = cds->FieldByName("USR_GROUP")->AsString();
    SCOPED_TRACE(creator + "/" + group + " " + cds->FieldByName("TA002")->AsString());
    // Either match is enough. The record admin/G02 counts as his through the group, while
    // admin/G01 matches neither way.
    const bool mine = creator == "wangxm" || group == "G02";
    // Counts the combinations met, so the loop cannot pass merely because the demo data lacks a
    // case. A missing key reads as 0 and fails the checks below.
    ++seen[creator + "/" + group];
    EXPECT_EQ(w->CanEdit, mine);
    EXPECT_EQ(w->CanDelete, mine);
    EXPECT_FALSE(w->CanConfirm);
    EXPECT_FALSE(w->CanInvalidate);
    EXPECT_TRUE(w->CanPrint);  // element 42, whoever made the record
    EXPECT_TRUE(w->CanAdd);
    EXPECT_EQ(w->CommandAllowed(TDocCommand::Edit), mine);
  }
  // Own records, admin's record of group G02 and records of other groups.
  EXPECT_GT(seen["wangxm/G02"], 0);
  EXPECT_EQ(seen["admin/G02"], 1);
  EXPECT_GT(seen["admin/G01"], 0);
  EXPECT_GT(seen["lixh/G03"], 0);
}

TEST_F(BaseTest, ABlankCreatorIsAnotherUsersRecord) {
  TBaseWindowPtr w = Open("wangxm");
  w->GroupList = "'G02'";
  TClientDataSet local(nullptr);
  local.FieldDefs().Add("CREATOR", ftString, 10);
  local.FieldDefs().Add("USR_GROUP", ftString, 10);
  local.CreateDataSet();
  // With the creator blank only the group can decide: G02 gives edit, G03 does not. The rights are
  // taken from the dataset handed to RecordChanged, not from the window's own.
  for (const char* group : {"G02", "G03"}) {
    local.Append();
    local.FieldByName("CREATOR")->SetAsString("");
    local.FieldByName("USR_GROUP")->SetAsString(group);
    local.Post();
    w->RecordChanged(&local);
    EXPECT_EQ(w->CanEdit, std::string(group) == "G02") << group;
  }
}

TEST_F(BaseTest, AWithheldPermissionRefusesTheCommand) {
  // The bare %s makes the message consist of its argument alone, which is the text searched for
  // below.
  world.env.host->Messages["E000032"] = "%s";
  TBaseWindowPtr w = Open("admin");
  ASSERT_TRUE(w->CanEdit);
  // Clears the edit bit only. The cast is needed because ~ works on an int, wider than the Word
  // mask.
  w->Permissions &= Word(~pmEdit);
  EXPECT_FALSE(w->CommandAllowed(TDocCommand::Edit));
  EXPECT_TRUE(w->CommandAllowed(TDocCommand::Delete));
  const size_t before = Messages().size();
  // CommandAllowed answers silently, whereas CheckCommandRight also shows a message when it
  // refuses. The granted Delete below must add none.
  EXPECT_FALSE(w->CheckCommandRight(TDocCommand::Edit));
  ASSERT_EQ(Messages().size(), before + 1);
  EXPECT_NE(Messages().back().Text.find("没有执行此功能的权限"), std::string::npos) << Messages().back().Text;
  EXPECT_TRUE(w->CheckCommandRight(TDocCommand::Delete));
  EXPECT_EQ(Messages().size(), before + 1);
}

// Through the library's controller: the host's set-mode withholds edit
// ($08 of the host's bits), whatever the rights give.
TEST_F(BaseTest, TheHostsSetModeWithholdsACommand) {
  // The controller takes the class of its window from this global, so it points at the test window
  // for the block below and is put back afterwards.
  const TClass saved = frmRadicalClass;
  frmRadicalClass = TfrmBaseTest::StaticClass();
  {
    TDLLMTCtrller controller;
    controller.FHost = OleObject(world.env.host);
    ASSERT_EQ(controller.Open(TFormsWorld::HostParams()), 0);
    auto* w = dynamic_cast<TfrmBaseTest*>(controller.Form());
    ASSERT_NE(w, nullptr);
    // The test binary is no program of the server's: admin's rights text.
    w->ParseRights("X,Y,N,YYYYYYYYYYYY", "'G01'", "");
    w->ApplyRights();
    ASSERT_TRUE(w->CanEdit);
    EXPECT_TRUE(w->CommandAllowed(TDocCommand::Edit));
    const int updates = w->ActionUpdates;
    // $F7 is 1111 0111 in binary: every bit set except $08, so Add and Delete stay allowed.
    EXPECT_EQ(controller.SetMode(0, 0xF7, Variant()), 0);
    EXPECT_GT(w->ActionUpdates, updates);
    // The rights flag is untouched by the host's mode; only the combined answer of CommandAllowed
    // changes.
    EXPECT_TRUE(w->CanEdit);
    EXPECT_FALSE(w->CommandAllowed(TDocCommand::Edit));
    EXPECT_TRUE(w->CommandAllowed(TDocCommand::Delete));
    EXPECT_TRUE(w->CommandAllowed(TDocCommand::Add));
    controller.CloseForm(true);
  }
  frmRadicalClass = saved;
}

TEST_F(BaseTest, TheControlEnableListEndsEveryUpdate) {
  TBaseWindowPtr w = Open("admin");
  w->btnAdd->SetEnabled(false);
  // Only a capital Y enables, so "btnEdit=y" disables the button. The entry without a name and the
  // unknown control are passed over, and btnPrint, not listed, keeps its state.
  w->ControlEnableList = "btnAdd=Y;btnEdit=y;=Y;noSuch=Y";
  w->UpdateActions();
  EXPECT_TRUE(w->btnAdd->Enabled());
  EXPECT_FALSE(w->btnEdit->Enabled());
  EXPECT_TRUE(w->btnPrint->Enabled());
}

TEST_F(BaseTest, LixhSeesThePrintButtonDisabled) {
  TBaseWindowPtr w = Open("lixh");
  EXPECT_EQ(w->ControlEnableList, "btnPrint=N");
  EXPECT_FALSE(w->btnPrint->Enabled());
  // The other commands follow the rights alone.
  EXPECT_EQ(w->btnAdd->Enabled(), w->CommandAllowed(TDocCommand::Add));
  // It stays so after every record change.
  w->btnPrint->SetEnabled(true);
  // The scroll alone must bring the list back into force over the button enabled by hand.
  w->Dm()->cdsMain->Next();
  EXPECT_FALSE(w->btnPrint->Enabled());
}

TEST_F(BaseTest, SetFieldsAccessChangesOnlyTheEntrysDataSet) {
  TBaseWindowPtr w = Open("admin");
  w->SetColor(clBtnFace);
  w->edtReason->SetColor(clWindow);
  w->edtOtherReason->SetColor(clWindow);
  // Entries are "dataset:field,field", parted by semicolons. The unknown field and the unknown
  // dataset are skipped without an error, and TA005 is still found.
  w->SetFieldsAccess("cdsMain:TA005,NOSUCH;noSuchSet:TA003", "ReadOnly");
  EXPECT_TRUE(w->edtReason->ReadOnly);
  EXPECT_FALSE(w->edtReason->TabStop());
  EXPECT_EQ(w->edtReason->Color(), clBtnFace);
  EXPECT_TRUE(w->Dm()->cdsMain->FieldByName("TA005")->ReadOnly);
  EXPECT_FALSE(w->edtOtherReason->ReadOnly);
  EXPECT_TRUE(w->edtOtherReason->TabStop());
  EXPECT_EQ(w->edtOtherReason->Color(), clWindow);
  EXPECT_FALSE(w->Dm()->cdsOther->FieldByName("TA005")->ReadOnly);
  EXPECT_EQ(w->edtDocDate->DataField(), "TA003");

  // "Disabled" goes further than "ReadOnly": the edit loses its field binding and the dataset
  // field is hidden. The lower-case name still finds TA003.
  w->SetFieldsAccess("cdsOther:ta003", "Disabled");
  EXPECT_EQ(w->edtOtherDate->DataField(), "");
  EXPECT_FALSE(w->edtOtherDate->Enabled());
  EXPECT_FALSE(w->Dm()->cdsOther->FieldByName("TA003")->Visible);
  EXPECT_EQ(w->edtDocDate->DataField(), "TA003");
  EXPECT_TRUE(w->edtDocDate->Enabled());
  EXPECT_TRUE(w->Dm()->cdsMain->FieldByName("TA003")->Visible);
}

// The field groups by rights: wangxm's group 1 is read-only ("R" at
// position 7), his group 2 disabled; admin's both stay editable; the empty
// rights of a failed connection disable both.
TEST_F(BaseTest, FieldGroupsByTheUsersRights) {
  // Handed to Open as prepare, so the groups are in place before Initialize applies the rights to
  // them.
  auto groups = [](TfrmBaseTest& w) {
    w.FieldGroup1 = "cdsMain:TA003";
    w.FieldGroup2 = "cdsMain:TA005";
  };
  {
    TBaseWindowPtr w = Open("wangxm", groups);
    EXPECT_TRUE(w->edtDocDate->ReadOnly);
    EXPECT_EQ(w->edtDocDate->DataField(), "TA003");
    EXPECT_EQ(w->edtReason->DataField(), "");
    EXPECT_FALSE(w->edtReason->Enabled());
    EXPECT_EQ(w->edtOtherReason->DataField(), "TA005");
  }
  {
    TBaseWindowPtr w = Open("admin", groups);
    EXPECT_FALSE(w->edtDocDate->ReadOnly);
    EXPECT_EQ(w->edtReason->DataField(), "TA005");
  }
  {
    // The head dataset stays closed without a connection (it has no fields
    // then); the local one has its fields.
    TBaseWindowPtr w = Open("nobody", [](TfrmBaseTest& w) {
      w.FieldGroup1 = "cdsOther:TA003";
      w.FieldGroup2 = "cdsOther:TA005";
    });
    // Open expects Initialize to succeed for this user too, so a window without rights still
    // opens, with everything withheld.
    EXPECT_TRUE(w->Rights.Empty());
    EXPECT_EQ(w->edtOtherDate->DataField(), "");
    EXPECT_EQ(w->edtOtherReason->DataField(), "");
    EXPECT_FALSE(w->CommandAllowed(TDocCommand::Query));
  }
}

TEST_F(BaseTest, TheSystemSwitchTurnsSystemFieldGroupsOff) {
  const struct {
    const char* value;
    bool group1Off, group2Off;
  } cases[] = {{"1", true, true}, {"2", false, true}, {"3", true, false}, {"0", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Set before Open, since the window reads it while opening. Admin's own rights leave fields
    // editable, so an unbound edit can only come from the switch: "2" unbinds TA005 and leaves
    // TA003.
    world.SysOverrides["SYS024"] = c.value;
    TBaseWindowPtr w = Open("admin", [](TfrmBaseTest& w) {
      w.SysFieldGroup1 = "cdsMain:TA003";
      w.SysFieldGroup2 = "cdsMain:TA005";
    });
    EXPECT_EQ(w->edtDocDate->DataField(), c.group1Off ? "" : "TA003");
    EXPECT_EQ(w->edtReason->DataField(), c.group2Off ? "" : "TA005");
    EXPECT_EQ(w->edtDocDate->Enabled(), !c.group1Off);
  }
}

}  // namespace
}  // namespace dizo::test
