// The base form: the component pass of creation (input method names, the
// English font, greyed second glyphs), the disabled-glyph routine, the
// converter running once, the code-page accessors, the language packages
// applied from the top ancestor down and the language-text lookup; and the
// packages the build ships.
#include <gtest/gtest.h>

#include "controls/LabelledEdits.h"
#include "controls/SelectPnl.h"
#include "forms/frmSimpleBody.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/Grids.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmBaseTest.h"
#include "tests/forms/plugin/frmDoubleTest.h"
#include "tests/forms/plugin/frmLookupTest.h"
#include "tests/forms/plugin/frmSingleTest.h"
#include "tests/localisation/ShippedPackages.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A UTF-8 literal as bytes.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A form with one component of each kind the component pass treats.
class TMzTestForm : public TMzForm {
  VCL_CLASS(TMzTestForm, TMzForm)
  explicit TMzTestForm(TComponent* AOwner) : TMzForm(AOwner) {}
  TLabel* lblText = nullptr;
  TLabel* lblOther = nullptr;
  TEdit* edtName = nullptr;
  TStringGrid* grdList = nullptr;
  TSpeedButton *spdOne = nullptr, *spdTwo = nullptr, *spdEmpty = nullptr;
  TBitBtn* bitOne = nullptr;
  TMzBtnDBEdit* edtLookup = nullptr;
  TSelectPanel* selRange = nullptr;

  // The form is both owner and parent: ownership frees the component together with the form and
  // lets FindComponent reach it, and the name is what an element of a language package has to
  // match.
  template <class T>
  T* Add(const char* name) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(this);
    return c;
  }
  // Hooked up by VCL_FORM_DEFINITION, so these components stand before the creation pass that the
  // tests measure. The captions stay in force until a package or the converter replaces them.
  void Define() {
    lblText = Add<TLabel>("lblText");
    lblText->SetCaption("变更单");
    lblOther = Add<TLabel>("lblOther");
    lblOther->SetCaption("其它");
    edtName = Add<TEdit>("edtName");
    // Not empty, so that the empty ImeName found after creation shows that the pass cleared it.
    edtName->ImeName = "Chinese (Simplified) - Microsoft Pinyin";
    grdList = Add<TStringGrid>("grdList");
    TBitmap glyph;
    // Eight pixels wide: one glyph doubled comes out at 16, while the same bitmap counted as two
    // glyphs of 4 pixels stays at 8.
    glyph.SetSize(8, 6);
    glyph.Canvas()->Brush()->SetColor(clNavy);
    glyph.Canvas()->FillRect(Rect(0, 0, 8, 6));
    spdOne = Add<TSpeedButton>("spdOne");
    spdOne->SetGlyph(&glyph);
    spdTwo = Add<TSpeedButton>("spdTwo");
    spdTwo->SetGlyph(&glyph);
    spdTwo->SetNumGlyphs(2);
    // Gets no glyph, so the pass must leave it at width 0 with one glyph.
    spdEmpty = Add<TSpeedButton>("spdEmpty");
    bitOne = Add<TBitBtn>("bitOne");
    bitOne->SetGlyph(&glyph);
    edtLookup = Add<TMzBtnDBEdit>("edtLookup");
    edtLookup->F2Button()->SetGlyph(&glyph);
    // One glyph is stated outright, so the later count of two has to come from the pass and not
    // from the button's own starting state.
    edtLookup->F2Button()->SetNumGlyphs(1);
    selRange = Add<TSelectPanel>("selRange");
    for (TSpeedButton* b : std::initializer_list<TSpeedButton*>{
             selRange->FromButton, selRange->ToButton, selRange->ListButton, selRange->DeleteButton}) {
      b->SetGlyph(&glyph);
      b->SetNumGlyphs(1);
    }
    // Unlike the panel's other four buttons this one already counts two glyphs, so it must keep
    // its 8 pixels.
    selRange->ClearButton->SetGlyph(&glyph);
    selRange->ClearButton->SetNumGlyphs(2);
  }
};
VCL_IMPLEMENT_CLASS(TMzTestForm)
VCL_FORM_DEFINITION(TMzTestForm, Define)

class TMzTestFormChild : public TMzTestForm {
  // Adds nothing but a class name. With it the chain has two levels below TMzForm, and a package
  // can be written for one level and left out for the other.
  VCL_CLASS(TMzTestFormChild, TMzTestForm)
  using TMzTestForm::TMzTestForm;
};
VCL_IMPLEMENT_CLASS(TMzTestFormChild)

class TdmTranslateBase : public TDataModule {
  // With TdmTranslateTest below it, this gives the data module a chain of its own that meets
  // neither TForm nor TMzForm.
  VCL_CLASS(TdmTranslateBase, TDataModule)
  explicit TdmTranslateBase(TComponent* AOwner) : TDataModule(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TdmTranslateBase)
class TdmTranslateTest : public TdmTranslateBase {
  VCL_CLASS(TdmTranslateTest, TdmTranslateBase)
  using TdmTranslateBase::TdmTranslateBase;
};
VCL_IMPLEMENT_CLASS(TdmTranslateTest)

class MzFormTest : public ::testing::Test {
 protected:
  // The system code page is set first, since the world and the window are created under it. The
  // window gets no owner, so the fixture's pointer alone frees it.
  void Open(const AnsiString& uiCodePage, UINT acp = 936) {
    SetACP(acp);
    world = std::make_unique<TFormsWorld>(uiCodePage);
    form.reset(CreateForm<TMzTestFormChild>(nullptr));
  }
  // The window goes before the world it was created in. The code page returns to 936 because a
  // test may have passed Open another one, and later tests in the same process would inherit it.
  void TearDown() override {
    form.reset();
    world.reset();
    SetACP(936);
  }
  // Forms are released through Free instead of delete. A unique_ptr does not call its deleter for
  // a null pointer, so resetting twice or without an opened window does no harm.
  struct TFree {
    void operator()(TCustomForm* f) const { f->Free(); }
  };
  // Declared before the window, so that even plain member destruction, which runs in reverse
  // order, frees the window first.
  std::unique_ptr<TFormsWorld> world;
  std::unique_ptr<TMzTestFormChild, TFree> form;
};

TEST_F(MzFormTest, DefinitionSettingsAndComponents) {
  Open("936");
  EXPECT_TRUE(form->KeyPreview);
  EXPECT_EQ(form->Position, poScreenCenter);
  EXPECT_TRUE(form->ShowHint());
  EXPECT_EQ(form->Font()->Name(), "宋体");
  EXPECT_EQ(form->Font()->Height(), -13);
  ASSERT_NE(form->MzConverter, nullptr);
  EXPECT_EQ(form->MzConverter->DesignType, dtClient);
  EXPECT_EQ(form->FindComponent("MzConverter"), form->MzConverter);
  ASSERT_NE(form->LangController, nullptr);
  // The controller is idle after creation; the translation test expects it to be idle again once a
  // translation has finished.
  EXPECT_FALSE(form->LangController->GetActive());
  EXPECT_FALSE(form->Converted);
  EXPECT_TRUE(form->TranslateOnShow);
  EXPECT_EQ(form->edtName->ImeName, "");
  EXPECT_EQ(form->GetSystemCodePage(), "936");
  EXPECT_EQ(form->GetUICodePage(), "936");
  EXPECT_EQ(form->GetDBCodePage(), "936");
  // System, interface and data code pages are all 936 here, so neither direction needs converting
  // and both modes are 0. Compare the 950 interface, where the interface mode is 2.
  EXPECT_EQ(form->GetUIConvertMode(), 0);
  EXPECT_EQ(form->GetDataConvertMode(), 0);
}

TEST_F(MzFormTest, ButtonsWithOneGlyphGetTheirGreyedSecondGlyph) {
  Open("936");
  // The width is that of the whole bitmap, not of one glyph. One 8-pixel glyph gives 2 and 16, a
  // bitmap already counted as two keeps 2 and 8, and an empty one keeps 1 and 0.
  const struct {
    const char* name;
    TSpeedButton* button;
    int glyphs, width;
  } speed[] = {{"one glyph", form->spdOne, 2, 16},
               {"already two", form->spdTwo, 2, 8},
               {"empty glyph: skipped", form->spdEmpty, 1, 0},
               {"lookup edit's button", form->edtLookup->F2Button(), 2, 16},
               {"select panel's from button", form->selRange->FromButton, 2, 16},
               {"select panel's to button", form->selRange->ToButton, 2, 16},
               {"select panel's list button", form->selRange->ListButton, 2, 16},
               {"select panel's delete button", form->selRange->DeleteButton, 2, 16},
               {"select panel's clear button: two already", form->selRange->ClearButton, 2, 8}};
  for (const auto& c : speed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.button->NumGlyphs(), c.glyphs);
    EXPECT_EQ(c.button->Glyph()->Width(), c.width);
  }
  // Checked apart from the table because its column holds TSpeedButton pointers and this is a
  // TBitBtn.
  EXPECT_EQ(form->bitOne->NumGlyphs(), 2);
  EXPECT_EQ(form->bitOne->Glyph()->Width(), 16);
  // The left half is the picture itself, the right half its greyed copy.
  TCanvas& g = *form->spdOne->Glyph()->Canvas();
  // The mask drops the top byte of the colour value, leaving the three colour channels to compare.
  // Column 8 is the first column of the right half, the counterpart of column 0.
  EXPECT_EQ(g.Pixels(0, 0) & 0xFFFFFF, clNavy);
  EXPECT_NE(g.Pixels(8, 0) & 0xFFFFFF, clNavy);
}

// The greyed copies are made once per picture: buttons with the same glyph
// share it, and another picture gets its own, in this window or the next.
TEST_F(MzFormTest, EachPictureGetsItsOwnGreyedCopy) {
  // Collects the right half row by row, in the same order as the helper below, so the two vectors
  // can be compared directly. For a 16-pixel bitmap it reads columns 8 to 15.
  auto greyedHalf = [](TBitmap* doubled) {
    std::vector<TColor> pixels;
    for (int y = 0; y < doubled->Height(); ++y)
      for (int x = doubled->Width() / 2; x < doubled->Width(); ++x) pixels.push_back(doubled->Canvas()->Pixels(x, y));
    return pixels;
  };
  // The reference: the greyed copy computed straight from the picture, without going through a
  // window's creation pass.
  auto expected = [](const TBitmap& picture) {
    std::unique_ptr<TBitmap> greyed = CreateDisabledGlyph(&picture);
    std::vector<TColor> pixels;
    for (int y = 0; y < greyed->Height(); ++y)
      for (int x = 0; x < greyed->Width(); ++x) pixels.push_back(greyed->Canvas()->Pixels(x, y));
    return pixels;
  };
  // Both rounds use pictures of the same size in one process, so a copy remembered by size or by
  // an earlier window would turn up as the wrong one.
  for (TColor colour : {clNavy, clMaroon}) {
    SCOPED_TRACE(colour);
    Open("936");
    TBitmap picture;
    picture.SetSize(8, 6);
    picture.Canvas()->Brush()->SetColor(colour);
    picture.Canvas()->FillRect(Rect(0, 0, 8, 6));
    // One white pixel sets this picture apart from the window's own plain navy glyph, even in the
    // navy round.
    picture.Canvas()->SetPixel(3, 2, clWhite);
    // A button added after the window's creation pass is greyed when the
    // pass runs again.
    std::unique_ptr<TMzTestFormChild, TFree> second(CreateForm<TMzTestFormChild>(nullptr));
    // Owned by the window but given neither name nor parent, so the pass can reach it only as an
    // owned component.
    auto* again = new TSpeedButton(second.get());
    again->SetGlyph(&picture);
    // Runs the creation code a second time. Buttons that received their second glyph the first
    // time already count two and are not doubled again.
    second->FormCreate(nullptr);
    ASSERT_EQ(again->NumGlyphs(), 2);
    EXPECT_EQ(greyedHalf(again->Glyph()), expected(picture)) << "its own picture's copy";
    EXPECT_EQ(greyedHalf(second->spdOne->Glyph()), greyedHalf(second->bitOne->Glyph())) << "one shared copy";
    // The window must be gone before the next round's Open replaces the world it was created in.
    form.reset();
  }
}

TEST_F(MzFormTest, EnglishInterfaceGivesEveryFontTahomaWithTheGBCharset) {
  Open("437");
  EXPECT_EQ(form->GetUICodePage(), "437");
  // The casts give the braced list a single element type; pointers to four different control
  // classes would not deduce one.
  for (TControl* c : {static_cast<TControl*>(form->lblText), static_cast<TControl*>(form->edtName),
                      static_cast<TControl*>(form->grdList), static_cast<TControl*>(form->edtLookup)}) {
    SCOPED_TRACE(c->Name());
    EXPECT_EQ(c->Font()->Name(), "Tahoma");
    // 134 is GB2312_CHARSET: the face changes for the English interface, but Chinese text in the
    // same controls still needs the GB character set.
    EXPECT_EQ(c->Font()->Charset(), 134);
  }
}

TEST_F(MzFormTest, ConvertFormRunsOnceOnly) {
  Open("950");
  ASSERT_EQ(form->GetUIConvertMode(), 2);
  // The caption as GB bytes, kept for comparison, since conversion rewrites it in place.
  const AnsiString gb = form->lblText->Caption();
  form->ConvertForm();
  EXPECT_TRUE(form->Converted);
  const AnsiString big5 = form->lblText->Caption();
  EXPECT_NE(big5, gb);
  // The simplified text in code page 936 has become the traditional text in code page 950, so the
  // bytes are read back as 950 before comparing with UTF-8.
  EXPECT_EQ(AnsiToUtf8(big5, 950), U8(u8"變更單"));
  // The Converted flag has to stop this call: the caption now holds Big5 bytes, and converting
  // them again as if they were GB would garble them.
  form->ConvertForm();
  EXPECT_EQ(form->lblText->Caption(), big5);
}

TEST(DisabledGlyph, DarkAndEdgePixelsBecomeTheEmbossedOutline) {
  // W white, T transparent; 383 is dark, 384 is not.
  const TColor W = clWhite, T = clFuchsia, D383 = RGB(127, 128, 128), D384 = RGB(128, 128, 128);
  const TColor rows[3][5] = {{W, W, W, W, W}, {W, D383, D384, W, T}, {W, W, W, W, W}};
  TBitmap source;
  // With 24 bits a pixel the channel values 127 and 128 stay distinct; a coarser format could
  // round both to the same value and blur the limit under test.
  source.SetPixelFormat(pf24bit);
  source.SetSize(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) source.Canvas()->SetPixel(x, y, rows[y][x]);
  // Set by hand because the bottom-left pixel is white here, while the transparent pixel sits at
  // the right edge of the middle row.
  source.SetTransparentColor(T);
  std::unique_ptr<TBitmap> greyed = CreateDisabledGlyph(&source);
  ASSERT_EQ(greyed->Width(), 5);
  ASSERT_EQ(greyed->Height(), 3);
  const TColor F = ColorToRGB(clBtnFace), S = ColorToRGB(clBtnShadow), H = ColorToRGB(clBtnHighlight);
  // Marked: the 383 pixel and the three next to the transparent one (the
  // border pixels' clamped neighbours are themselves); the highlight lies one
  // pixel right and down of each, under the shadow.
  const TColor expected[3][5] = {{F, F, F, F, S}, {F, S, F, S, F}, {F, F, H, F, S}};
  // Counted as x,y the marked pixels are 1,1 and 4,0 and 3,1 and 4,2. Their highlights belong at
  // 2,2 and 5,1 and 4,2 and 5,3: the second and fourth fall outside the picture and the third is
  // covered by a shadow, so a single highlight remains, at 2,2.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      EXPECT_EQ(greyed->Canvas()->Pixels(x, y) & 0xFFFFFF, expected[y][x] & 0xFFFFFF);
    }
}

TEST(DisabledGlyph, AddDisabledGlyphPutsTheGreyedCopyBesideTheImage) {
  TBitmap glyph;
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(3, 2);
  glyph.Canvas()->Brush()->SetColor(clBlack);
  glyph.Canvas()->FillRect(Rect(0, 0, 3, 2));
  glyph.Canvas()->SetPixel(0, 1, clLime);  // the bottom-left pixel: transparent
  // The bitmap grows from 3 to 6 columns, so the greyed counterpart of pixel 1,0 is found at 4,0.
  // Black has a channel sum of 0, well below the limit of 384, and so turns into the shadow
  // colour.
  AddDisabledGlyph(&glyph);
  ASSERT_EQ(glyph.Width(), 6);
  EXPECT_EQ(glyph.Canvas()->Pixels(1, 0) & 0xFFFFFF, clBlack);
  EXPECT_EQ(glyph.Canvas()->Pixels(0, 1) & 0xFFFFFF, clLime);
  EXPECT_EQ(glyph.Canvas()->Pixels(4, 0) & 0xFFFFFF, ColorToRGB(clBtnShadow) & 0xFFFFFF);
  // Lime still fills the bottom-left corner after widening, so the doubled bitmap keeps the
  // transparent colour of the single one.
  EXPECT_EQ(glyph.TransparentColor() & 0xFFFFFF, clLime);
  // An empty bitmap has nothing to copy and must come back empty.
  TBitmap empty;
  AddDisabledGlyph(&empty);
  EXPECT_TRUE(empty.Empty());
}

TEST(ClassChain, RunsFromTheTopAncestorBelowTheStopsDown) {
  // Held by a plain pointer and freed at the end. The checks in between are EXPECTs, which do not
  // leave the test early, so the Free is reached.
  TMzTestFormChild* form = CreateForm<TMzTestFormChild>(nullptr);
  TdmTranslateTest dm(nullptr);
  // The chain begins just below the nearest stop: with TForm as the stop TMzForm is still listed,
  // with TMzForm as the stop it is not. The data module descends from neither stop, so its chain
  // runs all the way from TObject.
  const struct {
    const char* name;
    const TObject* object;
    std::initializer_list<TClass> stops;
    std::vector<AnsiString> chain;
  } cases[] = {
      {"a form below the form class",
       form,
       {TForm::StaticClass(), TCustomForm::StaticClass()},
       {"TMzForm", "TMzTestForm", "TMzTestFormChild"}},
      {"a form below TMzForm",
       form,
       {TForm::StaticClass(), TMzForm::StaticClass()},
       {"TMzTestForm", "TMzTestFormChild"}},
      {"a data module to the root",
       &dm,
       {TForm::StaticClass(), TMzForm::StaticClass()},
       {"TObject", "TPersistent", "TComponent", "TDataModule", "TdmTranslateBase", "TdmTranslateTest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassChainBelow(c.object, c.stops), c.chain);
  }
  form->Free();
}

TEST_F(MzFormTest, PackagesApplyFromTheTopAncestorDownAndMissingOnesAreSkipped) {
  Open("936");
  // Both packages set lblText but only this one sets lblOther. Applied from the ancestor down, the
  // child's text must win for the first, and this text must survive for the second.
  world->WritePackage("CHS", "TMzForm",
                      "<?xml version=\"1.0\" encoding=\"GB2312\"?><TMzForm><lblText Caption=\"基类\"/>"
                      "<lblOther Caption=\"基类其它\"/></TMzForm>");
  world->WritePackage("CHS", "TMzTestFormChild",
                      "<?xml version=\"1.0\" encoding=\"GB2312\"?><TMzTestFormChild Caption=\"窗口\">"
                      "<lblText Caption=\"本类\"/></TMzTestFormChild>");
  // TMzTestForm has no package.
  form->Translate(true);
  EXPECT_EQ(form->lblText->Caption(), "本类");
  EXPECT_EQ(form->lblOther->Caption(), "基类其它");
  EXPECT_EQ(form->Caption(), "窗口");
  EXPECT_FALSE(form->LangController->GetActive());

  // The data module has no name yet, and only the last two classes of its chain get a package.
  TdmTranslateTest dm(nullptr);
  world->WritePackage("CHS", "TdmTranslateBase",
                      "<?xml version=\"1.0\" encoding=\"GB2312\"?><TdmTranslateBase Tag=\"7\"/>");
  // Name is written like an ordinary property of the root element. Were it applied, the module
  // would be called x and the check below would fail.
  world->WritePackage("CHS", "TdmTranslateTest",
                      "<?xml version=\"1.0\" encoding=\"GB2312\"?><TdmTranslateTest Name=\"x\"/>");
  EXPECT_NO_THROW(form->TranslateDataModule(&dm, true));
  EXPECT_EQ(dm.Name(), "");  // a package sets no names
}

TEST_F(MzFormTest, ShowingTranslatesWhenAsked) {
  Open("936");
  // Written before either call, so the unchanged caption after the first FormShow is due to the
  // flag and not to an absent package.
  world->WritePackage("CHS", "TMzTestFormChild",
                      "<?xml version=\"1.0\" encoding=\"GB2312\"?><TMzTestFormChild>"
                      "<lblText Caption=\"显示时\"/></TMzTestFormChild>");
  form->TranslateOnShow = false;
  // The handler is called directly, so the test needs no window on the screen.
  form->FormShow(form.get());
  EXPECT_EQ(form->lblText->Caption(), "变更单");
  form->TranslateOnShow = true;
  form->FormShow(form.get());
  EXPECT_EQ(form->lblText->Caption(), "显示时");
}

TEST_F(MzFormTest, GetLangStringReadsThePackageOrGivesTheDefault) {
  Open("950");
  world->WritePackage(
      "CHT", "TMzTestForm",
      "<?xml version=\"1.0\" encoding=\"Big5\"?><TMzTestForm><sHello Msg=\"hello\"/></TMzTestForm>");
  // A missing key and a missing package both fall back to the default, and the convert flag
  // decides whether that default is turned from GB into Big5. The code page column says how to
  // read the answer: 950 after conversion, 936 when the text comes back as given.
  const struct {
    const char *name, *package, *key;
    bool convert;
    const char8_t* expected;  // UTF-8 of the Big5 or GB answer
    UINT codePage;
  } cases[] = {{"present", "TMzTestForm", "sHello", true, u8"hello", 950},
               {"missing key, converted", "TMzTestForm", "sNone", true, u8"變更", 950},
               {"missing package, converted", "TNoSuchForm", "sHello", true, u8"變更", 950},
               {"missing package, as given", "TNoSuchForm", "sHello", false, u8"变更", 936}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover text that no row expects, so an answer that was never written shows up as a
    // failure.
    AnsiString value = "stale";
    // The default is a narrow literal and the last row reads it back as code page 936, so the
    // narrow literals in this source have to be compiled as GB bytes.
    form->GetLangString(c.package, c.key, value, c.convert, "变更");
    EXPECT_EQ(AnsiToUtf8(value, c.codePage), U8(c.expected));
  }
}

}  // namespace
}  // namespace dizo::test

namespace dizo::test {
namespace {

using namespace vcl;

// The object a property path's parts before the last lead to ("Font",
// "Columns.Items_2.Title"), or nullptr when one is missing.
TObject* ResolvePath(TObject* object, const std::vector<AnsiString>& parts) {
  // Stops before the last part, which names the property itself. For Columns.Items_2.Title.Caption
  // it goes from the grid to its columns, to item 2 and to that item's title, leaving Caption to
  // the caller. A path of one part returns the starting object.
  for (size_t i = 0; object != nullptr && i + 1 < parts.size(); ++i) {
    const AnsiString& part = parts[i];
    // Only a collection treats the prefix as an index; on other objects the part is looked up as a
    // property name.
    if (part.rfind("Items_", 0) == 0 && Is<TCollection>(object)) {
      auto* items = static_cast<TCollection*>(object);
      // The number follows the six characters of the prefix. Text that is not a number makes stoi
      // throw, which fails the test.
      const int n = std::stoi(part.substr(6));
      object = n < items->Count() ? items->Items(n) : nullptr;
    } else {
      // Asking for the property first lets an unknown name end the walk with nullptr, which the
      // caller reports along with the path.
      object = GetPropInfo(object, part) != nullptr ? GetObjectProp(object, part) : nullptr;
    }
  }
  return object;
}

// The single-grid window over the base test window's local dataset.
class TfrmSimpleBodyOver : public TfrmSimpleBody {
  VCL_CLASS(TfrmSimpleBodyOver, TfrmSimpleBody)
  explicit TfrmSimpleBodyOver(TComponent* AOwner) : TfrmSimpleBody(AOwner) {}
  void FormCreate(TObject* Sender) {
    // The grid needs its dataset before the inherited creation code runs. The cast is unchecked:
    // the owner must be a TfrmBaseTest whose own FormCreate has already made the data module.
    DBGrid->SetDataSource(static_cast<TfrmBaseTest*>(Owner())->Dm()->dsOther);
    TfrmSimpleBody::FormCreate(Sender);
  }
  void Define() { OnCreate = TNotifyEvent(this, &TfrmSimpleBodyOver::FormCreate); }
};
VCL_IMPLEMENT_CLASS(TfrmSimpleBodyOver)
VCL_FORM_DEFINITION(TfrmSimpleBodyOver, Define)

// Every package the forms ship parses, belongs to a class of one test
// window's chain, names only components that window has and sets only
// texts.
TEST(ShippedPackages, ParseAndNameOnlyExistingComponentsAndTextProperties) {
  // Declared first and therefore destroyed last, after the windows that were created in it.
  TFormsWorld world;
  TWindowPtr radical(world.NewWindow());
  std::unique_ptr<TfrmBaseTest, TWindowDeleter> base(
      static_cast<TfrmBaseTest*>(CreateForm(TfrmBaseTest::StaticClass(), nullptr)));
  std::unique_ptr<TfrmSingleTest, TWindowDeleter> single(
      static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
  std::unique_ptr<TfrmDoubleTest, TWindowDeleter> master(
      static_cast<TfrmDoubleTest*>(CreateForm(TfrmDoubleTest::StaticClass(), nullptr)));
  std::unique_ptr<TfrmLookupTest, TWindowDeleter> lookups(
      static_cast<TfrmLookupTest*>(CreateForm(TfrmLookupTest::StaticClass(), nullptr)));
  // Owned by the base window, which frees it, so it is held by a plain pointer; a deleter of its
  // own would free it twice.
  auto* detail = static_cast<TfrmRadical*>(CreateForm(TfrmSimpleBodyOver::StaticClass(), base.get()));
  const std::vector<TfrmRadical*> windows = {radical.get(), base.get(), single.get(), master.get(),
                                             lookups.get(), detail};
  const int packages = ForEachShippedPackage(
      FORMS_PACKAGES_DIR, [&](const std::filesystem::path& shipped, const IXMLDOMNodePtr& root) {
        EXPECT_EQ(root->nodeName(), shipped.stem().string());
        TfrmRadical* window = nullptr;
        // Climbs from each window's class to the root until a name matches. The first match stays,
        // so a package for a shared ancestor is checked against the earliest window in the list
        // that descends from it.
        for (TfrmRadical* w : windows)
          for (TClass c = w->ClassType(); c != nullptr && window == nullptr; c = c->ClassParent())
            if (c->ClassName() == root->nodeName()) window = w;
        // An ASSERT leaves only the enclosing lambda, so one unmatched package does not keep the
        // remaining ones from being checked.
        ASSERT_NE(window, nullptr) << root->nodeName();
        auto check = [&](TComponent* target, const IXMLDOMNodePtr& element) {
          IXMLDOMNamedNodeMapPtr attributes = element->attributes();
          for (int i = 0; attributes != nullptr && i < attributes->length(); ++i) {
            const AnsiString path = attributes->item(i)->nodeName();
            SCOPED_TRACE(element->nodeName() + " " + path);
            if (path == "Msg") continue;  // a message text
            std::vector<AnsiString> parts;
            // Splits at the dots: Font.Name gives Font and Name, and a path without a dot gives
            // itself as the only part, so parts is never empty when back is called.
            for (size_t start = 0;;) {
              size_t dot = path.find('.', start);
              parts.push_back(path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start));
              if (dot == AnsiString::npos) break;
              start = dot + 1;
            }
            TObject* owner = ResolvePath(target, parts);
            ASSERT_NE(owner, nullptr);
            const AnsiString last = parts.back();
            // What is allowed depends on the object reached: Font.Name passes because its owner is
            // a font, while a bare Name on a component fails, since a package must not rename
            // anything.
            const bool text = Is<TFont>(owner) ? (last == "Name" || last == "Charset" || last == "Size")
                                               : (last == "Caption" || last == "Hint" || last == "Title" ||
                                                  last == "DisplayLabel" || last == "SimpleText");
            EXPECT_TRUE(text);
            EXPECT_NE(GetPropInfo(owner, last), nullptr);
          }
        };
        // The root element's own attributes describe the window itself, its child elements the
        // components.
        check(window, root);
        IXMLDOMNodeListPtr children = root->childNodes();
        for (int i = 0; i < children->length(); ++i) {
          IXMLDOMNodePtr child = children->item(i);
          // Comments and white space between the elements are child nodes as well and name no
          // component.
          if (child->nodeType() != NODE_ELEMENT) continue;
          TComponent* component = window->FindComponent(child->nodeName());
          // An element whose sole attribute is Msg is a message text looked up by key, so it needs
          // no component of that name. With a second attribute it has to match one.
          const bool message =
              child->attributes()->length() == 1 && child->attributes()->getNamedItem("Msg") != nullptr;
          EXPECT_TRUE(component != nullptr || message) << child->nodeName();
          if (component != nullptr) check(component, child);
        }
      });
  // A wrong or empty directory would otherwise pass without a single check. The number has to
  // follow whenever a package is added or removed.
  EXPECT_EQ(packages, 30);
}

}  // namespace
}  // namespace dizo::test
