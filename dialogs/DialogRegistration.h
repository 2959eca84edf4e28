// Hands the document windows the dialogs they reach through registered
// functions (forms/ cannot include dialogs/): the value pick list, the
// quick search and the sign-off dialogs. The plug-in's start-up calls it once.
#pragma once

namespace dizo {

void RegisterDocumentDialogs();

}  // namespace dizo
