// Edition 5.0's single-table window and single-grid detail window with the
// application server in process: the host's open modes (no import, the
// condition always opened), the commands and their menus, the query dialog
// prepared once, the page keys, the alternating rows, the status panel, the
// default order before adding and editing, and the detail's copy of its rows
// following posts and deletes; the copying routine on its own.
#include <gtest/gtest.h>

#include "forms/QueryDialog.h"
#include "host/MTCtrller.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlLog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Keys.h"
#include "tests/edition5/plugin/frmSingle50Test.h"
#include "tests/forms/FormsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Runs the single-table window and its detail window against a host and server that live in the
// test process. The Single50 fixture registers a scripted query dialog, and Open or OpenDocument
// bring up the window; tests then call commands, handlers and keys directly and read back
// datasets, controls and recorded calls. Open stops before the show, since OpenMode and
// HostCondition take effect when the window is shown. Body50 adds the detail window and the body
// lines that the opened document brings with it, and CopyRecords50 checks the row copying with no
// window at all.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// A query dialog that answers from its script and records what it was asked.
class TScriptedQuery50 : public TComponent, public IQueryDialog {
 public:
  explicit TScriptedQuery50(TComponent* owner) : TComponent(owner) {}
  std::vector<AnsiString> Calls;
  // Handed out by Execute and the getters at the moment of the call, so a test can change Where
  // after the dialog has been prepared.
  AnsiString Where = "TA001='EC01'", Order;
  void Prepare(TDataSet*, const AnsiString& TableName, const AnsiString& KeyFields,
               const AnsiString& SelectList, bool HideTopRows) override {
    // Tests compare this text exactly: for the change orders it reads prepare BOMTA TA001,TA002 []
    // with hidden added when the top rows are to be hidden. The empty brackets show that no select
    // list was passed.
    Calls.push_back("prepare " + TableName + " " + KeyFields + " [" + SelectList + "]" +
                    (HideTopRows ? " hidden" : ""));
  }
  void PrepareBody(TDataSet*, const AnsiString&, const AnsiString&, const AnsiString&,
                   const AnsiString&) override {}
  void SetTopRows(int N) override { Calls.push_back("top " + IntToStr(N)); }
  int GetTopRows() override { return 0; }
  bool Execute(AnsiString& W, AnsiString& O) override {
    Calls.push_back("execute");
    W = Where;
    O = Order;
    return true;
  }
  void GetCondition(AnsiString& W, AnsiString& O) override {
    W = Where;
    O = Order;
  }
  void GetWhereText(AnsiString& W) override { W = Where; }
  AnsiString LastOrderBy() const override { return Order; }
  bool ApplyScheme(int, const AnsiString&) override { return false; }
  TComponent* Component() override { return this; }
};

// Set by the factory when a window makes its dialog. The window owns the dialog, so the pointer is
// good while that window lives.
TScriptedQuery50* lastQuery = nullptr;

// Releases a form through Free and leaves one alone that is already being destroyed, which would
// otherwise be freed twice.
struct TWindowFree {
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TWindow = std::unique_ptr<TfrmSingle50Test, TWindowFree>;

const char* const kDoc = "TA001='EC01' and TA002='20240116001'";

class Single50 : public ::testing::Test {
 protected:
  Single50() {
    // Has to be in place before a window is created, because the window makes its dialog while
    // preparing its controls. The destructor clears it again so that later tests do not get the
    // scripted one.
    RegisterQueryDialogFactory([](TComponent* owner) { return lastQuery = new TScriptedQuery50(owner); });
  }
  ~Single50() override {
    RegisterQueryDialogFactory({});
    lastQuery = nullptr;
  }

  // Returns a window that is initialized and has its rights but is not yet shown. Program file and
  // host are set before Initialize, and the rights are parsed before ApplyRights puts them to use.
  // EXPECT is used since an ASSERT cannot return from a function with a result.
  TWindow Open() {
    TWindow w(static_cast<TfrmSingle50Test*>(CreateForm(TfrmSingle50Test::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(VarArrayOf({"admin", "01", "DEMO", Integer(0), AnsiString("5.0")})));
    // The test program is none of the server's: the administrator's rights.
    w->ParseRights("X,Y,N,YYYYYYYYYYYY", "'G01'", "");
    w->ApplyRights();
    return w;
  }
  // The window shown on one document, in browse state.
  TWindow OpenDocument(const char* condition = kDoc) {
    TWindow w = Open();
    w->OpenMode = 2;
    w->HostCondition = condition;
    w->Show();
    return w;
  }
  static void SendKey(TfrmSingle50Test* w, Word key, TShiftState shift) { vcl::SendKey(w, key, shift); }

  TFormsWorld world;
  TScriptedModalDriver& driver = world.env.driver;
};

// ---------------------------------------------------------------------------
// Open modes

TEST_F(Single50, HostModesThatEditionNineImportsOrEmbedsOnlyBrowseAndTheConditionIsAlwaysOpened) {
  const TClass saved = frmRadicalClass;
  // The controller creates its window from this global class, so the test points it at its own
  // window and puts the former class back at the end.
  frmRadicalClass = TfrmSingle50Test::StaticClass();
  // HostCode is what the host sends and OpenMode what the window keeps: 12 and 13 both become 0,
  // while 1, 2 and 3 stay as they are. The edit case uses kDoc, which names both key fields and so
  // one document.
  const struct {
    int HostCode;
    const char* Condition;
    int OpenMode;
    TDataSetState State;
  } cases[] = {
      {13, "TA001='EC01'", 0, dsBrowse},  // no import
      {12, "TA001='EC01'", 0, dsBrowse},  // not embedded
      {2, "TA001='EC01'", 2, dsBrowse},
      {1, "TA001='EC01'", 1, dsInsert},  // the condition opens, then the new document
      {3, kDoc, 3, dsEdit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("host code " + std::to_string(c.HostCode));
    TDLLMTCtrller controller;
    controller.FHost = OleObject(world.env.host);
    ASSERT_EQ(controller.Open(VarArrayOf({"admin", "01", "DEMO", Integer(0), AnsiString("5.0")})), 0);
    auto* w = dynamic_cast<TfrmSingle50Test*>(controller.Form());
    ASSERT_NE(w, nullptr);
    w->ParseRights("X,Y,N,YYYYYYYYYYYY", "'G01'", "");
    w->ApplyRights();
    // The condition is handed over first, then the mode, and SetVisible(1) shows the window, so
    // the checks on the dataset wait until after it.
    controller.SetParams(VarArrayOf({"DIZO27C", AnsiString(c.Condition)}));
    controller.SetMode(c.HostCode, 0xFF, Variant());
    EXPECT_EQ(w->OpenMode, c.OpenMode);
    controller.SetVisible(1);
    ASSERT_FALSE(controller.IsClosed());
    TClientDataSet* head = w->Dm()->cdsMain;
    EXPECT_TRUE(w->HostConditionOpened);
    EXPECT_TRUE(w->HostCondition.empty()) << "used once";
    EXPECT_EQ(head->State(), c.State);
    if (c.State == dsInsert) {
      EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead1);
      controller.CloseForm(true);
      continue;
    }
    // Without rows the loop below would pass without checking anything.
    ASSERT_GT(head->RecordCount(), 0);
    for (head->First(); !head->Eof(); head->Next()) EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC01");
    controller.CloseForm(true);
  }
  frmRadicalClass = saved;
}

TEST_F(Single50, AConditionThatFailsIsLoggedAndRaised) {
  TWindow w = Open();
  w->OpenMode = 1;
  w->HostCondition = "NO_SUCH_COLUMN = 1";
  EXPECT_THROW(w->Show(), Exception);
  // Cleared even though the open failed, so the condition is not left over for a second show.
  EXPECT_TRUE(w->HostCondition.empty());
  EXPECT_NE(w->Dm()->cdsMain->State(), dsInsert) << "no new document after the failure";
  const AnsiString log = ReadFileBytes(AlertLogFileName(LogFolder(), HostConditionLogName, "D", Now()));
  EXPECT_FALSE(log.empty());
}

// ---------------------------------------------------------------------------
// Definition

TEST_F(Single50, TheCommandsAreTheEditionsOwn) {
  TWindow w = Open();
  // No preview, voucher formats, batch, tools, colours or calculator.
  EXPECT_EQ(w->miPreview, nullptr);
  EXPECT_EQ(w->miVoucherFormats, nullptr);
  EXPECT_EQ(w->mnBatch, nullptr);
  EXPECT_EQ(w->mnTools, nullptr);
  EXPECT_EQ(w->miCacl, nullptr);
  EXPECT_EQ(w->miOptions, nullptr);
  EXPECT_EQ(w->ColorButton, nullptr);
  EXPECT_EQ(w->CalcButton, nullptr);
  EXPECT_EQ(w->tbsUDF, nullptr);
  EXPECT_EQ(w->FindComponent("edUDF01"), nullptr);
  EXPECT_EQ(w->btnPrint->DropdownMenu, nullptr) << "a plain print button";
  // A null caption is not compared, and a key of 0 means the item must have no shortcut.
  const struct {
    TMenuItem* Item;
    const char* Caption;
    TShortCut Key;
  } items[] = {{w->miPrint, "打印", 0},
               {w->miOK, "确定", ShortCut(VK_F12, {})},
               {w->miCancel, "取消", 0},
               {w->miPrior, nullptr, ShortCut('P', {ssCtrl})},
               {w->miNext, nullptr, ShortCut('N', {ssCtrl})},
               {w->mnExport, "汇出(&E)", 0},
               {w->miTable2Excel, nullptr, ShortCut(VK_F1, {ssCtrl})},
               {w->miTable2Excel2, nullptr, ShortCut(VK_F2, {ssCtrl})}};
  for (const auto& i : items) {
    ASSERT_NE(i.Item, nullptr);
    if (i.Caption != nullptr) { EXPECT_EQ(i.Item->Caption(), i.Caption); }
    EXPECT_EQ(i.Item->ShortCut(), i.Key) << i.Item->Name();
  }
  EXPECT_EQ(w->miPrint->Parent(), w->miData);
  EXPECT_EQ(w->miTable2Excel->Parent(), w->mnExport);
  // The menu bar: no batch or tools menu; exit stays last.
  TMenuItem* bar = w->MainMenu->Items();
  for (int i = 0; i < bar->Count(); ++i) EXPECT_NE(bar->Items(i)->Caption(), "整批处理(&P)");
  EXPECT_EQ(bar->Items(bar->Count() - 1), w->miExit);
  // The batch items exist for the windows above, in no menu, never enabled.
  ASSERT_NE(w->miBBSelectAll, nullptr);
  EXPECT_EQ(w->miBBSelectAll->Parent(), nullptr);
  // Run first, because this update could switch the items on; they must still be off after it.
  w->UpdateBatchActions();
  EXPECT_FALSE(w->miBBPrint->Enabled());
  EXPECT_FALSE(w->miBBSelectAll->Enabled());
}

TEST_F(Single50, NoComponentIsEnabledOrDisabledByName) {
  TWindow w = OpenDocument();
  TControl* controls[] = {w->btnAdd, w->btnEdit, w->btnOK, w->btnCancel};
  w->UpdateActions();
  // The states that rights and dataset give are kept as the baseline. The list below asks for the
  // opposite of at least two of them, btnAdd off and btnOK on, so unchanged states prove that it
  // has no effect.
  std::vector<bool> byRules;
  for (TControl* c : controls) byRules.push_back(c->Enabled());
  ASSERT_TRUE(byRules[0]) << "the administrator may add";
  ASSERT_FALSE(byRules[2]) << "nothing to save while browsing";
  w->ControlEnableList = "btnAdd=N;btnEdit=N;btnOK=Y;btnCancel=Y";
  w->UpdateActions();
  for (size_t i = 0; i < std::size(controls); ++i) EXPECT_EQ(controls[i]->Enabled(), byRules[i]) << i;
}

TEST_F(Single50, StatusPanelOneTakesTheWidthBeyondOneHundredSeventy) {
  TWindow w = Open();
  ASSERT_EQ(w->Status->PanelCount(), 3);
  // The panel follows SetWidth at once: 800 - 170 = 630, 640 - 170 = 470 and 1000 - 170 = 830.
  for (const auto& [width, panel] : {std::pair{800, 630}, std::pair{640, 470}, std::pair{1000, 830}}) {
    w->SetWidth(width);
    EXPECT_EQ(w->Status->Panels(1).Width, panel) << width;
  }
}

TEST_F(Single50, RequiredAndKeyFieldsAreColouredWhileTheControlsArePrepared) {
  TWindow w = Open();
  // Before any show: the colours come with the controls.
  EXPECT_EQ(w->edTA001->Color(), KeyFieldColor);
  EXPECT_EQ(w->edTA002->Color(), KeyFieldColor);
  EXPECT_NE(w->edTA005->Color(), KeyFieldColor);
}

// ---------------------------------------------------------------------------
// The query

TEST_F(Single50, TheQueryDialogIsPreparedOnceWithoutASelectListAndKeepsItsTopRows) {
  TWindow w = OpenDocument();
  ASSERT_NE(lastQuery, nullptr);
  // The hidden mark depends on the window's SqlType, so the expected text is built at run time
  // instead of being fixed.
  const AnsiString prepare = AnsiString("prepare BOMTA TA001,TA002 []") + (w->SqlType != 0 ? " hidden" : "");
  const std::vector<AnsiString> prepared{prepare};
  EXPECT_EQ(lastQuery->Calls, prepared) << "made and prepared in InitControls only";
  // Would surface as a failure or as a top entry if the query read this setting; the recorded
  // calls gain just execute.
  world.SysOverrides["SYS151"] = "not a number";
  lastQuery->Where = "TA001='EC02'";
  EXPECT_TRUE(w->QueryRecords());
  const std::vector<AnsiString> calls{prepare, "execute"};
  EXPECT_EQ(lastQuery->Calls, calls) << "no top rows from SYS151";
  TClientDataSet* head = w->Dm()->cdsMain;
  ASSERT_GT(head->RecordCount(), 0);
  for (head->First(); !head->Eof(); head->Next()) EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC02");
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsBrowse);
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(Single50, AddingAndEditingStartOnThePageOneInTheDefaultOrder) {
  TWindow w = OpenDocument("TA001='EC01'");
  TdmSingle50Test* dm = w->Dm();
  // Taken before the sort, as the order both commands must return to. Each round moves to the
  // second page and sorts by TA005, so first page and default order can come from the command
  // alone.
  const AnsiString order = dm->cdsMain->IndexFieldNames();
  for (const char* command : {"edit", "add"}) {
    SCOPED_TRACE(command);
    w->pgHead->SetActivePage(w->tbsHead2);
    dm->SortMainByField("TA005");
    ASSERT_EQ(dm->HeadSortField, dm->cdsMain->FieldByName("TA005"));
    ASSERT_TRUE(AnsiString(command) == "add" ? w->AddRecord(true) : w->EditRecord());
    EXPECT_EQ(dm->HeadSortField, nullptr);
    EXPECT_EQ(dm->cdsMain->IndexFieldNames(), order);
    EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead1);
    ASSERT_TRUE(w->CancelEdit(false));
  }
}

// Saving a new document, which starts the next one at once, is driven end
// to end (the server grants adding to the plug-in's own program id only).

TEST_F(Single50, TheBrowseTabStaysWhileEditingAndChangingToItGoesBack) {
  TWindow w = OpenDocument();
  ASSERT_TRUE(w->EditRecord());
  EXPECT_TRUE(w->tbsBrowse->TabVisible());
  w->pgHead->SetActivePage(w->tbsHead2);
  bool allow = true;
  // The two handlers are called by hand around the page switch. The first sees the page being
  // left, tbsHead2, and the second, finding the browse page while editing, returns there.
  w->pgHeadChanging(w->pgHead, allow);
  w->pgHead->SetActivePage(w->tbsBrowse);
  w->pgHeadChange(w->pgHead);
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead2);
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(Single50, CtrlLeftAndCtrlRightStepThePagesCtrlTabDoesNot) {
  TWindow w = OpenDocument();
  auto page = [&] { return w->pgHead->ActivePage()->Name(); };
  struct TStep {
    Word Key;
    TShiftState Shift;
    const char* Expect;
  };
  // Browse: wrapping over the shown tabs (tbsHead3 is hidden). The keys go
  // to an edit, which wants its arrows: the form sees them first.
  w->pgHead->SetActivePage(w->tbsHead1);
  w->FocusControl(w->edTA005);
  ASSERT_EQ(w->ActiveControl(), w->edTA005);
  // The steps build on each other. The shown pages form a ring of tbsHead1, tbsHead2 and
  // tbsBrowse, so three times right ends on tbsHead1 again and one left goes to tbsBrowse. The Tab
  // and Page Down steps must leave the page where it was.
  for (const TStep& s : {TStep{VK_TAB, {ssCtrl}, "tbsHead1"}, TStep{VK_RIGHT, {ssCtrl}, "tbsHead2"},
                         TStep{VK_RIGHT, {ssCtrl}, "tbsBrowse"}, TStep{VK_RIGHT, {ssCtrl}, "tbsHead1"},
                         TStep{VK_LEFT, {ssCtrl}, "tbsBrowse"}, TStep{VK_NEXT, {ssCtrl}, "tbsBrowse"},
                         TStep{VK_TAB, {ssCtrl, ssShift}, "tbsBrowse"}}) {
    SendKey(w.get(), s.Key, s.Shift);
    EXPECT_EQ(page(), s.Expect) << s.Key;
  }
  // Editing: back from the first page to the last shown page before the
  // browse page, never to the hidden one or the browse page.
  ASSERT_TRUE(w->EditRecord());
  // EditRecord has moved to tbsHead1, and the ring is now just tbsHead1 and tbsHead2, so left and
  // right both lead to the other page.
  for (const TStep& s : {TStep{VK_LEFT, {ssCtrl}, "tbsHead2"}, TStep{VK_RIGHT, {ssCtrl}, "tbsHead1"},
                         TStep{VK_RIGHT, {ssCtrl}, "tbsHead2"}, TStep{VK_RIGHT, {ssCtrl}, "tbsHead1"},
                         TStep{VK_TAB, {ssCtrl}, "tbsHead1"}}) {
    SendKey(w.get(), s.Key, s.Shift);
    EXPECT_EQ(page(), s.Expect) << s.Key;
  }
}

TEST_F(Single50, PlusStarAndSlashAreTypedNormally) {
  TWindow w = OpenDocument();
  ASSERT_TRUE(w->EditRecord());
  w->pgHead->SetActivePage(w->tbsHead1);
  w->FocusControl(w->edTA004);
  for (char key : {'+', '*', '/'}) {
    // Passed by reference, so a handler that took the key would change it; the copy is then
    // compared with the key sent.
    char typed = key;
    w->FormKeyPress(w.get(), typed);
    EXPECT_EQ(typed, key);
  }
  EXPECT_TRUE(world.env.host->F2Window->Last("GetCalcValue") == nullptr) << "no calculator";
}

// ---------------------------------------------------------------------------
// The browse grid

TEST(AlternateRows50, EvenRowsAboveZeroAreGreenAllOthersCyan) {
  // The rule has two parts: -2 is even but not above zero, so it takes the odd rows' colour, as do
  // 0 and -1.
  const struct {
    int RecNo;
    TColor Color;
  } cases[] = {{2, 0x00E7F9CE}, {4, 0x00E7F9CE},  {1, 0x00ECFFFB}, {3, 0x00ECFFFB},
               {0, 0x00ECFFFB}, {-1, 0x00ECFFFB}, {-2, 0x00ECFFFB}};
  for (const auto& c : cases) EXPECT_EQ(AlternateRowColor(c.RecNo), c.Color) << c.RecNo;
}

TEST_F(Single50, TheHeadGridDrawsItsRowsAlternatelyExceptTheHighlightedCell) {
  TWindow w = OpenDocument("TA001='EC01'");
  TClientDataSet* head = w->Dm()->cdsMain;
  ASSERT_GE(head->RecordCount(), 3);
  TFont font;
  TBrush brush;
  for (const auto& [recNo, color] : {std::pair{2, EvenRowColor}, std::pair{3, OddRowColor}}) {
    // The colour comes from the dataset's current record, not from the call's arguments, so the
    // record is set first. Red is a marker that no expected row colour shares, which shows whether
    // the handler wrote to font and brush.
    head->SetRecNo(recNo);
    font.SetColor(clRed);
    brush.SetColor(clRed);
    w->gdHeadCalcCellColors(w->gdHead, head->Fields()[0], {}, false, &font, &brush);
    EXPECT_EQ(brush.Color(), color) << recNo;
    EXPECT_EQ(font.Color(), clBlack);
    brush.SetColor(clRed);
    w->gdHeadCalcCellColors(w->gdHead, head->Fields()[0], {gdSelected}, true, &font, &brush);
    EXPECT_EQ(brush.Color(), clRed) << "the highlighted cell keeps its colours";
  }
  // A double click goes to the first head page.
  w->pgHead->SetActivePage(w->tbsBrowse);
  w->gdHeadDblClick(w->gdHead);
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead1);
}

TEST_F(Single50, TheHeadsLinkColumnsAreLoadedAtTheShowAndDrawnAsLinksWhileBrowsing) {
  TWindow w = Open();
  // The test program's file names no program: the link definitions are the
  // change order's, read through the host's counter.
  w->Broker->ProgramID = "DIZO27";
  // The services are chosen before ConnectServices, and both precede the show, at which the link
  // columns are read through the counter.
  w->Broker->ComList = csValidator | csF2Window | csCounter;
  ASSERT_TRUE(w->Broker->ConnectServices());
  w->OpenMode = 2;
  w->HostCondition = "TA001='EC01'";
  ASSERT_TRUE(w->LinkColumns.empty());
  w->Show();
  // The demo's link definition of the program: the document type.
  EXPECT_EQ(w->LinkColumns, "TA001");
  TClientDataSet* head = w->Dm()->cdsMain;
  TFont font;
  TBrush brush;
  // A link keeps its colour and underline even when highlighted. A plain cell loses the underline
  // in both cases, but its font turns black only without the highlight; highlighted it keeps the
  // red set beforehand.
  const struct {
    const char* Field;
    bool Highlight;
    TColor Color;
    bool Underline;
  } cases[] = {{"TA001", false, LinkColor, true},
               {"TA001", true, LinkColor, true},
               {"TA005", false, clBlack, false},
               {"TA005", true, clRed, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + (c.Highlight ? " highlighted" : ""));
    font.SetColor(clRed);
    font.SetStyle({fsUnderline});
    w->gdHeadCalcCellColors(w->gdHead, head->FieldByName(c.Field), {}, c.Highlight, &font, &brush);
    EXPECT_EQ(font.Color(), c.Color);
    EXPECT_EQ(font.Style().Contains(fsUnderline), c.Underline);
  }
  // While a document is edited no cell is a link.
  ASSERT_TRUE(w->EditRecord());
  font.SetStyle({});
  w->gdHeadCalcCellColors(w->gdHead, head->FieldByName("TA001"), {}, false, &font, &brush);
  EXPECT_EQ(font.Color(), clBlack);
  EXPECT_FALSE(font.Style().Contains(fsUnderline));
}

// ---------------------------------------------------------------------------
// The detail window

// A detail window that records the lookup keys it is asked for.
class TfrmBodyProbe : public TfrmBody50Test {
  VCL_CLASS(TfrmBodyProbe, TfrmBody50Test)
  explicit TfrmBodyProbe(TComponent* AOwner) : TfrmBody50Test(AOwner) {}
  std::vector<AnsiString> Keys;
  void OpenF2Window(Word&, TWinControl*) override { Keys.push_back("F2"); }
  void OpenF3Window(Word&, TWinControl*) override { Keys.push_back("F3"); }
  void OpenF4Window(Word&, TWinControl*) override { Keys.push_back("F4"); }
  void OpenF11Window(Word&, TWinControl*) override { Keys.push_back("F11"); }
};
VCL_IMPLEMENT_CLASS(TfrmBodyProbe)

class Body50 : public Single50 {
 protected:
  void SetUp() override {
    w = OpenDocument();
    ASSERT_NE(w->BodyWindow, nullptr);
    // Both pointers belong to the window and its data module, so they are no longer valid once
    // TearDown releases w.
    body = w->BodyWindow;
    lines = w->Dm()->cdsBody;
    ASSERT_TRUE(lines->Active());
    ASSERT_GE(lines->RecordCount(), 2) << "the document has body lines";
  }
  void TearDown() override { w.reset(); }
  // The line numbers of a dataset's rows, in order.
  static std::vector<AnsiString> LineNumbers(TDataSet* DataSet) {
    std::vector<AnsiString> out;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
      out.push_back(DataSet->FieldByName("TB003")->AsString());
    return out;
  }
  TWindow w;
  TfrmBody50Test* body = nullptr;
  TClientDataSet* lines = nullptr;
};

TEST_F(Body50, TheFormsSettings) {
  EXPECT_EQ(body->ClientWidth(), 411);
  EXPECT_EQ(body->ClientHeight(), 256);
  EXPECT_EQ(body->Status->PanelCount(), 3) << "no record counter";
  EXPECT_FALSE(body->btnAdd->Enabled());
  EXPECT_FALSE(body->btnAdd->Visible());
  EXPECT_FALSE(body->DBGrid->TitleButtons);
  EXPECT_FALSE(bool(body->DBGrid->OnTitleButtonClick));
  EXPECT_FALSE(bool(body->DBGrid->OnCalcTitleImage));
  EXPECT_EQ(body->ImageList1->Tag, 6000);
}

TEST_F(Body50, ActivatingTakesTheOwnersStateAndRequiredFieldsNotItsDocumentFields) {
  ASSERT_TRUE(w->EditRecord());
  // The two lists are made to differ before the call, so a copy would show in the detail window.
  // The edit state is compared as the part that does carry over.
  w->DocumentFields = "TA001,TA002";
  body->DocumentFields.clear();
  body->FormActivate(body);
  EXPECT_EQ(body->EditState(), w->EditState());
  EXPECT_TRUE(body->DocumentFields.empty());
  w->CancelEdit(false);
}

TEST_F(Body50, ThePostedAndDeletedRowsFollowIntoTheCopy) {
  ASSERT_TRUE(w->EditRecord());
  // Turning on edit mode fills DetailClone from the current rows; the copy is then changed to
  // prove that the detail's rows do not move with it.
  body->SetEditMode(true);
  ASSERT_TRUE(body->EditMode);
  EXPECT_EQ(LineNumbers(body->DetailClone), LineNumbers(lines)) << "copied when editing starts";
  // A copy of its own, not a cursor on the detail's rows.
  body->DetailClone->First();
  body->DetailClone->Edit();
  body->DetailClone->FieldByName("TB010")->SetAsString("only in the copy");
  body->DetailClone->Post();
  for (lines->First(); !lines->Eof(); lines->Next())
    EXPECT_NE(lines->FieldByName("TB010")->AsString(), "only in the copy");
  // A new row, numbered from the copy, posted: the copy has it.
  lines->Append();
  // Append has already given the row its number; it is kept to find the row in the copy and to
  // delete it later.
  const AnsiString next = lines->FieldByName("TB003")->AsString();
  EXPECT_FALSE(next.empty());
  lines->FieldByName("TB010")->SetAsString("五点零单身");
  lines->Post();
  std::vector<AnsiString> expected = LineNumbers(lines);
  EXPECT_EQ(LineNumbers(body->DetailClone), expected);
  ASSERT_TRUE(body->DetailClone->Locate("TB003", next, {}));
  EXPECT_EQ(body->DetailClone->FieldByName("TB010")->AsString(), "五点零单身");
  // An edited row's new value and a deleted row follow as well.
  lines->First();
  const AnsiString first = lines->FieldByName("TB003")->AsString();
  lines->Edit();
  lines->FieldByName("TB010")->SetAsString("改过");
  lines->Post();
  ASSERT_TRUE(body->DetailClone->Locate("TB003", first, {}));
  EXPECT_EQ(body->DetailClone->FieldByName("TB010")->AsString(), "改过");
  ASSERT_TRUE(lines->Locate("TB003", next, {}));
  lines->Delete();
  EXPECT_EQ(LineNumbers(body->DetailClone), LineNumbers(lines));
  EXPECT_FALSE(body->DetailClone->Locate("TB003", next, {}));
  w->CancelEdit(false);
}

TEST_F(Body50, ANewMasterEmptiesTheCopy) {
  ASSERT_TRUE(w->EditRecord());
  body->SetEditMode(true);
  // Shows that there is something to empty. New lines take their number from the copy, so rows
  // left from the former document would carry its numbering into the new one.
  ASSERT_GT(body->DetailClone->RecordCount(), 0);
  body->SetEditMode(false);
  w->CancelEdit(false);
  ASSERT_TRUE(w->AddRecord(true));
  EXPECT_EQ(body->DetailClone->RecordCount(), 0);
  w->CancelEdit(false);
}

TEST_F(Body50, RowSelectionIsOffWhileEditing) {
  EXPECT_TRUE(body->DBGrid->Options().Contains(dgRowSelect)) << "the row, outside edit mode";
  ASSERT_TRUE(w->EditRecord());
  body->SetEditMode(true);
  ASSERT_TRUE(body->EditMode);
  EXPECT_FALSE(body->DBGrid->Options().Contains(dgRowSelect)) << "one cell while editing";
  body->SetEditMode(false);
  EXPECT_FALSE(body->EditMode);
  EXPECT_TRUE(body->DBGrid->Options().Contains(dgRowSelect));
  w->CancelEdit(false);
}

TEST_F(Body50, LookupKeysOnlyInEditModeAndNoF11) {
  auto* probe = static_cast<TfrmBodyProbe*>(CreateForm(TfrmBodyProbe::StaticClass(), w.get()));
  ASSERT_TRUE(w->EditRecord());
  struct TRound {
    bool EditMode;
    std::vector<AnsiString> Expect;
  };
  // The same four keys go to the form in both rounds: outside edit mode none opens a lookup, in
  // edit mode three do, in the order pressed. F11 is missing from both lists.
  for (const TRound& round : {TRound{false, {}}, TRound{true, {"F2", "F3", "F4"}}}) {
    probe->Keys.clear();
    probe->SetEditMode(round.EditMode);
    ASSERT_EQ(probe->EditMode, round.EditMode);
    for (Word key : {VK_F2, VK_F3, VK_F4, VK_F11}) {
      Word k = key;
      probe->FormKeyDown(probe, k, {});
    }
    EXPECT_EQ(probe->Keys, round.Expect) << round.EditMode;
  }
  probe->SetEditMode(false);
  w->CancelEdit(false);
  probe->Free();
}

TEST_F(Body50, TheGridsRowsAlternateFixedCellsExcepted) {
  TFont font;
  TBrush brush;
  // Row 1 is odd and row 2 even; the colour depends on the current record, as in the head grid.
  // The second draw differs by gdFixed alone and must leave the red brush untouched.
  for (const auto& [recNo, color] : {std::pair{1, OddRowColor}, std::pair{2, EvenRowColor}}) {
    lines->SetRecNo(recNo);
    brush.SetColor(clRed);
    font.SetColor(clRed);
    body->DBGridCalcCellColors(body->DBGrid, lines->Fields()[0], {}, false, &font, &brush);
    EXPECT_EQ(brush.Color(), color) << recNo;
    EXPECT_EQ(font.Color(), clBlack);
    brush.SetColor(clRed);
    body->DBGridCalcCellColors(body->DBGrid, lines->Fields()[0], {gdFixed}, false, &font, &brush);
    EXPECT_EQ(brush.Color(), clRed) << "a fixed cell keeps its colours";
  }
}

// On code page 437 edition 5.0 converts the interface to Big5 through the
// host manager: the detail window's fonts become the converter's, never the
// English "Tahoma" of a component pass.
class Body50English : public Body50 {
 protected:
  void SetUp() override {
    // Written before the base SetUp opens the window, so that the window finds the code page when
    // it starts.
    world.WriteClientIni("437");
    Body50::SetUp();
  }
};

TEST_F(Body50English, TheComponentsTakeTheConvertersFonts) {
  ASSERT_EQ(body->GetUICodePage(), "437");
  ASSERT_EQ(body->GetUIConvertMode(), 2);
  for (TFont* font : {body->DBGrid->Font(), body->DBGrid->TitleFont(), w->gdHead->Font()}) {
    EXPECT_EQ(font->Name(), "SimSun");
    EXPECT_EQ(font->Charset(), CHINESEBIG5_CHARSET);
  }
  EXPECT_GT(world.env.host->Conversions, 0) << "the texts went through the host manager";
}

// ---------------------------------------------------------------------------
// Copying the rows

class CopyRecords50 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name appears in the log line that the failure test looks for.
    source.SetName("cdsSource");
    source.FieldDefs().Add("K", ftString, 4);
    source.FieldDefs().Add("N", ftInteger, 0);
    source.FieldDefs().Add("S", ftString, 10);
    source.CreateDataSet();
    // The rows cover a quote inside a value and an empty one: for 0003 the S field is not assigned
    // and stays null.
    for (const auto& [k, n, s] :
         {std::tuple{"0001", 1, "one"}, std::tuple{"0002", 2, "O'B"}, std::tuple{"0003", 3, ""}}) {
      source.Append();
      source.FieldByName("K")->SetAsString(k);
      source.FieldByName("N")->SetAsInteger(n);
      if (*s != 0) source.FieldByName("S")->SetAsString(s);
      source.Post();
    }
    // The target lacks S and has a field of its own.
    target.FieldDefs().Add("K", ftString, 4);
    // N is an integer in the source and text here, so the copy has to convert the value. The row
    // added below must be gone after a copy.
    target.FieldDefs().Add("N", ftString, 10);
    target.FieldDefs().Add("OWN", ftString, 10);
    target.CreateDataSet();
    target.Append();
    target.FieldByName("K")->SetAsString("old");
    target.Post();
  }
  TComponent owner{nullptr};
  // Members are destroyed in reverse order, so the datasets leave their owner before the owner
  // itself goes; the other way round it would free objects that are not on the heap.
  TClientDataSet source{&owner}, target{&owner};
};

TEST_F(CopyRecords50, EveryRowByFieldNameTheSourceBackOnItsRecord) {
  // Starts in the middle, so that neither the first nor the last row can be mistaken for a
  // restored position.
  source.SetRecNo(2);
  ASSERT_TRUE(CopyDataSetRecords(&source, &target, nullptr));
  EXPECT_EQ(source.RecNo(), 2);
  ASSERT_EQ(target.RecordCount(), 3) << "emptied first";
  const char* keys[] = {"0001", "0002", "0003"};
  const char* numbers[] = {"1", "2", "3"};
  int i = 0;
  for (target.First(); !target.Eof(); target.Next(), ++i) {
    EXPECT_EQ(target.FieldByName("K")->AsString(), keys[i]);
    EXPECT_EQ(target.FieldByName("N")->AsString(), numbers[i]) << "the value as text";
    // No source field matches OWN, so it stays null; S, which the target lacks, is skipped without
    // an error.
    EXPECT_TRUE(target.FieldByName("OWN")->IsNull());
  }
  // An empty source leaves an empty copy.
  source.EmptyDataSet();
  ASSERT_TRUE(CopyDataSetRecords(&source, &target, nullptr));
  EXPECT_EQ(target.RecordCount(), 0);
}

TEST_F(CopyRecords50, NothingWithoutBothOrWithTheSourceClosed) {
  EXPECT_FALSE(CopyDataSetRecords(nullptr, &target, nullptr));
  EXPECT_FALSE(CopyDataSetRecords(&source, nullptr, nullptr));
  source.Close();
  // A closed source counts as a failure, unlike an empty one, and the target is not emptied for
  // it: its one old row remains.
  EXPECT_FALSE(CopyDataSetRecords(&source, &target, nullptr));
  EXPECT_EQ(target.RecordCount(), 1) << "the target untouched";
}

TEST_F(CopyRecords50, AFailingRowIsLoggedTheSourceAndItsEventsRestored) {
  // "0002" cannot be stored in an integer field of the target.
  TClientDataSet strict(&owner);
  strict.FieldDefs().Add("K", ftInteger, 0);
  strict.CreateDataSet();
  TDataSource link(&owner);
  link.SetDataSet(&source);
  int scrolls = 0;
  // Counts the scrolls that reach the handler. SetRecNo below triggers it too, hence the reset to
  // 0 before the copy.
  source.AfterScroll = TDataSetNotifyEvent::Function([&](TDataSet*) { ++scrolls; });
  source.SetRecNo(3);
  scrolls = 0;
  source.Edit();
  // 00x3 is no number, so the integer key of the target cannot take it and the copy must report
  // false. The edit also leaves the source on record 3, the position to return to.
  source.FieldByName("K")->SetAsString("00x3");
  source.Post();
  EXPECT_FALSE(CopyDataSetRecords(&source, &strict, &link));
  EXPECT_EQ(source.RecNo(), 3);
  EXPECT_EQ(scrolls, 0) << "the events were detached";
  EXPECT_TRUE(bool(source.AfterScroll)) << "and are back";
  // Controls must not stay disabled after a failure either, or the bound ones would stop following
  // the dataset.
  EXPECT_FALSE(source.ControlsDisabled());
  const AnsiString log = ReadFileBytes(AlertLogFileName(LogFolder(), ReopenLogName, "D", Now()));
  EXPECT_NE(log.find("CopyDataSetRecords cdsSource"), std::string::npos) << log;
}

}  // namespace
}  // namespace dizo::test
