// Identifier maps: tables that pair integer constants with their names
// (colours, cursors, character sets), as property text uses them.
#pragma once

#include <span>

#include "platform/rtl/Types.h"

namespace vcl {

struct TIdentMapEntry {
  Integer Value;
  const char* Name;
};

// Looks an identifier up without regard to case; false when the map lacks it.
bool IdentToInt(const AnsiString& ident, Integer& value, std::span<const TIdentMapEntry> map);
// The first identifier of the value; false when the map lacks it.
bool IntToIdent(Integer value, AnsiString& ident, std::span<const TIdentMapEntry> map);

// Compares two identifiers without regard to (ASCII) case.
bool SameIdent(const AnsiString& a, const AnsiString& b);

}  // namespace vcl
