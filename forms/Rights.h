// The rights of a document window, as pure functions: the 64-element rights
// set parsed from the user's rights text (server setting POWER_DATA), the
// command and field-group flags it gives, the record-level choice between
// the own-record, group and other-group elements, the field-group and
// SYS024 rules, the field lists and the control-enable list, and the
// command check against the host's permission bits.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/HostedForm.h"

namespace dizo {

// The rights set: elements 0..63.
class TRights {
 public:
  constexpr TRights() = default;
  bool Contains(int e) const { return e >= 0 && e < 64 && (bits_ >> e) & 1; }
  void Include(int e) {
    if (e >= 0 && e < 64) bits_ |= std::uint64_t(1) << e;
  }
  void IncludeRange(int from, int to) {
    for (int e = from; e <= to; ++e) Include(e);
  }
  bool Empty() const { return bits_ == 0; }
  std::uint64_t Bits() const { return bits_; }
  friend bool operator==(const TRights&, const TRights&) = default;

 private:
  std::uint64_t bits_ = 0;
};

// The rights set of a rights text, a comma-separated list of parts P0, P1,
// ...: for a non-empty text {0..14}, 30 and 31 from P1 and P2 ("Y" or "y"),
// 37, and the elements of the positions of P3 to P5 that are "Y" (P3
// positions 7 and 8 also "R"), compared case-sensitively; missing parts
// grant nothing. For the empty text {15..29}: pages 1 to 14 refused.
TRights RightsFromText(const AnsiString& Text);

// The flags a document window derives from its rights.
struct TCommandFlags {
  bool CanAdd = false, CanQuery = false, CanEdit = false, CanDelete = false, CanConfirm = false,
       CanUnconfirm = false, CanPrint = false, CanInvalidate = false, CanSignOff = false;
  bool Group1Edit = false, Group2Edit = false, Group1ReadOnly = false, Group2ReadOnly = false;
  friend bool operator==(const TCommandFlags&, const TCommandFlags&) = default;
};

// The flags of the rights set. With record-level rights (element 31) the
// edit, delete, confirm, unconfirm and invalidate flags keep what the
// record-level rights gave them; without, the own-record elements decide.
void ComputeCommandFlags(const TRights& Rights, TCommandFlags& Flags);

// Whose record the current head record is, for record-level rights.
enum class TRecordOwner { Own, Group, Other };
// Own when the creator is the user; a record without creator counts as
// another user's. Group when the record's group, in single or in double
// quotes, occurs in the group list (a bare name does not match).
TRecordOwner RecordOwner(const AnsiString& Creator, const AnsiString& RecordGroup, const AnsiString& UserID,
                         const AnsiString& GroupList);
// The edit, delete, confirm, unconfirm and invalidate flags for a record of
// that owner: elements 38-41 and 45, 47-50 and 52, or 54-57 and 59.
void ApplyRecordRights(const TRights& Rights, TRecordOwner Owner, TCommandFlags& Flags);

// What the rights make of a field group (1 or 2): read-only (element 34 or
// 35), else disabled without the edit element (32 or 33), else unchanged.
enum class TFieldAccess { Unchanged, ReadOnly, Disabled };
TFieldAccess FieldGroupAccess(const TRights& Rights, int Group);

// The system field groups the system value SYS024 switches off: "1" both,
// "2" the second, "3" the first, any other value none.
struct TSysFieldGroupsOff {
  bool Group1 = false, Group2 = false;
  friend bool operator==(const TSysFieldGroupsOff&, const TSysFieldGroupsOff&) = default;
};
TSysFieldGroupsOff SysFieldGroupsOff(const AnsiString& Sys024);

// A field list: entries separated by ";", each a dataset name, ":" and
// field names separated by ",". Names are trimmed; empty names and
// entries without a dataset name are left out.
struct TFieldListEntry {
  AnsiString DataSet;
  std::vector<AnsiString> Fields;
  friend bool operator==(const TFieldListEntry&, const TFieldListEntry&) = default;
};
std::vector<TFieldListEntry> ParseFieldList(const AnsiString& List);

// The control-enable list: items "name=value" separated by ";"; an item
// with an empty name is left out; only the value "Y" enables.
struct TControlEnableItem {
  AnsiString Name;
  bool Enabled = false;
  friend bool operator==(const TControlEnableItem&, const TControlEnableItem&) = default;
};
std::vector<TControlEnableItem> ParseControlEnableList(const AnsiString& List);

// The document commands the host's permission bits narrow.
enum class TDocCommand { Add, Edit, Query, Delete, Print, Confirm, Unconfirm, Invalidate };
// The command's bit of the Permissions word (pmAdd ... pmInvalidate).
Word PermissionBit(TDocCommand Command);
// The command's flag.
bool CommandFlag(const TCommandFlags& Flags, TDocCommand Command);
// A command is allowed when both its flag and its permission bit allow it.
bool CommandAllowed(const TCommandFlags& Flags, Word Permissions, TDocCommand Command);

}  // namespace dizo
