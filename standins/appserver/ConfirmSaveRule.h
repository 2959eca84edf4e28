// The confirm stamps of a change order belong to the transaction manager
// (TxnManager.h): a save through the document provider may not set TA007 or
// TB012 to or from "Y" or "U", may not change the confirmer TA010, and
// changes nothing of a document stored as "Y" (confirmed). Invalidating
// ("V") and restoring ("N") stay saves; an invalid document is changed only
// by the save that restores it. The sign-off progress of a document ("1" to
// "6" in TA011) is the workflow's: a save may keep it or write what the
// window writes itself ("0", "N", "S"), never set it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace appserver {

// The column of a document's head table that holds its confirm state
// (nullptr for a table that is no document head).
const char* DocumentStateColumn(std::string_view table);
// The stamp columns of a table that a save must not set.
std::vector<std::string> ConfirmColumnsOf(std::string_view table);
// The column of a document's head table that holds its sign-off status
// (nullptr for a table that has none).
const char* SignOffStateColumn(std::string_view table);

// One stamp column a save writes: its stored value ("" for a new row) and
// the value the save gives it.
struct ConfirmColumnWrite {
  std::string column;
  std::string stored;
  std::string saved;
};

// Why a save may not write a row of table within a document stored in the
// state storedState ("" for a new document) to which the save gives the
// state savedState; empty when it may.
std::string ConfirmSaveRefusal(std::string_view table, std::string_view storedState,
                               std::string_view savedState, const std::vector<ConfirmColumnWrite>& writes);

}  // namespace appserver
