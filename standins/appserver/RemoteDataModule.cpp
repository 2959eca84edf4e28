#include "standins/appserver/RemoteDataModule.h"

#include <cstdio>
#include <ctime>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/HostServices.h"

namespace appserver {

using vcl::EOleError;
using vcl::Integer;
using vcl::Variant;

RemoteDataModule::RemoteDataModule(const Storage& storage) : storage_(storage) {
  Publish({vcl::AutoMethod("Connect", &RemoteDataModule::Connect),
           vcl::AutoMethod("WhatIs", &RemoteDataModule::WhatIs)});
}

Integer RemoteDataModule::Connect(const Variant& login) {
  if (vcl::VarArrayDimCount(login) != 1 ||
      vcl::VarArrayHighBound(login, 1) - vcl::VarArrayLowBound(login, 1) + 1 != 6)
    throw EOleError("Connect: the login must be an array of six elements");
  const int low = vcl::VarArrayLowBound(login, 1);
  auto text = [&](int i) { return vcl::VarToStr(login.GetElement({low + i})); };
  const std::string program = text(0), user = text(1), company = text(2), database = text(3);
  // A new login replaces the old one; a rejected one leaves the session closed.
  db_.reset();
  user_.clear();
  company_.clear();
  if (user.empty() || company.empty() || database.empty()) return kConnectRejected;
  std::unique_ptr<Database> db = storage_.Open(database);  // raises for a bad or unknown name
  if (!HostServices::UserInCompany(*db, user, company) || !HostSessionValid(program, user))
    return kConnectRejected;
  db_ = std::move(db);
  program_ = program;
  user_ = user;
  company_ = company;
  return kConnectAccepted;
}

Database& RemoteDataModule::RequireSession(const char* method) {
  if (!db_) throw EOleError(std::string(method) + ": the session has not logged in (Connect)");
  return *db_;
}

Variant RemoteDataModule::WhatIs(const vcl::AnsiString& what) {
  RequireSession("WhatIs");
  const std::string key = vcl::UpperCase(what);
  if (key == "TODAY") {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return Variant(vcl::AnsiString(buf));
  }
  if (key == "SQLTYPE") return Variant(Integer(1));
  throw EOleError("WhatIs: unknown question '" + what + "'");
}

}  // namespace appserver
