// The application server under load and the cost of a large save:
//  - 50 sessions on loopback, each running fetch-and-save cycles of its own
//    change order: alone; beside an attacker from another address (idle
//    sockets, oversized frames, statements as slow as they may be); and with
//    a fifth of them saving the same two documents, each conflict refused by
//    FLAG. Afterwards no save is lost (each document's FLAG counts its saves,
//    its last text stands). Prints the saves per second of each run.
//  - ApplyUpdates of one document with 1,000 component lines in process,
//    against inserting the same rows into SQLite directly in one transaction,
//    in the same run. Prints the ratio (target at most 2).
// Exits non-zero when a correctness check fails.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServicesModule.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

using namespace vcl;

namespace {

// Each of the three load runs makes 50 x 40 = 2,000 fetch-and-save cycles. With a fifth of the
// sessions conflicting, 50 / 5 = 10 of them share documents, so the other 40 must still make 40 x
// 40 = 1,600 saves of their own.
constexpr int kSessions = 50;
constexpr int kCycles = 40;
// Both sides of the ratio write this many lines, so a change keeps them comparable. The line
// numbers are four digits wide up to 9999.
constexpr int kComponentLines = 1000;

// Milliseconds on the monotonic clock, which setting the wall clock does not move. Only the
// difference of two readings has a meaning.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// A fresh demo database in a folder of its own, removed with the object. The process id keeps
// processes running side by side apart, the counter the folders of one process. Whatever uses the
// storage must go first, so declare this before a server or module.
struct DemoFolder {
  std::filesystem::path dir;
  std::unique_ptr<appserver::Storage> storage;
  DemoFolder() {
    static int n = 0;
    dir = std::filesystem::temp_directory_path() /
          ("as3-bench-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    // An earlier process with the same id may have left its folder behind; its documents would
    // collide with the ones added here.
    std::filesystem::remove_all(dir);
    storage = std::make_unique<appserver::Storage>(dir);
    appserver::InitDemo(*storage, appserver::HashStrength::Minimal);
  }
  ~DemoFolder() {
    // Members are destroyed only after this body, so the storage is released by hand before its
    // files are deleted. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    storage.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// One change order as the client holds it: the head is fetched from the server, the body and hand
// rows are nested in the head, and the foot rows in the body. The owner is declared first because
// the datasets' initializers take its address, and it frees them.
struct Document {
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  TClientDataSet* foot = new TClientDataSet(&owner);
  TClientDataSet* hand = new TClientDataSet(&owner);

  explicit Document(TCustomRemoteServer* conn) {
    // Only the head has a provider and a server. The nested datasets travel inside its rows, so
    // one ApplyUpdates on the head saves the whole document.
    head->ProviderName = "pvdMain";
    head->SetRemoteServer(conn);
  }
  void Open(const std::string& condition) {
    // Closing first makes a repeated Open fetch again, which the load relies on to see the current
    // FLAG. The condition has to be handed over before Open, as that is when the rows are fetched.
    head->Close();
    head->DataRequest(VarArrayOf({Variant(condition), Variant("")}));
    head->Open();
    // The nested fields exist only once the head is open, and the foot's field belongs to the
    // body, so the body is attached before the foot.
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("qryBody")));
    foot->SetDataSetField(static_cast<TDataSetField*>(body->FieldByName("qryFoot")));
    hand->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("qryHand")));
  }
  static void Set(TDataSet* ds, std::initializer_list<std::pair<const char*, Variant>> values) {
    // Writes into the current record without posting it, so the caller must have called Append or
    // Edit before and posts afterwards.
    for (auto& [n, v] : values) ds->FieldByName(n)->SetValue(v);
  }
  // A new change order with one body line and lines component lines.
  void Add(const std::string& number, int lines) {
    // A condition that no row meets gives empty datasets that still have their fields, ready for
    // Append.
    Open("1=2");
    // The records are begun from the outside in and posted from the inside out, so each line is
    // added while its parent is the current record. The levels are tied by equal keys: number in
    // TA002, TB002 and TC002, and "0001" in TB003 and TC003. Nothing is sent until the caller
    // applies the updates.
    head->Append();
    Set(head, {{"TA001", "EC02"}, {"TA002", number}, {"TA009", "20240301"}, {"TA007", "N"}, {"FLAG", 1.0}});
    body->Append();
    Set(body, {{"TB001", "EC02"}, {"TB002", number}, {"TB003", "0001"}, {"TB004", "FG-1001"}, {"FLAG", 1.0}});
    for (int i = 0; i < lines; ++i) {
      char seq[16];
      // i = 0 gives "0001" and i = 999 gives "1000"; the fixed width makes text order the same as
      // number order.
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

// Whether every correctness check inside the benchmarks held.
std::atomic<bool> g_correct{true};

// One change order per session (own), or a few shared by the conflicting
// writers.
std::string OwnNumber(int session) {
  char number[16];
  // Session 7 gets "L007". The check of the results reads the session back from this form, and
  // tells it from a shared "S001" by the first letter, so the two must change together.
  std::snprintf(number, sizeof number, "L%03d", session);
  return number;
}

// A cycle that runs to its end adds one to exactly one of the three counts. An exception ends its
// session and adds a single failure for all the cycles left. The time includes connecting and
// logging in.
struct LoadResult {
  double ms = 0;
  int saves = 0, conflicts = 0, failures = 0;
};

// sessions sessions on loopback, each cycles fetch-and-save cycles; the
// first writers of them save the shared documents instead of their own
// (the server refuses a save of a document changed since it was read).
LoadResult RunLoad(appserver::SocketServer& server, const std::string& tag, int writers,
                   const std::vector<std::string>& shared) {
  // The threads hold references to these counters and to the arguments, which is why they are
  // joined before the function returns.
  std::atomic<int> saves{0}, conflicts{0}, failures{0};
  const double start = NowMs();
  std::vector<std::thread> threads;
  for (int s = 0; s < kSessions; ++s)
    threads.emplace_back([&, s] {
      // An exception leaving a thread's function would end the process. Here it becomes a failure
      // that the check reports, while the other sessions go on.
      try {
        // Each thread has its own connection, and so a server session of its own. The document is
        // declared after it and therefore destroyed before it.
        TSocketConnection conn(nullptr);
        conn.SetServerName(appserver::kRemoteDataModuleProgID);
        conn.SetHost("localhost");
        conn.SetPort(server.Port());
        OleObject app = conn.AppServer();
        if (app.Invoke("Connect", {VarArrayOf({appserver::kProgramId, "admin", appserver::kDemoCompany,
                                               appserver::kDemoDatabase, "True", "False"})})
                .AsInteger() != appserver::kConnectAccepted)
          throw Exception("login refused");
        const bool conflicting = s < writers;
        // With 10 writers and 2 shared documents, the even sessions 0 to 8 take the first and the
        // odd ones 1 to 9 the second: five writers on each.
        const std::string number = conflicting ? shared[size_t(s) % shared.size()] : OwnNumber(s);
        Document doc(&conn);
        AnsiString message;
        // Keeps the server's reason for the decision after ApplyUpdates, and drops the refused
        // change. The next cycle reads the document again.
        doc.head->OnReconcileError = TReconcileErrorEvent::Function(
            [&](TCustomClientDataSet*, EReconcileError* e, TUpdateKind, TReconcileAction& action) {
              message = e->Message;
              action = raCancel;
            });
        for (int k = 0; k < kCycles; ++k) {
          doc.Open(std::string("BOMTA.TA001='EC02' AND BOMTA.TA002='") + number + "'");
          doc.head->Edit();
          // The last cycle leaves, for example, "alone 39", which the check looks for in the
          // database.
          doc.head->FieldByName("TA006")->SetValue(Variant(tag + " " + std::to_string(k)));
          // Each accepted save raises FLAG by one, so its rise over a run is the number of saves:
          // 40 saves take a new document from 1 to 41.
          doc.head->FieldByName("FLAG")->SetValue(doc.head->FieldByName("FLAG")->AsFloat() + 1);
          doc.head->Post();
          doc.foot->Edit();
          // Changes a nested row as well, so a save carries more than the head. The value differs
          // from cycle to cycle, so there is a real change to send.
          doc.foot->FieldByName("TC008")->SetValue(double(k));
          doc.foot->Post();
          // Without this, the text of an earlier refusal could be taken for the reason of this
          // one.
          message.clear();
          // Zero is the number of errors tolerated, and the result is the number that occurred. A
          // refusal for a concurrent change is expected only of the conflicting sessions; nobody
          // else writes a session's own document, so there it is a failure.
          if (doc.head->ApplyUpdates(0) == 0) {
            ++saves;
          } else if (conflicting && message.find("changed by another user") != AnsiString::npos) {
            ++conflicts;
          } else {
            std::fprintf(stderr, "session %d: save refused: %s\n", s, message.c_str());
            ++failures;
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "session %d: %s\n", s, e.what());
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  // Read after the joins, so the counts are final and the time runs until the slowest session has
  // finished.
  return {NowMs() - start, saves.load(), conflicts.load(), failures.load()};
}

// The attacker, from another loopback address: idle sockets, frames over
// the limits, and a client whose statements run as long as they may.
class Attacker {
 public:
  explicit Attacker(int port) : port_(port) {
    // The idle sockets are opened before the threads start and stay open until Stop. One that
    // could not connect stays in the list as -1 and is skipped there.
    for (int i = 0; i < 100; ++i) idle_.push_back(Raw());
    threads_.emplace_back([this] {
      while (!stop_) Oversized();
    });
    threads_.emplace_back([this] {
      try {
        TSocketConnection conn(nullptr);
        conn.SetServerName(appserver::kHostServicesProgID);
        conn.SetHost("localhost");
        conn.SetPort(port_);
        OleObject host = conn.AppServer();
        host.Invoke("Login", {"admin", "admin", appserver::kDemoCompany, appserver::kDemoDatabase});
        while (!stop_) {
          try {
            // Three copies of the table are joined without a condition, so the work grows with the
            // cube of its rows: 100 rows make 1,000,000 combinations to compare.
            host.Invoke(
                "GetCounter",
                {"SimpleSQL", VarArrayOf({"SELECT count(*) FROM INVMB a, INVMB b, INVMB c WHERE a.MB002 "
                                          "|| b.MB002 || c.MB002 = 'x'"})});
          } catch (const Exception&) {
            ++slowStopped;  // the statement's time limit
          }
          try {
            // The same triple join inside a writing statement. Its condition holds only when INVMB
            // is empty, so no ATTACH row is deleted while that table has rows.
            host.Invoke("GetCounter",
                        {"TransactionSQL", VarArrayOf({"DELETE FROM ATTACH WHERE (SELECT count(*) "
                                                       "FROM INVMB a, INVMB b, INVMB c) = 0"})});
          } catch (const Exception&) {
            ++slowStopped;
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "attacker: %s\n", e.what());
      }
    });
  }
  ~Attacker() { Stop(); }
  // Ends the attack once its running statement has been stopped.
  void Stop() {
    // The flag comes first, as the joins wait for loops that end on it. A second call finds both
    // lists empty and does nothing, so the destructor may follow an explicit Stop.
    stop_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
    for (int fd : idle_)
      if (fd >= 0) ::close(fd);
    idle_.clear();
  }
  // Counted by the threads while they run; the totals are final only after Stop.
  std::atomic<int> slowStopped{0}, framesRefused{0};

 private:
  // A connection from 127.0.0.2.
  int Raw() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free source port for each connection.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // A 16 MB frame of empty elements before the login.
  void Oversized() {
    int fd = Raw();
    if (fd < 0) return;
    std::string frame = std::string("ZRW\x01", 4);
    // The announced length, 16 x 1,048,576 = 16,777,216 bytes, goes out lowest byte first: 00 00
    // 00 01.
    const std::uint32_t length = 16u << 20;
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    // The explicit length is needed because the bytes contain a zero, at which a plain C string
    // would end.
    frame += std::string("ZV\x01\x80\x0C\x01\x00\x80\x80\x80\x08", 11);
    // Only 4 + 4 + 11 + 65,536 = 65,555 bytes are sent of the 16 MB announced, so a refusal
    // counted below came before the frame was complete.
    frame.resize(frame.size() + 65536, '\0');
    // MSG_NOSIGNAL turns a connection closed during the send into an error instead of a signal
    // that would end the process.
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) > 0) {
      char c;
      pollfd p{fd, POLLIN, 0};
      // A closed or reset connection counts as a refusal; a byte of answer, or five seconds of
      // silence, does not. The wait also bounds how long Stop can be held up here.
      if (::poll(&p, 1, 5000) > 0 && ::read(fd, &c, 1) <= 0) ++framesRefused;
    }
    ::close(fd);
  }

  int port_;
  std::atomic<bool> stop_{false};
  std::vector<int> idle_;
  std::vector<std::thread> threads_;
};

// 50 sessions over loopback: alone, beside the attacker, and with a fifth
// of them saving the same documents.
void BM_LoadFetchAndSave(benchmark::State& state) {
  // Declared before the server and the database handle, so the folder outlives both.
  DemoFolder demo;
  appserver::SetHostSessionCheck(
      [](const std::string&, const std::string&, const std::string&, const std::string&) { return true; });
  SetLoginTicket("bench");
  appserver::ServerOptions options;
  // Port 0 lets the system choose a free one; the clients ask the server for it after Start.
  options.port = 0;
  appserver::SocketServer server(
      appserver::SocketServer::SessionFactory(appserver::ServedClasses(*demo.storage)), options,
      [](const std::string&) {});
  server.Start();
  // Every session's document, and two shared ones.
  const std::vector<std::string> shared = {"S001", "S002"};
  {
    // This connection lives only in this block, so it is gone before the first timed run. It saves
    // 2 + 50 = 52 documents of three component lines each.
    TSocketConnection conn(nullptr);
    conn.SetServerName(appserver::kRemoteDataModuleProgID);
    conn.SetHost("localhost");
    conn.SetPort(server.Port());
    OleObject(conn.AppServer())
        .Invoke("Connect", {VarArrayOf({appserver::kProgramId, "admin", appserver::kDemoCompany,
                                        appserver::kDemoDatabase, "True", "False"})});
    std::vector<std::string> numbers = shared;
    for (int s = 0; s < kSessions; ++s) numbers.push_back(OwnNumber(s));
    for (const auto& number : numbers) {
      Document doc(&conn);
      doc.Add(number, 3);
      if (doc.head->ApplyUpdates(0) != 0) g_correct = false;
    }
  }
  // Reads the database without going through the server, so the checks compare what is stored with
  // what the sessions were told.
  auto db = demo.storage->Open(appserver::kDemoDatabase);
  auto flagOf = [&](const std::string& number) {
    // Taking the first row requires that the document exists; all those asked for were added
    // above.
    return db->Query("SELECT FLAG FROM BOMTA WHERE TA002 = ?", {number})[0][0].AsInteger();
  };
  // Nothing lost: each document's FLAG counts its saves, its last save's text stands.
  auto check = [&](const char* what, const std::string& tag, const LoadResult& r, int writers,
                   const std::map<std::string, int>& flagsBefore) {
    int counted = 0;
    bool ok = r.failures == 0;
    for (const auto& [number, before] : flagsBefore) {
      // The rise of FLAG since the snapshot is the number of saves that reached the database.
      const int saved = flagOf(number) - before;
      counted += saved;
      // With 10 writers, "L012" is an own document and must show all 40 saves, while "L003" is
      // left untouched because its session went to a shared one. How many saves a shared document
      // gets depends on the race, so only the sum below covers it.
      const bool own = number[0] == 'L' && std::stoi(number.substr(1)) >= writers;
      if (own && saved != kCycles) ok = false;
      if (own && db->Query("SELECT count(*) FROM BOMTA WHERE TA002 = ? AND TA006 = ?",
                           {number, tag + " " + std::to_string(kCycles - 1)})[0][0]
                         .AsInteger() != 1)
        ok = false;
    }
    // This finds a lost update: if two writers both read FLAG 5 and both were accepted with 6, two
    // saves would be counted but FLAG would have risen by one.
    if (counted != r.saves) ok = false;
    // A run with writers but no refusal has not exercised the conflict, so it does not pass.
    if (writers > 0 && r.conflicts == 0) ok = false;
    if (!ok) g_correct = false;
    std::printf(
        "load %s: %d sessions x %d cycles in %.0f ms: %.0f saves/s, %d saved, %d refused by FLAG, %d "
        "failures: %s\n",
        what, kSessions, kCycles, r.ms, r.saves * 1000.0 / r.ms, r.saves, r.conflicts, r.failures,
        ok ? "nothing lost" : "LOST OR WRONG");
    return r.saves * 1000.0 / r.ms;
  };
  // FLAG carries on from run to run, so each run needs a snapshot of its own: an own document goes
  // from 1 to 41 in the first run and to 81 in the second.
  auto flags = [&] {
    std::map<std::string, int> f;
    for (const auto& n : shared) f[n] = flagOf(n);
    for (int s = 0; s < kSessions; ++s) f[OwnNumber(s)] = flagOf(OwnNumber(s));
    return f;
  };
  for (auto _ : state) {
    auto before = flags();
    const double alone = check("alone", "alone", RunLoad(server, "alone", 0, shared), 0, before);
    before = flags();
    double attacked;
    int stopped = 0, refused = 0;
    {
      Attacker attacker(server.Port());
      // The load runs to its end before the check begins, so the check's own queries are not in
      // the measured time.
      attacked = check("beside the attacker", "attacked", RunLoad(server, "attacked", 0, shared), 0, before);
      // Stopped by hand, because the two counts are read before the destructor would do it.
      attacker.Stop();
      stopped = attacker.slowStopped;
      refused = attacker.framesRefused;
    }
    std::printf("  the attacker: 100 idle sockets, %d oversized frames refused, %d slow statements stopped\n",
                refused, stopped);
    before = flags();
    check("with conflicting writers", "conflict", RunLoad(server, "conflict", kSessions / 5, shared),
          kSessions / 5, before);
    std::printf("throughput beside the attacker / alone: %.2f\n", attacked / alone);
    state.counters["saves_per_s"] = alone;
  }
  // Both settings outlast this function, and the next benchmark runs in the same process.
  appserver::SetHostSessionCheck({});
  SetLoginTicket({});
}
// One iteration already holds the three full runs. Real time is reported because the work is done
// on other threads, whose processor time would not be counted.
BENCHMARK(BM_LoadFetchAndSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows inserted straight into SQLite in one transaction: every
// column of the table, bound as the client's rows carry them.
double DirectInsertMs(appserver::Database& db, const std::string& number) {
  const appserver::TableDef* table = appserver::FindTable("BOMTC");
  std::string names, marks;
  // All columns of the table are named, so the ones not bound below are stored as NULL.
  for (const auto& c : table->columns) {
    names += (names.empty() ? "" : ", ") + c.name;
    marks += marks.empty() ? "?" : ", ?";
  }
  // SQLite numbers its parameters from 1, in the order of the marks. An unknown name gives 0,
  // which no parameter has, so the bind fails and the column stays NULL.
  auto column = [&](const char* name) {
    for (size_t i = 0; i < table->columns.size(); ++i)
      if (table->columns[i].name == name) return int(i) + 1;
    return 0;
  };
  const double start = NowMs();
  sqlite3* h = db.Handle();
  // Takes the write lock at the start, and makes the 1,000 inserts share a single commit.
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  const std::string sql = "INSERT INTO BOMTC (" + names + ") VALUES (" + marks + ")";
  sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
  for (int i = 0; i < kComponentLines; ++i) {
    char seq[16];
    std::snprintf(seq, sizeof seq, "%04d", i + 1);
    // A reset alone keeps the old bindings, so they are cleared separately before the next row is
    // bound.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    auto text = [&](const char* name, const std::string& v) {
      // SQLITE_TRANSIENT makes SQLite copy the text, as the temporary strings passed in are gone
      // before the step runs.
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
  // The commit is timed too, since it belongs to the cost of storing the rows.
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  return NowMs() - start;
}

void BM_ApplyThousandComponentLines(benchmark::State& state) {
  DemoFolder demo;
  auto module = std::make_shared<appserver::RemoteDataModule>(*demo.storage);
  TComponent owner(nullptr);
  // A local connection calls the module in this process, so the ratio is free of sockets and the
  // server's threads.
  auto* conn = new TLocalConnection(&owner);
  conn->SetServerObject(Variant(IDispatchPtr(module)));
  OleObject(conn->AppServer())
      .Invoke("Connect", {VarArrayOf({appserver::kProgramId, "admin", appserver::kDemoCompany,
                                      appserver::kDemoDatabase, "True", "False"})});
  auto direct = demo.storage->Open(appserver::kDemoDatabase);
  double applyMs = 0, directMs = 0;
  int n = 0;
  for (auto _ : state) {
    // Each round needs new numbers, "A1" and "D1", then "A2" and "D2", or its rows would repeat
    // the keys of the round before.
    ++n;
    Document doc(conn);
    doc.Add("A" + std::to_string(n), kComponentLines);
    // The clock starts after the document has been filled on the client, so only the save is
    // compared. The time the library reports for an iteration includes the filling and the direct
    // inserts.
    const double start = NowMs();
    if (doc.head->ApplyUpdates(0) != 0) {
      g_correct = false;
      state.SkipWithError("the save failed");
    }
    applyMs += NowMs() - start;
    directMs += DirectInsertMs(*direct, "D" + std::to_string(n));
  }
  // A ratio of the totals over all rounds, so longer rounds weigh more. It is only printed:
  // missing the target does not change the exit code.
  const double ratio = applyMs / directMs;
  state.counters["apply/direct"] = ratio;
  std::printf(
      "ApplyUpdates of %d component lines: %.1f ms, direct inserts %.1f ms: apply/direct ratio %.2f "
      "(target <= 2): %s\n",
      kComponentLines, applyMs / n, directMs / n, ratio, ratio <= 2 ? "met" : "NOT met");
}
BENCHMARK(BM_ApplyThousandComponentLines)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_correct) std::printf("a correctness check failed\n");
  // The flag is never set back to true, so one failed check in either benchmark is enough for exit
  // code 1.
  return g_correct ? 0 : 1;
}
