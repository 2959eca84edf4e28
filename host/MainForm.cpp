// The library's main block: the dialogs the document windows reach through
// registered functions, and the program's document window as the main form
// class the controller creates. Edition 5.0's window is not part of the
// library yet; its controller reports the missing class.
#include "host/MTCtrller.h"

#if EDITION != 50
#include "dialogs/DialogRegistration.h"
#include "module/frmDizo27.h"

namespace {
const bool registered =
    (dizo::RegisterDocumentDialogs(), dizo::frmRadicalClass = dizo::TfrmDizo27::StaticClass(), true);
}
#endif
