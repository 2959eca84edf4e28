/*
 * Binds two conversion functions from a shared library at run time and runs texts through them.
 * Both constructors settle a folder and leave the rest to Load, which either sets both function
 * pointers or throws. The public conversions share Call, which provides the result buffer and
 * turns a failed conversion into an exception.
 */
#include "localisation/TranslatorU.h"

#include <dlfcn.h>

#include <filesystem>

#include "kernel/ZaradaIniC.h"
#include "kernel/knlLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

VCL_IMPLEMENT_CLASS(TTranslator)

AnsiString TranslatorLibraryFolder() {
  AnsiString folder;
  {
    TZaradaIniC config;
    folder = config.ClientPath;
  }
  if (!folder.empty() && vcl::FileExists(folder + TranslatorLibraryName)) return folder;
  return vcl::IncludeTrailingBackslash(ProgramFolder());
}

TTranslator::TTranslator() { Load(TranslatorLibraryFolder()); }

TTranslator::TTranslator(const AnsiString& folder) { Load(vcl::IncludeTrailingBackslash(folder)); }

TTranslator::~TTranslator() {
  if (handle_ != nullptr) dlclose(handle_);
}

void TTranslator::Load(const AnsiString& folder) {
  if (handle_ != nullptr) return;
  fileName_ = folder + TranslatorLibraryName;
  std::error_code ec;
  // dlopen searches the system's library directories for a name without a slash; an absolute path
  // rules that out.
  const std::filesystem::path path = std::filesystem::absolute(vcl::MapPath(fileName_), ec);
  if (!ec) handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr)
    throw vcl::Exception(vcl::Format("Load Library %s Error!", {TranslatorLibraryName}));
  gbToBig5_ = reinterpret_cast<TConvertProc>(dlsym(handle_, "GBtoBIG5"));
  big5ToGB_ = reinterpret_cast<TConvertProc>(dlsym(handle_, "BIG5toGB"));
  if (gbToBig5_ == nullptr || big5ToGB_ == nullptr) {
    // The destructor does not run when a constructor throws, so the handle has to be released
    // here.
    dlclose(handle_);
    handle_ = nullptr;
    throw vcl::Exception("Get Library Procedure Address Error!");
  }
}

AnsiString TTranslator::Call(TConvertProc proc, const AnsiString& S) const {
  if (proc == nullptr || S.empty()) return S;
  // A 10-byte text gets 20 bytes of room; a larger returned length sizes the single retry.
  AnsiString result(S.size() * 2, '\0');
  std::size_t n = proc(S.data(), S.size(), result.data(), result.size());
  if (n > result.size()) {  // not by the library's contract; asked again with room
    result.assign(n, '\0');
    n = proc(S.data(), S.size(), result.data(), result.size());
  }
  // Empty texts have already returned, so a length of 0 counts as failure.
  if (n == 0 || n > result.size()) throw vcl::EConvertError(fileName_ + " could not convert a text");
  result.resize(n);
  return result;
}

AnsiString TTranslator::GBToBIG5(const AnsiString& S) const { return Call(gbToBig5_, S); }

AnsiString TTranslator::BIG5ToGB(const AnsiString& S) const { return Call(big5ToGB_, S); }

}  // namespace dizo
