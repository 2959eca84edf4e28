// Programs and their libraries: the ERP keys a program's rows (rights,
// program master) by its id ("DIZO27"); the host loads the program's
// library, which is named after the id with a "C" for the client part
// ("DIZO27C.so"), as the program's layout files are.
#pragma once

#include "platform/rtl/SysUtils.h"

namespace razorodesk {

// "DIZO27" -> "DIZO27C" (upper case).
inline vcl::AnsiString LibraryOfProgram(const vcl::AnsiString& program) {
  return vcl::UpperCase(program) + "C";
}
// "DIZO27C" -> "DIZO27": the library's name without its trailing "C"; a
// name without one is taken as the program id itself.
inline vcl::AnsiString ProgramOfLibrary(const vcl::AnsiString& library) {
  vcl::AnsiString id = vcl::UpperCase(library);
  if (id.size() > 1 && id.back() == 'C') id.pop_back();
  return id;
}

}  // namespace razorodesk
