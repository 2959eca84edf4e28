// The radio button and check box that repaint their captions: groups of the
// class on one parent, clicks and tab stops, the glyph widths by font size,
// the caption places and the drawing.
#include "controls/MzRadioButton.h"

#include <gtest/gtest.h>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/controls/ControlShot.h"

namespace dizo {
namespace {

using namespace vcl;
using test::ControlShot;

// Owns a form with a fixed font, so that text measures and pictures do not depend on the default
// font. Controls from Add are owned by the form and freed with it.
struct Form {
  TForm* form = CreateForm<TForm>(nullptr);
  Form() {
    form->SetBounds(0, 0, 360, 240);
    form->Font()->SetName("SimSun");
    form->Font()->SetCharset(GB2312_CHARSET);
    form->Font()->SetHeight(-12);
  }
  ~Form() { form->Free(); }
  template <class T>
  T* Add(TWinControl* parent, int left, int top, const char* caption) {
    auto* c = new T(form);
    c->SetParent(parent);
    // Sets just the position, which leaves the class's default size in place for the first test to
    // check.
    c->SetLeft(left);
    c->SetTop(top);
    c->SetCaption(caption);
    return c;
  }
};

TEST(MzRadioButton, CheckingUnchecksOnlyItsClassOnTheSameParent) {
  Form f;
  // A second parent on the same form: the radio button placed on it belongs to another group
  // although it has the same owner.
  auto* panel = new TPanel(f.form);
  panel->SetParent(f.form);
  panel->SetBounds(0, 120, 300, 60);
  auto* a = f.Add<TMzRadioButton>(f.form, 10, 10, "向前");
  auto* b = f.Add<TMzRadioButton>(f.form, 10, 30, "向后");
  auto* plain = f.Add<TRadioButton>(f.form, 10, 50, "plain");
  auto* elsewhere = f.Add<TMzRadioButton>(panel, 10, 10, "other parent");
  EXPECT_EQ(a->Width(), 113);
  EXPECT_EQ(a->Height(), 17);
  EXPECT_EQ(a->Alignment(), taRightJustify);
  // Both are checked before a and b are touched, so that still being checked later shows the group
  // left them alone.
  plain->SetChecked(true);
  elsewhere->SetChecked(true);
  int clicks = 0;
  a->OnClick = TNotifyEvent::Function([&](TObject*) { ++clicks; });

  a->SetChecked(true);
  EXPECT_EQ(clicks, 1) << "checking fires a click";
  EXPECT_TRUE(a->TabStop());
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(a->TabStop()) << "a tab stop exactly when checked";
  EXPECT_TRUE(plain->Checked()) << "another class stays";
  EXPECT_TRUE(elsewhere->Checked()) << "another parent stays";
  // The mouse checks; a checked button clicked again fires nothing.
  a->ClickAt(5, 5);
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  // One click from SetChecked and one from the mouse. Losing the check to b in between fired
  // nothing on a.
  EXPECT_EQ(clicks, 2);
  a->ClickAt(5, 5);
  EXPECT_EQ(clicks, 2);
  // Published.
  SetPropValue(b, "Checked", true);
  EXPECT_FALSE(a->Checked());
  SetEnumProp(b, "Alignment", "taLeftJustify");
  EXPECT_EQ(b->Alignment(), taLeftJustify);
}

TEST(MzRadioButton, SpaceAndAcceleratorAndDoubleClick) {
  Form f;
  auto* a = f.Add<TMzRadioButton>(f.form, 10, 10, "&Forward");
  auto* b = f.Add<TMzRadioButton>(f.form, 10, 30, "&Backward");
  int dbl = 0;
  b->OnDblClick = TNotifyEvent::Function([&](TObject*) { ++dbl; });
  f.form->Show();
  a->SetFocus();
  // The character goes to the form, and the focused button has to be the one that answers it.
  SendChar(f.form, ' ');
  EXPECT_TRUE(a->Checked());
  // A lower-case b matches the accelerator in "&Backward", and the result 1 says the key was
  // handled.
  EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 'b'), 1);
  EXPECT_TRUE(b->Focused()) << "the accelerator focuses";
  EXPECT_FALSE(b->Checked()) << "but does not check";
  b->Perform(WM_LBUTTONDBLCLK, 0, MakeLParam(3, 3));
  EXPECT_EQ(dbl, 1);
}

TEST(MzControls, GlyphWidthByFontSize) {
  // Each pair of entries gives the two ends of a size band, so a limit that is off by one fails.
  // Sizes of 0 and below get 44, the same width as sizes above 80.
  const std::pair<int, int> cases[] = {{1, 17},  {8, 17},  {9, 19},  {15, 19}, {16, 20}, {17, 20},
                                       {18, 21}, {23, 21}, {24, 23}, {29, 23}, {30, 25}, {35, 25},
                                       {36, 27}, {41, 27}, {42, 29}, {43, 29}, {44, 31}, {60, 31},
                                       {61, 39}, {80, 39}, {81, 44}, {0, 44},  {-3, 44}};
  for (auto [size, width] : cases) EXPECT_EQ(CaptionGlyphWidth(size), width) << size;
}

TEST(MzCheckBox, CaptionPlaces) {
  Form f;
  auto* box = f.Add<TMzCheckBox>(f.form, 10, 10, "Match case");  // 10 bytes
  box->SetBounds(10, 10, 120, 21);
  EXPECT_EQ(box->Alignment, taRightJustify);
  box->Font()->SetSize(9);
  auto p = box->CaptionPlace();
  // 19 is the glyph width for size 9, and also for size 12 below, since both lie in the band from
  // 9 to 15.
  EXPECT_EQ(p.Text.Left, 19);
  EXPECT_EQ(p.Text.Top, 2) << "size 9: from the top, not centred";
  EXPECT_FALSE(p.Centred);
  // The erased area is the text area widened by 4 on every side: 19 - 4 = 15, 2 - 4 = -2, 120 + 4
  // = 124 and 21 + 4 = 25.
  EXPECT_EQ(p.Erase, Rect(15, -2, 124, 25));
  box->Font()->SetSize(12);
  p = box->CaptionPlace();
  EXPECT_EQ(p.Text.Left, 19);
  EXPECT_TRUE(p.Centred);

  // Left justify: W = 120 - 6 * 10 = 60, h = (21 - 17) div 2 = 2.
  box->Alignment = taLeftJustify;
  struct Case {
    int size, right, top;
  };
  // Each size has its own offsets from W and h. Size 12 gives 60 + 14 = 74 and 2 + 0 = 2; size 16
  // gives 60 - 10 = 50 and 2 + 1 = 3; size 90 gives 60 - 25 = 35 and 2 - 23 = -21. The right side
  // does not fall steadily with the size, so no single formula replaces the table.
  const Case cases[] = {{9, 60, 4},   {12, 74, 2},  {14, 60, 4},   {16, 50, 3},   {20, 60, 2}, {25, 56, 0},
                        {40, 52, -4}, {50, 48, -8}, {70, 40, -16}, {90, 35, -21}, {5, 60, 4}};
  for (const Case& c : cases) {
    box->Font()->SetSize(c.size);
    p = box->CaptionPlace();
    EXPECT_EQ(p.Text.Right, c.right) << c.size;
    EXPECT_EQ(p.Text.Top, c.top) << c.size;
    EXPECT_TRUE(p.RightAligned);
    // The same margin of 4 applies here, counted from a left side of 0, so a large font with a
    // negative top also erases further up.
    EXPECT_EQ(p.Erase, Rect(-4, c.top - 4, c.right + 4, 25)) << c.size;
  }
}

TEST(MzControls, Screenshots) {
  Form f;
  auto* r1 = f.Add<TMzRadioButton>(f.form, 10, 10, "向前查找");
  auto* r2 = f.Add<TMzRadioButton>(f.form, 10, 30, "向后查找");
  auto* c1 = f.Add<TMzCheckBox>(f.form, 10, 60, "区分大小写");
  auto* c2 = f.Add<TMzCheckBox>(f.form, 10, 80, "全字匹配");
  auto* c3 = f.Add<TMzCheckBox>(f.form, 10, 100, "靠左");
  c3->Alignment = taLeftJustify;
  auto* r3 = f.Add<TMzRadioButton>(f.form, 10, 130, "停用");
  r3->SetEnabled(false);
  // The states are set before any picture is taken, since the circle and the tick are measured
  // below.
  r1->SetChecked(true);
  c1->SetChecked(true);
  c3->SetChecked(true);
  (void)r2;
  (void)c2;
  ControlShot(f.form, f.form, "mzcontrols");
  // The caption is painted from the glyph width on; the circle is drawn.
  auto shot = ControlShot(f.form, r1);
  EXPECT_GT(test::Ink(*shot, r1->CaptionRect(), r1->Color()), 20);
  // The left 14 pixels over the full height of 17, which stops short of the caption at the glyph
  // width.
  EXPECT_GT(test::Ink(*shot, Rect(0, 0, 14, 17), r1->Color()), 20);
  auto boxShot = ControlShot(f.form, c1);
  EXPECT_GT(test::Ink(*boxShot, c1->CaptionPlace().Text, c1->Color()), 20);
  // Looks for the text colour in a 7 by 7 area inside the box; more than 3 such pixels count as a
  // tick.
  EXPECT_GT(test::CountColor(*boxShot, Rect(3, 5, 10, 12), clWindowText), 3) << "the tick";
}

}  // namespace
}  // namespace dizo
