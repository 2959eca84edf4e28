// The sign-off dialogs as the document windows see them: the send dialog
// (urgency and the person responsible) and the status grid of a document's
// sign-off steps. They live in dialogs/ and register themselves at load;
// without them the windows send with their defaults and show no grid.
#pragma once

#include <functional>

#include "platform/rtl/Variant.h"

namespace dizo {

class TMzForm;

// True and Result := [urgency, person id] when the dialog closed with OK.
using TSendSignOffDialog = std::function<bool(TMzForm* Window, vcl::Variant& Result)>;
// Shows the rows (arrays of ten values; the last element blank) modally.
using TSignOffStatusDialog = std::function<void(const vcl::Variant& Rows)>;

// Registers the dialogs; empty functions unregister.
void RegisterSignOffDialogs(TSendSignOffDialog Send, TSignOffStatusDialog Status);
// The registered send dialog; false (Result untouched) without one.
bool RunSendSignOffDialog(TMzForm* Window, vcl::Variant& Result);
// The registered status grid; false without one.
bool RunSignOffStatusDialog(const vcl::Variant& Rows);

}  // namespace dizo
