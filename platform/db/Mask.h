// Edit masks: the platform's mask language for masked edits and fields.
//
// An edit mask has up to three fields separated by ';':
//   mask[;save[;blank]]
// - mask: the positions of the text. Mask characters stand for one character
//   each: L letter (required), l letter (optional), A letter or digit, a
//   the same optional, C any character, c any optional, 0 digit, 9 digit
//   optional, # digit or sign optional. ':' and '/' are the time and date
//   separators of FormatSettings. '_' is a literal blank. Every other
//   character, and any character after '\', is a literal. Directives take no
//   position: '!' puts the optional blanks first (text is right-aligned in
//   each run of mask characters), '>' upper-cases what follows, '<'
//   lower-cases it, "<>" ends case conversion.
// - save: "0" means the stored text holds only what was typed, without the
//   literals; anything else (default) stores the literals with the text.
// - blank: the character an edit shows for an unfilled position (default
//   '_').
//
// Letters are the ASCII letters and every double-byte character of the
// process code page; a double-byte character takes one position.
// Offsets into an edit text count positions (characters) from 0; offsets
// into the mask text are 1-based byte indices, as the platform's strings.
#pragma once

#include <string_view>
#include <vector>

#include "platform/rtl/Set.h"
#include "platform/rtl/Types.h"

namespace vcl {

constexpr char MaskFieldSeparator = ';';
constexpr char MaskNoSave = '0';
constexpr char DefaultBlank = '_';

// The platform's message of a text that does not fit the mask.
inline constexpr const char* SMaskEditErr = "Invalid input value.  Use escape key to abandon changes";

enum TMaskCharType {
  mcNone,            // beyond the mask
  mcLiteral,         // a literal (also a character after '\')
  mcIntlLiteral,     // ':' or '/', the separators of FormatSettings
  mcDirective,       // ! > < \ (no position)
  mcMask,            // a required mask character
  mcMaskOpt,         // an optional mask character
  mcFieldSeparator,  // a ';' between fields
  mcField            // a character of the save or blank field
};

enum TMaskDirective { mdReverseDir, mdUpperCase, mdLowerCase, mdLiteralChar };
using TMaskDirectives = Set<TMaskDirective>;

// The 1-based index of the ';' that ends the mask field, -1 when the mask has
// no separator.
int MaskGetFldSeparator(std::string_view editMask);
// True when the stored text keeps the literals (save field not "0").
bool MaskGetMaskSave(std::string_view editMask);
// The blank character of the mask.
char MaskGetMaskBlank(std::string_view editMask);
// The kind of the mask text's byte at the 1-based maskOffset.
TMaskCharType MaskGetCharType(std::string_view editMask, int maskOffset);
// The directives in force at the 1-based maskOffset (mdLiteralChar: the byte
// follows a '\').
TMaskDirectives MaskGetCurrentDirectives(std::string_view editMask, int maskOffset);
// True when position offset (0-based) of the edit text is a literal.
bool IsLiteralChar(std::string_view editMask, int offset);

// The text value formatted with the mask, as a masked edit shows it, with
// unfilled positions as blanks (' '). With a saving mask value holds the
// literals: a run of characters shorter than its positions is padded where
// its literal comes (before the characters with '!'); a literal missing from
// value is supplied. With a ";0" mask value holds only the typed
// characters, which fill the positions in order (from the right with '!').
// Characters beyond the last position are left out. An empty mask returns
// value.
AnsiString FormatMaskText(std::string_view editMask, std::string_view value);
// The same with the given blank character.
AnsiString MaskDoFormatText(std::string_view editMask, std::string_view value, char blank);
// The edit text of a masked edit holding value: blanks are the mask's blank.
AnsiString MaskEditTextOf(std::string_view editMask, std::string_view value);
// The stored text of an edit text: literals removed for a ";0" mask, blank
// characters turned into spaces.
AnsiString MaskTextOf(std::string_view editMask, std::string_view editText);

// True when value (stored form, as FormatMaskText takes it) fits the mask:
// every required position filled, every filled position of the right kind,
// no characters left over. An empty value or an empty mask always fits (an
// empty field is governed by Required). errorOffset, when given, receives
// the first offending position (0-based, in edit text positions).
bool MaskValidateText(std::string_view editMask, std::string_view value, int* errorOffset = nullptr);
// Raises EDBEditError with SMaskEditErr when value does not fit the mask.
void ValidateWithMask(std::string_view editMask, std::string_view value);

// A mask taken apart into its positions, for a masked edit's key handling.
class ParsedMask {
 public:
  enum class Case { None, Upper, Lower };
  struct Position {
    bool Literal = false;
    AnsiString Text;  // a literal's character (one or two bytes)
    char Kind = 0;    // a mask character: L l A a C c 0 9 #
    bool Required = false;
    Case CaseMode = Case::None;
  };

  explicit ParsedMask(std::string_view editMask);

  bool Empty() const { return positions_.empty(); }
  const std::vector<Position>& Positions() const { return positions_; }
  bool SaveLiterals() const { return save_; }
  char Blank() const { return blank_; }
  bool Reverse() const { return reverse_; }

  // True when ch (one character, one or two bytes) may stand at the mask
  // position; literals accept only themselves.
  bool Accepts(int offset, std::string_view ch) const;
  // ch with the position's case conversion applied.
  AnsiString Convert(int offset, std::string_view ch) const;

  // The characters of each position for value (stored form); an empty
  // string is an unfilled position. overflow tells whether characters were
  // left over, at which position.
  struct Layout {
    std::vector<AnsiString> Cells;
    bool Overflow = false;
    int OverflowOffset = -1;
  };
  Layout Lay(std::string_view value) const;

 private:
  std::vector<Position> positions_;
  bool save_ = true;
  char blank_ = DefaultBlank;
  bool reverse_ = false;
};

}  // namespace vcl
