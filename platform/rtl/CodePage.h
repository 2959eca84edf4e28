// Code pages: the process's ANSI code page and the conversions between
// multi-byte text and UTF-16, with the results Windows gives for code pages
// 936 (GBK), 950 (Big5) and 437.
#pragma once

#include "platform/rtl/Types.h"

namespace vcl {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Conversion flags. MB_PRECOMPOSED is accepted and has no effect (the code
// pages here have no composed forms); MB_ERR_INVALID_CHARS makes invalid input
// fail (result 0); WC_NO_BEST_FIT_CHARS writes the default character for every
// character without a round-trip mapping; WC_ERR_INVALID_CHARS (UTF-8) makes a
// lone surrogate fail. Other flag bits make the call fail.
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// The process's ANSI code page: the environment variable ANSI_CODEPAGE
// (936, 950 or 437), default 936. SetACP changes it for this process (tests).
// Any other value, from either, raises EConvertError.
UINT GetACP();
void SetACP(UINT codePage);

// Windows' signatures and results. A length of -1 means "up to and including
// the terminating NUL". With a zero destination length the needed length is
// returned; a destination too small, bad arguments or flags and unknown code
// pages return 0. A lead byte and the byte after it are one character (an
// unmapped pair, a lead byte before a byte that cannot be a trail byte, or at
// the end, gives one "?"), except that NUL is never a trail byte. A character
// without a mapping gives the default character, "?" unless defaultChar names
// one, once per UTF-16 unit. For CP_UTF8 invalid input becomes U+FFFD and
// defaultChar is ignored. Safe to call from several threads.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, char16_t* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar);

// An extension of code page 950 for the whole process: byte pairs that its
// table lacks and the characters they stand for. Once installed, the
// conversions of 950 (and of CP_ACP while the ANSI code page is 950) use it
// for those pairs and characters, size queries and result counts included;
// everything else converts as before. Each function answers false for what
// it does not map. nullptr removes the extension.
struct TBig5Extension {
  bool (*ToWide)(Byte lead, Byte trail, char16_t& ch);
  bool (*FromWide)(char16_t ch, Byte& lead, Byte& trail);
};
void SetBig5Extension(const TBig5Extension* extension);
const TBig5Extension* GetBig5Extension();

// True when b starts a two-byte character in the code page.
bool IsDBCSLeadByteEx(UINT codePage, Byte b);
bool IsDBCSLeadByte(Byte b);  // in the ACP

// True for the code pages the conversions support (CP_ACP, 936, 950, 437, CP_UTF8).
bool IsValidCodePage(UINT codePage);

// Whole-string conversions (CP_ACP = the process code page; CP_UTF8 too).
// Unconvertible characters become "?" (U+FFFD from UTF-8); an unsupported
// code page raises EConvertError.
WideString AnsiToWide(const AnsiString& s, UINT codePage = CP_ACP);
AnsiString WideToAnsi(const WideString& s, UINT codePage = CP_ACP);
std::string WideToUtf8(const WideString& s);
WideString Utf8ToWide(const std::string& s);
// ANSI bytes to UTF-8 and back through UTF-16 (for Qt and UTF-8 files).
std::string AnsiToUtf8(const AnsiString& s, UINT codePage = CP_ACP);
AnsiString Utf8ToAnsi(const std::string& s, UINT codePage = CP_ACP);

}  // namespace vcl
