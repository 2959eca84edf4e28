// The window's lookups with the host's own manager and windows: the lookup
// window started on its own logs in through "RazoroDesk.Manager"
// (RazoroDeskManager.so) against a server on loopback; the host's lookup
// list, calendar, phrase list, special characters and help window are
// answered through the modal driver.
#include <gtest/gtest.h>

#include "platform/db/FieldDefs.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmLookupTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A form is given back through its own Free instead of delete, so the unique_ptr that holds the
// window needs this deleter.
struct TLookupWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};

class LookupsHostTest : public ::testing::Test {
 protected:
  // The order here matters: the server must run before its port can be written to the ini file,
  // and the registry and ini files and the login answer must be in place before CreateForm,
  // because the window logs in while it is being created.
  LookupsHostTest() {
    storage_ = std::make_unique<appserver::Storage>(world.env.root / "server");
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    appserver::ServerOptions options;
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the real
    // number is read back from Port() once the server has started.
    options.port = 0;
    server_ = std::make_unique<appserver::SocketServer>(
        [this](const AnsiString& name, const std::string& peer) -> IDispatchPtr {
          return appserver::CreateServerObject(name, {*storage_, peer, false});
        },
        options, [](const std::string&) {});
    server_->Start();
    // This text ties the name "RazoroDesk.Manager" to the library to load. After C++ escaping, the
    // file still holds doubled backslashes, which the .reg format reads as single ones, so
    // ClientPath becomes C:\Erp\, the folder that receives ZaradaC.ini below.
    WriteFileAtomic(
        (world.env.root / "registry.reg").string(),
        AnsiString("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                   "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n\r\n[HKEY_CLASSES_ROOT\\RazoroDesk.Manager]\r\n"
                   "\"InprocServer32\"=\"") +
            RAZORODESK_MANAGER_LIBRARY + "\"\r\n");
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini", "[Server Information]\r\nComputerName=localhost\r\nServerPort=" +
                                                IntToStr(server_->Port()) +
                                                "\r\n[CodePage]\r\nUICodePage=936\r\n"
                                                "[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n");
    Application->SetExeName("/opt/zarada/DIZO27C.exe");
    // The answer is queued ahead of time: the login form appears inside CreateForm, where the test
    // has no other chance to fill it in.
    driver().Answer([](TCustomForm& form) {
      static_cast<TEdit*>(form.FindComponent("edtPassword"))->SetText("admin");
      form.SetModalResult(mrOk);
    });
    window.reset(static_cast<TfrmLookupTest*>(CreateForm(TfrmLookupTest::StaticClass(), nullptr)));
    if (!window->StartFailed) {
      // The head is local here: the lookups, not the head's provider, are
      // what is asked of the host and the server.
      TClientDataSet* head = window->Dm()->cdsMain;
      // The head has to be closed before its field list is replaced. CreateDataSet then builds it
      // empty from the three definitions, so the Append that follows provides the record the
      // lookups write to.
      head->Close();
      head->ProviderName = "";
      head->FieldDefs().Clear();
      head->FieldDefs().Add("TA001", ftString, 4);
      head->FieldDefs().Add("TA003", ftString, 8);
      head->FieldDefs().Add("TA005", ftString, 255);
      head->CreateDataSet();
      head->Append();
      window->Dm()->cdsBody->Append();
    }
  }
  ~LookupsHostTest() override {
    // The window goes first, while the server it is logged in to still runs. The server goes next,
    // because its object factory refers to storage_, which is destroyed after this body.
    window.reset();
    server_.reset();
  }
  TScriptedModalDriver& driver() { return world.env.driver; }
  // Answers the host's lookup list by marking (multiple choice) or choosing
  // the rows and pressing OK; the rows seen land in Seen.
  void ChooseRows(std::vector<int> rows, bool mark) {
    // The rows and the flag are captured by value, since the form is answered only after
    // ChooseRows has returned.
    driver().Answer([this, rows, mark](TCustomForm& form) {
      Seen.clear();
      Seen.push_back(form.ClassName());
      auto* grid = static_cast<TStringGrid*>(form.FindComponent("grdRows"));
      // Grid row 0 is skipped. As Seen already holds the class name at index 0, the text of grid
      // row r lands in Seen[r], which the tests rely on when they compare by row number.
      for (int r = 1; r < grid->RowCount(); ++r) Seen.push_back(grid->Cells(mark ? 1 : 0, r));
      for (int r : rows) {
        grid->SetRow(r);
        // The key handler takes its character by reference and may change it, so each row gets a
        // fresh space.
        char space = ' ';
        if (mark) grid->OnKeyPress(grid, space);
      }
      static_cast<TButton*>(form.FindComponent("btnOK"))->Click();
    });
  }

  // Declared first and so destroyed last: the constructor places the server's storage under
  // world.env.root, and the other members use its driver.
  TFormsWorld world;
  std::unique_ptr<appserver::Storage> storage_;
  std::unique_ptr<appserver::SocketServer> server_;
  std::unique_ptr<TfrmLookupTest, TLookupWindowDeleter> window;
  std::vector<AnsiString> Seen;
};

TEST_F(LookupsHostTest, F2FillsTheHeadFieldFromTheHostsLookupList) {
  ASSERT_FALSE(window->StartFailed);
  ChooseRows({2}, false);
  Word key = VK_F2;
  window->OpenF2Window(key, window->edtDocType);
  EXPECT_EQ(Seen, (std::vector<AnsiString>{"TLookupForm", "EC01", "EC02", "EC03"}));
  EXPECT_EQ(window->Dm()->cdsMain->FieldByName("TA001")->AsString(), "EC02");
}

TEST_F(LookupsHostTest, ThreeMarkedItemsBecomeThreeBodyLinesAndANewFourth) {
  ASSERT_FALSE(window->StartFailed);
  TwwClientDataSet* body = window->Dm()->cdsBody;
  window->grdBody->SetSelectedField(body->FieldByName("TB004"));
  ChooseRows({1, 2, 3}, true);
  Word key = VK_F2;
  window->OpenF2Window(key, window->grdBody);
  // One class name and at least three rows must be there, because the loop below reads Seen[1] to
  // Seen[3].
  ASSERT_GE(Seen.size(), 4u);
  EXPECT_EQ(body->State(), dsInsert);
  // The new fourth line is still being entered; cancelling it leaves just the three stored lines
  // to count.
  body->Cancel();
  ASSERT_EQ(body->RecordCount(), 3);
  body->First();
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(body->FieldByName("TB004")->AsString(), Seen[size_t(i)]);
    EXPECT_FALSE(body->FieldByName("TB005")->AsString().empty());
    body->Next();
  }
}

TEST_F(LookupsHostTest, TheHostsCalendarPhrasesAndCharacters) {
  ASSERT_FALSE(window->StartFailed);
  TClientDataSet* head = window->Dm()->cdsMain;
  head->FieldByName("TA003")->SetAsString("20240305");
  AnsiString start, calendar;
  driver().Answer([&](TCustomForm& form) {
    calendar = form.ClassName();
    auto* edit = static_cast<TEdit*>(form.FindComponent("edtDate"));
    // The date is read before it is overwritten, to show that the calendar was opened with the
    // value of TA003.
    start = edit->Text();
    edit->SetText("20240320");
    static_cast<TButton*>(form.FindComponent("btnOK"))->Click();
  });
  Word key = VK_F2;
  window->OpenF2Window(key, window->edtDocDate);
  EXPECT_EQ(calendar, "TCalendarForm");
  EXPECT_EQ(start, "20240305");
  EXPECT_EQ(head->FieldByName("TA003")->AsString(), "20240320");

  driver().Answer([](TCustomForm& form) {
    static_cast<TEdit*>(form.FindComponent("edtPhrase"))->SetText("客户要求变更");
    static_cast<TButton*>(form.FindComponent("btnAdd"))->Click();
    auto* list = static_cast<TListBox*>(form.FindComponent("lstPhrases"));
    // The phrase is looked up by its text, so the test does not depend on where the list puts a
    // new entry.
    list->SetItemIndex(list->Items()->IndexOf("客户要求变更"));
    static_cast<TButton*>(form.FindComponent("btnOK"))->Click();
  });
  // The key is passed by reference and can come back changed, so it is set anew before the next
  // call.
  key = VK_F3;
  window->OpenF3Window(key, window->edtReason);
  EXPECT_EQ(head->FieldByName("TA005")->AsString(), "客户要求变更");

  AnsiString offered;
  driver().Answer([&](TCustomForm& form) {
    auto* list = static_cast<TListBox*>(form.FindComponent("lstChars"));
    offered = list->Items()->Get(1);
    list->SetItemIndex(1);
    static_cast<TButton*>(form.FindComponent("btnOK"))->Click();
  });
  Variant chosen;
  window->Broker->ShowCharacters(2, false, "", "", Variant(), 0, chosen);
  EXPECT_FALSE(offered.empty());
  EXPECT_EQ(VarToStr(chosen), offered);
}

TEST_F(LookupsHostTest, F1OpensTheHostsHelpWindow) {
  ASSERT_FALSE(window->StartFailed);
  // The program name decides the help: COPI06 has the base 1106, and the date edit's field TA003
  // adds 1003, which gives 11061003.
  window->SetProgramFile("/opt/zarada/COPI06C.exe");
  window->Activate();
  window->FocusControl(window->edtDocDate);
  window->ShowHelp();
  TCustomForm* help = nullptr;
  // The help window is not answered through the modal driver; it stays open after ShowHelp and is
  // found by name among the screen's forms.
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Name() == "HelpForm") help = Screen->Forms(i);
  ASSERT_NE(help, nullptr);
  auto* memo = static_cast<TMemo*>(help->FindComponent("memHelp"));
  const AnsiString text = memo->Lines()->Text();
  EXPECT_NE(text.find("COP"), std::string::npos) << text;
  EXPECT_NE(text.find("11061003"), std::string::npos) << text;
  help->Free();
}

}  // namespace
}  // namespace dizo::test
