// What the change-order window shows, apart from the window itself: the
// lines of its drop-down lists, the controls and columns that the system
// values hide, the rows of the dialog of the item before the change and the
// key filters of its number entries. Pure functions, so that each rule is
// tested without a screen.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

// The drop-down lists: each line a display text, a tab and the stored value.
// The head's sign-off status writes "0.待处理", the browse grid's "0:待处理".
const std::vector<AnsiString>& SignOffStatusItems(bool GridColumn);
const std::vector<AnsiString>& ConfirmStateItems();   // TA007 in the browse grid
// TB004C3: edition 5.0 has feature ("F") and option ("O") items where
// 9.0 has configured ("C") ones.
const std::vector<AnsiString>& ItemAttributeItems(int Edition = 90);
const std::vector<AnsiString>& RelationItems();       // TB019
const std::vector<AnsiString>& ApprovalItems();       // TB013

// Whether a main item's attribute (TB004C3) makes its component lines
// selectable: "C" in edition 9.0, "F" (feature) or "O" (option) in 5.0.
bool IsConfiguredItem(const AnsiString& Attribute, int Edition);

// The display text of a list line (the part before the tab).
AnsiString ItemDisplayText(const AnsiString& Line);
// The sub-component relation as text: the display text of relation line
// Value - 1 ("1" to "4"); empty for any other value.
AnsiString RelationText(const AnsiString& Value);

// What the system values hide: controls of the head page by name, and
// columns by dataset and field name. Small-unit columns are either hidden
// or explicitly shown.
struct TSysValueLayout {
  std::vector<AnsiString> HiddenControls;
  std::vector<std::pair<AnsiString, AnsiString>> HiddenColumns;  // dataset, field
  std::vector<std::pair<AnsiString, AnsiString>> ShownColumns;
};
// SysValue answers a system value by name. Edition 5.0 hides the labels
// with their controls, and one value (SYS045) hides the work-order type and
// the components' process columns together.
TSysValueLayout SysValueLayout(const std::function<AnsiString(const AnsiString&)>& SysValue, int Edition = 90);

// One row of the dialog of the item before the change: the caption line
// (0 to 8 of the window's caption memo), the value, and whether the value
// goes through the user-interface conversion.
struct TValueRow {
  int CaptionLine;
  AnsiString Value;
  bool Convert;
  bool operator==(const TValueRow&) const = default;
};
// The values of the item before the change that the dialog shows.
struct TItemBefore {
  AnsiString Item;
  std::vector<AnsiString> Row;  // the item master's answer: name, spec, unit, small unit
  AnsiString Batch;             // TB108
  AnsiString Version;           // TB107
  AnsiString WorkOrderType;     // TB109
  AnsiString Relation;          // the relation text
};
// The dialog's rows in order: the small unit only with Sys024 "2", the work
// order type only with WorkOrderSys "Y" (SYS078; SYS045 in edition 5.0);
// without either the version is shown as a four-digit number. Edition 5.0
// takes the small unit from the item master's seventh value, always shows
// the version with four digits and has no relation row.
std::vector<TValueRow> ItemBeforeRows(const TItemBefore& Values, const AnsiString& WorkOrderSys,
                                      const AnsiString& Sys024, int Edition = 90);

// Key filters: only digits and Backspace (and Enter, when AllowEnter) pass.
bool DigitKeyPasses(char Key, bool AllowEnter);

}  // namespace dizo
