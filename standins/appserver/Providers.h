// The dataset providers of the application server's modules:
//   pvdMain     the change order: head, its body lines with their component
//               lines, and the loss lines under the head (four levels), with
//               the looked-up display columns and the work columns;
//   pvdColor    the heads' row colours with the body's ("qryBodyColor");
//   pvdConSave  the session user's saved query schemes of one program;
//   pvdF2Win    the rows of a lookup window (the lookup server).
//
// The head providers keep the session's query: AS_DataRequest takes
// [condition, order] (a WHERE text and an ORDER BY list from the client),
// which runs only through the SQL guard (HeadQuery.h): the condition in a
// subquery of its own, whose keys the server limits to the session's company,
// the order a plain list of columns. Each packet continues after the last row
// sent; its nested levels are read with one statement per level and packet.
// Reading needs the query right of the session over the documents
// (DocumentRights.h): without it a packet holds the layout and no rows and a
// query is refused.
//
// ApplyUpdates resolves the nested delta in one write transaction: parents
// before children on insert and update, children before parents on delete;
// rows located by the originals of their level's key columns and the
// company; a row whose FLAG differs from the value the client read is
// refused (another user saved it first). Each document is checked against
// the session user's rights (add; edit and delete by the stored record's
// creator and group), the confirm stamps are the transaction manager's
// (ConfirmSaveRule.h: a confirmed document is not changed, TA007 and TB012
// are not set to or from "Y" or "U", invalidating and restoring stay
// saves); a nested row must belong to the row it is sent under. Only the
// table's own columns are written (never the looked-up or work columns);
// the system columns are the server's: COMPANY
// the session's, CREATOR, USR_GROUP and CREATE_DATE on insert, MODIFIER,
// MODI_DATE and the next FLAG on every change. Any failed row rolls
// everything back and is reported with its position and a message naming
// the table and key.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Variant.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// What one session's providers share.
struct ProviderSession {
  Database* db = nullptr;
  std::string user, company, database;
  // The program the session connected for: its rights decide what a save may do.
  std::string program;
  // SetIsSeq: new heads are numbered by the server at the next apply.
  bool autoNumber = false;
  // The number the last apply gave a new head (WhatIs "SEQNO").
  std::string lastSeqNo;
  // SetTopRow: the most heads one query returns (0: no limit of its own).
  int topRows = 0;
  // LoadTable: whose schemes of which program pvdConSave serves.
  std::string schemeUser, schemeProgram;
};

class Provider {
 public:
  virtual ~Provider() = default;
  // count: top-level rows wanted (-1 all, 0 only the layout).
  virtual Variant GetRecords(ProviderSession& session, int count, int& recsOut, int options) = 0;
  // The errors packet (Empty without errors); raises for a read-only provider.
  virtual Variant ApplyUpdates(ProviderSession& session, const Variant& delta, int maxErrors,
                               int& errorCount);
  virtual Variant DataRequest(ProviderSession& session, const Variant& data);
  // Top-level rows the last query matched.
  virtual long long RecordCount() const { return 0; }
};

// The providers of one module by name (without regard to case).
class ProviderSet {
 public:
  void Add(const std::string& name, std::unique_ptr<Provider> provider);
  // Raises EDatabaseError naming an unknown provider.
  Provider& Find(const std::string& name);
  Variant Names() const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<Provider>>> providers_;
};

std::unique_ptr<Provider> MakeMainProvider();
std::unique_ptr<Provider> MakeColorProvider();
std::unique_ptr<Provider> MakeConSaveProvider();
std::unique_ptr<Provider> MakeF2WinProvider();

// The head and body SELECT texts as the client's query dialog reads them
// (server settings M11_SELECT and D11_SELECT): the head's and body's columns
// with the looked-up columns by their expressions, and the body's joins.
std::string MainSelectText();
std::string DetailSelectText();

// The most rows a lookup window gets.
inline constexpr int kMaxLookupRows = 500;

}  // namespace appserver
