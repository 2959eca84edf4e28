// What a user may do with the documents of a program, from the user's rights
// text (ADMMG.MG003: parts P0, P1, ... separated by commas), read as the
// plug-in reads it: P2 "Y"/"y" turns record-level rights on; P3 positions
// 2 edit, 3 delete, 4 confirm, 5 unconfirm, 12 invalidate (own records) and
// 9 add; P4 positions 2-5 and 7 the same for records of the user's group, P5
// for records of other groups. Without record-level rights the own-record
// rights decide for every record. Positions compare case-sensitively. Any
// rights text that is not empty gives the query right (reading the
// documents); without a rights text the user has no right at all.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace appserver {

class Database;

enum class DocumentAction { Edit, Delete, Confirm, Unconfirm, Invalidate };

class DocumentRights {
 public:
  DocumentRights() = default;
  explicit DocumentRights(std::string_view rightsText);

  bool CanQuery() const { return query_; }
  bool CanAdd() const { return add_; }
  // A stored record of creator in group, for user of userGroup: the
  // record is the user's own when creator is the user; a record without
  // creator is another user's (the group, then the other-group rights).
  bool Allows(DocumentAction action, std::string_view creator, std::string_view group, std::string_view user,
              std::string_view userGroup) const;

 private:
  using Set = std::array<bool, 5>;  // by DocumentAction
  bool query_ = false;
  bool add_ = false;
  bool recordLevel_ = false;
  Set own_{}, group_{}, others_{};
};

// The rights of user in company over the documents of program (its rights
// row; none without one).
DocumentRights ProgramRights(Database& db, const std::string& user, const std::string& company,
                             std::string_view program);

// What a save by the session that connected for program may do with the
// documents that table holds (any level): the user's rights for program when
// table holds that program's documents; none when it holds another
// program's (a session connected for one program saves no other program's
// documents) or the user has no rights row.
DocumentRights SessionDocumentRights(Database& db, const std::string& user, const std::string& company,
                                     const std::string& program, std::string_view table);

// Whether user may read the documents that table holds (any level): a
// rights text for the program whose documents they are, whatever program the
// reading session connected for (that is the client's own claim; the user's
// rights on the documents are what count). A table of no program's documents
// is not limited here.
bool MayQueryDocuments(Database& db, const std::string& user, const std::string& company,
                       std::string_view table);

// The refusal of a read without the query right; what names the call.
std::string NoQueryRightText(std::string_view what);

// Raises EDatabaseError unless MayQueryDocuments; what names the call in the
// message.
void RequireQueryRight(Database& db, const std::string& user, const std::string& company,
                       std::string_view table, std::string_view what);

}  // namespace appserver
