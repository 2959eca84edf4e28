/*
 * Serves attachments and stored documents to a session, through methods published by name for
 * automation calls. A call first gets the database from RequireSession, then checks the user's
 * right on the session's program where the method asks for one, and binds the session's company
 * into its statements. An attachment is two rows tied by DocID: ATTACH holds its name and its
 * place under program, company and key, ATTACHDATA holds its bytes. Adding and removing therefore
 * touch both tables inside one transaction.
 */
#include "standins/appserver/DocumentServer.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DocumentRights.h"
#include "standins/appserver/HostServicesModule.h"

namespace appserver {

using vcl::AnsiString;
using vcl::EOleError;
using vcl::Integer;
using vcl::Variant;

namespace {

// A namespace-scope object, so it is constructed during static initialisation; the lambda builds a
// new DocumentServer for each context it is given.
const ServerClassRegistrar registrar(kDocumentServerProgID, [](const SessionContext& context) {
  return vcl::IDispatchPtr(std::make_shared<DocumentServer>(context));
});

// A key text as the plug-in builds it: the key values joined with "||".
const std::string& CheckedKey(const std::string& key, const char* method) {
  if (key.empty() || key.size() > 255)
    throw EOleError(std::string(method) + ": the key text must be 1 to 255 bytes");
  return key;
}

}  // namespace

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  // The bytes are taken as unsigned: with a signed char, bytes from 0x80 up would be negative,
  // fall below 0x20 and make names with non-ASCII letters fail.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// The inner query compares DocID alone, so a content stays as long as an ATTACH row of whatever
// company names it; only the deletion is limited to company.
void RemoveUnnamedAttachmentContents(Database& db, const std::string& company) {
  db.Exec(
      "DELETE FROM ATTACHDATA WHERE COMPANY = ? AND NOT EXISTS (SELECT 1 FROM ATTACH A WHERE A.DocID = "
      "ATTACHDATA.DocID)",
      {company});
}

DocumentServer::DocumentServer(SessionContext context) : SessionModule(std::move(context)) {
  Publish({vcl::AutoMethod("ListAttachments", &DocumentServer::ListAttachments),
           vcl::AutoMethod("AddAttachment", &DocumentServer::AddAttachment),
           vcl::AutoMethod("FetchAttachment", &DocumentServer::FetchAttachment),
           vcl::AutoMethod("RemoveAttachment", &DocumentServer::RemoveAttachment),
           vcl::AutoMethod("FetchDocument", &DocumentServer::FetchDocument)});
}

// right is a bit mask tested against the bits of the rights text; a user without a rights row is
// refused just like one without the bit.
void DocumentServer::RequireRight(Database& db, Integer right, const char* method) {
  auto rows = db.Query("SELECT MG003 FROM ADMMG WHERE MG001=? AND MG002=UPPER(?) AND COMPANY=?",
                       {User(), Program(), Company()});
  if (rows.empty() || (PermissionBitsOf(vcl::VarToStr(rows[0][0])) & right) == 0)
    throw EOleError(std::string(method) + ": user " + User() + " has no right to do this in program " +
                    Program());
}

void DocumentServer::RequireQueryRight(Database& db, const char* method) {
  if (!ProgramRights(db, User(), Company(), Program()).CanQuery()) throw EOleError(NoQueryRightText(method));
}

Variant DocumentServer::ListAttachments(const AnsiString& key) {
  Database& db = RequireSession("ListAttachments");
  RequireQueryRight(db, "ListAttachments");
  // The left join keeps an attachment whose content row is missing in the list, with size 0. The
  // cast to BLOB makes LENGTH count bytes; on text it would count characters.
  auto rows = db.Query(
      "SELECT A.SeqNo, A.FileName, IFNULL(LENGTH(CAST(D.Content AS BLOB)), 0), A.UserID, A.AddDate, "
      "A.AddTime "
      "FROM ATTACH A LEFT JOIN ATTACHDATA D ON D.DocID = A.DocID "
      "WHERE A.Parent = ? AND A.CompanyID = ? AND A.KeyValues = ? ORDER BY A.SeqNo",
      {Program(), Company(), CheckedKey(key, "ListAttachments")});
  if (rows.empty()) return Variant();
  std::vector<Variant> out;
  for (const auto& r : rows)
    out.push_back(vcl::VarArrayOf({Variant(Integer(r[0].AsInteger())), Variant(vcl::VarToStr(r[1])),
                                   Variant(Integer(r[2].AsInteger())), Variant(vcl::VarToStr(r[3])),
                                   Variant(vcl::VarToStr(r[4])), Variant(vcl::VarToStr(r[5]))}));
  return vcl::VarArrayOf(out);
}

Integer DocumentServer::AddAttachment(const AnsiString& key, const AnsiString& keyFields,
                                      const AnsiString& name, const AnsiString& bytes) {
  Database& db = RequireSession("AddAttachment");
  RequireRight(db, kRightAdd, "AddAttachment");
  CheckedKey(key, "AddAttachment");
  if (!IsBareFileName(name))
    throw EOleError("AddAttachment: '" + name.substr(0, 80) + "' is not a file name");
  if (keyFields.size() > 255) throw EOleError("AddAttachment: the key field names are too long");
  if (bytes.size() > kMaxAttachmentSize)
    throw EOleError("AddAttachment: " + name + " is larger than " + std::to_string(kMaxAttachmentSize >> 20) +
                    " MB");
  // Taking the number and writing both rows belong to one transaction, so the content and the
  // ATTACH row naming it are committed together.
  Transaction tx(db);
  // Numbers count up per program, company and key, starting at 1. With 1, 2 and 3 stored, removing
  // 2 makes the next number 4, but removing 3 makes it 3 again.
  auto next =
      db.Query("SELECT IFNULL(MAX(SeqNo), 0) + 1 FROM ATTACH WHERE Parent=? AND CompanyID=? AND KeyValues=?",
               {Program(), Company(), key});
  const Integer seqNo = Integer(next[0][0].AsInteger());
  // Twelve random bytes in hex after the letter give an id of 25 characters.
  const std::string docId = vcl::VarToStr(db.Query("SELECT 'A' || LOWER(HEX(RANDOMBLOB(12)))")[0][0]);
  // Read once, so that CREATE_DATE, AddDate and AddTime of the row cannot disagree across a second
  // or midnight.
  const vcl::TDateTime now = vcl::Now();
  db.Exec("INSERT INTO ATTACHDATA (COMPANY, DocID, Content) VALUES (?, ?, CAST(? AS BLOB))",
          {Company(), docId, bytes});
  db.Exec(
      "INSERT INTO ATTACH (COMPANY, CREATOR, CREATE_DATE, FLAG, Parent, KeyValues, CompanyID, UserID, Type, "
      "SeqNo, "
      "FileName, DocID, Revision, AddDate, AddTime, KeyFields) VALUES (?, ?, ?, 1, ?, ?, ?, ?, 'F', ?, ?, ?, "
      "'1', ?, "
      "?, ?)",
      {Company(), User(), vcl::FormatDateTime("yyyymmdd hh:nn:ss", now), Program(), key, Company(), User(),
       seqNo, name, docId, vcl::FormatDateTime("yyyymmdd", now), vcl::FormatDateTime("hh:nn:ss", now),
       keyFields});
  tx.Commit();
  return seqNo;
}

Variant DocumentServer::FetchAttachment(const AnsiString& key, Integer seqNo) {
  Database& db = RequireSession("FetchAttachment");
  RequireQueryRight(db, "FetchAttachment");
  auto rows = db.Query(
      "SELECT A.FileName, D.Content FROM ATTACH A LEFT JOIN ATTACHDATA D ON D.DocID = A.DocID "
      "WHERE A.Parent = ? AND A.CompanyID = ? AND A.KeyValues = ? AND A.SeqNo = ?",
      {Program(), Company(), CheckedKey(key, "FetchAttachment"), seqNo});
  // Unlike the empty answer of ListAttachments, a number that does not exist raises here.
  if (rows.empty())
    throw EOleError("FetchAttachment: there is no attachment " + std::to_string(seqNo) + " of " + key);
  return vcl::VarArrayOf({Variant(vcl::VarToStr(rows[0][0])), Variant(vcl::VarToStr(rows[0][1]))});
}

bool DocumentServer::RemoveAttachment(const AnsiString& key, Integer seqNo) {
  Database& db = RequireSession("RemoveAttachment");
  RequireRight(db, kRightDelete, "RemoveAttachment");
  Transaction tx(db);
  const int removed =
      db.Exec("DELETE FROM ATTACH WHERE Parent = ? AND CompanyID = ? AND KeyValues = ? AND SeqNo = ?",
              {Program(), Company(), CheckedKey(key, "RemoveAttachment"), seqNo});
  // Runs before the commit, so the row and the content it alone named go together.
  RemoveUnnamedAttachmentContents(db, Company());
  tx.Commit();
  return removed > 0;
}

Variant DocumentServer::FetchDocument(const AnsiString& name) {
  Database& db = RequireSession("FetchDocument");
  // Of several revisions under the name, the one that sorts highest is answered.
  auto rows = db.Query(
      "SELECT DocName, DocType, Content FROM DMS WHERE DocName = ? AND COMPANY = ? ORDER BY Revision DESC "
      "LIMIT 1",
      {name, Company()});
  if (rows.empty()) return Variant();
  return vcl::VarArrayOf({Variant(vcl::VarToStr(rows[0][0])), Variant(vcl::VarToStr(rows[0][1])),
                          Variant(vcl::VarToStr(rows[0][2]))});
}

}  // namespace appserver
