// The workflow's approval service, as a stand-in on this machine: an HTTP
// server on 127.0.0.1 that answers the plug-in's GetApproveOpinion request
// with the address of the sheet's opinion page, serves that page (the
// approval records, the document's pictures and the sign buttons), and a
// take-up that turns each queued sign-off job into a sheet and its first
// pending step within a second.
//
// Its addresses, per database and company:
//   POST /quenda/<database>/<company>/ApproveService   the Request XML
//   GET  /quenda/<database>/<company>/opinion?form=F&sheet=S
//   GET  /quenda/<database>/<company>/picture?form=F&sheet=S&page=N
//   POST /quenda/<database>/<company>/sign  (form, sheet, token, action=approve|return)
// The sign token is the page's own (a keyed hash of the sheet under a secret
// made at start), so that no other site's page can sign in the person's name.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "standins/appserver/Http.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// The passes every sheet runs through, with their roles.
inline constexpr const char* kApprovalRoles[] = {"申请部门主管", "工程部经理"};
inline constexpr int kApprovalPasses = 2;
// The seconds a queued job waits for the window's mark of its document.
inline constexpr int kUnmarkedWait = 5;

class ApprovalService {
 public:
  // Listens on 127.0.0.1:port (0: a free port) over the databases of dir.
  ApprovalService(std::filesystem::path dir, int port);
  ~ApprovalService();
  int Port() const { return http_.Port(); }
  // The service address of a company, as MZTMB.MB008 holds it.
  std::string ServiceUrl(const std::string& database, const std::string& company) const;
  // Writes each company's address into MZTMB (MB008, MB009, MB011), then
  // serves and takes up jobs until Stop.
  void Start();
  // The same without the take-up.
  void StartServing();
  void Stop();
  // One take-up pass over every database; the number of jobs taken up.
  int TakeUpAll();
  // One pass over one database.
  static int TakeUp(Database& db);
  HttpResponse Handle(const HttpRequest& request);
  // The token the sheet's page carries for its sign buttons.
  std::string SignToken(const std::string& form, const std::string& sheet) const;

 private:
  static bool SameToken(const std::string& given, const std::string& expected);
  std::string secret_;
  std::unique_ptr<Database> OpenNamed(const std::string& name) const;
  std::filesystem::path dir_;
  Storage storage_;
  HttpServer http_;
  std::atomic<bool> stop_{false};
  std::thread takeUp_;
};

// Signs the pending step of a sheet: approve moves to the next pass or, at
// the last, sets the document "3"; return sets it "2". False when the sheet
// has no pending step.
bool SignPendingStep(Database& db, const std::string& company, const std::string& form,
                     const std::string& sheet, bool approve, const std::string& when);

}  // namespace appserver
