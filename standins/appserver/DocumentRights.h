// What a user may do with the documents of a program, from the user's rights
// text (ADMMG.MG003: parts P0, P1, ... separated by commas), read as the
// plug-in reads it: P2 "Y"/"y" turns record-level rights on; P3 positions
// 2 edit, 3 delete, 4 confirm, 5 unconfirm, 12 invalidate (own records) and
// 9 add; P4 positions 2-5 and 7 the same for records of the user's group, P5
// for records of other groups. Without record-level rights the own-record
// rights decide for every record. Positions compare case-sensitively.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace appserver {

enum class DocumentAction { Edit, Delete, Confirm, Unconfirm, Invalidate };

class DocumentRights {
 public:
  DocumentRights() = default;
  explicit DocumentRights(std::string_view rightsText);

  bool CanAdd() const { return add_; }
  // A stored record of creator in group, for user of userGroup: the
  // record is the user's own when creator is the user; a record without
  // creator is another user's (the group, then the other-group rights).
  bool Allows(DocumentAction action, std::string_view creator, std::string_view group, std::string_view user,
              std::string_view userGroup) const;

 private:
  using Set = std::array<bool, 5>;  // by DocumentAction
  bool add_ = false;
  bool recordLevel_ = false;
  Set own_{}, group_{}, others_{};
};

}  // namespace appserver
