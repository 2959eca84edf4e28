// Little-endian values appended to or patched into a byte buffer, as the
// compound document and the BIFF records store them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vcl::le {

inline void Put8(std::string& out, std::uint8_t v) { out.push_back(char(v)); }
inline void Put16(std::string& out, std::uint16_t v) {
  const char b[2] = {char(v & 0xFF), char(v >> 8)};
  out.append(b, 2);
}
inline void Put32(std::string& out, std::uint32_t v) {
  const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  out.append(b, 4);
}
inline void PutDouble(std::string& out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Put32(out, std::uint32_t(bits));
  Put32(out, std::uint32_t(bits >> 32));
}
// UTF-16 code units, low byte first (as they lie in memory here).
inline void PutUtf16(std::string& out, const char16_t* s, std::size_t n) {
  static_assert(sizeof(char16_t) == 2);
  const std::size_t at = out.size();
  out.resize(at + 2 * n);
  char* d = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) {
    d[2 * i] = char(s[i] & 0xFF);
    d[2 * i + 1] = char(s[i] >> 8);
  }
}
// The low bytes of UTF-16 code units that all fit in one byte.
inline void PutLatin1(std::string& out, const char16_t* s, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + n);
  char* d = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) d[i] = char(s[i]);
}
inline void Patch16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = char(v & 0xFF);
  out[at + 1] = char(v >> 8);
}
inline void Patch32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace vcl::le
