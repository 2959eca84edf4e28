/*
 * Carries out shell verbs on a file or URL. ShellExecute builds a TShellCall, offers it to the
 * installed hook, then checks the verb and the target and either spawns the opener or shows the
 * properties form. The hook is shared by all threads and is read and replaced under HookMutex.
 */
#include "platform/vcl/ShellAPI.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

extern char** environ;

namespace vcl {

namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
TShellExecuteHook& Hook() {
  static TShellExecuteHook hook;
  return hook;
}

// Accepts a scheme of at least two characters before the first colon: "mailto:x" is a URL, while
// "/tmp/a:b" is not because of its slashes.
bool IsUrl(const AnsiString& s) {
  auto colon = s.find(':');
  if (colon == AnsiString::npos || colon < 2) return false;  // "C:" is a drive
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-' && s[i] != '.')
      return false;
  return true;
}

// Starts the program with the arguments as they are; the child is reaped
// in the background so that none is left behind.
bool Spawn(const std::vector<std::string>& argv) {
  // The pointers refer to the strings in argv, which must outlive the spawn call; the list has to
  // end with a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns an error number rather than -1, so every nonzero result is a failure.
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

TShellExecuteHook SetShellExecuteHook(TShellExecuteHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  // The swap leaves the previous hook in the parameter, which is then returned, so a caller can
  // put it back later.
  std::swap(Hook(), hook);
  return hook;
}

// The file is examined before the form is created, so a missing file throws without leaving a
// window behind.
TForm* CreateFilePropertiesForm(const AnsiString& file) {
  std::string path = MapPath(file);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw EFOpenError("Cannot open file \"" + file + "\"");
  auto* form = CreateForm<TForm>(Application);
  form->SetName("FileProperties");
  // A window of its own: closing it frees it.
  form->OnClose = TCloseEvent::Function([](TObject*, TCloseAction& action) { action = caFree; });
  form->SetCaption(ExtractFileName(file) + " Properties");
  form->SetBorderStyle(bsDialog);
  form->Position = poScreenCenter;
  form->SetClientWidth(320);
  form->SetClientHeight(120);
  TDateTime modified = 0;
  FileAge(file, modified);
  const std::pair<const char*, AnsiString> rows[] = {
      {"Name", ExtractFileName(file)},
      {"Size", std::to_string(static_cast<long long>(st.st_size)) + " bytes"},
      {"Modified", DateTimeToStr(modified)},
  };
  int top = 12;
  for (const auto& [name, value] : rows) {
    auto* caption = new TLabel(form);
    caption->SetName(AnsiString("lbl") + name);
    caption->SetParent(form);
    caption->SetCaption(AnsiString(name) + ":");
    caption->SetBounds(12, top, 70, 16);
    auto* text = new TLabel(form);
    text->SetName(AnsiString("txt") + name);
    text->SetParent(form);
    text->SetCaption(value);
    text->SetBounds(90, top, 220, 16);
    top += 22;
  }
  auto* ok = new TButton(form);
  ok->SetName("OK");
  ok->SetParent(form);
  ok->SetCaption("OK");
  ok->ModalResult = mrOk;
  // With both flags set, Enter and Esc both press this button.
  ok->Default = true;
  ok->Cancel = true;
  ok->SetBounds(232, 86, 75, 25);
  return form;
}

// The window handle and show command are ignored. Parameters and Directory reach the hook but are
// not used to start the opener. The 42 returned stands for success, as any value above 32 does.
HINSTANCE ShellExecute(HWND, const AnsiString& operation, const AnsiString& file,
                       const AnsiString& parameters, const AnsiString& directory, int) {
  TShellCall call;
  call.Verb = LowerCase(operation);
  call.File = file;
  call.Parameters = parameters;
  call.Directory = directory;
  bool url = IsUrl(file);
  std::string target = url ? std::string(file) : MapPath(file);
  // Argv is filled before the hook runs so that the hook can see what would be started.
  if (call.Verb.empty() || call.Verb == "open") call.Argv = {"xdg-open", target};

  TShellExecuteHook hook;
  {
    // The hook is copied under the lock and called after its release; a hook that calls
    // SetShellExecuteHook would otherwise block on the same mutex.
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  if (hook && hook(call)) return 42;

  if (call.Verb != "" && call.Verb != "open" && call.Verb != "properties") return SE_ERR_NOASSOC;
  // A path must exist before anything is done with it. A URL is not looked up, and it has no
  // properties window.
  if (!url) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return SE_ERR_FNF;
  } else if (call.Verb == "properties") {
    return SE_ERR_NOASSOC;
  }
  if (call.Verb == "properties") {
    CreateFilePropertiesForm(file)->Show();
    return 42;
  }
  return Spawn(call.Argv) ? 42 : SE_ERR_NOASSOC;
}

}  // namespace vcl
