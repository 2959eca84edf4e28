/*
 * Shows one or two columns of values in a modal grid and hands back the text of the cell the user
 * chose. ShowArrayDialog creates the form, has Fill load the cells and size the window, and frees
 * the form at the end. Fill measures the longest texts and leaves the arithmetic to
 * ArrayDialogLayout, which works on plain numbers and touches no control.
 */
#include "dialogs/frmFArray.h"

#include "dialogs/LanguageObject.h"

#include <algorithm>
#include <cmath>

#include "forms/Lookups.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmFArray)
VCL_FORM_DEFINITION(TfrmFArray, Define)

namespace {

// The platform's rounding: halves to the even neighbour.
int RoundEven(double value) { return int(std::nearbyint(value)); }

// The values of a column: an array's elements by index, a single value at
// index 0.
struct TColumn {
  explicit TColumn(const Variant& value) : value_(value), array_(value.IsArray()) {}
  // A single value has the bounds 0 to 0, so it gives exactly one row.
  int Low() const { return array_ ? value_.LowBound(1) : 0; }
  int High() const { return array_ ? value_.HighBound(1) : 0; }
  // The text at index; empty outside the bounds.
  AnsiString Text(int index) const {
    // Lets Fill ask a shorter second column for an index it lacks and get a blank cell.
    if (index < Low() || index > High()) return "";
    return Trim(VarToStr(array_ ? value_.GetElement({index}) : value_));
  }

 private:
  // A reference, not a copy: the Variant must outlive the TColumn.
  const Variant& value_;
  bool array_;
};

}  // namespace

TfrmFArray::TfrmFArray(TComponent* AOwner) : TMzForm(AOwner) {}

#if EDITION == 50
void TfrmFArray::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
  SetConverterObject(CreateLanguageObject());
}
#endif

void TfrmFArray::Define() {
  SetName("frmFArray");
#if EDITION == 50
  OnCreate = TNotifyEvent(this, &TfrmFArray::FormCreate);
#endif
  SetBorderStyle(bsDialog);
  SetClientWidth(292);
  SetClientHeight(273);
  pnlButtons = new TPanel(this);
  pnlButtons->SetName("pnlButtons");
  pnlButtons->SetParent(this);
  pnlButtons->SetCaption("");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(41);
  StringGrid1 = new TStringGrid(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(this);
  StringGrid1->SetAlign(alClient);
  StringGrid1->SetColCount(2);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetRowCount(1);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetRowHeights(0, 24);
  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(pnlButtons);
  btnOK->SetCaption("确定");
  btnOK->Default = true;
  btnOK->ModalResult = mrOk;
  // The two buttons stand centred in the client width of 292, with 62 free on either side;
  // ButtonShift later keeps them centred as the window changes width.
  btnOK->SetBounds(62, 8, 80, 26);
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(pnlButtons);
  btnCancel->SetCaption("取消");
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  btnCancel->SetBounds(150, 8, 80, 26);
}

// With CharWidth 7 a longest text of 10 gives 10 * 9.2 + 10 = 102, while one of 5 gives 56 and is
// raised to 80. Those columns need 102 + 80 + 45 = 227, so the form gets its minimum width of 300.
// The minimum is applied after the screen limit and therefore wins on a very small screen.
TArrayLayout ArrayDialogLayout(int LongestText0, int LongestText1, int CharWidth, int Rows, int RowHeight,
                               int ButtonPanelHeight, int OldWidth, int ScreenWidth, int ScreenHeight) {
  TArrayLayout l;
  auto column = [CharWidth](int longest) {
    return std::max(80, RoundEven(longest * (CharWidth + 2.2)) + 10);
  };
  l.Col0Width = column(LongestText0);
  l.Col1Width = column(LongestText1);
  l.FormWidth = std::max(300, std::min(l.Col0Width + l.Col1Width + 45, ScreenWidth - 50));
  l.FormHeight = std::max(
      300, std::min(RoundEven(Rows * (RowHeight + 4.4)) + 25 + ButtonPanelHeight, ScreenHeight - 50));
  // Half the change in width, negative when the form shrinks: from 300 to 400 the buttons move 50
  // to the right.
  l.ButtonShift = RoundEven((l.FormWidth - OldWidth) / 2.0);
  return l;
}

// Column0 alone sets the number of rows. Column1 is read at the same index, not the same position,
// so arrays with different lower bounds do not pair first with first.
void TfrmFArray::Fill(const Variant& Column0, const Variant& Column1) {
  const TColumn c0(Column0), c1(Column1);
  const int rows = c0.High() - c0.Low() + 1;
  // An empty array gives 0 rows, but the grid keeps one blank row.
  StringGrid1->SetRowCount(std::max(1, rows));
  int longest0 = 0, longest1 = 0;
  for (int i = c0.Low(), row = 0; i <= c0.High(); ++i, ++row) {
    const AnsiString a = c0.Text(i), b = c1.Text(i);
    StringGrid1->SetCells(0, row, a);
    StringGrid1->SetCells(1, row, b);
    // Lengths are in bytes, so a double-byte character counts as two widths.
    longest0 = std::max(longest0, int(a.size()));
    longest1 = std::max(longest1, int(b.size()));
  }
  // The canvas needs the grid's font before TextWidth, or the measured width could belong to
  // another font.
  StringGrid1->Canvas()->Font()->Assign(StringGrid1->Font());
  const int charWidth = StringGrid1->Canvas()->TextWidth("A");
  // Width() has to be read before SetWidth below, since the button shift is reckoned from the old
  // width.
  const TArrayLayout l =
      ArrayDialogLayout(longest0, longest1, charWidth, rows, StringGrid1->DefaultRowHeight(),
                        pnlButtons->Height(), Width(), Screen->Width(), Screen->Height());
  StringGrid1->SetColWidths(0, l.Col0Width);
  StringGrid1->SetColWidths(1, l.Col1Width);
  SetWidth(l.FormWidth);
  SetHeight(l.FormHeight);
  btnOK->SetLeft(btnOK->Left() + l.ButtonShift);
  btnCancel->SetLeft(btnCancel->Left() + l.ButtonShift);
}

// Returns true only when the dialog ends with mrOk; otherwise Picked is left unchanged. Confirming
// an empty list returns true with an empty text.
bool ShowArrayDialog(TMzForm* Window, const Variant& Column0, const Variant& Column1, AnsiString& Picked) {
  auto* form = static_cast<TfrmFArray*>(CreateForm(TfrmFArray::StaticClass(), Window));
  bool ok = false;
  try {
    // Comes before the caption and the cells are set, so this call does not convert the caller's
    // texts.
    form->ConvertForm();
    if (Window != nullptr) form->SetCaption(Window->Caption());
    form->Fill(Column0, Column1);
    if (form->ShowModal() == mrOk) {
      // The selected cell may be in either column, so the result is not tied to the first.
      Picked = form->StringGrid1->Cells(form->StringGrid1->Col(), form->StringGrid1->Row());
      form->Picked = Picked;
      ok = true;
    }
  } catch (...) {
    // Frees the form on an exception too, then passes the exception on to the caller.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

}  // namespace dizo
