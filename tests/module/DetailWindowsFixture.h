// The change-order data module under a small document window of its own
// that owns the component-line and loss-line windows as the main window
// does: it creates them after its data module is connected, answers the
// data module's detail requests through them, and follows the edit state a
// test sets. The world is the change-order fixture's (the real application
// server in process over the demo data, the host's services answering from
// the same database); the counter's server functions are recorded.
//
// A test program includes this header once (DetailOwner.h defines a class).
#pragma once

#include <filesystem>
#include <optional>

#include "module/frmDIZO27HF.h"
#include "module/frmDizo27FF.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/module/DetailOwner.h"
#include "tests/module/Dizo27Fixture.h"

namespace dizo::test {

// One call of a counter function: its name and its parameters.
struct TCounterCall {
  AnsiString Name;
  std::vector<Variant> Params;
};

class DetailWindowsFixture : public Dizo27Fixture {
 protected:
  void SetUp() override {
    Dizo27Fixture::SetUp();
    if (HasFatalFailure()) return;
    Application->SetExeName("/opt/zarada/razorodesk");
    if (!UICodePage.empty()) UseLanguage(UICodePage);
    host->Counter->Handlers["GETCOUNTER"] = [this](std::vector<Variant>& args) {
      const AnsiString name = VarToStr(args[0]);
      if (SameText(name, "SimpleSql")) {
        TCounterCall call{name, {}};
        if (args[1].IsArray())
          for (int i = args[1].LowBound(1); i <= args[1].HighBound(1); ++i)
            call.Params.push_back(args[1].GetElement({i}));
        Calls.push_back(call);
        if (CounterAnswer) return *CounterAnswer;
      }
      return services->GetCounter(name, args[1]);
    };
    owner = static_cast<TfrmDetailOwner*>(CreateForm(TfrmDetailOwner::StaticClass(), nullptr));
    TBrokers* b = owner->Broker;
    LogInAsTheDemosAdministrator(b, host);
    ASSERT_TRUE(b->LoadSysInfo());
    // The data module of the fixture's plain owner gives way to the window's.
    dm = owner->Dm();
    broker = b;
    window->Dm = dm;
    window->Broker = b;
    dm->Broker = b;
    dm->DateType = StrToIntDef(b->GetSysValue("SYS001"), 1);
    dm->DateSeparator = b->GetSysValue("SYS002");
    ASSERT_TRUE(dm->ConnectServer());
    // As the window's start does: the data's conversion and the data
    // module's packages.
    if (!UICodePage.empty()) owner->PrepareDataModuleLanguage();
    if (CreateDetails) {
      owner->CreateDetails();
      ASSERT_NE(Foot(), nullptr);
      ASSERT_NE(Hand(), nullptr);
    }
  }

  void TearDown() override {
    if (owner != nullptr) owner->Free();
    owner = nullptr;
    Application->SetExeName("");
    Dizo27Fixture::TearDown();
  }

  // The stored document in edit state, the owner editing.
  void EditDoc(const AnsiString& Type, const AnsiString& Number) {
    EditDocument(Type, Number);
    owner->SetEditState(1);
  }
  // The calls of one counter function.
  std::vector<TCounterCall> CallsOf(const AnsiString& Name) const {
    std::vector<TCounterCall> out;
    for (const auto& c : Calls)
      if (c.Name == Name) out.push_back(c);
    return out;
  }
  // A configured main item with a bill that no unconfirmed change order
  // holds, its bill lines ordered by sequence.
  AnsiString FreeConfiguredItem() {
    return AnsiString(Scalar(
        "SELECT MC001 FROM BOMMC JOIN INVMB ON MB001=MC001 WHERE MB025='C' AND MC001 NOT IN (SELECT B.TB104 "
        "FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 WHERE A.TA007='N') AND EXISTS "
        "(SELECT 1 FROM BOMMD WHERE MD001=MC001 AND MD034='Y') ORDER BY MC001 LIMIT 1"));
  }
  TfrmDizo27FF* Foot() const { return As<TfrmDizo27FF>(owner->FootWindow); }
  TfrmDIZO27HF* Hand() const { return As<TfrmDIZO27HF>(owner->HandWindow); }
  // The coded messages asked of the host so far, as "E100100".
  const std::vector<AnsiString>& Coded() const { return host->Asked; }

  // The client folder in the interface code page, with the packages and
  // the language library the build ships.
  void UseLanguage(const AnsiString& CodePage) {
#ifdef ZARADA_CLIENT_DIR
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini",
                    "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n[CodePage]\r\n"
                    "UICodePage=" +
                        CodePage + "\r\nDBCodePage=936\r\n");
    for (const char* language : {"CHS", "CHT", "ENG"}) {
      const std::string from = std::string(ZARADA_CLIENT_DIR "/MultiLanguage/") + language;
      const AnsiString to = AnsiString("C:\\Erp\\MultiLanguage\\") + language + "\\";
      ForceDirectories(to);
      for (const auto& entry : std::filesystem::directory_iterator(from))
        WriteFileAtomic(to + entry.path().filename().string(), ReadFileBytes(entry.path().string()));
    }
    for (const char* file : {"Rizavadozo.dll", "Language"})
      WriteFileAtomic(AnsiString("C:\\Erp\\") + file,
                      ReadFileBytes(std::string(ZARADA_CLIENT_DIR "/") + file));
#endif
  }

  AnsiString UICodePage;  // set before SetUp: the interface's code page
  bool CreateDetails = true;
  TfrmDetailOwner* owner = nullptr;
  std::vector<TCounterCall> Calls;
  std::optional<Variant> CounterAnswer;
};

}  // namespace dizo::test
