// Controls: TControl (bounds, visibility, text, font, colour, mouse and key
// events), TWinControl (children, window handle, focus, alignment),
// TCustomControl (owner-painted with a canvas) and TGraphicControl (no
// window; painted by its parent).
//
// A control keeps its own state and works without a window. Its window
// handle is an integer allocated on first need, together with the Qt peer
// that mirrors the state and hands what the person does back as messages.
//
// Messages reach WndProc, which dispatches by number to the handlers that the
// control's classes declare with VCL_MESSAGE (most derived first); a handler
// passes a message on with InheritedMessage, and unhandled messages go to
// DefaultHandler.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Colors.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Events.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/Messages.h"

namespace vcl {

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
namespace qt {
class TPeer;
}

// ---------------------------------------------------------------------------
// Message handlers by number

using TMessageHandler = void (*)(TObject* self, TMessage& message);
bool RegisterMessageHandler(TClass cls, UINT msg, TMessageHandler handler);
// The handler that class cls itself declares for msg, or nullptr.
TMessageHandler FindMessageHandler(TClass cls, UINT msg);

namespace detail {
// A control that goes away stops being the drag's source or target.
void ForgetDrag(TControl* control);
template <class C, void (C::*Method)(TMessage&)>
void CallMessageMethod(TObject* self, TMessage& message) {
  (static_cast<C*>(self)->*Method)(message);
}
template <class C, void (C::*Method)(TMessage&)>
bool RegisterMessageMethod(UINT msg) {
  return RegisterMessageHandler(C::StaticClass(), msg, &CallMessageMethod<C, Method>);
}
}  // namespace detail

// Declares a message method in a class body, as "message WM_xxx" does:
//   VCL_MESSAGE(TMyForm, WM_USER + 1, WMRefresh)   // void WMRefresh(TMessage&)
#define VCL_MESSAGE(Class, Number, Method)       \
  void Method(::vcl::TMessage& Message);         \
  static inline const bool vclMessage_##Method = \
      ::vcl::detail::RegisterMessageMethod<Class, &Class::Method>(Number);

// ---------------------------------------------------------------------------
// Types

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csFramed,
  csOpaque,
  csDoubleClicks
};
using TControlStyle = Set<TControlStyleItem>;
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
VCL_DECLARE_ENUM(TAlign)
VCL_DECLARE_ENUM(TAnchorKind)
VCL_DECLARE_ENUM(TBorderStyle)
VCL_DECLARE_ENUM(TAlignment)
VCL_DECLARE_ENUM(TTextLayout)
VCL_DECLARE_ENUM(TBevelCut)

using TKeyEvent = TEvent<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// The wheel turned by WheelDelta (120 a notch, up positive) with the mouse at
// MousePos (screen coordinates); Handled keeps the control from scrolling.
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

// Dragging: a control whose DragMode is dmAutomatic starts a drag when the
// left button is pressed on it and the mouse moves a few pixels; BeginDrag
// starts one by code. While the button is held the control under the mouse
// is asked by OnDragOver whether it accepts (it does only when it has the
// event and leaves Accept set); releasing over one that accepts fires its
// OnDragDrop; the source's OnEndDrag follows in any case (Target nullptr
// when nothing took the drop; Esc cancels).
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
VCL_DECLARE_ENUM(TDragMode)
// What is dragged when OnStartDrag supplies one (its caller owns it);
// otherwise the source control itself is the Source of the events.
class TDragObject : public TObject {
  VCL_CLASS(TDragObject, TObject)
  TDragObject() = default;
};
using TStartDragEvent = TEvent<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;

// Window styles that the window layer honours: a parentless pop-up (no
// frame), a tool window, kept on top, shown without taking the activation.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  AnsiString WinClassName;
};

// The short ("before |") and long ("after |") parts of a hint.
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

// A new window handle (also for windows that are not controls).
HWND AllocateWindowHandle();
// The control with the handle; nullptr for none (or a foreign window).
TWinControl* FindControl(HWND wnd);
// Calls visit for each window in order of creation until it returns false.
void ForEachWindow(const std::function<bool(HWND, TWinControl*)>& visit);
TCustomForm* GetParentForm(const TControl* control);
// True while the control exists (it was not freed).
bool ControlExists(const TControl* control);
// The shift state of the key being delivered (GetKeyState < 0 when down).
SmallInt GetKeyState(int vk);
TShiftState KeyboardShiftState();
void SetKeyboardShiftState(TShiftState shift);

// ---------------------------------------------------------------------------

class TControl : public TComponent {
  VCL_CLASS(TControl, TComponent)
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  // The area inside the control's borders, in its own coordinates.
  virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
  virtual void SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors a) { anchors_ = a; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);

  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* Font() { return &font_; }
  const TFont* Font() const { return &font_; }
  void SetFont(const TFont* font) { font_.Assign(font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);

  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& h);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v) { parentShowHint_ = v; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);

  // Caption and Text are the same ANSI string.
  AnsiString Caption() const { return GetText(); }
  void SetCaption(const AnsiString& s) { SetText(s); }
  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& s);

  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);
  int HelpContext = 0;
  bool Ctl3D = true;
  AnsiString ImeName;
  TControlStyle ControlStyle;

  virtual void Invalidate();
  void Repaint() { Update(); }
  void Refresh() { Update(); }
  virtual void Update();
  void BringToFront();
  void SendToBack();

  // Delivers the message synchronously to WndProc; returns its result.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual void WndProc(TMessage& message);
  // Runs the handler of the most derived class that declares one.
  void Dispatch(TMessage& message);
  // From a handler of class cls: the handler of cls's ancestors, or the default.
  void InheritedMessage(TClass cls, TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // The platform's virtual event methods; they fire the On* events.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  // A whole press and release at (x, y), as the mouse does it.
  void ClickAt(int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});

  TDragMode DragMode = dmManual;
  // Starts dragging this control: at once, or once the mouse has moved
  // threshold pixels (-1: the platform's 5) with the button held.
  void BeginDrag(bool immediate, int threshold = -1);
  // Ends the drag of this control: dropped where the mouse is, or cancelled.
  void EndDrag(bool drop);
  bool Dragging() const;
  // The drag events; overriding ones call these to raise the events.
  virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
  virtual void DragDrop(TObject* source, int x, int y);
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DoEndDrag(TObject* target, int x, int y);
  // OnMouseWheel first; true when it handled the wheel.
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);

  TMouseWheelEvent OnMouseWheel;
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

  // The graphic layer paints graphic controls through this.
  virtual void PaintControl(TCanvas& canvas) {}

 protected:
  virtual AnsiString GetText() const { return text_; }
  // Stores the text; true when it changed.
  virtual bool StoreText(const AnsiString& s);
  virtual void Changed();  // state the peer mirrors has changed
  virtual void Resize();
  void NotifyParentRealign();
  void ParentFontChanged();
  void ParentColorChanged();

  VCL_MESSAGE(TControl, CM_PARENTFONTCHANGED, CMParentFontChanged)
  VCL_MESSAGE(TControl, CM_PARENTCOLORCHANGED, CMParentColorChanged)
  VCL_MESSAGE(TControl, WM_LBUTTONDOWN, WMLButtonDown)
  VCL_MESSAGE(TControl, WM_LBUTTONUP, WMLButtonUp)
  VCL_MESSAGE(TControl, WM_LBUTTONDBLCLK, WMLButtonDblClk)
  VCL_MESSAGE(TControl, WM_RBUTTONDOWN, WMRButtonDown)
  VCL_MESSAGE(TControl, WM_RBUTTONUP, WMRButtonUp)
  VCL_MESSAGE(TControl, WM_MOUSEMOVE, WMMouseMove)

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool mouseDown_ = false;
  void SetVisibleFlag(bool v) { visible_ = v; }

 private:
  friend class TWinControl;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  AnsiString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  AnsiString text_;
  TPopupMenu* popupMenu_ = nullptr;
  bool fontChanging_ = false;

  void FontChange(TObject* sender);

 protected:
  void Notification(TComponent* component, TOperation operation) override;
};

class TWinControl : public TControl {
  VCL_CLASS(TWinControl, TControl)
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(const TControl* control) const;
  // The child control (visible, not necessarily windowed) under p, or nullptr.
  TControl* ControlAtPos(TPoint p, bool allowDisabled = false) const;

  // The window handle, created with the peer on first need.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  void HandleNeeded() { Handle(); }
  virtual void CreateParams(TCreateParams& params);
  // The window-class name FindWindow looks for.
  const AnsiString& WinClassName() const { return winClassName_; }

  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  virtual bool CanFocus() const;
  void SetFocus();
  bool Focused() const;
  // The next control in tab order after current (wrapping), or nullptr.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent) const;
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  // The windowed descendants in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;

  // Lays the aligned children out in the client area: top, bottom, left,
  // right, then client, each group by position.
  void Realign();
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();

  void SetBounds(int left, int top, int width, int height) override;
  void Invalidate() override;
  void Update() override;
  // Paints now what is invalid of the control's window, as UpdateWindow does.
  void PaintPending();
  // What WM_GETDLGCODE answers: the special keys the control handles itself.
  virtual UINT DlgCode() const { return 0; }

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // Paints the window's own face (the background is filled already).
  virtual void PaintWindow(TCanvas& canvas);
  // Paints the graphic children in z-order.
  void PaintControls(TCanvas& canvas);
  // The parts of the window drawn over its children (a scrolling window's
  // border and scroll bars), in the control's coordinates, and their
  // painting. The window layer keeps them above the children's windows and
  // sends the mouse presses on them to this control.
  virtual std::vector<TRect> FrameRects() const { return {}; }
  virtual void PaintFrame(TCanvas& canvas) {}
  // A child moved or changed size (after the change).
  virtual void ChildBoundsChanged(TControl* child) {}
  qt::TPeer* Peer() const { return peer_.get(); }
  // The peer reports what the person did.
  void PeerResized(int width, int height);
  void PeerMoved(int left, int top);

  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  // The control's own handling of a key and of a character that no one
  // stopped (an edit moves its caret, inserts the character).
  virtual void DefaultKeyDown(Word key, TShiftState shift) {}
  virtual void DefaultChar(char ch) {}

 protected:
  virtual void CreateHandle();
  virtual void DestroyHandle();
  virtual void AlignControls(TRect& rect);
  void Changed() override;
  void Resize() override;
  virtual void DoEnter();
  virtual void DoExit();
  // The form's preview, then this control's event; true when stopped.
  bool DoKeyDown(TMessage& message);
  bool DoKeyUp(TMessage& message);
  bool DoKeyPress(TMessage& message);
  // Sends the message to every child; stops at the first that answers.
  void Broadcast(TMessage& message);

  VCL_MESSAGE(TWinControl, WM_KEYDOWN, WMKeyDown)
  VCL_MESSAGE(TWinControl, WM_KEYUP, WMKeyUp)
  VCL_MESSAGE(TWinControl, WM_CHAR, WMChar)
  VCL_MESSAGE(TWinControl, WM_GETDLGCODE, WMGetDlgCode)
  VCL_MESSAGE(TWinControl, CM_DIALOGKEY, CMDialogKey)
  VCL_MESSAGE(TWinControl, CM_DIALOGCHAR, CMDialogChar)
  VCL_MESSAGE(TWinControl, CM_ENTER, CMEnter)
  VCL_MESSAGE(TWinControl, CM_EXIT, CMExit)
  VCL_MESSAGE(TWinControl, WM_SETFOCUS, WMSetFocus)
  VCL_MESSAGE(TWinControl, WM_KILLFOCUS, WMKillFocus)
  VCL_MESSAGE(TWinControl, WM_PAINT, WMPaint)
  VCL_MESSAGE(TWinControl, WM_SIZE, WMSize)
  VCL_MESSAGE(TWinControl, WM_MOVE, WMMove)
  VCL_MESSAGE(TWinControl, WM_SETTEXT, WMSetText)
  VCL_MESSAGE(TWinControl, WM_GETTEXTLENGTH, WMGetTextLength)
  // A window that does not scroll hands the wheel to its parent.
  VCL_MESSAGE(TWinControl, WM_MOUSEWHEEL, WMMouseWheel)

  std::vector<TControl*> controls_;  // z-order, bottom first
  std::vector<TWinControl*> tabList_;
  std::unique_ptr<qt::TPeer> peer_;

 private:
  friend class TControl;
  // DoKeyDown and DoKeyUp: the form's preview, then handler on this control.
  bool DoKey(TMessage& message, void (TWinControl::*handler)(Word& key, TShiftState shift));
  HWND handle_ = 0;
  bool tabStop_ = false;
  int alignDisabled_ = 0;
  bool realigning_ = false;
  bool peerMoving_ = false;  // the window system moved the window: nothing to sync back
  AnsiString winClassName_;
  TRect lastClient_;
};

// A windowed control that paints itself on its Canvas in Paint.
class TCustomControl : public TWinControl {
  VCL_CLASS(TCustomControl, TWinControl)
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  // Drawing goes to the window while it paints.
  TCanvas* Canvas() { return canvas_.get(); }
  void PaintWindow(TCanvas& canvas) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TCanvas> canvas_;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
  VCL_CLASS(TGraphicControl, TControl)
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() { return canvas_.get(); }
  void PaintControl(TCanvas& canvas) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TCanvas> canvas_;
};

// Control painting helpers shared by the controls.
void FillBackground(TCanvas& canvas, const TRect& r, TColor color);

// A control of class T made by code: named, owned, placed on its parent
// within the given bounds.
template <class T>
T* PlaceControl(TComponent* Owner, TWinControl* Parent, const AnsiString& Name, int Left, int Top, int Width,
                int Height) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

}  // namespace vcl
