// The colour filter dialog as the document windows see it: the window
// creates it once with its head grid's colour conditions, shows it for each
// colour query and reads back whether colour management stays on. The
// dialog lives in dialogs/ and registers its factory at load; without a
// registered factory the windows have no colour filter dialog.
#pragma once

#include <functional>

namespace vcl {
class TComponent;
}

namespace dizo {

class TColorConditions;

class IColorFilterDialog {
 public:
  virtual ~IColorFilterDialog() = default;
  // Shows the conditions (checked by their Selected flags) modally; the
  // list is enabled only with ColorManage. On OK the dialog's choice is
  // copied back into Conditions and the result is true; otherwise
  // Conditions stay as they were.
  virtual bool Execute(bool ColorManage, TColorConditions* Conditions) = 0;
  // Whether colour management stays on (the flag of the last Execute).
  virtual bool GetColorManage() = 0;
  // The dialog as a component of its owner window (owned by it).
  virtual vcl::TComponent* Component() = 0;
};

// Makes the dialog owned by Owner with its own copy of Conditions (the
// returned pointer is not owning).
using TColorFilterDialogFactory =
    std::function<IColorFilterDialog*(vcl::TComponent* Owner, const TColorConditions* Conditions)>;

// Registers the factory; an empty function unregisters.
void RegisterColorFilterDialogFactory(TColorFilterDialogFactory Factory);
// A new dialog owned by Owner, or nullptr without a registered factory.
IColorFilterDialog* CreateColorFilterDialog(vcl::TComponent* Owner, const TColorConditions* Conditions);

}  // namespace dizo
