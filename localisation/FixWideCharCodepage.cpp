/*
 * Maps two blocks of Big5 byte pairs to characters and back, and hands both functions to the
 * conversion of code page 950 as one TBig5Extension. Installing checks the ANSI code page first
 * and reads the registry option only when that is 950. The flag installed holds the outcome: a
 * repeated install returns true at once, and a removal without an install does nothing.
 */
#include "localisation/FixWideCharCodepage.h"

#include "kernel/ZaradaIniC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Registry.h"

namespace dizo {

using namespace vcl;

bool ExtendedBig5ToWide(Byte Lead, Byte Trail, char16_t& Ch) {
  if (Lead >= 0x81 && Lead <= 0xFE && Trail >= 0x80 && Trail <= 0xA0) {
    // 81 80 gives (0xA0 << 8) + 1 = 0xA001 and FE A0 gives 0xC07E, so this block ends below
    // 0xC101, where the A3 block begins, and the way back is unambiguous.
    Ch = char16_t(((Trail + 0x20) << 8) + (Lead - 0x80));
    return true;
  }
  if (Lead == 0xA3 && ((Trail >= 0xC0 && Trail <= 0xDF) || (Trail >= 0xE2 && Trail <= 0xFE))) {
    Ch = char16_t(0xC100 + (Trail - 0xBF));
    return true;
  }
  return false;
}

bool WideToExtendedBig5(char16_t Ch, Byte& Lead, Byte& Trail) {
  const unsigned high = Ch >> 8, low = Ch & 0xFF;
  if (high >= 0xA0 && high <= 0xC0 && low >= 0x01 && low <= 0x7E) {
    Lead = Byte(low + 0x80);
    Trail = Byte(high - 0x20);
    return true;
  }
  if ((Ch >= 0xC101 && Ch <= 0xC120) || (Ch >= 0xC123 && Ch <= 0xC13F)) {
    Lead = 0xA3;
    Trail = Byte(low + 0xBF);
    return true;
  }
  return false;
}

bool UseExtendedBIG5() {
  try {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(ZaradaRegistryKey)) return true;
    switch (reg.GetDataType("UseKBIG5")) {
      case rdString:
      case rdExpandString:
        return reg.ReadString("UseKBIG5") != "0";
      case rdInteger:
        return reg.ReadInteger("UseKBIG5") != 0;
      default:
        return true;
    }
  } catch (const ERegistryException&) {
    return true;
  }
}

namespace {
const TBig5Extension kExtension{&ExtendedBig5ToWide, &WideToExtendedBig5};
bool installed = false;
}  // namespace

bool InstallCodePageHooks() {
  if (installed) return true;
  if (GetACP() != 950 || !UseExtendedBIG5()) return false;
  SetBig5Extension(&kExtension);
  installed = true;
  return true;
}

void RemoveCodePageHooks() {
  if (!installed) return;
  // An extension that has replaced this one in the meantime stays in place.
  if (GetBig5Extension() == &kExtension) SetBig5Extension(nullptr);
  installed = false;
}

}  // namespace dizo
