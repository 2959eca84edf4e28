// The change order's head provider served packet by packet: each packet
// continues after the last row sent, in the client's order with the key as
// tie-break (equal order values, NULLs, descending columns, a joined column),
// rows saved between packets, the nested levels of each packet, and a
// company with more heads than any single guarded query may return.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/Fields.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/SqlGuard.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

struct AnyHost {
  AnyHost() {
    SetHostSessionCheck([](const std::string&, const std::string&, const std::string& company,
                           const std::string&) { return company == kDemoCompany; });
  }
  ~AnyHost() { SetHostSessionCheck({}); }
};

// A head with its nested rows as a packet carries them.
struct Head {
  std::string key;                  // TA001/TA002
  std::vector<std::string> bodies;  // TB003 of each body line
  std::vector<std::string> feet;    // TB003/TC004 of each component line
  std::vector<std::string> hands;   // TL003/TL004 of each loss line
};

std::string Text(const TRowNode& row, const TRecordLayout& layout, const char* column) {
  return VarToStr(row.Cur.Get(layout, layout.IndexOf(column)));
}

const TColumn& Nested(const TRecordLayout& layout, const char* name) {
  return layout.Columns[std::size_t(layout.IndexOf(name))];
}

std::vector<Head> Heads(const Variant& packet) {
  std::shared_ptr<TRowStore> store = DecodeDataPacket(packet);
  const TRecordLayout& head = *store->Layout();
  const TColumn& body = Nested(head, "qryBody");
  const TColumn& hand = Nested(head, "qryHand");
  const TColumn& foot = Nested(*body.Nested, "qryFoot");
  std::vector<Head> out;
  for (const auto& h : store->Top()) {
    Head r;
    r.key = Text(*h, head, "TA001") + "/" + Text(*h, head, "TA002");
    for (const auto& b : h->Details[body.Slot]) {
      r.bodies.push_back(Text(*b, *body.Nested, "TB003"));
      for (const auto& f : b->Details[foot.Slot])
        r.feet.push_back(Text(*b, *body.Nested, "TB003") + "/" + Text(*f, *foot.Nested, "TC004"));
    }
    for (const auto& l : h->Details[hand.Slot])
      r.hands.push_back(Text(*l, *hand.Nested, "TL003") + "/" + Text(*l, *hand.Nested, "TL004"));
    out.push_back(std::move(r));
  }
  return out;
}

class HeadPacketsTest : public ::testing::Test {
 protected:
  HeadPacketsTest() : module_(std::make_shared<RemoteDataModule>(demo_.storage())) {
    EXPECT_EQ(
        module_->Connect(VarArrayOf({"DIZO27C", "admin", kDemoCompany, kDemoDatabase, "True", "False"})),
        kConnectAccepted);
  }

  long long Request(const std::string& condition, const std::string& order) {
    return module_->AS_DataRequest("pvdMain", VarArrayOf({Variant(condition), Variant(order)})).AsInt64();
  }
  std::vector<Head> Packet(int count, bool reset = false) {
    Variant recs, params, owner;
    Variant packet =
        module_->AS_GetRecords("pvdMain", count, recs, reset ? grReset : 0, Variant(), params, owner);
    std::vector<Head> heads = Heads(packet);
    EXPECT_EQ(recs.AsInteger(), int(heads.size()));
    return heads;
  }
  // Every head of the query in packets of size.
  std::vector<Head> InPackets(int size) {
    std::vector<Head> all;
    for (int guard = 0; guard < 100000; ++guard) {
      std::vector<Head> heads = Packet(size, guard == 0);
      EXPECT_LE(int(heads.size()), size);
      all.insert(all.end(), heads.begin(), heads.end());
      if (int(heads.size()) < size) break;
    }
    return all;
  }
  static std::vector<std::string> Keys(const std::vector<Head>& heads) {
    std::vector<std::string> keys;
    for (const auto& h : heads) keys.push_back(h.key);
    return keys;
  }
  // The keys in the order the database gives for the same ORDER BY.
  std::vector<std::string> Expected(const std::string& where, const std::string& order) {
    std::vector<std::string> keys;
    for (const auto& r :
         demo_.Open()->Query("SELECT BOMTA.TA001 || '/' || BOMTA.TA002 FROM BOMTA LEFT JOIN CMSMQ ON "
                             "CMSMQ.MQ001 = BOMTA.TA001 AND CMSMQ.COMPANY = BOMTA.COMPANY WHERE "
                             "BOMTA.COMPANY = '01' AND (" +
                             where + ") ORDER BY " + order + ", BOMTA.TA001, BOMTA.TA002"))
      keys.push_back(r[0].AsString());
    return keys;
  }
  void AddHead(const std::string& type, const std::string& number, const std::string& confirmed) {
    demo_.Open()->Exec(
        "INSERT INTO BOMTA (COMPANY, TA001, TA002, TA003, TA007, FLAG) VALUES ('01', ?, ?, '20240301', ?, 1)",
        {Variant(type), Variant(number), Variant(confirmed)});
  }

  AnyHost host_;
  testing::DemoDatabase demo_;
  std::shared_ptr<RemoteDataModule> module_;
};

TEST_F(HeadPacketsTest, PacketsOfEverySizeGiveEveryRowOnceInTheClientsOrder) {
  // Orders with long runs of equal values, NULLs (TA010 is empty on most
  // heads), descending columns and a joined column.
  const struct {
    const char* order;
    const char* sqlOrder;
  } cases[] = {
      {"", "BOMTA.TA001"},
      {"TA007", "BOMTA.TA007"},
      {"TA007 DESC, TA003", "BOMTA.TA007 DESC, BOMTA.TA003"},
      {"TA010", "BOMTA.TA010"},
      {"BOMTA.TA010 DESC", "BOMTA.TA010 DESC"},
      {"CMSMQ.MQ002 DESC, TA002 DESC", "CMSMQ.MQ002 DESC, BOMTA.TA002 DESC"},
      {"TA002 DESC", "BOMTA.TA002 DESC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    const std::vector<std::string> expected = Expected("1=1", c.sqlOrder);
    ASSERT_EQ(Request("", c.order), (long long)expected.size());
    for (int size : {1, 3, 7, 20, 40}) {
      SCOPED_TRACE(size);
      EXPECT_EQ(Keys(InPackets(size)), expected);
    }
  }
}

TEST_F(HeadPacketsTest, ConditionSelectsKeysInsideTheCompanyLimit) {
  const std::vector<std::string> expected =
      Expected("BOMTA.TA007 = 'N' OR CMSMQ.MQ002 IS NULL", "BOMTA.TA003");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Request("BOMTA.TA007 = 'N' OR CMSMQ.MQ002 IS NULL", "TA003"), (long long)expected.size());
  EXPECT_EQ(Keys(InPackets(4)), expected);
  // A condition true for every row of every company still gives the session's only.
  demo_.Open()->Exec(
      "INSERT INTO BOMTA (COMPANY, TA001, TA002, TA003, FLAG) VALUES ('99', 'EC01', 'OTHER-CO', '20240101', "
      "1)");
  EXPECT_EQ(Request("BOMTA.COMPANY = '99' OR 1=1", ""), (long long)Expected("1=1", "BOMTA.TA001").size());
  for (const auto& key : Keys(InPackets(6))) EXPECT_NE(key, "EC01/OTHER-CO");
  EXPECT_EQ(Request("BOMTA.COMPANY <> '01'", ""), 0);
  EXPECT_TRUE(InPackets(6).empty());
  // Texts that turn into comments only when the database placeholders are
  // mapped: whatever they do inside the condition's subquery, the keys stay
  // the session's company's (refused or not, nothing of another company).
  for (const char* hostile : {"1=1 -$$- '\n) OR (1=1 -- '\n",
                              "1=1 -$$- '\n)) UNION SELECT BOMTA.rowid, BOMTA.TA001, BOMTA.TA002 FROM BOMTA "
                              "-$$- '\n",
                              "1=1 -$$- '\n)) OR 1=1 UNION SELECT rowid, TA001, TA002 FROM BOMTA -- '\n"}) {
    SCOPED_TRACE(hostile);
    try {
      Request(hostile, "");
    } catch (const Exception&) {
      continue;
    }
    for (const auto& key : Keys(InPackets(7))) EXPECT_NE(key, "EC01/OTHER-CO");
  }
  // Refused texts leave the last query as it was.
  Request("BOMTA.TA007 = 'Y'", "");
  EXPECT_THROW(Request("1=1) --", ""), Exception);
  EXPECT_THROW(Request("", "TA001; DROP TABLE BOMTA"), Exception);
  EXPECT_THROW(Request("", "NOSUCHCOLUMN"), Exception);
  EXPECT_EQ(Keys(InPackets(40)), Expected("BOMTA.TA007 = 'Y'", "BOMTA.TA001"));
}

TEST_F(HeadPacketsTest, TheSessionsTopRowsHoldAcrossPackets) {
  module_->SetTopRow(7);
  EXPECT_EQ(Request("", "TA003 DESC"), 7);
  std::vector<std::string> keys;
  std::vector<size_t> sizes;
  for (int k = 0; k < 5; ++k) {
    std::vector<Head> heads = Packet(3, k == 0);
    sizes.push_back(heads.size());
    for (const auto& h : heads) keys.push_back(h.key);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 1, 0, 0}));
  const std::vector<std::string> all = Expected("1=1", "BOMTA.TA003 DESC");
  EXPECT_EQ(keys, std::vector<std::string>(all.begin(), all.begin() + 7));
  // A reset starts the count again.
  EXPECT_EQ(Packet(-1, true).size(), 7u);
}

TEST_F(HeadPacketsTest, RowsSavedBetweenPacketsShowWhereTheySortAfterTheLastRowSent) {
  ASSERT_EQ(Request("", "TA007, TA002"), 20);
  const std::vector<std::string> before = Expected("1=1", "BOMTA.TA007, BOMTA.TA002");
  const std::vector<std::string> confirmedN = Expected("BOMTA.TA007 = 'N'", "BOMTA.TA002");
  ASSERT_GT(confirmedN.size(), 6u);  // the first packet ends inside the run of 'N'
  std::vector<Head> first = Packet(5, true);
  ASSERT_EQ(Keys(first), std::vector<std::string>(before.begin(), before.begin() + 5));
  // Two new heads with the last row's order value: one sorts before it (by
  // its key), one after every 'N'; a head not yet sent is deleted.
  AddHead("EC01", "00000000000", "N");
  AddHead("EC01", "ZZZZZZZZZZZ", "N");
  demo_.Open()->Exec("DELETE FROM BOMTA WHERE TA001 || '/' || TA002 = ?", {Variant(before[6])});
  std::vector<std::string> keys = Keys(first);
  for (;;) {
    std::vector<Head> heads = Packet(5);
    for (const auto& h : heads) keys.push_back(h.key);
    if (heads.size() < 5) break;
  }
  std::vector<std::string> want = before;
  want.erase(want.begin() + 6);
  want.insert(std::find(want.begin(), want.end(), confirmedN.back()) + 1, "EC01/ZZZZZZZZZZZ");
  EXPECT_EQ(keys, want);
}

TEST_F(HeadPacketsTest, EachPacketCarriesItsHeadsNestedRows) {
  Request("", "");
  std::vector<Head> whole = Packet(-1, true);
  ASSERT_EQ(whole.size(), 20u);
  for (int size : {1, 2, 3, 7}) {
    SCOPED_TRACE(size);
    std::vector<Head> paged = InPackets(size);
    ASSERT_EQ(paged.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(paged[i].bodies, whole[i].bodies) << whole[i].key;
      EXPECT_EQ(paged[i].feet, whole[i].feet) << whole[i].key;
      EXPECT_EQ(paged[i].hands, whole[i].hands) << whole[i].key;
    }
  }
  // Against the tables: every line under its own head, in its level's order.
  auto db = demo_.Open();
  size_t bodies = 0, feet = 0, hands = 0;
  for (const auto& h : whole) {
    const std::string type = h.key.substr(0, h.key.find('/')), number = h.key.substr(h.key.find('/') + 1);
    std::vector<std::string> b, f, l;
    for (const auto& r : db->Query("SELECT TB003 FROM BOMTB WHERE TB001 = ? AND TB002 = ? ORDER BY TB003",
                                   {Variant(type), Variant(number)}))
      b.push_back(r[0].AsString());
    for (const auto& r : db->Query("SELECT TC003 || '/' || TC004 FROM BOMTC WHERE TC001 = ? AND TC002 = ? "
                                   "ORDER BY TC003, TC004",
                                   {Variant(type), Variant(number)}))
      f.push_back(r[0].AsString());
    for (const auto& r : db->Query("SELECT TL003 || '/' || TL004 FROM BOMTL WHERE TL001 = ? AND TL002 = ? "
                                   "ORDER BY TL003, TL004, TL005",
                                   {Variant(type), Variant(number)}))
      l.push_back(r[0].AsString());
    EXPECT_EQ(h.bodies, b) << h.key;
    EXPECT_EQ(h.feet, f) << h.key;
    EXPECT_EQ(h.hands, l) << h.key;
    bodies += b.size();
    feet += f.size();
    hands += l.size();
  }
  EXPECT_GT(bodies, 20u);
  EXPECT_GT(feet, 0u);
  EXPECT_GT(hands, 0u);
}

// More heads than any single guarded query may return: the program opened
// without a condition, and with one, works packet by packet.
TEST(HeadPacketsLarge, ACompanyWithMoreThanTheGuardsRowLimitOpensPacketByPacket) {
  AnyHost host;
  testing::DemoDatabase demo;
  const long long extra = static_cast<long long>(SqlGuard::kMaxRows) + 500;
  demo.Open()->Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO BOMTA "
      "(COMPANY, TA001, TA002, TA003, TA007, FLAG) SELECT '01', 'EC09', printf('%011d', i), '20240301', "
      "'N', 1 FROM n",
      {Variant(extra)});
  TComponent owner(nullptr);
  auto* conn = new TLocalConnection(&owner);
  auto module = std::make_shared<RemoteDataModule>(demo.storage());
  conn->SetServerObject(Variant(IDispatchPtr(module)));
  ASSERT_EQ(
      OleObject(conn->AppServer())
          .Invoke("Connect", {VarArrayOf({"DIZO27C", "admin", kDemoCompany, kDemoDatabase, "True", "False"})})
          .AsInteger(),
      kConnectAccepted);
  for (const char* condition : {"", "BOMTA.TA007 = 'N' OR BOMTA.TA007 <> 'N'"}) {
    SCOPED_TRACE(condition);
    auto* head = new TClientDataSet(&owner);
    head->ProviderName = "pvdMain";
    head->SetRemoteServer(conn);
    head->PacketRecords = 40;
    head->FetchOnDemand = false;
    head->DataRequest(VarArrayOf({Variant(condition), Variant("")}));
    head->Open();
    EXPECT_EQ(head->RecordCount(), 40);
    EXPECT_EQ(OleObject(conn->AppServer()).Invoke("GetRecCount").AsInteger(), extra + 20);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(head->GetNextPacket(), 40);
    EXPECT_EQ(head->RecordCount(), 160);
    head->Last();
    EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC09");
    EXPECT_EQ(head->FieldByName("TA002")->AsString(), "00000000140");
    delete head;
  }
  // The last packets of the big query, straight from the module.
  module->AS_DataRequest("pvdMain", VarArrayOf({Variant("BOMTA.TA001 = 'EC09'"), Variant("TA002 DESC")}));
  Variant recs, params, ownerData;
  Variant packet = module->AS_GetRecords("pvdMain", 40, recs, grReset, Variant(), params, ownerData);
  std::vector<Head> heads = Heads(packet);
  ASSERT_EQ(heads.size(), 40u);
  EXPECT_EQ(heads[0].key,
            "EC09/" + std::string(11 - std::to_string(extra).size(), '0') + std::to_string(extra));
}

}  // namespace
}  // namespace appserver
