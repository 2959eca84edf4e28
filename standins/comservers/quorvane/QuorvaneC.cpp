/*
 * Forwards two transaction calls to a server object over a socket connection and keeps the answer
 * for the caller to read afterwards. Both calls run through Forward, which clears the last answer,
 * obtains the server, invokes the method and copies the answer properties back. The connection is
 * opened on first use from the registry and the ini file found through it, then reused until
 * CloseCOM or a failure drops it. A caller must read the answer before the next call overwrites
 * it.
 */
#include "standins/comservers/quorvane/QuorvaneC.h"

#include "platform/automation/ComServer.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace quorvane {

using vcl::AnsiString;
using vcl::Variant;

namespace {

constexpr vcl::Integer kFailure = -1;

struct ServerAddress {
  AnsiString host;
  int port = vcl::TSocketConnection::DefaultPort;
};

// The application server of the client configuration.
ServerAddress ConfiguredServer() {
  vcl::TRegistry reg(vcl::KEY_READ);
  reg.SetRootKey(vcl::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly("Software\\Vad\\Zarada"))
    throw vcl::Exception("The registry key HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada is missing");
  const AnsiString folder = vcl::Trim(reg.ReadString("ClientPath"));
  if (folder.empty()) throw vcl::Exception("The registry names no ClientPath");
  const AnsiString file = vcl::IncludeTrailingBackslash(folder) + "ZaradaC.ini";
  if (!vcl::FileExists(file)) throw vcl::Exception("The client configuration " + file + " is missing");
  vcl::TMemIniFile ini(file);
  AnsiString hosts = ini.ReadString("Server Information", "ComputerName", "127.0.0.1");
  ServerAddress address;
  // Without a semicolon, find returns npos and substr takes the whole text. "alpha ; beta" gives
  // "alpha".
  address.host = vcl::Trim(hosts.substr(0, hosts.find(';')));
  if (address.host.empty()) throw vcl::Exception(file + " names no server (ComputerName)");
  // A missing key gives 211; a text that is no number gives -1 and fails the range check below.
  address.port = vcl::StrToIntDef(vcl::Trim(ini.ReadString("Server Information", "ServerPort", "211")), -1);
  if (address.port < 1 || address.port > 65535)
    throw vcl::Exception(file + ": ServerPort is not a port number");
  return address;
}

}  // namespace

TQuorvaneClient::TQuorvaneClient() {
  Publish({vcl::AutoMethod("DoIt2", &TQuorvaneClient::DoIt2),
           vcl::AutoMethod("DoCheck", &TQuorvaneClient::DoCheck),
           vcl::AutoProperty("ReturnSeq", &TQuorvaneClient::ReturnSeq),
           vcl::AutoProperty("ErrorCode", &TQuorvaneClient::ErrorCode),
           vcl::AutoProperty("ResultDesc", &TQuorvaneClient::ResultDesc),
           vcl::AutoProperty("ErrorDescript", &TQuorvaneClient::ErrorDescript),
           vcl::AutoMethod("CloseCOM", &TQuorvaneClient::CloseCOM)});
}

TQuorvaneClient::~TQuorvaneClient() = default;

bool TQuorvaneClient::DoIt2(const Variant& request, const Variant& params) {
  return Forward("DoIt2", request, params);
}

bool TQuorvaneClient::DoCheck(const Variant& request, const Variant& params) {
  return Forward("DoCheck", request, params);
}

// The last answer stays readable after this, and a later call connects anew.
void TQuorvaneClient::CloseCOM() { connection_.reset(); }

vcl::OleObject TQuorvaneClient::Server() {
  if (!connection_) {
    const ServerAddress address = ConfiguredServer();
    auto connection = std::make_unique<vcl::TSocketConnection>(nullptr);
    connection->SetAddress(address.host);
    connection->SetPort(address.port);
    connection->SetServerName(kServerClass);
    connection->SetSupportCallbacks(false);
    connection->Open();
    // Stored after Open has succeeded, so a failed attempt leaves no half-open connection and the
    // next call reads the configuration again.
    connection_ = std::move(connection);
  }
  return connection_->AppServer();
}

bool TQuorvaneClient::Forward(const char* method, const Variant& request, const Variant& params) {
  returnSeq_.clear();
  errorCode_ = 0;
  resultDesc_ = Variant();
  errorDescript_.clear();
  try {
    // Local to the try block, so on an exception this reference is released before the handler
    // drops the connection.
    vcl::OleObject server = Server();
    // A False from the server is an ordinary answer: its error properties are still copied and the
    // connection is kept.
    const bool ok = server.Invoke(method, {request, params}).AsBoolean();
    returnSeq_ = vcl::VarToStr(server.Get("ReturnSeq"));
    errorCode_ = server.Get("ErrorCode").AsInteger();
    resultDesc_ = server.Get("ResultDesc");
    errorDescript_ = vcl::VarToStr(server.Get("ErrorDescript"));
    return ok;
  } catch (const std::exception& e) {
    // A lost connection is opened again by the next call.
    connection_.reset();
    // A failure may come after some properties were copied, so the whole answer is set again here.
    returnSeq_.clear();
    errorCode_ = kFailure;
    resultDesc_ = Variant();
    errorDescript_ = e.what();
    return false;
  }
}

}  // namespace quorvane

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<quorvane::TQuorvaneClient>(quorvane::kClientProgID))
