/*
 * Finds button images by number with a linear scan of a built-in table, whose data the caller
 * receives by pointer.
 */
#include "standins/comservers/glyphs/ButtonGlyphs.h"

#include "GlyphData.h"

int GetMaxBmpID() {
  int highest = 0;
  for (const auto& g : buttonglyphs::kGlyphs) highest = g.id > highest ? g.id : highest;
  return highest;
}

int LoadBmp(int id, const unsigned char** data, std::size_t* size) {
  if (data != nullptr) *data = nullptr;
  if (size != nullptr) *size = 0;
  // Any output given was already cleared above.
  if (data == nullptr || size == nullptr) return 0;
  for (const auto& g : buttonglyphs::kGlyphs) {
    if (g.id == id) {
      *data = g.data;
      *size = g.size;
      return 1;
    }
  }
  return 0;
}
