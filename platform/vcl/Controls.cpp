/*
 * Builds the tree of controls that the rest of the library derives from: parents and children,
 * bounds, fonts and colours taken from the parent, message dispatch, focus, windows and painting.
 * A message enters through Perform, and the handler is found by class in shared registries and
 * gets the control itself. Setters store a value, tell the control by message and then call
 * Changed, which for a windowed control brings its Qt peer up to date or creates a missing window.
 * Moves and resizes run the other way too: the peer reports them and they end in the same
 * SetBounds code. Event handlers may delete the control they were called for, so code that goes on
 * after one asks ControlExists before it touches a member.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/CanvasDevice.h"
#include "platform/vcl/qt/Peer.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Registries: message handlers, live controls, handles, keyboard state

namespace {
// A static inside a function is built on first use, so handlers can be registered while other
// units are still initialising their globals.
std::map<std::pair<TClass, UINT>, TMessageHandler>& Handlers() {
  static std::map<std::pair<TClass, UINT>, TMessageHandler> handlers;
  return handlers;
}
// The set compares addresses without following them, so it can be asked about a pointer whose
// control is already deleted.
std::unordered_set<const TControl*>& LiveControls() {
  static std::unordered_set<const TControl*> live;
  return live;
}
std::map<HWND, TWinControl*>& HandleMap() {
  static std::map<HWND, TWinControl*> map;
  return map;
}
// One modifier state is shared by the whole program; the mouse and key handlers below read it
// instead of taking it from the message.
TShiftState& ShiftStateRef() {
  static TShiftState shift;
  return shift;
}
}  // namespace

// Handles grow by 4 from 0x10004 and are not handed out again when a window goes. The value 0 is
// left to mean "no window".
HWND AllocateWindowHandle() {
  static HWND next = 0x10000;
  next += 4;
  return next;
}

namespace {

// The handler a class finds for a message (its own or its nearest
// ancestor's; nullptr for none), kept per class and message: every message
// sent to a control looks it up. A registration forgets what was found.
struct TClassMessageHash {
  size_t operator()(const std::pair<TClass, UINT>& key) const {
    // Message numbers are small and close together; the multiplication spreads them over the whole
    // word before they are mixed with the class address.
    return std::hash<const void*>()(key.first) ^ (size_t(key.second) * 0x9E3779B97F4A7C15ull);
  }
};
std::unordered_map<std::pair<TClass, UINT>, TMessageHandler, TClassMessageHash>& FoundHandlers() {
  static std::unordered_map<std::pair<TClass, UINT>, TMessageHandler, TClassMessageHash> found;
  return found;
}

TMessageHandler HandlerOfClassChain(TClass cls, UINT msg) {
  if (cls == nullptr) return nullptr;
  // The entry is made with nullptr before the search, so a message that no class handles is
  // remembered as well and the chain is not walked again for it.
  auto [it, added] = FoundHandlers().try_emplace({cls, msg}, nullptr);
  if (added) {
    for (TClass c = cls; c != nullptr; c = c->ClassParent())
      if (TMessageHandler h = FindMessageHandler(c, msg)) {
        it->second = h;
        break;
      }
  }
  return it->second;
}

}  // namespace

bool RegisterMessageHandler(TClass cls, UINT msg, TMessageHandler handler) {
  Handlers()[{cls, msg}] = handler;
  // Everything is dropped, not just this key: the new handler may also apply to descendants of
  // cls, whose remembered answer could be an ancestor's handler or nullptr.
  FoundHandlers().clear();
  return true;
}

// Looks at exactly this class; HandlerOfClassChain adds the walk through the ancestors.
TMessageHandler FindMessageHandler(TClass cls, UINT msg) {
  auto it = Handlers().find({cls, msg});
  return it == Handlers().end() ? nullptr : it->second;
}

TWinControl* FindControl(HWND wnd) {
  auto it = HandleMap().find(wnd);
  return it == HandleMap().end() ? nullptr : it->second;
}

// Walks a copy because visit may create or destroy windows. A window that has gone since the copy
// was made is skipped by the lookup, one created meanwhile is not visited, and the walk ends when
// visit returns false.
void ForEachWindow(const std::function<bool(HWND, TWinControl*)>& visit) {
  std::vector<std::pair<HWND, TWinControl*>> copy(HandleMap().begin(), HandleMap().end());
  for (auto& [h, c] : copy)
    if (FindControl(h) == c && !visit(h, c)) return;
}

bool ControlExists(const TControl* control) {
  return control != nullptr && LiveControls().count(control) != 0;
}

// Climbs to the topmost parent and returns it if it is a form. A form that itself sits in a parent
// is therefore passed over in favour of the root, and a tree whose root is no form gives nullptr.
TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c != nullptr && c->Parent() != nullptr) c = c->Parent();
  return c != nullptr && Is<TCustomForm>(c) ? static_cast<TCustomForm*>(const_cast<TControl*>(c)) : nullptr;
}

SmallInt GetKeyState(int vk) {
  TShiftState s = ShiftStateRef();
  bool down = (vk == VK_SHIFT && s.Contains(ssShift)) || (vk == VK_CONTROL && s.Contains(ssCtrl)) ||
              (vk == VK_MENU && s.Contains(ssAlt));
  // -128 is 0xFF80 in 16 bits: the high bit is set, so both a test for a negative value and a test
  // of bit 0x8000 see the key as down. Keys other than the three modifiers report up.
  return down ? SmallInt(-128) : SmallInt(0);
}
TShiftState KeyboardShiftState() { return ShiftStateRef(); }
void SetKeyboardShiftState(TShiftState shift) { ShiftStateRef() = shift; }

// A hint holds two texts split at the first bar: "Save|Writes the file" gives "Save" here and
// "Writes the file" from GetLongHint. Without a bar both return the whole text.
AnsiString GetShortHint(const AnsiString& hint) {
  auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(0, bar);
}
AnsiString GetLongHint(const AnsiString& hint) {
  auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}

// The brush keeps the new colour and style afterwards; a caller that needs the old ones must set
// them again.
void FillBackground(TCanvas& canvas, const TRect& r, TColor color) {
  canvas.Brush()->SetColor(color);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.FillRect(r);
}

// ---------------------------------------------------------------------------
// TControl

VCL_IMPLEMENT_CLASS(TControl)
VCL_IMPLEMENT_CLASS(TWinControl)
VCL_IMPLEMENT_CLASS(TCustomControl)
VCL_IMPLEMENT_CLASS(TGraphicControl)

VCL_IMPLEMENT_ENUM(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient")
VCL_IMPLEMENT_ENUM(TAnchorKind, "akLeft", "akTop", "akRight", "akBottom")
VCL_IMPLEMENT_ENUM(TBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                   "bsSizeToolWin")
VCL_IMPLEMENT_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
VCL_IMPLEMENT_ENUM(TTextLayout, "tlTop", "tlCenter", "tlBottom")
VCL_IMPLEMENT_ENUM(TBevelCut, "bvNone", "bvLowered", "bvRaised", "bvSpace")

// What every control publishes; the controls add their own (Caption or
// Text, items, state) in their units.
VCL_PUBLISHED(TControl) {
  Prop("Left", &TControl::Left, &TControl::SetLeft);
  Prop("Top", &TControl::Top, &TControl::SetTop);
  Prop("Width", &TControl::Width, &TControl::SetWidth);
  Prop("Height", &TControl::Height, &TControl::SetHeight);
  Prop("Align", &TControl::Align, &TControl::SetAlign);
  Prop("Anchors", &TControl::Anchors, &TControl::SetAnchors, "TAnchors");
  Prop("Visible", &TControl::Visible, &TControl::SetVisible);
  Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled);
  Prop("Color", &TControl::Color, &TControl::SetColor, "TColor");
  Prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
  Prop(
      "Font", [](TControl& c) { return c.Font(); }, [](TControl& c, TFont* f) { c.SetFont(f); });
  Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont);
  Prop("Hint", &TControl::Hint, &TControl::SetHint);
  Prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
  Prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint);
  Prop("Cursor", &TControl::Cursor, &TControl::SetCursor, "TCursor");
  Prop("HelpContext", &TControl::HelpContext, "THelpContext");
  Prop("Ctl3D", &TControl::Ctl3D);
  Prop("ImeName", &TControl::ImeName, "TImeName");
  // The events are plain fields that Click, MouseDown and the others test before calling, so
  // assigning one needs no setter.
  Prop("OnClick", &TControl::OnClick);
  Prop("OnDblClick", &TControl::OnDblClick);
  Prop("OnMouseDown", &TControl::OnMouseDown);
  Prop("OnMouseUp", &TControl::OnMouseUp);
  Prop("OnMouseMove", &TControl::OnMouseMove);
  Prop("OnMouseWheel", &TControl::OnMouseWheel);
  Prop("DragMode", &TControl::DragMode);
  Prop("OnStartDrag", &TControl::OnStartDrag);
  Prop("OnDragOver", &TControl::OnDragOver);
  Prop("OnDragDrop", &TControl::OnDragDrop);
  Prop("OnEndDrag", &TControl::OnEndDrag);
  Prop("OnResize", &TControl::OnResize);
}

VCL_PUBLISHED(TWinControl) {
  Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, "TTabOrder");
  Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
  Prop("OnEnter", &TWinControl::OnEnter);
  Prop("OnExit", &TWinControl::OnExit);
  Prop("OnKeyDown", &TWinControl::OnKeyDown);
  Prop("OnKeyUp", &TWinControl::OnKeyUp);
  Prop("OnKeyPress", &TWinControl::OnKeyPress);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  LiveControls().insert(this);
  ControlStyle = {csClickEvents, csCaptureMouse, csDoubleClicks};
  // Changes made directly on the font object come back through FontChange, which tells the control
  // and its children.
  font_.OnChange = TNotifyEvent(this, &TControl::FontChange);
}

// For a windowed control the parent link is already cleared here by TWinControl's destructor; the
// RemoveControl call serves controls without a window.
TControl::~TControl() {
  detail::ForgetDrag(this);
  LiveControls().erase(this);
  if (popupMenu_ != nullptr) popupMenu_->RemoveFreeNotification(this);
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

// The menu may be freed before the control. SetPopupMenu asked for this notice, and clearing the
// pointer keeps the destructor and the right-click code from using a dead menu.
void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

// Both checks run before the old parent is left, so a refused parent leaves the tree as it was.
// Without them a cycle could arise, and the loops that climb through Parent would not end. A null
// parent just detaches the control.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  for (TWinControl* p = parent; p != nullptr; p = p->Parent())
    if (p == this) throw EInvalidOperation("A control cannot have a child as its parent");
  if (parent_ != nullptr) parent_->RemoveControl(this);
  if (parent != nullptr) parent->InsertControl(this);
}

// Stores the new bounds and then informs in a fixed order: Resize, the parent's alignment, the
// parent's notice of changed bounds, and Changed. Negative sizes become 0, and unchanged bounds
// end the call early, which also stops echoes between parent and child.
void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  bool moved = left != left_ || top != top_;
  bool sized = width != width_ || height != height_;
  if (!moved && !sized) return;
  // During a realign the parent repaints once at the end, so its children do not ask for it one by
  // one.
  if (parent_ != nullptr && !parent_->realigning_) parent_->Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (sized) Resize();
  // An aligned control does not choose its own place: the parent lays its children out again and
  // may move it straight back.
  if (parent_ != nullptr && align_ != alNone) NotifyParentRealign();
  if (parent_ != nullptr) parent_->ChildBoundsChanged(this);
  Changed();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// A child's origin is its position added to the parent's origin, up to the root. For the root the
// frame is worked out from the size difference, taking the bottom border to be as thick as the
// side ones. A 400x300 window at (100, 50) with a 392x269 client area has borders of 4 and 31 - 4
// = 27 above, so the origin is (104, 77).
TPoint TControl::ClientOrigin() const {
  TPoint p{left_, top_};
  if (parent_ == nullptr) {
    TRect c = ClientRect();
    return {left_ + (width_ - c.Width()) / 2, top_ + (height_ - c.Height()) - (width_ - c.Width()) / 2};
  }
  TPoint o = parent_->ClientOrigin();
  return {o.x + p.x, o.y + p.y};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.x + o.x, p.y + o.y};
}
TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.x - o.x, p.y - o.y};
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  NotifyParentRealign();
}

// While the parent is realigning, its own loop is the one moving this control, so asking again is
// pointless.
void TControl::NotifyParentRealign() {
  if (parent_ != nullptr && !parent_->realigning_) parent_->Realign();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

// The flag is set first because the steps after it read it: alignment leaves out hidden controls,
// and Changed gives a windowed control its window if it is now shown for the first time.
void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0);
  if (parent_ != nullptr) parent_->Invalidate();
  NotifyParentRealign();
  Changed();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED);
  Changed();
  Invalidate();
}

// Setting a colour by hand ends following the parent, even when the colour is the same. Children
// that follow their parent take the new colour in turn, so a change travels down the tree.
void TControl::SetColor(TColor c) {
  if (c == color_) {
    parentColor_ = false;
    return;
  }
  color_ = c;
  parentColor_ = false;
  Perform(CM_COLORCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* child : w->controls_) child->Perform(CM_PARENTCOLORCHANGED);
  Invalidate();
}

// Without a parent the flag is just kept; InsertControl then fetches the colour when the control
// gets one.
void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || parent_ == nullptr) return;
  SetColor(parent_->Color());
  // SetColor has just cleared the flag as if the colour had been chosen by hand, so it is put
  // back.
  parentColor_ = true;
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || parent_ == nullptr) return;
  // Assign fires the font's OnChange. The flag makes FontChange return at once; otherwise it would
  // take this for a change by hand and clear parentFont_.
  fontChanging_ = true;
  font_.Assign(parent_->Font());
  fontChanging_ = false;
  Perform(CM_FONTCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* child : w->controls_) child->Perform(CM_PARENTFONTCHANGED);
  Invalidate();
}

// Reached when someone edits the font itself. That makes the font the control's own, so it stops
// following the parent, while children that follow this control are told to copy it.
void TControl::FontChange(TObject*) {
  if (!fontChanging_) parentFont_ = false;
  if (fontChanging_) return;
  Perform(CM_FONTCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* child : w->controls_) child->Perform(CM_PARENTFONTCHANGED);
  Changed();
  Invalidate();
}

void TControl::CMParentFontChanged(TMessage&) { ParentFontChanged(); }
void TControl::CMParentColorChanged(TMessage&) { ParentColorChanged(); }

void TControl::SetHint(const AnsiString& h) {
  hint_ = h;
  Changed();
}
void TControl::SetShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
  Changed();
}
void TControl::SetCursor(TCursor c) {
  cursor_ = c;
  Perform(CM_CURSORCHANGED);
  Changed();
}

// Stores the text without telling anyone and returns whether it differed; SetText uses the answer
// to stay quiet when nothing changed.
bool TControl::StoreText(const AnsiString& s) {
  if (s == text_) return false;
  text_ = s;
  return true;
}

void TControl::SetText(const AnsiString& s) {
  if (!StoreText(s)) return;
  Perform(CM_TEXTCHANGED);
  Changed();
  Invalidate();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  // The old menu is released before the new one is asked for notice, so setting the same menu
  // twice still leaves the request in place.
  if (popupMenu_ != nullptr) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu != nullptr) menu->FreeNotification(this);
}

// A control without a window is drawn on its parent's surface, so the parent is what must be
// repainted. TWinControl replaces this with its own peer.
void TControl::Invalidate() {
  if (parent_ != nullptr && parent_->HandleAllocated()) parent_->Invalidate();
}

void TControl::Update() {
  if (parent_ != nullptr) parent_->Update();
}

void TControl::Changed() {}

// The order in controls_ is the stacking order: the last one is painted last and is found first by
// ControlAtPos. The tab order is a separate list and stays as it is.
void TControl::BringToFront() {
  if (parent_ == nullptr) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  Changed();
  parent_->Invalidate();
}

void TControl::SendToBack() {
  if (parent_ == nullptr) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  Changed();
  parent_->Invalidate();
}

// The message is handled before this returns, and the result is 0 unless a handler sets another.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::Dispatch(TMessage& message) {
  if (TMessageHandler h = HandlerOfClassChain(ClassType(), message.Msg)) return h(this, message);
  DefaultHandler(message);
}

// Passes a message on from a handler to the one it replaced. cls must be the class that owns the
// calling handler, not ClassType() of the object: for an object of a derived class the latter
// could find the calling handler again and recurse without end.
void TControl::InheritedMessage(TClass cls, TMessage& message) {
  if (TMessageHandler h = HandlerOfClassChain(cls != nullptr ? cls->ClassParent() : nullptr, message.Msg))
    return h(this, message);
  DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

namespace {
// The cast to a signed 16-bit value matters when the pointer is left of or above the control:
// 0xFFFB must come out as -5, not 65531.
int MouseX(LPARAM l) { return SmallInt(LoWord(std::uintptr_t(l))); }
int MouseY(LPARAM l) { return SmallInt(HiWord(std::uintptr_t(l))); }
}  // namespace

// Focus moves before MouseDown is raised, so the handler already sees this control as the focused
// one.
void TControl::WMLButtonDown(TMessage& m) {
  if (!enabled_) return;
  if (auto* w = dynamic_cast<TWinControl*>(this);
      w != nullptr && w->TabStop() && w->CanFocus() && !w->Focused())
    w->SetFocus();
  mouseDown_ = true;
  MouseDown(mbLeft, KeyboardShiftState() + TShiftState{ssLeft}, MouseX(m.LParam), MouseY(m.LParam));
}

// A click needs a press that began on this control and a release inside its client area; dragging
// off before releasing cancels it.
void TControl::WMLButtonUp(TMessage& m) {
  if (!enabled_) return;
  // Copied and cleared before MouseUp, since the handler may delete the control and the member
  // could not be read afterwards.
  bool wasDown = mouseDown_;
  mouseDown_ = false;
  int x = MouseX(m.LParam), y = MouseY(m.LParam);
  MouseUp(mbLeft, KeyboardShiftState(), x, y);
  // ControlExists must stay ahead of the other tests that read members of this control.
  if (wasDown && ControlExists(this) && ControlStyle.Contains(csClickEvents) && ClientRect().Contains({x, y}))
    Click();
}

// mouseDown_ is not set here, so the release that follows a double click raises MouseUp without a
// second Click.
void TControl::WMLButtonDblClk(TMessage& m) {
  if (!enabled_) return;
  MouseDown(mbLeft, KeyboardShiftState() + TShiftState{ssLeft, ssDouble}, MouseX(m.LParam), MouseY(m.LParam));
  if (ControlExists(this)) DblClick();
}

void TControl::WMRButtonDown(TMessage& m) {
  if (enabled_)
    MouseDown(mbRight, KeyboardShiftState() + TShiftState{ssRight}, MouseX(m.LParam), MouseY(m.LParam));
}

void TControl::WMRButtonUp(TMessage& m) {
  if (!enabled_) return;
  int x = MouseX(m.LParam), y = MouseY(m.LParam);
  MouseUp(mbRight, KeyboardShiftState(), x, y);
  if (!ControlExists(this)) return;
  // The context menu of the control or of the nearest parent that has one.
  for (TControl* c = this; c != nullptr; c = c->Parent())
    if (TPopupMenu* menu = c->PopupMenu(); menu != nullptr && menu->AutoPopup) {
      // The point belongs to the clicked control even when the menu comes from a parent, so it is
      // converted here and not by the menu's owner. PopupComponent likewise names the clicked
      // control. Menus without AutoPopup are passed over and the climb goes on.
      TPoint p = ClientToScreen({x, y});
      menu->PopupComponent = this;
      menu->Popup(p.x, p.y);
      break;
    }
}

void TControl::WMMouseMove(TMessage& m) {
  MouseMove(KeyboardShiftState(), MouseX(m.LParam), MouseY(m.LParam));
}

// Plays a press and a release through the normal messages, under the given modifier state, which
// is put back afterwards. Buttons other than the right one count as left, and the release is
// dropped if the press deleted the control.
void TControl::ClickAt(int x, int y, TMouseButton button, TShiftState shift) {
  TShiftState saved = KeyboardShiftState();
  SetKeyboardShiftState(shift);
  // Negative coordinates survive the cut to 16 bits because MouseX and MouseY extend the sign
  // again.
  LPARAM pos = MakeLParam(Word(x), Word(y));
  if (button == mbRight) {
    Perform(WM_RBUTTONDOWN, 0, pos);
    if (ControlExists(this)) Perform(WM_RBUTTONUP, 0, pos);
  } else {
    Perform(WM_LBUTTONDOWN, 0, pos);
    if (ControlExists(this)) Perform(WM_LBUTTONUP, 0, pos);
  }
  SetKeyboardShiftState(saved);
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Leave the parent while this is still a windowed control, so that the
  // parent's tab order forgets it too (TControl's destructor cannot).
  if (Parent() != nullptr) Parent()->RemoveControl(this);
  // From here on ControlExists answers false for this control, even though its children and window
  // are still being taken down.
  LiveControls().erase(this);
  if (TCustomForm* form = GetParentForm(this); form != nullptr && form != static_cast<TControl*>(this))
    form->ControlDestroyed(this);
  // As on the platform, a parent frees its child controls.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    // Detaching first closes the child's window while both objects are whole, and shortens the
    // list so that the loop ends.
    RemoveControl(c);
    delete c;
  }
  DestroyHandle();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError("Control index out of bounds (" + std::to_string(index) + ")");
  return controls_[size_t(index)];
}

// Takes the control from its old parent, if it has one, and puts it on top of the others and last
// in the tab order.
void TWinControl::InsertControl(TControl* control) {
  if (control->parent_ != nullptr) control->parent_->RemoveControl(control);
  controls_.push_back(control);
  // Must come before CreateHandle, which reads the parent to get the window it belongs in.
  control->parent_ = this;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    tabList_.push_back(w);
    if (HandleAllocated() && w->Visible()) w->CreateHandle();
  }
  // Both do nothing unless the control follows its parent, so fonts and colours chosen by hand
  // survive a change of parent.
  control->ParentFontChanged();
  control->ParentColorChanged();
  if (control->Align() != alNone) Realign();
  control->Changed();
  Invalidate();
}

// Detaches the control without freeing it; the caller decides what becomes of it. A control of
// another parent is ignored, which makes a second call harmless.
void TWinControl::RemoveControl(TControl* control) {
  if (control->parent_ != this) return;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    if (TCustomForm* form = GetParentForm(this)) form->ControlDestroyed(w);
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
    w->DestroyHandle();
  }
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  control->parent_ = nullptr;
  if (control->Align() != alNone) Realign();
  Invalidate();
}

bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c != nullptr; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Searches from the end of the list, so the topmost control wins where several overlap. The point
// is in this control's client coordinates, and just the direct children are looked at.
TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  for (size_t i = controls_.size(); i-- > 0;) {
    TControl* c = controls_[i];
    if (c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(p)) return c;
  }
  return nullptr;
}

HWND TWinControl::Handle() {
  if (handle_ == 0) CreateHandle();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = Text();
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
  // Asking for the parent's handle creates its window if there is none yet, so a child does not
  // start without one to sit in.
  params.WndParent = parent_ != nullptr ? parent_->Handle() : 0;
  params.WinClassName = ClassName();
}

// Creates windows from the root down: the parent's first, then this one, then those of the visible
// children. Calling it again does nothing while the window exists.
void TWinControl::CreateHandle() {
  if (handle_ != 0) return;
  if (parent_ != nullptr) parent_->HandleNeeded();
  if (handle_ != 0) return;  // the parent created it with its own children
  TCreateParams params;
  CreateParams(params);
  winClassName_ = params.WinClassName;
  handle_ = AllocateWindowHandle();
  // Entered before the peer is made, so that FindControl already knows the handle while the peer
  // is being created.
  HandleMap()[handle_] = this;
  peer_ = qt::CreatePeer(this, params);
  // A window made after its siblings' keeps its place among them.
  if (parent_ != nullptr) {
    const auto& siblings = parent_->tabList_;
    // Looks for the next sibling in the tab list that has a window and goes beneath it. With
    // siblings A, B and C where B is shown last, B is placed under C; if none follows, it stays
    // where it was created.
    for (auto at = std::find(siblings.begin(), siblings.end(), this); at != siblings.end(); ++at)
      if (*at != this && (*at)->peer_) {
        peer_->StackUnder(*(*at)->peer_);
        break;
      }
  }
  // As on the platform, a hidden child gets its window when it is first
  // shown or its handle is asked for, not with its parent's.
  for (TWinControl* w : tabList_)
    if (w->Visible()) w->CreateHandle();
  peer_->Sync();
}

// Closes the children's windows before this one. The controls keep their properties, and a later
// call to Handle creates a window again under a new number.
void TWinControl::DestroyHandle() {
  if (handle_ == 0) return;
  for (TWinControl* w : tabList_) w->DestroyHandle();
  peer_.reset();
  HandleMap().erase(handle_);
  handle_ = 0;
}

// Setters end here. An existing window is brought up to date, except while PeerMoved is storing a
// position that came from the window itself.
void TWinControl::Changed() {
  if (peer_) {
    if (!peerMoving_) peer_->Sync();
  } else if (Visible() && parent_ != nullptr && parent_->HandleAllocated()) {
    CreateHandle();  // shown in a parent that has its window
  }
}

void TWinControl::Invalidate() {
  if (peer_) peer_->Invalidate();
}

void TWinControl::Update() {
  if (peer_) peer_->Update();
}

void TWinControl::PaintPending() {
  if (peer_) peer_->PaintPending();
}

int TWinControl::TabOrder() const {
  if (parent_ == nullptr) return -1;
  auto& v = parent_->tabList_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : int(it - v.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (parent_ == nullptr) return;
  auto& v = parent_->tabList_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // Clamped after the control was taken out: among three siblings two remain, so an order of 5
  // becomes 2 and puts it last.
  order = std::clamp(order, 0, int(v.size()));
  v.insert(v.begin() + order, this);
}

// One hidden or disabled ancestor is enough to refuse focus, and so is a tree that does not end in
// a form.
bool TWinControl::CanFocus() const {
  const TControl* c = this;
  for (; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return GetParentForm(this) != nullptr;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return;
  // Focusing the form itself means that none of its controls has the focus, which is also how
  // Focused recognises it.
  if (form == static_cast<TControl*>(this)) return form->SetFocusedControl(nullptr);
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  form->FocusControl(this);
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  return form->ActiveControl() == this ||
         (form == static_cast<const TControl*>(this) && form->ActiveControl() == nullptr);
}

// Goes depth first: a container comes before its own children, and those before its next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* w : tabList_) {
    list.push_back(w);
    w->GetTabOrderList(list);
  }
}

// Walks the flattened tab order in a circle, once round at most, and returns nullptr when no other
// control qualifies. With checkParent just the direct children of this control qualify.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = int(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  // For a control that is not in the list the start lies one step outside: going forward the first
  // one tried is index 0, going back it is the last.
  int start = it == list.end() ? (goForward ? n - 1 : 0) : int(it - list.begin());
  for (int step = 1; step <= n; ++step) {
    // In C++ the remainder of a negative number is negative, hence the added n: with four
    // controls, one step back from 0 gives -1, then 3.
    int i = ((start + (goForward ? step : -step)) % n + n) % n;
    TWinControl* c = list[size_t(i)];
    if (c == current) break;
    if ((!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  // Turning the tab stop check off turns the parent check on, so that search stays among the
  // direct children.
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop)) next->SetFocus();
}

// Calls to disable alignment can nest; the layout runs when the last of them is undone, and
// surplus calls have no effect.
void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

// Moving a child asks its parent to realign, so realigning_ keeps the layout from entering itself.
// It must be cleared on an exception too, or this control would not lay out its children again.
void TWinControl::Realign() {
  if (alignDisabled_ > 0 || realigning_) return;
  realigning_ = true;
  TRect r = ClientRect();
  try {
    AlignControls(r);
  } catch (...) {
    realigning_ = false;
    throw;
  }
  realigning_ = false;
  Invalidate();
}

// Each visible aligned child takes a strip off rect, and the client ones get what remains. In a
// 200x100 area a top control 20 high takes 200x20, a left one 50 wide then gets 50x80 at (0, 20),
// and the client one 150x80 at (50, 20).
void TWinControl::AlignControls(TRect& rect) {
  auto position = [](TControl* c, TAlign a) {
    switch (a) {
      case alTop:
        return c->Top();
      case alBottom:
        // Far edges are negated so that the control nearest the bottom sorts first: bottom edges
        // of 100 and 80 give -100 and -80, and the first takes the outer place. The right side
        // works the same way.
        return -(c->Top() + c->Height());
      case alLeft:
        return c->Left();
      case alRight:
        return -(c->Left() + c->Width());
      default:
        return 0;
    }
  };
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Align() == a && c->Visible()) list.push_back(c);
    // The sort is stable, so controls at equal positions keep their order in the list and do not
    // swap from one layout to the next.
    std::stable_sort(list.begin(), list.end(),
                     [&](TControl* x, TControl* y) { return position(x, a) < position(y, a); });
    for (TControl* c : list) {
      int w = c->Width(), h = c->Height();
      switch (a) {
        case alTop:
          c->SetBounds(rect.Left, rect.Top, rect.Width(), h);
          rect.Top += h;
          break;
        case alBottom:
          c->SetBounds(rect.Left, rect.Bottom - h, rect.Width(), h);
          rect.Bottom -= h;
          break;
        case alLeft:
          c->SetBounds(rect.Left, rect.Top, w, rect.Height());
          rect.Left += w;
          break;
        case alRight:
          c->SetBounds(rect.Right - w, rect.Top, w, rect.Height());
          rect.Right -= w;
          break;
        default:
          // rect is not reduced here, so several client controls cover one another. If the strips
          // have used up more than the area, SetBounds turns the negative size into 0.
          c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
          break;
      }
    }
  }
}

// Adds the children's part to the plain version: when the client area changed size, anchored
// children are adjusted first and aligned ones laid out after. A mere move leaves both alone, as
// children are placed relative to this control.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  TRect before = ClientRect();
  TControl::SetBounds(left, top, width, height);
  TRect after = ClientRect();
  if (before.Width() == after.Width() && before.Height() == after.Height()) return;
  // Children anchored to the right or bottom follow the client area.
  int dw = after.Width() - before.Width(), dh = after.Height() - before.Height();
  for (TControl* c : controls_) {
    if (c->Align() != alNone) continue;
    TAnchors an = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    // Anchored on both sides, a child stretches; on the right alone, it shifts. If the area grows
    // by 40, the first becomes 40 wider and the second moves 40 to the right. Without akRight it
    // stays put.
    if (an.Contains(akRight)) (an.Contains(akLeft) ? w : l) += dw;
    if (an.Contains(akBottom)) (an.Contains(akTop) ? h : t) += dh;
    if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) c->SetBounds(l, t, w, h);
  }
  Realign();
}

void TWinControl::Resize() {
  TControl::Resize();
  if (HandleAllocated())
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(Word(ClientWidth()), Word(ClientHeight())));
}

// The window reports its client size, while the bounds include the frame, so the frame is added
// back: at width 400 with 392 inside, a report of 500 gives a width of 508.
void TWinControl::PeerResized(int width, int height) {
  TRect c = ClientRect();
  SetBounds(Left(), Top(), Width() - c.Width() + width, Height() - c.Height() + height);
}

void TWinControl::PeerMoved(int left, int top) {
  if (left == Left() && top == Top()) return;
  // The window is where it was moved to already: syncing it back would
  // only paint it all again.
  peerMoving_ = true;
  try {
    // Calls the plain version because the size stays the same and no child needs adjusting.
    TControl::SetBounds(left, top, Width(), Height());
  } catch (...) {
    peerMoving_ = false;
    throw;
  }
  peerMoving_ = false;
  Perform(WM_MOVE, 0, MakeLParam(Word(left), Word(top)));
}

void TWinControl::PaintWindow(TCanvas&) {}

// Draws from back to front. Windowed children are left out, since they paint through their own
// peers.
void TWinControl::PaintControls(TCanvas& canvas) {
  for (TControl* c : controls_)
    if (!dynamic_cast<TWinControl*>(c) && c->Visible()) c->PaintControl(canvas);
}

// Offers one message to the children in turn until a result other than 0 shows that it was
// handled. It walks a copy, because a handler may add, remove or delete controls.
void TWinControl::Broadcast(TMessage& message) {
  std::vector<TControl*> copy = controls_;
  for (TControl* c : copy) {
    if (!ControlExists(c)) continue;
    c->WndProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

// Returns true when nothing more may be done with the key: a handler set it to 0 or deleted this
// control. A form with KeyPreview sees the key before the control does and can swallow or change
// it.
bool TWinControl::DoKey(TMessage& m, void (TWinControl::*handler)(Word& key, TShiftState shift)) {
  Word key = Word(m.WParam);
  TShiftState shift = KeyboardShiftState();
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != static_cast<TControl*>(this) && form->KeyPreview) {
    (form->*handler)(key, shift);
    if (key == 0 || !ControlExists(this)) return true;
  }
  (this->*handler)(key, shift);
  // A key changed by a handler is written back, so that the default handling in WMKeyDown works
  // with the new one.
  m.WParam = key;
  return key == 0 || !ControlExists(this);
}

bool TWinControl::DoKeyDown(TMessage& m) { return DoKey(m, &TWinControl::KeyDown); }

bool TWinControl::DoKeyUp(TMessage& m) { return DoKey(m, &TWinControl::KeyUp); }

bool TWinControl::DoKeyPress(TMessage& m) {
  char ch = char(m.WParam);
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != static_cast<TControl*>(this) && form->KeyPreview) {
    form->KeyPress(ch);
    if (ch == 0 || !ControlExists(this)) return true;
  }
  KeyPress(ch);
  // Going through Byte keeps characters above 127 positive: where char is signed, 0xE9 would
  // otherwise be widened as -23.
  m.WParam = Byte(ch);
  return ch == 0 || !ControlExists(this);
}

void TWinControl::WMKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultKeyDown(Word(m.WParam), KeyboardShiftState());
}
void TWinControl::WMKeyUp(TMessage& m) { DoKeyUp(m); }
void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultChar(char(m.WParam));
}
void TWinControl::WMGetDlgCode(TMessage& m) { m.Result = LRESULT(DlgCode()); }
// A windowed child passes the message on to its own children in the same way, so the search goes
// down the tree until one of them answers.
void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
// Brings the form's record in line when the window receives the focus. The ActiveControl test
// stops the two from setting each other off again.
void TWinControl::WMSetFocus(TMessage&) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != static_cast<TControl*>(this) && form->ActiveControl() != this && CanFocus())
    form->FocusControl(this);
}
void TWinControl::WMKillFocus(TMessage&) {}
void TWinControl::WMPaint(TMessage&) { Update(); }
void TWinControl::WMSize(TMessage&) {}
void TWinControl::WMMove(TMessage&) {}
// An unused wheel message climbs from parent to parent, and the result comes back down the same
// way; at the root it is left as it was.
void TWinControl::WMMouseWheel(TMessage& m) {
  if (parent_ != nullptr) m.Result = parent_->Perform(WM_MOUSEWHEEL, m.WParam, m.LParam);
}

// LParam carries the address of a null-terminated string; a null address clears the text.
void TWinControl::WMSetText(TMessage& m) {
  const char* s = reinterpret_cast<const char*>(m.LParam);
  SetText(s != nullptr ? AnsiString(s) : AnsiString());
  m.Result = 1;
}
void TWinControl::WMGetTextLength(TMessage& m) { m.Result = LRESULT(Text().size()); }

// ---------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {
  ControlStyle.Include(csOpaque);
}
TCustomControl::~TCustomControl() = default;

// Lends the paint device to the control's own canvas for the length of Paint. It has to go back on
// an exception as well, since the caller's canvas would otherwise be left without one.
void TCustomControl::PaintWindow(TCanvas& canvas) {
  // The canvas of the control draws with the painter of this paint.
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetColor(Color());
  canvas_->SetDevice(canvas.HandOverDevice());
  try {
    Paint();
  } catch (...) {
    canvas.SetDevice(canvas_->ReleaseDevice());
    throw;
  }
  canvas.SetDevice(canvas_->ReleaseDevice());
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintControl(TCanvas& canvas) {
  TCanvasDevice* dev = canvas.Device();
  // The painter is fetched before the device changes hands, because it is still needed afterwards
  // to undo the shift and the clipping.
  QPainter* p = dev != nullptr ? dev->Painter() : nullptr;
  if (p == nullptr) return;
  p->save();
  // Moves the origin to the control's corner, so Paint draws from (0, 0) wherever the control sits
  // in its parent.
  p->translate(Left(), Top());
  // Intersecting keeps the clip already in force; replacing it would let the control draw outside
  // the area being painted.
  p->setClipRect(0, 0, Width(), Height(), Qt::IntersectClip);
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetColor(Color());
  canvas_->SetDevice(canvas.ReleaseDevice());
  try {
    Paint();
  } catch (...) {
    // The device goes back first and the painter's state after it, in the same order as on the
    // normal way out, so the next sibling starts from unshifted coordinates.
    canvas.SetDevice(canvas_->ReleaseDevice());
    p->restore();
    throw;
  }
  canvas.SetDevice(canvas_->ReleaseDevice());
  p->restore();
}

}  // namespace vcl
