// Published properties of the grids, data-aware controls, the grid
// package's and the look-up controls: set by name and by path as the
// customisation and language routines do, sets and enumerations by
// identifier, list properties copied, data bindings by name.
#include <gtest/gtest.h>

#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBGrid.h"
#include "platform/vcl/wwDataSource.h"

namespace vcl {
namespace {

// Walks "A.B.C" through object properties and writes the last one.
void SetPath(TObject* obj, const AnsiString& path, const Variant& value) {
  AnsiString rest = path;
  // Each turn replaces obj by the object its property holds and cuts the name off the path:
  // "TitleFont.Charset" makes obj the title font and leaves "Charset". A path without a dot skips
  // the loop and is written on the object passed in.
  for (size_t dot; (dot = rest.find('.')) != AnsiString::npos;) {
    obj = GetObjectProp(obj, rest.substr(0, dot));
    // A failed ASSERT returns from this function only; the calling test runs on, already marked as
    // failed.
    ASSERT_NE(obj, nullptr) << path;
    rest = rest.substr(dot + 1);
  }
  SetPropValue(obj, rest, value);
}

// Each test gets a fresh form, dataset and source. The form owns the other two and the controls
// the tests create, so freeing it ends them all; it must stay the first member because the others
// take it as owner while they are initialised.
struct Controls : testing::Test {
  TForm* form = CreateForm<TForm>(nullptr);
  TwwClientDataSet* cds = new TwwClientDataSet(form);
  TwwDataSource* src = new TwwDataSource(form);
  Controls() {
    cds->FieldDefs().Add("TA001", ftString, 4);
    cds->FieldDefs().Add("TA002", ftString, 1);
    cds->CreateDataSet();
    cds->Append();
    cds->FieldByName("TA001")->SetAsString("ECO");
    cds->FieldByName("TA002")->SetAsString("Y");
    // The row is posted before the source is attached, so a control bound later finds a finished
    // record with "ECO" and "Y" in it.
    cds->Post();
    src->SetDataSet(cds);
  }
  ~Controls() override { form->Free(); }
};

TEST_F(Controls, DataAwareControlsBindByName) {
  struct Case {
    TComponent* control;
    const char* field;
  };
  // The order matters: the checks after the loop pick the edit, the check box and the radio group
  // by index 0, 2 and 5 and cast them without a test. A new entry belongs at the end, or those
  // indexes must move with it.
  const Case cases[] = {
      {new TDBEdit(form), "TA001"},       {new TDBText(form), "TA001"},
      {new TDBCheckBox(form), "TA002"},   {new TDBMemo(form), "TA001"},
      {new TDBComboBox(form), "TA001"},   {new TDBRadioGroup(form), "TA002"},
      {new TwwDBComboBox(form), "TA002"}, {new TMzDBComboDlg(form), "TA001"},
      {new TMzBtnDBCombo(form), "TA001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->ClassName());
    ASSERT_TRUE(IsPublishedProp(c.control, "datasource")) << "names compare without case";
    SetObjectProp(c.control, "DataSource", src);
    SetStrProp(c.control, "DataField", c.field);
    EXPECT_EQ(GetObjectProp(c.control, "DataSource"), src);
    EXPECT_EQ(GetStrProp(c.control, "DataField"), c.field);
    // The type name sets a field name apart from an ordinary string property, though both are
    // written with SetStrProp.
    EXPECT_EQ(GetPropInfo(c.control, "DataField")->PropType->Name, "TDataField");
  }
  auto* edit = static_cast<TDBEdit*>(cases[0].control);
  EXPECT_EQ(edit->Field(), cds->FieldByName("TA001"));
  EXPECT_EQ(edit->Text(), "ECO");
  // Wrong kinds are refused with the platform's error, never a crash.
  EXPECT_THROW(SetObjectProp(edit, "DataSource", cds), Exception);

  auto* check = static_cast<TDBCheckBox*>(cases[2].control);
  // The value is a list separated by semicolons, so the field's "Y" matches its first entry and
  // the box is checked.
  SetStrProp(check, "ValueChecked", "Y;y");
  SetStrProp(check, "ValueUnchecked", "N");
  cds->First();
  EXPECT_TRUE(check->Checked());
  auto* group = static_cast<TDBRadioGroup*>(cases[5].control);
  // This list lives on the stack and dies before the form does, so the group must hold a copy; the
  // two checks below compare the count and then the addresses.
  TStringList values;
  values.Add("Y");
  values.Add("N");
  SetObjectProp(group, "Values", &values);
  EXPECT_EQ(group->Values()->Count(), 2);
  EXPECT_NE(group->Values(), static_cast<TStrings*>(&values)) << "copied, not taken over";
}

TEST_F(Controls, PackageControlsPublishTheirSettings) {
  auto* combo = new TwwDBComboBox(form);
  TStringList lines;
  // The tab separates what the user sees from what the field stores. With MapList on, the stored
  // "Y" in TA002 is shown as "Yes".
  lines.Add("Yes\tY");
  lines.Add("No\tN");
  SetObjectProp(combo, "Items", &lines);
  SetEnumProp(combo, "MapList", "True");
  SetEnumProp(combo, "Style", "csDropDownList");
  // The binding comes last, when the list and the mapping are already in place for turning the
  // field's value into text.
  SetObjectProp(combo, "DataSource", src);
  SetStrProp(combo, "DataField", "TA002");
  EXPECT_EQ(combo->Items()->Get(0), "Yes\tY") << "Items is the display/value list";
  EXPECT_EQ(combo->Text(), "Yes");
  EXPECT_EQ(combo->Style, csDropDownList);

  auto* lookup = new TMzBtnDBCombo(form);
  SetStrProp(lookup, "LookupProvider", "pvdF2Win");
  SetStrProp(lookup, "ButtonHint", "look up");
  SetOrdProp(lookup, "MaxRows", 50);
  // Boolean properties count as enumerations here, so they are written with the identifiers "True"
  // and "False".
  SetEnumProp(lookup, "ShowButton", "False");
  EXPECT_EQ(lookup->LookupProvider, "pvdF2Win");
  EXPECT_EQ(lookup->Button()->Hint(), "look up");
  EXPECT_EQ(lookup->MaxRows, 50);
  EXPECT_FALSE(lookup->ShowButton());
  // These names are only checked for being published; nothing is written to them.
  for (const char* e : {"OnGetBaseClassParam", "OnSetReturn", "OnCustomDlg", "OnExit", "Hint", "ReadOnly"})
    EXPECT_TRUE(IsPublishedProp(lookup, e)) << e;

  EXPECT_EQ(GetObjectProp(src, "DataSet"), cds);
  SetEnumProp(src, "AutoEdit", "False");
  EXPECT_FALSE(src->AutoEdit);
}

TEST_F(Controls, GridsPublishSizesOptionsAndTitleFonts) {
  auto* ww = new TwwDBGrid(form);
  SetObjectProp(ww, "DataSource", src);
  SetPath(ww, "TitleFont.Charset", 134);
  SetPath(ww, "TitleFont.Name", "Tahoma");
  EXPECT_EQ(ww->TitleFont()->Charset(), 134);
  EXPECT_EQ(ww->TitleFont()->Name(), "Tahoma");
  EXPECT_EQ(GetPropInfo(ww, "TitleFont")->PropType->Name, "TFont");
  // A set may be written with or without brackets; this call leaves them out and the Options call
  // below has them. Read back without a further argument, the set comes without brackets.
  SetSetProp(ww, "KeyOptions", "dgEnterToTab,dgAllowInsert");
  EXPECT_EQ(ww->KeyOptions, (TwwDBGridKeyOptions{dgEnterToTab, dgAllowInsert}));
  SetSetProp(ww, "Options", "[dgEditing,dgTitles,dgColLines]");
  // A write replaces the whole set rather than adding to it, so dgIndicator, which was not listed,
  // is not in it.
  EXPECT_FALSE(ww->Options().Contains(dgIndicator));
  EXPECT_EQ(GetSetProp(ww, "Options"), "dgEditing,dgTitles,dgColLines");
  EXPECT_THROW(SetSetProp(ww, "Options", "dgNoSuchOption"), Exception);
  TStringList selected;
  // One line describes one column: field name, width and title, separated by tabs. The dataset has
  // two fields, so a count of 1 shows that this list decides the columns.
  selected.Add("TA001\t8\tNo");
  SetObjectProp(ww, "Selected", &selected);
  EXPECT_EQ(ww->FieldCount(), 1);
  EXPECT_EQ(ww->ColumnTitle(0), "No");
  SetEnumProp(ww, "ReadOnly", "True");
  SetEnumProp(ww, "TitleButtons", "True");
  EXPECT_TRUE(ww->ReadOnly());
  EXPECT_TRUE(ww->TitleButtons);
  auto* images = new TImageList(form);
  SetObjectProp(ww, "TitleImageList", images);
  EXPECT_EQ(ww->TitleImageList(), images);
  // Events are checked by kind only: each must be a method property, whatever its signature.
  for (const char* e : {"OnCalcCellColors", "OnCalcTitleAttributes", "OnCalcTitleImage", "OnTitleButtonClick",
                        "OnColEnter", "OnColExit", "OnDblClick", "OnKeyDown", "OnMouseDown"})
    EXPECT_EQ(GetPropInfo(ww, e)->PropType->Kind, tkMethod) << e;

  auto* grid = new TDBGrid(form);
  SetObjectProp(grid, "DataSource", src);
  // GetObjectProp returns a plain object, hence the cast; the next check proves that it is the
  // grid's own collection and not a copy, so writes through it reach the grid.
  auto* columns = static_cast<TDBGridColumns*>(GetObjectProp(grid, "Columns"));
  ASSERT_EQ(columns, grid->Columns());
  // Index 1 is the second field, TA002, as data columns count from 0.
  SetPath(columns->Items(1), "Title.Caption", "Kind");
  SetOrdProp(columns->Items(1), "Width", 77);
  EXPECT_EQ(grid->ColumnTitle(1), "Kind");
  // Grid columns may be numbered differently from data columns, so the index is converted before
  // the width is read.
  EXPECT_EQ(grid->ColWidths(grid->DataColumnToGrid(1)), 77);

  auto* strings = new TStringGrid(form);
  SetOrdProp(strings, "ColCount", 7);
  SetOrdProp(strings, "FixedRows", 0);
  SetSetProp(strings, "Options", "goEditing,goTabs");
  EXPECT_EQ(strings->ColCount(), 7);
  EXPECT_EQ(strings->FixedRows(), 0);
  EXPECT_EQ(strings->Options(), (TGridOptions{goEditing, goTabs}));
  // ColCount was set to 7 above, so 9 fixed columns cannot fit. The error has the grid's own type,
  // which shows that the write went through the setter.
  EXPECT_THROW(SetOrdProp(strings, "FixedCols", 9), EInvalidGridOperation) << "the setter's own check";
  EXPECT_EQ(GetPropInfo(strings, "OnDrawCell")->PropType->Kind, tkMethod);
}

}  // namespace
}  // namespace vcl
