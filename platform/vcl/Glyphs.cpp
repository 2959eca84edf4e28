/*
 * Fetches numbered PNG pictures out of a shared library opened at run time and hands them out as
 * bitmaps. One process-wide record holds the handle, the two entry points and the pictures already
 * decoded, all guarded by its mutex. Both queries lock it, call Ensure to have the library of the
 * current path open, and then call into that library. Setting the folder merely stores it; the
 * swap happens in the next query.
 */
#include "platform/vcl/Glyphs.h"

#include <dlfcn.h>

#include <QImage>
#include <mutex>
#include <unordered_map>

#include "CanvasDevice.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"

namespace vcl {

const char* const GlyphLibraryName = "ButtonGlyphs.so";

namespace {

using GetMaxFn = int (*)();
using LoadFn = int (*)(int, const unsigned char**, std::size_t*);

struct Library {
  std::mutex lock;
  AnsiString folder;
  AnsiString loadedPath;
  bool tried = false;
  void* handle = nullptr;
  GetMaxFn getMax = nullptr;
  LoadFn load = nullptr;
  // The pictures decoded from the loaded library, by number.
  std::unordered_map<int, QImage> decoded;

  void Unload() {
    if (handle != nullptr) dlclose(handle);
    decoded.clear();
    handle = nullptr;
    getMax = nullptr;
    load = nullptr;
    tried = false;
  }
  // Loads the library of the current path once; false when it is missing or
  // lacks its entry points.
  bool Ensure() {
    AnsiString path = PathLocked();
    // A failed attempt is remembered too: the same path answers false again without another
    // dlopen, until the path changes.
    if (tried && path == loadedPath) return handle != nullptr;
    Unload();
    tried = true;
    loadedPath = path;
    if (path.empty() || path[0] != '/') return false;  // only a full path, never a search
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    getMax = reinterpret_cast<GetMaxFn>(dlsym(handle, "GetMaxBmpID"));
    load = reinterpret_cast<LoadFn>(dlsym(handle, "LoadBmp"));
    if (getMax == nullptr || load == nullptr) {
      Unload();
      // Unload cleared the flag; without setting it again each call would retry this path.
      tried = true;
      return false;
    }
    return true;
  }
  // Reads folder without locking, so the caller must already hold lock.
  AnsiString PathLocked() const {
    AnsiString dir = folder;
    if (dir.empty() && Application != nullptr) dir = ExtractFilePath(Application->ExeName());
    if (dir.empty()) return {};
    if (dir.back() != '/') dir += '/';
    return dir + GlyphLibraryName;
  }
};

Library& TheLibrary() {
  static Library library;
  return library;
}

}  // namespace

void SetGlyphLibraryFolder(const AnsiString& folder) {
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.folder = folder;
}

AnsiString GlyphLibraryPath() {
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> guard(lib.lock);
  return lib.PathLocked();
}

int GetMaxBmpID() {
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> guard(lib.lock);
  if (!lib.Ensure()) return 0;
  int n = lib.getMax();
  return n < 0 ? 0 : n;
}

bool LoadBmp(TBitmap* bitmap, int id) {
  if (bitmap == nullptr || id <= 0) return false;
  // Declared outside the inner scope so that the lock is released before the caller's bitmap is
  // touched.
  QImage image;
  {
    Library& lib = TheLibrary();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.Ensure()) return false;
    if (auto it = lib.decoded.find(id); it != lib.decoded.end()) {
      image = it->second;
    } else {
      const unsigned char* data = nullptr;
      std::size_t size = 0;
      // Data above 1 << 24 = 16777216 bytes is refused, which also keeps the cast to int below in
      // range.
      if (lib.load(id, &data, &size) == 0 || data == nullptr || size == 0 || size > (1u << 24)) return false;
      // Decoded while the library is held: the bytes are its own. Kept while
      // the library stays loaded (shared, copied on write).
      if (!image.loadFromData(data, int(size), "PNG")) return false;
      image = image.convertToFormat(QImage::Format_RGB32);
      lib.decoded.emplace(id, image);
    }
  }
  TBitmap decoded;
  decoded.Image().image = image;
  bitmap->Assign(&decoded);
  // Follows Assign, which copies the temporary's own transparency flag.
  bitmap->SetTransparent(true);
  return true;
}

}  // namespace vcl
