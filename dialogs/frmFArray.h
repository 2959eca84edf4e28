// TfrmFArray: the value pick list. Two columns of values in a grid; the
// user picks a cell and the dialog hands back its text.
#pragma once

#include "forms/MzForm.h"

namespace vcl {
class TButton;
class TPanel;
class TStringGrid;
}  // namespace vcl

namespace dizo {

class TfrmFArray : public TMzForm {
  VCL_CLASS(TfrmFArray, TMzForm)
  explicit TfrmFArray(vcl::TComponent* AOwner);

  vcl::TStringGrid* StringGrid1 = nullptr;
  vcl::TPanel* pnlButtons = nullptr;
  vcl::TButton* btnOK = nullptr;
  vcl::TButton* btnCancel = nullptr;
  AnsiString Picked;

  // Fills the grid from the two columns (a value that is not an array
  // counts as one element; column 1 is read with column 0's indexes, a
  // missing value as empty) and sizes the columns and the form.
  void Fill(const Variant& Column0, const Variant& Column1);
#if EDITION == 50
  // Edition 5.0: the language-conversion object, made for every pick list.
  void FormCreate(TObject* Sender);
#endif

  void Define();
};

// The sizes of the pick list: each column's width from its longest text,
// the form's width and height within the screen, and how far the buttons
// move right.
struct TArrayLayout {
  int Col0Width = 0, Col1Width = 0, FormWidth = 0, FormHeight = 0, ButtonShift = 0;
  friend bool operator==(const TArrayLayout&, const TArrayLayout&) = default;
};
TArrayLayout ArrayDialogLayout(int LongestText0, int LongestText1, int CharWidth, int Rows, int RowHeight,
                               int ButtonPanelHeight, int OldWidth, int ScreenWidth, int ScreenHeight);

// The window's value pick list: true and Picked set to the chosen cell's
// text on OK.
bool ShowArrayDialog(TMzForm* Window, const Variant& Column0, const Variant& Column1, AnsiString& Picked);

}  // namespace dizo
