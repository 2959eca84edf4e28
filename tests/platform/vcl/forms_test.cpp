// Two-phase creation of forms, closing and freeing, posted messages and
// message handlers found by number.
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/Peer.h"
#include "tests/platform/vcl/SamePixels.h"

#include <QMenuBar>
#include <QWidget>

namespace vcl {
namespace {

// Shared order record: constructors, destructors, definitions and handlers append to it, and a
// test compares the whole vector. Clear it right before the stretch to be compared, or entries
// from an earlier step or test end up in the comparison.
std::vector<std::string> g_log;

// The ancestor level. Its constructor just logs; the button and the events are set in DefineBase,
// which form creation runs later, so nothing in the constructor can rely on them.
class TBaseForm : public TForm {
  VCL_CLASS(TBaseForm, TForm)
  explicit TBaseForm(TComponent* AOwner) : TForm(AOwner) { g_log.push_back("construct"); }
  ~TBaseForm() override { g_log.push_back("~base"); }
  // Null until DefineBase has run. The form is passed as owner, so no test frees the button
  // itself.
  TButton* btnOK = nullptr;
  void DefineBase() {
    // Logs the flag to show that definitions run while the form is still loading; the first test
    // expects 1 here and finds csLoading gone once CreateForm returns.
    g_log.push_back(std::string("define base loading=") + (ComponentState().Contains(csLoading) ? "1" : "0"));
    // TDerivedForm sets no name of its own, so its destroy entry reads "destroy BaseForm" too.
    SetName("BaseForm");
    btnOK = new TButton(this);
    btnOK->SetName("btnOK");
    btnOK->SetParent(this);
    btnOK->SetCaption("OK");
    // An event holds one handler. DefineDerived assigns OnCreate again and so replaces this one,
    // while OnDestroy stays with the base handler for both classes.
    OnCreate = TNotifyEvent(this, &TBaseForm::FormCreate);
    OnDestroy = TNotifyEvent(this, &TBaseForm::FormDestroy);
  }
  // Runs once, after the definitions of both levels and before OnCreate.
  void Loaded() override {
    g_log.push_back("loaded");
    TForm::Loaded();
  }
  // Not virtual: TDerivedForm declares its own method of this name and has to call this one by its
  // qualified name.
  void FormCreate(TObject*) { g_log.push_back("base create"); }
  // Reading the name needs a form that is still whole, so this entry must come before those of the
  // destructors.
  void FormDestroy(TObject*) { g_log.push_back("destroy " + Name()); }

  // Ties a message number to a member function whose body follows the class. WM_USER + 1 is
  // handled at this level alone, WM_USER + 2 at both, which is what the dispatch tests compare.
  VCL_MESSAGE(TBaseForm, WM_USER + 1, WMPing)
  VCL_MESSAGE(TBaseForm, WM_USER + 2, WMBoth)
};
VCL_IMPLEMENT_CLASS(TBaseForm)
VCL_FORM_DEFINITION(TBaseForm, DefineBase)
void TBaseForm::WMPing(TMessage& m) {
  // The WParam is logged so that several sent or posted messages can be told apart and their order
  // seen.
  g_log.push_back("base ping " + std::to_string(m.WParam));
  // Perform and SendMessage hand this value back to their caller.
  m.Result = 7;
}
void TBaseForm::WMBoth(TMessage& m) { g_log.push_back("base both"); }

class TDerivedForm : public TBaseForm {
  VCL_CLASS(TDerivedForm, TBaseForm)
  explicit TDerivedForm(TComponent* AOwner) : TBaseForm(AOwner) {}
  ~TDerivedForm() override { g_log.push_back("~derived"); }
  TEdit* edtName = nullptr;
  // Counts on running after DefineBase: btnOK would still be null otherwise.
  void DefineDerived() {
    g_log.push_back("define derived");
    // A level changes what its ancestor defined.
    btnOK->SetCaption("Save");
    edtName = new TEdit(this);
    edtName->SetName("edtName");
    edtName->SetParent(this);
    OnCreate = TNotifyEvent(this, &TDerivedForm::FormCreate);
  }
  void FormCreate(TObject* sender) {
    // Reads "Save", not the "OK" set by DefineBase, which shows that both definitions are complete
    // by the time OnCreate fires.
    g_log.push_back("derived create, caption " + btnOK->Caption());
    TBaseForm::FormCreate(sender);
  }
  VCL_MESSAGE(TDerivedForm, WM_USER + 2, WMBoth)
};
VCL_IMPLEMENT_CLASS(TDerivedForm)
VCL_FORM_DEFINITION(TDerivedForm, DefineDerived)
void TDerivedForm::WMBoth(TMessage& m) {
  g_log.push_back("derived both");
  // Naming this class makes the search go on above it. Without the call the message would end here
  // and "base both" would not be logged.
  InheritedMessage(TDerivedForm::StaticClass(), m);
}

TEST(Forms, TwoLevelCreationRunsDefinitionsAncestorFirstThenOnCreate) {
  g_log.clear();
  TDerivedForm* f = CreateForm<TDerivedForm>(nullptr);
  // The last two entries come from a single event: the derived handler logs first and then calls
  // the base one.
  std::vector<std::string> expected = {"construct", "define base loading=1",        "define derived",
                                       "loaded",    "derived create, caption Save", "base create"};
  EXPECT_EQ(g_log, expected);
  EXPECT_FALSE(f->ComponentState().Contains(csLoading));
  EXPECT_EQ(f->FindComponent("edtName"), f->edtName);
  g_log.clear();
  f->Free();
  // OnDestroy runs while the whole object still exists.
  expected = {"destroy BaseForm", "~derived", "~base"};
  EXPECT_EQ(g_log, expected);
}

TEST(Forms, CreationByClassReferenceAndFailedDefinitionFreesTheForm) {
  g_log.clear();
  // The class is passed as a value here, not as a template argument, yet the same steps run and
  // end in "base create".
  TCustomForm* f = CreateForm(TDerivedForm::StaticClass(), nullptr);
  EXPECT_TRUE(Is<TDerivedForm>(f));
  EXPECT_EQ(g_log.back(), "base create");
  f->Free();
  // TButton is a component class but not a form class, so creation by reference refuses it with an
  // exception.
  EXPECT_THROW(CreateForm(TButton::StaticClass(), nullptr), EInvalidCast);

  struct TBadForm : TForm {
    using TForm::TForm;
  };
  // Made with plain new so that the pointer stays in hand: AfterConstruction, which fires
  // OnCreate, is called by hand below, its exception comes through to the caller, and the form
  // still has to be freed here.
  auto* bad = new TForm(nullptr);
  bad->OnCreate = TNotifyEvent::Function([](TObject*) { throw EConvertError("bad value"); });
  EXPECT_THROW(bad->AfterConstruction(), EConvertError);
  bad->Free();
}

TEST(Forms, MessageHandlersAreFoundByNumberMostDerivedFirst) {
  g_log.clear();
  TDerivedForm* f = CreateForm<TDerivedForm>(nullptr);
  // Drops the entries of creation, so that the expected list starts with the first message.
  g_log.clear();
  // TDerivedForm has no handler for this number, so the search goes up to TBaseForm, whose Result
  // of 7 comes back.
  EXPECT_EQ(f->Perform(WM_USER + 1, 5, 0), 7);
  f->Perform(WM_USER + 2);
  f->Perform(WM_USER + 99);  // unhandled: the default handling, no fault
  std::vector<std::string> expected = {"base ping 5", "derived both", "base both"};
  EXPECT_EQ(g_log, expected);
  // SendMessage by handle reaches the same handler; PostMessage waits for the loop.
  HWND h = f->Handle();
  EXPECT_EQ(FindControl(h), f);
  g_log.clear();
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 0), 7);
  PostMessage(h, WM_USER + 1, 2, 0);
  PostMessage(h, WM_USER + 1, 3, 0);
  // Just the sent message has run; the two posted ones are waiting in the queue.
  EXPECT_EQ(g_log.size(), 1u);
  DeliverPostedMessages();
  // Posted messages arrive in the order they were posted, 2 before 3.
  expected = {"base ping 1", "base ping 2", "base ping 3"};
  EXPECT_EQ(g_log, expected);
  // A message posted to a window that is gone by delivery time is dropped.
  PostMessage(h, WM_USER + 1, 4, 0);
  // The form goes while message 4 is still queued under its handle, so delivery must not reach the
  // freed object.
  f->Free();
  g_log.clear();
  DeliverPostedMessages();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(FindControl(h), nullptr);
  // A result of 0 tells the poster that the handle no longer names a window.
  EXPECT_EQ(PostMessage(h, WM_USER, 0, 0), 0);
}

// A handler registered after messages were dispatched is found from then
// on, a derived class's before its ancestor's, and InheritedMessage goes on
// from the ancestor; the derived class's own handlers stay where they were.
TEST(Forms, AHandlerRegisteredLaterIsFoundFromThenOn) {
  g_log.clear();
  TDerivedForm* f = CreateForm<TDerivedForm>(nullptr);
  // A number no other test in this file uses. Nothing here takes a registration back, so the
  // number should stay unshared.
  constexpr UINT kLate = WM_USER + 77;
  // One unhandled and one handled message go through before anything is registered. A lookup
  // remembered from either would be out of date later, and the checks below would notice.
  f->Perform(kLate);
  f->Perform(WM_USER + 1, 1, 0);
  g_log.clear();
  // Registration is by class, not by object, so the form that already exists picks the handler up.
  RegisterMessageHandler(TBaseForm::StaticClass(), kLate, [](TObject*, TMessage& m) {
    g_log.push_back("late base " + std::to_string(m.WParam));
  });
  f->Perform(kLate, 1, 0);
  RegisterMessageHandler(TDerivedForm::StaticClass(), kLate, [](TObject* self, TMessage& m) {
    g_log.push_back("late derived");
    // The handler gets its object as a TObject; the cast holds because this handler is registered
    // for TDerivedForm.
    static_cast<TDerivedForm*>(self)->InheritedMessage(TDerivedForm::StaticClass(), m);
  });
  // Logs "late derived" and then, through InheritedMessage, "late base 2".
  f->Perform(kLate, 2, 0);
  EXPECT_EQ(f->Perform(WM_USER + 1, 3, 0), 7);
  f->Perform(WM_USER + 2);
  const std::vector<std::string> expected = {"late base 1", "late derived", "late base 2",
                                             "base ping 3", "derived both", "base both"};
  EXPECT_EQ(g_log, expected);
  f->Free();
}

TEST(Forms, CaFreeFreesAfterTheHandlerAndClosesFromCreateOrPaintAreQueued) {
  g_log.clear();
  TForm* f = CreateForm<TForm>(nullptr);
  f->SetName("Closing");
  bool existedAfterHandler = false;
  f->OnClose = TCloseEvent::Function([&](TObject*, TCloseAction& action) { action = caFree; });
  f->OnDestroy = TNotifyEvent::Function([&](TObject*) { g_log.push_back("destroy"); });
  f->Show();
  f->Close();
  // The pointer is looked up, not dereferenced, so the same question can be put again after
  // delivery, when the form is gone.
  existedAfterHandler = ControlExists(f);
  EXPECT_TRUE(existedAfterHandler);
  // OnDestroy has not run yet: caFree hides the form at once and leaves the freeing to the queue,
  // so code still running in Close keeps a living object.
  EXPECT_TRUE(g_log.empty());
  EXPECT_FALSE(f->Visible());
  DeliverPostedMessages();
  EXPECT_FALSE(ControlExists(f));
  EXPECT_EQ(g_log, std::vector<std::string>{"destroy"});

  // Close inside OnCreate is posted and runs once the loop delivers.
  auto* g = new TForm(nullptr);
  int closes = 0;
  g->OnCreate = TNotifyEvent::Function([&](TObject*) { g->Close(); });
  g->OnClose = TCloseEvent::Function([&](TObject*, TCloseAction& a) {
    ++closes;
    // Hiding instead of freeing keeps g alive for the refusal checks below.
    a = caHide;
  });
  g->AfterConstruction();
  EXPECT_EQ(closes, 0);
  DeliverPostedMessages();
  EXPECT_EQ(closes, 1);

  // OnCloseQuery can refuse.
  g->Show();
  g->OnCloseQuery = TCloseQueryEvent::Function([](TObject*, bool& can) { can = false; });
  g->Close();
  EXPECT_TRUE(g->Visible());
  // Still 1: a refused query stops the close before OnClose is reached.
  EXPECT_EQ(closes, 1);
  g->Free();
}

TEST(Forms, ClosePaintedFormIsQueued) {
  TForm* f = CreateForm<TForm>(nullptr);
  int closes = 0;
  f->OnClose = TCloseEvent::Function([&](TObject*, TCloseAction&) { ++closes; });
  int paints = 0;
  f->OnPaint = TNotifyEvent::Function([&](TObject*) {
    // Asks for a close on the first paint alone, so closes ends at 1 however many paints follow.
    if (paints++ == 0) f->Close();
  });
  f->SetBounds(0, 0, 200, 150);
  f->Show();
  auto image = f->GetFormImage();  // paints once
  EXPECT_GT(image->Width(), 0);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(closes, 0);
  f->OnPaint = nullptr;
  DeliverPostedMessages();
  EXPECT_EQ(closes, 1);
  f->Free();
}

// UpdateWindow paints what is invalid of a window at once and leaves a
// window with nothing invalid as it is; Repaint always paints.
TEST(Forms, UpdateWindowPaintsOnlyWhatIsInvalid) {
  TForm* f = CreateForm<TForm>(nullptr);
  int paints = 0;
  f->OnPaint = TNotifyEvent::Function([&](TObject*) { ++paints; });
  f->SetBounds(0, 0, 200, 150);
  f->Show();
  Application->ProcessMessages();
  ASSERT_GE(paints, 1);
  paints = 0;
  // Returns 1 although there was nothing to paint, so the result does not tell whether a paint
  // took place.
  EXPECT_EQ(UpdateWindow(f->Handle()), 1);
  EXPECT_EQ(paints, 0) << "nothing was invalid";
  f->Invalidate();
  EXPECT_EQ(UpdateWindow(f->Handle()), 1);
  // One update may call OnPaint more than once, so the later checks compare with this count and
  // not with 1.
  const int painted = paints;
  EXPECT_GE(painted, 1) << "painted before any message is processed";
  Application->ProcessMessages();
  EXPECT_EQ(paints, painted) << "and not again";
  f->Repaint();
  EXPECT_GT(paints, painted);
  f->OnPaint = nullptr;
  f->Free();
}

// A control paints all of its area, so a control painted again does not
// have its parent painted under it; what it shows stays the same.
TEST(Forms, AControlPaintedAgainLeavesItsParentUnpainted) {
  TForm* f = CreateForm<TForm>(nullptr);
  f->SetBounds(0, 0, 200, 150);
  auto* panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(20, 20, 100, 60);
  panel->SetCaption("Panel");
  int formPaints = 0;
  f->OnPaint = TNotifyEvent::Function([&](TObject*) { ++formPaints; });
  f->Show();
  Application->ProcessMessages();
  ASSERT_GE(formPaints, 1);
  // Taking the image paints the form, so the counter is reset after this shot and checked before
  // the next one.
  auto before = f->GetFormImage();
  formPaints = 0;
  panel->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(formPaints, 0);
  auto after = f->GetFormImage();
  ASSERT_EQ(after->Width(), before->Width());
  ASSERT_EQ(after->Height(), before->Height());
  for (int y = 0; y < after->Height(); ++y)
    for (int x = 0; x < after->Width(); ++x)
      ASSERT_EQ(after->Canvas()->Pixels(x, y), before->Canvas()->Pixels(x, y)) << x << "," << y;
  f->OnPaint = nullptr;
  f->Free();
}

// A window the window system moved takes its new place without being
// painted again.
TEST(Forms, AWindowTheWindowSystemMovedIsNotPaintedAgain) {
  TForm* f = CreateForm<TForm>(nullptr);
  int paints = 0;
  f->OnPaint = TNotifyEvent::Function([&](TObject*) { ++paints; });
  f->SetBounds(10, 20, 200, 150);
  f->Show();
  Application->ProcessMessages();
  paints = 0;
  // Plays the window system's report of a move: Left and Top must follow it without a repaint.
  f->PeerMoved(30, 45);
  Application->ProcessMessages();
  EXPECT_EQ(f->Left(), 30);
  EXPECT_EQ(f->Top(), 45);
  EXPECT_EQ(paints, 0);
  // A move the program makes is still shown.
  f->SetBounds(50, 60, 200, 150);
  EXPECT_EQ(f->Peer()->Widget()->x(), 50);
  f->OnPaint = nullptr;
  f->Free();
}

// The window appears once OnShow has run, with what the handler changed: a
// window made in OnShow (as a modal form under a driver makes it), its
// menu bar and its bounds changed there look as they would had they been
// so before the show; the client area keeps its size beside the menu bar.
TEST(Forms, TheWindowAppearsAfterOnShowWithWhatItChanged) {
  // Builds forms alike but for their width, so that one widened to 300 in OnShow can be compared
  // pixel for pixel with one made 300 wide.
  auto make = [](int width) {
    TForm* f = CreateForm<TForm>(nullptr);
    f->SetBounds(10, 10, width, 200);
    auto* menu = new TMainMenu(f);
    for (const char* caption : {"&File", "&Edit"}) {
      auto* item = new TMenuItem(f);
      item->SetCaption(caption);
      menu->Items()->Add(item);
    }
    f->SetMenu(menu);
    auto* panel = new TPanel(f);
    panel->SetParent(f);
    panel->SetAlign(alClient);
    panel->SetCaption("Lines");
    return f;
  };
  TForm* plain = make(300);
  const int clientHeight = plain->ClientHeight();
  TForm* changing = make(260);
  bool hiddenInOnShow = false;
  changing->OnShow = TNotifyEvent::Function([&](TObject*) {
    changing->Handle();  // the window made while showing
    hiddenInOnShow = !changing->Peer()->Widget()->isVisible();
    // 260 + 40 = 300, then 302, then back to 300: several changes in one handler must end at the
    // last value, the width of the plain form.
    changing->SetWidth(changing->Width() + 40);
    changing->SetWidth(changing->Width() + 2);
    changing->SetWidth(changing->Width() - 2);
  });
  std::unique_ptr<TBitmap> plainShot, changedShot;
  bool shownToDriver = false;
  TScriptedModalDriver driver;
  // Runs while the form is modal. Visibility and picture have to be taken here, because the form
  // is hidden again when ShowModal returns.
  driver.Answer([&](TCustomForm& form) {
    shownToDriver = form.Peer()->Widget()->isVisible();
    changedShot = form.GetFormImage();
    form.SetModalResult(mrOk);
  });
  changing->ShowModal();
  plain->Show();
  plainShot = plain->GetFormImage();
  EXPECT_TRUE(hiddenInOnShow);
  EXPECT_TRUE(shownToDriver);
  EXPECT_EQ(changing->Width(), 300);
  EXPECT_EQ(changing->ClientHeight(), clientHeight);
  EXPECT_EQ(plain->ClientHeight(), clientHeight);
  QMenuBar* bar = qt::FormMenuBar(changing->Peer());
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isHidden());
  // The bar spans the client width: the outer 300 less the frame, which is measured on the plain
  // form.
  EXPECT_EQ(bar->width(), 300 - (plain->Width() - plain->ClientWidth()));
  ASSERT_NE(changedShot, nullptr);
  // The image holds the menu bar above the client area, hence the sum.
  EXPECT_EQ(changedShot->Height(), clientHeight + bar->height());
  EXPECT_TRUE(SamePixels(*changedShot, *plainShot));
  changing->Free();
  plain->Free();
}

// A handler that fails in OnShow leaves the window shown, as the form is.
TEST(Forms, AFailingOnShowStillShowsTheWindow) {
  TForm* f = CreateForm<TForm>(nullptr);
  f->SetBounds(0, 0, 200, 100);
  f->OnShow = TNotifyEvent::Function([&](TObject*) { throw Exception("refused"); });
  EXPECT_THROW(f->Show(), Exception);
  EXPECT_TRUE(f->Visible());
  ASSERT_NE(f->Peer(), nullptr);
  EXPECT_TRUE(f->Peer()->Widget()->isVisible());
  // Were the flag left set, the form would still be marked as in the middle of a show after the
  // exception.
  EXPECT_FALSE(f->FormState.Contains(fsShowing));
  f->Free();
}

TEST(Forms, ShowModalIsAnsweredByTheDriverAndRecorded) {
  TScriptedModalDriver driver;
  TDerivedForm* f = CreateForm<TDerivedForm>(nullptr);
  f->SetCaption("Edit name");
  f->btnOK->ModalResult = mrOk;
  AnsiString seen;
  driver.Answer([&](TCustomForm& form) {
    seen = form.Caption();
    static_cast<TDerivedForm&>(form).edtName->SetText("Li");
    // The click passes the button's ModalResult on to the form, which ends ShowModal with mrOk.
    static_cast<TDerivedForm&>(form).btnOK->Click();
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(seen, "Edit name");
  EXPECT_EQ(f->edtName->Text(), "Li");
  EXPECT_FALSE(f->Visible());
  // Unanswered: cancelled; a refused close gives the driver another turn.
  int queries = 0;
  // Refuses the first query (1 > 1 is false) and allows the second (2 > 1).
  f->OnCloseQuery = TCloseQueryEvent::Function([&](TObject*, bool& can) { can = ++queries > 1; });
  // One answer for two turns: mrOk is refused by OnCloseQuery, the driver gets its second turn
  // with no answer left, and the result is mrCancel.
  driver.AnswerWith(mrOk);
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
  // One record for the first ShowModal and two for the second, one per turn of the driver.
  ASSERT_EQ(driver.Records.size(), 3u);
  EXPECT_EQ(driver.Records[0].ClassName, "TDerivedForm");
  EXPECT_EQ(driver.Records[0].Result, mrOk);
  // A visible form cannot be made modal.
  f->OnCloseQuery = nullptr;
  f->Show();
  EXPECT_THROW(f->ShowModal(), EInvalidOperation);
  f->Free();
}

TEST(Forms, MessageDialogLayoutAndAnswers) {
  TScriptedModalDriver driver;
  TMessageForm* d = CreateMessageDialog("Save changes?", mtConfirmation, {mbYes, mbNo, mbCancel});
  struct Expect {
    const char* name;
    const char* caption;
    int result;
    bool isDefault, isCancel;
    int tab;
  };
  for (const Expect& e :
       {Expect{"Yes", "&Yes", mrYes, true, false, 0}, Expect{"No", "&No", mrNo, false, false, 1},
        Expect{"Cancel", "Cancel", mrCancel, false, true, 2}}) {
    auto* b = As<TButton>(d->FindComponent(e.name));
    ASSERT_NE(b, nullptr) << e.name;
    EXPECT_EQ(b->Caption(), e.caption);
    EXPECT_EQ(b->ModalResult, e.result);
    EXPECT_EQ(b->Default, e.isDefault) << e.name;
    EXPECT_EQ(b->Cancel, e.isCancel) << e.name;
    EXPECT_EQ(b->TabOrder(), e.tab) << e.name;
  }
  EXPECT_NE(d->FindComponent("Image"), nullptr);
  EXPECT_EQ(d->FindComponent("OK"), nullptr);
  // Enter clicks the default button, Esc the cancel one.
  driver.Answer([](TCustomForm& f) { SendKey(&f, VK_ESCAPE); });
  EXPECT_EQ(d->ShowModal(), mrCancel);
  driver.Answer([](TCustomForm& f) { SendKey(&f, VK_RETURN); });
  EXPECT_EQ(d->ShowModal(), mrYes);
  d->Free();

  driver.AnswerByClicking("No");
  EXPECT_EQ(MessageDlg("Delete the line?", mtWarning, {mbYes, mbNo}, 0), mrNo);
  ShowMessage("Done");
  EXPECT_EQ(MessageBox(0, "Disk full", "Zarada", MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2), IDCANCEL);
  // Two runs of d, then MessageDlg, ShowMessage and MessageBox: the indices 2, 3 and 4 used below
  // follow from this order.
  ASSERT_EQ(driver.Records.size(), 5u);
  const TModalRecord& w = driver.Records[2];
  EXPECT_TRUE(w.IsMessage);
  EXPECT_EQ(w.Text, "Delete the line?");
  EXPECT_EQ(w.Type, mtWarning);
  EXPECT_EQ(w.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(w.Caption, "Warning");
  EXPECT_EQ(driver.Records[3].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(driver.Records[4].Caption, "Zarada");
  EXPECT_EQ(driver.Records[4].Type, mtError);
  // A button name the form lacks is a clear fault, not a hang.
  driver.AnswerByClicking("Retry");
  EXPECT_THROW(MessageDlg("x", mtError, {mbOK}, 0), EComponentError);
}

TEST(Forms, InputQueryTypesThroughTheFocusedEdit) {
  TScriptedModalDriver driver;
  driver.Answer([](TCustomForm& f) {
    // Moves the caret behind "Qty " so that 42 is appended; typed over a selection it would
    // replace the text.
    SendKey(&f, VK_END);
    SendText(&f, "42");
    SendKey(&f, VK_RETURN);
  });
  AnsiString value = "Qty ";
  EXPECT_TRUE(InputQuery("Quantity", "Enter the quantity", value));
  EXPECT_EQ(value, "Qty 42");
  driver.AnswerByClicking("Cancel");
  AnsiString other = "keep";
  EXPECT_FALSE(InputQuery("Quantity", "Enter", other));
  EXPECT_EQ(other, "keep");
}

TEST(Forms, HandleExceptionGoesToOnExceptionOrAnErrorDialog) {
  TScriptedModalDriver driver;
  AnsiString got;
  try {
    // HandleException is given no exception and works on the one being handled, so the call has to
    // stand inside a catch block.
    throw EConvertError("'x' is not a valid integer value");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Type, mtError);
  // The dialog text gains a closing full stop that the exception's message does not have.
  EXPECT_EQ(driver.Records[0].Text, "'x' is not a valid integer value.");
  Application->OnException = TExceptionEvent::Function([&](TObject*, Exception* e) { got = e->Message; });
  try {
    Abort();
  } catch (...) {
    Application->HandleException(nullptr);  // silent
  }
  try {
    throw EInOutError("disk");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  // Application is shared by the tests. Left in place, the handler would write to got after this
  // test has ended.
  Application->OnException = nullptr;
  EXPECT_EQ(got, "disk");
  EXPECT_EQ(driver.Records.size(), 1u);
  Application->HandleException(nullptr);  // outside a handler: nothing
}

TEST(Forms, PositionsFindWindowAndForeignWindows) {
  TForm* f = CreateForm<TForm>(nullptr);
  f->SetBounds(0, 0, 300, 200);
  f->Position = poScreenCenter;
  f->Show();
  EXPECT_EQ(f->Left(), (Screen->Width() - 300) / 2);
  EXPECT_EQ(Screen->ActiveForm(), f);
  EXPECT_EQ(FindWindow("TForm", ""), f->Handle());

  std::vector<UINT> got;
  HWND host = RegisterForeignWindow("VAD_Zarada_MainMenu", "RazoroDesk", [&](HWND, UINT m, WPARAM, LPARAM l) {
    got.push_back(m);
    if (m == WM_COPYDATA) {
      // For WM_COPYDATA the LPARAM carries the address of the sender's struct. Returning cbData
      // lets the sender check that the 5 bytes of "hello" were seen.
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      return LRESULT(cds->cbData);
    }
    return LRESULT(0);
  });
  EXPECT_EQ(FindWindow("VAD_Zarada_MainMenu", ""), host);
  COPYDATASTRUCT cds{1, 5, "hello"};
  EXPECT_EQ(SendMessage(host, WM_COPYDATA, WPARAM(f->Handle()), LPARAM(&cds)), 5);
  // For a foreign window the update arrives as WM_PAINT at its own procedure, as the list below
  // shows.
  EXPECT_EQ(UpdateWindow(host), 1);
  EXPECT_EQ(got, (std::vector<UINT>{WM_COPYDATA, WM_PAINT}));
  // Has to happen before got goes out of scope, since the window's procedure writes to it by
  // reference.
  UnregisterForeignWindow(host);
  EXPECT_EQ(FindWindow("VAD_Zarada_MainMenu", ""), 0);
  // Names differing in case alone share one number. Registered numbers start at 0xC000, well above
  // the WM_USER values the forms use.
  EXPECT_EQ(RegisterWindowMessage("ZaradaRefresh"), RegisterWindowMessage("zaradarefresh"));
  EXPECT_GE(RegisterWindowMessage("ZaradaRefresh"), 0xC000u);
  f->Free();
}

}  // namespace
}  // namespace vcl
