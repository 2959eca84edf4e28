// The two detail windows of the change-order program as its main window
// uses them: the component-line window (the lines of the current body
// line) and the loss-line window (the loss-by-quantity lines of the current
// component line). Each is made by its creation function with the main
// window as owner; a window that is not built gives nullptr.
#pragma once

#include "platform/rtl/Types.h"

namespace vcl {
class TComponent;
class TCustomForm;
}  // namespace vcl

namespace dizo {

using vcl::AnsiString;

// What the main window asks of the component-line window.
class IDizo27FootWindow {
 public:
  virtual ~IDizo27FootWindow() = default;
  // Rewrites the body line's keys into its component lines; false when the
  // window leaves that to the data module.
  virtual bool SyncDetailKeys() = 0;
  virtual void SetLossButtonEnabled(bool Enabled) = 0;
  virtual void RedrawFootColumn(const AnsiString& FieldName) = 0;
};

// What the main window asks of the loss-line window.
class IDizo27HandWindow {
 public:
  virtual ~IDizo27HandWindow() = default;
  virtual void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) = 0;
};

// The component-line window and the loss-line window of Owner (nullptr
// while the window is not part of the program).
vcl::TCustomForm* CreateDizo27FF(vcl::TComponent* Owner);
vcl::TCustomForm* CreateDIZO27HF(vcl::TComponent* Owner);

}  // namespace dizo
