// The GB side of the code-table file "Language": the place of a GB pair
// among the table's entries. Shared by the program that writes the file and
// the conversion that reads it, so both lay the entries out alike.
#pragma once

namespace dizo {

// The GB slot of a lead and trail byte, or -1 (outside the table's areas):
// symbol rows A1-A9, the hanzi rows B0-F7, then the GBK areas 81-A0,
// AA-FE and A8-A9.
constexpr int GBIndex(unsigned lead, unsigned trail) {
  if (lead >= 0xA1 && lead <= 0xA9 && trail >= 0xA1 && trail <= 0xFE)
    return int((lead - 0xA1) * 94 + (trail - 0xA1));
  if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE)
    return int(1410 + (lead - 0xB0) * 94 + (trail - 0xA1));
  if (lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE)
    return int(8178 + (lead - 0x81) * 191 + (trail - 0x40));
  if (lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0)
    return int(14290 + (lead - 0xAA) * 97 + (trail - 0x40));
  if (lead >= 0xA8 && lead <= 0xA9 && trail >= 0x40 && trail <= 0xA0)
    return int(22535 + (lead - 0xA8) * 97 + (trail - 0x40));
  return -1;
}

}  // namespace dizo
