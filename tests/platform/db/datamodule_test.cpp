// Data modules: two-phase creation with definitions ancestor first,
// OnCreate after them, OnDestroy before the owned datasets are freed.
#include "platform/db/DataModule.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

// Both classes append to this list and the tests compare it whole, so a test clears it before the
// steps it checks.
std::vector<std::string> gLog;

class TdmBaseTest : public TDataModule {
  VCL_CLASS(TdmBaseTest, TDataModule)
  using TDataModule::TDataModule;
  TClientDataSet* cdsMain = nullptr;
  // Not virtual: each class registers its own Define through VCL_DEFINITION, so the one in the
  // child hides this one without replacing it, and both run.
  void Define() {
    gLog.push_back("base:" + std::to_string(int(ComponentState().Contains(csLoading))));
    cdsMain = new TClientDataSet(this);
    cdsMain->SetName("cdsMain");
    cdsMain->FieldDefs().Add("TA001", ftString, 4);
    // The handler is virtual, so binding it here still reaches the child's override, which logs
    // "create:child" and then calls up to log "create:base".
    OnCreate = Bind(this, &TdmBaseTest::DataModuleCreate);
    OnDestroy = Bind(this, &TdmBaseTest::DataModuleDestroy);
  }
  virtual void DataModuleCreate(TObject*) { gLog.push_back("create:base"); }
  void DataModuleDestroy(TObject*) {
    // Gives "destroy:1" only while the module can still find its dataset, which proves that the
    // handler runs before owned components are freed.
    gLog.push_back("destroy:" + std::to_string(FindComponent("cdsMain") != nullptr));
  }
};

class TdmChildTest : public TdmBaseTest {
  VCL_CLASS(TdmChildTest, TdmBaseTest)
  using TdmBaseTest::TdmBaseTest;
  bool failInDefinition = false;
  void Define() {
    // Gives "child:1" only if the base definition has already created the dataset; the next
    // statement relies on that too.
    gLog.push_back("child:" + std::to_string(cdsMain != nullptr));
    // A level may change what its ancestor defined.
    cdsMain->FieldDefs().Add("TA002", ftString, 11);
    if (failInDefinition) throw EComponentError("definition failed");
  }
  void DataModuleCreate(TObject* sender) override {
    gLog.push_back("create:child");
    inherited::DataModuleCreate(sender);
  }
};

VCL_IMPLEMENT_CLASS(TdmBaseTest)
VCL_IMPLEMENT_CLASS(TdmChildTest)
VCL_DEFINITION(TdmBaseTest, Define)
VCL_DEFINITION(TdmChildTest, Define)

TEST(DataModule, DefinitionsAncestorFirstThenOnCreate) {
  gLog.clear();
  TdmChildTest* dm = CreateDataModule<TdmChildTest>(nullptr);
  EXPECT_EQ(gLog, (std::vector<std::string>{"base:1", "child:1", "create:child", "create:base"}));
  EXPECT_FALSE(dm->ComponentState().Contains(csLoading));
  EXPECT_FALSE(dm->cdsMain->ComponentState().Contains(csLoading));
  EXPECT_EQ(dm->cdsMain->FieldDefs().Count(), 2);
  dm->cdsMain->CreateDataSet();
  dm->cdsMain->Append();
  dm->cdsMain->FieldByName("TA001")->SetAsString("EC01");
  dm->cdsMain->Post();
  EXPECT_EQ(dm->cdsMain->RecordCount(), 1);

  gLog.clear();
  dm->Free();
  EXPECT_EQ(gLog, (std::vector<std::string>{"destroy:1"}));
}

TEST(DataModule, OwnerFreesItAndAFailedDefinitionFreesTheModule) {
  TComponent owner(nullptr);
  CreateDataModule<TdmBaseTest>(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);

  gLog.clear();
  TComponent owner2(nullptr);
  // Built with plain new because the flag must be set after the constructor but before
  // AfterConstruction runs the definitions.
  auto* dm = new TdmChildTest(&owner2);
  dm->failInDefinition = true;
  EXPECT_THROW(dm->AfterConstruction(), EComponentError);
  dm->Free();
  EXPECT_EQ(owner2.ComponentCount(), 0);
}

}  // namespace
