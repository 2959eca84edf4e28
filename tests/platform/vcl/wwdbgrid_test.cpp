// The package's data grid over a nested client dataset: rows follow the
// dataset, typing edits fields through OnSetText, Enter acts as Tab,
// painting reads each painted row without scrolling, check-box columns.
#include <gtest/gtest.h>

#include <set>

#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/wwDBEdit.h"
#include "platform/vcl/wwDBGrid.h"

namespace vcl {
namespace {

struct Order {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* head = new TClientDataSet(form);
  TwwClientDataSet* lines = new TwwClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TwwDBGrid* grid = new TwwDBGrid(form);
  int scrolls = 0;
  std::vector<std::string> setTexts;

  Order() {
    TFieldDefs& h = head->FieldDefs();
    h.Add("DocNo", ftString, 10);
    TFieldDefs& b = h.Add("Lines", ftDataSet)->ChildDefs();
    b.Add("LineNo", ftString, 4);
    b.Add("Qty", ftInteger);
    b.Add("Done", ftString, 1);
    head->CreateDataSet();
    lines->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    lines->ControlType()->Add("Done;CheckBox;Y;N");
    for (const char* doc : {"ECO-1", "ECO-2"}) {
      head->Append();
      head->FieldByName("DocNo")->SetAsString(doc);
      head->Post();
      int n = doc[4] == '1' ? 3 : 1;
      for (int i = 1; i <= n; ++i) {
        lines->Append();
        lines->FieldByName("LineNo")->SetAsString(std::string(doc).substr(4) + "0" + std::to_string(i));
        lines->FieldByName("Qty")->SetAsInteger(i * 100);
        lines->FieldByName("Done")->SetAsString("N");
        lines->Post();
      }
    }
    head->First();
    lines->First();
    lines->AfterScroll = TDataSetNotifyEvent::Function([this](TDataSet*) { ++scrolls; });
    lines->FieldByName("Qty")->OnSetText =
        TFieldSetTextEvent::Function([this](TField* f, const AnsiString& t) {
          setTexts.push_back(t);
          f->SetAsInteger(StrToInt(t) * 10);  // entered in tens
        });
    src->SetDataSet(lines);
    form->SetBounds(0, 0, 500, 300);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 480, 260);
    grid->Selected()->Add("LineNo\t6\tLine");
    grid->Selected()->Add("Qty\t8\tQuantity");
    grid->Selected()->Add("Done\t4\tDone");
    grid->KeyOptions = TwwDBGridKeyOptions{dgEnterToTab};
    grid->SetDataSource(src);
    form->Show();
    grid->SetFocus();
  }
  ~Order() { form->Free(); }
  int DataRow() const { return grid->Row() - grid->TitleOffset(); }
};

TEST(wwDBGrid, ColumnsComeFromSelectedAndRowsFollowTheDataset) {
  Order o;
  TwwDBGrid* g = o.grid;
  ASSERT_EQ(g->FieldCount(), 3);
  EXPECT_EQ(g->ColumnTitle(1), "Quantity");
  EXPECT_EQ(g->Fields(0), o.lines->FieldByName("LineNo"));
  EXPECT_EQ(g->ColCount(), 4) << "indicator and three columns";
  EXPECT_EQ(g->RowCount(), 4) << "title and three lines";
  EXPECT_EQ(g->SelectedField()->FieldName, "LineNo");
  EXPECT_GT(g->ColWidths(2), g->ColWidths(1)) << "widths in characters";
  o.lines->Next();
  EXPECT_EQ(o.DataRow(), 1);
  o.lines->Last();
  EXPECT_EQ(o.DataRow(), 2);
  // The grid moves the dataset.
  SendKey(o.form, VK_UP);
  EXPECT_EQ(o.lines->RecNo(), 2);
  TRect r = g->CellRect(2, g->TitleOffset());
  g->ClickAt(r.Left + 3, r.Top + 3);
  EXPECT_EQ(o.lines->RecNo(), 1);
  EXPECT_EQ(g->SelectedIndex(), 1);
  // The master moves: the grid shows the other document's single line.
  o.head->Next();
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(o.DataRow(), 0);
  EXPECT_EQ(g->GetEditText(1, 1), "201");
}

TEST(wwDBGrid, TypingEditsTheFieldThroughOnSetTextAndEnterMovesToTheNextColumn) {
  Order o;
  TwwDBGrid* g = o.grid;
  std::vector<std::string> entered;
  g->OnColEnter = TNotifyEvent::Function([&](TObject*) { entered.push_back(g->SelectedField()->FieldName); });
  g->SetSelectedIndex(1);
  EXPECT_EQ(entered, std::vector<std::string>{"Qty"});
  SendText(o.form, "7");
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(o.lines->State(), dsEdit) << "typing put the dataset into edit mode";
  SendKey(o.form, VK_RETURN);
  EXPECT_EQ(o.setTexts, std::vector<std::string>{"7"});
  EXPECT_EQ(o.lines->FieldByName("Qty")->AsInteger(), 70);
  EXPECT_EQ(g->SelectedField()->FieldName, "Done");
  EXPECT_EQ(entered.back(), "Done");
  // Enter in the last column goes on to the next record, which posts this one.
  SendKey(o.form, VK_RETURN);
  EXPECT_EQ(o.lines->RecNo(), 2);
  EXPECT_EQ(o.lines->State(), dsBrowse);
  EXPECT_EQ(g->SelectedField()->FieldName, "LineNo");
  o.lines->First();
  EXPECT_EQ(o.lines->FieldByName("Qty")->AsInteger(), 70);
  // A text the field refuses raises and keeps the record in edit.
  g->SetSelectedIndex(1);
  SendText(o.form, "x");
  EXPECT_THROW(SendKey(o.form, VK_RETURN), EConvertError);
  EXPECT_EQ(g->SelectedIndex(), 1);
}

// A column edited through a control of the form: the grid places the
// control over the current cell while it has the focus and is editable, so
// typing goes there. A focused grid made editable places it at once (the
// first key typed is not lost); made read-only again, the control goes back
// and the grid keeps the focus.
TEST(wwDBGrid, AFocusedGridMadeEditablePlacesTheCellsControlAtOnce) {
  Order o;
  TwwDBGrid* g = o.grid;
  auto* edit = new TwwDBEdit(o.form);
  edit->SetName("edLine");
  edit->SetParent(o.form);
  edit->SetVisible(false);
  edit->SetDataSource(o.src);
  edit->SetDataField("LineNo");
  o.lines->ControlType()->Add("LineNo;CustomEdit;edLine");
  g->SetReadOnly(true);
  g->SetSelectedIndex(1);
  g->SetSelectedIndex(0);
  g->SetFocus();
  ASSERT_TRUE(g->Focused());
  EXPECT_EQ(edit->Parent(), o.form) << "a read-only grid places nothing";
  g->SetReadOnly(false);
  EXPECT_EQ(edit->Parent(), g);
  EXPECT_TRUE(edit->Visible());
  SendText(o.form, "9");
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->Text(), "9");
  g->SetReadOnly(true);
  EXPECT_EQ(edit->Parent(), o.form);
  EXPECT_FALSE(edit->Visible());
  EXPECT_TRUE(g->Focused());
}

TEST(wwDBGrid, DownOnTheLastLinePostsItAndAppendsTheNext) {
  Order o;
  TwwDBGrid* g = o.grid;
  g->KeyOptions.Include(dgAllowInsert);
  o.lines->Last();
  SendKey(o.form, VK_DOWN);
  ASSERT_EQ(o.lines->State(), dsInsert) << "Down past the last line appends one";
  const int withNew = o.lines->RecordCount();
  // A new line nobody typed into stays the last.
  SendKey(o.form, VK_DOWN);
  EXPECT_EQ(o.lines->RecordCount(), withNew);
  EXPECT_EQ(o.lines->State(), dsInsert);
  g->SetSelectedIndex(0);
  SendText(o.form, "0104");
  SendKey(o.form, VK_DOWN);
  EXPECT_EQ(o.lines->State(), dsInsert) << "the typed line is posted and the next appended";
  EXPECT_EQ(o.lines->RecordCount(), withNew + 1);
  o.lines->Cancel();
  EXPECT_EQ(o.lines->RecordCount(), withNew);
  o.lines->Last();
  EXPECT_EQ(o.lines->FieldByName("LineNo")->AsString(), "0104");
  // Without the key option Down only moves.
  g->KeyOptions.Exclude(dgAllowInsert);
  SendKey(o.form, VK_DOWN);
  EXPECT_EQ(o.lines->State(), dsBrowse);
  EXPECT_EQ(o.lines->RecordCount(), withNew);
}

TEST(wwDBGrid, CalcCellColorsSeesThePaintedRowWithoutScrolling) {
  Order o;
  TwwDBGrid* g = o.grid;
  std::set<std::string> seen;
  const TColor big = TColor(0x000000FF);
  g->OnCalcCellColors =
      TwwCalcCellColorsEvent::Function([&](TObject*, TField* f, TGridDrawState, bool, TFont*, TBrush* brush) {
        TDataSet* ds = f->DataSet();
        seen.insert(ds->FieldByName("LineNo")->AsString());
        if (ds->FieldByName("Qty")->AsInteger() >= 300) brush->SetColor(big);
      });
  int before = o.scrolls;
  Application->ProcessMessages();
  auto shot = o.form->GetFormImage();
  EXPECT_EQ(seen, (std::set<std::string>{"101", "102", "103"}));
  EXPECT_EQ(o.scrolls, before) << "painting fires no scroll events";
  EXPECT_EQ(o.lines->RecNo(), 1);
  // The third line (quantity 300) is painted in its colour.
  TRect cell = g->CellRect(1, g->TitleOffset() + 2);
  TPoint origin = g->ClientOrigin(), formOrigin = o.form->ClientOrigin();
  int dy = shot->Height() - o.form->ClientHeight() + origin.y - formOrigin.y;
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(cell.Right - 2 + origin.x - formOrigin.x, cell.Top + 2 + dy)),
            big);
  // WithRecordAt gives the same view to callers.
  AnsiString no;
  g->WithRecordAt(g->TitleOffset() + 1, [&] { no = o.lines->FieldByName("LineNo")->AsString(); });
  EXPECT_EQ(no, "102");
  EXPECT_EQ(o.lines->FieldByName("LineNo")->AsString(), "101");
}

TEST(wwDBGrid, WhileARecordIsEditedTheOtherRowsReadTheirOwnValues) {
  Order o;
  TwwDBGrid* g = o.grid;
  auto lineAt = [&](int row) {
    AnsiString no;
    g->WithRecordAt(g->TitleOffset() + row, [&] { no = o.lines->FieldByName("LineNo")->AsString(); });
    return no;
  };
  // An edited record: the rows above and below keep their own numbers.
  o.lines->SetRecNo(2);
  o.lines->Edit();
  o.lines->FieldByName("LineNo")->SetAsString("902");
  EXPECT_EQ(lineAt(0), "101");
  EXPECT_EQ(lineAt(1), "902");
  EXPECT_EQ(lineAt(2), "103");
  EXPECT_EQ(o.lines->FieldByName("LineNo")->AsString(), "902") << "the edit is kept";
  o.lines->Post();
  // An appended one: the stored rows read as stored, the new row its buffer.
  o.lines->Append();
  o.lines->FieldByName("LineNo")->SetAsString("104");
  EXPECT_EQ(lineAt(0), "101");
  EXPECT_EQ(lineAt(2), "103");
  EXPECT_EQ(lineAt(3), "104");
  EXPECT_EQ(o.lines->State(), dsInsert);
  o.lines->Cancel();
}

TEST(wwDBGrid, CheckBoxColumnTogglesBetweenItsValues) {
  Order o;
  TwwDBGrid* g = o.grid;
  g->SetSelectedIndex(2);
  TField* done = o.lines->FieldByName("Done");
  SendKey(o.form, VK_SPACE);
  EXPECT_FALSE(g->EditorMode()) << "a check-box cell has no text editor";
  EXPECT_EQ(done->AsString(), "Y");
  SendKey(o.form, VK_SPACE);
  EXPECT_EQ(done->AsString(), "N");
  TRect r = g->CellRect(3, g->Row());
  g->ClickAt(r.Left + 5, r.Top + 5);
  EXPECT_EQ(done->AsString(), "Y");
  o.lines->Post();
  // Multi-selection keeps bookmarks.
  g->SelectRecord();
  o.lines->Next();
  g->SelectRecord();
  g->SelectRecord();
  EXPECT_EQ(g->SelectedList().size(), 2u);
  g->UnselectAll();
  EXPECT_TRUE(g->SelectedList().empty());
}

// A check-box cell is the box alone over the cell's colour, checked where
// the field holds the entry's first value.
TEST(wwDBGrid, CheckBoxCellsShowTheirValueAsTheirEntryGivesIt) {
  Order o;
  TwwDBGrid* g = o.grid;
  o.lines->SetRecNo(2);
  o.lines->Edit();
  o.lines->FieldByName("Done")->SetAsString("Y");
  o.lines->Post();
  o.lines->First();
  Application->ProcessMessages();
  auto shot = o.form->GetFormImage();
  const TPoint origin = g->ClientOrigin(), formOrigin = o.form->ClientOrigin();
  const int dx = origin.x - formOrigin.x,
            dy = shot->Height() - o.form->ClientHeight() + origin.y - formOrigin.y;
  for (int row = 1; row <= 2; ++row) {  // the lines after the current one: "Y", then "N"
    SCOPED_TRACE(row);
    const TRect cell = g->CellRect(3, g->TitleOffset() + row);
    TBitmap want;
    want.SetSize(cell.Width(), cell.Height());
    TCanvas& c = *want.Canvas();
    c.Brush()->SetColor(g->Color());
    c.FillRect(Rect(0, 0, cell.Width(), cell.Height()));
    TRect box = Bounds((cell.Left + cell.Right) / 2 - 6 - cell.Left,
                       (cell.Top + cell.Bottom) / 2 - 6 - cell.Top, 13, 13);
    DrawFrameControl(&c, box, DFC_BUTTON, DFCS_BUTTONCHECK | (row == 1 ? DFCS_CHECKED : 0));
    int differing = 0;
    for (int y = 0; y < cell.Height(); ++y)
      for (int x = 0; x < cell.Width(); ++x)
        if (ColorToRGB(shot->Canvas()->Pixels(cell.Left + dx + x, cell.Top + dy + y)) !=
            ColorToRGB(c.Pixels(x, y)))
          ++differing;
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace vcl
