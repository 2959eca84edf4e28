// The remote data module "RAVUN52T.Class1": the application server's object
// a client connection opens, one per session. A session is accepted by
// Connect and gets no data before that: every other method raises.
//
// Methods (the client's names and argument shapes):
//   Connect(login)                  0 accepted, 1 refused
//   SvrData()                       the program's settings, name=value lines
//   WhatIs(what)                    "TODAY" YYYYMMDD, "SQLTYPE" 1, "SEQNO"
//                                   the number the last save gave a new head
//   GetRecCount()                   heads the session's last query matched
//   GetBaseLimitedRecs(prefix, condition, count)
//                                   [permitted count, array of permitted keys]
//   GetFormat(company, program)     the program's form-definition document
//   SetIsSeq(on)                    the next save numbers new heads itself
//   SetTopRow(n)                    the most heads one query returns
//   LoadTable, InsertConTable, DeleteConTable, ChangeConName
//                                   the saved query schemes; "" or an error text
// and the provider calls AS_GetRecords, AS_ApplyUpdates, AS_DataRequest,
// AS_GetParams, AS_GetProviderNames for pvdMain, pvdColor and pvdConSave
// (Providers.h).
#pragma once

#include <memory>
#include <string>

#include "platform/automation/Automation.h"
#include "platform/db/Wire.h"
#include "standins/appserver/Providers.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/Storage.h"

namespace appserver {

inline constexpr const char* kRemoteDataModuleProgID = "RAVUN52T.Class1";

// Results of Connect.
inline constexpr vcl::Integer kConnectAccepted = 0;
inline constexpr vcl::Integer kConnectRejected = 1;

// The most heads per packet the server lets a client ask for.
inline constexpr int kMaxRecord = 40;

// The base of the server's session modules: the login and the providers.
class SessionModule : public vcl::TAutoObject, public vcl::wire::ILoginState {
 public:
  explicit SessionModule(SessionContext context);
  ~SessionModule() override;

  // login: a one-dimensional array of six elements (program id, user id,
  // company id, database id, connect flag, confirmation flag; an older
  // client sends the first five). 0 when the user exists, is active and
  // belongs to the company of that database and, over a socket, the ticket
  // the connection presented is that of the host's logged-in session of the
  // same user, company and database; a login array of another shape raises
  // EOleError naming the fault. The session ends when that host session
  // ends.
  vcl::Integer Connect(const vcl::Variant& login);

  vcl::Variant AS_GetRecords(const vcl::AnsiString& provider, vcl::Integer count, vcl::Variant& recsOut,
                             vcl::Integer options, const vcl::Variant& commandText, vcl::Variant& params,
                             vcl::Variant& ownerData);
  vcl::Variant AS_ApplyUpdates(const vcl::AnsiString& provider, const vcl::Variant& delta,
                               vcl::Integer maxErrors, vcl::Variant& errorCount, vcl::Variant& ownerData);
  vcl::Variant AS_DataRequest(const vcl::AnsiString& provider, const vcl::Variant& data);
  vcl::Variant AS_GetParams(const vcl::AnsiString& provider, vcl::Variant& ownerData);
  vcl::Variant AS_GetProviderNames();

  bool Accepted() const { return db_ != nullptr; }
  bool LoggedIn() const override { return Accepted(); }
  const std::string& User() const { return session_.user; }
  const std::string& Company() const { return session_.company; }

 protected:
  // Whether the host vouches for the login: in process always; over a socket
  // while the presented ticket is that of the user's host session.
  virtual bool HostSessionValid(const std::string& user, const std::string& company,
                                const std::string& database);
  // The providers of an accepted session.
  virtual void AddProviders(ProviderSet& providers) = 0;
  // Raises EOleError unless Connect accepted the session.
  Database& RequireSession(const char* method);
  ProviderSession& Session() { return session_; }
  ProviderSet& Providers() { return *providers_; }
  const std::string& Program() const { return program_; }
  const SessionContext& Context() const { return context_; }

 private:
  SessionContext context_;
  std::unique_ptr<Database> db_;
  ProviderSession session_;
  std::unique_ptr<ProviderSet> providers_;  // freed before the database
  std::string program_;
};

class RemoteDataModule : public SessionModule {
 public:
  // In process: the login is checked against the database alone.
  explicit RemoteDataModule(const Storage& storage);
  explicit RemoteDataModule(SessionContext context);

  vcl::AnsiString SvrData();
  vcl::Variant WhatIs(const vcl::AnsiString& what);
  vcl::Integer GetRecCount();
  vcl::Variant GetBaseLimitedRecs(const vcl::AnsiString& prefix, const vcl::AnsiString& condition,
                                  vcl::Integer count);
  vcl::Variant GetFormat(const vcl::AnsiString& company, const vcl::AnsiString& program);
  void SetIsSeq(bool on);
  void SetTopRow(vcl::Integer rows);
  vcl::Variant LoadTable(const vcl::Variant& args);
  vcl::AnsiString InsertConTable(const vcl::Variant& args);
  vcl::AnsiString DeleteConTable(const vcl::Variant& args);
  vcl::AnsiString ChangeConName(const vcl::Variant& oldKey, const vcl::Variant& newKey);

 protected:
  void AddProviders(ProviderSet& providers) override;

 private:
  void PublishMethods();
  // The scheme arguments' user must be the session's.
  std::string SchemeUser(const vcl::Variant& args, int index, const char* method);
};

}  // namespace appserver
