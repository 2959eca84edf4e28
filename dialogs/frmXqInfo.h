// TfrmXqInfo: the sign-off status of a document as a grid of its steps
// (pass, branch, role, times, result, recipient and signer), which can be
// saved as a text file of padded columns.
#pragma once

#include "forms/MzForm.h"

namespace vcl {
class TButton;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSaveDialog;
class TStringGrid;
}  // namespace vcl

namespace dizo {

// The grid's columns: header defaults and starting widths in pixels.
inline constexpr int XqInfoColumnCount = 11;
extern const char* const XqInfoHeaders[XqInfoColumnCount];
extern const int XqInfoStartWidths[XqInfoColumnCount];

// The width a cell of Text asks of its column: 8 pixels per byte of the
// interface code page (a Chinese character counts two) plus 5; edition 5.0:
// 11 pixels per byte plus 20.
int XqInfoCellWidth(const AnsiString& Text, int Edition = EDITION);
// The characters a column of Width pixels takes in the text file:
// Round((Width - 5) / 8) + 5, halves to even; edition 5.0:
// Round((Width - 10) / 11) + 5.
int XqInfoTextColumn(int Width, int Edition = EDITION);
// Edition 5.0's grid: column 0 as wide for every element, the others'
// starting width.
inline constexpr int XqInfoNumberWidth50 = 42;
inline constexpr int XqInfoFormColumn0Width50 = 97, XqInfoFormColumnWidth50 = 64;

class TfrmXqInfo : public TMzForm {
  VCL_CLASS(TfrmXqInfo, TMzForm)
  explicit TfrmXqInfo(vcl::TComponent* AOwner);

  vcl::TStringGrid* StringGrid1 = nullptr;
  vcl::TPanel* Panel1 = nullptr;
  vcl::TButton* btnOK = nullptr;
  vcl::TPopupMenu* PopupMenu1 = nullptr;
  vcl::TMenuItem* N1 = nullptr;
  vcl::TSaveDialog* SaveDialog1 = nullptr;

  // The header row from the language package (defaults XqInfoHeaders) and
  // the starting widths; a header wider than its column widens it.
  void SetHeaders();
  // The header row's texts again, in the interface's code page (package
  // texts as they are, the defaults converted), without touching the
  // widths: written after the window's conversion, which would convert a
  // package's text a second time.
  void WriteHeaderTexts();
  // One grid row per element of Rows after the header: the row number, then
  // the element's ten values; a blank element leaves its row empty and the
  // blank last element gets none. Columns widen to their cells, never
  // narrow; the grid and the window take the rows' height and the
  // columns' width within the screen.
  void FillGrid(const vcl::Variant& Rows);
  // The grid's text: one line per row, each cell padded to its column's
  // XqInfoTextColumn width, lines ending in CR LF.
  AnsiString GridText() const;
  // Saves the grid's text where the save dialog says; a failed write shows
  // "文档保存失败 !" in an error box, a written file is opened. Edition 5.0
  // asks before it replaces a file: No writes and opens nothing.
  void N1Click(TObject* Sender);
  void Define();
  void DefineParts();
};

// Shows the status grid of Rows modally (the window is owned by the
// application and freed before the call returns).
void ShowXqInfo(const vcl::Variant& Rows);

}  // namespace dizo
