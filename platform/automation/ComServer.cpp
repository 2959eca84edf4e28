/*
 * Turns a ProgID into an object in three steps: the registry gives the library path, the library
 * gives its factory, and the factory creates an object or hands back the running one. The loaded
 * factories are shared by the whole process. TAutoServerExports is the other end, run inside the
 * server library, and its return value together with the stored pointer decides which error
 * ServerObject raises.
 */
#include "platform/automation/ComServer.h"

#include <dlfcn.h>

#include <map>

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

using Factory = int (*)(const char* progId, int active, IDispatchPtr* result);

[[noreturn]] void RaiseClassString() { throw EOleSysError("Invalid class string"); }

// The library file registered for progId.
std::string ServerLibrary(const AnsiString& progId) {
  // A ProgID is one key name: no path separators, no empty name.
  if (progId.empty() || progId.find_first_of("\\/") != AnsiString::npos) RaiseClassString();
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  // The type is checked before the read, so a missing or non-string value counts as an
  // unregistered class.
  if (!reg.OpenKeyReadOnly(progId) || reg.GetDataType("InprocServer32") != rdString) RaiseClassString();
  AnsiString name = reg.ReadString("InprocServer32");
  std::string path = name.empty() ? std::string() : MapPath(name);
  if (path.empty() || path[0] != '/')
    throw EOleSysError("Automation server library '" + name + "' of " + progId + " is not an absolute path");
  return path;
}

// The factory of a library, loading it on first use.
Factory LibraryFactory(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, Factory> loaded;
  // Held across dlopen, so threads asking for the same path at once load it once and the later one
  // finds the entry.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(path);
  if (it != loaded.end()) return it->second;
  // RTLD_NOW makes an unresolved symbol fail here instead of in a later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookups of others.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = dlerror();
    throw EOleSysError("Cannot load automation server library '" + path +
                       "': " + (err ? err : "unknown error"));
  }
  auto factory = reinterpret_cast<Factory>(dlsym(handle, kAutomationFactoryName));
  if (factory == nullptr)
    throw EOleSysError("Automation server library '" + path + "' has no export " + kAutomationFactoryName);
  // Only a success is recorded, so a path that failed is tried again on the next request.
  loaded.emplace(path, factory);
  return factory;
}

IDispatchPtr ServerObject(const AnsiString& progId, bool active) {
  std::string path = ServerLibrary(progId);
  Factory factory = LibraryFactory(path);
  IDispatchPtr object;
  int served;
  try {
    served = factory(progId.c_str(), active ? 1 : 0, &object);
  } catch (const Exception& e) {
    throw EOleSysError("Automation server " + progId + " failed to create its object: " + e.Message);
  } catch (const std::exception& e) {
    throw EOleSysError("Automation server " + progId + " failed to create its object: " + e.what());
  }
  // Served 0 means an unknown class. Served 1 with no object means nothing is running if active
  // was asked, and otherwise an invalid class as well.
  if (served == 0 || !object) {
    if (active && served != 0) throw EOleSysError("Operation unavailable");
    RaiseClassString();
  }
  return object;
}

}  // namespace

OleObject CreateOleObject(const AnsiString& progId) { return OleObject(ServerObject(progId, false)); }

OleObject GetActiveOleObject(const AnsiString& progId) { return OleObject(ServerObject(progId, true)); }

// ---------------------------------------------------------------------------

TAutoServerExports::TAutoServerExports(std::vector<TAutoServerClass> classes) {
  // Running starts empty, so an active request before the first creation yields a null pointer.
  for (TAutoServerClass& c : classes) entries_.push_back({std::move(c), {}});
}

int TAutoServerExports::Create(const char* progId, int active, IDispatchPtr* result) {
  if (progId == nullptr || result == nullptr) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Entry& e : entries_) {
    if (!SameText(e.Class.ProgID, progId)) continue;
    if (active != 0) {
      *result = e.Running.lock();
    } else {
      *result = e.Class.Create();
      // A weak reference, so the server doesn't keep its object alive. Only the newest is
      // remembered: after creating A then B and releasing B, an active request finds nothing.
      e.Running = *result;
    }
    // Returned even when the lock above gave null, which lets ServerObject tell "not running" from
    // "not served".
    return 1;
  }
  return 0;
}

}  // namespace vcl
