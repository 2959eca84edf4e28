/*
 * Asks for a login password and serves the host manager's automation members over a server
 * connection of its own. TStandAloneManager holds the host, which owns the settings and the server
 * link, and a THostManager built over it. Published members are passed on to that manager by name
 * and kind, except Connect, which runs the host's login.
 */
#include "standins/razorodesk/StandAloneManager.h"

#include <unistd.h>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/razorodesk/HostForms.h"

namespace razorodesk {

using namespace vcl;

namespace {

// One line of standard input, without its line end; false at its end.
bool ReadInputLine(AnsiString& line) {
  line.clear();
  char c;
  ssize_t n;
  // Reading one byte at a time takes nothing past the line end, so later input stays in the
  // descriptor for the next reader.
  while ((n = read(STDIN_FILENO, &c, 1)) == 1) {
    if (c == '\n') break;
    line += c;
    if (line.size() > 4096) return false;  // no password is that long
  }
  // A last line without a line end still counts, and a bare line end gives an empty password with
  // true; only end of input before any byte is false.
  if (n < 0 || (n == 0 && line.empty())) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool AskStandAlonePassword(const THostSettings& settings, AnsiString& password) {
  if (!isatty(STDIN_FILENO) && GetModalDriver() == nullptr) return ReadInputLine(password);
  TLoginForm* form = CreateForm<TLoginForm>(nullptr);
  TModalResult result = mrCancel;
  try {
    form->edtUser->SetText(settings.User);
    form->edtUser->SetEnabled(false);
    form->edtCompany->SetText(settings.Company);
    form->edtCompany->SetEnabled(false);
    form->edtDatabase->SetText(settings.Database);
    form->edtDatabase->SetEnabled(false);
    form->lblServer->SetCaption("服务器: " + settings.ServerHost + ":" + IntToStr(settings.ServerPort));
    form->SetActiveControl(form->edtPassword);
    result = form->ShowModal();
    // The text is copied out before the form is freed, and also after a cancel, so callers must go
    // by the return value.
    password = form->edtPassword->Text();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result == mrOk;
}

TStandAloneHost::TStandAloneHost(THostSettings settings, TPasswordSource password)
    : settings_(std::move(settings)), password_(std::move(password)) {}

bool TStandAloneHost::Connect() {
  if (server_.LoggedIn()) return true;
  if (settings_.User.empty()) return false;
  AnsiString password;
  // The password is asked for before any connection is opened, so a cancelled login never reaches
  // the server.
  if (!password_ || !password_(settings_, password)) return false;
  try {
    // A link still open after a refused login is used again.
    if (!server_.Connected()) server_.Connect(settings_.ServerHost, settings_.ServerPort);
    return server_.Login(settings_.User, password, settings_.Company, settings_.Database,
                         settings_.Edition);
  } catch (const std::exception&) {
    server_.Disconnect();
    return false;
  }
}

TStandAloneManager::TStandAloneManager() : TStandAloneManager(LoadSettings({})) {}

TStandAloneManager::TStandAloneManager(THostSettings settings, TPasswordSource password)
    : host_(std::move(settings), std::move(password)), manager_(std::make_shared<THostManager>(host_)) {
  PublishMembers();
}

void TStandAloneManager::PublishMembers() {
  // Every member of the host manager, by the same name and kind.
  auto forward = [](const char* name, Word kind) {
    AnsiString member = name;
    // The name is captured as a string copy because the handler outlives this call.
    return TAutoMember{member, kind, [member, kind](TAutoObject& self, std::vector<Variant>& args) {
                         return static_cast<TStandAloneManager&>(self).manager_->Invoke(member, kind, args);
                       }};
  };
  Publish({{forward("DependencyVersion", DISPATCH_PROPERTYGET), forward("ProductID", DISPATCH_PROPERTYGET),
            forward("Com_Validator", DISPATCH_PROPERTYGET), forward("Com_F2Window", DISPATCH_PROPERTYGET),
            forward("Com_Counter", DISPATCH_PROPERTYGET), forward("GetMessage", DISPATCH_METHOD),
            forward("ExecWork", DISPATCH_METHOD), forward("CallHelp", DISPATCH_METHOD),
            forward("RepaintWindow", DISPATCH_METHOD)}});
  Publish({AutoMethod("Connect", &TStandAloneManager::Connect)});
}

}  // namespace razorodesk
