// The package's data grid rendered offscreen: Chinese titles and cell texts
// drawn with real glyphs, and the row that OnCalcCellColors colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/db/wwClientDataSet.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/wwDBGrid.h"

namespace vcl {
namespace {

// Pixels inside r that differ from the background colour.
int Ink(TBitmap& b, const TRect& r, TColor background) {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(b.Height(), r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(b.Width(), r.Right); ++x)
      n += ColorToRGB(b.Canvas()->Pixels(x, y)) != ColorToRGB(background);
  return n;
}

// The cell's pixels with the background as 0 and ink as 1.
std::vector<bool> InkMap(TBitmap& b, const TRect& r, TColor background) {
  std::vector<bool> map;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) map.push_back(ColorToRGB(b.Canvas()->Pixels(x, y)) != background);
  return map;
}

TEST(GridScreenshot, ChineseTextsAndAColouredRow) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->Font()->SetName("SimSun");
  form->Font()->SetCharset(GB2312_CHARSET);
  form->Font()->SetHeight(-13);
  form->SetBounds(0, 0, 420, 220);
  auto* cds = new TwwClientDataSet(form);
  cds->FieldDefs().Add("TB003", ftString, 20);
  cds->FieldDefs().Add("TB004", ftString, 20);
  cds->FieldDefs().Add("TB009", ftInteger);
  cds->CreateDataSet();
  struct Line {
    const char* item;
    const char* name;
    int qty;
  };
  for (const Line& l :
       {Line{"螺栓", "六角螺栓", 10}, Line{"垫圈", "平垫圈", 250}, Line{"螺母", "锁紧螺母", 40}}) {
    cds->Append();
    cds->FieldByName("TB003")->SetAsString(l.item);
    cds->FieldByName("TB004")->SetAsString(l.name);
    cds->FieldByName("TB009")->SetAsInteger(l.qty);
    cds->Post();
  }
  cds->First();
  auto* src = new TDataSource(form);
  src->SetDataSet(cds);
  auto* grid = new TwwDBGrid(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 400, 180);
  grid->TitleFont()->Assign(form->Font());
  grid->Selected()->Add("TB003\t10\t品号");
  grid->Selected()->Add("TB004\t14\t品名");
  grid->Selected()->Add("TB009\t8\t数量");
  grid->SetDataSource(src);
  const TColor amber = TColor(0x0080D0FF);
  grid->OnCalcCellColors =
      TwwCalcCellColorsEvent::Function([&](TObject*, TField* f, TGridDrawState, bool, TFont*, TBrush* brush) {
        if (f->DataSet()->FieldByName("TB009")->AsInteger() > 100) brush->SetColor(amber);
      });
  form->Show();
  Application->ProcessMessages();
  auto shot = form->GetFormImage();
  // Written under a name of this process, then put in place whole, so that
  // runs side by side never read each other's half-written picture.
  std::filesystem::path file = std::filesystem::path(TEST_BINARY_DIR) / "grid_chinese.png";
  std::filesystem::path own = file;
  own.replace_extension(std::to_string(getpid()) + ".png");
  shot->SaveToFile(own.string());
  EXPECT_GT(std::filesystem::file_size(own), 1000u);
  std::filesystem::rename(own, file);

  TPoint origin = grid->ClientOrigin(), formOrigin = form->ClientOrigin();
  int dx = origin.x - formOrigin.x, dy = shot->Height() - form->ClientHeight() + origin.y - formOrigin.y;
  auto onShot = [&](TRect r) {
    OffsetRect(r, dx, dy);
    InflateRect(r, -1, -1);
    return r;
  };
  int title = 0, first = grid->TitleOffset();
  // Titles and texts carry ink; different characters draw differently.
  EXPECT_GT(Ink(*shot, onShot(grid->CellRect(1, title)), grid->TitleColor), 30) << "title";
  TRect bolt = onShot(grid->CellRect(1, first)), nut = onShot(grid->CellRect(1, first + 2));
  EXPECT_GT(Ink(*shot, bolt, grid->Color()), 30) << "first row";
  EXPECT_NE(InkMap(*shot, bolt, ColorToRGB(grid->Color())), InkMap(*shot, nut, ColorToRGB(grid->Color())))
      << "real glyphs, not one substitute box";
  // The second line (250) is painted in its colour, the others are not.
  TRect washer = onShot(grid->CellRect(2, first + 1));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(washer.Right - 2, washer.Top + 1)), amber);
  EXPECT_GT(Ink(*shot, washer, amber), 30) << "its text over the colour";
  TRect plain = onShot(grid->CellRect(2, first + 2));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(plain.Right - 2, plain.Top + 1)), ColorToRGB(grid->Color()));
  form->Free();
}

}  // namespace
}  // namespace vcl
