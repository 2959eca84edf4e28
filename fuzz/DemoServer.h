// The demo data of the application server, copied once per fuzz process
// into its scratch folder from the folder ZARADA_FUZZ_DEMO names (made by
// the GCC build's appserver --init-demo: the demo data's GB literals cannot
// be compiled by clang), and a host that vouches for every loopback login of
// the demo company (as the host program does for its own sessions).
#pragma once

#include <cstdio>

#include "fuzz/FuzzSupport.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/Storage.h"

namespace fuzz {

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
    appserver::SetHostSessionCheck(
        [](const std::string& address, const std::string&, const std::string& company) {
          return address == "127.0.0.1" && company == appserver::kDemoCompany;
        });
    return appserver::Storage(dir);
  }();
  return storage;
}

}  // namespace fuzz
