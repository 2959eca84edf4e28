/*
 * Takes one program's controller through its life: Load obtains it from the library, Open hands it
 * the host's data and shows it, Close closes its form and frees it. Load and Open turn standard
 * exceptions into a start code with a text, so a caller tests Code instead of catching. The state
 * hangs on controller_: while it is null, Open refuses with -7 and Close does nothing.
 */
#include "standins/razorodesk/ProgramHost.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/rtl/Exceptions.h"

namespace razorodesk {

TProgramHost::TProgramHost(AnsiString program, std::string libraryPath)
    : program_(std::move(program)), path_(std::move(libraryPath)) {}

TProgramHost::~TProgramHost() { Close(); }

TStartResult TProgramHost::Load() {
  // While a controller is held, a second Load succeeds without asking the library for another one.
  if (controller_ != nullptr) return {};
  if (path_.empty() || path_[0] != '/')
    return {-1, "The library of " + program_ + " must be named by an absolute path, not '" + path_ + "'"};
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes, while a folder gives -1
  // before dlopen is tried.
  if (stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {-1, "The library of " + program_ + " does not exist: " + path_};
  // Close keeps the handle, so a Load after it skips dlopen and only asks for a new controller.
  if (library_ == nullptr) {
    // RTLD_NOW makes an unresolved function fail here as -2 instead of at a later call; RTLD_LOCAL
    // keeps the equally named exports of several programs apart.
    library_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
      const char* why = dlerror();
      return {-2, "The library " + path_ + " cannot be loaded: " + (why ? why : "unknown reason")};
    }
  }
  getController_ = reinterpret_cast<TGetControllerFunc>(dlsym(library_, "GetController"));
  if (getController_ == nullptr) return {-2, "The library " + path_ + " has no GetController"};
  try {
    controller_.reset(getController_());
  } catch (const std::exception& e) {
    return {-2, AnsiString("GetController of ") + program_ + " failed: " + e.what()};
  }
  if (controller_ == nullptr) return {-2, "GetController of " + program_ + " gave no controller"};
  return {};
}

void TProgramHost::Notified(std::int32_t code, vcl::TObject* sender) {
  // Recorded before the handler runs, so the handler already finds the code in Notifications().
  notifications_.push_back(code);
  if (OnNotify) OnNotify(*this, code);
}

TStartResult TProgramHost::Open(const Variant& hostManager, const TOpenRequest& request) {
  if (controller_ == nullptr) return {-7, "The controller of " + program_ + " is not loaded"};
  try {
    controller_->FHost = hostManager;
    // Set before the controller's Open, so that a notification sent during it can already arrive
    // here.
    controller_->FOnNotify = dizo::TDLLNotifyEvent(this, &TProgramHost::Notified);
    Variant params = vcl::VarArrayOf({request.User, request.Company, request.Database,
                                      Variant(static_cast<vcl::Integer>(request.HostWindow)), request.Extra});
    if (controller_->Open(params) != 0)
      return {-6, "The initialisation of " + program_ + " reported a failure"};
    if (!request.Condition.IsEmpty()) controller_->SetParams(vcl::VarArrayOf({program_, request.Condition}));
    controller_->SetMode(request.Mode, request.Rights, Variant());
    if (request.Modal) {
      Variant result;
      controller_->ShowModal(result);
    } else if (!controller_->IsClosed()) {
      // The form may have closed during the steps above; it is then not shown, and the start still
      // counts as successful.
      controller_->SetVisible(1);
    }
  } catch (const std::exception& e) {
    return {-6, AnsiString(e.what())};
  }
  return {};
}

AnsiString TProgramHost::Close() {
  if (controller_ == nullptr) return {};
  AnsiString error;
  try {
    if (!controller_->IsClosed()) controller_->CloseForm(false);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Freed even when CloseForm raised, so afterwards IsOpen and FormGone both answer false.
  controller_.reset();
  return error;
}

bool TProgramHost::IsOpen() const { return controller_ != nullptr && !controller_->IsClosed(); }
bool TProgramHost::FormGone() const { return controller_ != nullptr && controller_->IsClosed(); }

}  // namespace razorodesk
