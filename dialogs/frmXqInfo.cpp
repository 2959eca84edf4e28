/*
 * Shows sign-off steps in a modal string grid whose columns grow with their contents, and can
 * export that grid as padded text. ShowXqInfo drives it in a fixed order: headers and starting
 * widths, rows and window size, conversion, headers again, then the modal run. Column widths are
 * the shared state: the cell measure sets them, FillGrid sizes the window from them, and GridText
 * turns them back into character counts. The define, fill and save methods here are built for
 * editions other than 5.0, while GridText, DefineParts and the two measures serve both.
 */
#include "dialogs/frmXqInfo.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "dialogs/LanguageObject.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmXqInfo)
VCL_FORM_DEFINITION(TfrmXqInfo, Define)
VCL_PUBLISHED(TfrmXqInfo) { Method("N1Click", &TfrmXqInfo::N1Click); }

const char* const XqInfoHeaders[XqInfoColumnCount] = {"序号",     "关号",       "支号",     "流程角色",
                                                      "要求时间", "签核时间",   "签核状态", "收件者编号",
                                                      "收件者",   "签核者编号", "签核者"};
// These equal XqInfoCellWidth of the default headers at two bytes per Chinese character: 序号 is 4
// bytes, 8 * 4 + 5 = 37, and 收件者编号 is 10 bytes, giving 85.
const int XqInfoStartWidths[XqInfoColumnCount] = {37, 37, 37, 69, 69, 69, 69, 85, 53, 85, 53};

namespace {
constexpr const char* kSection = "TfrmXqInfo";
// One header row and one data row. A grid needs more rows than fixed rows, so an empty list still
// shows a blank row.
constexpr int kStartRows = 2;
// Together with the row number in column 0 these fill the XqInfoColumnCount columns; further
// values of an element are ignored.
constexpr int kValuesPerRow = 10;
}  // namespace

int XqInfoCellWidth(const AnsiString& Text, int Edition) {
  return Edition == 50 ? 11 * int(Text.size()) + 20 : 8 * int(Text.size()) + 5;
}

// Undoes XqInfoCellWidth and adds a gap: 4 bytes make 37 pixels, and 37 gives 4 + 5 = 9
// characters. With edition 5.0's measure, 4 bytes make 64 pixels, and 54 / 11 rounds to 5, giving
// 10. A change to one formula needs the matching change in the other.
int XqInfoTextColumn(int Width, int Edition) {
  return Edition == 50 ? int(std::nearbyint((Width - 10) / 11.0)) + 5
                       : int(std::nearbyint((Width - 5) / 8.0)) + 5;
}

TfrmXqInfo::TfrmXqInfo(TComponent* AOwner) : TMzForm(AOwner) {}

// The parts both editions' windows have: the save menu, the OK panel and
// the grid with its fixed row and column.
void TfrmXqInfo::DefineParts() {
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  N1 = new TMenuItem(this);
  N1->SetName("N1");
  N1->SetCaption("存成文字档");
  N1->OnClick = TNotifyEvent(this, &TfrmXqInfo::N1Click);
  PopupMenu1->Items()->Add(N1);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetCaption("");
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(41);
  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(Panel1);
  btnOK->SetCaption("确定");
  btnOK->ModalResult = mrOk;
  btnOK->Default = true;
  // Being both Default and Cancel, the button answers Enter and Esc alike.
  btnOK->Cancel = true;
  StringGrid1 = new TStringGrid(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(this);
  StringGrid1->SetAlign(alClient);
  StringGrid1->SetColCount(XqInfoColumnCount);
  StringGrid1->SetFixedCols(1);
  StringGrid1->SetRowCount(kStartRows);
  StringGrid1->SetFixedRows(1);
}


#if EDITION != 50
void TfrmXqInfo::Define() {
  SetName("frmXqInfo");
  SetCaption("签核状况");
  SetBorderStyle(bsSingle);
  Position = poScreenCenter;
  SetClientWidth(690);
  SetClientHeight(260);
  // Has to come before the lines below, which use the button, grid and menu it creates.
  DefineParts();
  btnOK->SetBounds(305, 8, 80, 26);
  StringGrid1->SetDefaultRowHeight(20);
  StringGrid1->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                           goRowSizing, goColSizing, goRowSelect});
  StringGrid1->SetPopupMenu(PopupMenu1);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->DefaultExt = "txt";
  SaveDialog1->Filter = "文本文件(*.txt)|*.txt";
  // N1Click truncates the chosen file without asking, so this prompt is the user's chance to keep
  // an existing one.
  SaveDialog1->Options.Include(ofOverwritePrompt);
}
#endif

#if EDITION != 50
namespace {
// Writes a cell and widens its column to it.
void WriteCell(TStringGrid* Grid, int Col, int Row, const AnsiString& Text) {
  Grid->SetCells(Col, Row, Text);
  if (const int wanted = XqInfoCellWidth(Text); wanted > Grid->ColWidths(Col))
    Grid->SetColWidths(Col, wanted);
}

bool IsBlank(const Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }
}  // namespace
#endif

#if EDITION != 50
void TfrmXqInfo::SetHeaders() {
  for (int c = 0; c < XqInfoColumnCount; ++c) {
    StringGrid1->SetColWidths(c, XqInfoStartWidths[c]);
    AnsiString header;
    GetLangString(kSection, "sCol" + IntToStr(c), header, false, XqInfoHeaders[c]);
    WriteCell(StringGrid1, c, 0, header);
  }
}
#endif

#if EDITION != 50
void TfrmXqInfo::WriteHeaderTexts() {
  for (int c = 0; c < XqInfoColumnCount; ++c) {
    AnsiString header;
    GetLangString(kSection, "sCol" + IntToStr(c), header, true, XqInfoHeaders[c]);
    WriteCell(StringGrid1, c, 0, header);
  }
}

void TfrmXqInfo::FillGrid(const Variant& Rows) {
  StringGrid1->SetRowCount(kStartRows);
  if (Rows.IsArray()) {
    // The bounds come from the variant, so arrays starting at 0 or at 1 both work; an empty array
    // gives count 0 and skips the loop.
    const int low = Rows.LowBound(1), count = Rows.HighBound(1) - low + 1;
    for (int k = 0; k < count; ++k) {
      const Variant element = Rows.GetElement({low + k});
      if (!IsBlank(element)) {
        // A filled last element still gets its row.
        if (StringGrid1->RowCount() < k + 2) StringGrid1->SetRowCount(k + 2);
        WriteCell(StringGrid1, 0, k + 1, IntToStr(k + 1));
        if (element.IsArray()) {
          const int first = element.LowBound(1), last = element.HighBound(1);
          for (int i = 0; i < kValuesPerRow && first + i <= last; ++i)
            WriteCell(StringGrid1, i + 1, k + 1, VarToStr(element.GetElement({first + i})));
        }
      }
      // Adds the next element's row in advance, except for the last element. With three elements
      // the grid goes from 2 to 3 rows at k = 0 and stays there at k = 1; at k = 2 a filled
      // element raises it to 4, a blank one leaves 3.
      if (k + 1 < count - 1) StringGrid1->SetRowCount(StringGrid1->RowCount() + 1);
    }
  }
  // Three rows of 20 pixels ask for 60 + 30 = 90, and the window then becomes 160 high. The screen
  // limit keeps a long list from pushing the OK button out of sight.
  const int gridHeight =
      std::min(StringGrid1->RowHeights(0) * StringGrid1->RowCount() + 30, Screen->Height() - 170);
  StringGrid1->SetHeight(gridHeight);
  // The grid as wide as its columns (and their lines and border), within
  // the screen, so that no column starts out of sight.
  int columns = 4;
  for (int c = 0; c < StringGrid1->ColCount(); ++c)
    columns += StringGrid1->ColWidths(c) + StringGrid1->GridLineWidth();
  // The screen limit is applied last and so wins over the minimum of 300. The starting widths add
  // up to 663; with one-pixel lines that makes 663 + 11 + 4 = 678, and a window of 688.
  const int gridWidth = std::min(std::max(columns, 300), Screen->Width() - 10);
  StringGrid1->SetWidth(gridWidth);
  SetHeight(gridHeight + 70);
  SetWidth(gridWidth + 10);
  // Centred only after SetWidth, because the panel is aligned to the window and takes its width
  // from it.
  btnOK->SetLeft((Panel1->Width() - btnOK->Width()) / 2);
}
#endif

AnsiString TfrmXqInfo::GridText() const {
  AnsiString text;
  for (int r = 0; r < StringGrid1->RowCount(); ++r) {
    for (int c = 0; c < StringGrid1->ColCount(); ++c) {
      AnsiString cell = StringGrid1->Cells(c, r);
      const size_t width = size_t(std::max(0, XqInfoTextColumn(StringGrid1->ColWidths(c))));
      // Pads but does not cut: a cell longer than its column, say after the user narrowed it, is
      // written whole and shifts the rest of its line.
      if (cell.size() < width) cell.append(width - cell.size(), ' ');
      text += cell;
    }
    text += "\r\n";
  }
  return text;
}

#if EDITION != 50
void TfrmXqInfo::N1Click(TObject* Sender) {
  if (!SaveDialog1->Execute()) return;
  const AnsiString name = SaveDialog1->FileName;
  const AnsiString text = GridText();
  // Binary mode keeps GridText's CR LF as written; text mode on Windows would add a second CR.
  std::ofstream out(MapPath(name), std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
  out.close();
  // Tested after close, so that a failed open, a failed write and a failed final flush all end in
  // the same message.
  if (!out) {
    AnsiString failed;
    GetLangString(kSection, "sSaveFailed", failed, true, "文档保存失败 !");
    MessageBox(Handle(), failed, "Information", MB_OK | MB_ICONERROR);
    return;
  }
  ShellExecute(Handle(), "open", name, "", "", SW_SHOWNORMAL);
}
#endif

void ShowXqInfo(const Variant& Rows) {
  auto* form = static_cast<TfrmXqInfo*>(CreateForm(TfrmXqInfo::StaticClass(), Application));
  try {
    // Must precede FillGrid: outside edition 5.0 it resets the column widths, which would undo the
    // widening done for the rows.
    form->SetHeaders();
    form->FillGrid(Rows);
    form->StringGrid1->Font()->SetCharset(DEFAULT_CHARSET);
#if EDITION == 50
    // Edition 5.0 converts through the language-conversion object, which
    // the window makes when its interface converts: the rows and captions
    // are GB texts.
    if (VarIsEmpty(form->GetConverterObject()) && form->GetUIConvertMode() != 0)
      form->SetConverterObject(CreateLanguageObject());
#endif
    form->ConvertForm();
    form->WriteHeaderTexts();
    form->ShowModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}

}  // namespace dizo
