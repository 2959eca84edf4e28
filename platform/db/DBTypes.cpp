/*
 * Maps a field data type to its display name through a table indexed by the enum value, so the
 * table must keep TFieldType's order.
 */
#include "platform/db/DBTypes.h"

namespace vcl {

const char* FieldTypeName(TFieldType type) {
  static const char* const names[] = {
      "Unknown",    "String",   "SmallInt", "Integer",    "Word",      "Boolean",     "Float",   "Currency",
      "BCD",        "Date",     "Time",     "DateTime",   "Bytes",     "VarBytes",    "AutoInc", "Blob",
      "Memo",       "Graphic",  "FmtMemo",  "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
      "WideString", "Largeint", "ADT",      "Array",      "Reference", "DataSet"};
  unsigned i = unsigned(type);
  // Values past the table, negative ones included, give "Unknown".
  return i < sizeof names / sizeof names[0] ? names[i] : "Unknown";
}

}  // namespace vcl
