// What a module's file name says: the program id it carries and whether it
// is the library the host loads.
#pragma once

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

// The program id of a module file: the name without folder cut after the
// last digit before its first point, upper-cased ("DIZO27C.so" gives
// "DIZO27", "A1.B2C.dll" "A1"); empty without a digit before the point or
// without a point.
AnsiString ProgramIDFromFileName(const AnsiString& FileName);
// Whether a module file is the plug-in library (".dll" or ".so" in any
// letter case), not a program started on its own.
bool IsDllModule(const AnsiString& FileName);
// The same of the module this code is linked into.
bool IsDllModule();
void GetModuleProgramID(AnsiString& ProgramID);

}  // namespace dizo
