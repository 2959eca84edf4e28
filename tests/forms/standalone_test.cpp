// The stand-alone start in process: the window runs in a program that is
// not the host (the executable's name says so), creates the host manager
// "RazoroDesk.Manager" from the registry (RazoroDeskManager.so), logs in
// through its login window and initialises itself with the client INI
// file's [Login] ids against a server on loopback; a refused or cancelled
// login and a missing manager leave it failed.
#include <gtest/gtest.h>

#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "tests/forms/FormsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

class StandAloneTest : public ::testing::Test {
 protected:
  StandAloneTest() {
    storage_ = std::make_unique<appserver::Storage>(world.env.root / "server");
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    appserver::ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<appserver::SocketServer>(
        appserver::SocketServer::SessionFactory(appserver::ServedClasses(*storage_)), options,
        [](const std::string&) {});
    server_->Start();
    WriteRegistry(true);
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini", "[Server Information]\r\nComputerName=localhost\r\nServerPort=" +
                                                IntToStr(server_->Port()) +
                                                "\r\n[CodePage]\r\nUICodePage=936\r\n"
                                                "[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n");
    Application->SetExeName("/opt/zarada/DIZO27C.exe");
  }
  ~StandAloneTest() override {
    window.reset();
    server_.reset();
  }
  void WriteRegistry(bool withManager) {
    AnsiString text =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n";
    if (withManager)
      text += AnsiString("\r\n[HKEY_CLASSES_ROOT\\RazoroDesk.Manager]\r\n\"InprocServer32\"=\"") +
              RAZORODESK_MANAGER_LIBRARY + "\"\r\n";
    WriteFileAtomic((world.env.root / "registry.reg").string(), text);
  }
  // The login window's answer: the password typed and OK, or Cancel.
  void AnswerLogin(const char* password) {
    world.env.driver.Answer([this, password](TCustomForm& form) {
      login = form.ClassName();
      auto* user = static_cast<TEdit*>(form.FindComponent("edtUser"));
      loginUser = user->Text();
      loginUserFixed = !user->Enabled();
      if (password == nullptr) {
        form.SetModalResult(mrCancel);
        return;
      }
      static_cast<TEdit*>(form.FindComponent("edtPassword"))->SetText(password);
      form.SetModalResult(mrOk);
    });
  }
  void Start() {
    window.reset(static_cast<TfrmRadicalTest*>(CreateForm(TfrmRadicalTest::StaticClass(), nullptr)));
  }
  std::vector<TModalRecord> Messages() const {
    std::vector<TModalRecord> out;
    for (const auto& r : world.env.driver.Records)
      if (r.IsMessage) out.push_back(r);
    return out;
  }

  TFormsWorld world;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  TWindowPtr window;
  AnsiString login, loginUser;
  bool loginUserFixed = false;
};

TEST_F(StandAloneTest, OpensWithTheConfiguredLoginAfterTheLoginWindow) {
  AnswerLogin("admin");
  Start();
  EXPECT_FALSE(window->StartFailed);
  EXPECT_FALSE(window->RunningInHost());
  EXPECT_EQ(window->ProgramFile, "/opt/zarada/DIZO27C.exe");
  EXPECT_EQ(login, "TLoginForm");
  EXPECT_EQ(loginUser, "admin");
  EXPECT_TRUE(loginUserFixed);
  EXPECT_EQ(window->Broker->UserID, "admin");
  EXPECT_EQ(window->Broker->CompanyID, "01");
  EXPECT_EQ(window->Broker->DataBase, "DEMO");
  EXPECT_EQ(window->Broker->ProgramID, "DIZO27");
  EXPECT_EQ(window->HostWindow, 0);
  EXPECT_TRUE(VarIsArray(window->HostExtra));
  EXPECT_EQ(VarArrayDimCount(window->HostExtra), 2);
  EXPECT_EQ(window->ProductID, 9);
  EXPECT_EQ(window->Caption(), "工程变更单录入作业[示范]");
  EXPECT_EQ(window->Rights, RightsFromText("X,Y,N,YYYYYYYYYYYY"));
  EXPECT_TRUE(window->Dm()->cdsMain->Active());
  EXPECT_TRUE(Messages().empty());
  // There is no host to start other programs.
  EXPECT_EQ(window->OpenProgram("BOMI02", Variant(AnsiString("MB001='A'"))), -7);
  // Not hosted: the window keeps the application as its parent.
  TCreateParams params;
  window->CreateParams(params);
  EXPECT_NE(params.WndParent, GetDesktopWindow());
}

TEST_F(StandAloneTest, ARefusedOrCancelledLoginFailsWithoutInitialisingOrAnErrorBox) {
  for (const char* password : {"wrong", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(password ? password : "cancelled");
    world.env.driver.Records.clear();
    AnswerLogin(password);
    Start();
    EXPECT_TRUE(window->StartFailed);
    EXPECT_EQ(window->Broker->UserID, "");
    EXPECT_TRUE(window->Calls.empty());  // InitControls never ran
    EXPECT_TRUE(window->Rights.Empty());
    EXPECT_TRUE(Messages().empty());
    // The window closes at its first paint.
    int closes = 0;
    window->OnClose = TCloseEvent::Function([&](TObject*, TCloseAction&) { ++closes; });
    window->FormPaint(window.get());
    EXPECT_EQ(closes, 1);
  }
}

TEST_F(StandAloneTest, AnUnregisteredManagerShowsErrorWithItsText) {
  WriteRegistry(false);
  Start();
  EXPECT_TRUE(window->StartFailed);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Caption, "Error!!");
  EXPECT_EQ(messages[0].Type, mtError);
  EXPECT_NE(messages[0].Text.find("Invalid class string"), AnsiString::npos) << messages[0].Text;
  EXPECT_EQ(window->Broker->UserID, "");
}

}  // namespace
}  // namespace dizo::test
