// The dialogs with the host's own windows: a stand-alone window logs in
// through the host manager "RazoroDesk.Manager" (RazoroDeskManager.so)
// against a server on loopback; the dialog's calendar, lookup list and
// value check are the host's, answered through the modal driver.
#include <gtest/gtest.h>

#include "dialogs/MzConfirmDateForm.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Each test gets a running server, a registry and settings that lead to it, and a window that has
// already logged in. The constructor's order matters, since each step uses what the steps before
// it set up.
class HostWindowsTest : public ::testing::Test {
 protected:
  HostWindowsTest() {
    storage_ = std::make_unique<appserver::Storage>(world.env.root / "server");
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    appserver::ServerOptions options;
    // Port 0 lets the system choose a free port, so test runs do not collide; the real number is
    // read back after Start.
    options.port = 0;
    // Server objects are created on request and share the one storage, which therefore has to
    // exist before the server and outlive it.
    server_ = std::make_unique<appserver::SocketServer>(
        [this](const AnsiString& name, const std::string& peer) -> IDispatchPtr {
          return appserver::CreateServerObject(name, {*storage_, peer, false});
        },
        options, [](const std::string&) {});
    server_->Start();
    // The host manager is found through its class entry in the registry, which names the built
    // library to load. This must be in place before the window is created.
    WriteFileAtomic(
        (world.env.root / "registry.reg").string(),
        AnsiString("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                   "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n\r\n[HKEY_CLASSES_ROOT\\RazoroDesk.Manager]\r\n"
                   "\"InprocServer32\"=\"") +
            RAZORODESK_MANAGER_LIBRARY + "\"\r\n");
    // Written after Start because the port is not known earlier. User, company and database are
    // preset here, which leaves the password for the login form.
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini", "[Server Information]\r\nComputerName=localhost\r\nServerPort=" +
                                                IntToStr(server_->Port()) +
                                                "\r\n[CodePage]\r\nUICodePage=936\r\n"
                                                "[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n");
    Application->SetExeName("/opt/zarada/DIZO27C.exe");
    UseBuiltGlyphs();
    // Queued before the window is created, since creating it brings up the login form and would
    // otherwise wait for an answer.
    driver().Answer([](TCustomForm& form) {
      static_cast<TEdit*>(form.FindComponent("edtPassword"))->SetText("admin");
      form.SetModalResult(mrOk);
    });
    window.reset(static_cast<TfrmRadicalTest*>(CreateForm(TfrmRadicalTest::StaticClass(), nullptr)));
  }
  // The window goes first, while the server it is connected to is still running; then the server
  // stops, before the storage that its objects use is released.
  ~HostWindowsTest() override {
    window.reset();
    server_.reset();
  }
  TScriptedModalDriver& driver() { return world.env.driver; }

  TFormsWorld world;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  TWindowPtr window;
};

// Takes one dialog through three host services in turn. Each modal form needs its own answer
// queued just before the call that opens it.
TEST_F(HostWindowsTest, CalendarLookupAndValidatorOfTheHost) {
  // Without a successful login the host services are not there, so the test stops here instead of
  // failing further down.
  ASSERT_FALSE(window->StartFailed);
  auto* dialog =
      static_cast<TMzConfirmDateForm*>(CreateForm(TMzConfirmDateForm::StaticClass(), window.get()));
  InitConfirmDateForm(dialog, "0", "20240305", "单据日期");

  // F2 on the date edit: the host's calendar, started at the edit's date.
  AnsiString calendarStart, calendarClass;
  driver().Answer([&](TCustomForm& form) {
    calendarClass = form.ClassName();
    auto* edit = static_cast<TEdit*>(form.FindComponent("edtDate"));
    calendarStart = edit->Text();
    edit->SetText("20240320");
    static_cast<TButton*>(form.FindComponent("btnOK"))->Click();
  });
  Word f2 = VK_F2;
  // Calls the key hook directly with the edit as its control, so the test needs neither a visible
  // form nor the focus.
  dialog->DoKeyF2(f2, dialog->edDate01);
  EXPECT_EQ(calendarClass, "TCalendarForm");
  EXPECT_EQ(calendarStart, "20240305");
  // The calendar answers with plain digits, 20240320, and the dialog writes them in the window's
  // date layout, with separators.
  EXPECT_EQ(dialog->edDate01->Text(), "2024/03/20");

  // A lookup: the host's list of the items, its first row chosen.
  auto* item = new TEdit(dialog);
  item->SetParent(dialog);
  auto* name = new TLabel(dialog);
  name->SetParent(dialog);
  // An incomplete item number, so that a full number in the edit afterwards can have come from the
  // list.
  item->SetText("PU-300");
  AnsiString listClass, firstRow;
  driver().Answer([&](TCustomForm& form) {
    listClass = form.ClassName();
    auto* grid = static_cast<TStringGrid*>(form.FindComponent("grdRows"));
    grid->SetRow(1);
    firstRow = grid->Cells(0, 1) + "|" + grid->Cells(1, 1);
    static_cast<TButton*>(form.FindComponent("btnOK"))->Click();
  });
  dialog->LookupControls({item, name}, "INVMB", "01", Variant());
  EXPECT_EQ(listClass, "TLookupForm");
  // Needed for the next check to mean something: searching for an empty text succeeds in whatever
  // row was chosen.
  EXPECT_FALSE(item->Text().empty());
  EXPECT_NE(firstRow.find(item->Text()), std::string::npos) << firstRow;
  EXPECT_NE(firstRow.find(name->Caption()), std::string::npos) << firstRow;

  // The host's validator over the server's checks.
  item->SetText("PU-3001");
  EXPECT_TRUE(dialog->CheckEditValue({item, name}, "INVMB", "01", Variant(), "E"));
  EXPECT_EQ(name->Caption(), "螺丝01");
  item->SetText("NO-SUCH");
  // The label still shows the name from the successful check before, which proves that a failed
  // check does not clear or overwrite it.
  EXPECT_FALSE(dialog->CheckEditValue({item, name}, "INVMB", "01", Variant(), "W"));
  EXPECT_EQ(name->Caption(), "螺丝01");
  dialog->Free();
}

}  // namespace
}  // namespace dizo::test
