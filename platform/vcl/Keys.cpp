/*
 * Converts between keys with shift states, packed shortcut words, shortcut texts and typed
 * characters. KeyText is the single source of key names: ShortCutToText writes them, and
 * TextToShortCut finds a key by comparing its text with the name of one code after another. A key
 * that KeyText does not name therefore has no text in either direction.
 */
#include "platform/vcl/Keys.h"

#include <cctype>
#include <cstdio>

namespace vcl {

namespace {
struct KeyName {
  Word key;
  const char* name;
};
// The names the platform gives to the keys that are not letters or digits.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

AnsiString KeyText(Word key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return AnsiString(1, char(key));
  // VK_F3 is 0x72, so 0x72 - 0x70 + 1 gives "F3".
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  return {};
}

bool SameText(const AnsiString& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  // Both texts must end together; otherwise "Page" would match "PageX".
  return i == a.size() && b[i] == 0;
}
}  // namespace

TShortCut ShortCut(Word key, TShiftState shift) {
  // The key must fit the low byte, or it would run into the modifier bits. Ctrl with 'S' (0x53)
  // packs to 0x4053.
  if ((key & 0xFF00) != 0) return scNone;
  TShortCut sc = key;
  if (shift.Contains(ssShift)) sc |= scShift;
  if (shift.Contains(ssCtrl)) sc |= scCtrl;
  if (shift.Contains(ssAlt)) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = {};
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

AnsiString ShortCutToText(TShortCut shortCut) {
  AnsiString name = KeyText(shortCut & 0xFF);
  // A key without a name gives an empty text, not a bare "Ctrl+".
  if (name.empty()) return {};
  AnsiString prefix;
  if (shortCut & scShift) prefix += "Shift+";
  if (shortCut & scCtrl) prefix += "Ctrl+";
  if (shortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

TShortCut TextToShortCut(const AnsiString& text) {
  TShortCut shift = 0;
  AnsiString rest = text;
  for (;;) {
    auto take = [&](const char* p, TShortCut bit) {
      size_t n = std::char_traits<char>::length(p);
      // The strict comparison leaves a lone "Ctrl+" in place; it then matches no key name and ends
      // as scNone.
      if (rest.size() > n && SameText(rest.substr(0, n), p)) {
        shift |= bit;
        rest.erase(0, n);
        return true;
      }
      return false;
    };
    // One prefix is taken per pass, so the modifiers may stand in any order.
    if (!take("Shift+", scShift) && !take("Ctrl+", scCtrl) && !take("Alt+", scAlt)) break;
  }
  if (rest.empty()) return scNone;
  for (Word key = 0x08; key <= 0xFF; ++key) {
    AnsiString name = KeyText(key);
    if (!name.empty() && SameText(rest, name.c_str())) return TShortCut(key | shift);
  }
  return scNone;
}

char KeyToChar(Word key, TShiftState shift) {
  if (shift.Contains(ssAlt)) return 0;
  if (key >= 'A' && key <= 'Z') {
    // Ctrl+C gives 0x43 - 0x41 + 1 = 3.
    if (shift.Contains(ssCtrl)) return char(key - 'A' + 1);
    return shift.Contains(ssShift) ? char(key) : char(key + 32);
  }
  if (shift.Contains(ssCtrl)) return 0;
  if (key >= '0' && key <= '9') {
    if (!shift.Contains(ssShift)) return char(key);
    // Indexed by the digit, as on a US keyboard: Shift+2 gives '@'.
    static const char kShifted[] = ")!@#$%^&*(";
    return kShifted[key - '0'];
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return char('0' + key - VK_NUMPAD0);
  switch (key) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return '\x1b';
    case VK_BACK:
      return '\b';
    case VK_TAB:
      return '\t';
    default:
      return 0;
  }
}

}  // namespace vcl
