// The glyph library "ButtonGlyphs.so": the program's numbered button images
// (PNG, 16 pixels high; a two-picture glyph is twice as wide). The program
// loads it by explicit path from its own folder.
//
//   GetMaxBmpID()                  the highest image number
//   LoadBmp(id, &data, &size)      1 and the image's PNG bytes (owned by the
//                                  library) for a number it holds, else 0
//                                  with data null and size 0
#pragma once

#include <cstddef>

#define BUTTONGLYPHS_EXPORT extern "C" __attribute__((visibility("default")))

BUTTONGLYPHS_EXPORT int GetMaxBmpID();
BUTTONGLYPHS_EXPORT int LoadBmp(int id, const unsigned char** data, std::size_t* size);
