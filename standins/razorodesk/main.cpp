// razorodesk: the workstation host. See HostSettings.h for the options.
//
// With --control the host runs without a person: it reads commands from
// standard input, one per line ("open PROGRAM [MODE [CONDITION]]", "close PROGRAM",
// "screenshot FILE [PROGRAM]", "menu FILE PROGRAM ITEM", "type PROGRAM TEXT",
// "key PROGRAM KEY", "click PROGRAM NAME", "focus PROGRAM NAME", "programs",
// "quit"; the end of input is "quit"),
// writes what happens to standard output ("event ..." lines, UTF-8), and
// answers every modal window itself ("dialog CAPTION: TEXT", then OK or the
// window's cancel). With --headless the host answers them the same way and
// writes each to standard error ("razorodesk: CAPTION: TEXT"); see
// HostSettings.h.
//
// More commands let a test drive a program's window: "focus PROGRAM
// CONTROL" focuses its control, "key PROGRAM KEY" presses a key there, and
// "modal-shot FILE [ok [CONTROL...]]" pictures the next modal window and,
// with "ok", accepts it (after clicking the controls named; a message with
// the button named, else its default one); "click PROGRAM
// NAME" also picks a menu item, and "rows PROGRAM DATASET" tells a dataset's
// record count ("event rows DATASET N"); "caption PROGRAM NAME" tells a
// component's caption ("event caption NAME TEXT"). "import PROGRAM FILE" starts a
// program in the import mode with the file's text (ImportMode.h);
// "messages" tells the message centre's texts as the programs sent them
// ("event message-bytes INDEX HEX", the bytes in hexadecimal), and
// "open-message INDEX" activates a line as a double click does;
// "ctrl-click PROGRAM GRID FIELD" moves the mouse onto the grid's cell of
// FIELD in the current row and clicks it with Ctrl held.
// "modal-set CONTROL TEXT" and "modal-cell GRID COL ROW TEXT" enter a
// value into the window the last "modal-shot" asked for, before it is
// pictured; a "modal-shot" given while another waits is for the window
// after it (one that a click of the first opens). "window-shot FILE FORM"
// pictures the next form of that name as it is hidden (a progress window
// that ends within a command).
// "modal-hold" holds the next modal window open ("event modal-held
// CAPTION"): the program name MODAL then names it in the commands above,
// until a key or button closes it or "modal-close ok|cancel" answers it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "standins/razorodesk/ControlKeys.h"
#include "standins/razorodesk/HostApplication.h"
#include "standins/razorodesk/ImportMode.h"
#include "standins/razorodesk/MenuPicture.h"
#include "standins/razorodesk/OpenCommand.h"
#include "standins/razorodesk/UnattendedDriver.h"
#include "standins/razorodesk/WindowPicture.h"

namespace {

using namespace razorodesk;
using vcl::AnsiString;

// A line already in UTF-8.
void OutUtf8(const std::string& line) {
  const std::string text = line + "\n";
  ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

void Out(const std::string& line) { OutUtf8(vcl::AnsiToUtf8(line, 936)); }

void Err(const std::string& line) {
  std::string text = "razorodesk: " + vcl::AnsiToUtf8(line, 936) + "\n";
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

// Lines from a file descriptor, read without blocking the loop.
class TLineReader {
 public:
  explicit TLineReader(int fd) : fd_(fd) {}
  // Reads what is there; false at the end of input.
  bool Fill() {
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    buffer_.append(buf, size_t(n));
    if (buffer_.size() > (1u << 20)) buffer_.clear();  // no line is that long
    return true;
  }
  bool Next(std::string& line) {
    size_t nl = buffer_.find('\n');
    if (nl == std::string::npos) return false;
    line = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // A blocking read of one line (the password before the loop runs).
  bool ReadLine(std::string& line) {
    while (!Next(line)) {
      char buf[256];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      buffer_.append(buf, size_t(n));
    }
    return true;
  }

 private:
  int fd_;
  std::string buffer_;
};

int stopPipe[2] = {-1, -1};
void OnStopSignal(int) {
  char c = 1;
  ssize_t ignored = write(stopPipe[1], &c, 1);
  (void)ignored;
}

// Qt wants a private runtime folder and warns on every start without one:
// a folder of this user's own (0700) under the temporary folder.
void EnsureRuntimeFolder() {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (given != nullptr && *given != 0) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/razorodesk-runtime-" +
                    std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  // Only a real folder of ours is taken, never a link someone put there.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
  if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) return;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// The program's window when one is in front, else the main window.
void SaveScreenshot(THostApplication& app, const std::string& file) {
  vcl::Application->ProcessMessages();
  vcl::TCustomForm* form = vcl::Screen->ActiveForm();
  if (form == nullptr || !form->Visible()) form = app.MainForm();
  if (form == nullptr) return;
  form->GetFormImage()->SaveToFile(file);
}

// The unattended driver of --control and --headless, else nullptr.
TUnattendedDriver* unattended = nullptr;

// The window a command names: the held modal window for MODAL, else the
// shown window of the program of that name; nullptr for none.
vcl::TCustomForm* TargetWindow(THostApplication& app, const std::string& name) {
  if (vcl::SameText(name, "MODAL")) return unattended != nullptr ? unattended->Held() : nullptr;
  TProgramHost* program = app.FindProgram(name);
  if (program == nullptr || program->Controller() == nullptr) return nullptr;
  return vcl::As<vcl::TCustomForm>(vcl::FindControl(program->Controller()->GetHandle()));
}

// The shown window of the program that the first word of arg names; the
// rest of arg in rest. Tells the error and gives nullptr when there is none.
vcl::TCustomForm* CommandWindow(THostApplication& app, const std::string& arg, std::string& rest) {
  const size_t space = arg.find(' ');
  const std::string name = arg.substr(0, space);
  rest = space == std::string::npos ? std::string() : vcl::Trim(arg.substr(space + 1));
  vcl::TCustomForm* form = TargetWindow(app, name);
  if (form == nullptr || !form->Visible())
    Out("event error no window of " + name.substr(0, 40) + " is shown");
  return form != nullptr && form->Visible() ? form : nullptr;
}

// "focus PROGRAM CONTROL": the program's window active with the focus on
// its control named CONTROL.
void FocusNamedControl(THostApplication& app, const std::string& arg) {
  std::string name;
  vcl::TCustomForm* form = CommandWindow(app, arg, name);
  if (form == nullptr) return;
  auto* control = vcl::As<vcl::TWinControl>(form->FindComponent(name));
  if (control == nullptr) return Out("event error no control " + name.substr(0, 40));
  form->Activate();
  form->FocusControl(control);
  Out("event focus " + vcl::UpperCase(arg.substr(0, arg.find(' '))) + " " + name);
}

std::string DefaultWorkFolder() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = 0;
  std::string dir = vcl::ExtractFilePath(exe);
  char real[4096];
  if (realpath((dir + "../../plugins").c_str(), real) == nullptr) return {};
  return std::string(real) + "/";
}

// The shown window of a program, or nullptr.
vcl::TCustomForm* ProgramWindow(TProgramHost* program) {
  if (program == nullptr || program->Controller() == nullptr) return nullptr;
  return vcl::As<vcl::TCustomForm>(vcl::FindControl(program->Controller()->GetHandle()));
}

// The component of a window by name, also one owned by another of its
// components (a grid's corner button); nullptr for none.
vcl::TComponent* FindNamed(vcl::TComponent* owner, const std::string& name) {
  if (vcl::TComponent* c = owner->FindComponent(name)) return c;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (vcl::TComponent* c = FindNamed(owner->Components(i), name)) return c;
  return nullptr;
}

// "click PROGRAM NAME": a click on the window's control of that name.
void ClickNamedControl(THostApplication& app, const std::string& arg) {
  std::string name;
  vcl::TCustomForm* form = CommandWindow(app, arg, name);
  if (form == nullptr) return;
  vcl::TComponent* named = FindNamed(form, name);
  // A menu item (of a popup menu too) is clicked as a person picks it.
  if (auto* item = vcl::As<vcl::TMenuItem>(named)) {
    if (!item->Enabled()) return Out("event error " + name.substr(0, 40) + " is disabled");
    item->Click();
    vcl::Application->ProcessMessages();
    return Out("event clicked " + vcl::UpperCase(arg.substr(0, arg.find(' '))) + " " + name);
  }
  auto* control = vcl::As<vcl::TControl>(named);
  if (control == nullptr) return Out("event error no control " + name.substr(0, 40));
  if (!control->Enabled()) return Out("event error " + name.substr(0, 40) + " is disabled");
  control->Click();
  vcl::Application->ProcessMessages();
  Out("event clicked " + vcl::UpperCase(arg.substr(0, arg.find(' '))) + " " + name);
}

// "ctrl-click PROGRAM GRID FIELD": the mouse onto the cell, then a click,
// with Ctrl held as a person follows a link.
void CtrlClickGridCell(THostApplication& app, const std::string& arg) {
  std::string rest;
  vcl::TCustomForm* form = CommandWindow(app, arg, rest);
  if (form == nullptr) return;
  const size_t space = rest.find(' ');
  const std::string gridName = rest.substr(0, space);
  const std::string field = space == std::string::npos ? std::string() : vcl::Trim(rest.substr(space + 1));
  auto* grid = vcl::As<vcl::TCustomDBGrid>(FindNamed(form, gridName));
  if (grid == nullptr) return Out("event error no grid " + gridName.substr(0, 40));
  int column = -1;
  for (int c = 0; c < grid->FieldCount(); ++c)
    if (vcl::SameText(grid->Fields(c)->FieldName, field)) column = c;
  if (column < 0 || !grid->Visible()) return Out("event error no shown column " + field.substr(0, 40));
  const vcl::TRect cell = grid->CellRect(grid->DataColumnToGrid(column), grid->Row());
  const int x = (cell.Left + cell.Right) / 2, y = (cell.Top + cell.Bottom) / 2;
  grid->MouseMove(vcl::TShiftState{vcl::ssCtrl}, x, y);
  vcl::Application->ProcessMessages();
  grid->ClickAt(x, y, vcl::mbLeft, vcl::TShiftState{vcl::ssCtrl});
  vcl::Application->ProcessMessages();
  Out("event ctrl-clicked " + gridName + " " + field);
}

void RunCommandUnguarded(THostApplication& app, const std::string& line);

// A command is what a person does: what it posts is handled before the next
// one (a person's next key comes after the queue is drained); a silent
// abort ends it quietly, as the application's message loop ends an event;
// another failure is reported and the host goes on.
void RunCommand(THostApplication& app, const std::string& line) {
  try {
    RunCommandUnguarded(app, line);
    vcl::Application->ProcessMessages();
  } catch (const vcl::EAbort&) {
    Out("event aborted");
  } catch (const std::exception& e) {
    Out(std::string("event error ") + e.what());
  }
}

void RunCommandUnguarded(THostApplication& app, const std::string& line) {
  std::string cmd = line.substr(0, line.find(' '));
  std::string arg = line.size() > cmd.size() ? vcl::Trim(line.substr(cmd.size() + 1)) : "";
  if (cmd == "open") {
    TOpenCommand open;
    try {
      open = ParseOpenCommand(arg);
    } catch (const vcl::Exception& e) {
      Out("event error " + e.Message);
      return;
    }
    TStartResult r = app.OpenProgram(open.Program, open.Condition, open.Mode);
    Out("event start " + vcl::UpperCase(open.Program) + " " + std::to_string(r.Code));
  } else if (cmd == "import") {
    TImportCommand import;
    try {
      import = ParseImportCommand(arg);
    } catch (const vcl::Exception& e) {
      Out("event error " + e.Message);
      return;
    }
    TStartResult r = app.ImportIntoProgram(import.Program, import.File);
    Out("event start " + vcl::UpperCase(import.Program) + " " + std::to_string(r.Code));
  } else if (cmd == "messages") {
    if (app.MainForm() == nullptr) return;
    const auto& messages = app.MainForm()->Messages();
    for (size_t i = 0; i < messages.size(); ++i) {
      std::string hex;
      for (unsigned char c : messages[i]) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      Out("event message-bytes " + std::to_string(i) + " " + hex);
    }
    Out("event messages " + std::to_string(messages.size()));
  } else if (cmd == "open-message") {
    if (app.MainForm() == nullptr) return;
    if (arg.empty() || arg.size() > 6 || arg.find_first_not_of("0123456789") != std::string::npos)
      return Out("event error open-message: '" + arg.substr(0, 12) + "' is no line number");
    if (!app.MainForm()->OpenMessage(std::stoi(arg))) return Out("event error no document at message " + arg);
    Out("event opened-message " + arg);
  } else if (cmd == "close") {
    app.CloseProgram(arg);
  } else if (cmd == "screenshot") {
    // "screenshot FILE" the main window, "screenshot FILE PROGRAM" that
    // program's window.
    const size_t space = arg.rfind(' ');
    const std::string target = space != std::string::npos ? arg.substr(space + 1) : std::string();
    TProgramHost* program = space != std::string::npos ? app.FindProgram(target) : nullptr;
    if ((program != nullptr && program->Controller() != nullptr) || vcl::SameText(target, "MODAL")) {
      const std::string file = arg.substr(0, space);
      vcl::TCustomForm* form = TargetWindow(app, target);
      if (form == nullptr || !form->Visible()) {
        Out("event error no window of " + arg.substr(space + 1) + " is shown");
      } else {
        form->GetFormImage()->SaveToFile(file);
        Out("event screenshot " + file);
      }
    } else if (app.MainForm() != nullptr) {
      app.MainForm()->GetFormImage()->SaveToFile(arg);
      Out("event screenshot " + arg);
    }
  } else if (cmd == "click") {
    ClickNamedControl(app, arg);
  } else if (cmd == "type" || cmd == "key") {
    // "type PROGRAM TEXT", "key PROGRAM KEY": into the program's window.
    std::string name, rest;
    SplitProgramArgument(arg, name, rest);
    vcl::TCustomForm* form = TargetWindow(app, name);
    if (form == nullptr || !form->Visible()) {
      Out("event error no window of " + name + " is shown");
    } else if (cmd == "type") {
      SendUtf8Text(form, rest, int(vcl::GetACP()));
      Out("event typed " + vcl::UpperCase(name));
    } else if (SendNamedKey(form, rest)) {
      Out("event key " + vcl::UpperCase(name) + " " + rest.substr(0, 20));
    } else {
      Out("event error unknown key '" + rest.substr(0, 20) + "'");
    }
  } else if (cmd == "menu") {
    // "menu FILE PROGRAM ITEM": the program window's menu item ITEM dropped
    // down and pictured.
    const size_t last = arg.rfind(' ');
    const size_t middle =
        last != std::string::npos && last > 0 ? arg.rfind(' ', last - 1) : std::string::npos;
    TProgramHost* program =
        middle != std::string::npos ? app.FindProgram(arg.substr(middle + 1, last - middle - 1)) : nullptr;
    vcl::TCustomForm* form = ProgramWindow(program);
    if (form != nullptr && SaveMenuPicture(form, arg.substr(last + 1), arg.substr(0, middle)))
      Out("event menu " + arg.substr(0, middle));
    else
      Out("event error no menu " + arg);
  } else if (cmd == "rows") {
    // "rows PROGRAM DATASET": the record count of the window's dataset.
    std::string name;
    vcl::TCustomForm* form = CommandWindow(app, arg, name);
    if (form == nullptr) return;
    auto* dataSet = vcl::As<vcl::TDataSet>(FindNamed(form, name));
    if (dataSet == nullptr) return Out("event error no dataset " + name.substr(0, 40));
    Out("event rows " + name + " " + std::to_string(dataSet->Active() ? dataSet->RecordCount() : -1));
  } else if (cmd == "caption") {
    // "caption PROGRAM NAME": the caption of the window's component NAME as
    // the interface shows it ("event caption NAME TEXT").
    std::string name;
    vcl::TCustomForm* form = CommandWindow(app, arg, name);
    if (form == nullptr) return;
    vcl::TComponent* component = FindNamed(form, name);
    if (component == nullptr || !vcl::IsPublishedProp(component, "Caption"))
      return Out("event error no caption of " + name.substr(0, 40));
    // Read in the code page of the control's font, as it is drawn.
    auto* control = vcl::As<vcl::TControl>(component);
    const vcl::UINT codePage = control != nullptr ? control->Font()->CodePage() : vcl::UINT(vcl::CP_ACP);
    OutUtf8("event caption " + name + " " + vcl::AnsiToUtf8(vcl::GetStrProp(component, "Caption"), codePage));
  } else if (cmd == "ctrl-click") {
    CtrlClickGridCell(app, arg);
  } else if (cmd == "programs") {
    if (app.MainForm() != nullptr)
      for (const auto& p : app.MainForm()->Programs())
        Out("event program " + p.ID + (p.Open ? " open" : " closed"));
  } else if (cmd == "focus") {
    FocusNamedControl(app, arg);
  } else if (cmd == "modal-shot") {
    // "modal-shot FILE [ok [CONTROL...]]": the next modal window pictured
    // into FILE, and with "ok" accepted, after a click on each CONTROL named.
    size_t ok = arg.rfind(' ');
    bool accept = ok != std::string::npos && arg.substr(ok + 1) == "ok";
    std::vector<AnsiString> clicks;
    if (!accept && (ok = arg.find(" ok ")) != std::string::npos) {
      accept = true;
      std::string rest = arg.substr(ok + 4), name;
      for (std::istringstream words(rest); words >> name;) clicks.push_back(name);
    }
    const std::string file = accept ? arg.substr(0, ok) : arg;
    if (unattended == nullptr || file.empty()) return Out("event error modal-shot needs --control and FILE");
    unattended->PictureNext(
        file, accept, [](const AnsiString& f) { Out("event modal-shot " + f); }, clicks);
  } else if (cmd == "modal-set" || cmd == "modal-cell") {
    // "modal-set CONTROL TEXT", "modal-cell GRID COL ROW TEXT": the text
    // (UTF-8 on the channel) in the interface's code page.
    std::istringstream words(arg);
    TModalFill fill;
    std::string control;
    words >> control;
    fill.Control = control;
    if (cmd == "modal-cell" && !(words >> fill.Col >> fill.Row)) return Out("event error modal-cell needs COL ROW");
    std::string text;
    std::getline(words, text);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    fill.Text = vcl::Utf8ToAnsi(text, vcl::GetACP());
    if (unattended == nullptr || control.empty() || !unattended->FillNext(fill))
      return Out("event error " + cmd + " needs a modal-shot before it");
    Out("event " + cmd + " " + control);
  } else if (cmd == "window-shot") {
    // "window-shot FILE FORM": FORM pictured into FILE when it is hidden.
    const size_t space = arg.rfind(' ');
    if (space == std::string::npos || space == 0) return Out("event error window-shot needs FILE and FORM");
    PictureWhenHidden(arg.substr(space + 1), arg.substr(0, space),
                      [](const AnsiString& f) { Out("event window-shot " + f); });
    Out("event window-shot armed");
  } else if (cmd == "modal-hold") {
    if (unattended == nullptr) return Out("event error modal-hold needs --control");
    unattended->HoldNext([](const AnsiString& caption) { Out("event modal-held " + caption); });
  } else if (cmd == "modal-close") {
    // "modal-close ok|cancel": the held window answered as its button would.
    if (unattended == nullptr || !unattended->Release(arg == "ok" ? vcl::mrOk : vcl::mrCancel))
      return Out("event error no modal window is held");
    Out("event modal-closing");
  } else if (cmd == "quit") {
    vcl::Application->Terminate();
  } else if (!cmd.empty()) {
    Out("event error unknown command '" + cmd.substr(0, 40) + "'");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  THostSettings settings;
  try {
    settings = LoadSettings(args);
  } catch (const std::exception& e) {
    // One plain line; an option the host does not know gets the usage too.
    std::fprintf(stderr, "razorodesk: %s\n", e.what());
    if (std::string(e.what()).rfind("Unknown option", 0) == 0)
      std::fprintf(
          stderr,
          "usage: razorodesk [--server ADDRESS:PORT] [--user U --company C --database D] "
          "[--program DIZO27C] [--edition 9.0|5.0] [--work-folder DIR] [--password-stdin] [--control] "
          "[--headless] [--screenshot FILE] [--import FILE]\n");
    return 2;
  }
  for (const auto& note : settings.Notes) Err(note);
  if (settings.WorkFolder.empty()) settings.WorkFolder = DefaultWorkFolder();
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  const char* zqpa = std::getenv("ZARADA_QPA");
  if ((qpa == nullptr || *qpa == 0) && (zqpa == nullptr || *zqpa == 0) && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr,
                 "razorodesk: there is no display (DISPLAY and WAYLAND_DISPLAY are not set); run it in a "
                 "desktop session, or with scripts/run --headless under xvfb-run\n");
    return 3;
  }
  signal(SIGPIPE, SIG_IGN);
  EnsureRuntimeFolder();
  new QApplication(argc, argv);  // lives for the process

  TLineReader input(STDIN_FILENO);
  std::unique_ptr<TUnattendedDriver> driver;
  THostApplication app(settings);
  if (settings.Control || settings.Headless) {
    driver =
        std::make_unique<TUnattendedDriver>([&settings](const AnsiString& caption, const AnsiString& text) {
          // A Big5 interface shows its messages in Big5; GB otherwise (also
          // the Chinese data an English interface shows).
          if (settings.Control)
            OutUtf8("dialog " + vcl::AnsiToUtf8(caption + ": " + text, vcl::GetACP() == 950 ? 950 : 936));
          if (settings.Headless)
            Err(caption + ": " + (text.empty() ? AnsiString("(closed unanswered)") : text));
        });
    vcl::SetModalDriver(driver.get());
    unattended = driver.get();
  }
  if (settings.Control) {
    // A held window is served from the command channel: the commands that
    // came are run, then what the window posted and Qt's events.
    driver->WaitForEvents = [&app, &input] {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      poll(&in, 1, 20);
      const bool more = input.Fill();
      std::string line;
      while (input.Next(line)) RunCommand(app, line);
      if (!more) vcl::Application->Terminate();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      vcl::Application->ProcessMessages();
    };
  }
  if (settings.Control) {
    app.OnEvent = [](const AnsiString& line) { Out("event " + line); };
  } else if (!settings.Headless) {
    app.OnEvent = [](const AnsiString& line) {
      if (line.rfind("error ", 0) == 0 || line.rfind("login failed", 0) == 0)
        std::fprintf(stderr, "razorodesk: %s\n", vcl::AnsiToUtf8(line, 936).c_str());
    };
  }

  int status = 0;
  try {
    bool loggedIn;
    if (settings.PasswordFromStdin) {
      std::string password;
      if (!input.ReadLine(password)) {
        std::fprintf(stderr, "razorodesk: --password-stdin: no password on standard input\n");
        return 2;
      }
      AnsiString message;
      loggedIn = app.LogIn(settings.User, password, settings.Company, settings.Database, message);
      if (!loggedIn) {
        vcl::MessageDlg(message, vcl::mtError, {vcl::mbOK}, 0);
        if (!settings.Headless) Err(message);  // headless, the box itself went there
      }
    } else {
      loggedIn = app.RunLoginWindow();
    }
    if (!loggedIn) return 1;

    TMainForm* main = app.CreateMainWindow();
    main->Show();

    if (pipe(stopPipe) == 0) {
      fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
      signal(SIGTERM, OnStopSignal);
      signal(SIGINT, OnStopSignal);
    }
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&settings] {
      char c;
      while (read(stopPipe[0], &c, 1) > 0) {
      }
      if (settings.Control) Out("event stopping");
      vcl::Application->Terminate();
    });
    std::unique_ptr<QSocketNotifier> commands;
    if (settings.Control) {
      fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
      commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
      QObject::connect(commands.get(), &QSocketNotifier::activated, [&] {
        bool more = input.Fill();
        std::string line;
        while (input.Next(line)) RunCommand(app, line);
        if (!more) {
          commands->setEnabled(false);
          vcl::Application->Terminate();
        }
      });
      Out("event ready");
    }
    if (!settings.Program.empty()) {
      TStartResult r = settings.ImportFile.empty()
                           ? app.OpenProgram(settings.Program)
                           : app.ImportIntoProgram(settings.Program, settings.ImportFile);
      if (settings.Control) Out("event start " + settings.Program + " " + std::to_string(r.Code));
      // Nobody can look at a headless run that failed to start (under
      // --control its commands decide).
      if (r.Code != 0 && settings.Headless && !settings.Control) {
        app.CloseAll();
        return 1;
      }
    }
    if (!settings.Screenshot.empty()) {
      SaveScreenshot(app, settings.Screenshot);
      Err("screenshot written to " + settings.Screenshot);
    }
    if (settings.Headless)
      Err("the host runs headless; stop it with Ctrl-C (or SIGTERM)" +
          std::string(settings.Control ? ", or the command quit" : ""));
    // Commands that came with the password are already in the buffer.
    if (settings.Control) {
      std::string line;
      while (input.Next(line)) RunCommand(app, line);
    }
    vcl::Application->Run();
    app.CloseAll();
    if (settings.Control) Out("event bye");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "razorodesk: %s\n", e.what());
    status = 1;
  }
  return status;
}
