/*
 * Turns the text of a filter into a tree of nodes and tests that tree against one record at a
 * time. The parser is a recursive descent with one method per level of binding; at a mention of a
 * field it adds the name to a list and stores its index in the node as the slot. Eval walks the
 * tree from the root and asks a reader for values by slot, so list and slots must stay in step.
 * The tree doesn't change after construction, which lets the per-thread list of parsed texts hand
 * out one expression many times.
 */
#include "platform/db/FilterExpr.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

// The kind decides which members mean something: op counts for Compare, slot for Field, value for
// Literal. Not, IsNull, IsNotNull, Upper and Lower use left alone; And, Or, Compare and Like need
// both children.
struct TFilterExpression::Node {
  enum Kind { And, Or, Not, Compare, IsNull, IsNotNull, Like, Field, Literal, Upper, Lower } kind;
  enum Op { Eq, Ne, Le, Ge, Lt, Gt } op = Eq;  // for Compare
  AnsiString text;                             // field name or literal text
  Variant value;                               // literal
  std::size_t slot = 0;                        // a field's place among the names read
  // Lets a comparison take the path without a Variant. A number fills text too, so text alone
  // can't tell the two apart.
  bool textLiteral = false;                    // a quoted literal
  // Worked out once at parsing, so that CompareWithText need not search the literal for every
  // record.
  bool pattern = false;                        // a quoted literal with "*"
  std::unique_ptr<Node> left, right;
};

namespace {

using Node = TFilterExpression::Node;

// Limits the recursion for nested parentheses and NOT, and separately for nested function calls.
// Chains of AND and OR are parsed in loops and don't count.
constexpr int kMaxDepth = 200;

class Parser {
 public:
  // Both references are kept, so the text and the list must outlive the parser.
  Parser(const AnsiString& text, std::vector<AnsiString>& names) : s_(text), names_(names) {}

  // ParseOr stops at the first text it can't use, so anything left over is an error here: "A = 1
  // B" stops at the B and reports position 7.
  std::unique_ptr<Node> Parse() {
    auto n = ParseOr(0);
    Skip();
    if (pos_ < s_.size()) Fail("Unexpected text");
    return n;
  }

 private:
  // The position is that of the next unread byte, counted from 1. A bad number is consumed before
  // it is refused, so there it points behind the number.
  [[noreturn]] void Fail(const AnsiString& what) {
    throw EDatabaseError("Filter expression incorrectly formed: " + what + " at position " +
                         IntToStr(int(pos_) + 1) + " in \"" + s_ + "\"");
  }
  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Without a match only blanks are skipped, so callers can try one keyword after another. The
  // check of the following character keeps "order" from being read as "or".
  bool Keyword(const char* kw) {
    Skip();
    std::size_t n = std::strlen(kw);
    if (pos_ + n > s_.size() || !SameText(std::string_view(s_).substr(pos_, n), kw)) return false;
    if (pos_ + n < s_.size() &&
        (std::isalnum(static_cast<unsigned char>(s_[pos_ + n])) || s_[pos_ + n] == '_'))
      return false;
    pos_ += n;
    return true;
  }
  std::unique_ptr<Node> Make(Node::Kind k, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }
  // The operands come from ParseAnd, which binds tighter: with comparisons a, b and c, "a or b and
  // c" becomes Or(a, And(b, c)). Equal operators group from the left.
  std::unique_ptr<Node> ParseOr(int depth) {
    auto l = ParseAnd(depth);
    while (Keyword("or")) l = Make(Node::Or, std::move(l), ParseAnd(depth));
    return l;
  }
  std::unique_ptr<Node> ParseAnd(int depth) {
    auto l = ParseNot(depth);
    while (Keyword("and")) l = Make(Node::And, std::move(l), ParseNot(depth));
    return l;
  }
  // NOT covers one comparison or parenthesis, so "not A = 1 and B = 2" is And(Not(A = 1), B = 2).
  // A parenthesis comes back here with depth + 1 as well, so this one check bounds both: 200
  // levels pass, the next fails.
  std::unique_ptr<Node> ParseNot(int depth) {
    if (depth > kMaxDepth) Fail("Expression nested too deeply");
    if (Keyword("not")) return Make(Node::Not, ParseNot(depth + 1), nullptr);
    return ParseComparison(depth);
  }
  // A parenthesis holds a whole condition, not an operand: "(A) = 1" fails because the A inside
  // has no comparison of its own.
  std::unique_ptr<Node> ParseComparison(int depth) {
    Skip();
    if (pos_ < s_.size() && s_[pos_] == '(') {
      ++pos_;
      auto inner = ParseOr(depth + 1);
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') Fail("Missing )");
      ++pos_;
      return inner;
    }
    auto l = ParseOperand();
    if (Keyword("is")) {
      bool negate = Keyword("not");
      if (!Keyword("null")) Fail("NULL expected");
      return Make(negate ? Node::IsNotNull : Node::IsNull, std::move(l), nullptr);
    }
    if (Keyword("like")) return Make(Node::Like, std::move(l), ParseOperand());
    Skip();
    // The first match wins, so the two-character operators must stand first. With "<" ahead of
    // "<=", "A <= 5" would leave "=" to be read as an operand and fail.
    static const struct {
      const char* text;
      Node::Op op;
    } ops[] = {{"<>", Node::Ne}, {"<=", Node::Le}, {">=", Node::Ge},
               {"=", Node::Eq},  {"<", Node::Lt},  {">", Node::Gt}};
    for (const auto& op : ops) {
      std::size_t n = std::strlen(op.text);
      // pos_ may equal the size here, as after a lone "A"; the part compared is then empty,
      // matches no operator, and the loop ends in Fail.
      if (s_.compare(pos_, n, op.text) == 0) {
        pos_ += n;
        auto node = Make(Node::Compare, std::move(l), ParseOperand());
        node->op = op.op;
        return node;
      }
    }
    Fail("Comparison operator expected");
  }
  std::unique_ptr<Node> ParseOperand() {
    Skip();
    if (pos_ >= s_.size()) Fail("Operand expected");
    auto n = std::make_unique<Node>();
    char c = s_[pos_];
    if (c == '\'' || c == '"') {
      ++pos_;
      AnsiString text;
      for (;;) {
        if (pos_ >= s_.size()) Fail("Unterminated string");
        // A doubled quote stands for one quote, so 'it''s' gives it's. The other kind of quote
        // needs no doubling: "it's" gives the same.
        if (s_[pos_] == c) {
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
            text += c;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        text += s_[pos_++];
      }
      n->kind = Node::Literal;
      n->value = Variant(text);
      n->textLiteral = true;
      n->pattern = text.find('*') != AnsiString::npos;
      // The move comes last, since value and pattern are taken from the text before it.
      n->text = std::move(text);
      return n;
    }
    if (c == '[') {
      // The name is what stands before the first "]", blanks included, so a bracketed name can't
      // contain "]" itself.
      std::size_t end = s_.find(']', pos_);
      if (end == AnsiString::npos) Fail("Missing ]");
      n->kind = Node::Field;
      n->text = s_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      // The slot is the size before the name is added. Repeated names are not merged: "A = 1 or A
      // = 2" lists A twice, with slots 0 and 1.
      n->slot = names_.size();
      names_.push_back(n->text);
      return n;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      // The scan just collects characters a number may have, with a sign only in front;
      // TryStrToFloat decides whether they form one.
      std::size_t start = pos_++;
      while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                                  s_[pos_] == 'e' || s_[pos_] == 'E'))
        ++pos_;
      AnsiString num = s_.substr(start, pos_ - start);
      double d;
      if (!TryStrToFloat(num, d)) Fail("Bad number '" + num + "'");
      n->kind = Node::Literal;
      n->text = num;
      n->value = Variant(d);
      return n;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      std::size_t start = pos_;
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                  static_cast<unsigned char>(s_[pos_]) >= 0x80))
        ++pos_;
      n->text = s_.substr(start, pos_ - start);
      // The two words are functions only when "(" follows, so a field named Upper can still be
      // read without brackets.
      const bool upper = SameText(n->text, "upper");
      if (upper || SameText(n->text, "lower")) {
        Skip();
        if (pos_ < s_.size() && s_[pos_] == '(') {
          ++pos_;
          n->kind = upper ? Node::Upper : Node::Lower;
          // Calls nest through ParseOperand, which gets no depth, hence a counter of its own. It
          // goes down again after the operand, so calls side by side don't add up.
          if (++calls_ > kMaxDepth) Fail("Expression nested too deeply");
          n->left = ParseOperand();
          --calls_;
          Skip();
          if (pos_ >= s_.size() || s_[pos_] != ')') Fail("Missing )");
          ++pos_;
          return n;
        }
      }
      // A bare null is a literal, and comparing with it is false for = and <> alike; IS NULL is
      // the test for it. A field of that name needs brackets.
      if (SameText(n->text, "null")) {
        n->kind = Node::Literal;
        n->value = Null();
        return n;
      }
      n->kind = Node::Field;
      n->slot = names_.size();
      names_.push_back(n->text);
      return n;
    }
    Fail(AnsiString("Unexpected character '") + c + "'");
  }

  const AnsiString& s_;
  std::vector<AnsiString>& names_;
  std::size_t pos_ = 0;
  int calls_ = 0;  // function calls open around the operand being parsed
};

// Letter case of the ASCII letters of a text; the trail byte of a
// double-byte character (GB or Big5, lead byte 0x81 or above) stays as it is.
AnsiString ChangeCase(const AnsiString& s, bool upper) {
  AnsiString out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x81) {
      // Steps over the trail byte, which can have the value of an ASCII letter. A lead byte at the
      // very end moves i past the size and ends the loop.
      ++i;
    } else if (upper && c >= 'a' && c <= 'z') {
      out[i] = char(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      out[i] = char(c - 'A' + 'a');
    }
  }
  return out;
}

using TReader = TFilterExpression::TFieldReader;

Variant Operand(const Node& n, TReader& field) {
  if (n.kind == Node::Field) return field.Value(n.slot);
  if (n.kind == Node::Upper || n.kind == Node::Lower) {
    Variant v = Operand(*n.left, field);
    // Null passes through unchanged, so that a comparison with UPPER of a null field is false like
    // one with the field itself.
    if (v.IsNull() || v.IsEmpty()) return v;
    return Variant(ChangeCase(VarToStr(v), n.kind == Node::Upper));
  }
  return n.value;
}

// Brings a literal to the type of the value it is compared with.
Variant Coerce(const Variant& literal, const Variant& other) {
  // Only a text literal facing a value that is neither text nor null needs converting.
  if (!VarIsStr(literal) || VarIsStr(other) || other.IsNull()) return literal;
  AnsiString s = literal.AsString();
  TVarType t = other.Type();
  // The type of the field is known only now, so a bad date raises when a record is evaluated, not
  // at parsing.
  if (t == varDate) {
    TDateTime d;
    if (TryStrToDateTime(s, d)) return Variant::FromDateTime(d);
    throw EDatabaseError("Filter: '" + s + "' is not a valid date");
  }
  if (t == varBoolean) {
    bool b;
    if (TryStrToBool(s, b)) return Variant(b);
  }
  double d;
  // A text that is no number raises nothing; it goes back as text, and the caller compares it as
  // it is.
  if (VarIsNumeric(other) && TryStrToFloat(s, d)) return Variant(d);
  return literal;
}

// Gives a negative number, 0 or a positive one for Holds. Two texts compare as text, so '10' comes
// before '9'; other pairs use the operators of Variant.
int CompareValues(const Variant& a, const Variant& b, bool caseInsensitive) {
  if (VarIsStr(a) && VarIsStr(b)) {
    AnsiString x = a.AsString(), y = b.AsString();
    return caseInsensitive ? AnsiCompareText(x, y) : CompareStr(x, y);
  }
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

bool Holds(Node::Op op, int c) {
  switch (op) {
    case Node::Eq:
      return c == 0;
    case Node::Ne:
      return c != 0;
    case Node::Lt:
      return c < 0;
    case Node::Gt:
      return c > 0;
    case Node::Le:
      return c <= 0;
    case Node::Ge:
      return c >= 0;
  }
  return false;
}

// A text field against a quoted literal, compared in place: what the general
// comparison gives for a field whose value is that text (or null).
bool CompareWithText(const Node& n, std::string_view text, bool null, TFilterOptions options) {
  // False even for <>, as on the general path.
  if (null) return false;
  const bool ci = options.Contains(foCaseInsensitive);
  const Node& literal = *n.right;
  // Other operators, such as <, take "*" as an ordinary character.
  if ((n.op == Node::Eq || n.op == Node::Ne) && literal.pattern && !options.Contains(foNoPartialCompare)) {
    const bool m = MatchesMask(text, literal.text, ci, false);
    return n.op == Node::Eq ? m : !m;
  }
  return Holds(n.op, ci ? AnsiCompareText(text, literal.text) : CompareStr(text, literal.text));
}

bool Eval(const Node& n, TReader& field, TFilterOptions options) {
  bool ci = options.Contains(foCaseInsensitive);
  switch (n.kind) {
    case Node::And:
      // The right side isn't evaluated when the left decides, so its fields aren't read and its
      // bad dates don't raise.
      return Eval(*n.left, field, options) && Eval(*n.right, field, options);
    case Node::Or:
      return Eval(*n.left, field, options) || Eval(*n.right, field, options);
    case Node::Not:
      // A plain inversion with no third state: for a null A, "not (A = 1)" is true although "A <>
      // 1" is false.
      return !Eval(*n.left, field, options);
    case Node::IsNull:
    case Node::IsNotNull: {
      Variant v = Operand(*n.left, field);
      bool null = v.IsNull() || v.IsEmpty();
      return n.kind == Node::IsNull ? null : !null;
    }
    case Node::Like: {
      Variant v = Operand(*n.left, field), p = Operand(*n.right, field);
      if (v.IsNull() || p.IsNull()) return false;
      return MatchesMask(VarToStr(v), VarToStr(p), ci, true);
    }
    case Node::Compare: {
      // A reader that can lend the text spares the Variants. When Text returns false, the general
      // path below reads the same slot through Value.
      if (n.left->kind == Node::Field && n.right->textLiteral) {
        std::string_view text;
        bool null = false;
        if (field.Text(n.left->slot, text, null)) return CompareWithText(n, text, null, options);
      }
      Variant a = Operand(*n.left, field), b = Operand(*n.right, field);
      // The left side is converted first, and the right side then sees the result. In "'5' = 5"
      // the text becomes the number 5, the right side stays, and the two are equal.
      if (n.left->kind == Node::Literal) a = Coerce(a, b);
      if (n.right->kind == Node::Literal) b = Coerce(b, a);
      if (a.IsNull() || a.IsEmpty() || b.IsNull() || b.IsEmpty()) return false;
      // A literal with "*" compares as a pattern (partial compare).
      if ((n.op == Node::Eq || n.op == Node::Ne) && n.right->kind == Node::Literal && VarIsStr(b) &&
          !options.Contains(foNoPartialCompare) && b.AsString().find('*') != AnsiString::npos) {
        // The left side may be no text: for "Amount = '1*'" the literal doesn't convert to a
        // number, so an amount of 12 is matched as the text "12".
        bool m = MatchesMask(VarToStr(a), b.AsString(), ci, false);
        return n.op == Node::Eq ? m : !m;
      }
      return Holds(n.op, CompareValues(a, b, ci));
    }
    case Node::Field: {
      Variant v = field.Value(n.slot);
      return !v.IsNull() && !v.IsEmpty() && v.AsBoolean();
    }
    case Node::Literal:
      return !n.value.IsNull() && n.value.AsBoolean();
    case Node::Upper:
    case Node::Lower: {
      Variant v = Operand(n, field);
      return !v.IsNull() && !v.IsEmpty() && v.AsBoolean();
    }
  }
  return false;
}

// The fields by name through a getter.
class TGetterReader final : public TReader {
 public:
  // Keeps references only, so it must not outlive the Evaluate call that creates it. Text
  // declines, which sends all reads through the getter.
  TGetterReader(const TFilterExpression::TFieldGetter& getter, const std::vector<AnsiString>& names)
      : getter_(getter), names_(names) {}
  Variant Value(std::size_t slot) override { return getter_(names_[slot]); }
  bool Text(std::size_t, std::string_view&, bool&) override { return false; }

 private:
  const TFilterExpression::TFieldGetter& getter_;
  const std::vector<AnsiString>& names_;
};

}  // namespace

bool MatchesMask(std::string_view text, std::string_view pattern, bool ci, bool sql) {
  // Iterative wildcard match with one backtrack point: linear in practice.
  auto eq = [&](char a, char b) {
    if (!ci) return a == b;
    // The casts are needed because tolower is undefined for negative values other than EOF.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  // starP is the last wildcard met and starT the place in the text where what it covers ends.
  std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    // Tested before equality, so a "*" in the pattern stays a wildcard even where the text has a
    // "*".
    if (p < pattern.size() && (pattern[p] == '*' || (sql && pattern[p] == '%'))) {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && ((sql && pattern[p] == '_') || eq(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // Lets the last wildcard cover one more byte and tries again behind it. For "abcab" and
      // "*ab", the first "ab" leaves "cab" over, so starT goes from 0 up to 3, where the second
      // "ab" fits.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || (sql && pattern[p] == '%'))) ++p;
  // With the text used up, only wildcards for any text may remain: "AB*" matches "AB", "ABC"
  // doesn't.
  return p == pattern.size();
}

TFilterExpression::TFilterExpression(const AnsiString& text) {
  Parser parser(text, names_);
  root_ = parser.Parse();
}

// Defined here because the header only declares Node, and unique_ptr needs the whole type to
// delete it.
TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Evaluate(const TFieldGetter& field, TFilterOptions options) const {
  TGetterReader reader(field, names_);
  return Eval(*root_, reader, options);
}

// The reader must number its fields by their place in FieldNames(), repeated names included.
bool TFilterExpression::Evaluate(TFieldReader& fields, TFilterOptions options) const {
  return Eval(*root_, fields, options);
}

std::shared_ptr<const TFilterExpression> TFilterExpression::Parse(const AnsiString& text) {
  // A window filters by a few texts again and again (one per line it
  // shows): the last ones parsed are kept, the oldest going first.
  constexpr std::size_t kKept = 32;
  struct TEntry {
    AnsiString text;
    std::shared_ptr<const TFilterExpression> expression;
  };
  // One list per thread, so no lock is needed; a text used in two threads is parsed in both.
  thread_local std::vector<TEntry> kept;
  for (std::size_t i = kept.size(); i-- > 0;)
    if (kept[i].text == text) {
      // Copied before the entry moves. The caller's share also keeps the expression alive once its
      // entry is dropped.
      std::shared_ptr<const TFilterExpression> found = kept[i].expression;
      // Moving a hit to the back keeps the list in order of last use, so the front is the entry
      // unused for longest.
      if (i + 1 != kept.size()) {
        TEntry entry = std::move(kept[i]);
        kept.erase(kept.begin() + std::ptrdiff_t(i));
        kept.push_back(std::move(entry));
      }
      return found;
    }
  // Parsed before the list is touched: a text that raises leaves it unchanged and is parsed again
  // next time.
  auto parsed = std::make_shared<const TFilterExpression>(text);
  if (kept.size() == kKept) kept.erase(kept.begin());
  kept.push_back({text, parsed});
  return parsed;
}

}  // namespace vcl
