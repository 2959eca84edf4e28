/*
 * Turns a Variant into a tagged byte string and back. The writer appends to the caller's buffer,
 * and nested arrays recurse through WriteValue with a depth count; the reader walks the same
 * layout with one cursor, pos_, that only moves forward. Both sides share the tag mapping of the
 * unnamed namespace, so a change of layout must be made in WriteValue and WritePayload and, in
 * step, in ReadValueInto, ReadArray and ReadPayloadInto. A reader also keeps running totals of
 * elements and memory, charged before texts and elements are allocated. ReadHeader comes first,
 * then Read, then ExpectEnd.
 */
#include "platform/rtl/VariantStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {

constexpr char kMagic[2] = {'Z', 'V'};
constexpr Byte kStringTag = 0x21;
// TypeOfTag does not know this byte, so ReadValueInto has to test for it before it looks up a
// scalar type.
constexpr Byte kArrayTag = 0x80;
constexpr std::size_t kMaxDims = 64;
// Recursion stays well inside any thread's stack whatever the limits say.
constexpr std::size_t kHardMaxDepth = 1024;
// An array bound holds its count as an int, so a larger count could not be stored.
constexpr std::uint64_t kMaxArrayItems = std::numeric_limits<int>::max();
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The cast keeps the low byte only, so a type code above 255 can land on the tag of another type.
// WriteValue therefore maps the tag back or calls IsStreamElementType before it writes one.
Byte TagOf(TVarType type) { return type == varString ? kStringTag : static_cast<Byte>(type); }

constexpr TVarType kNoType = 0xFFFF;

// The scalar type of a tag; kNoType for a byte that is no tag of the stream.
TVarType TypeOfTag(Byte tag) {
  switch (tag) {
    case varEmpty:
    case varNull:
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varError:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return tag;
    case kStringTag:
      return varString;
    default:
      return kNoType;
  }
}

// The element types an array of the stream can have.
bool IsStreamElementType(TVarType type) {
  // The round trip through the tag rejects wide codes: 0x0103 narrows to 0x03, and whatever that
  // maps to differs from 0x0103. kNoType needs its own test, because its low byte 0xFF maps back
  // to kNoType and would pass. varVariant is let in first since TypeOfTag does not list it.
  return type == varVariant || (type != kNoType && type != varEmpty && type != varNull && type != varString &&
                                TypeOfTag(static_cast<Byte>(type)) == type);
}

// Shows the low eight bits, which is enough for the tag bytes passed here.
std::string Hex(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

void VariantWriter::WriteHeader() {
  // The length is given because kMagic has no terminating zero.
  out_.append(kMagic, 2);
  WriteByte(VariantStreamVersion);
}

void VariantWriter::Write(const Variant& value) { WriteValue(value, 0); }

// LEB128: seven bits a byte, lowest first, with the high bit set while more follow. 300 gives 0xAC
// (44 with the high bit), then 0x02.
void VariantWriter::WriteUInt(std::uint64_t value) {
  if (value < 0x80) {  // most counts, lengths and bounds: one byte
    out_.push_back(static_cast<char>(value));
    return;
  }
  // Nine bytes carry 63 bits, so a 64-bit value can need a tenth.
  char buf[10];
  int n = 0;
  do {
    Byte b = value & 0x7F;
    value >>= 7;
    if (value) b |= 0x80;
    buf[n++] = static_cast<char>(b);
  } while (value);
  out_.append(buf, n);
}

// Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The work is done
// unsigned, so the lowest 64-bit value shifts without overflow.
void VariantWriter::WriteInt(std::int64_t value) {
  std::uint64_t u = static_cast<std::uint64_t>(value);
  WriteUInt((u << 1) ^ (value < 0 ? ~std::uint64_t(0) : 0));
}

void VariantWriter::WriteSingle(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  char buf[4];
  // Shifting the bits out gives the same bytes on any host: 1.0 is 0x3F800000 and goes out as 00
  // 00 80 3F.
  for (int i = 0; i < 4; ++i) buf[i] = static_cast<char>(bits >> (8 * i));
  out_.append(buf, 4);
}

void VariantWriter::WriteDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  char buf[8];
  for (int i = 0; i < 8; ++i) buf[i] = static_cast<char>(bits >> (8 * i));
  out_.append(buf, 8);
}

void VariantWriter::WriteString(std::string_view value) {
  WriteUInt(value.size());
  out_.append(value.data(), value.size());
}

void VariantWriter::WriteWideString(std::u16string_view value) {
  // The length counts code units, not bytes: "AB" is 02 41 00 42 00.
  WriteUInt(value.size());
  if constexpr (kLittleEndian) {
    out_.append(reinterpret_cast<const char*>(value.data()), value.size() * 2);
  } else {
    for (char16_t c : value) {
      out_.push_back(static_cast<char>(c & 0xFF));
      out_.push_back(static_cast<char>(c >> 8));
    }
  }
}

// The limit and the type are checked before the first byte of this value goes out. Bytes of an
// enclosing array may already be in the buffer when an inner element fails; the appending
// SerializeVariant removes them.
void VariantWriter::WriteValue(const Variant& value, std::size_t depth) {
  const Variant& v = value.Target();
  TVarType type = v.vt_;
  if (type & varArray) {
    std::size_t maxDepth = std::min(maxDepth_, kHardMaxDepth);
    if (depth >= maxDepth)
      throw EVariantError("Variant stream: arrays nested deeper than " + std::to_string(maxDepth));
    const Variant::ArrayData& a = *v.data_.get<std::unique_ptr<Variant::ArrayData>>();
    if (!IsStreamElementType(a.ElementType))
      throw EVariantError("Variant stream: an array of " + VarTypeAsText(a.ElementType) +
                          " cannot be serialized");
    WriteByte(kArrayTag);
    WriteByte(TagOf(a.ElementType));
    // A typed array names its element type once. A varByte array of 1, 2, 3 with low bound 0 is
    // 0x80, the varByte tag, 01, 00, 03, 01, 02, 03: eight bytes.
    WriteByte(static_cast<Byte>(a.Bounds.size()));
    for (const Variant::ArrayData::Bound& b : a.Bounds) {
      WriteInt(b.Low);
      WriteUInt(static_cast<std::uint64_t>(b.Count));
    }
    // Elements of a Variant array carry their own tags and may be arrays themselves, hence the
    // recursion one level deeper.
    if (a.ElementType == varVariant) {
      for (const Variant& item : a.Items) WriteValue(item, depth + 1);
    } else {
      for (const Variant& item : a.Items) WritePayload(a.ElementType, item);
    }
    return;
  }
  // A type without a tag of its own does not come back from the round trip and is refused here.
  if (TypeOfTag(TagOf(type)) != type)
    throw EVariantError("Variant stream: a value of type " + VarTypeAsText(type) + " cannot be serialized");
  WriteByte(TagOf(type));
  WritePayload(type, v);
}

// Must give the same bytes as WriteValue does for such an array, since ReadArray reads both.
// Nothing here checks the depth or that count elements really follow; that is up to the caller.
void VariantWriter::WriteListHeader(std::size_t count) {
  WriteByte(kArrayTag);
  WriteByte(TagOf(varVariant));
  WriteByte(1);
  WriteInt(0);
  WriteUInt(count);
}

std::size_t VariantWriter::SizeBound(const Variant& value) {
  constexpr std::size_t kNumber = 10;  // the longest LEB128 of 64 bits
  const Variant& v = value.Target();
  if (v.vt_ & varArray) {
    const Variant::ArrayData& a = *v.data_.get<std::unique_ptr<Variant::ArrayData>>();
    // Three bytes for the array tag, element type and dimension count, then two numbers per
    // dimension. A one-dimensional array of three integers gives 3 + 20 + 33 = 56. Elements of
    // typed arrays are counted with a tag they do not get, so the sum errs upward. The three bytes
    // of WriteHeader are not included.
    std::size_t n = 3 + a.Bounds.size() * 2 * kNumber;
    for (const Variant& item : a.Items) n += SizeBound(item);
    return n;
  }
  if (const auto* s = v.data_.get_if<AnsiString>()) return 1 + kNumber + s->size();
  if (const auto* w = v.data_.get_if<WideString>()) return 1 + kNumber + 2 * w->size();
  return 1 + kNumber;
}

// The type argument, not v.vt_, picks the format, and v must hold the storage its case reads:
// Int64 for the integer kinds, Currency and Boolean, double for the real ones.
void VariantWriter::WritePayload(TVarType type, const Variant& v) {
  switch (type) {
    case varEmpty:
    case varNull:
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varInt64:
    case varError:
    case varCurrency:
      return WriteInt(v.data_.get<Int64>());
    case varByte:
    case varWord:
    case varLongWord:
      return WriteUInt(static_cast<std::uint64_t>(v.data_.get<Int64>()));
    case varBoolean:
      // Any nonzero value is written as 1, the one byte the reader accepts for true.
      return WriteByte(v.data_.get<Int64>() != 0 ? 1 : 0);
    case varSingle:
      return WriteSingle(static_cast<float>(v.data_.get<double>()));
    case varDouble:
    case varDate:
      return WriteDouble(v.data_.get<double>());
    case varString:
      return WriteString(v.data_.get<AnsiString>());
    case varOleStr:
      return WriteWideString(v.data_.get<WideString>());
    default:
      throw EVariantError("Variant stream: a value of type " + VarTypeAsText(type) + " cannot be serialized");
  }
}

// ---------------------------------------------------------------------------
// Reader

VariantReader::VariantReader(std::string_view data, const VariantStreamLimits& limits)
    : data_(data), limits_(limits) {
  if (data.size() > limits.MaxInputSize)
    throw EVariantError("Variant stream: input of " + std::to_string(data.size()) +
                        " bytes exceeds the limit of " + std::to_string(limits.MaxInputSize) + " bytes");
}

// The offset is passed in because pos_ has often moved on by then; callers save it before reading,
// so the message points at the start of the bad item.
void VariantReader::Fault(const std::string& what, std::size_t at) const {
  throw EVariantError("Variant stream: " + what + " at byte " + std::to_string(at));
}

void VariantReader::Spend(std::size_t bytes, std::size_t at) {
  // Comparing with what is left avoids a sum that could wrap, and the min keeps the subtraction
  // from going below zero. With a limit of 100 and 90 spent, 10 more pass and 11 fail.
  if (bytes > limits_.MaxMemory - std::min(memory_, limits_.MaxMemory))
    Fault("the decoded value would take more than " + std::to_string(limits_.MaxMemory) + " bytes", at);
  memory_ += bytes;
}

void VariantReader::Need(std::size_t count) const {
  if (count > Remaining())
    Fault("truncated input (" + std::to_string(count) + " bytes needed, " + std::to_string(Remaining()) +
              " left)",
          pos_);
}

void VariantReader::ReadHeader() {
  // The length is tested first, so that short input is not indexed past its end.
  if (Remaining() < 2 || data_[pos_] != kMagic[0] || data_[pos_ + 1] != kMagic[1])
    Fault("not a variant stream", pos_);
  pos_ += 2;
  std::size_t at = pos_;
  Byte version = ReadByte();
  if (version != VariantStreamVersion)
    Fault("unsupported version " + std::to_string(version) + " (this reader knows " +
              std::to_string(VariantStreamVersion) + ")",
          at);
}

// Leaves pos_ just behind the value, so further values can be read in turn. The element and memory
// totals are not reset between them: the limits hold for the reader as a whole.
Variant VariantReader::Read() {
  Variant value;
  ReadValueInto(value, 0);
  return value;
}

void VariantReader::ExpectEnd() const {
  if (!AtEnd()) Fault(std::to_string(Remaining()) + " bytes after the value", pos_);
}

Byte VariantReader::ReadByte() {
  Need(1);
  return static_cast<Byte>(data_[pos_++]);
}

std::uint64_t VariantReader::ReadUInt() {
  std::size_t start = pos_;
  std::uint64_t result = 0;
  for (int i = 0;; ++i) {
    if (pos_ >= data_.size()) Fault("truncated number", start);
    Byte b = static_cast<Byte>(data_[pos_++]);
    // The tenth byte is shifted by 63 and has room for one bit. Refusing anything above 1 also
    // refuses a continuation bit, which ends the loop. Padded forms are accepted: 80 00 reads as
    // 0.
    if (i == 9 && b > 1) Fault("malformed number", start);
    result |= std::uint64_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return result;
  }
}

std::int64_t VariantReader::ReadInt() {
  std::uint64_t u = ReadUInt();
  // Negating the lowest bit gives all ones for odd input and zero for even: 3 becomes 1 ^ ~0,
  // which is -2.
  return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

std::int64_t VariantReader::ReadIntIn(std::int64_t lo, std::int64_t hi) {
  std::size_t at = pos_;
  std::int64_t v = ReadInt();
  if (v < lo || v > hi) Fault("number out of range", at);
  return v;
}

std::uint64_t VariantReader::ReadUIntUpTo(std::uint64_t hi) {
  std::size_t at = pos_;
  std::uint64_t v = ReadUInt();
  if (v > hi) Fault("number out of range", at);
  return v;
}

float VariantReader::ReadSingle() {
  Need(4);
  std::uint32_t bits = 0;
  // The cast to Byte comes first because a negative char would extend its sign over the higher
  // bytes.
  for (int i = 0; i < 4; ++i) bits |= std::uint32_t(static_cast<Byte>(data_[pos_ + i])) << (8 * i);
  pos_ += 4;
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

double VariantReader::ReadDouble() {
  Need(8);
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t(static_cast<Byte>(data_[pos_ + i])) << (8 * i);
  pos_ += 8;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

AnsiString VariantReader::ReadString() { return AnsiString(ReadStringBytes()); }

// Returns a view into the input, so the text is copied once, by the caller. The memory is charged
// here on behalf of that copy.
std::string_view VariantReader::ReadStringBytes() {
  std::size_t at = pos_;
  std::uint64_t n = ReadUInt();
  if (n > Remaining())
    Fault("text of " + std::to_string(n) + " bytes with " + std::to_string(Remaining()) + " bytes left", at);
  Spend(n, at);
  std::string_view s = data_.substr(pos_, n);
  pos_ += n;
  return s;
}

WideString VariantReader::ReadWideString() {
  std::size_t at = pos_;
  std::uint64_t n = ReadUInt();
  // Halving what remains avoids doubling n, which could wrap to a small number. With 5 bytes left,
  // at most 2 characters pass.
  if (n > Remaining() / 2)
    Fault("wide text of " + std::to_string(n) + " characters with " + std::to_string(Remaining()) +
              " bytes left",
          at);
  Spend(n * 2, at);
  WideString s(n, u'\0');
  if constexpr (kLittleEndian) {
    std::memcpy(s.data(), data_.data() + pos_, n * 2);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      s[i] = static_cast<char16_t>(static_cast<Byte>(data_[pos_ + 2 * i]) |
                                   (static_cast<Byte>(data_[pos_ + 2 * i + 1]) << 8));
  }
  pos_ += n * 2;
  return s;
}

// The decoded value is built in its place (an array's element), not moved there.
void VariantReader::ReadValueInto(Variant& slot, std::size_t depth) {
  std::size_t at = pos_;
  Byte tag = ReadByte();
  if (tag == kArrayTag) {
    std::size_t maxDepth = std::min(limits_.MaxDepth, kHardMaxDepth);
    // The outermost array has depth 0, so a limit of 64 admits depths 0 to 63.
    if (depth >= maxDepth) Fault("arrays nested deeper than " + std::to_string(maxDepth), at);
    slot = ReadArray(depth);
    return;
  }
  TVarType type = TypeOfTag(tag);
  if (type == kNoType) Fault("unknown type tag " + Hex(tag), at);
  ReadPayloadInto(type, slot);
}

// slot is Empty; it takes the type only once the payload has been read.
void VariantReader::ReadPayloadInto(TVarType type, Variant& slot) {
  // Integer kinds share Int64 storage, so a value beyond its type would fit unnoticed; the range
  // checks in the cases below are what keeps it out.
  auto integer = [&](std::int64_t v) {
    slot.data_.emplace<Int64>(v);
    slot.vt_ = type;
  };
  auto real = [&](double v) {
    slot.data_.emplace<double>(v);
    slot.vt_ = type;
  };
  constexpr std::int64_t kIntMin = std::numeric_limits<Integer>::min();
  constexpr std::int64_t kIntMax = std::numeric_limits<Integer>::max();
  switch (type) {
    case varEmpty:
      return;
    case varNull:
      slot.vt_ = varNull;
      return;
    case varSmallint:
      return integer(ReadIntIn(-32768, 32767));
    case varInteger:
    case varError:
      return integer(ReadIntIn(kIntMin, kIntMax));
    case varShortInt:
      return integer(ReadIntIn(-128, 127));
    case varInt64:
    case varCurrency:
      // These two use the full 64 bits, so there is no range to check.
      return integer(ReadInt());
    case varByte:
      return integer(static_cast<std::int64_t>(ReadUIntUpTo(255)));
    case varWord:
      return integer(static_cast<std::int64_t>(ReadUIntUpTo(65535)));
    case varLongWord:
      return integer(static_cast<std::int64_t>(ReadUIntUpTo(4294967295u)));
    case varBoolean: {
      std::size_t at = pos_;
      Byte b = ReadByte();
      if (b > 1) Fault("invalid boolean " + std::to_string(b), at);
      return integer(b == 1 ? -1 : 0);  // true is -1
    }
    case varSingle:
      return real(ReadSingle());
    case varDouble:
    case varDate:
      return real(ReadDouble());
    case varString: {
      const std::string_view text = ReadStringBytes();
      slot.data_.emplace<AnsiString>(text);
      slot.vt_ = varString;
      return;
    }
    case varOleStr:
      slot.data_.emplace<WideString>(ReadWideString());
      slot.vt_ = varOleStr;
      return;
    default:
      Fault("unknown type " + VarTypeAsText(type), pos_);
  }
}

Variant VariantReader::ReadArray(std::size_t depth) {
  std::size_t at = pos_;
  Byte tag = ReadByte();
  // varVariant is valid as an element type but not as the tag of a value, so it is recognized here
  // and not in TypeOfTag.
  TVarType elementType = tag == varVariant ? varVariant : TypeOfTag(tag);
  if (!IsStreamElementType(elementType)) Fault("invalid array element type " + Hex(tag), at);
  at = pos_;
  std::size_t dims = ReadByte();
  if (dims == 0 || dims > kMaxDims) Fault("invalid dimension count " + std::to_string(dims), at);

  auto a = std::make_unique<Variant::ArrayData>();
  a->ElementType = elementType;
  a->Bounds.reserve(dims);
  // One empty dimension makes the whole array empty, so too large a product is a fault only when
  // no count is 0. Counts of 2^20, 2^20 and 0 set tooMany, yet give a valid array of no elements.
  // The loop reads all bounds before judging.
  bool empty = false, tooMany = false;
  std::uint64_t total = 1;
  for (std::size_t d = 0; d < dims; ++d) {
    at = pos_;
    std::int64_t low = ReadIntIn(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    std::uint64_t count = ReadUIntUpTo(kMaxArrayItems);
    // The last index must fit an int: with a count of 2147483647, a low bound of 1 passes and 2
    // fails. The sum is 64-bit and cannot overflow.
    if (low + static_cast<std::int64_t>(count) - 1 > std::numeric_limits<int>::max())
      Fault("array bounds out of range", at);
    a->Bounds.push_back({static_cast<int>(low), static_cast<int>(count)});
    if (count == 0) {
      empty = true;
    } else if (!tooMany) {
      total *= count;  // both factors are below 2^31
      tooMany = total > kMaxArrayItems;
    }
  }
  if (empty) total = 0;
  if (!empty && tooMany) Fault("array of more than " + std::to_string(kMaxArrayItems) + " elements", at);
  // Every element takes at least one byte: a count beyond the input is a lie.
  if (total > Remaining())
    Fault(
        "array of " + std::to_string(total) + " elements with " + std::to_string(Remaining()) + " bytes left",
        at);
  if (total > limits_.MaxElements - std::min(elements_, limits_.MaxElements))
    Fault("more than " + std::to_string(limits_.MaxElements) + " array elements", at);
  elements_ += total;
  // Charged before the resize below, so a large count fails before its elements are allocated.
  Spend(sizeof(Variant::ArrayData) + dims * sizeof(a->Bounds[0]) + total * sizeof(Variant), at);

  // Creates the Empty slots that ReadPayloadInto expects. The elements are then filled in place,
  // and if one of them raises, the unique_ptr frees the array.
  a->Items.resize(total);
  if (elementType == varVariant) {
    for (Variant& item : a->Items) ReadValueInto(item, depth + 1);
  } else {
    for (Variant& item : a->Items) ReadPayloadInto(elementType, item);
  }
  return Variant(varArray | elementType, Variant::Storage(std::move(a)));
}

// ---------------------------------------------------------------------------

std::string SerializeVariant(const Variant& value) {
  std::string out;
  SerializeVariant(value, out);
  return out;
}

void SerializeVariant(const Variant& value, std::string& out) {
  // Marks where the caller's own bytes end, so that a failed write removes only what was added
  // after them.
  std::size_t size = out.size();
  try {
    VariantWriter writer(out);
    writer.WriteHeader();
    writer.Write(value);
  } catch (...) {
    out.resize(size);  // nothing of a value that cannot be written
    throw;
  }
}

Variant DeserializeVariant(std::string_view data, const VariantStreamLimits& limits) {
  VariantReader reader(data, limits);
  reader.ReadHeader();
  Variant value = reader.Read();
  // Trailing bytes are an error here; to read several values from one input, use a VariantReader
  // directly.
  reader.ExpectEnd();
  return value;
}

}  // namespace vcl
