// The data grid with a Columns collection: default and customized columns,
// editing through field texts, read-only columns, title and cell clicks,
// OnDrawColumnCell in the painted row, deleting with confirmation.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace vcl {
namespace {

struct Parts {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* cds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TDBGrid* grid = new TDBGrid(form);

  Parts() {
    cds->FieldDefs().Add("Code", ftString, 8);
    cds->FieldDefs().Add("Qty", ftInteger);
    cds->FieldDefs().Add("Note", ftString, 20);
    cds->CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
      cds->Append();
      cds->FieldByName("Code")->SetAsString("P" + std::to_string(i));
      cds->FieldByName("Qty")->SetAsInteger(i * 5);
      cds->FieldByName("Note")->SetAsString("n" + std::to_string(i));
      cds->Post();
    }
    cds->First();
    src->SetDataSet(cds);
    form->SetBounds(0, 0, 500, 300);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 480, 260);
    grid->SetDataSource(src);
    form->Show();
    grid->SetFocus();
  }
  ~Parts() { form->Free(); }
};

// A default column holds as many digits as its field's display width in
// the grid's font as it is when the columns are laid out (also before the
// grid has painted in it), whatever fraction of a pixel a digit takes; the
// cell's text keeps two pixels of margin on each side.
TEST(DBGrid, ADefaultColumnHoldsTheDigitsOfItsDisplayWidthInTheGridsFont) {
  Parts p;
  TDBGrid* g = p.grid;
  TField* code = p.cds->FieldByName("Code");
  TCanvas measure;
  for (const char* family : {"DejaVu Sans", "Liberation Serif", "Noto Sans"}) {
    for (int size : {8, 11, 14}) {
      g->Font()->SetName(family);
      g->Font()->SetSize(size);
      measure.Font()->Assign(g->Font());
      for (int width : {1, 4, 11}) {
        SCOPED_TRACE(std::string(family) + " " + std::to_string(size) + "pt, width " + std::to_string(width));
        code->SetDisplayWidth(width);
        g->LayoutChanged();
        EXPECT_GE(g->ColWidths(1) - 4, measure.TextWidth(AnsiString(size_t(width), '0')));
        EXPECT_GE(g->ColWidths(1) - 4, measure.TextWidth(AnsiString(size_t(width), '8')));
        // Not more than a digit's rounding wider.
        EXPECT_LE(g->ColWidths(1) - 4, measure.TextWidth(AnsiString(size_t(width), '0')) + width + 1);
      }
    }
  }
}

TEST(DBGrid, DefaultColumnsFollowTheFieldsUntilTheProgramCustomizesThem) {
  Parts p;
  TDBGrid* g = p.grid;
  TDBGridColumns* cols = g->Columns();
  EXPECT_EQ(cols->State(), csDefault);
  ASSERT_EQ(cols->Count(), 3);
  EXPECT_EQ(cols->Items(1)->FieldName(), "Qty");
  EXPECT_EQ(cols->Items(1)->Field(), p.cds->FieldByName("Qty"));
  EXPECT_EQ(cols->Items(1)->Alignment(), taRightJustify) << "a number field's alignment";
  EXPECT_EQ(g->ColCount(), 4) << "indicator and three fields";
  EXPECT_EQ(g->RowCount(), 4);
  // A hidden field drops out of the default columns.
  p.cds->FieldByName("Note")->Visible = false;
  g->LayoutChanged();
  EXPECT_EQ(cols->Count(), 2);
  p.cds->FieldByName("Note")->Visible = true;

  // The program's own columns replace the default ones.
  TDBGridColumn* note = cols->Add();
  note->SetFieldName("Note");
  note->Title()->Caption = "Remark";
  note->SetWidth(90);
  TDBGridColumn* code = cols->Add();
  code->SetFieldName("Code");
  EXPECT_EQ(cols->State(), csCustomized);
  ASSERT_EQ(g->FieldCount(), 2);
  EXPECT_EQ(g->Fields(0), p.cds->FieldByName("Note"));
  EXPECT_EQ(g->ColumnTitle(0), "Remark");
  EXPECT_EQ(g->ColumnTitle(1), "Code") << "no caption: the field's label";
  EXPECT_EQ(g->ColWidths(1), 90);
  code->SetVisible(false);
  EXPECT_EQ(g->FieldCount(), 1);
  EXPECT_EQ(g->ColumnOf(0), note);
  code->SetVisible(true);
  // Back to the default columns.
  cols->SetState(csDefault);
  EXPECT_EQ(cols->Count(), 3);
  EXPECT_EQ(g->ColumnTitle(0), "Code");
}

// Records appended or deleted move the rows only: a column the person sized
// keeps its width, and the grid's rows and current row follow the dataset.
TEST(DBGrid, RecordChangesMoveTheRowsAndKeepTheColumns) {
  Parts p;
  TDBGrid* g = p.grid;
  g->SetColWidths(2, 77);
  p.cds->DisableControls();
  for (int i = 4; i <= 6; ++i) {
    p.cds->Append();
    p.cds->FieldByName("Code")->SetAsString("P" + std::to_string(i));
    p.cds->Post();
  }
  p.cds->EnableControls();
  EXPECT_EQ(g->RowCount(), 7);
  EXPECT_EQ(g->Row(), 6) << "the appended record is the current one";
  p.cds->Last();
  p.cds->Delete();
  EXPECT_EQ(g->RowCount(), 6);
  EXPECT_EQ(g->Row(), 5);
  EXPECT_EQ(g->ColCount(), 4);
  EXPECT_EQ(g->ColWidths(2), 77);
}

// A dataset change after the fields' layout changed (without a layout event
// of its own) builds the columns again from the fields as they are now.
TEST(DBGrid, ADataSetChangeAfterAFieldsLayoutChangedRebuildsTheColumns) {
  struct Case {
    const char* name;
    std::function<void(TDataSet&, TDBGrid&)> change;
    std::function<void(TDBGrid&)> expect;
  };
  // Built again, the Qty column is as wide as its field's display width.
  const auto rebuilt = [](TDBGrid& g) {
    const int width = g.Fields(1)->DisplayWidth() * g.CharWidth() + 4;
    ASSERT_NE(width, 77) << "the width set before tells nothing";
    EXPECT_EQ(g.ColWidths(2), width);
  };
  const std::vector<Case> cases = {
      {"hidden", [](TDataSet& ds, TDBGrid&) { ds.FieldByName("Note")->Visible = false; },
       [](TDBGrid& g) { EXPECT_EQ(g.ColCount(), 3); }},
      {"width", [](TDataSet& ds, TDBGrid&) { ds.FieldByName("Qty")->SetDisplayWidth(30); },
       [](TDBGrid& g) { EXPECT_EQ(g.ColWidths(2), 30 * g.CharWidth() + 4); }},
      {"font", [](TDataSet&, TDBGrid& g) { g.Font()->SetSize(g.Font()->Size() + 8); }, rebuilt},
      {"font name", [](TDataSet&, TDBGrid& g) { g.Font()->SetName("Courier New"); }, rebuilt},
      {"font style", [](TDataSet&, TDBGrid& g) { g.Font()->SetStyle(TFontStyles{fsBold}); }, rebuilt},
      {"alignment", [](TDataSet& ds, TDBGrid&) { ds.FieldByName("Qty")->Alignment = taCenter; }, rebuilt},
      {"label", [](TDataSet& ds, TDBGrid&) { ds.FieldByName("Code")->SetDisplayLabel("Item"); }, rebuilt},
      {"nothing", [](TDataSet&, TDBGrid&) {}, [](TDBGrid& g) { EXPECT_EQ(g.ColWidths(2), 77); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parts p;
    TDBGrid* g = p.grid;
    g->SetColWidths(2, 77);
    c.change(*p.cds, *g);
    p.cds->DisableControls();
    p.cds->Append();
    p.cds->Post();
    p.cds->EnableControls();
    EXPECT_EQ(g->RowCount(), 5);
    c.expect(*g);
  }
}

TEST(DBGrid, TypingEditsTheFieldAndReadOnlyColumnsRefuse) {
  Parts p;
  TDBGrid* g = p.grid;
  std::vector<std::string> texts;
  p.cds->FieldByName("Qty")->OnSetText = TFieldSetTextEvent::Function([&](TField* f, const AnsiString& t) {
    texts.push_back(t);
    f->SetAsInteger(StrToInt(t) + 1000);
  });
  std::vector<std::string> colEvents;
  g->OnColExit =
      TNotifyEvent::Function([&](TObject*) { colEvents.push_back("exit " + g->SelectedField()->FieldName); });
  g->OnColEnter = TNotifyEvent::Function(
      [&](TObject*) { colEvents.push_back("enter " + g->SelectedField()->FieldName); });
  g->SetSelectedField(p.cds->FieldByName("Qty"));
  EXPECT_EQ(g->SelectedIndex(), 1);
  EXPECT_EQ(colEvents, (std::vector<std::string>{"exit Code", "enter Qty"}));
  SendText(p.form, "42");
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(p.cds->State(), dsEdit);
  // Moving to the next record writes the text and posts.
  SendKey(p.form, VK_DOWN);
  EXPECT_EQ(texts, std::vector<std::string>{"42"});
  EXPECT_EQ(p.cds->State(), dsBrowse);
  EXPECT_EQ(p.cds->RecNo(), 2);
  p.cds->First();
  EXPECT_EQ(p.cds->FieldByName("Qty")->AsInteger(), 1042);

  // A read-only column (and a read-only grid) opens no editing.
  g->Columns()->Items(1)->SetReadOnly(true);
  g->SetSelectedIndex(1);
  SendText(p.form, "7");
  EXPECT_EQ(p.cds->State(), dsBrowse);
  EXPECT_EQ(p.cds->FieldByName("Qty")->AsInteger(), 1042);
  g->SetReadOnly(true);
  g->SetSelectedIndex(2);
  SendText(p.form, "x");
  EXPECT_EQ(p.cds->State(), dsBrowse);
  EXPECT_EQ(p.cds->FieldByName("Note")->AsString(), "n1");
  EXPECT_THROW(g->SetSelectedIndex(3), EInvalidGridOperation);
}

TEST(DBGrid, TitleAndCellClicksNameTheirColumn) {
  Parts p;
  TDBGrid* g = p.grid;
  std::vector<AnsiString> titles, cells;
  g->OnTitleClick = TDBGridClickEvent::Function([&](TDBGridColumn* c) { titles.push_back(c->FieldName()); });
  g->OnCellClick = TDBGridClickEvent::Function([&](TDBGridColumn* c) { cells.push_back(c->FieldName()); });
  TRect title = g->CellRect(g->DataColumnToGrid(2), 0);
  g->ClickAt(title.Left + 5, title.Top + 5);
  // The sizing edge of a title sizes the column instead.
  g->ClickAt(title.Right - 1, title.Top + 5);
  TRect cell = g->CellRect(g->DataColumnToGrid(1), g->TitleOffset() + 2);
  g->ClickAt(cell.Left + 5, cell.Top + 5);
  EXPECT_EQ(titles, std::vector<AnsiString>{"Note"});
  EXPECT_EQ(cells, std::vector<AnsiString>{"Qty"});
  EXPECT_EQ(p.cds->RecNo(), 3) << "the click moved the dataset";
}

TEST(DBGrid, DrawColumnCellSeesEachPaintedRowWithoutMovingTheCursor) {
  Parts p;
  TDBGrid* g = p.grid;
  std::map<int, std::string> codes;  // data column 1's painted rows: Qty -> Code
  int scrolls = 0;
  p.cds->AfterScroll = TDataSetNotifyEvent::Function([&](TDataSet*) { ++scrolls; });
  g->OnDrawColumnCell = TDrawColumnCellEvent::Function(
      [&](TObject*, const TRect&, int dataCol, TDBGridColumn* col, TGridDrawState) {
        if (dataCol != 1) return;
        EXPECT_EQ(col->FieldName(), "Qty");
        codes[p.cds->FieldByName("Qty")->AsInteger()] = p.cds->FieldByName("Code")->AsString();
      });
  p.form->GetFormImage();
  EXPECT_EQ(codes, (std::map<int, std::string>{{5, "P1"}, {10, "P2"}, {15, "P3"}}));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(p.cds->RecNo(), 1);
}

TEST(DBGrid, CtrlDeleteAsksFirstWithConfirmDelete) {
  Parts p;
  TDBGrid* g = p.grid;
  TScriptedModalDriver driver;
  driver.AnswerWith(mrCancel);
  SendKey(p.form, VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(p.cds->RecordCount(), 3) << "refused";
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_TRUE(driver.Records[0].IsMessage);
  driver.AnswerWith(mrOk);
  SendKey(p.form, VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(p.cds->RecordCount(), 2);
  EXPECT_EQ(p.cds->FieldByName("Code")->AsString(), "P2");
  // Without the option it deletes at once; read-only it does not delete.
  g->SetOptions(g->Options() - TDBGridOptions{dgConfirmDelete});
  SendKey(p.form, VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(p.cds->RecordCount(), 1);
  g->SetReadOnly(true);
  SendKey(p.form, VK_DELETE, TShiftState{ssCtrl});
  SendKey(p.form, VK_INSERT);
  EXPECT_EQ(p.cds->RecordCount(), 1);
  EXPECT_EQ(p.cds->State(), dsBrowse);
  EXPECT_EQ(driver.Records.size(), 2u);
}

}  // namespace
}  // namespace vcl
