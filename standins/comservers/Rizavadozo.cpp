/*
 * Converts text between GB (code page 936) and Big5 (code page 950), character by character.
 * GBtoBIG5 and BIG5toGB take the caller's buffer, run the matching converter into a string and let
 * Deliver copy out what fits. A converter turns a two-byte code into a table index and falls back
 * to the system's code pages where the table has no entry. Bytes that form no pair are copied
 * unchanged, and the euro sign has its own rule in both directions.
 */
#include "standins/comservers/Rizavadozo.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rtl/CodePage.h"

// The generated tables (tools/MakeLanguageTable): entry k of the Big5 table
// is the GB code of Big5 index k, entry k of the GB table the Big5 code of
// GB index k; 0 where the character has no two-byte counterpart.
extern const std::uint16_t kBig5ToGBTable[14758];
extern const std::uint16_t kGBToBig5Table[22729];

namespace rizavadozo {

namespace {

// Lays the ranges of two-byte codes end to end, in the order the table is stored. Row B0 starts at
// (0xB0 - 0xA1) * 94 = 1410, F7FE is 8177 and the next range starts at 8178. The last range ends
// at 22535 + 2 * 97 - 1 = 22728, the table's last entry. Other codes give -1.
int GBIndex(unsigned lead, unsigned trail) {
  if (lead >= 0xA1 && lead <= 0xA9 && trail >= 0xA1 && trail <= 0xFE)
    return int((lead - 0xA1) * 94 + (trail - 0xA1));
  if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE)
    return int(1410 + (lead - 0xB0) * 94 + (trail - 0xA1));
  // 191 counts the second bytes 0x40 to 0xFE, including a slot for 0x7F that GBToBig5 never asks
  // for; the 97 below counts 0x40 to 0xA0.
  if (lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE)
    return int(8178 + (lead - 0x81) * 191 + (trail - 0x40));
  if (lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0)
    return int(14290 + (lead - 0xAA) * 97 + (trail - 0x40));
  if (lead >= 0xA8 && lead <= 0xA9 && trail >= 0x40 && trail <= 0xA0)
    return int(22535 + (lead - 0xA8) * 97 + (trail - 0x40));
  return -1;
}

// A lead byte has 157 places: 63 for second bytes 0x40 to 0x7E, then 94 for 0xA1 to 0xFE. So A440
// is 3 * 157 = 471, and FEFE is 14757, the table's last entry.
int Big5Index(unsigned lead, unsigned trail) {
  if (lead < 0xA1 || lead > 0xFE) return -1;
  if (trail >= 0x40 && trail <= 0x7E) return int((lead - 0xA1) * 157 + (trail - 0x40));
  if (trail >= 0xA1 && trail <= 0xFE) return int((lead - 0xA1) * 157 + 63 + (trail - 0xA1));
  return -1;
}

// One character through the system: decoded in one code page, encoded in
// the other.
void AppendSystem(std::string& out, unsigned lead, unsigned trail, vcl::UINT from, vcl::UINT to) {
  const char pair[2] = {char(lead), char(trail)};
  char16_t wide[4] = {};
  // A pair that cannot be decoded leaves one "?", as does a failed encoding below, so a character
  // does not vanish without a trace.
  if (vcl::MultiByteToWideChar(from, 0, pair, 2, wide, 4) <= 0) {
    out += '?';
    return;
  }
  char bytes[8];
  const int n = vcl::WideCharToMultiByte(to, 0, wide, 1, bytes, 8, nullptr, nullptr);
  if (n > 0)
    out.append(bytes, size_t(n));
  else
    out += '?';
}

// Rejects the table's 0 for a missing counterpart, which sends the character to AppendSystem. One
// half above 0x20 is enough: A440 passes by its first byte.
bool Usable(std::uint16_t code) { return (code >> 8) > 0x20 || (code & 0xFF) > 0x20; }

std::string GBToBig5(const unsigned char* s, size_t n) {
  std::string out;
  // Room to grow, since the one-byte euro sign becomes two bytes and the result can be longer than
  // the input.
  out.reserve(n + n / 8 + 2);
  for (size_t i = 0; i < n;) {
    const unsigned lead = s[i];
    if (lead == 0x80) {  // the euro sign
      out += "\xA3\xE1";
      ++i;
    } else if (lead >= 0x81 && i + 1 < n && s[i + 1] != 0x7F) {
      const unsigned trail = s[i + 1];
      const int index = GBIndex(lead, trail);
      const std::uint16_t code = index >= 0 ? kGBToBig5Table[index] : 0;
      if (Usable(code)) {
        out += char(code >> 8);
        out += char(code & 0xFF);
      } else {
        AppendSystem(out, lead, trail, 936, 950);
      }
      i += 2;
    } else {
      // Takes ASCII, a lead byte at the very end and a lead byte before 0x7F. Only one byte is
      // consumed, so the next is judged on its own.
      out += char(lead);
      ++i;
    }
  }
  return out;
}

std::string Big5ToGB(const unsigned char* s, size_t n) {
  std::string out;
  out.reserve(n + 2);
  for (size_t i = 0; i < n;) {
    const unsigned lead = s[i];
    // 0 stands in at the end of the text, which avoids reading past it.
    const unsigned trail = i + 1 < n ? s[i + 1] : 0;
    if (lead >= 0x80 && i + 1 < n && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) {
      const int index = Big5Index(lead, trail);
      const std::uint16_t code = index >= 0 ? kBig5ToGBTable[index] : 0;
      // Decided ahead of the table entry, so a euro sign survives the round trip 80 to A3E1 and
      // back to 80.
      if (lead == 0xA3 && trail == 0xE1) {
        out += '\x80';
      } else if (Usable(code)) {
        out += char(code >> 8);
        out += char(code & 0xFF);
      } else {
        AppendSystem(out, lead, trail, 950, 936);
      }
      i += 2;
    } else {
      out += char(lead);
      ++i;
    }
  }
  return out;
}

// Returns the full length even when less was copied: 6 converted bytes with a capacity of 4 copy 4
// and return 6. A caller can therefore pass a null result to learn the size first. No terminating
// zero is written.
size_t Deliver(const std::string& converted, char* result, size_t capacity) {
  if (result != nullptr && capacity > 0)
    std::memcpy(result, converted.data(), std::min(capacity, converted.size()));
  return converted.size();
}

}  // namespace

}  // namespace rizavadozo

// Lengths are in bytes, and zero bytes inside the text are converted like others. An empty or null
// text also returns 0, so 0 alone does not prove a failure.
std::size_t GBtoBIG5(const char* text, std::size_t length, char* result, std::size_t capacity) {
  if (text == nullptr) return 0;
  try {
    return rizavadozo::Deliver(rizavadozo::GBToBig5(reinterpret_cast<const unsigned char*>(text), length),
                               result, capacity);
  } catch (...) {  // nothing may cross the library's C boundary; 0 reports the failure
    return 0;
  }
}

// Follows the same contract as GBtoBIG5 for sizes, null text and failures.
std::size_t BIG5toGB(const char* text, std::size_t length, char* result, std::size_t capacity) {
  if (text == nullptr) return 0;
  try {
    return rizavadozo::Deliver(rizavadozo::Big5ToGB(reinterpret_cast<const unsigned char*>(text), length),
                               result, capacity);
  } catch (...) {
    return 0;
  }
}
