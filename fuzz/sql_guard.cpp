// The SQL guard: a fuzzed text taken as a client's query condition and as a
// client's read statement is either refused (EDatabaseError) or run under
// the authorizer's read policy, and the database is unchanged either way
// (checked by a second connection's data version and the guarded
// connection's change count).
#include "fuzz/DemoServer.h"
#include "platform/rtl/Exceptions.h"
#include "standins/appserver/SqlGuard.h"

namespace {
sqlite3* Watcher(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  return db;
}

long long DataVersion(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr);
  long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > appserver::SqlGuard::kMaxSqlLength + 16) return 0;
  static std::unique_ptr<appserver::Database> db = fuzz::DemoSession();
  static sqlite3* watcher = Watcher(db->File());
  static const appserver::SqlGuard guard(appserver::kDemoDatabase);
  db->SetStatementTimeLimit(200);
  const std::string text(fuzz::Bytes(data, size));
  const long long version = DataVersion(watcher);
  const int changes = sqlite3_total_changes(db->Handle());
  try {
    appserver::SqlGuard::CheckCondition(text);
    const std::string where =
        appserver::SqlGuard::WrapCondition(guard.MapDatabase(text), "BOMTA.COMPANY = ?");
    (void)guard.Query(*db, "SELECT COUNT(*) FROM BOMTA WHERE " + where, {Variant(appserver::kDemoCompany)});
  } catch (const Exception&) {
  }
  try {
    (void)guard.Query(*db, text);
  } catch (const Exception&) {
  }
  if (DataVersion(watcher) != version || sqlite3_total_changes(db->Handle()) != changes) {
    std::fprintf(stderr, "a guarded statement changed the database\n");
    std::abort();
  }
  return 0;
}
