// The numbered button images of the glyph library "ButtonGlyphs.so". The
// library is loaded by its full path from the program's folder (or from the
// folder set here), never through the loader's search path, and stays
// loaded while that folder is in use.
#pragma once

#include "platform/vcl/Graphics.h"

namespace vcl {

// The library's file name.
extern const char* const GlyphLibraryName;
// The folder to load the library from; empty: the program's folder.
void SetGlyphLibraryFolder(const AnsiString& folder);
// The full path the library is loaded from.
AnsiString GlyphLibraryPath();

// The highest image number; 0 when the library cannot be loaded.
int GetMaxBmpID();
// Loads image id into bitmap (transparent, its colour the bottom-left
// pixel); false, leaving the bitmap alone, when the library is missing, it
// has no image of that number or the image is not a valid picture.
bool LoadBmp(TBitmap* bitmap, int id);

}  // namespace vcl
