// The remote data module "RAVUN52T.Class1": the application server's object
// a client connection opens. A session is accepted by Connect and gets no
// data before that: every other method raises.
#pragma once

#include <memory>
#include <string>

#include "platform/automation/Automation.h"
#include "standins/appserver/Storage.h"

namespace appserver {

inline constexpr const char* kRemoteDataModuleProgID = "RAVUN52T.Class1";

// Results of Connect.
inline constexpr vcl::Integer kConnectAccepted = 0;
inline constexpr vcl::Integer kConnectRejected = 1;

class RemoteDataModule : public vcl::TAutoObject {
 public:
  explicit RemoteDataModule(const Storage& storage);

  // login: a one-dimensional array of six elements: program id, user id,
  // company id, database id, connect flag, confirmation flag. 0 when the
  // user exists, is active and belongs to the company of that database;
  // a login array of another shape raises EOleError naming the fault.
  vcl::Integer Connect(const vcl::Variant& login);
  // "TODAY" the server's date as YYYYMMDD, "SQLTYPE" 1 (the SQL dialect).
  vcl::Variant WhatIs(const vcl::AnsiString& what);

  bool Accepted() const { return db_ != nullptr; }
  const std::string& User() const { return user_; }
  const std::string& Company() const { return company_; }

 protected:
  // The host's own session check, when the host program vouches for its
  // logins; accepts every login until the host is there.
  virtual bool HostSessionValid(const std::string& program, const std::string& user) {
    (void)program;
    (void)user;
    return true;
  }
  // Raises EOleError unless Connect accepted the session.
  Database& RequireSession(const char* method);

 private:
  const Storage& storage_;
  std::unique_ptr<Database> db_;
  std::string program_, user_, company_;
};

}  // namespace appserver
