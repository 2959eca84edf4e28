// Code pages: the process's ANSI code page and the conversions between
// multi-byte text and UTF-16, with the results Windows gives for code pages
// 936 (GBK), 950 (Big5) and 437.
#pragma once

#include "platform/rtl/Types.h"

namespace vcl {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// The process's ANSI code page: the environment variable ANSI_CODEPAGE
// (936, 950 or 437), default 936. SetACP changes it for this process (tests).
UINT GetACP();
void SetACP(UINT codePage);

// Windows' signatures and results. A length of -1 means "up to and including
// the terminating NUL". With a zero destination length the needed length is
// returned. Unknown code pages return 0.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, char16_t* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar);

// True when b starts a two-byte character in the code page.
bool IsDBCSLeadByteEx(UINT codePage, Byte b);
bool IsDBCSLeadByte(Byte b);  // in the ACP

// Whole-string conversions (CP_ACP = the process code page; CP_UTF8 too).
WideString AnsiToWide(const AnsiString& s, UINT codePage = CP_ACP);
AnsiString WideToAnsi(const WideString& s, UINT codePage = CP_ACP);
std::string WideToUtf8(const WideString& s);
WideString Utf8ToWide(const std::string& s);
// ANSI bytes to UTF-8 and back through UTF-16 (for Qt and UTF-8 files).
std::string AnsiToUtf8(const AnsiString& s, UINT codePage = CP_ACP);
AnsiString Utf8ToAnsi(const std::string& s, UINT codePage = CP_ACP);

}  // namespace vcl
