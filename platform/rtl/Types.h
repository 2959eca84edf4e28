// Basic types of the run-time library: strings are bytes in a code page
// (AnsiString) or UTF-16 (WideString), integers have the platform's widths.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

using AnsiString = std::string;     // bytes in the process's ANSI code page
using WideString = std::u16string;  // UTF-16
using UnicodeString = std::u16string;

using Byte = std::uint8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using Int64 = std::int64_t;
using BOOL = std::int32_t;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

}  // namespace vcl
