// Text drawn with its TABs expanded to tab stops.
#include <algorithm>

#include "platform/vcl/Graphics.h"

namespace vcl {

namespace {

// Picks where a tab at x ends. A single positive entry is a repeating interval, while several
// entries are separate stops measured from tabOrigin.
int NextTabStop(HDC dc, int x, int tabPositions, const int* tabs, int tabOrigin) {
  int interval = tabPositions == 1 && tabs != nullptr && tabs[0] > 0 ? tabs[0] : 0;
  if (tabPositions > 1 && tabs != nullptr) {
    // Takes the first match in array order, so the stops must ascend to give the nearest one. Past
    // the last stop a tab is as wide as a space.
    for (int i = 0; i < tabPositions; ++i)
      if (tabOrigin + tabs[i] > x) return tabOrigin + tabs[i];
    return x + dc->TextWidth(" ");
  }
  if (interval == 0) interval = std::max(1, 8 * AverageCharWidth(dc));
  // The + 1 moves text already on a stop to the next one: with interval 40 and origin 0, x = 39
  // gives 40 and x = 40 gives 80.
  return tabOrigin + ((x - tabOrigin) / interval + 1) * interval;
}

// Draws (when draw) or measures the text; the extent as TabbedTextOut gives it.
DWORD Tabbed(HDC dc, bool draw, int x, int y, const AnsiString& text, int count, int tabPositions,
             const int* tabs, int tabOrigin) {
  if (dc == nullptr) return 0;
  std::string_view t = text;
  // A negative count takes the whole text, and one beyond its end has no effect.
  if (count >= 0 && size_t(count) < t.size()) t = t.substr(0, size_t(count));
  int height = dc->TextHeight("Wg");
  int at = x;
  size_t start = 0;
  while (true) {
    size_t tab = t.find('\t', start);
    AnsiString piece(t.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (!piece.empty()) {
      if (draw) dc->TextOut(at, y, piece);
      at += dc->TextWidth(piece);
    }
    if (tab == std::string_view::npos) break;
    int next = NextTabStop(dc, at, tabPositions, tabs, tabOrigin);
    // The pieces do not cover the gap a tab leaves, so it is filled here unless the brush is
    // clear.
    if (draw && dc->Brush()->Style() != bsClear) dc->FillRect(Rect(at, y, next, y + height));
    at = next;
    start = tab + 1;
  }
  if (draw) dc->SetPenPos({at, y});
  // Width goes in the low word and height in the high word: 100 by 16 gives 0x00100064.
  return DWORD(Word(std::clamp(at - x, 0, 0xFFFF))) | (DWORD(Word(std::clamp(height, 0, 0xFFFF))) << 16);
}

}  // namespace

int AverageCharWidth(HDC dc) { return dc != nullptr ? std::max(1, dc->TextWidth("x")) : 1; }

DWORD TabbedTextOut(HDC dc, int x, int y, const AnsiString& text, int count, int tabPositions,
                    const int* tabs, int tabOrigin) {
  return Tabbed(dc, true, x, y, text, count, tabPositions, tabs, tabOrigin);
}

DWORD GetTabbedTextExtent(HDC dc, const AnsiString& text, int count, int tabPositions, const int* tabs) {
  return Tabbed(dc, false, 0, 0, text, count, tabPositions, tabs, 0);
}

}  // namespace vcl
