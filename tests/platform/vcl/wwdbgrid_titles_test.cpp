// The package grid's titles: attributes and images asked per field, title
// buttons that report their field, drawn into the grid's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/wwDBGrid.h"

namespace vcl {
namespace {

struct Lines {
  TForm* form = CreateForm<TForm>(nullptr);
  TwwClientDataSet* cds = new TwwClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TwwDBGrid* grid = new TwwDBGrid(form);
  TImageList* images = new TImageList(form);

  Lines() {
    cds->FieldDefs().Add("LineNo", ftString, 4);
    cds->FieldDefs().Add("Qty", ftInteger);
    cds->CreateDataSet();
    cds->Append();
    cds->FieldByName("LineNo")->SetAsString("01");
    cds->FieldByName("Qty")->SetAsInteger(3);
    cds->Post();
    src->SetDataSet(cds);
    form->SetBounds(0, 0, 400, 200);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 380, 160);
    grid->Selected()->Add("LineNo\t10\tLine");
    grid->Selected()->Add("Qty\t12\tQuantity");
    grid->SetDataSource(src);
    images->Width = images->Height = 8;
    TBitmap red;
    red.SetSize(8, 8);
    red.Canvas()->Brush()->SetColor(TColor(0x0000FF));
    red.Canvas()->FillRect(Rect(0, 0, 8, 8));
    images->Add(&red, nullptr);
    form->Show();
  }
  ~Lines() { form->Free(); }

  // Where the grid's client area starts in a picture of the form.
  TPoint GridOrigin(const TBitmap& shot) {
    TPoint origin = grid->ClientOrigin(), formOrigin = form->ClientOrigin();
    return {origin.x - formOrigin.x, shot.Height() - form->ClientHeight() + origin.y - formOrigin.y};
  }
  // The colour at a point of the grid's client area in the form's picture.
  TColor PixelAt(int x, int y) {
    auto shot = form->GetFormImage();
    const TPoint at = GridOrigin(*shot);
    return ColorToRGB(shot->Canvas()->Pixels(x + at.x, y + at.y));
  }
  // Text pixels (much darker than the title's face) in a rectangle of the
  // grid's client area, from one picture of the form.
  int InkIn(const TRect& r) {
    auto shot = form->GetFormImage();
    const TPoint at = GridOrigin(*shot);
    int ink = 0;
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y) {
        const TColor c = ColorToRGB(shot->Canvas()->Pixels(x + at.x, y + at.y));
        if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 200) ++ink;
      }
    return ink;
  }
};

TEST(wwDBGridTitles, AttributesAndImagesArePaintedPerField) {
  Lines l;
  TwwDBGrid* g = l.grid;
  std::vector<AnsiString> asked;
  const TColor teal = TColor(0x00C8C800);  // RGB(0, 200, 200)
  g->OnCalcTitleAttributes = TwwCalcTitleAttributesEvent::Function(
      [&](TObject*, const AnsiString& name, TFont*, TBrush* brush, TAlignment& align) {
        asked.push_back(name);
        if (name == "LineNo") brush->SetColor(teal);
        align = taLeftJustify;
      });
  g->OnCalcTitleImage =
      TwwCalcTitleImageEvent::Function([&](TObject*, TField* f, TwwTitleImageAttributes& a) {
        if (f->FieldName == "Qty") a.ImageIndex = 0;
      });
  g->SetTitleImageList(l.images);
  TRect line = g->CellRect(g->DataColumnToGrid(0), 0);
  TRect qty = g->CellRect(g->DataColumnToGrid(1), 0);
  EXPECT_EQ(l.PixelAt(line.Right - 3, line.Top + 3), teal);
  EXPECT_NE(l.PixelAt(qty.Right - 3, qty.Top + 3), teal);
  // The image sits at the title's right edge, centred in height.
  int cy = (qty.Top + qty.Bottom) / 2;
  EXPECT_EQ(l.PixelAt(qty.Right - 3 - 4, cy), TColor(0x0000FF));
  EXPECT_NE(l.PixelAt(line.Right - 3 - 4, cy), TColor(0x0000FF));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Qty"), asked.end());
  // An index outside the list draws nothing (and does not fail).
  g->OnCalcTitleImage = TwwCalcTitleImageEvent::Function(
      [&](TObject*, TField*, TwwTitleImageAttributes& a) { a.ImageIndex = 5; });
  EXPECT_NE(l.PixelAt(qty.Right - 3 - 4, cy), TColor(0x0000FF));
  // The image list's going is noticed.
  auto own = std::make_unique<TImageList>(nullptr);
  g->SetTitleImageList(own.get());
  own.reset();
  EXPECT_EQ(g->TitleImageList(), nullptr);
  l.form->GetFormImage();
}

// A column wider than the view shows its centred title and its right-hand
// image in the part that is in view, and a column in view keeps its own.
TEST(wwDBGridTitles, AColumnWiderThanTheViewShowsItsTitleInView) {
  Lines l;
  TwwDBGrid* g = l.grid;
  g->Selected()->Clear();
  g->Selected()->Add("LineNo\t10\tLine");
  g->Selected()->Add("Qty\t150\tQuantity");
  g->OnCalcTitleImage =
      TwwCalcTitleImageEvent::Function([&](TObject*, TField* f, TwwTitleImageAttributes& a) {
        if (f->FieldName == "Qty") a.ImageIndex = 0;
      });
  g->SetTitleImageList(l.images);
  const TRect line = g->CellRect(g->DataColumnToGrid(0), 0);
  const TRect qty = g->CellRect(g->DataColumnToGrid(1), 0);
  const int view = g->ClientWidth();
  ASSERT_GT(qty.Right, view + 100) << "the column must reach well past the view";
  auto ink = [&](int from, int to, const TRect& cell) {
    return l.InkIn(Rect(from, cell.Top + 2, to, cell.Bottom - 2));
  };
  EXPECT_GT(ink(line.Left + 2, line.Right - 2, line), 5);
  // Centred in the visible part, left of the image: ink on both sides of
  // its middle.
  const int middle = (qty.Left + view - 12) / 2;
  EXPECT_GT(ink(qty.Left + 2, middle, qty), 5);
  EXPECT_GT(ink(middle, view - 14, qty), 5);
  const int cy = (qty.Top + qty.Bottom) / 2;
  EXPECT_EQ(l.PixelAt(view - 3 - 4, cy), TColor(0x0000FF)) << "the image at the visible right edge";

  // A sliver of a column too narrow for its title shows no piece of it.
  g->SetTitleImageList(nullptr);
  int chars = 10;
  TRect sliver;
  for (; chars < 200; ++chars) {
    g->Selected()->Clear();
    g->Selected()->Add("LineNo\t" + std::to_string(chars) + "\tLine");
    g->Selected()->Add("Qty\t150\tQuantity");
    sliver = g->CellRect(g->DataColumnToGrid(1), 0);
    if (sliver.Left >= view - 14) break;
  }
  ASSERT_LT(sliver.Left, view - 4) << "no width of the first column leaves a sliver of the second";
  EXPECT_EQ(ink(sliver.Left + 1, view, sliver), 0);
}

TEST(wwDBGridTitles, TitleButtonsReportTheirField) {
  Lines l;
  TwwDBGrid* g = l.grid;
  std::vector<AnsiString> clicked;
  g->OnTitleButtonClick =
      TwwTitleButtonClickEvent::Function([&](TObject*, const AnsiString& name) { clicked.push_back(name); });
  TRect qty = g->CellRect(g->DataColumnToGrid(1), 0);
  g->ClickAt(qty.Left + 5, qty.Top + 5);
  EXPECT_TRUE(clicked.empty()) << "plain titles are no buttons";
  g->TitleButtons = true;
  g->ClickAt(qty.Left + 5, qty.Top + 5);
  // A press on the indicator's title or on a data cell is no title click.
  TRect corner = g->CellRect(0, 0);
  g->ClickAt(corner.Left + 2, corner.Top + 2);
  TRect cell = g->CellRect(g->DataColumnToGrid(0), 1);
  g->ClickAt(cell.Left + 5, cell.Top + 5);
  EXPECT_EQ(clicked, std::vector<AnsiString>{"Qty"});
  EXPECT_EQ(l.cds->RecNo(), 1);
}

TEST(wwDBGridTitles, TheCornerButtonCoversTheTopLeftCellAndClicksWhileEnabled) {
  Lines l;
  TwwDBGrid* g = l.grid;
  TwwIButton* button = g->IndicatorButton();
  ASSERT_NE(button, nullptr);
  const TRect corner = g->CellRect(0, 0);
  EXPECT_EQ(button->BoundsRect(), corner);
  EXPECT_EQ(g->ControlAtPos({corner.Left + 2, corner.Top + 2}), nullptr) << "hidden until made visible";
  int clicks = 0;
  button->OnClick = TNotifyEvent::Function([&](TObject*) { ++clicks; });
  button->SetHint("Lines");
  button->SetVisible(true);
  ASSERT_EQ(g->ControlAtPos({corner.Left + 2, corner.Top + 2}), button);
  button->ClickAt(2, 2);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  EXPECT_EQ(g->ControlAtPos({corner.Left + 2, corner.Top + 2}), nullptr);
  // The button is a published part of the grid: its hint is reachable by path.
  EXPECT_EQ(GetObjectProp(g, "IndicatorButton"), button);
  EXPECT_EQ(GetStrProp(button, "Hint"), "Lines");
  // Without titles there is no corner cell and the button takes no room.
  TDBGridOptions options = g->Options();
  options.Exclude(dgTitles);
  g->SetOptions(options);
  g->Selected()->Add("Qty\t5\tQ");
  EXPECT_EQ(button->Width() * button->Height(), 0);
  l.form->GetFormImage();
}

}  // namespace
}  // namespace vcl
