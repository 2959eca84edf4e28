// The provider side of the data packet format, shared with the application
// server: a TProviderHost is an automation object answering the provider
// calls (AS_GetRecords, AS_ApplyUpdates, AS_DataRequest, AS_GetParams,
// AS_GetProviderNames; see platform/db/RemoteServer.h) for named providers
// over an SQLite database.
//
// A provider is a SELECT with its table and key columns, and nested levels
// (PacketBuilder.h). Packets carry a level's rows with all their nested rows.
//
// Updates resolve a delta into INSERT, UPDATE and DELETE statements with
// bound parameters (values are never put into the SQL text), locating rows by
// the key columns' original values, inside one transaction: any failed row
// rolls everything back and is reported with its position, an error code,
// the message and its update kind. Column names in statements are those of
// the provider's own SELECT; a delta whose fields differ is refused.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/db/RecordStore.h"
#include "platform/db/provider/PacketBuilder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vcl {

struct TProviderDef {
  AnsiString Name;
  TProviderLevel Root;
  // Answers AS_DataRequest; without it the request raises.
  std::function<Variant(const Variant& data)> OnDataRequest;
  // Named parameters (":NAME" in the root SELECT) and their defaults.
  std::vector<std::pair<AnsiString, Variant>> Params;
};

class TProviderHost : public TAutoObject {
 public:
  // The database stays the caller's and must outlive the host.
  explicit TProviderHost(sqlite3* db);
  ~TProviderHost() override;

  void AddProvider(TProviderDef def);

  Variant AS_GetRecords(const AnsiString& provider, Integer count, Variant& recsOut, Integer options,
                        const Variant& commandText, Variant& params, Variant& ownerData);
  Variant AS_ApplyUpdates(const AnsiString& provider, const Variant& delta, Integer maxErrors,
                          Variant& errorCount, Variant& ownerData);
  Variant AS_DataRequest(const AnsiString& provider, const Variant& data);
  Variant AS_GetParams(const AnsiString& provider, Variant& ownerData);
  Variant AS_GetProviderNames();

 private:
  struct Provider;
  Provider& Find(const AnsiString& name);
  sqlite3* db_;
  std::map<AnsiString, std::unique_ptr<Provider>> providers_;  // by upper-case name
};

}  // namespace vcl
