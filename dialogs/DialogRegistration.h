// Hands the document windows the dialogs they reach through registered
// functions (forms/ cannot include dialogs/): the value pick list, the
// quick search, the query-by-example dialog, the colour filter, the options
// dialog, the sign-off dialogs, the copy dialog, the confirm-date dialog, and the exports'
// spreadsheet component and progress window (which the data modules reach).
// The plug-in's start-up calls it once.
#pragma once

namespace dizo {

void RegisterDocumentDialogs();

}  // namespace dizo
