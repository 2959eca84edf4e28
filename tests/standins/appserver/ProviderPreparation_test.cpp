// A provider whose statements cannot be prepared (a database whose tables
// lack a column the provider reads) refuses every call with the database's
// error; it is never left half-prepared.
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/Providers.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

TEST(ProviderPreparation, AFailedPreparationIsRefusedAgainNotUsedHalfMade) {
  testing::DemoDatabase demo;
  std::unique_ptr<Database> db = demo.Open();
  // The component lines of an older database, without a column read today.
  db->Exec("ALTER TABLE BOMTC DROP COLUMN TC012");
  ProviderSession session;
  session.db = db.get();
  session.user = "admin";
  session.company = kDemoCompany;
  session.database = kDemoDatabase;
  db->SetClientScope(kDemoCompany, "admin");
  std::unique_ptr<Provider> provider = MakeMainProvider();
  for (int call = 0; call < 3; ++call) {
    int records = 0, errors = 0;
    EXPECT_THROW(provider->GetRecords(session, -1, records, 0), Exception) << call;
    EXPECT_THROW(provider->ApplyUpdates(session, Variant(), -1, errors), Exception) << call;
  }
}

}  // namespace
}  // namespace appserver
