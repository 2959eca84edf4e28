// Typing a date into the masked date edit, and the blank masks of the
// layouts.
#include <gtest/gtest.h>

#include "dialogs/DateTyping.h"

namespace dizo::test {
namespace {

TEST(DateMask, BlankTextOfEachLayout) {
  const struct {
    int layout;
    const char *separator, *mask;
  } cases[] = {{1, "/", "    /  /  "}, {2, "/", "  /  /    "}, {3, "-", "  -  -    "},
               {4, "/", "  /  /  "},   {5, "/", "   /  /  "},  {1, "", "        "},
               {0, "/", "    /  /  "}, {1, "./", "    .  .  "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout) + " '" + c.separator + "'");
    EXPECT_EQ(EmptyDateMask(c.layout, c.separator), c.mask);
  }
}

TEST(DateTyping, KeysOnTheMask) {
  const char* today = "2026/12/19";
  const struct {
    const char* text;
    int cursor;
    char key;
    int layout;
    const char* separator;
    const char* result;
    int resultCursor;
  } cases[] = {
      // A blank edit gets the mask first; the digit replaces its first blank.
      {"", 0, '2', 1, "/", "2   /  /  ", 1},
      {"   ", 0, '2', 2, "/", "2 /  /    ", 1},
      {"2024/  /  ", 2, '3', 1, "/", "2034/  /  ", 3},
      // In front of a separator the digit lands after it.
      {"2024/  /  ", 4, '0', 1, "/", "2024/0 /  ", 6},
      {"03/  /    ", 2, '1', 2, "/", "03/1 /    ", 4},
      // At the end of the text nothing happens.
      {"2024/03/05", 10, '1', 1, "/", "2024/03/05", 10},
      // Backspace blanks the character before the cursor ...
      {"2024/03/05", 10, '\b', 1, "/", "2024/03/0 ", 9},
      // ... and only steps over a separator.
      {"2024/03/05", 5, '\b', 1, "/", "2024/03/05", 4},
      {"2024/03/05", 0, '\b', 1, "/", "2024/03/05", 0},
      // "$" puts today's date.
      {"20  /  /  ", 2, '$', 1, "/", today, 10},
      // Other keys change nothing.
      {"2024/  /  ", 5, 'a', 1, "/", "2024/  /  ", 5},
      {"2024/  /  ", 5, '/', 1, "/", "2024/  /  ", 5},
      {"", 0, ' ', 1, "/", "", 0},
      // Without a separator digits are typed as in a plain edit.
      {"2024", 4, '0', 1, "", "20240", 5},
      {"2024", 2, '9', 1, "", "20924", 3},
      {"2024", 4, '\b', 1, "", "202", 3},
      {"2024", 0, '\b', 1, "", "2024", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' at " + std::to_string(c.cursor) + " key " + c.key);
    EXPECT_EQ(TypeDateKey(c.text, c.cursor, c.key, c.layout, c.separator, today),
              (TDateTyping{c.result, c.resultCursor}));
  }
}

TEST(DateTyping, AWholeDateTypedIntoTheBlankEdit) {
  TDateTyping t{"", 0};
  for (char key : std::string("20240305")) t = TypeDateKey(t.Text, t.Cursor, key, 1, "/", "");
  EXPECT_EQ(t, (TDateTyping{"2024/03/05", 10}));
  TDateTyping roc{"", 0};
  for (char key : std::string("1130305")) roc = TypeDateKey(roc.Text, roc.Cursor, key, 5, "/", "");
  EXPECT_EQ(roc, (TDateTyping{"113/03/05", 9}));
}

}  // namespace
}  // namespace dizo::test
