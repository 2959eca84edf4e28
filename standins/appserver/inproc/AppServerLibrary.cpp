// The application server's modules as an in-process automation server: a
// client whose connection names the address "127.0.0.1" creates
// "RAVUN52T.Class1", "Helvorab.Class1", "Korlint.Server" and
// "Quorvane.TxnManager" from this library (registered under
// HKEY_CLASSES_ROOT\<ProgID>, value InprocServer32) instead of opening a
// socket. The modules behave as over the socket, except that the login is
// checked against the database alone (the host runs in the same process).
//
// The data folder (one database file per company database, as for
// `appserver --data DIR`) is the environment variable ZARADA_APPSERVER_DATA;
// creating an object without it raises EOleError.
#include <cstdlib>
#include <memory>

#include "platform/automation/ComServer.h"
#include "platform/rtl/Exceptions.h"
#include "standins/appserver/DocumentServer.h"
#include "standins/appserver/LookupServer.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/TxnManager.h"

namespace {

const appserver::Storage& DataStorage() {
  static const std::unique_ptr<appserver::Storage> storage = [] {
    const char* dir = std::getenv("ZARADA_APPSERVER_DATA");
    if (!dir || !*dir)
      throw vcl::EOleError(
          "The in-process application server needs its data folder in ZARADA_APPSERVER_DATA");
    return std::make_unique<appserver::Storage>(dir);
  }();
  return *storage;
}

vcl::TAutoServerClass ModuleClass(const char* progId) {
  return {progId, [progId] {
            appserver::SessionContext context{DataStorage(), {}, true};
            vcl::IDispatchPtr object = appserver::CreateServerObject(progId, context);
            if (!object) throw vcl::EOleError(std::string("Class ") + progId + " is not served");
            return object;
          }};
}

}  // namespace

VCL_EXPORT_AUTOMATION_SERVER(ModuleClass(appserver::kRemoteDataModuleProgID),
                             ModuleClass(appserver::kLookupServerProgID),
                             ModuleClass(appserver::kDocumentServerProgID),
                             ModuleClass(appserver::kTxnManagerProgID))
