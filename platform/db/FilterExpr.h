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

  // The value of a field by name; raises for an unknown field.
  using TFieldGetter = std::function<Variant(const AnsiString& name)>;
  bool Evaluate(const TFieldGetter& field, TFilterOptions options) const;
  // The field names the expression reads (checked when the filter is set).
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
