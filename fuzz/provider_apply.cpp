// The change order's provider applying a fuzzed delta for a session of the
// demo company: it saves or refuses, and no row of another company (nor of
// a table without companies) changes.
#include "fuzz/DemoServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/VariantStream.h"
#include "standins/appserver/Providers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 256 * 1024) return 0;
  Variant delta;
  try {
    delta = DeserializeVariant(fuzz::Bytes(data, size));
  } catch (const Exception&) {
    return 0;
  }
  static std::unique_ptr<appserver::Database> db = fuzz::DemoSession();
  static std::unique_ptr<appserver::Provider> provider = appserver::MakeMainProvider();
  static const std::uint64_t foreign = fuzz::ForeignRowsDigest(db->Handle(), appserver::kDemoCompany);
  appserver::ProviderSession session;
  session.db = db.get();
  session.user = "admin";
  session.company = appserver::kDemoCompany;
  session.database = appserver::kDemoDatabase;
  try {
    int errors = 0;
    (void)provider->ApplyUpdates(session, delta, -1, errors);
  } catch (const Exception&) {
  }
  if (fuzz::ForeignRowsDigest(db->Handle(), appserver::kDemoCompany) != foreign) {
    std::fprintf(stderr, "a delta of company %s changed rows outside it\n", appserver::kDemoCompany);
    std::abort();
  }
  return 0;
}
