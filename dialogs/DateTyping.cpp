/*
 * Turns a key press into the date edit's next text and cursor, without touching a control:
 * TypeDateKey takes the current state and returns the new one, using EmptyDateMask to lay out a
 * blank edit first.
 */
#include "dialogs/DateTyping.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

AnsiString EmptyDateMask(int Layout, const AnsiString& Separator) {
  const AnsiString sep = Separator.substr(0, 1);
  const AnsiString year(Layout == 4 ? 2 : (Layout == 5 ? 3 : 4), ' ');
  if (Layout == 2 || Layout == 3) return "  " + sep + "  " + sep + year;
  return year + sep + "  " + sep + "  ";
}

TDateTyping TypeDateKey(const AnsiString& Text, int Cursor, char Key, int Layout, const AnsiString& Separator,
                        const AnsiString& Today) {
  const bool digit = Key >= '0' && Key <= '9';
  if (!digit && Key != '$' && Key != '\b') return {Text, Cursor};
  if (Key == '$') return {Today, int(Today.size())};
  if (Separator.empty()) {
    // A plain edit: insert, delete.
    TDateTyping r{Text, std::clamp(Cursor, 0, int(Text.size()))};
    if (digit) {
      r.Text.insert(size_t(r.Cursor), 1, Key);
      ++r.Cursor;
    } else if (r.Cursor > 0) {
      r.Text.erase(size_t(--r.Cursor), 1);
    }
    return r;
  }
  const char sep = Separator[0];
  TDateTyping r{Text, Cursor};
  if (Trim(r.Text).empty()) r.Text = EmptyDateMask(Layout, Separator);
  const int length = int(r.Text.size());
  r.Cursor = std::clamp(r.Cursor, 0, length);
  if (digit) {
    // With "2024/  /  " and the cursor at 4, typing 5 skips the separator, writes at 5 and leaves
    // the cursor at 6.
    int at = r.Cursor;
    while (at < length && r.Text[size_t(at)] == sep) ++at;
    if (at >= length) return r;
    r.Text[size_t(at)] = Key;
    r.Cursor = at + 1;
  } else if (r.Cursor > 0) {
    // In "2024/  /  " a backspace at 5 only steps to 4, over the separator; the next one blanks
    // the 4 of the year at 3.
    --r.Cursor;
    if (r.Text[size_t(r.Cursor)] != sep) r.Text[size_t(r.Cursor)] = ' ';
  }
  return r;
}

}  // namespace dizo
