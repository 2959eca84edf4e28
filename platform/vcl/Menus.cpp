/*
 * Keeps each menu as a tree of items under a root item the menu owns, measures and paints the
 * items, and runs their shortcuts. A change made through a setter or to the list of children
 * climbs the parent links to the root, whose menu_ leads to TMenu::Changed; that tells the Qt side
 * and then OnChange. An item deletes its children when it is cleared or destroyed, while removing
 * one only unlinks it. A set of live items lets callers ask whether a pointer still refers to an
 * item.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <unordered_set>

#include "platform/vcl/qt/MenuPopup.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TMenuItem)
VCL_IMPLEMENT_CLASS(TMenu)
VCL_IMPLEMENT_CLASS(TMainMenu)
VCL_IMPLEMENT_CLASS(TPopupMenu)

VCL_PUBLISHED(TMenuItem) {
  Prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, "TCaption");
  Prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked);
  Prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled);
  Prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible);
  Prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, "TShortCut");
  // This and the properties below are bound straight to fields, so setting them does not call
  // MenuChanged.
  Prop("RadioItem", &TMenuItem::RadioItem);
  Prop("GroupIndex", &TMenuItem::GroupIndex);
  Prop("Default", &TMenuItem::Default);
  Prop("ImageIndex", &TMenuItem::ImageIndex, "TImageIndex");
  Prop("Hint", &TMenuItem::Hint);
  Prop("OnClick", &TMenuItem::OnClick);
  Prop("OnDrawItem", &TMenuItem::OnDrawItem);
  Prop("OnMeasureItem", &TMenuItem::OnMeasureItem);
}

VCL_PUBLISHED(TMenu) { Prop("OwnerDraw", &TMenu::OwnerDraw); }

VCL_PUBLISHED(TPopupMenu) {
  Prop("AutoPopup", &TPopupMenu::AutoPopup);
  Prop("OnPopup", &TPopupMenu::OnPopup);
}

// Drops each single "&" and turns "&&" into one: "Save && E&xit" becomes "Save & Exit". A lone "&"
// at the end is dropped too.
AnsiString StripHotkey(const AnsiString& caption) {
  AnsiString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

// Returns the character after the first single "&", with a to z made upper case: "Save && E&xit"
// gives X. The result is 0 when there is none; an "&" at the very end does not count.
char GetHotkey(const AnsiString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    char c = caption[i + 1];
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
  }
  return 0;
}

namespace {
std::unordered_set<const TMenuItem*>& LiveItems() {
  static std::unordered_set<const TMenuItem*> items;
  return items;
}
}  // namespace

// Only compares the pointer and never follows it, so it may be asked about an item that has been
// deleted.
bool MenuItemExists(const TMenuItem* item) { return LiveItems().count(item) > 0; }

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { LiveItems().insert(this); }

TMenuItem::~TMenuItem() {
  // Taken out of the set first, so MenuItemExists already says no while the children are deleted
  // and change events run.
  LiveItems().erase(this);
  Clear();
  if (parent_ != nullptr) parent_->Remove(this);
}

bool TMenuItem::IsOwnerDrawn() const {
  TMenu* menu = GetParentMenu();
  return menu != nullptr && menu->OwnerDraw;
}

// True only for direct children of a main menu's root, the items on the bar itself.
bool TMenuItem::IsTopLevelOfMainMenu() const {
  TMenu* menu = GetParentMenu();
  return menu != nullptr && Is<TMainMenu>(menu) && parent_ == menu->Items();
}

namespace {
AnsiString ItemText(const TMenuItem* item) {
  AnsiString text = StripHotkey(item->Caption());
  return text;
}
}  // namespace

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  if (IsLine()) {
    Width = 10;
    Height = 8;
  } else {
    // The style is saved here and put back below, so a bold default item does not affect the next
    // one measured on this canvas.
    TFontStyles style = ACanvas->Font()->Style();
    if (Default) ACanvas->Font()->SetStyle(style + TFontStyles{fsBold});
    int textHeight = ACanvas->TextHeight("Wg");
    if (IsTopLevelOfMainMenu()) {
      Width = ACanvas->TextWidth(ItemText(this)) + 12;
      Height = textHeight + 6;
    } else {
      // Room for the check mark on the left, the shortcut and the submenu arrow on the right.
      Width = 20 + ACanvas->TextWidth(ItemText(this)) + 24;
      if (shortCut_ != 0) Width += ACanvas->TextWidth(ShortCutToText(shortCut_)) + 16;
      Height = std::max(textHeight + 6, 19);
    }
    ACanvas->Font()->SetStyle(style);
  }
  // The handler starts from the default size and may change it. The limits come afterwards, so
  // they hold for its values too.
  if (OnMeasureItem) OnMeasureItem(this, ACanvas, Width, Height);
  Width = std::max(0, Width);
  Height = std::max(1, Height);
}

void TMenuItem::DrawItem(TCanvas* ACanvas, TRect ARect, bool Selected) {
  TCanvas& c = *ACanvas;
  bool top = IsTopLevelOfMainMenu();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Selected ? clHighlight : top ? clBtnFace : clMenu);
  c.Font()->SetColor(Selected ? clHighlightText : clMenuText);
  // Set after the selection colour, so a disabled item stays grey even when selected.
  if (!enabled_) c.Font()->SetColor(clGrayText);
  if (Default) c.Font()->SetStyle(c.Font()->Style() + TFontStyles{fsBold});
  // The handler gets the canvas with colours and font already set, and replaces all default
  // painting, the background included.
  if (OnDrawItem) {
    OnDrawItem(this, ACanvas, ARect, Selected);
    return;
  }
  c.FillRect(ARect);
  if (IsLine()) {
    // A shadow line with a highlight line just below it makes the separator look engraved.
    int y = (ARect.Top + ARect.Bottom) / 2 - 1;
    c.Pen()->SetColor(clBtnShadow);
    c.MoveTo(ARect.Left + 1, y);
    c.LineTo(ARect.Right - 1, y);
    c.Pen()->SetColor(clBtnHighlight);
    c.MoveTo(ARect.Left + 1, y + 1);
    c.LineTo(ARect.Right - 1, y + 1);
    return;
  }
  if (checked_) {
    int cx = ARect.Left + 10, cy = (ARect.Top + ARect.Bottom) / 2;
    c.Pen()->SetColor(c.Font()->Color());
    c.Pen()->SetWidth(2);
    c.Polyline({{cx - 4, cy}, {cx - 1, cy + 3}, {cx + 4, cy - 3}});
    c.Pen()->SetWidth(1);
  }
  c.Brush()->SetStyle(bsClear);
  // The 20 pixels on the left hold the check mark and match the room MeasureItem reserves.
  TRect text = Rect(ARect.Left + (top ? 6 : 20), ARect.Top, ARect.Right - 4, ARect.Bottom);
  DrawText(&c, caption_, -1, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (shortCut_ != 0 && !top) {
    TRect keys = Rect(ARect.Left, ARect.Top, ARect.Right - 20, ARect.Bottom);
    // DT_NOPREFIX shows an "&" in the shortcut as it is, while the caption above is drawn without
    // it so that its hotkey is underlined.
    DrawText(&c, ShortCutToText(shortCut_), -1, keys, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// Returns null for an item whose topmost parent belongs to no menu; MenuChanged then does nothing.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_ != nullptr) i = i->parent_;
  return i->menu_;
}

void TMenuItem::MenuChanged() {
  if (TMenu* m = GetParentMenu()) m->Changed();
}

void TMenuItem::SetCaption(const AnsiString& c) {
  caption_ = c;
  MenuChanged();
}
void TMenuItem::SetShortCut(TShortCut s) {
  shortCut_ = s;
  MenuChanged();
}
void TMenuItem::SetEnabled(bool e) {
  enabled_ = e;
  MenuChanged();
}
void TMenuItem::SetVisible(bool v) {
  visible_ = v;
  MenuChanged();
}

void TMenuItem::SetChecked(bool c) {
  checked_ = c;
  // Checking a radio item unchecks its siblings with the same GroupIndex. Their fields are set
  // directly, so the menu reports one change, not one for each sibling. Unchecking leaves the
  // siblings alone.
  if (c && RadioItem && parent_ != nullptr)
    for (TMenuItem* other : parent_->items_)
      if (other != this && other->RadioItem && other->GroupIndex == GroupIndex) other->checked_ = false;
  MenuChanged();
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Menu index out of range (" + std::to_string(index) + ")");
  return items_[size_t(index)];
}

int TMenuItem::MenuIndex() const { return parent_ != nullptr ? parent_->IndexOf(this) : -1; }

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item == nullptr) return;
  // All checks come before the first change, so a refused insert leaves both items as they were.
  // An item must be removed from its old parent before it can be added elsewhere.
  if (item->parent_ != nullptr) throw EMenuError("Menu inserted twice");
  // Looks for the new item among this one and its ancestors. A loop in the tree would keep
  // GetParentMenu climbing forever.
  for (TMenuItem* p = this; p != nullptr; p = p->parent_)
    if (p == item) throw EMenuError("A menu item cannot contain itself");
  if (index < 0 || index > Count())
    throw EMenuError("Menu index out of range (" + std::to_string(index) + ")");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  MenuChanged();
}

// Only unlinks the item; it is not deleted, so the caller has to keep or delete it.
void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) throw EMenuError("Menu item not found");
  items_.erase(it);
  item->parent_ = nullptr;
  MenuChanged();
}

// Unlinks like Remove and does not destroy the item, unlike Clear.
void TMenuItem::Delete(int index) { Remove(Items(index)); }

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* i = items_.back();
    items_.pop_back();
    // Unlinked before the delete, or the child's destructor would call Remove for an item no
    // longer in the list, which throws.
    i->parent_ = nullptr;
    delete i;
  }
  MenuChanged();
}

// Searches the direct children only and returns the first match; hotkey marks are ignored on both
// sides.
TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
  AnsiString want = StripHotkey(caption);
  for (TMenuItem* i : items_)
    if (SameIdent(StripHotkey(i->caption_), want)) return i;
  return nullptr;
}

void TMenuItem::Click() {
  if (!enabled_) return;
  if (OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {
  items_->menu_ = this;
}

TMenu::~TMenu() {
  // Cut off first, so the change reported while the root clears its children does not reach a menu
  // that is being destroyed.
  items_->menu_ = nullptr;
  delete items_;
}

void TMenu::Changed() {
  ++generation_;
  qt::MenuChanged(this);
  if (OnChange) OnChange(this);
}

namespace {
// Goes depth first, testing an item before its children, so the first match in menu order wins. A
// shortcut of 0 means none and matches nothing.
TMenuItem* FindShortCut(TMenuItem* root, TShortCut sc) {
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (item->ShortCut() == sc && sc != 0) return item;
    if (TMenuItem* found = FindShortCut(item, sc)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const {
  return shortCut == 0 ? nullptr : FindShortCut(items_, shortCut);
}

bool TMenu::IsShortCut(TShortCut shortCut) {
  TMenuItem* item = FindItemByShortCut(shortCut);
  if (item == nullptr) return false;
  // As on the platform, the parents open first (their OnClick runs), and an
  // item in a disabled branch does not consume its shortcut. A hidden item
  // keeps it: forms hide items that only serve as keyboard commands.
  std::vector<TMenuItem*> chain;
  // Builds the path from the top item down, without the root: for Open under File it is File,
  // Open, so File is clicked first.
  for (TMenuItem* p = item; p != nullptr && p != items_; p = p->Parent()) chain.insert(chain.begin(), p);
  for (TMenuItem* p : chain)
    if (!p->Enabled()) return false;
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->Click();
  // Tested again because a parent's OnClick may have just disabled the item.
  if (!item->Enabled()) return false;
  item->Click();
  return true;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int x, int y) {
  // Runs before the menu is shown, so the handler can still change the items.
  if (OnPopup) OnPopup(this);
  qt::ShowPopupMenu(this, x, y);
}

}  // namespace vcl
