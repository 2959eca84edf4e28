// Hands the document windows the dialogs they reach through registered
// functions (forms/ cannot include dialogs/): the value pick list and the
// quick search. The plug-in's start-up calls it once.
#pragma once

namespace dizo {

void RegisterDocumentDialogs();

}  // namespace dizo
