#include "standins/appserver/HeadQuery.h"

#include <cctype>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace

std::vector<OrderItem> CheckOrder(std::string_view order) {
  std::vector<OrderItem> out;
  size_t pos = 0;
  std::string text(order);
  while (pos <= text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    std::string item = vcl::Trim(text.substr(pos, end - pos));
    pos = end + 1;
    std::string column = item, direction;
    size_t blank = item.find_first_of(" \t\r\n");
    if (blank != std::string::npos) {
      column = item.substr(0, blank);
      direction = vcl::UpperCase(vcl::Trim(item.substr(blank)));
    }
    size_t dot = column.find('.');
    bool ok = dot == std::string::npos ? IsIdentifier(column)
                                       : IsIdentifier(std::string_view(column).substr(0, dot)) &&
                                             IsIdentifier(std::string_view(column).substr(dot + 1));
    if (!ok || (!direction.empty() && direction != "ASC" && direction != "DESC"))
      throw EDatabaseError("Query order refused: '" + item.substr(0, 60) +
                           "' is not a column with ASC or DESC");
    out.push_back({column, direction == "DESC"});
    if (end == text.size()) break;
  }
  return out;
}

// One query: its text parts, the statements made of them (by their text:
// one per pattern of the last row's NULL values) and where it stands.
struct HeadQuery::State {
  std::string condition;
  std::vector<OrderItem> order;  // the client's order and the key columns after it
  std::map<std::string, std::unique_ptr<GuardedCursor>> cursors;
  bool started = false;       // a row was sent: resume after last
  bool done = false;          // the last packet was short: no rows after it
  std::vector<Variant> last;  // the order values of the last row sent
  long long sent = 0;         // rows sent since the start (the session's top-rows limit)
};

HeadQuery::HeadQuery(std::string table, std::string joins, std::string defaultOrder,
                     std::vector<std::string> keys)
    : table_(std::move(table)),
      joins_(std::move(joins)),
      defaultOrder_(std::move(defaultOrder)),
      keys_(std::move(keys)) {}

HeadQuery::~HeadQuery() = default;

std::string HeadQuery::KeySql(const State& state, bool resume, const std::string& company,
                              std::vector<Variant>& params) const {
  const size_t n = state.order.size();
  std::string inner = "SELECT " + table_ + ".rowid AS k";
  for (size_t i = 0; i < n; ++i) inner += ", " + state.order[i].column + " AS o" + std::to_string(i);
  params.push_back(Variant(AnsiString(company)));
  inner += " FROM " + table_ + joins_ + " WHERE " + table_ + ".COMPANY = ?1";
  std::string sql = "SELECT K.k";
  for (size_t i = 0; i < n; ++i) sql += ", K.o" + std::to_string(i);
  sql += " FROM (" + inner + ") AS K WHERE 1";
  if (!vcl::Trim(state.condition).empty())
    sql += " AND EXISTS (SELECT 1 FROM " + table_ + joins_ + " WHERE " +
           SqlGuard::WrapCondition(state.condition, table_ + ".rowid = K.k") + ")";
  // Numbered parameters: the terms below are not written in the order
  // their values are taken.
  auto value = [&](size_t i) {
    params.push_back(state.last[i]);
    return "?" + std::to_string(params.size());
  };
  auto o = [](size_t i) { return "K.o" + std::to_string(i); };
  if (resume) {
    bool ascending = true, nulls = false;
    for (size_t i = 0; i < n; ++i) {
      ascending = ascending && !state.order[i].descending;
      nulls = nulls || state.last[i].IsNull();
    }
    if (ascending && !nulls) {
      // One row-value comparison: an index on the order seeks to it. (A row
      // with NULL in a later column compares as NULL, and NULLs sort first,
      // so such rows are before the last one anyway.)
      std::string lhs, rhs;
      for (size_t i = 0; i < n; ++i) {
        lhs += (i ? ", " : "") + o(i);
        rhs += (i ? ", " : "") + value(i);
      }
      sql += " AND (" + lhs + ") > (" + rhs + ")";
    } else {
      // After the last row: equal in the first columns and after it in the
      // next. NULLs sort first ascending and last descending.
      std::string any;
      for (size_t i = 0; i < n; ++i) {
        std::string after;
        if (!state.order[i].descending)
          after = state.last[i].IsNull() ? o(i) + " IS NOT NULL" : o(i) + " > " + value(i);
        else if (!state.last[i].IsNull())
          after = "(" + o(i) + " < " + value(i) + " OR " + o(i) + " IS NULL)";
        else
          continue;  // nothing sorts after NULL descending
        std::string term;
        for (size_t j = 0; j < i; ++j) term += o(j) + " IS " + value(j) + " AND ";
        any += (any.empty() ? "" : " OR ") + ("(" + term + after + ")");
      }
      sql += any.empty() ? " AND 0" : " AND (" + any + ")";
    }
  }
  sql += " ORDER BY ";
  for (size_t i = 0; i < n; ++i) sql += (i ? ", " : "") + o(i) + (state.order[i].descending ? " DESC" : "");
  sql += " LIMIT ?" + std::to_string(params.size() + 1);
  return sql;
}

GuardedCursor& HeadQuery::CursorFor(ProviderSession& s, State& state, const std::string& sql) {
  auto& cursor = state.cursors[sql];
  if (!cursor) cursor = std::make_unique<GuardedCursor>(SqlGuard(s.database), *s.db, sql);
  return *cursor;
}

long long HeadQuery::CountRows(ProviderSession& s, const State& state) const {
  std::string sql = "SELECT count(*) FROM " + table_ + " WHERE " + table_ + ".COMPANY = ?";
  if (!vcl::Trim(state.condition).empty())
    sql = "SELECT count(*) FROM (SELECT " + table_ + ".rowid AS k FROM " + table_ + " WHERE " + table_ +
          ".COMPANY = ?) AS K WHERE EXISTS (SELECT 1 FROM " + table_ + joins_ + " WHERE " +
          SqlGuard::WrapCondition(state.condition, table_ + ".rowid = K.k") + ")";
  SqlGuard guard(s.database);
  Rows rows = guard.Query(*s.db, sql, {Variant(AnsiString(s.company))});
  long long n = rows.empty() ? 0 : rows[0][0].AsInt64();
  return s.topRows > 0 ? std::min<long long>(n, s.topRows) : n;
}

long long HeadQuery::Open(ProviderSession& s, const std::string& condition, const std::string& order) {
  auto state = std::make_unique<State>();
  state->condition = condition;
  state->order = CheckOrder(vcl::Trim(order).empty() ? defaultOrder_ : order);
  // The key columns make the order total, so that a packet resumes exactly.
  for (const auto& key : keys_) {
    bool listed = false;
    for (const auto& item : state->order)
      listed = listed || vcl::SameText(item.column, key) || vcl::SameText(item.column, table_ + "." + key);
    if (!listed) state->order.push_back({table_ + "." + key, false});
  }
  if (keys_.empty()) state->order.push_back({table_ + ".rowid", false});
  // Both statements are prepared now, so that a refused text raises here.
  std::vector<Variant> params;
  CursorFor(s, *state, KeySql(*state, false, s.company, params));
  const long long count = CountRows(s, *state);
  state_ = std::move(state);
  count_ = count;
  return count_;
}

long long HeadQuery::Restart(ProviderSession& s) {
  if (!state_) return Open(s, "", "");  // opened without a request: every row
  state_->started = state_->done = false;
  state_->sent = 0;
  state_->last.clear();
  count_ = CountRows(s, *state_);
  return count_;
}

std::vector<long long> HeadQuery::Next(ProviderSession& s, long long count) {
  std::vector<long long> ids;
  if (!state_) return ids;
  State& state = *state_;
  if (s.topRows > 0) {
    const long long left = std::max<long long>(0, s.topRows - state.sent);
    count = count < 0 ? left : std::min(count, left);
    if (left == 0) state.done = true;
  }
  if (state.done || count == 0) return ids;
  std::vector<Variant> params;
  const std::string sql = KeySql(state, state.started, s.company, params);
  params.push_back(Variant(count));
  GuardedCursor& cursor = CursorFor(s, state, sql);
  const int n = int(state.order.size());
  cursor.Run(params, [&](const Statement& st) {
    ids.push_back(st.Column(0).AsInt64());
    if (count < 0 || (long long)ids.size() < count) return true;
    // The last row of a full packet: the next one starts after it. (The
    // count ends the run also should the statement's own limit not hold.)
    state.last.clear();
    for (int i = 1; i <= n; ++i) state.last.push_back(st.Column(i));
    return false;
  });
  state.sent += (long long)ids.size();
  if (count < 0 || (long long)ids.size() < count) state.done = true;
  if (!ids.empty()) state.started = true;
  return ids;
}

}  // namespace appserver
