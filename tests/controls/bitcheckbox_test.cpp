// The three-state bitmap check box and its data-aware descendant: toggling
// rules, clicks, keys and accelerators, picture counts, the states a field's
// value shows and the values written back, and how both draw.
#include "controls/BitCheckBox.h"

#include <gtest/gtest.h>

#include "controls/FDbCheckBox.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/TypInfo.h"
#include "tests/controls/ControlShot.h"

namespace dizo {
namespace {

using namespace vcl;
using test::ControlShot;
using test::CountColor;

// AllowGrayed chooses the cycle: without it unchecked and checked swap, with it the order is
// unchecked, grayed, checked, unchecked. One box serves all rows, so each row sets both the flag
// and the starting state before it toggles.
TEST(BitCheckBox, ToggleWalksTheStatesByAllowGrayed) {
  struct Case {
    bool allowGrayed;
    TCheckBoxState from, to;
  };
  const Case cases[] = {
      {false, cbUnchecked, cbChecked}, {false, cbChecked, cbUnchecked}, {false, cbGrayed, cbChecked},
      {true, cbUnchecked, cbGrayed},   {true, cbGrayed, cbChecked},     {true, cbChecked, cbUnchecked},
  };
  TBitCheckBox box(nullptr);
  for (const Case& c : cases) {
    box.AllowGrayed = c.allowGrayed;
    // SetState accepts cbGrayed even while AllowGrayed is false; the third row needs this to show
    // that toggling leaves the grayed state for checked.
    box.SetState(c.from);
    box.Toggle();
    EXPECT_EQ(box.State(), c.to) << c.allowGrayed << " from " << c.from;
    // Grayed counts as not checked: after the row unchecked to grayed, Checked() must be false.
    EXPECT_EQ(box.Checked(), c.to == cbChecked);
  }
  // Checked sets checked or unchecked only.
  box.SetChecked(true);
  EXPECT_EQ(box.State(), cbChecked);
  box.SetChecked(false);
  EXPECT_EQ(box.State(), cbUnchecked);
}

TEST(BitCheckBox, NewBoxDefaultsAndPublishedProperties) {
  TBitCheckBox box(nullptr);
  EXPECT_EQ(box.Width(), 97);
  EXPECT_EQ(box.Height(), 17);
  EXPECT_TRUE(box.TabStop());
  EXPECT_EQ(box.Alignment(), taRightJustify);
  EXPECT_FALSE(box.AllowGrayed);
  EXPECT_EQ(box.State(), cbUnchecked);
  for (TBitmap* g : {box.CheckedGlyph(), box.GrayedGlyph(), box.UncheckedGlyph()}) {
    EXPECT_FALSE(g->Empty()) << "the library's own pictures";
    EXPECT_EQ(g->Width(), 13);
  }
  EXPECT_EQ(box.CheckedNumGlyphs(), 1);
  // The properties are set by their published names, and enum values by their spelling; reading
  // back through the ordinary getters shows that both routes reach the same state.
  SetEnumProp(&box, "State", "cbGrayed");
  EXPECT_EQ(box.State(), cbGrayed);
  SetEnumProp(&box, "Alignment", "taLeftJustify");
  EXPECT_EQ(box.Alignment(), taLeftJustify);
  SetOrdProp(&box, "GrayedNumGlyphs", 2);
  EXPECT_EQ(box.GrayedNumGlyphs(), 2);
}

TEST(BitCheckBox, GlyphsSetTheirPictureCountAndNoneLoadsTheLibraryPicture) {
  TBitCheckBox box(nullptr);
  TBitmap two;
  // The pictures are 13 high, and the expected count is width over height: 26 / 13 = 2, 39 / 13 =
  // 3 cut to 2, while 20 / 13 is not whole and changes nothing.
  two.SetSize(26, 13);
  box.SetCheckedGlyph(&two);
  EXPECT_EQ(box.CheckedNumGlyphs(), 2);
  TBitmap three;
  three.SetSize(39, 13);
  box.SetGrayedGlyph(&three);
  EXPECT_EQ(box.GrayedNumGlyphs(), 2) << "limited to two";
  TBitmap odd;
  odd.SetSize(20, 13);
  // Starts from 2 rather than 1, so that a count which stays can be told from one that was reset
  // to 1.
  box.SetUncheckedNumGlyphs(2);
  box.SetUncheckedGlyph(&odd);
  EXPECT_EQ(box.UncheckedNumGlyphs(), 2) << "not a whole multiple: the count stays";
  // Only the range 1 to 2 is required here, not which of the two a bad count ends up as.
  for (int bad : {0, -3, 7}) {
    box.SetUncheckedNumGlyphs(bad);
    EXPECT_GE(box.UncheckedNumGlyphs(), 1);
    EXPECT_LE(box.UncheckedNumGlyphs(), 2);
  }
  // The box held a 26 wide picture with a count of 2, so both the width of 13 and the count of 1
  // show that null brings back the library picture together with its own count.
  box.SetCheckedGlyph(nullptr);
  EXPECT_EQ(box.CheckedGlyph()->Width(), 13);
  EXPECT_EQ(box.CheckedNumGlyphs(), 1);
  TBitmap empty;
  box.SetGrayedGlyph(&empty);
  EXPECT_EQ(box.GrayedGlyph()->Width(), 13);
}

// A form with a fixed size and font, so that text is measured against known settings. The form
// owns the controls added to it and frees them in the destructor; tests must not delete them.
struct Form {
  TForm* form = CreateForm<TForm>(nullptr);
  Form() {
    form->SetBounds(0, 0, 320, 200);
    form->Font()->SetName("SimSun");
    form->Font()->SetCharset(GB2312_CHARSET);
    form->Font()->SetHeight(-12);
  }
  ~Form() { form->Free(); }
  // Passes the form both as owner, which settles the lifetime, and as parent, which makes the
  // control show on it. The pointer is good until the fixture ends.
  template <class T>
  T* Add(int left, int top) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetLeft(left);
    c->SetTop(top);
    return c;
  }
};

TEST(BitCheckBox, ClickSpaceAndAccelerator) {
  Form f;
  auto* other = f.Add<TEdit>(150, 10);
  auto* box = f.Add<TBitCheckBox>(10, 10);
  box->SetCaption("&Keep");
  int clicks = 0;
  box->OnClick = TNotifyEvent::Function([&](TObject*) { ++clicks; });
  f.form->Show();
  // Focus starts elsewhere; otherwise the Focused() check after the click would prove nothing.
  other->SetFocus();

  // A click toggles, fires OnClick and takes the focus.
  box->Click();
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box->Focused());
  // The mouse does the same.
  box->ClickAt(5, 5);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 2);
  // The space bar acts as a click.
  SendKey(f.form, VK_SPACE);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 3);
  // The accelerator focuses and toggles without OnClick.
  other->SetFocus();
  // The lower case 'k' has to match the capital in "&Keep". The state changes from checked to
  // unchecked while the click count stays at 3.
  box->Perform(CM_DIALOGCHAR, 'k');
  EXPECT_TRUE(box->Focused());
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 3);
  box->Perform(CM_DIALOGCHAR, 'x');
  EXPECT_FALSE(box->Checked()) << "not its accelerator";
  EXPECT_TRUE(IsAccelChar('K', "&Keep"));
  // A doubled ampersand is a literal one and marks no key, so K is no accelerator here; in "A &&
  // &p" the later single ampersand still marks p.
  EXPECT_FALSE(IsAccelChar('K', "&&Keep"));
  EXPECT_TRUE(IsAccelChar('p', "A && &p"));
}

// A picture of two images: red (enabled) then blue (disabled) on a
// fuchsia background that is drawn transparently.
void DrawTwoImageGlyph(TBitmap& b) {
  b.SetSize(26, 13);
  TCanvas& c = *b.Canvas();
  c.Brush()->SetColor(clFuchsia);
  c.FillRect(Rect(0, 0, 26, 13));
  c.Brush()->SetColor(clRed);
  // Each square is 9 by 9, or 81 pixels. The second image begins at x = 13, so blue at 15 has the
  // same inset of 2 as red.
  c.FillRect(Rect(2, 2, 11, 11));
  c.Brush()->SetColor(clBlue);
  c.FillRect(Rect(15, 2, 24, 11));
}

TEST(BitCheckBox, DisabledBoxShowsTheSecondPictureAndAlignmentPlacesIt) {
  Form f;
  auto* box = f.Add<TBitCheckBox>(10, 10);
  box->SetCaption("Glyph");
  box->SetColor(clWhite);
  TBitmap glyph;
  DrawTwoImageGlyph(glyph);
  box->SetUncheckedGlyph(&glyph);
  ASSERT_EQ(box->UncheckedNumGlyphs(), 2);
  EXPECT_EQ(box->GlyphImageIndex(), 0);
  // The picture is centred in the default height of 17: (17 - 13) / 2 = 2.
  EXPECT_EQ(box->GlyphRect(), Bounds(0, 2, 13, 13));

  auto enabled = ControlShot(f.form, box, "bitcheckbox_enabled");
  // The square has 81 pixels of its colour; asking for more than 50 leaves some slack in the
  // drawing.
  EXPECT_GT(CountColor(*enabled, Bounds(0, 0, 13, 17), clRed), 50);
  EXPECT_EQ(CountColor(*enabled, Bounds(0, 0, 13, 17), clBlue), 0);
  EXPECT_EQ(CountColor(*enabled, Bounds(0, 0, 13, 17), clFuchsia), 0) << "transparent background";

  box->SetEnabled(false);
  EXPECT_EQ(box->GlyphImageIndex(), 1);
  auto disabled = ControlShot(f.form, box, "bitcheckbox_disabled");
  EXPECT_GT(CountColor(*disabled, Bounds(0, 0, 13, 17), clBlue), 50);
  EXPECT_EQ(CountColor(*disabled, Bounds(0, 0, 13, 17), clRed), 0);
  // One picture only: the disabled box keeps the first.
  box->SetUncheckedNumGlyphs(1);
  // The bitmap is still 26 wide, so it is the count and not the width that decides whether a
  // disabled picture exists.
  EXPECT_EQ(box->GlyphImageIndex(), 0);

  // Left justify: the caption at the left, the picture at the right.
  box->SetEnabled(true);
  // Back to two images, so that one image is 26 / 2 = 13 wide and its left edge falls at 97 - 13 =
  // 84.
  box->SetUncheckedNumGlyphs(2);
  box->SetAlignment(taLeftJustify);
  EXPECT_EQ(box->GlyphRect().Left, 97 - 13);
  EXPECT_EQ(box->CaptionRect().Left, 1);
  auto left = ControlShot(f.form, box, "bitcheckbox_left");
  EXPECT_GT(CountColor(*left, Rect(84, 0, 97, 17), clRed), 50);
}

TEST(BitCheckBox, CaptionRectangleFollowsTheText) {
  Form f;
  auto* box = f.Add<TBitCheckBox>(10, 10);
  box->SetCaption("Keep");
  TRect plain = box->CaptionRect();
  // The caption starts after the 13 pixel picture and a gap of 4, at x = 17.
  EXPECT_EQ(plain.Left, 13 + 4);
  box->SetCaption("&Keep");
  TRect accel = box->CaptionRect();
  EXPECT_EQ(accel.Width(), plain.Width()) << "the ampersand takes no room";
  EXPECT_GE(accel.Top, 0);
  EXPECT_LE(accel.Bottom, box->Height());
}

TEST(BitCheckBox, ScreenshotsOfTheThreeStates) {
  Form f;
  TBitCheckBox* boxes[3];
  const char* captions[3] = {"未选", "已选", "灰色"};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = f.Add<TBitCheckBox>(10, 10 + 24 * i);
    boxes[i]->SetCaption(captions[i]);
    boxes[i]->AllowGrayed = true;
    // Relies on the enum's order: 0 is unchecked and 1 is checked, which the tick checks below use
    // by index.
    boxes[i]->SetState(TCheckBoxState(i));
  }
  // Continues the column as its fourth row: 10 + 24 * 3 = 82.
  auto* disabled = f.Add<TBitCheckBox>(10, 82);
  disabled->SetCaption("停用");
  disabled->SetEnabled(false);
  f.form->Show();
  boxes[1]->SetFocus();
  auto shot = ControlShot(f.form, f.form, "bitcheckbox_states");
  // The checked box carries its tick (dark pixels inside the box).
  auto checked = ControlShot(f.form, boxes[1]);
  auto unchecked = ControlShot(f.form, boxes[0]);
  // Lies inside the picture, which covers x 0 to 13 and y 2 to 15, and keeps off its edges so that
  // the frame's dark pixels are not taken for a tick.
  TRect inside = Rect(3, 4, 10, 12);
  EXPECT_GT(CountColor(*checked, inside, clBlack), 3);
  EXPECT_EQ(CountColor(*unchecked, inside, clBlack), 0);
  // Every caption is drawn.
  for (TBitCheckBox* b : boxes) {
    auto s = ControlShot(f.form, b);
    EXPECT_GT(test::Ink(*s, b->CaptionRect(), b->Color()), 10);
  }
}

// ---------------------------------------------------------------------------

struct Data {
  // Must stay the first member: members are initialised in declaration order, and the ones below
  // take the form as their owner. Freeing the form therefore frees them too.
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TFDbCheckBox* box = new TFDbCheckBox(form);
  TEdit* other = new TEdit(form);
  Data() {
    ds->FieldDefs().Add("Flag", ftString, 4);
    ds->FieldDefs().Add("Done", ftBoolean);
    ds->CreateDataSet();
    // Posts one record with nothing filled in, so both fields start as null and the box starts
    // unchecked.
    ds->Append();
    ds->Post();
    src->SetDataSet(ds);
    box->SetParent(form);
    other->SetParent(form);
    other->SetTop(40);
    box->SetDataSource(src);
    box->SetDataField("Flag");
    form->Show();
    // Keeps the focus off the box, so that tests decide when it enters and leaves.
    other->SetFocus();
  }
  ~Data() { form->Free(); }
  TField* Flag() { return ds->FieldByName("Flag"); }
  void Store(const Variant& v) {
    // A field takes a value only while its record is being edited; Post then returns the dataset
    // to browsing, ready for the next call.
    ds->Edit();
    Flag()->SetValue(v);
    ds->Post();
  }
};

TEST(FDbCheckBox, TheFieldsTextGivesTheState) {
  struct Case {
    const char* valueChecked;
    Variant value;
    TCheckBoxState state;
  };
  const Case cases[] = {
      {"Y", Variant("Y"), cbChecked},   {"Y", Variant("y"), cbChecked},   {"Y", Variant("N"), cbUnchecked},
      {"Y", Variant("n"), cbUnchecked}, {"Y", Variant("X"), cbGrayed},    {"Y", Null(), cbUnchecked},
      {"Y;1", Variant("1"), cbChecked}, {"Y;1", Variant("y"), cbChecked}, {"Y;1", Variant("2"), cbGrayed},
  };
  Data d;
  for (const Case& c : cases) {
    // The lists are separated by semicolons and compared without regard to case. The unchecked
    // list stays at its default "N", so "X" is in neither list and gives grayed, whereas null
    // gives unchecked.
    d.box->SetValueChecked(c.valueChecked);
    d.Store(c.value);
    EXPECT_EQ(d.box->State(), c.state) << c.valueChecked << " / " << VarToStr(c.value);
  }
  // Changing a value list reads the field again.
  d.Store(Variant("T"));
  EXPECT_EQ(d.box->State(), cbGrayed);
  d.box->SetValueChecked("T;Y");
  EXPECT_EQ(d.box->State(), cbChecked);
  // "T" is now in both lists, which makes the order of the lookup visible.
  d.box->SetValueUnchecked("F;T");
  EXPECT_EQ(d.box->State(), cbChecked) << "checked values are tried first";
  // Without a field the box is unchecked.
  EXPECT_EQ(FieldCheckState(nullptr, "Y", "N"), cbUnchecked);
}

TEST(FDbCheckBox, CheckingWritesTheFirstValueAndGrayedWritesNull) {
  Data d;
  d.box->SetValueChecked("Y;1");
  d.box->SetValueUnchecked("N;0");
  EXPECT_EQ(d.box->State(), cbUnchecked);
  // The click changes the box and opens the record for editing; the field's value is looked at
  // only after Post. Of "Y;1" the first entry, "Y", is what gets stored.
  d.box->Click();
  EXPECT_EQ(d.ds->State(), dsEdit) << "toggling put the dataset into edit mode";
  EXPECT_TRUE(d.box->Checked());
  d.ds->Post();
  EXPECT_EQ(d.Flag()->AsString(), "Y");
  d.box->Click();
  d.ds->Post();
  EXPECT_EQ(d.Flag()->AsString(), "N");
  // Grayed clears the field.
  d.box->AllowGrayed = true;
  // The box is unchecked at this point, so with AllowGrayed a single click reaches grayed.
  d.box->Click();
  EXPECT_EQ(d.box->State(), cbGrayed);
  d.ds->Post();
  EXPECT_TRUE(d.Flag()->IsNull());
  // Leaving the box writes the record.
  d.box->AllowGrayed = false;
  d.box->SetFocus();
  d.box->Click();
  EXPECT_TRUE(d.box->Checked());
  // There is no Post by the test here: moving the focus away is what must carry "Y" to the field.
  d.other->SetFocus();
  EXPECT_EQ(d.Flag()->AsString(), "Y");
}

TEST(FDbCheckBox, BooleanFieldsReadAndWriteTheirValue) {
  Data d;
  d.box->SetDataField("Done");
  EXPECT_EQ(d.box->State(), cbUnchecked) << "null";
  d.ds->Edit();
  d.ds->FieldByName("Done")->SetAsBoolean(true);
  d.ds->Post();
  // The value lists still hold the defaults "Y" and "N", yet true shows as checked: a boolean
  // field is read by its value.
  EXPECT_EQ(d.box->State(), cbChecked);
  d.box->Click();
  d.ds->Post();
  EXPECT_FALSE(d.ds->FieldByName("Done")->AsBoolean());
  // A null boolean also reads as false, so this check is needed to show that unchecking stored
  // false and did not clear the field.
  EXPECT_FALSE(d.ds->FieldByName("Done")->IsNull());
}

TEST(FDbCheckBox, NoToggleWhenTheDatasetCannotBeEdited) {
  Data d;
  d.box->SetReadOnly(true);
  d.box->Click();
  EXPECT_EQ(d.box->State(), cbUnchecked);
  EXPECT_EQ(d.ds->State(), dsBrowse);
  // Lifts the first block, so that AutoEdit alone accounts for the second refusal.
  d.box->SetReadOnly(false);
  d.src->AutoEdit = false;
  d.box->Click();
  EXPECT_EQ(d.box->State(), cbUnchecked) << "no edit mode without AutoEdit";
  // Without a field nothing toggles either.
  TFDbCheckBox lone(nullptr);
  // This box has no form or parent, so Toggle is called directly instead of going through a click.
  lone.Toggle();
  EXPECT_EQ(lone.State(), cbUnchecked);
}

TEST(FDbCheckBox, KeysEditOrReset) {
  Data d;
  // Characters are sent to the form and reach the box only while it has the focus.
  d.box->SetFocus();
  SendChar(d.form, '\b');
  EXPECT_EQ(d.ds->State(), dsEdit) << "backspace starts editing";
  SendChar(d.form, ' ');
  EXPECT_TRUE(d.box->Checked());
  EXPECT_TRUE(d.box->DataLink()->IsModified());
  // Nothing was posted, so the field is still null and the box must fall back from checked to
  // unchecked.
  SendChar(d.form, '\x1b');
  EXPECT_FALSE(d.box->DataLink()->IsModified()) << "escape resets the link";
  EXPECT_EQ(d.box->State(), cbUnchecked) << "and shows the field again";
}

TEST(FDbCheckBox, AFailedWriteKeepsTheFocusAndPassesTheError) {
  Data d;
  // The handler runs when text is written to the field. The click itself passes, as the box writes
  // only on losing the focus, so the error comes out of the other control's SetFocus.
  d.Flag()->OnSetText = TFieldSetTextEvent::Function(
      [](TField*, const AnsiString& text) { throw EDatabaseError("refused " + text); });
  d.box->SetFocus();
  d.box->Click();
  EXPECT_THROW(d.other->SetFocus(), EDatabaseError);
  EXPECT_TRUE(d.box->Focused()) << "the box takes the focus again";
}

TEST(FDbCheckBox, AutoCaptionDataLinkAndRemovedSource) {
  Data d;
  d.Flag()->SetDisplayLabel("已确认");
  // Turned off and given another caption first, so that the label seen later can only come from
  // switching AutoCaption on.
  d.box->SetAutoCaption(false);
  d.box->SetCaption("x");
  d.box->SetAutoCaption(true);
  EXPECT_EQ(d.box->Caption(), "已确认");
  EXPECT_EQ(d.box->Perform(CM_GETDATALINK), LRESULT(d.box->DataLink()));
  EXPECT_EQ(GetStrProp(d.box, "ValueChecked"), "Y");
  EXPECT_EQ(GetStrProp(d.box, "ValueUnchecked"), "N");
  EXPECT_EQ(GetObjectProp(d.box, "DataSource"), d.src);
  // The source goes before its owner, the form, and before the box that points to it; the box must
  // drop its pointer and show the state it has without a field.
  delete d.src;
  d.src = nullptr;
  EXPECT_EQ(d.box->DataSource(), nullptr);
  EXPECT_EQ(d.box->State(), cbUnchecked);
}

}  // namespace
}  // namespace dizo
