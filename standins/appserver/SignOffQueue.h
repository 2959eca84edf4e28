// The counter's INSERTXQJOB: a document's sign-off job into the queue
// XQJOBQUE (XQ001 company, XQ002 program, XQ003 the key values joined with
// "||", XQ004 state, XQ005 time queued, XQ006 the job, XQ007 its pictures).
#pragma once

#include "standins/appserver/HostServices.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// Answers of QueueSignOffJob.
inline constexpr int kJobQueued = 0;         // stored with state "S"
inline constexpr int kJobLocked = 1;         // the document is in the workflow already
inline constexpr int kJobStatusChanged = 2;  // the document has been signed off meanwhile

// params: one outer array holding [company, program, key text, user, job,
// "N", "", Null, Null, "", "936", (picture bytes, picture sizes,) procedure].
// Only the session's own company and user, for a program on which the user
// holds the sign-off right; the job's key condition is kept, never run. A
// request of another shape or for another user raises EDatabaseError.
int QueueSignOffJob(Database& db, const SessionIdentity& id, const Variant& params);

}  // namespace appserver
