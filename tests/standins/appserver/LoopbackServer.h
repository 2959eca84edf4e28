// An application server of a test's own, in process: it serves the storage's
// server classes on a free loopback port and logs nothing.
#pragma once

#include <memory>
#include <string>

#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

namespace appserver::testing {

inline std::unique_ptr<SocketServer> StartLoopbackServer(const Storage& storage) {
  ServerOptions options;
  options.port = 0;
  auto server = std::make_unique<SocketServer>(SocketServer::SessionFactory(ServedClasses(storage)), options,
                                               [](const std::string&) {});
  server->Start();
  return server;
}

}  // namespace appserver::testing
