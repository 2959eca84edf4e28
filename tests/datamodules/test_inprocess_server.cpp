// An automation server library for the data-module tests: the objects it
// serves come from the test program that loaded it (its exported
// DmTestMakeServer), so that every test decides what its server does.
#include <dlfcn.h>

#include "platform/automation/ComServer.h"

extern "C" __attribute__((visibility("default"))) int VclCreateAutomationObject(const char* progId, int,
                                                                                vcl::IDispatchPtr* result) {
  using Maker = int (*)(const char*, vcl::IDispatchPtr*);
  auto make = reinterpret_cast<Maker>(dlsym(RTLD_DEFAULT, "DmTestMakeServer"));
  return make != nullptr ? make(progId, result) : 0;
}
