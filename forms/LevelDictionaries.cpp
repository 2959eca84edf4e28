// The levels of edition 5.0's local data dictionary, applied from the root
// down: each document-window class adds its level's objects after the
// inherited ones. Edition 9.0 has no local dictionary.
#include "forms/frmDouble.h"

#if EDITION == 50
#include "edition5/DD.h"
#endif

namespace dizo {

namespace {
void ApplyLevel([[maybe_unused]] TfrmRadical* window, [[maybe_unused]] const char* level) {
#if EDITION == 50
  ApplyDDObjects(window->LangType, level, window);
#endif
}
}  // namespace

void TfrmBase::ApplyLevelDictionary() {
  TfrmRadical::ApplyLevelDictionary();
  ApplyLevel(this, "Base");
}

void TfrmSingle::ApplyLevelDictionary() {
  TfrmBase::ApplyLevelDictionary();
  ApplyLevel(this, "Single");
}

void TfrmDouble::ApplyLevelDictionary() {
  TfrmSingle::ApplyLevelDictionary();
  ApplyLevel(this, "Double");
}

}  // namespace dizo
