// Registers the query-by-example dialog as the document windows' query
// dialog when the library that holds it is loaded. This file is linked
// whole into every program and library that links the dialogs.
#include "dialogs/MzQBE.h"

namespace dizo {
namespace {

struct TQueryDialogStart {
  TQueryDialogStart() { RegisterQueryDialogFactory(&NewQBEDialog); }
  ~TQueryDialogStart() { RegisterQueryDialogFactory(nullptr); }
  TQueryDialogStart(const TQueryDialogStart&) = delete;
  TQueryDialogStart& operator=(const TQueryDialogStart&) = delete;
};

const TQueryDialogStart queryDialogStart;

}  // namespace
}  // namespace dizo
