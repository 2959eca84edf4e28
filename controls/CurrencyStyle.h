// TCurrencyStyle: the ledger-cell settings of the data grid. An amount
// column listed in CurrencyNames is drawn as a row of boxes, one digit per
// box, with coloured lines before the decimal boxes and every three boxes
// to the left of them.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

namespace dizo {

using vcl::AnsiString;

// Where the boxes, lines and characters of a ledger cell go (x relative to
// the cell's left).
struct TLedgerLayout {
  int Count = 0;          // boxes
  int BoxWidth = 0;       // every box but the first
  int FirstWidth = 0;     // the first takes the remaining pixels
  std::vector<int> Left;  // of each box
  // The line left of box j (1..Count-1) in LineColors[j] (LineColors[0] unused).
  std::vector<vcl::TColor> LineColors;
  // What each box shows (empty: nothing).
  std::vector<AnsiString> Chars;
};

class TCurrencyStyle : public vcl::TPersistent {
  VCL_CLASS(TCurrencyStyle, vcl::TPersistent)
  TCurrencyStyle();
  ~TCurrencyStyle() override;
  void Assign(const vcl::TPersistent* source) override;

  // Ledger cells are drawn only when enabled (published as "_Enabled").
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Entries separated by ";" or line breaks: a field name, or a field name
  // "=" a number of decimals.
  const AnsiString& CurrencyNames() const { return names_; }
  void SetCurrencyNames(const AnsiString& value);
  int DigitalNumber() const { return digitalNumber_; }
  void SetDigitalNumber(int value);
  int DecimalNumber() const { return decimalNumber_; }
  void SetDecimalNumber(int value);
  bool FixColWidth() const { return fixColWidth_; }
  void SetFixColWidth(bool value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int value);
  vcl::TColor GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(vcl::TColor value);
  vcl::TColor KilobitSeparatorColor() const { return kilobitColor_; }
  void SetKilobitSeparatorColor(vcl::TColor value);
  vcl::TColor DecimalSeparatorColor() const { return decimalColor_; }
  void SetDecimalSeparatorColor(vcl::TColor value);
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value);
  bool ColorUseGridCellColor() const { return useCellColor_; }
  void SetColorUseGridCellColor(bool value);
  // Setting the font measures it again.
  vcl::TFont* CurrencyFont() const { return currencyFont_.get(); }
  void SetCurrencyFont(const vcl::TFont* value);
  vcl::TFont* NegativeFont() const { return negativeFont_.get(); }
  void SetNegativeFont(const vcl::TFont* value);
  bool ShowNegativeFont() const { return showNegativeFont_; }
  void SetShowNegativeFont(bool value);
  vcl::TColor NegativeColor() const { return negativeColor_; }
  void SetNegativeColor(vcl::TColor value);
  bool ShowNegativeColor() const { return showNegativeColor_; }
  void SetShowNegativeColor(bool value);
  bool ShowNegativeSign() const { return showNegativeSign_; }
  void SetShowNegativeSign(bool value);
  const AnsiString& CurrencySymbol() const { return symbol_; }
  void SetCurrencySymbol(const AnsiString& value);
  bool CurrencySymbolAligned() const { return symbolAligned_; }
  void SetCurrencySymbolAligned(bool value);
  bool ZeroEmpty() const { return zeroEmpty_; }
  void SetZeroEmpty(bool value);
  vcl::TTextLayout TextLayout() const { return textLayout_; }
  void SetTextLayout(vcl::TTextLayout value);
  // Stored settings.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  double Value() const { return value_; }
  void SetValue(double value);
  vcl::TNotifyEvent OnChange;

  // Measured in the currency font.
  int ENGWidth() const { return engWidth_; }
  int ENGHeight() const { return engHeight_; }
  int CHNWidth() const { return chnWidth_; }
  int CHNHeight() const { return chnHeight_; }

  // The decimals of a listed field (the entry's number, else DecimalNumber);
  // false when the field is not listed.
  bool FindCurrencyField(const AnsiString& fieldName, int& decimals) const;
  // The boxes of a cell width W for the amount with d decimals.
  TLedgerLayout Layout(int width, int decimals, double amount) const;
  // Draws the field's ledger cell when enabled and the field is listed;
  // true when it did. cellColor is the colour the grid chose for the cell.
  bool DrawCell(vcl::TCanvas& canvas, const vcl::TRect& rect, const AnsiString& fieldName, double amount,
                vcl::TColor cellColor, int gridLineWidth = 1);

 private:
  void Changed();
  void Measure();
  bool enabled_ = false;
  AnsiString names_ = ";;";
  int digitalNumber_ = 10;
  int decimalNumber_ = 2;
  bool fixColWidth_ = true;
  int gridLineWidth_ = 1;
  vcl::TColor gridLineColor_ = 0xC0C0C0;
  vcl::TColor kilobitColor_ = 0x8000;
  vcl::TColor decimalColor_ = 0xFF;
  vcl::TColor color_ = 0xFFFFFF;
  bool useCellColor_ = true;
  std::unique_ptr<vcl::TFont> currencyFont_;
  std::unique_ptr<vcl::TFont> negativeFont_;
  bool showNegativeFont_ = false;
  vcl::TColor negativeColor_ = 0xFF;
  bool showNegativeColor_ = false;
  bool showNegativeSign_ = true;
  AnsiString symbol_;
  bool symbolAligned_ = false;
  bool zeroEmpty_ = false;
  vcl::TTextLayout textLayout_ = vcl::tlCenter;
  int maxLength_ = 18;
  double value_ = 0;
  int engWidth_ = 0, engHeight_ = 0, chnWidth_ = 0, chnHeight_ = 0;
};

}  // namespace dizo
