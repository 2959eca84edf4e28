/*
 * Draws an amount as a ledger cell, a row of boxes parted by vertical lines. DrawCell is the
 * entry: it asks FindCurrencyField whether the field is listed and with how many decimals, has
 * Layout work out boxes, line colours and characters without a canvas, and then paints them. With
 * fixed box widths Layout relies on the digit width that Measure takes from the currency font, so
 * that font's change handler measures again before it raises OnChange. The setters of plain values
 * raise OnChange only when the stored value really changes.
 */
#include "controls/CurrencyStyle.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TCurrencyStyle)

VCL_PUBLISHED(TCurrencyStyle) {
  Prop("_Enabled", &TCurrencyStyle::Enabled, &TCurrencyStyle::SetEnabled);
  Prop("CurrencyNames", &TCurrencyStyle::CurrencyNames, &TCurrencyStyle::SetCurrencyNames);
  Prop("DigitalNumber", &TCurrencyStyle::DigitalNumber, &TCurrencyStyle::SetDigitalNumber);
  Prop("DecimalNumber", &TCurrencyStyle::DecimalNumber, &TCurrencyStyle::SetDecimalNumber);
  Prop("FixColWidth", &TCurrencyStyle::FixColWidth, &TCurrencyStyle::SetFixColWidth);
  Prop("GridLineWidth", &TCurrencyStyle::GridLineWidth, &TCurrencyStyle::SetGridLineWidth);
  Prop("GridLineColor", &TCurrencyStyle::GridLineColor, &TCurrencyStyle::SetGridLineColor, "TColor");
  Prop("KilobitSeparatorColor", &TCurrencyStyle::KilobitSeparatorColor,
       &TCurrencyStyle::SetKilobitSeparatorColor, "TColor");
  Prop("DecimalSeparatorColor", &TCurrencyStyle::DecimalSeparatorColor,
       &TCurrencyStyle::SetDecimalSeparatorColor, "TColor");
  Prop("Color", &TCurrencyStyle::Color, &TCurrencyStyle::SetColor, "TColor");
  Prop("ColorUseGridCellColor", &TCurrencyStyle::ColorUseGridCellColor,
       &TCurrencyStyle::SetColorUseGridCellColor);
  Prop(
      "CurrencyFont", [](TCurrencyStyle& s) { return s.CurrencyFont(); },
      [](TCurrencyStyle& s, TFont* f) { s.SetCurrencyFont(f); });
  Prop(
      "NegativeFont", [](TCurrencyStyle& s) { return s.NegativeFont(); },
      [](TCurrencyStyle& s, TFont* f) { s.SetNegativeFont(f); });
  Prop("ShowNegativeFont", &TCurrencyStyle::ShowNegativeFont, &TCurrencyStyle::SetShowNegativeFont);
  Prop("NegativeColor", &TCurrencyStyle::NegativeColor, &TCurrencyStyle::SetNegativeColor, "TColor");
  Prop("ShowNegativeColor", &TCurrencyStyle::ShowNegativeColor, &TCurrencyStyle::SetShowNegativeColor);
  Prop("ShowNegativeSign", &TCurrencyStyle::ShowNegativeSign, &TCurrencyStyle::SetShowNegativeSign);
  Prop("CurrencySymbol", &TCurrencyStyle::CurrencySymbol, &TCurrencyStyle::SetCurrencySymbol);
  Prop("CurrencySymbolAligned", &TCurrencyStyle::CurrencySymbolAligned,
       &TCurrencyStyle::SetCurrencySymbolAligned);
  Prop("ZeroEmpty", &TCurrencyStyle::ZeroEmpty, &TCurrencyStyle::SetZeroEmpty);
  Prop("TextLayout", &TCurrencyStyle::TextLayout, &TCurrencyStyle::SetTextLayout);
  Prop("MaxLength", &TCurrencyStyle::MaxLength, &TCurrencyStyle::SetMaxLength);
  Prop("Value", &TCurrencyStyle::Value, &TCurrencyStyle::SetValue);
  // The measured sizes have no setter; they follow from the currency font alone.
  Prop("CHNWidth", &TCurrencyStyle::CHNWidth);
  Prop("ENGWidth", &TCurrencyStyle::ENGWidth);
  Prop("CHNHeight", &TCurrencyStyle::CHNHeight);
  Prop("ENGHeight", &TCurrencyStyle::ENGHeight);
  Prop("OnChange", &TCurrencyStyle::OnChange);
}

namespace {
// Decimals beyond what a double holds would only draw noise.
constexpr int kMaxDecimals = 15;
}  // namespace

TCurrencyStyle::TCurrencyStyle()
    : currencyFont_(std::make_unique<TFont>()), negativeFont_(std::make_unique<TFont>()) {
  // Coloured before the handlers are attached, so construction raises no change.
  negativeFont_->SetColor(clRed);
  // Sizes are measured first, so a listener that lays out cells in OnChange already gets the new
  // digit width.
  currencyFont_->OnChange = TNotifyEvent::Function([this](TObject*) {
    Measure();
    Changed();
  });
  negativeFont_->OnChange = TNotifyEvent::Function([this](TObject*) { Changed(); });
  Measure();
}

// Both handlers capture this, so they are detached before the fonts go down with the other
// members.
TCurrencyStyle::~TCurrencyStyle() {
  currencyFont_->OnChange = nullptr;
  negativeFont_->OnChange = nullptr;
}

// Copies the fields directly instead of through the setters, which would raise OnChange for each
// one while the object is half copied. The fonts come last, so their handlers run when the plain
// settings are complete. The listener in OnChange is not copied and stays with its object.
void TCurrencyStyle::Assign(const TPersistent* source) {
  const auto* s = dynamic_cast<const TCurrencyStyle*>(source);
  if (s == nullptr) return TPersistent::Assign(source);
  enabled_ = s->enabled_;
  names_ = s->names_;
  digitalNumber_ = s->digitalNumber_;
  decimalNumber_ = s->decimalNumber_;
  fixColWidth_ = s->fixColWidth_;
  gridLineWidth_ = s->gridLineWidth_;
  gridLineColor_ = s->gridLineColor_;
  kilobitColor_ = s->kilobitColor_;
  decimalColor_ = s->decimalColor_;
  color_ = s->color_;
  useCellColor_ = s->useCellColor_;
  showNegativeFont_ = s->showNegativeFont_;
  negativeColor_ = s->negativeColor_;
  showNegativeColor_ = s->showNegativeColor_;
  showNegativeSign_ = s->showNegativeSign_;
  symbol_ = s->symbol_;
  symbolAligned_ = s->symbolAligned_;
  zeroEmpty_ = s->zeroEmpty_;
  textLayout_ = s->textLayout_;
  maxLength_ = s->maxLength_;
  value_ = s->value_;
  negativeFont_->Assign(s->negativeFont_.get());
  currencyFont_->Assign(s->currencyFont_.get());  // measures and tells
}

void TCurrencyStyle::Changed() {
  if (OnChange) OnChange(this);
}

// Uses a canvas of its own, so the sizes don't depend on the state of the one being painted. Only
// the width of "0" enters Layout; DrawCell measures text height itself, because it may draw in the
// negative font.
void TCurrencyStyle::Measure() {
  TCanvas c;
  c.Font()->Assign(currencyFont_.get());
  engWidth_ = c.TextWidth("0");
  engHeight_ = c.TextHeight("09");
  chnWidth_ = c.TextWidth("分");
  chnHeight_ = c.TextHeight("分");
}

// Takes the value by the member's own type, which suits numbers, flags and enums. The strings,
// passed by reference, and the numbers that need a limit have setters written out below.
#define DIZO_STYLE_SETTER(Name, member)               \
  void TCurrencyStyle::Name(decltype(member) value) { \
    if (member == value) return;                      \
    member = value;                                   \
    Changed();                                        \
  }

DIZO_STYLE_SETTER(SetEnabled, enabled_)
DIZO_STYLE_SETTER(SetFixColWidth, fixColWidth_)
DIZO_STYLE_SETTER(SetGridLineColor, gridLineColor_)
DIZO_STYLE_SETTER(SetKilobitSeparatorColor, kilobitColor_)
DIZO_STYLE_SETTER(SetDecimalSeparatorColor, decimalColor_)
DIZO_STYLE_SETTER(SetColor, color_)
DIZO_STYLE_SETTER(SetColorUseGridCellColor, useCellColor_)
DIZO_STYLE_SETTER(SetShowNegativeFont, showNegativeFont_)
DIZO_STYLE_SETTER(SetNegativeColor, negativeColor_)
DIZO_STYLE_SETTER(SetShowNegativeColor, showNegativeColor_)
DIZO_STYLE_SETTER(SetShowNegativeSign, showNegativeSign_)
DIZO_STYLE_SETTER(SetCurrencySymbolAligned, symbolAligned_)
DIZO_STYLE_SETTER(SetZeroEmpty, zeroEmpty_)
DIZO_STYLE_SETTER(SetTextLayout, textLayout_)
DIZO_STYLE_SETTER(SetMaxLength, maxLength_)
DIZO_STYLE_SETTER(SetValue, value_)

void TCurrencyStyle::SetCurrencyNames(const AnsiString& value) {
  if (names_ == value) return;
  names_ = value;
  Changed();
}

void TCurrencyStyle::SetCurrencySymbol(const AnsiString& value) {
  if (symbol_ == value) return;
  symbol_ = value;
  Changed();
}

void TCurrencyStyle::SetDigitalNumber(int value) {
  value = std::max(0, value);
  if (digitalNumber_ == value) return;
  digitalNumber_ = value;
  Changed();
}

void TCurrencyStyle::SetDecimalNumber(int value) {
  // Limited before the comparison, so setting 20 while 15 is stored counts as no change.
  value = std::clamp(value, 0, kMaxDecimals);
  if (decimalNumber_ == value) return;
  decimalNumber_ = value;
  Changed();
}

void TCurrencyStyle::SetGridLineWidth(int value) {
  value = std::max(0, value);
  if (gridLineWidth_ == value) return;
  gridLineWidth_ = value;
  Changed();
}

// Copies into the owned font, so the pointer CurrencyFont() returned and the attached handler stay
// valid. Null is ignored.
void TCurrencyStyle::SetCurrencyFont(const TFont* value) {
  if (value != nullptr) currencyFont_->Assign(value);
}

void TCurrencyStyle::SetNegativeFont(const TFont* value) {
  if (value != nullptr) negativeFont_->Assign(value);
}

// Walks the entries and stops at the first whose name matches without regard to case. With
// "Price=4;Qty", Price gives 4 and Qty gives DecimalNumber, as does a number that can't be read.
// When nothing matches, decimals is left untouched.
bool TCurrencyStyle::FindCurrencyField(const AnsiString& fieldName, int& decimals) const {
  if (fieldName.empty()) return false;
  size_t start = 0;
  while (start <= names_.size()) {
    size_t end = names_.find_first_of(";\r\n", start);
    if (end == AnsiString::npos) end = names_.size();
    AnsiString entry = Trim(std::string_view(names_).substr(start, end - start));
    // After the last entry this is one past the size, which ends the loop.
    start = end + 1;
    // Doubled separators, and the gap inside a CR LF pair, yield empty entries.
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    AnsiString name = Trim(std::string_view(entry).substr(0, eq));
    if (!SameText(name, fieldName)) continue;
    decimals = eq == AnsiString::npos
                   ? decimalNumber_
                   : StrToIntDef(Trim(std::string_view(entry).substr(eq + 1)), decimalNumber_);
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    return true;
  }
  return false;
}

// Works out the cell from the right edge, where the last digit belongs. A width or box count too
// small for one box gives an empty layout with Count 0.
TLedgerLayout TCurrencyStyle::Layout(int width, int decimals, double amount) const {
  TLedgerLayout L;
  int line = gridLineWidth_;
  int count, box;
  if (fixColWidth_) {
    // With a digit 7 wide and lines of 1, a box is 8 and a cell of 100 holds 100 / 9 = 11 boxes.
    box = engWidth_ + 1;
    count = width / (line + box);
  } else {
    count = digitalNumber_;
    box = count > 0 ? (width - line * (count - 1)) / count : 0;
  }
  if (count < 1 || box < 1) return L;
  L.Count = count;
  L.BoxWidth = box;
  // The first box absorbs the rounding remainder, so the last one ends exactly at the cell's edge.
  // In the example it is 100 - 10 * 9 = 10 wide, box 1 starts at 11, and box 10 starts at 92 and
  // ends at 100.
  L.FirstWidth = width - (count - 1) * (box + line);
  L.Left.resize(size_t(count));
  for (int k = 1; k < count; ++k) L.Left[size_t(k)] = L.FirstWidth + line + (k - 1) * (box + line);
  int d = std::clamp(decimals, 0, kMaxDecimals);
  int decimalLine = count - d;
  L.LineColors.assign(size_t(count), gridLineColor_);
  for (int j = 1; j < count; ++j) {
    if (d > 0 && j == decimalLine)
      L.LineColors[size_t(j)] = decimalColor_;
    else if (j < decimalLine && (decimalLine - j) % 3 == 0)
      L.LineColors[size_t(j)] = kilobitColor_;
  }
  L.Chars.assign(size_t(count), AnsiString());
  if (zeroEmpty_ && amount == 0) return L;

  // One box stays free for a currency symbol.
  AnsiString digits;
  if (std::isfinite(amount)) {
    AnsiString pattern = d > 0 ? "0." + AnsiString(size_t(d), '0') : AnsiString("0");
    AnsiString text = FormatFloat(pattern, showNegativeSign_ ? amount : std::fabs(amount));
    // The separators are dropped because the coloured line marks the decimals: 1234.5 with 2
    // decimals becomes "123450". A minus sign is kept and takes a box like a digit.
    for (char ch : text)
      if (ch != '.' && ch != ',') digits += ch;
  }
  // An infinite or NaN amount, or one with too many digits, fills the whole row with "#" rather
  // than showing a truncated number.
  if (digits.empty() || int(digits.size()) > count - 1) digits = AnsiString(size_t(count), '#');
  int first = count - int(digits.size());
  for (size_t i = 0; i < digits.size(); ++i) L.Chars[size_t(first) + i] = AnsiString(1, digits[i]);
  if (!symbol_.empty()) {
    // Either the first box or the one just before the digits: "123450" in 11 boxes starts at 5, so
    // the symbol goes to 4. After an overflow first is 0 and no symbol is placed.
    int at = symbolAligned_ ? 0 : first - 1;
    if (at >= 0 && at < first) L.Chars[size_t(at)] = symbol_;
  }
  return L;
}

bool TCurrencyStyle::DrawCell(TCanvas& c, const TRect& rect, const AnsiString& fieldName, double amount,
                              TColor cellColor, int gridLineWidth) {
  int decimals = 0;
  if (!enabled_ || !FindCurrencyField(fieldName, decimals)) return false;
  TLedgerLayout L = Layout(rect.Width(), decimals, amount);
  // Written without Changed(), so painting doesn't raise OnChange. DigitalNumber thus reports the
  // boxes of the last cell drawn, and it is the count used once FixColWidth is switched off.
  if (fixColWidth_) digitalNumber_ = L.Count;

  TColor savedColor = c.Brush()->Color();
  TBrushStyle savedStyle = c.Brush()->Style();
  TFont savedFont;
  savedFont.Assign(c.Font());

  bool negative = amount < 0;
  // The negative colour wins over the grid's cell colour, which wins over the style's own.
  TColor background = negative && showNegativeColor_ ? negativeColor_ : useCellColor_ ? cellColor : color_;
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(background);
  c.FillRect(rect);
  for (int j = 1; j < L.Count; ++j) {
    int x = rect.Left + L.Left[size_t(j)] - gridLineWidth_;
    c.Brush()->SetColor(L.LineColors[size_t(j)]);
    // Starts above the cell by the grid's line width, so the verticals run on across the
    // horizontal grid line between rows.
    c.FillRect(Rect(x, rect.Top - gridLineWidth, x + gridLineWidth_, rect.Bottom));
  }
  c.Font()->Assign(negative && showNegativeFont_ ? negativeFont_.get() : currencyFont_.get());
  // Measured after the font is chosen, since the negative font may differ in height.
  int digitHeight = c.TextHeight("09");
  int h = rect.Height();
  int y = rect.Top + (textLayout_ == tlTop      ? 0
                      : textLayout_ == tlBottom ? h - digitHeight
                                                : (h - digitHeight) / 2 + 1);
  // A clear brush keeps the text from painting over the background and lines.
  c.Brush()->SetStyle(bsClear);
  for (int k = 0; k < L.Count; ++k) {
    const AnsiString& ch = L.Chars[size_t(k)];
    if (ch.empty()) continue;
    int w = k == 0 ? L.FirstWidth : L.BoxWidth;
    c.TextOut(rect.Left + L.Left[size_t(k)] + (w - c.TextWidth(ch)) / 2, y, ch);
  }

  // The canvas belongs to the caller, so its font and brush are put back as they were.
  c.Font()->Assign(&savedFont);
  c.Brush()->SetColor(savedColor);
  c.Brush()->SetStyle(savedStyle);
  return true;
}

}  // namespace dizo
