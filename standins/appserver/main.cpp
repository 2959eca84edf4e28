// appserver --data DIR [--port 211] [--listen 127.0.0.1] [--init-demo]
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/appserver/Storage.h"

namespace {

bool ParsePort(const std::string& text, int& port) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, port);
  return ec == std::errc() && ptr == end && port >= 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool initDemo = false;
  appserver::ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--init-demo") {
      initDemo = true;
    } else if (arg == "--port" && i + 1 < argc) {
      if (!ParsePort(argv[++i], options.port)) {
        std::fprintf(stderr, "appserver: invalid port '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--listen" && i + 1 < argc) {
      options.listen = argv[++i];
    } else {
      std::fprintf(stderr, "usage: appserver --data DIR [--port 211] [--listen 127.0.0.1] [--init-demo]\n");
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "appserver: --data DIR is required\n");
    return 2;
  }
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
      appserver::InitDemo(storage);
      std::fprintf(stderr, "appserver: demo database created in %s\n", dir.c_str());
    }
    // Every registered module (the application server, the lookup server,
    // the host's services) on the one port; a session's object knows the
    // client's address and the login ticket it presented.
    appserver::SocketServer server(appserver::SocketServer::SessionFactory(appserver::ServedClasses(storage)),
                                   options);
    server.Start();
    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::fprintf(stderr, "appserver: %s received, stopping\n", sig == SIGTERM ? "SIGTERM" : "SIGINT");
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "appserver: %s\n", e.what());
    return 1;
  }
  return 0;
}
