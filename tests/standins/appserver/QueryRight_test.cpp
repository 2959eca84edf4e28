// Reading a program's documents needs the user's query right on that program
// (a rights text that is not empty), checked by the server on every read
// whatever the client checked: the head provider's packets, the query's
// count, the base-data limits, the host's checks of documents and client SQL.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>

#include "platform/db/DataPacket.h"
#include "platform/db/RemoteServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/HostServices.h"
#include "standins/appserver/RemoteDataModule.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

// One session of lixh (company 01) with the rights row as a case leaves it.
struct Session {
  const char* what;
  const char* program;  // the program the session connects for
  // Changes lixh's rights row for program DIZO27 of company 01 ("" keeps it).
  const char* change;
  bool mayQuery;
};

const Session kSessions[] = {
    {"no rights row", "DIZO27", "DELETE FROM ADMMG WHERE MG001 = 'lixh'", false},
    {"empty rights text", "DIZO27", "UPDATE ADMMG SET MG003 = '' WHERE MG001 = 'lixh'", false},
    {"no rights text", "DIZO27", "UPDATE ADMMG SET MG003 = NULL WHERE MG001 = 'lixh'", false},
    {"rights for another program only", "DIZO27", "UPDATE ADMMG SET MG002 = 'BOMI02' WHERE MG001 = 'lixh'",
     false},
    {"rights in another company only", "DIZO27", "UPDATE ADMMG SET COMPANY = '02' WHERE MG001 = 'lixh'",
     false},
    {"a session for another program, the rights there only", "BOMI02",
     "UPDATE ADMMG SET MG002 = 'BOMI02', MG003 = 'X,Y,N,YYYYYYYYYYYY' WHERE MG001 = 'lixh'", false},
    // The program a session names is the client's claim: the user's rights
    // on the documents' program decide.
    {"a session for another program, the query right on the documents", "BOMI02", "", true},
    {"the query right (a text without command rights)", "DIZO27",
     "UPDATE ADMMG SET MG003 = 'X' WHERE MG001 = 'lixh'", true},
    {"the demo's rights", "DIZO27", "", true},
};

class QueryRightTest : public ::testing::TestWithParam<Session> {
 protected:
  QueryRightTest() : module_(std::make_shared<RemoteDataModule>(demo_.storage())) {
    if (*GetParam().change) demo_.Open()->Exec(GetParam().change);
    EXPECT_EQ(module_->Connect(
                  VarArrayOf({GetParam().program, "lixh", kDemoCompany, kDemoDatabase, "True", "False"})),
              kConnectAccepted);
  }

  // The heads and the body lines under them that one packet of provider carries.
  std::pair<int, int> Read(const char* provider, const char* bodyField) {
    Variant recs, params, owner;
    const Variant packet = module_->AS_GetRecords(provider, -1, recs, grReset, Variant(), params, owner);
    std::shared_ptr<TRowStore> store = DecodeDataPacket(packet);
    const TRecordLayout& layout = *store->Layout();
    EXPECT_GE(layout.IndexOf("TA001"), 0) << "the packet holds the head's layout";
    const TColumn& body = layout.Columns[std::size_t(layout.IndexOf(bodyField))];
    int heads = 0, bodies = 0;
    for (const auto& h : store->Top()) {
      ++heads;
      bodies += int(h->Details[body.Slot].size());
    }
    EXPECT_EQ(recs.AsInteger(), heads);
    return {heads, bodies};
  }

  // Runs call and answers the error text it raised ("" when it raised none).
  static std::string Refusal(const std::function<void()>& call) {
    try {
      call();
    } catch (const Exception& e) {
      return e.Message;
    }
    return "";
  }

  testing::DemoDatabase demo_;
  std::shared_ptr<RemoteDataModule> module_;
};

constexpr const char* kNoRight = "you have no right to query these documents";

TEST_P(QueryRightTest, HeadsAndTheirLinesAreReadOnlyWithTheQueryRight) {
  const auto [heads, bodies] = Read("pvdMain", "qryBody");
  const auto [colorHeads, colorBodies] = Read("pvdColor", "qryBodyColor");
  if (GetParam().mayQuery) {
    EXPECT_EQ(heads, 20);
    EXPECT_GT(bodies, 0);
    EXPECT_EQ(colorHeads, 20);
    EXPECT_GT(colorBodies, 0);
  } else {
    EXPECT_EQ(heads + bodies + colorHeads + colorBodies, 0);
  }
}

TEST_P(QueryRightTest, AQueryAndItsCountAreRefusedWithoutTheQueryRight) {
  const Variant condition = VarArrayOf({Variant("BOMTA.TA001 = 'EC01'"), Variant("")});
  for (const char* provider : {"pvdMain", "pvdColor"}) {
    SCOPED_TRACE(provider);
    Variant count;
    const std::string refusal = Refusal([&] { count = module_->AS_DataRequest(provider, condition); });
    if (GetParam().mayQuery) {
      EXPECT_EQ(refusal, "");
      EXPECT_GT(count.AsInteger(), 0);
    } else {
      EXPECT_NE(refusal.find(kNoRight), std::string::npos) << refusal;
    }
  }
  // The session's count is that of a query it may run.
  if (!GetParam().mayQuery) {
    EXPECT_EQ(module_->GetRecCount(), 0);
  }
  // The base-data limits answer document keys too.
  const std::string refusal = Refusal(
      [&] { module_->GetBaseLimitedRecs("D11", "BOMTB.TB001 = 'EC01' and BOMTB.TB002 = '20240107001'", 3); });
  EXPECT_EQ(refusal.find(kNoRight) != std::string::npos, !GetParam().mayQuery) << refusal;
}

// The host's services read the documents for the program they belong to:
// the checks of a document answer only with the user's query right on it,
// and client SQL sees no document rows without it.
TEST_P(QueryRightTest, TheHostsChecksAndClientSqlFollowTheQueryRightOnTheDocumentsProgram) {
  const bool mayQuery = GetParam().mayQuery;
  auto db = demo_.Open();
  HostServices services(*db, {"lixh", kDemoCompany, kDemoDatabase});
  std::optional<Variant> found;
  const std::string refusal = Refusal([&] {
    found = services.CheckValue("BOMTA", "01", VarArrayOf({Variant("EC01"), Variant("20240107001")}));
  });
  EXPECT_EQ(refusal.find(kNoRight) != std::string::npos, !mayQuery) << refusal;
  if (mayQuery) {
    EXPECT_TRUE(found.has_value());
  }
  for (const char* table : {"BOMTA", "BOMTB", "BOMTC", "BOMTL"}) {
    SCOPED_TRACE(table);
    const Variant rows =
        services.GetCounter("SimpleSQL", VarArrayOf({Variant(std::string("SELECT COUNT(*) FROM ") + table)}));
    const int count = rows.GetElement({0}).GetElement({0}).AsInteger();
    if (mayQuery) {
      EXPECT_GT(count, 0);
    } else {
      EXPECT_EQ(count, 0);
    }
  }
  // Base data stays readable to every user of the company.
  const Variant items = services.GetCounter("SimpleSQL", VarArrayOf({Variant("SELECT COUNT(*) FROM INVMB")}));
  EXPECT_GT(items.GetElement({0}).GetElement({0}).AsInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, QueryRightTest, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<Session>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace appserver
