#include "platform/vcl/qt/Peer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Hints.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/CanvasDevice.h"
#include "platform/vcl/qt/KeptMenuItems.h"
#include "platform/vcl/qt/MenuPopup.h"
#include "platform/vcl/qt/QtText.h"

namespace vcl::qt {

namespace {

Word ToVirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return Word('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return Word('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return Word(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    default:
      return 0;
  }
}

TShiftState ToShift(Qt::KeyboardModifiers m) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s.Include(ssShift);
  if (m & Qt::ControlModifier) s.Include(ssCtrl);
  if (m & Qt::AltModifier) s.Include(ssAlt);
  return s;
}

// Exceptions never cross Qt: they go to the application's handler.
template <class F>
void Guarded(TObject* sender, F&& f) {
  try {
    f();
  } catch (...) {
    try {
      Application->HandleException(sender);
    } catch (...) {
    }
  }
}

// The control that takes the keys of a widget: the form's active control.
TWinControl* KeyTarget(TWinControl* control) {
  TCustomForm* form = GetParentForm(control);
  if (form != nullptr && form->ActiveControl() != nullptr) return form->ActiveControl();
  return control;
}

void KeyPress(TWinControl* control, QKeyEvent* e) {
  Guarded(control, [&] {
    TWinControl* target = KeyTarget(control);
    Word vk = ToVirtualKey(e->key());
    TShiftState shift = ToShift(e->modifiers());
    if (e->key() == Qt::Key_Backtab) shift.Include(ssShift);
    bool consumed = vk != 0 && DeliverKeyDown(target, vk, shift, false);
    if (consumed || !ControlExists(target)) return;
    QString text = e->text();
    char ch = vk != 0 ? KeyToChar(vk, shift) : 0;
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F &&
        !shift.Contains(ssCtrl)) {
      for (char b : FromQString(text, target->Font()->CodePage())) DeliverChar(target, b);
    } else if (ch != 0) {
      DeliverChar(target, ch);
    }
    DeliverPostedMessages();
  });
}

void SendMouse(TWinControl* control, UINT msg, QMouseEvent* e, TControl*& captured, bool toChildren = true) {
  Guarded(control, [&] {
    QPoint pos = e->position().toPoint();
    TControl* target = control;
    if (!toChildren) {
      captured = nullptr;
    } else if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
      TControl* child = control->ControlAtPos({pos.x(), pos.y()});
      if (child != nullptr && dynamic_cast<TWinControl*>(child) == nullptr) target = child;
      captured = target;
    } else if (captured != nullptr && ControlExists(captured)) {
      target = captured;
    }
    if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) captured = nullptr;
    if (target != control) pos -= QPoint(target->Left(), target->Top());
    SetKeyboardShiftState(ToShift(e->modifiers()));
    target->Perform(msg, 0, MakeLParam(Word(SmallInt(pos.x())), Word(SmallInt(pos.y()))));
    SetKeyboardShiftState({});
    DeliverPostedMessages();
  });
}

// The widget of every windowed control.
class TControlWidget : public QWidget {
 public:
  TControlWidget(TPeer* peer, QWidget* parent) : QWidget(parent), peer_(peer) {
    setFocusPolicy(Qt::ClickFocus);
    // Every paint fills the whole widget first: what lies under it need
    // not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(false);
  }
  TPeer* peer_;
  TControl* captured_ = nullptr;

 protected:
  bool event(QEvent* e) override {
    // Tab and Backtab would move Qt's focus; shortcuts would run Qt's
    // actions. The control's own key path decides instead.
    if (e->type() == QEvent::KeyPress) {
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
      e->accept();
      return true;
    }
    if (e->type() == QEvent::ToolTip) return ShowHint(static_cast<QHelpEvent*>(e));
    return QWidget::event(e);
  }
  // The control's hint as CM_HINTSHOW gives it (per cell in a grid); the
  // pointer may move within its rectangle before it is asked again.
  bool ShowHint(QHelpEvent* e) {
    TWinControl* c = peer_->Control();
    bool allowed = c->ShowHint() || (c->ParentShowHint() && Application->ShowHint);
    THintInfo info;
    bool show = false;
    Guarded(c, [&] { show = allowed && GetControlHint(c, Point(e->pos().x(), e->pos().y()), info); });
    if (!show || !ControlExists(c)) {
      QToolTip::hideText();
      return true;
    }
    TPoint origin = c->ClientOrigin();
    QPoint at = mapToGlobal(QPoint(info.HintPos.x - origin.x, info.HintPos.y - origin.y));
    QRect area(info.CursorRect.Left, info.CursorRect.Top, info.CursorRect.Width(), info.CursorRect.Height());
    QToolTip::showText(at, ToQString(info.HintStr, c->Font()->CodePage()), this, area);
    return true;
  }
  void paintEvent(QPaintEvent*) override {
    TWinControl* c = peer_->Control();
    QPainter p(this);
    TCanvas canvas;
    auto dev = std::make_unique<TCanvasDevice>();
    dev->external = &p;
    canvas.SetDevice(std::move(dev));
    canvas.Font()->Assign(c->Font());
    Guarded(c, [&] {
      FillBackground(canvas, Rect(0, 0, width(), height()), c->Color());
      c->PaintWindow(canvas);
      if (ControlExists(c)) c->PaintControls(canvas);
    });
  }
  void keyPressEvent(QKeyEvent* e) override { KeyPress(peer_->Control(), e); }
  void keyReleaseEvent(QKeyEvent* e) override {
    Word vk = ToVirtualKey(e->key());
    TWinControl* c = peer_->Control();
    if (vk != 0) Guarded(c, [&] { DeliverKeyUp(KeyTarget(c), vk, ToShift(e->modifiers())); });
  }
  void inputMethodEvent(QInputMethodEvent* e) override {
    TWinControl* c = peer_->Control();
    Guarded(c, [&] {
      TWinControl* target = KeyTarget(c);
      for (char b : FromQString(e->commitString(), target->Font()->CodePage())) DeliverChar(target, b);
    });
  }
  void mousePressEvent(QMouseEvent* e) override {
    SendMouse(peer_->Control(), e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, e,
              captured_);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    SendMouse(peer_->Control(), e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP, e, captured_);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) SendMouse(peer_->Control(), WM_LBUTTONDBLCLK, e, captured_);
  }
  void mouseMoveEvent(QMouseEvent* e) override { SendMouse(peer_->Control(), WM_MOUSEMOVE, e, captured_); }
  void wheelEvent(QWheelEvent* e) override {
    // Notches of 120, as the platform counts them; the control (or its
    // parents) scrolls.
    int delta = e->angleDelta().y();
    if (delta == 0) return e->ignore();
    TWinControl* c = peer_->Control();
    QPoint global = e->globalPosition().toPoint();
    Guarded(c, [&] {
      c->Perform(WM_MOUSEWHEEL, WPARAM(DWORD(Word(SmallInt(std::clamp(delta, -32768, 32767)))) << 16),
                 MakeLParam(Word(SmallInt(global.x())), Word(SmallInt(global.y()))));
      DeliverPostedMessages();
    });
  }
  void focusInEvent(QFocusEvent*) override {
    TWinControl* c = peer_->Control();
    if (peer_->Syncing()) return;
    Guarded(c, [&] { c->Perform(WM_SETFOCUS); });
  }
};

// The frame of a control that is drawn over its children (the border and
// scroll bars of a scrolling window): a widget masked to the frame, kept
// above the children's widgets; presses on it go to the control itself.
class TFrameWidget : public QWidget {
 public:
  TFrameWidget(TPeer* peer, QWidget* parent) : QWidget(parent), peer_(peer) { setFocusPolicy(Qt::NoFocus); }
  TPeer* peer_;
  TControl* captured_ = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    TWinControl* c = peer_->Control();
    QPainter p(this);
    TCanvas canvas;
    auto dev = std::make_unique<TCanvasDevice>();
    dev->external = &p;
    canvas.SetDevice(std::move(dev));
    canvas.Font()->Assign(c->Font());
    Guarded(c, [&] { c->PaintFrame(canvas); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    SendMouse(peer_->Control(), e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, e,
              captured_, false);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    SendMouse(peer_->Control(), e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP, e, captured_,
              false);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) SendMouse(peer_->Control(), WM_LBUTTONDBLCLK, e, captured_, false);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    SendMouse(peer_->Control(), WM_MOUSEMOVE, e, captured_, false);
  }
};

// A form's menu bar. Shown, Qt's bar lays its items out at the resize event
// it is sent first and again at the show event right after it; with nothing
// in between, the second would measure every caption again to the same
// places, so it is left out.
class TFormMenuBar : public QMenuBar {
 public:
  using QMenuBar::QMenuBar;

 protected:
  bool event(QEvent* e) override {
    const bool laidOut = laidOut_;
    laidOut_ = false;
    if (e->type() == QEvent::Show && laidOut) return QWidget::event(e);
    return QMenuBar::event(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QMenuBar::resizeEvent(e);
    laidOut_ = !isVisible();
  }

 private:
  bool laidOut_ = false;  // laid out by the resize event of a show, nothing since
};

// The top-level window of a form: its menu bar over its client area.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TPeer* peer, QWidget* parent, Qt::WindowFlags flags)
      : QWidget(parent, flags), peer_(peer) {
    setFocusPolicy(Qt::StrongFocus);
  }
  TPeer* peer_;
  QMenuBar* menuBar = nullptr;
  TControlWidget* client = nullptr;
  int menuGeneration = -1;
  // A rebuild of the bar is queued: it brings the bar up to date with every
  // change made before it runs, so further changes queue nothing more.
  bool menuRebuildQueued = false;
  // What the menu bar was last built from: the menu, its owner drawing,
  // the form's font and, of each visible top-level item, the item, its
  // caption and whether it opens a menu. Equal again, only the items'
  // enabling needs refreshing (the menus fill themselves as they open).
  struct TBarItem {
    const TMenuItem* item;
    AnsiString caption;
    bool opens;
    bool operator==(const TBarItem&) const = default;
  };
  const TMainMenu* barMenu = nullptr;
  bool barOwnerDraw = false;
  QFont barFont;
  std::vector<TBarItem> barItems;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      KeyPress(peer_->Control(), static_cast<QKeyEvent*>(e));
      return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
      e->accept();
      return true;
    }
    return QWidget::event(e);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the form decides, and hides its window itself
    TWinControl* c = peer_->Control();
    Guarded(c, [&] { c->Perform(WM_CLOSE); });
  }
  void resizeEvent(QResizeEvent*) override {
    // A shown bar counts while the window itself is hidden too.
    int mh = menuBar != nullptr && !menuBar->isHidden() ? menuBar->sizeHint().height() : 0;
    if (menuBar != nullptr) menuBar->setGeometry(0, 0, width(), mh);
    client->setGeometry(0, mh, width(), height() - mh);
    if (peer_->Syncing() || !isWindow()) return;
    TWinControl* c = peer_->Control();
    Guarded(c, [&] { c->PeerResized(width(), height() - mh); });
  }
  void moveEvent(QMoveEvent*) override {
    if (peer_->Syncing()) return;
    TWinControl* c = peer_->Control();
    Guarded(c, [&] { c->PeerMoved(x(), y()); });
  }
  void focusInEvent(QFocusEvent*) override {
    if (peer_->Syncing()) return;
    auto* form = static_cast<TCustomForm*>(peer_->Control());
    Guarded(form, [&] {
      if (form->Visible()) form->Activate();
    });
  }
};

class TFormPeer : public TPeer {
 public:
  TFormPeer(TCustomForm* form, TFormWindow* window) : TPeer(form, nullptr, nullptr), window_(window) {}
  void Sync() override {
    ++syncing_;
    auto* form = static_cast<TCustomForm*>(control_);
    window_->setWindowTitle(ToQString(form->Caption(), 0));
    window_->setEnabled(form->Enabled());
    int mh = window_->menuBar != nullptr ? window_->menuBar->sizeHint().height() : 0;
    window_->move(form->Left(), form->Top());
    window_->resize(std::max(1, form->ClientWidth()), std::max(1, form->ClientHeight() + mh));
    // Qt counts a window as modal from its show to its hide by the modality
    // it has at that moment: a modality dropped before the hide would leave
    // the window on Qt's modal list and every other window blocked to the
    // mouse. So the window is hidden first and the modality set while hidden.
    // While its OnShow runs, a form's window stays hidden.
    const bool shown = form->Visible() && !form->FormState.Contains(fsShowing);
    if (!shown && window_->isVisible()) window_->setVisible(false);
    if (!window_->isVisible())
      window_->setWindowModality(form->FormState.Contains(fsModal) ? Qt::ApplicationModal : Qt::NonModal);
    if (shown && !window_->isVisible()) window_->setVisible(true);
    window_->update();
    client_->update();
    --syncing_;
  }
  TFormWindow* window_;
};

}  // namespace

// ---------------------------------------------------------------------------

TPeer::TPeer(TWinControl* control, QWidget* widget, QWidget* client)
    : control_(control), widget_(widget), client_(client) {}

TPeer::~TPeer() {
  // Children's widgets belong to their own peers, which are gone by now.
  delete widget_;
}

void TPeer::Sync() {
  ++syncing_;
  TWinControl* c = control_;
  widget_->setGeometry(c->Left(), c->Top(), c->Width(), c->Height());
  widget_->setEnabled(c->Enabled());
  widget_->setVisible(c->Visible());
  const bool showHint = c->ShowHint() || (c->ParentShowHint() && Application->ShowHint);
  const UINT codePage = c->Font()->CodePage();
  if (!tipSet_ || showHint != tipShown_ || codePage != tipCodePage_ || c->Hint() != tipHint_) {
    widget_->setToolTip(showHint && !c->Hint().empty() ? ToQString(GetShortHint(c->Hint()), codePage)
                                                       : QString());
    tipSet_ = true;
    tipShown_ = showHint;
    tipCodePage_ = codePage;
    tipHint_ = c->Hint();
  }
  // A hint stays up for the application's hint-hide pause.
  widget_->setToolTipDuration(Application != nullptr ? std::max(1, Application->HintHidePause) : -1);
  const Qt::CursorShape cursor = c->Cursor() == crIBeam       ? Qt::IBeamCursor
                                 : c->Cursor() == crHandPoint ? Qt::PointingHandCursor
                                 : c->Cursor() == crHourGlass ? Qt::WaitCursor
                                                              : Qt::ArrowCursor;
  if (cursor != cursorShape_) {
    widget_->setCursor(cursor);
    cursorShape_ = cursor;
  }
  widget_->update();
  --syncing_;
  SyncFrame();
}

void TPeer::SyncFrame() {
  std::vector<TRect> rects = control_->FrameRects();
  if (rects.empty()) {
    if (frame_ != nullptr) frame_->hide();
    return;
  }
  if (frame_ == nullptr) frame_ = new TFrameWidget(this, client_);
  QRegion mask;
  for (const TRect& r : rects) mask += QRect(r.Left, r.Top, r.Width(), r.Height());
  frame_->setGeometry(0, 0, client_->width(), client_->height());
  frame_->setMask(mask);
  frame_->raise();
  frame_->show();
  frame_->update();
}

void TPeer::Invalidate() {
  widget_->update();
  if (client_ != widget_) client_->update();
  if (frame_ != nullptr) frame_->update();
}

void TPeer::Update() {
  Invalidate();
  if (widget_->isVisible()) widget_->repaint();
}

void TPeer::PaintPending() {
  // A window's invalid regions are painted on its pending update request.
  if (widget_->isVisible()) QCoreApplication::sendPostedEvents(widget_->window(), QEvent::UpdateRequest);
}

void TPeer::SetFocus() {
  ++syncing_;
  client_->setFocus(Qt::OtherFocusReason);
  --syncing_;
}

namespace {

// The application's hint pause (Application->HintPause, in milliseconds)
// before a hint shows, over the application's own style. Menu bar items
// are drawn from kept pixels where they can be.
//
// Every menu bar makes the icon of its extension button when it is made,
// and the style builds that icon anew each time: the tool-bar extension
// icons asked without an option, which depend only on the application's
// direction and icon theme, are made once for each of those.
class THintPauseStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay && Application != nullptr) return std::max(0, Application->HintPause);
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                   const QWidget* widget) const override {
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        element == CE_MenuBarItem && item != nullptr && p != nullptr)
      return DrawMenuBarItem(*p, this, *item, [&] { QProxyStyle::drawControl(element, option, p, widget); });
    QProxyStyle::drawControl(element, option, p, widget);
  }
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    const bool extension =
        icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton;
    if (!extension || option != nullptr) return QProxyStyle::standardIcon(icon, option, widget);
    const bool rtl = QGuiApplication::isRightToLeft();
    const QString theme = QIcon::themeName();
    for (const TMadeIcon& made : made_)
      if (made.Icon == icon && made.RightToLeft == rtl && made.Theme == theme) return made.Made;
    QIcon result = QProxyStyle::standardIcon(icon, option, widget);
    if (made_.size() >= 16) made_.clear();  // themes rarely change
    made_.push_back({icon, rtl, theme, result});
    return result;
  }

 private:
  struct TMadeIcon {
    StandardPixmap Icon;
    bool RightToLeft;
    QString Theme;
    QIcon Made;
  };
  mutable std::vector<TMadeIcon> made_;
};

void InstallHintPauseStyle() {
  static bool installed = false;
  if (installed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  installed = true;
  QApplication::setStyle(new THintPauseStyle(QApplication::style()->name()));
}

}  // namespace

std::unique_ptr<TPeer> CreatePeer(TWinControl* control, const TCreateParams& params) {
  EnsureApplication();
  InstallHintPauseStyle();
  if (auto* form = As<TCustomForm>(control)) {
    Qt::WindowFlags flags = Qt::Window;
    if (form->BorderStyle() == bsDialog) flags = Qt::Dialog;
    if (form->BorderStyle() == bsNone) flags |= Qt::FramelessWindowHint;
    if (form->BorderStyle() == bsToolWindow || form->BorderStyle() == bsSizeToolWin) flags = Qt::Tool;
    if (form->FormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    // A window of another of our forms stays over it; any other parent
    // (the host's window, the application) leaves it top-level.
    QWidget* owner = nullptr;
    if (TWinControl* p = FindControl(params.WndParent); p != nullptr && p->Peer() != nullptr && p != control)
      owner = p->Peer()->Widget();
    auto peer = std::make_unique<TFormPeer>(form, nullptr);
    auto* window = new TFormWindow(peer.get(), owner, flags);
    window->client = new TControlWidget(peer.get(), window);
    peer->window_ = window;
    peer->Bind(window, window->client);
    return peer;
  }
  QWidget* parent = control->Parent() != nullptr && control->Parent()->Peer() != nullptr
                        ? control->Parent()->Peer()->ClientWidget()
                        : nullptr;
  auto peer = std::make_unique<TPeer>(control, nullptr, nullptr);
  auto* w = new TControlWidget(peer.get(), parent);
  if (parent == nullptr && (params.Style & WS_POPUP) != 0) {
    // A floating pop-up: placed in screen coordinates, over the forms.
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    flags |= (params.ExStyle & WS_EX_TOOLWINDOW) != 0 ? Qt::Tool : Qt::Popup;
    if ((params.ExStyle & WS_EX_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
    if ((params.ExStyle & WS_EX_NOACTIVATE) != 0) {
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      w->setFocusPolicy(Qt::NoFocus);
    }
  }
  peer->Bind(w, w);
  // The parent's frame stays above its new child.
  if (parent != nullptr) control->Parent()->Peer()->SyncFrame();
  return peer;
}

// ---------------------------------------------------------------------------
// Menus

namespace {

QString MenuText(const TMenuItem* item) {
  QString text = ToQString(item->Caption(), 0);
  if (item->ShortCut() != 0) text += QChar('\t') + ToQString(ShortCutToText(item->ShortCut()), 0);
  return text;
}

// An owner-drawn item's action text carries the item after a private-use
// mark, so that the style can find the item from what it is asked to
// measure and draw; the text before it keeps the "&" for the keyboard.
const QChar ItemMark(0xE000);

QString Marked(const QString& text, const TMenu* menu, const TMenuItem* item) {
  if (menu == nullptr || !menu->OwnerDraw) return text;
  return text + ItemMark + QString::number(quintptr(item), 16);
}

TMenuItem* MarkedItem(const QString& text) {
  qsizetype at = text.lastIndexOf(ItemMark);
  if (at < 0) return nullptr;
  bool ok = false;
  quintptr value = text.mid(at + 1).toULongLong(&ok, 16);
  auto* item = reinterpret_cast<TMenuItem*>(value);
  return ok && MenuItemExists(item) ? item : nullptr;
}

// Measures and paints the items of owner-drawn menus through the items'
// MeasureItem and DrawItem; everything else is the application's style.
class TOwnerDrawStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                         const QWidget* widget) const override {
    if (type == CT_MenuItem || type == CT_MenuBarItem) {
      if (auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
        if (TMenuItem* item = MarkedItem(mi->text)) {
          int width = 0, height = 0;
          TCanvas canvas;
          canvas.Font()->Assign(Screen->MenuFont());
          Guarded(item, [&] { item->MeasureItem(&canvas, width, height); });
          return QSize(width, height);
        }
      }
    }
    return QProxyStyle::sizeFromContents(type, opt, size, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                   const QWidget* widget) const override {
    if (element == CE_MenuItem || element == CE_MenuBarItem) {
      if (auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
        if (TMenuItem* item = MarkedItem(mi->text)) {
          bool enabled = (opt->state & State_Enabled) && item->Enabled() && !item->IsLine();
          bool selected = enabled && ((opt->state & State_Selected) || (opt->state & State_Sunken));
          QRect r = opt->rect;
          p->save();
          {
            TCanvas canvas;
            auto dev = std::make_unique<TCanvasDevice>();
            dev->external = p;
            canvas.SetDevice(std::move(dev));
            canvas.Font()->Assign(Screen->MenuFont());
            Guarded(item, [&] {
              item->DrawItem(&canvas, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), selected);
            });
          }
          p->restore();
          // The submenu arrow stays the menu's own, as on the platform.
          if (element == CE_MenuItem && mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
            int cx = r.right() - 8, cy = r.center().y();
            p->save();
            p->setPen(Qt::NoPen);
            p->setBrush(ToQColor(selected ? clHighlightText : clMenuText));
            p->drawPolygon(QPolygon({QPoint(cx - 2, cy - 4), QPoint(cx - 2, cy + 4), QPoint(cx + 2, cy)}));
            p->restore();
          }
          return;
        }
      }
    }
    // Around owner-drawn items the bar has the colour of a plain item.
    if (element == CE_MenuBarEmptyArea) {
      p->fillRect(opt->rect, ToQColor(clBtnFace));
      return;
    }
    QProxyStyle::drawControl(element, opt, p, widget);
  }
};

QStyle* OwnerDrawStyle() {
  static QPointer<TOwnerDrawStyle> style;
  if (style.isNull()) {
    style = new TOwnerDrawStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

QPointer<QMenu> lastPopup;

// Runs the item's click from the loop, if the item still exists in the menu.
void DeferClick(TMenu* menu, TMenuItem* item) {
  QPointer<QObject> guard(QCoreApplication::instance());
  QTimer::singleShot(0, [menu, item] {
    std::function<bool(TMenuItem*)> contains = [&](TMenuItem* root) {
      for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i) == item || contains(root->Items(i))) return true;
      return false;
    };
    bool alive = false;
    for (int i = 0; i < Screen->FormCount() && !alive; ++i)
      if (Screen->Forms(i)->Menu() == menu) alive = true;
    for (int i = 0; i < Screen->FormCount() && !alive; ++i)
      for (int k = 0; k < Screen->Forms(i)->ComponentCount() && !alive; ++k)
        if (Screen->Forms(i)->Components(k) == menu) alive = true;
    if (!alive || !contains(menu->Items())) return;
    Guarded(item, [&] {
      item->Click();
      DeliverPostedMessages();
    });
  });
}

void FillMenu(QMenu* qmenu, TMenu* menu, TMenuItem* parent) {
  qmenu->clear();
  if (menu->OwnerDraw) qmenu->setStyle(OwnerDrawStyle());
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      // An owner-drawn line is an item that cannot be chosen, drawn by its owner.
      if (menu->OwnerDraw)
        qmenu->addAction(Marked(QString(), menu, item))->setEnabled(false);
      else
        qmenu->addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = qmenu->addMenu(Marked(MenuText(item), menu, item));
      sub->setEnabled(item->Enabled());
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, menu, item] {
        Guarded(item, [&] {
          item->Click();
          FillMenu(sub, menu, item);
        });
      });
      continue;
    }
    QAction* a = qmenu->addAction(Marked(MenuText(item), menu, item));
    a->setEnabled(item->Enabled());
    if (item->Checked() || item->RadioItem) {
      a->setCheckable(true);
      a->setChecked(item->Checked());
    }
    if (item->Default) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    QObject::connect(a, &QAction::triggered, a, [menu, item] { DeferClick(menu, item); });
  }
}

// A menu of the bar, filled when its entry is first pointed at, when it is
// first measured (the bar places an opening menu by its size) or when it
// opens, not when the bar is built: most of a window's menus are never
// opened, and an opening one is filled again anyway after its item's click.
// (The bar's overflow menu places a submenu by its first entry, after
// pointing at it.)
class TBarMenu : public QMenu {
 public:
  TBarMenu(const QString& title, QWidget* parent, TMenu* menu, TMenuItem* item)
      : QMenu(title, parent), menu_(menu), item_(item) {
    QObject::connect(menuAction(), &QAction::hovered, this, [this] { FillOnce(); });
  }
  QSize sizeHint() const override {
    const_cast<TBarMenu*>(this)->FillOnce();
    return QMenu::sizeHint();
  }
  void FillOnce() {
    if (!filled_) Fill();
  }
  void Fill() {
    filled_ = true;
    FillMenu(this, menu_, item_);
  }

 private:
  TMenu* menu_;
  TMenuItem* item_;
  bool filled_ = false;
};

}  // namespace

QMenuBar* FormMenuBar(TPeer* peer) {
  auto* fp = dynamic_cast<TFormPeer*>(peer);
  return fp != nullptr ? fp->window_->menuBar : nullptr;
}

void RebuildMenuBar(TPeer* peer) {
  auto* fp = dynamic_cast<TFormPeer*>(peer);
  if (fp == nullptr) return;
  auto* form = static_cast<TCustomForm*>(fp->Control());
  TFormWindow* w = fp->window_;
  TMainMenu* menu = form->Menu();
  if (menu == nullptr || menu->Items()->Count() == 0) {
    delete w->menuBar;
    w->menuBar = nullptr;
    w->barMenu = nullptr;
    w->barItems.clear();
  } else {
    if (w->menuBar == nullptr) {
      w->menuBar = new TFormMenuBar(w);
      w->menuBar->setNativeMenuBar(false);
    }
    QMenuBar* bar = w->menuBar;
    std::vector<TFormWindow::TBarItem> items;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      const TMenuItem* item = menu->Items()->Items(i);
      if (item->Visible()) items.push_back({item, item->Caption(), item->Count() > 0});
    }
    const QFont font = ToQFont(*form->Font());
    const QList<QAction*> actions = bar->actions();
    if (w->barMenu == menu && w->barOwnerDraw == menu->OwnerDraw && w->barFont == font &&
        w->barItems == items && actions.size() == qsizetype(items.size())) {
      // The same bar: its items' enabling is brought up to date in place (a
      // menu's own, which its entry follows, as the bar was built with).
      for (size_t i = 0; i < items.size(); ++i) {
        QAction* a = actions[qsizetype(i)];
        if (QMenu* sub = a->menu())
          sub->setEnabled(items[i].item->Enabled());
        else
          a->setEnabled(items[i].item->Enabled());
      }
      w->menuGeneration = menu->Generation();
      return;
    }
    w->barMenu = menu;
    w->barOwnerDraw = menu->OwnerDraw;
    w->barFont = font;
    w->barItems = std::move(items);
    bar->clear();
    bar->setFont(font);
    if (menu->OwnerDraw)
      bar->setStyle(OwnerDrawStyle());
    else if (bar->style() == OwnerDrawStyle())
      bar->setStyle(QApplication::style());
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* item = menu->Items()->Items(i);
      if (!item->Visible()) continue;
      if (item->Count() == 0) {
        QAction* a = bar->addAction(Marked(ToQString(item->Caption(), 0), menu, item));
        a->setEnabled(item->Enabled());
        QObject::connect(a, &QAction::triggered, a, [menu, item] { DeferClick(menu, item); });
        continue;
      }
      // As QMenuBar::addMenu makes it, but filled when needed.
      auto* sub = new TBarMenu(Marked(ToQString(item->Caption(), 0), menu, item), bar, menu, item);
      bar->addAction(sub->menuAction());
      sub->setEnabled(item->Enabled());
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, item] {
        Guarded(item, [&] {
          item->Click();
          sub->Fill();
        });
      });
    }
    // The window's resize below places the bar: shown before it has been
    // sized, the bar would first be laid out at a size of its own.
    if (!bar->testAttribute(Qt::WA_Resized)) bar->resize(w->width(), bar->height());
    bar->show();
  }
  w->menuGeneration = menu != nullptr ? menu->Generation() : -1;
  fp->Sync();
  QResizeEvent re(w->size(), w->size());
  QCoreApplication::sendEvent(w, &re);
}

void MenuChanged(TMenu* menu) {
  if (QCoreApplication::instance() == nullptr || !Is<TMainMenu>(menu)) return;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->Menu() != menu || f->Peer() == nullptr) continue;
    auto* window = static_cast<TFormWindow*>(f->Peer()->Widget());
    if (window->menuRebuildQueued) continue;
    window->menuRebuildQueued = true;
    QPointer<QWidget> w = window;
    // The rebuild looks at the form's menu as it is when it runs: a menu
    // given to the form meanwhile built the bar then (SetMenu), and what
    // changed in it since is brought up to date now.
    QTimer::singleShot(0, [w, f] {
      if (w.isNull()) return;
      static_cast<TFormWindow*>(w.data())->menuRebuildQueued = false;
      if (!ControlExists(f) || f->Peer() == nullptr || f->Peer()->Widget() != w.data()) return;
      TMainMenu* current = f->Menu();
      if (current != nullptr && static_cast<TFormWindow*>(w.data())->menuGeneration != current->Generation())
        RebuildMenuBar(f->Peer());
    });
  }
}

void ShowPopupMenu(TPopupMenu* menu, int x, int y) {
  EnsureApplication();
  auto* q = new QMenu();
  q->setAttribute(Qt::WA_DeleteOnClose);
  FillMenu(q, menu, menu->Items());
  lastPopup = q;
  q->popup(QPoint(x, y));
}

std::unique_ptr<TBitmap> GrabPopupMenu() {
  auto bmp = std::make_unique<TBitmap>();
  QCoreApplication::processEvents();
  if (lastPopup.isNull() || !lastPopup->isVisible()) return bmp;
  QImage img = lastPopup->grab().toImage().convertToFormat(QImage::Format_RGB32);
  bmp->SetSize(img.width(), img.height());
  bmp->Image().image = img;
  return bmp;
}

void ClosePopupMenu() {
  if (!lastPopup.isNull()) lastPopup->close();
  QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Loop

void SchedulePostedMessages() {
  static bool scheduled = false;
  if (scheduled) return;
  scheduled = true;
  QTimer::singleShot(0, [] {
    scheduled = false;
    DeliverPostedMessages();
  });
}

void WakeUp() {
  if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

void RunLoopUntil(const std::function<bool()>& done) {
  EnsureApplication();
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    DeliverPostedMessages();
  }
}

std::unique_ptr<TBitmap> GrabWindow(TPeer* peer) {
  auto bmp = std::make_unique<TBitmap>();
  if (peer == nullptr) return bmp;
  QCoreApplication::processEvents();
  QImage img = peer->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  bmp->SetSize(img.width(), img.height());
  bmp->Image().image = img;
  return bmp;
}

}  // namespace vcl::qt
