// TRowValues: a row's values as held in memory (see RecordStore.h).
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/db/RecordStore.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// Length of the total size that opens the buffer. NullBytes of null flags, as many bytes of stored
// flags and then the stored cells follow it.
constexpr std::size_t kSizeBytes = 4;

// Flags count from the low bit of each byte, so i = 10 reads bit 2 of byte 1. The caller must keep
// i within the flag bytes.
bool Bit(const Byte* bits, std::size_t i) { return (bits[i / 8] >> (i % 8)) & 1; }

// Copied with memcpy because the offsets in a block may stand at an address that is not aligned
// for a 32-bit read.
std::uint32_t LoadU32(const Byte* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Writes n in groups of seven bits, lowest first, with the top bit set on all bytes but the last.
// 300 becomes AC 02: its low seven bits are 2C, the top bit makes that AC, and 300 >> 7 leaves 2.
// A length below 128 takes one byte.
void PutLength(std::string& out, std::uint32_t n) {
  while (n >= 0x80) {
    out.push_back(char(Byte(n) | 0x80));
    n >>= 7;
  }
  out.push_back(char(n));
}

// Reverses PutLength: AC 02 gives 0x2C + (2 << 7) = 300. It moves the caller's p to the first byte
// after the length, which is where the text begins. There is no end test, so p must stand on a
// complete length.
std::uint32_t TakeLength(const Byte*& p) {
  std::uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    Byte b = *p++;
    n |= std::uint32_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return n;
  }
}

}  // namespace

// Gives this row its own copy of the other's bytes, their number taken from the size at their
// front. Assigning a row without data leaves this one without data as well, which reads as null in
// each column.
TRowValues& TRowValues::operator=(const TRowValues& other) {
  // Without this test a self-assignment would replace the buffer first and then copy the new,
  // unset bytes onto themselves.
  if (this == &other) return *this;
  if (!other.data_) {
    data_.reset();
    return *this;
  }
  std::uint32_t size = other.Size();
  data_ = std::make_unique_for_overwrite<Byte[]>(size);
  std::memcpy(data_.get(), other.data_.get(), size);
  return *this;
}

// The size counts the whole buffer, its own four bytes included.
std::uint32_t TRowValues::Size() const { return data_ ? LoadU32(data_.get()) : 0; }

namespace {

// TRowValues::Build's bytes, size first, into out. Out is the thread's kept
// buffer, passed in: within this function it is a plain reference, whereas
// the compiler looks a thread_local up again at each use in the loop.
[[gnu::noipa]] void BuildInto(std::string& out, const TRecordLayout& layout,
                              const std::vector<Variant>& values) {
  // The flags start clear, so the loop has only to set bits. The size stays zero until the last
  // line fills it in, when the total is known.
  out.assign(kSizeBytes + 2 * layout.NullBytes, '\0');
  std::exception_ptr fixedError;
  const Variant empty;
  std::string text;
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    // A nested column gets neither flag and no bytes; the reading methods recognize it by its
    // storage.
    if (c.Storage == TStorage::Nested) continue;
    // Columns beyond the end of values count as empty and so become null.
    const Variant& v = i < values.size() ? values[i] : empty;
    const TVarType type = v.Type();
    if (type == varNull || type == varEmpty) {
      // A null sets its null flag and leaves the stored flag clear, so it takes no cell bytes.
      out[kSizeBytes + i / 8] |= char(1u << (i % 8));
      continue;
    }
    const std::size_t width = layout.Widths[i];
    // A width of 0 marks a column of variable size, whose cell is its length followed by its
    // bytes.
    if (width == 0) {
      // An ANSI text value is stored as it is, without a copy.
      std::string_view cellText;
      if (c.Storage == TStorage::Wide) {
        const WideString w = v.AsWideString();
        // The length written below counts bytes, so a wide text of 5 characters is stored with
        // length 10.
        text.assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
        cellText = text;
      } else if (const AnsiString* ansi = v.AnsiText()) {
        cellText = *ansi;
      } else {
        text = v.AsString();
        cellText = text;
      }
      // With both flags clear, a column that is not nested reads as an empty text, which keeps it
      // apart from a null.
      if (cellText.empty()) continue;  // an empty text: not stored
      PutLength(out, std::uint32_t(cellText.size()));
      out.append(cellText);
    } else {
      // A storage kind without a case below is stored as zero bytes. The width appended must not
      // exceed these eight.
      Byte cell[8] = {};
      try {
        switch (c.Storage) {
          case TStorage::Int16: {
            const Integer n = v.AsInteger();
            // Both ranges span 16 bits, but only ftWord is unsigned: 40000 passes for ftWord and
            // fails for the other type, while -1 does the reverse.
            if (c.DataType == ftWord ? (n < 0 || n > 65535) : (n < -32768 || n > 32767))
              throw EDatabaseError("Value " + IntToStr(n) + " out of range for field '" + c.Name + "'");
            // A negative number keeps its bit pattern, -1 becoming 65535. CellValue restores the
            // sign by the column's type.
            const std::uint16_t u = std::uint16_t(n);
            std::memcpy(cell, &u, 2);
            break;
          }
          case TStorage::Int32: {
            const std::int32_t n = v.AsInteger();
            std::memcpy(cell, &n, 4);
            break;
          }
          case TStorage::Int64: {
            const std::int64_t n = v.AsInt64();
            std::memcpy(cell, &n, 8);
            break;
          }
          case TStorage::Double: {
            const double d = v.AsDouble();
            std::memcpy(cell, &d, 8);
            break;
          }
          case TStorage::Date: {
            const double d = v.AsDateTime();
            std::memcpy(cell, &d, 8);
            break;
          }
          case TStorage::Currency: {
            // Stored as the scaled integer itself, not as a double.
            const std::int64_t n = v.AsCurrency().Scaled();
            std::memcpy(cell, &n, 8);
            break;
          }
          case TStorage::Bool:
            cell[0] = v.AsBoolean() ? 1 : 0;
            break;
          default:
            break;
        }
      } catch (...) {
        // Keeps the first failure only and goes on, so that a variable-size value in a later
        // column can still raise its own error. The cell missing from out does no harm, because
        // the rethrow after the loop discards the result.
        if (!fixedError) fixedError = std::current_exception();
        continue;
      }
      out.append(reinterpret_cast<const char*>(cell), width);
    }
    // Set only after the cell's bytes are in out. Readers find cells by adding up the sizes of the
    // flagged ones in column order, so a flag without bytes, or bytes without a flag, would shift
    // all later cells.
    out[kSizeBytes + layout.NullBytes + i / 8] |= char(1u << (i % 8));
  }
  if (fixedError) std::rethrow_exception(fixedError);
  // Tested before the cast to 32 bits, which would wrap a larger total.
  if (out.size() > 0xFFFFFFF0u) throw EDatabaseError("Record too large");
  const std::uint32_t size = std::uint32_t(out.size());
  std::memcpy(out.data(), &size, 4);
}

}  // namespace

// Gathers the bytes in a buffer kept for the thread, then copies them to an allocation of exactly
// their size, so the row itself carries no spare capacity.
TRowValues TRowValues::Build(const TRecordLayout& layout, const std::vector<Variant>& values) {
  // Written straight in the in-memory form, as FromTrustedBlock would write
  // it from TRowData::Build's block. That converts the variable-size values
  // before the fixed ones, so a failing variable-size value raises first
  // even after a fixed one failed.
  thread_local std::string buffer;
  BuildInto(buffer, layout, values);
  const std::string& out = buffer;
  const std::uint32_t size = std::uint32_t(out.size());
  TRowValues r;
  r.data_ = std::make_unique_for_overwrite<Byte[]>(size);
  std::memcpy(r.data_.get(), out.data(), size);
  return r;
}

// Runs TRowData::Check first, because FromTrustedBlock follows the offsets in the block without
// comparing them with its length.
TRowValues TRowValues::FromBlock(const TRecordLayout& layout, std::string_view block) {
  TRowData::Check(layout, block);
  return FromTrustedBlock(layout, block);
}

// Turns a row block into the in-memory form. A block has the null flags, a fixed area, the end
// offsets of the variable columns and then their bytes. It keeps room for null values too, while
// the result holds only stored cells. The block must already fit the layout.
TRowValues TRowValues::FromTrustedBlock(const TRecordLayout& layout, std::string_view block) {
  const Byte* p = reinterpret_cast<const Byte*>(block.data());
  const Byte* fixed = p + layout.NullBytes;
  const Byte* offsets = fixed + layout.FixedSize;
  const char* varData = block.data() + layout.HeaderSize();
  // Header first (size, null flags, stored flags), then the stored cells.
  thread_local std::string buffer;
  std::string& out = buffer;
  out.assign(kSizeBytes + 2 * layout.NullBytes, '\0');
  // The null flags have the same form on both sides and are copied whole.
  std::memcpy(out.data() + kSizeBytes, p, layout.NullBytes);
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    if (c.Storage == TStorage::Nested || Bit(p, i)) continue;
    std::string_view cell;
    if (layout.Widths[i] > 0) {
      cell = {reinterpret_cast<const char*>(fixed + c.Slot), layout.Widths[i]};
    } else {
      // For a variable column Slot is an index into the end offsets, while for a fixed one it is a
      // byte position in the fixed area. Each text starts where the one before it ends: with ends
      // 3, 3 and 8, slot 1 is empty and slot 2 covers bytes 3 to 7.
      std::uint32_t start = c.Slot == 0 ? 0 : LoadU32(offsets + 4 * (c.Slot - 1));
      std::uint32_t end = LoadU32(offsets + 4 * c.Slot);
      if (end == start) continue;  // an empty text: not stored
      cell = {varData + start, end - start};
      PutLength(out, std::uint32_t(cell.size()));
    }
    out.append(cell);
    out[kSizeBytes + layout.NullBytes + i / 8] |= char(1u << (i % 8));
  }
  if (out.size() > 0xFFFFFFF0u) throw EDatabaseError("Record too large");
  std::uint32_t size = std::uint32_t(out.size());
  std::memcpy(out.data(), &size, 4);
  TRowValues r;
  r.data_ = std::make_unique_for_overwrite<Byte[]>(size);
  std::memcpy(r.data_.get(), out.data(), size);
  return r;
}

// Reverses FromTrustedBlock in two passes. The first finds the cells and adds up the variable
// bytes, so the block can be allocated once at its full size; the second puts the cells in place.
std::string TRowValues::Block(const TRecordLayout& layout) const {
  std::size_t varTotal = 0;
  std::vector<std::string_view> cells(layout.Columns.size());
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    if (layout.Columns[i].Storage == TStorage::Nested) continue;
    cells[i] = Cell(layout, int(i));
    if (layout.Widths[i] == 0) varTotal += cells[i].size();
  }
  // Zero filled, so the fixed area of a null column holds zeros.
  std::string out(layout.HeaderSize() + varTotal, '\0');
  Byte* p = reinterpret_cast<Byte*>(out.data());
  // A row without data has no flags to copy, so its columns are marked null here, except the
  // nested ones.
  if (data_)
    std::memcpy(p, data_.get() + kSizeBytes, layout.NullBytes);
  else
    for (std::size_t i = 0; i < layout.Columns.size(); ++i)
      if (layout.Columns[i].Storage != TStorage::Nested) p[i / 8] |= Byte(1u << (i % 8));
  Byte* offsets = p + layout.NullBytes + layout.FixedSize;
  std::uint32_t end = 0;
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    if (c.Storage == TStorage::Nested) continue;
    if (layout.Widths[i] > 0) {
      if (!cells[i].empty()) std::memcpy(p + layout.NullBytes + c.Slot, cells[i].data(), cells[i].size());
    } else {
      if (!cells[i].empty()) std::memcpy(p + layout.HeaderSize() + end, cells[i].data(), cells[i].size());
      // The end is written for null and empty columns too, as the next column takes its start from
      // it. Cells "ab", null and "c" give the ends 2, 2 and 3.
      end += std::uint32_t(cells[i].size());
      std::memcpy(offsets + 4 * c.Slot, &end, 4);
    }
  }
  return out;
}

// A row without data is null in each column.
bool TRowValues::IsNull(const TRecordLayout& layout, int column) const {
  return !data_ || Bit(data_.get() + kSizeBytes, std::size_t(column));
}

// True when the column has bytes among the cells. One that is neither null nor stored is an empty
// text or nested.
bool TRowValues::Stored(const TRecordLayout& layout, int column) const {
  return data_ && Bit(data_.get() + kSizeBytes + layout.NullBytes, std::size_t(column));
}

// Cells carry no positions, so the start is found by adding up the sizes of the stored cells
// before the column. The row must have data. For a variable column the result points at the
// length, not at the text.
const Byte* TRowValues::CellStart(const TRecordLayout& layout, int column) const {
  const Byte* stored = data_.get() + kSizeBytes + layout.NullBytes;
  const Byte* p = stored + layout.NullBytes;
  // Step over the stored cells before the column, a flag byte at a time.
  const std::size_t last = std::size_t(column) / 8;
  for (std::size_t b = 0; b <= last; ++b) {
    unsigned bits = stored[b];
    // In the column's own byte only the flags below it count. Column 10 gives last = 1 and the
    // mask (1 << 2) - 1 = 3, which leaves columns 8 and 9.
    if (b == last) bits &= (1u << (std::size_t(column) % 8)) - 1;
    while (bits != 0) {
      // The lowest set bit names the next stored column, and the next line clears it, so columns
      // that are not stored cost no step.
      const std::size_t j = b * 8 + std::size_t(__builtin_ctz(bits));
      bits &= bits - 1;
      // TakeLength itself moves p past the length bytes. The right side of += is evaluated first,
      // so the text's size is added to the moved pointer.
      p += layout.Widths[j] > 0 ? layout.Widths[j] : TakeLength(p);
    }
  }
  return p;
}

// The view points into this row's buffer and is valid until the row is assigned to or destroyed.
// Null, empty and nested columns alike give an empty view, so callers that must tell them apart
// ask IsNull and the storage as well.
std::string_view TRowValues::Cell(const TRecordLayout& layout, int column) const {
  if (!Stored(layout, column)) return {};
  const Byte* p = CellStart(layout, column);
  std::uint32_t n = layout.Widths[std::size_t(column)];
  if (n == 0) n = TakeLength(p);
  return {reinterpret_cast<const char*>(p), n};
}

// A nested column gives an unassigned Variant, a null one gives Null.
Variant TRowValues::Get(const TRecordLayout& layout, int column) const {
  const TColumn& c = layout.Columns[std::size_t(column)];
  if (c.Storage == TStorage::Nested) return Variant();
  if (IsNull(layout, column)) return Null();
  std::string_view cell = Cell(layout, column);
  // A fixed column that is not null is always stored, so the cell has its full width here.
  if (layout.Widths[std::size_t(column)] > 0)
    return DecodeCell(c, reinterpret_cast<const Byte*>(cell.data()));
  return DecodeCell(c, cell);
}

// Decodes several columns with a single walk, where repeated calls of Get would each start again
// from the first cell. The columns may come in any order and may repeat; a negative one gives
// Null.
void TRowValues::GetMany(const TRecordLayout& layout, const int* columns, std::size_t n,
                         Variant* values) const {
  // Where each column's stored cell starts (nullptr when not stored), up to
  // the last column asked for.
  int last = -1;
  for (std::size_t i = 0; i < n; ++i) last = std::max(last, columns[i]);
  thread_local std::vector<const Byte*> at;
  // If all columns are negative, last stays -1, the table is empty and the walk below does not
  // run.
  at.assign(std::size_t(last + 1), nullptr);
  if (data_) {
    const Byte* stored = data_.get() + kSizeBytes + layout.NullBytes;
    const Byte* p = stored + layout.NullBytes;
    for (int j = 0; j <= last; ++j) {
      if (!Bit(stored, std::size_t(j))) continue;
      at[std::size_t(j)] = p;
      p += layout.Widths[std::size_t(j)] > 0 ? layout.Widths[std::size_t(j)] : TakeLength(p);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int column = columns[i];
    if (column < 0) {
      values[i] = Null();
      continue;
    }
    const TColumn& c = layout.Columns[std::size_t(column)];
    if (c.Storage == TStorage::Nested) {
      values[i] = Variant();
    } else if (IsNull(layout, column)) {
      values[i] = Null();
    } else if (layout.Widths[std::size_t(column)] > 0) {
      values[i] = DecodeCell(c, at[std::size_t(column)]);
    } else if (const Byte* p = at[std::size_t(column)]; p == nullptr) {
      values[i] = DecodeCell(c, std::string_view());
    } else {
      // This p is a copy, so TakeLength leaves the entry in the table unchanged for a column asked
      // for twice.
      const std::uint32_t length = TakeLength(p);
      values[i] = DecodeCell(c, std::string_view(reinterpret_cast<const char*>(p), length));
    }
  }
}

// Finds the cells as GetMany does, but hands them to CellValue, which fills a TCellValue instead
// of a Variant.
void TRowValues::GetCells(const TRecordLayout& layout, const int* columns, std::size_t n,
                          TCellValue* cells) const {
  int last = -1;
  for (std::size_t i = 0; i < n; ++i) last = std::max(last, columns[i]);
  // Where each stored cell starts, up to the last column asked for: on the
  // stack for the usual widths of a record.
  constexpr int kOnStack = 128;
  const Byte* onStack[kOnStack];
  thread_local std::vector<const Byte*> onHeap;
  const Byte** at = onStack;
  if (last >= kOnStack) {
    // Pointers from an earlier call may remain in the vector. They are not read: the branch for
    // one cell sets the single entry it needs, and the other clears the whole range first.
    onHeap.resize(std::size_t(last + 1));
    at = onHeap.data();
  }
  if (n == 1) {
    // One cell: only where it starts.
    if (last >= 0) at[last] = data_ && Stored(layout, last) ? CellStart(layout, last) : nullptr;
  } else {
    std::fill(at, at + (last + 1), nullptr);
    const Byte* stored = data_ ? data_.get() + kSizeBytes + layout.NullBytes : nullptr;
    const Byte* p = stored != nullptr ? stored + layout.NullBytes : nullptr;
    // For a row without data the loop does not start, and the entries stay nullptr.
    for (int j = 0; stored != nullptr && j <= last; ++j) {
      if (!Bit(stored, std::size_t(j))) continue;
      at[j] = p;
      p += layout.Widths[std::size_t(j)] > 0 ? layout.Widths[std::size_t(j)] : TakeLength(p);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    CellValue(layout, columns[i], columns[i] >= 0 ? at[columns[i]] : nullptr, cells[i]);
}

// Reads one cell with the help of an index the caller keeps between calls. The index remembers the
// starts found so far, so reading a row's columns from left to right steps over each stored cell
// once.
void TRowValues::GetCell(const TRecordLayout& layout, int column, TCellValue& cell, TCellIndex& index) const {
  if (column < 0 || !data_) return CellValue(layout, column, nullptr, cell);
  const Byte* stored = data_.get() + kSizeBytes + layout.NullBytes;
  // Another buffer address means another row, so the walk starts again at its first cell. Walked
  // counts the columns covered so far, and Next is where the first stored cell after them begins.
  if (index.Data != data_.get()) {
    index.Data = data_.get();
    index.Walked = 0;
    index.Next = stored + layout.NullBytes;
    index.At.resize(layout.Columns.size());
  }
  // The stored cells up to this column, from where the last walk stopped,
  // a flag byte at a time.
  const std::size_t end = std::size_t(column) + 1;
  if (end > std::size_t(index.Walked)) {
    const Byte* p = index.Next;
    std::size_t j = std::size_t(index.Walked);
    while (j < end) {
      const std::size_t b = j / 8, byteEnd = std::min(b * 8 + 8, end);
      // The first mask drops the columns already walked, the second those from byteEnd on. With
      // Walked = 3 and column = 5, j is 3 and end is 6, so the masks F8 and 3F leave bits 3 to 5.
      unsigned bits = unsigned(stored[b]) & (0xFFu << (j % 8));
      // When byteEnd falls on a byte boundary the mask would come out as 0 and drop the whole
      // byte, hence the test.
      if (byteEnd % 8 != 0) bits &= (1u << (byteEnd % 8)) - 1;
      while (bits != 0) {
        const std::size_t k = b * 8 + std::size_t(__builtin_ctz(bits));
        bits &= bits - 1;
        index.At[k] = p;
        p += layout.Widths[k] > 0 ? layout.Widths[k] : TakeLength(p);
      }
      j = byteEnd;
    }
    index.Walked = column + 1;
    index.Next = p;
  }
  // The flag decides, not the entry: At is not cleared for a new row, so the entry of a column
  // that is not stored may be left over.
  CellValue(layout, column, Bit(stored, std::size_t(column)) ? index.At[std::size_t(column)] : nullptr, cell);
}

// Decodes the cell at p, the start of the stored cell, or nullptr when there is none. Nested
// columns and storage kinds without a case keep the Kind of a fresh TCellValue.
void TRowValues::CellValue(const TRecordLayout& layout, int column, const Byte* p, TCellValue& cell) const {
  cell = TCellValue();
  if (column < 0) {
    cell.Kind = TCellValue::ckNull;
    return;
  }
  const TColumn& c = layout.Columns[std::size_t(column)];
  if (c.Storage == TStorage::Nested) return;
  if (IsNull(layout, column)) {
    cell.Kind = TCellValue::ckNull;
    return;
  }
  switch (c.Storage) {
    case TStorage::Int16: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      cell.Kind = TCellValue::ckInteger;
      // The same 16 bits are read in two ways: FFFF is 65535 for ftWord and -1 otherwise. The cast
      // through int16_t is what extends the sign.
      cell.Integer = c.DataType == ftWord ? std::int64_t(v) : std::int64_t(std::int16_t(v));
      break;
    }
    case TStorage::Int32: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      cell.Kind = TCellValue::ckInteger;
      cell.Integer = v;
      break;
    }
    case TStorage::Double:
      std::memcpy(&cell.Float, p, 8);
      cell.Kind = TCellValue::ckFloat;
      break;
    case TStorage::Ansi:
      // A text that is not stored is empty.
      cell.Kind = TCellValue::ckText;
      if (p != nullptr) {
        const std::uint32_t length = TakeLength(p);
        cell.Text = std::string_view(reinterpret_cast<const char*>(p), length);
      }
      break;
    default:
      break;
  }
}

// Decodes all columns in order. p stands on the next stored cell and moves only when a cell has
// been read.
void TRowValues::Unpack(const TRecordLayout& layout, std::vector<Variant>& values) const {
  values.resize(layout.Columns.size());
  const Byte* stored = data_ ? data_.get() + kSizeBytes + layout.NullBytes : nullptr;
  const Byte* p = stored != nullptr ? stored + layout.NullBytes : nullptr;
  // One walk over the stored cells.
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    if (c.Storage == TStorage::Nested) {
      values[i] = Variant();
    } else if (IsNull(layout, int(i))) {
      values[i] = Null();
    } else if (layout.Widths[i] > 0) {
      values[i] = DecodeCell(c, p);
      p += layout.Widths[i];
    } else if (!Bit(stored, i)) {
      // Reached only in a row with data, since IsNull is true throughout one without. An empty
      // text has no cell, so p stays where it is.
      values[i] = DecodeCell(c, std::string_view());
    } else {
      std::uint32_t n = TakeLength(p);
      values[i] = DecodeCell(c, std::string_view(reinterpret_cast<const char*>(p), n));
      p += n;
    }
  }
}

// Compares stored bytes, not decoded values, so both rows must have been built with this layout.
// Two nulls are equal, a null and an empty text are not, and the doubles 0.0 and -0.0 differ.
bool TRowValues::SameValue(const TRecordLayout& layout, int column, const TRowValues& other) const {
  bool n1 = IsNull(layout, column), n2 = other.IsNull(layout, column);
  if (n1 || n2) return n1 == n2;
  if (layout.Columns[std::size_t(column)].Storage == TStorage::Nested) return true;
  return Cell(layout, column) == other.Cell(layout, column);
}

// Compares by the same rules as SameValue, but walks both rows side by side once and stops at the
// first difference.
bool TRowValues::SameValues(const TRecordLayout& layout, const TRowValues& other) const {
  // Each row's next stored cell, stepped over as the columns go by.
  struct TWalk {
    const Byte* nulls = nullptr;
    const Byte* stored = nullptr;
    const Byte* p = nullptr;
    explicit TWalk(const TRowValues& r, const TRecordLayout& layout) {
      // The pointers stay nullptr for a row without data, which IsNull and Take then treat as null
      // throughout.
      if (!r.data_) return;
      nulls = r.data_.get() + kSizeBytes;
      stored = nulls + layout.NullBytes;
      p = stored + layout.NullBytes;
    }
    bool IsNull(std::size_t i) const { return nulls == nullptr || Bit(nulls, i); }
    // Returns the cell of column i and moves p past it, so the columns must be taken in ascending
    // order without leaving out a stored one.
    std::string_view Take(const TRecordLayout& layout, std::size_t i) {
      if (stored == nullptr || !Bit(stored, i)) return {};
      std::uint32_t n = layout.Widths[i];
      if (n == 0) n = TakeLength(p);
      std::string_view cell(reinterpret_cast<const char*>(p), n);
      p += n;
      return cell;
    }
  } a(*this, layout), b(other, layout);
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const bool n1 = a.IsNull(i), n2 = b.IsNull(i);
    const std::string_view c1 = a.Take(layout, i), c2 = b.Take(layout, i);
    if (n1 || n2) {
      if (n1 != n2) return false;
      continue;
    }
    if (layout.Columns[i].Storage == TStorage::Nested) continue;
    if (c1 != c2) return false;
  }
  return true;
}

}  // namespace vcl
