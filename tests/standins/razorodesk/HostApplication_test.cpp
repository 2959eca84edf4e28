// The host in process: a server on loopback with the demo data, the test
// program as DIZO27C.so, every window answered by the modal driver.
#include "standins/razorodesk/HostApplication.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/VariantStream.h"
#include "platform/vcl/Dialogs.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/razorodesk/UnattendedDriver.h"
#include "tests/standins/appserver/LoopbackServer.h"

namespace razorodesk {
namespace {

using namespace vcl;

// Each test gets its own demo data and its own server on loopback, but the host is made only at
// the first call of App(). Until then a test may still change settings_, and many tests depend on
// that order.
class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    // The process id keeps test processes that run side by side apart. Tests of one process share
    // the path, so what an earlier one left is removed first.
    dir_ = std::filesystem::temp_directory_path() / ("host-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    storage_ = std::make_unique<appserver::Storage>(dir_);
    static bool seeded = false;
    // The demo data is in the storage before the server starts on it, so the first login already
    // finds its users.
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    (void)seeded;
    server_ = appserver::testing::StartLoopbackServer(*storage_);
    settings_.ServerHost = "127.0.0.1";
    // The port is known only once the server runs, so the settings are filled after the start.
    settings_.ServerPort = server_->Port();
    settings_.WorkFolder = std::string(TEST_PLUGINS_DIR) + "good/";
  }
  // The order matters: the host goes while its server still answers, then the server, then the
  // folder. storage_ is a member and is destroyed after this body, so it outlives the server that
  // works on it. The error code overload keeps a failed removal from throwing out of the
  // destructor.
  ~HostTest() override {
    app_.reset();
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Makes the host on first use and returns the same one afterwards. After app_.reset() the next
  // call makes a new host from settings_ as they are then. The event handler captures this
  // fixture, so the host must not outlive it.
  THostApplication& App() {
    if (!app_) {
      app_ = std::make_unique<THostApplication>(settings_);
      app_->OnEvent = [this](const AnsiString& line) { events_.push_back(line); };
    }
    return *app_;
  }
  // For tests that only need to be logged in. The message is dropped here; a test that checks the
  // failure text calls App().LogIn itself.
  bool LogIn(const char* user = "admin", const char* password = "admin") {
    AnsiString message;
    return App().LogIn(user, password, "01", "DEMO", message);
  }

  std::filesystem::path dir_;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  THostSettings settings_;
  std::unique_ptr<THostApplication> app_;
  // The lines of every host this test made, in order of arrival; resetting app_ does not clear
  // them.
  std::vector<AnsiString> events_;
};

// RunLoginWindow returns only when a login is accepted or the window is cancelled, so all answers
// are queued before it is called. Each modal window takes the next one: login, error, login,
// error, login, which makes five records.
TEST_F(HostTest, LoginWindowShowsEachFailureAndComesBackUntilAccepted) {
  TScriptedModalDriver driver;
  // The returned answer captures the two pointers by value. They point to string literals, so they
  // are still valid when the window opens later.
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
  // The error boxes are the second and fourth windows, hence the records 1 and 3 counted from 0.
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

// A form that counts the turns of the loop: each tick posts the next.
class TTickForm : public TForm {
  VCL_CLASS(TTickForm, TForm)
  explicit TTickForm(TComponent* AOwner) : TForm(AOwner) {}
  int Ticks = 0;
  // Clearing this ends the chain: a tick already posted is still counted but posts no successor.
  bool Ticking = true;

 protected:
  // The same message number is used by the handler's own post and by the test that starts the
  // chain; all of them must agree.
  VCL_MESSAGE(TTickForm, WM_USER + 7, WMTick)
};
VCL_IMPLEMENT_CLASS(TTickForm)
void TTickForm::WMTick(TMessage&) {
  ++Ticks;
  // Posting returns to the message loop between two ticks, so the count measures turns of the
  // loop. A sent message would call this handler from within itself and never get back to the
  // loop.
  if (Ticking) PostMessage(Handle(), WM_USER + 7, 0, 0);
}

// A port that takes connections and never answers.
class SilentPort {
 public:
  // The socket listens but accept is never called. The system completes the connection from the
  // backlog, so a client connects at once and then waits for an answer that does not come, unlike
  // on a port where nobody listens.
  SilentPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    // The port stays zero from the initialiser, which lets the system choose a free one;
    // getsockname below reads back which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 4), 0);
    // getsockname reads this as the room available, so it must be set before the call.
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Counts matches that do not overlap, since the search goes on behind each match: "aa" is found
// twice in "aaaa". The part must not be empty, or the search would stay at the same place for
// ever.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(HostTest, ASilentServerGivesUpWithinTheTimeOutWhileTheWindowsPaint) {
  SilentPort silent;
  settings_.ServerPort = silent.Port();
  // One second keeps the wait short; it has to be set before App() makes the host.
  settings_.TimeoutSeconds = 1;
  const std::string where = "127.0.0.1:" + std::to_string(silent.Port());
  auto* ticker = CreateForm<TTickForm>(nullptr);
  ticker->Show();
  // The first tick is posted by hand; from then on each tick posts the next.
  PostMessage(ticker->Handle(), WM_USER + 7, 0, 0);
  AnsiString message;
  EXPECT_FALSE(App().LogIn("admin", "admin", "01", "DEMO", message));
  ticker->Ticking = false;
  // The loop went on turning while the server was waited for.
  EXPECT_GT(ticker->Ticks, 10);
  // The address is to be named exactly once, not repeated by a message wrapped around another.
  EXPECT_EQ(Count(message, where), 1u) << message;
  EXPECT_NE(message.find("cannot be reached"), std::string::npos) << message;
  ticker->Free();

  // In the login window: the failure in a box of a normal width, the
  // window again for the next try.
  TScriptedModalDriver driver;
  int boxWidth = 0;
  AnsiString boxText;
  // Three windows follow one another: the login that times out, its error box, and the login
  // window again.
  driver.Answer([](TCustomForm& f) {
    auto& login = static_cast<TLoginForm&>(f);
    login.edtPassword->SetText("admin");
    login.btnOK->Click();
  });
  // Width and text are copied out inside the answer, while the box surely still exists, and
  // checked after the window run is over.
  driver.Answer([&](TCustomForm& f) {
    boxWidth = f.Width();
    boxText = static_cast<TMessageForm&>(f).Text;
    f.SetModalResult(mrOk);
  });
  // Only a cancel ends the run here, since the silent server never accepts a login; hence the
  // false below.
  driver.AnswerByClicking("btnCancel");
  EXPECT_FALSE(App().RunLoginWindow());
  ASSERT_EQ(driver.Records.size(), 3u);
  // The third record being the login window shows that it came back after the error.
  EXPECT_EQ(driver.Records[2].Name, "LoginForm");
  EXPECT_EQ(Count(boxText, where), 1u) << boxText;
  EXPECT_GT(boxWidth, 200);
  EXPECT_LT(boxWidth, 800) << boxText;
}

// The login window and its error box as pictures (razorodesk-login.png,
// razorodesk-login-error.png), each text inside its window.
TEST_F(HostTest, LoginWindowAndItsErrorBoxAsPictures) {
  // A server that never answers is the way to get the error box for the second picture.
  SilentPort silent;
  settings_.ServerHost = "localhost";
  settings_.ServerPort = silent.Port();
  settings_.TimeoutSeconds = 1;
  // In the window only the password is typed; user, company and database are left to these
  // settings.
  settings_.User = "admin";
  settings_.Company = "01";
  settings_.Database = "DEMO";
  const std::string dir = std::string(TEST_BINARY_DIR) + "/";
  // Every label of the form ends inside it.
  auto fits = [](TCustomForm& f) {
    // Goes through the components the form owns and skips those that are not labels. Only the
    // right edge is compared, with the client width and not the outer width, because the frame
    // hides what lies beyond.
    for (int i = 0; i < f.ComponentCount(); ++i) {
      auto* label = As<TLabel>(f.Components(i));
      if (label == nullptr) continue;
      EXPECT_LE(label->Left() + label->Width(), f.ClientWidth()) << label->Name() << ": " << label->Caption();
    }
  };
  TScriptedModalDriver driver;
  driver.Answer([&](TCustomForm& f) {
    auto& login = static_cast<TLoginForm&>(f);
    login.edtPassword->SetText("secret");
    fits(f);
    // The picture is taken before the click on OK, while the window is still up with its fields
    // filled.
    f.GetFormImage()->SaveToFile(dir + "razorodesk-login.png");
    login.btnOK->Click();
  });
  driver.Answer([&](TCustomForm& f) {
    fits(f);
    EXPECT_LT(f.Width(), 800);
    f.GetFormImage()->SaveToFile(dir + "razorodesk-login-error.png");
    f.SetModalResult(mrOk);
  });
  driver.AnswerByClicking("btnCancel");
  EXPECT_FALSE(App().RunLoginWindow());
  // file_size throws when the file does not exist, so a picture that was never written fails the
  // test just as a nearly empty one does.
  for (const char* shot : {"razorodesk-login.png", "razorodesk-login-error.png"})
    EXPECT_GT(std::filesystem::file_size(dir + shot), 1000u) << shot;
}

// Follows one program from the main window's list through opening to closing. The notifications
// are checked twice: at the program itself while it is open, and in the host's event lines once it
// is gone.
TEST_F(HostTest, OpensTheProgramInOrderAndSeesEveryNotification) {
  ASSERT_TRUE(LogIn());
  TMainForm* main = App().CreateMainWindow();
  EXPECT_EQ(main->WinClassName(), "");  // the class comes with the window
  // Asking for the handle creates the window; only then can FindWindow find it by its class.
  HWND handle = main->Handle();
  EXPECT_EQ(FindWindow(kMainWindowClass, ""), handle);
  ASSERT_EQ(main->Programs().size(), 1u);
  EXPECT_EQ(main->Programs()[0].ID, "DIZO27C");
  EXPECT_NE(main->FindComponent("miRunDIZO27C"), nullptr);

  // The name is given in lower case on purpose: the host finds the program under DIZO27C all the
  // same.
  TStartResult r = App().OpenProgram("dizo27c", Variant(AnsiString("TA001='EC01'")));
  ASSERT_EQ(r.Code, 0) << r.Message;
  TProgramHost* program = App().FindProgram("DIZO27C");
  ASSERT_NE(program, nullptr);
  // Only the two notifications of opening have been given so far; the two of closing appear in the
  // event lines below.
  EXPECT_EQ(program->Notifications(), (std::vector<std::int32_t>{0x100, 0x110}));
  EXPECT_TRUE(program->IsOpen());
  // OLE automation writes true as -1, so a comparison with 1 would fail.
  EXPECT_EQ(program->Controller()->GetVisible(), -1);
  EXPECT_EQ(program->Controller()->GetFormText(), u"TESTPROGRAM");
  EXPECT_TRUE(main->Programs()[0].Open);
  // The program's summary reached the message centre.
  ASSERT_EQ(main->Messages().size(), 1u);
  EXPECT_EQ(main->memMessages->Lines()->Get(0), "[TESTPROGRAM] EC01 : 20240001");

  // From here on the pointer program must not be used, since the host no longer knows the program.
  App().CloseProgram("DIZO27C");
  EXPECT_EQ(App().FindProgram("DIZO27C"), nullptr);
  EXPECT_FALSE(main->Programs()[0].Open);
  std::vector<AnsiString> notes;
  // Searching backwards from position 0 can match only at the start of the line, so this keeps the
  // lines that begin with "notify" and leaves out the other events.
  for (const auto& e : events_)
    if (e.rfind("notify", 0) == 0) notes.push_back(e);
  EXPECT_EQ(notes, (std::vector<AnsiString>{"notify DIZO27C 0x100", "notify DIZO27C 0x110",
                                            "notify DIZO27C 0x140", "notify DIZO27C 0x130"}));
}

// Here the program's own form is closed, as the user would do it, and not through CloseProgram.
// The host has to notice this by itself and forget the program.
TEST_F(HostTest, TheUserClosingTheProgramFreesItsControllerLater) {
  ASSERT_TRUE(LogIn());
  App().CreateMainWindow();
  ASSERT_EQ(App().OpenProgram("DIZO27C").Code, 0);
  TProgramHost* program = App().FindProgram("DIZO27C");
  // The controller gives only a window handle; FindControl leads from it to the form that can be
  // closed.
  auto* form = static_cast<TForm*>(FindControl(program->Controller()->GetHandle()));
  ASSERT_NE(form, nullptr);
  form->Close();  // caFree: released after this message
  // Two rounds, so that a message posted while the first round is delivered gets its turn as well.
  DeliverPostedMessages();
  DeliverPostedMessages();
  EXPECT_EQ(App().FindProgram("DIZO27C"), nullptr);
}

TEST_F(HostTest, StartFaultsAreShownAndTheHostGoesOn) {
  TScriptedModalDriver driver;
  // Every error box is answered with OK by default, so the cases need not queue an answer each.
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
  // The folder good/ holds a program that opens, so the third case fails for its name alone and
  // the fourth for the user's right. The different codes show which check refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + c.program);
    const_cast<THostSettings&>(App().Settings()).WorkFolder = std::string(TEST_PLUGINS_DIR) + c.folder;
    // The count before the call shows that each fault brings up exactly one window, no more and no
    // less.
    size_t before = driver.Records.size();
    TStartResult r = App().OpenProgram(c.program);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_NE(r.Message.find(c.text), std::string::npos) << r.Message;
    ASSERT_EQ(driver.Records.size(), before + 1);
    EXPECT_EQ(driver.Records.back().Type, mtError);
  }
  // A relative work folder is refused, never searched.
  const_cast<THostSettings&>(App().Settings()).WorkFolder = "relative/";
  // The folder is refused with the same code as a file that does not exist.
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
  EXPECT_NE(manager.Invoke("GetMessage", {"e", "000032"}).AsString(),
            manager.Invoke("GetMessage", {"E", "000032"}).AsString());  // kinds keep their case
  OleObject validator = manager.Get("Com_Validator");
  validator.Set("ProductID", 7);
  validator.Set("BaseLimited", "N");
  // The validator takes these three by reference. result starts empty and is filled by the call,
  // while the Boolean returned says whether the value was found.
  Variant database = "DEMO", params = VarArrayOf({"DIZO27", "DEMO"}), result;
  EXPECT_TRUE(
      validator.Invoke("CheckValue", {"ADMMB", "06", VarRef(database), VarRef(params), VarRef(result)})
          .AsBoolean());
  EXPECT_EQ(VarToStr(result.GetElement({0})), "工程变更单录入作业");
  OleObject counter = manager.Get("Com_Counter");
  Variant company = "01";
  Variant info = counter.Invoke("GetSysInfo", {VarRef(company)});
  EXPECT_EQ(info.DimCount(), 2);
  Variant name = "SimpleSQL", sql = VarArrayOf({"SELECT MB001 FROM $$ADMMB WHERE MB001='DIZO27'"});
  // The function name and its parameters go by reference, the pair of company and database by
  // value.
  Variant rows = counter.Invoke("GETCOUNTER", {VarRef(name), VarRef(sql), VarArrayOf({"01", "DEMO"})});
  ASSERT_TRUE(rows.IsArray());
  // Edition 9.0 has no edition-5.0 members.
  EXPECT_THROW(manager.Get("Com_VarManager"), Exception);
  // The host is already logged in, and a further Connect still answers true.
  EXPECT_TRUE(manager.Invoke("Connect").AsBoolean());
}

// The validator and the counter only read the database, parameters and
// function name they are given by reference: the caller's values come back
// as they were, and the answers are those of the same values given by value.
TEST_F(HostTest, ValidatorAndCounterLeaveTheirReadArgumentsAsTheyWere) {
  ASSERT_TRUE(LogIn());
  OleObject manager = App().Manager();
  OleObject validator = manager.Get("Com_Validator");
  OleObject counter = manager.Get("Com_Counter");
  struct Case {
    const char* member;
    const char* name;
    const char* code;
    Variant params;
  };
  // The cases cover a value that is found, one that is not, the other validator member and the
  // counter, because each could treat its arguments differently.
  const Case cases[] = {
      {"CheckValue", "ADMMB", "06", VarArrayOf({"DIZO27", "DEMO"})},
      {"CheckValue", "BOMMC", "01", VarArrayOf({"FG-1040"})},
      {"CheckValue", "BOMMC", "01", VarArrayOf({"NO-SUCH-ITEM"})},
      {"QueryData", "BOMMC", "01", VarArrayOf({"FG-1040"})},
      {"GETCOUNTER", "SimpleSQL", "", VarArrayOf({"SELECT MB001 FROM $$ADMMB WHERE MB001='DIZO27'"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + c.name + " " + VarToStr(c.params.GetElement({0})));
    // params and name are fresh copies in each round, so a change made by one call cannot reach
    // the next case, and c stays the original to compare with.
    Variant database = "DEMO", params = c.params, name = c.name, byRef, byValue;
    Variant okByRef, okByValue;
    if (std::string(c.member) == "GETCOUNTER") {
      byRef = counter.Invoke(c.member, {VarRef(name), VarRef(params), VarArrayOf({"01", "DEMO"})});
      byValue = counter.Invoke(c.member, {c.name, c.params, VarArrayOf({"01", "DEMO"})});
    } else {
      okByRef = validator.Invoke(c.member, {c.name, c.code, VarRef(database), VarRef(params), VarRef(byRef)});
      Variant db = "DEMO";
      // The result is still passed by reference, as it is the output; only the arguments that are
      // read go by value here. Whether the value was found is not tested, only that both ways
      // agree.
      okByValue = validator.Invoke(c.member, {c.name, c.code, db, c.params, VarRef(byValue)});
      EXPECT_EQ(okByRef.AsBoolean(), okByValue.AsBoolean());
    }
    // Comparing the serialized form covers nested arrays to the last element without walking
    // through them.
    EXPECT_EQ(SerializeVariant(byRef), SerializeVariant(byValue));
    // The type is checked besides the text, since a value turned into another kind of string would
    // still read "DEMO".
    EXPECT_EQ(database.Type(), varString);
    EXPECT_EQ(VarToStr(database), "DEMO");
    // Only GETCOUNTER was given name by reference; in the validator cases c.name was passed, so
    // there this check holds anyway.
    EXPECT_EQ(name.Type(), varString);
    EXPECT_EQ(VarToStr(name), c.name);
    EXPECT_EQ(SerializeVariant(params), SerializeVariant(c.params));
  }
}

// The host names its edition to the server when it logs in: the bill
// checks answer in the shape that edition's plug-in reads.
TEST_F(HostTest, TheServersChecksAnswerInTheShapeOfTheHostsEdition) {
  struct Case {
    const char* edition;
    const char* first;  // the bill head check's first value for FG-1001
    int values;
  } cases[] = {{"9.0", "FG-1001", 5}, {"5.0", "PCS", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    // The edition is told to the server at login, so each case needs a new host, made after the
    // setting has changed.
    app_.reset();
    settings_.Edition = c.edition;
    ASSERT_TRUE(LogIn());
    OleObject validator = App().Manager().Get("Com_Validator");
    Variant database = "DEMO", params = VarArrayOf({"FG-1001"}), result;
    ASSERT_TRUE(
        validator.Invoke("CheckValue", {"BOMMC", "01", VarRef(database), VarRef(params), VarRef(result)})
            .AsBoolean());
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(VarToStr(result.GetElement({result.LowBound(1)})), c.first);
    // Both bounds are inclusive, hence the plus one: an array from 0 to 4 holds five values.
    EXPECT_EQ(result.HighBound(1) - result.LowBound(1) + 1, c.values);
  }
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
  // Decoding with code page 950 shows that the characters themselves were changed to their
  // traditional forms, 变 to 變 and 单 to 單, and not just written in other bytes.
  EXPECT_EQ(AnsiToWide(big5, 950), u"工程變更單");
  EXPECT_EQ(manager.Invoke("Big5ToGB", {big5}).AsString(), gb);
  // An empty value stays empty and does not become an empty string.
  EXPECT_TRUE(manager.Invoke("GBtoBig5", {Variant()}).IsEmpty());
}

}  // namespace
}  // namespace razorodesk

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ShellAPI.h"
#include "standins/razorodesk/LookupForms.h"

namespace razorodesk {
namespace {

TEST_F(HostTest, LookupWindowShowsTheServersRowsAndReturnsTheChoice) {
  ASSERT_TRUE(LogIn());
  OleObject f2 = App().Manager().Get("Com_F2Window");
  // The lookup reads this array by position, so the order must stay. The tests vary only three
  // places: multiple choice, the search text, and whether a single match is taken at once.
  auto args = [](const char* search, bool multiple, bool takeSingle) {
    return VarArrayOf({"CMSMW", "01", Variant(), multiple, search, "01", "DEMO", 0, 1, takeSingle});
  };
  TScriptedModalDriver driver;
  // Single choice: the search keeps the matching rows; the second is taken.
  driver.Answer([](TCustomForm& f) {
    auto& l = static_cast<TLookupForm&>(f);
    l.edtSearch->SetText("00");
    EXPECT_GE(l.Shown().size(), 8u);
    // Data rows count from 1: row 1 is 0010, row 2 is 0020 and row 3 is 0030.
    l.grdRows->SetRow(2);
    l.btnOK->Click();
  });
  Variant a = args("", false, false);
  Variant rows = f2.Invoke("F2GetData", {VarRef(a)});
  ASSERT_TRUE(rows.IsArray());
  // Equal bounds mean exactly one row.
  ASSERT_EQ(rows.HighBound(1), rows.LowBound(1));
  EXPECT_EQ(VarToStr(rows.GetElement({0}).GetElement({0})), "0020");
  // Multiple choice: two marked rows come back in order.
  driver.Answer([](TCustomForm& f) {
    auto& l = static_cast<TLookupForm&>(f);
    // Row 3 is marked before row 1, yet 0010 comes back before 0030: the result follows the order
    // of the rows, not that of the marking.
    l.grdRows->SetRow(3);
    l.ToggleMark();
    l.grdRows->SetRow(1);
    l.ToggleMark();
    l.btnOK->Click();
  });
  a = args("", true, false);
  rows = f2.Invoke("F2GetData", {VarRef(a)});
  ASSERT_EQ(rows.HighBound(1) - rows.LowBound(1) + 1, 2);
  EXPECT_EQ(VarToStr(rows.GetElement({0}).GetElement({0})), "0010");
  EXPECT_EQ(VarToStr(rows.GetElement({1}).GetElement({0})), "0030");
  // Cancel gives Empty; an exact single match is taken without a window.
  driver.AnswerWith(mrCancel);
  a = args("", false, false);
  EXPECT_TRUE(f2.Invoke("F2GetData", {VarRef(a)}).IsEmpty());
  // Remembered so that the check below can show that the exact match opened no window.
  size_t windows = driver.Records.size();
  a = args("0040", false, true);
  rows = f2.Invoke("F2GetData", {VarRef(a)});
  EXPECT_EQ(VarToStr(rows.GetElement({0}).GetElement({0})), "0040");
  EXPECT_EQ(driver.Records.size(), windows);
  // An unknown lookup is the server's error, not a window.
  a = VarArrayOf({"NOSUCH", "01"});
  EXPECT_THROW(f2.Invoke("F2GetData", {VarRef(a)}), Exception);
}

// Each answer is queued just before the call that opens its window. The driver hands the answers
// out in turn, so a call moved without its answer would get the one meant for another window.
TEST_F(HostTest, DatePhraseCharacterAndCalculatorWindows) {
  ASSERT_TRUE(LogIn());
  OleObject f2 = App().Manager().Get("Com_F2Window");
  TScriptedModalDriver driver;
  driver.Answer([](TCustomForm& f) {
    auto& c = static_cast<TCalendarForm&>(f);
    // The first argument is true, so the window shows the year counted from 1911: 2024 - 1911 =
    // 113.
    EXPECT_EQ(c.edtDate->Text(), "1130228");  // ROC year 113
    c.btnNext->Click();
    c.btnOK->Click();
  });
  // 2024 is a leap year, so the day after 28 February is the 29th. The result has the four-digit
  // year again, whatever the window showed.
  EXPECT_EQ(f2.Invoke("ShowInputDay", {VarArrayOf({true, "20240228", "DEMO"})}).AsString(), "20240229");
  driver.AnswerWith(mrCancel);
  // Cancelling gives an empty string, not the date that was passed in.
  EXPECT_EQ(f2.Invoke("ShowInputDay", {VarArrayOf({false, "20240228", "DEMO"})}).AsString(), "");

  // Phrases: added in the window, kept on the server for the next time.
  driver.Answer([](TCustomForm& f) {
    static_cast<TEdit*>(f.FindComponent("edtPhrase"))->SetText("按图施工");
    static_cast<TButton*>(f.FindComponent("btnAdd"))->Click();
    f.SetModalResult(mrOk);
  });
  Variant text = "";
  // The return value says how the window ended, 0 for OK and -1 for cancel; the chosen text comes
  // back through the reference.
  EXPECT_EQ(f2.Invoke("GetPhrase2", {"admin", "01", 0, VarRef(text)}).AsInteger(), 0);
  EXPECT_EQ(VarToStr(text), "按图施工");
  driver.Answer([](TCustomForm& f) {
    // One entry in a newly opened window shows that the phrase added before was kept.
    EXPECT_EQ(static_cast<TListBox*>(f.FindComponent("lstPhrases"))->Items()->Count(), 1);
    f.SetModalResult(mrCancel);
  });
  text = "";
  EXPECT_EQ(f2.Invoke("GetPhrase2", {"admin", "01", 0, VarRef(text)}).AsInteger(), -1);

  driver.Answer([](TCustomForm& f) {
    // The index counts from 0, so this is the fifth character of the list.
    static_cast<TListBox*>(f.FindComponent("lstChars"))->SetItemIndex(4);
    f.SetModalResult(mrOk);
  });
  Variant user = "", company = "", mode = 2, handle = "0";
  EXPECT_EQ(f2.Invoke("ShowCharaters", {VarRef(user), VarRef(company), VarRef(mode), false, VarRef(handle)})
                .AsString(),
            "℃");

  driver.Answer([](TCustomForm& f) {
    // 1.5 + 2.5 is 4, times 3 is 12, divided by 4 is 3. The result is written without decimals,
    // both as the return value and into the reference.
    static_cast<TEdit*>(f.FindComponent("edtExpression"))->SetText("(1.5+2.5)*3/4");
    f.SetModalResult(mrOk);
  });
  Variant calc = "";
  EXPECT_EQ(f2.Invoke("GetCalcValue", {VarRef(calc), 0}).AsString(), "3");
  EXPECT_EQ(VarToStr(calc), "3");
}

TEST_F(HostTest, PrintingRendersTheDocumentAsAPdfAndOpensIt) {
  // The client folder lies inside the fixture's folder, so it is removed with it.
  settings_.ClientFolder = (dir_ / "client").string() + "/";
  ASSERT_TRUE(LogIn());
  std::vector<TShellCall> opened;
  // The hook takes the place of the real shell call, so no viewer starts on the test machine, and
  // returning true reports success to the caller. It captures the local list by reference and so
  // has to be taken out before the test ends.
  TShellExecuteHook previous = SetShellExecuteHook([&](const TShellCall& c) {
    opened.push_back(c);
    return true;
  });
  Variant first = App().Server().Services().Invoke(
      "GetCounter", {"SimpleSQL", VarArrayOf({"SELECT TA001,TA002 FROM BOMTA ORDER BY TA001,TA002"})});
  ASSERT_TRUE(first.IsArray());
  // The key of a document that really exists, taken from the first row the server returned, so the
  // test does not depend on a fixed number.
  Variant key = first.GetElement({0});
  Variant login = VarArrayOf({"admin", "01", "DIZO27R", 0}), cond, options, mode = 0, result;
  options = VarArrayOf({6, 0, VarArrayOf({false, key})});
  // The return value 0 stands for success; the path of the PDF arrives in result.
  EXPECT_EQ(
      App()
          .Manager()
          .Invoke("ExecWork", {VarRef(login), VarRef(cond), VarRef(options), VarRef(mode), VarRef(result)})
          .AsInteger(),
      0);
  SetShellExecuteHook(previous);
  const AnsiString pdf = VarToStr(result);
  ASSERT_TRUE(FileExists(pdf)) << pdf;
  // Every PDF file starts with these five characters, so this shows that a document was written
  // and not just any file.
  EXPECT_EQ(ReadFileBytes(pdf).substr(0, 5), "%PDF-");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].File, pdf);
  // Keys that are not a document, or a report that is not known, are errors.
  options = VarArrayOf({6, 0, VarArrayOf({false, VarArrayOf({"EC01", "x' OR '1'='1"})})});
  // The quotes in the key have to be taken as part of the value. Pasted into the text of a query,
  // they would turn it into a condition that is true for other rows, and no error would come.
  EXPECT_THROW(App().Manager().Invoke(
                   "ExecWork", {VarRef(login), VarRef(cond), VarRef(options), VarRef(mode), VarRef(result)}),
               Exception);
  // The key is the good one again, so only the name of the report can be the cause.
  login = VarArrayOf({"admin", "01", "NOREPORT", 0});
  options = VarArrayOf({6, 0, VarArrayOf({false, key})});
  EXPECT_THROW(App().Manager().Invoke(
                   "ExecWork", {VarRef(login), VarRef(cond), VarRef(options), VarRef(mode), VarRef(result)}),
               Exception);
}

TEST(Calculator, ExpressionsAndTheirFaults) {
  const struct {
    const char* text;
    double value;
  } ok[] = {{"1+2*3", 7}, {"(1+2)*3", 9}, {"-4/2", -2}, {"1,000.5 + 1", 1001.5}, {" 2 * -(3) ", -6}};
  // The cases cover precedence (1+2*3 is 7), brackets, a leading minus, commas between thousands,
  // spaces, and a minus before a bracket: 2 * -(3) is -6.
  for (const auto& c : ok) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(EvaluateExpression(c.text), c.value);
  }
  // Named: a temporary in the list would be gone before the loop reads it.
  const std::string deep(100, '(');
  // Every fault ends in the same exception, so a caller has one to catch. That includes division
  // by zero, which plain double arithmetic would turn into infinity, and a hundred open brackets.
  for (const char* bad : {"", "1/0", "1+", "(1+2", "1..2", "abc", "2)", deep.c_str()}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(EvaluateExpression(bad), EConvertError);
  }
  // The sum of the two doubles is slightly more than 0.3; the formatting must round that away.
  EXPECT_EQ(FormatResult(0.1 + 0.2), "0.3");
}

// Nobody is there: a message box is answered as its cancel button would be.
TEST(UnattendedDriver, AnswersNoToEveryQuestionAndTellsEachWindow) {
  std::vector<AnsiString> told;
  TUnattendedDriver driver(
      [&](const AnsiString& caption, const AnsiString& text) { told.push_back(caption + ": " + text); });
  // The driver is a local object and serves every modal window of the process, so the previous one
  // must be put back before this test ends.
  TModalDriver* previous = SetModalDriver(&driver);
  struct Case {
    TMsgDlgButtons buttons;
    int answer;
  } cases[] = {{{mbOK}, mrOk},
               {{mbYes, mbNo}, mrNo},
               {{mbYes, mbNo, mbCancel}, mrCancel},
               {{mbOK, mbCancel}, mrCancel},
               {{mbAbort, mbRetry, mbIgnore}, mrAbort}};
  // The answer depends on which buttons there are: Cancel if present, otherwise No or Abort, and
  // OK when it is the only button.
  for (const auto& c : cases)
    EXPECT_EQ(MessageDlg("Delete the order?\r\nIt cannot be undone.", mtConfirmation, c.buttons, 0),
              c.answer);
  ASSERT_EQ(told.size(), 5u);
  // The line break in the message becomes a single space, so each window is told in one line.
  EXPECT_EQ(told[1], "Confirm: Delete the order? It cannot be undone.");
  // Any other window is cancelled.
  auto* login = CreateForm<TLoginForm>(nullptr);
  EXPECT_EQ(login->ShowModal(), mrCancel);
  // A window that is not a message has no text to tell, so nothing follows the colon.
  EXPECT_EQ(told.back(), login->Caption() + ": ");
  login->Free();
  SetModalDriver(previous);
}

// Orders given one after another are taken by the modal windows in turn;
// a window after them is cancelled unpictured.
TEST(UnattendedDriver, PictureOrdersAreTakenByTheModalWindowsInTurn) {
  TUnattendedDriver driver([](const AnsiString&, const AnsiString&) {});
  TModalDriver* previous = SetModalDriver(&driver);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("orders-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::vector<AnsiString> pictured;
  const auto note = [&pictured](const AnsiString& file) { pictured.push_back(file); };
  // The second argument is the answer: true accepts the window, false cancels it after its picture
  // is taken.
  driver.PictureNext(dir + "/first.png", true, note);
  driver.PictureNext(dir + "/second.png", false, note);
  std::vector<TModalResult> answers;
  // There are three windows for two orders, so the results are OK from the first order, Cancel
  // from the second, and Cancel again because no order is left.
  for (const char* caption : {"Date", "Send", "Other"}) {
    auto* form = CreateForm<TForm>(nullptr);
    form->SetCaption(caption);
    form->SetClientWidth(120);
    form->SetClientHeight(60);
    answers.push_back(form->ShowModal());
    form->Free();
  }
  EXPECT_EQ(answers, (std::vector<TModalResult>{mrOk, mrCancel, mrCancel}));
  EXPECT_EQ(pictured, (std::vector<AnsiString>{dir + "/first.png", dir + "/second.png"}));
  for (const char* name : {"/first.png", "/second.png"})
    EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
  std::filesystem::remove_all(dir);
  SetModalDriver(previous);
}

// A message the test asked to accept takes the button it names, else the
// default one; the next message is again answered as its cancel button.
TEST(UnattendedDriver, AnAcceptedMessageTakesTheNamedOrTheDefaultButton) {
  TUnattendedDriver driver([](const AnsiString&, const AnsiString&) {});
  TModalDriver* previous = SetModalDriver(&driver);
  const std::string file =
      (std::filesystem::temp_directory_path() / ("accepted-" + std::to_string(getpid()) + ".png")).string();
  struct Case {
    TMsgDlgButtons buttons;
    // The buttons are named without their mb prefix, and an empty list means the default button:
    // OK in the first case, Yes in the last.
    std::vector<AnsiString> clicks;
    int answer;
  } cases[] = {{{mbOK, mbCancel}, {}, mrOk},
               {{mbYes, mbNo, mbCancel, mbYesToAll}, {"YesToAll"}, mrYesToAll},
               {{mbYes, mbNo, mbCancel, mbYesToAll}, {"No"}, mrNo},
               {{mbYes, mbNo, mbCancel, mbYesToAll}, {}, mrYes}};
  for (const auto& c : cases) {
    int pictured = 0;
    driver.PictureNext(
        file, true, [&](const AnsiString&) { ++pictured; }, c.clicks);
    // The order is used up by this message. The same question asked again below gets Cancel, which
    // every case has among its buttons.
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, c.buttons, 0), c.answer);
    EXPECT_EQ(pictured, 1);
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, c.buttons, 0), mrCancel);
  }
  std::filesystem::remove(file);
  SetModalDriver(previous);
}

TEST(Settings, TheIniFilesTimeOutInSeconds) {
  const std::string ini =
      (std::filesystem::temp_directory_path() / ("timeout-" + std::to_string(getpid()) + ".ini")).string();
  // A value of -1 marks a text that must be refused. The limits are tested on both sides: 600 is
  // taken and 601 is not, and 0 is refused too. Spaces around the number do no harm, and without
  // an entry the default of 10 seconds stays.
  for (const auto& [text, seconds] :
       std::vector<std::pair<std::string, int>>{{"", 10},
                                                {"[Host]\nTimeout=3\n", 3},
                                                {"[Host]\nTimeout= 600 \n", 600},
                                                {"[Host]\nTimeout=0\n", -1},
                                                {"[Host]\nTimeout=601\n", -1},
                                                {"[Host]\nTimeout=ten\n", -1}}) {
    SCOPED_TRACE(text);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is read; opening it anew also discards the text of the case before.
    std::ofstream(ini) << text;
    THostSettings s;
    if (seconds < 0) {
      EXPECT_THROW(ReadClientIni(ini, "/client/", s), EConvertError);
    } else {
      ReadClientIni(ini, "/client/", s);
      EXPECT_EQ(s.TimeoutSeconds, seconds);
      EXPECT_TRUE(s.Notes.empty());
    }
  }
  std::filesystem::remove(ini);
  THostSettings s;
  // A file that does not exist is no error, unlike a bad value in one that does: the defaults stay
  // and a note tells of it.
  ReadClientIni(ini, "/client/", s);
  ASSERT_EQ(s.Notes.size(), 1u);
  EXPECT_EQ(s.Notes[0], "The client INI file " + ini + " does not exist; the defaults are used");
}

TEST(Settings, CommandLineAndLibraryPaths) {
  THostSettings s;
  ApplyCommandLine({"--server", "[::1]:2211", "--user", "admin", "--program", "dizo27c", "--edition", "5.0",
                    "--work-folder", "/opt/programs"},
                   s);
  // The brackets separate the colons of an IPv6 address from the one before the port, and they are
  // not part of the host name.
  EXPECT_EQ(s.ServerHost, "::1");
  EXPECT_EQ(s.ServerPort, 2211);
  EXPECT_EQ(s.Program, "DIZO27C");
  // The path is made of the work folder, the edition as a folder, the name and .so; the slash
  // missing after the work folder is added.
  EXPECT_EQ(s.LibraryPath("DIZO27C"), "/opt/programs/5.0/DIZO27C.so");
  EXPECT_EQ(s.ProductID(), 5);
  // Each name would lead out of the folder, is empty, or holds a character that a plain program
  // name may not have; even the .so must be left to the host.
  for (const char* bad : {"../x", "a/b", "", "DIZO 27C", "DIZO27C.so"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(s.LibraryPath(bad), EInOutError);
  }
  // Ports must lie between 1 and 65535. In the case of --user followed by --company, the next
  // option is not taken as the missing user name.
  const std::vector<std::vector<std::string>> refused = {{"--server", "host:0"},
                                                         {"--server", "host:70000"},
                                                         {"--server", "host:x"},
                                                         {"--edition", "7.0"},
                                                         {"--user"},
                                                         {"--user", "--company"},
                                                         {"--nonsense"}};
  for (const auto& args : refused) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    // A new object for each case, so that options applied before the fault do not reach the next
    // one.
    THostSettings t;
    EXPECT_THROW(ApplyCommandLine(args, t), EConvertError);
  }
  s.WorkFolder = "relative/";
  // The same name was accepted above, so the relative folder alone is the reason.
  EXPECT_THROW(s.LibraryPath("DIZO27C"), EInOutError);
}

}  // namespace
}  // namespace razorodesk
