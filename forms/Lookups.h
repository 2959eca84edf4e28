// The rules behind the document window's lookups, value pickers and help,
// as functions of what the window shows: the help base id of a program, the
// help context of the control under the cursor, the search text of a lookup
// and the start date of the calendar. The window's operations (TfrmRadical)
// gather the inputs and call the host through the broker.
#pragma once

#include <functional>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using vcl::AnsiString;
using vcl::TDateTime;

// The help base id of a program id: the kind from its fourth character
// ("1" for I or Q, "6" for A, "8" for M; edition 5.0 gives no help for Q),
// then "1" for I and "4" otherwise (edition 5.0 always "1"), then the id's
// last two characters. Empty when the program has no help.
AnsiString HelpBaseID(const AnsiString& ProgramID, int Edition);

// What the help context is read from: the active control of an active
// window.
struct THelpTarget {
  bool HasControl = false;    // the window is active and has an active control
  int HelpContext = 0;        // the control's own
  bool InDataGrid = false;    // the control is a data grid or inside one
  AnsiString GridField;       // that grid's selected field
  bool HasDataField = false;  // the control has a DataField property
  AnsiString DataField;
  AnsiString DataSetName;  // the dataset of the control's data source
};
// Base "0000"; the control's own non-zero help context; for a head field
// (dataset "cdsMain") Base "1" and the field name's characters 3 to 5; for a
// grid's selected field Base "2" and those characters. Edition 9.0 takes a
// field only when its third character is a digit; edition 5.0 takes a head
// field of any dataset.
AnsiString HelpContextOf(const AnsiString& Base, const THelpTarget& Target, int Edition);

// The search text of a lookup from the active edit's text: the thousands
// separators removed for a float field (edition 5.0 keeps the text).
AnsiString LookupSearchText(const AnsiString& EditText, bool FloatField, int Edition);

// The calendar's start date as YYYYMMDD: a date field's value (Today when
// it is null or zero), else the text read as YYYYMMDD (Today when it is
// blank or no date).
AnsiString CalendarStartDate(bool DateField, TDateTime Value, const AnsiString& Text, TDateTime Today);
// Whether the calendar counts years from 1911 (date layouts 4 and 5).
bool CalendarRocYears(int DateLayout);

// The value pick list the document windows show (the dialogs' library
// registers it): true and Picked set to the chosen text on OK.
class TMzForm;
using TValueArrayDialog = std::function<bool(TMzForm* Window, const vcl::Variant& Values0,
                                             const vcl::Variant& Values1, AnsiString& Picked)>;
// Registers the pick list; an empty function unregisters.
void RegisterValueArrayDialog(TValueArrayDialog Dialog);
// Shows the registered pick list; false without one.
bool RunValueArrayDialog(TMzForm* Window, const vcl::Variant& Values0, const vcl::Variant& Values1,
                         AnsiString& Picked);

// The log of the failures while writing lookup results.
inline constexpr const char* LookupLogName = "Class RadicalCF-461";

}  // namespace dizo
