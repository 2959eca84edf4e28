// appserver --data DIR [--port 211] [--listen 127.0.0.1] [--init-demo]
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/Storage.h"

int main(int argc, char** argv) {
  std::string dir;
  bool initDemo = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--init-demo") {
      initDemo = true;
    } else if ((arg == "--port" || arg == "--listen") && i + 1 < argc) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: appserver --data DIR [--port 211] [--listen 127.0.0.1] [--init-demo]\n");
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "appserver: --data DIR is required\n");
    return 2;
  }
  try {
    appserver::Storage storage(dir);
    if (initDemo) {
      appserver::InitDemo(storage);
      std::fprintf(stderr, "appserver: demo database created in %s\n", dir.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "appserver: %s\n", e.what());
    return 1;
  }
  return 0;
}
