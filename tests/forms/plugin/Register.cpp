// The test program's start-up: its window is the library's main form class.
#include "host/MTCtrller.h"
#include "tests/forms/plugin/frmRadicalTest.h"

namespace {
const bool registered = (dizo::frmRadicalClass = dizo::test::TfrmRadicalTest::StaticClass(), true);
}
