// The library's main block: the dialogs the document windows reach through
// registered functions, and the program's document window as the main form
// class the controller creates.
#include "host/MTCtrller.h"
#include "dialogs/DialogRegistration.h"
#include "module/frmDizo27.h"

namespace {
const bool registered =
    (dizo::RegisterDocumentDialogs(), dizo::frmRadicalClass = dizo::TfrmDizo27::StaticClass(), true);
}
