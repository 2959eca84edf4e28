/*
 * Checks a sign-off request and stores it as one row of the queue table. The request is unpacked
 * from its nested arrays, compared with the session's identity, and tested against the user's
 * rights before a transaction is opened. Inside the transaction the state of a row already queued
 * for the same document decides between an answer code and a write. Malformed or forbidden
 * requests raise an exception, while a document already on its way is an ordinary return value.
 */
#include "standins/appserver/SignOffQueue.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/VariantStream.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

// The elements of the one array inside the outer one.
std::vector<Variant> RequestOf(const Variant& params) {
  if (!params.IsArray() || params.HighBound(1) != params.LowBound(1))
    throw EDatabaseError("INSERTXQJOB: the job request is not one array inside an array");
  // The array's own lower bound is used, so the outer array may start at 0 or at 1.
  Variant inner = params.GetElement({params.LowBound(1)});
  if (!inner.IsArray()) throw EDatabaseError("INSERTXQJOB: the job request is not an array");
  std::vector<Variant> out;
  for (int i = inner.LowBound(1); i <= inner.HighBound(1); ++i) out.push_back(inner.GetElement({i}));
  // 11 values (no procedure name), 12, or 14 with the document's picture.
  if (out.size() != 11 && out.size() != 12 && out.size() != 14)
    throw EDatabaseError("INSERTXQJOB: a job request of " + vcl::IntToStr(static_cast<int>(out.size())) +
                         " elements");
  return out;
}

// An array gives empty text instead of a conversion, so an array in place of a name counts as
// missing in the checks that follow.
AnsiString Text(const Variant& v) { return v.IsArray() ? AnsiString() : vcl::VarToStr(v); }

// P3 position 10 of the user's rights text for the program: sign-off.
bool MaySendToSignOff(Database& db, const SessionIdentity& id, const std::string& program) {
  auto rows = db.Query("SELECT MG003 FROM ADMMG WHERE MG001=? AND MG002=? AND COMPANY=?",
                       {id.user, program, id.company});
  if (rows.empty()) return false;
  const std::string rights = vcl::VarToStr(rows[0][0]);
  // Steps over three commas to reach the fourth field. For "a,b,c,NNNNNNNNNY,d" start ends at 6
  // and p3 is "NNNNNNNNNY", whose index 9 is 'Y', so the right is held. Fewer than three commas
  // mean no right.
  size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    start = rights.find(',', start);
    if (start == std::string::npos) return false;
    ++start;
  }
  // If no comma follows, find gives npos and the count exceeds what is left, so substr takes the
  // rest of the text.
  const std::string p3 = rights.substr(start, rights.find(',', start) - start);
  return p3.size() >= 10 && p3[9] == 'Y';
}

}  // namespace

int QueueSignOffJob(Database& db, const SessionIdentity& id, const Variant& params) {
  const std::vector<Variant> r = RequestOf(params);
  if (!vcl::SameText(Text(r[0]), id.company) || !vcl::SameText(Text(r[3]), id.user))
    throw EDatabaseError("INSERTXQJOB: a job of another user or company");
  const std::string program = Text(r[1]), keys = Text(r[2]);
  if (program.empty() || program.size() > 20 || keys.empty() || keys.size() > 255)
    throw EDatabaseError("INSERTXQJOB: the job names no program or document");
  if (!r[4].IsArray()) throw EDatabaseError("INSERTXQJOB: the job is not an array");
  if (!MaySendToSignOff(db, id, program))
    throw EDatabaseError("INSERTXQJOB: no sign-off right on program " + program);

  const std::string now = vcl::FormatDateTime("yyyymmdd hh:nn:ss", vcl::Now());
  // Opened before the lookup so that reading the state and writing the row belong to one
  // transaction. The early returns below leave before anything is written.
  Transaction tx(db);
  auto queued = db.Query("SELECT XQ004 FROM XQJOBQUE WHERE COMPANY=? AND XQ001=? AND XQ002=? AND XQ003=?",
                         {id.company, id.company, program, keys});
  if (!queued.empty()) {
    const std::string state = vcl::VarToStr(queued[0][0]);
    if (state == "S" || state == "1") return kJobLocked;
    if (state == "3") return kJobStatusChanged;
    // Returned ("2"): the document may be sent again.
  }
  // With 14 values, 11 and 12 hold the pictures and the procedure name moves to 13; shorter
  // requests store empty text.
  const std::string pictures =
      r.size() == 14 ? vcl::SerializeVariant(vcl::VarArrayOf({r[11], r[12]})) : std::string();
  // The row of a returned document is replaced, which puts its state back to 'S' with a new time.
  db.Exec(
      "INSERT OR REPLACE INTO XQJOBQUE (COMPANY, CREATOR, CREATE_DATE, FLAG, XQ001, XQ002, XQ003, XQ004, "
      "XQ005, "
      "XQ006, XQ007) VALUES (?,?,?,1,?,?,?,'S',?,?,?)",
      {id.company, id.user, now, id.company, program, keys, now, vcl::SerializeVariant(r[4]), pictures});
  tx.Commit();
  return kJobQueued;
}

}  // namespace appserver
