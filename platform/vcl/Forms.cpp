/*
 * Runs the life of forms from creation through showing, focus and closing to destruction, along
 * with the application loop, the screen state and the delivery of keys. Forms enter themselves in
 * the global Screen when constructed and leave it when destroyed, and Application keeps the main
 * form and the modal depth. Event handlers may free the form or control that called them, so many
 * paths ask ControlExists before touching an object again. Closing, releasing and ending a loop
 * are often deferred: a message is posted or a result is set, and the running loop acts on it
 * later. Keys travel from shortcuts through dialog handling to the focused control.
 */
#include "platform/vcl/Forms.h"

#include "platform/rtl/Definitions.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/CanvasDevice.h"
#include "platform/vcl/qt/Peer.h"
#include "platform/vcl/qt/QtText.h"

namespace vcl {

namespace {
// A function-local static is initialised on first use, so a driver can be installed even from
// another file's static initialiser.
TModalDriver*& DriverRef() {
  static TModalDriver* driver = nullptr;
  return driver;
}
bool QtRunning() { return QCoreApplication::instance() != nullptr; }
}  // namespace

// The previous driver is handed back so that a caller can put it back afterwards.
TModalDriver* SetModalDriver(TModalDriver* driver) { return std::exchange(DriverRef(), driver); }
TModalDriver* GetModalDriver() { return DriverRef(); }

// Initialisation within one source file runs top to bottom, so Application exists before Screen.
// Static initialisers in other files cannot count on either pointer being set, and the form
// constructor needs Screen.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// ---------------------------------------------------------------------------
// TCustomForm

VCL_IMPLEMENT_CLASS(TCustomForm)
VCL_IMPLEMENT_CLASS(TForm)
VCL_IMPLEMENT_CLASS(TApplication)
VCL_IMPLEMENT_CLASS(TScreen)

VCL_IMPLEMENT_ENUM(TPosition, "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                   "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter")
VCL_IMPLEMENT_ENUM(TBorderIcon, "biSystemMenu", "biMinimize", "biMaximize", "biHelp")
VCL_IMPLEMENT_ENUM(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop")
VCL_IMPLEMENT_ENUM(TWindowState, "wsNormal", "wsMinimized", "wsMaximized")

VCL_PUBLISHED(TCustomForm) {
  // Entries with a getter and setter go through those methods, with their side effects; entries
  // such as Position name the field directly, so no code of the form runs when they are set.
  Prop("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption, "TCaption");
  Prop("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
  Prop("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
  Prop("Position", &TCustomForm::Position);
  Prop("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, "TFormBorderStyle");
  Prop("BorderIcons", &TCustomForm::BorderIcons, "TBorderIcons");
  Prop("FormStyle", &TCustomForm::FormStyle);
  Prop("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState);
  Prop("KeyPreview", &TCustomForm::KeyPreview);
  Prop("OnCreate", &TCustomForm::OnCreate);
  Prop("OnShow", &TCustomForm::OnShow);
  Prop("OnHide", &TCustomForm::OnHide);
  Prop("OnActivate", &TCustomForm::OnActivate);
  Prop("OnDeactivate", &TCustomForm::OnDeactivate);
  Prop("OnPaint", &TCustomForm::OnPaint);
  Prop("OnCloseQuery", &TCustomForm::OnCloseQuery);
  Prop("OnClose", &TCustomForm::OnClose);
  Prop("OnDestroy", &TCustomForm::OnDestroy);
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // The flag is set directly because hiding through SetVisible would run DoHide and Deactivate on
  // a form still under construction.
  SetVisibleFlag(false);
  SetBounds(0, 0, 320, 240);
  ControlStyle = {csAcceptsControls, csClickEvents, csDoubleClicks};
  // The list holds raw pointers in creation order; the destructor takes this one out again.
  Screen->forms_.push_back(this);
}

// Freeing one owned form may remove other components too, so the loop runs backwards and checks
// the index against the current ComponentCount before each access.
TCustomForm::~TCustomForm() {
  // Forms this one owns are freed first, with their OnDestroy.
  for (int i = ComponentCount(); i-- > 0;)
    if (i < ComponentCount())
      if (auto* f = As<TCustomForm>(Components(i))) f->Free();
  // From here the pointers to this form held by the globals are dropped, so that nobody reaches it
  // through Screen or Application afterwards.
  auto& forms = Screen->forms_;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Screen->activeForm_ == this) Screen->activeForm_ = nullptr;
  if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
  activeControl_ = nullptr;
  // Without this the menu would later notify a form that no longer exists.
  if (menu_ != nullptr) menu_->RemoveFreeNotification(this);
}

void TCustomForm::AfterConstruction() {
  // fsCreating covers only the definitions. OnCreate runs after it is cleared, and DoCreate guards
  // that stretch with paintOrCreate_ instead; Close tests both.
  FormState.Include(fsCreating);
  RunDefinitions(this, TCustomForm::StaticClass());
  FormState.Exclude(fsCreating);
  DoCreate();
}

void TCustomForm::Free() {
  // A second Free, for example from within OnDestroy, returns here, so the event fires once and
  // the object is deleted once.
  if (destroyFired_) return;
  destroyFired_ = true;
  // Called before delete because virtual calls still reach the derived class here; inside this
  // class's destructor they no longer would.
  DoDestroy();
  Destroying();
  delete this;
}

void TCustomForm::Release() {
  // Repeated calls post a single CM_RELEASE. Posting lets handlers still running on this form
  // return before it is deleted.
  if (releasePosted_) return;
  releasePosted_ = true;
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage&) { Free(); }

void TCustomForm::DoCreate() {
  // While the count is above zero, Close posts WM_CLOSE instead of acting. PaintWindow raises the
  // same counter, so it must be lowered on the exception path too, or the form would go on posting
  // its closes forever.
  ++paintOrCreate_;
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    --paintOrCreate_;
    throw;
  }
  --paintOrCreate_;
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == menu_) {
    // The pointer is cleared before the rebuild so that the menu bar is not built from a menu
    // being destroyed.
    menu_ = nullptr;
    if (peer_) qt::RebuildMenuBar(peer_.get());
  }
}

void TCustomForm::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  // The client area depends on the border (see ClientRect), so aligned children must be laid out
  // again.
  Realign();
  Changed();
}

void TCustomForm::SetWindowState(TWindowState s) {
  if (s == windowState_) return;
  windowState_ = s;
  // The bounds change before WM_SIZE is sent, so the message carries the new client size. The
  // other states leave the bounds alone.
  if (s == wsMaximized) SetBounds(0, 0, Screen->Width(), Screen->Height());
  Changed();
  if (HandleAllocated())
    Perform(WM_SIZE,
            s == wsMaximized   ? SIZE_MAXIMIZED
            : s == wsMinimized ? SIZE_MINIMIZED
                               : SIZE_RESTORED,
            MakeLParam(Word(ClientWidth()), Word(ClientHeight())));
}

// A menu without items takes no height, just like no menu.
int TCustomForm::MenuHeight() const { return menu_ != nullptr && menu_->Items()->Count() > 0 ? 19 : 0; }

// The size is the outer size less the frame, the caption and the menu, never below zero. A 320 by
// 240 bsSizeable form without a menu gives 320 - 8 = 312 by 240 - 8 - 19 = 213; a menu with items
// lowers the height to 194.
TRect TCustomForm::ClientRect() const {
  int border = 0, caption = 0;
  switch (borderStyle_) {
    case bsNone:
      break;
    case bsSingle:
    case bsDialog:
      border = 3, caption = 19;
      break;
    case bsSizeable:
      border = 4, caption = 19;
      break;
    case bsToolWindow:
      border = 3, caption = 15;
      break;
    case bsSizeToolWin:
      border = 4, caption = 15;
      break;
  }
  return Rect(0, 0, std::max(0, Width() - 2 * border),
              std::max(0, Height() - 2 * border - caption - MenuHeight()));
}

// Keeps the frame and changes only the inside: with Width 320 and ClientWidth 312, asking for 400
// sets Width to 320 - 312 + 400 = 408.
void TCustomForm::SetClientWidth(int v) { SetWidth(Width() - ClientWidth() + v); }
void TCustomForm::SetClientHeight(int v) { SetHeight(Height() - ClientHeight() + v); }

void TCustomForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // Set after the inherited call so that it replaces whatever parent the base class chose.
  params.WndParent = Application->Handle();
}

void TCustomForm::CreateHandle() {
  TWinControl::CreateHandle();
  // A menu assigned before the window existed had no peer to appear on, so it is built now.
  if (peer_) qt::RebuildMenuBar(peer_.get());
}

void TCustomForm::SetMenu(TMainMenu* menu) {
  // Dropping the old registration first keeps the notifications balanced, even when the same menu
  // is assigned again.
  if (menu_ != nullptr) menu_->RemoveFreeNotification(this);
  menu_ = menu;
  if (menu != nullptr) menu->FreeNotification(this);
  if (peer_) qt::RebuildMenuBar(peer_.get());
  Realign();
}

void TCustomForm::PlaceOnShow() {
  TCustomForm* center = nullptr;
  if (Position == poOwnerFormCenter) center = As<TCustomForm>(Owner());
  if (Position == poMainFormCenter) center = Application->MainForm();
  // A form cannot be centred on itself; like a missing owner or main form, this falls back to
  // centring on the screen.
  if (center == this) center = nullptr;
  if (center != nullptr && (Position == poOwnerFormCenter || Position == poMainFormCenter)) {
    // With the other form at Left 100 and 800 wide, a 320 wide form lands at 100 + (800 - 320) / 2
    // = 340.
    SetBounds(center->Left() + (center->Width() - Width()) / 2,
              center->Top() + (center->Height() - Height()) / 2, Width(), Height());
  } else if (Position == poScreenCenter || Position == poDesktopCenter || Position == poOwnerFormCenter ||
             Position == poMainFormCenter) {
    SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
  }
}

void TCustomForm::SetVisible(bool v) {
  if (v == Visible()) return;
  if (v) {
    PlaceOnShow();
    // As on the platform, the window appears once OnShow has run: what the
    // handlers change (bounds, menu, children) is laid out once, at the show.
    FormState.Include(fsShowing);
    try {
      TWinControl::SetVisible(true);
      FormState.Include(fsVisible);
      // A modal form answered by a driver is not given a window here; the driver works on the form
      // object itself.
      if (!(FormState.Contains(fsModal) && GetModalDriver() != nullptr)) HandleNeeded();
      Changed();
      DoShow();
    } catch (...) {
      // OnShow may have freed the form before raising, so the state is touched only if the form
      // still exists. The visible flag stays set after a failure.
      if (ControlExists(this)) {
        FormState.Exclude(fsShowing);
        Changed();
      }
      throw;
    }
    if (!ControlExists(this)) return;
    FormState.Exclude(fsShowing);
    Changed();
    // OnShow may have hidden the form again, in which case it must not become active.
    if (Visible()) Activate();
  } else {
    TWinControl::SetVisible(false);
    FormState.Exclude(fsVisible);
    Changed();
    DoHide();
    // OnHide may free the form, hence the check after DoHide.
    if (ControlExists(this)) Deactivate();
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}
void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::BringToFront() {
  if (peer_ && Visible() && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
    peer_->Widget()->raise();
    peer_->Widget()->activateWindow();
  }
}

HWND GetDesktopWindow() {
  // Allocated on the first call and kept, so each call returns the same handle.
  static const HWND desktop = AllocateWindowHandle();
  return desktop;
}

BOOL SetForegroundWindow(HWND wnd) {
  auto* form = As<TCustomForm>(FindControl(wnd));
  if (form == nullptr) return false;
  form->BringToFront();
  // A hidden form is not activated, yet the result is still true because the handle did name a
  // form.
  if (form->Visible()) form->Activate();
  return true;
}

void TCustomForm::Activate() {
  if (active_) return;
  TCustomForm* previous = Screen->activeForm_;
  // The old form hears of its deactivation before this one is marked active, so the two are not
  // active together.
  if (previous != nullptr && previous != this) previous->Deactivate();
  Screen->activeForm_ = this;
  active_ = true;
  // With no control chosen yet, the first suitable one is entered through FocusControl. One
  // recorded earlier, for instance by SetActiveControl while hidden, only has its peer given the
  // focus.
  if (activeControl_ == nullptr) {
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) FocusControl(first);
  } else if (peer_) {
    if (activeControl_->Peer() != nullptr) activeControl_->Peer()->SetFocus();
  }
  Perform(CM_ACTIVATE);
}

void TCustomForm::Deactivate() {
  if (!active_) return;
  // The state is cleared before the message, so OnDeactivate already sees the form inactive.
  // activeControl_ is kept for the next Activate.
  active_ = false;
  if (Screen->activeForm_ == this) Screen->activeForm_ = nullptr;
  Perform(CM_DEACTIVATE);
}

void TCustomForm::CMActivate(TMessage&) {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::CMDeactivate(TMessage&) {
  if (OnDeactivate) OnDeactivate(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (paintOrCreate_ > 0 || FormState.Contains(fsCreating)) {
    PostMessage(Handle(), WM_CLOSE, 0, 0);
    return;
  }
  // Only the result is set here; the loop in ShowModal then calls CloseModal, which asks
  // OnCloseQuery and OnClose.
  if (FormState.Contains(fsModal)) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone || !ControlExists(this)) return;
  // For the main form each action other than caNone ends the application, caMinimize included.
  if (Application->MainForm() == this) {
    Application->Terminate();
    if (action != caFree) Hide();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Hide();
      Release();
      break;
    default:
      break;
  }
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::SetModalResult(TModalResult r) {
  modalResult_ = r;
  // The waiting loop must wake to test its condition again; mrNone ends nothing, so it needs no
  // wake-up.
  if (r != mrNone && QtRunning()) qt::WakeUp();
}

// Returns false when OnCloseQuery or OnClose refuses, and resets the result to mrNone so that the
// modal loop goes on until a new result is set. caFree only posts the release, because ShowModal
// still has to read the result from the form.
bool TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) {
    modalResult_ = mrNone;
    return false;
  }
  if (action == caFree) Release();
  return true;
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FormState.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  // Must be read before Show, which makes this form the active one.
  TCustomForm* previous = Screen->ActiveForm();
  FormState.Include(fsModal);
  modalResult_ = mrNone;
  ++Application->modalLevel_;
  // Runs on both the normal and the failing path. The modal level is lowered first since it
  // belongs to Application and must drop even if the form is gone.
  auto finish = [&] {
    --Application->modalLevel_;
    if (!ControlExists(this)) return;
    FormState.Exclude(fsModal);
    if (Visible()) Hide();
    if (previous != nullptr && previous != this && ControlExists(previous) && previous->Visible())
      previous->Activate();
  };
  try {
    Show();
    if (TModalDriver* driver = GetModalDriver()) {
      // The driver answers; a form it leaves unanswered is cancelled. A close
      // that OnCloseQuery or OnClose refuses gives the driver another turn.
      for (int round = 0;; ++round) {
        // Stops a form whose close is refused every time: after 64 driver turns, rounds 0 to 63,
        // it raises instead of looping forever.
        if (round == 64)
          throw EInvalidOperation("Modal form " + Name() + " was not closed by the test driver");
        driver->Run(*this);
        if (!ControlExists(this)) throw EInvalidOperation("The test driver freed a modal form");
        // Messages the driver caused, such as a queued close, may still set the result, so they
        // are delivered before a missing result becomes mrCancel.
        DeliverPostedMessages();
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        if (CloseModal()) break;
      }
    } else {
      // The condition has side effects: CloseModal fires the close events, so it is called only
      // once a result is set. Terminate supplies mrCancel, letting open modal forms unwind.
      qt::RunLoopUntil([&] {
        if (!ControlExists(this)) return true;
        if (Application->Terminated() && modalResult_ == mrNone) modalResult_ = mrCancel;
        return modalResult_ != mrNone && CloseModal();
      });
      if (!ControlExists(this)) throw EInvalidOperation("A modal form was freed while it was shown");
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return modalResult_;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  if (control != nullptr && (control == this || !ContainsControl(control)))
    throw EInvalidOperation("Invalid active control " + control->Name());
  // Before the form is visible the choice is only recorded, with no exit or enter messages;
  // Activate gives it the focus later.
  if (ComponentState().Contains(csLoading) || !Visible()) {
    activeControl_ = control;
    return;
  }
  if (control != nullptr && !control->CanFocus())
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FocusControl(control);
}

void TCustomForm::FocusControl(TWinControl* control) {
  if (control == activeControl_) return;
  TWinControl* old = activeControl_;
  // As on the platform, a control is not left while the focus moves into
  // one of its children (a grid's in-place editor), nor entered again when
  // the focus comes back to it from one.
  const bool intoChild = old != nullptr && control != nullptr && ControlExists(old) && old != control &&
                         old->ContainsControl(control);
  const bool backFromChild = old != nullptr && control != nullptr && ControlExists(old) && old != control &&
                             control->ContainsControl(old);
  // OnExit may refuse the move by raising; the focus then stays.
  if (old != nullptr && ControlExists(old) && !intoChild) {
    // Set only for the duration of CM_EXIT so that FocusingControl can name the destination;
    // cleared on failure as well.
    focusing_ = control;
    try {
      old->Perform(CM_EXIT);
    } catch (...) {
      focusing_ = nullptr;
      throw;
    }
    focusing_ = nullptr;
  }
  if (activeControl_ != old) return;  // OnExit moved the focus itself
  activeControl_ = control;
  if (old != nullptr && ControlExists(old)) old->Invalidate();
  if (control != nullptr) {
    if (!backFromChild) control->Perform(CM_ENTER);
    // The CM_ENTER handler may have freed the control.
    if (ControlExists(control)) {
      control->Invalidate();
      if (control->Peer() != nullptr && !control->Peer()->Syncing()) control->Peer()->SetFocus();
    }
    // The containers of the focused control hear of it (a scrolling box
    // brings it into view).
    for (TWinControl* p = ControlExists(control) ? control->Parent() : nullptr; p != nullptr && p != this;
         p = p->Parent())
      p->Perform(CM_FOCUSCHANGED, 0, LPARAM(control));
  }
}

void TCustomForm::SetFocusedControl(TWinControl* control) { FocusControl(control); }

void TCustomForm::ControlDestroyed(TWinControl* control) {
  // Destroying a container also drops an active control nested inside it. No CM_EXIT is sent.
  if (activeControl_ != nullptr && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

bool TCustomForm::IsShortCut(Word key, TShiftState shift) {
  if (OnShortCut) {
    bool handled = false;
    // The handler takes the key by reference, so if it changes the key without handling it, the
    // menu is searched for the changed one.
    OnShortCut(key, shift, handled);
    if (handled) return true;
  }
  return menu_ != nullptr && menu_->IsShortCut(ShortCut(key, shift));
}

void TCustomForm::CMDialogKey(TMessage& m) {
  Word key = Word(m.WParam);
  switch (key) {
    case VK_TAB:
      // GetKeyState is negative while a key is down. Tab alone moves forward and Shift+Tab back,
      // while Ctrl+Tab is left to the inherited handler.
      if (GetKeyState(VK_CONTROL) >= 0) {
        SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
        m.Result = 1;
        return;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      // Arrows move among the children of the active control's parent, Right and Down forward.
      // Without an active control the result stays unset, so the key goes on as an ordinary one.
      if (activeControl_ != nullptr && activeControl_->Parent() != nullptr) {
        activeControl_->Parent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN, false);
        m.Result = 1;
      }
      return;
    default:
      break;
  }
  InheritedMessage(TCustomForm::StaticClass(), m);
}

void TCustomForm::WMNextDlgCtl(TMessage& m) {
  // A nonzero LParam means WParam is the handle of the control to focus; otherwise WParam 0 asks
  // for the next control and any other value for the previous.
  if (m.LParam != 0) {
    if (TWinControl* c = FindControl(HWND(m.WParam)); c != nullptr && ContainsControl(c) && c->CanFocus())
      FocusControl(c);
    return;
  }
  SelectNext(activeControl_, m.WParam == 0, true);
}

void TCustomForm::PaintWindow(TCanvas& canvas) {
  ++paintOrCreate_;
  canvas_.Font()->Assign(Font());
  canvas_.Brush()->SetColor(Color());
  // The device is lent to the form's own canvas so that OnPaint can draw through Canvas(). It must
  // be handed back on both paths, or the caller's canvas would be left without one.
  canvas_.SetDevice(canvas.ReleaseDevice());
  try {
    if (OnPaint) OnPaint(this);
  } catch (...) {
    canvas.SetDevice(canvas_.ReleaseDevice());
    --paintOrCreate_;
    throw;
  }
  canvas.SetDevice(canvas_.ReleaseDevice());
  --paintOrCreate_;
}

std::unique_ptr<TBitmap> TCustomForm::GetFormImage() {
  // Without a window yet, the comma expression creates it first and then reads Peer again.
  return qt::GrabWindow(Peer() ? Peer() : (HandleNeeded(), Peer()));
}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

TCustomForm* CreateForm(TClass formClass, TComponent* owner) {
  if (formClass == nullptr || !formClass->InheritsFrom(TCustomForm::StaticClass()))
    throw EInvalidCast("Not a form class: " + (formClass ? formClass->ClassName() : AnsiString("nil")));
  auto* form = static_cast<TCustomForm*>(formClass->NewInstance(owner));
  try {
    form->AfterConstruction();
  } catch (...) {
    // Free rather than delete, so OnDestroy also fires for a form whose creation failed partway.
    form->Free();
    throw;
  }
  return form;
}

// ---------------------------------------------------------------------------
// Application and screen

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), handle_(AllocateWindowHandle()) {
  std::error_code ec;
  // The default title is the file name without folder or extension: /opt/app/tool.bin gives
  // "tool".
  Title = std::filesystem::path(ExeName()).stem().string();
}
TApplication::~TApplication() = default;

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Clearing the pointer also ends Run, whose loop stops once there is no main form.
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

AnsiString TApplication::ExeName() const {
  if (!exeName_.empty()) return exeName_;
  std::error_code ec;
  // This link names the running program on Linux. The error code form does not throw when it
  // cannot be read; the result is then empty.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? AnsiString() : exe.string();
}

void TApplication::ProcessMessages() {
  if (QtRunning()) QCoreApplication::processEvents();
  DeliverPostedMessages();
}

void TApplication::ShowException(Exception* e) {
  AnsiString text = e->Message;
  if (!text.empty() && text.back() != '.') text += '.';
  MessageBox(Handle(), text, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(TObject* sender) {
  std::exception_ptr current = std::current_exception();
  // Outside a catch block there is no current exception and nothing happens.
  if (!current) return;
  try {
    // Rethrowing sorts the exception by type, with EAbort caught ahead of the general Exception.
    std::rethrow_exception(current);
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException)
      OnException(sender, &e);
    else
      ShowException(&e);
  } catch (std::exception& e) {
    // Wrapped because OnException takes an Exception. The wrapper lives on the stack, so a handler
    // must not keep the pointer.
    Exception wrapped(e.what());
    if (OnException)
      OnException(sender, &wrapped);
    else
      ShowException(&wrapped);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  if (QtRunning()) qt::WakeUp();
}

void TApplication::Run() {
  if (mainForm_ != nullptr && !mainForm_->Visible()) mainForm_->Show();
  qt::RunLoopUntil([&] { return terminated_ || (mainForm_ == nullptr); });
}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  for (TFont* f : {&iconFont_, &hintFont_, &menuFont_}) f->SetName("MS Sans Serif");
}
TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  if (!QtRunning()) return;
  // Qt keeps override cursors on a stack, so the old one is popped before another is pushed.
  // crDefault pushes none, which leaves the widgets' own cursors.
  QGuiApplication::restoreOverrideCursor();
  if (c == crHourGlass || c == crSQLWait || c == crAppStart)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (c != crDefault)
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return forms_[size_t(index)];
}

TWinControl* TScreen::ActiveControl() const {
  return activeForm_ != nullptr ? activeForm_->ActiveControl() : nullptr;
}

std::vector<AnsiString> TScreen::Fonts() const {
  // Qt's font database needs an application object to exist first.
  qt::EnsureApplication();
  std::vector<AnsiString> out;
  for (const QString& f : QFontDatabase::families()) out.push_back(qt::FromQString(f));
  std::sort(out.begin(), out.end());
  return out;
}

int TScreen::Width() const {
  qt::EnsureApplication();
  if (QtRunning())
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().width();
  // Used when there is no primary screen to ask; Height pairs it with 768.
  return 1024;
}
int TScreen::Height() const {
  qt::EnsureApplication();
  if (QtRunning())
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().height();
  return 768;
}

// ---------------------------------------------------------------------------
// Keys

namespace {
struct ShiftScope {
  // The member initialiser runs before the constructor body, so the old state is saved before it
  // is replaced; the destructor restores it even if a handler raises.
  TShiftState saved = KeyboardShiftState();
  explicit ShiftScope(TShiftState s) { SetKeyboardShiftState(s); }
  ~ShiftScope() { SetKeyboardShiftState(saved); }
};
TWinControl* KeyTarget(TCustomForm* form) {
  if (form == nullptr) throw EInvalidOperation("No form to send keys to");
  TWinControl* c = form->ActiveControl();
  return c != nullptr ? c : form;
}
}  // namespace

// True means a shortcut, a parent or the form took the key, or the target was destroyed on the
// way. False means WM_KEYDOWN was sent, whether or not the control used it.
bool DeliverKeyDown(TWinControl* target, Word key, TShiftState shift, bool withChar) {
  if (target == nullptr) return false;
  ShiftScope scope(shift);
  TCustomForm* form = GetParentForm(target);
  // Menu shortcuts first: the popup menus along the parents, then the form's.
  TShortCut sc = ShortCut(key, shift);
  for (TControl* c = target; c != nullptr; c = c->Parent())
    if (TPopupMenu* pm = c->PopupMenu(); pm != nullptr && pm->IsShortCut(sc)) return true;
  if (form != nullptr && form->IsShortCut(key, shift)) return true;
  if (!ControlExists(target)) return true;
  // Dialog keys (Tab, arrows, Enter, Esc) go to the form unless the control wants them.
  UINT mask = 0;
  // The mask is the bit a control returns from WM_GETDLGCODE to claim this key; zero marks an
  // ordinary key, which skips the dialog steps.
  switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // A parent may take a dialog key of its child first (a grid moves its
  // placed cell control's Tab to the next cell).
  if (mask != 0)
    for (TWinControl* p = target->Parent(); p != nullptr; p = p->Parent())
      if (p->Perform(CM_CHILDKEY, key, LPARAM(target)) != 0) return true;
  if (!ControlExists(target)) return true;
  // The form is asked only if the control declines both ways. For Tab, a control answering
  // DLGC_WANTTAB stops the chain here and receives WM_KEYDOWN itself.
  if (mask != 0 && target->Perform(CM_WANTSPECIALKEY, key) == 0 &&
      (UINT(target->Perform(WM_GETDLGCODE)) & mask) == 0 && form != nullptr &&
      form->Perform(CM_DIALOGKEY, key) != 0)
    return true;
  if (!ControlExists(target)) return true;
  // The character is translated from the key press itself, so a handler that
  // clears the key does not stop it (as on the platform).
  char ch = withChar ? KeyToChar(key, shift) : 0;
  target->Perform(WM_KEYDOWN, key);
  if (ch != 0 && ControlExists(target)) target->Perform(WM_CHAR, Byte(ch));
  return false;
}

void DeliverKeyUp(TWinControl* target, Word key, TShiftState shift) {
  // The key press may have destroyed the target, so its existence is checked first.
  if (!ControlExists(target)) return;
  ShiftScope scope(shift);
  target->Perform(WM_KEYUP, key);
}

void DeliverChar(TWinControl* target, char ch) {
  // Byte keeps codes above 127 positive: 0xE9 arrives as 233 instead of a sign-extended negative
  // number.
  if (ControlExists(target)) target->Perform(WM_CHAR, Byte(ch));
}

void SendKey(TCustomForm* form, Word key, TShiftState shift) {
  // Chosen once, so the key up goes to the control that got the key down even if the focus has
  // moved since.
  TWinControl* target = KeyTarget(form);
  DeliverKeyDown(target, key, shift, true);
  DeliverKeyUp(target, key, shift);
  DeliverPostedMessages();
}

void SendChar(TCustomForm* form, char ch) {
  DeliverChar(KeyTarget(form), ch);
  DeliverPostedMessages();
}

void SendText(TCustomForm* form, const AnsiString& text) {
  // The target is looked up anew for each byte, so text follows the focus when a handler moves it
  // midway.
  for (char ch : text) DeliverChar(KeyTarget(form), ch);
  DeliverPostedMessages();
}

}  // namespace vcl
