// The transaction manager: what confirming does to the bill of materials,
// that unconfirming restores it exactly, and that every refusal leaves
// every row as it was.
#include <gtest/gtest.h>

#include <functional>

#include "standins/appserver/HostServicesModule.h"
#include "standins/appserver/TxnManager.h"
#include "tests/standins/appserver/ChangeOrderCase.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;
using testing::ChangeOrderCase;
using testing::Str;
using testing::TxnParams;
using testing::TxnRequest;

// Each test gets its own demo database holding the change order T0001. The members are public
// because the lambdas of the refusal table and the free helpers Do and ConfirmFirst take the
// fixture by reference and work on db_, demo_ and case_ directly.
class TxnManagerTest : public ::testing::Test {
 public:
  TxnManagerTest() : db_(demo_.Open()), case_(*db_, "T0001") {}

  // A call through the object's automation interface, in process.
  bool Call(const char* method, const Variant& request, const Variant& params = TxnParams()) {
    // A new manager serves each call and is kept in object_, because Code and Description read the
    // answer from that same object afterwards. The next Call replaces it, so read the answer
    // first.
    object_ = OleObject(IDispatchPtr(std::make_shared<TxnManager>(Context())));
    return object_.Invoke(method, {request, params}).AsBoolean();
  }
  // Reads the flag from the database at the time of the call, since a confirm has raised it by
  // then and a remembered value would be refused as stale. The last argument, the date, stays
  // blank when unconfirming.
  bool Unconfirm(const char* user = "admin") {
    return Call("DoIt2", TxnRequest(user, "UNDO", case_.type, case_.number, case_.Flag(*db_), ""));
  }
  // Use this only after a coded refusal: ResultDesc is an array then, while a failure without a
  // code leaves it Empty.
  std::string Code() { return Str(object_.Get("ResultDesc").GetElement({1})); }
  std::string Description() { return Str(object_.Get("ErrorDescript")); }

  // The bill line at a sequence, by column.
  std::string Line(const std::string& seq, const char* column) {
    auto r = db_->Query(std::string("SELECT ") + column + " FROM BOMMD WHERE MD001 = ? AND MD002 = ?",
                        {case_.item, seq});
    return r.empty() ? "<none>" : Str(r[0][0]);
  }
  std::string LossRate(const std::string& seq, double threshold) {
    auto r = db_->Query("SELECT MQ004 FROM BOMMQ WHERE MQ001 = ? AND MQ002 = ? AND MQ003 = ?",
                        {case_.item, seq, threshold});
    return r.empty() ? "<none>" : Str(r[0][0]);
  }

  // The in-process context: no peer address, the local mark set, and no ticket. The socket test
  // builds the opposite, an address with false and a ticket.
  SessionContext Context() { return {demo_.storage(), {}, true}; }
  // The order of these members matters: db_ is opened from demo_, and case_ is built on db_. They
  // are destroyed in reverse, so the connection is gone before the database it came from.
  testing::DemoDatabase demo_;
  std::unique_ptr<Database> db_;
  ChangeOrderCase case_;
  OleObject object_;
};

// Edition 5.0 confirms a new document without the date question: its
// nine-element request carries no date, and the document keeps its own.
TEST_F(TxnManagerTest, AConfirmWithoutADateKeepsTheDocumentsDate) {
  auto head = [&](const char* column) {
    return Str(db_->Query(std::string("SELECT ") + column + " FROM BOMTA WHERE TA001 = ? AND TA002 = ?",
                          {case_.type, case_.number})[0][0]);
  };
  const std::string own = head("TA003");
  // A blank date here would let the last comparison hold even if the confirm had wiped the column.
  ASSERT_FALSE(own.empty());
  const Variant full = TxnRequest("admin", "DO", case_.type, case_.number, case_.Flag(*db_));
  // Element 5 is the detail array and its element 7 the date. The date is emptied in a copy of the
  // detail, and the loop below then builds the request from elements 0 to 8 with that copy in
  // place, leaving out the tenth.
  Variant detail = full.GetElement({5});
  detail.PutElement({7}, Variant());
  std::vector<Variant> elements;
  for (int i = 0; i <= 8; ++i) elements.push_back(i == 5 ? detail : full.GetElement({i}));
  ASSERT_TRUE(Call("DoIt2", VarArrayOf(elements))) << Description();
  EXPECT_EQ(head("TA007"), "Y");
  EXPECT_EQ(head("TA003"), own);
}

TEST_F(TxnManagerTest, ConfirmAppliesTheChangeToTheBillAndUnconfirmPutsItBack) {
  // Both pictures are taken before the first call: the bill must come back equal to its picture,
  // and the snapshot serves for a size comparison at the end.
  const auto before = case_.Snapshot(*db_);
  const auto bill = case_.Bill(*db_);
  // The component and the loss row count of the moved line are read now, because after the confirm
  // nothing is left at its old sequence to compare with.
  const std::string movedComponent = Line(case_.moved, "MD003");
  const std::string movedLosses = Str(db_->Query("SELECT COUNT(*) FROM BOMMQ WHERE MQ001 = ? AND MQ002 = ?",
                                                 {case_.item, case_.moved})[0][0]);
  object_ = OleObject(IDispatchPtr(std::make_shared<TxnManager>(Context())));
  // The flag of the untouched document is 1. The confirm raises it to 2 and the unconfirm to 3, as
  // the stamps below show.
  ASSERT_TRUE(object_.Invoke("DoIt2", {TxnRequest("admin", "DO", case_.type, case_.number, 1), TxnParams()})
                  .AsBoolean())
      << Description();
  EXPECT_EQ(Str(object_.Get("ReturnSeq")), "");
  EXPECT_EQ(object_.Get("ErrorCode").AsInteger(), 0);

  // The head of the bill: the new values, the version and this change as its last change.
  auto head = db_->Query("SELECT MC004, MC005, MC006, MC007, MC008 FROM BOMMC WHERE MC001 = ?", {case_.item});
  EXPECT_EQ(Str(head[0][0]), "50");
  EXPECT_EQ(Str(head[0][1]) + "/" + Str(head[0][2]) + "/" + Str(head[0][3]), "EC02/T0001/0001");
  // The version goes up by exactly one per confirm. A document prepared against version 3, say,
  // leaves the bill at version 4.
  EXPECT_EQ(head[0][4].AsInteger(), case_.version + 1);
  // The lines: updated, moved (with its loss rows), deleted, inserted.
  struct Expect {
    std::string seq;
    const char* column;
    std::string value;
  };
  // The moved line must be gone from its old sequence and stand at 0995 with its component
  // unchanged; 0999 is the inserted line. The fifth entry passes a subselect as the column: it
  // counts the loss rows now filed under 0995, which must equal the count taken before.
  const Expect lines[] = {
      {case_.updated, "MD006", "9"},
      {case_.moved, "MD003", "<none>"},
      {"0995", "MD003", movedComponent},
      {"0995", "MD009", "0080"},
      {"0995", "(SELECT COUNT(*) FROM BOMMQ WHERE MQ001 = MD001 AND MQ002 = '0995')", movedLosses},
      {case_.deleted, "MD003", "<none>"},
      {"0999", "MD003", "PU-3007"},
      {"0999", "MD006", "2"}};
  for (const auto& e : lines) EXPECT_EQ(Line(e.seq, e.column), e.value) << e.seq << " " << e.column;
  // A deleted line takes its loss rows with it; rows left behind would attach themselves to
  // whatever line later took that sequence.
  EXPECT_EQ(Str(db_->Query("SELECT COUNT(*) FROM BOMMQ WHERE MQ001 = ? AND MQ002 = ?",
                           {case_.item, case_.deleted})[0][0]),
            "0");
  // Three thresholds are asked for because the threshold is part of the key: a rate must stand at
  // 100 and at 2000, and no row at all at 1000.
  EXPECT_EQ(LossRate(case_.updated, 100), "0.5");
  EXPECT_EQ(LossRate(case_.updated, 1000), "<none>");
  EXPECT_EQ(LossRate(case_.updated, 2000), "0.001");
  // The stamps of the document.
  auto doc = db_->Query("SELECT TA007, TA010, TA003, FLAG FROM BOMTA WHERE TA002 = 'T0001'");
  // Joined with slashes, so that one comparison covers the confirmed mark, the confirming user,
  // the date and the flag, now raised from 1 to 2.
  EXPECT_EQ(Str(doc[0][0]) + "/" + Str(doc[0][1]) + "/" + Str(doc[0][2]) + "/" + Str(doc[0][3]),
            "Y/admin/20240215/2");
  EXPECT_EQ(Str(db_->Query("SELECT TB012 FROM BOMTB WHERE TB002 = 'T0001'")[0][0]), "Y");
  // Without this check the equality after the unconfirm would prove nothing, since a confirm that
  // did nothing would pass it too.
  EXPECT_NE(case_.Bill(*db_), bill);

  ASSERT_TRUE(Unconfirm()) << Description();
  EXPECT_EQ(case_.Bill(*db_), bill) << "the bill rows are put back exactly";
  // Once the document is unconfirmed, no TXNMD row may remain for it.
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM TXNMD WHERE TX002 = 'T0001'")[0][0].AsInteger(), 0);
  doc = db_->Query("SELECT TA007, TA010, FLAG FROM BOMTA WHERE TA002 = 'T0001'");
  // The empty place between the slashes is the cleared user. The flag reads 3 and not 1 again: it
  // counts on through an unconfirm, so a client still holding the earlier value is refused.
  EXPECT_EQ(Str(doc[0][0]) + "/" + Str(doc[0][1]) + "/" + Str(doc[0][2]), "N//3");
  EXPECT_EQ(Str(db_->Query("SELECT TB012 FROM BOMTB WHERE TB002 = 'T0001'")[0][0]), "N");
  // Only the sizes are compared, because the document does not return to its earlier state in
  // full: its flag has gone from 1 to 3.
  EXPECT_EQ(case_.Snapshot(*db_).size(), before.size());
}

TEST_F(TxnManagerTest, LinesThatSwapTheirSequencesAreMovedTogether) {
  // The updated line takes the deleted line's place and the deleted line is
  // kept, moved into the updated line's place.
  const char* move =
      "UPDATE BOMTC SET TC004 = ?, TC005 = IFNULL(NULLIF(TC005, ''), TC105) WHERE TC002 = 'T0001' AND TC004 "
      "= ?";
  // The parameters are the new sequence, then the old one. The swap goes by way of "TMP": without
  // it both lines would share one sequence after the second statement, and the third would move
  // them both. A blank TC005 is filled from TC105, and one already filled is kept.
  db_->Exec(move, {"TMP", case_.updated});
  db_->Exec(move, {case_.updated, case_.deleted});
  db_->Exec(move, {case_.deleted, "TMP"});
  // The loss rows of the document must name the new sequence of the updated line, or they would
  // belong to the other one.
  db_->Exec("UPDATE BOMTL SET TL004 = ? WHERE TL002 = 'T0001'", {case_.deleted});
  // Both components are read before the confirm. Afterwards each must stand at the other's
  // sequence, which a move made one line at a time could not reach while the target is still
  // occupied.
  const std::string a = Line(case_.updated, "MD003"), b = Line(case_.deleted, "MD003");
  ASSERT_TRUE(Call("DoIt2", TxnRequest("admin", "DO", case_.type, case_.number, 1))) << Description();
  EXPECT_EQ(Line(case_.deleted, "MD003"), a);
  EXPECT_EQ(Line(case_.updated, "MD003"), b);
  EXPECT_EQ(LossRate(case_.deleted, 100), "0.5") << "the loss rows went with their line";
}

TEST_F(TxnManagerTest, EditionFiveSendsNineElements) {
  Variant full = TxnRequest("admin", "DO", case_.type, case_.number, 1);
  // Takes over elements 0 to 8 as they are, the date in the detail included, so the missing tenth
  // element is the only difference from a full request.
  Variant nine = VarArrayOf({full.GetElement({0}), full.GetElement({1}), full.GetElement({2}),
                             full.GetElement({3}), full.GetElement({4}), full.GetElement({5}),
                             full.GetElement({6}), full.GetElement({7}), full.GetElement({8})});
  EXPECT_TRUE(Call("DoIt2", nine)) << Description();
  EXPECT_EQ(Str(db_->Query("SELECT TA007 FROM BOMTA WHERE TA002 = 'T0001'")[0][0]), "Y");
}

TEST_F(TxnManagerTest, CheckAnswersAsTheTransactionAndChangesNothing) {
  const auto before = case_.Snapshot(*db_);
  EXPECT_TRUE(Call("DoCheck", TxnRequest("admin", "DO", case_.type, case_.number, 1))) << Description();
  // Here the whole contents are compared, not just the size: a check may not even raise the flag.
  // The second request carries flag 5 where the document has 1, and must get the same code that
  // DoIt2 gives a stale flag.
  EXPECT_EQ(case_.Snapshot(*db_), before);
  EXPECT_FALSE(Call("DoCheck", TxnRequest("admin", "DO", case_.type, case_.number, 5)));
  EXPECT_EQ(Code(), "200129");
  EXPECT_EQ(case_.Snapshot(*db_), before);
}

// A refusal: what is done first, the call, and the answer it must give.
struct Refusal {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters and
  // digits only.
  const char* name;
  // May be left empty when the document needs no preparation; the test checks for that before
  // calling it.
  std::function<void(TxnManagerTest&)> prepare;
  // A function and not a ready Variant, because the fixture it may draw on exists only while the
  // test runs.
  std::function<Variant(TxnManagerTest&)> request;
  Variant params;
  std::string code;  // "-1" for a failure without coded message
  std::string text;  // a part of ErrorDescript
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class TxnRefusalTest : public TxnManagerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TxnRefusalTest, LeavesEveryRowAsItWas) {
  const Refusal& r = GetParam();
  // Runs before the snapshot, so that its own changes belong to the state that the refused call
  // must leave alone.
  if (r.prepare) r.prepare(*this);
  const auto before = case_.Snapshot(*db_);
  object_ = OleObject(IDispatchPtr(std::make_shared<TxnManager>(Context())));
  const bool ok = object_.Invoke("DoIt2", {r.request(*this), r.params}).AsBoolean();
  EXPECT_FALSE(ok);
  EXPECT_EQ(case_.Snapshot(*db_), before);
  // ErrorCode is a number and ResultDesc a text: for "000004" the first must be 4, while the
  // second keeps its leading zeros.
  EXPECT_EQ(object_.Get("ErrorCode").AsInteger(), std::stoi(r.code));
  const Variant desc = object_.Get("ResultDesc");
  // A failure without a code leaves ResultDesc Empty. A coded refusal fills it with the letter E,
  // the code as text and a nested array.
  if (r.code == "-1") {
    EXPECT_TRUE(desc.IsEmpty());
  } else {
    ASSERT_TRUE(desc.IsArray());
    EXPECT_EQ(Str(desc.GetElement({0})), "E");
    EXPECT_EQ(Str(desc.GetElement({1})), r.code);
    EXPECT_TRUE(desc.GetElement({2}).IsArray());
  }
  EXPECT_NE(Description().find(r.text), std::string::npos) << Description();
  EXPECT_EQ(Str(object_.Get("ReturnSeq")), "");
}

// A valid confirm for a fresh document, with flag 1. Once ConfirmFirst has run, the flag is 2 and
// the requests have to be written out with that value.
Variant Do(TxnManagerTest& t, const char* user = "admin") {
  return TxnRequest(user, "DO", "EC02", "T0001", 1);
}
// Uses a manager of its own, so object_ holds only the answer of the call under test. The
// assertion ends this helper alone; the calling test goes on after a failure here.
void ConfirmFirst(TxnManagerTest& t) {
  TxnManager m({t.demo_.storage(), {}, true});
  ASSERT_TRUE(m.DoIt2(TxnRequest("admin", "DO", "EC02", "T0001", 1), TxnParams())) << m.ErrorDescript();
}
// Builds a request element by element, for the shapes that TxnRequest cannot produce.
Variant Request(std::initializer_list<Variant> elements) { return VarArrayOf(elements); }

// The table is built before main runs, when there is no fixture yet; whatever needs the database
// therefore sits inside a lambda. Code 200129 stands for a document or bill in the wrong state,
// 000004 for a missing right, and "-1" for a request that is malformed or meant for something
// else.
const Refusal kRefusals[] = {
    {"StaleFlag",
     {},
     [](TxnManagerTest&) { return TxnRequest("admin", "DO", "EC02", "T0001", 7); },
     TxnParams(),
     "200129",
     "其他用户修改"},
    {"SecondConfirm", ConfirmFirst,
     [](TxnManagerTest&) { return TxnRequest("admin", "DO", "EC02", "T0001", 2); }, TxnParams(), "200129",
     "已审核"},
    {"BillChangedSince",
     [](TxnManagerTest& t) {
       // Raises the version of the bill by one, so it no longer matches the version the document
       // was prepared against.
       t.db_->Exec("UPDATE BOMMC SET MC008 = MC008 + 1 WHERE MC001 = ?", {t.case_.item});
     },
     [](TxnManagerTest& t) { return Do(t); }, TxnParams(), "200129", "版本已变更"},
    {"BillLineChangedSince",
     [](TxnManagerTest& t) {
       // Puts another component on the line to be moved, while the document still expects the old
       // one there.
       t.db_->Exec("UPDATE BOMMD SET MD003 = 'PU-3001' WHERE MD001 = ? AND MD002 = ?",
                   {t.case_.item, t.case_.moved});
     },
     [](TxnManagerTest& t) { return Do(t); }, TxnParams(), "200129", "已不是元件"},
    {"SequenceTaken",
     [](TxnManagerTest& t) {
       // Redirects the inserted line from 0999 to a sequence that the bill already uses and that
       // this change neither moves nor deletes.
       t.db_->Exec("UPDATE BOMTC SET TC004 = ? WHERE TC002 = 'T0001' AND TC004 = '0999'",
                   {t.case_.untouched});
     },
     [](TxnManagerTest& t) { return Do(t); }, TxnParams(), "200129", "重复"},
    {"LaterChangeConfirmed",
     [](TxnManagerTest& t) {
       // Confirms the document, then makes another change order the last change of the bill. The
       // request below carries the current flag 2, so the refusal must come from the bill and not
       // from a stale flag.
       ConfirmFirst(t);
       t.db_->Exec(
           "UPDATE BOMMC SET MC005 = 'EC01', MC006 = '20240301001', MC008 = MC008 + 1 WHERE MC001 = ?",
           {t.case_.item});
     },
     [](TxnManagerTest&) { return TxnRequest("admin", "UNDO", "EC02", "T0001", 2, ""); }, TxnParams(),
     "200129", "之后的变更"},
    {"UnconfirmOfAnOpenDocument",
     {},
     [](TxnManagerTest&) { return TxnRequest("admin", "UNDO", "EC02", "T0001", 1, ""); },
     TxnParams(),
     "200129",
     "未审核"},
    {"InvalidDocument",
     [](TxnManagerTest& t) { t.db_->Exec("UPDATE BOMTA SET TA007 = 'V' WHERE TA002 = 'T0001'"); },
     [](TxnManagerTest& t) { return Do(t); }, TxnParams(), "200129", "V"},
    {"MissingDocument",
     {},
     [](TxnManagerTest&) { return TxnRequest("admin", "DO", "EC02", "T9999", 1); },
     TxnParams(),
     "200129",
     "不存在"},
    {"NoConfirmRight", {}, [](TxnManagerTest& t) { return Do(t, "lixh"); }, TxnParams(), "000004", "权限"},
    {"NoUnconfirmRight", ConfirmFirst,
     [](TxnManagerTest&) { return TxnRequest("wangxm", "UNDO", "EC02", "T0001", 2, ""); }, TxnParams(),
     "000004", "权限"},
    {"ForeignProgID",
     {},
     [](TxnManagerTest& t) { return Do(t); },
     TxnParams("Other.TxnManager"),
     "-1",
     "Other.TxnManager"},
    {"ForeignProgram",
     {},
     [](TxnManagerTest& t) { return Do(t); },
     TxnParams("Quorvane.TxnManager", "BOMI02"),
     "-1",
     "BOMI02"},
    {"ForeignTransaction",
     {},
     [](TxnManagerTest&) { return TxnRequest("admin", "DO", "EC02", "T0001", 1, "20240215", "TXNBOMI02"); },
     TxnParams(),
     "-1",
     "TXNBOMI02"},
    {"UnknownUser", {}, [](TxnManagerTest& t) { return Do(t, "nobody"); }, TxnParams(), "-1", "nobody"},
    {"OtherCompany",
     {},
     [](TxnManagerTest&) {
       // The date and the transaction are spelled out only to reach the last argument, the
       // company.
       return TxnRequest("admin", "DO", "EC02", "T0001", 1, "20240215", "TXNDIZO27", "99");
     },
     TxnParams(),
     "-1",
     "'99'"},
    {"NotADate",
     {},
     [](TxnManagerTest&) { return TxnRequest("admin", "DO", "EC02", "T0001", 1, "20240231"); },
     TxnParams(),
     "-1",
     "20240231"},
    {"EightElements",
     {},
     [](TxnManagerTest&) {
       // The detail is borrowed from a valid request, so the number of outer elements is the one
       // thing wrong.
       return Request({"TXNDIZO27", kDemoCompany, "S", "admin", "",
                       TxnRequest("admin", "DO", "EC02", "T0001", 1).GetElement({5}), "936", "936"});
     },
     TxnParams(),
     "-1",
     "ten elements"},
    {"ShortDetail",
     {},
     [](TxnManagerTest&) {
       // The reverse case: all ten outer elements are there, but the detail has six elements where
       // nine are needed.
       return Request({"TXNDIZO27", kDemoCompany, "S", "admin", "",
                       Request({"", "N", "DO", "EC02", "T0001", 1}), "936", "936", "936", true});
     },
     TxnParams(),
     "-1",
     "9 elements"},
    {"NoArray", {}, [](TxnManagerTest&) { return Variant("TXNDIZO27"); }, TxnParams(), "-1", "ten elements"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, TxnRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(TxnManagerTest, OverASocketTheConnectionMustPresentTheHostsLoginTicket) {
  const auto before = case_.Snapshot(*db_);
  // Each call opens a connection of its own with an address, so the local exemption does not apply
  // and the ticket decides. It returns the result together with the error text.
  auto call = [&](const std::string& ticket, const char* user) {
    TxnManager remote({demo_.storage(), "127.0.0.1", false, ticket});
    const bool ok = remote.DoIt2(TxnRequest(user, "DO", "EC02", "T0001", 1), TxnParams());
    return std::pair{ok, std::string(remote.ErrorDescript())};
  };
  EXPECT_NE(call("", "admin").second.find("ticket"), std::string::npos);
  EXPECT_FALSE(call("forged", "admin").first);
  const std::string wang = ServerHostSessions().Issue("wangxm", kDemoCompany, kDemoDatabase);
  EXPECT_FALSE(call(wang, "admin").first) << "another user's ticket";
  // None of the three refused calls may have touched the document. That also keeps flag 1 current,
  // so the call below differs from the refused ones in its ticket alone.
  EXPECT_EQ(case_.Snapshot(*db_), before);
  const std::string admin = ServerHostSessions().Issue("admin", kDemoCompany, kDemoDatabase);
  const auto [ok, why] = call(admin, "admin");
  EXPECT_TRUE(ok) << why;
  // The connection counts as logged in (past the pre-login limits) only
  // after a call under the host's login.
  TxnManager remote({demo_.storage(), "127.0.0.1", false, admin});
  // The ticket by itself is not enough, even though another object has already worked under it:
  // the logged-in state belongs to the object and starts out false.
  EXPECT_FALSE(remote.LoggedIn());
  // The outcome of the check does not matter here; what counts is that the call got past the
  // ticket. The flag is 2, since the document was confirmed above.
  remote.DoCheck(TxnRequest("admin", "UNDO", "EC02", "T0001", 2, ""), TxnParams());
  EXPECT_TRUE(remote.LoggedIn()) << remote.ErrorDescript();
  // ServerHostSessions is reached through a free function and outlives this test, so both tickets
  // are withdrawn.
  ServerHostSessions().Revoke(admin);
  ServerHostSessions().Revoke(wang);
}

// Works on the demo data as delivered, without the T0001 case, and checks that its documents and
// bills agree with each other.
TEST(TxnDemoData, ConfirmedChangeOrdersAreInTheBillAndUnconfirmedOnesReadItsValues) {
  testing::DemoDatabase demo;
  auto db = demo.Open();
  // Every main item of a confirmed change order names it as its last change.
  auto confirmed = db->Query(
      "SELECT B.TB004, B.TB001, B.TB002, B.TB003, B.TB007, C.MC005, C.MC006, C.MC007, C.MC008 FROM BOMTB B "
      "JOIN BOMTA A ON A.TA001 = B.TB001 AND A.TA002 = B.TB002 JOIN BOMMC C ON C.MC001 = B.TB004 "
      "WHERE A.TA007 = 'Y'");
  // An empty result would skip the loop and let the test pass without checking anything.
  ASSERT_FALSE(confirmed.empty());
  for (const auto& r : confirmed) {
    // Type, number and line of the change are joined and compared with the three columns in which
    // the bill names its last change.
    EXPECT_EQ(Str(r[1]) + Str(r[2]) + Str(r[3]), Str(r[5]) + Str(r[6]) + Str(r[7])) << Str(r[0]);
    EXPECT_EQ(r[4].AsInteger(), r[8].AsInteger());
  }
  // Every other body line reads the bill's version as its before-value.
  auto open = db->Query(
      "SELECT B.TB004, B.TB107, C.MC008, B.TB007 FROM BOMTB B JOIN BOMTA A ON A.TA001 = B.TB001 AND A.TA002 "
      "= "
      "B.TB002 JOIN BOMMC C ON C.MC001 = B.TB004 WHERE A.TA007 <> 'Y'");
  ASSERT_FALSE(open.empty());
  for (const auto& r : open) {
    // With a bill at version 3, an unconfirmed line must have 3 as its before-value and 4 as its
    // new one. Any other before-value would make the confirm fail as prepared against an older
    // bill.
    EXPECT_EQ(r[1].AsInteger(), r[2].AsInteger()) << Str(r[0]);
    EXPECT_EQ(r[3].AsInteger(), r[2].AsInteger() + 1);
  }
  // An open demo change order confirms, and a confirmed one unconfirms.
  TxnManager m({demo.storage(), {}, true});
  // Looks the flag up just before each call, so the test does not depend on the flags the demo
  // data happens to carry.
  auto flagOf = [&](const char* no) {
    return db->Query("SELECT FLAG FROM BOMTA WHERE TA002 = ?", {no})[0][0].AsInteger();
  };
  EXPECT_TRUE(m.DoIt2(TxnRequest("admin", "DO", "EC01", "20240105001", flagOf("20240105001")), TxnParams()))
      << m.ErrorDescript();
  EXPECT_TRUE(
      m.DoIt2(TxnRequest("admin", "UNDO", "EC01", "20240106001", flagOf("20240106001"), ""), TxnParams()))
      << m.ErrorDescript();
}

}  // namespace
}  // namespace appserver
