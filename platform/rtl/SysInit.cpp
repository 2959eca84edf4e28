#include "platform/rtl/SysInit.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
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
  if (map->l_name[0] != '/') {  // relative to the folder of the moment
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(map->l_name, ec);
    return ec ? AnsiString(map->l_name) : canonical.string();
  }
  // The full name of each full name the loader holds is looked up once (a
  // walk over every folder of the path).
  static std::mutex mutex;
  static std::unordered_map<std::string, AnsiString> full;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = full.try_emplace(map->l_name);
  if (added) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(map->l_name, ec);
    it->second = ec ? AnsiString(map->l_name) : canonical.string();
  }
  return it->second;
}

}  // namespace vcl
