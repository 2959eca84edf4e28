// The demo data of the application server, copied once per fuzz process
// into its scratch folder from the folder ZARADA_FUZZ_DEMO names (made by
// the GCC build's appserver --init-demo: the demo data's GB literals cannot
// be compiled by clang), and a host that vouches for every login of the
// demo company that presents the fuzz ticket (as the host program does for
// its own sessions).
#pragma once

#include <cstdio>

#include "fuzz/FuzzSupport.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/Storage.h"

namespace fuzz {

// The ticket of the host session the fuzzed connections present.
inline constexpr const char* kDemoTicket = "fuzz-host-session";

inline const appserver::Storage& DemoStorage() {
  static const appserver::Storage storage = [] {
    const std::filesystem::path dir = ScratchDir() / "data";
    const char* demo = std::getenv("ZARADA_FUZZ_DEMO");
    if (demo == nullptr || !std::filesystem::exists(std::filesystem::path(demo) / "DEMO.db")) {
      std::fprintf(stderr,
                   "ZARADA_FUZZ_DEMO must name a folder with the demo database (scripts/fuzz makes it)\n");
      std::exit(2);
    }
    std::filesystem::create_directories(dir);
    for (const auto& file : std::filesystem::directory_iterator(demo))  // DEMO.db and its log
      std::filesystem::copy_file(file.path(), dir / file.path().filename());
    appserver::SetHostSessionCheck([](const std::string& ticket, const std::string&,
                                      const std::string& company, const std::string& database) {
      return ticket == kDemoTicket && company == appserver::kDemoCompany &&
             database == appserver::kDemoDatabase;
    });
    return appserver::Storage(dir);
  }();
  return storage;
}

// A connection to the demo database scoped to the session of admin in the
// demo company, as an accepted login's is.
inline std::unique_ptr<appserver::Database> DemoSession() {
  std::unique_ptr<appserver::Database> db = DemoStorage().Open(appserver::kDemoDatabase);
  db->SetClientScope(appserver::kDemoCompany, "admin");
  return db;
}

}  // namespace fuzz
