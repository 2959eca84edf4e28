/*
 * Turns a user's rights text into a set of numbered elements and derives from it what commands and
 * field groups may do. RightsFromText builds the set, ComputeCommandFlags fills the flags from it,
 * and ApplyRecordRights refills the five record flags once RecordOwner has classed a record.
 * CommandAllowed then joins a flag with a permission mask. Separate parsers read the field and
 * control lists. Nothing here keeps state between calls.
 */
#include "forms/Rights.h"

#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// Text cut at every Separator; an empty text gives one empty piece.
std::vector<AnsiString> SplitAt(const AnsiString& Text, char Separator) {
  std::vector<AnsiString> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = Text.find(Separator, start);
    // Adjacent separators give empty pieces: "A,,B" yields three, so later parts keep their index.
    pieces.push_back(Text.substr(start, at == AnsiString::npos ? AnsiString::npos : at - start));
    if (at == AnsiString::npos) return pieces;
    start = at + 1;
  }
}

// Part N (0-based) of the parts; empty when the text has none.
AnsiString PartOf(const std::vector<AnsiString>& parts, size_t n) { return n < parts.size() ? parts[n] : ""; }
// Position (1-based) of a part is the character C.
bool At(const AnsiString& part, size_t position, char c) {
  return position >= 1 && position <= part.size() && part[position - 1] == c;
}
bool IsYes(const AnsiString& part) { return part == "Y" || part == "y"; }

}  // namespace

TRights RightsFromText(const AnsiString& Text) {
  TRights r;
  if (Text.empty()) {
    // Without a text only 15 to 29 are set. ComputeCommandFlags tests none of these, so the flags
    // it computes are all false.
    r.IncludeRange(15, 29);
    return r;
  }
  const std::vector<AnsiString> parts = SplitAt(Text, ',');
  r.IncludeRange(0, 14);
  if (IsYes(PartOf(parts, 1))) r.Include(30);
  if (IsYes(PartOf(parts, 2))) r.Include(31);
  r.Include(37);
  const AnsiString p3 = PartOf(parts, 3), p4 = PartOf(parts, 4), p5 = PartOf(parts, 5);
  // Positions 7 and 8 hold one letter each, so a field group gets either edit (Y) or read-only
  // (R), not both. A part 3 of "NYNNNNR" sets 38 from position 2 and 34 from position 7.
  static constexpr struct {
    int Element;
    size_t Position;
    char Letter;
  } kPart3[] = {{32, 7, 'Y'},  {33, 8, 'Y'},  {34, 7, 'R'}, {35, 8, 'R'}, {36, 9, 'Y'},
                {38, 2, 'Y'},  {39, 3, 'Y'},  {40, 4, 'Y'}, {41, 5, 'Y'}, {42, 6, 'Y'},
                {43, 10, 'Y'}, {44, 11, 'Y'}, {45, 12, 'Y'}};
  for (const auto& e : kPart3)
    if (At(p3, e.Position, e.Letter)) r.Include(e.Element);
  // Position 1 maps to 46, so "NY" sets only 47, the edit element for group records.
  for (int i = 0; i < 7; ++i)
    if (At(p4, size_t(i + 1), 'Y')) r.Include(46 + i);
  for (int i = 0; i < 7; ++i)
    if (At(p5, size_t(i + 1), 'Y')) r.Include(53 + i);
  return r;
}

void ComputeCommandFlags(const TRights& Rights, TCommandFlags& Flags) {
  Flags.CanQuery = Rights.Contains(37);
  Flags.Group1Edit = Rights.Contains(32);
  Flags.Group2Edit = Rights.Contains(33);
  Flags.Group1ReadOnly = Rights.Contains(34);
  Flags.Group2ReadOnly = Rights.Contains(35);
  Flags.CanAdd = Rights.Contains(36);
  Flags.CanPrint = Rights.Contains(42);
  // With element 31 set, the five record flags keep their incoming values until ApplyRecordRights
  // is called for a record; without it they take the own-record rights.
  if (!Rights.Contains(31)) ApplyRecordRights(Rights, TRecordOwner::Own, Flags);
  Flags.CanSignOff = Rights.Contains(43);
}

TRecordOwner RecordOwner(const AnsiString& Creator, const AnsiString& RecordGroup, const AnsiString& UserID,
                         const AnsiString& GroupList) {
  // An empty creator does not count as own, even when the user id is empty too.
  if (!Creator.empty() && Creator == UserID) return TRecordOwner::Own;
  // The quotes are part of the search, so group A1 does not match 'A10' in the list.
  if (GroupList.find("'" + RecordGroup + "'") != AnsiString::npos ||
      GroupList.find("\"" + RecordGroup + "\"") != AnsiString::npos)
    return TRecordOwner::Group;
  return TRecordOwner::Other;
}

void ApplyRecordRights(const TRights& Rights, TRecordOwner Owner, TCommandFlags& Flags) {
  // The elements of edit, delete, confirm, unconfirm and invalidate.
  static constexpr int kElements[3][5] = {{38, 39, 40, 41, 45}, {47, 48, 49, 50, 52}, {54, 55, 56, 57, 59}};
  // The owner's numeric value picks the row, so the rows must stay in the order of TRecordOwner.
  const int* e = kElements[static_cast<int>(Owner)];
  Flags.CanEdit = Rights.Contains(e[0]);
  Flags.CanDelete = Rights.Contains(e[1]);
  Flags.CanConfirm = Rights.Contains(e[2]);
  Flags.CanUnconfirm = Rights.Contains(e[3]);
  Flags.CanInvalidate = Rights.Contains(e[4]);
}

TFieldAccess FieldGroupAccess(const TRights& Rights, int Group) {
  const int offset = Group == 2 ? 1 : 0;
  // Read-only is tested first and wins over the edit element. A Group other than 2 is read as
  // group 1.
  if (Rights.Contains(34 + offset)) return TFieldAccess::ReadOnly;
  if (!Rights.Contains(32 + offset)) return TFieldAccess::Disabled;
  return TFieldAccess::Unchanged;
}

TSysFieldGroupsOff SysFieldGroupsOff(const AnsiString& Sys024) {
  if (Sys024 == "1") return {true, true};
  if (Sys024 == "2") return {false, true};
  if (Sys024 == "3") return {true, false};
  return {};
}

std::vector<TFieldListEntry> ParseFieldList(const AnsiString& List) {
  std::vector<TFieldListEntry> entries;
  for (const AnsiString& item : SplitAt(List, ';')) {
    const size_t colon = item.find(':');
    if (colon == AnsiString::npos) continue;
    TFieldListEntry entry{Trim(item.substr(0, colon)), {}};
    // An item with a blank dataset is dropped, but one without fields stays: "cdsMain:
    // TA001,,TA002;cdsX:" gives two entries, the second with no fields.
    if (entry.DataSet.empty()) continue;
    for (const AnsiString& field : SplitAt(item.substr(colon + 1), ','))
      if (const AnsiString name = Trim(field); !name.empty()) entry.Fields.push_back(name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TControlEnableItem> ParseControlEnableList(const AnsiString& List) {
  std::vector<TControlEnableItem> items;
  for (const AnsiString& item : SplitAt(List, ';')) {
    const size_t equals = item.find('=');
    const AnsiString name = item.substr(0, equals);
    if (name.empty()) continue;
    // Names are not trimmed, and only a capital Y enables: "A=Y;B=y;C" gives A true, B and C
    // false.
    items.push_back({name, equals != AnsiString::npos && item.substr(equals + 1) == "Y"});
  }
  return items;
}

Word PermissionBit(TDocCommand Command) {
  switch (Command) {
    case TDocCommand::Add:
      return pmAdd;
    case TDocCommand::Edit:
      return pmEdit;
    case TDocCommand::Query:
      return pmQuery;
    case TDocCommand::Delete:
      return pmDelete;
    case TDocCommand::Print:
      return pmPrint;
    case TDocCommand::Confirm:
      return pmConfirm;
    case TDocCommand::Unconfirm:
      return pmUnconfirm;
    case TDocCommand::Invalidate:
      return pmInvalidate;
  }
  // A value outside the enum gets no bit, so CommandAllowed refuses it.
  return 0;
}

bool CommandFlag(const TCommandFlags& Flags, TDocCommand Command) {
  switch (Command) {
    case TDocCommand::Add:
      return Flags.CanAdd;
    case TDocCommand::Edit:
      return Flags.CanEdit;
    case TDocCommand::Query:
      return Flags.CanQuery;
    case TDocCommand::Delete:
      return Flags.CanDelete;
    case TDocCommand::Print:
      return Flags.CanPrint;
    case TDocCommand::Confirm:
      return Flags.CanConfirm;
    case TDocCommand::Unconfirm:
      return Flags.CanUnconfirm;
    case TDocCommand::Invalidate:
      return Flags.CanInvalidate;
  }
  return false;
}

bool CommandAllowed(const TCommandFlags& Flags, Word Permissions, TDocCommand Command) {
  return CommandFlag(Flags, Command) && (Permissions & PermissionBit(Command)) != 0;
}

}  // namespace dizo
