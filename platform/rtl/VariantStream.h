// A compact, versioned binary form of any Variant, for the wire protocol and
// the data packets.
//
// Stream:  'Z' 'V' version, then one value.
// Value:   a type tag (one byte), then its payload:
//   Empty, Null              nothing
//   Smallint Integer ShortInt Int64 Error Currency (scaled)
//                            signed LEB128 (zigzag), range-checked when read
//   Byte Word LongWord       unsigned LEB128, range-checked
//   Boolean                  one byte, 0 or 1
//   Single                   4 bytes, Double and Date 8 bytes (IEEE, little endian)
//   String (ANSI)            length (unsigned LEB128), the bytes
//   OleStr                   length in code units, 2 bytes each (little endian)
//   Array                    element type tag, dimension count (1..64), per
//                            dimension its low bound (signed) and element
//                            count (unsigned), then the elements, the first
//                            index varying fastest: full values for an array
//                            of Variant, bare payloads for a typed array.
// References are written as their targets; automation objects cannot be
// written (EVariantError).
//
// Reading checks every length against the bytes that remain and never reads
// past the input, and bounds the memory the decoded value takes; truncated,
// oversized, unknown or wrong-version input raises EVariantError naming the
// fault and its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Variant.h"

namespace vcl {

constexpr Byte VariantStreamVersion = 1;

struct VariantStreamLimits {
  std::size_t MaxInputSize = std::size_t(64) << 20;  // bytes
  std::size_t MaxDepth = 64;                         // arrays within arrays (1024 at most)
  std::size_t MaxElements = std::size_t(16) << 20;   // array elements in the whole input
  // Memory the decoded value may take: each array element costs a Variant,
  // each array its header, each text its bytes. A short input of many empty
  // elements cannot take many times its size.
  std::size_t MaxMemory = std::size_t(256) << 20;
};

// Appends to a caller's buffer, so that a large packet is built in place.
class VariantWriter {
 public:
  explicit VariantWriter(std::string& out, std::size_t maxDepth = VariantStreamLimits{}.MaxDepth)
      : out_(out), maxDepth_(maxDepth) {}

  void WriteHeader();
  // One value (tag and payload). Raises EVariantError for an automation
  // object or arrays nested deeper than maxDepth; what was written of the
  // value up to the fault stays in the buffer.
  void Write(const Variant& value);

  // A value as an element nested depth arrays deep (what the depth limit
  // counts), for a message written without building its outer arrays.
  void WriteNested(const Variant& value, std::size_t depth) { WriteValue(value, depth); }
  // The start of a one-dimensional array of Variant from index 0 with count
  // elements; the elements follow (WriteNested, one level deeper).
  void WriteListHeader(std::size_t count);

  // The primitives of the format, for formats built on it.
  void WriteByte(Byte value) { out_.push_back(static_cast<char>(value)); }
  void WriteUInt(std::uint64_t value);
  void WriteInt(std::int64_t value);
  void WriteSingle(float value);
  void WriteDouble(double value);
  void WriteString(std::string_view value);
  void WriteWideString(std::u16string_view value);

  std::string& Buffer() { return out_; }

  // At least the bytes Write takes for value (a few more per element at
  // most), so that a buffer reserved for it is never re-allocated.
  static std::size_t SizeBound(const Variant& value);

 private:
  void WriteValue(const Variant& value, std::size_t depth);
  void WritePayload(TVarType type, const Variant& value);

  std::string& out_;
  std::size_t maxDepth_;
};

// Reads from a view of the caller's bytes, which must outlive the reader.
class VariantReader {
 public:
  // Raises EVariantError when data is longer than limits.MaxInputSize.
  explicit VariantReader(std::string_view data, const VariantStreamLimits& limits = {});

  // Raises unless the magic and this version come next.
  void ReadHeader();
  Variant Read();

  Byte ReadByte();
  std::uint64_t ReadUInt();
  std::int64_t ReadInt();
  float ReadSingle();
  double ReadDouble();
  AnsiString ReadString();
  WideString ReadWideString();

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }
  // Raises when bytes are left.
  void ExpectEnd() const;

 private:
  void ReadValueInto(Variant& slot, std::size_t depth);
  void ReadPayloadInto(TVarType type, Variant& slot);  // slot is Empty
  Variant ReadArray(std::size_t depth);
  std::string_view ReadStringBytes();  // an ANSI text's bytes, checked
  std::int64_t ReadIntIn(std::int64_t lo, std::int64_t hi);
  std::uint64_t ReadUIntUpTo(std::uint64_t hi);
  void Need(std::size_t count) const;
  [[noreturn]] void Fault(const std::string& what, std::size_t at) const;

  std::string_view data_;
  std::size_t pos_ = 0;
  // Counts bytes of decoded memory against limits.MaxMemory; raises beyond.
  void Spend(std::size_t bytes, std::size_t at);

  VariantStreamLimits limits_;
  std::size_t elements_ = 0;
  std::size_t memory_ = 0;
};

// The header and the value.
std::string SerializeVariant(const Variant& value);
void SerializeVariant(const Variant& value, std::string& out);  // appends
// The header, one value and nothing after it.
Variant DeserializeVariant(std::string_view data, const VariantStreamLimits& limits = {});

}  // namespace vcl
