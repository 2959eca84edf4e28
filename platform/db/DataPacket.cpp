/*
 * Encodes rows, change logs and update errors as byte-string packets and decodes them again. A
 * packet starts with a six-byte header (four magic bytes, version, kind); data and delta packets
 * follow it with the field layout and then the rows, nested lists written recursively inside their
 * parent row. The writer appends to one string; the reader walks the bytes, checking lengths
 * before it uses them and raising EDatabaseError with the offset on a fault. Both sides handle the
 * same items in the same order, so a format change has to touch both.
 */
#include "platform/db/DataPacket.h"

#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {
constexpr char kMagic[4] = {'Z', 'D', 'P', 'K'};
}

TPacketWriter::TPacketWriter(Byte kind) {
  out_.append(kMagic, 4);
  WriteByte(DataPacketVersion);
  WriteByte(kind);
}

void TPacketWriter::WriteU32(std::uint32_t v) {
  char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out_.append(b, 4);
}

void TPacketWriter::WriteText(std::string_view s) {
  WriteU32(std::uint32_t(s.size()));
  out_.append(s);
}

void TPacketWriter::WriteBlock(std::string_view bytes) {
  WriteU32(std::uint32_t(bytes.size()));
  out_.append(bytes);
}

std::size_t TPacketWriter::BeginList() {
  std::size_t mark = out_.size();
  WriteU32(0);
  return mark;
}

// Fills in the four bytes BeginList reserved, low byte first like WriteU32, so a list can be
// written before its length is known: count 258 becomes the bytes 2, 1, 0, 0. The mark is an
// offset, not a pointer, so it stays good when the string grows.
void TPacketWriter::EndList(std::size_t mark, std::uint32_t count) {
  for (int i = 0; i < 4; ++i) out_[mark + std::size_t(i)] = char(count >> (8 * i));
}

// Writes the field count and name lengths as 16-bit values, low byte first, to match ReadU16; a
// nested field's own layout follows directly after its flags byte.
void TPacketWriter::WriteLayout(const TRecordLayout& layout) {
  std::size_t n = layout.Columns.size();
  out_.push_back(char(n & 0xFF));
  out_.push_back(char(n >> 8));
  for (const TColumn& c : layout.Columns) {
    out_.push_back(char(c.Name.size() & 0xFF));
    out_.push_back(char(c.Name.size() >> 8));
    out_.append(c.Name);
    WriteByte(Byte(c.DataType));
    WriteI32(c.Size);
    WriteByte(c.Flags);
    if (c.Storage == TStorage::Nested) WriteLayout(*c.Nested);
  }
}

Variant TPacketWriter::Finish() { return Variant(std::move(out_)); }

// ---------------------------------------------------------------------------

TPacketReader::TPacketReader(std::string_view data, Byte kind) : data_(data) {
  if (data.size() < 6 || std::memcmp(data.data(), kMagic, 4) != 0) Fail("not a data packet");
  if (Byte(data[4]) != DataPacketVersion) Fail("unsupported version " + IntToStr(int(Byte(data[4]))));
  if (Byte(data[5]) != kind) Fail("unexpected packet kind " + IntToStr(int(Byte(data[5]))));
  pos_ = 6;
}

void TPacketReader::Fail(const AnsiString& what) const {
  throw EDatabaseError("Corrupt data packet: " + what + " (at byte " + IntToStr(Int64(pos_)) + ")");
}

void TPacketReader::Need(std::size_t n) const {
  // Compares with the bytes left rather than adding n to pos_, which could overflow; this relies
  // on pos_ never passing the end.
  if (n > data_.size() - pos_) Fail("truncated");
}

Byte TPacketReader::ReadByte() {
  Need(1);
  return Byte(data_[pos_++]);
}

std::uint16_t TPacketReader::ReadU16() {
  Need(2);
  std::uint16_t v = std::uint16_t(Byte(data_[pos_]) | (Byte(data_[pos_ + 1]) << 8));
  pos_ += 2;
  return v;
}

std::uint32_t TPacketReader::ReadU32() {
  Need(4);
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(Byte(data_[pos_ + std::size_t(i)])) << (8 * i);
  pos_ += 4;
  return v;
}

// The result points into the packet's bytes and is good only as long as the caller keeps them;
// ReadText returns a copy.
std::string_view TPacketReader::ReadBlock() {
  std::uint32_t n = ReadU32();
  Need(n);
  std::string_view v = data_.substr(pos_, n);
  pos_ += n;
  return v;
}

AnsiString TPacketReader::ReadText() { return AnsiString(ReadBlock()); }

// Rejects a count that the bytes left could not hold, before a caller reserves memory for it: with
// a minimum of 13 bytes and 30 left, at most 2 items pass.
std::uint32_t TPacketReader::ReadCount(std::size_t minSize) {
  std::uint32_t n = ReadU32();
  if (minSize > 0 && n > (data_.size() - pos_) / minSize) Fail("count larger than the packet");
  return n;
}

void TPacketReader::ExpectEnd() const {
  if (pos_ != data_.size()) Fail("bytes after the end");
}

std::shared_ptr<TRecordLayout> TPacketReader::ReadLayout(int depth) {
  if (depth >= MaxNestingDepth) Fail("dataset fields nested too deeply");
  auto layout = std::make_shared<TRecordLayout>();
  std::uint16_t n = ReadU16();
  if (n == 0 && depth == 0) Fail("no fields");
  for (std::uint16_t i = 0; i < n; ++i) {
    std::uint16_t len = ReadU16();
    Need(len);
    AnsiString name(data_.substr(pos_, len));
    pos_ += len;
    Byte type = ReadByte();
    std::int32_t size = ReadI32();
    Byte flags = ReadByte();
    if (type > Byte(ftDataSet) || size < 0) Fail("bad definition of field '" + name + "'");
    try {
      TColumn& c = layout->Add(name, TFieldType(type), size, flags);
      if (c.Storage == TStorage::Nested) c.Nested = ReadLayout(depth + 1);
    } catch (const EDatabaseError& e) {
      // A fault found by this reader, also in a nested layout, already carries the prefix and
      // offset and goes on as it is; errors from the layout itself get them from Fail.
      if (AnsiString(e.Message).rfind("Corrupt", 0) == 0) throw;
      Fail(e.Message);
    }
  }
  try {
    layout->Finish();
  } catch (const EDatabaseError& e) {
    Fail(e.Message);
  }
  return layout;
}

// ---------------------------------------------------------------------------

std::string PacketBytes(const Variant& packet) {
  TVarType t = packet.Type();
  if (t == varString) return packet.AsString();
  if (t == (varArray | varByte) && packet.DimCount() == 1) {
    std::string out;
    int lo = packet.LowBound(1), hi = packet.HighBound(1);
    out.reserve(std::size_t(hi - lo + 1));
    for (int i = lo; i <= hi; ++i) out.push_back(char(packet.GetElement({i}).AsInteger()));
    return out;
  }
  if (t == varEmpty || t == varNull) throw EDatabaseError("Missing data packet");
  throw EDatabaseError("Corrupt data packet: a packet is a byte string, not " + VarTypeAsText(t));
}

std::shared_ptr<TRecordLayout> LayoutFromFieldDefs(TFieldDefs& defs) {
  auto layout = std::make_shared<TRecordLayout>();
  for (int i = 0; i < defs.Count(); ++i) {
    TFieldDef* d = defs[i];
    Byte flags = Byte((d->Required ? cfRequired : 0) | (d->ReadOnly ? cfReadOnly : 0) | (d->Key ? cfKey : 0) |
                      (d->Hidden ? cfHidden : 0));
    Integer size = d->Size;
    if (size == 0 && (d->DataType == ftString || d->DataType == ftWideString)) size = 20;
    TColumn& c = layout->Add(d->Name, d->DataType, size, flags);
    if (c.Storage == TStorage::Nested) c.Nested = LayoutFromFieldDefs(d->ChildDefs());
  }
  if (layout->Columns.empty()) throw EDatabaseError("Field definitions missing");
  layout->Finish();
  return layout;
}

void LayoutToFieldDefs(const TRecordLayout& layout, TFieldDefs& defs) {
  defs.Clear();
  for (const TColumn& c : layout.Columns) {
    TFieldDef* d = defs.Add(c.Name, c.DataType, c.Size, (c.Flags & cfRequired) != 0);
    d->ReadOnly = (c.Flags & cfReadOnly) != 0;
    d->Key = (c.Flags & cfKey) != 0;
    d->Hidden = (c.Flags & cfHidden) != 0;
    if (c.Nested) LayoutToFieldDefs(*c.Nested, d->ChildDefs());
  }
}

namespace {

// Writes current values only. Deleted and pending rows are left out together with their nested
// rows, so the count is known only after the loop and is patched in at the mark.
void WriteRows(TPacketWriter& w, const TRowList& list) {
  std::size_t mark = w.BeginList();
  std::uint32_t n = 0;
  for (auto& r : list) {
    if (r->Status == usDeleted || r->Pending) continue;
    w.WriteBlock(r->Cur.Block(*r->Layout));
    for (std::uint32_t k = 0; k < r->Layout->NestedCount; ++k) WriteRows(w, r->Details[k]);
    ++n;
  }
  w.EndList(mark, n);
}

// Minimal bytes of one row in a list: its length and one count per nested list.
std::size_t MinRowSize(const TRecordLayout& layout) { return 4 + 4 * layout.NestedCount; }

void ReadRows(TPacketReader& r, TRowStore& store, const TRecordLayout& layout, TRowList& list,
              TRowNode* parent, std::uint32_t* topCount) {
  // The smallest row is its block length plus one count per nested list, so with two nested fields
  // a row takes at least 12 bytes.
  std::uint32_t n = r.ReadCount(MinRowSize(layout));
  if (topCount) *topCount = n;
  list.reserve(list.size() + n);
  for (std::uint32_t i = 0; i < n; ++i) {
    TRowValues data = TRowValues::FromBlock(layout, r.ReadBlock());
    TRowNode* p = TRowStore::PushLoaded(list, store.NewRow(layout, std::move(data), parent));
    // WriteRows writes the nested lists by slot and this loop reads them by column, so nested
    // columns must have their slots numbered in column order.
    for (const TColumn& c : layout.Columns)
      if (c.Storage == TStorage::Nested) ReadRows(r, store, *c.Nested, p->Details[c.Slot], p, nullptr);
  }
}

}  // namespace

Variant EncodeDataPacket(TRowStore& store, bool withRows) {
  TPacketWriter w(pkData);
  w.WriteLayout(*store.Layout());
  if (withRows) {
    WriteRows(w, store.Top());
  } else {
    w.WriteU32(0);
  }
  return w.Finish();
}

std::shared_ptr<TRowStore> DecodeDataPacket(const Variant& packet) {
  std::string bytes = PacketBytes(packet);
  TPacketReader r(bytes, pkData);
  auto store = std::make_shared<TRowStore>(r.ReadLayout());
  ReadRows(r, *store, *store->Layout(), store->Top(), nullptr, nullptr);
  r.ExpectEnd();
  return store;
}

int AppendDataPacket(const Variant& packet, TRowStore& store) {
  std::string bytes = PacketBytes(packet);
  TPacketReader r(bytes, pkData);
  auto layout = r.ReadLayout();
  // The rows are built on the store's layout, not on the one just decoded, so the two shapes must
  // agree before a row is read.
  if (!layout->SameShape(*store.Layout())) r.Fail("field definitions differ from the open dataset");
  // Read into a separate list first so that a fault adds nothing.
  TRowList rows;
  std::uint32_t n = 0;
  ReadRows(r, store, *store.Layout(), rows, nullptr, &n);
  r.ExpectEnd();
  for (auto& row : rows) store.AppendLoaded(store.Top(), std::move(row));
  return int(n);
}

// ---------------------------------------------------------------------------
// Deltas

namespace {

// An unmodified row counts as changed when a row at some level below it has changes, so that the
// delta can carry the path down to it. Pending and vanished rows hide whatever is below them.
bool HasChanges(const TRowNode& r) {
  if (r.Pending || r.Vanished) return false;
  if (r.Status != usUnmodified) return true;
  for (std::uint32_t k = 0; k < r.Layout->NestedCount; ++k)
    for (auto& c : r.Details[k])
      if (HasChanges(*c)) return true;
  return false;
}

// Appends the nodes to rows in the order written, a parent before its nested rows. ReadDeltaRows
// numbers positions the same way, so a position in the decoded delta is the index of its node in
// rows: a master with two changed details takes 0, 1 and 2, and the next changed master 3.
void WriteDeltaRows(TPacketWriter& w, const TRowList& list, std::vector<TRowNode*>& rows) {
  std::size_t mark = w.BeginList();
  std::uint32_t n = 0;
  for (auto& p : list) {
    TRowNode& r = *p;
    if (!HasChanges(r)) continue;
    const TRecordLayout& layout = *r.Layout;
    rows.push_back(&r);
    ++n;
    switch (r.Status) {
      case usInserted:
        w.WriteByte(ukInsert);
        w.WriteBlock(r.Cur.Block(layout));
        break;
      case usDeleted:
        w.WriteByte(ukDelete);
        // With an empty Orig the current values are sent; otherwise a row edited before its
        // deletion goes out with its values from before the edit.
        w.WriteBlock((r.Orig.Empty() ? r.Cur : r.Orig).Block(layout));
        break;
      case usModified: {
        w.WriteByte(ukModify);
        w.WriteBlock(r.Orig.Block(layout));
        // The changed fields: a mask, and their new values (others null).
        std::string mask(layout.NullBytes, '\0');
        // Null here can mean unchanged or changed to null; the mask tells the two apart.
        std::vector<Variant> values(layout.Columns.size(), Null());
        for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
          // Changes in nested fields travel as rows of their own, written further down.
          if (layout.Columns[i].Storage == TStorage::Nested) continue;
          if (!r.Cur.SameValue(layout, int(i), r.Orig)) {
            // Column 10 sets bit 2 of byte 1; ReadDeltaRows tests the same bit.
            mask[i / 8] = char(Byte(mask[i / 8]) | (1u << (i % 8)));
            values[i] = r.Cur.Get(layout, int(i));
          }
        }
        w.WriteBlock(mask);
        w.WriteBlock(TRowData::Build(layout, values).Bytes());
        break;
      }
      default:
        // The row itself has no change and is here only as the parent of changed nested rows.
        w.WriteByte(dkUnchanged);
        w.WriteBlock(r.Cur.Block(layout));
        break;
    }
    for (std::uint32_t k = 0; k < layout.NestedCount; ++k) {
      // A deleted row's rows go with it; they are in its list as deleted rows.
      WriteDeltaRows(w, r.Details[k], rows);
    }
  }
  w.EndList(mark, n);
}

void ReadDeltaRows(TPacketReader& r, const TRecordLayout& layout, std::vector<TDeltaRow>& out,
                   std::uint32_t& position) {
  std::uint32_t n = r.ReadCount(1 + 4 + 4 * layout.NestedCount);
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    TDeltaRow row;
    // Taken before the nested rows are read, which keeps a parent ahead of its details in the
    // numbering.
    row.Position = position++;
    row.Kind = r.ReadByte();
    if (row.Kind > dkUnchanged) r.Fail("bad update kind " + IntToStr(int(row.Kind)));
    row.Values = TRowData::FromBytes(layout, r.ReadBlock());
    if (row.Kind == ukModify) {
      std::string_view mask = r.ReadBlock();
      if (mask.size() != layout.NullBytes) r.Fail("bad changed-fields mask");
      row.Changed.resize(layout.Columns.size());
      for (std::size_t c = 0; c < layout.Columns.size(); ++c)
        row.Changed[c] = (Byte(mask[c / 8]) >> (c % 8)) & 1;
      row.Changes = TRowData::FromBytes(layout, r.ReadBlock());
    }
    row.Details.resize(layout.NestedCount);
    for (const TColumn& c : layout.Columns)
      if (c.Storage == TStorage::Nested) ReadDeltaRows(r, *c.Nested, row.Details[c.Slot], position);
    out.push_back(std::move(row));
  }
}

}  // namespace

Variant EncodeDelta(TRowStore& store, std::vector<TRowNode*>& rows) {
  rows.clear();
  TPacketWriter w(pkDelta);
  w.WriteLayout(*store.Layout());
  WriteDeltaRows(w, store.Top(), rows);
  return w.Finish();
}

TDelta DecodeDelta(const Variant& packet) {
  std::string bytes = PacketBytes(packet);
  TPacketReader r(bytes, pkDelta);
  TDelta d;
  d.Layout = r.ReadLayout();
  std::uint32_t position = 0;
  ReadDeltaRows(r, *d.Layout, d.Rows, position);
  r.ExpectEnd();
  return d;
}

Variant EncodeErrors(const std::vector<TUpdateError>& errors) {
  TPacketWriter w(pkErrors);
  w.WriteU32(std::uint32_t(errors.size()));
  for (const TUpdateError& e : errors) {
    w.WriteU32(e.Position);
    w.WriteByte(e.Kind);
    w.WriteI32(e.Code);
    w.WriteText(e.Message);
  }
  return w.Finish();
}

std::vector<TUpdateError> DecodeErrors(const Variant& packet) {
  // An empty or null value stands for no errors here, whereas PacketBytes would raise on it.
  if (packet.IsEmpty() || packet.IsNull()) return {};
  std::string bytes = PacketBytes(packet);
  TPacketReader r(bytes, pkErrors);
  // 13 is the least an error takes: position 4, kind 1, code 4 and message length 4.
  std::uint32_t n = r.ReadCount(13);
  std::vector<TUpdateError> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    TUpdateError e;
    e.Position = r.ReadU32();
    e.Kind = r.ReadByte();
    if (e.Kind > ukDelete) r.Fail("bad update kind");
    e.Code = r.ReadI32();
    e.Message = r.ReadText();
    out.push_back(std::move(e));
  }
  r.ExpectEnd();
  return out;
}

}  // namespace vcl
