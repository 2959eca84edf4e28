/*
 * Draws a data grid with alternating row colours, pictures for Boolean fields, ledger amounts and
 * blank rows that carry the pattern on below the records. DrawCell notes the grid row for
 * DrawDataCell, which picks the colours before the inherited drawing and paints amounts after it.
 * Paint then adds the blank rows. BlankRows measures their place for painting, for CoversBelowRows
 * and for MouseDown, so a click is tested against the same area that is painted. Changes to the
 * colour or currency settings invalidate the grid.
 */
#include "controls/FDBGrid.h"

#include <algorithm>
#include <vector>

#include "controls/ControlBitmaps.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TFDBGridColors)
VCL_IMPLEMENT_CLASS(TFDBGrid)

VCL_PUBLISHED(TFDBGridColors) {
  Prop("OddRecColor", &TFDBGridColors::OddRecColor, &TFDBGridColors::SetOddRecColor, "TColor");
  Prop("EvenRecColor", &TFDBGridColors::EvenRecColor, &TFDBGridColors::SetEvenRecColor, "TColor");
  Prop("FocusRecColor", &TFDBGridColors::FocusRecColor, &TFDBGridColors::SetFocusRecColor, "TColor");
}

VCL_PUBLISHED(TFDBGrid) {
  Prop(
      "GridColors", [](TFDBGrid& g) { return g.GridColors(); },
      [](TFDBGrid& g, TFDBGridColors* c) { g.SetGridColors(c); });
  Prop(
      "CHNCurrencyFields", [](TFDBGrid& g) { return g.CHNCurrencyFields(); },
      [](TFDBGrid& g, TCurrencyStyle* s) { g.SetCHNCurrencyFields(s); });
  Prop("GrawGridInBlank", &TFDBGrid::GrawGridInBlank, &TFDBGrid::SetGrawGridInBlank);
}

double LedgerAmount(TField* field) {
  if (field == nullptr || field->IsNull()) return 0;
  if (IsNumericFieldType(field->DataType())) return field->AsFloat();
  // The text " 12.5 " gives 12.5, and "n/a" gives 0.
  return StrToFloatDef(Trim(field->Text()), 0);
}

// ---------------------------------------------------------------------------

void TFDBGridColors::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TFDBGridColors*>(source);
  // A source of another class is left to the base class. Otherwise the three colours are copied
  // first, so OnChange fires once.
  if (s == nullptr) return TPersistent::Assign(source);
  odd_ = s->odd_;
  even_ = s->even_;
  focus_ = s->focus_;
  Changed();
}

void TFDBGridColors::Changed() {
  if (OnChange) OnChange(this);
}

void TFDBGridColors::SetOddRecColor(TColor value) {
  odd_ = value;
  Changed();
}

void TFDBGridColors::SetEvenRecColor(TColor value) {
  even_ = value;
  Changed();
}

void TFDBGridColors::SetFocusRecColor(TColor value) {
  focus_ = value;
  Changed();
}

// ---------------------------------------------------------------------------

TFDBGrid::TFDBGrid(TComponent* AOwner)
    : TwwDBGrid(AOwner),
      colors_(std::make_unique<TFDBGridColors>()),
      currency_(std::make_unique<TCurrencyStyle>()),
      checked_(std::make_unique<TBitmap>()),
      unchecked_(std::make_unique<TBitmap>()) {
  LoadControlBitmap(checked_.get(), "CHECKED");
  LoadControlBitmap(unchecked_.get(), "UNCHECKED");
  colors_->OnChange = TNotifyEvent::Function([this](TObject*) { Invalidate(); });
  currency_->OnChange = TNotifyEvent::Function([this](TObject*) { Invalidate(); });
}

TFDBGrid::~TFDBGrid() {
  // The handlers capture this grid, so they are detached before its parts are taken down.
  colors_->OnChange = nullptr;
  currency_->OnChange = nullptr;
}

void TFDBGrid::SetGridColors(const TFDBGridColors* value) {
  // The values are copied, so the grid keeps its own object and the handler on it; null is
  // ignored.
  if (value != nullptr) colors_->Assign(value);
}

void TFDBGrid::SetCHNCurrencyFields(const TCurrencyStyle* value) {
  if (value != nullptr) currency_->Assign(value);
}

void TFDBGrid::SetGrawGridInBlank(bool value) {
  drawBlank_ = value;
  Invalidate();
}

TColor TFDBGrid::RowColor(int recNo, bool active) const {
  if (active) return colors_->FocusRecColor();
  return recNo % 2 != 0 ? colors_->OddRecColor() : colors_->EvenRecColor();
}

void TFDBGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  // DrawDataCell gets no row number, so it is handed over here. It goes back to -1 even when
  // drawing throws, which keeps a later call from outside DrawCell from colouring by a stale row.
  paintRow_ = ARow;
  try {
    TwwDBGrid::DrawCell(ACol, ARow, ARect, AState);
  } catch (...) {
    paintRow_ = -1;
    throw;
  }
  paintRow_ = -1;
}

void TFDBGrid::DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                            bool highlight) {
  TCanvas& c = *Canvas();
  if (DataSet() != nullptr && dataRow && paintRow_ >= 0 && !state.Contains(gdFixed)) {
    bool active = paintRow_ == Row();
    // A record picked out by multi-selection keeps the selection colour.
    if (!highlight || active) {
      // With one title row the first data row is grid row 1 and gives 1 - 1 + 1 = 1, an odd
      // record.
      TColor color = RowColor(paintRow_ - TitleOffset() + 1, active);
      c.Brush()->SetColor(color);
      c.Font()->SetColor(Font()->Color());
      lastRowColor_ = color;
    }
  }
  TField* f = Fields(dataCol);
  if (dataRow && f != nullptr && f->DataType() == ftBoolean) {
    // A Boolean cell returns before the inherited drawing, so this branch calls both handlers
    // itself: the colours before the fill, OnDrawDataCell after the picture.
    if (OnCalcCellColors) OnCalcCellColors(this, f, state, highlight, c.Font(), c.Brush());
    c.Brush()->SetStyle(bsSolid);
    c.FillRect(rect);
    TBitmap* picture = !f->IsNull() && f->AsBoolean() ? checked_.get() : unchecked_.get();
    c.Draw(rect.Left + (rect.Width() - picture->Width()) / 2 + 2,
           rect.Top + (rect.Height() - picture->Height()) / 2 + 1, picture);
    if (OnDrawDataCell) OnDrawDataCell(this, rect, f, state);
    return;
  }
  // The inherited drawing comes first; an amount is then painted over it with the brush colour it
  // leaves behind.
  TwwDBGrid::DrawDataCell(dataCol, rect, state, dataRow, highlight);
  if (!dataRow || f == nullptr) return;
  // The amount is read only for a ledger cell, or where reading it runs
  // the field's OnGetText.
  int decimals = 0;
  const bool ledger = currency_->Enabled() && currency_->FindCurrencyField(f->FieldName, decimals);
  if (ledger || (f->OnGetText && !f->IsNull() && !IsNumericFieldType(f->DataType())))
    currency_->DrawCell(c, rect, f->FieldName, LedgerAmount(f), c.Brush()->Color(), GridLineWidth());
}

int TFDBGrid::LastDrawnRow() {
  // A fixed column stays in view when the grid scrolls sideways; without one the leftmost visible
  // column is measured. Rows out of view have no height, and -1 means no row is drawn.
  int col = TCustomGrid::FixedCols() > 0 ? 0 : LeftCol();
  int last = -1;
  for (int r = 0; r < RowCount(); ++r)
    if (CellRect(col, r).Height() > 0) last = r;
  return last;
}

TFDBGrid::TBlankRows TFDBGrid::BlankRows() {
  TBlankRows b;
  b.last = LastDrawnRow();
  if (b.last < 0 || b.last != RowCount() - 1) return b;  // the rows go on below the client area
  TRect client = ClientRect();
  if (BorderStyle == bsSingle) InflateRect(client, -1, -1);
  int col = TCustomGrid::FixedCols() > 0 ? 0 : LeftCol();
  int top = CellRect(col, b.last).Bottom + GridLineWidth();
  int right = 0;
  for (int k = 0; k < ColCount(); ++k) {
    TRect r = CellRect(k, b.last);
    if (r.Width() > 0) right = std::max(right, r.Right + GridLineWidth());
  }
  right = std::min(right, client.Right);
  if (top >= client.Bottom || right <= client.Left) return b;
  b.area = Rect(client.Left, top, right, client.Bottom);
  // Row 1 is measured when there is one, since row 0 may be the title.
  int step = RowHeights(RowCount() > 1 ? 1 : 0) + GridLineWidth();
  // The extra row covers the remainder: 80 pixels with a step of 21 give 80 / 21 + 1 = 4 rows, the
  // last one cut off by the client edge.
  b.rows = b.area.Height() > 0 && step > 0 ? b.area.Height() / step + 1 : 0;
  return b;
}

TRect TFDBGrid::BlankArea() { return BlankRows().area; }

int TFDBGrid::BlankRowCount() { return BlankRows().rows; }

int TFDBGrid::DataColumnAtX(int x) {
  int last = LastDrawnRow();
  if (last < 0) return -1;
  for (int i = 0; i < FieldCount(); ++i) {
    TRect r = CellRect(DataColumnToGrid(i), last);
    // The line to the right counts as part of the column, so neighbours leave no gap: left 50,
    // right 100 and a line of 1 take x from 50 to 100.
    if (r.Width() > 0 && x >= r.Left && x < r.Right + GridLineWidth()) return i;
  }
  return -1;
}

void TFDBGrid::Paint() {
  TwwDBGrid::Paint();
  if (drawBlank_ && DataSet() != nullptr) DrawBlankRows();
}

// Answers true only when DrawBlankRows will paint each pixel of the area, so its conditions must
// follow any change to that drawing. Missing lines, a gap between columns or no data column in
// view give false.
bool TFDBGrid::CoversBelowRows(const TRect& area) {
  if (!drawBlank_ || DataSet() == nullptr || area.Width() <= 0 || area.Height() <= 0) return false;
  const TBlankRows b = BlankRows();
  const int rows = b.rows;
  const int line = GridLineWidth();
  const int height = RowHeights(RowCount() > 1 ? 1 : 0);
  if (rows <= 0 || line <= 0 || height <= 0 || !Options().Contains(dgColLines) ||
      !Options().Contains(dgRowLines) || Canvas()->Pen()->Mode() == pmXor || Canvas()->Pen()->Mode() == pmNot)
    return false;
  // The blank rows' columns side by side, each a line after the one
  // before, a data column among them: each row filled, every line drawn.
  const int last = b.last;
  int left = 0, right = 0;
  bool any = false, data = false;
  for (int k = 0; k < ColCount(); ++k) {
    const TRect span = CellRect(k, last);
    if (span.Width() <= 0) continue;
    if (!any) left = span.Left;
    if (any && span.Left != right) return false;
    any = true;
    data = data || k >= TCustomGrid::FixedCols();
    right = span.Right + line;
  }
  const TRect& blank = b.area;
  return data && left <= area.Left && right >= area.Right && blank.Top <= area.Top &&
         blank.Top + rows * (height + line) >= area.Bottom;
}

void TFDBGrid::DrawBlankRows() {
  const TBlankRows b = BlankRows();
  const int rows = b.rows;
  if (rows <= 0) return;
  const TRect& blank = b.area;
  TCanvas& c = *Canvas();
  int last = b.last;
  int line = GridLineWidth();
  int height = RowHeights(RowCount() > 1 ? 1 : 0);
  int fixedCols = TCustomGrid::FixedCols();
  int records = RecordCount();
  bool colLines = Options().Contains(dgColLines), rowLines = Options().Contains(dgRowLines);
  // The columns' places, the same in every blank row.
  std::vector<TRect> spans;
  std::vector<bool> fixedSpan;
  for (int k = 0; k < ColCount(); ++k) {
    TRect span = CellRect(k, last);
    if (span.Width() <= 0) continue;
    spans.push_back(span);
    fixedSpan.push_back(k < fixedCols);
  }
  auto fill = [&c](const TRect& r, TColor color) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(color);
    c.FillRect(r);
  };
  // The data columns side by side (each beginning one line after the one
  // before) with the lines between them drawn: their rows are filled at
  // once and the lines drawn over them, whole, which paints each pixel as
  // cell by cell would.
  size_t first = 0;
  while (first < spans.size() && fixedSpan[first]) ++first;
  // One fill across the row also paints the gaps between cells, which is right only if column
  // lines cover them afterwards. Hidden columns have no span, so the neighbours compared are those
  // in view.
  bool joined = colLines && line > 0 && first < spans.size();
  for (size_t k = first + 1; joined && k < spans.size(); ++k)
    joined = !fixedSpan[k] && spans[k].Left == spans[k - 1].Right + line;
  // When joined, only the fixed columns in front go cell by cell; otherwise the whole row does.
  const size_t cellByCell = joined ? first : spans.size();
  for (int i = 0; i < rows; ++i) {
    int top = blank.Top + i * (height + line);
    // The alternation goes on from the last record.
    TColor rowColor = RowColor(records + 1 + i, false);
    for (size_t k = 0; k < cellByCell; ++k) {
      bool fixed = fixedSpan[k];
      TRect r = Rect(spans[k].Left, top, spans[k].Right, top + height);
      fill(r, fixed ? TitleColor : rowColor);
      if (fixed && Ctl3D) {
        TRect e = r;
        DrawEdge(&c, e, BDR_RAISEDINNER, BF_RECT);
      }
      if (line > 0) {
        c.Brush()->SetColor(fixed ? clBlack : clSilver);
        // Fixed cells get their lines whatever the options say. Either line runs through the
        // corner, so no pixel is left open there.
        if (colLines || fixed) c.FillRect(Rect(r.Right, r.Top, r.Right + line, r.Bottom + line));
        if (rowLines || fixed) c.FillRect(Rect(r.Left, r.Bottom, r.Right + line, r.Bottom + line));
      }
    }
    if (joined) fill(Rect(spans[first].Left, top, spans.back().Right, top + height), rowColor);
  }
  if (!joined) return;
  const int bottom = blank.Top + rows * (height + line);
  // The fills have covered the gaps, so the lines come last. The brush is still solid from them,
  // as rows is above 0.
  c.Brush()->SetColor(clSilver);
  for (size_t k = first; k < spans.size(); ++k)
    c.FillRect(Rect(spans[k].Right, blank.Top, spans[k].Right + line, bottom));
  if (rowLines)
    for (int i = 0; i < rows; ++i) {
      int lineTop = blank.Top + i * (height + line) + height;
      c.FillRect(Rect(spans[first].Left, lineTop, spans.back().Right + line, lineTop + line));
    }
}

void TFDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TwwDBGrid::MouseDown(button, shift, x, y);
  // The inherited click may run handlers that free the grid.
  if (button != mbLeft || !ControlExists(this)) return;
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active()) return;
  TRect blank = BlankArea();
  int last = LastDrawnRow();
  int fixedRight = 0;
  // Fixed columns do not count as blank space: a click left of their right edge does nothing more.
  if (TCustomGrid::FixedCols() > 0 && last >= 0)
    fixedRight = CellRect(TCustomGrid::FixedCols() - 1, last).Right + GridLineWidth();
  if (blank.Height() <= 0 || x < fixedRight || x >= blank.Right || y < blank.Top || y >= blank.Bottom) return;
  int col = DataColumnAtX(x);
  if (ds->State() == dsInsert && !ds->Modified() && !EditorMode()) {
    // An untouched new record at the end stays; the click only picks the column.
    if (RecordIndex() == RecordCount() - 1) {
      if (col >= 0) SetSelectedIndex(col);
      return;
    }
    // Anywhere else the untouched record is given up, so the new one goes to the end.
    ds->Cancel();
  }
  // The dataset, the grid and both options must allow a new record, else the click adds none.
  if (ds->CanModify() && !ReadOnly() && Options().Contains(dgEditing) && KeyOptions.Contains(dgAllowInsert)) {
    HideEditor();
    ds->Append();
    // The column was found before Append, which can change the rows it is measured by; -1 keeps
    // the selected column.
    if (col >= 0) SetSelectedIndex(col);
  }
}

}  // namespace dizo
