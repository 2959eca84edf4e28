// SQL functions that the client's SQL texts use and SQLite lacks, with the
// meaning they have on the platform's database servers. Text is bytes of the
// database code page, so lengths and positions count bytes.
//
// RPAD(s, n [, pad]), LPAD(s, n [, pad]): padded (or cut) to n bytes.
// LTRIM(s), RTRIM(s), TRIM(s): remove leading / trailing blanks and control characters.
// SUBSTRING(s, start, length): 1-based, a start before 1 shortens the length.
// ISNULL(a, b): b when a is NULL.  LEN(s): bytes without trailing blanks.
// DATALENGTH(s): bytes.  CHARINDEX(sub, s [, start]): 1-based position or 0.
// LEFTSTR(s, n), RIGHTSTR(s, n) (client text LEFT( and RIGHT( is renamed by the
// SQL guard), SPACE(n), REPLICATE(s, n), GETDATE().
#pragma once

struct sqlite3;

namespace appserver {

// Longest text these functions build (bytes); longer results raise an SQL error.
inline constexpr long long kMaxFunctionResult = 1 << 20;

void RegisterSqlFunctions(sqlite3* db);

}  // namespace appserver
