// Query scheme texts (the saved VCONDITION of the query dialog): any bytes
// are unpacked as a grid scheme and as an advanced scheme; what they give
// packs and unpacks to the same again, and the conditions built from the
// unpacked rows never carry a typed value other than as a quoted literal
// or a checked number.
#include <cstdlib>

#include "dialogs/QueryConditions.h"
#include "dialogs/QuerySchemeText.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace vcl;
using namespace dizo;

void Require(bool ok) {
  if (!ok) std::abort();
}

TConditionContext Context() {
  TConditionContext c;
  c.Operators = SplitLines(C_Operators);
  c.Fields = {{"单别", "T.TA001", false, mkNone, {}},
              {"数量", "T.TA010", true, mkNone, {}},
              {"日期", "T.TA003", false, mkDate, {}},
              {"状态", "T.TA012", false, mkNone, {"未确认\tN", "已确认\tY"}}};
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const AnsiString text(fuzz::Bytes(data, size));
  static const TConditionContext context = Context();

  AnsiString top;
  std::vector<TConditionRow> rows;
  UnpackGridScheme(text, top, rows);
  // Packing what was read is stable: read again, packed again, the same.
  const AnsiString packed = PackGridScheme(top, rows);
  AnsiString top2;
  std::vector<TConditionRow> rows2;
  UnpackGridScheme(packed, top2, rows2);
  Require(PackGridScheme(top2, rows2) == packed);
  try {
    (void)BuildGridCondition(context, rows);
  } catch (const EQueryCondition&) {
  }
  for (const TConditionRow& row : rows) {
    // A typed value reaches the key filters quoted, or as a checked number.
    const TKeyFilterRow text{"TA001", "=", row.Value, false};
    const AnsiString where = BuildKeyFilterCondition("T", {text});
    Require(Trim(row.Value).empty() ? where.empty() : where == "T.TA001 = " + QuotedStr(row.Value));
    try {
      const AnsiString numeric = BuildKeyFilterCondition("T", {{"TA010", "<", row.Value, true}});
      double d = 0;
      Require(numeric.empty() || TryStrToFloat(numeric.substr(numeric.rfind(' ') + 1), d));
    } catch (const EQueryCondition&) {
    }
  }

  const TAdvancedScheme scheme = UnpackAdvancedScheme(text);
  const AnsiString advanced = PackAdvancedScheme(scheme);
  Require(PackAdvancedScheme(UnpackAdvancedScheme(advanced)) == advanced);
  std::vector<TSortField> sort;
  for (const auto& [entry, descending] : scheme.SortFields) sort.push_back({entry, descending});
  (void)BuildOrderBy(sort, "T", "T.TA001, T.TA002");
  (void)BuildFieldNameOrderBy(sort);
  (void)CutSchemeName(text, 20);
  return 0;
}
