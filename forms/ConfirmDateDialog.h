// The confirm-date dialog as the master-detail window sees it: made once,
// owned by the window, prepared before each confirmation and shown
// modally. It lives in dialogs/ and registers itself at load; without it a
// confirmation that asks for its date cannot be prepared.
#pragma once

#include <functional>

#include "platform/rtl/Types.h"

namespace vcl {
class TComponent;
}

namespace dizo {

struct TConfirmDateDialog {
  // A new dialog owned by Owner.
  std::function<vcl::TComponent*(vcl::TComponent* Owner)> Create;
  // Prepares it: the date (today for Mode "1", else DateText, stored
  // YYYYMMDD) and its label from ActionName. Raises when it cannot.
  std::function<void(vcl::TComponent* Dialog, const vcl::AnsiString& Mode, const vcl::AnsiString& DateText,
                     const vcl::AnsiString& ActionName)>
      Prepare;
  // Shows it modally: true on OK with Date the confirmed date (YYYYMMDD).
  std::function<bool(vcl::TComponent* Dialog, vcl::AnsiString& Date)> Execute;
};

// Registers the dialog; an empty one unregisters.
void RegisterConfirmDateDialog(TConfirmDateDialog Dialog);
// The registered dialog's operations. Create gives nullptr and Prepare
// raises EComponentError without a registered dialog or for no dialog;
// Execute gives false then.
vcl::TComponent* CreateConfirmDateDialog(vcl::TComponent* Owner);
void PrepareConfirmDateDialog(vcl::TComponent* Dialog, const vcl::AnsiString& Mode,
                              const vcl::AnsiString& DateText, const vcl::AnsiString& ActionName);
bool ExecuteConfirmDateDialog(vcl::TComponent* Dialog, vcl::AnsiString& Date);

}  // namespace dizo
