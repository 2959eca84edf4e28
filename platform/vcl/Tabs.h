// The tab set: a row of tabs along the bottom of a page, one of them
// selected; OnChange may refuse a change. Tabs that do not fit are reached
// through two arrow buttons at the right end.
#pragma once

#include <memory>

#include "platform/rtl/Strings.h"
#include "platform/vcl/Controls.h"

namespace vcl {

using TTabChangeEvent = TEvent<void(TObject* Sender, int NewTab, bool& AllowChange)>;

class TTabSet : public TCustomControl {
  VCL_CLASS(TTabSet, TCustomControl)
  explicit TTabSet(TComponent* AOwner);
  ~TTabSet() override;
  TStrings* Tabs() { return tabs_.get(); }
  void SetTabs(TStrings* tabs);
  int TabIndex() const { return tabIndex_; }
  // -1 selects none; an index outside the tabs raises EInvalidOperation.
  // OnChange is asked first; a change fires OnClick.
  void SetTabIndex(int index);
  // Selects the next (or previous) tab, wrapping, as a person does.
  void SelectNext(bool goForward);
  // The first tab shown (the ones before it are scrolled out on the left).
  int FirstIndex() const { return firstIndex_; }
  void SetFirstIndex(int index);
  int StartMargin = 5;
  int EndMargin = 5;
  TColor SelectedColor = clBtnFace;
  TColor UnselectedColor = clWindow;
  TColor BackgroundColor = clBtnFace;
  TTabChangeEvent OnChange;

  // The tab under the point, or -1.
  int ItemAtPos(TPoint p);
  // The rectangle of the tab (empty when it is scrolled out of view).
  TRect ItemRect(int index);
  // The arrow buttons, shown when the tabs do not all fit.
  TRect ScrollLeftRect() const;
  TRect ScrollRightRect() const;
  bool ScrollersShown();

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  void TabsChanged(TObject*);
  int TabWidth(int index);
  // The tab after the last one that fits when starting at FirstIndex.
  int LastFitting();
  std::unique_ptr<TStringList> tabs_;
  int tabIndex_ = -1;
  int firstIndex_ = 0;
};

}  // namespace vcl
