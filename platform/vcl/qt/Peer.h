// The Qt peer of a windowed control: a widget that mirrors the control's
// state and turns what the person does into the control's messages.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/vcl/Controls.h"

class QMenuBar;

namespace vcl::qt {

class TPeer {
 public:
  TPeer(TWinControl* control, QWidget* widget, QWidget* client);
  virtual ~TPeer();
  TWinControl* Control() const { return control_; }
  QWidget* Widget() const { return widget_; }
  // Where the children's widgets go.
  QWidget* ClientWidget() const { return client_; }
  // Mirrors bounds, visibility, enabling, caption, hint and cursor.
  virtual void Sync();
  void Invalidate();
  void Update();
  // Paints now what is invalid in the widget's window; nothing when nothing is.
  void PaintPending();
  void SetFocus();
  void Bind(QWidget* widget, QWidget* client) {
    widget_ = widget;
    client_ = client;
  }
  // True while the peer itself changes the widget (no echo to the control).
  bool Syncing() const { return syncing_ > 0; }
  // Shows the control's frame (its FrameRects) above the children's widgets.
  void SyncFrame();
  // Puts the widget just below sibling's among their parent's children.
  void StackUnder(const TPeer& sibling) { widget_->stackUnder(sibling.widget_); }

 protected:
  TWinControl* control_;
  QWidget* widget_;
  QWidget* client_;
  QWidget* frame_ = nullptr;  // the frame drawn over the children, if any
  int syncing_ = 0;

 private:
  // What the widget's tip and cursor were last set from: a control is
  // synced at every change of its bounds or state, and these rarely change.
  bool tipSet_ = false, tipShown_ = false;
  AnsiString tipHint_;
  UINT tipCodePage_ = 0;
  int cursorShape_ = -1;
};

// A form gets a top-level window (with its menu bar), any other control a
// child widget of its parent's client widget.
std::unique_ptr<TPeer> CreatePeer(TWinControl* control, const TCreateParams& params);

// The form's menu bar (nullptr when it has none); its height is part of the
// form's non-client area.
QMenuBar* FormMenuBar(TPeer* peer);
// Rebuilds the menu bar of the form's peer from its main menu.
void RebuildMenuBar(TPeer* peer);

// The window as drawn (menu bar and client area).
std::unique_ptr<TBitmap> GrabWindow(TPeer* peer);
// Runs Qt's loop until done() is true.
void RunLoopUntil(const std::function<bool()>& done);
// Wakes a waiting loop so that it checks its condition.
void WakeUp();

// Asks the Qt loop to deliver the posted messages soon.
void SchedulePostedMessages();

}  // namespace vcl::qt
