// The rows of a client dataset and its change log, shared by every cursor
// over them (the dataset, its nested datasets and its clones).
//
// In a data packet a row is one byte block (TRowData) laid out by its
// level's TRecordLayout:
//   null flags (one bit per column) | fixed-size values | end offsets of the
//   variable-size values (u32 each) | the variable-size bytes
// Integers and floats are little-endian. In memory a row keeps only what
// its cells hold (TRowValues): null and empty cells cost one bit each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/rtl/Variant.h"

namespace vcl {

enum class TStorage : std::uint8_t {
  Int16,
  Int32,
  Int64,
  Double,
  Currency,
  Bool,
  Date,
  Ansi,
  Wide,
  Bytes,
  Nested
};

// Column flags as packets carry them.
constexpr Byte cfRequired = 1;
constexpr Byte cfReadOnly = 2;
constexpr Byte cfKey = 4;
constexpr Byte cfHidden = 8;

struct TRecordLayout;

struct TColumn {
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  Integer Size = 0;
  Byte Flags = 0;
  TStorage Storage = TStorage::Int32;
  std::uint32_t Slot = 0;  // offset in the fixed part, index among the variable or nested columns
  std::shared_ptr<TRecordLayout> Nested;  // the rows of a dataset column
};

struct TRecordLayout {
  std::vector<TColumn> Columns;
  std::uint32_t NullBytes = 0;
  std::uint32_t FixedSize = 0;
  std::uint32_t VarCount = 0;
  std::uint32_t NestedCount = 0;
  std::vector<Byte> Widths;  // per column: the fixed width, 0 for variable-size and nested columns

  // Adds a column; call Finish when all are added.
  TColumn& Add(const AnsiString& name, TFieldType type, Integer size, Byte flags = 0);
  // Computes the slots; raises EDatabaseError for an unsupported type or a
  // duplicate name.
  void Finish();
  int IndexOf(std::string_view name) const;  // -1 when absent (case-insensitive)
  std::uint32_t HeaderSize() const { return NullBytes + FixedSize + 4 * VarCount; }
  bool SameShape(const TRecordLayout& other) const;
};

TStorage StorageOf(TFieldType type);
// The width of a fixed-size value, 0 for variable-size and nested storage.
std::uint32_t FixedWidth(TStorage s);
// The value of a fixed-size cell at slot, and of a variable-size cell's bytes.
Variant DecodeCell(const TColumn& column, const Byte* slot);
Variant DecodeCell(const TColumn& column, std::string_view bytes);

// One row's byte block.
class TRowData {
 public:
  TRowData() = default;
  TRowData(const TRowData& other) { *this = other; }
  TRowData& operator=(const TRowData& other);
  TRowData(TRowData&&) noexcept = default;
  TRowData& operator=(TRowData&&) noexcept = default;

  // Encodes values (one per column; nested columns ignored). Values convert
  // to the column's type; a value that does not convert raises.
  static TRowData Build(const TRecordLayout& layout, const std::vector<Variant>& values);
  // Copies bytes after checking them against the layout; raises
  // EDatabaseError naming the fault when they do not fit.
  static TRowData FromBytes(const TRecordLayout& layout, std::string_view bytes);
  // Raises as FromBytes does, without copying.
  static void Check(const TRecordLayout& layout, std::string_view bytes);

  bool Empty() const { return size_ == 0; }
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
  std::uint32_t Size() const { return size_; }

  bool IsNull(const TRecordLayout& layout, int column) const;
  Variant Get(const TRecordLayout& layout, int column) const;
  // values[i] = Get(layout, columns[i]) (Null for a column below 0), in one
  // walk over the stored cells.
  void GetMany(const TRecordLayout& layout, const int* columns, std::size_t n, Variant* values) const;
  // All values, in column order (nested columns Empty).
  void Unpack(const TRecordLayout& layout, std::vector<Variant>& values) const;
  // Byte-wise equality of one column's value in two rows of one layout.
  bool SameValue(const TRecordLayout& layout, int column, const TRowData& other) const;

 private:
  std::unique_ptr<Byte[]> data_;
  std::uint32_t size_ = 0;
};

// Where the stored cells of one row start, as far as a walk over them went:
// reads of several cells of a row walk its cells once (TRowValues::GetCell).
// Its keeper empties it whenever the row's values may have changed.
struct TCellIndex {
  void Reset() { Data = nullptr; }
  const Byte* Data = nullptr;   // the row's bytes the index is of
  int Walked = 0;               // the columns before this one are in At
  const Byte* Next = nullptr;   // where the cell of column Walked starts when stored
  std::vector<const Byte*> At;  // per column walked: its cell's start, nullptr when not stored
};

// One row's values in memory:
//   size:u32 | null flags | stored flags (one bit per column each) | the
//   stored values in column order
// A cell is stored when it is not null and not an empty text: a fixed-size
// value takes its width, a variable-size one a length (LEB128) and its
// bytes. A default-constructed row is all null.
class TRowValues {
 public:
  TRowValues() = default;
  TRowValues(const TRowValues& other) { *this = other; }
  TRowValues& operator=(const TRowValues& other);
  TRowValues(TRowValues&&) noexcept = default;
  TRowValues& operator=(TRowValues&&) noexcept = default;

  // As TRowData::Build.
  static TRowValues Build(const TRecordLayout& layout, const std::vector<Variant>& values);
  // From a packet's block, checked as TRowData::FromBytes checks it.
  static TRowValues FromBlock(const TRecordLayout& layout, std::string_view block);
  // The packet's block of the values.
  std::string Block(const TRecordLayout& layout) const;

  bool Empty() const { return !data_; }
  std::uint32_t Size() const;  // bytes held

  bool IsNull(const TRecordLayout& layout, int column) const;
  Variant Get(const TRecordLayout& layout, int column) const;
  // values[i] = Get(layout, columns[i]) (Null for a column below 0), in one
  // walk over the stored cells.
  void GetMany(const TRecordLayout& layout, const int* columns, std::size_t n, Variant* values) const;
  // cells[i] as TDataSet::GetFieldCells describes them for columns[i] (Null
  // for a column below 0), in one walk; texts point into the row.
  void GetCells(const TRecordLayout& layout, const int* columns, std::size_t n, TCellValue* cells) const;
  // GetCells of one column, finding its cell through index (kept for this
  // row's values, or made afresh when it is of other bytes).
  void GetCell(const TRecordLayout& layout, int column, TCellValue& cell, TCellIndex& index) const;
  void Unpack(const TRecordLayout& layout, std::vector<Variant>& values) const;
  bool SameValue(const TRecordLayout& layout, int column, const TRowValues& other) const;
  // SameValue of every column, in one walk over both rows' cells.
  bool SameValues(const TRecordLayout& layout, const TRowValues& other) const;

 private:
  static TRowValues FromTrustedBlock(const TRecordLayout& layout, std::string_view block);
  bool Stored(const TRecordLayout& layout, int column) const;
  // The stored bytes of a column (empty when not stored).
  std::string_view Cell(const TRecordLayout& layout, int column) const;
  // Where a stored column's cell starts (its length first for a
  // variable-size one).
  const Byte* CellStart(const TRecordLayout& layout, int column) const;
  // The cell of a column (Null below 0) whose stored bytes start at p
  // (nullptr when not stored).
  void CellValue(const TRecordLayout& layout, int column, const Byte* p, TCellValue& cell) const;
  std::unique_ptr<Byte[]> data_;
};

struct TRowNode;
using TRowList = std::vector<std::unique_ptr<TRowNode>>;

struct TRowNode {
  TRowNode() = default;
  TRowNode(const TRowNode&) = delete;
  TRowNode& operator=(const TRowNode&) = delete;
  ~TRowNode();
  // Gives the row one (empty) list per nested column.
  void MakeDetails(std::uint32_t count);

  TRowValues Cur;
  TRowValues Orig;              // the values before the first change, for a modified row
  TRowList* Details = nullptr;  // one list per nested column (DetailCount)
  TRowNode* Parent = nullptr;
  const TRecordLayout* Layout = nullptr;  // the layout of the row's level
  std::uint64_t Seq = 0;                  // rises along the row's list: the list's order without a search
  std::uint32_t Id = 0;
  std::uint32_t LastLog = 0;  // 1 + the index of the row's latest change log entry, 0 for none
  // The code of the reconcile error of the row's last failed update (0 for
  // none); handed to the next reconcile error of the row as its previous one.
  Integer LastErrorCode = 0;
  TUpdateStatus Status : 8 = usUnmodified;  // a byte: the row stays within 72 bytes
  bool Pending : 1 = false;                 // inserted by a cursor that has not posted it yet
  // Gone from the rows (an unsaved insert deleted or undone): no cursor
  // shows it and no packet carries it; it is freed with the next sweep.
  bool Vanished : 1 = false;
  std::uint16_t DetailCount = 0;
  // The level's list this row is in (its parent's detail list or the top list).
  TRowList* Owner = nullptr;
};

// A cursor that keeps a view of a store's rows up to date. The store calls
// RowChanging before and RowChanged after a row's values or status change,
// RowAdded when a row joins a list, RowFreeing before a row (and each row
// under it) is freed, and RowsReset before a change of many rows at once.
class TRowListener {
 public:
  virtual void RowAdded(TRowNode* row) = 0;
  virtual void RowChanging(TRowNode* row) = 0;
  virtual void RowChanged(TRowNode* row) = 0;
  virtual void RowFreeing(TRowNode* row) = 0;
  virtual void RowsReset() = 0;

 protected:
  ~TRowListener() = default;
};

// The rows of the top level, the nested layouts under them, and the change
// log of every level.
class TRowStore {
 public:
  explicit TRowStore(std::shared_ptr<TRecordLayout> layout);
  ~TRowStore();

  void AddListener(TRowListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(TRowListener* listener) { std::erase(listeners_, listener); }

  // Rises whenever a row's values may change or a row may be freed: a row's
  // bytes read at one value are still its bytes while the value stays.
  std::uint64_t ValuesEpoch() const { return valuesEpoch_; }

  // Puts a new row at the end of a list no cursor shows yet (a packet being read).
  static TRowNode* PushLoaded(TRowList& list, std::unique_ptr<TRowNode> row);
  // The index of row in its list (rows keep their list's order in Seq).
  static std::size_t PositionOf(const TRowList& list, const TRowNode* row);

  const std::shared_ptr<TRecordLayout>& Layout() const { return layout_; }
  TRowList& Top() { return top_; }

  // A new row (not yet in any list) with the given values.
  std::unique_ptr<TRowNode> NewRow(const TRecordLayout& layout, TRowValues data, TRowNode* parent);
  // Appends packet rows to a list (no change log entry).
  TRowNode* AppendLoaded(TRowList& list, std::unique_ptr<TRowNode> row);

  // Changes, each logged. Insert places row in list before position (or at
  // the end) as pending; PostInsert logs it. Modify replaces the values.
  // Delete deletes the row and every row under it; a row inserted since the
  // last merge vanishes together with its log entries.
  TRowNode* InsertPending(TRowList& list, std::size_t position, std::unique_ptr<TRowNode> row);
  void PostInsert(TRowNode* row, TRowValues data);
  void DiscardPending(TRowNode* row);
  void Modify(TRowNode* row, TRowValues data);
  void Delete(TRowNode* row);

  int ChangeCount() const;
  void CancelUpdates();
  bool UndoLastChange();
  void MergeChangeLog();
  // Reverts every change of one row (raCancel of a reconcile error).
  void RevertRow(TRowNode* row);
  bool HasChanges() const { return log_.size() > dropped_; }

  // Tells every cursor that the rows changed in ways they must read again.
  void Touch();

  // Values of internally calculated fields, kept outside the row blocks.
  std::vector<Variant>& InternalCalc(const TRowNode* row, std::size_t count);
  void ClearInternalCalc() { internalCalc_.clear(); }

  // Bytes held by rows, for memory accounting.
  std::size_t MemoryUsed() const;

 private:
  enum class TOp : Byte { Insert, Modify, Delete };
  struct TChange {
    TRowNode* Row;
    TOp Op;
    TUpdateStatus PrevStatus;
    TRowValues PrevCur;
    std::uint32_t Group;
    std::uint32_t PrevOfRow = 0;  // the row's entry before this one, as TRowNode::LastLog
  };
  void Purge(TRowNode* row);   // drops log entries of row and the rows under it
  void Remove(TRowNode* row);  // the row vanishes: the cursors forget it, a sweep frees it
  // Frees the vanished rows, one pass per list that holds some; with
  // whenMany only once there are many.
  void Sweep(bool whenMany = false);
  void Undo(TChange& change);
  void DeleteTree(TRowNode* row, std::uint32_t group);
  void Log(TChange change);
  // Takes the last entry off the log; false for a dropped one.
  bool PopLast(TChange& change);
  // Drops the entries of rows that vanish; the log is compacted once most
  // of it is dropped (never while entries are being undone).
  void CompactLog();
  // Tells every listener (a failing one does not keep the others from
  // hearing), then raises the first failure.
  template <class F>
  void Notify(F f) {
    ++valuesEpoch_;
    std::exception_ptr error;
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      try {
        f(listeners_[i]);
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    if (error) std::rethrow_exception(error);
  }

  std::shared_ptr<TRecordLayout> layout_;
  TRowList top_;
  std::vector<TChange> log_;  // entries of vanished rows stay as dropped ones (Row null)
  std::size_t dropped_ = 0;
  std::vector<TRowNode*> vanished_;
  std::size_t sweptRows_ = 0;  // rows the last sweep passed over
  std::uint32_t nextId_ = 1;
  std::uint32_t group_ = 0;
  int changedRows_ = 0;  // rows with log entries
  std::vector<TRowListener*> listeners_;
  std::uint64_t valuesEpoch_ = 0;
  std::unordered_map<const TRowNode*, std::vector<Variant>> internalCalc_;
};

}  // namespace vcl
