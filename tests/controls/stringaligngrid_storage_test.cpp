// The string align grid's stored properties: the settings records byte for
// byte, round trips of every property, the older properties read, and bad
// streams raising without changing the grid.
#include <gtest/gtest.h>

#include "controls/StringAlignGrid.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"

namespace dizo {
namespace {

using vcl::TForm;

// Takes ints so that a test can list values such as 0xFF and -12 side by side; the cast wraps each
// to one byte, so -12 becomes 0xF4.
AnsiString Bytes(std::initializer_list<int> b) {
  AnsiString s;
  for (int x : b) s += char(vcl::Byte(x));
  return s;
}
// A property as the stream holds it: its name as a short string, its value.
AnsiString Prop(const AnsiString& name, const AnsiString& value) {
  // The length takes one byte, so a name may have at most 255 characters. "Cells" becomes the byte
  // 5 and five letters, six bytes ahead of the value.
  return AnsiString(1, char(name.size())) + name + value;
}
// A list holding nothing: 1 opens it and 0 closes it.
const AnsiString kEmptyList = Bytes({1, 0});
// What a grid without settings writes.
AnsiString Levels(const AnsiString& fixedRow = kEmptyList, const AnsiString& cell = kEmptyList) {
  // The order is the one the grid writes in, since the tests compare whole streams. The 0 that
  // ends the property list is left out, so callers add it after any further properties.
  return Prop("PropCell", cell) + Prop("PropCol", kEmptyList) + Prop("PropRow", kEmptyList) +
         Prop("PropFixedCol", kEmptyList) + Prop("PropFixedRow", fixedRow);
}

// A 4 by 4 grid on its own form. The form must stay declared before the grid, because members are
// initialised in declaration order and the grid takes the form as its owner.
struct Grid {
  TForm* form = vcl::CreateForm<TForm>(nullptr);
  TStringAlignGrid* grid = new TStringAlignGrid(form);
  Grid() {
    form->SetBounds(0, 0, 400, 300);
    grid->SetParent(form);
    grid->SetColCount(4);
    grid->SetRowCount(4);
  }
  // Frees the grid too, as the form owns it; a test must not free the grid itself.
  ~Grid() { form->Free(); }
};

TEST(StringAlignGridStorage, FixedRowCentredByteForByte) {
  // Reads as: open list, index 0, tag 1 with value 2 (centred), tag 0 to end the entry, 0 to end
  // the list.
  const AnsiString fixedRow = Bytes({0x01, 0x02, 0x00, 0x02, 0x01, 0x02, 0x02, 0x02, 0x00, 0x00});
  Grid g;
  vcl::ReadComponentProperties(g.grid, Prop("PropFixedRow", fixedRow) + Bytes({0}));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g.grid->GetCellAlignment(c, 0), alCenter) << c;
  EXPECT_EQ(g.grid->GetCellAlignment(0, 1), alLeft) << "the fixed column's other rows keep the grid's";
  EXPECT_EQ(g.grid->GetCellAlignment(2, 2), alLeft);
  EXPECT_EQ(vcl::WriteComponentProperties(g.grid), Levels(fixedRow) + Bytes({0}));

  // The same setting made through the setter must give the same bytes as one that was read, so the
  // written form doesn't depend on where the setting came from.
  Grid fresh;
  fresh.grid->SetFixedRowAlignment(0, alCenter);
  EXPECT_EQ(vcl::WriteComponentProperties(fresh.grid), Levels(fixedRow) + Bytes({0}));
}

TEST(StringAlignGridStorage, EntriesWrittenOnlyWhenSet) {
  Grid g;
  // A control alone makes an entry worth writing; an all-unset entry is not.
  g.grid->GetCellControlInfo(1, 2)->SetKind(1);
  g.grid->SetCellAlignment(3, 3, alRight);
  // Setting and then clearing leaves cell (3, 3) with nothing set, so the expected bytes hold no
  // entry for it.
  g.grid->ClearCellAlignment(3, 3);
  AnsiString expected = Bytes({1, 2, 1, 2, 2,  // column 1, row 2
                               2, 9,           // tag 9: control record
                               2, 1, 6, 0,     // kind 1, value text ""
                               2, 8, 8, 6, 0,  // no pick list: 8, False, no lines
                               6, 0, 6, 0,     // checked, unchecked
                               2, 0, 0});      // tag 0, list end
  // The cell list is the second argument of Levels although PropCell comes first in the stream.
  EXPECT_EQ(vcl::WriteComponentProperties(g.grid), Levels(kEmptyList, expected) + Bytes({0}));
}

TEST(StringAlignGridStorage, EveryPropertyRoundTrips) {
  Grid a;
  TStringAlignGrid* s = a.grid;
  s->SetCellAlignment(1, 1, alRight);
  s->SetCellWordwrap(1, 1, ww_ellipsis);
  s->SetCellEditable(1, 1, false);
  s->GetCellBrush(1, 1)->SetColor(vcl::clRed);
  s->GetCellBrush(1, 1)->SetStyle(vcl::bsCross);
  s->SetCellSelectedColor(1, 1, vcl::clLime);
  s->GetCellFont(1, 1)->SetName("宋体");
  s->GetCellFont(1, 1)->SetHeight(-15);
  s->GetCellFont(1, 1)->SetStyle({vcl::fsBold, vcl::fsStrikeOut});
  s->GetCellFont(1, 1)->SetPitch(vcl::fpFixed);
  s->GetCellSelectedFont(1, 1)->SetColor(vcl::clYellow);
  s->SetCellEditMask(1, 1, "!9999/99/99;1;_");
  // An index of -1 stands for the whole column or row: this control covers column 2 and is looked
  // up through cell (2, 2) below, while the check box further down covers row 3.
  SetGridCellControl(s, 2, -1, true, "甲\t1\r\n乙\t2", 3);
  // 300 doesn't fit in one byte, so this count makes the writer and reader use a wider integer
  // than the small values do.
  s->GetColControlInfo(2)->PickList()->DropDownCount = 300;
  // The text is split at the semicolon into the checked value Y and the unchecked value N.
  SetGridCellControl(s, -1, 3, false, "Y;N", 2);
  SetGridCellControl(s, 3, 1, false, "value", 4);
  SetGridCellControl(s, 1, 2, false, "stays", 4);
  s->GetCellControlInfo(1, 2)->SetKind(1);  // an ellipsis button keeps the value text
  s->SetFixedColAlignment(0, alCenter);
  s->GetFixedRowFont(0)->SetColor(vcl::clBlue);
  s->SetCellHint(2, 2, "提示");
  // An empty hint is still an entry of its own, so it has to survive the round trip; the check for
  // it asks for the entry, not for the text.
  s->SetCellHint(3, 3, "");
  AnsiString data = vcl::WriteComponentProperties(s);
  EXPECT_EQ(data.find("Cells"), AnsiString::npos) << "no cell data was read from the form";

  // A new grid starts from the defaults, so the values checked below can only have come from the
  // stream.
  Grid b;
  TStringAlignGrid* t = b.grid;
  vcl::ReadComponentProperties(t, data);
  EXPECT_EQ(t->GetCellAlignment(1, 1), alRight);
  EXPECT_EQ(t->GetCellWordwrap(1, 1), ww_ellipsis);
  EXPECT_FALSE(t->GetCellEditable(1, 1));
  EXPECT_EQ(t->GetCellColor(1, 1), vcl::clRed);
  EXPECT_EQ(t->GetBrushForCell(1, 1)->Style(), vcl::bsCross);
  EXPECT_EQ(t->GetCellSelectedColor(1, 1), vcl::clLime);
  EXPECT_EQ(t->GetFontForCell(1, 1)->Name(), "宋体");
  EXPECT_EQ(t->GetFontForCell(1, 1)->Height(), -15);
  EXPECT_EQ(t->GetFontForCell(1, 1)->Style(), (vcl::TFontStyles{vcl::fsBold, vcl::fsStrikeOut}));
  EXPECT_EQ(t->GetFontForCell(1, 1)->Pitch(), vcl::fpFixed);
  EXPECT_EQ(t->GetCellSelectedFontColor(1, 1), vcl::clYellow);
  EXPECT_EQ(t->GetCellEditMask(1, 1), "!9999/99/99;1;_");
  ASSERT_NE(t->GetCellPickList(2, 2), nullptr);
  // The list's text ends every line with a line break, so the last line gains one that the source
  // text didn't have.
  EXPECT_EQ(t->GetCellPickList(2, 2)->Text(), "甲\t1\r\n乙\t2\r\n");
  EXPECT_TRUE(t->GetCellPickList(2, 2)->ListOnly);
  EXPECT_EQ(t->GetCellPickList(2, 2)->DropDownCount, 300);
  EXPECT_TRUE(t->IsCheckBoxCell(1, 3));
  EXPECT_EQ(t->GetControlInfoForCell(1, 3)->UncheckedValue(), "N");
  EXPECT_EQ(t->GetControlInfoForCell(3, 1)->ValueText(), "value");
  EXPECT_EQ(t->GetControlInfoForCell(1, 2)->Kind(), 1);
  EXPECT_EQ(t->GetControlInfoForCell(1, 2)->ValueText(), "stays");
  EXPECT_EQ(t->GetCellAlignment(0, 2), alCenter);
  EXPECT_EQ(t->GetFontForCell(2, 0)->Color(), vcl::clBlue);
  EXPECT_EQ(t->GetCellHint(2, 2), "提示");
  ASSERT_NE(t->CellHintEntry(3, 3), nullptr);
  EXPECT_TRUE(t->HasHints());
  // Comparing the whole stream also covers settings that have no check of their own above, such as
  // the fixed row's entry index.
  EXPECT_EQ(vcl::WriteComponentProperties(t), data) << "written again the same";
}

TEST(StringAlignGridStorage, CellsAreAppliedWhenLoadingEnds) {
  Grid g;
  // This cell has no text in the stream, which shows that loading replaces the grid's contents and
  // doesn't merge into them.
  g.grid->SetCells(3, 3, "old");
  // Each entry is column, row and text. Column 1 comes before column 0 on purpose, so that the
  // sorted order on writing can be told from the order read.
  AnsiString cells = Bytes({1, 2, 1, 2, 2, 6, 1, 'x', 2, 0, 2, 1, 6, 2, 'h', 'i', 0});
  vcl::ReadComponentProperties(g.grid, Prop("Cells", cells) + Bytes({0}));
  EXPECT_EQ(g.grid->Cells(1, 2), "x");
  EXPECT_EQ(g.grid->Cells(0, 1), "hi");
  EXPECT_EQ(g.grid->Cells(3, 3), "") << "cells without a read text become empty";
  EXPECT_TRUE(g.grid->HasCellData());
  // Written again, column by column, row by row.
  AnsiString data = vcl::WriteComponentProperties(g.grid);
  // Cells is written first. The 6 counts the length byte and the five letters of the name; sorting
  // the entries leaves the list's size unchanged, so the old size still cuts at the right place.
  EXPECT_EQ(data.substr(0, 6 + cells.size()),
            Prop("Cells", Bytes({1, 2, 0, 2, 1, 6, 2, 'h', 'i', 2, 1, 2, 2, 6, 1, 'x', 0})));
}

TEST(StringAlignGridStorage, OlderPropertiesAreRead) {
  // Builds a binary value: the byte 10, a four-byte length with the low byte first, then the data.
  // Only the low length byte is filled, so the data must stay under 256 bytes.
  auto binary = [](const AnsiString& name, std::initializer_list<int> bytes) {
    AnsiString b = Bytes(bytes);
    return Prop(name, Bytes({10, int(b.size()), 0, 0, 0}) + b);
  };
  // In the binary forms an index takes two bytes, low byte first, and the value one. AlignCell's
  // 1, 0, 2, 0, 0 is column 1, row 2, value 0, which reads as right-aligned; value 2 is centred.
  AnsiString data =
      binary("AlignCell", {1, 0, 2, 0, 0}) + binary("AlignCol", {2, 0, 2}) +
      binary("FixedAlignRow", {0, 0, 0}) + binary("EditCell", {3, 0, 3, 0, 0}) +
      binary("EditRow", {2, 0, 0}) +
      Prop("FontCol", Bytes({1, 2, 3, 2, 0x0C, 2, -12, 6, 5, 'A', 'r', 'i', 'a', 'l', 2, 0, 2, 1, 0})) +
      Prop("BrushFixedCol", Bytes({1, 2, 0, 2, 0x0E, 2, 0, 0})) +
      Prop("ColorRow", Bytes({1, 2, 3, 4, 0xFF, 0xFF, 0, 0, 0})) +
      Prop("SelectedColorCell", Bytes({1, 2, 2, 2, 2, 2, 0x0A, 0})) + Bytes({0});
  Grid g;
  TStringAlignGrid* s = g.grid;
  vcl::ReadComponentProperties(s, data);
  EXPECT_EQ(s->GetCellAlignment(1, 2), alRight);
  EXPECT_EQ(s->GetCellAlignment(2, 3), alCenter);
  EXPECT_EQ(s->GetCellAlignment(3, 0), alRight);
  EXPECT_FALSE(s->GetCellEditable(3, 3));
  // Cell (1, 2) has no EditCell entry and is read-only through EditRow's row 2; cell (1, 1) is
  // named by neither and stays editable.
  EXPECT_FALSE(s->GetCellEditable(1, 2));
  EXPECT_TRUE(s->GetCellEditable(1, 1));
  EXPECT_EQ(s->GetFontForCell(3, 1)->Name(), "Arial");
  EXPECT_EQ(s->GetFontForCell(3, 1)->Color(), vcl::TColor(0x0C));
  EXPECT_EQ(s->GetFontForCell(3, 1)->Style(), vcl::TFontStyles{vcl::fsBold});
  EXPECT_EQ(s->GetCellColor(0, 1), vcl::TColor(0x0E));
  EXPECT_EQ(s->GetCellColor(1, 3), vcl::TColor(0xFFFF));
  EXPECT_EQ(s->GetCellSelectedColor(2, 2), vcl::TColor(0x0A));
  // Read, never written.
  AnsiString written = vcl::WriteComponentProperties(s);
  EXPECT_EQ(written.find("AlignCell"), AnsiString::npos);
  EXPECT_EQ(written.find("ColorRow"), AnsiString::npos);
}

TEST(StringAlignGridStorage, BadStreamsRaiseAndChangeNothing) {
  // Valid on its own: it right-aligns column 1. Placed ahead of each fault, it would leave a
  // column entry behind if the reader applied properties as it met them.
  const AnsiString good = Prop("PropCol", Bytes({1, 2, 1, 2, 1, 2, 0, 2, 0, 0}));
  struct Case {
    AnsiString data;
    const char* message;
  };
  // Each message is a fragment that the error must contain. The three-byte AlignCell is too short
  // for a five-byte entry, and the last case is sound except for the missing 0 that ends the
  // property list.
  const Case cases[] = {
      {good + Prop("PropRow", Bytes({1, 2, 1, 2, 1, 6, 1, 'x', 2, 0, 0})) + Bytes({0}), "PropRow"},
      {good + Prop("PropRow", Bytes({1, 2, 1, 2, 1, 2, 9, 2, 0, 0})) + Bytes({0}),
       "Invalid value 9 of tag 1"},
      {good + Prop("PropCell", Bytes({1, 2, 1, 2, 1, 2, 9, 2, 7, 0})) + Bytes({0}),
       "Invalid cell control kind 7"},
      {good + Prop("AlignCell", Bytes({10, 3, 0, 0, 0, 1, 0, 2})) + Bytes({0}), "AlignCell"},
      {good + Prop("AlignCol", Bytes({10, 3, 0, 0, 0, 1, 0, 7})) + Bytes({0}), "Invalid alignment 7"},
      {good + Prop("Nonsense", Bytes({2, 0})) + Bytes({0}), "Property Nonsense does not exist"},
      {good, "Unexpected end of stream"},
  };
  for (const Case& c : cases) {
    Grid g;
    try {
      vcl::ReadComponentProperties(g.grid, c.data);
      // Reached only when no exception came; the checks after the catch still run.
      ADD_FAILURE() << c.message;
    } catch (const vcl::EReadError& e) {
      EXPECT_NE(e.Message.find(c.message), AnsiString::npos) << e.Message;
      EXPECT_NE(e.Message.find("offset"), AnsiString::npos) << e.Message;
    }
    EXPECT_EQ(g.grid->ColEntry(1), nullptr) << "nothing half applied: " << c.message;
    EXPECT_EQ(g.grid->GetCellAlignment(1, 1), alLeft);
  }
  // Unknown tags are skipped with their value.
  Grid g;
  // Tag 40 carries a string. The reader must step over exactly that value to find tag 1 behind it,
  // and the right alignment shows that it did.
  vcl::ReadComponentProperties(
      g.grid, Prop("PropCol", Bytes({1, 2, 1, 2, 40, 6, 1, 'z', 2, 1, 2, 0, 2, 0, 0})) + Bytes({0}));
  EXPECT_EQ(g.grid->GetCellAlignment(1, 1), alRight);
}

// A form whose definition places a grid and reads its stored data.
class TGridForm : public TForm {
  VCL_CLASS(TGridForm, TForm)
  using TForm::TForm;
  TStringAlignGrid* sagCond = nullptr;
  int loadedCalls = 0;
  // Static because Define runs while the form is being created, before a test has an instance to
  // fill; set it before calling CreateForm.
  static AnsiString Stored;
  void Define() {
    sagCond = new TStringAlignGrid(this);
    sagCond->SetName("sagCond");
    sagCond->SetParent(this);
    sagCond->SetColCount(3);
    sagCond->SetRowCount(3);
    // Read while the form is still loading, so the cell texts have to wait until loading ends.
    vcl::ReadComponentProperties(sagCond, Stored);
    EXPECT_TRUE(sagCond->ComponentState().Contains(vcl::csLoading)) << "still loading with its form";
  }
};
VCL_IMPLEMENT_CLASS(TGridForm)
VCL_DEFINITION(TGridForm, Define)
AnsiString TGridForm::Stored;

TEST(StringAlignGridStorage, AFormDefinitionLoadsTheGridsStoredData) {
  Grid source;
  source.grid->SetColCount(3);
  source.grid->SetRowCount(3);
  source.grid->SetColAlignment(2, alRight);
  source.grid->SetCellHint(1, 1, "提示");
  TGridForm::Stored = vcl::WriteComponentProperties(source.grid);
  // Cells as the form stored them.
  TGridForm::Stored.pop_back();
  // The closing 0 was removed above so that Cells could be appended, and is put back here. Cells
  // now comes last, though the grid writes it first, so the reader can't depend on the order.
  TGridForm::Stored += Prop("Cells", Bytes({1, 2, 1, 2, 2, 6, 1, 'c', 0})) + Bytes({0});
  auto* form = vcl::CreateForm<TGridForm>(nullptr);
  TStringAlignGrid* g = form->sagCond;
  EXPECT_FALSE(g->ComponentState().Contains(vcl::csLoading));
  EXPECT_EQ(g->GetCellAlignment(2, 2), alRight);
  EXPECT_EQ(g->GetCellHint(1, 1), "提示");
  EXPECT_EQ(g->Cells(1, 2), "c") << "applied once, when the form's loading ended";
  // Applying the texts empties cells that have none, so a repeat with nothing left to apply would
  // wipe the grid if it weren't skipped.
  g->Loaded();
  EXPECT_EQ(g->Cells(1, 2), "c") << "a second Loaded does not empty the cells";
  form->Free();
}

}  // namespace
}  // namespace dizo
