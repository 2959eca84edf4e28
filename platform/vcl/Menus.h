// Menus: items with captions ("&" marks the accelerator), shortcuts, check
// marks, radio groups and owner drawing; the main menu of a form and popup
// menus of controls.
#pragma once

#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

class TMenu;
class TImageList;

using TMenuDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TMenuMeasureItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent {
  VCL_CLASS(TMenuItem, TComponent)
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& c);
  bool IsLine() const { return caption_ == "-"; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut s);
  bool Checked() const { return checked_; }
  // A checked radio item unchecks the other radio items of its group.
  void SetChecked(bool c);
  bool RadioItem = false;
  Byte GroupIndex = 0;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Default = false;
  int ImageIndex = -1;
  AnsiString Hint;

  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }
  TMenu* GetParentMenu() const;
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out (it is not freed).
  void Remove(TMenuItem* item);
  void Delete(int index);
  void Clear();  // frees the sub-items
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Find(const AnsiString& caption) const;

  // Fires OnClick (an enabled item); a submenu fires it on opening.
  virtual void Click();
  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

  // Owner drawing, for an item of a menu with OwnerDraw; the window layer
  // calls these when it lays out and paints the menu. MeasureItem starts
  // from the size of the item's text (a line is thin), then OnMeasureItem
  // may change it. DrawItem readies the canvas (the menu font, the
  // highlight colours when selected, grey text when disabled), then
  // OnDrawItem draws, or the item's text and check mark are drawn.
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  virtual void DrawItem(TCanvas* ACanvas, TRect ARect, bool Selected);
  // Whether its menu draws it through DrawItem.
  bool IsOwnerDrawn() const;
  // An item in the menu bar of a form.
  bool IsTopLevelOfMainMenu() const;

 private:
  void MenuChanged();
  AnsiString caption_;
  TShortCut shortCut_ = 0;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item
  std::vector<TMenuItem*> items_;
  friend class TMenu;
};

// True while the item exists (it was not freed).
bool MenuItemExists(const TMenuItem* item);

// The caption without "&" accelerator marks ("&&" stays one "&").
AnsiString StripHotkey(const AnsiString& caption);
// The accelerator character of a caption (upper case), or 0.
char GetHotkey(const AnsiString& caption);

class TMenu : public TComponent {
  VCL_CLASS(TMenu, TComponent)
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_; }
  TImageList* Images = nullptr;
  bool OwnerDraw = false;
  // The enabled, visible item with the shortcut (its parents enabled too)
  // is clicked; true when one was.
  bool IsShortCut(TShortCut shortCut);
  TMenuItem* FindItemByShortCut(TShortCut shortCut) const;
  // Bumped on every change of an item, so that the window layer rebuilds.
  int Generation() const { return generation_; }
  void Changed();
  TNotifyEvent OnChange;

 private:
  TMenuItem* items_;
  int generation_ = 0;
};

class TMainMenu : public TMenu {
  VCL_CLASS(TMainMenu, TMenu)
  explicit TMainMenu(TComponent* AOwner);
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
  VCL_CLASS(TPopupMenu, TMenu)
  explicit TPopupMenu(TComponent* AOwner);
  // Fires OnPopup, then shows the menu at the screen point (not waiting).
  virtual void Popup(int x, int y);
  bool AutoPopup = true;
  TPopupAlignment Alignment = paLeft;
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
};

}  // namespace vcl
