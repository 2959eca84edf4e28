#include "platform/rtl/SysInit.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

namespace vcl {

namespace {

AnsiString ProgramFileName() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? AnsiString() : exe.string();
}

}  // namespace

AnsiString GetModuleFileName(HINSTANCE instance) {
  if (instance == 0) return ProgramFileName();
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(instance), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return {};
  // The program's own entry heads the loader's list and carries no name.
  if (map == nullptr || map->l_prev == nullptr || map->l_name == nullptr || map->l_name[0] == '\0')
    return ProgramFileName();
  std::error_code ec;
  auto full = std::filesystem::weakly_canonical(map->l_name, ec);
  return ec ? AnsiString(map->l_name) : full.string();
}

}  // namespace vcl
