// The edition 5.0 controller: it opens without asking the host's dependency
// version and without giving the form the library's file name, reads the
// host's condition only as text, and maps the host's modes 12 and 13 to no
// open mode.
#include <gtest/gtest.h>

#include "host/MTCtrller.h"
#include "kernel/Brokers.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/kernel/FakeHost.h"

namespace dizo {
namespace {

using namespace vcl;

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// A small document form: what the controller needs of it.
class TFakeDocForm50 : public TForm, public THostedForm {
  VCL_CLASS(TFakeDocForm50, TForm)
  explicit TFakeDocForm50(TComponent* AOwner) : TForm(AOwner) {
    Broker = new TBrokers(this);
    last = this;
  }
  ~TFakeDocForm50() override {
    if (last == this) last = nullptr;
  }
  bool Initialize(const Variant&) override { return true; }
  void UpdateActions() override {}
  static inline TFakeDocForm50* last = nullptr;
};
VCL_IMPLEMENT_CLASS(TFakeDocForm50)

class Controller50Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = frmRadicalClass;
    frmRadicalClass = TFakeDocForm50::StaticClass();
    ctrl.reset(GetController());
    ctrl->FHost = OleObject(host);
    ctrl->FOnNotify =
        TDLLNotifyEvent::Function([this](std::int32_t code, TObject*) { codes.push_back(code); });
  }
  void TearDown() override {
    ctrl.reset();
    frmRadicalClass = saved;
  }
  Variant Login() { return VarArrayOf({"U01", "C01", "DEMO", 0, "5.0"}); }

  TClass saved = nullptr;
  std::shared_ptr<test::TFakeHostManager> host = std::make_shared<test::TFakeHostManager>();
  std::unique_ptr<TDLLBaseController> ctrl;
  std::vector<std::int32_t> codes;
  TScriptedModalDriver driver;
};

TEST_F(Controller50Test, OpensWithoutTheDependencyVersionOrTheLibraryFile) {
  // A host that cannot answer the dependency version (edition 9.0 refuses it).
  host->Dependency = Variant();
  ASSERT_EQ(ctrl->Open(Login()), 0);
  TFakeDocForm50* form = TFakeDocForm50::last;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(driver.Records.empty()) << "no version message";
  EXPECT_TRUE(form->ProgramFile.empty());
  EXPECT_TRUE(form->Broker->WorkManager.HasObject());
  EXPECT_EQ(codes, std::vector<std::int32_t>{ncOpened});
}

TEST_F(Controller50Test, TheConditionIsTextOnly) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  TFakeDocForm50* form = TFakeDocForm50::last;
  EXPECT_EQ(ctrl->SetParams(VarArrayOf({0, "TA001='EC01'"})), 0);
  EXPECT_EQ(form->HostCondition, "TA001='EC01'");
  // A pair is no text: refused, nothing stored.
  EXPECT_EQ(ctrl->SetParams(VarArrayOf({0, VarArrayOf({"cond", 5})})), -1);
  EXPECT_EQ(form->HostCondition, "TA001='EC01'");
  EXPECT_TRUE(form->HostConditionExtra.IsEmpty());
}

TEST_F(Controller50Test, HostModesTwelveAndThirteenOpenInNoMode) {
  ASSERT_EQ(ctrl->Open(Login()), 0);
  TFakeDocForm50* form = TFakeDocForm50::last;
  const struct {
    std::int32_t Mode;
    Byte OpenMode;
  } cases[] = {{12, 0}, {13, 0}, {10, 9}, {5, 5}};
  for (const auto& c : cases) {
    form->OpenMode = 99;
    EXPECT_EQ(ctrl->SetMode(c.Mode, 0xFF, Variant()), 0) << c.Mode;
    EXPECT_EQ(form->OpenMode, c.OpenMode) << c.Mode;
  }
  EXPECT_EQ(ctrl->SetMode(13, 0xFE, Variant()), 0);
  EXPECT_EQ(form->Permissions, pmAllPermissions & ~pmAdd) << "the rights bits as in edition 9.0";
}

}  // namespace
}  // namespace dizo
