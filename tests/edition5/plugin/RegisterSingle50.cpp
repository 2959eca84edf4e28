// The edition 5.0 test program's start-up: the document dialogs (the query
// dialog among them) registered, its window the library's main form class.
#include "dialogs/DialogRegistration.h"
#include "host/MTCtrller.h"
#include "tests/edition5/plugin/frmSingle50Test.h"

namespace {
const bool registered = (dizo::RegisterDocumentDialogs(),
                         dizo::frmRadicalClass = dizo::test::TfrmSingle50Test::StaticClass(), true);
}
