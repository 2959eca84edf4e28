// Forms, the application and the screen.
//
// A form is created in two phases (CreateForm): construct, run the
// definition function of each class level, ancestor first, with csLoading
// set, call Loaded, then fire OnCreate. A level's definition creates its
// components, sets their design values and binds their handlers; it is
// registered in the form's source with VCL_FORM_DEFINITION. A form is freed
// with Free or Release (after the current message), which fire OnDestroy
// before the destructors run.
//
// Every ShowModal goes through one place: with a modal driver installed
// (tests), the driver answers the form and ShowModal returns at once;
// without one, a real modal loop runs.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/rtl/Definitions.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class TMainMenu;
class TCustomForm;
class TApplication;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsActivated };
using TFormState = Set<TFormStateItem>;
VCL_DECLARE_ENUM(TPosition)
VCL_DECLARE_ENUM(TBorderIcon)
VCL_DECLARE_ENUM(TFormStyle)
VCL_DECLARE_ENUM(TWindowState)

// Registers Class::Method (void Method()) as the definition of Class's level.
#define VCL_FORM_DEFINITION(Class, Method) VCL_DEFINITION(Class, Method)

// Answers modal forms in tests.
class TModalDriver {
 public:
  virtual ~TModalDriver() = default;
  // Reads the form, sets values, clicks buttons or sets ModalResult.
  virtual void Run(TCustomForm& form) = 0;
};
// The installed driver (nullptr: real modal loops); returns the previous one.
TModalDriver* SetModalDriver(TModalDriver* driver);
TModalDriver* GetModalDriver();

class TCustomForm : public TWinControl {
  VCL_CLASS(TCustomForm, TWinControl)
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // The second phase of creation: definitions, Loaded, OnCreate.
  void AfterConstruction();
  // Fires OnDestroy, then frees the form.
  void Free();
  // Frees the form once the current message is handled.
  void Release();

  TPosition Position = poDesigned;
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  TBorderIcons BorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FormStyle = fsNormal;
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  bool KeyPreview = false;
  TFormState FormState;

  void SetVisible(bool v) override;
  void Show();
  void Hide();
  // Asks OnCloseQuery, then OnClose; a close asked for while the form paints
  // or is being created is queued. A modal form gets ModalResult mrCancel.
  void Close();
  bool CloseQuery();
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r);

  TWinControl* ActiveControl() const { return activeControl_; }
  // While the active control hears of its exit: the control the focus is
  // moving to (as the system's focus already is); nullptr otherwise.
  TWinControl* FocusingControl() const { return focusing_; }
  void SetActiveControl(TWinControl* control);
  // Moves the focus to the control: CM_EXIT to the old one, CM_ENTER to the new.
  void FocusControl(TWinControl* control);
  void SetFocusedControl(TWinControl* control);
  void ControlDestroyed(TWinControl* control);
  bool Active() const { return active_; }
  void Activate();
  void Deactivate();

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  TIcon* Icon() { return &icon_; }
  // Shortcuts of the main menu (and OnShortCut); true when one was consumed.
  virtual bool IsShortCut(Word key, TShiftState shift);

  TRect ClientRect() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  int MenuHeight() const;
  void CreateParams(TCreateParams& params) override;
  void BringToFront();
  // The picture of the form's window as it is drawn (menu bar and client).
  std::unique_ptr<TBitmap> GetFormImage();
  TCanvas* Canvas() { return &canvas_; }
  void PaintWindow(TCanvas& canvas) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;
  TEvent<void(Word& key, TShiftState shift, bool& handled)> OnShortCut;

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  void Notification(TComponent* component, TOperation operation) override;
  void CreateHandle() override;
  void DefaultKeyDown(Word key, TShiftState shift) override {}

  VCL_MESSAGE(TCustomForm, WM_CLOSE, WMClose)
  VCL_MESSAGE(TCustomForm, CM_RELEASE, CMRelease)
  VCL_MESSAGE(TCustomForm, CM_DIALOGKEY, CMDialogKey)
  VCL_MESSAGE(TCustomForm, WM_NEXTDLGCTL, WMNextDlgCtl)
  VCL_MESSAGE(TCustomForm, CM_ACTIVATE, CMActivate)
  VCL_MESSAGE(TCustomForm, CM_DEACTIVATE, CMDeactivate)

 private:
  friend class TApplication;
  void PlaceOnShow();
  bool CloseModal();
  TBorderStyle borderStyle_ = bsSizeable;
  TWindowState windowState_ = wsNormal;
  TModalResult modalResult_ = mrNone;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusing_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TIcon icon_;
  TCanvas canvas_;
  bool active_ = false;
  bool destroyFired_ = false;
  int paintOrCreate_ = 0;
  bool releasePosted_ = false;
};

class TForm : public TCustomForm {
  VCL_CLASS(TForm, TCustomForm)
  explicit TForm(TComponent* AOwner);
};

// Creates a form in two phases (see above); frees it when a phase fails.
template <class T, class... Args>
T* CreateForm(Args&&... args) {
  T* form = new T(std::forward<Args>(args)...);
  try {
    form->AfterConstruction();
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}
// By class reference, as a class name in a setting names it.
TCustomForm* CreateForm(TClass formClass, TComponent* owner);

// The desktop's window: a form whose parent handle it is becomes an unowned
// top-level window.
HWND GetDesktopWindow();
// Brings the form with the handle to the front and activates it; false for
// a handle that is no form of this process.
BOOL SetForegroundWindow(HWND wnd);

using TExceptionEvent = TEvent<void(TObject* Sender, Exception* E)>;

class TApplication : public TComponent {
  VCL_CLASS(TApplication, TComponent)
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  HWND Handle() const { return handle_; }
  void SetHandle(HWND h) { handle_ = h; }
  // The running executable's full name, or the name a test set.
  AnsiString ExeName() const;
  // Tests: the name ExeName gives (empty: the real one again).
  void SetExeName(const AnsiString& name) { exeName_ = name; }
  AnsiString Title;
  int HintPause = 500;
  int HintHidePause = 2500;
  bool ShowHint = true;
  // Hides a shown hint; the next pause asks the control for it anew (Hints.h).
  void CancelHint();
  TCustomForm* MainForm() const { return mainForm_; }
  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = ::vcl::CreateForm<T>(this);
    if (mainForm_ == nullptr) mainForm_ = reference;
  }

  // Delivers the waiting window events and posted messages.
  void ProcessMessages();
  // From a catch block: EAbort is silent; OnException gets the exception,
  // else it is shown as an error message.
  void HandleException(TObject* sender);
  void ShowException(Exception* e);
  TExceptionEvent OnException;
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs the main loop until Terminate or the main form closes.
  void Run();
  int ModalLevel() const { return modalLevel_; }

 private:
  friend class TCustomForm;
  void Notification(TComponent* component, TOperation operation) override;
  HWND handle_;
  AnsiString exeName_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  int modalLevel_ = 0;
};

class TScreen : public TComponent {
  VCL_CLASS(TScreen, TComponent)
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);
  int FormCount() const { return int(forms_.size()); }
  TCustomForm* Forms(int index) const;
  TCustomForm* ActiveForm() const { return activeForm_; }
  TWinControl* ActiveControl() const;
  // The installed font families.
  std::vector<AnsiString> Fonts() const;
  TFont* IconFont() { return &iconFont_; }
  TFont* HintFont() { return &hintFont_; }
  TFont* MenuFont() { return &menuFont_; }
  int Width() const;
  int Height() const;
  int PixelsPerInch = 96;

 private:
  friend class TCustomForm;
  std::vector<TCustomForm*> forms_;
  TCustomForm* activeForm_ = nullptr;
  TCursor cursor_ = crDefault;
  TFont iconFont_, hintFont_, menuFont_;
};

extern TApplication* Application;
extern TScreen* Screen;

// Keys as a person types them: to the focused control of the form (or the
// form), through menu shortcuts, dialog keys, the form's preview, the
// control, then the character phase. SendKey sends down, character and up.
void SendKey(TCustomForm* form, Word key, TShiftState shift = {});
// Only the character phase (WM_CHAR) of one byte.
void SendChar(TCustomForm* form, char ch);
// The character phase of each byte of the text (ANSI).
void SendText(TCustomForm* form, const AnsiString& text);
// The key path into one control; the window layer uses it for real key
// presses. Returns true when a shortcut or dialog key consumed it.
bool DeliverKeyDown(TWinControl* target, Word key, TShiftState shift, bool withChar);
void DeliverKeyUp(TWinControl* target, Word key, TShiftState shift);
void DeliverChar(TWinControl* target, char ch);

}  // namespace vcl
