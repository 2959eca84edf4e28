// Filter expressions of the platform's syntax, parsed once and evaluated per
// record:
//   Field = 'text'   Field <> 3   Amount >= 10.5   [Line No] < 5
//   Name = 'AB*'     (a trailing "*" matches a prefix, unless partial
//                     compare is off; "*" elsewhere matches any text)
//   Name LIKE 'A%b_' (SQL patterns)
//   Field IS NULL    Field IS NOT NULL
//   NOT (...)  a AND b  a OR b  (AND binds tighter than OR)
//   UPPER(Name) = 'AB'  LOWER(...)  (ASCII letters; double-byte characters kept)
// Field names are plain identifiers or bracketed; literals are quoted with
// ' (doubled inside) or ", or numbers. Comparing with a null field is false.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/rtl/Variant.h"

namespace vcl {

class TFilterExpression {
 public:
  // Raises EDatabaseError naming the fault and its position for bad syntax.
  explicit TFilterExpression(const AnsiString& text);
  ~TFilterExpression();
  TFilterExpression(const TFilterExpression&) = delete;
  TFilterExpression& operator=(const TFilterExpression&) = delete;

  // The expression of a text, parsed once per text: the expressions of the
  // texts parsed last are kept (immutable, shared) and found again by text.
  // Raises as the constructor does.
  static std::shared_ptr<const TFilterExpression> Parse(const AnsiString& text);

  // The value of a field by name; raises for an unknown field.
  using TFieldGetter = std::function<Variant(const AnsiString& name)>;
  bool Evaluate(const TFieldGetter& field, TFilterOptions options) const;

  // The fields of the record being filtered, by their place in FieldNames().
  class TFieldReader {
   public:
    virtual Variant Value(std::size_t slot) = 0;
    // For a field that holds ANSI text, its text without a copy (valid
    // until the next read) and true; null is true with null set. False
    // when the field holds another kind of value: Value reads it then.
    virtual bool Text(std::size_t slot, std::string_view& text, bool& null) = 0;

   protected:
    ~TFieldReader() = default;
  };
  // As Evaluate with a getter, the fields read by their place.
  bool Evaluate(TFieldReader& fields, TFilterOptions options) const;

  // The field names the expression reads (checked when the filter is set),
  // one place per mention.
  const std::vector<AnsiString>& FieldNames() const { return names_; }

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  std::vector<AnsiString> names_;
};

// Matches text against a pattern where "*" (and "%") is any text and "_" one
// character (only with sql); case-insensitive on request.
bool MatchesMask(std::string_view text, std::string_view pattern, bool caseInsensitive, bool sql);

}  // namespace vcl
