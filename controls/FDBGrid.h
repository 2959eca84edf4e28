// TFDBGrid: the data grid of the document windows. Rows alternate between
// two colours (the active row in a third), Boolean cells show check-box
// pictures, amount columns are drawn as ledger cells by CHNCurrencyFields,
// grid rows continue into the empty area below the last record, and a
// click there appends a record.
#pragma once

#include <memory>

#include "controls/CurrencyStyle.h"
#include "platform/vcl/wwDBGrid.h"

namespace dizo {

class TFDBGridColors : public vcl::TPersistent {
  VCL_CLASS(TFDBGridColors, vcl::TPersistent)
  TFDBGridColors() = default;
  void Assign(const vcl::TPersistent* source) override;
  vcl::TColor OddRecColor() const { return odd_; }
  void SetOddRecColor(vcl::TColor value);
  vcl::TColor EvenRecColor() const { return even_; }
  void SetEvenRecColor(vcl::TColor value);
  vcl::TColor FocusRecColor() const { return focus_; }
  void SetFocusRecColor(vcl::TColor value);
  vcl::TNotifyEvent OnChange;

 private:
  void Changed();
  vcl::TColor odd_ = 0x00ECFFFB;
  vcl::TColor even_ = 0x00E7F9CE;
  vcl::TColor focus_ = 0x00F2DCB7;
};

class TFDBGrid : public vcl::TwwDBGrid {
  VCL_CLASS(TFDBGrid, vcl::TwwDBGrid)
  explicit TFDBGrid(vcl::TComponent* AOwner);
  ~TFDBGrid() override;

  TFDBGridColors* GridColors() const { return colors_.get(); }
  void SetGridColors(const TFDBGridColors* value);
  TCurrencyStyle* CHNCurrencyFields() const { return currency_.get(); }
  void SetCHNCurrencyFields(const TCurrencyStyle* value);
  bool GrawGridInBlank() const { return drawBlank_; }
  void SetGrawGridInBlank(bool value);

  // The colour of a data row: the active one, or by the record number (1 odd).
  vcl::TColor RowColor(int recNo, bool active) const;
  // The colour last used for a data row.
  vcl::TColor LastRowColor() const { return lastRowColor_; }
  // The empty area below the drawn rows (client coordinates; empty when none),
  // and the number of blank rows drawn into it.
  vcl::TRect BlankArea();
  int BlankRowCount();

  void DrawCell(int ACol, int ARow, vcl::TRect ARect, vcl::TGridDrawState AState) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

 protected:
  void DrawDataCell(int dataCol, const vcl::TRect& rect, vcl::TGridDrawState state, bool dataRow,
                    bool highlight) override;
  void Paint() override;
  bool CoversBelowRows(const vcl::TRect& area) override;

 private:
  // The last drawn row, the empty area below it and the blank rows drawn
  // into it (none where the rows go on below the client area), found at
  // once for a paint.
  struct TBlankRows {
    int last = -1;
    vcl::TRect area{};
    int rows = 0;
  };
  TBlankRows BlankRows();
  void DrawBlankRows();
  // The data column whose span holds x (-1 for none).
  int DataColumnAtX(int x);
  int LastDrawnRow();
  std::unique_ptr<TFDBGridColors> colors_;
  std::unique_ptr<TCurrencyStyle> currency_;
  std::unique_ptr<vcl::TBitmap> checked_;
  std::unique_ptr<vcl::TBitmap> unchecked_;
  bool drawBlank_ = true;
  vcl::TColor lastRowColor_ = vcl::clWindow;
  int paintRow_ = -1;  // the grid row DrawCell is painting
};

// The number a field's cell shows as a ledger amount: the field's value for
// a numeric field (not its formatted text), else its text read as a number;
// 0 for null or text that is no number.
double LedgerAmount(vcl::TField* field);

}  // namespace dizo
