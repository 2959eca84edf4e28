// What a data module asks of the document window that owns it: the
// code-page conversion of string and memo values, the localised texts of
// its language package, the required-field check before posting and the
// record-changed hook after scrolling. The document form implements it; a
// data module whose owner does not converts nothing and uses the built-in
// texts.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

class IDataModuleOwner {
 public:
  virtual ~IDataModuleOwner() = default;

  // A stored value for display, and a typed text for storing (GB/Big5 by
  // the window's data mode).
  virtual AnsiString ConvertToUI(const AnsiString& Text) = 0;
  virtual AnsiString ConvertToDB(const AnsiString& Text) = 0;
  // The text of Key in Section of the window's language package, Default
  // (a built-in GB text) converted for the interface when it has none.
  virtual AnsiString GetLangMessage(const AnsiString& Section, const AnsiString& Key,
                                    const AnsiString& Default) = 0;
  // Runs before a record is posted; raises to keep the record in its state.
  virtual void CheckRequiredFields(vcl::TDataSet* DataSet) {}
  // Runs after the current record changed.
  virtual void RecordChanged(vcl::TDataSet* DataSet) {}
  // The window's language type ("CHS", "CHT", "ENG"; empty when unknown).
  // Edition 5.0 labels the head's system columns by it.
  virtual AnsiString WindowLanguageType() const { return AnsiString(); }
};

}  // namespace dizo
