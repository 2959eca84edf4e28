// TClientDataSet: a dataset over rows held in memory, fetched from a
// provider of the application server (ProviderName on a RemoteServer) or
// built locally (FieldDefs and CreateDataSet).
//
// - Nested datasets (DataSetField) and clones share the top-level dataset's
//   rows and its one change log; inserts, edits and deletes at every level
//   are logged there and ApplyUpdates sends them in one delta.
// - A change log row keeps its values from before the first change; an
//   insert followed by edits is one insert; an insert then a delete vanishes.
// - Packets: Open fetches PacketRecords top-level rows (-1 all) with all
//   their nested rows; GetNextPacket fetches the next ones.
// - Orders (IndexFieldNames, IndexName) and filters change the view only;
//   the current row is kept when it stays visible. Each cursor's view
//   follows the rows' changes one row at a time (a posted row is placed by
//   a binary search on the order, equal keys in the rows' order), so a
//   fetch, post or delete costs what the rows it touches cost.
// - ChangeCount counts the rows with unsaved changes.
// - MasterSource and MasterFields limit the view to a detail range: the rows
//   whose leading order fields equal the master's current MasterFields
//   values. The range follows the master through a data link; a master
//   closed or without a current row gives an empty range.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Params.h"
#include "platform/db/RecordStore.h"
#include "platform/db/RemoteServer.h"
#include "platform/db/RowView.h"

namespace vcl {

class TCustomClientDataSet;
class TFilterExpression;
class TStrings;

using TReconcileErrorEvent = TEvent<void(TCustomClientDataSet* DataSet, EReconcileError* E,
                                         TUpdateKind UpdateKind, TReconcileAction& Action)>;

class TCustomClientDataSet : public TDataSet, private TRowListener {
  VCL_CLASS(TCustomClientDataSet, TDataSet)
  explicit TCustomClientDataSet(TComponent* AOwner);
  ~TCustomClientDataSet() override;

  // --- Provider link
  AnsiString ProviderName;
  AnsiString CommandText;
  TCustomRemoteServer* RemoteServer() const { return remoteServer_; }
  void SetRemoteServer(TCustomRemoteServer* value);
  TParams& Params() { return params_; }
  // Top-level rows per packet; -1 fetches all at once.
  Integer PacketRecords = -1;
  // When False only GetNextPacket and FetchAll fetch more rows.
  bool FetchOnDemand = true;
  // Fetches the next packet; returns how many top-level rows came (0 at the end).
  int GetNextPacket();
  void FetchAll();
  // Passes data to the provider's OnDataRequest and returns its answer.
  Variant DataRequest(const Variant& data);
  // Fetches the provider's parameters into Params.
  void FetchParams();
  // Sends the change log of every level; returns the number of rows that
  // failed. Without errors the log is merged; with errors the server rolled
  // back, OnReconcileError is called per failed row (on the nested dataset
  // of its level when that has a handler) and the log is kept.
  int ApplyUpdates(int maxErrors);
  TReconcileErrorEvent OnReconcileError;

  // --- The change log (shared by all levels)
  int ChangeCount();
  void CancelUpdates();
  bool UndoLastChange(bool followChange);
  void MergeChangeLog();
  TUpdateStatus UpdateStatus();
  // The change log as a delta packet.
  Variant Delta();

  // --- Data
  // The rows as a data packet; assigning opens the dataset on a packet
  // (nothing changes when the packet is bad).
  Variant Data();
  void SetData(const Variant& packet);
  // Opens the dataset on the rows of a store (closing it first).
  void SetDataStore(std::shared_ptr<TRowStore> store);
  // The rows in the saved-packet file format (SavedPacket.h). A file that
  // cannot be read raises EDatabaseError naming it and the offset of the
  // fault and leaves the dataset closed.
  void SaveToFile(const AnsiString& fileName);
  void LoadFromFile(const AnsiString& fileName);
  // Builds an empty dataset from FieldDefs (or from the persistent fields).
  void CreateDataSet();
  void EmptyDataSet();
  // Bytes held by the rows of this dataset (all levels).
  std::size_t DataSize() const;

  // --- Orders
  const AnsiString& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const AnsiString& value);
  const AnsiString& IndexName() const { return indexName_; }
  void SetIndexName(const AnsiString& value);
  TIndexDefs& IndexDefs() { return indexDefs_; }

  // --- Detail range
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* value);
  // The master's fields, separated by ";", matched in order with the leading
  // fields of the order (IndexFieldNames or IndexName).
  const AnsiString& MasterFields() const { return masterFields_; }
  void SetMasterFields(const AnsiString& value);

  // A cursor over source's rows and change log. Reset: start on the first
  // row without source's filter and order; otherwise on source's row, and
  // with KeepSettings also source's filter and order.
  void CloneCursor(TCustomClientDataSet* source, bool reset, bool keepSettings = false);

  bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues,
                 const AnsiString& resultFields) override;

  // For a cursor in browse that nothing follows (no scroll events, data
  // sources, nested datasets or calculated values) and that has no rows
  // left to fetch: the index in the view of the first row other than Skip
  // whose data fields read as Texts (AsString), or -1 when none. The rows
  // are read in place: the cursor stays where it is. -2 for any other
  // cursor, or a field that is not a data field of this dataset.
  int FindRowTexts(const std::vector<TField*>& fields, const std::vector<AnsiString>& texts,
                   const TRowNode* skip);

  // The top-level dataset of a nested one (itself when not nested).
  TCustomClientDataSet* TopDataSet();
  // The current row (the row being inserted while inserting), or nullptr.
  TRowNode* CurrentRow();

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int ViewCount() override;
  int ViewIndex() override;
  void SetViewIndex(int index) override;
  bool ReadViewRow(int index, const std::function<void()>& action) override;
  bool FetchMore() override;
  void FetchRest() override;
  Variant ReadField(const TField* field) override;
  void ReadFields(TField* const* fields, std::size_t n, Variant* values) override;
  void ReadCells(TField* const* fields, std::size_t n, TCellValue* cells) override;
  bool ReadFieldIsNull(const TField* field) override;
  Variant ReadOldField(const TField* field) override;
  void InternalEdit() override;
  void InternalInsert(bool append) override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  TBookmark InternalBookmark() override;
  int BookmarkIndex(const TBookmark& bookmark) override;
  void FilterChanged() override;
  void MasterChanged() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct TSortKey {
    int Column;
    bool Descending;
    bool CaseInsensitive;
  };
  // Notes that this cursor's view or current row changed: it moved at the
  // next tick of a clock all cursors share, so that what was found from it
  // before is known to be out of date; a cursor whose current row gave some
  // cursor its rows (a master) also sets the clock's last master move.
  void Moved() {
    lastMove_ = moveClock_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (isMaster_) lastMasterMove_.store(lastMove_, std::memory_order_relaxed);
  }
  static std::uint64_t MoveClock() { return moveClock_.load(std::memory_order_relaxed); }
  // Whether no master (nor this cursor, with Self) moved after the clock
  // read Stamp: the masters' current rows, which give the list of rows a
  // nested cursor shows, are then as they were.
  bool UnmovedSince(std::uint64_t Stamp, bool Self) const {
    return (!Self || lastMove_ <= Stamp) && lastMasterMove_.load(std::memory_order_relaxed) <= Stamp;
  }
  void OpenStore(std::shared_ptr<TRowStore> store);
  void AttachStore(std::shared_ptr<TRowStore> store);
  // The view follows the store's changes row by row (the listener calls);
  // a change of many rows, an order or a filter rebuilds it on next use.
  void EnsureView();
  // Notes that the view shows the list ParentList gives now, read from master.
  void KeepView(TCustomClientDataSet* master);
  // Whether a clone of source may keep its fields when it is cloned again
  // (see CloneCursor), and that cloning.
  bool CanRecloneFrom(const TCustomClientDataSet* source) const;
  // No event, data source or nested dataset sees a close and an open.
  bool NothingWatchesReopen() const;
  // Whether its default fields may stay through a close for the open that
  // follows (see keepDefaultFields_).
  bool DefaultFieldsCanStay() const;
  void Reclone();
  // Reclone for a clone whose order, range and master stay as they are.
  void RecloneKeepingBinding(const TCustomClientDataSet* source);
  void RebuildView();
  void MarkDirty();
  bool Less(const TRowNode* a, const TRowNode* b) const;  // the view's order
  int IndexOfRow(const TRowNode* row) const;              // -1 when not in the view
  int InsertIntoView(TRowNode* row);
  void RemoveFromView(int index);
  bool Shows(const TRowNode* row) const { return !dirty_ && viewList_ != nullptr && row->Owner == viewList_; }
  void RowAdded(TRowNode* row) override;
  void RowChanging(TRowNode* row) override;
  void RowChanged(TRowNode* row) override;
  void RowFreeing(TRowNode* row) override;
  void RowsReset() override;
  class TMasterLink;
  // Reads the master's range values; returns whether they differ from the
  // ones the view shows. Raises when a field is missing.
  bool ReadMasterRange();
  void MasterRangeChanged();
  bool InMasterRange(const TRowNode* row) const;
  // The list of rows the view shows; master (when given) is set to the
  // master cursor it was read from (nullptr for a top-level dataset).
  TRowList* ParentList(TCustomClientDataSet** master = nullptr);
  // The master cursor of the rows (marked a master, see Moved).
  TCustomClientDataSet* MasterCursor();
  // The same, not marked.
  TCustomClientDataSet* FindMasterCursor();
  TClass masterClass_ = nullptr;  // the class MasterCursor last met, and whether it is a client dataset's
  bool masterIsClientDataSet_ = false;
  bool Accept(TRowNode* row);
  // Runs f with the fields reading row, then restores what they read.
  template <class F>
  auto ReadingRow(TRowNode* row, F&& f) {
    struct Restore {
      TCustomClientDataSet* ds;
      TRowNode* row;
      bool other;
      ~Restore() {
        ds->readRow_ = row;
        ds->readingOtherRow_ = other;
        ds->InvalidateCalc();
      }
    } restore{this, readRow_, readingOtherRow_};
    readRow_ = row;
    readingOtherRow_ = true;
    InvalidateCalc();
    return f();
  }
  void BuildSortKeys();
  void ChangeOrder(const AnsiString& fieldNames, const AnsiString& indexName);
  void Reposition(TRowNode* row);
  int FetchPacket(bool reset);
  Variant CallProvider(const AnsiString& method, std::vector<Variant>& args);
  void RefreshAll();
  TCustomClientDataSet* ReconcileTarget(const TRowNode* row);

  std::shared_ptr<TRowStore> store_;
  const TRecordLayout* layout_ = nullptr;
  int nestedSlot_ = -1;
  TCustomClientDataSet* cloneMaster_ = nullptr;  // the master of a cloned nested dataset
  TCustomClientDataSet* cloneSource_ = nullptr;  // set while a clone opens
  TRowView view_;
  TRowList* viewList_ = nullptr;
  int cur_ = -1;
  bool dirty_ = true;            // view_ must be rebuilt before use
  TRowNode* keepRow_ = nullptr;  // the current row to find again after a rebuild
  int keepIndex_ = -1;
  TRowNode* movingRow_ = nullptr;  // the current row between RowChanging and RowChanged
  int movingIndex_ = -1;
  TRowNode* pending_ = nullptr;
  TRowNode* editRow_ = nullptr;
  TRowNode* readRow_ = nullptr;  // the row fields read while filtering
  // Where the cells of the row read last start (ReadCells of one field),
  // good while that row, the layout and the store's values epoch are as
  // they were then.
  TCellIndex cellIndex_;
  const TRowNode* cellIndexRow_ = nullptr;
  const TRecordLayout* cellIndexLayout_ = nullptr;
  std::uint64_t cellIndexEpoch_ = 0;
  inline static std::atomic<std::uint64_t> moveClock_{0}, lastMasterMove_{0};
  std::uint64_t lastMove_ = 0;  // the clock's reading at this cursor's last move
  // Set once MasterCursor gave this cursor as some cursor's master (before
  // anything was found from its current row).
  bool isMaster_ = false;
  // CurrentRow's last answer, good while neither this cursor nor a master
  // moved since and the master's being open is as it was then.
  bool currentKept_ = false;
  std::uint64_t currentStamp_ = 0;
  TRowNode* currentRow_ = nullptr;
  TCustomClientDataSet* currentMaster_ = nullptr;
  bool currentMasterActive_ = false;
  // That the view shows the list ParentList gives, found so while no master
  // moved since and the master's being open is as it was then.
  bool viewKept_ = false;
  std::uint64_t viewStamp_ = 0;
  TCustomClientDataSet* viewMaster_ = nullptr;
  bool viewMasterActive_ = false;
  std::shared_ptr<const TFilterExpression> filterExpr_;
  // The field of each name the filter reads, found when it was set (while
  // the fields stay those of filterFieldsVersion_).
  std::vector<TField*> filterFields_;
  std::uint64_t filterFieldsVersion_ = 0;
  class TFilterFields;
  // The field the filter reads at slot (found again by name when the
  // fields changed or it was renamed since).
  TField* FilterField(std::size_t slot) const;
  std::vector<TSortKey> sortKeys_;
  AnsiString indexFieldNames_;
  AnsiString indexName_;
  TIndexDefs indexDefs_;
  TParams params_;
  TCustomRemoteServer* remoteServer_ = nullptr;
  Variant pendingData_;
  std::shared_ptr<TRowStore> pendingStore_;
  bool allFetched_ = true;
  bool fetching_ = false;
  Variant ownerData_;
  std::unique_ptr<TMasterLink> masterLink_;
  AnsiString masterFields_;
  bool masterRange_ = false;  // a detail range limits the view
  bool masterEmpty_ = false;  // the master has no current row
  std::vector<Variant> masterValues_;
};

class TClientDataSet : public TCustomClientDataSet {
  VCL_CLASS(TClientDataSet, TCustomClientDataSet)
  explicit TClientDataSet(TComponent* AOwner) : TCustomClientDataSet(AOwner) {}
};

}  // namespace vcl
