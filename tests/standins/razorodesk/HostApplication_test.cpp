// The host in process: a server on loopback with the demo data, the test
// program as DIZO27C.so, every window answered by the modal driver.
#include "standins/razorodesk/HostApplication.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

namespace razorodesk {
namespace {

using namespace vcl;

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    dir_ = std::filesystem::temp_directory_path() / ("host-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    storage_ = std::make_unique<appserver::Storage>(dir_);
    static bool seeded = false;
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    (void)seeded;
    appserver::ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<appserver::SocketServer>(
        [this](const AnsiString& name, const std::string& peer) -> IDispatchPtr {
          return appserver::CreateServerObject(name, {*storage_, peer, false});
        },
        options, [](const std::string&) {});
    server_->Start();
    settings_.ServerHost = "127.0.0.1";
    settings_.ServerPort = server_->Port();
    settings_.WorkFolder = std::string(TEST_PLUGINS_DIR) + "good/";
  }
  ~HostTest() override {
    app_.reset();
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  THostApplication& App() {
    if (!app_) {
      app_ = std::make_unique<THostApplication>(settings_);
      app_->OnEvent = [this](const AnsiString& line) { events_.push_back(line); };
    }
    return *app_;
  }
  bool LogIn(const char* user = "admin", const char* password = "admin") {
    AnsiString message;
    return App().LogIn(user, password, "01", "DEMO", message);
  }

  std::filesystem::path dir_;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  THostSettings settings_;
  std::unique_ptr<THostApplication> app_;
  std::vector<AnsiString> events_;
};

TEST_F(HostTest, LoginWindowShowsEachFailureAndComesBackUntilAccepted) {
  TScriptedModalDriver driver;
  auto fill = [](const char* user, const char* password) {
    return [=](TCustomForm& f) {
      auto& login = static_cast<TLoginForm&>(f);
      login.edtUser->SetText(user);
      login.edtPassword->SetText(password);
      login.edtCompany->SetText("01");
      login.edtDatabase->SetText("DEMO");
      login.btnOK->Click();
    };
  };
  driver.Answer(fill("admin", "wrong"));
  driver.AnswerWith(mrOk);  // the error message
  driver.Answer(fill("nobody", "admin"));
  driver.AnswerWith(mrOk);
  driver.Answer(fill("wangxm", "1234"));
  ASSERT_TRUE(App().RunLoginWindow());
  ASSERT_EQ(driver.Records.size(), 5u);
  for (int i : {1, 3}) {
    EXPECT_TRUE(driver.Records[i].IsMessage);
    EXPECT_EQ(driver.Records[i].Type, mtError);
    EXPECT_NE(driver.Records[i].Text.find("Login failed"), std::string::npos) << driver.Records[i].Text;
  }
  EXPECT_EQ(App().Server().User(), "wangxm");
  // Cancelling the window is no login.
  app_.reset();
  driver.Answer([](TCustomForm& f) { static_cast<TLoginForm&>(f).btnCancel->Click(); });
  EXPECT_FALSE(App().RunLoginWindow());
}

TEST_F(HostTest, ServerDownIsAClearMessage) {
  settings_.ServerPort = 1;  // nothing listens there
  AnsiString message;
  EXPECT_FALSE(App().LogIn("admin", "admin", "01", "DEMO", message));
  EXPECT_NE(message.find("cannot be reached"), std::string::npos) << message;
  EXPECT_NE(message.find("127.0.0.1:1"), std::string::npos) << message;
}

TEST_F(HostTest, OpensTheProgramInOrderAndSeesEveryNotification) {
  ASSERT_TRUE(LogIn());
  TMainForm* main = App().CreateMainWindow();
  EXPECT_EQ(main->WinClassName(), "");  // the class comes with the window
  HWND handle = main->Handle();
  EXPECT_EQ(FindWindow(kMainWindowClass, ""), handle);
  ASSERT_EQ(main->Programs().size(), 1u);
  EXPECT_EQ(main->Programs()[0].ID, "DIZO27C");
  EXPECT_NE(main->FindComponent("miRunDIZO27C"), nullptr);

  TStartResult r = App().OpenProgram("dizo27c", Variant(AnsiString("TA001='EC01'")));
  ASSERT_EQ(r.Code, 0) << r.Message;
  TProgramHost* program = App().FindProgram("DIZO27C");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->Notifications(), (std::vector<std::int32_t>{0x100, 0x110}));
  EXPECT_TRUE(program->IsOpen());
  EXPECT_EQ(program->Controller()->GetVisible(), -1);
  EXPECT_EQ(program->Controller()->GetFormText(), u"TESTPROGRAM");
  EXPECT_TRUE(main->Programs()[0].Open);
  // The program's summary reached the message centre.
  ASSERT_EQ(main->Messages().size(), 1u);
  EXPECT_EQ(main->memMessages->Lines()->Get(0), "[TESTPROGRAM] EC01 : 20240001");

  App().CloseProgram("DIZO27C");
  EXPECT_EQ(App().FindProgram("DIZO27C"), nullptr);
  EXPECT_FALSE(main->Programs()[0].Open);
  std::vector<AnsiString> notes;
  for (const auto& e : events_)
    if (e.rfind("notify", 0) == 0) notes.push_back(e);
  EXPECT_EQ(notes, (std::vector<AnsiString>{"notify DIZO27C 0x100", "notify DIZO27C 0x110",
                                            "notify DIZO27C 0x140", "notify DIZO27C 0x130"}));
}

TEST_F(HostTest, TheUserClosingTheProgramFreesItsControllerLater) {
  ASSERT_TRUE(LogIn());
  App().CreateMainWindow();
  ASSERT_EQ(App().OpenProgram("DIZO27C").Code, 0);
  TProgramHost* program = App().FindProgram("DIZO27C");
  auto* form = static_cast<TForm*>(FindControl(program->Controller()->GetHandle()));
  ASSERT_NE(form, nullptr);
  form->Close();  // caFree: released after this message
  DeliverPostedMessages();
  DeliverPostedMessages();
  EXPECT_EQ(App().FindProgram("DIZO27C"), nullptr);
}

TEST_F(HostTest, StartFaultsAreShownAndTheHostGoesOn) {
  TScriptedModalDriver driver;
  driver.DefaultResult = mrOk;
  ASSERT_TRUE(LogIn());
  App().CreateMainWindow();
  struct Case {
    const char* folder;
    const char* program;
    int code;
    const char* text;
  } cases[] = {
      {"missing/", "DIZO27C", kStartNoFile, "does not exist"},
      {"bad/", "DIZO27C", kStartLoadFailed, "has no GetController"},
      {"good/", "../DIZO27C", kStartNoFile, "is not a plain name"},
      {"good/", "BOMI02", kStartNoRight, "may not run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + c.program);
    const_cast<THostSettings&>(App().Settings()).WorkFolder = std::string(TEST_PLUGINS_DIR) + c.folder;
    size_t before = driver.Records.size();
    TStartResult r = App().OpenProgram(c.program);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_NE(r.Message.find(c.text), std::string::npos) << r.Message;
    ASSERT_EQ(driver.Records.size(), before + 1);
    EXPECT_EQ(driver.Records.back().Type, mtError);
  }
  // A relative work folder is refused, never searched.
  const_cast<THostSettings&>(App().Settings()).WorkFolder = "relative/";
  EXPECT_EQ(App().OpenProgram("DIZO27C").Code, kStartNoFile);
  // The good program still opens after all that.
  const_cast<THostSettings&>(App().Settings()).WorkFolder = std::string(TEST_PLUGINS_DIR) + "good/";
  EXPECT_EQ(App().OpenProgram("DIZO27C").Code, 0);
}

TEST_F(HostTest, HostManagerAnswersFromTheServer) {
  ASSERT_TRUE(LogIn());
  OleObject manager = App().Manager();
  EXPECT_EQ(manager.Get("DependencyVersion").AsInteger(), 8000);
  EXPECT_EQ(manager.Get("ProductID").AsInteger(), 9);
  EXPECT_FALSE(manager.Invoke("GetMessage", {"E", "000032"}).AsString().empty());
  OleObject validator = manager.Get("Com_Validator");
  validator.Set("ProductID", 7);
  validator.Set("BaseLimited", "N");
  Variant database = "DEMO", params = VarArrayOf({"DIZO27C", "DEMO"}), result;
  EXPECT_TRUE(
      validator.Invoke("CheckValue", {"ADMMB", "06", VarRef(database), VarRef(params), VarRef(result)})
          .AsBoolean());
  EXPECT_EQ(VarToStr(result.GetElement({0})), "工程变更单录入作业");
  OleObject counter = manager.Get("Com_Counter");
  Variant company = "01";
  Variant info = counter.Invoke("GetSysInfo", {VarRef(company)});
  EXPECT_EQ(info.DimCount(), 2);
  Variant name = "SimpleSQL", sql = VarArrayOf({"SELECT MB001 FROM $$ADMMB WHERE MB001='DIZO27C'"});
  Variant rows = counter.Invoke("GETCOUNTER", {VarRef(name), VarRef(sql), VarArrayOf({"01", "DEMO"})});
  ASSERT_TRUE(rows.IsArray());
  // Edition 9.0 has no edition-5.0 members.
  EXPECT_THROW(manager.Get("Com_VarManager"), Exception);
  EXPECT_TRUE(manager.Invoke("Connect").AsBoolean());
}

TEST_F(HostTest, EditionFiveConvertsBetweenGBAndBig5) {
  settings_.Edition = "5.0";
  ASSERT_TRUE(LogIn());
  OleObject manager = App().Manager();
  EXPECT_TRUE(manager.Get("Com_VarManager").HasObject());
  EXPECT_TRUE(manager.Get("Com_InputDate").HasObject());
  EXPECT_TRUE(manager.Get("Com_Phrase").HasObject());
  const AnsiString gb = "工程变更单";
  AnsiString big5 = manager.Invoke("GBtoBig5", {gb}).AsString();
  EXPECT_EQ(AnsiToWide(big5, 950), u"工程變更單");
  EXPECT_EQ(manager.Invoke("Big5ToGB", {big5}).AsString(), gb);
  EXPECT_TRUE(manager.Invoke("GBtoBig5", {Variant()}).IsEmpty());
}

}  // namespace
}  // namespace razorodesk
