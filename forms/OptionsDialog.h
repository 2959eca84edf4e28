// The options dialog as the document windows see it: the window's options
// command shows it and, on OK, applies the chosen values to its own flags
// and data module. The dialog itself writes the changed settings to the
// server. It lives in dialogs/ and registers itself at load; without it the
// options command does nothing.
#pragma once

#include <functional>

namespace vcl {
class TComponent;
}

namespace dizo {

// The values the user chose (valid after OK).
struct TOptionValues {
  bool IsFocusPageOne = true;
  bool IsKeepOnAdd = true;
  bool IsColorManage = false;
  bool QuantityFieldAutoZero = true;
  bool QuantityFieldThousand = true;
  bool MoneyFieldAutoZero = true;
  bool MoneyFieldThousand = true;
  friend bool operator==(const TOptionValues&, const TOptionValues&) = default;
};

// Shows the dialog owned by Owner (a document window); true and Values set
// on OK, false and Values unchanged on Cancel.
using TOptionsDialog = std::function<bool(vcl::TComponent* Owner, TOptionValues& Values)>;

// Registers the dialog; an empty function unregisters.
void RegisterOptionsDialog(TOptionsDialog Dialog);
// Shows the registered dialog; false without one.
bool RunOptionsDialog(vcl::TComponent* Owner, TOptionValues& Values);

}  // namespace dizo
