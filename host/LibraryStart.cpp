#include "host/LibraryStart.h"

#include "kernel/knlDataSets.h"
#include "localisation/FixWideCharCodepage.h"

namespace dizo {

namespace {

bool started = false;

// Constructed when the library is loaded, destroyed when it is unloaded.
struct TLibraryStart {
  TLibraryStart() {
    RegisterFieldClasses();
#if EDITION == 90
    InstallCodePageHooks();
#endif
    started = true;
  }
  ~TLibraryStart() {
    started = false;
#if EDITION == 90
    RemoveCodePageHooks();
#endif
    UnregisterFieldClasses();
  }
  TLibraryStart(const TLibraryStart&) = delete;
  TLibraryStart& operator=(const TLibraryStart&) = delete;
};

const TLibraryStart libraryStart;

}  // namespace

bool LibraryStarted() { return started; }

}  // namespace dizo
