// Registers the query-by-example dialog as the document windows' query
// dialog when the library that holds it is loaded: the plug-in links the
// dialogs whole, so that this file is in it although nothing names it.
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
