// The code-page converter: code pages and modes from the configuration,
// values and arrays, the font rule, a whole form in each interface mode
// (captions, hints, items, lines, styles, panels, menus, grids, fonts and
// charsets), the exception list and the message dialog.
#include "localisation/CodeConverter.h"

#include <gtest/gtest.h>

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"
#include "platform/vcl/TreeView.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

using namespace vcl;

// Written to the registry as ClientPath, so the DLL and ZaradaC.ini must both be placed here for
// the converter to find its configuration.
const char* const ClientFolder = "C:\\Zarada\\Client\\";
// 国后发 in GB and in Big5 (國後發).
const AnsiString GB = "\xB9\xFA\xBA\xF3\xB7\xA2";
// The two forms share no byte string, so one comparison tells whether a text was converted, left
// alone or converted the wrong way.
const AnsiString BIG5 = "\xB0\xEA\xAB\xE1\xB5\x6F";

// A cell-property grid of 2 x 2 cells as the controls layer offers it.
class TFakeAlignGrid : public TComponent, public IStringAlignGridTexts {
 public:
  // Each list can be reached by one route only: items[0] through cell 0,0, items[1] through column
  // 1 and items[2] through row 0. A route the converter leaves out shows as a list still in GB.
  explicit TFakeAlignGrid(TComponent* AOwner) : TComponent(AOwner) {
    for (auto& list : items) list.SetText(GB);
  }
  int GridColCount() const override { return 2; }
  int GridRowCount() const override { return 2; }
  // The indexes are column first, then row, so texts[1][0] is the second column of the first row.
  AnsiString CellText(int c, int r) override { return texts[c][r]; }
  void SetCellText(int c, int r, const AnsiString& t) override { texts[c][r] = t; }
  AnsiString CellHint(int c, int r) override { return hints[c][r]; }
  void SetCellHint(int c, int r, const AnsiString& t) override { hints[c][r] = t; }
  // Only cell 1,1 has a font of its own. The null from the other cells, and from the fixed columns
  // and rows, must be skipped by the converter.
  TFont* CellFont(int c, int r) override { return c == 1 && r == 1 ? &cellFont : nullptr; }
  TStrings* CellItems(int c, int r) override { return c == 0 && r == 0 ? &items[0] : nullptr; }
  TFont* ColFont(int c) override { return c == 0 ? &colFont : nullptr; }
  TFont* FixedColFont(int) override { return nullptr; }
  TStrings* ColItems(int c) override { return c == 1 ? &items[1] : nullptr; }
  TFont* RowFont(int r) override { return r == 1 ? &rowFont : nullptr; }
  TFont* FixedRowFont(int) override { return nullptr; }
  TStrings* RowItems(int r) override { return r == 0 ? &items[2] : nullptr; }

  // An empty text and a plain ASCII "x" stand beside the GB texts, as both must come through a
  // conversion unchanged.
  AnsiString texts[2][2] = {{GB, ""}, {"x", GB}};
  AnsiString hints[2][2] = {{GB, GB}, {"", ""}};
  TFont cellFont, colFont, rowFont;
  TStringList items[3];
};

// The select panel of the controls layer as the converter sees it: its
// published lists and hint word, and the list view it owns.
class TSelectPanel : public TCustomPanel {
  VCL_CLASS(TSelectPanel, TCustomPanel)
  explicit TSelectPanel(TComponent* AOwner) : TCustomPanel(AOwner), View(new TListView(this)) {
    // The panel owns the view, so the form's own component list does not hold it; its texts change
    // only if the converter looks inside the panel.
    View->Columns()->Add()->SetCaption(GB);
    View->Items()->Add()->SetCaption(GB);
  }
  TStringList ChildHints, BeginWords, FinalWords;
  AnsiString HintWord;
  TListView* View;
};
VCL_IMPLEMENT_CLASS(TSelectPanel)
VCL_PUBLISHED(TSelectPanel) {
  // The getters return pointers to the panel's own lists, so a conversion through the property
  // changes them in place.
  Prop("ChildHints", [](TSelectPanel& p) { return static_cast<TStrings*>(&p.ChildHints); });
  Prop("BeginWords", [](TSelectPanel& p) { return static_cast<TStrings*>(&p.BeginWords); });
  Prop("FinalWords", [](TSelectPanel& p) { return static_cast<TStrings*>(&p.FinalWords); });
  Prop("HintWord", &TSelectPanel::HintWord);
}

// Prepares the configuration in two steps. SetUp writes what is the same for each test, and the
// test then calls Configure with its code pages. The form is null until Configure has run, so Add,
// BuildForm and Find may be used only after it.
class CodeConverterTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    WriteRegistry({{"ClientPath", ClientFolder}});
    WriteFile(std::string(ClientFolder) + "Rizavadozo.dll",
              ReadFileBytes(ZARADA_CLIENT_DIR "/Rizavadozo.dll"));
    // The screen fonts are global and ConvertForm changes them, so copies are kept here and put
    // back in TearDown; otherwise one test's fonts would reach the next.
    savedIcon.Assign(Screen->IconFont());
    savedHint.Assign(Screen->HintFont());
    savedMenu.Assign(Screen->MenuFont());
  }
  void TearDown() override {
    // Null if the test never called Configure or freed the form itself. Freeing the form also
    // frees the converter and the components it owns.
    if (form != nullptr) form->Free();
    Screen->IconFont()->Assign(&savedIcon);
    Screen->HintFont()->Assign(&savedHint);
    Screen->MenuFont()->Assign(&savedMenu);
    ConfigFixture::TearDown();
  }
  // The system code page and the client INI file's code pages; then the
  // form and its converter.
  void Configure(UINT acp, const char* ui, const char* db) {
    // The code page and the INI file must be in place before the converter is created below, as
    // the modes it reports derive from them.
    SetACP(acp);
    WriteFile(std::string(ClientFolder) + "ZaradaC.ini",
              std::string("[CodePage]\r\nUICodePage=") + ui + "\r\nDBCodePage=" + db + "\r\n");
    form = CreateForm<TForm>(nullptr);
    // Owned by the form: the pointer is invalid once the form is freed, and Configure then has to
    // make a new pair.
    converter = new TCodeConverter(form);
    converter->SetName("MzConverter");
  }
  template <class T>
  T* Add(const char* name) {
    T* c = new T(form);
    c->SetName(name);
    // Menus and the fake grid are no controls and get no parent; the form still owns them, so Find
    // reaches them by name.
    if constexpr (std::is_base_of_v<TControl, T>) c->SetParent(form);
    return c;
  }
  // A form with one component of each kind, texts in GB.
  void BuildForm() {
    form->SetCaption(GB);
    form->SetHint(GB);
    auto* lbl = Add<TLabel>("lblName");
    lbl->SetCaption(GB);
    lbl->SetHint(GB);
    // A font name the font rule does not set, so that a conversion shows as the change from Arial
    // to SimSun.
    lbl->Font()->SetName("Arial");
    auto* btn = Add<TButton>("btnOne");
    btn->SetCaption(GB);
    btn->Font()->SetName("Arial");
    auto* cbo = Add<TComboBox>("cboKind");
    cbo->Items()->SetText(GB + "\r\nb\r\n" + GB);
    // The last item is selected, so that rewriting the items or changing the style without
    // restoring the selection would be noticed.
    cbo->SetItemIndex(2);
    auto* lst = Add<TListBox>("lstKind");
    lst->Items()->SetText(GB);
    auto* mem = Add<TMemo>("memNote");
    mem->Lines()->SetText(GB + "\r\n" + GB);
    auto* sb = Add<TStatusBar>("sbMain");
    sb->AddPanel().Text = GB;
    Add<TPopupMenu>("pmMain");
    auto* grd = Add<TStringGrid>("grdCells");
    grd->SetColCount(2);
    grd->SetRowCount(2);
    grd->SetCells(1, 1, GB);
    Add<TFakeAlignGrid>("sagCells");
  }
  template <class T>
  T* Find(const char* name) {
    // Gives null both for an unknown name and for a component of another type.
    return dynamic_cast<T*>(form->FindComponent(name));
  }

  TForm* form = nullptr;
  TCodeConverter* converter = nullptr;
  TFont savedIcon, savedHint, savedMenu;
};

TEST_F(CodeConverterTest, CodePagesAndModesComeFromTheConfiguration) {
  struct Case {
    UINT acp;
    const char *ui, *db;
    Byte uiMode, dataMode;
    bool translator;
  };
  // The interface mode depends on the system and interface code pages: 950 for the interface gives
  // 2, and 936 gives 4 on a 950 system but 0 on a 936 one. The data mode compares interface and
  // database: 950 over 936 gives 2, 936 over 950 gives 1, equal pages give 0. A translator exists
  // where either mode is not 0, and system page 437 gives neither.
  const Case cases[] = {
      {936, "950", "936", 2, 2, true},  {950, "936", "950", 4, 1, true}, {936, "936", "950", 0, 1, true},
      {936, "936", "936", 0, 0, false}, {950, "950", "950", 2, 0, true}, {437, "437", "936", 0, 0, false},
  };
  for (const auto& c : cases) {
    Configure(c.acp, c.ui, c.db);
    EXPECT_EQ(converter->UICodePage(), c.ui);
    EXPECT_EQ(converter->DBCodePage(), c.db);
    EXPECT_EQ(converter->UIMode(), c.uiMode) << c.acp << c.ui << c.db;
    EXPECT_EQ(converter->DataMode(), c.dataMode) << c.acp << c.ui << c.db;
    EXPECT_EQ(converter->HasTranslator(), c.translator) << c.acp << c.ui << c.db;
    EXPECT_EQ(converter->DesignType, dtClient);
    // Each pass of Configure creates a new form, so the old one goes first; the null keeps
    // TearDown from freeing it again.
    form->Free();
    form = nullptr;
  }
}

TEST_F(CodeConverterTest, AGBInterfaceOverABig5DatabaseConvertsItsData) {
  Configure(936, "936", "950");
  // Interface 936 over database 950 is data mode 1: reading turns Big5 into GB, and writing back
  // reverses it.
  EXPECT_EQ(VarToStr(converter->ConvertDataValue(BIG5)), GB);
  EXPECT_EQ(VarToStr(converter->RevertDataValue(GB)), BIG5);
  // The interface converts nothing.
  EXPECT_EQ(VarToStr(converter->ConvertUIValue(GB)), GB);
  BuildForm();
  // The interface mode is 0 here, and the active data mode alone must not touch captions or fonts.
  converter->ConvertForm(form, "", true);
  EXPECT_EQ(Find<TLabel>("lblName")->Caption(), GB);
  EXPECT_EQ(Find<TLabel>("lblName")->Font()->Name(), "Arial");
}

TEST_F(CodeConverterTest, ValuesAndArrays) {
  Configure(936, "950", "936");
  // Mode 2 goes from GB to Big5 and mode 1 from Big5 to GB; 0 and 3 return the text as it is.
  EXPECT_EQ(VarToStr(converter->ConvertValue(2, GB)), BIG5);
  EXPECT_EQ(VarToStr(converter->ConvertValue(1, BIG5)), GB);
  EXPECT_EQ(VarToStr(converter->ConvertValue(0, GB)), GB);
  EXPECT_EQ(VarToStr(converter->ConvertValue(3, GB)), GB);
  EXPECT_TRUE(VarIsEmpty(converter->ConvertValue(2, Variant())));
  EXPECT_TRUE(VarIsNull(converter->ConvertValue(2, Null())));
  // A scalar that is neither empty nor null comes back as a string, so a caller must not rely on
  // getting its number type back.
  const Variant twelve = converter->ConvertValue(2, 12);
  EXPECT_EQ(VarType(twelve), varString);
  EXPECT_EQ(VarToStr(twelve), "12");
  EXPECT_EQ(VarToStr(converter->ConvertUIValue(GB)), BIG5);
  EXPECT_EQ(VarToStr(converter->RevertUIValue(BIG5)), GB);
  EXPECT_EQ(converter->GBToBIG5(""), "");

  // One dimension: nested arrays recursively, null elements kept.
  const Variant one = VarArrayOf({GB, Null(), 12, VarArrayOf({GB, "a"})});
  const Variant got = converter->ConvertValue(2, one);
  EXPECT_EQ(VarToStr(got.GetElement({0})), BIG5);
  EXPECT_TRUE(VarIsNull(got.GetElement({1})));
  EXPECT_EQ(VarToStr(got.GetElement({2})), "12");
  EXPECT_EQ(VarToStr(got.GetElement({3}).GetElement({0})), BIG5);
  EXPECT_EQ(VarToStr(got.GetElement({3}).GetElement({1})), "a");
  EXPECT_EQ(VarToStr(one.GetElement({0})), GB);  // the input stays

  // Two dimensions with their own bounds, a null kept.
  Variant two = VarArrayCreate({1, 2, 5, 5}, varVariant);
  // The bounds are 1..2 and 5..5. The result must keep them, because it is read below with the
  // same indexes and not from 0.
  two.PutElement({1, 5}, GB);
  two.PutElement({2, 5}, Null());
  const Variant got2 = converter->ConvertArray(2, two);
  EXPECT_EQ(VarToStr(got2.GetElement({1, 5})), BIG5);
  EXPECT_TRUE(VarIsNull(got2.GetElement({2, 5})));

  // Three dimensions stay as they are.
  Variant three = VarArrayCreate({0, 0, 0, 0, 0, 0}, varVariant);
  // More than two dimensions are no error: the array comes back with its GB text unconverted.
  three.PutElement({0, 0, 0}, GB);
  EXPECT_EQ(VarToStr(converter->ConvertValue(2, three).GetElement({0, 0, 0})), GB);
}

TEST_F(CodeConverterTest, FontRule) {
  const struct {
    int mode;
    const char* name;
    TFontCharset charset;
  } cases[] = {{0, "SimSun", GB2312_CHARSET},      {1, "SimSun", GB2312_CHARSET},
               {4, "SimSun", GB2312_CHARSET},      {2, "SimSun", CHINESEBIG5_CHARSET},
               {3, "SimSun", CHINESEBIG5_CHARSET}, {5, "Arial", ANSI_CHARSET}};
  for (const auto& c : cases) {
    TFont font;
    // Arial and the ANSI charset are values that modes 0 to 4 replace, so the case with mode 5
    // proves that an unknown mode leaves both alone.
    font.SetName("Arial");
    font.SetCharset(ANSI_CHARSET);
    // A static call, which is why this test needs neither Configure nor a form.
    TCodeConverter::SetFontCharset(c.mode, &font);
    EXPECT_EQ(font.Name(), c.name) << c.mode;
    EXPECT_EQ(font.Charset(), c.charset) << c.mode;
  }
  TCodeConverter::SetFontCharset(2, nullptr);  // no font: nothing to do
}

TEST_F(CodeConverterTest, ABig5InterfaceConvertsTheWholeForm) {
  Configure(936, "950", "936");
  BuildForm();
  converter->ConvertForm(form, "", true);
  EXPECT_EQ(form->Caption(), GB);  // only a Big5 system converts the caption
  EXPECT_EQ(form->Hint(), BIG5);
  auto* lbl = Find<TLabel>("lblName");
  EXPECT_EQ(lbl->Caption(), BIG5);
  EXPECT_EQ(lbl->Hint(), BIG5);
  EXPECT_EQ(lbl->Font()->Name(), "SimSun");
  EXPECT_EQ(lbl->Font()->Charset(), CHINESEBIG5_CHARSET);
  EXPECT_EQ(Find<TButton>("btnOne")->Caption(), BIG5);
  auto* cbo = Find<TComboBox>("cboKind");
  EXPECT_EQ(cbo->Items()->Strings(0), BIG5);
  EXPECT_EQ(cbo->Items()->Strings(1), "b");
  // The selection survives although both the items and the style were changed.
  EXPECT_EQ(cbo->ItemIndex(), 2);
  // The same csDropDown box ends as csOwnerDrawVariable in interface mode 4, and also when
  // ConvertStyle is called by itself with mode 2, so the result of the whole form pass is pinned
  // separately.
  EXPECT_EQ(cbo->Style, csOwnerDrawFixed);
  auto* lst = Find<TListBox>("lstKind");
  EXPECT_EQ(lst->Items()->Strings(0), BIG5);
  EXPECT_EQ(lst->Style, lbOwnerDrawFixed);
  // The memo was filled without a final line break; Text writes one after each line, hence the one
  // at the end.
  EXPECT_EQ(Find<TMemo>("memNote")->Lines()->Text(), BIG5 + "\r\n" + BIG5 + "\r\n");
  EXPECT_EQ(Find<TStatusBar>("sbMain")->Panels(0).Text, BIG5);
  EXPECT_TRUE(Find<TPopupMenu>("pmMain")->OwnerDraw);
  EXPECT_EQ(Find<TStringGrid>("grdCells")->Cells(1, 1), BIG5);
  auto* sag = Find<TFakeAlignGrid>("sagCells");
  EXPECT_EQ(sag->texts[0][0], BIG5);
  EXPECT_EQ(sag->texts[1][0], "x");
  EXPECT_EQ(sag->texts[1][1], BIG5);
  EXPECT_EQ(sag->hints[0][1], BIG5);
  // Covers the routes by cell, by column and by row, one list for each.
  for (auto& list : sag->items) EXPECT_EQ(list.Strings(0), BIG5);
  for (TFont* f : {&sag->cellFont, &sag->colFont, &sag->rowFont})
    EXPECT_EQ(f->Charset(), CHINESEBIG5_CHARSET);
  // The conversion of one form also sets these application-wide fonts, which is the reason for the
  // copies in SetUp.
  for (TFont* f : {Screen->IconFont(), Screen->HintFont(), Screen->MenuFont()}) {
    EXPECT_EQ(f->Name(), "SimSun");
    EXPECT_EQ(f->Charset(), CHINESEBIG5_CHARSET);
  }
  EXPECT_TRUE(Application->ShowHint);
}

TEST_F(CodeConverterTest, ListViewsTabSetsTreesNavigatorsAndSelectPanels) {
  Configure(936, "950", "936");
  // A list view of two columns: captions once, item captions, the sub-item
  // of the second column; a sub-item beyond the columns stays.
  auto* lv = Add<TListView>("lvRows");
  for (int i = 0; i < 2; ++i) lv->Columns()->Add()->SetCaption(GB);
  for (int i = 0; i < 2; ++i) {
    TListItem* item = lv->Items()->Add();
    item->SetCaption(GB);
    // Column 0 shows the item's caption and column 1 the first sub-item. The second sub-item has
    // no column, so it has to stay in GB.
    item->SubItems()->SetText(GB + "\r\n" + GB);
  }
  // No items at all: the headings must be converted even where a loop over the items would never
  // run.
  auto* empty = Add<TListView>("lvEmpty");
  empty->Columns()->Add()->SetCaption(GB);
  auto* ts = Add<TTabSet>("tsPages");
  ts->Tabs()->SetText(GB + "\r\nb\r\n" + GB);
  ts->SetTabIndex(2);
  auto* tv = Add<TTreeView>("tvNodes");
  TTreeNode* top = tv->Items()->Add(nullptr, GB);
  tv->Items()->AddChild(top, GB);
  auto* nav = Add<TDBNavigator>("navMain");
  // The blank line in the middle must stay, since the hints belong to the buttons by position.
  nav->Hints()->SetText(GB + "\r\n\r\n" + GB);

  auto* sp = Add<TSelectPanel>("spWords");
  for (TStringList* list : {&sp->ChildHints, &sp->BeginWords, &sp->FinalWords}) list->SetText(GB + "\r\nx");
  sp->HintWord = GB;

  converter->ConvertForm(form, "", true);
  // The ASCII entry shows that the lists keep their length and order, with only the GB text
  // changed.
  for (TStringList* list : {&sp->ChildHints, &sp->BeginWords, &sp->FinalWords}) {
    EXPECT_EQ(list->Strings(0), BIG5);
    EXPECT_EQ(list->Strings(1), "x");
  }
  EXPECT_EQ(sp->HintWord, BIG5);
  EXPECT_EQ(sp->View->Column(0)->Caption(), BIG5);
  EXPECT_EQ(sp->View->Items()->Item(0)->Caption(), BIG5);
  // With two items in the view, converting the headings once for each item would run them through
  // the table twice and spoil them.
  EXPECT_EQ(lv->Column(0)->Caption(), BIG5);
  EXPECT_EQ(lv->Column(1)->Caption(), BIG5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lv->Items()->Item(i)->Caption(), BIG5);
    EXPECT_EQ(lv->Items()->Item(i)->SubItems()->Strings(0), BIG5);
    EXPECT_EQ(lv->Items()->Item(i)->SubItems()->Strings(1), GB);
  }
  EXPECT_EQ(empty->Column(0)->Caption(), BIG5);
  EXPECT_EQ(ts->Tabs()->Strings(0), BIG5);
  EXPECT_EQ(ts->Tabs()->Strings(2), BIG5);
  EXPECT_EQ(ts->TabIndex(), 2);
  EXPECT_EQ(tv->Items()->Item(0)->Text(), BIG5);
  // Items are counted through the whole tree, so index 1 is the child node; converting only the
  // top level would leave it in GB.
  EXPECT_EQ(tv->Items()->Item(1)->Text(), BIG5);
  EXPECT_EQ(nav->Hints()->Strings(0), BIG5);
  EXPECT_EQ(nav->Hints()->Strings(1), "");
  EXPECT_EQ(nav->Hints()->Strings(2), BIG5);
}

TEST_F(CodeConverterTest, GridsOnlyWhenAsked) {
  Configure(936, "950", "936");
  BuildForm();
  // The last argument decides about grids. With false both kinds keep their cells while the rest
  // of the form is still converted.
  converter->ConvertForm(form, "", false);
  EXPECT_EQ(Find<TStringGrid>("grdCells")->Cells(1, 1), GB);
  EXPECT_EQ(Find<TFakeAlignGrid>("sagCells")->texts[0][0], GB);
  EXPECT_EQ(Find<TLabel>("lblName")->Caption(), BIG5);
}

TEST_F(CodeConverterTest, AGBInterfaceOnABig5SystemOnlySetsFontsStylesAndTheCaption) {
  Configure(950, "936", "936");
  // The expectations below hold for mode 4 only, so the test stops here if the configuration gives
  // another.
  ASSERT_EQ(converter->UIMode(), 4);
  BuildForm();
  converter->ConvertForm(form, "", true);
  // The window caption goes by the system code page, 950 here, and becomes Big5, while the label's
  // caption below stays in GB.
  EXPECT_EQ(form->Caption(), BIG5);
  EXPECT_EQ(form->Hint(), GB);
  auto* lbl = Find<TLabel>("lblName");
  EXPECT_EQ(lbl->Caption(), GB);
  EXPECT_EQ(lbl->Font()->Name(), "SimSun");
  EXPECT_EQ(lbl->Font()->Charset(), GB2312_CHARSET);
  auto* cbo = Find<TComboBox>("cboKind");
  EXPECT_EQ(cbo->Items()->Strings(0), GB);
  // Owner drawing is switched on although no item text changes, so the style does not depend on a
  // text conversion.
  EXPECT_EQ(cbo->Style, csOwnerDrawVariable);
  EXPECT_EQ(cbo->ItemIndex(), 2);
  EXPECT_EQ(Find<TListBox>("lstKind")->Style, lbOwnerDrawFixed);
  EXPECT_TRUE(Find<TPopupMenu>("pmMain")->OwnerDraw);
  EXPECT_EQ(Find<TStringGrid>("grdCells")->Cells(1, 1), GB);
  EXPECT_EQ(Screen->HintFont()->Charset(), GB2312_CHARSET);
}

TEST_F(CodeConverterTest, NoInterfaceModeChangesNothing) {
  Configure(936, "936", "936");
  BuildForm();
  const AnsiString screenFont = Screen->IconFont()->Name();
  // Noted before the calls, because a pass that sets fonts could change ParentFont even if the
  // font's name stayed the same.
  const bool parentFont = Find<TLabel>("lblName")->ParentFont();
  converter->ConvertForm(form, "", true);
  // In mode 0 this must do nothing either: the name passed here is not even stored, as the empty
  // list at the end shows.
  converter->ConvertFormExcept(form, VarArrayOf({"lblName"}), true);
  EXPECT_EQ(form->Hint(), GB);
  EXPECT_EQ(Find<TLabel>("lblName")->Font()->Name(), "Arial");
  EXPECT_EQ(Find<TLabel>("lblName")->ParentFont(), parentFont);
  EXPECT_EQ(Find<TComboBox>("cboKind")->Style, csDropDown);
  EXPECT_FALSE(Find<TPopupMenu>("pmMain")->OwnerDraw);
  EXPECT_EQ(Screen->IconFont()->Name(), screenFont);
  EXPECT_EQ(converter->ExceptList().Count(), 0);
}

TEST_F(CodeConverterTest, TheExceptionListKeepsComponentsOrProperties) {
  Configure(936, "950", "936");
  BuildForm();
  auto* other = Add<TLabel>("lblOther");
  other->SetCaption(GB);
  // A plain name keeps the whole component; a name with TitleFont keeps both
  // font conversions (the name holds "FONT") but converts caption and hints.
  converter->ConvertFormExcept(form, VarArrayOf({"LBLNAME", VarArrayOf({"btnOne", "TitleFont"})}), false);
  // One entry for each element of the outer array: a name stays as it is, and an inner array
  // becomes the name and the property joined by the character 3.
  ASSERT_EQ(converter->ExceptList().Count(), 2);
  EXPECT_EQ(converter->ExceptList().Strings(0), "LBLNAME");
  EXPECT_EQ(converter->ExceptList().Strings(1), "btnOne\x03TitleFont");
  auto* lbl = Find<TLabel>("lblName");
  // The list says LBLNAME and the component is lblName, so names are matched without regard to
  // case.
  EXPECT_EQ(lbl->Caption(), GB);
  EXPECT_EQ(lbl->Font()->Name(), "Arial");
  // It has to be off: with ParentFont on, the label would take over the font of its parent and
  // lose the one it should keep.
  EXPECT_FALSE(lbl->ParentFont());
  auto* btn = Find<TButton>("btnOne");
  EXPECT_EQ(btn->Caption(), BIG5);
  EXPECT_EQ(btn->Font()->Name(), "Arial");
  EXPECT_FALSE(btn->ParentFont());
  EXPECT_EQ(other->Caption(), BIG5);
  EXPECT_EQ(other->Font()->Charset(), CHINESEBIG5_CHARSET);

  // A new list replaces the old one.
  converter->ConvertFormExcept(form, "", false);
  EXPECT_EQ(converter->ExceptList().Count(), 0);
  // A number is neither a name nor an array of names and is refused with an exception, whereas the
  // empty string above simply means no exceptions.
  EXPECT_THROW(converter->LoadExceptList(Variant(5), false), EVariantError);
}

TEST_F(CodeConverterTest, PropertyConvertersByMode) {
  Configure(936, "950", "936");
  struct Case {
    int mode;
    AnsiString before, after;
    TFontCharset charset;
  };
  // Modes 1 and 2 convert the text and set the matching charset. Modes 0, 3 and 4 keep the text
  // and set only the charset: Big5 for 3, GB for 0 and 4.
  const Case cases[] = {{0, GB, GB, GB2312_CHARSET},
                        {1, BIG5, GB, GB2312_CHARSET},
                        {2, GB, BIG5, CHINESEBIG5_CHARSET},
                        {3, GB, GB, CHINESEBIG5_CHARSET},
                        {4, GB, GB, GB2312_CHARSET}};
  for (const auto& c : cases) {
    // Owned by the form and freed with it. No name or parent is needed, as the converters get the
    // component itself.
    auto* btn = new TButton(form);
    btn->SetCaption(c.before);
    btn->SetHint(c.before);
    btn->Font()->SetCharset(ANSI_CHARSET);
    auto* mem = new TMemo(form);
    mem->Lines()->SetText(c.before);
    auto* sb = new TStatusBar(form);
    sb->AddPanel().Text = c.before;
    // The mode is an argument here, so the interface mode 2 from Configure does not influence the
    // cases.
    converter->ConvertCaption(btn, c.mode);
    converter->ConvertHints(btn, c.mode);
    converter->ConvertFont(btn, c.mode);
    converter->ConvertLines(mem, c.mode);
    converter->ConvertPanels(sb, c.mode);
    EXPECT_EQ(btn->Caption(), c.after) << c.mode;
    EXPECT_EQ(btn->Hint(), c.after) << c.mode;
    EXPECT_EQ(btn->Font()->Charset(), c.charset) << c.mode;
    EXPECT_EQ(mem->Lines()->Strings(0), c.after) << c.mode;
    EXPECT_EQ(sb->Panels(0).Text, c.after) << c.mode;
  }
  // A component without the property is skipped.
  auto* timerLike = new TComponent(form);
  // A plain TComponent publishes no Caption, Font or Items, and the converters look for the
  // property before using it.
  EXPECT_NO_THROW(converter->ConvertCaption(timerLike, 2));
  EXPECT_NO_THROW(converter->ConvertFont(timerLike, 2));
  EXPECT_NO_THROW(converter->ConvertItems(timerLike, 2));
}

TEST_F(CodeConverterTest, StyleConversionKeepsTheSelectedItem) {
  Configure(936, "950", "936");
  struct Case {
    TComboBoxStyle before, after;
  };
  // Only the two standard drop-down styles change; csSimple and a box that is already owner-drawn
  // keep theirs.
  const Case cases[] = {{csDropDown, csOwnerDrawVariable},
                        {csDropDownList, csOwnerDrawFixed},
                        {csSimple, csSimple},
                        {csOwnerDrawFixed, csOwnerDrawFixed}};
  for (const auto& c : cases) {
    auto* cbo = new TComboBox(form);
    cbo->Items()->SetText("a\r\nb\r\nc");
    cbo->SetItemIndex(2);
    cbo->Style = c.before;
    converter->ConvertStyle(cbo, 2);
    EXPECT_EQ(cbo->Style, c.after);
    EXPECT_EQ(cbo->ItemIndex(), 2);
    // Mode 0 is no way back: a box that became csOwnerDrawVariable stays so and does not return to
    // csDropDown.
    converter->ConvertStyle(cbo, 0);
    EXPECT_EQ(cbo->Style, c.after);
  }
  // Property and type names are compared without regard to case. A property of another type and a
  // missing one both give false, without an exception.
  EXPECT_TRUE(TCodeConverter::IsPropOfType(form, "font", "tfont"));
  EXPECT_FALSE(TCodeConverter::IsPropOfType(form, "Font", "TStrings"));
  EXPECT_FALSE(TCodeConverter::IsPropOfType(form, "NoSuchProperty", "TFont"));
}

TEST_F(CodeConverterTest, MessageDialogTakesTheOwnersCaptionAndCharset) {
  Configure(936, "936", "936");
  form->SetCaption(GB);
  // Minimised on purpose, so that the last check can show that the dialog brings its owner back to
  // the normal state.
  form->SetWindowState(wsMinimized);
  TScriptedModalDriver driver;
  // If the empty message did open a dialog, the driver would answer mrOk and keep a record; the
  // result 0 and no records prove that none was shown.
  driver.DefaultResult = mrOk;
  EXPECT_EQ(converter->MessageDlg("", mtInformation, {mbOK}), 0);
  EXPECT_TRUE(driver.Records.empty());
  TFontCharset charset = 0;
  // The charset is read while the dialog exists, as it may be gone once MessageDlg returns;
  // setting the modal result then closes it.
  driver.Answer([&](TCustomForm& dialog) {
    charset = dialog.Font()->Charset();
    dialog.SetModalResult(mrOk);
  });
  EXPECT_EQ(converter->MessageDlg("Saved", mtInformation, {mbOK}), mrOk);
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Caption, GB);
  // The dialog shows the message with blanks appended, so a comparison with the bare text would
  // fail.
  EXPECT_EQ(driver.Records[0].Text, "Saved      ");
  // The interface mode is 0, and the dialog's font still gets the GB charset.
  EXPECT_EQ(charset, GB2312_CHARSET);
  EXPECT_EQ(form->WindowState(), wsNormal);
}

}  // namespace
}  // namespace dizo
