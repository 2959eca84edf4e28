// The query of a head provider: the rows of the session's company that the
// client's condition selects, in the client's order, found packet by packet.
//
// The condition is client text and runs only through the SQL guard, inside a
// subquery of its own that answers whether one row key is selected; the
// statement around it limits the keys to the session's company (a bound
// parameter), so that no text of the client's can reach that limit. The order
// is a plain list of columns, made total by the table's key columns.
//
// Nothing of the selected rows is held between packets but the order values
// of the last row sent: the next packet starts after them (a key seek where
// an index has the order), so a packet costs the same at the end of a million
// rows as at the start, and rows saved meanwhile show up where they sort
// after the last row sent. An ascending order on an index (the key's, the
// default) seeks straight to the next row; an order no index has, or a
// descending one, costs a scan of the selected rows per packet (and no more
// memory than a packet).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standins/appserver/Providers.h"
#include "standins/appserver/SqlGuard.h"

namespace appserver {

// One column of an ORDER BY list from the client.
struct OrderItem {
  std::string column;  // "TA001" or "BOMTA.TA005"
  bool descending = false;
};

// Parses an ORDER BY list: columns ("TA001", "BOMTA.TA005") each with an
// optional ASC or DESC, separated by commas; anything else raises.
std::vector<OrderItem> CheckOrder(std::string_view order);

class HeadQuery {
 public:
  // table: the head table; joins: the joined tables a condition and an order
  // may name; defaultOrder: the order without the client's; keys: the table's
  // key columns within a company.
  HeadQuery(std::string table, std::string joins, std::string defaultOrder, std::vector<std::string> keys);
  ~HeadQuery();

  // A new query; returns the rows it selects. A refused condition or order
  // raises and leaves the previous query as it was.
  long long Open(ProviderSession& s, const std::string& condition, const std::string& order);
  // Back to the first row (counting the rows again); before any Open, the
  // query of every row in the default order.
  long long Restart(ProviderSession& s);
  // The ids of the next rows, at most count (-1: all the rest).
  std::vector<long long> Next(ProviderSession& s, long long count);
  // The rows the query selected when it was opened or restarted.
  long long Count() const { return count_; }

 private:
  struct State;
  // The statement finding rows after the last one sent, with its parameters
  // but the last (the row count).
  std::string KeySql(const State& state, bool resume, const std::string& company,
                     std::vector<Variant>& params) const;
  long long CountRows(ProviderSession& s, const State& state) const;
  GuardedCursor& CursorFor(ProviderSession& s, State& state, const std::string& sql);

  std::string table_, joins_, defaultOrder_;
  std::vector<std::string> keys_;
  std::unique_ptr<State> state_;
  long long count_ = 0;
};

}  // namespace appserver
