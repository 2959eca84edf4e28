// Glyph buttons, lookup buttons and labelled edits: numbered glyphs, the
// lookup message with the right control, places of labels and buttons and
// what they follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/F2Button.h"
#include "controls/LabelledEdits.h"
#include "controls/LookupMessages.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Glyphs.h"
#include "tests/controls/BuiltGlyphs.h"
#include "tests/controls/ControlShot.h"
#include "tests/controls/OwnedSiblingCases.h"

namespace dizo {

using namespace vcl;

// A form that records the lookup messages it gets.
class TLookupForm : public TForm {
  VCL_CLASS(TLookupForm, TForm)
  explicit TLookupForm(TComponent* AOwner) : TForm(AOwner) { SetBounds(0, 0, 400, 260); }
  // The raw values of one message. The lookup message carries the address of the edit in lParam,
  // so tests compare that field with a cast pointer instead of reading anything through it.
  struct Got {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Messages in order of arrival. Tests also read the size, which must stay as it was after a
  // click that should send nothing.
  std::vector<Got> got;
  // Ties the message number to the handler, which appends a copy to the list.
  VCL_MESSAGE(TLookupForm, WM_OPENF2WINDOW, WMOpenF2Window)
};
VCL_IMPLEMENT_CLASS(TLookupForm)
void TLookupForm::WMOpenF2Window(TMessage& m) { got.push_back({m.Msg, m.WParam, m.LParam}); }

namespace {

using test::ControlShot;

// Owns the form for one test. Whatever Add makes has the form as its owner, so the destructor
// frees it along with the form and tests delete a control by hand just to see how others react.
struct Form {
  TLookupForm* form = CreateForm<TLookupForm>(nullptr);
  ~Form() { form->Free(); }
  template <class T>
  T* Add(TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new T(form);
    c->SetParent(parent);
    // Bounds come after the parent, so the control already sits in its final window when it is
    // placed.
    c->SetBounds(left, top, width, height);
    return c;
  }
};

TEST(GSpeedButton, GlyphIndexLoadsNumberedImagesOrShowsTheNumber) {
  // The checks on 8 and 4 below need real pictures, so the test stops here if the glyphs did not
  // load.
  ASSERT_TRUE(LoadBuiltGlyphs());
  TGSpeedButton b(nullptr);
  EXPECT_EQ(b.GlyphIndex(), 0);
  b.SetGlyphIndex(8);
  EXPECT_EQ(b.Caption(), "") << "a loaded image clears the caption";
  EXPECT_FALSE(b.Glyph()->Empty());
  // The cells are square and lie side by side, so the width divided by the height gives the number
  // of pictures in the bitmap.
  EXPECT_EQ(b.NumGlyphs(), b.Glyph()->Width() / b.Glyph()->Height());
  b.SetGlyphIndex(4);
  EXPECT_EQ(b.NumGlyphs(), 2) << "the clear button carries its greyed picture";
  // 0 drops the glyph and shows 0.
  b.SetGlyphIndex(0);
  EXPECT_EQ(b.Caption(), "0");
  EXPECT_TRUE(b.Glyph()->Empty());
  // Above the highest number, or negative: no glyph, the number shown.
  for (int n : {GetMaxBmpID() + 1, -2}) {
    // Loads a real glyph in each round, so that an empty glyph afterwards shows that the bad
    // number dropped it.
    b.SetGlyphIndex(8);
    b.SetGlyphIndex(n);
    EXPECT_EQ(b.Caption(), IntToStr(n));
    EXPECT_TRUE(b.Glyph()->Empty()) << n;
  }
  // A number the library lacks keeps the caption.
  b.SetGlyphIndex(5);
  // The caption was "-2" after the loop, so "5" shows that the new number was written and not
  // cleared, as it is when an image loads.
  EXPECT_EQ(b.Caption(), "5");
  // Setting by property name has to end in the same state as calling the setter, which the getter
  // confirms.
  SetOrdProp(&b, "GlyphIndex", 9);
  EXPECT_EQ(b.GlyphIndex(), 9);
  SetOrdProp(&b, "HintIndex", 12);
  EXPECT_EQ(b.HintIndex, 12);
}

TEST(F2Button, ClickSendsTheLookupMessageForItsEdit) {
  Form f;
  auto* edit = f.Add<TEdit>(f.form, 20, 20, 100, 21);
  auto* other = f.Add<TEdit>(f.form, 20, 80, 100, 21);
  // Made directly and not with Add, because Add would set bounds and the button is to take its
  // place and size from the edit.
  auto* button = new TF2Button(f.form);
  button->SetParent(f.form);
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(button->GlyphIndex(), 8);
  EXPECT_TRUE(button->AutoAlign());
  EXPECT_EQ(button->Gap(), 2);
  button->SetF2Control(edit);
  // 20 + 100 + 2 = 122 for the left side; the edit's height of 21 gives both width and height.
  EXPECT_EQ(button->BoundsRect(), Bounds(122, 20, 21, 21)) << "square, Gap right of the edit";
  button->SetGap(5);
  EXPECT_EQ(button->Left(), 125);
  f.form->Show();
  // Puts the focus elsewhere, so that finding it on the edit after the click proves the click
  // moved it.
  other->SetFocus();

  button->ClickAt(3, 3);
  EXPECT_TRUE(edit->Focused()) << "the edit takes the focus first";
  ASSERT_EQ(f.form->got.size(), 1u);
  EXPECT_EQ(f.form->got[0].msg, WM_USER + 10u);
  EXPECT_EQ(f.form->got[0].wParam, 0u);
  EXPECT_EQ(f.form->got[0].lParam, reinterpret_cast<LPARAM>(edit));
  // A disabled edit gets nothing.
  edit->SetEnabled(false);
  // The count staying at 1 is the check: the one message is from the click before.
  button->Click();
  EXPECT_EQ(f.form->got.size(), 1u);
  // An edit that cannot take the focus (hidden) gets nothing either.
  edit->SetEnabled(true);
  // The edit is enabled again first, so being hidden is the single reason left for sending
  // nothing.
  edit->Hide();
  other->SetFocus();
  button->Click();
  EXPECT_EQ(f.form->got.size(), 1u);
  // Without AutoAlign the button stays where it is.
  button->SetAutoAlign(false);
  edit->Show();
  // With alignment on, the button would go to 0 + 50 + 5 = 55. It stays at 125 even when
  // AlignToControl is called outright.
  edit->SetBounds(0, 0, 50, 30);
  button->AlignToControl();
  EXPECT_EQ(button->Left(), 125);
}

TEST(F2Button, TwoButtonsMayNotServeOneEdit) {
  Form f;
  auto* edit = f.Add<TEdit>(f.form, 20, 20, 100, 21);
  auto* edit2 = f.Add<TEdit>(f.form, 20, 60, 100, 21);
  auto* a = new TF2Button(f.form);
  a->SetParent(f.form);
  a->SetF2Control(edit);
  auto* b = new TF2Button(f.form);
  b->SetParent(f.form);
  b->SetF2Control(edit2);
  // Answers the message box from the script and records its text. It has to exist before the
  // refused call, which would otherwise wait for a user.
  TScriptedModalDriver driver;
  driver.DefaultResult = mrOk;
  b->SetF2Control(edit);
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Text, "不能同时有两个 F2Button 指到同一个 Edit.");
  EXPECT_EQ(b->F2Control(), edit2) << "the old control is kept";
  // The button must not count itself as a rival when it is given the control it already has, so
  // the number of boxes stays at 1.
  a->SetF2Control(edit);
  EXPECT_EQ(driver.Records.size(), 1u) << "its own control again changes nothing";
  // A freed edit is forgotten.
  delete edit2;
  EXPECT_EQ(b->F2Control(), nullptr);
  b->Click();
  EXPECT_TRUE(f.form->got.empty());
}

// The buttons checked are those the new button's parent owns: a form owns
// the buttons on its panels, a panel owns none unless made its owner.
TEST(F2Button, TheButtonsCheckedAreThoseItsParentOwns) {
  // Each case builds a new form with two buttons and varies who owns them and which parent each
  // stands on. Both edits stay on the form, so the outcome depends on the buttons alone.
  for (const test::TOwnedSiblingCase& c : test::kOwnedSiblingCases) {
    SCOPED_TRACE(c.what);
    Form f;
    auto* panel = f.Add<TPanel>(f.form, 0, 100, 380, 100);
    auto* edit = f.Add<TEdit>(f.form, 20, 20, 100, 21);
    auto* edit2 = f.Add<TEdit>(f.form, 20, 60, 100, 21);
    // One owner serves both buttons. The casts here and below give the two branches of the
    // conditional a common pointer type.
    TComponent* owner = c.panelOwns ? static_cast<TComponent*>(panel) : f.form;
    auto* a = new TF2Button(owner);
    a->SetParent(c.firstOnPanel ? static_cast<TWinControl*>(panel) : f.form);
    a->SetF2Control(edit);
    auto* b = new TF2Button(owner);
    b->SetParent(c.secondOnPanel ? static_cast<TWinControl*>(panel) : f.form);
    // The second button starts on its own edit, so a refusal can be told from a success by which
    // edit it ends up with.
    b->SetF2Control(edit2);
    TScriptedModalDriver driver;
    driver.DefaultResult = mrOk;
    b->SetF2Control(edit);
    EXPECT_EQ(driver.Records.size(), c.refused ? 1u : 0u);
    // When refused, the button keeps edit2 and one box was shown; otherwise it moves to edit
    // without a box, and both buttons then serve the same edit.
    EXPECT_EQ(b->F2Control(), c.refused ? static_cast<TWinControl*>(edit2) : edit);
  }
}

TEST(LabelledEdits, LabelPlaces) {
  TRect edit = Bounds(100, 50, 120, 20);
  struct Case {
    TLabelPosition pos;
    TPoint at;
  };
  // For a label of 40 by 13 and a spacing of 4: left is 100 - 40 - 4 = 56, above is 50 - 13 - 4 =
  // 33, below is 50 + 20 + 4 = 74, right is 100 + 120 + 4 = 224. Beside the edit the label sits 3
  // pixels below its top, at 53.
  const Case cases[] = {{lpLeft, {56, 53}}, {lpAbove, {100, 33}}, {lpBelow, {100, 74}}, {lpRight, {224, 53}}};
  for (const Case& c : cases) EXPECT_EQ(LabelPlace(edit, 40, 13, c.pos, 4), c.at) << c.pos;
  EXPECT_EQ(LabelPlace(edit, 40, 13, lpLeft, 10), (TPoint{50, 53}));
}

TEST(LabelledEdits, TheLabelFollowsItsEdit) {
  Form f;
  auto* panel = f.Add<TPanel>(f.form, 0, 120, 380, 100);
  auto* edit = new TMzDBEdit(f.form);
  // The label exists as soon as the edit is constructed, before there is a parent. The edit is its
  // owner, so it is freed with the edit.
  TEditLabel* label = edit->EditLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Name(), "EditLabel");
  EXPECT_EQ(label->Owner(), edit);
  EXPECT_EQ(label->Caption(), "");
  EXPECT_EQ(label->FocusControl, edit);
  EXPECT_EQ(edit->LabelPosition(), lpLeft);
  EXPECT_EQ(edit->LabelSpacing(), 4);

  edit->SetParent(f.form);
  EXPECT_EQ(label->Parent(), f.form);
  // With automatic sizing on, the label would take its size from its text and font; a fixed 40 by
  // 13 makes the places below exact.
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 40, 13);
  edit->SetBounds(100, 50, 120, 20);
  EXPECT_EQ(label->BoundsRect(), Bounds(56, 53, 40, 13)) << "left of the edit, 3 pixels lower";
  edit->SetLabelPosition(lpAbove);
  EXPECT_EQ(label->BoundsRect(), Bounds(100, 33, 40, 13));
  edit->SetLabelSpacing(8);
  // 50 - 13 - 8 = 29; after the edit moves to 70 the same sum gives 49.
  EXPECT_EQ(label->Top(), 29);
  edit->SetTop(70);
  EXPECT_EQ(label->Top(), 49) << "moves with the edit";
  // Caption is the label's, and re-places it.
  label->SetAutoSize(true);
  edit->SetLabelPosition(lpLeft);
  SetStrProp(edit, "Caption", "品号");
  EXPECT_EQ(label->Caption(), "品号");
  EXPECT_EQ(edit->Caption(), "品号");
  // Automatic sizing is on again, so the width depends on the font and is read from the label. The
  // spacing is still the 8 set above.
  EXPECT_EQ(label->Left(), 100 - label->Width() - 8);
  // Parent, visibility and enabled state.
  edit->SetParent(panel);
  EXPECT_EQ(label->Parent(), panel);
  edit->Hide();
  EXPECT_FALSE(label->Visible());
  edit->Show();
  edit->SetEnabled(false);
  EXPECT_FALSE(label->Enabled());
  // A freed label is forgotten.
  delete label;
  EXPECT_EQ(edit->EditLabel(), nullptr);
  edit->SetBounds(0, 0, 10, 10);
  edit->SetCaption("x");
  EXPECT_EQ(edit->Caption(), "");
}

TEST(LabelledEdits, CombosCarryTheirLabelToo) {
  Form f;
  auto* combo = new TMzComboBox(f.form);
  combo->SetParent(f.form);
  combo->SetCaption("总信息笔数限制");
  combo->Items()->Add("500");
  // The caption is set before the bounds, so the label already has its full width when the combo
  // moves. Its right side must end 4 pixels, the default spacing, short of 150.
  combo->SetBounds(150, 20, 80, 21);
  TEditLabel* l = combo->EditLabel();
  EXPECT_EQ(l->Left() + l->Width() + 4, 150);
  EXPECT_EQ(l->Parent(), f.form);
  auto* dbCombo = new TMzDBComboBox(f.form);
  dbCombo->SetParent(f.form);
  dbCombo->SetLabelPosition(lpRight);
  dbCombo->SetBounds(10, 60, 80, 21);
  dbCombo->SetCaption("单位");
  // 10 + 80 + 4 = 94; on the right the label's own width plays no part.
  EXPECT_EQ(dbCombo->EditLabel()->Left(), 94);
  EXPECT_EQ(GetEnumProp(dbCombo, "LabelPosition"), "lpRight");
}

TEST(LabelledEdits, ChoosingAFieldInTheDesignerSetsTheCaption) {
  Form f;
  auto* ds = new TClientDataSet(f.form);
  ds->FieldDefs().Add("TA003", ftString, 8);
  // Creates the fields from the definitions, so FieldByName can find TA003 just after it.
  ds->CreateDataSet();
  ds->FieldByName("TA003")->SetDisplayLabel("变更日期");
  auto* src = new TDataSource(f.form);
  src->SetDataSet(ds);
  auto* edit = new TMzDBEdit(f.form);
  edit->SetParent(f.form);
  edit->SetDataSource(src);
  edit->SetDataField("TA003");
  EXPECT_EQ(edit->Caption(), "") << "at run time the caption stays";
  auto* combo = new TMzDBComboBox(f.form);
  combo->SetParent(f.form);
  // Set before the field is chosen, because the caption is taken over at the moment DataField is
  // set. The data source also comes first, as the display label is found through it.
  combo->SetComponentState(csDesigning, true);
  combo->SetDataSource(src);
  SetStrProp(combo, "DataField", "TA003");
  EXPECT_EQ(combo->Caption(), "变更日期");
  EXPECT_EQ(GetStrProp(combo, "DataField"), "TA003");
  EXPECT_EQ(GetObjectProp(combo, "DataSource"), src);
  combo->SetComponentState(csDesigning, false);
}

TEST(LabelledEdits, ButtonEditSendsTheLookupMessageOrCallsOnDialog) {
  Form f;
  auto* other = f.Add<TEdit>(f.form, 20, 200, 100, 21);
  auto* edit = new TMzBtnDBEdit(f.form);
  edit->SetParent(f.form);
  edit->SetBounds(100, 50, 120, 20);
  TGSpeedButton* button = edit->F2Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), "F2Button");
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(edit->GlyphIndex(), 8);
  EXPECT_EQ(edit->ButtonSpacing(), 2);
  EXPECT_EQ(button->Parent(), f.form);
  // 100 + 120 + 2 = 222, and the side of the square is the edit's height of 20. With a spacing of
  // 6 the left side becomes 226, and a height of 24 gives a 24 by 24 button.
  EXPECT_EQ(button->BoundsRect(), Bounds(222, 50, 20, 20));
  edit->SetButtonSpacing(6);
  EXPECT_EQ(button->Left(), 226);
  edit->SetHeight(24);
  EXPECT_EQ(button->BoundsRect(), Bounds(226, 50, 24, 24));
  edit->SetButtonHint("品号查询");
  EXPECT_EQ(button->Hint(), "品号查询");
  EXPECT_EQ(GetStrProp(edit, "ButtonHint"), "品号查询");
  f.form->Show();
  other->SetFocus();

  button->ClickAt(2, 2);
  EXPECT_TRUE(edit->Focused());
  ASSERT_EQ(f.form->got.size(), 1u);
  EXPECT_EQ(f.form->got[0].lParam, reinterpret_cast<LPARAM>(edit)) << "the edit, not the button";
  // A disabled edit: its button is disabled too, and sends nothing.
  edit->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  // Calls the handler directly, past the disabled button, so the edit's own state has to stop the
  // message.
  edit->ButtonClick();
  EXPECT_EQ(f.form->got.size(), 1u);
  edit->SetEnabled(true);
  // OnDialog replaces the message.
  int dialogs = 0;
  // The sender must be the edit, so that one handler can tell several such edits apart.
  edit->OnDialog = TNotifyEvent::Function([&](TObject* s) {
    EXPECT_EQ(s, edit);
    ++dialogs;
  });
  button->ClickAt(2, 2);
  EXPECT_EQ(dialogs, 1);
  // Still the one message from the first click: with a handler set, the click sent none.
  EXPECT_EQ(f.form->got.size(), 1u);
  // The button follows the edit's visibility and parent.
  edit->Hide();
  EXPECT_FALSE(button->Visible());
}

TEST(LookupMessages, TargetIsTheOwnerFormOrTheParentForm) {
  Form f;
  auto* owned = f.Add<TEdit>(f.form, 0, 0, 50, 20);
  EXPECT_EQ(LookupMessageTarget(owned), f.form);
  TEdit loose(nullptr);
  // With neither an owner nor a parent there is no form to send to, so the target is null and
  // sending reports false.
  EXPECT_EQ(LookupMessageTarget(&loose), nullptr);
  EXPECT_FALSE(SendLookupMessage(&loose));
  loose.SetParent(f.form);
  EXPECT_EQ(LookupMessageTarget(&loose), f.form);
  EXPECT_TRUE(SendLookupMessage(&loose));
  EXPECT_EQ(f.form->got.back().lParam, reinterpret_cast<LPARAM>(&loose));
  // Takes the edit off the form before this local object is destroyed.
  loose.SetParent(nullptr);
  // The numbers run on from the F2 message, WM_USER + 10 or 0x40A, in steps of one.
  EXPECT_EQ(WM_OPENF3WINDOW, 0x40Bu);
  EXPECT_EQ(WM_OPENF4WINDOW, 0x40Cu);
  EXPECT_EQ(WM_OPENF11WINDOW, 0x40Du);
}

TEST(LabelledEdits, Screenshot) {
  ASSERT_TRUE(LoadBuiltGlyphs());
  Form f;
  // The font is set before the controls are made; they take it over from their parent, so the
  // Chinese captions are drawn with a fitting character set.
  f.form->Font()->SetName("SimSun");
  f.form->Font()->SetCharset(GB2312_CHARSET);
  f.form->Font()->SetHeight(-12);
  auto* a = new TMzBtnDBEdit(f.form);
  a->SetParent(f.form);
  a->SetBounds(80, 20, 120, 21);
  a->SetCaption("品号");
  auto* b = new TMzDBEdit(f.form);
  b->SetParent(f.form);
  b->SetBounds(80, 70, 120, 21);
  b->SetLabelPosition(lpAbove);
  b->SetCaption("品名规格");
  auto* c = new TMzComboBox(f.form);
  c->SetParent(f.form);
  c->SetBounds(80, 110, 120, 21);
  c->SetCaption("笔数");
  c->SetText("500");
  auto* e = f.Add<TEdit>(f.form, 80, 150, 120, 21);
  auto* btn = new TF2Button(f.form);
  btn->SetParent(f.form);
  btn->SetF2Control(e);
  auto shot = ControlShot(f.form, f.form, "labelled_edits");
  auto label = ControlShot(f.form, a->EditLabel());
  // A low bound and not an exact picture, so small differences in text drawing do not fail the
  // test.
  EXPECT_GT(test::Ink(*label, Rect(0, 0, label->Width(), label->Height()), f.form->Color()), 20);
  if (GetMaxBmpID() > 0) {
    auto glyph = ControlShot(f.form, a->F2Button());
    // The button is 21 by 21, like the edit's height, and the rectangle leaves out 2 pixels on
    // each side so that its edge does not count as glyph.
    EXPECT_GT(test::Ink(*glyph, Rect(2, 2, 19, 19), f.form->Color()), 20) << "the lookup glyph";
  }
}

}  // namespace
}  // namespace dizo
