/*
 * Turns a dataset's rows into the bytes of a saved file and back. Saving writes a header with the
 * field descriptors and then one record for each row. Loading reads the same parts in the same
 * order, builds a layout from the descriptors and makes each record a row block, which is checked
 * before it becomes a row. Both directions thus meet in the row block, and the header must come
 * first because its layout decides how the records are read.
 */
#include "platform/db/SavedPacket.h"

#include <cstring>
#include <string>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

constexpr unsigned char kSignature[4] = {0x96, 0x19, 0xE0, 0xBD};
constexpr std::uint32_t kVersion = 3;
// A row with any of these bits is read but not loaded. Together they make 35, so status 4 is kept
// and status 6 is skipped.
constexpr Byte kStatusSkipped = 1 | 2 | 32;  // original, deleted, unused
// The file has two bits for each column's state: 0 means a value is present, and this is what the
// writer sets for a null.
constexpr Byte kBitsNull = 1;

struct TTypeCode {
  TFieldType Type;
  std::uint16_t Base;
  Byte Sub;
  std::uint16_t Width;  // bytes of a fixed value in the file, 0 for a variable one
};

// Base, Sub and Width together must identify one entry, because reading goes from them back to the
// type. Base 1 with Sub 0, for example, covers three integer types told apart only by the widths
// 2, 4 and 8.
constexpr TTypeCode kTypes[] = {
    {ftSmallint, 1, 0, 2},    {ftInteger, 1, 0, 4},      {ftLargeint, 1, 0, 8},  {ftAutoInc, 1, 1, 4},
    {ftWord, 2, 0, 2},        {ftBoolean, 3, 0, 2},      {ftFloat, 4, 0, 8},     {ftCurrency, 5, 0, 8},
    {ftBCD, 5, 1, 8},         {ftDate, 6, 0, 8},         {ftTime, 7, 0, 8},      {ftDateTime, 8, 0, 8},
    {ftString, 9, 0, 0},      {ftFixedChar, 9, 1, 0},    {ftMemo, 9, 2, 0},      {ftFmtMemo, 9, 3, 0},
    {ftWideString, 10, 0, 0}, {ftBytes, 11, 0, 0},       {ftVarBytes, 11, 1, 0}, {ftBlob, 11, 2, 0},
    {ftGraphic, 11, 3, 0},    {ftTypedBinary, 11, 4, 0},
};

// Gives nullptr for a type the file form has no code for, which WriteHeader reports as an error.
const TTypeCode* CodeOf(TFieldType type) {
  for (const TTypeCode& c : kTypes)
    if (c.Type == type) return &c;
  return nullptr;
}

// A fixed type must have its exact width in the file. A variable one matches with any size, which
// is then the field's own.
const TTypeCode* CodeOf(std::uint16_t base, Byte variant, std::uint16_t size) {
  for (const TTypeCode& c : kTypes)
    if (c.Base == base && c.Sub == variant && (c.Width == 0 || c.Width == size)) return &c;
  return nullptr;
}

// Bytes of a fixed value in the row block (the file's width, except Boolean).
std::uint32_t BlockWidth(TStorage s) {
  switch (s) {
    case TStorage::Int16:
      return 2;
    case TStorage::Int32:
      return 4;
    case TStorage::Bool:
      return 1;
    default:
      return 8;
  }
}

bool IsVariable(TStorage s) { return s == TStorage::Ansi || s == TStorage::Wide || s == TStorage::Bytes; }

// memcpy allows a value at any offset. It keeps the machine's byte order, as TWriter does.
template <typename T>
T LoadLE(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// ---------------------------------------------------------------------------
// Writing

class TWriter {
 public:
  void U8(Byte v) { out_.push_back(char(v)); }
  void U16(std::uint16_t v) { Raw(&v, 2); }
  void U32(std::uint32_t v) { Raw(&v, 4); }
  void Raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
  AnsiString& Out() { return out_; }

 private:
  AnsiString out_;
};

void WriteHeader(TWriter& w, const TRecordLayout& layout, std::uint32_t rows) {
  w.Raw(kSignature, 4);
  w.U32(kVersion);
  w.U16(std::uint16_t(layout.Columns.size()));
  w.U32(rows);
  w.U16(0);
  // The header's size is known only after the descriptors, so a zero holds its place until the
  // end. The place is kept as an index because the text may move in memory as it grows.
  const std::size_t headerSizeAt = w.Out().size();
  w.U16(0);
  for (const TColumn& c : layout.Columns) {
    const TTypeCode* code = CodeOf(c.DataType);
    if (code == nullptr)
      throw EDatabaseError("Field '" + c.Name + "' of type " + FieldTypeName(c.DataType) +
                           " cannot be saved to a file");
    if (c.Name.size() > 255) throw EDatabaseError("Field name too long to save: '" + c.Name + "'");
    w.U8(Byte(c.Name.size()));
    w.Raw(c.Name.data(), c.Name.size());
    const Integer size = code->Width != 0 ? code->Width : c.Size;
    if (size < 0 || size > 0xFFFF) throw EDatabaseError("Field '" + c.Name + "' too large to save");
    w.U16(std::uint16_t(size));
    w.U16(code->Base);
    // The flags are in the low byte and Sub in the high one: flags 1 with Sub 2 give 0x0201.
    w.U16(std::uint16_t(c.Flags | (code->Sub << 8)));
    w.U16(0);
  }
  // The header size has two bytes in the file, so this test must come before the cast.
  if (w.Out().size() > 0xFFFF) throw EDatabaseError("Too many fields to save to a file");
  const auto headerSize = std::uint16_t(w.Out().size());
  std::memcpy(w.Out().data() + headerSizeAt, &headerSize, 2);
}

// Expects a block as TRowValues::Block makes it. The record has a status byte, the null bits and
// then the present values in column order; nulls take no further bytes.
void WriteRow(TWriter& w, const TRecordLayout& layout, std::string_view block) {
  w.U8(0);
  const std::size_t columns = layout.Columns.size();
  std::string bits((2 * columns + 7) / 8, '\0');
  // Bit i of the block becomes bit 2 * i of the file: column 5 moves from bit 5 of byte 0 to bit 2
  // of byte 1.
  for (std::size_t i = 0; i < columns; ++i)
    if ((Byte(block[i / 8]) >> (i % 8)) & 1) bits[(2 * i) / 8] |= char(kBitsNull << ((2 * i) % 8));
  w.Raw(bits.data(), bits.size());
  const char* fixed = block.data() + layout.NullBytes;
  const char* offsets = fixed + layout.FixedSize;
  const char* var = block.data() + layout.HeaderSize();
  for (std::size_t i = 0; i < columns; ++i) {
    const TColumn& c = layout.Columns[i];
    if ((Byte(block[i / 8]) >> (i % 8)) & 1) continue;
    if (IsVariable(c.Storage)) {
      const std::uint32_t start = c.Slot == 0 ? 0 : LoadLE<std::uint32_t>(offsets + 4 * (c.Slot - 1));
      const std::uint32_t end = LoadLE<std::uint32_t>(offsets + 4 * c.Slot);
      w.U32(end - start);
      w.Raw(var + start, end - start);
    } else if (c.Storage == TStorage::Bool) {
      // A boolean takes two bytes in the file but one in the block.
      w.U16(fixed[c.Slot] != 0 ? 1 : 0);
    } else {
      w.Raw(fixed + c.Slot, BlockWidth(c.Storage));
    }
  }
}

// ---------------------------------------------------------------------------
// Reading

class TReader {
 public:
  // Both the data and the file name are only referred to, so they must outlive the reader.
  TReader(std::string_view data, const AnsiString& fileName) : data_(data), fileName_(fileName) {}

  [[noreturn]] void Fail(const AnsiString& what, std::size_t at) const {
    throw EDatabaseError("Bad saved dataset file \"" + fileName_ + "\" at offset " +
                         IntToStr(static_cast<long long>(at)) + ": " + what);
  }
  [[noreturn]] void Fail(const AnsiString& what) const { Fail(what, pos_); }
  void Need(std::size_t n, const char* what) const {
    // Comparing n with what is left, rather than adding it to pos_, cannot overflow however large
    // n is. pos_ never passes the end, because Take moves it only after this test.
    if (data_.size() - pos_ < n) Fail(AnsiString("file ends inside ") + what);
  }
  std::string_view Take(std::size_t n, const char* what) {
    Need(n, what);
    std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  Byte U8(const char* what) { return Byte(Take(1, what)[0]); }
  std::uint16_t U16(const char* what) { return LoadLE<std::uint16_t>(Take(2, what).data()); }
  std::uint32_t U32(const char* what) { return LoadLE<std::uint32_t>(Take(4, what).data()); }
  std::size_t Pos() const { return pos_; }
  std::size_t Left() const { return data_.size() - pos_; }

 private:
  std::string_view data_;
  const AnsiString& fileName_;
  std::size_t pos_ = 0;
};

// Steps over count entries, each a length byte with that many bytes, a size, a second number and
// then size bytes. The size has to be kept while the second number is read.
void SkipProperties(TReader& r, std::uint16_t count, const char* what) {
  for (std::uint16_t k = 0; k < count; ++k) {
    r.Take(r.U8(what), what);
    const std::uint16_t size = r.U16(what);
    r.U16(what);
    r.Take(size, what);
  }
}

std::shared_ptr<TRecordLayout> ReadLayout(TReader& r, std::uint16_t columns) {
  auto layout = std::make_shared<TRecordLayout>();
  for (std::uint16_t i = 0; i < columns; ++i) {
    const std::size_t at = r.Pos();
    const std::string_view name = r.Take(r.U8("a field descriptor"), "a field name");
    const std::uint16_t size = r.U16("a field descriptor");
    const std::uint16_t base = r.U16("a field descriptor");
    const std::uint16_t attributes = r.U16("a field descriptor");
    const TTypeCode* code = CodeOf(base, Byte(attributes >> 8), size);
    if (code == nullptr)
      r.Fail("unknown type " + IntToStr(int(base)) + "." + IntToStr(int(attributes >> 8)) + " of size " +
                 IntToStr(int(size)) + " of field '" + AnsiString(name) + "'",
             at);
    SkipProperties(r, r.U16("field properties"), "field properties");
    try {
      // For a fixed type the size in the file only repeats the width, so 0 is passed. Of the low
      // attribute byte, the lower four bits become the flags.
      layout->Add(AnsiString(name), code->Type, code->Width != 0 ? 0 : size, Byte(attributes & 0x0F));
    } catch (const EDatabaseError& e) {
      // The message is raised again through Fail to add the file name and the offset where this
      // descriptor starts.
      r.Fail(e.Message, at);
    }
  }
  try {
    layout->Finish();
  } catch (const EDatabaseError& e) {
    r.Fail(e.Message);
  }
  return layout;
}

// One row's values as a row block of the layout (the variable-size values
// appended after the header as they come); false for a skipped row.
bool ReadRow(TReader& r, const TRecordLayout& layout, std::string& block) {
  // A skipped row is decoded in full too, since the next row's start is known only once its values
  // have been read.
  const Byte status = r.U8("a row");
  const std::size_t columns = layout.Columns.size();
  const std::string_view bits = r.Take((2 * columns + 7) / 8, "a row's null bits");
  const std::uint32_t header = layout.HeaderSize();
  block.assign(header, '\0');
  std::uint32_t varIndex = 0;
  for (std::size_t i = 0; i < columns; ++i) {
    const TColumn& c = layout.Columns[i];
    // States 1 and 2 both count as null, and 3 is refused.
    const unsigned state = (Byte(bits[(2 * i) / 8]) >> ((2 * i) % 8)) & 3;
    if (state == 3) r.Fail("bad null bits of field '" + c.Name + "'");
    const bool present = state == 0;
    if (!present) block[i / 8] = char(Byte(block[i / 8]) | (1u << (i % 8)));
    if (IsVariable(c.Storage)) {
      if (present) {
        const std::uint32_t n = r.U32("a value's length");
        block.append(r.Take(n, "a value"));
      }
      // The end is stored for a null column as well, so the next text starts at the right place.
      // varIndex counts the variable columns in order and must agree with the Slot by which
      // FromTrustedBlock looks them up.
      const auto end = std::uint32_t(block.size() - header);
      std::memcpy(block.data() + layout.NullBytes + layout.FixedSize + 4 * varIndex++, &end, 4);
    } else if (present) {
      // Taken anew for each value, because an append may have moved the block's buffer.
      char* fixed = block.data() + layout.NullBytes;
      if (c.Storage == TStorage::Bool) {
        fixed[c.Slot] = r.U16("a value") != 0 ? 1 : 0;
      } else {
        const std::uint32_t n = BlockWidth(c.Storage);
        std::memcpy(fixed + c.Slot, r.Take(n, "a value").data(), n);
      }
    }
  }
  return (status & kStatusSkipped) == 0;
}

}  // namespace

// The header gives the row count ahead of the rows, so they are counted first. Both loops must use
// the same test, or the count would not match the records that follow.
AnsiString EncodeSavedPacket(TRowStore& store) {
  const TRecordLayout& layout = *store.Layout();
  for (const TColumn& c : layout.Columns)
    if (c.Storage == TStorage::Nested)
      throw EDatabaseError("Dataset field '" + c.Name + "' cannot be saved to a file");
  std::uint32_t rows = 0;
  for (const auto& row : store.Top())
    if (!row->Pending && row->Status != usDeleted) ++rows;
  TWriter w;
  WriteHeader(w, layout, rows);
  for (const auto& row : store.Top())
    if (!row->Pending && row->Status != usDeleted) WriteRow(w, layout, row->Cur.Block(layout));
  // Out returns a reference, so without the move the text would be copied.
  return std::move(w.Out());
}

std::shared_ptr<TRowStore> DecodeSavedPacket(std::string_view bytes, const AnsiString& fileName) {
  TReader r(bytes, fileName);
  if (r.Left() < 4 || std::memcmp(bytes.data(), kSignature, 4) != 0)
    r.Fail("not a saved dataset (signature 96 19 E0 BD expected)");
  r.Take(4, "the signature");
  const std::size_t versionAt = r.Pos();
  const std::uint32_t version = r.U32("the header");
  if (version < 1 || version > kVersion) r.Fail("unknown version " + IntToStr(int(version)), versionAt);
  const std::uint16_t columns = r.U16("the header");
  const std::size_t rowsAt = r.Pos();
  const std::uint32_t rows = r.U32("the header");
  const std::uint16_t tableProperties = r.U16("the header");  // they follow the field descriptors
  const std::size_t headerSizeAt = r.Pos();
  const std::uint16_t headerSize = r.U16("the header");
  // Eight bytes back is the field count: two bytes for itself, four for the row count and two for
  // the number of table properties.
  if (columns == 0) r.Fail("no fields", headerSizeAt - 8);
  auto layout = ReadLayout(r, columns);
  SkipProperties(r, tableProperties, "table properties");
  if (r.Pos() != headerSize)
    r.Fail("header size " + IntToStr(int(headerSize)) + " does not match its descriptors", headerSizeAt);
  // Each row needs at least its status byte and null bits.
  const std::size_t minRow = 1 + (2 * std::size_t(columns) + 7) / 8;
  if (rows > r.Left() / minRow)
    r.Fail("row count " + IntToStr(static_cast<long long>(rows)) + " too large", rowsAt);
  auto store = std::make_shared<TRowStore>(layout);
  store->Top().reserve(rows);
  std::string block;
  for (std::uint32_t k = 0; k < rows; ++k) {
    const std::size_t at = r.Pos();
    // The row count in the header includes skipped rows, so they use up a turn of the loop without
    // being added.
    if (!ReadRow(r, *layout, block)) continue;
    TRowValues data;
    try {
      // Goes through the checking FromBlock because the values come from a file; a failure is
      // reported at the offset where the row starts.
      data = TRowValues::FromBlock(*layout, block);
    } catch (const EDatabaseError& e) {
      r.Fail(e.Message, at);
    }
    store->AppendLoaded(store->Top(), store->NewRow(*layout, std::move(data), nullptr));
  }
  if (r.Left() != 0) r.Fail("data after the last row");
  return store;
}

// ---------------------------------------------------------------------------
// The dataset's file operations

void TCustomClientDataSet::SaveToFile(const AnsiString& fileName) {
  CheckActive();
  // Encodes a store decoded from the dataset's packet. The bytes are complete before
  // WriteFileAtomic is called, so an error in encoding leaves the file as it was.
  auto store = DecodeDataPacket(Data());
  WriteFileAtomic(fileName, EncodeSavedPacket(*store));
}

// The file is read and decoded in full before SetDataStore is called. If any step fails, an open
// dataset is closed rather than left with its earlier rows, and the error goes on to the caller.
void TCustomClientDataSet::LoadFromFile(const AnsiString& fileName) {
  try {
    SetDataStore(DecodeSavedPacket(ReadFileBytes(fileName), fileName));
  } catch (...) {
    if (Active()) Close();
    throw;
  }
}

}  // namespace vcl
