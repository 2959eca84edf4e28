// The data packet format: how rows, their field definitions and changes to
// them travel between a client dataset and its provider. One versioned
// binary format, carried in a Variant holding the bytes as an ANSI string:
//
//   "ZDPK" version:u8 kind:u8 (1 data, 2 delta, 3 errors)
//   data and delta:  layout rows
//     layout  count:u16, per field: name(u16 length + bytes) type:u8 size:i32
//             flags:u8 and, for a dataset field, its own layout
//     rows    count:u32, per row: [delta: kind:u8] block, and for each
//             dataset field of the level its rows (the rows nested under it)
//     block   length:u32 + a record block (RecordStore.h)
//   delta row kinds: 0 modify (original block, changed-fields mask, block of
//             the new values of the changed fields), 1 insert (new values),
//             2 delete (original values), 3 unchanged (a parent of changed
//             rows, its original values)
//   errors:  count:u32, per error: row:u32 (position of the row in the delta,
//            counting every row depth-first from 0) kind:u8 code:i32
//            message(u32 length + bytes)
// Integers are little-endian. Every length and count is checked against the
// bytes left; anything that does not fit raises EDatabaseError naming the
// fault, and nothing is kept of a packet that fails.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/FieldDefs.h"
#include "platform/db/RecordStore.h"
#include "platform/rtl/Variant.h"

namespace vcl {

constexpr Byte DataPacketVersion = 1;
constexpr Byte pkData = 1;
constexpr Byte pkDelta = 2;
constexpr Byte pkErrors = 3;
constexpr Byte dkUnchanged = 3;  // a delta row kind besides ukModify, ukInsert, ukDelete
constexpr int MaxNestingDepth = 16;

// Builds a packet in one buffer.
class TPacketWriter {
 public:
  explicit TPacketWriter(Byte kind);
  void WriteLayout(const TRecordLayout& layout);
  // Starts a list of rows; EndList writes how many came.
  std::size_t BeginList();
  void EndList(std::size_t mark, std::uint32_t count);
  void WriteBlock(std::string_view bytes);
  void WriteByte(Byte b) { out_.push_back(char(b)); }
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v) { WriteU32(std::uint32_t(v)); }
  void WriteText(std::string_view s);
  std::string& Buffer() { return out_; }
  // The packet as a Variant (the buffer is moved into it).
  Variant Finish();

 private:
  std::string out_;
};

// Reads a packet, checking every length.
class TPacketReader {
 public:
  // Raises unless data starts with the header of this version and kind.
  TPacketReader(std::string_view data, Byte kind);
  Byte ReadByte();
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  std::int32_t ReadI32() { return std::int32_t(ReadU32()); }
  std::string_view ReadBlock();
  AnsiString ReadText();
  std::shared_ptr<TRecordLayout> ReadLayout(int depth = 0);
  // A count of items of at least minSize bytes each, checked against the rest.
  std::uint32_t ReadCount(std::size_t minSize);
  bool AtEnd() const { return pos_ == data_.size(); }
  void ExpectEnd() const;
  [[noreturn]] void Fail(const AnsiString& what) const;

 private:
  void Need(std::size_t n) const;
  std::string_view data_;
  std::size_t pos_ = 0;
};

// The bytes of a packet Variant (an ANSI string, or an array of bytes).
std::string PacketBytes(const Variant& packet);

// Field definitions to a layout and back.
std::shared_ptr<TRecordLayout> LayoutFromFieldDefs(TFieldDefs& defs);
void LayoutToFieldDefs(const TRecordLayout& layout, TFieldDefs& defs);

// A data packet of every row of a store (or none: the field definitions only).
Variant EncodeDataPacket(TRowStore& store, bool withRows = true);
// A new store from a data packet.
std::shared_ptr<TRowStore> DecodeDataPacket(const Variant& packet);
// Appends the rows of a data packet to a store with the same field
// definitions; returns the number of top-level rows. Nothing is added when
// the packet fails.
int AppendDataPacket(const Variant& packet, TRowStore& store);

// The delta of a store's change log; rows receives the store's row for each
// delta row, in delta order.
Variant EncodeDelta(TRowStore& store, std::vector<TRowNode*>& rows);

// A delta as the provider reads it.
struct TDeltaRow {
  Byte Kind = ukModify;  // ukModify, ukInsert, ukDelete or dkUnchanged
  std::uint32_t Position = 0;
  TRowData Values;   // the originals (the new values for an insert)
  TRowData Changes;  // modify: the new values of the changed fields
  std::vector<bool> Changed;
  std::vector<std::vector<TDeltaRow>> Details;  // per dataset field of the level
};
struct TDelta {
  std::shared_ptr<TRecordLayout> Layout;
  std::vector<TDeltaRow> Rows;
};
TDelta DecodeDelta(const Variant& packet);

struct TUpdateError {
  std::uint32_t Position = 0;
  Byte Kind = ukModify;
  Integer Code = 0;
  AnsiString Message;
};
Variant EncodeErrors(const std::vector<TUpdateError>& errors);
std::vector<TUpdateError> DecodeErrors(const Variant& packet);

}  // namespace vcl
