// The clipboard: text through the process code page, and a recording hook
// for tests (a hook replaces the system clipboard).
#pragma once

#include <functional>
#include <optional>

#include "platform/rtl/Types.h"

namespace vcl {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

class TClipboard {
 public:
  AnsiString AsText() const;
  void SetAsText(const AnsiString& text);
  bool HasFormat(UINT format) const;
  void Clear();
};

TClipboard* Clipboard();

// While set, the clipboard is this in-memory text instead of the system's
// (nullopt: empty).
struct TClipboardHook {
  std::optional<AnsiString> Text;
};
void SetClipboardHook(TClipboardHook* hook);

}  // namespace vcl
