// Typing a date into a masked date edit: the blank mask of a date layout and
// what one key makes of the edit's text and cursor. Pure functions.
#pragma once

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

// The blank date text of the layout (1 to 5; any other reads as 1): the
// year part is four blanks (layouts 1 to 3), two (layout 4) or three
// (layout 5), month and day two blanks each. Layouts 2 and 3 put the year
// last, 1, 4 and 5 first; the parts are joined by the separator's first
// character (none for an empty separator).
AnsiString EmptyDateMask(int Layout, const AnsiString& Separator);

struct TDateTyping {
  AnsiString Text;
  int Cursor = 0;
  friend bool operator==(const TDateTyping&, const TDateTyping&) = default;
};

// What Key (a character, or '\b' for backspace) makes of the edit's Text
// with the cursor before character Cursor (0-based). A blank text first
// becomes the layout's mask. Only digits, "$" (Today, the date already shown
// in the layout) and backspace are taken; any other key changes nothing.
// A digit overwrites the character after the cursor, landing after a
// separator when typed in front of one, and moves the cursor on; at the end
// of the text it does nothing. Backspace blanks the character before the
// cursor (a separator is only stepped over) and moves the cursor back. With
// an empty separator digits are inserted and backspace deletes, as in a
// plain edit.
TDateTyping TypeDateKey(const AnsiString& Text, int Cursor, char Key, int Layout, const AnsiString& Separator,
                        const AnsiString& Today);

}  // namespace dizo
