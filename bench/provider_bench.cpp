// The change order's head provider (pvdMain: the SQL guard, the four levels,
// the looked-up columns) against the leanest plain SQLite read of the same
// rows and columns:
//  - opening 10,000 heads x 5 lines through a client dataset in process and
//    over a loopback socket, against one prepared statement per level with
//    every column read into reserved vectors, side by side in one run
//    (targets: at most 2 times in process, 3 times over the socket);
//  - the program's packets of 40 to the end at 1,000 / 10,000 / 100,000 /
//    1,000,000 heads, each size served by a process of its own: the time per
//    head, elapsed and of CPU (target: the largest size's CPU time within 1.5
//    times the smallest's; small sizes are read several times and the median
//    run counts) and that process's peak memory at the largest size (target
//    under 64 MB).
// Every packet's heads and lines are counted against the database; a count
// that differs fails the run.
//
// Run: provider_bench [--quick] (quick: the packet sizes up to 100,000 heads).
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

using namespace vcl;

namespace {

constexpr int kLines = 5;
// Heads asked for per packet; PacketsChild also takes a packet with fewer heads than this as the
// last one.
constexpr int kPacket = 40;

// Milliseconds on the monotonic clock, which setting the system time does not move; only
// differences between two readings mean anything.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Set by Check and by the exception handler in main, and never cleared; it alone decides the exit
// code of the benchmark process.
bool failed = false;

// Reports and carries on, so that one run can show several failed checks.
void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::printf("CHECK FAILED: %s\n", what.c_str());
  failed = true;
}

// Sorts its own copy, so the caller's list keeps its order. For an even count it takes the upper
// of the two middle values: of six timings, v[3], the fourth smallest. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Only words for the report: a missed target does not touch failed, so the program can print NOT
// met and still exit with 0.
const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// A demo database with heads more change orders of kLines body lines each.
struct BenchData {
  std::filesystem::path dir;
  std::unique_ptr<appserver::Storage> storage;
  // Counted in the database after the inserts, so they include the demo's own rows; every check on
  // read rows compares with these.
  long long heads = 0, bodies = 0, feet = 0, hands = 0;  // of the session's company

  // The process number and the name together keep the folders of parallel runs and of different
  // sizes apart.
  BenchData(long long extraHeads, const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
          ("provider-bench-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    storage = std::make_unique<appserver::Storage>(dir);
    appserver::InitDemo(*storage, appserver::HashStrength::Minimal);
    auto db = storage->Open(appserver::kDemoDatabase);
    const std::string n = std::to_string(extraHeads);
    // One transaction for all rows. The numbers are padded with zeros so that their order as text
    // is their order as numbers: i = 7 gives 00000000007. The join of n and l without a condition
    // gives every new head all of its lines, and j = 1, 2, 3 picks items FG-1002, FG-1003, FG-1001
    // in turn. The first SELECT of n yields its row unconditionally, so even extraHeads = 0 would
    // insert one head.
    db->ExecScript(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        n +
        ") INSERT INTO BOMTA (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TA001, TA002, TA003, TA004,"
        " TA005, TA006, TA007, TA008, TA009, TA011, TA012) SELECT '01', 'admin', 'G01', '20240301093000', 1,"
        " 'EC09', printf('%011d', i), '20240301', '1', 'Change order ' || i, 'Reason ' || (i % 97), 'N', 0,"
        " '20240301', 'N', 0 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        n + "), l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < " + std::to_string(kLines) +
        ") INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TB001, TB002, TB003, TB004,"
        " TB005, TB008, TB009, TB010, TB012, TB013, TB104) SELECT '01', 'admin', 'G01', '20240301093000', 1,"
        " 'EC09', printf('%011d', i), printf('%04d', j), 'FG-100' || (1 + j % 3), '0001', j * 1.5, 'EC01',"
        " 'Line ' || j || ' of change order ' || i, 'N', 'N', 'FG-1001' FROM n, l;"
        "COMMIT;");
    auto count = [&](const char* table) {
      return db->Query(std::string("SELECT count(*) FROM ") + table + " WHERE COMPANY = '01'")[0][0]
          .AsInt64();
    };
    heads = count("BOMTA");
    bodies = count("BOMTB");
    feet = count("BOMTC");
    hands = count("BOMTL");
    // Moves what the write-ahead log holds into the database file and empties the log, so that the
    // timed reads do not have to look through the inserts there.
    db->ExecScript("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // The storage is released before its folder is deleted. The error_code form keeps a failed
  // removal from throwing out of the destructor.
  ~BenchData() {
    storage.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Shared by the in-process, socket and child-process sessions, so all three connect with the same
// values; the array is positional.
Variant Login() {
  return VarArrayOf({"DIZO27C", "admin", appserver::kDemoCompany, appserver::kDemoDatabase, "True", "False"});
}

// --- The plain read ------------------------------------------------------------

// The provider's columns of each level: the table's own and the looked-up ones.
std::string Columns(const char* table) {
  // Each name is qualified, as in "BOMTA.COMPANY, BOMTA.TA001", because the joined tables have
  // columns of the same name. The table must exist in the schema: the result of FindTable is used
  // unchecked.
  std::string out;
  for (const auto& c : appserver::FindTable(table)->columns)
    out += (out.empty() ? "" : ", ") + std::string(table) + "." + c.name;
  return out;
}

// The order head, body, component, loss lines is a contract with the rows list in OpenBenchmark.
// LEFT JOIN keeps a row whose look-up finds nothing, so no row of a level is dropped. LEFTSTR is
// not built into SQLite, so these statements prepare only on a connection that defines it.
std::vector<std::string> PlainSelects() {
  return {
      "SELECT " + Columns("BOMTA") +
          ", CMSMQ.MQ002, CMSMQ.MQ004, LEFTSTR(ADMMA.MA002, 10) FROM BOMTA LEFT JOIN CMSMQ ON CMSMQ.MQ001 ="
          " BOMTA.TA001 AND CMSMQ.COMPANY = BOMTA.COMPANY LEFT JOIN ADMMA ON ADMMA.MA001 = BOMTA.TA010"
          " WHERE BOMTA.COMPANY = ?1 ORDER BY BOMTA.TA001, BOMTA.TA002",
      "SELECT " + Columns("BOMTB") +
          ", INVMB.MB002, INVMB.MB003, INVMB.MB025, INVMB.MB004, INVMB.MB090, INVMB.MB110, CMSMQ.MQ002,"
          " BOMTB.TB104 FROM BOMTB LEFT JOIN INVMB ON INVMB.MB001 = BOMTB.TB004 AND INVMB.COMPANY ="
          " BOMTB.COMPANY LEFT JOIN CMSMQ ON CMSMQ.MQ001 = BOMTB.TB009 AND CMSMQ.COMPANY = BOMTB.COMPANY"
          " WHERE BOMTB.COMPANY = ?1 ORDER BY BOMTB.TB001, BOMTB.TB002, BOMTB.TB003",
      "SELECT " + Columns("BOMTC") +
          ", INVMB.MB002, INVMB.MB003, INVMB.MB025, INVMB.MB004, INVMB.MB090, CMSMW.MW002, BOMTC.TC004,"
          " BOMTC.TC005 FROM BOMTC LEFT JOIN INVMB ON INVMB.MB001 = BOMTC.TC005 AND INVMB.COMPANY ="
          " BOMTC.COMPANY LEFT JOIN CMSMW ON CMSMW.MW001 = BOMTC.TC011 AND CMSMW.COMPANY = BOMTC.COMPANY"
          " WHERE BOMTC.COMPANY = ?1 ORDER BY BOMTC.TC001, BOMTC.TC002, BOMTC.TC003, BOMTC.TC004",
      "SELECT " + Columns("BOMTL") +
          ", printf('%g', BOMTL.TL105), printf('%g', BOMTL.TL106), printf('%g', BOMTL.TL107) FROM BOMTL"
          " WHERE BOMTL.COMPANY = ?1 ORDER BY BOMTL.TL001, BOMTL.TL002, BOMTL.TL003, BOMTL.TL004, "
          "BOMTL.TL005"};
}

// The cells of a level split by kind. Only nulls has an entry for every cell; a null cell adds
// nothing to texts or numbers, so an index into those two is not a cell's position.
struct PlainLevel {
  std::vector<std::string> texts;
  std::vector<double> numbers;
  std::vector<unsigned char> nulls;
  long long rows = 0;
};

// Every row and column of the four levels into vectors reserved for them.
std::vector<PlainLevel> PlainRead(appserver::Database& db, const std::vector<sqlite3_stmt*>& st,
                                  const std::vector<long long>& rows) {
  std::vector<PlainLevel> out(st.size());
  for (size_t l = 0; l < st.size(); ++l) {
    sqlite3_stmt* s = st[l];
    const int cols = sqlite3_column_count(s);
    PlainLevel& level = out[l];
    // Each list is reserved for the case that all cells are of its kind, so none of them has to
    // grow inside the timed loop as long as rows[l] is the true count: 100 rows of 30 columns
    // reserve 3,000 entries in each.
    level.texts.reserve(size_t(rows[l] * cols));
    level.numbers.reserve(size_t(rows[l] * cols));
    level.nulls.reserve(size_t(rows[l] * cols));
    // SQLite refuses to bind a parameter on a statement that is still being stepped, so the reset
    // comes first.
    sqlite3_reset(s);
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, which suits a
    // constant that outlives the statement.
    sqlite3_bind_text(s, 1, appserver::kDemoCompany, -1, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < cols; ++c) {
        // The type is asked before the value is fetched, since a fetch that converts the cell
        // leaves its type undefined.
        const int t = sqlite3_column_type(s, c);
        level.nulls.push_back(t == SQLITE_NULL);
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
          level.numbers.push_back(sqlite3_column_double(s, c));
        } else if (t != SQLITE_NULL) {
          // The text is fetched before its length: sqlite3_column_bytes then gives the size of
          // that very text.
          const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
          level.texts.emplace_back(p, size_t(sqlite3_column_bytes(s, c)));
        }
      }
      ++level.rows;
    }
    // Ends the statement's read, so that it does not stay open while the other sides of the round
    // are timed.
    sqlite3_reset(s);
  }
  return out;
}

// --- The program's open: a client dataset on pvdMain -----------------------------

struct Document {
  // Declared before the two datasets because their initialisers pass its address; as their owner
  // it also frees them, so nothing here deletes them.
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);

  // A packet of -1 asks for all records at once, which is how OpenBenchmark reads; a positive
  // number would fetch the heads in portions.
  explicit Document(TCustomRemoteServer* conn, int packet) {
    head->ProviderName = "pvdMain";
    head->SetRemoteServer(conn);
    head->PacketRecords = packet;
  }
  // The request goes out before Open, so the provider has it when the records are fetched;
  // PacketsChild sends the same two empty texts. The body can be attached only afterwards, because
  // the field qryBody is looked up among the head's fields. Returns the number of heads held.
  long long Open() {
    head->DataRequest(VarArrayOf({Variant(""), Variant("")}));
    head->Open();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("qryBody")));
    return head->RecordCount();
  }
};

int OpenBenchmark() {
  // The checks compare with data.heads as counted, not with 10,000, so they hold whatever number
  // of heads InitDemo adds itself.
  BenchData data(10000 - 20, "open");
  std::printf("open: %lld heads, %lld body lines, %lld component lines, %lld loss lines\n", data.heads,
              data.bodies, data.feet, data.hands);
  // Accepts every host session, as no host runs here. It must be in place before the Connect calls
  // below and is taken out again at the end of the function.
  appserver::SetHostSessionCheck(
      [](const std::string&, const std::string&, const std::string&, const std::string&) { return true; });
  SetLoginTicket("bench");
  appserver::ServerOptions options;
  // Port 0 lets the system choose a free port; the client below asks the started server which one
  // it got.
  options.port = 0;
  appserver::SocketServer server(
      appserver::SocketServer::SessionFactory(appserver::ServedClasses(*data.storage)), options,
      [](const std::string&) {});
  server.Start();

  TComponent owner(nullptr);
  auto* local = new TLocalConnection(&owner);
  // The same storage serves both sides: here the module is called directly, while the socket
  // connection reaches a served one by its ProgID.
  local->SetServerObject(Variant(IDispatchPtr(std::make_shared<appserver::RemoteDataModule>(*data.storage))));
  OleObject(local->AppServer()).Invoke("Connect", {Login()});
  auto* socket = new TSocketConnection(&owner);
  socket->SetServerName(appserver::kRemoteDataModuleProgID);
  socket->SetHost("localhost");
  socket->SetPort(server.Port());
  OleObject(socket->AppServer()).Invoke("Connect", {Login()});

  auto plainDb = data.storage->Open(appserver::kDemoDatabase);
  std::vector<sqlite3_stmt*> statements;
  for (const auto& sql : PlainSelects()) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(plainDb->Handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      Check(false, std::string("plain read: ") + sqlite3_errmsg(plainDb->Handle()));
    // Pushed even when preparing failed, so that each statement keeps its position next to its
    // entry in rows.
    statements.push_back(st);
  }
  const std::vector<long long> rows{data.heads, data.bodies, data.feet, data.hands};

  std::vector<double> plain, inProcess, overSocket;
  // Seven rounds leave six that count, so Median returns the fourth fastest.
  constexpr int kRounds = 7;  // the first warms every side and is not counted
  for (int round = 0; round < kRounds; ++round) {
    double start = NowMs();
    std::vector<PlainLevel> read = PlainRead(*plainDb, statements, rows);
    // Read before the check and before the vectors are emptied, so neither is part of the plain
    // time.
    const double p = NowMs() - start;
    Check(read[0].rows == data.heads && read[1].rows == data.bodies, "plain read: rows lost");
    read.clear();

    start = NowMs();
    {
      // The inner block destroys the document before the clock is read, so the time covers
      // creating, opening and freeing the datasets; the socket side below is timed alike.
      Document doc(local, -1);
      Check(doc.Open() == data.heads, "in process: heads lost");
    }
    const double l = NowMs() - start;

    start = NowMs();
    {
      Document doc(socket, -1);
      Check(doc.Open() == data.heads, "over the socket: heads lost");
    }
    const double s = NowMs() - start;
    // The checks above have already run by now, so a warm-up round that loses rows still fails the
    // run.
    if (round == 0) continue;
    plain.push_back(p);
    inProcess.push_back(l);
    overSocket.push_back(s);
  }
  // Statements must be finalised before their connection closes, which happens when plainDb leaves
  // scope.
  for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
  const double p = Median(plain), l = Median(inProcess), s = Median(overSocket);
  std::printf(
      "open of %lld heads x %d lines: plain read %.1f ms, in process %.1f ms, over the socket %.1f ms\n",
      data.heads, kLines, p, l, s);
  std::printf("  in process / plain read: %.2f (target <= 2: %s)\n", l / p, Verdict(l / p <= 2));
  std::printf("  over the socket / plain read: %.2f (target <= 3: %s)\n", s / p, Verdict(s / p <= 3));
  appserver::SetHostSessionCheck({});
  return 0;
}

// --- Packets of 40 to the end, one process per size -------------------------------

// Counts a packet's rows at each level (numbered depth-first from the head),
// walking the blocks without decoding them.
void CountRows(TPacketReader& r, const TRecordLayout& layout, std::map<const TRecordLayout*, size_t>& levels,
               std::vector<long long>& counts) {
  // A layout seen for the first time gets the next free number, a known one keeps its own, so all
  // the body tables of a packet add up in one counter. Two heads with five lines each give
  // counts[0] = 2 and counts[1] = 5 + 5 = 10.
  const size_t level = levels.emplace(&layout, levels.size()).first->second;
  if (counts.size() <= level) counts.resize(level + 1);
  const std::uint32_t n = r.ReadCount(4);
  counts[level] += n;
  for (std::uint32_t i = 0; i < n; ++i) {
    // The result is dropped, but the call is needed: it moves the reader past the row's own block
    // to its nested tables, which follow in column order.
    r.ReadBlock();
    for (const TColumn& c : layout.Columns)
      if (c.Storage == TStorage::Nested) CountRows(r, *c.Nested, levels, counts);
  }
}

// The field is given with its colon. atoll skips the blanks after it and stops at the unit, so
// "VmRSS:   5120 kB" gives 5120. A missing field gives -1, which the memory verdict counts as not
// met.
long long KbOf(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
  return -1;
}

// User and system time of the whole process, all threads included.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The serving process: opens the session and reads every packet, as many
// times as make about 100,000 heads (the median run counts); prints "heads
// bodies feet+hands wallMs cpuMs peakKB startKB".
int PacketsChild(const std::string& dir, long long heads) {
  // Taken before the storage is opened, as the base to set the peak against. The peak, VmHWM, is
  // the highest resident size over the process's whole life, which is why each size needs a fresh
  // process.
  const long long startKb = KbOf("VmRSS:");
  appserver::SetHostSessionCheck(
      [](const std::string&, const std::string&, const std::string&, const std::string&) { return true; });
  appserver::Storage storage(dir);
  auto module = std::make_shared<appserver::RemoteDataModule>(storage);
  // The exit code 2 reaches the parent through pclose and fails its check.
  if (module->Connect(Login()) != appserver::kConnectAccepted) return 2;
  std::vector<long long> counts;
  std::vector<double> wall, cpu;
  // 1,000 heads give 100 runs and 10,000 give 10; for 1,000,000 the division gives 0, which the
  // outer max lifts to 1. The inner max avoids dividing by zero.
  const long long runs = std::max<long long>(1, 100000 / std::max<long long>(heads, 1));
  for (long long run = 0; run < runs; ++run) {
    // Started anew for each run, so the printed counts are those of one run. Four entries exist
    // from the start, as the result line reads counts[3] even if no packet reached that level.
    counts.assign(4, 0);
    const double start = NowMs(), startCpu = CpuMs();
    module->AS_DataRequest("pvdMain", VarArrayOf({Variant(""), Variant("")}));
    // Only the first call carries grReset and starts from the first head; the later ones pass 0
    // and continue where the previous packet ended.
    for (int options = grReset;; options = 0) {
      Variant recs, params, ownerData;
      const Variant packet =
          module->AS_GetRecords("pvdMain", kPacket, recs, options, Variant(), params, ownerData);
      const std::string bytes = PacketBytes(packet);
      TPacketReader r(bytes, pkData);
      auto layout = r.ReadLayout();
      // New for every packet, because the layouts are told apart by address and each packet brings
      // its own; counts goes on across the packets.
      std::map<const TRecordLayout*, size_t> levels;
      CountRows(r, *layout, levels, counts);
      // A short packet is the last. When the heads divide evenly, one more empty packet ends the
      // loop: 1,000 heads take 25 full packets and a 26th with none.
      if (recs.AsInteger() < kPacket) break;
    }
    wall.push_back(NowMs() - start);
    cpu.push_back(CpuMs() - startCpu);
  }
  // Levels depth-first: head, body, component, loss lines.
  std::printf("RESULT %lld %lld %lld %.3f %.3f %lld %lld\n", counts[0], counts[1], counts[2] + counts[3],
              Median(wall), Median(cpu), KbOf("VmHWM:"), startKb);
  return 0;
}

int PacketsBenchmark(bool quick) {
  // The running binary's own path, so that the child is the same program wherever it was started
  // from.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const long long sizes[] = {1000, 10000, 100000, 1000000};
  const size_t count = quick ? 3 : 4;
  std::vector<double> perHead, perHeadCpu;
  long long peakKb = 0, startKb = 0;
  for (size_t k = 0; k < count; ++k) {
    const long long size = sizes[k];
    const double made = NowMs();
    // Lives until the end of this pass: the child reads the folder while it exists, and it is gone
    // before the next size is made.
    BenchData data(size - 20, "packets-" + std::to_string(size));
    const double makeMs = NowMs() - made;
    const std::string command =
        "'" + self + "' --packets-child '" + data.dir.string() + "' " + std::to_string(data.heads);
    FILE* child = ::popen(command.c_str(), "r");
    long long heads = 0, bodies = 0, others = 0, peak = 0, base = 0;
    double ms = 0, cpuMs = 0;
    int got = 0;
    char line[512];
    // Reads the child's output to its end and skips whatever does not begin with RESULT; the seven
    // fields must keep the order of the printf in PacketsChild.
    while (child && std::fgets(line, sizeof line, child))
      if (std::strncmp(line, "RESULT ", 7) == 0)
        got = std::sscanf(line + 7, "%lld %lld %lld %lf %lf %lld %lld", &heads, &bodies, &others, &ms, &cpuMs,
                          &peak, &base);
    // Waits for the child and takes its exit status; -1 stands for a child that could not be
    // started.
    const int rc = child ? ::pclose(child) : -1;
    Check(got == 7 && rc == 0, "packets of " + std::to_string(size) + ": the serving process failed");
    Check(heads == data.heads && bodies == data.bodies && others == data.feet + data.hands,
          "packets of " + std::to_string(size) + ": rows lost (" + std::to_string(heads) + " heads, " +
              std::to_string(bodies) + " lines)");
    // Milliseconds to microseconds per head: 250 ms for 10,000 heads is 25 us. Without heads it is
    // 0, which the growth below treats as no result.
    const double us = heads > 0 ? ms * 1000.0 / double(heads) : 0;
    const double cpuUs = heads > 0 ? cpuMs * 1000.0 / double(heads) : 0;
    perHead.push_back(us);
    perHeadCpu.push_back(cpuUs);
    std::printf(
        "packets of %d to the end, %7lld heads: %9.1f ms (%.1f ms of CPU), %.2f us per head (%.2f us of "
        "CPU), peak %lld KB (%lld KB at start; data made in %.0f ms)\n",
        kPacket, heads, ms, cpuMs, us, cpuUs, peak, base, makeMs);
    // Overwritten in each pass, so after the loop these belong to the largest size.
    peakKb = peak;
    startKb = base;
  }
  // The verdict is on the serving process's CPU time, which other work on a
  // busy machine does not stretch; the elapsed time's ratio is printed beside it.
  const double growth = perHeadCpu.front() > 0 ? perHeadCpu.back() / perHeadCpu.front() : 0;
  const double wallGrowth = perHead.front() > 0 ? perHead.back() / perHead.front() : 0;
  std::printf("  time per head, %lld / %lld heads: %.2f of CPU (target <= 1.5: %s), %.2f elapsed\n",
              sizes[count - 1], sizes[0], growth, Verdict(growth > 0 && growth <= 1.5), wallGrowth);
  std::printf(
      "  the serving process's peak memory at %lld heads: %.1f MB (%.1f MB at start) (target < 64 MB: %s)\n",
      sizes[count - 1], double(peakKb) / 1024, double(startKb) / 1024,
      Verdict(peakKb > 0 && peakKb < 64 * 1024));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested first, so that a child started by PacketsBenchmark only serves its packets and never
  // starts the benchmarks itself. An exception there is not caught; it ends the child abnormally,
  // which the parent sees in the status.
  if (argc == 4 && std::strcmp(argv[1], "--packets-child") == 0)
    return PacketsChild(argv[2], std::atoll(argv[3]));
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // An exception from the first benchmark also skips the second, and the run fails.
  try {
    OpenBenchmark();
    PacketsBenchmark(quick);
  } catch (const std::exception& e) {
    std::printf("CHECK FAILED: %s\n", e.what());
    failed = true;
  }
  return failed ? 1 : 0;
}
