// The document-form root with a fake host manager and the application
// server in process: creation, the initialisation order and what it sets,
// the failures it survives, the keys, the host window's upkeep and closing.
#include <gtest/gtest.h>

#include "host/MTCtrller.h"
#include "kernel/ZaradaIniC.h"
#include "platform/vcl/ShellAPI.h"
#include "tests/forms/FormsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// The identifier is the upper-cased file name up to its last digit, with folder and extension left
// out: "dizo27c.so" gives DIZO27 and "AB1C2D.x.so" gives AB1C2. A name without a digit or without
// an extension gives an empty text, and so does "C:\v1.2\DIZOC", whose only dot and digits belong
// to the folder.
TEST(ProgramFile, ProgramIDFromFileName) {
  const struct {
    const char *file, *id;
  } cases[] = {{"DIZO27C.dll", "DIZO27"},
               {"C:\\Erp\\Programs\\9.0\\DIZO27C.so", "DIZO27"},
               {"/opt/zarada/9.0/dizo27c.so", "DIZO27"},
               {"DIZO27.so", "DIZO27"},
               {"AB1C2D.x.so", "AB1C2"},
               {"DIZOC.so", ""},
               {"DIZO27C", ""},
               {"C:\\v1.2\\DIZOC", ""},
               {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ProgramIDFromFileName(c.file), c.id);
  }
}

// Only the extension .exe, in whatever case, makes a program file stand alone; a name with no
// extension still counts as hosted. The second table asks about the running process: razorodesk,
// RazoroDesk.exe and RAZORO all count as the host, while a program's own executable and this test
// binary do not.
TEST(ProgramFile, HostedUnlessTheFileIsAnExecutable) {
  const struct {
    const char* file;
    bool hosted;
  } files[] = {{"DIZO27C.so", true},   {"DIZO27C.dll", true},         {"DIZO27C.exe", false},
               {"DIZO27C.EXE", false}, {"/opt/x/DIZO27C.Exe", false}, {"DIZO27C", true}};
  for (const auto& c : files) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(IsHostedProgramFile(c.file), c.hosted);
  }
  const struct {
    const char* exe;
    bool host;
  } exes[] = {{"/opt/zarada/razorodesk", true},
              {"C:\\Zarada\\RazoroDesk.exe", true},
              {"/usr/bin/RAZORO", true},
              {"/opt/zarada/DIZO27C.exe", false},
              {"/work/build/tests/forms/forms_frmradical_test", false}};
  for (const auto& c : exes) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(IsHostExecutable(c.exe), c.host);
  }
}

// The text is a comma-separated list read by position. An empty text yields elements 15 to 29
// only; in each of the other cases 0 to 14 and 37 are present, and the letters add the rest.
TEST(Rights, ParsedFromTheRightsText) {
  // Lists the members of a set in ascending order, so that a mismatch prints as readable numbers.
  // Elements from 64 upwards would not be seen.
  auto elements = [](const TRights& r) {
    std::vector<int> out;
    for (int e = 0; e < 64; ++e)
      if (r.Contains(e)) out.push_back(e);
    return out;
  };
  std::vector<int> pages(15);
  for (int e = 0; e < 15; ++e) pages[e] = e;
  // Builds the expected list for a non-empty text: the fifteen elements 0 to 14 plus the extras.
  // The result is sorted because the vectors are compared in order.
  auto with = [&](std::initializer_list<int> extra) {
    std::vector<int> v = pages;
    v.insert(v.end(), extra);
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<int> refused;
  for (int e = 15; e <= 29; ++e) refused.push_back(e);
  // Worked example: in "X,y,y,RRR" the second field grants 30 and the third 31, in either case of
  // the letter, while R in the first three places of the fourth field grants nothing. In places
  // seven and eight of that field R does count: "NNNNNNRR" gives 34 and 35, where Y gives 32 and
  // 33. The fourteen Y of the last two fields give 46 to 59.
  const struct {
    const char* text;
    std::vector<int> elements;
  } cases[] = {
      {"", refused},
      {"X", with({37})},
      {"X,Y,N,YYYYYYYYYYYY", with({30, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45})},
      {"X,y,y,RRR", with({30, 31, 37})},
      {"X,N,N,Yy", with({37})},  // position 2 "y" does not grant edit
      {"X,N,Y,YYYNNYRNYNNN", with({31, 34, 36, 37, 38, 39, 42})},
      {"X,N,N,NNNNNNRR,YYYYYYY,YYYYYYY",
       with({34, 35, 37, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(elements(RightsFromText(c.text)), c.elements);
  }
}

// The window is declared after the world and so is destroyed before it, which lets it still use
// the fake host and the database while it goes down. It is created but not initialised; a test
// calls Init when it needs that.
class RadicalTest : public ::testing::Test {
 protected:
  TFormsWorld world;
  TWindowPtr window{world.NewWindow()};
  TScriptedModalDriver& driver = world.env.driver;

  bool Init(const Variant& params = TFormsWorld::HostParams()) { return window->Initialize(params); }
  // Counts only the records that are message boxes; other modal records of the scripted driver are
  // left out.
  int Messages() const {
    int n = 0;
    for (const auto& r : driver.Records) n += r.IsMessage ? 1 : 0;
    return n;
  }
};

TEST_F(RadicalTest, CreationPreparesTheWindowHostedAndWithoutRights) {
  EXPECT_TRUE(window->RunningInHost());
  ASSERT_NE(window->Broker, nullptr);
  EXPECT_EQ(window->Broker->Owner(), window.get());
  EXPECT_EQ(window->Broker->OwnerForm(), static_cast<IBrokerOwner*>(window.get()));
  // The program window's data module comes before the root's creation code.
  ASSERT_NE(window->DataModule, nullptr);
  // Components are listed in the order in which they joined their owner, so a lower index shows
  // the earlier creation.
  int dm = -1, broker = -1;
  for (int i = 0; i < window->ComponentCount(); ++i) {
    if (window->Components(i) == window->DataModule) dm = i;
    if (window->Components(i) == window->Broker) broker = i;
  }
  EXPECT_LT(dm, broker);
  EXPECT_FALSE(window->TranslateOnShow);
  EXPECT_TRUE(window->Rights.Empty());
  EXPECT_EQ(window->Permissions, 511);
  EXPECT_EQ(window->OpenMode, 0);
  EXPECT_EQ(window->HostCondition, "");
  EXPECT_EQ(window->LookupHandshake, 0);
  EXPECT_FALSE(window->StartFailed);
  EXPECT_EQ(Application->HintPause, 100);
  EXPECT_EQ(Application->HintHidePause, 500000);
  EXPECT_EQ(window->ReportProgram, "DIZO27R");
  // Hosted, the window's parent is the desktop: a top-level window of its own.
  TCreateParams params;
  window->CreateParams(params);
  EXPECT_EQ(params.WndParent, GetDesktopWindow());
  // No control of this process stands behind the desktop handle, so the parent is a bare window
  // handle and not a form.
  EXPECT_EQ(FindControl(GetDesktopWindow()), nullptr);
}

// Follows one successful start from the parameter array to the window's state: user, company and
// database reach the broker, the fourth element becomes HostWindow and the fifth HostExtra. The
// window stays hidden after it; showing it is a separate step.
TEST_F(RadicalTest, InitializeConnectsParsesTheRightsAndNamesTheWindow) {
  ASSERT_TRUE(Init(TFormsWorld::HostParams(4711)));
  EXPECT_FALSE(window->Visible());
  EXPECT_EQ(window->Broker->UserID, "admin");
  EXPECT_EQ(window->Broker->CompanyID, "01");
  EXPECT_EQ(window->Broker->DataBase, "DEMO");
  EXPECT_EQ(window->Broker->ProgramID, "DIZO27");
  EXPECT_EQ(world.env.proxy.Login.at(0), "DIZO27");
  EXPECT_EQ(window->ProductID, 7);
  EXPECT_EQ(VarToStr(window->HostExtra), "9.0");
  EXPECT_EQ(window->Caption(), "工程变更单录入作业[示范]");
  // The controls are prepared after the caption is set.
  ASSERT_FALSE(window->Calls.empty());
  EXPECT_EQ(window->Calls.back(), "controls 工程变更单录入作业[示范]");
  EXPECT_EQ(window->DateLayout, 1);
  EXPECT_EQ(window->DateSeparator, "/");
  EXPECT_EQ(window->Dm()->DateType, 1);
  EXPECT_EQ(window->Dm()->DateSeparator, "/");
  EXPECT_EQ(window->SqlType, 1);
  EXPECT_EQ(window->Broker->UserGroup, "G01");
  // admin: "X,Y,N,YYYYYYYYYYYY".
  EXPECT_EQ(window->Rights, RightsFromText("X,Y,N,YYYYYYYYYYYY"));
  // The third field of the rights text is N, so 31 is missing, while 37 is there for every
  // non-empty text.
  EXPECT_TRUE(window->OwnerHasRight(37));
  EXPECT_FALSE(window->OwnerHasRight(31));
  EXPECT_EQ(window->HostWindow, 4711);
  EXPECT_EQ(window->DatabaseID, "DEMO");
  EXPECT_TRUE(window->Dm()->cdsMain->Active());
  EXPECT_TRUE(window->Dm()->scLookUpData->Connected());
  EXPECT_EQ(window->ClientIniFile.empty(), false);
  EXPECT_EQ(window->CreateGifBeforeSend, "Y");
  EXPECT_EQ(Messages(), 0);
  // The language packages of the window's classes were applied.
  EXPECT_EQ(window->btnReload->Hint(), "重新读取单据");
  EXPECT_EQ(window->Status->Panels(2).Text, "单据笔数");
}

// A value that is empty or not a number gives layout 1, while "3" is taken as it is. The setting
// is read during Initialize, so each value needs a window of its own.
TEST_F(RadicalTest, SystemDateLayoutFallsBackToOne) {
  for (const auto& [value, layout] : {std::pair{"x", 1}, std::pair{"3", 3}, std::pair{"", 1}}) {
    SCOPED_TRACE(value);
    world.SysOverrides["SYS001"] = value;
    TWindowPtr w(world.NewWindow());
    ASSERT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    EXPECT_EQ(w->DateLayout, layout);
  }
}

// A failing product query does not stop the start: Initialize still succeeds and 3 takes the place
// of the answer.
TEST_F(RadicalTest, AProductIDThatCannotBeAskedIsThree) {
  world.env.host->FailProduct = true;
  ASSERT_TRUE(Init());
  EXPECT_EQ(window->ProductID, 3);
}

// A refused login is not a failed start: Initialize returns true and the caption is set, but after
// the single Connect no further question goes to the server, so SqlType stays 0 and the rights
// stay empty.
TEST_F(RadicalTest, ARefusedLoginLeavesNoRightsAndAsksNothingMore) {
  ASSERT_TRUE(Init(VarArrayOf({"nobody", "01", "DEMO", Integer(0), AnsiString("9.0")})));
  EXPECT_EQ(world.env.proxy.Count("Connect"), 1);
  EXPECT_TRUE(window->Rights.Empty());
  EXPECT_EQ(window->SqlType, 0);
  EXPECT_EQ(world.env.proxy.Count("WhatIs"), 0);
  EXPECT_EQ(world.env.proxy.Count("SvrData"), 0);
  EXPECT_EQ(window->Caption(), "工程变更单录入作业[示范]");
}

// Four elements are one too few, so Initialize reports the message and returns false before it
// contacts the application server or the host's services.
TEST_F(RadicalTest, FewerThanFiveElementsShowE000038AndCloseTheWindow) {
  world.env.host->Messages["E000038"] = "缺少参数";
  int closes = 0;
  window->OnClose = TCloseEvent::Function([&](TObject*, TCloseAction&) { ++closes; });
  EXPECT_FALSE(Init(VarArrayOf({"admin", "01", "DEMO", Integer(0)})));
  EXPECT_EQ(Messages(), 1);
  ASSERT_FALSE(driver.Records.empty());
  EXPECT_NE(driver.Records.back().Text.find("缺少参数"), AnsiString::npos);
  EXPECT_EQ(world.env.proxy.Count("Connect"), 0);
  EXPECT_EQ(world.env.host->ServiceRequests, 0);
  // The close is posted, not carried out inside Initialize, so the caller gets its answer while
  // the window still exists. OnClose runs only once the posted messages are delivered.
  EXPECT_EQ(closes, 0);
  DeliverPostedMessages();
  EXPECT_EQ(closes, 1);
}

// An empty attribute leaves the value preset at creation, and a filled one replaces it with its
// outer blanks removed. The second half uses a new window so that it starts again from the preset.
TEST_F(RadicalTest, ABlankProgramAttributeKeepsThePresetReportProgram) {
  world.env.db->Exec("UPDATE ADMMB SET MB003='' WHERE MB001='DIZO27'");
  ASSERT_TRUE(Init());
  EXPECT_EQ(window->ReportProgram, "DIZO27R");
  world.env.db->Exec("UPDATE ADMMB SET MB003='  DIZO27X ' WHERE MB001='DIZO27'");
  TWindowPtr other(world.NewWindow());
  ASSERT_TRUE(other->Initialize(TFormsWorld::HostParams()));
  EXPECT_EQ(other->ReportProgram, "DIZO27X");
}

// The client folder is the user's profile folder whenever profiles are on
// (any type but "0") and it holds a configuration; otherwise the client path.
TEST_F(RadicalTest, TheClientFolderIsTheProfileFolderWhenProfilesAreOn) {
  const AnsiString user = OSAccountName();
  ASSERT_FALSE(user.empty());
  const std::string registry = (world.env.root / "registry.reg").string();
  const std::string shared = ReadFileBytes(registry);
  const std::string clientPath = "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n";
  // The position found here is where the loop inserts its line; without this check a missing entry
  // would make that position meaningless.
  ASSERT_NE(shared.find(clientPath), std::string::npos);
  const AnsiString profile = "C:\\Erp\\Profile\\" + user + "\\";
  ASSERT_TRUE(ForceDirectories(profile));
  // The profile folder is only chosen if it holds a configuration, so the shared one is copied
  // into it.
  WriteFileAtomic(profile + "ZaradaC.ini", ReadFileBytes("C:\\Erp\\ZaradaC.ini"));
  const struct {
    const char* type;
    AnsiString folder;
  } cases[] = {{"0", "C:\\Erp\\"}, {"1", profile}, {"2", profile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Each round starts from the untouched registry text, so it holds just one ProfileType.
    // Inserting right behind ClientPath puts the value under the same registry key.
    std::string text = shared;
    text.insert(text.find(clientPath) + clientPath.size(),
                std::string("\"ProfileType\"=\"") + c.type + "\"\r\n");
    WriteFileAtomic(registry, text);
    // The defaults can be worked out again on a window that was never initialised, so one window
    // serves all three rounds.
    window->InitDefaults();
    EXPECT_EQ(window->ClientFolder, c.folder);
    EXPECT_EQ(window->ClientIniFile, c.folder + "ZaradaC.ini");
  }
  // Puts the registry file back as it was before the rounds.
  WriteFileAtomic(registry, shared);
}

// Adds an initialised and visible window, since Initialize leaves it hidden and the key tests need
// controls that can take the focus. If the start fails, the fatal assertion in SetUp keeps the
// test body from running.
class RadicalKeysTest : public RadicalTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Init());
    window->Show();
  }
};

// Clearing the calls before each key and asking for exactly one afterwards shows that a key
// reaches its own hook and no other. The hook is given the focused control, and handling the keys
// does not move the focus.
TEST_F(RadicalKeysTest, FunctionKeysReachTheirHooksWithTheActiveControl) {
  window->FocusControl(window->edtDocNo);
  window->LookupHandshake = 2;
  const struct {
    Word key;
    const char* call;
  } keys[] = {
      {VK_F2, "F2 edtDocNo"}, {VK_F3, "F3 edtDocNo"}, {VK_F4, "F4 edtDocNo"}, {VK_F11, "F11 edtDocNo"}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.call);
    window->Calls.clear();
    SendKey(window.get(), k.key);
    ASSERT_EQ(window->Calls.size(), 1u);
    EXPECT_EQ(window->Calls[0], k.call);
  }
  // Only F2 starts a new lookup hand-shake.
  EXPECT_EQ(window->LookupHandshake, 0);
  EXPECT_EQ(window->ActiveControl(), window->edtDocNo);
}

// The modifiers must match exactly: Ctrl+Alt+Shift+V and Ctrl+V do nothing, and only Ctrl+Alt+V
// opens the properties.
TEST_F(RadicalKeysTest, CtrlAltVShowsTheProgramFilesProperties) {
  std::vector<TShellCall> calls;
  TShellExecuteHook previous = SetShellExecuteHook([&](const TShellCall& call) {
    calls.push_back(call);
    return true;
  });
  SendKey(window.get(), 'V', {ssCtrl, ssAlt, ssShift});
  SendKey(window.get(), 'V', {ssCtrl});
  EXPECT_TRUE(calls.empty());
  SendKey(window.get(), 'V', {ssCtrl, ssAlt});
  // The former hook is put back before the fatal assertion, which could otherwise leave the test
  // with a hook that refers to a destroyed vector.
  SetShellExecuteHook(previous);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Verb, "properties");
  EXPECT_EQ(calls[0].File, kPluginFile);
}

// In an edit Enter acts like a step to the next control, from edtDocType to edtDocNo.
TEST_F(RadicalKeysTest, EnterMovesOnInAnEditAndReachesAGrid) {
  window->FocusControl(window->edtDocType);
  SendKey(window.get(), VK_RETURN);
  EXPECT_EQ(window->ActiveControl(), window->edtDocNo);
  window->FocusControl(window->grdMain);
  char key = '\r';
  // The key is passed by reference, and a handler swallows it by setting it to zero. Finding it
  // still '\r' shows that the grid gets to handle Enter itself.
  window->FormKeyPress(window.get(), key);
  EXPECT_EQ(key, '\r');
  EXPECT_EQ(window->ActiveControl(), window->grdMain);
}

// A foreign window stands in for the host's main window and counts the WM_PAINT messages it
// receives.
TEST_F(RadicalKeysTest, MovingAndResizingRepaintTheHostWindow) {
  int paints = 0;
  HWND host = RegisterForeignWindow("TRazoroDeskMain", "RazoroDesk", [&](HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_PAINT) ++paints;
    return LRESULT(0);
  });
  window->FormResize(window.get());
  EXPECT_EQ(paints, 0);  // no host window yet
  window->HostWindow = host;
  window->SetBounds(window->Left(), window->Top(), window->Width() + 40, window->Height());
  // One change of bounds may cause more than one repaint, so only a minimum is asked for; the
  // plain WM_MOVE below must add exactly one.
  EXPECT_GE(paints, 1);
  const int afterResize = paints;
  window->Perform(WM_MOVE, 0, MakeLParam(10, 20));
  EXPECT_EQ(paints, afterResize + 1);
  // The window procedure writes to a local counter, so it is removed before that counter goes out
  // of scope.
  UnregisterForeignWindow(host);
}

TEST_F(RadicalTest, ClosingDisconnectsBothServersAndFreesModuleAndBroker) {
  ASSERT_TRUE(Init());
  TdmRadicalTest* dm = window->Dm();
  ASSERT_TRUE(dm->MIDAS->Connected());
  ASSERT_TRUE(dm->scLookUpData->Connected());
  TCloseAction action = caFree;
  // Calling the handler directly runs the disconnecting part of closing without destroying the
  // window, so the connections can still be looked at afterwards.
  window->FormClose(window.get(), action);
  EXPECT_FALSE(dm->MIDAS->Connected());
  EXPECT_FALSE(dm->scLookUpData->Connected());
  // Freed with the window: both are owned by it.
  struct TWatch : TComponent {
    bool* gone;
    TWatch(TComponent* owner, bool* flag) : TComponent(owner), gone(flag) {}
    ~TWatch() override { *gone = true; }
  };
  bool dmGone = false, brokerGone = false;
  new TWatch(dm, &dmGone);
  new TWatch(window->Broker, &brokerGone);
  window.reset();
  EXPECT_TRUE(dmGone);
  EXPECT_TRUE(brokerGone);
}

// The last argument of GetLangMessage is the fallback: "x" is ignored because sStartFailed has a
// text, while sMissing has none and returns the fallback unchanged.
TEST_F(RadicalTest, ConversionsAndHostServicesGoThroughConverterAndBroker) {
  ASSERT_TRUE(Init());
  AnsiString name;
  window->GetProgramName("DIZO27R", name);
  EXPECT_EQ(name, "工程变更单打印");
  EXPECT_EQ(window->ConvertToUI("变更"), "变更");  // GB interface: unchanged
  EXPECT_EQ(window->GetLangMessage("TfrmRadical", "sStartFailed", "x"), "程序无法独立启动");
  EXPECT_EQ(window->GetLangMessage("TfrmRadical", "sMissing", "缺省"), "缺省");
}

// The world is built with code page 437 before the window exists, which is why the fixture with
// its default world is not used. Only the program's name in the caption is translated; the suffix
// in brackets stays.
TEST(RadicalLanguages, TheEnglishInterfaceTranslatesTheWindowAndItsGridTitles) {
  TFormsWorld world("437");
  TWindowPtr window(world.NewWindow());
  ASSERT_TRUE(window->Initialize(TFormsWorld::HostParams()));
  EXPECT_EQ(window->Caption(), "Engineering Change Order Entry[示范]");
  EXPECT_EQ(window->lblDocType->Caption(), "Type");
  EXPECT_EQ(window->btnReload->Caption(), "Refresh");
  EXPECT_EQ(window->btnReload->Hint(), "Read the documents again");
  EXPECT_EQ(window->miAdd->Caption(), "&Add");
  EXPECT_EQ(window->btnAdd->Hint(), "Add");
  EXPECT_EQ(window->Status->Panels(2).Text, "Docs");
  // The grid's columns were built when the head opened, before the package.
  EXPECT_EQ(window->grdMain->ColumnTitle(0), "Type");
  EXPECT_EQ(window->grdMain->ColumnTitle(3), "Change reason");
  EXPECT_EQ(window->lblDocType->Font()->Name(), "Tahoma");
}

// Texts converted for the interface and back give what their values give
// through the converter, in every interface: a Big5 one converts them, a
// GB or an English one leaves them as they are.
TEST(RadicalLanguages, TextsConvertAsTheirValuesDo) {
  for (const char* codePage : {"936", "950", "437"}) {
    SCOPED_TRACE(codePage);
    TFormsWorld world(codePage);
    TWindowPtr window(world.NewWindow());
    ASSERT_TRUE(window->Initialize(TFormsWorld::HostParams()));
    for (const char* literal : {"变更单", "FG-1040", "", "工程变更单的元件与损耗，一行长于十五个字节"}) {
      const AnsiString text = literal;
      const AnsiString ui = window->ConvertToUI(text);
      EXPECT_EQ(ui, VarToStr(window->ConvertToUIValue(Variant(text)))) << text;
      EXPECT_EQ(window->ConvertToDB(ui), VarToStr(window->ConvertToDBValue(Variant(ui)))) << text;
    }
    // The Big5 interface does convert (the comparison above is not one of
    // texts left alone only).
    if (std::string(codePage) == "950") {
      EXPECT_NE(window->ConvertToUI("变更单"), "变更单");
      // The way back must restore the original, so a text shown and then saved unchanged does not
      // alter the data.
      EXPECT_EQ(window->ConvertToDB(window->ConvertToUI("变更单")), "变更单");
    } else {
      EXPECT_EQ(window->ConvertToUI("变更单"), "变更单");
    }
  }
}

// Through the library's controller, as the host drives it: a window that
// cannot be set up makes Open answer -1 (the host's start code -6).
TEST(RadicalController, FewerThanFiveElementsMakeOpenFail) {
  TFormsWorld world;
  const TClass saved = frmRadicalClass;
  frmRadicalClass = TfrmRadicalTest::StaticClass();
  {
    TDLLMTCtrller controller;
    controller.FHost = OleObject(world.env.host);
    EXPECT_EQ(controller.Open(VarArrayOf({"admin", "01", "DEMO", Integer(0)})), -1);
    EXPECT_EQ(world.env.proxy.Count("Connect"), 0);
    controller.CloseForm(true);
  }
  frmRadicalClass = saved;
}

}  // namespace
}  // namespace dizo::test
