// The application server in the benchmark's own process, on a free loopback
// port: it serves the storage's server classes, logs nothing and, as the host
// vouches for its own logins, takes every login that presents the ticket
// "bench" (this process's sockets present it). The benchmark takes the
// vouching back with appserver::SetHostSessionCheck({}) when it ends.
#pragma once

#include <memory>
#include <string>

#include "platform/db/SocketConnection.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

inline std::unique_ptr<appserver::SocketServer> StartVouchedAppServer(const appserver::Storage& storage) {
  appserver::SetHostSessionCheck(
      [](const std::string&, const std::string&, const std::string&, const std::string&) { return true; });
  vcl::SetLoginTicket("bench");
  appserver::ServerOptions options;
  options.port = 0;
  auto server = std::make_unique<appserver::SocketServer>(
      appserver::SocketServer::SessionFactory(appserver::ServedClasses(storage)), options,
      [](const std::string&) {});
  server->Start();
  return server;
}
