/*
 * Scrambles and restores passwords byte by byte, with a rotation that depends on the byte's
 * position. The two directions must count positions alike, from 1, and rotate opposite ways, or
 * stored texts no longer decode.
 */
#include "kernel/PasswordScramble.h"

#include <cctype>

#include "kernel/knlLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

Byte RotateLeft8(Byte value, int count) {
  // The unsigned conversion keeps the remainder in 0 to 7 for negative counts too: -1 becomes 7.
  unsigned n = unsigned(count) % 8;
  if (n == 0) return value;
  return Byte((value << n) | (value >> (8 - n)));
}

Byte RotateRight8(Byte value, int count) {
  unsigned n = unsigned(count) % 8;
  if (n == 0) return value;
  return Byte((value >> n) | (value << (8 - n)));
}

AnsiString ScramblePassword(const AnsiString& password) {
  const AnsiString& text = password.empty() ? AnsiString(EmptyPasswordMarker) : password;
  static const char digits[] = "0123456789abcdef";
  AnsiString result;
  for (size_t i = 0; i < text.size(); ++i) {
    // For "A" (0x41) in first place the count is 1, giving 0xA0 and the digits "a0"; each eighth
    // byte has count 0 and stays unchanged.
    Byte b = RotateRight8(Byte(text[i]), int((i + 1) % 8));
    result += digits[b >> 4];
    result += digits[b & 0x0f];
  }
  return result.empty() ? AnsiString(NoPasswordMarker) : result;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

AnsiString UnscramblePassword(const AnsiString& stored) {
  AnsiString result;
  // p numbers the digit pairs from 1, matching i + 1 in ScramblePassword: "a0" at p = 1 rotates
  // left by 1, back to 0x41.
  for (size_t p = 1; 2 * p <= stored.size(); ++p) {
    int hi = HexDigit(stored[2 * p - 2]);
    int lo = HexDigit(stored[2 * p - 1]);
    if (hi < 0 || lo < 0) {
      // The dump names the fault, never the stored text.
      EConvertError error("The scrambled password is not hexadecimal at position " + IntToStr(2 * p - 1));
      LogException(&error, ScramblePassword("DecodeSQLSa"), "解析 Sa 时发生错误!");
      return PasswordErrorMarker;
    }
    result += char(RotateLeft8(Byte(hi * 16 + lo), int(p % 8)));
  }
  if (result == EmptyPasswordMarker) return "";
  return result;
}

}  // namespace dizo
