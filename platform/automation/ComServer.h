// Automation servers found by ProgID.
//
// A ProgID is registered in the registry file under HKEY_CLASSES_ROOT\<ProgID>
// with the string value InprocServer32: the file name of a shared library
// (a Windows name is mapped with MapPath; the result must be an absolute
// path, a bare or relative name is refused and never searched for). The
// library is loaded once per process and never unloaded (its objects may
// live to the end), and its export
//
//   extern "C" int VclCreateAutomationObject(const char* progId, int active, vcl::IDispatchPtr* result);
//
// gives the object: it stores it in *result and returns 1, or returns 0 when
// the library does not serve that ProgID. A library writes the export with
// VCL_EXPORT_AUTOMATION_SERVER:
//
//   VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<TPager>("Velmarc.Class1"),
//                                vcl::AutoServerClass<TExcel>("Excel.Application"))
//
// A library is built with the CMake function vcl_add_automation_server: it
// links its own private copy of the platform (hidden symbols), so its global
// state (the code page setting, for one) is its own; objects, Variants and
// exceptions pass between the two copies.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/automation/Automation.h"

namespace vcl {

// HRESULTs of the failures below (EOleSysError::ErrorCode is not kept by the
// platform's exception class; the texts are the platform's).
constexpr Integer CO_E_CLASSSTRING = static_cast<Integer>(0x800401F3u);  // "Invalid class string"
constexpr Integer MK_E_UNAVAILABLE = static_cast<Integer>(0x800401E3u);  // "Operation unavailable"

// A new object of the server registered for progId. Raises EOleSysError
// "Invalid class string" for a ProgID that is not registered or that its
// library does not serve, and an EOleSysError naming the library when it is
// not an absolute path, cannot be loaded or has no factory.
OleObject CreateOleObject(const AnsiString& progId);
// The running object of the server: the last one CreateOleObject made that is
// still alive. Raises EOleSysError "Operation unavailable" when there is none.
OleObject GetActiveOleObject(const AnsiString& progId);

// The name of the export every server library has.
inline constexpr const char* kAutomationFactoryName = "VclCreateAutomationObject";

// One class a server library offers.
struct TAutoServerClass {
  AnsiString ProgID;
  std::function<IDispatchPtr()> Create;
};
template <class T>
TAutoServerClass AutoServerClass(const AnsiString& progId) {
  return {progId, [] { return IDispatchPtr(std::make_shared<T>()); }};
}

// The classes of one server library and their running objects.
class TAutoServerExports {
 public:
  explicit TAutoServerExports(std::vector<TAutoServerClass> classes);
  // The body of the export (see above); exceptions of a constructor pass.
  int Create(const char* progId, int active, IDispatchPtr* result);

 private:
  struct Entry {
    TAutoServerClass Class;
    std::weak_ptr<IDispatch> Running;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace vcl

#define VCL_EXPORT_AUTOMATION_SERVER(...)                                                    \
  extern "C" __attribute__((visibility("default"))) int VclCreateAutomationObject(           \
      const char* progId, int active, vcl::IDispatchPtr* result) {                           \
    static vcl::TAutoServerExports exports(std::vector<vcl::TAutoServerClass>{__VA_ARGS__}); \
    return exports.Create(progId, active, result);                                           \
  }
