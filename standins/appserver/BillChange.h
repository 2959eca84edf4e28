// What confirming a change order does to the bill of materials, and what
// unconfirming it undoes, inside the caller's write transaction.
//
// Confirming copies the bill rows (BOMMC, BOMMD, BOMMQ) of every main item
// of the change order into the copy tables (TXNMC, TXNMD, TXNMQ, keyed by
// the change order), then writes the change by its before/after columns:
//   - the bill head of TB004 takes TB005, TB006, TB008, TB009, TB019, TB020,
//     TB013, the version TB007 and the change order's TB001 to TB003 as its
//     last change;
//   - a component line without TC105 inserts a bill line at TC004; one with
//     TC105 and an empty TC005 deletes the line at TC104 with its loss rows;
//     any other updates the line at TC104 and moves it to TC004 (its loss
//     rows move with it);
//   - a loss line with TL024 "Y" deletes the loss row (TL108, TL104, TL105);
//     one without TL104 inserts (TB004, TL004, TL005, TL006, TL007, TL010);
//     any other updates that row.
// Unconfirming puts the copied rows back exactly and drops the copy.
//
// Every check that fails raises BillChangeRefused with the reason; the
// caller's transaction then rolls back, so nothing is changed.
#pragma once

#include <stdexcept>
#include <string>

#include "standins/appserver/Storage.h"

namespace appserver {

// Refused because the document or the bill is not in the state the change
// needs; the reason is a text for the user.
class BillChangeRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ChangeOrderKey {
  std::string company, type, number;  // COMPANY, TA001, TA002
};

// The bill of every main item must have the version the change order read
// (TB107); copies the bill rows and applies the change. user stamps the
// changed rows.
void ApplyBillChange(Database& db, const ChangeOrderKey& key, const std::string& user);

// The bill of every main item must still be the one this change order
// wrote (its last change and version TB007): no later change was confirmed
// over it. Puts the copied rows back and drops the copy.
void RestoreBillChange(Database& db, const ChangeOrderKey& key);

// The change counter after a change, as the client steps it: FLAG mod 999 + 1.
int NextFlag(const Variant& flag);

}  // namespace appserver
