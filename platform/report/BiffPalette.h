// The default colour palette of BIFF8 workbooks: indices 8 to 63 (the
// spreadsheet's colour indices 1 to 56 plus 7), as a workbook without a
// PALETTE record uses them. Colours are given as the platform's TColor
// values, 0x00BBGGRR (255 is red).
#pragma once

#include <cstdint>

namespace vcl {

constexpr std::uint16_t kBiffFirstPaletteIndex = 8;
constexpr std::uint16_t kBiffPaletteSize = 56;
// The font colour "automatic" (the window text colour).
constexpr std::uint16_t kBiffAutomaticColor = 0x7FFF;

// The colour of palette index 8 .. 63; 0 (black) for any other index.
std::uint32_t BiffPaletteColor(std::uint16_t index);
// The palette index (8 .. 63) whose colour lies nearest to color (0x00BBGGRR),
// the lowest index of equally near ones.
std::uint16_t NearestBiffPaletteIndex(std::uint32_t color);

}  // namespace vcl
