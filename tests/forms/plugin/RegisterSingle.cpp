// The single-table test program's start-up: its window is the library's
// main form class.
#include "host/MTCtrller.h"
#include "tests/forms/plugin/frmSingleTest.h"

namespace {
const bool registered = (dizo::frmRadicalClass = dizo::test::TfrmSingleTest::StaticClass(), true);
}
