// The string align grid's settings: the effective setting of a cell across
// the cell, column, row and grid levels (fixed cells by their own levels),
// setters and clears, cell controls in one call, check-box texts, and rows
// and columns inserted, deleted and moved with their settings and hints.
#include <gtest/gtest.h>

#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

namespace dizo {
namespace {

using vcl::TForm;

// Column 0 and row 0 are the fixed ones in this 4 by 4 grid, leaving 1 to 3 for ordinary cells.
// The form owns the grid, so freeing the form is enough.
struct Grid {
  TForm* form = vcl::CreateForm<TForm>(nullptr);
  TStringAlignGrid* grid = new TStringAlignGrid(form);
  Grid() {
    form->SetBounds(0, 0, 400, 300);
    grid->SetParent(form);
    grid->SetColCount(4);
    grid->SetRowCount(4);
  }
  ~Grid() { form->Free(); }
};

TEST(StringAlignGrid, DefaultsAndPublishedProperties) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  EXPECT_EQ(s->Alignment(), alLeft);
  EXPECT_EQ(s->Wordwrap(), ww_none);
  EXPECT_TRUE(s->Editable());
  EXPECT_EQ(s->FixedColor(), vcl::clBtnFace);
  EXPECT_EQ(s->SelectedCellColor(), vcl::clActiveCaption);
  EXPECT_EQ(s->SelectedFontColor(), vcl::clWhite);
  EXPECT_EQ(s->GridLineColor(), vcl::TColor(0xC0C0C0));
  EXPECT_TRUE(s->ShowCellHints);
  EXPECT_TRUE(s->SelectEditText);
  EXPECT_TRUE(s->DrawSelection());
  EXPECT_FALSE(s->AutoEditNextCell);
  EXPECT_EQ(s->NextCellEdit, nc_rightdown);
  EXPECT_EQ(s->NextCellTab, nc_rightdown);
  EXPECT_EQ(s->AfterLastCellEdit, lc_newcolrow);
  EXPECT_EQ(s->AfterLastCellTab, lc_first);
  EXPECT_EQ(s->DefaultControlInfo()->Kind(), 0);
  // The value is set by the property's name through its type information, so this checks that the
  // property is published as well as that its setter works.
  vcl::SetOrdProp(s, "Alignment", alCenter);
  EXPECT_EQ(s->Alignment(), alCenter);
  EXPECT_EQ(vcl::GetEnumProp(s, "AfterLastCellTab"), "lc_first");
  vcl::SetOrdProp(s, "FixedColor", vcl::clYellow);
  EXPECT_EQ(s->FixedBrush()->Color(), vcl::clYellow) << "the fixed brush follows FixedColor";
}

// One row per setting and level: where it is set, which cells see it.
TEST(StringAlignGrid, AlignmentLookupAcrossLevels) {
  // Each case applies its setting to a fresh grid and then asks for the alignment at one cell.
  struct Case {
    const char* what;
    std::function<void(TStringAlignGrid*)> set;
    int col, row;
    TMyAlign expected;
  };
  // For ordinary cells the order is cell, column, row, grid, and the first level with a value
  // other than alDefault wins. Fixed cells skip the plain column level and use the fixed column
  // and fixed row stores instead, which in turn do not reach ordinary cells.
  const Case cases[] = {
      {"grid default", [](auto*) {}, 2, 2, alLeft},
      {"grid alDefault counts as left", [](auto* s) { s->SetAlignment(alDefault); }, 2, 2, alLeft},
      {"cell", [](auto* s) { s->SetCellAlignment(2, 2, alRight); }, 2, 2, alRight},
      {"cell beats column",
       [](auto* s) {
         s->SetCellAlignment(2, 2, alRight);
         s->SetColAlignment(2, alCenter);
       },
       2, 2, alRight},
      {"column", [](auto* s) { s->SetColAlignment(2, alCenter); }, 2, 3, alCenter},
      {"column beats row",
       [](auto* s) {
         s->SetColAlignment(2, alCenter);
         s->SetRowAlignment(3, alRight);
       },
       2, 3, alCenter},
      {"row", [](auto* s) { s->SetRowAlignment(3, alRight); }, 1, 3, alRight},
      {"column level skips fixed cells", [](auto* s) { s->SetColAlignment(2, alCenter); }, 2, 0, alLeft},
      {"fixed column", [](auto* s) { s->SetFixedColAlignment(2, alCenter); }, 2, 0, alCenter},
      {"fixed column not for other cells", [](auto* s) { s->SetFixedColAlignment(2, alCenter); }, 2, 2,
       alLeft},
      {"fixed row", [](auto* s) { s->SetFixedRowAlignment(0, alRight); }, 3, 0, alRight},
      {"fixed row reaches the fixed column", [](auto* s) { s->SetFixedRowAlignment(2, alRight); }, 0, 2,
       alRight},
      {"cleared cell falls through",
       [](auto* s) {
         s->SetCellAlignment(2, 2, alRight);
         // After the clear, the lookup must go on to the next levels, here down to the grid's left
         // alignment.
         s->ClearCellAlignment(2, 2);
       },
       2, 2, alLeft},
      {"cell alDefault falls through",
       [](auto* s) {
         // Storing alDefault has the same effect as having no setting: the row's alCenter is found
         // behind it.
         s->SetCellAlignment(2, 2, alDefault);
         s->SetRowAlignment(2, alCenter);
       },
       2, 2, alCenter},
      {"index beyond the grid", [](auto*) {}, 40, -3, alLeft},
  };
  for (const Case& c : cases) {
    // A new grid for each case keeps the settings of one case from showing up in the next.
    Grid g;
    c.set(g.grid);
    // The last case asks for column 40, row -3, and gets the grid's own alignment rather than an
    // error.
    EXPECT_EQ(g.grid->GetCellAlignment(c.col, c.row), c.expected) << c.what;
  }
}

TEST(StringAlignGrid, OtherSettingsLookUpByTheirOwnLevels) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  // Word wrap and edit right follow the same levels as the alignment.
  s->SetColWordwrap(1, ww_ellipsis);
  // The cell at column 1, row 2 is now covered by both levels and takes the column's ellipsis;
  // column 3 has no setting of its own and takes the row's.
  s->SetRowWordwrap(2, ww_wordwrap);
  EXPECT_EQ(s->GetCellWordwrap(1, 2), ww_ellipsis);
  EXPECT_EQ(s->GetCellWordwrap(3, 2), ww_wordwrap);
  EXPECT_EQ(s->GetCellWordwrap(3, 3), ww_none);
  s->SetWordwrap(ww_default);
  EXPECT_EQ(s->GetCellWordwrap(3, 3), ww_none) << "ww_default at the grid counts as none";
  // False must count as a setting, not as a missing one: it turns off column 2 although the grid
  // is editable, and the cell's own true then wins over it.
  s->SetColEditable(2, false);
  s->SetCellEditable(2, 3, true);
  EXPECT_FALSE(s->GetCellEditable(2, 2));
  EXPECT_TRUE(s->GetCellEditable(2, 3));
  EXPECT_TRUE(s->GetCellEditable(3, 3));
  // Column 3 has no setting, so it follows the grid's new value.
  s->SetEditable(false);
  EXPECT_FALSE(s->GetCellEditable(3, 3));
  // False is stored as 1 and true as 2, so neither of them is stored as 0.
  EXPECT_EQ(s->CellEntry(2, 3)->Editable, 2) << "stored as the Boolean plus one";
  EXPECT_EQ(s->ColEntry(2)->Editable, 1);

  // Fonts and brushes: the grid's, the fixed cells', then the levels'.
  EXPECT_EQ(s->GetFontForCell(2, 2), s->Font());
  EXPECT_EQ(s->GetFontForCell(0, 2), s->FixedFont());
  EXPECT_EQ(s->GetBrushForCell(0, 0), s->FixedBrush());
  s->SetColor(vcl::clAqua);
  EXPECT_EQ(s->GetCellColor(2, 2), vcl::clAqua) << "the grid's brush is its colour";
  // Asking a level for its brush or font creates one there if none exists, and the colour then
  // applies to that level only.
  s->GetRowBrush(3)->SetColor(vcl::clRed);
  s->GetCellFont(1, 3)->SetColor(vcl::clGreen);
  EXPECT_EQ(s->GetCellColor(2, 3), vcl::clRed);
  EXPECT_EQ(s->GetFontForCell(1, 3)->Color(), vcl::clGreen);
  EXPECT_EQ(s->GetFontForCell(2, 3), s->Font());
  // Row 3 already has a red brush, yet the fixed cell in that row takes the fixed column's navy,
  // while its neighbour stays red.
  s->GetFixedColBrush(0)->SetColor(vcl::clNavy);
  EXPECT_EQ(s->GetCellColor(0, 3), vcl::clNavy);
  EXPECT_EQ(s->GetCellColor(1, 3), vcl::clRed);
  // A new font starts as the grid's font.
  s->Font()->SetName("Arial");
  EXPECT_EQ(s->GetColFont(2)->Name(), "Arial");

  // Selected colours, edit masks and cell controls skip the fixed levels.
  s->SetColSelectedColor(2, vcl::clLime);
  s->SetRowSelectedColor(3, vcl::clMaroon);
  // Column 2 and row 3 meet here and the column wins; the next cell has only the row's colour, and
  // the one at 3, 1 falls back to the grid's.
  EXPECT_EQ(s->GetCellSelectedColor(2, 3), vcl::clLime);
  EXPECT_EQ(s->GetCellSelectedColor(3, 3), vcl::clMaroon);
  EXPECT_EQ(s->GetCellSelectedColor(3, 1), vcl::clActiveCaption);
  s->GetCellSelectedFont(3, 1)->SetColor(vcl::clYellow);
  EXPECT_EQ(s->GetCellSelectedFontColor(3, 1), vcl::clYellow);
  EXPECT_EQ(s->GetCellSelectedFontColor(3, 2), vcl::clWhite);
  s->SetEditMask("999");
  s->SetCellEditMask(1, 1, "!99:99;1;_");
  EXPECT_EQ(s->GetCellEditMask(1, 1), "!99:99;1;_");
  EXPECT_EQ(s->GetCellEditMask(2, 1), "999");
  // A mask may have 255 characters at most. The length has to be tested before the entry is
  // created, or the refused mask would leave an empty entry behind.
  EXPECT_THROW(s->SetCellEditMask(1, 2, AnsiString(256, '9')), vcl::EInvalidOperation);
  EXPECT_EQ(s->CellEntry(1, 2), nullptr) << "a refused mask leaves no entry";
  // The longest allowed mask is accepted by the same cell that has just refused 256 characters.
  s->SetCellEditMask(1, 2, AnsiString(255, '9'));
  EXPECT_EQ(s->GetCellEditMask(1, 2).size(), 255u);
}

TEST(StringAlignGrid, CellControlsAndCheckBoxTexts) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  // A negative row sets the control for the whole column, a negative column for the whole row. The
  // text is read by kind: for 2 it is the checked and unchecked values around a semicolon, for 3
  // the lines of a pick list, for 4 the value text. The flag before the text becomes the list's
  // ListOnly.
  SetGridCellControl(s, 2, -1, false, "Y;N", 2);
  SetGridCellControl(s, -1, 3, true, "AND\r\nOR\tor", 3);
  SetGridCellControl(s, 1, 1, false, "more", 1);
  SetGridCellControl(s, 3, 1, false, "kept", 4);
  EXPECT_TRUE(s->IsCheckBoxCell(2, 1));
  EXPECT_EQ(s->GetControlInfoForCell(2, 3)->Kind(), 2) << "the column beats the row";
  ASSERT_NE(s->GetCellPickList(1, 3), nullptr);
  // Only the line break separates items, so the tab in the second line stays inside one item and
  // the count is 2.
  EXPECT_EQ(s->GetCellPickList(1, 3)->Count(), 2);
  EXPECT_TRUE(s->GetCellPickList(1, 3)->ListOnly);
  // Column 2's check box hides the row's list here, so no pick list is found at all.
  EXPECT_EQ(s->GetCellPickList(2, 3), nullptr);
  EXPECT_EQ(s->GetControlInfoForCell(1, 1)->Kind(), 1);
  EXPECT_EQ(s->GetControlInfoForCell(1, 1)->ValueText(), "") << "kept for kind 4 only";
  EXPECT_EQ(s->GetControlInfoForCell(3, 1)->ValueText(), "kept");
  EXPECT_FALSE(s->IsCheckBoxCell(2, 0)) << "the column's control is not the fixed cell's";

  // Check-box texts: one of the two values, whatever is stored.
  struct Text {
    const char* stored;
    const char* read;
  };
  // Only the exact checked value reads as "Y". The comparison is case-sensitive, so "y", like the
  // empty text, gives the unchecked value.
  for (Text t : {Text{"Y", "Y"}, Text{"N", "N"}, Text{"", "N"}, Text{"y", "N"}, Text{"maybe", "N"}}) {
    SetGridCellText(s, 2, 2, t.stored);
    EXPECT_EQ(GridCellText(s, 2, 2), t.read) << t.stored;
  }
  s->SetCells(2, 0, "Title");
  EXPECT_EQ(GridCellText(s, 2, 0), "Title") << "a fixed cell gives its stored text";

  // Without a semicolon neither value is set; the text is not taken as the checked value.
  SetGridCellControl(s, 3, 2, false, "no separator", 2);
  EXPECT_EQ(s->GetCellControlInfo(3, 2)->CheckedValue(), "");
  EXPECT_EQ(s->GetCellControlInfo(3, 2)->UncheckedValue(), "");
  // An empty part before the semicolon is allowed: the checked value is empty and the unchecked
  // one is "off".
  SetGridCellControl(s, 3, 3, false, ";off", 2);
  EXPECT_EQ(s->GetCellControlInfo(3, 3)->UncheckedValue(), "off");

  // Both negative: nothing at all.
  Grid h;
  // No column, row or cell is named, so the loops below look for a stray entry at each of the
  // three levels.
  SetGridCellControl(h.grid, -1, -1, true, "A\r\nB", 3);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(h.grid->ColEntry(c), nullptr);
    EXPECT_EQ(h.grid->RowEntry(c), nullptr);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(h.grid->CellEntry(c, r), nullptr);
  }
}

TEST(StringAlignGrid, ControlKindClearsWhatItDoesNotUse) {
  TControlInfo info;
  int changes = 0;
  // The counter shows which calls count as changes: a refused or repeated value must not raise it.
  info.OnChange = vcl::TNotifyEvent::Function([&](vcl::TObject*) { ++changes; });
  info.SetValueText("x");
  EXPECT_EQ(info.ValueText(), "") << "only while the kind is 4";
  EXPECT_EQ(changes, 0);
  info.SetKind(2);
  info.SetCheckedValue("Y");
  info.SetUncheckedValue("N");
  // Kind 2 takes neither a value text nor a pick list, so this call and the next are ignored
  // without a notification.
  info.SetValueText("x");
  info.SetPickListText("A");
  EXPECT_EQ(info.PickList(), nullptr);
  EXPECT_EQ(info.ValueText(), "");
  info.SetKind(3);
  EXPECT_EQ(info.CheckedValue(), "");
  EXPECT_EQ(info.UncheckedValue(), "");
  // The list exists as soon as the kind becomes 3, before any text is given to it.
  ASSERT_NE(info.PickList(), nullptr);
  info.SetPickListText("A\r\nB");
  EXPECT_EQ(info.PickList()->Count(), 2);
  info.SetKind(4);
  EXPECT_EQ(info.PickList(), nullptr) << "freed";
  info.SetValueText("v");
  EXPECT_EQ(info.ValueText(), "v");
  info.SetKind(1);
  EXPECT_EQ(info.ValueText(), "v") << "kinds 1 and 4 keep the value text";
  info.SetValueText("w");
  EXPECT_EQ(info.ValueText(), "v") << "set only while the kind is 4";
  // Kind 0 drops the value text that kind 1 had kept.
  info.SetKind(0);
  EXPECT_EQ(info.ValueText(), "");
  // The nine are five changes of kind (2, 3, 4, 1, 0), the checked and unchecked values, the list
  // "A\r\nB" and the value "v". The four refused calls add nothing.
  EXPECT_EQ(changes, 9);
  info.SetKind(0);
  EXPECT_EQ(changes, 9) << "no change, no notification";

  TGridStrings a, b;
  a.Add("x");
  a.ListOnly = true;
  a.DropDownCount = 3;
  a.Delimiter = ";";
  // From another TGridStrings the extra settings are copied along with the lines.
  b.Assign(&a);
  EXPECT_TRUE(b.ListOnly);
  EXPECT_EQ(b.DropDownCount, 3);
  EXPECT_EQ(b.Delimiter, ";");
  vcl::TStringList plain;
  plain.Add("y");
  // A plain string list has no such settings, so the target returns to its defaults, false and 8,
  // instead of keeping the true and 3 from the first Assign. The lines are replaced, not added to.
  b.Assign(&plain);
  EXPECT_FALSE(b.ListOnly);
  EXPECT_EQ(b.DropDownCount, 8);
  EXPECT_EQ(b.Text(), "y\r\n");
}

TEST(StringAlignGrid, ClearingKeepsTheEntryAndTheHint) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetCellAlignment(1, 1, alRight);
  s->SetCellWordwrap(1, 1, ww_wordwrap);
  s->SetCellEditable(1, 1, false);
  // Merely asking for the font, and below for the brush and the selected font, creates it in the
  // entry, so the clear has to remove these as well.
  s->GetCellFont(1, 1);
  s->GetCellBrush(1, 1);
  s->SetCellSelectedColor(1, 1, vcl::clRed);
  s->GetCellSelectedFont(1, 1);
  s->SetCellEditMask(1, 1, "99");
  s->GetCellControlInfo(1, 1)->SetKind(1);
  s->SetCellHint(1, 1, "tip");
  EXPECT_FALSE(s->CellEntry(1, 1)->IsEmpty());
  // The entry object stays and only its contents go. The hint survives because it has an entry of
  // its own, apart from the settings.
  s->ClearCellSettings(1, 1);
  ASSERT_NE(s->CellEntry(1, 1), nullptr);
  EXPECT_TRUE(s->CellEntry(1, 1)->IsEmpty());
  EXPECT_EQ(s->GetCellHint(1, 1), "tip");
  s->ClearCellSettings(3, 3);  // no entry: only repaints
  EXPECT_EQ(s->CellEntry(3, 3), nullptr);

  // An empty cell hint still overrides the control's hint.
  s->SetHint("grid");
  EXPECT_EQ(s->GetCellHint(2, 2), "grid");
  // An empty hint is stored like any other, which is how a single cell can switch off the grid's
  // hint.
  s->SetCellHint(2, 2, "");
  EXPECT_EQ(s->GetCellHint(2, 2), "");
  EXPECT_TRUE(s->HasHints());
  // Through the converter's interface an empty hint creates nothing.
  IStringAlignGridTexts& texts = *s;
  // The same call made on the grid itself stored an empty hint for the cell at 2, 2; through this
  // interface the cell at 3, 2 must stay without an entry.
  texts.SetCellHint(3, 2, "");
  EXPECT_EQ(s->CellHintEntry(3, 2), nullptr);
  texts.SetCellHint(3, 2, "new");
  EXPECT_EQ(s->GetCellHint(3, 2), "new");
}

TEST(StringAlignGrid, TheConvertersViewOfTheGrid) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  IStringAlignGridTexts& t = *s;
  EXPECT_EQ(t.GridColCount(), 4);
  EXPECT_EQ(t.GridRowCount(), 4);
  SetGridCellControl(s, 2, -1, false, "是;否", 2);
  // The stored "x" is neither of the two values, so it is the reading that turns it into the
  // unchecked one.
  s->SetCells(2, 1, "x");
  EXPECT_EQ(t.CellText(2, 1), "否") << "texts as every reader takes them";
  t.SetCellText(1, 1, "国");
  EXPECT_EQ(s->Cells(1, 1), "国");
  s->SetHint("grid");
  // GetCellHint would fall back to "grid" here; the interface does not.
  EXPECT_EQ(t.CellHint(1, 1), "") << "only the cell's own hint";
  // Only fonts and lists that exist.
  EXPECT_EQ(t.CellFont(1, 1), nullptr);
  EXPECT_EQ(t.ColFont(1), nullptr);
  // Asked a second time to show that the first look did not create a font, as GetCellFont would.
  EXPECT_EQ(t.CellFont(1, 1), nullptr);
  // The grid's own getters create the fonts, after which the interface hands out the same objects.
  s->GetCellFont(1, 1);
  s->GetColFont(1);
  s->GetFixedColFont(0);
  s->GetRowFont(2);
  s->GetFixedRowFont(0);
  EXPECT_EQ(t.CellFont(1, 1), s->CellEntry(1, 1)->Font.get());
  EXPECT_NE(t.ColFont(1), nullptr);
  EXPECT_NE(t.FixedColFont(0), nullptr);
  EXPECT_NE(t.RowFont(2), nullptr);
  EXPECT_NE(t.FixedRowFont(0), nullptr);
  EXPECT_EQ(t.ColItems(2), nullptr) << "a check box has no list";
  // A row's list and a single cell's list are asked for separately: RowItems and CellItems each
  // look at their own level only.
  SetGridCellControl(s, -1, 3, false, "甲\r\n乙", 3);
  SetGridCellControl(s, 3, 1, false, "丙", 3);
  ASSERT_NE(t.RowItems(3), nullptr);
  EXPECT_EQ(t.RowItems(3)->Count(), 2);
  ASSERT_NE(t.CellItems(3, 1), nullptr);
  EXPECT_EQ(t.CellItems(3, 1)->Get(0), "丙");
}

// The settings of a column and a row, marked by their alignments and hints.
void Mark(TStringAlignGrid* s) {
  for (int r = 1; r < 4; ++r) {
    s->SetRowAlignment(r, TMyAlign(r % 3));
    s->SetCellHint(2, r, "h" + std::to_string(r));
    s->SetCellEditMask(2, r, "m" + std::to_string(r));
    s->SetCells(2, r, "t" + std::to_string(r));
  }
}

TEST(StringAlignGrid, RowsInsertedAndDeletedWithTheirSettings) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  Mark(s);
  s->SetRow(2);
  // The old rows 2 and 3 become 3 and 4. The new row 2 must have no entries at all, otherwise it
  // would show the settings of the row that was there before.
  s->InsertRow(2);
  EXPECT_EQ(s->RowCount(), 5);
  EXPECT_EQ(s->Row(), 3) << "the current row moves with its row";
  EXPECT_EQ(s->Cells(2, 2), "");
  EXPECT_EQ(s->RowEntry(2), nullptr);
  EXPECT_EQ(s->CellEntry(2, 2), nullptr);
  EXPECT_EQ(s->CellHintEntry(2, 2), nullptr);
  EXPECT_EQ(s->Cells(2, 3), "t2");
  EXPECT_EQ(s->GetCellEditMask(2, 3), "m2");
  EXPECT_EQ(s->GetCellHint(2, 4), "h3");
  // This is the value that Mark gave to the old row 2.
  EXPECT_EQ(s->RowEntry(3)->Alignment, TMyAlign(2));
  // The new row lands at 1 and pushes "t1" to row 2, "t2" to row 4 and "t3" to row 5, which makes
  // six rows.
  s->InsertRow(0);  // a fixed position counts as the first non-fixed row
  EXPECT_EQ(s->Cells(2, 2), "t1");
  EXPECT_EQ(s->GetCellHint(2, 2), "h1");

  // This removes "t1" with its settings. "t2" goes from row 4 back to 3, and row 1 is still the
  // empty row inserted before.
  s->DeleteRow(2);
  EXPECT_EQ(s->RowCount(), 5);
  EXPECT_EQ(s->Cells(2, 1), "");
  EXPECT_EQ(s->Cells(2, 3), "t2");
  EXPECT_EQ(s->GetCellEditMask(2, 3), "m2");
  s->DeleteRow(0);   // fixed: nothing
  s->DeleteRow(40);  // beyond: nothing
  EXPECT_EQ(s->RowCount(), 5);

  // The only non-fixed row stays as an empty row.
  Grid one;
  // Two rows are the fixed one and a single ordinary one, so deleting row 1 only empties it, its
  // hint included.
  one.grid->SetRowCount(2);
  one.grid->SetCells(1, 1, "x");
  one.grid->SetCellHint(1, 1, "y");
  one.grid->DeleteRow(1);
  EXPECT_EQ(one.grid->RowCount(), 2);
  EXPECT_EQ(one.grid->Cells(1, 1), "");
  EXPECT_EQ(one.grid->CellHintEntry(1, 1), nullptr);
}

TEST(StringAlignGrid, ColumnsInsertedAndLinesMovedWithTheirSettings) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetColAlignment(1, alRight);
  s->SetCellHint(1, 2, "hint");
  s->SetCells(1, 2, "text");
  s->SetCol(2);
  // The old column 1 moves to 2 with its alignment, hint and text, and the current column goes
  // from 2 to 3.
  s->InsertColumn(1);
  EXPECT_EQ(s->ColCount(), 5);
  EXPECT_EQ(s->Col(), 3);
  EXPECT_EQ(s->GetCellAlignment(2, 2), alRight);
  EXPECT_EQ(s->GetCellHint(2, 2), "hint");
  EXPECT_EQ(s->Cells(2, 2), "text");
  EXPECT_EQ(s->ColEntry(1), nullptr);

  // Moving (the platform's row and column moving) takes the entries along;
  // the ones between shift by one.
  s->MoveColumn(2, 4);
  EXPECT_EQ(s->GetCellAlignment(4, 2), alRight);
  EXPECT_EQ(s->GetCellHint(4, 2), "hint");
  EXPECT_EQ(s->Cells(4, 2), "text");
  s->SetRowAlignment(1, alCenter);
  s->SetCellHint(3, 3, "three");
  // Row 3 goes to 1 and pushes rows 1 and 2 down by one, so the centred alignment of row 1 is now
  // found at row 2.
  s->MoveRow(3, 1);
  EXPECT_EQ(s->GetCellHint(3, 1), "three");
  EXPECT_EQ(s->RowEntry(2)->Alignment, alCenter);
  EXPECT_EQ(s->GetCellHint(4, 3), "hint") << "row 2 shifted down to 3";
}

// The editor remembers the row it edits in EditRow. A move must change that number exactly as it
// changes the stored settings, or a later edit would be tied to the wrong row.
TEST(StringAlignGrid, MovingShiftsTheRecordedCellAsTheStores) {
  struct Case {
    int recorded, from, to, expected;
  };
  // Moving 2 to 4 shifts 3 and 4 back by one and leaves 1 alone. Moving 4 to 1 goes the other way:
  // 1 becomes 2 and 2 becomes 3.
  const Case cases[] = {
      {2, 2, 4, 4},  // the moved line itself
      {4, 2, 4, 3},  // the target shifts back
      {3, 2, 4, 2},  // a line between, too
      {1, 2, 4, 1},  // before: unchanged
      {4, 4, 1, 1}, {1, 4, 1, 2}, {2, 4, 1, 3},
  };
  for (const Case& c : cases) {
    Grid g;
    g.grid->SetRowCount(6);
    // Editing must be allowed, and the form shown with the grid focused, before ShowEditor can
    // give the editor that this test needs.
    g.grid->SetOptions(g.grid->Options() + vcl::TGridOptions{vcl::goEditing});
    g.grid->SetRow(c.recorded);
    g.form->Show();
    g.grid->SetFocus();
    g.grid->ShowEditor();
    TNewInplaceEdit* e = g.grid->Editor();
    ASSERT_NE(e, nullptr);
    // The editor is hidden before the move, but the object stays, and its recorded row must still
    // be kept up to date.
    g.grid->HideEditor();
    e->EditRow = c.recorded;
    // The hint marks the recorded row in the grid's own store. After the move it is looked up at
    // the new EditRow, so both shifts are checked against each other and not only against the
    // table.
    g.grid->SetCellHint(1, c.recorded, "r");
    g.grid->MoveRow(c.from, c.to);
    EXPECT_EQ(e->EditRow, c.expected) << c.recorded << " " << c.from << "->" << c.to;
    EXPECT_EQ(g.grid->GetCellHint(1, e->EditRow), "r") << "the hint went where the recorded row went";
  }
}

}  // namespace
}  // namespace dizo
