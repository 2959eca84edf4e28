// The edition 5.0 broker: its six services in their order, the service
// set, the packet cap, its published identity, its messages converted by the
// edition's code-table rules and the pager notice through "Velmarc.Class1".
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/Brokers.h"
#include "platform/automation/ComServer.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/kernel/ConfigFixture.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;
using test::TFakeOwner;
using test::TFakeService;

// Checks how the broker connects to its host manager, limits the packet size, publishes its
// properties, passes lookup arguments, reads program data and sends notices. A fake host supplies
// the services and logs each fetch, while the fixture gives the broker its host and identity
// before a test starts. Tests that use a service call ConnectServices first and then install
// handlers on the fake services to capture arguments or supply answers. The notice tests work
// through a registry file and, for delivery, a registered foreign window and a scripted dialog.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// A host manager with the six services of edition 5.0; it records the
// order in which they are fetched.
class THost50 : public TAutoObject {
 public:
  // Grows by one name per property read; tests clear it to look at a later connection alone.
  std::vector<AnsiString> Fetched;
  std::map<AnsiString, std::shared_ptr<TFakeService>> Services;
  THost50() {
    for (const char* name :
         {"Com_VarManager", "Com_Validator", "Com_F2Window", "Com_InputDate", "Com_Phrase", "Com_Counter"}) {
      const AnsiString n = name;
      Services[n] =
          std::make_shared<TFakeService>(std::initializer_list<const char*>{"CheckValue", "F2GetData"},
                                         std::initializer_list<const char*>{"ProductID"});
      // The name is captured by value because n ends with the loop pass. The fetch is logged
      // before the service is handed out, so the list shows the order of reading, not of
      // publishing.
      Publish({{{n, DISPATCH_PROPERTYGET, [n](TAutoObject& self, std::vector<Variant>&) {
                   auto& host = static_cast<THost50&>(self);
                   host.Fetched.push_back(n);
                   return Variant(IDispatchPtr(host.Services[n]));
                 }}}});
    }
    // Nine differs from the owner's 5 set in the fixture, so a test can tell the host's own id
    // from the window's.
    Publish({{{"ProductID", DISPATCH_PROPERTYGET,
               [](TAutoObject&, std::vector<Variant>&) { return Variant(9); }}}});
  }
};

class Brokers50Test : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    SetBeepHook([](UINT) {});
    // The owner is passed as component owner and frees the broker, so TearDown does not delete it.
    broker = new TBrokers(&owner);
    broker->WorkManager = OleObject(host);
    broker->ProgramID = "DIZO27";
    broker->UserID = "U01";
    broker->CompanyID = "C01";
    broker->DataBase = "DEMO";
    // Has to be set before ConnectServices, which copies it into the validator's ProductID.
    owner.ProductID = 5;
  }
  void TearDown() override {
    SetBeepHook(nullptr);
    ConfigFixture::TearDown();
  }
  TFakeOwner owner;
  std::shared_ptr<THost50> host = std::make_shared<THost50>();
  TBrokers* broker = nullptr;
};

TEST_F(Brokers50Test, SixServicesInTheirOrderWithTheProductPut) {
  EXPECT_EQ(broker->ComList, 255);
  EXPECT_TRUE(broker->TaskRecord);
  broker->ConnectServices();
  // This order differs from the one in which the fake host publishes the services, so the check
  // shows the broker's own sequence.
  EXPECT_EQ(host->Fetched, (std::vector<AnsiString>{"Com_InputDate", "Com_VarManager", "Com_Validator",
                                                    "Com_F2Window", "Com_Phrase", "Com_Counter"}));
  EXPECT_EQ(host->Services["Com_Validator"]->Properties["ProductID"].AsInteger(), 5)
      << "the window's product id is put right after the validator is fetched";
  EXPECT_TRUE(broker->Phrase.HasObject());
  EXPECT_TRUE(broker->InputDate.HasObject());

  // A second connection fetches nothing again; $84 fetches the validator and counter only.
  host->Fetched.clear();
  broker->ConnectServices();
  EXPECT_TRUE(host->Fetched.empty());
  auto* other = new TBrokers(&owner);
  other->WorkManager = OleObject(host);
  // ComList is a bit set: 0x84 is 128 + 4, two bits, and two services are fetched. The default 255
  // brings in the six. A new broker is needed because the first one is already connected.
  other->ComList = 0x84;
  other->ConnectServices();
  EXPECT_EQ(host->Fetched, (std::vector<AnsiString>{"Com_Validator", "Com_Counter"}));
}

TEST_F(Brokers50Test, PacketCapAndPublishedIdentity) {
  // A setting above the cap is cut down, 30 to 20, while 12 lies below it and is kept.
  broker->SetServerSettings("MAX_RECORD=30");
  EXPECT_EQ(broker->MaxRecord(), 20);
  broker->SetServerSettings("MAX_RECORD=12");
  EXPECT_EQ(broker->MaxRecord(), 12);
  broker->SetSysValue("SYS001", "1");
  broker->SetSysValue("SYS002", "/");
  EXPECT_EQ(GetStrProp(broker, "UserID"), "U01");
  EXPECT_EQ(GetStrProp(broker, "CompanyID"), "C01");
  // Two system values were set just above, and Count reports them.
  EXPECT_EQ(GetOrdProp(broker, "Count"), 2);
  PPropInfo count = GetPropInfo(broker, "Count");
  ASSERT_NE(count, nullptr);
  EXPECT_FALSE(count->IsWritable()) << "Count is read-only";
  SetStrProp(broker, "QuendaSite", "Q1");
  EXPECT_EQ(broker->QuendaSite, "Q1");
}

TEST_F(Brokers50Test, HostAndTaskManagersArePublishedVariants) {
  for (const char* name : {"WorkManager", "TaskMgr"}) {
    PPropInfo prop = GetPropInfo(broker, name);
    ASSERT_NE(prop, nullptr) << name;
    EXPECT_TRUE(prop->IsWritable()) << name;
  }
  const OleObject manager = GetVariantProp(broker, "WorkManager");
  ASSERT_TRUE(manager.HasObject());
  EXPECT_EQ(manager.Get("ProductID").AsInteger(), 9) << "the host manager itself";
  EXPECT_TRUE(GetVariantProp(broker, "TaskMgr").IsEmpty());
  SetVariantProp(broker, "TaskMgr", OleObject(host));
  EXPECT_TRUE(broker->TaskMgr.HasObject());
  // Writing an empty Variant through the published property drops the host manager, so the
  // connection must return false and fetch nothing.
  SetVariantProp(broker, "WorkManager", Variant());
  EXPECT_FALSE(broker->ConnectServices()) << "no host manager after clearing the property";
  EXPECT_TRUE(host->Fetched.empty());
}

TEST_F(Brokers50Test, LookupArgumentsAndProgramMaster) {
  broker->ConnectServices();
  // One right from each pair is given: 35 turns on element 11 and 32 turns on element 12. Either
  // flag would be false without its right.
  owner.Rights = {35, 32};
  Variant sent;
  // The argument array is copied into a local, since it is examined after the lookup has returned.
  // The nested array returned here stands for one chosen row with one value.
  host->Services["Com_F2Window"]->Handlers["F2GetData"] = [&](std::vector<Variant>& a) {
    sent = a[0];
    return Variant(VarArrayOf({VarArrayOf({"K1"})}));
  };
  Variant result;
  broker->F2GetData("INVMB", "01", Variant(), "abc", false, true, "x", 0, "", "", "", result);
  ASSERT_TRUE(VarIsArray(sent));
  EXPECT_EQ(sent.LowBound(1), 0);
  EXPECT_EQ(sent.HighBound(1), 12) << "thirteen elements, no lookup texts";
  EXPECT_TRUE(sent[11].AsBoolean()) << "rights 33 or 35";
  EXPECT_TRUE(sent[12].AsBoolean()) << "rights 32 or 34";
  EXPECT_TRUE(VarIsArray(result));

  // The program master: elements 0 to 6 only; the name is not emptied first.
  host->Services["Com_Validator"]->Handlers["CheckValue"] = [](std::vector<Variant>& a) {
    // The answer travels back through the fifth argument, not the return value, which only reports
    // success. The name comes from index 0 and QuendaIP from index 6; the Y and E at indexes 7 and
    // 8 must leave NeedConfirm and EmptyBodyRule untouched.
    a[4] = VarArrayOf({"工程变更单", "Q", "TxMgr", "TXPRG", "QDB", "QSite", "10.0.0.1", "Y", "E"});
    return Variant(true);
  };
  broker->LoadProgramInfo();
  EXPECT_EQ(broker->ProgramName(), "工程变更单");
  EXPECT_EQ(broker->QuendaIP, "10.0.0.1");
  EXPECT_FALSE(broker->NeedConfirm) << "no confirmation flag in edition 5.0";
  EXPECT_EQ(broker->EmptyBodyRule, 0);
}

TEST_F(Brokers50Test, PagerNoticeWithoutThePagerIsFalse) {
  // With an empty registry the pager's class cannot be found; SendNotice must then return false
  // and not raise.
  WriteRegistry({});
  EXPECT_FALSE(broker->SendNotice(2, VarArrayOf({"01 DIZO27 ECO-1"})));
  EXPECT_FALSE(broker->SendNotice(3, VarArrayOf({"x"})));
}

TEST_F(Brokers50Test, PagerNoticeReachesTheMessageCentre) {
  {
    // Binary mode keeps the written line ends exactly as they are. The entry maps the class name
    // to the test's server library and must exist before SendNotice looks for it.
    std::ofstream reg(root_ / "registry.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Velmarc.Class1]\r\n\"InprocServer32\"=\""
        << VELMARC_SERVER_LIBRARY << "\"\r\n";
  }
  std::vector<std::string> received;
  // Plays the receiving program's window. The text is copied at once because the data behind
  // WM_COPYDATA is valid only while the message is being handled; returning 1 tells the sender it
  // was accepted.
  const HWND centre =
      RegisterForeignWindow("VAD_Zarada_MainMenu", "RazoroDesk", [&](HWND, UINT msg, WPARAM, LPARAM l) {
        if (msg != WM_COPYDATA) return LRESULT(0);
        received.emplace_back(static_cast<const char*>(reinterpret_cast<const COPYDATASTRUCT*>(l)->lpData));
        return LRESULT(1);
      });
  TScriptedModalDriver driver;
  AnsiString shownKey, shownSender;
  // Queued before SendNotice because the dialog is modal and this runs inside that call. The shown
  // values are read before the click, which ends the dialog.
  driver.Answer([&](TCustomForm& form) {
    shownKey = As<TLabel>(form.FindComponent("lblDocument"))->Caption();
    shownSender = As<TEdit>(form.FindComponent("edtSender"))->Text();
    As<TEdit>(form.FindComponent("edtRecipients"))->SetText("lisi");
    As<TButton>(form.FindComponent("btnSend"))->Click();
  });
  EXPECT_TRUE(broker->SendNotice(2, VarArrayOf({"01 DIZO27 ECO-1", "ignored"})));
  // Removed before the checks, so the handler, which refers to the local list, cannot be called
  // later.
  UnregisterForeignWindow(centre);
  EXPECT_EQ(shownSender, "U01");
  EXPECT_NE(shownKey.find("ECO-1"), AnsiString::npos) << shownKey;
  // The array passed in has two elements, yet a single message is expected for the one recipient.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].find("ECO-1"), std::string::npos) << received[0];
  EXPECT_EQ(broker->UserID, "U01") << "the pager works on a copy of the user id";
}

}  // namespace
}  // namespace dizo
