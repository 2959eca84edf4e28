// Filter expressions of the client dataset: any text is parsed (or refused
// with EDatabaseError) and evaluated against a record whose fields are text,
// numbers and nulls, with each filter option.
#include "fuzz/FuzzSupport.h"
#include "platform/db/FilterExpr.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 64 * 1024) return 0;
  std::unique_ptr<TFilterExpression> expr;
  try {
    expr = std::make_unique<TFilterExpression>(AnsiString(fuzz::Bytes(data, size)));
  } catch (const Exception&) {
    return 0;
  }
  // A field's value by the length of its name: text, an integer, a float, null.
  const TFilterExpression::TFieldGetter field = [](const AnsiString& name) -> Variant {
    switch (name.size() % 4) {
      case 0:
        return Variant(AnsiString("AB*cd'") + name);
      case 1:
        return Variant(Integer(name.size()) - 3);
      case 2:
        return Variant(2.5);
      default:
        return Variant();
    }
  };
  for (TFilterOptions options :
       {TFilterOptions(), TFilterOptions{foCaseInsensitive}, TFilterOptions{foNoPartialCompare}}) {
    try {
      (void)expr->Evaluate(field, options);
    } catch (const Exception&) {
    }
  }
  return 0;
}
