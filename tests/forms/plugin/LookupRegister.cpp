// The lookups test program's start-up: its window is the library's main
// form class.
#include "host/MTCtrller.h"
#include "tests/forms/plugin/frmLookupTest.h"

namespace {
const bool registered = (dizo::frmRadicalClass = dizo::test::TfrmLookupTest::StaticClass(), true);
}
