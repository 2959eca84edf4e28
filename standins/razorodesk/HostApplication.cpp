/*
 * Ties the login, the main window and the running programs together. After LogIn has filled the
 * session settings, CreateMainWindow loads the program list and routes the window's events back
 * here. OpenProgram finds the library, checks the rights, loads the host and keeps it in programs_
 * under its upper-case name. Notices from a running program come in through Notified, which
 * updates the list and posts a message when a form is destroyed; ReapClosed then closes such
 * programs from the message loop. CloseProgram is the normal way out of programs_, and the
 * destructor closes what is left before it frees the main form.
 */
#include "standins/razorodesk/HostApplication.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/razorodesk/ImportMode.h"
#include "standins/razorodesk/ProgramIds.h"
#include "standins/razorodesk/ReportPictures.h"
#include "standins/razorodesk/ReportWriter.h"

namespace razorodesk {

using namespace vcl;

THostApplication::THostApplication(THostSettings settings)
    : settings_(std::move(settings)), managerObject_(std::make_shared<THostManager>(*this)) {
  manager_ = OleObject(managerObject_);
  // The hooks reach server_ and settings_ through this at the time of the call, so they see the
  // user, company and database that a later login stores.
  managerObject_->ReportPrinter = [this](const AnsiString& report, const Variant& keys, bool preview) {
    return PrintReport(server_, settings_, report, keys, preview);
  };
  managerObject_->PicturePrinter = [this](const AnsiString& report, const Variant& params) {
    return WriteReportPictures(server_, report, ParsePictureRequest(params));
  };
  managerObject_->HelpViewer = [this](const AnsiString& program, const AnsiString& context) {
    Event("help " + program + " " + context);
    ShowHelpWindow(program, context);
  };
}

// The programs go first, while the main form can still show them as closed. mainForm_ is set to
// null before Free, so that MainWindow and Notified find no window while the form is being
// destroyed.
THostApplication::~THostApplication() {
  CloseAll();
  if (mainForm_ != nullptr) {
    TMainForm* form = mainForm_;
    mainForm_ = nullptr;
    form->OnRunProgram = nullptr;
    form->OnOpenMessageLink = nullptr;
    form->OnReapPrograms = nullptr;
    form->Free();
  }
}

void THostApplication::Event(const AnsiString& line) {
  if (OnEvent) OnEvent(line);
}

void THostApplication::ShowError(const AnsiString& text) {
  Event("error " + text);
  MessageDlg(text, mtError, {mbOK}, 0);
}

// Keeps the new user, company and database in settings_ only when the server accepts them; a
// failed try leaves the earlier values. The caller's thread handles messages while it waits, so
// window events can run before this returns.
bool THostApplication::LogIn(const AnsiString& user, const AnsiString& password, const AnsiString& company,
                             const AnsiString& database, AnsiString& message) {
  // The server is asked from a thread of its own while the windows go on
  // painting; both steps are bounded by the host's time-out.
  struct TAttempt {
    std::atomic<bool> Done{false};
    bool Accepted = false;
    AnsiString Error;
  } attempt;
  // The worker refers to locals of this call, which is why join comes before they are read or go
  // out of scope.
  std::thread worker([&] {
    try {
      if (!server_.Connected())
        server_.Connect(settings_.ServerHost, settings_.ServerPort, settings_.TimeoutSeconds * 1000);
      attempt.Accepted = server_.Login(user, password, company, database, settings_.Edition);
    } catch (const std::exception& e) {
      attempt.Error = e.what();
      if (attempt.Error.empty()) attempt.Error = "unknown error";
    } catch (...) {
      attempt.Error = "unknown error";  // nothing may leave the thread
    }
    // Set last, after the result or the error text is stored, because it ends the waiting loop.
    attempt.Done = true;
  });
  // Windows repaint about every 10 ms until the worker is done.
  while (!attempt.Done) {
    Application->ProcessMessages();
    usleep(10 * 1000);
  }
  worker.join();
  if (attempt.Accepted) {
    settings_.User = user;
    settings_.Company = company;
    settings_.Database = database;
    Event("login ok " + user);
    return true;
  }
  // An empty Error means that the server answered and refused. That is why both catch branches
  // above put in "unknown error" when there is no text.
  if (attempt.Error.empty()) {
    message =
        "登录失败: 用户名或密码错误, 或用户不属于公司 " + company + " (Login failed: wrong user or password)";
  } else {
    message = "登录失败 (Login failed): " + attempt.Error;
    // After an error the connection is dropped, so that the next try connects anew; after a plain
    // refusal it is kept and used again.
    server_.Disconnect();
  }
  Event("login failed " + message);
  return false;
}

// The result comes from accepted, which the close handler sets, and not from ShowModal. The
// handler refers to locals of this method, so the form is freed before the method returns, also
// when an exception passes through.
bool THostApplication::RunLoginWindow() {
  TLoginForm* form = CreateForm<TLoginForm>(nullptr);
  bool accepted = false;
  try {
    form->edtUser->SetText(settings_.User);
    form->edtCompany->SetText(settings_.Company);
    form->edtDatabase->SetText(settings_.Database);
    const AnsiString server = "服务器: " + settings_.ServerHost + ":" + IntToStr(settings_.ServerPort);
    form->lblServer->SetCaption(server);
    // The window stays while the login is tried; a failure is shown over it
    // and the window takes the next try.
    form->OnCloseQuery = TCloseQueryEvent::Function([&](TObject*, bool& canClose) {
      // Cancel and the window's close box end the dialog without a login, so accepted stays false.
      if (form->ModalResult() != mrOk) return;
      const AnsiString user = Trim(form->edtUser->Text()), company = Trim(form->edtCompany->Text()),
                       database = Trim(form->edtDatabase->Text());
      // LogIn handles messages while it waits; with the button disabled a second click cannot
      // start another login inside the first.
      form->btnOK->SetEnabled(false);
      form->lblServer->SetCaption("正在登录 " + settings_.ServerHost + ":" + IntToStr(settings_.ServerPort) +
                                  " ...");
      AnsiString message;
      accepted = LogIn(user, form->edtPassword->Text(), company, database, message);
      form->btnOK->SetEnabled(true);
      form->lblServer->SetCaption(server);
      if (!accepted) {
        MessageDlg(message, mtError, {mbOK}, 0);
        form->edtPassword->SetText("");
        // Keeps the dialog open with the other fields as typed; the password alone is cleared.
        canClose = false;
      }
    });
    form->ShowModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return accepted;
}

// Needs a session that is logged in, since the program list comes from the server. A second call
// returns the window that exists. A reply that is no array gives an empty program list.
TMainForm* THostApplication::CreateMainWindow() {
  if (mainForm_ != nullptr) return mainForm_;
  // The application runs until its main form closes.
  Application->CreateForm(mainForm_);
  mainForm_->SetCaption("RazoroDesk " + settings_.Edition + " - " + settings_.User + " @ " +
                        settings_.Company + "/" + settings_.Database);
  std::vector<TProgramEntry> entries;
  Variant programs = server_.Services().Invoke("Programs");
  if (programs.IsArray())
    for (int i = programs.LowBound(1); i <= programs.HighBound(1); ++i) {
      Variant row = programs.GetElement({i});
      TProgramEntry e;
      const AnsiString id = Trim(VarToStr(row.GetElement({0})));
      e.ID = id.empty() ? AnsiString() : LibraryOfProgram(id);
      // Column 2 holds the name used for code page 437, column 1 the one for the others; an empty
      // name falls back to column 1.
      e.Name = VarToStr(row.GetElement({settings_.UICodePage == "437" ? 2 : 1}));
      if (e.Name.empty()) e.Name = VarToStr(row.GetElement({1}));
      e.Rights = row.GetElement({3}).AsInteger();
      // Only plain program ids name a library (and a menu item).
      if (!e.ID.empty() && IsValidIdent("P" + e.ID)) entries.push_back(e);
    }
  mainForm_->SetPrograms(entries);
  mainForm_->stbStatus->SetSimpleText("服务器 " + settings_.ServerHost + ":" +
                                      IntToStr(settings_.ServerPort) + "  用户 " + settings_.User);
  mainForm_->OnRunProgram = [this](const AnsiString& program) { OpenProgram(program); };
  // A message-centre line's document: the program browses it by its keys.
  // The link names the program by its id; its library carries the "C".
  mainForm_->OnOpenMessageLink = [this](const AnsiString& program, const AnsiString& condition) {
    OpenProgram(LibraryOfProgram(program), Variant(condition), 0);
  };
  // Runs when the message that Notified posted arrives, with the program's own call already
  // finished.
  mainForm_->OnReapPrograms = [this] { ReapClosed(); };
  mainForm_->OnMessageCentre = [this](const AnsiString& text) { Event("message " + text); };
  mainForm_->OnClose = TCloseEvent::Function([this](TObject*, TCloseAction& action) {
    CloseAll();
    // Hiding keeps the form object alive, so mainForm_ stays valid until the destructor frees it.
    action = caHide;
    Application->Terminate();
  });
  return mainForm_;
}

HWND THostApplication::MainWindow() { return mainForm_ != nullptr ? mainForm_->Handle() : 0; }

// Finds a program in any letter case, as the keys are upper case. The pointer belongs to programs_
// and is good until the program is closed or erased; null means not running.
TProgramHost* THostApplication::FindProgram(const AnsiString& program) const {
  auto it = programs_.find(UpperCase(program));
  return it != programs_.end() ? it->second.get() : nullptr;
}

// Called by a program's host, possibly from inside the program's own code, so nothing is freed
// here.
void THostApplication::Notified(TProgramHost& program, std::int32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", unsigned(code));
  Event("notify " + program.Program() + " " + hex);
  if (code == dizo::ncShown && mainForm_ != nullptr) mainForm_->SetProgramOpen(program.Program(), true);
  if (code == dizo::ncDestroyed) {
    if (mainForm_ != nullptr) {
      // One posted message is enough for several forms destroyed before it arrives. If posting
      // fails, the flag stays false and the next notice tries again.
      mainForm_->SetProgramOpen(program.Program(), false);
      // The controller is freed after the program's own call has returned.
      if (!reapPosted_) reapPosted_ = PostMessage(mainForm_->Handle(), WM_REAPPROGRAMS, 0, 0);
    }
  }
}

// Runs as a chain: each step works only while r.Code is 0, so the first failure decides the code
// and text shown at the end. The name is trimmed and put in upper case, so " dizo27c " opens
// DIZO27C.
TStartResult THostApplication::OpenProgram(const AnsiString& name, const Variant& condition,
                                           std::int32_t mode) {
  const AnsiString program = UpperCase(Trim(name));
  TStartResult r;
  try {
    // A program that is open is just shown again; the condition and mode of this call are not
    // passed on to it.
    if (TProgramHost* open = FindProgram(program); open != nullptr && open->IsOpen()) {
      open->Controller()->SetVisible(1);
      return r;
    }
    // A host whose form is gone leaves programs_ here, so a new start of the same program does not
    // meet its old entry.
    ReapClosed();
    std::string path;
    try {
      path = settings_.LibraryPath(program);
    } catch (const Exception& e) {
      r = {kStartNoFile, e.Message};
    }
    Integer rights = 0;
    if (r.Code == 0) {
      try {
        // The rights are asked by the program id, not the library name, and afresh at each start
        // instead of being taken from the menu list. Zero means that the user may not run it.
        rights = server_.Services().Invoke("Rights", {ProgramOfLibrary(program)}).AsInteger();
      } catch (const std::exception& e) {
        r = {kStartRightsFailed, "The rights of " + program + " cannot be read: " + e.what()};
      }
    }
    if (r.Code == 0 && rights == 0)
      r = {kStartNoRight, "The user " + settings_.User + " may not run " + program};
    if (r.Code == 0) {
      auto host = std::make_unique<TProgramHost>(program, path);
      r = host->Load();
      if (r.Code == 0) {
        // The notice handler and the entry in programs_ are set before Open, so that notices sent
        // during Open are handled and FindProgram already finds the program.
        host->OnNotify = [this](TProgramHost& p, std::int32_t code) { Notified(p, code); };
        TProgramHost* p = host.get();
        programs_[program] = std::move(host);
        TOpenRequest request;
        request.User = settings_.User;
        request.Company = settings_.Company;
        request.Database = settings_.Database;
        request.HostWindow = MainWindow();
        request.Extra = Variant(AnsiString(settings_.Edition));
        request.Condition = condition;
        request.Mode = mode;
        request.Rights = rights;
        r = p->Open(manager_, request);
        if (r.Code != 0) {
          // The closing error is fetched before erase, which destroys the host that p points to.
          AnsiString closeError = p->Close();
          programs_.erase(program);
          if (mainForm_ != nullptr) mainForm_->SetProgramOpen(program, false);
          if (!closeError.empty()) r.Message += " (closing: " + closeError + ")";
        } else {
          Event("opened " + program);
        }
      }
    }
  } catch (const std::exception& e) {
    r = {kStartUnexpected, AnsiString(e.what())};
  }
  if (r.Code != 0) ShowError(program + ": " + r.Message + " [" + IntToStr(r.Code) + "]");
  return r;
}

// An open program is refused because OpenProgram would bring it to the front and drop the import
// text. OpenProgram shows its own errors, so its result is returned directly; the ShowError at the
// end serves the failures found here.
TStartResult THostApplication::ImportIntoProgram(const AnsiString& name, const std::string& file) {
  const AnsiString program = UpperCase(Trim(name));
  TStartResult r;
  if (settings_.Edition == "5.0") {
    // Edition 5.0's programs take host code 13 for browsing: the import
    // text would reach them as a query condition.
    r = {kStartUnexpected, "The programs of edition 5.0 have no import mode"};
  } else if (TProgramHost* open = FindProgram(program); open != nullptr && open->IsOpen()) {
    r = {kStartUnexpected, program + " is open; close it before an import"};
  } else {
    try {
      const AnsiString text = ReadImportFile(file);
      return OpenProgram(program, Variant(text), kImportHostCode);
    } catch (const Exception& e) {
      r = {kStartNoFile, e.Message};
    }
  }
  ShowError(program + ": " + r.Message + " [" + IntToStr(r.Code) + "]");
  return r;
}

// Returns 0 when the program was started or was open already, otherwise the start code, whose text
// has been shown by then.
int THostApplication::StartProgram(const AnsiString& program, const Variant& condition) {
  // What a program asked to start, with the condition it gave.
  Event("run " + UpperCase(Trim(program)) + " " + VarToStr(condition));
  return OpenProgram(program, condition).Code;
}

// An unknown name is ignored. The name may be the map's own key, as CloseAll passes it, so it must
// not be used after the erase.
void THostApplication::CloseProgram(const AnsiString& name) {
  auto it = programs_.find(UpperCase(name));
  if (it == programs_.end()) return;
  // The host leaves the map before Close runs, so a nested CloseProgram or ReapClosed cannot close
  // it twice. It is freed when this method returns, after its name has been used for the event and
  // the list.
  std::unique_ptr<TProgramHost> program = std::move(it->second);
  programs_.erase(it);
  AnsiString error = program->Close();
  Event("closed " + program->Program());
  if (mainForm_ != nullptr) mainForm_->SetProgramOpen(program->Program(), false);
  if (!error.empty()) ShowError(program->Program() + ": " + error);
}

// Reads the first entry anew each time, so it copes with programs that come or go during a close.
void THostApplication::CloseAll() {
  while (!programs_.empty()) CloseProgram(programs_.begin()->first);
}

// The flag is cleared first, so that a form destroyed during this run can post a new message. The
// names are collected before closing because CloseProgram erases from the map that the loop walks
// through.
void THostApplication::ReapClosed() {
  reapPosted_ = false;
  std::vector<AnsiString> gone;
  for (const auto& [name, program] : programs_)
    if (program->FormGone()) gone.push_back(name);
  for (const auto& name : gone) CloseProgram(name);
}

}  // namespace razorodesk
