/*
 * Turns the bytes of a compound document into the sheets and cells of a workbook in two stages.
 * TCompound first rebuilds the sector tables and copies one named stream out of the file;
 * ReadBiffWorkbook then walks that stream record by record. Sheet names and shared strings have to
 * be collected before the cell records that refer to them. The low-level readers throw when data
 * runs out, and ReadBiffWorkbook alone turns this into a false result with a message.
 */
#include "standins/comservers/excel/BiffReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace excel {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;

struct TReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads little-endian whatever the host's byte order. The bounds check here also serves U32, which
// reads through this function twice.
std::uint16_t U16(std::string_view b, std::size_t at) {
  if (at + 2 > b.size()) throw TReadError("the file ends inside a record");
  return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | std::uint32_t(U16(b, at + 2)) << 16; }
// Collects the bits from the highest byte down and copies them into the double with memcpy, since
// reading them through a cast pointer would break the aliasing rules.
double F64(std::string_view b, std::size_t at) {
  if (at + 8 > b.size()) throw TReadError("the file ends inside a number");
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | std::uint8_t(b[at + std::size_t(i)]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The compound document's sectors and allocation tables.
class TCompound {
 public:
  // The order matters: header fields, then the list of FAT sectors, then the FAT, and last the
  // mini FAT, which is itself a chain through the FAT.
  explicit TCompound(std::string_view bytes) : b_(bytes) {
    if (!IsCompoundDocument(bytes) || bytes.size() < 512) throw TReadError("no compound document");
    shift_ = U16(b_, 0x1E);
    miniShift_ = U16(b_, 0x20);
    // Bounds the shifts used below: a shift of 9 means sectors of 512 bytes, and a mini sector may
    // not be larger than a sector.
    if (shift_ < 7 || shift_ > 16 || miniShift_ > shift_) throw TReadError("unknown sector sizes");
    const std::uint32_t fatSectors = U32(b_, 0x2C);
    dirStart_ = U32(b_, 0x30);
    cutoff_ = U32(b_, 0x38);
    miniFatStart_ = U32(b_, 0x3C);
    std::vector<std::uint32_t> fatIds;
    for (int i = 0; i < 109 && fatIds.size() < fatSectors; ++i) fatIds.push_back(U32(b_, 0x4C + 4 * std::size_t(i)));
    // The header has room for 109 FAT sector numbers; further ones lie in chained DIFAT sectors,
    // whose last entry is the number of the next one. A sector of 512 bytes thus gives 127 numbers
    // and one link.
    for (std::uint32_t difat = U32(b_, 0x44), hops = 0; difat != kEndOfChain && difat != kFree &&
                                                        fatIds.size() < fatSectors;
         ++hops) {
      if (hops > 1u << 20) throw TReadError("a looping DIFAT");
      const std::size_t at = Offset(difat), per = SectorSize() / 4 - 1;
      for (std::size_t i = 0; i < per && fatIds.size() < fatSectors; ++i) fatIds.push_back(U32(b_, at + 4 * i));
      difat = U32(b_, at + 4 * per);
    }
    for (std::uint32_t id : fatIds) {
      const std::size_t at = Offset(id);
      for (std::size_t i = 0; i < SectorSize() / 4; ++i) fat_.push_back(U32(b_, at + 4 * i));
    }
    // Without a mini FAT the table stays empty, and Chain then rejects any start other than the
    // end marker.
    if (miniFatStart_ != kEndOfChain) {
      const std::string mini = Chain(miniFatStart_, fat_, SectorSize(), [&](std::uint32_t id) { return Offset(id); });
      for (std::size_t i = 0; i + 4 <= mini.size(); i += 4) miniFat_.push_back(U32(mini, i));
    }
  }

  // The stream of the root storage named Name (nullopt-like: false).
  bool Stream(const std::u16string& Name, std::string& Out) {
    const std::string dir = Chain(dirStart_, fat_, SectorSize(), [&](std::uint32_t id) { return Offset(id); });
    std::string ministream;
    bool haveRoot = false;
    // Directory entries are 128 bytes each. The root entry (type 5) owns the mini stream from
    // which small streams are cut, so it has to come before them; only entries of type 2 are
    // streams.
    for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
      const int type = std::uint8_t(dir[at + 66]);
      const std::uint32_t start = U32(dir, at + 116), size = U32(dir, at + 120);
      if (type == 5 && !haveRoot) {
        haveRoot = true;
        if (start != kEndOfChain)
          ministream = Chain(start, fat_, SectorSize(), [&](std::uint32_t id) { return Offset(id); }).substr(0, size);
        continue;
      }
      if (type != 2) continue;
      // The length counts bytes and includes the closing zero, which the loop drops: "Workbook" is
      // stored with 18 bytes and compares as 8 characters. The cap of 64 keeps the reading inside
      // the name field.
      const std::size_t length = std::min<std::size_t>(U16(dir, at + 64), 64);
      std::u16string name;
      for (std::size_t i = 0; i + 2 <= length; i += 2) {
        const char16_t c = char16_t(U16(dir, at + i));
        if (c != 0) name += c;
      }
      if (name != Name) continue;
      // Streams below the cutoff lie in the mini stream and are chained through the mini FAT. With
      // mini sectors of 64 bytes, number 3 starts at byte 192 of the mini stream, not of the file.
      if (size < cutoff_) {
        const std::size_t mini = std::size_t(1) << miniShift_;
        Out = Chain(start, miniFat_, mini, [&](std::uint32_t id) {
          const std::size_t offset = std::size_t(id) * mini;
          if (offset + mini > ministream.size()) throw TReadError("a mini sector outside the mini stream");
          return offset;
        }, &ministream).substr(0, size);
      } else {
        // A chain yields whole sectors, so the padding after the stream's size is cut off here.
        Out = Chain(start, fat_, SectorSize(), [&](std::uint32_t id) { return Offset(id); }).substr(0, size);
      }
      if (Out.size() < size) throw TReadError("a stream shorter than its entry says");
      return true;
    }
    return false;
  }

 private:
  std::size_t SectorSize() const { return std::size_t(1) << shift_; }
  // The header takes the place of one sector, hence the added 1: with 512-byte sectors, sector 0
  // starts at byte 512. The highest numbers are markers and not sectors.
  std::size_t Offset(std::uint32_t id) const {
    const std::size_t at = (std::size_t(id) + 1) << shift_;
    if (id >= 0xFFFFFFFA || at + SectorSize() > b_.size()) throw TReadError("a sector outside the file");
    return at;
  }
  template <class F>
  std::string Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t size, F offset,
                    const std::string* from = nullptr) {
    std::string out;
    std::string_view source = from != nullptr ? std::string_view(*from) : b_;
    // A chain without a loop visits each table entry at most once, so more hops than entries prove
    // a loop. A free marker met inside a chain fails the range check too.
    for (std::uint32_t id = start, hops = 0; id != kEndOfChain; ++hops) {
      if (id >= table.size() || hops > table.size()) throw TReadError("a broken sector chain");
      out.append(source.substr(offset(id), size));
      id = table[id];
    }
    return out;
  }

  // Only a view: the file's bytes have to outlive this object. Stream hands out copies.
  std::string_view b_;
  int shift_ = 9, miniShift_ = 6;
  std::uint32_t dirStart_ = 0, cutoff_ = 4096, miniFatStart_ = kEndOfChain;
  std::vector<std::uint32_t> fat_, miniFat_;
};

// The characters of an XLUnicodeString body whose characters may run on
// over record boundaries (each continuation starts with its own flags byte).
class TPieces {
 public:
  std::string bytes;
  std::vector<std::size_t> ends;  // where each record's data ends
  std::size_t at = 0;

  std::uint8_t Byte() {
    if (at >= bytes.size()) throw TReadError("a string runs past its records");
    return std::uint8_t(bytes[at++]);
  }
  std::uint16_t Word() { return std::uint16_t(Byte() | Byte() << 8); }
  std::uint32_t Long() { return Word() | std::uint32_t(Word()) << 16; }
  // Whether the next byte starts a continuation record.
  bool AtContinuation() const {
    // The end of the last record is also in ends, but no continuation follows it, so it is ruled
    // out first.
    if (at >= bytes.size()) return false;
    for (std::size_t e : ends)
      if (e == at) return true;
    return false;
  }
  // Crosses record boundaries without taking a flags byte; only character data has one after a
  // boundary.
  void Skip(std::size_t n) {
    if (at + n > bytes.size()) throw TReadError("a string runs past its records");
    at += n;
  }
  std::u16string Chars(std::size_t count, bool wide) {
    std::u16string out;
    // The boundary is checked before each character because the width can change in mid-string: of
    // 10 characters, 4 may be single bytes in one record and 6 be double bytes in the next.
    while (out.size() < count) {
      if (AtContinuation()) wide = (Byte() & 1) != 0;  // a continuation's flags
      out += wide ? char16_t(Word()) : char16_t(Byte());
    }
    return out;
  }
};

// An XLUnicodeRichExtendedString (the shared strings' form).
std::u16string RichString(TPieces& p) {
  // The optional counts stand before the characters, but the data they measure stands after them.
  // It has to be skipped, 4 bytes for each formatting run, or the next string would be read from
  // the wrong place.
  const std::uint16_t count = p.Word();
  const std::uint8_t flags = p.Byte();
  std::uint16_t runs = 0;
  std::uint32_t ext = 0;
  if (flags & 0x08) runs = p.Word();
  if (flags & 0x04) ext = p.Long();
  std::u16string text = p.Chars(count, (flags & 1) != 0);
  p.Skip(std::size_t(runs) * 4 + ext);
  return text;
}

// The short and the long XLUnicodeString inside one record.
std::u16string RecordString(std::string_view r, std::size_t at, bool shortCount) {
  // Reading past the record throws here as well: at() raises std::out_of_range, which
  // ReadBiffWorkbook catches with the other errors.
  const std::size_t count = shortCount ? std::uint8_t(r.at(at)) : U16(r, at);
  at += shortCount ? 1 : 2;
  const bool wide = (std::uint8_t(r.at(at)) & 1) != 0;
  ++at;
  std::u16string out;
  for (std::size_t i = 0; i < count; ++i) out += wide ? char16_t(U16(r, at + 2 * i)) : char16_t(std::uint8_t(r.at(at + i)));
  return out;
}

// Bit 1 marks a 30-bit signed integer, otherwise the value is the upper 30 bits of a double; bit 0
// divides by 100. So 802 gives 200, 803 gives 2, and 0x3FF00000 gives 1.
double RkValue(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = double(std::int32_t(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

}  // namespace

bool IsCompoundDocument(std::string_view bytes) {
  return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

// A failure part way leaves the sheets added so far in Book, so a caller has to discard it when
// the result is false.
bool ReadBiffWorkbook(std::string_view bytes, vcl::TBiffWorkbook& Book, std::string& Error) {
  try {
    TCompound compound(bytes);
    std::string stream;
    if (!compound.Stream(u"Workbook", stream) && !compound.Stream(u"Book", stream))
      throw TReadError("no Workbook stream");
    std::vector<std::u16string> strings;
    // Filled in BOUNDSHEET order and used until the stream ends, so AddSheet has to leave earlier
    // sheets where they are.
    std::vector<vcl::TBiffSheet*> sheets;
    int sheet = -1;  // the globals until the first sheet's BOF
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
      const std::uint16_t type = U16(stream, at), length = U16(stream, at + 2);
      if (at + 4 + length > stream.size()) throw TReadError("a record runs past the stream");
      std::string_view r(stream.data() + at + 4, length);
      at += 4 + std::size_t(length);
      if (type == 0x0809) {  // BOF
        // The first BOF of type 5 opens the globals and is no sheet. Each later one moves on,
        // which pairs the sheets' data with their names by order.
        if (sheets.empty() && sheet == -1 && U16(r, 2) == 0x0005) continue;
        ++sheet;
      } else if (type == 0x0085) {  // BOUNDSHEET
        sheets.push_back(&Book.AddSheet(RecordString(r, 6, true)));
      } else if (type == 0x00FC) {  // SST and its CONTINUE records
        // Joins the table with its continuations and remembers each seam, because a string may
        // cross it.
        TPieces p;
        p.bytes.assign(r);
        p.ends.push_back(p.bytes.size());
        while (at + 4 <= stream.size() && U16(stream, at) == 0x003C) {
          const std::uint16_t more = U16(stream, at + 2);
          p.bytes.append(stream, at + 4, more);
          p.ends.push_back(p.bytes.size());
          at += 4 + std::size_t(more);
        }
        // The first number counts the uses of strings in cells; only the second, the number of
        // distinct strings, tells how many follow.
        p.Long();
        const std::uint32_t unique = p.Long();
        for (std::uint32_t i = 0; i < unique; ++i) strings.push_back(RichString(p));
      } else if (sheet >= 0 && sheet < int(sheets.size())) {
        // Cell records start with row, column and a format index of 2 bytes each, so their value
        // begins at byte 6. The format index is not used.
        vcl::TBiffSheet& s = *sheets[std::size_t(sheet)];
        switch (type) {
          case 0x00FD: {  // LABELSST
            const std::uint32_t index = U32(r, 6);
            if (index >= strings.size()) throw TReadError("a cell names a shared string that is not there");
            s.SetText(U16(r, 0), U16(r, 2), strings[index]);
            break;
          }
          case 0x0204:  // LABEL
            s.SetText(U16(r, 0), U16(r, 2), RecordString(r, 6, false));
            break;
          case 0x0203:  // NUMBER
            s.SetNumber(U16(r, 0), U16(r, 2), F64(r, 6));
            break;
          case 0x027E:  // RK
            s.SetNumber(U16(r, 0), U16(r, 2), RkValue(U32(r, 6)));
            break;
          case 0x00BD: {  // MULRK
            const int row = U16(r, 0), first = U16(r, 2);
            // Each cell takes 6 bytes, a format index and an RK value, and the record closes with
            // the last column. A record of 18 bytes therefore holds 4 + 2 * 6 + 2, two cells.
            for (std::size_t k = 0; 4 + k * 6 + 6 <= r.size(); ++k)
              s.SetNumber(row, first + int(k), RkValue(U32(r, 4 + k * 6 + 2)));
            break;
          }
          case 0x0205:  // BOOLERR: Booleans only
            // Byte 7 tells an error code from a Boolean; a cell with an error code stays empty.
            if (r.size() >= 8 && r[7] == 0) s.SetBoolean(U16(r, 0), U16(r, 2), r[6] != 0);
            break;
          default:
            break;
        }
      }
    }
    if (sheets.empty()) throw TReadError("no sheets");
    return true;
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
}

}  // namespace excel
