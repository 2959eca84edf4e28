/*
 * Stores dataset rows as compact byte blocks and logs the changes made to them, so that these can
 * be undone, merged or counted. A finished layout says where a column lies in the block; Build and
 * Check follow it, and Get reads a cell back through it. Rows stay ordered in their list by an
 * ascending Seq, and edits append to one log whose entries are chained per row. Dropping an
 * unsaved row takes three steps: Purge kills its log entries, Remove tells the listeners and marks
 * it vanished, and Sweep frees it later, so row pointers stay usable in between.
 */
#include "platform/db/RecordStore.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

std::uint32_t FixedWidth(TStorage s) {
  switch (s) {
    case TStorage::Int16:
      return 2;
    case TStorage::Int32:
      return 4;
    case TStorage::Int64:
    case TStorage::Double:
    case TStorage::Currency:
    case TStorage::Date:
      return 8;
    case TStorage::Bool:
      return 1;
    // Zero marks storage without a fixed slot, which is how Get recognises a variable-size column.
    default:
      return 0;
  }
}

namespace {

bool IsVar(TStorage s) { return s == TStorage::Ansi || s == TStorage::Wide || s == TStorage::Bytes; }

template <class T>
T Load(const Byte* p) {
  // Slots are packed without padding, so an Int32 after a Bool can start at offset 1; copying the
  // bytes avoids a misaligned access.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(Byte* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

TStorage StorageOf(TFieldType type) {
  switch (type) {
    case ftSmallint:
    // Signed and unsigned 16-bit fields share one storage, so whoever reads the slot must look at
    // DataType to tell them apart.
    case ftWord:
      return TStorage::Int16;
    case ftInteger:
    case ftAutoInc:
      return TStorage::Int32;
    case ftLargeint:
      return TStorage::Int64;
    case ftFloat:
      return TStorage::Double;
    case ftCurrency:
    case ftBCD:
      return TStorage::Currency;
    case ftBoolean:
      return TStorage::Bool;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return TStorage::Date;
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
      return TStorage::Ansi;
    case ftWideString:
      return TStorage::Wide;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
      return TStorage::Bytes;
    case ftDataSet:
      return TStorage::Nested;
    default:
      throw EDatabaseError(AnsiString("Field type not supported: ") + FieldTypeName(type));
  }
}

TColumn& TRecordLayout::Add(const AnsiString& name, TFieldType type, Integer size, Byte flags) {
  TColumn c;
  c.Name = name;
  c.DataType = type;
  c.Size = size;
  c.Flags = flags;
  c.Storage = StorageOf(type);
  Columns.push_back(std::move(c));
  return Columns.back();
}

// Must run after the last Add, since it hands out the slots. Slot means a byte offset for a fixed
// column, a running index for a variable one and an index into the row's Details for a nested one.
// For Int32, Ansi, Bool the slots are 0, 0 and 4, FixedSize is 5 and NullBytes is 1. The counters
// restart at zero, so it may run again after more columns are added.
void TRecordLayout::Finish() {
  NullBytes = std::uint32_t((Columns.size() + 7) / 8);
  FixedSize = VarCount = NestedCount = 0;
  Widths.assign(Columns.size(), 0);
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    TColumn& c = Columns[i];
    if (c.Name.empty()) throw EDatabaseError("Field name missing");
    // Names are compared as IndexOf compares them, without regard to case; otherwise the second of
    // two such columns could not be found by name.
    for (std::size_t j = 0; j < i; ++j)
      if (SameText(Columns[j].Name, c.Name)) throw EDatabaseError("Duplicate field name '" + c.Name + "'");
    if (c.Storage == TStorage::Nested) {
      if (!c.Nested) throw EDatabaseError("Dataset field '" + c.Name + "' has no field definitions");
      c.Slot = NestedCount++;
    } else if (IsVar(c.Storage)) {
      c.Slot = VarCount++;
    } else {
      c.Slot = FixedSize;
      Widths[i] = Byte(FixedWidth(c.Storage));
      FixedSize += FixedWidth(c.Storage);
    }
  }
}

int TRecordLayout::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < Columns.size(); ++i)
    if (SameText(Columns[i].Name, name)) return int(i);
  return -1;
}

// Column order matters, while Flags are left out of the comparison. Nested layouts are compared
// recursively.
bool TRecordLayout::SameShape(const TRecordLayout& o) const {
  if (Columns.size() != o.Columns.size()) return false;
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    const TColumn &a = Columns[i], &b = o.Columns[i];
    if (!SameText(a.Name, b.Name) || a.DataType != b.DataType || a.Size != b.Size) return false;
    if (a.Nested && !a.Nested->SameShape(*b.Nested)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

TRowData& TRowData::operator=(const TRowData& other) {
  if (this == &other) return *this;
  if (other.size_ == 0) {
    data_.reset();
    size_ = 0;
    return *this;
  }
  // The new block is allocated before the old one is released, so a failed allocation leaves the
  // row unchanged.
  data_ = std::make_unique_for_overwrite<Byte[]>(other.size_);
  std::memcpy(data_.get(), other.data_.get(), other.size_);
  size_ = other.size_;
  return *this;
}

// Lays a record out as null bits, fixed slots, one 32-bit end offset per variable column and then
// the variable bytes. Check expects this same form. Nested columns are skipped, as their rows live
// in the row node.
TRowData TRowData::Build(const TRecordLayout& layout, const std::vector<Variant>& values) {
  // Encode the variable-size values first to know the block's size.
  std::vector<std::string> vars(layout.VarCount);
  std::vector<bool> nulls(layout.Columns.size());
  std::size_t varTotal = 0;
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    const Variant empty;
    // A values vector shorter than the layout is allowed; the columns it lacks become null.
    const Variant& v = i < values.size() ? values[i] : empty;
    if (c.Storage == TStorage::Nested) continue;
    nulls[i] = v.IsNull() || v.IsEmpty();
    if (nulls[i] || !IsVar(c.Storage)) continue;
    std::string& out = vars[c.Slot];
    if (c.Storage == TStorage::Wide) {
      WideString w = v.AsWideString();
      // Wide text is stored as its raw 2-byte units, so its length in bytes is even, which Check
      // insists on.
      out.assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    } else {
      out = v.AsString();
    }
    varTotal += out.size();
  }
  std::size_t total = layout.HeaderSize() + varTotal;
  // The size is kept in 32 bits, so the limit has to be tested before the narrowing cast.
  if (total > 0xFFFFFFF0u) throw EDatabaseError("Record too large");
  TRowData r;
  r.size_ = std::uint32_t(total);
  // This allocation zeroes the block. The loop below sets null bits but clears none, and it leaves
  // the slots of null columns untouched.
  r.data_ = std::make_unique<Byte[]>(total);
  Byte* p = r.data_.get();
  Byte* fixed = p + layout.NullBytes;
  Byte* offsets = fixed + layout.FixedSize;
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    if (c.Storage == TStorage::Nested) continue;
    if (nulls[i]) {
      // Column 10, for example, is bit 2 of byte 1.
      p[i / 8] |= Byte(1u << (i % 8));
      continue;
    }
    const Variant& v = values[i];
    Byte* slot = fixed + c.Slot;
    switch (c.Storage) {
      case TStorage::Int16: {
        Integer n = v.AsInteger();
        // The slot holds 16 bits, so the range is tested before the cast would cut the value.
        // 40000 fits an ftWord field but is refused for ftSmallint.
        if (c.DataType == ftWord ? (n < 0 || n > 65535) : (n < -32768 || n > 32767))
          throw EDatabaseError("Value " + IntToStr(n) + " out of range for field '" + c.Name + "'");
        Store<std::uint16_t>(slot, std::uint16_t(n));
        break;
      }
      case TStorage::Int32:
        Store<std::int32_t>(slot, v.AsInteger());
        break;
      case TStorage::Int64:
        Store<std::int64_t>(slot, v.AsInt64());
        break;
      case TStorage::Double:
        Store<double>(slot, v.AsDouble());
        break;
      case TStorage::Date:
        Store<double>(slot, v.AsDateTime());
        break;
      case TStorage::Currency:
        Store<std::int64_t>(slot, v.AsCurrency().Scaled());
        break;
      case TStorage::Bool:
        *slot = v.AsBoolean() ? 1 : 0;
        break;
      default:
        break;
    }
  }
  std::uint32_t end = 0;
  Byte* varData = p + layout.HeaderSize();
  for (std::uint32_t k = 0; k < layout.VarCount; ++k) {
    std::memcpy(varData + end, vars[k].data(), vars[k].size());
    end += std::uint32_t(vars[k].size());
    // Offsets are ends, counted from the start of the variable data. The texts "ab", null and
    // "cde" give 2, 2 and 5; a null column has no bytes and repeats the end before it.
    Store<std::uint32_t>(offsets + 4 * k, end);
  }
  return r;
}

TRowData TRowData::FromBytes(const TRecordLayout& layout, std::string_view bytes) {
  // The bytes are copied as they are, so the check has to come first: Get reads offsets and
  // lengths without testing them.
  Check(layout, bytes);
  TRowData r;
  r.size_ = std::uint32_t(bytes.size());
  r.data_ = std::make_unique_for_overwrite<Byte[]>(bytes.size());
  std::memcpy(r.data_.get(), bytes.data(), bytes.size());
  return r;
}

void TRowData::Check(const TRecordLayout& layout, std::string_view bytes) {
  const std::size_t header = layout.HeaderSize();
  // This comes before any read of the null bits, slots or offsets, which all lie within the
  // header.
  if (bytes.size() < header) throw EDatabaseError("Corrupt data packet: record shorter than its fields");
  const Byte* p = reinterpret_cast<const Byte*>(bytes.data());
  const Byte* fixed = p + layout.NullBytes;
  const Byte* offsets = fixed + layout.FixedSize;
  std::uint32_t prev = 0;
  for (std::uint32_t k = 0; k < layout.VarCount; ++k) {
    std::uint32_t end = Load<std::uint32_t>(offsets + 4 * k);
    // Ends may repeat but not fall, and none may pass the data. This keeps the subtraction end -
    // start in Get from wrapping around.
    if (end < prev || end > bytes.size() - header)
      throw EDatabaseError("Corrupt data packet: value offsets out of range");
    prev = end;
  }
  // The last end must use up the data exactly, so trailing bytes are refused. Without variable
  // columns prev stays 0 and the record must be just the header.
  if (prev != bytes.size() - header) throw EDatabaseError("Corrupt data packet: record length mismatch");
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    bool null = (p[i / 8] >> (i % 8)) & 1;
    if (c.Storage == TStorage::Nested || null) continue;
    if (c.Storage == TStorage::Bool && fixed[c.Slot] > 1)
      throw EDatabaseError("Corrupt data packet: bad Boolean in field '" + c.Name + "'");
    if (IsVar(c.Storage)) {
      std::uint32_t start = c.Slot == 0 ? 0 : Load<std::uint32_t>(offsets + 4 * (c.Slot - 1));
      std::uint32_t len = Load<std::uint32_t>(offsets + 4 * c.Slot) - start;
      if (c.Storage == TStorage::Wide && len % 2 != 0)
        throw EDatabaseError("Corrupt data packet: odd wide text in field '" + c.Name + "'");
      // Size limits plain text when it is positive; memo fields are exempt.
      if (c.Storage == TStorage::Ansi && c.DataType != ftMemo && c.DataType != ftFmtMemo && c.Size > 0 &&
          len > std::uint32_t(c.Size))
        throw EDatabaseError("Corrupt data packet: value longer than field '" + c.Name + "'");
    }
  }
}

bool TRowData::IsNull(const TRecordLayout& layout, int column) const {
  // A row without a block reads as null in all columns; this also keeps callers from touching the
  // missing memory.
  if (size_ == 0) return true;
  return (data_[std::size_t(column) / 8] >> (column % 8)) & 1;
}

Variant TRowData::Get(const TRecordLayout& layout, int column) const {
  const TColumn& c = layout.Columns[std::size_t(column)];
  // Empty, not Null, stands for a nested column, whose content is in the row's Details.
  if (c.Storage == TStorage::Nested) return Variant();
  if (IsNull(layout, column)) return Null();
  const Byte* p = data_.get();
  if (FixedWidth(c.Storage) > 0) return DecodeCell(c, p + layout.NullBytes + c.Slot);
  const Byte* offsets = p + layout.NullBytes + layout.FixedSize;
  // A value starts where the previous variable column ends, and the first one at 0. With ends 2, 2
  // and 5, slot 2 covers bytes 2 to 5, end excluded.
  std::uint32_t start = c.Slot == 0 ? 0 : Load<std::uint32_t>(offsets + 4 * (c.Slot - 1));
  std::uint32_t end = Load<std::uint32_t>(offsets + 4 * c.Slot);
  return DecodeCell(c, {reinterpret_cast<const char*>(p + layout.HeaderSize() + start), end - start});
}

Variant DecodeCell(const TColumn& c, const Byte* slot) {
  switch (c.Storage) {
    case TStorage::Int16:
      // The same 16 bits mean 40000 as ftWord and -25536 as ftSmallint.
      if (c.DataType == ftWord) return Variant(static_cast<unsigned short>(Load<std::uint16_t>(slot)));
      return Variant(static_cast<short>(Load<std::int16_t>(slot)));
    case TStorage::Int32:
      return Variant(int(Load<std::int32_t>(slot)));
    case TStorage::Int64:
      return Variant(static_cast<long long>(Load<std::int64_t>(slot)));
    case TStorage::Double:
      return Variant(Load<double>(slot));
    case TStorage::Date:
      return Variant::FromDateTime(Load<double>(slot));
    case TStorage::Currency:
      return Variant(Currency::FromScaled(Load<std::int64_t>(slot)));
    case TStorage::Bool:
      return Variant(*slot != 0);
    default:
      return Variant();
  }
}

Variant DecodeCell(const TColumn& c, std::string_view bytes) {
  if (c.Storage == TStorage::Wide) {
    WideString w(bytes.size() / 2, u'\0');
    if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return Variant(std::move(w));
  }
  // Plain text and binary values both come back as an AnsiString holding the exact bytes.
  return Variant(AnsiString(bytes));
}

void TRowData::Unpack(const TRecordLayout& layout, std::vector<Variant>& values) const {
  values.resize(layout.Columns.size());
  for (std::size_t i = 0; i < layout.Columns.size(); ++i)
    values[i] = size_ == 0 ? (layout.Columns[i].Storage == TStorage::Nested ? Variant() : Null())
                           : Get(layout, int(i));
}

// Both rows must use this layout. Cells are compared as stored bytes without decoding, so doubles
// match by bit pattern: 0.0 and -0.0 count as different. Two nulls are equal.
bool TRowData::SameValue(const TRecordLayout& layout, int column, const TRowData& other) const {
  bool n1 = IsNull(layout, column), n2 = other.IsNull(layout, column);
  if (n1 || n2) return n1 == n2;
  const TColumn& c = layout.Columns[std::size_t(column)];
  // Changes in the rows below are not seen here.
  if (c.Storage == TStorage::Nested) return true;
  if (!IsVar(c.Storage)) {
    std::uint32_t w = FixedWidth(c.Storage);
    std::uint32_t off = layout.NullBytes + c.Slot;
    return std::memcmp(data_.get() + off, other.data_.get() + off, w) == 0;
  }
  auto span = [&](const TRowData& r) {
    const Byte* offsets = r.data_.get() + layout.NullBytes + layout.FixedSize;
    std::uint32_t start = c.Slot == 0 ? 0 : Load<std::uint32_t>(offsets + 4 * (c.Slot - 1));
    std::uint32_t end = Load<std::uint32_t>(offsets + 4 * c.Slot);
    return std::string_view(reinterpret_cast<const char*>(r.data_.get() + layout.HeaderSize() + start),
                            end - start);
  };
  return span(*this) == span(other);
}

// ---------------------------------------------------------------------------

TRowStore::TRowStore(std::shared_ptr<TRecordLayout> layout) : layout_(std::move(layout)) {}

TRowStore::~TRowStore() = default;

namespace {

// The gap between neighbouring rows' Seq: rows inserted between two rows
// halve it, and a list without a gap is numbered again.
constexpr std::uint64_t kSeqStep = std::uint64_t(1) << 32;

// Gives the rows 1, 2, 3 and so on times the step, which restores the full gap before each row,
// the first included.
void Renumber(TRowList& list) {
  std::uint64_t seq = 0;
  for (auto& r : list) r->Seq = seq += kSeqStep;
}

}  // namespace

// The lists are allocated without an array's count header: the row keeps
// their count.
void TRowNode::MakeDetails(std::uint32_t count) {
  // DetailCount has 16 bits, and the destructor needs the exact count to destroy and deallocate
  // the lists.
  if (count > 0xFFFF) throw EDatabaseError("Too many dataset fields");
  Details = std::allocator<TRowList>().allocate(count);
  for (std::uint32_t k = 0; k < count; ++k) new (&Details[k]) TRowList();
  DetailCount = std::uint16_t(count);
}

TRowNode::~TRowNode() {
  if (Details == nullptr) return;
  for (std::uint16_t k = 0; k < DetailCount; ++k) Details[k].~TRowList();
  std::allocator<TRowList>().deallocate(Details, DetailCount);
}

// The row belongs to no list yet; PushLoaded or InsertPending sets Owner and Seq. It keeps a
// pointer to the layout, which therefore has to outlive it.
std::unique_ptr<TRowNode> TRowStore::NewRow(const TRecordLayout& layout, TRowValues data, TRowNode* parent) {
  auto row = std::make_unique<TRowNode>();
  row->Cur = std::move(data);
  row->Parent = parent;
  row->Layout = &layout;
  row->Id = nextId_++;
  if (layout.NestedCount > 0) row->MakeDetails(layout.NestedCount);
  return row;
}

// Adds a row at the end without a log entry or a notice to listeners; AppendLoaded does the same
// and sends the notice.
TRowNode* TRowStore::PushLoaded(TRowList& list, std::unique_ptr<TRowNode> row) {
  row->Owner = &list;
  row->Seq = list.empty() ? kSeqStep : list.back()->Seq + kSeqStep;
  list.push_back(std::move(row));
  return list.back().get();
}

// Binary search by Seq, which requires the list to be strictly ascending. A row not in the list
// gives list.size().
std::size_t TRowStore::PositionOf(const TRowList& list, const TRowNode* row) {
  auto it =
      std::lower_bound(list.begin(), list.end(), row->Seq,
                       [](const std::unique_ptr<TRowNode>& r, std::uint64_t seq) { return r->Seq < seq; });
  return it != list.end() && it->get() == row ? std::size_t(it - list.begin()) : list.size();
}

TRowNode* TRowStore::AppendLoaded(TRowList& list, std::unique_ptr<TRowNode> row) {
  TRowNode* r = PushLoaded(list, std::move(row));
  Notify([r](TRowListener* l) { l->RowAdded(r); });
  return r;
}

// Places a new row that is not yet posted. It is neither logged nor announced here; PostInsert
// does both, and DiscardPending gives the row up. A position past the end means the end.
TRowNode* TRowStore::InsertPending(TRowList& list, std::size_t position, std::unique_ptr<TRowNode> row) {
  row->Owner = &list;
  row->Pending = true;
  row->Status = usInserted;
  position = std::min(position, list.size());
  TRowNode* r = row.get();
  std::uint64_t before = position == 0 ? 0 : list[position - 1]->Seq;
  std::uint64_t after = position == list.size() ? before + 2 * kSeqStep : list[position]->Seq;
  list.insert(list.begin() + std::ptrdiff_t(position), std::move(row));
  // The new row takes the middle of the gap: between 1 and 2 steps it gets 1.5 steps. Inserting
  // against the same neighbour halves the gap each time, so from a full step the 33rd such insert
  // finds a gap of 1 and renumbers. The row is already in the list by then and gets its number
  // too.
  if (after - before >= 2)
    r->Seq = before + (after - before) / 2;
  else
    Renumber(list);  // the order stays, so the cursors' views stay sorted
  return r;
}

void TRowStore::Touch() {
  Notify([](TRowListener* l) { l->RowsReset(); });
}

// Appends an entry and links it to the row's previous one. LastLog and PrevOfRow are positions
// counted from 1, with 0 for none: a row with entries 3 and 7 has LastLog 7, entry 7 points to 3
// and entry 3 to 0. changedRows_ grows on a row's first entry alone.
void TRowStore::Log(TChange change) {
  TRowNode* row = change.Row;
  change.PrevOfRow = row->LastLog;
  if (row->LastLog == 0) ++changedRows_;
  log_.push_back(std::move(change));
  row->LastLog = std::uint32_t(log_.size());
}

// Requires a non-empty log. False means the entry was already dropped, so there is nothing to
// undo. For a live one the row's chain is shortened before the caller runs Undo.
bool TRowStore::PopLast(TChange& change) {
  change = std::move(log_.back());
  log_.pop_back();
  if (change.Row == nullptr) {
    --dropped_;
    return false;
  }
  // The last entry is its row's latest.
  change.Row->LastLog = change.PrevOfRow;
  if (change.PrevOfRow == 0) --changedRows_;
  return true;
}

void TRowStore::CompactLog() {
  // Compacts once 64 or more entries are dropped and they make up at least half of the log: 100 of
  // 150 qualify, 100 of 300 do not. This spreads the cost of the full pass over many drops.
  if (dropped_ < 64 || dropped_ * 2 < log_.size()) return;
  std::vector<TChange> live;
  live.reserve(log_.size() - dropped_);
  // LastLog still holds old positions, so it is cleared for all live rows before the second pass
  // rebuilds the chains in log order.
  for (TChange& c : log_)
    if (c.Row != nullptr) c.Row->LastLog = 0;
  for (TChange& c : log_) {
    if (c.Row == nullptr) continue;
    c.PrevOfRow = c.Row->LastLog;
    live.push_back(std::move(c));
    live.back().Row->LastLog = std::uint32_t(live.size());
  }
  log_.swap(live);
  dropped_ = 0;
}

void TRowStore::PostInsert(TRowNode* row, TRowValues data) {
  Notify([row](TRowListener* l) { l->RowChanging(row); });
  row->Cur = std::move(data);
  row->Pending = false;
  // A group of its own lets UndoLastChange take back this insert alone. There is no earlier value
  // to keep.
  Log({row, TOp::Insert, usInserted, {}, ++group_});
  Notify([row](TRowListener* l) { l->RowChanged(row); });
}

void TRowStore::DiscardPending(TRowNode* row) {
  // The pending row has no entry itself, but rows entered under it may have some.
  Purge(row);
  Remove(row);
  CompactLog();
  Sweep(true);
}

void TRowStore::Modify(TRowNode* row, TRowValues data) {
  Notify([row](TRowListener* l) { l->RowChanging(row); });
  // The entry copies Status and Cur, so it must be made before either changes; Cur is moved away
  // just below.
  Log({row, TOp::Modify, row->Status, row->Cur, ++group_});
  // Orig keeps the values from before the first change. Later edits leave it alone, and an
  // inserted row stays usInserted without an Orig.
  if (row->Status == usUnmodified) {
    row->Orig = std::move(row->Cur);
    row->Status = usModified;
  }
  row->Cur = std::move(data);
  Notify([row](TRowListener* l) { l->RowChanged(row); });
}

// Deletes the rows below first and then the row, all under one group, so that one undo restores
// the tree, parent before children. The rows remain in their lists with their values, marked
// usDeleted.
void TRowStore::DeleteTree(TRowNode* row, std::uint32_t group) {
  for (std::uint32_t k = 0; k < row->Layout->NestedCount; ++k) {
    TRowList& list = row->Details[k];
    for (std::size_t i = list.size(); i-- > 0;) {
      TRowNode* child = list[i].get();
      // A child deleted earlier keeps its older group, so undoing the parent's delete does not
      // bring it back.
      if (child->Status == usDeleted) continue;
      if (child->Status == usInserted) {
        Purge(child);
        // Remove leaves the list itself unchanged, so the index loop can go on.
        Remove(child);
      } else {
        DeleteTree(child, group);
      }
    }
  }
  Notify([row](TRowListener* l) { l->RowChanging(row); });
  Log({row, TOp::Delete, row->Status, {}, group});
  row->Status = usDeleted;
  Notify([row](TRowListener* l) { l->RowChanged(row); });
}

void TRowStore::Delete(TRowNode* row) {
  if (row->Status == usDeleted) return;
  if (row->Status == usInserted) {
    // Inserted and deleted before a save: nothing to send.
    Purge(row);
    Remove(row);
  } else {
    DeleteTree(row, ++group_);
  }
  // Both wait until the whole tree is done, because entry positions and row pointers are in use
  // until then.
  CompactLog();
  Sweep(true);
}

// Drops the log entries of a row and of the rows below it. An entry is emptied in place rather
// than erased, since erasing would shift the positions other rows' chains rely on; CompactLog
// clears the gaps.
void TRowStore::Purge(TRowNode* row) {
  // Each row's entries are found through their chain, not by a search.
  std::vector<TRowNode*> stack{row};
  while (!stack.empty()) {
    TRowNode* r = stack.back();
    stack.pop_back();
    if (r->LastLog != 0) --changedRows_;
    for (std::uint32_t i = r->LastLog; i != 0;) {
      TChange& c = log_[i - 1];
      i = c.PrevOfRow;
      c.Row = nullptr;
      c.PrevCur = TRowValues();
      ++dropped_;
    }
    r->LastLog = 0;
    for (std::uint32_t k = 0; k < r->Layout->NestedCount; ++k)
      for (auto& c : r->Details[k]) stack.push_back(c.get());
  }
}

// Announces the row and those below it while their memory still exists, but frees nothing. Just
// the top row is marked Vanished, as the others go with its lists. Live log entries for these rows
// must be gone beforehand.
void TRowStore::Remove(TRowNode* row) {
  std::vector<TRowNode*> stack{row};
  while (!stack.empty()) {
    TRowNode* r = stack.back();
    stack.pop_back();
    Notify([r](TRowListener* l) { l->RowFreeing(r); });
    // The cache is keyed by address, so an entry left behind could be taken up by a new row at the
    // same place.
    internalCalc_.erase(r);
    for (std::uint32_t k = 0; k < r->Layout->NestedCount; ++k)
      for (auto& c : r->Details[k]) stack.push_back(c.get());
  }
  row->Status = usDeleted;
  row->Vanished = true;
  vanished_.push_back(row);
}

// Frees vanished rows. With whenMany it waits until the number is worth a pass over the lists;
// without it the pass runs at once.
void TRowStore::Sweep(bool whenMany) {
  // Many: enough that the pass costs a few rows moved per vanished row.
  if (vanished_.empty()) return;
  // At least 1024, or an eighth of the rows last swept or of the first vanished row's list if
  // larger: a list of 80000 rows waits for 10000.
  std::size_t many = std::max({std::size_t(1024), sweptRows_ / 8, vanished_.front()->Owner->size() / 8});
  if (whenMany && vanished_.size() < many) return;
  ++valuesEpoch_;  // rows are freed
  // The lists of vanished rows that are not under another vanished row
  // (those go with it), found before anything is freed.
  std::unordered_set<TRowList*> lists;
  for (TRowNode* r : vanished_) {
    bool under = false;
    for (TRowNode* p = r->Parent; p != nullptr && !under; p = p->Parent) under = p->Vanished;
    // A list below another vanished row would be destroyed with that row, leaving a dangling
    // pointer in the set.
    if (!under) lists.insert(r->Owner);
  }
  vanished_.clear();
  sweptRows_ = 0;
  for (TRowList* list : lists) {
    sweptRows_ += list->size();
    std::erase_if(*list, [](const std::unique_ptr<TRowNode>& r) { return r->Vanished; });
  }
}

// Reverses one entry already taken from the log and its row's chain. A row's entries must be
// undone latest first, because each holds the state just before its own change.
void TRowStore::Undo(TChange& c) {
  ++valuesEpoch_;
  switch (c.Op) {
    case TOp::Insert:
      // When RevertRow undoes an insert, rows below may still have live entries, and these must
      // not outlast them.
      Purge(c.Row);
      Remove(c.Row);
      break;
    case TOp::Modify:
      c.Row->Cur = std::move(c.PrevCur);
      if (c.PrevStatus == usUnmodified) c.Row->Orig = TRowValues();
      c.Row->Status = c.PrevStatus;
      break;
    case TOp::Delete:
      // Deleting left Cur untouched, so the status is enough.
      c.Row->Status = c.PrevStatus;
      break;
  }
}

// Counts rows, not entries: a row modified three times counts once.
int TRowStore::ChangeCount() const { return changedRows_; }

bool TRowStore::UndoLastChange() {
  // Dropped entries at the end are cleared first, so that the group read below comes from a live
  // change.
  while (!log_.empty() && log_.back().Row == nullptr) {
    log_.pop_back();
    --dropped_;
  }
  if (log_.empty()) return false;
  Touch();
  std::uint32_t group = log_.back().Group;
  // Takes back one user step: deleting a row with two saved details logged three entries of one
  // group, and all three are undone here. Dropped entries in between are popped as well.
  while (!log_.empty() && (log_.back().Row == nullptr || log_.back().Group == group)) {
    TChange c;
    if (PopLast(c)) Undo(c);
  }
  Sweep(true);
  return true;
}

void TRowStore::CancelUpdates() {
  Touch();
  // Going backwards through the whole log undoes later changes before those they build on, and
  // leaves both counters at zero.
  while (!log_.empty()) {
    TChange c;
    if (PopLast(c)) Undo(c);
  }
  Sweep();
}

// Follows the row's own chain and leaves the entries of unrelated rows in place, so a change can
// be taken back out of log order.
void TRowStore::RevertRow(TRowNode* row) {
  Touch();
  // Undo this row's entries, latest first; an insert takes its rows with it.
  while (row->LastLog != 0) {
    TChange c = std::move(log_[row->LastLog - 1]);
    // The entry is emptied before Undo, so Purge does not meet it again and count it twice.
    log_[row->LastLog - 1].Row = nullptr;
    ++dropped_;
    row->LastLog = c.PrevOfRow;
    if (c.PrevOfRow == 0) --changedRows_;
    bool removed = c.Op == TOp::Insert;
    Undo(c);
    if (removed) break;
  }
  Sweep(true);
}

// Accepts the current state as the unmodified one: changed rows lose Orig, deleted rows are freed.
// A pending row has no entry and is left as it is.
void TRowStore::MergeChangeLog() {
  // Deleted rows are in no cursor's view: the views stay as they are.
  std::unordered_set<const TRowNode*> deleted;
  for (TChange& c : log_) {
    if (c.Row == nullptr) continue;
    c.Row->LastLog = 0;
    if (c.Row->Status == usDeleted) {
      deleted.insert(c.Row);
    } else {
      c.Row->Status = usUnmodified;
      c.Row->Orig = TRowValues();
    }
  }
  // Cleared before the rows are removed, so no entry can point to a freed row.
  log_.clear();
  dropped_ = 0;
  changedRows_ = 0;
  // Free deleted rows (their lists free the rows under them).
  std::vector<TRowNode*> gone;
  for (const TRowNode* r : deleted) {
    bool underGone = false;
    // Rows under another deleted row are passed over, since they go with its lists.
    for (TRowNode* p = r->Parent; p && !underGone; p = p->Parent) underGone = deleted.count(p) != 0;
    if (!underGone) gone.push_back(const_cast<TRowNode*>(r));
  }
  for (TRowNode* r : gone) Remove(r);
  Sweep();
}

std::vector<Variant>& TRowStore::InternalCalc(const TRowNode* row, std::size_t count) {
  auto& v = internalCalc_[row];
  // Grows on demand, never shrinks; added cells start as Null and existing ones keep their values.
  if (v.size() < count) v.resize(count, Null());
  return v;
}

// An estimate covering the row lists at their capacity, the rows and their value blocks; the
// change log and the calculated values are not included.
std::size_t TRowStore::MemoryUsed() const {
  std::size_t total = sizeof(*this);
  std::vector<const TRowList*> lists{&top_};
  while (!lists.empty()) {
    const TRowList* l = lists.back();
    lists.pop_back();
    total += l->capacity() * sizeof(std::unique_ptr<TRowNode>);
    for (auto& r : *l) {
      // Each block counts with a typical allocator header of 16 bytes.
      total += sizeof(TRowNode) + 16 + r->Cur.Size() + 16 + (r->Orig.Empty() ? 0 : r->Orig.Size() + 16);
      if (r->Layout->NestedCount > 0) {
        total += r->Layout->NestedCount * sizeof(TRowList) + 16;
        for (std::uint32_t k = 0; k < r->Layout->NestedCount; ++k) lists.push_back(&r->Details[k]);
      }
    }
  }
  return total;
}

}  // namespace vcl
