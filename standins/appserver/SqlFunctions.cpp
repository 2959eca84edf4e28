/*
 * Implements string and date functions as SQLite callbacks and registers them on a connection. The
 * callbacks read their arguments through Text, work on bytes and hand the answer back through
 * Result, which lets SQLite copy it. A NULL argument mostly makes the result NULL, ISNULL being
 * the exception. The padding functions and SPACE check the requested size before they build any
 * text.
 */
#include "standins/appserver/SqlFunctions.h"

#include <sqlite3.h>
#include <time.h>

#include <string>
#include <string_view>

namespace appserver {

namespace {

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

std::string_view Text(sqlite3_value* v) {
  // The text must be fetched before the byte count, because this call may convert the value and
  // the count then applies to the converted form. The view points into SQLite's memory and is used
  // only during the callback.
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string_view();
}

void Result(sqlite3_context* ctx, std::string_view s) {
  // SQLITE_TRANSIENT makes SQLite take its own copy. That is needed because results often lie in
  // local strings that end with the callback.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

bool CheckSize(sqlite3_context* ctx, long long n) {
  if (n > kMaxFunctionResult) {
    sqlite3_result_error(ctx, "string function result too large", -1);
    return false;
  }
  return true;
}

// The cast to unsigned matters for bytes from 0x80 up: as negative chars they would count as
// blanks, and trimming would damage multi-byte characters.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Pads or cuts to n bytes; pad defaults to a blank.
void Pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool right) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  long long n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_null(ctx);
  if (!CheckSize(ctx, n)) return;
  std::string s(Text(argv[0]));
  std::string pad = argc > 2 ? std::string(Text(argv[2])) : std::string(" ");
  // Both directions cut at the right end: LPAD('abc', 2) and RPAD('abc', 2) both give 'ab'.
  if (static_cast<long long>(s.size()) >= n) return Result(ctx, std::string_view(s).substr(0, n));
  // An empty pad could never reach the length and the loop below would not end, so the text is
  // returned as it is.
  if (pad.empty()) return Result(ctx, s);
  // The fill grows by whole pads and is then cut. For RPAD('ab', 7, 'xyz') it grows to 'xyzxyz',
  // is cut to 5 bytes and gives 'abxyzxy'; LPAD gives 'xyzxyab'.
  std::string fill;
  while (static_cast<long long>(fill.size() + s.size()) < n) fill += pad;
  fill.resize(n - s.size());
  Result(ctx, right ? s + fill : fill + s);
}

void Rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Pad(ctx, argc, argv, true); }
void Lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Pad(ctx, argc, argv, false); }

void Trim(sqlite3_context* ctx, sqlite3_value* v, bool left, bool right) {
  if (IsNull(v)) return sqlite3_result_null(ctx);
  std::string_view s = Text(v);
  // The kept part is the half-open range from b to e. For text of blanks alone the two meet and
  // the result is empty, not NULL.
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && Blank(s[b])) ++b;
  if (right)
    while (e > b && Blank(s[e - 1])) --e;
  Result(ctx, s.substr(b, e - b));
}

void Ltrim(sqlite3_context* ctx, int, sqlite3_value** argv) { Trim(ctx, argv[0], true, false); }
void Rtrim(sqlite3_context* ctx, int, sqlite3_value** argv) { Trim(ctx, argv[0], false, true); }
void TrimBoth(sqlite3_context* ctx, int, sqlite3_value** argv) { Trim(ctx, argv[0], true, true); }

void Substring(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
  std::string_view s = Text(argv[0]);
  long long start = sqlite3_value_int64(argv[1]);
  long long length = sqlite3_value_int64(argv[2]);
  if (length < 0) return sqlite3_result_error(ctx, "SUBSTRING: negative length", -1);
  // Computed before start is raised to 1, so that positions before the text use up part of the
  // length. SUBSTRING('abcdef', -1, 4) has end 3, then start 1, and gives 'ab'.
  long long end = start + length;  // exclusive, 1-based
  if (start < 1) start = 1;
  long long size = static_cast<long long>(s.size());
  if (end > size + 1) end = size + 1;
  if (start > size || end <= start) return Result(ctx, "");
  Result(ctx, s.substr(start - 1, end - start));
}

void IsNullFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Passes the chosen value on unchanged, so a number stays a number instead of becoming text.
  sqlite3_result_value(ctx, IsNull(argv[0]) ? argv[1] : argv[0]);
}

void Len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string_view s = Text(argv[0]);
  // Drops trailing blanks but not tabs or other control characters, unlike RTRIM. LEN('ab  ') is 2
  // where DATALENGTH gives 4.
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(e));
}

void DataLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, Text(argv[0]).size());
}

void CharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  std::string_view sub = Text(argv[0]), s = Text(argv[1]);
  long long start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
  if (start < 1) start = 1;
  // An empty search text is answered with 0 here, because find would report it as found at the
  // start position.
  if (sub.empty() || start > static_cast<long long>(s.size())) return sqlite3_result_int(ctx, 0);
  size_t pos = s.find(sub, start - 1);
  // Turns the 0-based offset into a position. CHARINDEX('b', 'abcb', 3) searches from offset 2,
  // finds offset 3 and returns 4.
  sqlite3_result_int64(ctx, pos == std::string_view::npos ? 0 : static_cast<long long>(pos) + 1);
}

void Left(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  long long n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_error(ctx, "LEFT: negative length", -1);
  // A length beyond the end is allowed, as substr stops at the end of the text.
  Result(ctx, Text(argv[0]).substr(0, n));
}

void Right(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  long long n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_error(ctx, "RIGHT: negative length", -1);
  std::string_view s = Text(argv[0]);
  // The comparison comes first because size minus n would wrap around as an unsigned number when n
  // is the larger.
  Result(ctx, static_cast<long long>(s.size()) <= n ? s : s.substr(s.size() - n));
}

void Space(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  long long n = sqlite3_value_int64(argv[0]);
  if (n < 0) return sqlite3_result_null(ctx);
  if (!CheckSize(ctx, n)) return;
  Result(ctx, std::string(n, ' '));
}

void Replicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  std::string_view s = Text(argv[0]);
  long long n = sqlite3_value_int64(argv[1]);
  if (n < 0) return sqlite3_result_null(ctx);
  if (!CheckSize(ctx, n * static_cast<long long>(s.size()))) return;
  std::string out;
  for (long long i = 0; i < n; ++i) out += s;
  Result(ctx, out);
}

void GetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  time_t now = time(nullptr);
  tm local{};
  // The time is the server's local time, to the second, as text such as '2001-02-03 04:05:06'.
  localtime_r(&now, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  Result(ctx, buf);
}

}  // namespace

void RegisterSqlFunctions(sqlite3* db) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  // SQLite selects a function by name and argument count, so an optional argument needs two
  // entries for one callback, which then looks at argc. GETDATE is not marked deterministic, since
  // SQLite may reuse the result of a function that is.
  const Fn functions[] = {
      {"RPAD", 2, Rpad, true},
      {"RPAD", 3, Rpad, true},
      {"LPAD", 2, Lpad, true},
      {"LPAD", 3, Lpad, true},
      {"LTRIM", 1, Ltrim, true},
      {"RTRIM", 1, Rtrim, true},
      {"TRIM", 1, TrimBoth, true},
      {"SUBSTRING", 3, Substring, true},
      {"ISNULL", 2, IsNullFunc, true},
      {"LEN", 1, Len, true},
      {"DATALENGTH", 1, DataLength, true},
      {"CHARINDEX", 2, CharIndex, true},
      {"CHARINDEX", 3, CharIndex, true},
      {"LEFTSTR", 2, Left, true},
      {"RIGHTSTR", 2, Right, true},
      {"SPACE", 1, Space, true},
      {"REPLICATE", 2, Replicate, true},
      {"GETDATE", 0, GetDate, false},
  };
  for (const auto& f : functions)
    sqlite3_create_function_v2(db, f.name, f.args,
                               SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                               nullptr, f.fn, nullptr, nullptr, nullptr);
}

}  // namespace appserver
