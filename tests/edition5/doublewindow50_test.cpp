// Edition 5.0's master-detail window over the application server in
// process: the onward requery sends its condition as it is built, without
// the conversion to the database's code page.
#include <gtest/gtest.h>

#include "tests/forms/FixedQueryDialog.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"
#include "tests/kernel/FakeHost.h"

namespace dizo::test {

using namespace vcl;

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// The forms tests' master-detail window with the program id of the
// change order (edition 5.0 takes it from its module's file).
class TDoubleWindow50 : public TfrmDoubleTest {
  VCL_CLASS(TDoubleWindow50, TfrmDoubleTest)
  explicit TDoubleWindow50(TComponent* AOwner) : TfrmDoubleTest(AOwner) {}
  void GetProgramID(AnsiString& ID) override { ID = "DIZO27"; }
};

namespace {

struct TWindowFree {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};

TEST(DoubleWindow50, TheOnwardRequerySendsItsConditionUnconverted) {
  // A Big5 interface over the GB database: edition 9.0 would convert the
  // condition back to GB.
  TFormsWorld world("950");
  SetResourceFolder(FORMS_RESOURCES_DIR);
  std::vector<std::unique_ptr<TFixedQueryDialog>> dialogs;
  RegisterQueryDialogFactory([&](TComponent* Owner) {
    dialogs.push_back(std::make_unique<TFixedQueryDialog>(Owner));
    dialogs.back()->Where = "BOMTA.TA002 < '20240112'";
    dialogs.back()->Order = "TA001,TA002";
    return dialogs.back().get();
  });
  std::unique_ptr<TDoubleWindow50, TWindowFree> w(
      static_cast<TDoubleWindow50*>(CreateForm(TDoubleWindow50::StaticClass(), nullptr)));
  w->SetProgramFile(kPluginFile);
  w->Broker->WorkManager = OleObject(world.env.host);
  w->Broker->ComList = csValidator | csF2Window | csCounter;
  ASSERT_TRUE(w->Initialize(VarArrayOf({"admin", "01", "DEMO", Integer(0), AnsiString("5.0")})));
  RegisterQueryDialogFactory({});
  ASSERT_EQ(w->MzConverter->UIMode(), 2);
  // A conversion object that marks what it turned into GB.
  auto object = std::make_shared<TFakeService>(std::initializer_list<const char*>{"GBtoBig5", "BIG5toGB"});
  object->Handlers["GBtoBig5"] = [](std::vector<Variant>& a) { return a.empty() ? Variant() : a[0]; };
  object->Handlers["BIG5toGB"] = [](std::vector<Variant>& a) {
    return Variant("GB(" + VarToStr(a.empty() ? Variant() : a[0]) + ")");
  };
  w->SetConverterObject(Variant(IDispatchPtr(object)));
  TDataSet* head = w->TestDm()->cdsMain;
  ASSERT_TRUE(head->Locate("TA001;TA002", VarArrayOf({"EC01", "20240111001"}), {}));
  w->Requery();
  EXPECT_EQ(object->Last("BIG5toGB"), nullptr);
  // The documents from the current one on, within the query's condition.
  ASSERT_GT(head->RecordCount(), 0);
  for (head->First(); !head->Eof(); head->Next()) {
    EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC01");
    EXPECT_GE(head->FieldByName("TA002")->AsString(), AnsiString("20240111001"));
    EXPECT_LT(head->FieldByName("TA002")->AsString(), AnsiString("20240112"));
  }
}

}  // namespace

VCL_IMPLEMENT_CLASS(TDoubleWindow50)

}  // namespace dizo::test
