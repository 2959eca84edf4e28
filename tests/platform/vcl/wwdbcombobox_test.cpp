// The package's combo box over a field: display texts for stored values
// with MapList, list-only style, typing and picking, and the same combo as
// a data grid's custom control in a cell.
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/wwClientDataSet.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBEdit.h"
#include "platform/vcl/wwDBGrid.h"
#include "platform/vcl/wwDataSource.h"

namespace vcl {
namespace {

struct Orders {
  TForm* form = CreateForm<TForm>(nullptr);
  TwwClientDataSet* cds = new TwwClientDataSet(form);
  TwwDataSource* src = new TwwDataSource(form);
  TwwDBComboBox* combo = new TwwDBComboBox(form);

  Orders() {
    cds->FieldDefs().Add("No", ftString, 4);
    cds->FieldDefs().Add("Urgent", ftString, 1);
    cds->CreateDataSet();
    for (const char* u : {"Y", "N", "X"}) {
      cds->Append();
      cds->FieldByName("No")->SetAsString(std::string("0") + u);
      cds->FieldByName("Urgent")->SetAsString(u);
      cds->Post();
    }
    cds->First();
    src->SetDataSet(cds);
    form->SetBounds(0, 0, 400, 300);
    combo->SetName("cboUrgent");
    combo->SetParent(form);
    combo->SetBounds(10, 250, 120, 22);
    combo->Items()->Add("Urgent\tY");
    combo->Items()->Add("Normal\tN");
    combo->SetMapList(true);
    combo->SetDataSource(src);
    combo->SetDataField("Urgent");
    form->Show();
  }
  ~Orders() { form->Free(); }
};

TEST(wwDBComboBox, MapListShowsDisplayTextsAndStoresValues) {
  Orders o;
  TwwDBComboBox* c = o.combo;
  EXPECT_EQ(c->TCustomComboBox::Items()->Get(1), "Normal") << "the list shows display parts";
  EXPECT_EQ(c->Text(), "Urgent");
  EXPECT_EQ(c->ItemIndex(), 0);
  o.cds->Next();
  EXPECT_EQ(c->Text(), "Normal");
  // A value without a line shows as it is; list-only, it shows nothing.
  o.cds->Next();
  EXPECT_EQ(c->Text(), "X");
  c->Style = csDropDownList;
  o.cds->First();
  o.cds->Last();
  EXPECT_EQ(c->Text(), "");
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->DisplayTextOf("n"), "Normal") << "values compare without case";
  EXPECT_EQ(c->DisplayTextOf("Q"), "Q");

  // Picking a line edits the record with the line's value.
  o.cds->First();
  c->SetFocus();
  SendKey(o.form, VK_DOWN);
  EXPECT_EQ(c->Text(), "Normal");
  EXPECT_EQ(o.cds->State(), dsEdit);
  o.cds->Post();
  EXPECT_EQ(o.cds->FieldByName("Urgent")->AsString(), "N");

  // Without MapList the display text is what the field stores.
  c->SetMapList(false);
  EXPECT_EQ(c->Text(), "") << "N is no display text";
  EXPECT_EQ(c->ItemValue(0), "Urgent");
  // New lines replace the shown list at once.
  c->Items()->Clear();
  c->Items()->Add("N\tno");
  EXPECT_EQ(c->Text(), "N");
}

TEST(wwDBComboBox, TypedTextMapsBackToItsValue) {
  Orders o;
  TwwDBComboBox* c = o.combo;
  c->SetFocus();
  c->SelectAll();
  SendText(o.form, "Normal");
  EXPECT_EQ(c->Value(), "N");
  o.cds->Post();
  EXPECT_EQ(o.cds->FieldByName("Urgent")->AsString(), "N");
  // A text that is no display text is stored as typed.
  c->SelectAll();
  SendText(o.form, "Z");
  o.cds->Post();
  EXPECT_EQ(o.cds->FieldByName("Urgent")->AsString(), "Z");
}

TEST(wwDBComboBox, GridPlacesTheComboNamedByCustomEditInItsCell) {
  Orders o;
  auto* grid = new TwwDBGrid(o.form);
  grid->SetParent(o.form);
  grid->SetBounds(0, 0, 380, 200);
  grid->Selected()->Add("No\t4\tNo");
  grid->Selected()->Add("Urgent\t8\tUrgent");
  grid->KeyOptions = TwwDBGridKeyOptions{dgEnterToTab};
  grid->SetDataSource(o.src);
  o.cds->ControlType()->Add("Urgent;CustomEdit;cboUrgent");
  o.combo->SetVisible(false);
  grid->SetFocus();
  EXPECT_EQ(grid->CustomEditControl(o.cds->FieldByName("Urgent")), o.combo);
  EXPECT_EQ(grid->CustomEditControl(o.cds->FieldByName("No")), nullptr);
  EXPECT_EQ(grid->ActiveCustomEdit(), nullptr);

  // Entering the column places the combo over the cell.
  grid->SetSelectedIndex(1);
  ASSERT_EQ(grid->ActiveCustomEdit(), o.combo);
  EXPECT_EQ(o.combo->Parent(), grid);
  EXPECT_TRUE(o.combo->Visible());
  EXPECT_EQ(o.combo->BoundsRect(), grid->CellRect(grid->Col(), grid->Row()));
  EXPECT_FALSE(grid->EditorMode()) << "no text editor in a custom cell";

  // Typing goes into the combo; Enter writes the value and moves on.
  SendText(o.form, "Normal");
  EXPECT_EQ(o.form->ActiveControl(), o.combo);
  SendKey(o.form, VK_RETURN);
  EXPECT_EQ(o.form->ActiveControl(), grid);
  EXPECT_EQ(o.cds->RecNo(), 2) << "Enter past the last column goes to the next record";
  o.cds->First();
  EXPECT_EQ(o.cds->FieldByName("Urgent")->AsString(), "N");
  // Down in the combo moves the grid's row, not the combo's item.
  grid->SetSelectedIndex(1);
  o.combo->SetFocus();
  SendKey(o.form, VK_DOWN);
  EXPECT_EQ(o.form->ActiveControl(), grid);
  EXPECT_EQ(o.cds->RecNo(), 2);

  // The focus going to another control takes the combo away; back in the
  // grid, the combo is placed again.
  auto* other = new TEdit(o.form);
  other->SetParent(o.form);
  other->SetBounds(200, 250, 80, 22);
  ASSERT_EQ(grid->ActiveCustomEdit(), o.combo);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(grid->ActiveCustomEdit(), nullptr);
  grid->SetFocus();
  EXPECT_EQ(grid->ActiveCustomEdit(), o.combo);
  // Leaving the column gives the combo back as it was.
  grid->SetSelectedIndex(0);
  EXPECT_EQ(grid->ActiveCustomEdit(), nullptr);
  EXPECT_EQ(o.combo->Parent(), o.form);
  EXPECT_FALSE(o.combo->Visible());
  EXPECT_FALSE(o.combo->OnKeyDown) << "its handlers are its own again";

  // A wider column before it moves the placed combo with its cell.
  grid->SetSelectedIndex(1);
  grid->Selected()->Put(0, "No\t12\tWide");
  ASSERT_EQ(grid->ActiveCustomEdit(), o.combo);
  EXPECT_EQ(o.combo->BoundsRect(), grid->CellRect(grid->Col(), grid->Row()));
  EXPECT_EQ(grid->SelectedField()->FieldName, "Urgent");
}

TEST(wwDBComboBox, TabInThePlacedComboMovesToTheNextCellNotOutOfTheGrid) {
  Orders o;
  auto* grid = new TwwDBGrid(o.form);
  grid->SetParent(o.form);
  grid->SetBounds(0, 0, 380, 200);
  grid->Selected()->Add("No\t4\tNo");
  grid->Selected()->Add("Urgent\t8\tUrgent");
  grid->Selected()->Add("No\t4\tAgain");
  TDBGridOptions options = grid->Options();
  options.Include(dgTabs);
  grid->SetOptions(options);
  grid->SetDataSource(o.src);
  auto* after = new TEdit(o.form);
  after->SetParent(o.form);
  after->SetBounds(200, 250, 80, 22);
  o.cds->ControlType()->Add("Urgent;CustomEdit;cboUrgent");
  o.combo->SetVisible(false);
  grid->SetFocus();
  grid->SetSelectedIndex(1);
  ASSERT_EQ(grid->ActiveCustomEdit(), o.combo);
  o.combo->SetFocus();
  SendKey(o.form, VK_TAB);
  EXPECT_EQ(o.form->ActiveControl(), grid);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  // Shift+Tab from the combo goes back a cell.
  grid->SetSelectedIndex(1);
  o.combo->SetFocus();
  SendKey(o.form, VK_TAB, TShiftState{ssShift});
  EXPECT_EQ(o.form->ActiveControl(), grid);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  // Outside a placed control Tab still moves between the form's controls.
  after->SetFocus();
  SendKey(o.form, VK_TAB);
  EXPECT_NE(o.form->ActiveControl(), after);
}

TEST(wwDBComboBox, FreeingTheFormWithAPlacedComboIsSafe) {
  for (bool gridFirst : {false, true}) {
    Orders o;
    std::unique_ptr<TwwDBGrid> own;
    if (gridFirst) own = std::make_unique<TwwDBGrid>(nullptr);
    TwwDBGrid* grid = gridFirst ? own.get() : new TwwDBGrid(o.form);
    grid->SetParent(o.form);
    grid->Selected()->Add("Urgent\t8\tUrgent");
    grid->SetDataSource(o.src);
    o.cds->ControlType()->Add("Urgent;CustomEdit;cboUrgent");
    grid->SetFocus();
    ASSERT_EQ(grid->ActiveCustomEdit(), o.combo);
    if (gridFirst) {
      // The grid going hands the combo back to the form (the grid is taken
      // off the form first, as code that frees a control does).
      grid->SetParent(nullptr);
      own.reset();
      EXPECT_EQ(o.combo->Parent(), o.form);
      EXPECT_FALSE(o.combo->OnExit);
    }
  }
}

TEST(wwDBComboBox, PackageEditAndSourceAreThePlatformsControls) {
  Orders o;
  auto* edit = new TwwDBEdit(o.form);
  edit->SetParent(o.form);
  edit->SetDataSource(o.src);
  edit->SetDataField("No");
  EXPECT_EQ(edit->Text(), "0Y");
  o.cds->Next();
  EXPECT_EQ(edit->Text(), "0N");
  EXPECT_TRUE(o.src->InheritsFrom(TDataSource::StaticClass()));
  EXPECT_EQ(o.src->ClassName(), "TwwDataSource");
}

}  // namespace
}  // namespace vcl
