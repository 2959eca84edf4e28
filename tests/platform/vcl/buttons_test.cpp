// Bit buttons by kind, speed buttons in groups, glyph strips (faded when
// disabled, as image lists' pictures are), and the check list box's item
// states.
#include "platform/vcl/Buttons.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ImgList.h"

namespace vcl {
namespace {

TEST(BitBtn, KindGivesCaptionModalResultAndDefaults) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault, isCancel;
  };
  const Case cases[] = {
      {bkOK, "OK", mrOk, true, false},
      {bkCancel, "Cancel", mrCancel, false, true},
      {bkYes, "&Yes", mrYes, true, false},
      {bkNo, "&No", mrNo, false, true},
      {bkAbort, "Abort", mrAbort, false, false},
      {bkRetry, "&Retry", mrRetry, false, false},
      {bkIgnore, "&Ignore", mrIgnore, false, false},
      {bkAll, "&All", mrAll, false, false},
      {bkClose, "&Close", mrNone, false, false},
  };
  TForm* form = CreateForm<TForm>(nullptr);
  for (const Case& c : cases) {
    auto* b = new TBitBtn(form);
    b->SetParent(form);
    SetEnumProp(b, "Kind", GetEnumName(TypeInfo<TBitBtnKind>(), c.kind));
    EXPECT_EQ(b->Caption(), c.caption) << c.caption;
    EXPECT_EQ(b->ModalResult, c.result) << c.caption;
    EXPECT_EQ(b->Default, c.isDefault) << c.caption;
    EXPECT_EQ(b->Cancel, c.isCancel) << c.caption;
  }
  // A caption of its own is kept when the kind changes.
  auto* own = new TBitBtn(form);
  own->SetCaption("Save");
  own->SetKind(bkOK);
  EXPECT_EQ(own->Caption(), "Save");
  EXPECT_EQ(own->ModalResult, mrOk);
  form->Free();
}

TEST(BitBtn, ModalKindsAnswerTheFormAndCloseClosesIt) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* ok = new TBitBtn(form);
  ok->SetParent(form);
  ok->SetKind(bkOK);
  TScriptedModalDriver driver;
  driver.Answer([](TCustomForm& f) { static_cast<TBitBtn*>(f.Controls(0))->Click(); });
  EXPECT_EQ(form->ShowModal(), mrOk);

  auto* close = new TBitBtn(form);
  close->SetParent(form);
  close->SetKind(bkClose);
  form->Show();
  bool asked = false;
  form->OnCloseQuery = TCloseQueryEvent::Function([&](TObject*, bool&) { asked = true; });
  close->Click();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(form->Visible());
  form->Free();
}

TEST(ButtonGlyph, StripsAndNumGlyphs) {
  TBitmap strip;
  strip.SetSize(64, 16);
  TBitBtn btn(nullptr);
  btn.SetGlyph(&strip);
  EXPECT_EQ(btn.NumGlyphs(), 4);
  EXPECT_EQ(btn.Glyph()->Width(), 64);
  TBitmap wide;
  wide.SetSize(80, 16);  // five pictures is more than a button uses
  TSpeedButton sb(nullptr);
  sb.SetGlyph(&wide);
  EXPECT_EQ(sb.NumGlyphs(), 1);
  SetOrdProp(&sb, "NumGlyphs", 2);
  EXPECT_EQ(sb.NumGlyphs(), 2);
  for (int bad : {0, 5, -1}) EXPECT_THROW(sb.SetNumGlyphs(bad), EInvalidOperation) << bad;
  EXPECT_EQ(sb.NumGlyphs(), 2);
}

// A button with one glyph shows it faded to grey while disabled; a strip
// with a disabled glyph of its own shows that one. The bottom-left colour
// is the glyph's transparent one.
TEST(ButtonGlyph, ADisabledButtonWithoutItsOwnGlyphShowsTheGlyphGrey) {
  const TColor red = RGB(255, 0, 0), blue = RGB(0, 0, 255), background = RGB(255, 0, 255);
  auto glyph = [&](int pictures, TColor second) {
    auto strip = std::make_unique<TBitmap>();
    strip->SetSize(16 * pictures, 16);
    for (int x = 0; x < 16 * pictures; ++x)
      for (int y = 0; y < 16; ++y)
        strip->Canvas()->SetPixel(x, y, y >= 14 ? background : x < 16 ? red : second);
    return strip;
  };
  auto drawn = [&](const TBitmap& strip, int pictures, int index) {
    TButtonGlyph g;
    g.SetGlyph(&strip);
    g.SetNumGlyphs(pictures);
    TBitmap out;
    out.SetSize(16, 16);
    out.Canvas()->Brush()->SetColor(clWhite);
    out.Canvas()->FillRect(Rect(0, 0, 16, 16));
    g.Draw(*out.Canvas(), 0, 0, index);
    return std::pair{out.Canvas()->Pixels(8, 8), out.Canvas()->Pixels(8, 15)};
  };
  auto one = glyph(1, red);
  EXPECT_EQ(drawn(*one, 1, 0).first, red) << "enabled";
  const auto [faded, corner] = drawn(*one, 1, 1);
  EXPECT_EQ(GetRValue(faded), GetGValue(faded)) << "grey";
  EXPECT_EQ(GetGValue(faded), GetBValue(faded));
  EXPECT_GT(GetRValue(faded), 128) << "light";
  EXPECT_EQ(corner, clWhite) << "the transparent colour stays transparent";
  auto two = glyph(2, blue);
  EXPECT_EQ(drawn(*two, 2, 1).first, blue) << "its own disabled glyph";
}

// A disabled tool button's picture from the image list is faded the same
// way; the mask colour stays transparent.
TEST(ImageList, ADisabledPictureIsDrawnGrey) {
  const TColor red = RGB(255, 0, 0), mask = RGB(255, 0, 255);
  TBitmap picture;
  picture.SetSize(16, 16);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) picture.Canvas()->SetPixel(x, y, y >= 14 ? mask : red);
  TImageList list(nullptr);
  list.AddMasked(&picture, mask);
  for (bool enabled : {true, false}) {
    TBitmap out;
    out.SetSize(16, 16);
    out.Canvas()->Brush()->SetColor(clWhite);
    out.Canvas()->FillRect(Rect(0, 0, 16, 16));
    list.Draw(out.Canvas(), 0, 0, 0, enabled);
    const TColor middle = out.Canvas()->Pixels(8, 8);
    EXPECT_EQ(out.Canvas()->Pixels(8, 15), clWhite) << enabled;
    if (enabled) {
      EXPECT_EQ(middle, red);
    } else {
      EXPECT_EQ(GetRValue(middle), GetBValue(middle));
      EXPECT_GT(GetRValue(middle), 128);
    }
  }
}

// Fading: every pixel but those of the kept colour becomes the light grey
// of its brightness, in each format a bitmap holds; a monochrome one keeps
// to its two colours.
TEST(FadeToGrey, EachPixelButTheKeptColourTurnsToTheGreyOfItsBrightness) {
  const TColor keep = RGB(255, 0, 255);
  const TColor colours[] = {RGB(255, 0, 0), RGB(0, 128, 255), RGB(10, 20, 30), clBlack, clWhite, keep};
  for (TPixelFormat format : {pfDevice, pf24bit}) {
    SCOPED_TRACE(int(format));
    TBitmap b;
    b.SetPixelFormat(format);
    b.SetSize(int(std::size(colours)), 2);
    for (int x = 0; x < b.Width(); ++x)
      for (int y = 0; y < 2; ++y) b.Canvas()->SetPixel(x, y, colours[x]);
    FadeToGrey(b, keep);
    for (int x = 0; x < b.Width(); ++x)
      for (int y = 0; y < 2; ++y) {
        const TColor c = colours[x];
        const int light = 128 + (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100 / 2;
        EXPECT_EQ(b.Canvas()->Pixels(x, y), c == keep ? c : RGB(light, light, light)) << x << "," << y;
      }
    // Drawing on it afterwards still works.
    b.Canvas()->SetPixel(0, 0, clBlack);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
  }
  TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(4, 1);
  mono.Canvas()->SetPixel(0, 0, clBlack);
  FadeToGrey(mono, clNone);
  for (int x = 0; x < 4; ++x) {
    const TColor c = mono.Canvas()->Pixels(x, 0);
    EXPECT_TRUE(c == clBlack || c == clWhite) << x;
  }
}

TEST(SpeedButton, GroupsKeepOneDown) {
  TForm* form = CreateForm<TForm>(nullptr);
  std::vector<TSpeedButton*> b;
  for (int i = 0; i < 3; ++i) {
    b.push_back(new TSpeedButton(form));
    b[i]->SetParent(form);
    b[i]->SetLeft(i * 25);
    b[i]->SetGroupIndex(1);
  }
  auto* lone = new TSpeedButton(form);
  lone->SetParent(form);
  lone->SetTop(30);
  int clicks = 0;
  b[1]->OnClick = TNotifyEvent::Function([&](TObject*) { ++clicks; });

  b[0]->SetDown(true);
  b[1]->ClickAt(5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b[0]->Down());
  EXPECT_TRUE(b[1]->Down());
  // Without AllowAllUp the down button stays down.
  b[1]->ClickAt(5, 5);
  EXPECT_TRUE(b[1]->Down());
  b[1]->SetDown(false);
  EXPECT_TRUE(b[1]->Down());
  // With it (shared by the group) a click raises it.
  SetPropValue(b[2], "AllowAllUp", true);
  EXPECT_TRUE(b[1]->AllowAllUp());
  b[1]->ClickAt(5, 5);
  EXPECT_FALSE(b[1]->Down());
  // Group 0 never stays down.
  lone->SetDown(true);
  EXPECT_FALSE(lone->Down());
  lone->ClickAt(5, 5);
  EXPECT_FALSE(lone->Down());
  // A disabled button does not click.
  b[0]->SetEnabled(false);
  b[0]->ClickAt(5, 5);
  EXPECT_FALSE(b[0]->Down());
  form->Free();
}

TEST(CheckListBox, StatesFollowTheirItems) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* list = new TCheckListBox(form);
  list->SetParent(form);
  for (const char* s : {"a", "b", "c"}) list->Items()->Add(s);
  list->SetChecked(1, true);
  list->SetState(2, cbGrayed);  // refused without AllowGrayed
  EXPECT_EQ(list->State(2), cbUnchecked);
  list->AllowGrayed = true;
  list->SetState(2, cbGrayed);
  // An insertion before and a deletion keep the states with their items.
  list->Items()->Insert(0, "new");
  EXPECT_FALSE(list->Checked(0));
  EXPECT_TRUE(list->Checked(2));
  EXPECT_EQ(list->State(3), cbGrayed);
  list->Items()->Delete(1);
  EXPECT_TRUE(list->Checked(1));
  EXPECT_EQ(list->State(2), cbGrayed);
  EXPECT_THROW(list->Checked(3), EListError);
  EXPECT_THROW(list->SetState(-1, cbChecked), EListError);
  list->Items()->Clear();
  EXPECT_THROW(list->State(0), EListError);
  form->Free();
}

TEST(CheckListBox, MouseAndSpaceToggle) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* list = new TCheckListBox(form);
  list->SetParent(form);
  for (const char* s : {"a", "b"}) list->Items()->Add(s);
  int checks = 0;
  list->OnClickCheck = TNotifyEvent::Function([&](TObject*) { ++checks; });
  TRect box = list->CheckRect(1);
  list->ClickAt(box.Left + 3, box.Top + 3);
  EXPECT_TRUE(list->Checked(1));
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(checks, 1);
  // A click on the text selects without toggling.
  TRect item = list->ItemRect(0);
  list->ClickAt(item.Right - 5, item.Top + 3);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_FALSE(list->Checked(0));
  form->Show();
  list->SetFocus();
  SendKey(form, VK_SPACE);
  EXPECT_TRUE(list->Checked(0));
  list->AllowGrayed = true;
  SendKey(form, VK_SPACE);
  EXPECT_EQ(list->State(0), cbGrayed);
  SendKey(form, VK_SPACE);
  EXPECT_EQ(list->State(0), cbUnchecked);
  EXPECT_EQ(checks, 4);
  // A disabled item stays as it is.
  list->SetItemEnabled(1, false);
  list->ClickAt(box.Left + 3, box.Top + 3);
  EXPECT_TRUE(list->Checked(1));
  EXPECT_EQ(checks, 4);
  form->Free();
}

}  // namespace
}  // namespace vcl
