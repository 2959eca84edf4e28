// Record selection in the package grid with dgMultiSelect: Ctrl+click
// toggles a record, a plain click starts over, Shift+click selects a range
// read in place; the selected records are painted highlighted.
#include <gtest/gtest.h>

#include <set>

#include "platform/db/wwClientDataSet.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/wwDBGrid.h"

namespace vcl {
namespace {

struct Items {
  TForm* form = CreateForm<TForm>(nullptr);
  TwwClientDataSet* cds = new TwwClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TwwDBGrid* grid = new TwwDBGrid(form);
  int scrolls = 0;

  Items() {
    cds->FieldDefs().Add("Code", ftString, 4);
    cds->CreateDataSet();
    for (const char* c : {"A", "B", "C", "D", "E"}) {
      cds->Append();
      cds->FieldByName("Code")->SetAsString(c);
      cds->Post();
    }
    cds->First();
    src->SetDataSet(cds);
    form->SetBounds(0, 0, 300, 250);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 280, 220);
    grid->SetDataSource(src);
    grid->SetOptions(grid->Options() + TwwDBGridOptions{dgMultiSelect});
    form->Show();
    grid->SetFocus();
  }
  ~Items() { form->Free(); }

  void Click(int record, TShiftState shift = {}) {
    TRect r = grid->CellRect(1, grid->TitleOffset() + record);
    grid->ClickAt(r.Left + 3, r.Top + 3, mbLeft, shift);
  }
  // The codes of the selected records, read through their bookmarks.
  std::set<std::string> Selected() {
    std::set<std::string> codes;
    TBookmark here = cds->GetBookmark();
    for (const TBookmark& b : grid->SelectedList()) {
      cds->GotoBookmark(b);
      codes.insert(cds->FieldByName("Code")->AsString());
    }
    cds->GotoBookmark(here);
    return codes;
  }
};

TEST(wwDBGridMultiSelect, ClicksToggleStartOverAndSelectRanges) {
  Items t;
  t.Click(1, {ssCtrl});
  t.Click(3, {ssCtrl});
  EXPECT_EQ(t.Selected(), (std::set<std::string>{"B", "D"}));
  t.Click(1, {ssCtrl});
  EXPECT_EQ(t.Selected(), (std::set<std::string>{"D"})) << "Ctrl+click again unselects";
  t.Click(0);
  EXPECT_TRUE(t.Selected().empty()) << "a plain click starts over";
  // Without msoShiftSelect Shift+click is a plain click.
  t.Click(2, {ssShift});
  EXPECT_TRUE(t.Selected().empty());
  t.grid->MultiSelectOptions = TwwDBGridMultiSelectOptions{msoShiftSelect};
  t.cds->AfterScroll = TDataSetNotifyEvent::Function([&](TDataSet*) { ++t.scrolls; });
  t.Click(4, {ssShift});
  EXPECT_EQ(t.scrolls, 1) << "the range is read in place: only the click scrolled";
  EXPECT_EQ(t.cds->FieldByName("Code")->AsString(), "E");
  EXPECT_EQ(t.Selected(), (std::set<std::string>{"C", "D", "E"})) << "from the last plain click";
  // Without msoAutoUnselect a plain click keeps the selection.
  t.Click(0);
  EXPECT_EQ(t.Selected().size(), 3u);

  // Selected records are painted highlighted, the others are not.
  auto shot = t.form->GetFormImage();
  TPoint origin = t.grid->ClientOrigin(), formOrigin = t.form->ClientOrigin();
  auto pixel = [&](int record) {
    TRect r = t.grid->CellRect(1, t.grid->TitleOffset() + record);
    int dy = shot->Height() - t.form->ClientHeight() + origin.y - formOrigin.y;
    return ColorToRGB(shot->Canvas()->Pixels(r.Right - 3 + origin.x - formOrigin.x, r.Top + 3 + dy));
  };
  EXPECT_EQ(pixel(3), ColorToRGB(clHighlight));
  EXPECT_EQ(pixel(1), ColorToRGB(t.grid->Color()));
  // Without dgMultiSelect clicks select nothing.
  t.grid->UnselectAll();
  t.grid->SetOptions(t.grid->Options() - TwwDBGridOptions{dgMultiSelect});
  t.Click(2, {ssCtrl});
  EXPECT_TRUE(t.Selected().empty());
}

}  // namespace
}  // namespace vcl
