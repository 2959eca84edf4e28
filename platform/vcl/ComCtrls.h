// Page controls and tab sheets, tool bars and tool buttons, status bars.
#pragma once

#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

namespace vcl {

class TPageControl;

// A page of a TPageControl. SetPageControl makes and breaks the link on both sides, so use it
// rather than SetParent, which does not enter the sheet in the page list.
class TTabSheet : public TWinControl {
  VCL_CLASS(TTabSheet, TWinControl)
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pc);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int PageIndex() const;
  void SetPageIndex(int index);
  // The index among the visible tabs, or -1.
  int TabIndex() const;
  int ImageIndex = -1;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 private:
  friend class TPageControl;
  // Null, or the control whose pages_ holds this sheet; the two must change together.
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
using TDrawTabEvent = TEvent<void(TObject* Control, int TabIndex, const TRect& Rect, bool Active)>;

class TPageControl : public TCustomControl {
  VCL_CLASS(TPageControl, TCustomControl)
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return int(pages_.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // Selects the next (or previous) visible page as a person does (OnChanging, OnChange).
  void SelectNextPage(bool goForward);
  bool OwnerDraw = false;
  // 0 sizes each tab from its caption; a positive value gives the tabs one fixed width.
  int TabWidth = 0;
  // 0 means a row of 20 pixels; the value also moves the top of ClientRect.
  int TabHeight = 0;
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;
  TRect ClientRect() const override;
  // The tab rectangle of the visible tab index.
  TRect TabRect(int tabIndex);
  int IndexOfTabAt(int x, int y);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // Switches need to pass through here, because it keeps the sheets' visibility in step with
  // activePage_. byUser adds OnChanging, which can refuse, and OnChange.
  bool ChangeTo(TTabSheet* page, bool byUser);
  std::vector<TTabSheet*> VisibleTabs() const;

 private:
  friend class TTabSheet;
  // In PageIndex order, hidden tabs included. The sheets are not owned: the destructor unlinks
  // them without deleting them.
  std::vector<TTabSheet*> pages_;
  // Null when no page is selected, for example when every tab is hidden.
  TTabSheet* activePage_ = nullptr;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
VCL_DECLARE_ENUM(TToolButtonStyle)
class TToolBar;
class TImageList;

class TToolButton : public TGraphicControl {
  VCL_CLASS(TToolButton, TGraphicControl)
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style = tbsButton;
  // Not owned; Notification clears it when the menu is removed. A click opens it only for
  // tbsDropDown.
  TPopupMenu* DropdownMenu = nullptr;
  int ImageIndex = -1;
  bool Down() const { return down_; }
  void SetDown(bool v);
  bool Grouped = false;
  // Read by Click only: SetDown(false) releases a grouped button whatever this says.
  bool AllowAllUp = false;
  void Click() override;

 protected:
  void Paint() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool down_ = false;
};

class TToolBar : public TCustomControl {
  VCL_CLASS(TToolBar, TCustomControl)
  explicit TToolBar(TComponent* AOwner);
  bool Flat = true;
  bool ShowCaptions = false;
  // May be null, in which case the buttons draw their captions even without ShowCaptions.
  TImageList* Images = nullptr;
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int w);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int h);
  int ButtonCount() const;
  TToolButton* Buttons(int index) const;
  // Lays the buttons out from the left, in order of their Left.
  void ArrangeButtons();

 protected:
  void Paint() override;
  void AlignControls(TRect& rect) override;

 private:
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
};

class TStatusPanel {
 public:
  AnsiString Text;
  // A minimum for the last panel, which takes the remaining width of the bar; exact for the
  // others.
  int Width = 50;
  TAlignment Alignment = taLeftJustify;
};

class TStatusBar : public TCustomControl {
  VCL_CLASS(TStatusBar, TCustomControl)
  explicit TStatusBar(TComponent* AOwner);
  // The panels; AddPanel returns the new one.
  int PanelCount() const { return int(panels_.size()); }
  TStatusPanel& Panels(int index);
  TStatusPanel& AddPanel();
  void ClearPanels();
  // Shows SimpleText in place of the panels, which keep their contents meanwhile. A bar without
  // panels shows SimpleText anyway.
  bool SimplePanel = false;
  AnsiString SimpleText() const { return simpleText_; }
  void SetSimpleText(const AnsiString& s);
  bool SizeGrip = true;

 protected:
  void Paint() override;

 private:
  std::vector<TStatusPanel> panels_;
  AnsiString simpleText_;
};

}  // namespace vcl
