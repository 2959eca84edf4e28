// The application server under load and the cost of a large save:
//  - 50 sessions on loopback, each running 100 fetch-and-save cycles of its
//    own change order (the first cycle adds it); afterwards every document
//    must read back with its last values. Prints the cycles per second.
//  - ApplyUpdates of one document with 1,000 component lines in process,
//    against inserting the same rows into SQLite directly in one transaction,
//    in the same run. Prints the ratio (target at most 3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

using namespace vcl;

namespace {

constexpr int kSessions = 50;
constexpr int kCycles = 100;
constexpr int kComponentLines = 1000;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

struct DemoFolder {
  std::filesystem::path dir;
  std::unique_ptr<appserver::Storage> storage;
  DemoFolder() {
    static int n = 0;
    dir = std::filesystem::temp_directory_path() /
          ("as3-bench-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    std::filesystem::remove_all(dir);
    storage = std::make_unique<appserver::Storage>(dir);
    appserver::InitDemo(*storage, appserver::HashStrength::Minimal);
  }
  ~DemoFolder() {
    storage.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

struct Document {
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  TClientDataSet* foot = new TClientDataSet(&owner);
  TClientDataSet* hand = new TClientDataSet(&owner);

  explicit Document(TCustomRemoteServer* conn) {
    head->ProviderName = "pvdMain";
    head->SetRemoteServer(conn);
  }
  void Open(const std::string& condition) {
    head->Close();
    head->DataRequest(VarArrayOf({Variant(condition), Variant("")}));
    head->Open();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("qryBody")));
    foot->SetDataSetField(static_cast<TDataSetField*>(body->FieldByName("qryFoot")));
    hand->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("qryHand")));
  }
  static void Set(TDataSet* ds, std::initializer_list<std::pair<const char*, Variant>> values) {
    for (auto& [n, v] : values) ds->FieldByName(n)->SetValue(v);
  }
  // A new change order with one body line and lines component lines.
  void Add(const std::string& number, int lines) {
    Open("1=2");
    head->Append();
    Set(head, {{"TA001", "EC02"}, {"TA002", number}, {"TA009", "20240301"}, {"TA007", "N"}, {"FLAG", 1.0}});
    body->Append();
    Set(body, {{"TB001", "EC02"}, {"TB002", number}, {"TB003", "0001"}, {"TB004", "FG-1001"}, {"FLAG", 1.0}});
    for (int i = 0; i < lines; ++i) {
      char seq[16];
      std::snprintf(seq, sizeof seq, "%04d", i + 1);
      foot->Append();
      Set(foot, {{"TC001", "EC02"},
                 {"TC002", number},
                 {"TC003", "0001"},
                 {"TC004", seq},
                 {"TC005", "PU-3001"},
                 {"TC008", 1.5},
                 {"TC009", 1.0},
                 {"TC010", 0.02},
                 {"TC013", "20240301"},
                 {"FLAG", 1.0}});
      foot->Post();
    }
    body->Post();
    head->Post();
  }
};

// 50 sessions x 100 cycles over loopback.
void BM_LoadFetchAndSave(benchmark::State& state) {
  DemoFolder demo;
  appserver::SetHostSessionCheck(
      [](const std::string&, const std::string&, const std::string&, const std::string&) { return true; });
  SetLoginTicket("bench");
  appserver::ServerOptions options;
  options.port = 0;
  appserver::SocketServer server(
      appserver::SocketServer::SessionFactory(appserver::ServedClasses(*demo.storage)), options,
      [](const std::string&) {});
  server.Start();
  for (auto _ : state) {
    std::atomic<int> failures{0}, cycles{0};
    const double start = NowMs();
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s)
      threads.emplace_back([&, s] {
        try {
          TSocketConnection conn(nullptr);
          conn.SetServerName(appserver::kRemoteDataModuleProgID);
          conn.SetHost("localhost");
          conn.SetPort(server.Port());
          OleObject app = conn.AppServer();
          if (app.Invoke("Connect", {VarArrayOf({"DIZO27C", "admin", appserver::kDemoCompany,
                                                 appserver::kDemoDatabase, "True", "False"})})
                  .AsInteger() != appserver::kConnectAccepted)
            throw Exception("login refused");
          char number[16];
          std::snprintf(number, sizeof number, "L%03d", s);
          Document doc(&conn);
          doc.Add(number, 3);
          if (doc.head->ApplyUpdates(0) != 0) ++failures;
          ++cycles;
          for (int k = 1; k < kCycles; ++k) {
            doc.Open(std::string("BOMTA.TA001='EC02' AND BOMTA.TA002='") + number + "'");
            doc.head->Edit();
            doc.head->FieldByName("TA006")->SetValue(Variant("cycle " + std::to_string(k)));
            doc.head->FieldByName("FLAG")->SetValue(doc.head->FieldByName("FLAG")->AsFloat() + 1);
            doc.head->Post();
            doc.foot->Edit();
            doc.foot->FieldByName("TC008")->SetValue(double(k));
            doc.foot->Post();
            if (doc.head->ApplyUpdates(0) != 0) ++failures;
            ++cycles;
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "session %d: %s\n", s, e.what());
          ++failures;
        }
      });
    for (auto& t : threads) t.join();
    const double ms = NowMs() - start;
    // Nothing lost: every document reads back with its last cycle.
    auto db = demo.storage->Open(appserver::kDemoDatabase);
    int found = db->Query("SELECT count(*) FROM BOMTA WHERE TA002 LIKE 'L%' AND TA006 = 'cycle " +
                          std::to_string(kCycles - 1) + "' AND FLAG = " + std::to_string(kCycles))[0][0]
                    .AsInteger();
    int lines = db->Query("SELECT count(*) FROM BOMTC WHERE TC002 LIKE 'L%' AND TC008 = " +
                          std::to_string(kCycles - 1))[0][0]
                    .AsInteger();
    state.counters["cycles_per_s"] = cycles * 1000.0 / ms;
    std::printf(
        "load: %d sessions x %d fetch-and-save cycles in %.0f ms: %.0f cycles/s; %d of %d documents read "
        "back, %d failures%s\n",
        kSessions, kCycles, ms, cycles * 1000.0 / ms, found, kSessions, failures.load(),
        found == kSessions && lines == kSessions && failures == 0 ? "" : "  (LOST DATA)");
  }
  appserver::SetHostSessionCheck({});
}
BENCHMARK(BM_LoadFetchAndSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows inserted straight into SQLite in one transaction: every
// column of the table, bound as the client's rows carry them.
double DirectInsertMs(appserver::Database& db, const std::string& number) {
  const appserver::TableDef* table = appserver::FindTable("BOMTC");
  std::string names, marks;
  for (const auto& c : table->columns) {
    names += (names.empty() ? "" : ", ") + c.name;
    marks += marks.empty() ? "?" : ", ?";
  }
  auto column = [&](const char* name) {
    for (size_t i = 0; i < table->columns.size(); ++i)
      if (table->columns[i].name == name) return int(i) + 1;
    return 0;
  };
  const double start = NowMs();
  sqlite3* h = db.Handle();
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  const std::string sql = "INSERT INTO BOMTC (" + names + ") VALUES (" + marks + ")";
  sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
  for (int i = 0; i < kComponentLines; ++i) {
    char seq[16];
    std::snprintf(seq, sizeof seq, "%04d", i + 1);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    auto text = [&](const char* name, const std::string& v) {
      sqlite3_bind_text(st, column(name), v.c_str(), -1, SQLITE_TRANSIENT);
    };
    text("COMPANY", "01");
    text("TC001", "EC02");
    text("TC002", number);
    text("TC003", "0001");
    text("TC004", seq);
    text("TC005", "PU-3001");
    text("TC013", "20240301");
    sqlite3_bind_double(st, column("FLAG"), 1.0);
    sqlite3_bind_double(st, column("TC008"), 1.5);
    sqlite3_bind_double(st, column("TC009"), 1.0);
    sqlite3_bind_double(st, column("TC010"), 0.02);
    if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "direct insert: %s\n", sqlite3_errmsg(h));
  }
  sqlite3_finalize(st);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  return NowMs() - start;
}

void BM_ApplyThousandComponentLines(benchmark::State& state) {
  DemoFolder demo;
  auto module = std::make_shared<appserver::RemoteDataModule>(*demo.storage);
  TComponent owner(nullptr);
  auto* conn = new TLocalConnection(&owner);
  conn->SetServerObject(Variant(IDispatchPtr(module)));
  OleObject(conn->AppServer())
      .Invoke("Connect", {VarArrayOf({"DIZO27C", "admin", appserver::kDemoCompany, appserver::kDemoDatabase,
                                      "True", "False"})});
  auto direct = demo.storage->Open(appserver::kDemoDatabase);
  double applyMs = 0, directMs = 0;
  int n = 0;
  for (auto _ : state) {
    ++n;
    Document doc(conn);
    doc.Add("A" + std::to_string(n), kComponentLines);
    const double start = NowMs();
    if (doc.head->ApplyUpdates(0) != 0) state.SkipWithError("the save failed");
    applyMs += NowMs() - start;
    directMs += DirectInsertMs(*direct, "D" + std::to_string(n));
  }
  const double ratio = applyMs / directMs;
  state.counters["apply/direct"] = ratio;
  std::printf(
      "ApplyUpdates of %d component lines: %.1f ms, direct inserts %.1f ms: apply/direct ratio %.2f "
      "(target <= 3)\n",
      kComponentLines, applyMs / n, directMs / n, ratio);
}
BENCHMARK(BM_ApplyThousandComponentLines)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
