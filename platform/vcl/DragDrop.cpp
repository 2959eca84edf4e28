// Dragging one control onto another, and the mouse wheel's event: the parts
// of the controls' message handling that come before their own handlers.
#include <cstdlib>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TDragObject)
VCL_IMPLEMENT_ENUM(TDragMode, "dmManual", "dmAutomatic")

namespace {

constexpr int DefaultDragThreshold = 5;

// The one drag in progress (the mouse drags one thing at a time).
struct TDragState_ {
  TControl* source = nullptr;
  TDragObject* object = nullptr;
  bool started = false;  // false while waiting for the mouse to move
  TPoint start;          // screen point of the press
  int threshold = DefaultDragThreshold;
  TControl* target = nullptr;
  bool accepted = false;
  TPoint last;  // screen point of the last move
  TCursor savedCursor = crDefault;
};
TDragState_& Drag() {
  static TDragState_ state;
  return state;
}

int MouseX(LPARAM l) { return SmallInt(LoWord(std::uintptr_t(l))); }
int MouseY(LPARAM l) { return SmallInt(HiWord(std::uintptr_t(l))); }

TObject* DragSourceObject() {
  TDragState_& d = Drag();
  return d.object != nullptr ? static_cast<TObject*>(d.object) : d.source;
}

// The screen point of the last press or move any control was told of.
TPoint& LastMousePos() {
  static TPoint p;
  return p;
}

// The innermost enabled control under the screen point within the top-level
// window of the source.
TControl* FindDragTarget(TControl* source, TPoint screen) {
  TControl* top = source;
  while (top->Parent() != nullptr) top = top->Parent();
  TPoint local = top->ScreenToClient(screen);
  if (!top->ClientRect().Contains(local)) return nullptr;
  TControl* found = top;
  while (auto* w = dynamic_cast<TWinControl*>(found)) {
    TControl* child = w->ControlAtPos(w->ScreenToClient(screen));
    if (child == nullptr) break;
    found = child;
  }
  return found->Enabled() ? found : nullptr;
}

void Ask(TControl* target, TPoint screen, TDragState state) {
  TDragState_& d = Drag();
  TPoint p = target->ScreenToClient(screen);
  bool accept = false;
  target->DragOver(DragSourceObject(), p.x, p.y, state, accept);
  if (state != dsDragLeave) d.accepted = accept && ControlExists(target);
}

void MoveTo(TPoint screen) {
  TDragState_& d = Drag();
  d.last = screen;
  TControl* target = FindDragTarget(d.source, screen);
  if (target != d.target) {
    if (d.target != nullptr && ControlExists(d.target)) Ask(d.target, screen, dsDragLeave);
    d.target = target;
    d.accepted = false;
    if (target != nullptr) Ask(target, screen, dsDragEnter);
  } else if (target != nullptr) {
    Ask(target, screen, dsDragMove);
  }
  // The pointer tells whether a release here would drop.
  if (Screen != nullptr && Drag().source != nullptr) Screen->SetCursor(Drag().accepted ? crDrag : crNoDrop);
}

void StartDragging(TPoint screen) {
  TDragState_& d = Drag();
  d.started = true;
  if (Screen != nullptr) d.savedCursor = Screen->Cursor();
  TDragObject* object = nullptr;
  TControl* source = d.source;
  source->DoStartDrag(object);
  if (Drag().source != source) return;  // the handler ended it
  d.object = object;
  MoveTo(screen);
}

void Finish(bool drop) {
  TDragState_& d = Drag();
  TDragState_ ended = d;
  d = TDragState_{};
  if (!ended.started) return;
  if (Screen != nullptr) Screen->SetCursor(ended.savedCursor);
  TControl* target = ended.target != nullptr && ControlExists(ended.target) ? ended.target : nullptr;
  TObject* sourceObject = ended.object != nullptr ? static_cast<TObject*>(ended.object) : ended.source;
  TPoint p{};
  if (target != nullptr) {
    p = target->ScreenToClient(ended.last);
    bool ignored = false;
    target->DragOver(sourceObject, p.x, p.y, dsDragLeave, ignored);
  }
  bool dropped = drop && target != nullptr && ended.accepted && ControlExists(target);
  if (dropped) target->DragDrop(sourceObject, p.x, p.y);
  if (ControlExists(ended.source)) ended.source->DoEndDrag(dropped ? target : nullptr, p.x, p.y);
}

}  // namespace

namespace detail {

// The drag's share of a control's messages; true when the message was
// taken by it and goes no further.
bool DragMessage(TControl* control, TMessage& m) {
  TDragState_& d = Drag();
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_MOUSEMOVE)
    LastMousePos() = control->ClientToScreen({MouseX(m.LParam), MouseY(m.LParam)});
  if (d.source == nullptr) {
    // The press is still a press until the mouse moves.
    if (m.Msg == WM_LBUTTONDOWN && control->DragMode == dmAutomatic && control->Enabled())
      control->BeginDrag(false);
    return false;
  }
  if (control != d.source) return false;
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      TPoint screen = control->ClientToScreen({MouseX(m.LParam), MouseY(m.LParam)});
      if (d.started) {
        MoveTo(screen);
        return true;
      }
      if (std::abs(screen.x - d.start.x) >= d.threshold || std::abs(screen.y - d.start.y) >= d.threshold)
        StartDragging(screen);
      return Drag().started;
    }
    case WM_LBUTTONUP:
      if (!d.started) {
        d = TDragState_{};  // a click, not a drag
        return false;
      }
      d.last = control->ClientToScreen({MouseX(m.LParam), MouseY(m.LParam)});
      Finish(true);
      return true;
    case WM_KEYDOWN:
      if (m.WParam == VK_ESCAPE && d.started) {
        Finish(false);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace detail

void TControl::BeginDrag(bool immediate, int threshold) {
  TDragState_& d = Drag();
  if (d.source != nullptr) return;
  d.source = this;
  d.threshold = threshold >= 0 ? threshold : DefaultDragThreshold;
  d.start = LastMousePos();
  if (immediate) StartDragging(d.start);
}

void TControl::EndDrag(bool drop) {
  if (Drag().source == this) Finish(drop);
}

bool TControl::Dragging() const { return Drag().source == this && Drag().started; }

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  accept = false;
  if (!OnDragOver) return;
  accept = true;
  OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void TControl::WndProc(TMessage& message) {
  if (detail::DragMessage(this, message)) return;
  if (message.Msg == WM_MOUSEWHEEL && enabled_ &&
      DoMouseWheel(KeyboardShiftState(), SmallInt(HiWord(DWORD(message.WParam))),
                   {MouseX(message.LParam), MouseY(message.LParam)})) {
    message.Result = 1;
    return;
  }
  Dispatch(message);
}

void detail::ForgetDrag(TControl* control) {
  TDragState_& d = Drag();
  if (d.source == control)
    d = TDragState_{};
  else if (d.target == control)
    d.target = nullptr, d.accepted = false;
}

}  // namespace vcl
