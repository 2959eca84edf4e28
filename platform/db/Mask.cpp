/*
 * Lays values out over edit masks of the form mask;save;blank, and turns them into edit text, back
 * into the stored form, or into a verdict. Scan classifies the bytes of the mask, ParsedMask makes
 * one position of each character that shows, and LayOut spreads a value over those positions, one
 * cell each. The formatting routines join the cells, and the validation checks them. Parsing takes
 * in the code page and the date and time separators of the moment, so a parsed mask fits only
 * while those stay the same.
 */
#include "platform/db/Mask.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {

// The characters of s: a lead byte with its trail byte is one character; a
// lead byte at the end stands alone.
std::vector<std::string_view> SplitChars(std::string_view s) {
  // The views point into s, so its buffer must live as long as the result.
  std::vector<std::string_view> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = (IsDBCSLeadByte(static_cast<Byte>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

// The kind and directives of every byte of a mask, and where its fields are.
struct MaskScan {
  // One entry per byte, not per character, so that a byte offset into the mask can be used as the
  // index; both bytes of a double-byte character get the same entry.
  std::vector<TMaskCharType> Types;
  std::vector<TMaskDirectives> Directives;
  int Sep1 = -1;  // 0-based index of the separator ending the mask field
  int Sep2 = -1;  // of the separator ending the save field
};

// Goes through the mask once, carrying in state the directives that hold from here on. An escaped
// separator is consumed with its backslash, so the first one met by itself ends the mask field.
MaskScan Scan(std::string_view mask) {
  MaskScan scan;
  const std::size_t n = mask.size();
  scan.Types.assign(n, mcNone);
  scan.Directives.assign(n, TMaskDirectives{});
  TMaskDirectives state;
  std::size_t i = 0;
  auto charLen = [&](std::size_t at) -> std::size_t {
    return (IsDBCSLeadByte(static_cast<Byte>(mask[at])) && at + 1 < n) ? 2 : 1;
  };
  auto mark = [&](std::size_t at, std::size_t len, TMaskCharType type, TMaskDirectives dirs) {
    for (std::size_t k = at; k < at + len && k < n; ++k) {
      scan.Types[k] = type;
      scan.Directives[k] = dirs;
    }
  };
  while (i < n) {
    const char c = mask[i];
    if (c == MaskFieldSeparator) {
      scan.Sep1 = static_cast<int>(i);
      break;
    }
    const std::size_t len = charLen(i);
    // Handled ahead of the switch, so that a trail byte with the value of a mask character or
    // backslash isn't read as one.
    if (len == 2) {
      mark(i, 2, mcLiteral, state);
      i += 2;
      continue;
    }
    switch (c) {
      case '\\':
        mark(i, 1, mcDirective, state);
        ++i;
        if (i < n) {
          const std::size_t l = charLen(i);
          // The flag goes into a copy of state, so it holds for this one character. A backslash at
          // the end of the mask escapes nothing and stays a mere directive.
          mark(i, l, mcLiteral, TMaskDirectives(state).Include(mdLiteralChar));
          i += l;
        }
        // i already stands behind the escaped character, so the step at the end of the loop must
        // be skipped.
        continue;
      case '!':
        // Marked before state changes: a directive shows what held up to it, and its effect begins
        // with the next byte.
        mark(i, 1, mcDirective, state);
        state.Include(mdReverseDir);
        break;
      case '>':
        mark(i, 1, mcDirective, state);
        // The pair ends case conversion: in ">LL<>aa" the two L are upper case and the two a are
        // left as typed.
        if (i + 1 < n && mask[i + 1] == '<') {
          state.Exclude(mdUpperCase);
          state.Exclude(mdLowerCase);
          mark(i + 1, 1, mcDirective, state);
          ++i;
        } else {
          state.Exclude(mdLowerCase);
          state.Include(mdUpperCase);
        }
        break;
      case '<':
        mark(i, 1, mcDirective, state);
        if (i + 1 < n && mask[i + 1] == '>') {
          state.Exclude(mdUpperCase);
          state.Exclude(mdLowerCase);
          mark(i + 1, 1, mcDirective, state);
          // Steps over the second half of the pair; read by itself, the ">" would switch upper
          // case on again.
          ++i;
        } else {
          state.Exclude(mdUpperCase);
          state.Include(mdLowerCase);
        }
        break;
      case 'L':
      case 'A':
      case 'C':
      case '0':
        mark(i, 1, mcMask, state);
        break;
      case 'l':
      case 'a':
      case 'c':
      case '9':
      case '#':
        mark(i, 1, mcMaskOpt, state);
        break;
      // Kept apart from other literals because ParsedMask replaces them with the separators in
      // FormatSettings.
      case ':':
      case '/':
        mark(i, 1, mcIntlLiteral, state);
        break;
      default:
        mark(i, 1, mcLiteral, state);
        break;
    }
    ++i;
  }
  // For "99;1;_" Sep1 is 2 and Sep2 is 4. A third separator counts as ordinary field text, so it
  // can itself be the blank character.
  if (scan.Sep1 >= 0) {
    scan.Types[scan.Sep1] = mcFieldSeparator;
    for (std::size_t k = scan.Sep1 + 1; k < n; ++k) {
      if (scan.Sep2 < 0 && mask[k] == MaskFieldSeparator) {
        scan.Sep2 = static_cast<int>(k);
        scan.Types[k] = mcFieldSeparator;
      } else {
        scan.Types[k] = mcField;
      }
    }
  }
  return scan;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------
// ParsedMask

ParsedMask::ParsedMask(std::string_view editMask) {
  // Positions are counted in characters that show, so their offsets differ from byte offsets in
  // the mask as soon as it has a directive, an escape or a double-byte literal.
  const MaskScan scan = Scan(editMask);
  const std::size_t end = scan.Sep1 >= 0 ? static_cast<std::size_t>(scan.Sep1) : editMask.size();
  for (std::size_t i = 0; i < end;) {
    const TMaskCharType type = scan.Types[i];
    const TMaskDirectives dirs = scan.Directives[i];
    // Both bytes of a double-byte literal go into one position.
    const std::size_t len =
        (type == mcLiteral && IsDBCSLeadByte(static_cast<Byte>(editMask[i])) && i + 1 < end) ? 2 : 1;
    Position pos;
    pos.CaseMode = dirs.Contains(mdUpperCase)   ? Case::Upper
                   : dirs.Contains(mdLowerCase) ? Case::Lower
                                                : Case::None;
    switch (type) {
      case mcDirective:
        // Holds for the whole mask, wherever in it the "!" stands.
        if (editMask[i] == '!') reverse_ = true;
        // A directive yields no position; it acts through reverse_ or the case of the positions
        // after it.
        i += len;
        continue;
      case mcLiteral:
        pos.Literal = true;
        pos.Text = AnsiString(editMask.substr(i, len));
        // An unescaped '_' is a blank in the text.
        if (pos.Text == "_" && !dirs.Contains(mdLiteralChar)) pos.Text = " ";
        break;
      case mcIntlLiteral:
        pos.Literal = true;
        pos.Text =
            AnsiString(1, editMask[i] == ':' ? FormatSettings.TimeSeparator : FormatSettings.DateSeparator);
        break;
      case mcMask:
      case mcMaskOpt:
        // The mask character itself is kept, and Accepts decides by it.
        pos.Kind = editMask[i];
        pos.Required = type == mcMask;
        break;
      default:
        break;
    }
    positions_.push_back(std::move(pos));
    i += len;
  }
  if (scan.Sep1 >= 0) {
    const std::size_t saveStart = scan.Sep1 + 1;
    const std::size_t saveEnd = scan.Sep2 >= 0 ? static_cast<std::size_t>(scan.Sep2) : editMask.size();
    // Only the first character of the save field counts. A save or blank field that is absent or
    // empty leaves the member as it was initialised.
    if (saveEnd > saveStart && editMask[saveStart] == MaskNoSave) save_ = false;
    if (scan.Sep2 >= 0 && static_cast<std::size_t>(scan.Sep2) + 1 < editMask.size())
      blank_ = editMask[scan.Sep2 + 1];
  }
}

// Takes one character of one or two bytes, and an offset from 0. A double-byte character passes
// for the letter, alphanumeric and any-character kinds, but not for digits or "#".
bool ParsedMask::Accepts(int offset, std::string_view ch) const {
  if (offset < 0 || offset >= static_cast<int>(positions_.size()) || ch.empty() || ch.size() > 2)
    return false;
  const Position& pos = positions_[offset];
  if (pos.Literal) return ch == pos.Text;
  const bool wide = ch.size() == 2;
  const char c = ch[0];
  switch (pos.Kind) {
    case 'L':
    case 'l':
      return wide || IsAsciiLetter(c);
    case 'A':
    case 'a':
      return wide || IsAsciiLetter(c) || IsAsciiDigit(c);
    case 'C':
    case 'c':
      return true;
    case '0':
    case '9':
      return !wide && IsAsciiDigit(c);
    case '#':
      return !wide && (IsAsciiDigit(c) || c == '+' || c == '-');
    default:
      return false;
  }
}

// Changes single ASCII letters only; a double-byte character or an offset outside the mask gives
// the character back as it came.
AnsiString ParsedMask::Convert(int offset, std::string_view ch) const {
  AnsiString out(ch);
  if (offset < 0 || offset >= static_cast<int>(positions_.size()) || out.size() != 1) return out;
  const Case mode = positions_[offset].CaseMode;
  char& c = out[0];
  if (mode == Case::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (mode == Case::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// Lays value out over the positions. withLiterals: value holds the literals
// (the saved form or an edit text); else only the typed characters.
ParsedMask::Layout LayOut(const ParsedMask& mask, std::string_view value, bool withLiterals) {
  const auto& positions = mask.Positions();
  const int size = static_cast<int>(positions.size());
  // Counted in characters, so that a double-byte character fills one cell.
  const std::vector<std::string_view> chars = SplitChars(value);
  const int n = static_cast<int>(chars.size());
  ParsedMask::Layout layout;
  // A cell left empty means an unfilled position; Join and the validation rely on that.
  layout.Cells.resize(size);
  auto overflowAt = [&](int offset) {
    if (!layout.Overflow) {
      layout.Overflow = true;
      layout.OverflowOffset = offset;
    }
  };

  if (!withLiterals) {
    // The offsets of the positions that take typed characters; the literals fill their cells
    // straight away.
    std::vector<int> slots;
    for (int i = 0; i < size; ++i) {
      if (positions[i].Literal)
        layout.Cells[i] = positions[i].Text;
      else
        slots.push_back(i);
    }
    const int m = static_cast<int>(slots.size());
    const int used = std::min(n, m);
    if (n > m) overflowAt(size);
    // A reversed mask fills from the right: "!999" with "12" has 3 slots and uses 2, so first is 1
    // and the leftmost cell stays empty.
    const int first = mask.Reverse() ? m - used : 0;
    for (int j = 0; j < used; ++j) layout.Cells[slots[first + j]] = mask.Convert(slots[first + j], chars[j]);
    return layout;
  }

  int p = 0;
  int i = 0;
  while (i < size) {
    if (positions[i].Literal) {
      // A literal missing from the value is put in all the same, and p stays, so the character is
      // tried in the next position.
      if (p < n && chars[p] == positions[i].Text) ++p;
      layout.Cells[i] = positions[i].Text;
      ++i;
      continue;
    }
    // i to b is a run of positions between literals. It has at least one position, so the outer
    // loop advances even when the value has run out.
    int b = i;
    while (b < size && !positions[b].Literal) ++b;
    const int k = b - i;
    std::optional<std::string_view> next;
    if (b < size) next = positions[b].Text;
    // The literal behind a run ends it early. With "/" as date separator, "1/23" on "99/99" gives
    // the first run just the "1", and the "2" and "3" still land behind the slash.
    auto atNext = [&](int q) { return next && chars[q] == *next; };
    int q = p;
    while (q < n && q - p < k && !atNext(q)) ++q;
    // A full run whose literal is missing from value goes on into the next
    // run, so that a value without literals still fills every position.
    const int taken = q - p;
    // A reversed mask aligns to the right within each run, not over the whole mask.
    const int start = mask.Reverse() ? i + (k - taken) : i;
    for (int j = 0; j < taken; ++j) layout.Cells[start + j] = mask.Convert(start + j, chars[p + j]);
    p = q;
    i = b;
  }
  if (p < n) overflowAt(size);
  return layout;
}

// An empty cell gives one blank, so unfilled positions keep their place in the text.
AnsiString Join(const ParsedMask::Layout& layout, char blank) {
  AnsiString out;
  for (std::size_t i = 0; i < layout.Cells.size(); ++i) {
    if (layout.Cells[i].empty())
      out += blank;
    else
      out += layout.Cells[i];
  }
  return out;
}

}  // namespace

// The save flag tells how to read the value: a mask that saves its literals expects them in it,
// another takes each character as typed.
ParsedMask::Layout ParsedMask::Lay(std::string_view value) const { return LayOut(*this, value, save_); }

// ---------------------------------------------------------------------------
// Free routines

int MaskGetFldSeparator(std::string_view editMask) {
  // The result counts from 1, so "99;1;_" gives 3; -1 means there is no separator.
  const MaskScan scan = Scan(editMask);
  return scan.Sep1 >= 0 ? scan.Sep1 + 1 : -1;
}

bool MaskGetMaskSave(std::string_view editMask) { return ParsedMask(editMask).SaveLiterals(); }

char MaskGetMaskBlank(std::string_view editMask) { return ParsedMask(editMask).Blank(); }

// The offset counts bytes of the mask from 1; one outside the mask gives mcNone.
TMaskCharType MaskGetCharType(std::string_view editMask, int maskOffset) {
  if (maskOffset < 1 || maskOffset > static_cast<int>(editMask.size())) return mcNone;
  return Scan(editMask).Types[maskOffset - 1];
}

TMaskDirectives MaskGetCurrentDirectives(std::string_view editMask, int maskOffset) {
  if (maskOffset < 1 || maskOffset > static_cast<int>(editMask.size())) return {};
  return Scan(editMask).Directives[maskOffset - 1];
}

// Here the offset counts positions from 0. In "!99/99" the slash is offset 2, while
// MaskGetCharType finds it at 4.
bool IsLiteralChar(std::string_view editMask, int offset) {
  const ParsedMask mask(editMask);
  return offset >= 0 && offset < static_cast<int>(mask.Positions().size()) &&
         mask.Positions()[offset].Literal;
}

// Nothing is refused here: a character that doesn't suit its position is still shown, and those
// beyond the last position are dropped.
AnsiString MaskDoFormatText(std::string_view editMask, std::string_view value, char blank) {
  const ParsedMask mask(editMask);
  if (mask.Empty()) return AnsiString(value);
  return Join(mask.Lay(value), blank);
}

AnsiString FormatMaskText(std::string_view editMask, std::string_view value) {
  return MaskDoFormatText(editMask, value, ' ');
}

AnsiString MaskEditTextOf(std::string_view editMask, std::string_view value) {
  const ParsedMask mask(editMask);
  if (mask.Empty()) return AnsiString(value);
  return Join(mask.Lay(value), mask.Blank());
}

AnsiString MaskTextOf(std::string_view editMask, std::string_view editText) {
  const ParsedMask mask(editMask);
  if (mask.Empty()) return AnsiString(editText);
  // An edit text shows the literals whether or not they are saved, so they are expected here
  // without regard to the save flag.
  const ParsedMask::Layout layout = LayOut(mask, editText, true);
  AnsiString out;
  for (std::size_t i = 0; i < layout.Cells.size(); ++i) {
    const auto& pos = mask.Positions()[i];
    const AnsiString& cell = layout.Cells[i];
    if (pos.Literal) {
      if (mask.SaveLiterals()) out += cell;
    } else if (cell.empty() || (cell.size() == 1 && cell[0] == mask.Blank())) {
      // An unfilled position becomes a space instead of vanishing, which keeps later characters in
      // place. With "/" as separator, "_" as blank and literals not saved, "1_/23" on "99/99"
      // gives "1 23".
      out += ' ';
    } else {
      out += cell;
    }
  }
  return out;
}

namespace {

// The masks validated last, parsed once per text and what the parse reads
// besides (the code page, the date and time separators): a window checks
// the few masks of its fields at every entry.
std::shared_ptr<const ParsedMask> ParsedOnce(std::string_view editMask) {
  // The code page decides which bytes pair up and the separators are copied into the positions, so
  // a change in any of them must miss the entry and parse again.
  struct TEntry {
    AnsiString text;
    UINT codePage;
    char dateSeparator, timeSeparator;
    std::shared_ptr<const ParsedMask> mask;
  };
  constexpr std::size_t kKept = 16;
  thread_local std::vector<TEntry> kept;
  const UINT codePage = GetACP();
  const char date = FormatSettings.DateSeparator, time = FormatSettings.TimeSeparator;
  // A hit doesn't move its entry, so the mask parsed first is the one dropped when a 17th comes.
  for (const TEntry& e : kept)
    if (e.codePage == codePage && e.dateSeparator == date && e.timeSeparator == time && e.text == editMask)
      return e.mask;
  auto mask = std::make_shared<const ParsedMask>(editMask);
  if (kept.size() == kKept) kept.erase(kept.begin());
  kept.push_back({AnsiString(editMask), codePage, date, time, mask});
  return mask;
}

}  // namespace

// errorOffset may be null and is written only on failure, as a position counted from 0.
bool MaskValidateText(std::string_view editMask, std::string_view value, int* errorOffset) {
  // Held until the end of the function, because mask refers to the object it owns.
  const std::shared_ptr<const ParsedMask> parsed = ParsedOnce(editMask);
  const ParsedMask& mask = *parsed;
  // An empty value passes even if the mask has required positions.
  if (mask.Empty() || value.empty()) return true;
  const ParsedMask::Layout layout = mask.Lay(value);
  const int size = static_cast<int>(layout.Cells.size());
  auto fail = [&](int offset) {
    if (errorOffset) *errorOffset = offset;
    return false;
  };
  for (int i = 0; i < size; ++i) {
    if (layout.Overflow && layout.OverflowOffset == i) return fail(i);
    const auto& pos = mask.Positions()[i];
    // The literal in the cell comes from the mask, so a wrong one in the value shows up later:
    // with "/" as separator, "12-34" on "99/99" puts the "-" in position 3, which fails as no
    // digit.
    if (pos.Literal) continue;
    const AnsiString& cell = layout.Cells[i];
    // A space counts as unfilled as well as the blank, since MaskTextOf stores blanks as spaces.
    const bool unfilled = cell.empty() || (cell.size() == 1 && (cell[0] == ' ' || cell[0] == mask.Blank()));
    if (unfilled) {
      if (pos.Required) return fail(i);
    } else if (!mask.Accepts(i, cell)) {
      return fail(i);
    }
  }
  // Checked after the cells, so a bad character inside the mask is reported first. "12345" on
  // "9999" gets here and reports 4, one past the last position.
  if (layout.Overflow) return fail(layout.OverflowOffset);
  return true;
}

// The exception carries the general message without the position; callers that need the offset use
// MaskValidateText.
void ValidateWithMask(std::string_view editMask, std::string_view value) {
  if (!MaskValidateText(editMask, value)) throw EDBEditError(SMaskEditErr);
}

}  // namespace vcl
