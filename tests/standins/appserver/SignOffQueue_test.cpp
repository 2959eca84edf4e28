/*
 * Sends INSERTXQJOB requests through HostServices::GetCounter and reads XQJOBQUE back to see what
 * was stored. Job builds the inner array, Request nests it the way GetCounter gets it, and Send
 * returns the answer as a number. SetState changes a stored row by plain SQL, so that a repeated
 * Send can be seen to answer by that row's state.
 */
#include "standins/appserver/SignOffQueue.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/VariantStream.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using testing::DemoDatabase;
using vcl::VarArrayOf;
using vcl::VarToStr;

class SignOffQueueTest : public ::testing::Test {
 protected:
  // Member order matters: db is opened from demo and admin is built from *db, so they are created
  // in this order and destroyed in reverse.
  DemoDatabase demo;
  std::unique_ptr<Database> db = demo.Open();
  HostServices admin{*db, {"admin", "01", "DEMO"}};

  // The job as the broker builds it (17 elements; element 3 the key condition).
  static Variant Job(const char* keys) {
    // Element 3 carries a second statement, so a server that ran the condition as SQL would delete
    // the BOMTA rows that the first test counts.
    std::vector<Variant> job = {"admin", "01",    "DIZO27", "BOMTA.TA001='EC03'; DELETE FROM BOMTA",
                                "f",     "FORM01"};
    for (int i = 6; i < 17; ++i) job.push_back(i == 9 ? Variant(keys) : Variant(""));
    return VarArrayOf(job);
  }
  static Variant Request(const char* company, const char* user, const char* keys, bool picture) {
    std::vector<Variant> r = {company, "DIZO27",    keys,        user, Job(keys), "N",
                              "",      vcl::Null(), vcl::Null(), "",   "936"};
    // The picture and its text go in before the last element: 11 + 2 + 1 = 14 elements with a
    // picture, 11 + 1 = 12 without.
    if (picture) {
      r.push_back(VarArrayOf({1, 2, 3}));
      r.push_back("3");
    }
    r.push_back("SP7");
    return VarArrayOf({VarArrayOf(r)});
  }
  int Send(const Variant& request) { return admin.GetCounter("INSERTXQJOB", request).AsInteger(); }
  std::string Queue() {
    std::string out;
    for (const auto& r : db->Query("SELECT XQ001, XQ002, XQ003, XQ004 FROM XQJOBQUE ORDER BY XQ003"))
      out += VarToStr(r[0]) + "|" + VarToStr(r[1]) + "|" + VarToStr(r[2]) + "|" + VarToStr(r[3]) + ";";
    return out;
  }
  void SetState(const char* keys, const char* state) {
    // Values bind in the order of the question marks, so state comes first, the reverse of the
    // parameters.
    db->Exec("UPDATE XQJOBQUE SET XQ004=? WHERE XQ003=?", {state, keys});
  }
};

TEST_F(SignOffQueueTest, AJobIsQueuedWithItsDocumentKeysAndKept) {
  const std::string before = VarToStr(db->Query("SELECT count(*) FROM BOMTA")[0][0]);
  EXPECT_EQ(Send(Request("01", "admin", "EC03||20240105001", true)), kJobQueued);
  EXPECT_EQ(Queue(), "01|DIZO27|EC03||20240105001|S;");
  // The job and its picture are kept as sent; its condition never ran.
  auto row = db->Query("SELECT XQ006, XQ007 FROM XQJOBQUE");
  Variant job = vcl::DeserializeVariant(VarToStr(row[0][0]));
  EXPECT_EQ(job.HighBound(1) - job.LowBound(1) + 1, 17);
  EXPECT_EQ(VarToStr(job.GetElement({5})), "FORM01");
  Variant pictures = vcl::DeserializeVariant(VarToStr(row[0][1]));
  // The text "3" sent right after the picture array is stored with it, as element 1 of one array.
  EXPECT_EQ(VarToStr(pictures.GetElement({1})), "3");
  EXPECT_EQ(VarToStr(db->Query("SELECT count(*) FROM BOMTA")[0][0]), before);
  // Without a picture: twelve elements, nothing kept for it.
  EXPECT_EQ(Send(Request("01", "admin", "EC03||20240105002", false)), kJobQueued);
  EXPECT_EQ(VarToStr(db->Query("SELECT XQ007 FROM XQJOBQUE WHERE XQ003='EC03||20240105002'")[0][0]), "");
}

TEST_F(SignOffQueueTest, AnswersFollowTheQueuedJobsState) {
  const char* keys = "EC03||20240105001";
  struct Case {
    const char* state;
    int answer;
  };
  const Case cases[] = {{"S", kJobLocked}, {"1", kJobLocked}, {"3", kJobStatusChanged}, {"2", kJobQueued}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // With the table emptied, the next Send is a first insert and not a repeat of the previous
    // case's job.
    db->Exec("DELETE FROM XQJOBQUE");
    ASSERT_EQ(Send(Request("01", "admin", keys, false)), kJobQueued);
    SetState(keys, c.state);
    EXPECT_EQ(Send(Request("01", "admin", keys, false)), c.answer);
    // State 2 lets the same keys be queued again and goes back to S; after the other answers the
    // row must still hold what SetState wrote.
    EXPECT_EQ(VarToStr(db->Query("SELECT XQ004 FROM XQJOBQUE")[0][0]),
              c.answer == kJobQueued ? "S" : c.state);
  }
}

TEST_F(SignOffQueueTest, RequestsOfAnotherShapeUserOrRightAreRefused) {
  // The request names wangxm's own company and user, so a mismatch with the session cannot be what
  // refuses it.
  HostServices wang{*db, {"wangxm", "01", "DEMO"}};
  EXPECT_THROW(wang.GetCounter("INSERTXQJOB", Request("01", "wangxm", "EC03||1", false)),
               vcl::EDatabaseError);
  const Variant inner = Request("01", "admin", "EC03||1", false).GetElement({0});
  const std::pair<const char*, Variant> cases[] = {
      {"another user", Request("01", "wangxm", "EC03||1", false)},
      {"another company", Request("02", "admin", "EC03||1", false)},
      {"no keys", Request("01", "admin", "", false)},
      {"the inner array alone", inner},
      {"two arrays", VarArrayOf({inner, inner})},
      {"a text", Variant("EC03||1")},
      {"too short", VarArrayOf({VarArrayOf({"01", "DIZO27", "EC03||1", "admin", Job("EC03||1")})})},
      {"no job array", VarArrayOf({VarArrayOf(
                           {"01", "DIZO27", "EC03||1", "admin", "job", "N", "", "", "", "", "936", "SP7"})})},
  };
  for (const auto& [what, request] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(admin.GetCounter("INSERTXQJOB", request), vcl::EDatabaseError);
  }
  EXPECT_EQ(Queue(), "");
}

}  // namespace
}  // namespace appserver
