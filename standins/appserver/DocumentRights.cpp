/*
 * Reads a user's rights text for a program from ADMMG, turns it into flags and answers from those
 * flags whether an action on a document is allowed. ProgramRights loads the row and hands its text
 * to the parsing constructor; without a row the default object grants nothing. The functions that
 * take a table first ask DocumentProgram whose documents it holds and then go through
 * ProgramRights, so saves and reads are decided by the same parsing.
 */
#include "standins/appserver/DocumentRights.h"

#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/Storage.h"

namespace appserver {

namespace {

// Empty parts are kept, because the caller picks parts by index: "Y,,N" gives three parts with an
// empty one at index 1.
std::vector<std::string> Parts(std::string_view text) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t end = text.find(',', pos);
    parts.emplace_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return parts;
}

// 'Y' at the 1-based position of a part (a missing part or position grants nothing).
bool Granted(const std::vector<std::string>& parts, size_t part, size_t position) {
  return part < parts.size() && position <= parts[part].size() && parts[part][position - 1] == 'Y';
}

}  // namespace

DocumentRights::DocumentRights(std::string_view rightsText) {
  if (rightsText.empty()) return;
  query_ = true;
  const auto parts = Parts(rightsText);
  recordLevel_ = parts.size() > 2 && vcl::SameText(parts[2], "Y");
  add_ = Granted(parts, 3, 9);
  // Both lists follow the order of DocumentAction, since Allows uses the enumerator as the index;
  // they differ only in the last entry. With P3 = "NYNNNNNNY", position 2 allows editing and
  // position 9 adding, while position 12 lies past the end, so invalidating is refused.
  const size_t ownPositions[] = {2, 3, 4, 5, 12};
  const size_t otherPositions[] = {2, 3, 4, 5, 7};
  for (size_t a = 0; a < own_.size(); ++a) {
    own_[a] = Granted(parts, 3, ownPositions[a]);
    group_[a] = Granted(parts, 4, otherPositions[a]);
    others_[a] = Granted(parts, 5, otherPositions[a]);
  }
}

bool DocumentRights::Allows(DocumentAction action, std::string_view creator, std::string_view group,
                            std::string_view user, std::string_view userGroup) const {
  const size_t a = static_cast<size_t>(action);
  const std::string owner = vcl::Trim(creator);
  // The test for a blank owner keeps a record without creator from counting as the user's own when
  // user is empty too.
  if (!recordLevel_ || (!owner.empty() && owner == user)) return own_[a];
  // Without the test for an empty userGroup, a user without a group would match the records whose
  // group is blank.
  if (!userGroup.empty() && vcl::Trim(group) == userGroup) return group_[a];
  return others_[a];
}

DocumentRights ProgramRights(Database& db, const std::string& user, const std::string& company,
                             std::string_view program) {
  auto rows = db.Query("SELECT MG003 FROM ADMMG WHERE MG001 = ? AND MG002 = ? AND COMPANY = ?",
                       {user, vcl::UpperCase(program), company});
  return rows.empty() ? DocumentRights() : DocumentRights(vcl::VarToStr(rows[0][0]));
}

DocumentRights SessionDocumentRights(Database& db, const std::string& user, const std::string& company,
                                     const std::string& program, std::string_view table) {
  const std::string_view owner = DocumentProgram(table);
  if (owner.empty() || !vcl::SameText(owner, program)) return {};
  return ProgramRights(db, user, company, owner);
}

bool MayQueryDocuments(Database& db, const std::string& user, const std::string& company,
                       std::string_view table) {
  const std::string_view program = DocumentProgram(table);
  return program.empty() || ProgramRights(db, user, company, program).CanQuery();
}

std::string NoQueryRightText(std::string_view what) {
  return std::string(what) + ": you have no right to query these documents";
}

void RequireQueryRight(Database& db, const std::string& user, const std::string& company,
                       std::string_view table, std::string_view what) {
  if (MayQueryDocuments(db, user, company, table)) return;
  throw vcl::EDatabaseError(NoQueryRightText(what));
}

}  // namespace appserver
