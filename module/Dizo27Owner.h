// What the change-order data module asks of the main window that owns it,
// beyond the document window's hooks: the next document number, the focus
// move after numbering, the save switches a document type sets, and the
// component-line and loss-line windows that the main window keeps (their
// key rewriting, the loss-line button, the redraw of a grid column and the
// loading of loss lines from the bill of materials). Every member has the
// answer of a window that offers nothing, so that the data module also
// works under a plain owner.
#pragma once

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

class IDizo27Owner {
 public:
  virtual ~IDizo27Owner() = default;

  // The main window: the next number of the head's document type and date
  // (empty when there is none), the input focus to the control of a head
  // field, and the confirm-after-save and print-after-save switches.
  virtual void NextDocNo(AnsiString& Number) { Number.clear(); }
  virtual void FocusHeadField(const AnsiString& FieldName) {}
  virtual void SetConfirmAfterSave(bool On) {}
  virtual void SetPrintAfterSave(bool On) {}

  // The component-line window: rewrites the current body line's keys into
  // its component lines (false: there is no such window, the data module
  // does it itself), the loss-line button, and a redraw of a column of its
  // grid.
  virtual bool SyncDetailKeys() { return false; }
  virtual void SetLossButtonEnabled(bool Enabled) {}
  virtual void RedrawFootColumn(const AnsiString& FieldName) {}

  // The loss-line window: loads the loss lines of a main item and BOM
  // sequence from the bill of materials into the current component line.
  virtual void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) {}
};

}  // namespace dizo
