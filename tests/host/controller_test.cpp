// The controller as the host drives it: every slot without a form, opening
// with the dependency check, set-params shapes, set-mode rights and open
// modes, modal showing and closing with the notifications in order, the
// result copied at destruction, and the slot order of the binary interface.
#include "host/MTCtrller.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/Brokers.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;

// The tests drive a controller from GetController with a fake document form and a fake host
// manager, and check the order of events in this one shared log. The form's handlers write words
// such as "form show" and the controller's notify event writes hex codes such as "$110", so one
// comparison covers both sides. The controller creates the form itself during Open, from the class
// in frmRadicalClass; the tests reach it through the form's static pointer. Most tests clear the
// log after Open so that they compare a single phase.
std::vector<std::string> g_log;

// A small document form: what the controller and the broker need of it.
class TFakeDocForm : public TForm, public THostedForm, public test::TFakeOwnerState {
  VCL_CLASS(TFakeDocForm, TForm)
  explicit TFakeDocForm(TComponent* AOwner) : TForm(AOwner) {
    // The form owns the broker, which is freed with it. Its WorkManager stays unset here, because
    // handing over the host is the controller's part of Open.
    Broker = new TBrokers(this);
    VersionStamp = "DIZO27 9.0.0.0";
    // The form sets its own handlers before the controller hooks the events. The logs expect both
    // to run, the form's first: "form show" comes before "$110".
    OnShow = TNotifyEvent(this, &TFakeDocForm::FormShow);
    OnHide = TNotifyEvent(this, &TFakeDocForm::FormHide);
    OnClose = TCloseEvent(this, &TFakeDocForm::FormClose);
    OnDestroy = TNotifyEvent(this, &TFakeDocForm::FormDestroy);
    // A pointer without ownership. The controller constructs the form, so a test has no other
    // direct way to get at it.
    last = this;
  }
  ~TFakeDocForm() override {
    // Cleared only by the form it points to, so an older form that dies late doesn't wipe out a
    // newer one. A null here is how tests prove that the form was freed.
    if (last == this) last = nullptr;
  }
  bool Initialize(const Variant& Params) override {
    // Logged before the possible throw, so an initialisation that fails still shows as having been
    // called.
    g_log.push_back("initialize");
    InitParams = Params;
    Broker->UserID = VarToStr(Params[0]);
    Broker->CompanyID = VarToStr(Params[1]);
    Broker->ProgramID = "DIZO27";
    if (FailInit) throw Exception("no server");
    return InitResult;
  }
  // The number logged is the value at the moment of the call, which shows that the permissions
  // were set before the update ran.
  void UpdateActions() override { g_log.push_back("update actions " + std::to_string(Permissions)); }
  void FormShow(TObject*) { g_log.push_back("form show"); }
  void FormHide(TObject*) { g_log.push_back("form hide"); }
  void FormClose(TObject*, TCloseAction& action) {
    g_log.push_back("form close");
    // The result is set during close handling, so it overwrites whatever a test stored earlier:
    // "picked" becomes "closed". A close that skips this handler leaves the result alone.
    ResultCode = 2;
    ResultValue = "closed";
    // With caFree the form releases itself after closing, through a posted message, so its
    // destruction may come later than Close returns.
    action = caFree;
  }
  void FormDestroy(TObject*) { g_log.push_back("form destroy"); }

  Variant InitParams;
  // These switches are static because a test must set them before Open has constructed the form.
  // They outlive a test, hence the reset in SetUp.
  static inline bool FailInit = false;
  static inline bool InitResult = true;
  static inline TFakeDocForm* last = nullptr;
};
VCL_IMPLEMENT_CLASS(TFakeDocForm)

// A form class that is no document form.
class TPlainForm : public TForm {
  VCL_CLASS(TPlainForm, TForm)
  explicit TPlainForm(TComponent* AOwner) : TForm(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TPlainForm)

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    TFakeDocForm::FailInit = false;
    TFakeDocForm::InitResult = true;
    frmRadicalClass = TFakeDocForm::StaticClass();
    ctrl.reset(GetController());
    ctrl->FHost = OleObject(host);
    // The handler compares the sender with this raw pointer, which stays valid because the
    // controller holds the handler and outlives it.
    TDLLBaseController* self = ctrl.get();
    ctrl->FOnNotify = TDLLNotifyEvent::Function([self](std::int32_t code, TObject* sender) {
      char text[16];
      // The code is logged in hex without padding: 0x100 becomes "$100". A 32-bit code needs at
      // most ten characters with the sign and the terminator.
      std::snprintf(text, sizeof text, "$%X", code);
      g_log.push_back(text);
      EXPECT_EQ(sender, self);
    });
  }
  void TearDown() override {
    // Freeing the controller closes a form that is still open, so it must happen here, while the
    // modal driver exists. Members are destroyed in reverse order, and the driver would otherwise
    // go before the controller.
    ctrl.reset();
    frmRadicalClass = nullptr;
  }
  TDLLMTCtrller& mt() { return static_cast<TDLLMTCtrller&>(*ctrl); }
  // Element 0 is the user and element 1 the company, as Initialize reads them. The last element
  // lets a test check that the array arrives whole.
  Variant Login() { return VarArrayOf({"U01", "C01", "DEMO", 0, "extra"}); }

  std::shared_ptr<test::TFakeHostManager> host = std::make_shared<test::TFakeHostManager>();
  std::unique_ptr<TDLLBaseController> ctrl;
  TScriptedModalDriver driver;
};

TEST_F(ControllerTest, GetControllerGivesIndependentControllers) {
  std::unique_ptr<TDLLBaseController> other(GetController());
  EXPECT_NE(other.get(), ctrl.get());
  EXPECT_EQ(ctrl->ClassName(), "TDLLMTCtrller");
  ASSERT_EQ(ctrl->Open(Login()), 0);
  EXPECT_FALSE(ctrl->IsClosed());
  EXPECT_TRUE(other->IsClosed());
  // A new instance is all zeros.
  EXPECT_EQ(other->FReserved, 0u);
  EXPECT_EQ(other->FResultCode, 0);
  EXPECT_TRUE(other->FResult.IsEmpty());

  // The class variable is global to the process, so it is put back for the tests that follow.
  const TClass saved = DLLControllerClass;
  DLLControllerClass = nullptr;
  try {
    GetController();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Vad DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  }
  DLLControllerClass = saved;
}

TEST_F(ControllerTest, EverySlotWithoutAForm) {
  // A marker value: it shows that GetInfo and ShowModal leave their output argument alone when
  // there is no form.
  Variant v = "untouched";
  EXPECT_TRUE(ctrl->IsClosed());
  EXPECT_EQ(ctrl->GetVisible(), 0);
  EXPECT_EQ(ctrl->GetHandle(), 0);
  EXPECT_EQ(ctrl->GetFormText(), WideString());
  EXPECT_EQ(ctrl->SetParams(VarArrayOf({1, "cond"})), -1);
  EXPECT_EQ(ctrl->SetMode(1, 0xFF, Variant()), -1);
  EXPECT_EQ(ctrl->GetInfo(v), -1);
  EXPECT_EQ(v.AsString(), "untouched");
  ctrl->ShowModal(v);
  EXPECT_EQ(v.AsString(), "untouched");
  ctrl->SetVisible(1);
  ctrl->CloseForm(false);
  ctrl->CloseForm(true);
  ctrl->Reserved();
  // Showing and closing without a form must not notify the host either.
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(driver.Records.empty());
}

TEST_F(ControllerTest, OpenWithoutFormClassRaisesTheInternalError) {
  frmRadicalClass = nullptr;
  try {
    ctrl->Open(Login());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Vad DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
  }
  EXPECT_TRUE(ctrl->IsClosed());
  // A form class that is not a document form is refused, not half used.
  frmRadicalClass = TPlainForm::StaticClass();
  EXPECT_THROW(ctrl->Open(Login()), Exception);
  EXPECT_TRUE(ctrl->IsClosed());
}

TEST_F(ControllerTest, OpenCreatesHandsOverNotifiesHooksAndInitialises) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  // The host hears of the new form, "$100", before the form initialises.
  EXPECT_EQ(g_log, (std::vector<std::string>{"$100", "initialize"}));
  TFakeDocForm* form = TFakeDocForm::last;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(mt().Form(), form);
  EXPECT_TRUE(form->Broker->WorkManager.HasObject());
  EXPECT_EQ(form->InitParams[4].AsString(), "extra");
  // The library's own file: here the test program that holds the controller.
  EXPECT_FALSE(form->ProgramFile.empty());
  EXPECT_EQ(form->ProgramFile, LibraryFileName());
  EXPECT_EQ(ctrl->GetFormText(), u"DIZO27 9.0.0.0");
  EXPECT_EQ(ctrl->GetHandle(), form->Handle());
  EXPECT_NE(ctrl->GetHandle(), 0);

  Variant info;
  EXPECT_EQ(ctrl->GetInfo(info), 0);
  // The upper bound 3 means four elements, 0 to 3.
  ASSERT_EQ(info.HighBound(1), 3);
  EXPECT_EQ(info[0].AsString(), "U01");
  EXPECT_EQ(info[1].AsString(), "C01");
  EXPECT_EQ(info[2].AsString(), "DIZO27");
  EXPECT_EQ(info[3].AsString(), "");  // no program master record

  // A second open initialises again without hooking twice: one $110 per show.
  g_log.clear();
  ASSERT_EQ(ctrl->Open(Login()), 0);
  ctrl->SetVisible(1);
  // No second "$100": the existing form is used again instead of a new one being created.
  EXPECT_EQ(g_log, (std::vector<std::string>{"initialize", "form show", "$110"}));
}

TEST_F(ControllerTest, InitialisationResultAndFailure) {
  TFakeDocForm::InitResult = false;
  EXPECT_EQ(ctrl->Open(Login()), -1);
  // The form is still held after the result -1. Closing it makes the next Open start with a new
  // one.
  ctrl->CloseForm(true);
  TFakeDocForm::FailInit = true;
  EXPECT_THROW(ctrl->Open(Login()), Exception);
  EXPECT_FALSE(ctrl->IsClosed());  // the form stays until closed
}

TEST_F(ControllerTest, DependencyVersionMismatch) {
  struct Case {
    Variant version;
    std::vector<AnsiString> boxes;
    AnsiString message;
  };
  const AnsiString wrap = "RazoroDesk version too old,please update!";
  const AnsiString tooNew = "This program's version is too old, please update.";
  const AnsiString tooOld = "RazoroDesk version too old,please update.";
  // The fake host's normal version is 8000, so 8001 and 7999 miss it by one on either side. Each
  // shows its own box and then the general one, while the exception joins the two texts in the
  // opposite order. An empty version makes the fake host's property throw, so only the general box
  // appears and the host's error text ends the message.
  for (const Case& c : {Case{8001, {tooNew, wrap}, wrap + tooNew}, Case{7999, {tooOld, wrap}, wrap + tooOld},
                        Case{Variant(), {wrap}, wrap + "no dependency version"}}) {
    host->Dependency = c.version;
    driver.Records.clear();
    g_log.clear();
    try {
      ctrl->Open(Login());
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    std::vector<AnsiString> shown;
    for (const TModalRecord& r : driver.Records) shown.push_back(r.Text);
    EXPECT_EQ(shown, c.boxes);
    EXPECT_TRUE(g_log.empty());  // no $100, no initialisation
    // The form is held but not hooked; closing frees it all the same.
    EXPECT_FALSE(ctrl->IsClosed());
    ctrl->CloseForm(false);
    EXPECT_TRUE(ctrl->IsClosed());
    EXPECT_EQ(TFakeDocForm::last, nullptr);
  }
}

TEST(ControllerMapping, RightsBitsRemovePermissions) {
  struct Case {
    std::int32_t rights;
    Word expected;
  };
  // Each of the low eight bits keeps one permission when set and removes it when clear; 0x100
  // always stays. For example 0xF7 lacks only bit 0x08, so just pmEdit goes. The rights value
  // 0x100 has all eight low bits clear and leaves only 0x100, while -1 has every bit set and
  // removes nothing.
  for (const Case& c :
       {Case{0xFF, pmAllPermissions}, Case{0x00, 0x100}, Case{0x01, 0x100 | pmAdd},
        Case{0x02, 0x100 | pmDelete}, Case{0x04, 0x100 | pmQuery}, Case{0x08, 0x100 | pmEdit},
        Case{0x10, 0x100 | pmPrint}, Case{0x20, 0x100 | pmConfirm}, Case{0x40, 0x100 | pmUnconfirm},
        Case{0x80, 0x100 | pmInvalidate}, Case{0xF7, pmAllPermissions & ~pmEdit}, Case{0x100, 0x100},
        Case{-1, pmAllPermissions}}) {
    EXPECT_EQ(NarrowPermissions(pmAllPermissions, c.rights), c.expected) << c.rights;
  }
  // A set bit never gives back what was removed.
  EXPECT_EQ(NarrowPermissions(0x100, 0xFF), 0x100);
}

TEST(ControllerMapping, HostModesToOpenModes) {
  struct Case {
    std::int32_t mode;
    int edition9, edition5;
  };
  // Unknown modes give 0, and modes 12 and 13 exist only for edition 9. The value 263 is 256 + 7:
  // cut to a byte it would pass for mode 7, so the whole number must be compared.
  for (const Case& c :
       {Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 3}, Case{4, 4, 4}, Case{5, 5, 5},
        Case{6, 0, 0}, Case{7, 7, 7}, Case{8, 8, 8}, Case{9, 0, 0}, Case{10, 9, 9}, Case{11, 0, 0},
        Case{12, 10, 0}, Case{13, 11, 0}, Case{14, 0, 0}, Case{-1, 0, 0}, Case{263, 0, 0}}) {
    EXPECT_EQ(OpenModeFromHost(c.mode, 90), c.edition9) << c.mode;
    EXPECT_EQ(OpenModeFromHost(c.mode, 50), c.edition5) << c.mode;
  }
}

TEST_F(ControllerTest, SetModeNarrowsUpdatesAndMapsTheMode) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  TFakeDocForm* form = TFakeDocForm::last;
  g_log.clear();
  EXPECT_EQ(ctrl->SetMode(13, 0xFF, "p"), 0);
  EXPECT_EQ(form->Permissions, pmAllPermissions);
  EXPECT_EQ(form->OpenMode, 11);
  // The plain text sent with mode 13 isn't stored, whereas the array sent with mode 10 below is.
  EXPECT_TRUE(form->HostValues.IsEmpty());
  // 511 is 0x1FF, the full permission set, since the rights 0xFF removed nothing.
  EXPECT_EQ(g_log, std::vector<std::string>{"update actions 511"});
  EXPECT_EQ(ctrl->SetMode(10, 0xFF, VarArrayOf({"TA001", "TA002"})), 0);
  EXPECT_EQ(form->OpenMode, 9);
  EXPECT_EQ(form->HostValues[1].AsString(), "TA002");
  EXPECT_EQ(ctrl->SetMode(9, 0, "q"), 0);
  EXPECT_EQ(form->Permissions, 0x100);
  EXPECT_EQ(form->OpenMode, 0);
  EXPECT_EQ(form->HostValues[1].AsString(), "TA002");  // mode 9 keeps no values
}

TEST_F(ControllerTest, SetParamsShapes) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  TFakeDocForm* form = TFakeDocForm::last;
  // The first element is ignored, here Null and below 0. A nested pair sets both the condition and
  // its extra value; a plain second element replaces the condition and leaves the earlier extra
  // value, 5, in place.
  EXPECT_EQ(ctrl->SetParams(VarArrayOf({Null(), VarArrayOf({"cond", 5})})), 0);
  EXPECT_EQ(form->HostCondition, "cond");
  EXPECT_EQ(form->HostConditionExtra.AsInteger(), 5);
  EXPECT_EQ(ctrl->SetParams(VarArrayOf({0, "plain"})), 0);
  EXPECT_EQ(form->HostCondition, "plain");
  EXPECT_EQ(form->HostConditionExtra.AsInteger(), 5);
  struct Bad {
    Variant params;
    const char* what;
  };
  for (const Bad& b :
       {Bad{VarArrayOf({"only"}), "one element"}, Bad{Variant("text"), "no array"}, Bad{Null(), "null"},
        Bad{Variant(), "empty"}, Bad{VarArrayOf({0, VarArrayOf({"half"})}), "nested pair of one"}}) {
    // Each bad shape must be refused before anything is stored, so the condition from the last
    // good call survives.
    EXPECT_EQ(ctrl->SetParams(b.params), -1) << b.what;
    EXPECT_EQ(form->HostCondition, "plain") << b.what;  // nothing half stored
  }
}

TEST_F(ControllerTest, SetVisibleShowsOnAnyNonZeroValueAndRestores) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  TFakeDocForm* form = TFakeDocForm::last;
  form->SetWindowState(wsMinimized);
  // The low byte of 0x0100 is zero, so a test of that byte alone would wrongly hide the window.
  ctrl->SetVisible(0x0100);
  // Visible is reported as -1, not 1.
  EXPECT_EQ(ctrl->GetVisible(), -1);
  EXPECT_EQ(form->WindowState(), wsNormal);
  ctrl->SetVisible(0);
  EXPECT_EQ(ctrl->GetVisible(), 0);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"$100", "initialize", "form show", "$110", "form hide", "$120"}));
}

TEST_F(ControllerTest, ShowModalNotifiesClosingTwiceThenDestroyedAndReturnsTheResult) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  g_log.clear();
  // The driver runs this answer in place of a user while the form is shown modally, so it must be
  // set before ShowModal.
  driver.Answer([](TCustomForm& f) {
    static_cast<TFakeDocForm&>(f).ResultValue = "picked";
    f.SetModalResult(mrOk);
  });
  Variant result;
  ctrl->ShowModal(result);
  EXPECT_EQ(result.AsString(), "closed");  // the value the close handling left
  // The platform may hide before or after the close handling: compare the
  // notifications to the host in order, without the hide.
  std::vector<std::string> seen;
  for (const std::string& s : g_log)
    if (s[0] == '$' && s != "$120") seen.push_back(s);
  // Shown, closing twice, then destroyed. The form is already gone when ShowModal returns.
  EXPECT_EQ(seen, (std::vector<std::string>{"$110", "$140", "$140", "$130"}));
  EXPECT_TRUE(ctrl->IsClosed());
  EXPECT_EQ(TFakeDocForm::last, nullptr);
  // The controller's own copies remain readable after the form is freed.
  EXPECT_EQ(ctrl->FResultCode, 2);
  EXPECT_EQ(ctrl->FResult.AsString(), "closed");
}

TEST_F(ControllerTest, UserCloseNotifiesThenTheFormFreesItself) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  ctrl->SetVisible(1);
  g_log.clear();
  TFakeDocForm::last->Close();
  // The form frees itself through a posted message, so without this delivery "$130" wouldn't have
  // been logged yet.
  DeliverPostedMessages();
  std::vector<std::string> seen;
  for (const std::string& s : g_log)
    if (s[0] == '$' && s != "$120") seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"$140", "$130"}));
  EXPECT_TRUE(ctrl->IsClosed());
  EXPECT_EQ(TFakeDocForm::last, nullptr);
  EXPECT_EQ(ctrl->FResultCode, 2);
  EXPECT_EQ(ctrl->FResult.AsString(), "closed");
  // Nothing left to close.
  ctrl->CloseForm(false);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ControllerTest, CloseFormWithAndWithoutCloseHandlingAndFreeingTheController) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  g_log.clear();
  ctrl->CloseForm(true);
  // With true the close handling is skipped: neither "form close" nor "$140" appears, only the
  // destruction.
  EXPECT_EQ(g_log, (std::vector<std::string>{"form destroy", "$130"}));
  ASSERT_EQ(ctrl->Open(Login()), 0);
  g_log.clear();
  ctrl.reset();  // freeing the controller closes its form
  // Freeing the controller does go through the close handling, unlike CloseForm(true) above.
  EXPECT_EQ(g_log, (std::vector<std::string>{"form close", "$140", "form destroy", "$130"}));
  EXPECT_EQ(TFakeDocForm::last, nullptr);
}

// The operations sit in the vtable after TObject's destructor pair and
// ClassType, in slot order (Itanium ABI: a virtual member pointer is 1 + the
// byte offset of its entry).
template <class F>
std::ptrdiff_t SlotOf(F member) {
  // In this ABI a member pointer takes two words, the function part and an adjustment of the
  // object pointer. Only the first is used.
  std::uintptr_t raw[2];
  static_assert(sizeof(member) == sizeof(raw));
  std::memcpy(raw, &member, sizeof raw);
  // For example the entry at byte offset 24 is stored as 25; (25 - 1) / 8 gives 3, and taking off
  // the three entries before the operations gives slot 0.
  return static_cast<std::ptrdiff_t>((raw[0] - 1) / sizeof(void*)) - 3;
}

TEST(ControllerLayout, OperationsInSlotOrder) {
#if defined(__x86_64__)
  using C = TDLLBaseController;
  // A caller built separately finds these operations by position, so adding, removing or moving a
  // virtual method shifts the later slots and breaks it. The check is limited to x86-64 because
  // other processors, such as 64-bit ARM, encode virtual member pointers differently.
  EXPECT_EQ(SlotOf(&C::GetFormText), 0);
  EXPECT_EQ(SlotOf(&C::GetVisible), 1);
  EXPECT_EQ(SlotOf(&C::SetVisible), 2);
  EXPECT_EQ(SlotOf(&C::GetHandle), 3);
  EXPECT_EQ(SlotOf(&C::Open), 4);
  EXPECT_EQ(SlotOf(&C::SetParams), 5);
  EXPECT_EQ(SlotOf(&C::SetMode), 6);
  EXPECT_EQ(SlotOf(&C::ShowModal), 7);
  EXPECT_EQ(SlotOf(&C::CloseForm), 8);
  EXPECT_EQ(SlotOf(&C::GetInfo), 9);
  EXPECT_EQ(SlotOf(&C::IsClosed), 10);
  EXPECT_EQ(SlotOf(&C::AfterOpen), 11);
  EXPECT_EQ(SlotOf(&C::FormShow), 12);
  EXPECT_EQ(SlotOf(&C::FormHide), 13);
  EXPECT_EQ(SlotOf(&C::FormDestroy), 14);
  EXPECT_EQ(SlotOf(&C::FormClose), 15);
  EXPECT_EQ(SlotOf(&C::Notify), 16);
  EXPECT_EQ(SlotOf(&C::Reserved), 17);
#endif
}

}  // namespace
}  // namespace dizo
