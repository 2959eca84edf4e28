// Edition 5.0's sign-off status window: a wider window of larger type and
// taller rows, the columns at the form's widths, column 0 at a fixed width,
// cells widening their columns by the edition's measure, and a text file
// that replaces an existing one only when the user says so.
#if EDITION == 50

#include <algorithm>

#include "dialogs/frmXqInfo.h"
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

namespace {

constexpr const char* kSection = "TfrmXqInfo";
constexpr int kStartRows = 2;
constexpr int kValuesPerRow = 10;

bool IsBlank(const Variant& Value) { return Value.IsEmpty() || Value.IsNull(); }

}  // namespace

void TfrmXqInfo::Define() {
  SetName("frmXqInfo");
  SetCaption(" ");
  SetBorderStyle(bsSingle);
  Position = poScreenCenter;
  SetWidth(721);
  SetClientHeight(260);
  Font()->SetHeight(15);
  DefineParts();
  btnOK->SetBounds(320, 8, 80, 26);
  StringGrid1->SetDefaultColWidth(XqInfoFormColumnWidth50);
  StringGrid1->SetColWidths(0, XqInfoFormColumn0Width50);
  StringGrid1->SetDefaultRowHeight(24);
  StringGrid1->SetOptions(
      {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goRowSizing, goColSizing});
  StringGrid1->SetPopupMenu(PopupMenu1);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->DefaultExt = "txt";
}

// The header texts only: the columns keep the form's widths.
void TfrmXqInfo::SetHeaders() {
  for (int c = 0; c < XqInfoColumnCount; ++c) {
    AnsiString header;
    GetLangString(kSection, "sCol" + IntToStr(c), header, false, XqInfoHeaders[c]);
    StringGrid1->SetCells(c, 0, header);
  }
}

// The package's header texts as they are, the defaults converted: written
// after the window's conversion.
void TfrmXqInfo::WriteHeaderTexts() {
  for (int c = 0; c < XqInfoColumnCount; ++c) {
    AnsiString header;
    GetLangString(kSection, "sCol" + IntToStr(c), header, true, XqInfoHeaders[c]);
    StringGrid1->SetCells(c, 0, header);
  }
}

void TfrmXqInfo::FillGrid(const Variant& Rows) {
  StringGrid1->SetRowCount(kStartRows);
  if (Rows.IsArray()) {
    const int low = Rows.LowBound(1), count = Rows.HighBound(1) - low + 1;
    for (int k = 0; k < count; ++k) {
      StringGrid1->SetColWidths(0, XqInfoNumberWidth50);
      const Variant element = Rows.GetElement({low + k});
      if (!IsBlank(element)) {
        if (StringGrid1->RowCount() < k + 2) StringGrid1->SetRowCount(k + 2);
        StringGrid1->SetCells(0, k + 1, IntToStr(k + 1));
        if (element.IsArray()) {
          const int first = element.LowBound(1), last = element.HighBound(1);
          for (int i = 0; i < kValuesPerRow && first + i <= last; ++i) {
            const AnsiString text = VarToStr(element.GetElement({first + i}));
            StringGrid1->SetCells(i + 1, k + 1, text);
            if (const int wanted = XqInfoCellWidth(text); wanted > StringGrid1->ColWidths(i + 1))
              StringGrid1->SetColWidths(i + 1, wanted);
          }
        }
      }
      if (k + 1 < count - 1) StringGrid1->SetRowCount(StringGrid1->RowCount() + 1);
    }
  }
  const int gridHeight =
      std::min(StringGrid1->RowHeights(0) * StringGrid1->RowCount() + 30, Screen->Height() - 170);
  StringGrid1->SetHeight(gridHeight);
  SetHeight(gridHeight + 70);
  // The grid has no scroll bar: the window widens from its 721 pixels to
  // its columns (and their lines and border), within the screen, so that
  // no column stays out of sight.
  int columns = 4;
  for (int c = 0; c < StringGrid1->ColCount(); ++c)
    columns += StringGrid1->ColWidths(c) + StringGrid1->GridLineWidth();
  SetWidth(std::max(Width(), std::min(columns + 10, Screen->Width() - 10)));
  btnOK->SetLeft((Panel1->Width() - btnOK->Width()) / 2);
}

// A file of the chosen name is replaced only after a Yes; No writes and
// opens nothing.
void TfrmXqInfo::N1Click(TObject* Sender) {
  if (!SaveDialog1->Execute()) return;
  const AnsiString name = SaveDialog1->FileName;
  if (FileExists(name) && MessageDlg(Format("%s 已存在，是否覆盖?", {name}), mtConfirmation,
                                     TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  try {
    WriteFileAtomic(name, GridText());
  } catch (const std::exception&) {
    AnsiString failed;
    GetLangString(kSection, "sSaveFailed", failed, true, "文档保存失败 !");
    MessageBox(Handle(), failed, "Information", MB_OK | MB_ICONERROR);
    return;
  }
  ShellExecute(Handle(), "open", name, "", "", SW_SHOWNORMAL);
}

}  // namespace dizo

#endif
