// appserver --data DIR [--port 211] [--listen 127.0.0.1] [--workflow-port N]
//           [--init-demo [--feature-items] | --check]
//
// --feature-items adds edition 5.0's feature and option items, their bills
// and a change order of each to the demo database it makes.
// --workflow-port starts the workflow's approval service on 127.0.0.1:N
// (0: a free port) and writes its address into each company's settings.
//
// It refuses to start with a data folder that does not exist (unless
// --init-demo makes it) or with a database file in it that is not a
// database, holds no tables or was made for another layout of the tables,
// naming the file and what to do. --check makes only these checks.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/ApprovalService.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/appserver/Storage.h"

namespace {

bool ParsePort(const std::string& text, int& port) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, port);
  return ec == std::errc() && ptr == end && port >= 0 && port <= 65535;
}

constexpr const char* kUsage =
    "usage: appserver --data DIR [--port 211] [--listen 127.0.0.1] [--workflow-port N] [--init-demo "
    "[--feature-items] | --check]\n";

// Every database file of the folder opens and holds tables; otherwise the
// first that does not, with what to do, on standard error (false).
bool CheckDataFolder(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr,
                 "appserver: the data folder %s does not exist (run with --init-demo to create it with the "
                 "demo database, or name another folder with --data)\n",
                 dir.c_str());
    return false;
  }
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".db" || !entry.is_regular_file(ec)) continue;
    any = true;
    std::string problem;
    try {
      appserver::Database db(entry.path(), false);
      if (db.Query("SELECT count(*) FROM sqlite_master WHERE type = 'table'")[0][0].AsInteger() == 0)
        problem = "holds no tables";
      else if (const int version = appserver::SchemaVersion(db); version != appserver::kSchemaVersion)
        problem = vcl::Format("was made for version %d of the tables and this server needs version %d",
                              {version, appserver::kSchemaVersion});
    } catch (const std::exception& e) {
      problem = std::string("is not a database (") + e.what() + ")";
    }
    if (!problem.empty()) {
      std::fprintf(stderr,
                   "appserver: %s %s; remove it and run appserver --data %s --init-demo to create the demo "
                   "database again\n",
                   entry.path().c_str(), problem.c_str(), dir.c_str());
      return false;
    }
  }
  if (!any)
    std::fprintf(stderr,
                 "appserver: the data folder %s holds no database (*.db); every login will fail until one "
                 "is made (--init-demo makes the demo database)\n",
                 dir.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool initDemo = false, featureItems = false;
  bool checkOnly = false;  // check the data folder and end
  appserver::ServerOptions options;
  int workflowPort = -1;  // no approval service
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--data" || arg == "--port" || arg == "--listen" || arg == "--workflow-port") &&
        (i + 1 >= argc || *argv[i + 1] == 0 || std::strncmp(argv[i + 1], "--", 2) == 0)) {
      std::fprintf(stderr, "appserver: %s needs a value\n%s", arg.c_str(), kUsage);
      return 2;
    }
    if (arg == "--data") {
      dir = argv[++i];
    } else if (arg == "--init-demo") {
      initDemo = true;
    } else if (arg == "--feature-items") {
      featureItems = true;
    } else if (arg == "--check") {
      checkOnly = true;
    } else if (arg == "--port") {
      if (!ParsePort(argv[++i], options.port)) {
        std::fprintf(stderr, "appserver: invalid port '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--workflow-port") {
      if (!ParsePort(argv[++i], workflowPort)) {
        std::fprintf(stderr, "appserver: invalid workflow port '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--listen") {
      options.listen = argv[++i];
    } else {
      std::fprintf(stderr, "appserver: unknown option '%.40s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "appserver: --data DIR is required\n%s", kUsage);
    return 2;
  }
  if (!initDemo && !CheckDataFolder(dir)) return 2;
  if (checkOnly) return 0;
  // SIGTERM and SIGINT are taken by sigwait below; every thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  try {
    appserver::Storage storage(dir);
    if (initDemo) {
      appserver::InitDemo(storage, appserver::HashStrength::Interactive, featureItems);
      std::fprintf(stderr, "appserver: demo database created in %s\n", dir.c_str());
    }
    // Every registered module (the application server, the lookup server,
    // the host's services) on the one port; a session's object knows the
    // client's address and the login ticket it presented.
    appserver::SocketServer server(appserver::SocketServer::SessionFactory(appserver::ServedClasses(storage)),
                                   options);
    server.Start();
    std::unique_ptr<appserver::ApprovalService> workflow;
    if (workflowPort >= 0) {
      workflow = std::make_unique<appserver::ApprovalService>(dir, workflowPort);
      workflow->Start();
      std::fprintf(stderr, "appserver: approval service on 127.0.0.1:%d\n", workflow->Port());
    }
    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::fprintf(stderr, "appserver: %s received, stopping\n", sig == SIGTERM ? "SIGTERM" : "SIGINT");
    if (workflow) workflow->Stop();
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "appserver: %s\n", e.what());
    return 1;
  }
  return 0;
}
