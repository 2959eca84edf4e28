/*
 * Derives the module's program id and library status from its file name; the overloads without a
 * file name feed the path of HInstance's module to those that parse one.
 */
#include "kernel/ModuleName.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysInit.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

AnsiString ProgramIDFromFileName(const AnsiString& FileName) {
  const AnsiString name = ExtractFileName(FileName);
  const size_t point = name.find('.');
  if (point == AnsiString::npos) return "";
  // Walks back from the first point to just past the nearest digit: "AB3X.1.dll" starts at 4 and
  // stops at 3, giving "AB3".
  size_t end = point;
  while (end > 0 && !(name[end - 1] >= '0' && name[end - 1] <= '9')) --end;
  if (end == 0) return "";
  return UpperCase(name.substr(0, end));
}

bool IsDllModule(const AnsiString& FileName) {
  const AnsiString ext = ExtractFileExt(FileName);
  return SameText(ext, ".dll") || SameText(ext, ".so");
}

bool IsDllModule() { return IsDllModule(GetModuleFileName(HInstance)); }

void GetModuleProgramID(AnsiString& ProgramID) {
  ProgramID = ProgramIDFromFileName(GetModuleFileName(HInstance));
}

}  // namespace dizo
