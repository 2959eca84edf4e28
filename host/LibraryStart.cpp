#include "host/LibraryStart.h"

#include "kernel/knlDataSets.h"

namespace dizo {

namespace {

bool started = false;

// Constructed when the library is loaded, destroyed when it is unloaded.
struct TLibraryStart {
  TLibraryStart() {
    RegisterFieldClasses();
    started = true;
  }
  ~TLibraryStart() {
    started = false;
    UnregisterFieldClasses();
  }
  TLibraryStart(const TLibraryStart&) = delete;
  TLibraryStart& operator=(const TLibraryStart&) = delete;
};

const TLibraryStart libraryStart;

}  // namespace

bool LibraryStarted() { return started; }

}  // namespace dizo
