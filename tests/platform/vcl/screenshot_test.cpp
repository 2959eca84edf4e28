// A sample form with a menu, a tool bar, a page control, an owner-drawn
// grid-like list and Chinese captions, rendered offscreen; and the real
// modal loop (offscreen here, once under Xvfb in a child process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/XvfbChild.h"

namespace vcl {
namespace {

// Pixels that differ from the background colour inside r.
int Ink(TBitmap& b, const TRect& r, TColor background) {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(b.Height(), r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(b.Width(), r.Right); ++x)
      n += ColorToRGB(b.Canvas()->Pixels(x, y)) != ColorToRGB(background);
  return n;
}

// The picture of one character: a font without the glyph draws the same box
// for every character.
std::vector<TColor> Glyph(const AnsiString& text) {
  TBitmap b;
  b.SetSize(24, 24);
  TCanvas& c = *b.Canvas();
  c.Font()->SetName("SimSun");
  c.Font()->SetCharset(GB2312_CHARSET);
  c.Font()->SetHeight(-16);
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, 24, 24));
  c.TextOut(2, 2, text);
  std::vector<TColor> px;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) px.push_back(c.Pixels(x, y));
  return px;
}

TForm* SampleForm() {
  TForm* f = CreateForm<TForm>(nullptr);
  f->SetName("SampleForm");
  f->SetCaption("工程变更单");
  f->Font()->SetName("SimSun");
  f->Font()->SetCharset(GB2312_CHARSET);
  f->Font()->SetHeight(-12);
  f->SetBounds(0, 0, 480, 360);
  auto* menu = new TMainMenu(f);
  for (const char* caption : {"文件(&F)", "编辑(&E)", "帮助(&H)"}) {
    auto* item = new TMenuItem(f);
    item->SetCaption(caption);
    auto* sub = new TMenuItem(f);
    sub->SetCaption("打开");
    item->Add(sub);
    menu->Items()->Add(item);
  }
  f->SetMenu(menu);
  auto* bar = new TToolBar(f);
  bar->SetName("ToolBar");
  bar->SetParent(f);
  bar->ShowCaptions = true;
  bar->SetButtonWidth(48);
  int left = 0;
  for (const char* caption : {"新增", "修改", "删除"}) {
    auto* b = new TToolButton(f);
    b->SetParent(bar);
    b->SetLeft(left += 50);
    b->SetCaption(caption);
  }
  auto* status = new TStatusBar(f);
  status->SetParent(f);
  status->SetSimpleText("就绪");
  auto* pages = new TPageControl(f);
  pages->SetName("Pages");
  pages->SetParent(f);
  pages->SetAlign(alClient);
  for (const char* caption : {"单头", "单身"}) {
    auto* sheet = new TTabSheet(f);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
  }
  auto* list = new TListBox(f);
  list->SetName("Grid");
  list->SetParent(pages->Pages(0));
  list->SetAlign(alClient);
  list->Style = lbOwnerDrawFixed;
  list->ItemHeight = 18;
  for (const char* row : {"物料\t数量", "螺丝\t100", "垫片\t250"}) list->Items()->Add(row);
  list->SetItemIndex(1);
  list->OnDrawItem = TDrawItemEvent::Function([list](TWinControl*, int index, TRect r, TOwnerDrawState) {
    // Two cells per row with grid lines, as a grid draws them.
    TCanvas& c = *list->Canvas();
    AnsiString s = list->Items()->Get(index);
    auto tab = s.find('\t');
    int mid = r.Left + 100;
    c.Brush()->SetStyle(bsClear);
    c.TextOut(r.Left + 3, r.Top + 2, s.substr(0, tab));
    c.TextOut(mid + 3, r.Top + 2, s.substr(tab + 1));
    c.Pen()->SetColor(clGray);
    c.MoveTo(mid, r.Top);
    c.LineTo(mid, r.Bottom);
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Right, r.Bottom - 1);
  });
  return f;
}

TEST(Screenshot, SampleFormRendersRealChineseGlyphs) {
  // The CJK font draws each character differently (no substitute boxes).
  EXPECT_NE(Glyph("文"), Glyph("件"));
  EXPECT_NE(Glyph("单"), Glyph("头"));

  TForm* f = SampleForm();
  f->Show();
  Application->ProcessMessages();
  auto shot = f->GetFormImage();
  ASSERT_GT(shot->Width(), 400);
  ASSERT_GT(shot->Height(), 300);
  std::filesystem::path file = std::filesystem::path(TEST_BINARY_DIR) / "sample_form.png";
  shot->SaveToFile(file.string());
  EXPECT_GT(std::filesystem::file_size(file), 1000u);

  // The menu bar, the tool bar captions, the tab captions and the list cells carry ink.
  int menuHeight = shot->Height() - f->ClientHeight();
  EXPECT_GT(menuHeight, 10);
  EXPECT_GT(Ink(*shot, Rect(0, 0, 200, menuHeight), clBtnFace), 30) << "menu";
  auto* pages = As<TPageControl>(f->FindComponent("Pages"));
  auto* bar = As<TToolBar>(f->FindComponent("ToolBar"));
  TRect tab = pages->TabRect(0);
  OffsetRect(tab, pages->Left(), pages->Top() + menuHeight);
  EXPECT_GT(Ink(*shot, tab, clBtnFace), 30) << "tab caption";
  TRect buttons = Rect(0, bar->Top() + menuHeight, 200, bar->Top() + bar->Height() + menuHeight);
  EXPECT_GT(Ink(*shot, buttons, clBtnFace), 30) << "tool buttons";
  auto* grid = As<TListBox>(f->FindComponent("Grid"));
  TPoint origin = grid->ClientOrigin();
  TPoint formOrigin = f->ClientOrigin();
  TRect row = grid->ItemRect(0);
  OffsetRect(row, origin.x - formOrigin.x, origin.y - formOrigin.y + menuHeight);
  EXPECT_GT(Ink(*shot, row, clWindow), 30) << "grid row";
  // The selected row is drawn in the highlight colour.
  TRect selected = grid->ItemRect(1);
  OffsetRect(selected, origin.x - formOrigin.x, origin.y - formOrigin.y + menuHeight);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(selected.Right - 5, selected.Top + 3)),
            ColorToRGB(clHighlight));
  f->Free();
}

TEST(Screenshot, WithoutADriverShowModalRunsARealLoop) {
  ASSERT_EQ(GetModalDriver(), nullptr);
  TForm* f = SampleForm();
  auto* ok = new TButton(f);
  ok->SetName("btnOK");
  ok->SetParent(As<TPageControl>(f->FindComponent("Pages"))->Pages(0));
  ok->SetBounds(10, 10, 75, 25);
  ok->SetCaption("确定");
  ok->ModalResult = mrOk;
  // Once the window is up, posted mouse messages click OK from inside the loop.
  f->OnShow = TNotifyEvent::Function([&](TObject*) {
    PostMessage(ok->Handle(), WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    PostMessage(ok->Handle(), WM_LBUTTONUP, 0, MakeLParam(5, 5));
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_FALSE(f->Visible());
  if (const char* shot = std::getenv("ZARADA_UNDER_XVFB")) {
    f->OnShow = nullptr;
    f->Show();
    Application->ProcessMessages();
    f->GetFormImage()->SaveToFile(shot);
  }
  f->Free();
}

TEST(Screenshot, RealLoopUnderXvfbOnce) {
  if (std::getenv("ZARADA_UNDER_XVFB") != nullptr) GTEST_SKIP() << "already the child";
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  std::filesystem::path shot = std::filesystem::path(TEST_BINARY_DIR) / "xvfb_modal.png";
  std::filesystem::remove(shot);
  xtest::RunThisTestUnderXvfb("ZARADA_UNDER_XVFB=" + shot.string(),
                              "Screenshot.WithoutADriverShowModalRunsARealLoop");
  EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace vcl
