// Shared pieces of the data-module tests: a concrete root data module, an
// owner window that marks its conversions, and a broker over the fake host.
#pragma once

#include <gtest/gtest.h>

#include "datamodules/dmRadical.h"
#include "platform/vcl/Dialogs.h"
#include "tests/kernel/FakeHost.h"

namespace dizo::test {

using namespace vcl;

// The root level is abstract (IsLocalServer); the tests use this level.
class TdmTest : public TdmRadical {
  VCL_CLASS(TdmTest, TdmRadical)
  using TdmRadical::TdmRadical;
  bool IsLocalServer() override { return MIDAS->InProcess(); }
};
VCL_IMPLEMENT_CLASS(TdmTest)

// The owner window: conversions are marked so that tests see where they ran.
class TDmOwner : public TFakeOwner, public IDataModuleOwner {
 public:
  bool Mark = true;
  AnsiString ConvertToUI(const AnsiString& Text) override { return Mark ? "ui(" + Text + ")" : Text; }
  AnsiString ConvertToDB(const AnsiString& Text) override { return Mark ? "db(" + Text + ")" : Text; }
  AnsiString GetLangMessage(const AnsiString& Section, const AnsiString& Key,
                            const AnsiString& Default) override {
    auto it = Texts.find(Section + "." + Key);
    return it != Texts.end() ? it->second : Default;
  }
  std::map<AnsiString, AnsiString> Texts;
};

class DataModuleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = std::make_unique<TDmOwner>();
    dm = CreateDataModule<TdmTest>(owner.get());
    broker = new TBrokers(owner.get());
    broker->WorkManager = OleObject(host);
    broker->ProgramID = "DIZO27";
    broker->UserID = "DS";
    broker->CompanyID = "C01";
    broker->UserGroup = "G1";
    broker->DataBase = "DEMO";
    broker->Validator = OleObject(host->Validator);
    broker->F2Window = OleObject(host->F2Window);
    broker->Counter = OleObject(host->Counter);
    dm->Broker = broker;
  }
  void TearDown() override { owner.reset(); }
  // The coded messages asked from the host, "E000005".
  std::vector<AnsiString>& Asked() { return host->Asked; }

  TScriptedModalDriver driver;  // answers every message box
  std::shared_ptr<TFakeHostManager> host = std::make_shared<TFakeHostManager>();
  std::unique_ptr<TDmOwner> owner;
  TdmTest* dm = nullptr;
  TBrokers* broker = nullptr;
};

}  // namespace dizo::test
