/*
 * Maps palette indices to 0x00BBGGRR colours and back over one constant table stored as 0xRRGGBB.
 * The lookup swaps red and blue on its way out; the reverse search scans the table by squared RGB
 * distance.
 */
#include "platform/report/BiffPalette.h"

namespace vcl {

namespace {

// 0xRRGGBB of indices 8 .. 63.
constexpr std::uint32_t kPalette[kBiffPaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //  8 - 15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16 - 23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24 - 31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32 - 39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40 - 47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48 - 55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56 - 63
};

std::uint32_t ToBgr(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16); }

}  // namespace

std::uint32_t BiffPaletteColor(std::uint16_t index) {
  // Checked before the subtraction, which would otherwise index outside the table;
  // kBiffAutomaticColor also ends here and gives 0.
  if (index < kBiffFirstPaletteIndex || index >= kBiffFirstPaletteIndex + kBiffPaletteSize) return 0;
  return ToBgr(kPalette[index - kBiffFirstPaletteIndex]);
}

std::uint16_t NearestBiffPaletteIndex(std::uint32_t color) {
  // Red is the low byte here but the high byte in the table, hence the opposite shifts below; bits
  // above 23 are ignored.
  const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
  std::uint16_t best = kBiffFirstPaletteIndex;
  long bestDistance = -1;
  for (std::uint16_t i = 0; i < kBiffPaletteSize; ++i) {
    const std::uint32_t p = kPalette[i];
    const long dr = r - long(p >> 16), dg = g - long((p >> 8) & 0xFF), db = b - long(p & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of duplicate colours: pure blue stands at 12 and 39
    // and gives 12.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = std::uint16_t(kBiffFirstPaletteIndex + i);
    }
  }
  return best;
}

}  // namespace vcl
